#include "nelvo/backend/unit/board_globals.h"

namespace nelvo {

std::atomic<bool> ExitRequest{false};
std::atomic<bool> BoardLoopExit{false};
std::atomic<int> CanvasView{1};
std::atomic<bool> StatusPollSuspend{false};
std::atomic<uint8_t> g_boardIsOpen{0};
std::atomic<uint8_t> BoardOpenedOk{0};
std::atomic<uint32_t> BusStatusWord{0};
std::atomic<uint32_t> RecordStartOffset{0};
std::atomic<int32_t> RecordStartTime{0};
std::atomic<double> TickScale{9.9206};
std::atomic<uint8_t> TriggerConfigRequest{0};
std::atomic<uint8_t> RegisterAccessRequest{0};
std::atomic<int32_t> RegisterAccessDirection{0};
std::atomic<uint32_t> RegisterAccessAddress{0};
std::atomic<uint32_t> RegisterAccessValue{0};
LoopWakeup BoardLoopWakeup;
LoopWakeup BeepWakeup;

namespace {
std::atomic<BoardStatus> g_boardStatus{BoardStatus::kNone};
}  // namespace

void SetBoardStatus(BoardStatus status) { g_boardStatus.store(status); }
BoardStatus GetBoardStatus() { return g_boardStatus.load(); }

const char* BoardStatusText() {
  switch (g_boardStatus.load()) {
    case BoardStatus::kRecording: return "RECORDING";
    case BoardStatus::kRecordingCmd: return "RECORDING CMD";
    case BoardStatus::kLiveView: return "LIVE VIEW";
    case BoardStatus::kStopping: return "Stopping";
    case BoardStatus::kSaving: return "Saving";
    case BoardStatus::kReset: return "Reset";
    case BoardStatus::kActionStop: return "ACTION_STOP";
    case BoardStatus::kWaitingToStop: return "Waiting to stop";
    case BoardStatus::kNone: break;
  }
  return "";
}

}  // namespace nelvo
