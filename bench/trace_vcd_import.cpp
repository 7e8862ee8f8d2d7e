// The trace parser's VCD import: writes a dump of bus frames (clock, NRZI
// data and a counter vector beside them) of at least the given size, then
// times the whole import (declarations, value changes, sync, frames and the
// command analysis) and, when sigrok-cli is on the PATH, sigrok-cli reading
// the same file into nothing.
//
//   bench_trace_vcd_import [megabytes=200]
//   bench_trace_vcd_import --file some.vcd   (an existing dump; wires by name)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/bus_vcd.h"
#include "plomar/trace/trace_model.h"
#include "plomar/trace/vcd_import.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path work = std::filesystem::temp_directory_path() / "qvo_bench_trace_vcd_import";
  std::filesystem::create_directories(work);
  const bool given = argc > 2 && std::string(argv[1]) == "--file";
  std::filesystem::path vcd;
  const unsigned long long bytes = bench::BenchVcd(argc, argv, work, {0x31, 0x00, 0x40}, vcd);  // writes
  if (bytes == 0) {
    std::fprintf(stderr, "cannot read %s\n", vcd.c_str());
    return 1;
  }

  const double c0 = bench::CpuSeconds();
  const auto t0 = Clock::now();
  plomar::VcdImport import;
  if (plomar::ReadVcdHeader(vcd, import.Header) != plomar::kVcdOk) {
    std::fprintf(stderr, "cannot read %s\n", vcd.c_str());
    return 1;
  }
  std::vector<std::string> names;
  for (const auto& w : import.Header.wires) names.push_back(w.name);
  import.Lanes = plomar::ProposeVcdLanes(names);
  import.File = vcd;
  plomar::TraceModel capture;
  capture.Open();
  const auto t1 = Clock::now();
  const int64_t stage = import.Run(capture);
  const auto t2 = Clock::now();
  const double cpu = bench::CpuSeconds() - c0;

  const double mb = static_cast<double>(bytes) / 1e6;
  const double total = Seconds(t0, t2);
  std::printf("VCD file:   %.1f MB, %zu clock edges, %zu frames (stage %lld)\n", mb, import.Slots.edges,
              capture.Frames.size(), static_cast<long long>(stage));
  std::printf("VCD import: %.2f s (%.2f s processor), %.1f MB/s; declarations %.3f s\n", total, cpu, mb / total,
              Seconds(t0, t1));
  bench::PrintPeak("VCD import:", static_cast<double>(capture.Frames.size()));
  std::printf("VCD import: peak %.2f x the file's size (target: at most about 2)\n", bench::PeakResidentMb() / mb);

  if (std::system("command -v sigrok-cli > /dev/null 2>&1") == 0) {
    const std::string command = "sigrok-cli -I vcd -i '" + vcd.string() + "' -O null > /dev/null 2>&1";
    const auto s0 = Clock::now();
    const int status = std::system(command.c_str());
    const double sigrok_s = Seconds(s0, Clock::now());
    std::printf("sigrok-cli -I vcd -O null: %.2f s, %.1f MB/s (status %d); import %.2f x as fast (target: not slower)\n",
                sigrok_s, mb / sigrok_s, status, sigrok_s / total);
  } else {
    std::printf("sigrok-cli not found: no reference figure\n");
  }
  if (!given) std::filesystem::remove_all(work);
  return 0;
}
