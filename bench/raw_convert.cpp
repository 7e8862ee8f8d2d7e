// Raw capture conversion throughput: a synthetic grabdata.bin of at least
// 200 MB (48 x 2 frames with a few unframed runs that go through frame
// recovery) converted to a trace, on one core, beside a plain sequential read
// of the same file in the same run; with the peak resident size. Then 2.1 MB captures made only
// of unframed 4,000-bit records that hold runs of ones, each ended by one
// zero, too short to be idle: recovery must take the same time whatever the
// length of the runs, up to the 3,999 ones of one record.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "nelvo/backend/convert/raw_converter.h"

namespace {

void Put16(std::vector<uint8_t>& s, uint32_t v) {
  s.push_back(static_cast<uint8_t>(v));
  s.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

void AppendRecord(std::vector<uint8_t>& out, uint32_t id, uint64_t tick, bool framed, const std::vector<uint8_t>& bits) {
  Put32(out, id);
  Put32(out, static_cast<uint32_t>(tick));
  Put16(out, static_cast<uint32_t>(tick >> 32));
  out.push_back(0);
  out.push_back(0);
  Put16(out, framed ? (2 | (48 << 5)) : 0);
  Put16(out, static_cast<uint32_t>(bits.size()));
  for (size_t w = 0; w < (bits.size() + 31) / 32; ++w) {
    uint32_t word = 0;
    for (size_t b = 0; b < 32 && w * 32 + b < bits.size(); ++b) {
      if (bits[w * 32 + b]) word |= 0x80000000u >> b;
    }
    // The unit fills a partial last word of unframed bits up to bit 1.
    if (!framed && bits.size() % 32 != 0 && w == (bits.size() - 1) / 32) word >>= 31 - bits.size() % 32;
    Put32(out, word);
  }
  Put16(out, static_cast<uint32_t>(bits.size()));
  for (int i = 0; i < 6; ++i) out.push_back(static_cast<uint8_t>(0x31 + i));
  out.push_back(0);
  out.push_back(0xA5);
  out.push_back(0x5A);
  out.push_back(0xA5);
}

// Converts `raw` into `ktr` as the write thread does at the end of a recording.
double ConvertSeconds(const std::filesystem::path& raw, const std::filesystem::path& ktr, nelvo::RawConverter& converter) {
  const auto t0 = std::chrono::steady_clock::now();
  converter.Open(ktr);
  std::FILE* in = std::fopen(raw.string().c_str(), "rb");
  // A real 1 MiB buffer, as the conversion of a saved capture reads it.
  std::vector<char> buffer(1 << 20);
  std::setvbuf(in, buffer.data(), _IOFBF, buffer.size());
  converter.ConvertLastPart(in);
  std::fclose(in);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Unframed records of 4,000 bits: runs of run - 1 ones, each followed by a
// zero. No run is long enough to be idle, and no frame is found.
void ShortRunsOfOnes(const std::filesystem::path& dir, uint32_t records, uint32_t run) {
  const auto raw = dir / "short_runs.bin";
  const auto ktr = dir / "short_runs.ktr";
  std::vector<uint8_t> bits(4000, 1);
  for (size_t i = run - 1; i < bits.size(); i += run) bits[i] = 0;
  std::vector<uint8_t> out(16, 0);
  for (uint32_t id = 0; id < records; ++id) AppendRecord(out, id, 10ull * id, false, bits);
  std::FILE* f = std::fopen(raw.string().c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
  nelvo::RawConverter converter;
  const double s = ConvertSeconds(raw, ktr, converter);
  const double mb = static_cast<double>(out.size()) / 1e6;
  std::printf("runs of %u ones: %u records, %.2f MB in %.3f s: %.2f MB/s (%llu unframed, %llu idle)\n", run - 1,
              records, mb, s, mb / s, static_cast<unsigned long long>(converter.stats().unframed),
              static_cast<unsigned long long>(converter.stats().idles));
}

}  // namespace

int main(int argc, char** argv) {
  const double targetMb = argc > 1 ? std::atof(argv[1]) : 210.0;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qvo_bench_raw";
  std::filesystem::create_directories(dir);
  const auto raw = dir / "grabdata.bin";
  const auto ktr = dir / "grabdata.ktr";

  // One 48 x 2 frame: control word in column 0 with the static sync.
  std::vector<uint8_t> frame(96, 0);
  const uint8_t cw[6] = {0x31, 0x00, 0x10, 0xB1, 0x08, 0x78};
  for (int r = 0; r < 48; ++r) frame[static_cast<size_t>(r) * 2] = (cw[r / 8] >> (7 - r % 8)) & 1;
  std::vector<uint8_t> unframed;
  for (int i = 0; i < 3; ++i) unframed.insert(unframed.end(), frame.begin(), frame.end());

  std::FILE* f = std::fopen(raw.string().c_str(), "wb");
  if (f == nullptr) return 1;
  std::vector<uint8_t> block(16, 0);
  uint64_t bytes = 16, frames = 0;
  uint32_t id = 0;
  uint64_t tick = 0;
  while (bytes < static_cast<uint64_t>(targetMb * 1e6)) {
    block.clear();
    for (int i = 0; i < 10000; ++i) {
      // Every 1000th record holds unframed bits that recovery turns into frames.
      if (id % 1000 == 999) {
        AppendRecord(block, id++, tick, false, unframed);
      } else {
        AppendRecord(block, id++, tick, true, frame);
        ++frames;
      }
      tick += 10;
    }
    std::fwrite(block.data(), 1, block.size(), f);
    bytes += block.size();
  }
  std::fclose(f);

  // The plain read: the file in 1 MiB blocks, as fast as the system gives it.
  std::vector<char> chunk(1 << 20);
  double readSeconds = 0;
  {
    const auto r0 = std::chrono::steady_clock::now();
    std::FILE* in = std::fopen(raw.string().c_str(), "rb");
    if (in == nullptr) return 1;
    std::setvbuf(in, nullptr, _IONBF, 0);
    uint64_t sum = 0;
    while (const size_t n = std::fread(chunk.data(), 1, chunk.size(), in)) sum += static_cast<uint8_t>(chunk[n - 1]);
    std::fclose(in);
    readSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - r0).count();
    if (sum == 1) std::printf(" ");
  }

  nelvo::RawConverter converter;
  rusage u0{};
  getrusage(RUSAGE_SELF, &u0);
  const double s = ConvertSeconds(raw, ktr, converter);
  rusage u1{};
  getrusage(RUSAGE_SELF, &u1);
  auto seconds = [](const timeval& a, const timeval& b) {
    return static_cast<double>(b.tv_sec - a.tv_sec) + static_cast<double>(b.tv_usec - a.tv_usec) / 1e6;
  };
  const auto& st = converter.stats();
  const double mb = static_cast<double>(bytes) / 1e6;
  std::printf("raw conversion: %.1f MB in %.3f s: %.1f MB/s, %.0f frames/s (%llu frames, %llu recovered, %llu unframed)\n",
              mb, s, mb / s, static_cast<double>(st.frames + st.recovered) / s,
              static_cast<unsigned long long>(st.frames), static_cast<unsigned long long>(st.recovered),
              static_cast<unsigned long long>(st.unframed));
  std::printf("conversion processor time: %.3f s user, %.3f s system (writing the trace)\n",
              seconds(u0.ru_utime, u1.ru_utime), seconds(u0.ru_stime, u1.ru_stime));
  std::printf("sequential read: %.1f MB in %.3f s: %.1f MB/s; conversion at %.2f of it (target at least 0.25)\n", mb,
              readSeconds, mb / readSeconds, (mb / s) / (mb / readSeconds));
  bench::PrintPeak("raw conversion:", static_cast<double>(st.frames + st.recovered));
  std::filesystem::remove(raw);
  std::filesystem::remove(ktr);

  const uint32_t shortRecords = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 4000;
  for (uint32_t run : {500u, 1000u, 2000u, 4000u}) ShortRunsOfOnes(dir, shortRecords, run);
  std::filesystem::remove_all(dir);
  return 0;
}
