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
#include "plomar/trace/trace_model.h"
#include "plomar/trace/vcd_import.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Column 0 of a 48 x 2 frame: a write with the static sync and the dynamic
// sync value; the other column carries sparse data.
std::vector<int> FrameBits(int dyn, unsigned seed) {
  std::vector<int> bits(96, 0);
  const unsigned char cw[6] = {0x31, 0x00, 0x40, 0xB1, 0x00, static_cast<unsigned char>((dyn & 0xF) << 3)};
  for (int r = 0; r < 48; ++r) {
    bits[static_cast<size_t>(r) * 2] = (cw[r / 8] >> (7 - r % 8)) & 1;
    bits[static_cast<size_t>(r) * 2 + 1] = (r % 2 == 0) && ((r / 2 + seed) % 3 == 0);
  }
  return bits;
}

unsigned long long WriteVcd(const std::filesystem::path& path, unsigned long long min_bytes) {
  static const int kDyn[15] = {15, 14, 12, 8, 1, 2, 4, 9, 3, 6, 13, 10, 5, 11, 7};
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::vector<char> buffer(1 << 22);
  std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
  // 100 ns units: data moves at +2, the clock edge at +5 of each 500 ns slot.
  std::fprintf(f,
               "$date bench $end\n$version bench $end\n$timescale 100 ns $end\n"
               "$scope module bus $end\n$var wire 1 ! sw_data $end\n$var wire 1 \" sw_clock $end\n"
               "$var reg 8 # frame_no [7:0] $end\n$upscope $end\n$enddefinitions $end\n"
               "#0\n$dumpvars\n0!\n0\"\nb0 #\n$end\n");
  unsigned long long written = 0;
  unsigned long long slot = 0;
  int level = 0;
  int clock = 0;
  unsigned frame = 0;
  while (written < min_bytes) {
    for (int bit : FrameBits(kDyn[frame % 15], frame)) {
      const unsigned long long t = slot * 5;
      if (bit) {
        level ^= 1;
        written += static_cast<unsigned long long>(std::fprintf(f, "#%llu\n%d!\n", t + 2, level));
      }
      clock ^= 1;
      written += static_cast<unsigned long long>(std::fprintf(f, "#%llu\n%d\"\n", t + 5, clock));
      ++slot;
    }
    written += static_cast<unsigned long long>(std::fprintf(f, "b%u #\n", frame & 0xFF));
    ++frame;
  }
  std::fclose(f);
  return static_cast<unsigned long long>(std::filesystem::file_size(path));
}

}  // namespace

int main(int argc, char** argv) {
  const bool given = argc > 2 && std::string(argv[1]) == "--file";
  const unsigned long long megabytes = argc > 1 && !given ? std::strtoull(argv[1], nullptr, 10) : 200;
  const std::filesystem::path work = std::filesystem::temp_directory_path() / "qvo_bench_trace_vcd_import";
  std::filesystem::create_directories(work);
  const std::filesystem::path vcd = given ? std::filesystem::path(argv[2]) : work / "bench.vcd";
  unsigned long long bytes = 0;
  if (given) {
    std::error_code ec;
    bytes = std::filesystem::file_size(vcd, ec);
    if (ec) bytes = 0;
  } else {
    std::printf("writing a VCD of at least %llu MB...\n", megabytes);
    bytes = WriteVcd(vcd, megabytes * 1000000ull);
  }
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
  std::printf("VCD file:   %.1f MB, %zu clock edges, %zu frames (stage %lld)\n", mb, import.Slots.clkStamp.size(),
              capture.Frames.size(), static_cast<long long>(stage));
  std::printf("VCD import: %.2f s (%.2f s processor), %.1f MB/s; declarations %.3f s\n", total, cpu, mb / total,
              Seconds(t0, t1));
  bench::PrintPeak("VCD import:", static_cast<double>(capture.Frames.size()));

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
