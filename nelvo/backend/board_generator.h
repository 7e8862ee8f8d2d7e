#pragma once
// What the board thread plays: the generator image and its loop control
// table, and the generator state that the status bar follows.
#include <atomic>
#include <cstdint>
#include <vector>

namespace nelvo {

struct LoopControlEntry {
  uint32_t CompareAddress = 0;
  uint32_t GoToAddress = 0;
  uint32_t Loops = 0;  // 0x80000001 plays for ever
};

constexpr uint32_t kMaxGeneratorImage = 64u << 20;
constexpr int kMaxLoopEntries = 31;

struct GeneratorProgram {
  std::vector<uint8_t> image;  // played as it stands, at most 64 MiB
  std::vector<LoopControlEntry> loops;
};

extern std::atomic<uint8_t> GeneratorPlaying;
extern std::atomic<uint8_t> GeneratorStopped;
extern std::atomic<uint8_t> ClockStopped;
extern std::atomic<int32_t> AutoRestartCount;

}  // namespace nelvo
