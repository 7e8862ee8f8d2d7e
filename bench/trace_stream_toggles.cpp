// Memory of a trace whose ports toggle their channels again and again: every
// toggle starts a new stream. Writes a 48 x 2 trace with the given number of
// channel-enable toggles on data ports 1 and 0 of one device (a toggle every
// four frames), loads and analyses it, prints the peak resident size, and
// checks that the frame view still places the streams' slots and that the
// BRA page still cuts the last port-0 stream into blocks.
//
//   bench_trace_stream_toggles [toggles=100000] [path]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "bench/bench_support.h"
#include "plomar/trace/bra_blocks.h"
#include "plomar/trace/frame_view.h"
#include "plomar/trace/trace_model.h"

namespace {

uint64_t Write(uint64_t dev, uint64_t reg, uint64_t data) {
  return (uint64_t{3} << 44) | (dev << 40) | ((reg & 0xFFFF) << 24) | ((data & 0xFF) << 7) | 1;  // ACK
}

// The setup of ports 0 and 1 of device 2 (8-bit samples, one block per frame
// in column 1), then the toggles, with pings between.
std::vector<uint64_t> Commands(uint64_t toggles) {
  std::vector<uint64_t> out;
  for (const uint64_t port : {0, 1}) {
    const uint64_t base = port * 0x100;
    out.push_back(Write(2, base + 0x03, 7));     // sample length 8
    out.push_back(Write(2, base + 0x22, 95));    // interval 96 slots
    out.push_back(Write(2, base + 0x26, 0x11));  // column 1 only
  }
  for (uint64_t t = 0; t < toggles; ++t) {
    const uint64_t port = t % 2 == 0 ? 1 : 0;
    out.push_back(Write(2, port * 0x100 + 0x20, (t / 2) % 2 == 0 ? 0x01 : 0x03));
    for (int k = 0; k < 3; ++k) out.push_back(0);  // PING
  }
  return out;
}

void WriteTrace(const std::filesystem::path& path, const std::vector<uint64_t>& commands) {
  static constexpr uint8_t kDyn[] = {15, 14, 12, 8, 1, 2, 4, 9, 3, 6, 13, 10, 5, 11, 7};
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::perror("trace");
    std::exit(1);
  }
  std::vector<uint8_t> rec(40 + 96);
  for (uint64_t i = 0; i < commands.size(); ++i) {
    const uint64_t ns = i * 15625;  // 6.144 MHz
    const uint64_t cw = commands[i] | (uint64_t{0xB1} << 16) | (uint64_t{kDyn[i % 15]} << 3);
    std::memset(rec.data(), 0, rec.size());
    rec[0] = 2;
    rec[1] = 2;
    rec[2] = 2;
    rec[4] = 48;
    rec[8] = 96;
    const uint32_t ms = static_cast<uint32_t>(ns / 1000000), rest = static_cast<uint32_t>(ns % 1000000);
    std::memcpy(&rec[12], &ms, 4);
    std::memcpy(&rec[16], &rest, 4);
    for (int b = 0; b < 6; ++b) rec[32 + b] = static_cast<uint8_t>(cw >> (40 - 8 * b));
    for (int r = 0; r < 48; ++r) {
      rec[40 + 2 * r] = static_cast<uint8_t>((cw >> (47 - r)) & 1);
      rec[40 + 2 * r + 1] = static_cast<uint8_t>((i * 7 + r) % 3 == 0);
    }
    std::fwrite(rec.data(), 1, rec.size(), f);
  }
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t toggles = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100'000;
  const std::filesystem::path path =
      argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path() / "bench_stream_toggles.ktr";
  const std::vector<uint64_t> commands = Commands(toggles);
  WriteTrace(path, commands);

  plomar::TraceModel model;
  model.Open();
  const double before = bench::PeakResidentMb();
  const double cpu0 = bench::CpuSeconds();
  model.FileLoadKtrRev2(path);
  model.AnalyzeCmd();
  model.AnalyzeSSP();
  const double cpu = bench::CpuSeconds() - cpu0;

  size_t streams = 0;
  for (const auto& device : model.CapturedDevices) {
    for (const auto& port : device.Ports) streams += port.Streams.size();
  }
  std::printf("toggles %llu: frames %zu (file %.1f MB), streams %zu, load + analysis %.2f s of processor time\n",
              static_cast<unsigned long long>(toggles), model.Frames.size(), std::filesystem::file_size(path) / 1e6,
              streams, cpu);
  std::printf("peak resident size %.1f MB (%.1f MB before the load), sizeof(Stream) %zu\n", bench::PeakResidentMb(),
              before, sizeof(plomar::Stream));

  // The frame view of a frame late in the trace still places stream slots.
  plomar::SspIndex ssp;
  ssp.Rebuild(model.Frames);
  const auto frame = static_cast<uint32_t>(model.Frames.size() - 10);
  const size_t painted = plomar::BuildOwnership(model, frame, ssp).size();
  // The BRA page cuts the last port-0 stream.
  size_t blocks = 0;
  for (size_t d = 0; d < model.CapturedDevices.size(); ++d) {
    const auto& ports = model.CapturedDevices[d].Ports;
    for (size_t p = 0; p < ports.size(); ++p) {
      if (ports[p].Number != 0 || ports[p].Streams.empty()) continue;
      const size_t s = ports[p].Streams.size() - 1;
      if (plomar::CutBRAStream(model, static_cast<int64_t>(d), static_cast<int64_t>(p), static_cast<int64_t>(s))) {
        blocks = model.CapturedDevices[d].Ports[p].Streams[s].BRABlocks.size();
      }
    }
  }
  std::printf("frame %u: %zu stream slots placed; last port-0 stream: %zu BRA blocks\n", frame, painted, blocks);
  if (argc <= 2) std::filesystem::remove(path);
  const bool ok = painted > 0 && blocks > 0;
  if (!ok) std::printf("FAILED: a view lost its streams\n");
  return ok ? 0 : 1;
}
