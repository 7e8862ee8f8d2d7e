#include "plomar/trace/trace_cursors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace plomar {
namespace {

TEST(OverviewStrip, TicksForTheTableDurations) {
  struct Case {
    double duration;
    double step;
    std::string firstLabel, secondLabel, lastLabel, endLabel;
    size_t ticks;
  };
  const Case cases[] = {
      {0.1, 0.01, "0", "10", "", "100", 11},  // the 100 tick sits under the end label
      {2.5, 0.2, "0", "200", "", "2500", 13},  // 2400 would run into the end label
      {1.05, 0.1, "0", "100", "", "1050", 11},  // so would 1000
      {12.7, 2.0, "0", "2000", "", "12700", 7},  // the 12000 tick sits under the end label
      {8.0, 1.0, "0", "1000", "", "8000", 9},  // the 8000 tick sits under the end label
      {0.004, 0.0005, "0", "0.5", "", "4", 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StripTickStep(c.duration), c.step) << c.duration;
    const auto ticks = StripTicks(c.duration, 588);
    ASSERT_EQ(ticks.size(), c.ticks) << c.duration;
    EXPECT_EQ(ticks.front().x, 40);
    EXPECT_EQ(ticks[0].label, c.firstLabel);
    EXPECT_EQ(ticks[1].label, c.secondLabel);
    EXPECT_EQ(ticks.back().label, c.lastLabel) << c.duration;
    EXPECT_EQ(StripEndLabel(c.duration), c.endLabel);
  }
  EXPECT_EQ(StripTicks(0.1, 588).back().x, 568);  // on the end tick
  EXPECT_EQ(StripTickStep(0.12), 0.01);
  EXPECT_EQ(StripTickStep(0.15), 0.02);
  EXPECT_TRUE(StripTicks(0.0, 588).empty());
  EXPECT_FALSE(StripWindow(0.0, 0.01, 0.0, 588).has_value());
}

// Long recordings: steps of 1, 2, 5, 10 ... s, fewer for longer labels; at
// every duration no label within a label's width of the next one or of the
// end label.
TEST(OverviewStrip, LongDurationsKeepTheirLabelsApart) {
  const std::pair<double, double> steps[] = {{7.9, 0.5}, {8.0, 1.0}, {10.0, 1.0}, {10.5, 2.0}, {20.0, 2.0},
                                             {20.1, 5.0}, {62.5, 10.0}, {99.9, 10.0}, {100.0, 20.0},
                                             {150.0, 20.0}, {999.0, 200.0}, {3600.0, 500.0}, {86400.0, 20000.0}};
  for (const auto& [duration, step] : steps) EXPECT_EQ(StripTickStep(duration), step) << duration;
  for (const double duration : {0.004, 0.1, 0.15, 1.05, 1.99, 2.5, 3.3, 3.9, 7.9, 8.0, 9.99, 12.7, 62.5, 86.3, 999.0, 3600.0,
                                86400.0}) {
    for (const int64_t width : {588, 800, 1200}) {
      const auto ticks = StripTicks(duration, width);
      ASSERT_FALSE(ticks.empty());
      // Label i spans [x - 5, x - 5 + digits * 7); the end label starts at
      // width - 25, or as far left as it needs to stay whole.
      int64_t previousEnd = -1000;
      for (const StripTick& t : ticks) {
        if (t.label.empty()) continue;
        const int64_t left = t.x - 5;
        const int64_t w = kStripDigitPx * static_cast<int64_t>(t.label.size());
        EXPECT_GE(left, previousEnd) << duration << " s, " << width << " px: " << t.label;
        previousEnd = left + w + kStripDigitPx;
      }
      const int64_t endLabelX = std::min<int64_t>(
          width - 25, width - 2 - kStripDigitPx * static_cast<int64_t>(StripEndLabel(duration).size()));
      EXPECT_LE(previousEnd, endLabelX) << duration << " s, " << width << " px";
    }
  }
  // 62.5 s: 0 to 50 s labelled, 60 s under the end label "62500".
  const auto ticks = StripTicks(62.5, 588);
  ASSERT_EQ(ticks.size(), 7u);
  EXPECT_EQ(ticks[5].label, "50000");
  EXPECT_EQ(ticks[6].label, "");
  EXPECT_EQ(StripEndLabel(62.5), "62500");
}

TEST(OverviewStrip, WindowBrackets) {
  const auto w = StripWindow(0.01, 0.02, 0.1, 588);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->left, 91);   // 40 + 52.8 - 1
  EXPECT_EQ(w->right, 197); // 40 + 158.4 - 1
  const auto zero = StripWindow(0.05, 0.0, 0.1, 588);
  EXPECT_EQ(zero->left, zero->right);
}

TEST(TraceCursors, ClampsAndReadOuts) {
  EXPECT_EQ(ClampTimeCursor(10, 588), 40);
  EXPECT_EQ(ClampTimeCursor(900, 588), 563);
  EXPECT_EQ(ClampLevelCursor(0, 226), 30);
  EXPECT_EQ(ClampLevelCursor(500, 226), 196);
  EXPECT_DOUBLE_EQ(CursorTime(40, 588, 0.01, 0.002), 10.0);
  EXPECT_DOUBLE_EQ(CursorTime(563, 588, 0.01, 0.002), 12.0);
  EXPECT_DOUBLE_EQ(CursorTime(300, 588, 0.01, 0.0), 10.0);
  EXPECT_EQ(CursorTime(300, 65, 0.01, 0.002), 10.0);  // a plot 0 wide
  EXPECT_EQ(CursorTimeText(10.0), "10.0000");
  EXPECT_EQ(CursorFrame(7, 0.05, 31.25e-6), 8);
  EXPECT_EQ(CursorFrame(7, 0.1, 31.25e-6), 10);
  EXPECT_EQ(CursorFrame(7, 0.1, 0.0), 7);
  EXPECT_EQ(CursorLevelText(30, 226, 1.0), "0.000 dB");
  EXPECT_EQ(CursorLevelText(30, 226, 2.0), "6.021 dB");
  EXPECT_EQ(CursorLevelText(113, 226, 1.0), "-inf dB");  // the middle line
}

TEST(TraceCursors, DifferenceArrowAndTexts) {
  struct Case {
    int64_t apart;
    bool arrow;
    bool texts;
  };
  for (const Case& c : {Case{0, false, false}, Case{50, false, false}, Case{51, true, false}, Case{90, true, false},
                        Case{91, true, true}}) {
    const CursorDifference d = CursorDifferenceOf(100, 100 + c.apart, 588, 0.0, 0.001);
    EXPECT_EQ(d.arrow, c.arrow) << c.apart;
    EXPECT_EQ(!d.time.empty(), c.texts) << c.apart;
    EXPECT_EQ(!d.frequency.empty(), c.texts) << c.apart;
  }
  const CursorDifference d = CursorDifferenceOf(40, 563, 588, 0.0, 0.001);
  EXPECT_EQ(d.time, "1.000 ms");
  EXPECT_EQ(d.frequency, "1.000 KHz");
  const CursorDifference zero = CursorDifferenceOf(40, 563, 588, 0.0, 0.0);
  EXPECT_EQ(zero.time, "0.000 ms");
  EXPECT_EQ(zero.frequency, "");
}

}  // namespace
}  // namespace plomar
