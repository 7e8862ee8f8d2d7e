#pragma once
// One 48 x 2 frame record of a .ktr trace, as the generated benchmark and
// test traces write it: the 40-byte head, then 96 slot bytes whose column 0
// carries the control word and column 1 the bits the caller gives.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace plomar::test {

inline constexpr size_t kFrameRecord48x2Size = 40 + 96;
// The dynamic-sync values of consecutive frames.
inline constexpr uint8_t kDynamicSyncOrder[15] = {15, 14, 12, 8, 1, 2, 4, 9, 3, 6, 13, 10, 5, 11, 7};

// column1(r): the slot bit of row r in column 1.
template <class Column1>
void FillFrameRecord48x2(uint8_t* rec, uint64_t ns, uint64_t cw, Column1 column1) {
  std::memset(rec, 0, 40);
  rec[0] = 2;
  rec[1] = 2;
  rec[2] = 2;
  rec[4] = 48;
  rec[8] = 96;
  const uint32_t ms = static_cast<uint32_t>(ns / 1000000), rest = static_cast<uint32_t>(ns % 1000000);
  std::memcpy(&rec[12], &ms, 4);
  std::memcpy(&rec[16], &rest, 4);
  for (int b = 0; b < 6; ++b) rec[32 + b] = static_cast<uint8_t>(cw >> (40 - 8 * b));
  for (int r = 0; r < 48; ++r) {
    rec[40 + 2 * r] = static_cast<uint8_t>((cw >> (47 - r)) & 1);
    rec[40 + 2 * r + 1] = static_cast<uint8_t>(column1(r) ? 1 : 0);
  }
}

}  // namespace plomar::test
