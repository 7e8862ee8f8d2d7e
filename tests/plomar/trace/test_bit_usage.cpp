// The bit-usage chart's layout: pitches, slots and their elements, level
// texts, the bar area from 669 pixels on, the scale floor and grid steps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "plomar/trace/bit_usage.h"

namespace plomar {
namespace {

// Inverse of 20 * log10(peak), so a case can be given in dB: PeakOf(-20) is a linear peak of 0.1.
double PeakOf(double dB) { return std::pow(10.0, dB / 20.0); }

TEST(BitUsage, LevelTextsFollowTheNumberPattern) {
  EXPECT_EQ(PeakLevelText(20.0 * std::log10(0.5)), "-6.021");
  EXPECT_EQ(PeakLevelText(3.5), "3.500");
  // No zero stands before the decimal point, while trailing zeros stay, as in 3.500.
  EXPECT_EQ(PeakLevelText(-0.5), "-.500");
  EXPECT_EQ(PeakLevelText(-45.0), "-45.000");
  // Rounds to zero at three decimals, and the minus sign goes with it.
  EXPECT_EQ(PeakLevelText(-0.0001), ".000");
  EXPECT_EQ(PeakLevelText(-INFINITY), "n/a");
}

TEST(BitUsage, PitchesAndTheBarAreaFollowTheCanvas) {
  const BitUsageChart design = LayoutBitUsage(588, 160, 0b1, {0xFFFF0000U}, {0.5}, 1);
  EXPECT_EQ(design.b, 15);
  EXPECT_EQ(design.c, 15);
  EXPECT_FALSE(design.bars);
  EXPECT_FALSE(LayoutBitUsage(668, 160, 0b1, {0}, {0.5}, 1).bars);
  const BitUsageChart wide = LayoutBitUsage(669, 160, 0b1, {0}, {0.5}, 1);
  EXPECT_TRUE(wide.bars);
  // The bar area ends 10 pixels short of the canvas: 585 + 74 = 659 of 669. The same margin gives
  // w = 300 at a width of 895, which the scale tests below rely on.
  EXPECT_EQ(wide.x0, 585);
  EXPECT_EQ(wide.w, 74);
  EXPECT_EQ(wide.h, 123);
  EXPECT_EQ(LayoutBitUsage(588, 240, 0b1, {0}, {0.5}, 1).c, 25);
}

// The usage and peak lists are packed, one entry per set mask bit from the lowest up: bits 0, 2
// and 5 take entries 0, 1 and 2.
TEST(BitUsage, EnabledSlotsTakeTheChannelsInOrder) {
  const BitUsageChart t =
      LayoutBitUsage(588, 160, 0b100101, {0x80000000U, 0x7FFF0000U, 0x1U}, {0.5, 1.5, 0.25}, 3);
  const std::vector<size_t> on = {0, 2, 5};
  for (size_t i = 0; i < 8; ++i) {
    const bool enabled = i == 0 || i == 2 || i == 5;
    EXPECT_EQ(t.slots[i].enabled, enabled) << i;
    if (!enabled) { EXPECT_EQ(t.slots[i].levelText, "n/a") << i; }
  }
  EXPECT_EQ(t.slots[0].usage, 0x80000000U);
  EXPECT_EQ(t.slots[2].usage, 0x7FFF0000U);
  EXPECT_EQ(t.slots[5].usage, 0x1U);
  EXPECT_EQ(t.slots[0].levelText, "-6.021");
  EXPECT_EQ(t.slots[2].levelText, "3.522");
  EXPECT_EQ(t.slots[5].levelText, "-12.041");
}

TEST(BitUsage, FloorStepAndBarsOfTheLevelScale) {
  struct Case {
    std::vector<double> levels;
    // Lowest level taken down to a multiple of 10, so -17.5 gives -20.
    int64_t floor;
    int64_t step;
    // Both ends count: a span of 50 in steps of 10 has 6 lines.
    size_t lines;
  };
  // w = 300 at a width of 895.
  for (const Case& c : std::vector<Case>{{{-6.02}, -10, 1, 11}, {{-45.0, -3.0}, -50, 10, 6}, {{-3.2, -17.5}, -20, 5, 5}}) {
    std::vector<double> peaks;
    for (double l : c.levels) peaks.push_back(PeakOf(l));
    // One low bit per level, so two levels give 0b11.
    const uint8_t mask = static_cast<uint8_t>((1U << c.levels.size()) - 1U);
    const BitUsageChart t = LayoutBitUsage(895, 160, mask, std::vector<uint32_t>(peaks.size(), 0), peaks,
                                           static_cast<int64_t>(peaks.size()));
    ASSERT_EQ(t.w, 300);
    EXPECT_EQ(t.floor, c.floor) << c.levels[0];
    EXPECT_EQ(t.step, c.step) << c.levels[0];
    // Fatal on a mismatch, because front() and back() below are undefined on an empty vector.
    ASSERT_EQ(t.gridX.size(), c.lines) << c.levels[0];
    EXPECT_EQ(t.gridValue.front(), c.floor);
    EXPECT_EQ(t.gridValue.back(), 0);
    EXPECT_EQ(t.gridX.front(), t.x0);
    EXPECT_EQ(t.gridX.back(), t.x0 + t.w);
  }
  const BitUsageChart t = LayoutBitUsage(895, 160, 0b11, {0, 0}, {PeakOf(-3.2), PeakOf(-17.5)}, 2);
  EXPECT_EQ(t.slots[0].bar, static_cast<int64_t>(300 * 16.8 / 20));
  // The bar is w * (level - floor) / span, cut to whole pixels: 300 * 2.5 / 20 = 37.5 gives 37.
  EXPECT_EQ(t.slots[1].bar, static_cast<int64_t>(300 * 2.5 / 20));
  // A channel at the floor has an empty bar.
  EXPECT_EQ(LayoutBitUsage(895, 160, 0b11, {0, 0}, {PeakOf(-20), PeakOf(-3)}, 2).slots[0].bar, 0);
}

TEST(BitUsage, ZeroPeakAndFullScaleLeaveTheScaleFinite) {
  // A channel of zeros has no level: "n/a", no bar, not in the floor.
  const BitUsageChart zero = LayoutBitUsage(895, 160, 0b11, {0, 0}, {0.0, PeakOf(-6.02)}, 2);
  EXPECT_EQ(zero.slots[0].levelText, "n/a");
  EXPECT_FALSE(zero.slots[0].level);
  EXPECT_EQ(zero.slots[0].bar, 0);
  // Comes from the -6.02 channel alone; the logarithm of a zero peak is minus infinity and would
  // leave no finite floor.
  EXPECT_EQ(zero.floor, -10);
  // Only zeros, or nothing below full scale: no span, no bars, no grid.
  for (const std::vector<double>& peaks : {std::vector<double>{0.0}, std::vector<double>{1.0}, std::vector<double>{2.0}}) {
    const BitUsageChart t = LayoutBitUsage(895, 160, 0b1, {0}, peaks, 1);
    // With floor and top both 0, the bar formula would divide by a zero span.
    EXPECT_EQ(t.floor, 0);
    EXPECT_TRUE(t.gridX.empty());
    EXPECT_EQ(t.slots[0].bar, 0);
  }
  // A level above full scale draws no bar but still shows its text.
  EXPECT_EQ(LayoutBitUsage(895, 160, 0b1, {0}, {2.0}, 1).slots[0].levelText, "6.021");
}

}  // namespace
}  // namespace plomar
