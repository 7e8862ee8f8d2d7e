// Register configuration import of a 100,000-line file (comma lines, tagged
// write and read lines, comments, delays) into an in-memory row list.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "platform/files.h"
#include "plomar/script/register_import.h"

// Writes a small preference file and a 100,000-line register file into a temporary folder, then
// times one Import call that reads both into a row list. The file cycles through five line shapes,
// so each occurs 20,000 times, and the tags WR and RD in it are those the preference file names.
// Writing the files stays outside the clock; the printed rate counts source lines, not resulting
// rows.
int main() {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench_register_import";
  std::filesystem::create_directories(folder);
  const auto pref = folder / "RegPref.txt";
  const auto regs = folder / "regs.txt";
  platform::AtomicWrite(pref, "[WRITE] WR\r\n[READ] RD\r\n[SLAVE] AMP_L = 0x0B\r\n[SLAVE] MIC = 3\r\n[LOOP] 2\r\n");
  constexpr int kLines = 100'000;
  std::string text;
  for (int i = 0; i < kLines; ++i) {
    switch (i % 5) {
      case 0: text += "REG_WRITE, 0x" + std::to_string(i % 4096) + ", 0x12, , 3\r\n"; break;
      case 1: text += "; AMP L # block " + std::to_string(i) + "\r\n"; break;
      case 2: text += "I2C;WR=0x40;DATA=0x01\r\n"; break;
      case 3: text += "I2C MIC;RD=0x41;x\r\n"; break;
      default: text += "DELAY_US,,5\r\n"; break;
    }
  }
  platform::AtomicWrite(regs, text);

  plomar::RegisterImport import;
  plomar::RegisterRowList list;
  const auto start = std::chrono::steady_clock::now();
  const int64_t result = import.Import(regs, pref, list);
  const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("register import: result %lld, %zu rows, %.0f lines/s (target 100,000)\n",
              static_cast<long long>(result), list.rows.size(), kLines / t);
  bench::PrintPeak("register import", kLines);
  std::filesystem::remove_all(folder);
  return 0;
}
