#pragma once
// The 2,000,000-frame 48 x 2 trace of the trace-load benchmarks: pings with
// alerts and SSPs, reads and writes to 5,000 distinct paged registers of four
// devices, page writes, enumerations, a data port whose channels change now
// and then, bank switches.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tests/plomar/trace/frame_record_48x2.h"

namespace bench {

inline uint64_t ReadWrite(bool write, uint64_t dev, uint64_t reg, uint64_t data) {
  return (uint64_t{write ? 3u : 2u} << 44) | (dev << 40) | ((reg & 0xFFFF) << 24) | ((data & 0xFF) << 7) | 1;  // ACK
}

inline uint64_t Ping(uint64_t ssp, uint32_t status) {
  return (ssp << 42) | (uint64_t{(status >> 8) & 0xFFFF} << 24) | (uint64_t{status & 0xFF} << 7);
}

// The command of frame i: a repeating program of bus traffic.
inline uint64_t Command(uint64_t i, uint64_t& rng) {
  rng ^= rng << 13;
  rng ^= rng >> 7;
  rng ^= rng << 17;
  const uint64_t dev = 1 + i % 11;
  switch (i % 16) {
    case 0:
      return Ping(i % 256 == 0, (i % 1024 == 0) ? (2u << 6) : 0x555555 & 0x111111);
    case 1:  // page registers of devices 1 to 4: pages 2 to 6
      return (i / 16) % 2 ? ReadWrite(true, 1 + (i / 32) % 4, 0x48, 0)
                          : ReadWrite(true, 1 + (i / 32) % 4, 0x49, 2 + (rng >> 8) % 5);
    case 2:
    case 3:  // 250 paged registers a page: 5,000 distinct registers in all
      return ReadWrite(i % 2 == 0, 1 + (i / 32) % 4, 0x8000 | ((rng >> 16) % 250), rng >> 20);
    case 4: {  // data port 1 of device 2 in both banks: its layout, now and then its channels
      // BlockCtrl2, SampleCtrl1/2, OffsetCtrl1/2, HCtrl, BlockCtrl3, LaneCtrl.
      static constexpr uint8_t kLayout[] = {0x00, 0x1F, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
      const uint64_t bank = (i / 32) % 2 * 0x10;
      if (i % 65536 == 4) return ReadWrite(true, 2, 0x120 + bank, 1 + (rng >> 24) % 3);
      const uint64_t k = rng % 8;
      return ReadWrite(true, 2, 0x121 + bank + k, kLayout[k]);
    }
    case 5:  // now and then a bank switch of every device
      if (i % 16384 == 5) return ReadWrite(true, 15, (i / 16384) % 2 ? 0x70 : 0x60, rng >> 24);
      return ReadWrite(false, dev, 0x80 | (rng & 0x7F), rng >> 40);
    case 6:  // enumeration: device-id reads at address 0, then the number
      return ReadWrite(false, 0, 0x50 + (i / 16) % 6, rng >> 30);
    case 7:
      return ReadWrite(true, 0, 0x46, dev);
    default:  // ordinary registers, outside the port blocks
      return ReadWrite(i % 3 == 0, dev, 0x80 | (rng & 0x7F), rng >> 40);
  }
}

inline void WriteTrace(const std::filesystem::path& path, uint64_t frames) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::perror("trace");
    std::exit(1);
  }
  std::vector<uint8_t> rec(plomar::test::kFrameRecord48x2Size);
  uint64_t rng = 0x9E3779B97F4A7C15ULL;
  for (uint64_t i = 0; i < frames; ++i) {
    const uint64_t ns = i * 20833;
    const uint64_t cw = Command(i, rng) | (uint64_t{0xB1} << 16) |
                        (uint64_t{plomar::test::kDynamicSyncOrder[i % 15]} << 3) |
                        ((i % 97 == 0) ? uint64_t{1} << 47 : 0);
    plomar::test::FillFrameRecord48x2(rec.data(), ns, cw, [rng](int r) { return ((rng >> r) & 1) != 0; });
    std::fwrite(rec.data(), 1, rec.size(), f);
  }
  std::fclose(f);
}

}  // namespace bench
