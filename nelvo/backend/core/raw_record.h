#pragma once
// Layout of the unit's raw capture (grabdata.bin): a 16-byte file header,
// then records of a 16-byte head starting with a marker, the frame's data
// words and a 12-byte tail. The capture code writes it, the converter reads
// it.
#include <cstddef>
#include <cstdint>

namespace nelvo {

inline constexpr size_t kRawHeaderBytes = 16;
inline constexpr size_t kRawHeadBytes = 16;
inline constexpr size_t kRawTailBytes = 12;
inline constexpr size_t kRawMaxData = 4096;
inline constexpr uint8_t kRawMarker[3] = {0xA5, 0x5A, 0xA5};

inline uint32_t RawU16(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8); }
inline uint32_t RawU32(const uint8_t* p) { return RawU16(p) | (RawU16(p + 2) << 16); }
// Data bytes of the raw record whose 16-byte head is given (may exceed
// kRawMaxData for a damaged head).
inline size_t RawDataBytes(const uint8_t* head) {
  const uint32_t shape = RawU16(head + 12);
  const uint64_t bits = head[12] != 0 ? uint64_t{shape >> 5} * (shape & 0x1F) : RawU16(head + 14);
  return static_cast<size_t>(4 * ((bits + 31) / 32));
}
// 48-bit tick of a raw record head.
inline uint64_t RawTick(const uint8_t* head) { return RawU32(head + 4) | (uint64_t{RawU16(head + 8)} << 32); }

}  // namespace nelvo
