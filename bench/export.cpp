// Exports a synthetic sf.idx as message CSV and a synthetic data port as data
// CSV, and prints the record and sample rates with the bytes written.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "nelvo/backend/core/control_word.h"
#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/core/le_bytes.h"
#include "nelvo/backend/export/my_export.h"

namespace {

namespace fs = std::filesystem;

// Times two CSV exports over files made up here in the layouts the exporter is given to read.
// WriteIndex makes the message index and WritePort a pair of files for one data port, an index of
// block offsets and the blocks themselves. Both close their files before main starts a timing, and
// main then takes the file sizes for the MiB/s figures. The folder is removed at the end, CSV
// files included.
void WriteIndex(const fs::path& path, int records) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  nelvo::IndexRecord r;
  r.type = nelvo::kIdxFrame;
  nelvo::DecodedControlWord w;
  w.staticSync = nelvo::kStaticSyncValue;
  w.ack = 1;
  for (int i = 0; i < records; ++i) {
    w.opCode = i % 3 == 0 ? nelvo::kOpPing : (i % 3 == 1 ? nelvo::kOpWrite : nelvo::kOpRead);
    w.deviceAddress = static_cast<uint8_t>(i % 12);
    w.registerAddress = static_cast<uint32_t>(i & 0xFFF);
    w.data = static_cast<uint8_t>(i);
    // Encode has to come after the fields are set and before the copy, since the record takes its
    // control bytes from w.raw.
    nelvo::ControlWord::Encode(w);
    std::copy(w.raw, w.raw + 6, r.controlBytes);
    r.frameNumber = static_cast<uint32_t>(i + 1);
    // The product needs 64 bits: a million records at 20,833 ns each pass the 32-bit range. The
    // time is then split into whole milliseconds and the remaining nanoseconds, so i = 100 gives
    // 2,083,300 ns, stored as 2 and 83,300.
    const uint64_t ns = uint64_t(i) * 20833;
    r.timeHigh = static_cast<uint32_t>(ns / 1000000);
    r.timeLow = static_cast<uint32_t>(ns % 1000000);
    uint8_t raw[nelvo::kIndexRecordSize];
    nelvo::EncodeIndexRecord(r, raw);
    std::fwrite(raw, 1, sizeof raw, f);
  }
  std::fclose(f);
}

// One block of `perFrame` 16-bit samples on two channels per frame.
uint64_t WritePort(const fs::path& tmp, int frames, int perFrame) {
  std::FILE* idx = std::fopen((tmp / "data_dev_1_port_2.idx").c_str(), "wb");
  std::FILE* bin = std::fopen((tmp / "data_dev_1_port_2.bin").c_str(), "wb");
  uint32_t offset = 0;
  uint64_t samples = 0;
  std::string block;
  for (int i = 0; i < frames; ++i) {
    uint8_t entry[8];
    nelvo::PutLe32(entry, static_cast<uint32_t>(i + 1));
    nelvo::PutLe32(entry + 4, offset);
    std::fwrite(entry, 1, 8, idx);
    block.clear();
    // The sample count sits below bit 12, so perFrame must stay under 4096. With 8 samples the
    // head is 0x1008, written low byte first as 08 10.
    const uint32_t head = (1u << 12) | static_cast<uint32_t>(perFrame);
    block.push_back(static_cast<char>(head & 0xFF));
    block.push_back(static_cast<char>(head >> 8));
    for (int s = 0; s < perFrame; ++s) {
      uint8_t sample[6];
      // Each sample has its position, 16 apart, in the low bits and its channel at bit 12, so s =
      // 3 gives 48 | 0x1000 = 0x1030. The two value bytes follow, low byte first. More than 256
      // samples would carry the position into the channel bit.
      nelvo::PutLe32(sample, static_cast<uint32_t>(s * 16) | (static_cast<uint32_t>(s & 1) << 12));
      sample[4] = static_cast<uint8_t>(i + s);
      sample[5] = static_cast<uint8_t>(s);
      block.append(reinterpret_cast<const char*>(sample), 6);
    }
    std::fwrite(block.data(), 1, block.size(), bin);
    // The index entry of the next frame points here. A block of 8 samples takes 2 + 8 * 6 = 50
    // bytes, and the sum must fit 32 bits.
    offset += static_cast<uint32_t>(block.size());
    samples += static_cast<uint64_t>(perFrame);
  }
  std::fclose(idx);
  std::fclose(bin);
  return samples;
}

// A non-zero result from run is only reported; the elapsed time is returned either way, so the
// rates still print.
template <typename Run>
double Time(Run run) {
  const auto t0 = std::chrono::steady_clock::now();
  if (run() != 0) std::printf("export failed\n");
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const fs::path tmp = fs::temp_directory_path() / "bench_export";
  fs::create_directories(tmp);
  WriteIndex(tmp / "sf.idx", records);
  const uint64_t samples = WritePort(tmp, records / 4, 8);

  nelvo::ExportSettings settings;
  settings.path = (tmp / "messages.csv").string();
  settings.kind = 0;
  double s = Time([&] { return nelvo::MyExport(settings, tmp).Dispatch(); });
  double in = static_cast<double>(fs::file_size(tmp / "sf.idx")) / (1 << 20);
  double out = static_cast<double>(fs::file_size(settings.path)) / (1 << 20);
  std::printf("message CSV: %d records in %.2f s: %.0f records/s, sf.idx read %.1f MiB/s, CSV written %.1f MiB/s\n",
              records, s, records / s, in / s, out / s);

  settings.path = (tmp / "data.csv").string();
  settings.kind = 4;
  // 1 * 15 + 2 = 17 selects the port whose files WritePort named data_dev_1_port_2.
  settings.dataPort = 1 * 15 + 2;
  s = Time([&] { return nelvo::MyExport(settings, tmp).ExportData(); });
  in = static_cast<double>(fs::file_size(tmp / "data_dev_1_port_2.bin")) / (1 << 20);
  out = static_cast<double>(fs::file_size(settings.path)) / (1 << 20);
  std::printf("data CSV: %llu samples in %.2f s: %.0f samples/s, port file read %.1f MiB/s, CSV written %.1f MiB/s\n",
              static_cast<unsigned long long>(samples), s, static_cast<double>(samples) / s, in / s, out / s);

  fs::remove_all(tmp);
  return 0;
}
