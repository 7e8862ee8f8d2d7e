#pragma once
// The bus parity of a frame: the parities of the counts of slots at which
// lane 0's line is high, before and after the split at columns * 44 + 1
// slots. A decoded 1 toggles the line, so its level after a slot is the
// running XOR of the decoded bits. The counts are kept for both levels the
// line may have had before the frame: [0] the level given, [1] the other.
// Inline: the trace loader runs it over every row of a trace.
#include <cstdint>

namespace plomar {

class BusParity {
 public:
  // A frame of `columns` (1 to 16) slots a row; `level` is the line's level
  // (0 or 1) before its first slot.
  BusParity(unsigned columns, uint32_t level)
      : columns_(columns), full_(columns >= 32 ? 0xFFFFFFFFU : (1U << columns) - 1), split_(uint64_t{columns} * 44 + 1), level_(level & 1) {}

  // The next row's decoded bits, slot c in bit c.
  void AddRow(uint32_t bits) {
    const uint32_t word = bits & full_;
    // Bit c of the prefix is the XOR of the row's bits 0 to c: the level
    // after slot c relative to the level before the row.
    uint32_t prefix = word;
    prefix ^= prefix << 1;
    prefix ^= prefix << 2;
    prefix ^= prefix << 4;
    prefix ^= prefix << 8;
    const uint32_t high = (level_ != 0 ? ~prefix : prefix) & full_;
    const uint64_t first = uint64_t{row_} * columns_;
    uint32_t earlyMask = 0;
    if (first + columns_ <= split_) {
      earlyMask = full_;
    } else if (first < split_) {
      earlyMask = (1U << (split_ - first)) - 1;
    }
    // Only the counts' parities matter.
    const uint32_t earlyHigh = Parity(high & earlyMask);
    const uint32_t lateHigh = Parity(high & ~earlyMask);
    low_[0] ^= earlyHigh;
    low_[1] ^= Parity(earlyMask) ^ earlyHigh;
    high_[0] ^= lateHigh;
    high_[1] ^= Parity(full_ & ~earlyMask) ^ lateHigh;
    level_ ^= Parity(word);
    ++row_;
  }

  // The line's level after the rows so far, for the level given.
  uint32_t level() const { return level_; }
  // Parity of the high slots before the split (low) and from it on (high).
  uint8_t low(int hypothesis) const { return static_cast<uint8_t>(low_[hypothesis]); }
  uint8_t high(int hypothesis) const { return static_cast<uint8_t>(high_[hypothesis]); }

  // Parity of the set bits of a 32-bit word.
  static uint32_t Parity(uint32_t x) {
    x ^= x >> 16;
    x ^= x >> 8;
    x ^= x >> 4;
    x ^= x >> 2;
    x ^= x >> 1;
    return x & 1;
  }

 private:
  unsigned columns_;
  uint32_t full_;
  uint64_t split_;
  uint32_t level_;
  uint32_t row_ = 0;
  uint32_t low_[2] = {0, 0};
  uint32_t high_[2] = {0, 0};
};

}  // namespace plomar
