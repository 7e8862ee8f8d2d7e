#include "plomar/trace/stream_plot_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "plomar/trace/spectrum.h"

namespace plomar {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<std::string> Labels(const std::vector<GridLine>& lines) {
  std::vector<std::string> out;
  for (const GridLine& l : lines)
    if (!l.label.empty()) out.push_back(l.label);
  return out;
}

TEST(SpectrumGrid, StepsFollowHeightRateAndWidth) {
  for (const auto& [height, step] : std::vector<std::pair<int64_t, int64_t>>{
           {570, 10}, {571, 5}, {1000, 5}, {1001, 2}, {1800, 2}, {1801, 1}})
    EXPECT_EQ(FFTLevelStep(height), step) << height;
  struct Rate {
    double rate;
    int64_t width;
    double step;
  };
  for (const Rate& r : std::vector<Rate>{{63999, 543, 1000},
                                          {64000, 543, 2000},
                                          {8192000, 543, 200000},
                                          {16383999, 543, 200000},
                                          {16384000, 543, 500000},
                                          {48000, 1600, 1000},
                                          {48000, 1601, 500}})
    EXPECT_EQ(FFTFrequencyStep(r.rate, r.width), r.step) << r.rate << " " << r.width;

  // Every level step labels only the multiples of 10, never -200 or 0.
  const FFTGridLayout fine = LayoutFFTGrid(0, 48000, 543, 1801);
  EXPECT_EQ(fine.levels.size(), 201U);
  const std::vector<std::string> levels = Labels(fine.levels);
  ASSERT_EQ(levels.size(), 19U);
  EXPECT_EQ(levels.front(), "-190");
  EXPECT_EQ(levels.back(), "-10");
  EXPECT_EQ(fine.levels[1].color, 0x606060U);
  EXPECT_EQ(fine.levels[10].color, 0x808080U);
  EXPECT_EQ(fine.levels.back().pos, 0);
}

// Axis labels that would overlap or leave their strip are left out; on an
// even axis every k-th one is kept, so the kept ones stay evenly spaced.
TEST(SpectrumGrid, AxisLabelsThinnedToFitTheirStrip) {
  struct Case {
    const char* what;
    std::vector<LabelSpan> spans;
    int64_t limit, gap;
    bool even;
    std::vector<bool> shown;
  };
  const std::vector<Case> cases = {
      {"room for all", {{0, 10}, {20, 10}, {40, 10}}, 60, 4, true, {true, true, true}},
      {"every second one on an even axis",
       {{10, 18}, {30, 18}, {50, 18}, {70, 18}, {90, 18}},
       120,
       4,
       true,
       {false, true, false, true, false}},
      {"the end label pulled in to the edge clashes",
       {{0, 10}, {20, 10}, {40, 10}, {44, 10}},
       54,
       4,
       true,
       {true, true, true, false}},
      {"uneven axis: each label that clears the last kept",
       {{0, 12}, {10, 12}, {20, 12}, {40, 12}},
       60,
       4,
       false,
       {true, false, true, true}},
      {"outside the strip at either end", {{-2, 10}, {20, 10}, {55, 10}}, 60, 4, false, {false, true, false}},
      {"lines without labels are skipped", {{0, 10}, {5, 0}, {20, 10}}, 60, 4, true, {true, false, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(AxisLabelsShown(c.spans, c.limit, c.gap, c.even), c.shown) << c.what;
}

TEST(SpectrumGrid, LinearAxisEndsAtHalfTheRateAndHalvesItsStepWhenWide) {
  const FFTGridLayout g = LayoutFFTGrid(0, 48000, 543, 255);
  ASSERT_EQ(g.frequencies.size(), 24U);
  EXPECT_EQ(g.frequencies.front().label, "1k");
  EXPECT_EQ(g.frequencies.back().label, "24k");
  EXPECT_EQ(g.frequencies.back().pos, 543);  // one past the last column
  const FFTGridLayout wide = LayoutFFTGrid(0, 48000, 1601, 255);
  ASSERT_EQ(wide.frequencies.size(), 48U);
  EXPECT_EQ(wide.frequencies[0].label, "0.5k");
  EXPECT_EQ(wide.frequencies[0].color, 0x606060U);
  EXPECT_EQ(wide.frequencies[0].labelColor, 0x808080U);
  EXPECT_EQ(wide.frequencies[1].label, "1k");
  EXPECT_EQ(wide.frequencies[1].labelColor, 0xFFFFFFU);
  // Without a rate there are no frequency lines at all.
  EXPECT_TRUE(LayoutFFTGrid(0, 0, 543, 255).frequencies.empty());
  EXPECT_TRUE(LayoutFFTGrid(1, 0, 543, 255).frequencies.empty());
}

TEST(SpectrumGrid, LogAxisLabelsTenHertzToTwentyKilohertzAt48k) {
  const FFTGridLayout g = LayoutFFTGrid(1, 48000, 543, 255);
  EXPECT_EQ(Labels(g.frequencies),
            (std::vector<std::string>{"10", "20", "30", "50", "70", "100", "200", "300", "500", "700", "1k", "2k", "3k",
                                      "5k", "7k", "10k", "20k"}));
  ASSERT_EQ(g.frequencies.size(), 29U);  // 9 + 9 + 9 + 2
  EXPECT_EQ(g.frequencies.front().pos, 0);
  for (const GridLine& l : g.frequencies) EXPECT_EQ(l.color, 0x808080U);
  // At 20 Hz the axis has no width: no line is placed.
  EXPECT_TRUE(LayoutFFTGrid(1, 20, 543, 255).frequencies.empty());
}

TEST(SpectrumTrace, ColumnsMergeAndPointsWithoutAPlaceAreLeftOut) {
  // Four points on distinct columns: a plain polyline through 0 .. count - 2.
  const std::vector<double> fx = {0.0, 0.1, 0.2, 0.3, 0.4};
  const std::vector<double> lv = {-100, -50, -150, -100, 0};
  EXPECT_EQ(FFTTraceSegments(0, false, fx, lv, 1000.0, 5, 1000.0, 500, 200),
            (std::vector<Segment>{{0, 100, 100, 50}, {100, 50, 200, 150}, {200, 150, 300, 100}}));
  // Two or fewer points draw nothing.
  EXPECT_TRUE(FFTTraceSegments(0, false, fx, lv, 1000.0, 2, 1000.0, 500, 200).empty());
  // Points 1 and 2 share column 0 with point 0: the next column gets the
  // segment and the merged extent.
  const std::vector<double> close = {0.0, 0.0001, 0.0002, 0.3, 0.4};
  EXPECT_EQ(FFTTraceSegments(0, false, close, lv, 1000.0, 5, 1000.0, 500, 200),
            (std::vector<Segment>{{0, 100, 300, 100}, {0, 100, 300, 150}, {300, 150, 300, 50}, {300, 50, 300, 100}}));
  // The log axis has no place for 0 Hz and a silent bin has no level: the
  // line starts again at the next point that has both.
  const std::vector<double> silent = {0.0, 0.1, 0.2, 0.3, 0.4};
  const std::vector<double> gaps = {-100, -50, -kInf, -100, 0};
  EXPECT_EQ(FFTTraceSegments(0, false, silent, gaps, 1000.0, 5, 1000.0, 500, 200),
            (std::vector<Segment>{{0, 100, 100, 50}}));
  const auto log = FFTTraceSegments(1, false, silent, lv, 1000.0, 5, 48000.0, 500, 200);
  ASSERT_FALSE(log.empty());
  const auto bold = FFTTraceSegments(1, true, silent, lv, 1000.0, 5, 48000.0, 500, 200);
  ASSERT_EQ(bold.size(), log.size());
  EXPECT_EQ(bold[0].x1, log[0].x1 - 1);
  EXPECT_EQ(bold[0].y1, log[0].y1 - 1);
  EXPECT_EQ(FFTTraceSegments(0, true, fx, lv, 1000.0, 5, 1000.0, 500, 200),
            FFTTraceSegments(0, false, fx, lv, 1000.0, 5, 1000.0, 500, 200));
}

// Canvas 588 x 300: graph area 543 x 255.
constexpr int64_t kW = 588;
constexpr int64_t kH = 300;

TEST(SpectrumZoom, WheelStepsKeepThePointUnderTheMouseAndTheLimit) {
  SpectrumGeometry capped{3800, 4000, -10, -20};
  EXPECT_FALSE(WheelZoom(capped, 300, 100, -1, kW, kH));
  EXPECT_EQ(capped.gridWidth, 3800);
  EXPECT_EQ(capped.xOffset, -10);
  SpectrumGeometry g{543, 255, 0, 0};
  EXPECT_FALSE(WheelZoom(g, 300, 100, 0, kW, kH));
  ASSERT_TRUE(WheelZoom(g, 300, 100, -1, kW, kH));
  EXPECT_EQ(g.gridWidth, 570);
  EXPECT_EQ(g.gridHeight, 267);
  // The grid column under x = 300 was 269 of 543; it is the same fraction now.
  EXPECT_NEAR(static_cast<double>(300 - 31 - g.xOffset) / 570.0, 269.0 / 543.0, 1.0 / 543.0);
  // Zooming out from just above the graph area snaps back to it.
  ASSERT_TRUE(WheelZoom(g, 300, 100, 1, kW, kH));
  EXPECT_EQ(g.gridWidth, 543);
  EXPECT_EQ(g.gridHeight, 255);
  EXPECT_EQ(g.xOffset, 0);
  EXPECT_EQ(g.yOffset, 0);
}

TEST(SpectrumZoom, RectangleFillsTheGraphAreaWithinTheLimit) {
  // Dragged from (200, 150) back to (100, 100): the region 100 wide and 50
  // high from the press point fills the graph area.
  SpectrumGeometry g{543, 255, 0, 0};
  ASSERT_TRUE(RectangleZoom(g, 200, 150, 100, 100, kW, kH, 543, 255));
  EXPECT_EQ(g.gridWidth, 2948);  // 543 x 5.43
  EXPECT_EQ(g.gridHeight, 1300);  // 255 x 5.1
  EXPECT_EQ(g.xOffset, -917);     // (200 - 31) x 2948 / 543
  EXPECT_EQ(g.yOffset, -678);
  // Twice the limit: both factors divided by 2, about a quarter remains.
  SpectrumGeometry big{1778, 2000, 0, 0};
  ASSERT_TRUE(RectangleZoom(big, 100, 100, 100 + 181, 100 + 85, kW, kH, 1778, 2000));
  EXPECT_NEAR(static_cast<double>(big.gridWidth * big.gridHeight), 8.0e6, 2.0e4);
  // Larger than the graph area zooms out; the offset rule then puts it at 0.
  SpectrumGeometry out{543, 255, 0, 0};
  ASSERT_TRUE(RectangleZoom(out, 31, 17, 31 + 1086, 17 + 510, kW, kH, 543, 255));
  EXPECT_EQ(out.gridWidth, 271);
  ApplyOffsetRule(out, kW, kH, 271, 127);
  EXPECT_EQ(out.xOffset, 0);
  // A drag along one axis only has no zoom factor and changes nothing.
  SpectrumGeometry flat{543, 255, -3, -4};
  EXPECT_FALSE(RectangleZoom(flat, 100, 100, 200, 100, kW, kH, 543, 255));
  EXPECT_FALSE(RectangleZoom(flat, 100, 100, 100, 200, kW, kH, 543, 255));
  EXPECT_EQ(flat.gridWidth, 543);
  EXPECT_EQ(flat.xOffset, -3);
}

TEST(SpectrumZoom, OffsetsStayBetweenTheFarEdgeAndZero) {
  SpectrumGeometry g{1000, 500, 50, -900};
  ApplyOffsetRule(g, kW, kH, 1000, 500);
  EXPECT_EQ(g.xOffset, 0);
  EXPECT_EQ(g.yOffset, 255 - 500);
  g.xOffset = -2000;
  ApplyOffsetRule(g, kW, kH, 1000, 500);
  EXPECT_EQ(g.xOffset, 543 - 1000);
}

TEST(SpectrumReadOuts, AxisValuesUnderTheMouse) {
  const SpectrumGeometry g{543, 255, 0, 0};
  // Left column of the log axis: 10 Hz; Hz below 1 kHz, kHz above.
  EXPECT_EQ(ReadOutAt(31, 17, kW, kH, g, 543, 255, true, 48000).frequency, "Freq :  10.000 Hz");
  const std::string right = ReadOutAt(kW - 15, 17, kW, kH, g, 543, 255, true, 48000).frequency;
  EXPECT_EQ(right.substr(right.size() - 4), " kHz");
  EXPECT_EQ(ReadOutAt(31, 17, kW, kH, g, 543, 255, true, 48000).level, "Level : .00 dB");
  // Linear: kHz everywhere.
  EXPECT_EQ(ReadOutAt(31 + 10, 17, kW, kH, g, 543, 255, false, 48000).frequency, "Freq :  .442 kHz");
  // The grid's bottom row, reached once panned down.
  const SpectrumGeometry panned{543, 508, 0, -255};
  EXPECT_EQ(ReadOutAt(100, 17 - 255 + 508, kW, kH, panned, 543, 508, false, 48000).level, "Level : -200.00 dB");
  // The margins and axis strips empty both texts.
  for (const auto& [x, y] : std::vector<std::pair<int64_t, int64_t>>{{29, 100}, {kW - 14, 100}, {100, 14}, {100, kH - 29}}) {
    const SpectrumReadOut r = ReadOutAt(x, y, kW, kH, g, 543, 255, true, 48000);
    EXPECT_TRUE(r.frequency.empty() && r.level.empty()) << x << "," << y;
  }
}

TEST(TimeWindowsTest, PanClampsAndPullsTheSpectrumWindowAlong) {
  // 100 ms stream, 4 ms traces inside a 20 ms spectrum window at 10 ms.
  TimeWindows w{0.1, 0.02, 0.004, 0.01, 0.02};
  // A pan of Width - 60 pixels to the right: one window length earlier.
  EXPECT_EQ(PanTraces(w, 528, 588), 0);
  EXPECT_DOUBLE_EQ(w.fTstartTrace, 0.016);
  EXPECT_EQ(PanTraces(w, 0, 588), 0);
  // Past the spectrum window's start: it follows.
  EXPECT_EQ(PanTraces(w, 528 * 2, 588), 1);
  EXPECT_DOUBLE_EQ(w.fTstartFFT, w.fTstartTrace);
  // Past the start of the stream: 0; past its end: duration - span.
  PanTraces(w, 100000, 588);
  EXPECT_EQ(w.fTstartTrace, 0.0);
  EXPECT_EQ(PanTraces(w, -100000, 588), 1);
  EXPECT_DOUBLE_EQ(w.fTstartTrace, 0.096);
  EXPECT_DOUBLE_EQ(w.fTstartFFT, 0.1 - 0.02);
  // A trace window longer than the stream ends with a negative start.
  TimeWindows longer{0.002, 0.0, 0.004, 0.0, 0.008};
  PanTraces(longer, 10, 588);
  EXPECT_DOUBLE_EQ(longer.fTstartTrace, -0.002);
}

TEST(TimeWindowsTest, StripPressesAndSpanChanges) {
  TimeWindows w{0.1, 0.012, 0.004, 0.01, 0.02};
  CentreWindowsAt(w, 40, 588);
  EXPECT_EQ(w.fTstartFFT, 0.0);
  EXPECT_DOUBLE_EQ(w.fTstartTrace, 0.002);  // kept its place inside
  CentreWindowsAt(w, 588 - 20, 588);
  EXPECT_DOUBLE_EQ(w.fTstartFFT, 0.08);
  // A spectrum window longer than the stream: every press ends negative.
  TimeWindows over{0.01, 0.0, 0.004, 0.0, 0.02};
  CentreWindowsAt(over, 300, 588);
  EXPECT_DOUBLE_EQ(over.fTstartFFT, -0.01);
  // A longer span near the end pulls the start back and moves the spectrum
  // window with it.
  TimeWindows end{0.1, 0.095, 0.004, 0.08, 0.02};
  ChangeTraceSpan(end, 0.008);
  EXPECT_DOUBLE_EQ(end.fTstartTrace, 0.092);
  EXPECT_DOUBLE_EQ(end.fTstartFFT, 0.08);
  ChangeTraceSpan(end, 0.016);
  EXPECT_DOUBLE_EQ(end.fTstartTrace, 0.084);
  // A span longer than the stream starts at 0.
  ChangeTraceSpan(end, 0.2);
  EXPECT_EQ(end.fTstartTrace, 0.0);
}

TEST(TimeWindowsTest, SpanRowsAndTheirSelectionForTheFFTSize) {
  struct Case {
    int64_t samples;
    bool pcm;
    uint8_t pdmMode;
    std::string choice;
    double rate;
    int64_t n;
    size_t rows;
    std::string last;
    std::string selected;
  };
  const std::vector<Case> cases = {
      {100000, true, 0, "Auto", 48000, 16384, 11, "256", "4"},
      {100000, true, 0, "1024", 48000, 1024, 7, "16", "4"},
      {8192, true, 0, "Auto", 48000, 8192, 10, "128", "4"},
      {300000, false, 0, "Auto", 3072000, 262144, 11, "64", "0.0625"},
      {300000, false, 1, "Auto", 48000, 16384, 13, "256", "1"},
      {64, true, 0, "Auto", 48000, 64, 3, "1", "1"},
  };
  for (const Case& c : cases) {
    StreamSamples s;
    s.flgPCM = c.pcm ? 1 : 0;
    s.iPdmMode = c.pdmMode;
    s.iNbrOfValidSamples = c.samples;
    const int64_t n = ChosenFFTSize(c.choice, s);
    EXPECT_EQ(n, c.n) << c.samples;
    const std::vector<std::string> rows = TimeSpanRows(FFTWindowDuration(n, c.rate), c.pcm);
    ASSERT_EQ(rows.size(), c.rows) << c.samples;
    EXPECT_EQ(rows.front(), c.pcm ? "0.25" : "0.0625");
    EXPECT_EQ(rows.back(), c.last);
    const int row = TimeSpanSelection(static_cast<int>(rows.size()), c.pcm, c.pdmMode);
    EXPECT_EQ(rows[static_cast<size_t>(row)], c.selected) << c.samples;
  }
  EXPECT_DOUBLE_EQ(FFTWindowDuration(16384, 0.0), 16384 / 48000.0);
  EXPECT_TRUE(TimeSpanRows(0.00025, true).empty());
  EXPECT_EQ(TimeSpanSelection(0, true, 0), -1);
  EXPECT_EQ(TimeSpanSeconds("0.0625"), 0.0000625);
  EXPECT_EQ(TimeSpanSeconds(""), 0.0);
}

TEST(TimeWindowsTest, VerticalZoomStaysWithinItsRange) {
  double z = 1.0;
  for (int i = 0; i < 20; ++i) z = ZoomYIn(z);
  EXPECT_EQ(z, 9.5367431640625e-7);
  EXPECT_EQ(ZoomYIn(z), z);
  EXPECT_EQ(ZoomYOut(1.0), 2.0);
  EXPECT_EQ(ZoomYOut(2.0), 2.0);
}

TEST(TraceCanvasPresses, BandsReachAndTheSecondCursorFirst) {
  // Canvas 588 x 226.
  EXPECT_TRUE(GrabOnTraces(100, 31, 588, 226, false, 0, 0, 0).pan);
  for (const auto& [x, y] : std::vector<std::pair<int64_t, int64_t>>{{100, 30}, {100, 196}, {563, 100}})
    EXPECT_FALSE(GrabOnTraces(x, y, 588, 226, true, 100, 200, 30).pan) << x << "," << y;
  // After the first "Show cursors" both time cursors stand at 40: the second wins.
  const TraceGrab both = GrabOnTraces(42, 10, 588, 226, true, 40, 40, 30);
  EXPECT_FALSE(both.x1);
  EXPECT_TRUE(both.x2);
  EXPECT_TRUE(GrabOnTraces(104, 10, 588, 226, true, 100, 300, 30).x1);
  EXPECT_FALSE(GrabOnTraces(105, 10, 588, 226, true, 100, 300, 30).x1);
  EXPECT_FALSE(GrabOnTraces(100, 30, 588, 226, true, 100, 300, 30).x1);
  EXPECT_TRUE(GrabOnTraces(570, 34, 588, 226, true, 100, 300, 30).y1);
  EXPECT_FALSE(GrabOnTraces(563, 30, 588, 226, true, 100, 300, 30).y1);
  // Hidden cursors: the bands do nothing.
  const TraceGrab hidden = GrabOnTraces(100, 10, 588, 226, false, 100, 300, 30);
  EXPECT_FALSE(hidden.x1 || hidden.x2 || hidden.setXinit);
  EXPECT_FALSE(GrabOnTraces(570, 30, 588, 226, false, 100, 300, 30).y1);
}

}  // namespace
}  // namespace plomar
