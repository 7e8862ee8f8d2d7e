/*
 * Checks the arithmetic that turns a client size, a channel mask and slider positions into plot
 * coordinates. SetClientSize comes first, Layout then spreads the channels over that plot, and the
 * slider calls and ScopeTrace build on the result. Offsets are pixels counted down from the top of
 * the plot.
 */
#include "nelvo/backend/views/data/data_panel_state.h"

#include <gtest/gtest.h>

namespace nelvo {
namespace {

TEST(DataPanelState, LayoutFromTheClientSize) {
  DataPanelState s;
  EXPECT_FALSE(s.SetClientSize(0, 500));
  ASSERT_TRUE(s.SetClientSize(2000, 800));
  EXPECT_EQ(s.plotWidth, 1900);
  EXPECT_EQ(s.plotHeight, 752);
  s.Layout(0b110);
  EXPECT_EQ(s.channels.selected, 1);
  EXPECT_EQ(s.offset[0], 47);
  // Eight rows share the plot: 752 / 8 = 94 pixels each, and a zero line sits in the middle of its
  // row, 47 down.
  EXPECT_EQ(s.offset[7], 7 * 94 + 47);
  EXPECT_EQ(s.level[3], kInitialLevel);
  EXPECT_NEAR(s.GainDbfs(), -18.06, 0.01);
  // A small plot is laid out at 272.
  ASSERT_TRUE(s.SetClientSize(300, 100));
  s.Layout(0);
  EXPECT_EQ(s.plotHeight, 272);
  EXPECT_EQ(s.channels.selected, kNoChannel);
}

TEST(DataPanelState, SpanLevelsAndLinkAll) {
  DataPanelState s;
  s.SetClientSize(2000, 800);
  s.Layout(0b111);
  EXPECT_EQ(s.SetSpanPosition(8), 1900u);
  EXPECT_DOUBLE_EQ(s.SamplesPerDivision(), 40.0);
  // Four positions below one sample per pixel double the span four times, hence 16.
  EXPECT_EQ(s.SetSpanPosition(4), 1900u * 16);
  s.channels.Click(0);  // hides channel 0, selects 1
  s.linkAll = true;
  EXPECT_TRUE(s.SetLevel(5));
  EXPECT_EQ(s.level[0], kInitialLevel);
  EXPECT_EQ(s.level[1], 5);
  EXPECT_EQ(s.level[2], 5);
  s.linkAll = false;
  EXPECT_TRUE(s.SetOffset(99));
  EXPECT_EQ(s.offset[1], 99);
  s.channels.ShowNone();
  EXPECT_FALSE(s.SetLevel(1));
  EXPECT_FALSE(s.SetOffset(1));
}

TEST(DataPanelState, ScopeTraceStopsWhereTheSamplesEnd) {
  DataPanelState s;
  s.SetClientSize(2000, 800);
  s.Layout(0b11);
  s.SetSpanPosition(9);  // two pixels per sample: 950 samples fit
  ChannelSamples samples;
  samples.Begin(100000);
  for (int i = 0; i < 3; ++i) samples.Add(0, 0.25 * i);
  for (int i = 0; i < 2000; ++i) samples.Add(1, 0);
  samples.End();
  s.level[0] = 8;  // gain 1: a quarter of full scale is a quarter of the plot
  const std::vector<PlotPoint> t = ScopeTrace(s, samples, 0);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0], (PlotPoint{80, 35 + 47}));
  // A quarter of 752 is 188 pixels, taken upwards from the zero line; the plot itself starts at
  // 80, 35.
  EXPECT_EQ(t[1], (PlotPoint{82, 35 + 47 - 188}));
  EXPECT_EQ(ScopeTrace(s, samples, 1).size(), 950u);
  EXPECT_TRUE(ScopeTrace(s, samples, 2).empty());
}

}  // namespace
}  // namespace nelvo
