// Rates of the finalize run's own steps over 1,000,000 operations: block
// expansion (blocks of WRITEs repeated per entry, with script variables) and
// the direct-injection writer (Frame Starts and WRITEs).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "plomar/generation/block_expansion.h"
#include "plomar/generation/direct_hex.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/script_store.h"

namespace {

using plomar::MsgEvent;
namespace Messages = plomar::Messages;

MsgEvent Make(void (*build)()) {
  build();
  MsgEvent e = Messages::EventList.back();
  Messages::EventList.pop_back();
  return e;
}

template <typename F>
double Seconds(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Blocks of ten WRITEs (register named by the entry) with four entries each,
// and plain WRITEs using a script variable between them: `operations` after
// expansion.
std::vector<MsgEvent> BlockScript(size_t operations) {
  MsgEvent begin = Make(Messages::F_BlockBegin);
  begin.strBlockData = {"REG=0x10, D=0x01", "REG=0x11, D=0x02", "REG=0x12, D=0x03", "REG=0x13, D=0x04"};
  const MsgEvent end = Make(Messages::F_BlockEnd);
  MsgEvent w = Make(Messages::F_Write);
  w.ParameterValue[0] = "1 - Device 1";
  w.ParameterValue[1] = "REG";
  w.ParameterValue[2] = "D";
  MsgEvent v = w;
  v.ParameterValue[1] = "0x0040";
  v.ParameterValue[2] = "VAL";
  std::vector<MsgEvent> s;
  size_t expanded = 0;
  while (expanded < operations) {
    s.push_back(begin);
    for (int k = 0; k < 10; ++k) s.push_back(w);
    s.push_back(end);
    s.push_back(v);
    expanded += 41;
  }
  return s;
}

std::vector<MsgEvent> FlatScript(size_t operations) {
  const MsgEvent frame = Make(Messages::F_FrameBegin);
  MsgEvent w = Make(Messages::F_Write);
  w.ParameterValue[0] = "1 - Device 1";
  w.ParameterValue[1] = "0x0010";
  w.ParameterValue[2] = "0x1B";
  std::vector<MsgEvent> s;
  s.reserve(operations);
  for (size_t i = 0; i < operations; ++i) s.push_back(i % 2 == 0 ? frame : w);
  return s;
}

}  // namespace

int main() {
  Messages::CreatePrototypes();
  const size_t n = 1'000'000;

  const std::vector<MsgEvent> blocks = BlockScript(n);
  std::vector<MsgEvent> expanded;
  plomar::generation::BlockExpansion found;
  // The first pass writes into fresh memory, the second into the pages the
  // first left (the list keeps its capacity): on a virtual machine each
  // fresh page costs tens of microseconds.
  for (const char* pass : {"fresh memory", "reused memory"}) {
    const double cpu = bench::CpuSeconds();
    const long faults = bench::MinorFaults();
    const double tExpand = Seconds([&] {
      found = plomar::generation::ExpandBlocks(blocks, "VAL=0x55", [](MsgEvent&) {}, expanded);
    });
    std::printf("block expansion, %s: %zu operations -> %zu (%s): %.2f million operations/s (target 1), "
                "%.2f s processor, %ld page faults\n",
                pass, blocks.size(), expanded.size(), found.ok() ? "ok" : "fault",
                static_cast<double>(expanded.size()) / tExpand / 1e6, bench::CpuSeconds() - cpu,
                bench::MinorFaults() - faults);
  }

  const std::vector<MsgEvent> flat = FlatScript(n);
  const auto file = std::filesystem::temp_directory_path() / "bench_DirectHEX.txt";
  int result = 0;
  const double cpu2 = bench::CpuSeconds();
  const double tHex = Seconds([&] { result = plomar::generation::GenerateHEX(file, flat, static_cast<int64_t>(flat.size())); });
  std::printf("direct-injection file: %zu operations (result %d, %ju bytes): %.2f million operations/s (target 1), %.2f s processor\n",
              flat.size(), result, static_cast<uintmax_t>(std::filesystem::file_size(file)),
              static_cast<double>(flat.size()) / tHex / 1e6, bench::CpuSeconds() - cpu2);
  std::filesystem::remove(file);
  bench::PrintPeak("", static_cast<double>(n));
  return 0;
}
