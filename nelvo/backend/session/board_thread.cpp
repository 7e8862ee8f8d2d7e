#include "nelvo/backend/session/board_thread.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "nelvo/backend/session/board_capture.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/unit/board_config.h"
#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/unit/board_pic.h"
#include "nelvo/backend/unit/board_registers.h"
#include "platform/base.h"
#include "platform/files.h"
#include "platform/services.h"
#include "nelvo/backend/session/write_thread.h"

namespace nelvo {

namespace {

constexpr int kPicWaitSteps = 101;

bool RunsWithoutBoard(int action) {
  return action == kActionGlobalConfig || action == kActionConfigIO || action == kActionOpen;
}

}  // namespace

BoardThread::BoardThread() : BoardThread(std::make_unique<board>()) {}

BoardThread::BoardThread(std::unique_ptr<board> unit) : unit_(std::move(unit)) {}

BoardThread::~BoardThread() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

void BoardThread::Init() {
  if (thread_.joinable()) return;
  boardOpen_ = false;
  recording_ = false;
  liveView_ = false;
  action_ = 0;
  handshakeRunning_ = false;
  openRequest_ = false;
  divider_ = 10;
  rotation_ = 0;
  g_boardIsOpen.store(0);
  stop_ = false;
  running_ = true;
  thread_ = std::thread([this] {
    platform::NameThisThread("board");
    Run();
  });
}

bool BoardThread::StopRequested() const { return stop_.load() || BoardLoopExit.load(); }

// ---- posting ----

bool BoardThread::PostAction(int code, int waitMs) {
  int64_t waited = 0;
  if (!running_.load()) return false;
  for (;;) {
    int idle = 0;
    if (action_.compare_exchange_strong(idle, code)) {
      BoardLoopWakeup.Wake();
      return true;
    }
    if (!running_.load() || (waitMs >= 0 && waited >= waitMs)) return false;
    platform::SleepMs(5);
    waited += 5;
  }
}

void BoardThread::WaitServed(int code, int stepMs) {
  while (action_.load() == code && running_.load()) platform::SleepMs(stepMs);
}

bool BoardThread::RequestOpen() {
  // Set before the loop can serve the request, whose end sets it back: an
  // open refused at once must not leave it on.
  SetActivity(Activity::kOpeningUnit);
  if (!PostAction(kActionOpen, 0)) {
    // An action that waits for a board must not keep the board from opening.
    if (boardOpen_.load() || !running_.load()) {
      int opening = static_cast<int>(Activity::kOpeningUnit);
      ActivityState.compare_exchange_strong(opening, static_cast<int>(Activity::kIdle));
      return false;
    }
    openRequest_.store(true);
    BoardLoopWakeup.Wake();
  }
  return true;
}

int BoardThread::RequestClose() {
  int pending = 0;
  if (action_.compare_exchange_strong(pending, kActionClose)) {
    BoardLoopWakeup.Wake();
    return 0;
  }
  return pending;
}

bool BoardThread::RequestConfig() { return PostAction(kActionGlobalConfig, postWaitMs_.load()); }

void BoardThread::WaitIdleConfig() {
  if (!boardOpen_.load()) return;
  if (PostAction(kActionGlobalConfig, -1)) platform::SleepMs(200);
}

bool BoardThread::RequestConfigIO() { return PostAction(kActionConfigIO, postWaitMs_.load()); }

void BoardThread::SetGeneratorProgram(std::shared_ptr<const GeneratorProgram> program) {
  std::lock_guard<std::mutex> lock(programMutex_);
  program_ = std::move(program);
}

bool BoardThread::RequestGenerator() { return PostAction(kActionStartGenerator, postWaitMs_.load()); }

bool BoardThread::RequestGeneratorStop() {
  if (!PostAction(kActionStopGenerator, postWaitMs_.load())) return false;
  platform::SleepMs(200);
  return true;
}

void BoardThread::RequestGrabFilter() {
  if (!boardOpen_.load()) return;
  if (PostAction(kActionGrabFilter, postWaitMs_.load())) WaitServed(kActionGrabFilter, 10);
}

void BoardThread::RequestStopAll() {
  if (!boardOpen_.load()) return;
  if (PostAction(kActionStopAll, -1)) platform::SleepMs(200);
}

namespace {

// At a start, before the write thread opens it: whatever stands at the name
// that is no regular file is replaced by an empty file.
void TruncateLiveFile() {
  const int fd = platform::OpenOwnDescriptor(LiveFilePath(), O_RDWR | O_CREAT | O_TRUNC);
  if (fd >= 0) ::close(fd);
}

uint8_t NoTriggerArmed() {
  const TriggerConfig t = Config().Triggers();
  return t.Trigger1Enabled == 0 && t.Trigger2Enabled == 0 ? 1 : 0;
}

}  // namespace

bool BoardThread::StartRecording() {
  if (recording_.load()) return false;
  // This recording replaces the files of one stopped under the windows.
  stoppedUnder_.store(kNoRun);
  ClearRecordWriteFailure();
  MessageEndOffset.store(0);
  FullReadIdx.store(0);
  TruncateLiveFile();
  WriteIdx.store(0);
  ReadIdx.store(0);
  TraceEndTime.Store(0, 0);
  FrameReadOffset.store(0);
  FullReadIdxAtClose.store(0);
  if (writer_ != nullptr) {
    writer_->OpenLiveViewFile();
    writer_->CreateRecordFile();
  }
  std::function<void()> gate;
  {
    std::lock_guard<std::mutex> lock(gateMutex_);
    gate = startGate_;
  }
  if (gate) gate();
  platform::SleepMs(100);
  // Saving is known before the loop copies the first chunk.
  Saving.store(NoTriggerArmed());
  TriggerSeen.store(NoTriggerArmed());
  if (!PostAction(kActionStartRecording, postWaitMs_.load())) return false;
  SetActivity(Activity::kRecording);
  RecordStartTime.store(static_cast<int32_t>(std::time(nullptr)));
  return true;
}

void BoardThread::SetStartGate(std::function<void()> gate) {
  std::lock_guard<std::mutex> lock(gateMutex_);
  startGate_ = std::move(gate);
}

bool BoardThread::StartRecordingCmd() {
  if (recording_.load()) return false;
  stoppedUnder_.store(kNoRun);
  ClearRecordWriteFailure();
  FullReadIdxAtClose.store(0);
  platform::SleepMs(100);
  Saving.store(NoTriggerArmed());
  TriggerSeen.store(NoTriggerArmed());
  if (!PostAction(kActionStartRecordingCmd, postWaitMs_.load())) return false;
  SetActivity(Activity::kRecording);
  platform::SleepMs(200);
  return true;
}

bool BoardThread::TakeStoppedUnder(RunKind run) {
  int marked = run;
  return stoppedUnder_.compare_exchange_strong(marked, kNoRun);
}

int BoardThread::StopRecording() {
  if (!recording_.load()) {
    if (!TakeStoppedUnder(kRecordingRun)) return 0;
    // The run ended under the windows: what its live decode still holds is
    // read now, as after a stop.
    if (writer_ != nullptr) writer_->Close();
    return 1;
  }
  if (!PostAction(kActionStop, -1)) return 0;
  SetBoardStatus(BoardStatus::kWaitingToStop);
  WaitServed(kActionStop, 10);
  recording_.store(false);
  // This is the windows' stop: the mark its end, or an end served before
  // it, left is theirs to take.
  stoppedUnder_.store(kNoRun);
  if (writer_ != nullptr) writer_->Close();
  SetBoardStatus(BoardStatus::kNone);
  return 1;
}

void BoardThread::StopCaptureUnder() {
  if (!recording_.load() && !liveView_.load()) return;
  // The loop marks the end it serves; the windows finish the stop.
  if (PostAction(kActionStop, -1)) WaitServed(kActionStop, 10);
}

bool BoardThread::StartLiveView() {
  // This live view replaces the files of one that ended under the windows.
  TakeStoppedUnder(kLiveViewRun);
  ClearLiveViewWriteFailure();
  // Room kept back for the command files should the disk fill.
  KeepDiskReserve();
  MessageEndOffset.store(0);
  TruncateLiveFile();
  WriteIdx.store(0);
  TraceEndTime.Store(0, 0);
  if (!PostAction(kActionStartLiveView, postWaitMs_.load())) {
    GiveUpDiskReserve();
    return false;
  }
  // Its lists replace the trace the last recording's note spoke of.
  EndRecordDiskFullNote();
  SetBoardStatus(BoardStatus::kLiveView);
  SetActivity(Activity::kLiveView);
  return true;
}

void BoardThread::StopLiveView() {
  if (!liveView_.load()) {
    // The run ended under the windows: what the write thread still holds of
    // it is read now, as after a stop.
    if (!TakeStoppedUnder(kLiveViewRun)) return;
    int live = static_cast<int>(Activity::kLiveView);
    ActivityState.compare_exchange_strong(live, static_cast<int>(Activity::kIdle));
    if (writer_ != nullptr) writer_->CloseLiveView();
    GiveUpDiskReserve();
    return;
  }
  if (!PostAction(kActionStop, -1)) return;
  SetActivity(Activity::kIdle);
  SetBoardStatus(BoardStatus::kNone);
  WaitServed(kActionStop, 10);
  liveView_.store(false);
  // This is the windows' stop: the mark its end, or an end served before
  // it, left is theirs to take.
  stoppedUnder_.store(kNoRun);
  // The write thread has decoded every message the run delivered, is idle
  // and has closed its file once this returns.
  if (writer_ != nullptr) writer_->CloseLiveView();
  GiveUpDiskReserve();
}

int BoardThread::GetActionStatus() const {
  int status = action_.load();
  if (liveView_.load()) status += 0x100;
  if (recording_.load()) status += 0x200;
  return status;
}

int BoardThread::ShutdownWait() {
  stop_.store(true);
  BoardLoopWakeup.Wake();
  if (thread_.joinable()) thread_.join();
  unit_->MarkClosed();
  liveView_.store(false);
  return 1;
}

int BoardThread::Shutdown() {
  liveView_.store(false);
  return ShutdownWait();
}

// ---- the loop ----

void BoardThread::Run() {
  liveView_.store(false);
  while (!boardOpen_.load() && !StopRequested()) {
    if (openRequest_.exchange(false)) ServeOpen();
    const int action = action_.load();
    if (RunsWithoutBoard(action)) {
      Execute(action);
    } else if (action == kActionStop || action == kActionClose || action == kActionCloseBoard) {
      Finish(action);  // nothing to stop or close yet
    }
    // Nothing is polled without a board: every poster wakes the loop.
    BoardLoopWakeup.WaitFor(kNoBoardWaitMs, [this] {
      const int pending = action_.load();
      return openRequest_.load() || RunsWithoutBoard(pending) || pending == kActionStop ||
             pending == kActionClose || pending == kActionCloseBoard || StopRequested();
    });
  }
  while (!StopRequested()) {
    Pass();
    if (recording_.load() || liveView_.load() || WorkPending()) {
      platform::SleepMs(1);
      continue;
    }
    const uint32_t toStatus = 7 - (idlePasses_ % 7);
    const uint32_t toBusStatus = 22 - (passes_ % 22);
    if (Quiet()) {
      // Nothing plays or runs: the status step and the bus status read run
      // together once per quiet step; a request is served at once and does
      // not put them off.
      const int64_t now = platform::MonotonicMs();
      if (!wasQuiet_) quietDueMs_ = now + quietStepMs_.load();
      wasQuiet_ = true;
      if (now >= quietDueMs_ || !IdleWait(static_cast<int>(quietDueMs_ - now))) {
        idlePasses_ += toStatus - 1;
        passes_ += toBusStatus - 1;
        quietDueMs_ = platform::MonotonicMs() + quietStepMs_.load();
      }
      continue;
    }
    wasQuiet_ = false;
    // Idle: the passes before the next status step or bus status read do
    // nothing, so sleep through them unless a request comes first.
    const uint32_t ahead = std::min(toStatus, toBusStatus);
    const int64_t start = platform::MonotonicUs();
    IdleWait(static_cast<int>(ahead));
    const int64_t slept = (platform::MonotonicUs() - start) / 1000;
    const uint32_t skipped = static_cast<uint32_t>(std::clamp<int64_t>(slept, 0, ahead - 1));
    idlePasses_ += skipped;
    passes_ += skipped;
  }
  running_.store(false);
}

bool BoardThread::Quiet() const {
  const bool playing = GeneratorPlaying.load() != 0 && GeneratorStopped.load() == 0;
  return !playing && !handshakeRunning_.load();
}

bool BoardThread::WorkPending() const {
  return action_.load() != 0 || openRequest_.load() || restartClockRequest_.load() ||
         TriggerConfigRequest.load() != 0 || RegisterAccessRequest.load() != 0 ||
         InjectAction.load() != 0 || StopRequested();
}

bool BoardThread::IdleWait(int ms) {
  return BoardLoopWakeup.WaitFor(ms, [this] { return WorkPending(); });
}

void BoardThread::Pass() {
  ++passes_;
  if (!recording_.load() && !liveView_.load()) {
    if (++idlePasses_ % 7 == 0) {
      PollStatus();
      g_boardIsOpen.store(unit_->IsOpen() ? 1 : 0);
    }
  }
  if (TriggerConfigRequest.load() != 0) {
    // The request stays set until the slot is free.
    int idle = 0;
    if (action_.compare_exchange_strong(idle, kActionTriggerConfig)) {
      TriggerConfigRequest.store(0);
    }
  }
  if (passes_ % 22 == 0) BusStatusWord.store(unit_->GetBusStatus());
  if (RegisterAccessRequest.load() != 0) {
    const uint32_t address = RegisterAccessAddress.load();
    if (RegisterAccessDirection.load() == 2) {
      uint32_t value = RegisterAccessValue.load();
      if (unit_->ReadRegister(address, &value) == 0) RegisterAccessValue.store(value);
    } else if (RegisterAccessDirection.load() == 1) {
      unit_->WriteRegister(address, RegisterAccessValue.load());
    }
    RegisterAccessRequest.store(0);
  }
  if (InjectAction.load() != 0) ServeInject();
  const int pending = action_.load();
  if (recording_.load()) {
    if (pending == kActionClose || pending == kActionStop) {
      StopRun(pending == kActionClose);
    } else {
      PollMessages();
      // Read on every pass: on a busy bus the message poll always finds
      // something new and would never reach the status step.
      TriggerStep();
      PollFrames();
    }
  } else if (liveView_.load()) {
    if (pending == kActionClose || pending == kActionStop) {
      StopRun(pending == kActionClose);
    } else {
      PollMessages();
      platform::SleepMs(300);
    }
  }
  if (restartClockRequest_.load()) {
    unit_->RestartClock();
    restartClockRequest_.store(false);
  }
  if (openRequest_.exchange(false)) ServeOpen();
  const int action = action_.load();
  if (action != 0) Execute(action);
}

void BoardThread::ServeOpen() {
  // One box for each failed open: while the last one's box stands no open
  // is tried; the status tick asks again once it is answered.
  if (!openBoxStands_->load() && OpenAction() != 0) BoardOpenedOk.store(1);
  SetActivity(Activity::kIdle);
}

void BoardThread::Finish(int action) {
  int expected = action;
  action_.compare_exchange_strong(expected, 0);
}

void BoardThread::StopRun(bool closing) {
  if (recording_.load()) {
    SetBoardStatus(BoardStatus::kStopping);
    unit_->StopGrabbers();
    SetBoardStatus(BoardStatus::kSaving);
    PollMessages();
    // A trigger that fired after the last pass read the status must still
    // start the saved part: otherwise the tail of the capture is lost.
    TriggerStep();
    SaveTail();
  } else {
    // Stopped before the last poll, so that poll takes every message the
    // grabber wrote: polled first, what came in between would stay behind.
    unit_->StopMessageGrabber();
    PollMessages();
    SetBoardStatus(BoardStatus::kActionStop);
  }
  // Every end is marked for the windows, whoever asked for it (the unit's
  // close, a compile, an open): they stop it as STOP does, which converts a
  // recording and reads a live view's last messages. Marked while the run
  // still shows, so a stop in between finds one or the other; the windows'
  // own stop, waiting for this one, takes its mark back.
  stoppedUnder_.store(recording_.load() ? kRecordingRun : kLiveViewRun);
  // The run is over before the action is cleared, so no later pass polls
  // grabbers that have stopped.
  recording_.store(false);
  liveView_.store(false);
  if (closing) {
    SetBoardStatus(BoardStatus::kReset);
    action_.store(kActionCloseBoard);
  } else {
    SetBoardStatus(BoardStatus::kNone);
    Finish(kActionStop);
  }
}

void BoardThread::Execute(int action) {
  switch (action) {
    case kActionStartGenerator: {
      std::shared_ptr<const GeneratorProgram> program;
      {
        std::lock_guard<std::mutex> lock(programMutex_);
        program = program_;
      }
      if (program) {
        unit_->StartPlay(program->image.data(), static_cast<uint32_t>(program->image.size()),
                         program->loops);
      } else {
        unit_->StartPlay(nullptr, 0, LoopControlTable{});
      }
      break;
    }
    case kActionStopGenerator:
      unit_->TG_Stop();
      break;
    case kActionStartLiveView:
      MessageLastOffset.store(0);
      if (writer_ != nullptr) writer_->OpenLiveViewFile();
      unit_->StartLiveGrabber();
      liveView_.store(true);
      SetBoardStatus(BoardStatus::kLiveView);
      break;
    case kActionStartRecording:
    case kActionStartRecordingCmd:
      SetBoardStatus(action == kActionStartRecording ? BoardStatus::kRecording
                                                     : BoardStatus::kRecordingCmd);
      RecordStartOffset.store(unit_->GetFrameWriteOffset());
      ConfigIO(*unit_);
      MessageLastOffset.store(0);
      FrameReadOffset.store(0);
      held_.clear();
      heldFromStart_ = false;
      ringBytesRead_ = 0;
      // A trigger that fired before this recording (at rest, or during the
      // last one) must not start its saving nor mark its trace: the unit's
      // fired triggers are read and acknowledged once, then forgotten.
      TriggerStep();
      TriggerFired.store(0);
      Trigger1Time.store(0);
      Trigger2Time.store(0);
      unit_->GrabberStart();
      recording_.store(true);  // before the slot frees, so a stop finds the run
      break;
    case kActionGlobalConfig:
    case kActionConfigIO:
      ConfigIO(*unit_);
      break;
    case kActionStopAll:
      if (liveView_.load()) unit_->StopMessageGrabber();
      if (recording_.load()) unit_->StopGrabbers();
      break;
    case kActionTriggerConfig:
      unit_->WriteTriggerConfig(Config().Triggers());
      break;
    case kActionOpen:
      ServeOpen();
      break;
    case kActionGrabFilter:
      unit_->WriteMessageFilter(Config().MessageFilter());
      break;
    case kActionStop:
      // Posted after this pass looked at the run: stop it now.
      if (recording_.load() || liveView_.load()) {
        StopRun(false);
        return;
      }
      break;
    case kActionClose:
      if (recording_.load() || liveView_.load()) {
        StopRun(true);
        return;
      }
      CloseAction();
      break;
    case kActionCloseBoard:
      CloseAction();
      break;
    default:
      // A stop without a run, or a code nobody serves: clear it so that the
      // slot does not stay blocked.
      break;
  }
  Finish(action);
}

int BoardThread::OpenAction() {
  handshakeRunning_.store(false);
  // A live view on a unit that was gone ends here, as any other end.
  if (liveView_.load()) StopRun(false);
  restartClockRequest_.store(false);
  TickScale.store(9.9206);
  Trigger1Beep.store(0);
  Trigger2Beep.store(0);
  Config().Update([](HardwareConfig&, RegisterConfig&, TriggerConfig& t) {
    t.Trigger1Option = 1;
    t.Trigger2Option = 1;
  });
  if (unit_->Open() < 0) {
    openBoxStands_->store(true);
    platform::GetMessageSink().MessageThen("Unable initialize hardware unit\nUnplug and replug please\n", "\n",
                                           [stands = openBoxStands_] { stands->store(false); });
    return 0;
  }
  CheckAndUpdatePicImages();
  ConfigIO(*unit_);
  boardOpen_.store(true);
  ProgressPercent.store(100);
  return 1;
}

void BoardThread::CloseAction() {
  unit_->Close();
  boardOpen_.store(false);
  g_boardIsOpen.store(unit_->IsOpen() ? 1 : 0);
  SetActivity(Activity::kIdle);
}

// ---- PIC and status ----

void BoardThread::SendPicQuery(uint32_t word0) {
  const uint32_t words[8] = {word0, 0, 0, 0, 0, 0, 0, 0};
  Config().NoteQuerySent();
  unit_->PicSend(words);
}

void BoardThread::PollStatus() {
  if (StatusPollSuspend.load() || ExitRequest.load()) return;
  if (unit_->PicPending()) {
    ParsePicResponse(unit_->ReceiveBuffer());
  } else if (CanvasView.load() != 9 && !handshakeRunning_.load()) {
    if (GeneratorPlaying.load() != 0 && GeneratorStopped.load() == 0) {
      unit_->CheckGeneratorEnd();
      SendPicQuery(PIC_TX_STATUS_5);
    } else if (divider_ > 0) {
      --divider_;
    } else {
      static constexpr uint32_t kRotation[] = {PIC_TX_STATUS_6, PIC_TX_STATUS_9, PIC_TX_STATUS_5};
      divider_ = 5;
      SendPicQuery(kRotation[rotation_]);
      rotation_ = (rotation_ + 1) % 3;
    }
  }
  TriggerStep();
}

void BoardThread::TriggerStep() {
  const uint32_t status = unit_->ReadTriggerStatus();
  TriggerStatus.store(status);
  if (status & 1) Trigger1Beep.store(status);
  if (status & 2) Trigger2Beep.store(status);
  if (status & 3) BeepWakeup.Wake();
  SetTriggerStatusText(status);
}

void BoardThread::WaitForPicAnswer() {
  for (int step = 0; step < kPicWaitSteps; ++step) {
    PollStatus();
    if (Config().Valid()) return;
    platform::SleepMs(1);
  }
}

int BoardThread::CheckAndUpdatePicImages() {
  if (std::FILE* f = platform::OpenRegular(platform::NativePath("c:\\qvo\\ziravovor\\libs\\version.txt"), "rb")) {
    int boot = 0, pic = 0, disp = 0;
    if (std::fscanf(f, "%d %d %d", &boot, &pic, &disp) == 3) {
      char line[96];
      std::snprintf(line, sizeof line, "version_boot %d version_pic %d version_disp %d\n", boot,
                    pic, disp);
      platform::DebugLog(line);
    }
    std::fclose(f);
  }
  handshakeRunning_.store(true);
  Config().SetValid(false);
  SendPicQuery(PIC_TX_REQUEST_HW_INFO);
  WaitForPicAnswer();
  PicInfo info = GetPicInfo();
  if (Config().Valid()) {
    char line[128];
    std::snprintf(line, sizeof line,
                  "FW  0x%04x, Disp 0x%04x, Boot 0x%04x, hardware info: %-12.12s (orig: %c)\n",
                  info.FwVersion, info.DisplayVersion, info.BootVersion, info.HardwareInfo,
                  info.Origin);
    platform::DebugLog(line);
  }
  if (info.Origin != 'A') {
    SendPicQuery(PIC_TX_GO);
    Config().SetValid(false);
    SendPicQuery(PIC_TX_REQUEST_HW_INFO);
    WaitForPicAnswer();
  }
  handshakeRunning_.store(false);
  return 1;
}

// ---- capture polling ----

}  // namespace nelvo
