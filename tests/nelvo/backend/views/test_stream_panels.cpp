/*
 * Builds the stream property, frame shape, amplitude and spectrum drawings from hand-made inputs
 * and inspects the draw steps they return. The fixture points the input at its own table of stream
 * records, where SetUp fills record 5 and leaves the rest cleared. A test then changes a record or
 * an input field and builds again to see which steps appear or vanish.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nelvo/backend/views/data/stream_panels.h"

namespace views = nelvo::views;
using views::DrawStep;

namespace {

struct Panels : ::testing::Test {
  void SetUp() override {
    table.fill({});
    // The input holds a pointer, so a later write to table[5] reaches the next build without
    // setting this again.
    in.table = &table;
    in.selected = 5;
    in.rootFrequency = 24576000;
    in.clockGear = 10;
    table[5] = {1, 1, 1, 4, 1, 2, 0, 1};
  }
  std::array<views::StreamPropertyRecord, views::kStreamRecords> table{};
  views::StreamPropertyInput in;
};

const DrawStep* TextAt(const views::Drawing& d, int x, int y) {
  for (const DrawStep& s : d.steps)
    if (s.kind == DrawStep::kText && s.x == x && s.y == y) return &s;
  return nullptr;
}

// Frame cells are told from other rectangles by their 4 x 5 size, so a larger area in the same
// colour does not count.
int CellsOf(const views::Drawing& d, uint32_t colour) {
  int n = 0;
  for (const DrawStep& s : d.steps) n += s.kind == DrawStep::kRect && s.w == 4 && s.h == 5 && s.colour == colour;
  return n;
}

TEST_F(Panels, PropertiesShowRatesOfTheSelectedStream) {
  const views::Drawing d = views::BuildStreamProperties(in);
  ASSERT_NE(TextAt(d, 295, 45), nullptr);
  EXPECT_EQ(TextAt(d, 295, 45)->text, "1536000 Hz");
  EXPECT_EQ(TextAt(d, 295, 75)->text, "1536000 Hz");
  EXPECT_EQ(TextAt(d, 295, 165)->text, "24576000 Hz");
  EXPECT_EQ(TextAt(d, 75, 75)->text, "[Isochronous]");
  EXPECT_EQ(TextAt(d, 295, 120)->text, std::string(" 1 [LPCM audio]") + std::string(10, ' '));
  // No stream chosen, or a record not in use: the labels only.
  in.selected = views::kNoStream;
  EXPECT_EQ(TextAt(views::BuildStreamProperties(in), 125, 45), nullptr);
  // SetUp cleared record 6 and nothing filled it, so it stands for a record not in use.
  in.selected = 6;
  EXPECT_EQ(TextAt(views::BuildStreamProperties(in), 125, 45), nullptr);
}

TEST_F(Panels, ZeroDivisorsDrawNothingOfWhatTheyDivide) {
  // The rates at y 45 and 75 depend on the interval and vanish with it; the text at y 90 does not
  // and stays.
  table[5].interval = 0;
  const views::Drawing d = views::BuildStreamProperties(in);
  EXPECT_NE(TextAt(d, 125, 90), nullptr);
  EXPECT_EQ(TextAt(d, 295, 45), nullptr);
  EXPECT_EQ(TextAt(d, 295, 75), nullptr);
  in.clockGear = 11;  // past the root frequency
  EXPECT_EQ(TextAt(views::BuildStreamProperties(in), 295, 165), nullptr);

  // Frame shape: no control space without a sub-frame length; a stream with
  // a zero interval is skipped.
  in.subframeLength = 0;
  // With a sub-frame length of 8, a control width of 2 takes a quarter of the 16 * 96 = 1536
  // cells, which is 384.
  in.controlWidth = 2;
  const views::Drawing shape = views::BuildFrameShape(in);
  EXPECT_EQ(CellsOf(shape, views::Bgr(100, 255, 100)), 0);
  in.subframeLength = 8;
  EXPECT_EQ(CellsOf(views::BuildFrameShape(in), views::Bgr(100, 255, 100)), 16 * 96 / 4);

  views::SignalViewInput sig;
  sig.width = 600, sig.height = 300, sig.active = true, sig.presenceRate = 0;
  std::vector<int32_t> levels(512, -100);
  sig.levels = levels.data();
  const views::Drawing spectrum = views::BuildSpectrumView(sig);
  for (const DrawStep& s : spectrum.steps) EXPECT_TRUE(s.text.empty() || s.text.back() != 'K') << s.text;
  // A rate of 100 is not zero, yet it has to give as many steps as zero did; the K labels are
  // expected at 48000.
  sig.presenceRate = 100;
  EXPECT_EQ(views::BuildSpectrumView(sig).steps.size(), spectrum.steps.size());
  sig.presenceRate = 48000;
  EXPECT_NE(views::BuildSpectrumView(sig).FindText("0K"), nullptr);
  // A window too small for a plot draws nothing.
  sig.width = 10;
  EXPECT_TRUE(views::BuildAmplitudeView(sig).steps.empty());
  EXPECT_TRUE(views::BuildSpectrumView(sig).steps.empty());
}

TEST_F(Panels, FrameShapeFillsTheSlotsOfActiveStreams) {
  // This colour marks the cells of stream 5: 1536 / 4 = 384 intervals with 2 slots each make 768.
  in.streamColours[5] = views::Bgr(1, 2, 3);
  in.selected = views::kNoStream;
  // Interval 4, offset 1, length 2: slots 1, 2, 5, 6, ...
  EXPECT_EQ(CellsOf(views::BuildFrameShape(in), views::Bgr(1, 2, 3)), 1536 / 4 * 2);
  table[5].active = 0;
  EXPECT_EQ(CellsOf(views::BuildFrameShape(in), views::Bgr(1, 2, 3)), 0);
}

TEST_F(Panels, InactiveStreamLeavesTheAmplitudeGridOnly) {
  views::SignalViewInput sig;
  sig.width = 600, sig.height = 300;
  // The input gets a bare pointer and no length, so the vector has to hold all 512 samples and
  // live until the last build.
  std::vector<double> samples(512, 0.25);
  sig.samples = samples.data();
  const views::Drawing grid = views::BuildAmplitudeView(sig);
  // The samples are set already, but the stream is not active, so the 38 steps are the grid alone.
  EXPECT_EQ(grid.steps.size(), 17u + 21u);
  EXPECT_TRUE(views::BuildSpectrumView(sig).steps.empty());
  sig.active = true;
  sig.colour = views::Bgr(9, 9, 9);
  // The trace has one line for each of the 512 samples; its own colour keeps the grid lines out of
  // the count.
  const views::Drawing trace = views::BuildAmplitudeView(sig);
  EXPECT_EQ(trace.Count(DrawStep::kLine, views::Bgr(9, 9, 9)), 512);
}

}  // namespace
