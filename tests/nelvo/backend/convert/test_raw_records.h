#pragma once
// Raw capture records as the unit's frame grabber stores them, for the
// converter's tests and the imports that read such captures.
#include <cstdint>
#include <string>

namespace nelvo::test {

inline constexpr uint8_t kDyn[16] = {0, 15, 14, 12, 8, 1, 2, 4, 9, 3, 6, 13, 10, 5, 11, 7};

inline void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// One raw record as the unit writes it. bits: '0'/'1' per slot; rows 0 makes
// an unframed record. cw in bus order.
inline std::string RawRecord(uint32_t id, uint64_t tick, uint32_t rows, uint32_t cols, const std::string& bits,
                      const uint8_t cw[6] = nullptr, uint8_t status = 0) {
  std::string r;
  Put32(r, id);
  Put32(r, static_cast<uint32_t>(tick));
  Put16(r, static_cast<uint32_t>(tick >> 32));
  r += '\0';
  r += '\0';
  Put16(r, rows == 0 ? 0 : (cols | (rows << 5)));
  Put16(r, static_cast<uint32_t>(bits.size()));
  for (size_t w = 0; w < (bits.size() + 31) / 32; ++w) {
    uint32_t word = 0;
    for (size_t b = 0; b < 32 && w * 32 + b < bits.size(); ++b) {
      if (bits[w * 32 + b] == '1') word |= 0x80000000u >> b;
    }
    // Unframed bits fill a partial last word up to bit 1 (bit 0 clear).
    if (rows == 0 && bits.size() % 32 != 0 && w == (bits.size() - 1) / 32) word >>= 31 - bits.size() % 32;
    Put32(r, word);
  }
  Put16(r, static_cast<uint32_t>(bits.size()));
  const uint8_t zero[6] = {};
  if (cw == nullptr) cw = zero;
  const uint8_t order[6] = {cw[1], cw[0], cw[5], cw[4], cw[3], cw[2]};
  r.append(reinterpret_cast<const char*>(order), 6);
  r += static_cast<char>(status);
  r += "\xA5\x5A\xA5";
  return r;
}

// Slots of a 2-column frame whose column 0 carries cw (rows 0-47), with the
// static sync and the dynamic sync value of sequence index dyn.
inline std::string FrameBits(uint32_t rows, uint32_t cols, uint8_t cw[6], int dyn) {
  cw[3] = 0xB1;  // static sync, bits 23..16
  cw[5] = static_cast<uint8_t>((cw[5] & ~0x78) | (kDyn[dyn] << 3));
  std::string bits(size_t{rows} * cols, '0');
  for (int r = 0; r < 48; ++r) bits[static_cast<size_t>(r) * cols] = (cw[r / 8] >> (7 - r % 8)) & 1 ? '1' : '0';
  return bits;
}

}  // namespace nelvo::test
