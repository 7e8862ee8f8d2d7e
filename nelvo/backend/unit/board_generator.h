#pragma once
// What the board thread plays: the compiler's generator image and loop
// control table, the generator state that the status bar follows, and the
// inject FIFO shared between the GUI thread and the board loop.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "nelvo/backend/core/generator_image.h"

namespace nelvo {

constexpr uint32_t kMaxGeneratorImage = static_cast<uint32_t>(kMaxImageBytes);

struct GeneratorProgram {
  std::vector<uint8_t> image;  // played as it stands, at most 64 MiB
  LoopControlTable loops;
};

// Loads a generator file (.tg) by the readers' rules. False when it cannot
// be read.
bool LoadGeneratorProgram(const std::filesystem::path& path, GeneratorProgram& out);

extern std::atomic<uint8_t> GeneratorPlaying;
extern std::atomic<uint8_t> GeneratorStopped;
extern std::atomic<uint8_t> ClockStopped;
// Stops of the bus clock seen: one more each time a read finds the clock
// stopped after the last one found it running or a restart was written.
extern std::atomic<uint32_t> ClockStops;
extern std::atomic<int32_t> AutoRestartCount;
// The automatic clock restart's delay of the play going, in 100 ms units (0
// off): every stop of the play counts down from it.
extern std::atomic<int32_t> PlayAutoRestart;

// Inject FIFO. The GUI thread fills the words only while no inject action is
// pending; the board loop serves InjectAction and sets it back to 0.
enum InjectActionCode : int32_t {
  kInjectNone = 0,
  kInjectInit = 1,
  kInjectWriteFifo = 2,
  kInjectReadStatus = 3,
  kInjectMonitor = 4,
  kInjectMonitor2 = 5,
};
constexpr int kInjectBatch = 10;
constexpr int kInjectFifoEntries = 256;
extern uint32_t InjectHigh[kInjectBatch];
extern uint32_t InjectLow[kInjectBatch];
extern std::atomic<int32_t> g_InjectActionFifoLen;
extern std::atomic<int32_t> g_InjectActionFifoIdx;
extern std::atomic<int32_t> InjectAction;
// Words the unit had no room for in the last FIFO write (0 when all went in).
extern std::atomic<int32_t> InjectWordsRefused;

}  // namespace nelvo
