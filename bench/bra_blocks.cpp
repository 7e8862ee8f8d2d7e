// Cuts a 2,000,000-frame data-port-0 stream into BRA blocks and prints frames
// per second and the bytes each block takes. The stream never sees an SSP of
// its device, so every frame counts its phase from the stream's first frame.
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/bench_support.h"
#include "plomar/model/module1.h"
#include "plomar/trace/bra_blocks.h"

namespace {

constexpr uint32_t kFrames = 2'000'000;
constexpr uint16_t kRows = 48;
constexpr uint8_t kCols = 16;

// Stream bits of one frame into the words of its rows: columns 1-15 of each
// row carry the stream, in slot order.
void Place(const std::vector<uint8_t>& bytes, std::vector<uint16_t>& words) {
  words.assign(kRows, 0);
  size_t k = 0;
  for (uint8_t b : bytes) {
    for (int i = 7; i >= 0; --i, ++k) {
      if (((b >> i) & 1) == 0) continue;
      const size_t row = k / 15;
      const size_t col = 1 + k % 15;
      if (row < kRows) words[row] = static_cast<uint16_t>(words[row] | (1U << col));
    }
  }
}

}  // namespace

int main() {
  using namespace plomar;
  TraceModel model;
  // An active write of 64 bytes every other frame, idle between.
  std::vector<uint8_t> active = {0xC6, 64, 0, 0, 0x10, 0};
  active.push_back(Module1::GetCRC(std::vector<uint8_t>(active.begin(), active.end())));
  active.push_back(0x08);
  std::vector<uint8_t> data(64);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  active.insert(active.end(), data.begin(), data.end());
  active.push_back(Module1::GetCRC(data));
  active.push_back(0x08);
  std::vector<uint16_t> activeWords;
  std::vector<uint16_t> idleWords;
  Place(active, activeWords);
  Place({0, 0, 0, 0, 0, 0}, idleWords);
  for (uint32_t f = 0; f < kFrames; ++f) {
    FrameContent& frame = model.Frames.PrepareNext();
    frame.Rows = kRows;
    frame.Columns = kCols;
    frame.Bits.resize(kRows);
    const std::vector<uint16_t>& words = f % 2 == 0 ? activeWords : idleWords;
    for (size_t r = 0; r < kRows; ++r) frame.Bits.Set(r, words[r]);
    model.Frames.Publish();
  }
  Stream s;
  s.iStartFrame = 0;
  s.iEndFrame = kFrames;
  s.iFrameRows = kRows;
  s.iFrameCols = kCols;
  s.iNbrOfFrames = 4;
  std::vector<uint32_t> map(size_t{4} * kRows * kCols, 0);
  for (size_t i = 0; i < map.size(); ++i) map[i] = i % kCols != 0 ? 0x101 : 0;
  s.iFrameBits = FrameImage(map);

  const double cpu0 = bench::CpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  ExtractBRABlocks(model.Frames, 3, s);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = bench::CpuSeconds() - cpu0;
  s.AnalyzeBRA();

  size_t heap = s.BRABlocks.capacity() * sizeof(BRABlock);
  for (const BRABlock& b : s.BRABlocks) {
    // Data bytes beyond what the block holds inline live on the heap.
    if (b.DataBytes.size() > 0 && b.DataBytes.data() != nullptr &&
        (reinterpret_cast<const char*>(b.DataBytes.data()) < reinterpret_cast<const char*>(&b) ||
         reinterpret_cast<const char*>(b.DataBytes.data()) >= reinterpret_cast<const char*>(&b + 1))) {
      heap += b.DataBytes.size();
    }
  }
  std::printf("cut %u frames of %ux%u (stream 720 bits a frame): %.3f s wall, %.3f s cpu, %.0f frames/s (cpu)\n",
              kFrames, unsigned{kRows}, unsigned{kCols}, wall, cpu, kFrames / cpu);
  std::printf("blocks: %zu (idle %zu, write %zu, bad %zu); %zu bytes per block object, %.1f bytes per block "
              "with data\n",
              s.BRABlocks.size(), s.BRAIdle.size(), s.BRAWrite.size(), s.BRAWriteBad.size(), sizeof(BRABlock),
              static_cast<double>(heap) / static_cast<double>(s.BRABlocks.size()));
  // The same cut again into a fresh stream once the first blocks are freed:
  // the memory is then reused, so the figure leaves out the fresh-page cost.
  const bool good = s.BRAWriteBad.empty() && s.BRAWrite.size() == kFrames / 2;
  Stream again = s;
  again.BRABlocks = {};
  again.flgBRA = 0;
  s = Stream();
  const double cpu1 = bench::CpuSeconds();
  ExtractBRABlocks(model.Frames, 3, again);
  const double warm = bench::CpuSeconds() - cpu1;
  std::printf("second cut on reused memory: %.3f s cpu, %.0f frames/s (cpu)\n", warm, kFrames / warm);
  bench::PrintPeak("bench_bra_blocks", kFrames);
  return good && again.BRABlocks.size() == kFrames ? 0 : 1;
}
