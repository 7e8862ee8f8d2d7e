// Headless. Writes the index files of a 2,000,000-frame trace of 16 x 256
// frames (the trace itself holds 256 distinct entries that the records
// share), gives eight ports at random places active definitions, and lays
// out frame-view screens (1,600 x 1,000 pixels, fixed-width text) at random
// list starts: the records read, their rows, owner maps and grids. Prints
// screens/s.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "nelvo/backend/core/le_bytes.h"
#include "nelvo/backend/core/trace_file.h"
#include "nelvo/backend/views/monitor/frame_view.h"

using namespace nelvo;
using namespace nelvo::views;

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::atol(argv[1]) : 2000000;
  const auto folder = std::filesystem::temp_directory_path() / "bench_monitor_frame_view";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::mt19937 rng(3);

  constexpr int kEntries = 256, kColumns = 16, kRows = 256;
  std::vector<uint64_t> offsets;
  {
    std::FILE* trace = std::fopen((folder / "bench.ktr").c_str(), "wb");
    std::vector<uint8_t> bits(kColumns * kRows);
    for (int e = 0; e < kEntries; ++e) {
      // The payload holds one byte per bit, each 0 or 1, so a 16 x 256 entry takes 4,096 bytes.
      for (auto& b : bits) b = static_cast<uint8_t>(rng() & 1);
      TraceRecordHead h;
      h.kind = kKindFrame;
      h.columns = kColumns;
      h.rows = kRows;
      h.payloadLength = static_cast<uint32_t>(bits.size());
      uint8_t head[kTraceHeadSize];
      EncodeTraceHead(h, head);
      // The position is read before the head is written, so the offset points at the entry's head
      // and not at its bits.
      offsets.push_back(static_cast<uint64_t>(std::ftell(trace)));
      std::fwrite(head, 1, sizeof head, trace);
      std::fwrite(bits.data(), 1, bits.size(), trace);
    }
    std::fclose(trace);
  }
  {
    std::FILE* sf = std::fopen((folder / "sf.idx").c_str(), "wb");
    std::FILE* tot = std::fopen((folder / "totidx.bin").c_str(), "wb");
    std::vector<uint8_t> sfBuffer, totBuffer;
    for (long n = 0; n < frames; ++n) {
      IndexRecord r;
      r.type = kIdxFrame;
      r.frameNumber = static_cast<uint32_t>(n + 1);
      r.columns = kColumns;
      r.rows = kRows;
      // Records take the entries in turn, so record 300 points at entry 44. This keeps the trace
      // file small however many records there are.
      r.traceOffset = offsets[n % kEntries];
      // At 83,333 ns a frame, record 13 is at 1,083,329 ns, stored as 1 ms and 83,329 ns.
      const uint64_t ns = uint64_t(n) * 83333;
      r.timeHigh = static_cast<uint32_t>(ns / 1000000);
      r.timeLow = static_cast<uint32_t>(ns % 1000000);
      // Each counter grows by the 4,096 slots of a frame (16 x 256) and keeps the low 32 bits, so
      // it starts again from 0 at record 1,048,576.
      for (int d = 0; d < 12; ++d) r.slotCounters[d] = static_cast<uint32_t>(n * 4096);
      uint8_t b[kIndexRecordSize];
      EncodeIndexRecord(r, b);
      sfBuffer.insert(sfBuffer.end(), b, b + sizeof b);
      uint8_t t[kTotIndexRecordSize];
      PutLe32(t, r.frameNumber);
      // The second field is the byte position of the same record in sf.idx, which is why both
      // files must get their records in the same order.
      PutLe32(t + 4, static_cast<uint32_t>(n * kIndexRecordSize));
      PutLe32(t + 8, r.timeHigh);
      PutLe32(t + 12, r.timeLow);
      totBuffer.insert(totBuffer.end(), t, t + sizeof t);
      // Both buffers are written out once the sf.idx one passes 16 MiB, which bounds memory on
      // long traces. What is left at the end goes out after the loop.
      if (sfBuffer.size() > (1u << 24)) {
        std::fwrite(sfBuffer.data(), 1, sfBuffer.size(), sf);
        std::fwrite(totBuffer.data(), 1, totBuffer.size(), tot);
        sfBuffer.clear();
        totBuffer.clear();
      }
    }
    std::fwrite(sfBuffer.data(), 1, sfBuffer.size(), sf);
    std::fwrite(totBuffer.data(), 1, totBuffer.size(), tot);
    // The files are closed before any screen is built, because data still in the stdio buffers
    // would not be visible to a reader that opens them by path.
    std::fclose(sf);
    std::fclose(tot);
  }

  // Static storage keeps the table off the stack, and in.definitions holds its address while the
  // screens are built.
  static ChannelDefinition defs[kChannelDefinitionCount];
  for (int i = 0; i < 8; ++i) {
    // Two draws may pick the same index, and the later one then overwrites the earlier, so eight
    // is the upper limit of enabled ports.
    ChannelDefinition& p = defs[rng() % 180];
    p.enable = 1;
    // Gives an interval of 64, 128, 256 or 512.
    p.interval = 64u << (rng() % 4);
    p.hStart = static_cast<uint8_t>(1 + rng() % 14);
    // The port spans one to three columns and is cut off at column 15, the last of 16: a start of
    // 14 plus 2 gives 15. Column 0 is never covered, since hStart is at least 1.
    p.hStop = static_cast<uint8_t>(std::min<int>(15, p.hStart + static_cast<int>(rng() % 3)));
    p.sampleLength = 8 + rng() % 17;
    p.channelCount = 1 + rng() % 2;
    p.groupCount = 1;
    p.packingMode = static_cast<uint8_t>(rng() % 2);
    p.subBlockOffset = rng() % 3;
    p.blockOffset = rng() % 4;
    p.flowMode = static_cast<uint8_t>(rng() % 2);
    p.device = static_cast<uint8_t>(rng() % 12);
  }
  Rgb colours[kChannelDefinitionCount];
  for (int c = 0; c < kChannelDefinitionCount; ++c) colours[c] = SlotColour(c);

  FrameViewInput in;
  in.folder = folder;
  in.tracePath = folder / "bench.ktr";
  in.recordCount = static_cast<uint64_t>(frames);
  in.width = 1600;
  in.height = 1000;
  in.codeColours = colours;
  in.definitions = &defs;
  FixedMeasurer measure;
  constexpr int kScreens = 500;
  size_t slots = 0, grids = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kScreens; ++i) {
    // The modulus needs at least one frame.
    in.listStart = static_cast<int64_t>(rng() % static_cast<uint64_t>(frames));
    const FrameViewOutput out = BuildFrameView(in, measure);
    grids += out.grids.size();
    for (const auto& g : out.grids) slots += g.slots.size();
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf(
      "frame view screens, 16 x 256 frames, eight ports: %d screens (%zu frames, %zu slots) of %ld records "
      "in %.2f s: %.0f screens/s\n",
      kScreens, grids, slots, frames, s, kScreens / s);
  std::filesystem::remove_all(folder);
  return 0;
}
