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
#include "tests/plomar/trace/stream_toggles_trace.h"

int main(int argc, char** argv) {
  const uint64_t toggles = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100'000;
  const std::filesystem::path path =
      argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path() / "bench_stream_toggles.ktr";
  const std::vector<uint64_t> commands = plomar::test::ToggleCommands(toggles);
  if (!plomar::test::WriteToggleTrace(path, commands)) {
    std::perror("trace");
    return 1;
  }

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
