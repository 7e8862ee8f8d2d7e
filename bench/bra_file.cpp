// BRA generation: a 1 MB transaction file read, cut into blocks and written
// as the .bra frame image for a 48 x 2 and a 64 x 8 stream.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "bench/bench_support.h"
#include "plomar/generation/bra_file.h"
#include "plomar/model/module1.h"

namespace {

using namespace plomar;

void SetUpStream(int64_t rowCode, int64_t columnCode, int64_t slots, int64_t columns) {
  Module1::ResetGlobals();
  Module1::Streams.resize(5);
  Module1::Streams[0] = std::make_unique<StreamCollection>();
  StreamCollection& set = *Module1::Streams[0];
  set.iFrameRows = rowCode;
  set.iFrameColumns = columnCode;
  Stream s;
  s.iSampleInterval = slots;
  s.iSampleLength = slots;
  s.iHStart = 0;
  s.iHStop = columns - 1;
  set.DataStream.push_back(s);
  set.iNumberOfStream = 1;
}

}  // namespace

int main() {
  using Clock = std::chrono::steady_clock;
  const auto dir = std::filesystem::temp_directory_path() / ("bench_bra_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto txn = dir / "regs.xml";
  {
    // Packets of 256 bytes, one value a line, until the file holds 1 MB.
    std::ofstream out(txn);
    size_t written = 0;
    uint32_t address = 0x1000;
    int value = 0;
    while (written < (1u << 20)) {
      std::string packet =
          "<BRA CMD=\"Write\" SID=\"2\" START=\"0x" + std::to_string(address) + "\" NV=\"4\" NI=\"1\">\n<ValueList>\n";
      for (int k = 0; k < 256; ++k) packet += "0x" + std::to_string(10 + (value++ % 89)) + "\n";
      packet += "</ValueList>\n</BRA>\n";
      out << packet;
      written += packet.size();
      address += 256;
    }
  }
  struct Shape {
    const char* name;
    int64_t rowCode, columnCode, rows, columns;
  } shapes[] = {{"48x2", 0, 0, 48, 2}, {"64x8", 3, 3, 64, 8}};
  // Each shape three times: the first run takes fresh pages from the system,
  // the later ones reuse what the first gave back.
  for (const Shape& s : shapes) {
    for (int run = 1; run <= 3; ++run) {
      SetUpStream(s.rowCode, s.columnCode, s.rows * s.columns, s.columns);
      const double cpu0 = bench::CpuSeconds();
      const long faults0 = bench::MinorFaults();
      const auto t0 = Clock::now();
      if (Module1::LoadBRAPackets(txn) != 0) return 1;
      const auto t1 = Clock::now();
      if (Module1::BuildBRABlocks("A0", 0) != 0 || !Module1::PrepareSlotMap("A0")) return 1;
      const auto t2 = Clock::now();
      const auto bra = dir / "regs-A0.bra";
      if (Module1::SaveBRAFile(bra) != 0) return 1;
      const auto t3 = Clock::now();
      const double cpu = bench::CpuSeconds() - cpu0;
      const long faults = bench::MinorFaults() - faults0;
      size_t payload = 0;
      for (const BRA& p : Module1::BRAPacket) payload += p.NB;
      auto sec = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
      const double total = sec(t0, t3);
      std::printf(
          "%s run %d: %zu payload bytes, %zu blocks, %.1f MB file; read %.3f s, build %.3f s, write %.3f s; "
          "%.1f MB/s payload (%.3f s processor, %ld page faults)\n",
          s.name, run, payload, Module1::BRABlocks.size(),
          static_cast<double>(std::filesystem::file_size(bra)) / 1e6, sec(t0, t1), sec(t1, t2), sec(t2, t3),
          static_cast<double>(payload) / 1e6 / total, cpu, faults);
    }
  }
  bench::PrintPeak("bra", 0);
  std::filesystem::remove_all(dir);
  return 0;
}
