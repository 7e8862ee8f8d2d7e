#pragma once
// State shared between the board thread and the other threads of the
// analyzer. Every value is atomic; texts are exchanged whole.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "nelvo/backend/core/activity.h"

namespace nelvo {


// Shut-down: the canvas sets ExitRequest; the worker threads answer with
// BoardLoopExit, which ends the board loop.
extern std::atomic<bool> ExitRequest;
extern std::atomic<bool> BoardLoopExit;

// The canvas's current view; no microcontroller queries while it is 9.
extern std::atomic<int> CanvasView;
// Set by the monitor panel while it works: the status step does nothing.
extern std::atomic<bool> StatusPollSuspend;

extern std::atomic<uint8_t> g_boardIsOpen;
extern std::atomic<uint8_t> BoardOpenedOk;
extern std::atomic<uint32_t> BusStatusWord;
extern std::atomic<uint32_t> RecordStartOffset;
extern std::atomic<int32_t> RecordStartTime;
// Nanoseconds per tick of the unit's 48-bit time stamps.
extern std::atomic<double> TickScale;

// Requests that the monitor panel posts to the board loop.
extern std::atomic<uint8_t> TriggerConfigRequest;
extern std::atomic<uint8_t> RegisterAccessRequest;
extern std::atomic<int32_t> RegisterAccessDirection;  // 2 read, 1 write
extern std::atomic<uint32_t> RegisterAccessAddress;
extern std::atomic<uint32_t> RegisterAccessValue;

// Lets an idle worker loop sleep until a request is posted instead of waking
// on a short period. The wait is bounded, so a request posted without Wake is
// still seen at the loop's next regular step.
class LoopWakeup {
 public:
  void Wake() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++generation_;
    }
    cv_.notify_all();
  }
  // Returns at once when pending() holds, else on Wake or after ms; false
  // when the time ran out with nothing posted.
  template <class Pending>
  bool WaitFor(int ms, Pending pending) {
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t seen = generation_;
    ++waiting_;
    const bool woken = cv_.wait_for(lock, std::chrono::milliseconds(ms),
                                    [&] { return generation_ != seen || pending(); });
    --waiting_;
    return woken;
  }
  // Threads asleep in WaitFor now.
  int Waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  uint64_t generation_ = 0;
  int waiting_ = 0;
};
// Woken by whoever posts work to the board loop.
extern LoopWakeup BoardLoopWakeup;
// Woken when a trigger's beep flag is set.
extern LoopWakeup BeepWakeup;

// The board thread's status text, one of a fixed set.
enum class BoardStatus {
  kNone,
  kRecording,
  kRecordingCmd,
  kLiveView,
  kStopping,
  kSaving,
  kReset,
  kActionStop,
  kWaitingToStop,
};
void SetBoardStatus(BoardStatus status);
BoardStatus GetBoardStatus();
// "RECORDING", "RECORDING CMD", "LIVE VIEW", "Stopping", "Saving", "Reset",
// "ACTION_STOP", "Waiting to stop" or "".
const char* BoardStatusText();

}  // namespace nelvo
