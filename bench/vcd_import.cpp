// VCD import throughput: writes a dump of bus frames (clock, NRZI data and a
// counter vector beside them) of at least the given size, then times the
// VCD reader (VCD to clock-edge samples) and the sample conversion (samples
// to trace) separately.
//
//   bench_vcd_import [megabytes=200] [keep-path]
//   bench_vcd_import --file some.vcd      (times an existing dump instead)
//
// With keep-path the generated file is kept there, for comparing other VCD
// readers on the same input. When sigrok-cli is on the PATH, its reading of
// the same file into nothing is timed in the same run and the ratio printed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/bus_vcd.h"
#include "nelvo/backend/convert/sig2bin.h"
#include "nelvo/backend/convert/vcd2sig.h"
#include "platform/base.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path work = std::filesystem::temp_directory_path() / "qvo_bench_vcd_import";
  std::filesystem::create_directories(work);
  ::setenv("QVO_BASE", work.c_str(), 1);
  platform::EnsureFolderTree();
  const bool given = argc > 2 && std::string(argv[1]) == "--file";
  std::filesystem::path vcd;
  const unsigned long long bytes = bench::BenchVcd(argc, argv, work, {0x01, 0x00, 0x00}, vcd);  // pings
  if (bytes == 0) {
    std::fprintf(stderr, "cannot write %s\n", vcd.c_str());
    return 1;
  }

  const auto t0 = Clock::now();
  nelvo::Vcd2Sig reader;
  if (reader.Open(vcd) != 1 || reader.ReadSamples(work / "bench.si1") != 1) {
    std::fprintf(stderr, "VCD read failed\n");
    return 1;
  }
  reader.Close();
  const auto t1 = Clock::now();
  nelvo::Sig2Bin conv;
  const int rc = conv.ConvertSamples((work / "bench").string());
  const auto t2 = Clock::now();

  const double mb = static_cast<double>(bytes) / 1e6;
  const double read_s = Seconds(t0, t1);
  const double conv_s = Seconds(t1, t2);
  std::printf("VCD file:        %.1f MB, %llu clock edges, %u frames (result %d)\n", mb,
              static_cast<unsigned long long>(conv.sample_count()), conv.frames_written(), rc);
  std::printf("VCD reader:      %.2f s, %.1f MB/s\n", read_s, mb / read_s);
  std::printf("Sample to trace: %.2f s, %.1f M edges/s\n", conv_s, conv.sample_count() / conv_s / 1e6);
  std::printf("VCD import:      %.2f s, %.1f MB/s\n", read_s + conv_s, mb / (read_s + conv_s));
  bench::PrintPeak("VCD import:", static_cast<double>(conv.frames_written()));

  // The reference reader on the same file, when it is installed.
  if (std::system("command -v sigrok-cli > /dev/null 2>&1") == 0) {
    const std::string command = "sigrok-cli -I vcd -i '" + vcd.string() + "' -O null > /dev/null 2>&1";
    const auto s0 = Clock::now();
    const int status = std::system(command.c_str());
    const double sigrok_s = Seconds(s0, Clock::now());
    std::printf("sigrok-cli -I vcd -O null: %.2f s, %.1f MB/s (status %d); import %.1f x as fast (target 10)\n",
                sigrok_s, mb / sigrok_s, status, sigrok_s / (read_s + conv_s));
  } else {
    std::printf("sigrok-cli not found: no reference figure\n");
  }

  if (!given && argc > 2) {
    std::error_code ec;
    std::filesystem::rename(vcd, argv[2], ec);
    if (ec) std::filesystem::copy_file(vcd, argv[2], std::filesystem::copy_options::overwrite_existing, ec);
    std::printf("kept the VCD as %s\n", argv[2]);
  }
  std::filesystem::remove_all(work);
  return 0;
}
