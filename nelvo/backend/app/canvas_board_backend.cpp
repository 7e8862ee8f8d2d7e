/*
 * Connects the canvas to a real unit: requests go to the board thread, while most status queries
 * read process-wide values that the session and unit code share. Start and Stop manage the board
 * thread together with two trigger threads and may be repeated. Starting and stopping a recording
 * also keeps the activity state, the notes and the undecoded marker in step, so those calls do
 * more than forward.
 */
#include "nelvo/backend/app/canvas_board_backend.h"

#include "nelvo/backend/app/debug_dump.h"
#include "nelvo/backend/decode/bin2message.h"
#include "nelvo/backend/session/board_capture.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/session/temp_files.h"
#include "nelvo/backend/session/write_thread.h"
#include "nelvo/backend/unit/board_config.h"
#include "nelvo/backend/unit/board_generator.h"
#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/unit/board_pic.h"
#include "platform/base.h"

namespace nelvo::canvas {

BoardBackend::BoardBackend() : BoardBackend(std::make_unique<BoardThread>()) {}

// Takes ownership of a board thread supplied by the caller. It must not be null, because the
// methods use thread_ without a check.
BoardBackend::BoardBackend(std::unique_ptr<BoardThread> thread) : thread_(std::move(thread)) {}

// Ends the threads before the members that own them are destroyed. After an earlier Stop, or
// without any Start, this does nothing.
BoardBackend::~BoardBackend() { Stop(); }

void BoardBackend::Start() {
  if (started_) return;
  started_ = true;
  // Stop leaves ExitRequest true, so it has to be cleared before the threads start; otherwise a
  // second Start would run them with the exit request still standing.
  nelvo::ExitRequest = false;
  nelvo::BoardLoopExit = false;
  thread_->Init();
  trigger1_ = std::make_unique<TriggerThread>();
  trigger1_->Init(0);
  trigger2_ = std::make_unique<TriggerThread>();
  trigger2_->Init(1);
}

void BoardBackend::Stop() {
  if (!started_) return;
  started_ = false;
  // Raised before the first Stop call, so all the threads can see the request while they are being
  // ended one after another.
  nelvo::ExitRequest = true;
  trigger1_->Stop();
  trigger2_->Stop();
  thread_->Shutdown();
  // The trigger objects are freed only once the board thread is shut down as well. Start makes new
  // ones, whereas thread_ is kept and initialised again.
  trigger1_.reset();
  trigger2_.reset();
}

void BoardBackend::RequestConfig() { thread_->RequestConfig(); }

void BoardBackend::StartRecording() {
  // When the thread refuses to start, the marker, the counters and the notes stay as they were,
  // still describing the previous trace.
  if (!thread_->StartRecording()) return;
  // Until its stop's decode ends, a killed run leaves it to the next start.
  nelvo::temp_files::MarkRecordingUndecoded(platform::Folder("tmp"));
  // The statistics page shows the timing of this recording only.
  nelvo::ResetRecordingCounters();
  // A refusal or a decode's note made before it is not about the trace this
  // recording makes.
  nelvo::EndRefusalNote();
  nelvo::EndTraceNote();
}

void BoardBackend::StartLiveView() {
  // Only a live view that really started ends the note. Unlike a recording, it sets no undecoded
  // marker and resets no counters.
  if (thread_->StartLiveView()) nelvo::EndTraceNote();
}

int BoardBackend::StopRecording() {
  // Set before the stop, so that a status tick in between does not show the idle state just before
  // the conversion. If nothing was running the state goes back to idle; otherwise it stays on
  // converting until the file job ends it.
  nelvo::SetActivity(nelvo::Activity::kConverting);
  int stopped = thread_->StopRecording();
  if (stopped == 0) nelvo::SetActivity(nelvo::Activity::kIdle);
  return stopped;
}

// A recording or live view that ended under the windows (the unit's close,
// a compile, an open), or that a failed write must stop, is stopped by the
// windows as STOP stops it.
bool BoardBackend::RecordingStoppedUnder() {
  // A write failure counts only while its own kind of capture is running, so a flag left over from
  // a finished recording or live view does not ask for another stop.
  return thread_->StoppedUnder() || (thread_->Recording() && nelvo::RecordWriteFailed.load()) ||
         (thread_->LiveView() && nelvo::LiveViewWriteFailed.load());
}

void BoardBackend::StopLiveView() { thread_->StopLiveView(); }

// The job number and the path are ignored: every job just ends the converting state that
// StopRecording left behind.
void BoardBackend::PostFileJob(int, const std::string&) {
  // No file thread converts the recording yet: the status must not stay on
  // "Converting".
  nelvo::SetJobActivity(nelvo::Activity::kIdle);
}

int BoardBackend::ActivityState() { return nelvo::ActivityState.load(); }
int BoardBackend::ProgressPercent() { return nelvo::ProgressPercent.load(); }
void BoardBackend::SetProgressPercent(int value) { nelvo::ProgressPercent = value; }
std::string BoardBackend::BoardStatusText() { return nelvo::BoardStatusText(); }
std::string BoardBackend::TriggerStatusText() { return nelvo::TriggerStatusText(); }
uint32_t BoardBackend::BusClockMeasured() { return GetPicInfo().BusClockMeasured; }
bool BoardBackend::GeneratorPlaying() { return nelvo::GeneratorPlaying.load() != 0; }
bool BoardBackend::GeneratorStopped() { return nelvo::GeneratorStopped.load() != 0; }

void BoardBackend::ClearGeneratorFlags() {
  nelvo::GeneratorStopped = 0;
  nelvo::GeneratorPlaying = 0;
}

bool BoardBackend::ClockStopped() { return nelvo::ClockStopped.load() != 0; }
uint32_t BoardBackend::ClockStops() { return nelvo::ClockStops.load(); }
int BoardBackend::AutoRestart() { return nelvo::PlayAutoRestart.load(); }
int BoardBackend::AutoRestartCount() { return nelvo::AutoRestartCount.load(); }
void BoardBackend::SetAutoRestartCount(int value) { nelvo::AutoRestartCount = value; }
void BoardBackend::RequestRestartClock() { thread_->RequestRestartClock(); }

// Uses the configuration's valid mark as a one-time signal: the call that finds it set clears it
// and returns true, and later calls return false until it is set again.
bool BoardBackend::TakeHardwareConfigChanged() {
  if (!Config().Valid()) return false;
  Config().SetValid(false);
  return true;
}

bool BoardBackend::BoardIsOpen() { return nelvo::g_boardIsOpen.load() != 0; }
// The exchange reads and clears the flag in one atomic step, so an opening is reported once and
// one signalled at the same moment is not lost.
bool BoardBackend::TakeBoardOpenedOk() { return nelvo::BoardOpenedOk.exchange(0) != 0; }
uint32_t BoardBackend::BusStatusWord() { return nelvo::BusStatusWord.load(); }
int BoardBackend::DeviceCount() { return thread_->DeviceCount(); }
void BoardBackend::RequestOpen() { thread_->RequestOpen(); }
int64_t BoardBackend::RecordStartTime() { return nelvo::RecordStartTime.load(); }
uint64_t BoardBackend::FullReadIdx() { return nelvo::FullReadIdx.load(); }
bool BoardBackend::TriggerSeen() { return nelvo::TriggerSeen.load() != 0; }
bool BoardBackend::NewLiveData() { return nelvo::NewLiveData.load() != 0; }
void BoardBackend::ClearNewLiveData() { nelvo::NewLiveData = 0; }
int BoardBackend::LastLiveMessageId() { return static_cast<int>(nelvo::LastLiveMessageId.load()); }

// Has the signature of BackendFactory, so it can be handed to SetBackendFactory as it is. The
// threads do not run until Start is called.
std::unique_ptr<Backend> MakeBoardBackend() { return std::make_unique<BoardBackend>(); }

}  // namespace nelvo::canvas
