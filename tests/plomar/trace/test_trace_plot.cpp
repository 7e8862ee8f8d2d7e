/*
 * Checks the geometry of the trace plot: level and time lines with their labels, frame numbers,
 * and the sample range and pixels of a window. The functions are called as plain calculations with
 * literal sizes and no canvas. Most tests use a canvas of 465 by 300, so the expected pixels of
 * the lines and of the sample mapping can be compared.
 */
#include "plomar/trace/trace_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace plomar {
namespace {

TEST(TracePlot, LevelLinesAndLabelsOfAThreeHundredPixelCanvas) {
  EXPECT_EQ(TraceHalfHeight(300), 120);
  std::vector<int64_t> ys;
  for (const LevelLine& l : TraceLevelLines(300, 1.0)) ys.push_back(l.y);
  // The pairs lie around the middle, 150, with the lower line first. At -3 dB the offset is about
  // 84.9, and 234.9 and 65.1 are cut to 234 and 65.
  EXPECT_EQ(ys, (std::vector<int64_t>{270, 30, 234, 65, 210, 90, 180, 120}));
  struct Case {
    double zoom;
    std::vector<std::string> labels;
  };
  // Each doubling of the zoom adds about 6.02 dB to a label while the line stays put, so 20
  // halvings give -120.4, shown as -120dB.
  const Case cases[] = {
      {1.0, {"0dB", "-3dB", "-6dB", "-12dB"}},
      {2.0, {"6dB", "3dB", "0dB", "-6dB"}},
      {std::ldexp(1.0, -20), {"-120dB", "-123dB", "-126dB", "-132dB"}},
  };
  for (const Case& c : cases) {
    const auto lines = TraceLevelLines(300, c.zoom);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(lines[2 * i].label, c.labels[i]) << c.zoom;
      EXPECT_EQ(lines[2 * i + 1].label, c.labels[i]) << c.zoom;
    }
  }
}

TEST(TracePlot, TimeLinesOfAOneMillisecondWindow) {
  // The window covers 400 pixels from x = 40, so 0.2 ms falls on 40 + 80 = 120.
  const auto lines = TraceTimeLines(0.0, 0.001, 465);
  std::vector<int64_t> majors;
  std::vector<std::string> labels;
  int minors = 0;
  for (const TimeLine& l : lines) {
    EXPECT_GT(l.x, 40);
    EXPECT_LT(l.x, 440);
    if (l.major) {
      majors.push_back(l.x);
      labels.push_back(l.label);
    } else {
      ++minors;
      EXPECT_EQ(l.label, "");
    }
  }
  EXPECT_EQ(majors, (std::vector<int64_t>{120, 200, 280, 360}));
  EXPECT_EQ(labels, (std::vector<std::string>{"0.2", "0.4", "0.6", "0.8"}));
  EXPECT_EQ(minors, 15);  // every 0.05 ms, less the majors and the two edges
}

TEST(TracePlot, StepsByTimeSpan) {
  struct Case {
    double span, minor, major;
  };
  // The last two spans are not in the step table and fall back to 0.0002 and 0.001.
  const Case cases[] = {{0.00025, 0.000025, 0.0001}, {0.0005, 0.000025, 0.0001}, {0.001, 0.00005, 0.0002},
                        {0.002, 0.0001, 0.0005},     {0.004, 0.0002, 0.001},     {0.008, 0.0005, 0.002},
                        {0.016, 0.001, 0.005},       {0.032, 0.002, 0.01},       {0.0000625, 0.0002, 0.001},
                        {0.064, 0.0002, 0.001}};
  for (const Case& c : cases) {
    EXPECT_EQ(TraceTimeSteps(c.span).minor, c.minor) << c.span;
    EXPECT_EQ(TraceTimeSteps(c.span).major, c.major) << c.span;
  }
  EXPECT_LE(TraceTimeLines(0.0, 0.0000625, 465).size(), 1u);
  EXPECT_LE(TraceTimeLines(0.0, 0.000125, 465).size(), 1u);
  // No span yet: no lines and nothing divided by zero.
  EXPECT_TRUE(TraceTimeLines(0.0, 0.0, 465).empty());
}

TEST(TracePlot, FrameNumbersAndTheBlockAtTheLeftEdge) {
  // 0.001 / 0.0005 skips two frames, and the window holds four more.
  const FrameSpan f = TraceFrameSpan(100, 0.001, 0.002, 0.0005);
  EXPECT_EQ(f.first, 102);
  EXPECT_EQ(f.last, 106);
  const FrameSpan none = TraceFrameSpan(7, 0.001, 0.002, 0.0);
  EXPECT_EQ(none.first, 7);
  EXPECT_EQ(none.last, 7);
  EXPECT_EQ(ShowBlockID(48.0, 0.01), 480);
}

TEST(TracePlot, WindowSamplesAndTheirPixels) {
  struct Case {
    double start, duration, freq;
    int64_t valid;
    int64_t first, last;
  };
  const Case cases[] = {
      {0.0, 0.001, 48000.0, 1000, 0, 48},
      {0.01, 0.001, 48000.0, 1000, 480, 528},
      {0.0, 0.001, 48000.0, 20, 0, 19},          // the last valid sample
      {0.0, 0.001, 0.5, 1000, 0, 48},            // a rate below 1 is 48 kHz
      {0.0, 0.001, 48000.0, 0, 0, -1},           // no samples
      {0.0, 0.0, 48000.0, 1000, 0, -1},          // no span yet
      {1.0, 0.001, 48000.0, 1000, 1000, 999},    // after the end: nothing
  };
  for (const Case& c : cases) {
    const TraceMapping m = MapTraceWindow(c.start, c.duration, c.freq, c.valid, 465, 300, 1.0);
    EXPECT_EQ(m.first, c.first) << c.start << " " << c.valid;
    EXPECT_EQ(m.last, c.last) << c.start << " " << c.valid;
  }
  // X counts from the edge of the plot area, without the 40 pixels of the time lines. Y is 120 -
  // 240 * value, and values that are not finite land far off the canvas.
  const TraceMapping m = MapTraceWindow(0.0, 0.001, 48000.0, 1000, 465, 300, 1.0);
  EXPECT_EQ(m.X(0), 0);
  EXPECT_EQ(m.X(48), 400);
  EXPECT_EQ(m.Y(0.5), 0);
  EXPECT_EQ(m.Y(-0.5), 240);
  EXPECT_EQ(m.Y(0.0), 120);
  EXPECT_GT(m.Y(NAN), 100000);
  EXPECT_LT(m.Y(INFINITY), -100000);
}

}  // namespace
}  // namespace plomar
