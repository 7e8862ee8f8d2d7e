#pragma once
// State shared between the board thread and the other threads of the
// analyzer. Every value is atomic; texts are exchanged whole.
#include <atomic>
#include <cstdint>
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
