// Needs a display (run under xvfb-run). Puts a synthetic VCD record of 40
// wires (a 12.5 MHz clock, eight lanes, 31 other wires; 20 ms, 1,000,000
// samples) with its frames into the trace parser, opens the VCD trace viewer
// and redraws its waveform area for a span of 1,000,000 ns at 100 positions,
// printing the time per redraw.
#include <wx/wx.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>

#include "bench/bench_support.h"
#include "plomar/model/module1.h"
#include "plomar/viewers/ktr_parser.h"
#include "plomar/viewers/vcd_view.h"
#include "plomar/workspace/main_properties.h"

int main(int argc, char** argv) {
  using namespace plomar;
  // The order matters from here on: the toolkit starts first, then the globals are reset, then the
  // record and the wire tables are filled in, and only then is the viewer opened on them.
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 1;
  Module1::ResetGlobals();
  workspace::SetSlotColors();

  constexpr int kWires = 40;
  constexpr uint64_t kEdgeNs = 40;
  constexpr uint64_t kSamples = 1'000'000;
  auto record = std::make_shared<VcdSlots>();
  // One 64-bit word per sample is enough, since the 40 wires take bits 0 to 39.
  record->wordsPerSample = 1;
  record->sampleTimeNs.reserve(kSamples);
  record->sampleLevels.reserve(kSamples);
  // The fixed seed gives every run the same wire levels, frames and redraw positions, so timings
  // can be compared between runs.
  std::mt19937_64 rng(7);
  uint64_t levels = 0;
  for (uint64_t n = 0; n < kSamples; ++n) {
    // Samples are 20 ns apart. The clock flips on even samples, so its edges are 40 ns apart and
    // its period is 80 ns, which is 12.5 MHz.
    record->sampleTimeNs.push_back(n * kEdgeNs / 2);
    if (n % 2 == 0) {
      levels ^= 1;                // the clock
      levels ^= (rng() & 0x1FE);  // lanes change before every other edge
    }
    // The mask leaves bits 9 to 39, the 31 wires beside the clock and the lanes. On every fifth
    // sample each of them flips with an even chance.
    if (n % 5 == 0) levels ^= (rng() & (((uint64_t{1} << kWires) - 1) & ~uint64_t{0x1FF}));
    record->sampleLevels.push_back(levels);
  }
  record->maxTime = (kSamples - 1) * kEdgeNs / 2;

  viewers::KtrParser& parser = viewers::KtrParserWindow();
  TraceModel& model = parser.Model();
  model.VcdRecord = record;
  model.Frames.clear();
  // A frame starts every 96 x 40 = 3840 ns from 100 ns on, which gives 5209 frames before the
  // record ends at 19,999,980 ns.
  for (uint64_t t = 100; t < record->maxTime; t += 96 * kEdgeNs) {
    FrameContent f;
    f.TimeStamp = t;
    f.iCmd = rng() & ((uint64_t{1} << 48) - 1);
    f.Command.emplace();
    // The shift binds tighter than the mask, so the code is bits 44 to 46 of the word: a top hex
    // digit of B (1011) gives 3.
    f.Command->Code = static_cast<uint8_t>(f.iCmd >> 44 & 7);
    model.Frames.push_back(f);
  }
  model.flgVCDLoaded = 1;
  for (int i = 0; i < kWires; ++i) {
    // Names and IDs are appended in step, so index i means the same wire in both lists and is also
    // its bit number in a sample. The clock and lane numbers set below rely on this.
    Module1::strVcdName.push_back("wire_" + std::to_string(i));
    Module1::strVcdID.push_back(std::to_string(i));
  }
  Module1::iVCDClockID = 0;
  for (int n = 0; n < 8; ++n) Module1::iVCDDataID[static_cast<size_t>(n)] = n + 1;
  Module1::flgDrawExtraTraces = 1;
  Module1::iVCDMaxTime = static_cast<int64_t>(record->maxTime);
  Module1::fVCDTimeScale = 1.0;

  viewers::VCDView& view = viewers::VCDViewWindow();
  for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
  view.View.span = 1'000'000;
  constexpr int kRedraws = 100;
  const double cpu0 = bench::CpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kRedraws; ++i) {
    // The modulus keeps the whole span inside the record: the largest position is 18,999,979, and
    // 1,000,000 more is still below maxTime.
    view.View.position = static_cast<int64_t>(rng() % (record->maxTime - 1'000'000));
    // Called directly rather than through a paint event, so the timed loop holds the drawing and
    // no event handling.
    view.DrawTraceBackground();
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = bench::CpuSeconds() - cpu0;
  std::printf("VCD viewer redraw:   span 1,000,000 ns, %d wires, %d x %d pixels: %.2f ms a redraw (%.2f ms cpu)\n",
              kWires, view.CanvasTraces().Widget()->GetClientSize().GetWidth(),
              view.CanvasTraces().Widget()->GetClientSize().GetHeight(), 1000.0 * s / kRedraws,
              1000.0 * cpu / kRedraws);
  // The viewer is closed before the parser whose trace it shows. The yields then let pending
  // window events run while the toolkit still exists.
  viewers::CloseVCDView();
  viewers::CloseKtrParser();
  for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
  wxEntryCleanup();
  return 0;
}
