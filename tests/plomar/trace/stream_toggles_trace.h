#pragma once
// A trace whose ports toggle their channels again and again, every toggle a
// new stream: a 48 x 2 trace with the given number of channel-enable toggles
// on data ports 1 and 0 of device 2 (a toggle every four frames, ports taking
// turns), written as a .ktr file. Read by the stream toggle benchmark and by
// the window tests of a trace with many streams.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tests/plomar/trace/frame_record_48x2.h"

namespace plomar::test {

inline uint64_t ToggleWrite(uint64_t dev, uint64_t reg, uint64_t data) {
  return (uint64_t{3} << 44) | (dev << 40) | ((reg & 0xFFFF) << 24) | ((data & 0xFF) << 7) | 1;  // ACK
}

// The setup of ports 0 and 1 of device 2 (8-bit samples, one block per frame
// in column 1), then the toggles, with pings between.
inline std::vector<uint64_t> ToggleCommands(uint64_t toggles) {
  std::vector<uint64_t> out;
  for (const uint64_t port : {0, 1}) {
    const uint64_t base = port * 0x100;
    out.push_back(ToggleWrite(2, base + 0x03, 7));     // sample length 8
    out.push_back(ToggleWrite(2, base + 0x22, 95));    // interval 96 slots
    out.push_back(ToggleWrite(2, base + 0x26, 0x11));  // column 1 only
  }
  for (uint64_t t = 0; t < toggles; ++t) {
    const uint64_t port = t % 2 == 0 ? 1 : 0;
    out.push_back(ToggleWrite(2, port * 0x100 + 0x20, (t / 2) % 2 == 0 ? 0x01 : 0x03));
    for (int k = 0; k < 3; ++k) out.push_back(0);  // PING
  }
  return out;
}

// False when the file cannot be written.
inline bool WriteToggleTrace(const std::filesystem::path& path, const std::vector<uint64_t>& commands) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::vector<uint8_t> rec(kFrameRecord48x2Size);
  for (uint64_t i = 0; i < commands.size(); ++i) {
    const uint64_t ns = i * 15625;  // 6.144 MHz
    const uint64_t cw = commands[i] | (uint64_t{0xB1} << 16) | (uint64_t{kDynamicSyncOrder[i % 15]} << 3);
    FillFrameRecord48x2(rec.data(), ns, cw, [i](int r) { return (i * 7 + r) % 3 == 0; });
    if (std::fwrite(rec.data(), 1, rec.size(), f) != rec.size()) {
      std::fclose(f);
      return false;
    }
  }
  return std::fclose(f) == 0;
}

}  // namespace plomar::test
