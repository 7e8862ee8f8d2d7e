// Routes a synthetic stream of frame index records (writes, reads and pings
// with a slave-status change now and then) into the index files and prints
// the record rate.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "nelvo/backend/core/index_files.h"

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const auto folder = std::filesystem::temp_directory_path() / "bench_index_files";
  std::filesystem::create_directories(folder);

  nelvo::IndexFileSet set;
  set.Open(folder);
  nelvo::IndexRecord r;
  r.type = nelvo::kIdxFrame;
  r.columns = 2;
  r.rows = 48;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < records; ++i) {
    r.traceOffset = uint64_t(i) * 136;
    r.frameNumber = static_cast<uint32_t>(i + 1);
    // Records are 20,833 ns apart, and the time is split into whole milliseconds and the
    // nanoseconds left over: record 49 is at 1,020,817 ns, stored as 1 and 20,817.
    const uint64_t ns = uint64_t(i) * 20833;
    r.timeHigh = static_cast<uint32_t>(ns / 1000000);
    r.timeLow = static_cast<uint32_t>(ns % 1000000);
    switch (i % 4) {
      // Pings fall on multiples of 4 and status changes on multiples of 64, so one ping in sixteen
      // carries a change. The record is reused, so each case assigns the flags afresh instead of
      // adding to the last ones.
      case 0: r.messageFlags = nelvo::kMsgPing | (i % 64 == 0 ? nelvo::kMsgSlaveStatusChanged : 0); break;
      case 1: r.messageFlags = nelvo::kMsgWrite | nelvo::kMsgAck; break;
      case 2: r.messageFlags = nelvo::kMsgRead | nelvo::kMsgAck | nelvo::kMsgInterrupt; break;
      default: r.messageFlags = nelvo::kMsgWrite | nelvo::kMsgBankSwitch | nelvo::kMsgStreamSync; break;
    }
    set.Write(r);
    if (i % 8 == 0) set.WriteSearchLine(r.timeHigh, r.timeLow, "write,da=1");
  }
  // Closing inside the timed span counts the cost of whatever the set still has to write.
  set.Close();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double mib = static_cast<double>(set.sfBytes()) / (1 << 20);
  std::filesystem::remove_all(folder);
  std::printf("index files: %d records in %.2f s: %.0f records/s, sf.idx %.1f MiB/s, last clock %u kHz\n", records,
              s, records / s, mib / s, r.busClock);
  return 0;
}
