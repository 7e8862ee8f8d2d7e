// The GPI logic view's matrix, pattern search and trace drawing over a long
// trace: building the matrix, searching 2,000,000 frames with four active
// entries, and drawing the traces zoomed out to about 580,000 visible frames.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "bench/bench_support.h"
#include "plomar/model/module1.h"
#include "plomar/trace/gpi_logic.h"
#include "plomar/trace/gpi_view_model.h"
#include "plomar/trace/trace_model.h"

namespace {

double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace plomar;
  const int64_t frames = argc > 1 ? std::atoll(argv[1]) : 2000000;
  TraceModel model;
  // The fixed seed gives the same trace on every run, so timings can be compared between builds.
  std::mt19937 rng(7);
  for (int64_t i = 0; i < frames; ++i) {
    FrameContent& f = model.Frames.PrepareNext();
    // One frame in eight gets a random value; the rest hold the count of whole thousands, so frame
    // 5200 has 5 and long steady levels are broken by short changes. Both branches mask to seven
    // bits, which leaves bit 7 clear.
    f.GPI = static_cast<uint8_t>(rng() % 8 == 0 ? rng() & 0x7F : (i / 1000) & 0x7F);
    f.TimeStamp = static_cast<uint64_t>(i) * 20000;
    model.Frames.Publish();
  }
  Device& d = model.CapturedDevices.emplace_back();
  d.Address = 2;
  for (uint32_t reg : {0x50u, 0x51u, 0x52u}) {
    KTRRegister& r = d.CapturedRegister(reg);
    // The register number sets both the first write and the stride, so the registers change at
    // different frames: 0x50 (80) is written at 80, 257, 434 and 0x51 at 81, 259, 437. Frames go
    // in ascending, and each frame has its value at the same index of the other vector.
    for (int64_t f = reg; f < frames; f += 97 + reg) {
      r.CWWriteFrame.push_back(static_cast<uint32_t>(f));
      r.CWWriteValue.push_back(static_cast<uint8_t>(rng()));
    }
  }
  const std::vector<gpi::SignalDef> signals = {{2, 0x50, 0xFF}, {2, 0x51, 0x0F}, {2, 0x52, 0x01}};

  auto t0 = std::chrono::steady_clock::now();
  auto matrix = gpi::BuildTraces(model, signals);
  const double build = Since(t0);

  // Four active entries; "Transition only" and every match.
  for (int mode : {1, 0}) {
    // A new shared state for each mode keeps the first search's hits out of the second's count.
    gpi::SearchShared shared;
    shared.mode = mode;
    const auto entries = gpi::SearchEntries(*matrix, "0bX0XXXXXX", {"0bXXXXXXX0", "0bXX1X", "0bX"});
    const double c0 = bench::CpuSeconds();
    t0 = std::chrono::steady_clock::now();
    gpi::SearchPatterns(*matrix, entries, shared);
    std::printf("search of %lld frames, 4 active entries, mode %d: %.3f s (%.1f Mframes/s), cpu %.3f s, %zu hits\n",
                static_cast<long long>(frames), mode, Since(t0), static_cast<double>(frames) / Since(t0) / 1e6,
                bench::CpuSeconds() - c0, shared.results.size());
  }

  Module1::ColorSet.assign(257, 0x808080);
  gpi::ViewPosition view;
  view.zoom = 1024;  // 568 pixels of plot: about 580,000 frames
  // Starting a quarter in, at frame 500,000 by default, 568 pixels at 1024 frames each end near
  // 1,081,600, inside the trace, and cursor2 at 900,000 is on screen.
  view.start = frames / 4;
  view.cursor1 = view.start + 1000;
  view.cursor2 = view.start + 400000;
  // Counting 7 pixels a byte takes the place of a font, so text can be measured without a display.
  const auto width = [](const std::string& s) { return static_cast<int>(s.size()) * 7; };
  const int runs = 20;
  size_t shapes = 0;
  int64_t end = 0;
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) {
    gpi::Drawing dr = gpi::DrawLogicTraces(668, 400, view, frames - 1, *matrix, width);
    shapes = dr.shapes.size();
    end = dr.endFrame;
  }
  const double draw = Since(t0) / runs;
  std::printf("matrix build: %.3f s for %lld frames x %lld rows\n", build, static_cast<long long>(frames),
              static_cast<long long>(matrix->Rows()));
  std::printf("trace drawing of %lld visible frames, %lld rows: %.2f ms, %zu shapes\n",
              static_cast<long long>(end - view.start + 1), static_cast<long long>(matrix->Rows()), draw * 1000,
              shapes);
  bench::PrintPeak("gpi view", static_cast<double>(frames));
  return 0;
}
