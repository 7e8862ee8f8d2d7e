// Writes a synthetic trace of 2 x 48 frames with trigger records, reads it
// back record by record and prints both rates.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "nelvo/backend/core/trace_file.h"

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const auto path = std::filesystem::temp_directory_path() / "bench_trace_records.ktr";
  std::vector<uint8_t> bits(96);
  // The 96 bytes match the 2 columns by 48 rows set in the head below. The pattern is fixed, so
  // runs write the same data: bytes 0, 3, 6 and so on are 1, the others 0.
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = i % 3 == 0;

  using Clock = std::chrono::steady_clock;
  auto t0 = Clock::now();
  nelvo::TraceWriter writer;
  if (!writer.Create(path)) return 1;
  nelvo::TraceRecordHead head;
  head.kind = nelvo::kKindFrame;
  head.columns = 2;
  head.rows = 48;
  for (int i = 0; i < frames; ++i) {
    head.frameId = static_cast<uint32_t>(i);
    // The time is computed from the index, not summed, so no rounding error builds up. The product
    // is a double because at i = 999999 it is about 2.08e10, more than a 32-bit int holds.
    nelvo::SplitTraceTime(i * 20833.0, head.timeMs, head.timeNs);
    writer.Write(head, bits);
    // Frames 0, 1000, 2000 and so on get a trigger with the same time, so a default run adds 1000
    // records and the read loop counts more records than frames.
    if (i % 1000 == 0) writer.WriteTrigger(1, head.timeMs, head.timeNs);
  }
  writer.WriteEnd(head.timeMs, head.timeNs);
  // Closing comes before the clock is read and before file_size, so the write time includes it and
  // the size is that of the finished file.
  if (!writer.Close()) return 1;
  const double writeS = std::chrono::duration<double>(Clock::now() - t0).count();
  const double mib = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);

  t0 = Clock::now();
  nelvo::TraceReader reader;
  if (!reader.Open(path)) return 1;
  nelvo::TraceRecord record;
  long long records = 0, ones = 0;
  while (reader.Next(record) == nelvo::TraceReadStatus::kRecord) {
    ++records;
    if (!record.payload.empty()) ones += record.payload[0];
  }
  const double readS = std::chrono::duration<double>(Clock::now() - t0).count();
  std::filesystem::remove(path);

  std::printf("trace records: %d frames, %.1f MiB\n", frames, mib);
  std::printf("  write: %.0f frames/s, %.1f MiB/s\n", frames / writeS, mib / writeS);
  std::printf("  read:  %.0f records/s, %.1f MiB/s (%lld records, check %lld)\n", records / readS, mib / readS,
              records, ones);
  return 0;
}
