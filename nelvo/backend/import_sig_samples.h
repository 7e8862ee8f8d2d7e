#pragma once
// The .si1 sample file: one 12-byte little-endian record per clock edge,
// written by the VCD reader and read by Sig2Bin.
#include <cstdint>

namespace nelvo {

inline constexpr int kSampleRecordSize = 12;
inline constexpr uint32_t kSampleDataBit = 2;   // data line level
inline constexpr uint32_t kSampleClockBit = 4;  // clock line level

struct SampleTime {
  uint32_t ms = 0;  // whole milliseconds
  uint32_t ns = 0;  // nanoseconds within the millisecond
};

inline void PutLe32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

inline uint32_t GetLe32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace nelvo
