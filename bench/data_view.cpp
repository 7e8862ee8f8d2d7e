// Data-view screens of the port detail item on a 2,000,000-frame trace with
// a two-channel 16-bit port (a 1 kHz sine at 48 kHz), laid out at random
// list positions at zoom 1 and zoom 32768, and 2048-point spectra of its
// samples. Prints screens and spectra per second.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

#include "bench/bench_support.h"
#include "nelvo/backend/views/data/data_view.h"
#include "platform/base.h"
#include "tests/nelvo/backend/views/data_trace.h"
#include "tests/support/temp_base.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace views = nelvo::views;

// Measures how fast BuildDataView lays out screens and SpectrumLevels computes spectra. main
// writes one trace into a temporary folder, then Screens lays it out at two zooms, handing the
// same toolbar, view state and sample store to each layout of a run. The spectra work on a sample
// store filled in memory, not on the trace. The processor time printed at the end starts after the
// trace is written.
double Screens(const std::filesystem::path& folder, uint32_t frames, int zoomPosition, int count) {
  nelvo::DataViewToolbar toolbar;
  toolbar.channels.Reset(0b11);
  toolbar.SetZoomPosition(zoomPosition);
  toolbar.ToggleRow(nelvo::kRowBank);
  toolbar.ToggleRow(nelvo::kRowFrameShape);
  views::DataViewState state;
  state.ResetColours();
  nelvo::ChannelSamples samples;
  views::FixedMeasurer measure;
  std::mt19937 rng(7);
  // Starts that leave a whole screen of frames after them.
  const uint64_t perScreen = uint64_t(1400) * (uint64_t(1) << zoomPosition) / 768 + 2;
  // Both bounds are inclusive and the subtraction is unsigned, so frames must be at least
  // perScreen or the upper bound wraps. With 2,000,000 frames, zoom position 0 gives perScreen 1 +
  // 2 = 3, and position 15 gives 59,733 + 2 = 59,735 with a last start of 1,940,265.
  std::uniform_int_distribution<uint64_t> start(0, frames - perScreen);
  size_t steps = 0;
  const auto t0 = Clock::now();
  for (int i = 0; i < count; ++i) {
    views::DataViewInput in;
    in.folder = folder;
    in.listStart = start(rng);
    in.messageCount = frames;
    in.width = 1500;
    in.height = 900;
    in.listAreaHeight = 550;
    in.channel = 1 * 15 + 2;
    in.channelMask = 0b11;
    in.toolbar = &toolbar;
    in.samples = &samples;
    in.requestedSamples = 2048;
    steps += views::BuildDataView(in, state, measure).drawing.steps.size();
  }
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("zoom %6lld: %d screens in %.2f s: %.1f screens/s (%.0f drawing steps a screen)\n",
              static_cast<long long>(1) << zoomPosition, count, s, count / s, double(steps) / count);
  return count / s;
}

}  // namespace

int main() {
  qvo::test::TempBase base;
  const std::filesystem::path folder = platform::Folder("tmp");
  const uint32_t frames = 2000000;
  nelvo::test::DataTraceSpec spec;
  spec.frames = frames;
  spec.ports = {{1, 2, 0b11, 2, 0}};
  // One sine period takes 48 frames, and channel c runs c radians ahead. Going through int32_t
  // keeps a negative value in two's complement before the mask cuts it to 16 bits: -16384 becomes
  // 0xC000.
  spec.value = [](size_t, int c, uint32_t f) {
    const double v = 0.5 * 32767 * std::sin(2 * M_PI * 1000.0 * f / 48000.0 + c);
    return uint32_t(int32_t(std::lround(v))) & 0xFFFF;
  };
  auto t0 = Clock::now();
  nelvo::test::WriteDataTrace(folder, spec);
  std::printf("trace of %u frames written in %.1f s\n", frames,
              std::chrono::duration<double>(Clock::now() - t0).count());

  const double cpu0 = bench::CpuSeconds();
  Screens(folder, frames, 0, 300);
  Screens(folder, frames, 15, 30);

  // Spectra of 2048 samples of channel 0.
  nelvo::ChannelSamples samples;
  samples.Begin(4096);
  for (uint32_t k = 0; k < 2048; ++k) samples.Add(0, 0.25 * std::sin(2 * M_PI * 1000.0 * k / 48000.0));
  samples.End();
  const int n = 20000;
  int64_t sink = 0;
  t0 = Clock::now();
  // One level of each spectrum goes into the sum, and printing that sum gives the results a use,
  // which keeps the optimiser from discarding the work.
  for (int i = 0; i < n; ++i) sink += nelvo::SpectrumLevels(samples.data(0), 2048)[size_t(i % 1024)];
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("2048-point spectra: %d in %.2f s: %.0f spectra/s (check %lld)\n", n, s, n / s, static_cast<long long>(sink));
  std::printf("processor time %.2f s\n", bench::CpuSeconds() - cpu0);
  bench::PrintPeak("data view", frames);
  return 0;
}
