#include "nelvo/backend/views/frame/top_strip_paint.h"

#include <gtest/gtest.h>

using namespace nelvo::views;

// Above a client width of 388 each slice has its own place; below it the
// marks are 1 wide and share places; below 260 they run leftwards.
TEST(StripTimeRow, SliceWidthAndPlaces) {
  const struct {
    int width, span, sliceWidth, x1, x127, endLabel;
  } cases[] = {
      {1230, 1000, 8, 127, 120 + 127 * 970 / 128, 1105},
      {388, 158, 2, 121, 247, 263},
      {387, 157, 1, 120, 246, 262},
      {300, 70, 1, 120, 159, 175},
      {260, 30, 1, 120, 120, 135},
      {200, -30, 1, 120, 120 + (127 * -60) / 128, 75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const TimeRow row = TimeRowFor(c.width);
    EXPECT_EQ(row.span, c.span);
    EXPECT_EQ(row.sliceWidth, c.sliceWidth);
    EXPECT_EQ(row.sliceX[0], 120);
    EXPECT_EQ(row.sliceX[1], c.x1);
    EXPECT_EQ(row.sliceX[127], c.x127);
    EXPECT_EQ(row.endLabelX, c.endLabel);
  }
  // Below 260 the slices go left of 120: truncation toward zero.
  EXPECT_EQ(TimeRowFor(200).sliceX[127], 61);
  EXPECT_EQ(TimeRowFor(200).sliceX[3], 119);
}

TEST(StripTimeRow, TimeLabels) {
  EXPECT_EQ(TimeLabel({0, 0}), "0.000.000.000");
  EXPECT_EQ(TimeLabel({12345, 678901}), "12.345.678.901");
  EXPECT_EQ(TimeLabel({4294967295u, 999999}), "4294967.295.999.999");
}

TEST(StripOverviewBar, ErrorRowColours) {
  auto one = [](int b) { return b == 3 ? 1.0 : 0.0; };
  const struct {
    int kind;
    Rgb pen, brush;
  } cases[] = {{0, {0, 255, 0}, {255, 255, 255}}, {1, {255, 255, 0}, {255, 255, 0}}, {2, {255, 0, 255}, {255, 0, 255}},
               {3, {255, 0, 0}, {255, 0, 0}},     {6, {255, 0, 0}, {255, 0, 0}},     {7, {255, 0, 0}, {255, 0, 0}}};
  for (const auto& c : cases) {
    const auto row = ErrorRow(c.kind, one);
    for (int b = 0; b < kStripSlices; ++b) {
      if (b != 3) {
        EXPECT_FALSE(row[b].has_value()) << c.kind;
        continue;
      }
      ASSERT_TRUE(row[b].has_value());
      EXPECT_EQ(row[b]->pen, c.pen);
      EXPECT_EQ(row[b]->brush, c.brush);
    }
  }
  EXPECT_FALSE(ErrorRow(9, one)[3].has_value());
}

TEST(StripOverviewBar, BoundaryChangesAlternate) {
  const Rgb blue{160, 160, 255}, red{255, 160, 160};
  const auto none = ErrorRow(8, [](int) { return 0.0; });
  for (const auto& mark : none) EXPECT_EQ(mark->pen, blue);
  const auto row = ErrorRow(8, [](int b) { return b == 10 || b == 20 ? 2.0 : 0.0; });
  EXPECT_EQ(row[9]->brush, blue);
  EXPECT_EQ(row[10]->brush, red);
  EXPECT_EQ(row[19]->brush, red);
  EXPECT_EQ(row[20]->brush, blue);
}

TEST(StripOverviewBar, TriggerMarks) {
  const StripTime start{1, 0}, end{3, 0};  // 1 ms .. 3 ms
  EXPECT_EQ(TriggerMarkX(2e6, start, end, 1000), 500 + 113);
  EXPECT_FALSE(TriggerMarkX(0, start, end, 1000).has_value());
  EXPECT_EQ(TriggerMarkX(0.5e6, start, end, 1000), -250 + 113);  // before the start
  // Start equal to end draws no mark.
  EXPECT_FALSE(TriggerMarkX(1e6, start, start, 1000).has_value());
}

TEST(StripTimeScroll, PercentOfTheTraceEnd) {
  EXPECT_EQ(TimeScrollPosition({1, 500000}, {3, 0}), 50);
  EXPECT_EQ(TimeScrollPosition({0, 0}, {3, 0}), 0);
  EXPECT_FALSE(TimeScrollPosition({1, 0}, {0, 0}).has_value());
}

// The double-click divides by the time row's width: a row of no width
// would divide by zero or jump before the trace.
TEST(StripTimeBar, DoubleClick) {
  const StripTime start{0, 0}, end{1000, 0};  // 1 s
  const int canvas = 1000;                    // the row
  const struct {
    int x, y;
    bool moves;
  } places[] = {{106, 6, true}, {106, 79, true}, {106, 5, false}, {106, 80, false}, {105, 40, false}};
  for (const auto& p : places) {
    EXPECT_EQ(TimeBarClick(p.x, p.y, canvas, start, end).has_value(), p.moves) << p.x << "," << p.y;
  }
  const auto atEnd = TimeBarClick(1105, 40, canvas, start, end);
  ASSERT_TRUE(atEnd.has_value());
  EXPECT_EQ(atEnd->ms, 1000u);
  EXPECT_EQ(atEnd->ns, 0u);
  const auto half = TimeBarClick(605, 40, canvas, StripTime{2, 250}, StripTime{1002, 250});
  ASSERT_TRUE(half.has_value());
  EXPECT_EQ(half->ms, 502u);
  EXPECT_EQ(half->ns, 250u);
  for (int width : {0, -1, -50}) {
    EXPECT_FALSE(TimeBarClick(200, 40, width, start, end).has_value()) << width;
    // Also where the backwards step would still land inside 32 bits.
    EXPECT_FALSE(TimeBarClick(200, 40, width, StripTime{1000, 0}, StripTime{1001, 0}).has_value()) << width;
  }
}
