#pragma once
// The .si1 sample file: one 12-byte little-endian record per clock edge,
// written by the VCD reader and read by Sig2Bin.
#include <cstdint>

#include "nelvo/backend/core/le_bytes.h"

namespace nelvo {

inline constexpr int kSampleRecordSize = 12;
inline constexpr uint32_t kSampleDataBit = 2;   // data line level
inline constexpr uint32_t kSampleClockBit = 4;  // clock line level

struct SampleTime {
  uint32_t ms = 0;  // whole milliseconds
  uint32_t ns = 0;  // nanoseconds within the millisecond
};

}  // namespace nelvo
