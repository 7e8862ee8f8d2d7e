// Builds a captured-trace model of two million frames the way the trace
// loader does (shape, bits, control word decoded) and prints the rate and the
// memory per frame.
#include <chrono>
#include <cstdio>
#include <vector>

#include "plomar/model/frame_content.h"

int main() {
  constexpr size_t kFrames = 2'000'000;
  constexpr uint16_t kRows = 48;
  const auto start = std::chrono::steady_clock::now();
  std::vector<plomar::FrameContent> frames;
  frames.reserve(kFrames);
  uint64_t seed = 0x9E3779B97F4A7C15ULL;
  size_t heap = 0;
  for (size_t n = 0; n < kFrames; ++n) {
    plomar::FrameContent& f = frames.emplace_back();
    f.Rows = kRows;
    f.Columns = 2;
    f.Bits.resize(kRows);
    f.Bits.ReserveWidth(f.Columns);
    for (uint16_t row = 0; row < kRows; ++row) {
      seed ^= seed << 13;
      seed ^= seed >> 7;
      seed ^= seed << 17;
      f.Bits.Set(row, static_cast<uint16_t>(seed & 3));
    }
    f.iCmd = seed & 0xFFFFFFFFFFFFULL;
    f.Command.emplace();
    f.Command->Decode(f.iCmd);
    f.TimeStamp = n * 20833;
    heap += f.Bits.HeapBytes();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("frames: %zu in %.3f s, %.2f Mframes/s\n", kFrames, seconds, kFrames / seconds / 1e6);
  std::printf("bytes per FrameContent: %zu (+%.1f heap bytes per frame for 48 x 2)\n", sizeof(plomar::FrameContent),
              static_cast<double>(heap) / kFrames);
  std::printf("model size: %.1f MB\n", (sizeof(plomar::FrameContent) * kFrames + heap) / 1e6);
  return 0;
}
