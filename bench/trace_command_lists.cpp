// The trace parser's command lists over a large capture: builds 2,000,000
// frames in the model (a WRITE, READ or PING each, most of them changing the
// control word), lets the list timer list them all, then times refilling the
// full list's 33 visible rows at random places (the texts its paint builds)
// and prints what the filtered list keeps per row. Goals: a refill within
// 1 ms, at most 16 bytes per filtered row.
//
//   bench_trace_command_lists [frames=2000000]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "plomar/trace/command_lists.h"
#include "plomar/trace/trace_model.h"
#include "plomar/ui/core/virtual_rows.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

uint64_t Command(uint64_t i) {
  const uint64_t dev = 1 + i % 11;
  switch (i % 5) {
    case 0:  // a ping, repeated on the next frame
    case 1:
      return uint64_t{(i / 5) & 0xFF} << 7;
    case 2:
      return (uint64_t{2} << 44) | (dev << 40) | ((i & 0xFFFF) << 24) | 1;
    default:
      return (uint64_t{3} << 44) | (dev << 40) | ((i & 0xFFFF) << 24) | ((i & 0xFF) << 7) | 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t frames = argc > 1 ? std::atoll(argv[1]) : 2'000'000;
  plomar::TraceModel model;
  model.Open();
  const auto t0 = Clock::now();
  for (int64_t i = 0; i < frames; ++i) {
    plomar::FrameContent& f = model.Frames.PrepareNext();
    f.iCmd = Command(static_cast<uint64_t>(i));
    f.Command.emplace();
    f.Command->Decode(f.iCmd);
    f.TimeStamp = static_cast<uint64_t>(i) * 20833;
    f.Error = i % 1000 == 0;
    model.Frames.Publish();
  }
  const auto t1 = Clock::now();

  // The list timer, as if reading had ended: one tick lists all but the last
  // frame, the next lists the last one and ends.
  model.flgFileLoaded = 1;
  while (model.flgFileDecoded == 0) plomar::ListTimerTick(model);
  const auto t2 = Clock::now();

  // The filtered list: a virtual list over iFilteredID and nothing else.
  plomar::ui::VirtualRows filtered;
  filtered.count = [&] { return static_cast<int64_t>(model.iFilteredID.size()); };
  filtered.texts = [&](int64_t row, std::vector<std::string>& cells) {
    const uint32_t f = model.iFilteredID[static_cast<size_t>(row)];
    plomar::FrameRowTexts t;
    plomar::FrameRowCells(model.Frames[f], f, true, t);
    cells.assign(t.begin(), t.end());
  };
  filtered.SelectRange(10, 500'000);  // a long shift-selection
  const double rows = static_cast<double>(filtered.RowCount());
  const double usedBytes = static_cast<double>(model.iFilteredID.size() * sizeof(uint32_t)) + filtered.SelectionBytes();
  const double heldBytes =
      static_cast<double>(model.iFilteredID.capacity() * sizeof(uint32_t)) + filtered.SelectionBytes();

  // The full list: 33 rows (626 pixels, 18-pixel rows) from a first frame.
  plomar::ui::VirtualRows full;
  const int visible = plomar::FullListRowCount(626, 18);
  full.count = [&] { return int64_t{visible}; };
  full.texts = [&](int64_t row, std::vector<std::string>& cells) {
    const int64_t f = model.iFullFrameIndex + row;
    if (f >= frames) return;
    plomar::FrameRowTexts t;
    plomar::FrameRowCells(model.Frames[static_cast<size_t>(f)], static_cast<uint32_t>(f), true, t);
    cells.assign(t.begin(), t.end());
  };
  constexpr int kRefills = 20000;
  uint64_t rng = 88172645463325252ULL, sink = 0;
  std::vector<std::string> cells;
  const auto t3 = Clock::now();
  for (int n = 0; n < kRefills; ++n) {
    rng ^= rng << 13;
    rng ^= rng >> 7;
    rng ^= rng << 17;
    model.iFullFrameIndex = static_cast<int64_t>(rng % static_cast<uint64_t>(frames));
    for (int64_t r = 0; r < full.RowCount(); ++r) {
      cells.clear();
      full.texts(r, cells);
      for (const auto& c : cells) sink += c.size();
    }
  }
  const auto t4 = Clock::now();

  std::printf("frames: %lld (built in %.2f s)\n", static_cast<long long>(frames), Seconds(t0, t1));
  std::printf("list timer: %.0f filtered rows in %.3f s (%.1f M frames/s)\n", rows, Seconds(t1, t2),
              static_cast<double>(frames) / Seconds(t1, t2) / 1e6);
  std::printf("filtered list: %.2f bytes per row in use, %.2f bytes per row held (goal <= 16)\n", usedBytes / rows,
              heldBytes / rows);
  std::printf("full list refill (%d rows): %.4f ms (goal <= 1 ms), %d refills\n", visible,
              Seconds(t3, t4) * 1e3 / kRefills, kRefills);
  std::printf("(checksum %llu) cpu %.2f s\n", static_cast<unsigned long long>(sink), bench::CpuSeconds());
  bench::PrintPeak("command lists", static_cast<double>(frames));
  return 0;
}
