#pragma once
// A VCD dump of bus frames for the VCD import benchmarks: 48 x 2 frames in
// 500 ns slots, NRZI data moving at +200 ns and the clock edge at +500 ns,
// the dynamic sync running through its sequence, and a frame counter vector
// beside the two wires.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// Column 0 carries the control word (its first three bytes given, then the
// static sync and the dynamic sync value); the other column sparse data.
inline std::vector<int> BusFrameBits(const std::array<unsigned char, 3>& head, int dyn, unsigned seed) {
  std::vector<int> bits(96, 0);
  const unsigned char cw[6] = {head[0], head[1], head[2], 0xB1, 0x00, static_cast<unsigned char>((dyn & 0xF) << 3)};
  for (int r = 0; r < 48; ++r) {
    bits[static_cast<size_t>(r) * 2] = (cw[r / 8] >> (7 - r % 8)) & 1;
    bits[static_cast<size_t>(r) * 2 + 1] = (r % 2 == 0) && ((r / 2 + seed) % 3 == 0);
  }
  return bits;
}

// Writes frames until the file holds at least min_bytes; returns its size
// (0 when it cannot be written).
inline unsigned long long WriteBusVcd(const std::filesystem::path& path, unsigned long long min_bytes,
                                      const std::array<unsigned char, 3>& head) {
  static const int kDyn[15] = {15, 14, 12, 8, 1, 2, 4, 9, 3, 6, 13, 10, 5, 11, 7};
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::vector<char> buffer(1 << 22);
  std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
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
    for (int bit : BusFrameBits(head, kDyn[frame % 15], frame)) {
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

// The dump a benchmark reads: the file after "--file", else one written in
// `work` of the megabytes given as the first argument (200 by default).
// Returns its size, 0 when it cannot be read or written.
inline unsigned long long BenchVcd(int argc, char** argv, const std::filesystem::path& work,
                                   const std::array<unsigned char, 3>& head, std::filesystem::path& vcd) {
  const bool given = argc > 2 && std::string(argv[1]) == "--file";
  if (given) {
    vcd = argv[2];
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(vcd, ec);
    return ec ? 0 : static_cast<unsigned long long>(bytes);
  }
  const unsigned long long megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200;
  vcd = work / "bench.vcd";
  std::printf("writing a VCD of at least %llu MB...\n", megabytes);
  return WriteBusVcd(vcd, megabytes * 1000000ull, head);
}

}  // namespace bench
