#include "nelvo/backend/session/board_capture.h"

#include "nelvo/backend/core/tmp_names.h"
#include "nelvo/backend/unit/board_config.h"
#include "nelvo/backend/unit/board_pic.h"
#include "platform/base.h"

namespace nelvo {

std::atomic<uint32_t> MessageEndOffset{0};
std::atomic<uint32_t> MessageLastOffset{0};
std::atomic<uint32_t> WriteIdx{0};
std::atomic<uint32_t> ReadIdx{0};
std::atomic<uint64_t> FullReadIdx{0};
std::atomic<uint64_t> FullReadIdxAtClose{0};
std::atomic<uint32_t> FrameReadOffset{0};
std::atomic<uint8_t> TriggerSeen{0};
std::atomic<uint8_t> Saving{0};
std::atomic<uint8_t> NewLiveData{0};
std::atomic<uint8_t> RecordClosed{1};
std::atomic<uint32_t> FrameRingOverruns{0};

std::filesystem::path RecordFilePath() { return platform::Folder("tmp") / tmpname::kRawCapture; }
std::filesystem::path RecordTracePath() { return platform::Folder("tmp") / tmpname::kCaptureTrace; }
std::filesystem::path LiveFilePath() { return platform::Folder("tmp") / tmpname::kLiveMessages; }

bool TriggerConditionHolds() {
  const TriggerConfig t = Config().Triggers();
  const uint32_t fired = TriggerFired.load();
  return (t.Trigger1Enabled != 0 && (fired & 1) != 0) || (t.Trigger2Enabled != 0 && (fired & 2) != 0);
}

}  // namespace nelvo
