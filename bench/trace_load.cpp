// Trace loading and analysis in the script builder: writes a 2,000,000-frame
// 48 x 2 trace (pings with alerts and SSPs, reads and writes to 5,000
// distinct paged registers of four devices, page writes, enumerations, a
// data port whose channels change now and then, bank switches), then
// times read + analysis + SSP check (the analysis on one core, the read
// with the file read ahead on a second), with the processor time of both,
// and the parity recomputation apart, and prints the peak memory per frame
// above the memory in use before the load.
//
//   bench_trace_load [frames=2000000] [path]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/trace_load_trace.h"
#include "plomar/trace/trace_model.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Processor time of every thread of the process so far.
double ProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Kilobytes of a line of /proc/self/status ("VmHWM", "VmRSS").
long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t len = std::strlen(key);
  while (std::getline(in, line)) {
    if (line.compare(0, len, key) == 0 && line.size() > len && line[len] == ':') return std::atol(line.c_str() + len + 1);
  }
  return 0;
}

// Starts the peak-memory mark again from the memory in use now.
void ResetPeak() {
  std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (f == nullptr) return;
  std::fputs("5", f);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t frames = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2'000'000;
  const std::filesystem::path path =
      argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path() / "bench_trace_load.ktr";
  bench::WriteTrace(path, frames);

  plomar::TraceModel model;
  model.Open();
  ResetPeak();
  const long baseKb = StatusKb("VmRSS");

  const double c0 = ProcessorSeconds();
  const auto t0 = Clock::now();
  model.FileLoadKtrRev2(path);
  const auto t1 = Clock::now();
  const double c1 = ProcessorSeconds();
  model.AnalyzeCmd();
  const auto t2 = Clock::now();
  model.AnalyzeSSP();
  const auto t3 = Clock::now();
  const double c3 = ProcessorSeconds();
  const long peakKb = StatusKb("VmHWM");
  model.ComputeParity();
  const auto t4 = Clock::now();

  const double n = static_cast<double>(model.Frames.size());
  const double total = Seconds(t0, t3);
  std::printf("frames: %.0f (file %.1f MB)\n", n, std::filesystem::file_size(path) / 1e6);
  std::printf("read %.3f s, analysis %.3f s, SSP check %.3f s\n", Seconds(t0, t1), Seconds(t1, t2), Seconds(t2, t3));
  std::printf("read + analysis + SSP check: %.3f s, %.0f frames/s\n", total, n / total);
  std::printf("processor time: read %.3f s, analysis + SSP check %.3f s\n", c1 - c0, c3 - c1);
  std::printf("parity recomputation: %.3f s, %.0f frames/s\n", Seconds(t3, t4), n / Seconds(t3, t4));
  std::printf("peak memory above base: %.1f MB, %.1f bytes per frame (sizeof FrameContent %zu)\n",
              (peakKb - baseKb) / 1024.0, (peakKb - baseKb) * 1024.0 / n, sizeof(plomar::FrameContent));
  size_t registers = 0, streams = 0;
  for (const auto& device : model.CapturedDevices) {
    registers += device.CapturedRegisters.size();
    for (const auto& port : device.Ports) streams += port.Streams.size();
  }
  std::printf("devices %zu, registers %zu, streams %zu\n", model.CapturedDevices.size(), registers, streams);
  std::printf("counts: ping %lld, read %lld, write %lld, errors %zu, alerts %zu\n",
              static_cast<long long>(model.iNbrOfPing), static_cast<long long>(model.iNbrOfRead),
              static_cast<long long>(model.iNbrOfWrite), model.iErrorID.size(), model.iAlertID.size());
  if (argc <= 2) std::filesystem::remove(path);
  return 0;
}
