// Needs a display (run under xvfb-run). Redraws the data stream viewer's time
// traces for 64 ms of raw PDM bits (3.072 MHz) on eight channels, the
// heaviest window the viewer offers, merged per pixel column as the viewer
// draws them and, for comparison, one segment per pair of samples; prints
// the redraws per second of each.
#include <wx/wx.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "bench/bench_support.h"
#include "plomar/trace/stream_plot_view.h"
#include "plomar/model/module1.h"
#include "plomar/viewers/data_stream_view.h"
#include "plomar/viewers/stream_plots.h"

int main(int argc, char** argv) {
  using namespace plomar;
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 1;
  Module1::ResetGlobals();

  constexpr double kRate = 3072000.0;
  constexpr int64_t kBits = 196608;  // 64 ms
  auto* view = new viewers::DataStreamView();
  StreamSamples& samples = view->Samples();
  SampleTable<double> bits;
  bits.Resize(kBits, 8);
  // First-order sigma-delta bits of a 1 kHz sine per channel.
  for (int64_t k = 0; k < 8; ++k) {
    double integrator = 0.0;
    for (int64_t n = 0; n < kBits; ++n) {
      const double x = 0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * (k + 1) * n / kRate);
      const double out = integrator >= 0.0 ? 0.5 : -0.5;
      integrator += x - out;
      bits(n, k) = out;
    }
  }
  samples.LoadValues(std::move(bits), 2);
  samples.iPortEnable = 0xFF;
  samples.fGraphFreq = kRate;
  samples.fSampleRate = kRate / 1000.0;
  samples.fDuration = kBits / kRate;
  const uint32_t colours[8] = {0x80FF80, 0xFFFF80, 0xFFCCFF, 0x80FFFF, 0xFFBE80, 0xFFF4E8, 0xFFA0A0, 0xE8FFBE};
  for (int j = 0; j < 8; ++j) {
    view->iTraceEnable[static_cast<size_t>(j)] = 1;
    view->cChannelColor[static_cast<size_t>(j)] = colours[j];
  }
  viewers::StreamPlots& plots = view->Plots();
  plots.windows.fTstartTrace = 0.0;
  plots.windows.fTraceDuration = 0.064;
  for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
  const auto grid = plots.DrawTraceGrid(-1.0, 1.0);

  const auto measure = [&](const char* name, bool merged, int redraws) {
    if (merged) plots.DrawTraces(grid);
    else plots.DrawTracesBySegment(grid);
    const double cpu0 = bench::CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < redraws; ++i) {
      if (merged) plots.DrawTraces(grid);
      else plots.DrawTracesBySegment(grid);
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%-22s %5d redraws  %8.2f ms each  %7.1f redraws/s  (cpu %.2f s)\n", name, redraws,
                s / redraws * 1e3, redraws / s, bench::CpuSeconds() - cpu0);
  };
  std::printf("DrawTraces: 8 channels x %lld PDM bits (64 ms at 3.072 MHz) on a 588 x 226 canvas\n",
              static_cast<long long>(kBits));
  measure("per pixel column", true, 50);
  measure("every segment", false, 5);
  {
    // The walk over the samples alone, without drawing.
    const TraceMapping m = MapTraceWindow(0.0, 0.064, kRate, samples.iNbrOfValidSamples, 588, 226, 1.0);
    constexpr int kWalks = 50;
    size_t lines = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kWalks; ++i) {
      for (int64_t k = 0; k < 8; ++k) {
        TraceLines out;
        TraceChannelLines(m, samples, k, false, true, out);
        lines += out.segments.size();
      }
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%-22s %5d walks    %8.2f ms each  (%zu lines a redraw)\n", "samples walk only", kWalks,
                s / kWalks * 1e3, lines / kWalks);
  }
  view->Frame()->Destroy();
  return 0;
}
