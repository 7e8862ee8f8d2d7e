#pragma once
// The one thread that talks to the unit. Other threads post integer actions;
// the loop runs them, keeps a recording or live view going, polls the PIC and
// the trigger status, and refreshes the connection state.
//
// A request is never dropped: an action is posted only into an idle slot, and
// a poster either waits for the slot or is told that the thread is busy.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "nelvo/backend/unit/board.h"
#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/unit/board_generator.h"

namespace nelvo {

class WriteThread;

enum BoardAction : int {
  kActionIdle = 0,
  kActionStop = 1,
  kActionStartGenerator = 3,
  kActionStopGenerator = 5,
  kActionStartLiveView = 6,
  kActionStartRecording = 7,
  kActionGlobalConfig = 9,
  kActionConfigIO = 10,
  kActionStopAll = 13,
  kActionStartRecordingCmd = 15,
  kActionTriggerConfig = 16,
  kActionOpen = 20,
  kActionGrabFilter = 21,
  kActionClose = 22,
  kActionCloseBoard = 23,
};

class BoardThread {
 public:
  // Binds the unit library of DefaultUnitLibraryPath().
  BoardThread();
  explicit BoardThread(std::unique_ptr<board> unit);
  ~BoardThread();
  BoardThread(const BoardThread&) = delete;
  BoardThread& operator=(const BoardThread&) = delete;

  // Resets the thread state and starts the loop.
  void Init();

  // Setters. Those returning bool give false when the thread stayed busy.
  bool RequestOpen();
  int RequestClose();  // the pending action, or 0 when the close was posted
  bool RequestConfig();
  void WaitIdleConfig();
  bool RequestConfigIO();
  void RequestRestartClock() {
    restartClockRequest_.store(true);
    BoardLoopWakeup.Wake();
  }
  // The program stays with the thread until the next one replaces it.
  void SetGeneratorProgram(std::shared_ptr<const GeneratorProgram> program);
  bool RequestGenerator();
  bool RequestGeneratorStop();
  void RequestGrabFilter();
  void RequestStopAll();
  bool StartRecording();
  bool StartRecordingCmd();
  // 1 when it stopped a recording, or when one ended under the windows
  // (StoppedUnder) and waits for its conversion; 0 otherwise.
  int StopRecording();
  // Ends a recording or live view that must not go on (a compile changes
  // the unit's levels and clocks) as the unit's close ends one: the windows
  // see it (StoppedUnder) and stop it as STOP does.
  void StopCaptureUnder();
  bool StartLiveView();
  // Also the windows' stop of a live view that ended under them: its last
  // messages are read and its file closed.
  void StopLiveView();
  // A recording or live view that ended other than by the windows' stop
  // (the unit's close, a compile, an open), which the windows have not
  // stopped yet; they stop it as STOP does.
  bool StoppedUnder() const { return stoppedUnder_.load() != kNoRun; }

  int GetActionStatus() const;
  int IsConnected() { return unit_->IsOpen(); }
  int DeviceCount() { return unit_->GetDeviceCount(); }
  // Stops the loop, joins the thread and marks the board closed.
  int ShutdownWait();
  int Shutdown();

  int Action() const { return action_.load(); }
  bool BoardOpen() const { return boardOpen_.load(); }
  bool Recording() const { return recording_.load(); }
  bool LiveView() const { return liveView_.load(); }
  bool Running() const { return running_.load(); }

  // Run by StartRecording once the recording's file is made, before its
  // start action is posted: a test holds the start there.
  void SetStartGate(std::function<void()> gate);

  // The write thread that reads what the recording and live view store.
  void SetWriteThread(WriteThread* writer) { writer_ = writer; }

  // How long a poster waits for a busy thread before it gives up.
  void SetPostWaitMs(int ms) { postWaitMs_ = ms; }
  // Period of the status step and the bus status read while the unit is open
  // and quiet (tests lengthen it); the status bar shows them every 200 ms.
  static constexpr int kQuietStepMs = 200;
  void SetQuietStepMs(int ms) { quietStepMs_ = ms; }

 private:
  // Posts code into the idle slot, waiting at most waitMs (< 0: as long as
  // the loop runs). False when the slot stayed busy.
  bool PostAction(int code, int waitMs);
  // Waits while the action is still code.
  void WaitServed(int code, int stepMs);
  bool StopRequested() const;
  // Something posted that the next pass serves.
  bool WorkPending() const;
  // Sleeps up to ms, or less when a request is posted; false when the time
  // ran out.
  bool IdleWait(int ms);
  // No generator play and no handshake: with no run going, the status step
  // slows down to the quiet step.
  bool Quiet() const;
  // Longest sleep of the loop without a board: a request posted without a
  // wake-up is still served this soon.
  static constexpr int kNoBoardWaitMs = 1000;

  enum RunKind : int { kNoRun = 0, kRecordingRun = 1, kLiveViewRun = 2 };
  // Takes the mark of a run of this kind that ended under the windows.
  bool TakeStoppedUnder(RunKind run);

  void Run();
  void Pass();
  void Execute(int action);
  void Finish(int action);
  void ServeOpen();
  int OpenAction();
  void CloseAction();
  void StopRun(bool closing);
  void PollStatus();
  int CheckAndUpdatePicImages();
  void WaitForPicAnswer();
  void SendPicQuery(uint32_t word0);
  void TriggerStep();
  void PollMessages();
  void PollFrames();
  void ServeInject();
  // Frame ring copy (board_capture.cpp). all: down to the last byte.
  void CopyFrameChunk(bool all);
  void SaveTail();
  void TakeFrameBytes(const uint8_t* data, size_t n);
  // Appends to grabdata.bin; the bytes that reached it. A failed write is
  // noted (NoteRecordWriteFailure).
  size_t AppendChunk(const uint8_t* data, size_t n);
  // Of the n raw bytes at data, to be appended, how many the disk takes with
  // the trace that all raw bytes not converted yet still need.
  size_t RawBytesThatFit(const uint8_t* data, size_t n);
  // Starts the saved recording at the first record boundary of the ring
  // chunk in which the trigger was seen (held_), counting what it wrote.
  // False while the held bytes hold no whole record yet.
  bool Write2File();
  bool ReadBoard(uint32_t address, size_t length, uint8_t* out);
  void AppendLive(const uint8_t* data, size_t n);

  std::unique_ptr<board> unit_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};

  std::atomic<int> action_{0};
  std::atomic<bool> boardOpen_{false};
  std::atomic<bool> recording_{false};
  std::atomic<bool> liveView_{false};
  // Which run ended under the windows (RunKind), until they stop it.
  std::atomic<int> stoppedUnder_{kNoRun};
  std::atomic<bool> restartClockRequest_{false};
  std::atomic<bool> handshakeRunning_{false};
  std::atomic<bool> openRequest_{false};
  // From a failed open until its box is answered; the answer may come after
  // the thread is gone.
  std::shared_ptr<std::atomic<bool>> openBoxStands_ = std::make_shared<std::atomic<bool>>(false);
  std::atomic<int> postWaitMs_{3000};
  std::atomic<int> quietStepMs_{kQuietStepMs};

  // Loop-only state.
  bool wasQuiet_ = false;
  int64_t quietDueMs_ = 0;  // next quiet status step, monotonic ms
  int divider_ = 10;
  int rotation_ = 0;
  uint32_t idlePasses_ = 0;
  uint32_t passes_ = 0;
  WriteThread* writer_ = nullptr;
  std::vector<uint8_t> chunk_;
  // While no trigger is seen: what was read of the ring's current chunk.
  std::vector<uint8_t> held_;
  bool heldFromStart_ = false;  // held_ starts with the recording's first byte
  uint64_t ringBytesRead_ = 0;  // frame ring bytes read since the start

  std::mutex gateMutex_;
  std::function<void()> startGate_;  // under gateMutex_

  std::mutex programMutex_;
  std::shared_ptr<const GeneratorProgram> program_;
};

}  // namespace nelvo
