/*
 * Drives BuildDataView over small synthetic traces and checks the drawing steps it returns. A test
 * adjusts the trace description, WriteDataTrace puts the files in the folder, and Build reads them
 * through an input that points at the fixture's toolbar and sample store. The build writes to
 * both: it lays out the toolbar's channels and copies samples into the store. The view state also
 * carries over from one build to the next within a test, so the order of builds matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "nelvo/backend/views/data/data_view.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "platform/base.h"
#include "tests/nelvo/backend/views/data_trace.h"
#include "tests/support/temp_base.h"

namespace views = nelvo::views;
using views::DrawStep;

namespace {

// A port's code is device * 15 + port, here 17 and 49.
constexpr int kPortA = 1 * 15 + 2, kPortB = 3 * 15 + 4;

uint32_t Slot(int i) { return views::PackedColour(views::SlotColour(i)); }

class DataView : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = platform::Folder("tmp");
    spec_.ports = {{1, 2, 0b11, 2, 0}, {3, 4, 0b1, 2, 0}};
    // A quarter of full scale, positive on channel 0 and negative on the others, so that the two
    // traces leave their zero lines in opposite directions.
    spec_.value = [](size_t, int c, uint32_t) { return c == 0 ? 0x4000u : 0xC000u; };
    state_.ResetColours();
    toolbar_.channels.Reset(0b11);
    // Position 6 is 2^6 = 64 slots a pixel. A frame has 768 slots here, so it is 12 pixels wide
    // and the 900 pixels right of the labels hold 75 frames.
    toolbar_.SetZoomPosition(6);
  }
  views::DataViewInput Input(int code) {
    views::DataViewInput in;
    in.folder = folder_;
    in.width = 1000;
    in.height = 800;
    in.listAreaHeight = 450;
    in.channel = code;
    in.channelMask = 0b11;
    in.toolbar = &toolbar_;
    in.samples = &samples_;
    in.requestedSamples = 100000;
    for (int i = 0; i < 8; ++i) in.channelColours[size_t(i)] = Slot(i);
    return in;
  }
  views::DataViewOutput Build(const views::DataViewInput& in) { return views::BuildDataView(in, state_, measure_); }
  // y of the sample marks of a colour.
  static std::set<int> MarkYs(const views::Drawing& d, uint32_t colour) {
    std::set<int> ys;
    // An ellipse step stores its top edge, two pixels above the centre. Equal samples fall
    // together in the set, so a constant trace gives one value.
    for (const DrawStep& s : d.steps)
      if (s.kind == DrawStep::kEllipse && s.colour == colour) ys.insert(s.y + 2);
    return ys;
  }

  qvo::test::TempBase base_;
  std::filesystem::path folder_;
  nelvo::test::DataTraceSpec spec_;
  views::DataViewState state_;
  nelvo::DataViewToolbar toolbar_;
  nelvo::ChannelSamples samples_;
  views::FixedMeasurer measure_;
};

TEST_F(DataView, OverviewDrawsOneBarPerActivePort) {
  nelvo::test::WriteDataTrace(folder_, spec_);
  views::DataViewInput in = Input(views::kOverviewCode);
  in.activeChannels = {kPortA, kPortB, 2 * 15 + 7};  // the last never active
  const views::DataViewOutput out = Build(in);
  const views::Drawing& d = out.drawing;
  ASSERT_NE(d.FindText("Dev 1 Port 2"), nullptr);
  ASSERT_NE(d.FindText("Dev 3 Port 4"), nullptr);
  // Adjacent frames merge into one bar per row; the inactive port gets a line.
  EXPECT_EQ(d.Count(DrawStep::kRect, views::Bgr(0, 130, 255)), 1);
  EXPECT_EQ(d.Count(DrawStep::kRect, views::Bgr(160, 160, 0)), 1);
  int lines = 0;
  for (const DrawStep& s : d.steps) lines += s.kind == DrawStep::kRect && s.colour == views::Bgr(50, 230, 100) && s.h == 1;
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(out.firstFrame, 1);
  EXPECT_GT(out.lastFrame, 70);

  in.activeChannels.clear();
  const views::DataViewOutput none = Build(in);
  EXPECT_NE(none.drawing.FindText("No active data streams detected"), nullptr);
}

TEST_F(DataView, TwoChannelsDrawTwoTracesInTheirColours) {
  nelvo::test::WriteDataTrace(folder_, spec_);
  toolbar_.channels.Reset(0);  // chosen while the overview was shown
  const views::DataViewOutput out = Build(Input(kPortA));
  EXPECT_TRUE(out.relaid);
  // The build replaces the empty choice with the channels of the input's mask: the lowest is
  // selected and both are shown.
  EXPECT_EQ(toolbar_.channels.selected, 0);
  EXPECT_TRUE(toolbar_.channels.shown[1]);
  // Two shown channels in 390 pixels: rows of 195, 185 high.
  EXPECT_EQ(out.rowHeight, 185);
  // The rows start 60 pixels down: 60 + 195 / 2 = 157, and the next zero line is one row of 195
  // further down.
  EXPECT_EQ(out.baselines[0], 157);
  EXPECT_EQ(out.baselines[1], 352);
  ASSERT_NE(out.drawing.FindText("Ch 2"), nullptr);
  EXPECT_EQ(out.drawing.FindText("Ch 2")->y, 352 - 13);
  // A quarter of full scale above and below the zero lines.
  EXPECT_EQ(MarkYs(out.drawing, Slot(0)), (std::set<int>{157 - 46}));
  // 0.25 of a 185-pixel row is 46.25, cut to 46; the sign decides the side.
  EXPECT_EQ(MarkYs(out.drawing, Slot(1)), (std::set<int>{352 + 46}));
  EXPECT_GT(out.drawing.Count(DrawStep::kLine, Slot(0)), 50);
  EXPECT_GT(out.drawing.Count(DrawStep::kLine, Slot(1)), 50);
  // The same channel at the same height lays nothing out again.
  EXPECT_FALSE(Build(Input(kPortA)).relaid);
}

TEST_F(DataView, OneGainStepDoublesTheTrace) {
  nelvo::test::WriteDataTrace(folder_, spec_);
  const int d1 = 157 - *MarkYs(Build(Input(kPortA)).drawing, Slot(0)).begin();
  toolbar_.channels.selected = 0;
  ASSERT_TRUE(toolbar_.SetGainPosition(1));
  const int d2 = 157 - *MarkYs(Build(Input(kPortA)).drawing, Slot(0)).begin();
  EXPECT_EQ(d1, 46);
  EXPECT_EQ(d2, 92);
  // Full scale at gain 8192 stays a 64-bit product.
  ASSERT_TRUE(toolbar_.SetGainPosition(13));
  // 0x7FFF is just under half of full scale. At gain 2^13 = 8192 the trace rises about 0.5 * 185 *
  // 8192 = 757,000 pixels, and it is not clipped to the area, so the bound below leaves wide room.
  spec_.value = [](size_t, int, uint32_t) { return 0x7FFFu; };
  nelvo::test::WriteDataTrace(folder_, spec_);
  const int big = *MarkYs(Build(Input(kPortA)).drawing, Slot(0)).begin();
  EXPECT_LT(big, -300000);
}

TEST_F(DataView, OneShownChannelTakesTheMiddleOfTheArea) {
  nelvo::test::WriteDataTrace(folder_, spec_);
  // This build lays out the channels and shows both, so hiding one before it would be undone.
  Build(Input(kPortA));
  toolbar_.channels.shown[1] = false;
  const views::DataViewOutput out = Build(Input(kPortA));
  EXPECT_EQ(out.baselines[0], (450 - 60) / 2 + 60);
  EXPECT_EQ(out.drawing.Count(DrawStep::kEllipse, Slot(1)), 0);
  EXPECT_EQ(out.drawing.FindText("Ch 2"), nullptr);
}

TEST_F(DataView, DenseZoomReadsOnlyTheWidthAndDrawsColumnExtremes) {
  // More than the view can use: it reads 38444 frames at this zoom, so the width ends the reading
  // and not the end of the trace.
  spec_.frames = 40000;
  spec_.value = [](size_t, int, uint32_t f) {
    return uint32_t(int32_t(std::lround(16000 * std::sin(2 * 3.14159265 * 1000.0 * f / 48000.0)))) & 0xFFFF;
  };
  nelvo::test::WriteDataTrace(folder_, spec_);
  // At 32768 slots a pixel, one column covers about 42.7 frames, close to the 48 of a full sine
  // period. Nearly the whole swing, about 90 pixels, falls in one column, which is why strokes
  // over 50 tall are expected.
  toolbar_.SetZoomPosition(15);
  const views::DataViewOutput out = Build(Input(kPortA));
  // Up to the first frame past 900 pixels of 32768 slots each, 768 slots a
  // frame.
  EXPECT_EQ(out.framesRead, (901 * 32768 + 767) / 768 + 1);
  // Strokes per pixel column, not per sample.
  EXPECT_LT(out.drawing.Count(DrawStep::kLine, Slot(0)), 2 * 900 + 10);
  int tall = 0;
  // A line step keeps its end point in w and h, so equal x and w mean a vertical stroke and h - y
  // is its length.
  for (const DrawStep& s : out.drawing.steps)
    tall += s.kind == DrawStep::kLine && s.colour == Slot(0) && s.x == s.w && std::abs(s.h - s.y) > 50;
  EXPECT_GT(tall, 800);
}

TEST_F(DataView, SamplesAreCopiedForThePanelsUpToTheRequest) {
  spec_.frames = 300;
  nelvo::test::WriteDataTrace(folder_, spec_);
  toolbar_.SetZoomPosition(10);
  views::DataViewInput in = Input(kPortA);
  in.requestedSamples = 100;
  const views::DataViewOutput out = Build(in);
  // The sample that passes the request is still kept; then copying stops.
  EXPECT_EQ(out.sampleCount, 101u);
  EXPECT_DOUBLE_EQ(samples_.real(0, 0), 0.25);
  EXPECT_DOUBLE_EQ(samples_.real(0, 100), 0.25);
  EXPECT_DOUBLE_EQ(samples_.real(1, 99), -0.25);
  // Channel 0 comes first in a frame; its sample 101 ends the copying before channel 1 gets its
  // own.
  EXPECT_EQ(samples_.count(1), 100u);
}

// The extraction gives a clock pause's stopping frame no entry: every frame
// after it still shows its own samples, none the next frame's.
TEST_F(DataView, FramesAfterAStoppingFrameShowTheirOwnSamples) {
  spec_.frames = 60;
  spec_.stoppingFrame = 20;
  // Each frame carries its own number times 64, so a shift by one frame shows: the sample after
  // frame 19 must be 21 * 64, not 22 * 64.
  spec_.value = [](size_t, int, uint32_t f) { return f * 64; };
  nelvo::test::WriteDataTrace(folder_, spec_);
  toolbar_.SetZoomPosition(10);
  const views::DataViewOutput out = Build(Input(kPortA));
  std::vector<uint32_t> frames;
  for (uint32_t f = 1; f <= spec_.frames; ++f) {
    if (f != spec_.stoppingFrame) frames.push_back(f);
  }
  ASSERT_EQ(out.sampleCount, frames.size());
  ASSERT_EQ(samples_.count(0), frames.size());
  for (size_t k = 0; k < frames.size(); ++k) {
    EXPECT_DOUBLE_EQ(samples_.real(0, k), frames[k] * 64 / 65536.0) << "frame " << frames[k];
  }
}

TEST_F(DataView, BankConfigAndSspRows) {
  spec_.bankSwitchFrame = 30;
  spec_.sspEvery = 10;
  nelvo::test::WriteDataTrace(folder_, spec_);
  // The three toggles and the register choice add a row of 20 each, so the traces lose 80 pixels
  // and the first zero line moves to (450 - 80 - 60) / 2 / 2 + 140 = 217.
  toolbar_.ToggleRow(nelvo::kRowSsp);
  toolbar_.ToggleRow(nelvo::kRowBank);
  toolbar_.ToggleRow(nelvo::kRowConfig);
  toolbar_.ChooseRegister("Sampling Interval");
  const views::DataViewOutput out = Build(Input(kPortA));
  const views::Drawing& d = out.drawing;
  // Bank 0 black up to the switch, bank 1 white from it on.
  int lastBlack = 0, firstWhite = 1 << 30;
  for (const DrawStep& s : d.steps) {
    if (s.kind != DrawStep::kRect) continue;
    if (s.colour == views::Bgr(0, 0, 0)) lastBlack = std::max(lastBlack, s.x + s.w);
    if (s.colour == views::Bgr(255, 255, 255)) firstWhite = std::min(firstWhite, s.x);
  }
  // Frames count from 1, so 29 of them come before frame 30: 100 + 29 * 12 = 448 is both the end
  // of bank 0 and the start of bank 1.
  EXPECT_EQ(lastBlack, 100 + 29 * 12);
  EXPECT_EQ(firstWhite, 100 + 29 * 12);
  EXPECT_EQ(d.Count(DrawStep::kEllipse, views::Bgr(40, 255, 40)), 1);
  const int frames = int(out.lastFrame);
  EXPECT_EQ(d.Count(DrawStep::kEllipse, views::Bgr(40, 40, 255)), frames / 10);
  ASSERT_NE(d.FindText("Sampling Interval"), nullptr);
  EXPECT_TRUE(d.FindText("Sampling Interval")->alignRight);
  EXPECT_NE(d.FindText("0x0040"), nullptr);
  // Four rows of 20 above the traces.
  EXPECT_EQ(out.baselines[0], (450 - 80 - 60) / 2 / 2 + 80 + 60);
}

TEST_F(DataView, FlowControlledPortsGetHandshakeRows) {
  spec_.ports[0].flowMode = 1;
  nelvo::test::WriteDataTrace(folder_, spec_);
  views::DataViewInput in = Input(kPortA);
  in.flowControlled = true;
  const views::Drawing d = Build(in).drawing;
  EXPECT_NE(d.FindText("RxReady"), nullptr);
  EXPECT_NE(d.FindText("TxReady"), nullptr);
  EXPECT_GT(d.Count(DrawStep::kRect, views::Bgr(100, 100, 200)), 0);
  EXPECT_GT(d.Count(DrawStep::kRect, views::Bgr(100, 200, 100)), 0);
}

TEST_F(DataView, DisabledUserConfigurationOnlySaysSo) {
  nelvo::test::WriteDataTrace(folder_, spec_);
  views::DataViewInput in = Input(views::kUserDataCode);
  const views::DataViewOutput out = Build(in);
  EXPECT_TRUE(out.notEnabled);
  ASSERT_EQ(out.drawing.steps.size(), 1u);
  EXPECT_EQ(out.drawing.steps[0].text, "Data Config is not enabled");
  EXPECT_EQ(out.drawing.steps[0].x, 100);
}

TEST_F(DataView, MissingFilesEndAfterTheLabels) {
  const views::DataViewOutput out = Build(Input(kPortA));
  EXPECT_NE(out.drawing.FindText("Ch 1"), nullptr);
  EXPECT_EQ(out.firstFrame, -1);
  EXPECT_EQ(out.drawing.Count(DrawStep::kEllipse, Slot(0)), 0);
}

TEST(PortRegisterRow, ValuesOfTheChoices) {
  nelvo::RegisterImage img;
  img.bytes[4] = 0x05;
  img.bytes[8] = 0x03, img.bytes[9] = 0x0C;
  nelvo::ChannelDefinition def;
  def.bankBits[2] = 1;
  // Choice 25 shows this as 0x0040, with four hex digits where the other tested choices have two.
  def.interval = 64;
  def.hStart = 2, def.hStop = 5;
  const struct {
    int index;
    const char* text;
  } cases[] = {{0, "0x00"}, {5, "0x05"}, {9, "0x0c"}, {25, "0x0040"}, {29, "0x04"}, {31, "0x00"}};
  for (const auto& c : cases) EXPECT_EQ(views::PortRegisterRowText(c.index, img, def), c.text) << c.index;
}

}  // namespace
