// Data-stream generator and VCD writer throughput: fills 48 x 8 frames from
// four running streams (sine, PDM sine, PRBS, static) in a 256-entry table,
// then writes the same frames as VCD, and prints frames per second of each.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "nelvo/backend/compiler/stream_generators.h"
#include "nelvo/backend/compiler/vcd_writer.h"

namespace {

using namespace nelvo;

void Stream(StreamTable& t, unsigned s, const char* wave, uint8_t hstart, uint8_t hstop) {
  StreamRecord& r = t[s];
  r.SetU8(stream_field::kStructureSeen, 1);
  r.SetU8(stream_field::kStarted, 1);
  r.SetU8(stream_field::kRunning, 1);
  r.SetU32(stream_field::kInterval, 384);
  r.SetU8(stream_field::kHStart, hstart);
  r.SetU8(stream_field::kHStop, hstop);
  r.SetU32(stream_field::kLength, 16);
  r.SetU8(stream_field::kBlockPackingMode, 0);
  r.SetU8(stream_field::kBlockGroupCount, 4);
  for (unsigned c = 0; c < 2; ++c) {
    r.SetU32(stream_field::kChannelMask, r.U32(stream_field::kChannelMask) | (1u << c));
    r.SetU8(StreamRecord::Channel(c, channel_field::kEnabled), 1);
    r.SetText(StreamRecord::Channel(c, channel_field::kWaveName), channel_field::kWaveNameBytes, wave);
    r.SetU8(StreamRecord::Channel(c, channel_field::kWaveType), WaveTypeFromName(wave));
    r.SetF64(StreamRecord::Channel(c, channel_field::kFreq), 1000);
    r.SetF64(StreamRecord::Channel(c, channel_field::kAmplitude), 0.5);
    r.SetU8(StreamRecord::Channel(c, channel_field::kDataFormat), 2);
  }
  r.SetU8(stream_field::kPrbsState, 255);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 100000;
  constexpr uint32_t kRows = 48, kCols = 8;
  StreamTable table;
  StreamGenerators gen;
  gen.Bind(&table, 12288000, {}, {});
  const char* waves[] = {"sine", "pdm_sine", "prbs", "static1"};
  for (unsigned i = 0; i < 4; ++i) {
    Stream(table, 40 + i * 50, waves[i], static_cast<uint8_t>(1 + 2 * i), static_cast<uint8_t>(2 + 2 * i));
    gen.Start(40 + i * 50);
  }
  std::vector<uint8_t> data(kRows * kCols), driven(kRows * kCols), txor(kRows * kCols, 0),
      clock(kRows * kCols), clockEn(kRows * kCols, 1);
  for (size_t s = 0; s < clock.size(); ++s) clock[s] = (s & 1) ? 0 : 1;

  std::vector<std::vector<uint8_t>> keep;
  auto t0 = std::chrono::steady_clock::now();
  uint64_t ones = 0;
  for (int f = 0; f < frames; ++f) {
    std::fill(data.begin(), data.end(), 0);
    std::fill(driven.begin(), driven.end(), 0);
    gen.Fill(data.data(), driven.data(), kRows, kCols);
    for (uint8_t b : data) ones += b;
    if (f < 256) keep.push_back(data);
  }
  const double fillSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  const auto path = std::filesystem::temp_directory_path() / "qvo_bench_stream_gen.vcd";
  VcdWriter vcd;
  if (!vcd.Open(path, VcdSignals{}, 5e11 / 12288000, 0)) return 1;
  t0 = std::chrono::steady_clock::now();
  for (int f = 0; f < frames; ++f) {
    const auto& d = keep[static_cast<size_t>(f) % keep.size()];
    vcd.Frame(d.data(), driven.data(), txor.data(), clock.data(), clockEn.data(), kRows, kCols);
  }
  vcd.Close();
  const double vcdSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const auto bytes = std::filesystem::file_size(path);
  std::filesystem::remove(path);

  std::printf("stream fill: %d frames of %u slots, 4 running streams: %.3f s, %.0f frames/s (%llu ones)\n", frames,
              kRows * kCols, fillSeconds, frames / fillSeconds, static_cast<unsigned long long>(ones));
  std::printf("vcd write:   %d frames: %.3f s, %.0f frames/s, %.1f MB/s\n", frames, vcdSeconds, frames / vcdSeconds,
              static_cast<double>(bytes) / 1e6 / vcdSeconds);
  return 0;
}
