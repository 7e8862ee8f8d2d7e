// The bus parity both the trace loader and the VCD import compute: a table
// of frames with their counts worked out by hand, and random frames of every
// width against a slot-by-slot count of the line's level.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "plomar/trace/bus_parity.h"

namespace plomar {
namespace {

struct Counts {
  int low[2];
  int high[2];
  uint32_t level;
};

Counts CountsOf(unsigned columns, uint32_t level, const std::vector<uint32_t>& rows) {
  BusParity p(columns, level);
  for (uint32_t r : rows) p.AddRow(r);
  return {{p.low(0), p.low(1)}, {p.high(0), p.high(1)}, p.level()};
}

// 48 rows of 2 columns, all 0 but row `r` (the split falls after slot 88,
// inside row 44).
std::vector<uint32_t> OneRow(size_t r, uint32_t bits) {
  std::vector<uint32_t> rows(48, 0);
  rows[r] = bits;
  return rows;
}

TEST(BusParity, FramesOfTheTable) {
  struct Case {
    const char* name;
    unsigned columns;
    uint32_t level;
    std::vector<uint32_t> rows;
    Counts want;
  };
  const Case cases[] = {
      // Line after each slot: 0 1; with the other level 1 0.
      {"toggle on the second slot", 2, 0, {0b10}, {{1, 1}, {0, 0}, 1}},
      // 1 1 1 against 0 0 0: an odd row tells the two levels apart.
      {"toggle on the first of three", 3, 0, {0b001}, {{1, 0}, {0, 0}, 1}},
      {"no toggle from high", 3, 1, {0b000}, {{1, 0}, {0, 0}, 1}},
      // Bits above the frame's width are not slots.
      {"bits past the columns", 3, 0, {0b1000}, {{0, 1}, {0, 0}, 0}},
      // Slots 88..95 high: slot 88 before the split, 89..95 (7) after; the
      // other level is high on slots 0..87 (88) only.
      {"toggle on the split's last early slot", 2, 0, OneRow(44, 0b01), {{1, 0}, {1, 0}, 1}},
      // Slots 91..95 high (5, all late); the other level: 0..88 early (89)
      // and 89, 90 late.
      {"toggle after the split", 2, 0, OneRow(45, 0b10), {{0, 1}, {1, 0}, 1}},
      // Two toggles in one 16-slot row: slots 3..9 high.
      {"wide row", 16, 0, {(1U << 3) | (1U << 10)}, {{1, 1}, {0, 0}, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Counts got = CountsOf(c.columns, c.level, c.rows);
    for (int h = 0; h < 2; ++h) {
      EXPECT_EQ(got.low[h], c.want.low[h]) << "low " << h;
      EXPECT_EQ(got.high[h], c.want.high[h]) << "high " << h;
    }
    EXPECT_EQ(got.level, c.want.level);
  }
}

TEST(BusParity, RandomFramesMatchASlotBySlotCount) {
  std::mt19937 random(12345);
  for (unsigned columns = 1; columns <= 16; ++columns) {
    for (int trial = 0; trial < 50; ++trial) {
      const size_t rowCount = 1 + random() % 64;
      const uint32_t level = random() & 1;
      std::vector<uint32_t> rows(rowCount);
      for (auto& r : rows) r = random() & 0xFFFFU;
      const uint64_t split = uint64_t{columns} * 44 + 1;
      int want[2][2] = {{0, 0}, {0, 0}};  // [level given or other][early or late]
      uint32_t line = level;
      uint64_t slot = 0;
      for (uint32_t r : rows) {
        for (unsigned c = 0; c < columns; ++c, ++slot) {
          line ^= (r >> c) & 1;
          want[0][slot < split ? 0 : 1] ^= static_cast<int>(line);
          want[1][slot < split ? 0 : 1] ^= static_cast<int>(line ^ 1);
        }
      }
      const Counts got = CountsOf(columns, level, rows);
      SCOPED_TRACE(testing::Message() << columns << " columns, " << rowCount << " rows");
      for (int h = 0; h < 2; ++h) {
        ASSERT_EQ(got.low[h], want[h][0]);
        ASSERT_EQ(got.high[h], want[h][1]);
      }
      ASSERT_EQ(got.level, line);
    }
  }
}

}  // namespace
}  // namespace plomar
