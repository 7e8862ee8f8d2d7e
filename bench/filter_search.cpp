// Builds the filter files and a search over a synthetic 2,000,000-frame
// sf.idx and its search.txt (one item line per frame, 1 % holding the text)
// and prints the record rate of the filter and the MB/s of the search.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "nelvo/backend/core/buffered_file.h"
#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/views/lists/filter_index.h"
#include "platform/files.h"

// Times BuildFilterFiles over a generated sf.idx and BuildSearchFile over the search.txt that goes
// with it. One loop writes both files, so that line i of the text describes record i of the index.
// The writers live in an inner block and are destroyed before the text is measured and the timings
// start. Each step reports wall and processor time, and the folder is removed at the end.
int main(int argc, char** argv) {
  using namespace nelvo;
  const int frames = argc > 1 ? std::atoi(argv[1]) : 2000000;
  const auto folder = std::filesystem::temp_directory_path() / "bench_filter_search";
  std::filesystem::create_directories(folder);
  {
    BufferedWriter sf, txt;
    sf.Open(folder / "sf.idx");
    txt.Open(folder / "search.txt");
    IndexRecord r;
    r.type = kIdxFrame;
    uint8_t b[kIndexRecordSize];
    char line[160];
    for (int i = 0; i < frames; ++i) {
      r.frameNumber = static_cast<uint32_t>(i + 1);
      r.accessBits = 1u << (i % 12) | AccessPortBit(i % 15);
      // Every fourth record is a ping, with a stream sync on every 64th; the acknowledge and port
      // register flags belong to the other branch alone. So 64 is a ping with stream sync, 7 an
      // acknowledged port register write, and 14 the same as a read.
      r.messageFlags = i % 4 == 0 ? kMsgPing | (i % 64 == 0 ? kMsgStreamSync : 0)
                                  : (i % 2 ? kMsgWrite : kMsgRead) | kMsgAck | (i % 7 == 0 ? kMsgPortRegister : 0);
      r.timeHigh = static_cast<uint32_t>(i / 48);
      EncodeIndexRecord(r, b);
      sf.Put(b, sizeof b);
      const int n = std::snprintf(line, sizeof line, "%08u-%06u;%08llu;%s da=%d ra=0x%04x data=0x%02x ack\n",
                                  r.timeHigh, 0u, static_cast<unsigned long long>(uint64_t(i) * kIndexRecordSize),
                                  i % 100 == 0 ? "wr1te" : (i % 2 ? "write" : "read"), i % 12, i & 0xFFFF, i & 0xFF);
      txt.Put(line, static_cast<size_t>(n));
    }
  }
  const double txtMb = static_cast<double>(platform::FileSize(folder / "search.txt")) / 1e6;

  auto t0 = std::chrono::steady_clock::now();
  double c0 = bench::CpuSeconds();
  const views::FilterCountsResult f =
      views::BuildFilterFiles(folder / "sf.idx", folder, {2, 0x0FFF | 0xFFFF0000u, 0x10 | 0x80 | 0x400});
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  double c = bench::CpuSeconds() - c0;
  std::printf("filter: %d records in %.3f s (cpu %.3f s): %.0f records/s, %llu kept\n", frames, s, c, frames / s,
              static_cast<unsigned long long>(f.filter));

  t0 = std::chrono::steady_clock::now();
  c0 = bench::CpuSeconds();
  const views::SearchResult r =
      views::BuildSearchFile(folder / "search.txt", folder / "sf.idx", folder / "search_sfsmc.idx", "wr1te");
  s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  c = bench::CpuSeconds() - c0;
  std::printf("search: %.1f MB of search.txt in %.3f s (cpu %.3f s): %.0f MB/s, %llu hits\n", txtMb, s, c, txtMb / s,
              static_cast<unsigned long long>(r.count));
  std::filesystem::remove_all(folder);
  return 0;
}
