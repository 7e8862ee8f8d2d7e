// The VCD trace viewer's logic: time and frame lookups, control-word bit
// names, the trace list, the strip's scale, the handlers' arithmetic and what
// the strip, the name column and the waveform area draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "plomar/model/module1.h"
#include "tests/plomar/trace/vcd_view_fixture.h"

namespace plomar::vcdview {
namespace {

using test::DrawOp;
using test::MakeRecord;
using test::RecordingPainter;
using test::SetStamps;

// ---- Lookups ----

TEST(VcdViewLookup, TimePtrSearchFindsTheLastSampleBeforeTheTime) {
  // A time equal to a stamp belongs to the sample before it, so 10 gives index 0 and 11 gives 1.
  // Results stay between 0 and the last sample but one: with four samples, 31 and 99 both give 2,
  // which leaves a following sample to pair with the result.
  const VcdSlots r = MakeRecord({0, 10, 20, 30});
  const std::vector<std::pair<int64_t, int64_t>> cases = {{-1, 0}, {0, 0},  {1, 0},  {10, 0}, {11, 1},       {20, 1},
                                                          {21, 2}, {30, 2}, {31, 2}, {99, 2}, {1LL << 40, 2}};
  for (const auto& [t, want] : cases) EXPECT_EQ(TimePtrSearch(&r, t), want) << "t " << t;
  // With a single sample there is no last but one, and the answer is 0 on both sides of its stamp.
  const VcdSlots one = MakeRecord({5});
  for (const int64_t t : {-5, 0, 5, 100}) EXPECT_EQ(TimePtrSearch(&one, t), 0);
}

// -1 stands for "no sample" and is kept apart from index 0, which is what a time before the first
// sample gives. Callers have to test for it before indexing.
TEST(VcdViewLookup, TimePtrSearchOnAnEmptyRecordGivesNoSample) {
  const VcdSlots empty = MakeRecord({});
  EXPECT_EQ(TimePtrSearch(&empty, 0), -1);
  EXPECT_EQ(TimePtrSearch(nullptr, 10), -1);
}

TEST(VcdViewLookup, FramePtrSearchFindsTheFrameThatHoldsTheTime) {
  FrameList frames;
  SetStamps(frames, {0, 10, 20, 30});
  // The last frame has no successor to end it, so it is accepted for one more frame spacing: stamp
  // 30 plus 10 makes 40 the last time inside and 41 gives -1.
  const std::vector<std::pair<int64_t, int64_t>> four = {{-1, -1}, {0, 0},  {5, 0},  {9, 0},  {10, 0},
                                                         {11, 1},  {19, 1}, {20, 1}, {21, 2}, {29, 2},
                                                         {30, 2},  {31, 3}, {39, 3}, {40, 3}, {41, -1}};
  for (const auto& [t, want] : four) EXPECT_EQ(FramePtrSearch(frames, t), want) << "t " << t;
  // On an exact stamp the answer depends on which frames the search probes, so it can be the frame
  // that starts there or the one before. Time 10 gives frame 0 in the list of four but frame 1
  // here, while 50 gives 5 and 60 gives 5 as well. Times strictly between two stamps do not vary
  // this way.
  SetStamps(frames, {0, 10, 20, 30, 40, 50, 60, 70});
  const std::vector<std::pair<int64_t, int64_t>> eight = {{0, 0},  {10, 1}, {20, 1}, {30, 2}, {40, 3},  {50, 5},
                                                          {60, 5}, {70, 6}, {75, 7}, {80, 7}, {81, -1}, {55, 5}};
  for (const auto& [t, want] : eight) EXPECT_EQ(FramePtrSearch(frames, t), want) << "t " << t;
}

// A lone frame has no neighbour to give it a length, so even its own stamp, 0, finds nothing.
TEST(VcdViewLookup, FramePtrSearchNeedsTwoFrames) {
  FrameList frames;
  for (const int64_t t : {-1, 0, 5}) EXPECT_EQ(FramePtrSearch(frames, t), -1);
  SetStamps(frames, {0});
  for (const int64_t t : {-1, 0, 5}) EXPECT_EQ(FramePtrSearch(frames, t), -1);
}

TEST(VcdViewLookup, FramePtrSearchEndsOnStampsOutOfOrder) {
  // This order keeps a plain bisection probing the same frames for ever.
  FrameList frames;
  SetStamps(frames, {20, 60, 10, 70});
  // The point is that the call returns at all. -1 comes back although 20 is the stamp of frame 0,
  // so -1 can also mean that the search gave up.
  EXPECT_EQ(FramePtrSearch(frames, 20), -1);
}

// ---- Control-word bit names ----

FrameContent Frame(int code, uint64_t cw) {
  FrameContent f;
  f.iCmd = cw;
  // Command holds nothing until emplace(), so this must come before Code is written.
  f.Command.emplace();
  // Code is set apart from the bits of iCmd. The name lookup goes by Code for the fields and by
  // iCmd for the level, which lets one word be tried under several commands.
  f.Command->Code = static_cast<uint8_t>(code);
  return f;
}

TEST(VcdViewNames, ControlWordRowsNameTheirFieldBits) {
  // Every second bit set from bit 47 down: rows 0, 2, 4 ... read "H".
  uint64_t cw = 0;
  // Row r reads bit 47 - r. Row 4 reads bit 43, which is set here and gives H; row 23 reads bit
  // 24, which is clear and gives L.
  for (int b = 47; b >= 0; b -= 2) cw |= uint64_t{1} << b;
  struct Row {
    int64_t row;
    const char* ping;
    const char* read;
    const char* reserved;
  };
  // For a ping, neighbouring rows can share a name: rows 8 and 9 are both SL11 and differ only in
  // the level letter. For a read the same rows are REGF and REGE. Rows 48 and -1 lie just outside
  // the 48-bit word and have no name.
  const std::vector<Row> rows = {
      {0, "HPREQ", "HPREQ", "HPREQ"},
      {4, "HRSVD", "HDEV3", ""},
      {8, "HSL11", "HREGF", ""},
      {9, "LSL11", "LREGE", ""},
      {23, "LSL4", "LREG0", ""},
      {24, "HSTA7", "HSTA7", "HSTA7"},
      {33, "LSL3", "LDAT7", ""},
      {40, "HSL0", "HDAT0", ""},
      {47, "LACK", "LACK", "LACK"},
      {48, "", "", ""},
      {-1, "", "", ""},
  };
  // Code 5 keeps just the names that do not depend on the command, such as rows 0, 24 and 47; the
  // other rows inside the word come back empty.
  const FrameContent ping = Frame(0, cw), read = Frame(2, cw), write = Frame(3, cw), reserved = Frame(5, cw);
  for (const Row& r : rows) {
    EXPECT_EQ(GetCWBitName(ping, r.row), r.ping) << "row " << r.row;
    EXPECT_EQ(GetCWBitName(read, r.row), r.read) << "row " << r.row;
    // A write shares its field names with a read, so it is checked against the same column.
    EXPECT_EQ(GetCWBitName(write, r.row), r.read) << "row " << r.row;
    EXPECT_EQ(GetCWBitName(reserved, r.row), r.reserved) << "row " << r.row;
  }
  // With a zero word the same row turns from HPREQ to LPREQ: the first letter is the level, not
  // part of the name.
  EXPECT_EQ(GetCWBitName(Frame(0, 0), 0), "LPREQ");
}

// The overload that takes a list checks the frame index itself. An index equal to the size and a
// negative one both give an empty name instead of an access outside the list.
TEST(VcdViewNames, AFrameIndexOutsideTheListNamesNothing) {
  FrameList frames;
  frames.push_back(Frame(2, uint64_t{1} << 47));
  EXPECT_EQ(GetCWBitName(frames, 0, 0), "HPREQ");
  EXPECT_EQ(GetCWBitName(frames, 1, 0), "");
  EXPECT_EQ(GetCWBitName(frames, -1, 0), "");
}

// ---- Trace list ----

class VcdViewTraces : public ::testing::Test {
 protected:
  void SetUp() override {
    // ColorSet is static, so each test fills it anew. Entry 256 stays 0 while entry 0 is 0x100000,
    // which lets the palette test tell a wrap to entry 0 from a read of entry 256.
    Module1::ColorSet.assign(257, 0);
    for (size_t i = 0; i < 256; ++i) Module1::ColorSet[i] = static_cast<Color>(0x100000 + i);
    // Ten wires: w0 is the clock, w1 to w8 are lanes 0 to 7, and w9 is left over as the one other
    // wire. Index 10, the wire count, therefore means "no wire".
    for (int i = 0; i < 10; ++i) source.names.push_back("w" + std::to_string(i));
    source.clock = 0;
    for (size_t n = 0; n < 8; ++n) source.data[n] = static_cast<int64_t>(n + 1);
  }
  TraceSource source;
  TraceList list;
};

TEST_F(VcdViewTraces, LanesFollowTheClockInLaneOrder) {
  source.data[3] = 10;  // "None": the wire count
  BuildTraceList(source, list);
  // The unused lane leaves no hole in the list. Entry 4 is the fourth lane shown, at 138 + 4 * 28
  // = 250, yet its label keeps the real lane number, D4.
  EXPECT_EQ(list.nbrOfSwData, 7);
  ASSERT_EQ(list.order.size(), 8U);
  EXPECT_EQ(list.label[0], "w0 (CLK)");
  EXPECT_EQ(list.pos[4], 250);
  EXPECT_EQ(list.label[4], "w5 (D4)");
  EXPECT_EQ(list.color[4], Module1::ColorSet[4]);
  EXPECT_EQ(list.extraSeparatorY, -1);

  // The second build into the same list must replace the old entries: two positions remain, not
  // ten.
  for (size_t n = 1; n < 8; ++n) source.data[n] = 10;
  BuildTraceList(source, list);
  EXPECT_EQ(list.nbrOfSwData, 1);
  EXPECT_EQ(list.pos, (std::vector<int64_t>{138, 166}));
}

TEST_F(VcdViewTraces, EightLanesWithoutTheOtherWiresFixTheHeight) {
  BuildTraceList(source, list);
  // The clock sits at 138 and the eight lanes follow 28 pixels apart: 138 + 8 * 28 = 362.
  EXPECT_EQ(list.pos.back(), 362);
  EXPECT_EQ(ViewerHeight(60, list.endY), 60 + 415);
  source.drawExtra = true;
  BuildTraceList(source, list);
  EXPECT_EQ(list.order.back(), 9);
  EXPECT_EQ(list.extraTraceID, 9);
  // The next free row would be 362 + 28 = 390. The separator goes 14 pixels above it and the first
  // other wire 10 pixels below it, at 400.
  EXPECT_EQ(list.extraSeparatorY, 390 - 14);
  EXPECT_EQ(list.pos.back(), 400);
}

// The same spacing holds with the clock alone: the next row would be 166, so the separator is at
// 152 and w1 at 176. Other wires carry their plain name, with no role in brackets.
TEST_F(VcdViewTraces, NoLaneAndTheOtherWires) {
  for (auto& d : source.data) d = 10;
  source.drawExtra = true;
  BuildTraceList(source, list);
  EXPECT_EQ(list.nbrOfSwData, 0);
  EXPECT_EQ(list.extraSeparatorY, 152);
  EXPECT_EQ(list.pos[1], 176);
  EXPECT_EQ(list.label[1], "w1");
  EXPECT_EQ(list.order.size(), 10U);
}

TEST_F(VcdViewTraces, EveryWireShownLeavesTheGapAndNoOtherTrace) {
  // Nine names leave no wire without a role. Asking for the other wires still adds the 10 pixel
  // gap to endY, but extraTraceID stays at -1.
  source.names.resize(9);
  source.drawExtra = false;
  BuildTraceList(source, list);
  const int64_t without = list.endY;
  source.drawExtra = true;
  BuildTraceList(source, list);
  EXPECT_EQ(list.endY, without + 10);
  EXPECT_EQ(list.extraTraceID, -1);
  EXPECT_EQ(list.order.size(), 9U);
}

TEST_F(VcdViewTraces, AClockThatIsAlsoLaneZeroShowsOncePerRole) {
  source.data = {0, 10, 10, 10, 10, 10, 10, 10};
  source.drawExtra = true;
  BuildTraceList(source, list);
  EXPECT_EQ(list.order[0], 0);
  EXPECT_EQ(list.order[1], 0);
  EXPECT_EQ(list.label[1], "w0 (D0)");
  // Wire 0 appears once as clock and once as lane 0. The count of two also shows that it is not
  // listed a third time among the other wires.
  EXPECT_EQ(std::count(list.order.begin(), list.order.end(), 0), 2);
  // This is a position in order, not a wire number: entries 0 and 1 are taken by the two roles of
  // wire 0, so wire 1 stands at entry 2.
  EXPECT_EQ(list.extraTraceID, 2);
  // A later build keeps the first value.
  source.data[1] = 1;
  BuildTraceList(source, list);
  EXPECT_EQ(list.extraTraceID, 2);
}

TEST_F(VcdViewTraces, TracesPastThePaletteRepeatItAndKeepTheirWires) {
  source.names.clear();
  for (int i = 0; i < 300; ++i) source.names.push_back("n" + std::to_string(i));
  source.drawExtra = true;
  BuildTraceList(source, list);
  ASSERT_EQ(list.order.size(), 300U);
  // Colours go by position in the list and repeat after 256 entries: 299 - 256 = 43 for the last
  // trace.
  EXPECT_EQ(list.color[256], Module1::ColorSet[0]);
  EXPECT_EQ(list.color[299], Module1::ColorSet[43]);
}

TEST_F(VcdViewTraces, TheNameColumnFitsTheLongestNameAndMarksEveryTraceButTheClock) {
  source.names[7] = "a_much_longer_name";  // not shown below
  for (size_t n = 1; n < 8; ++n) source.data[n] = 10;
  BuildTraceList(source, list);
  RecordingPainter p;
  const int64_t w = NameColumnWidth(p, source.names);
  // The painter counts 7 pixels a character. The longest name has 18 characters, and six more are
  // added, as many as " (CLK)" takes. Hidden wires count too, so the width does not depend on
  // which traces are shown.
  EXPECT_EQ(w, 7 * 24 + 28);
  DrawTraceNames(p, w, 300, list);
  const DrawOp* row = p.Text("Row");
  ASSERT_NE(row, nullptr);
  // Texts are aligned to the right: "Row" is 21 pixels wide and ends 10 before the edge, while the
  // trace names end 18 before it.
  EXPECT_EQ(row->x1, w - 10 - 21);
  EXPECT_EQ(row->y1, 20);
  const DrawOp* clock = p.Text("w0 (CLK)");
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(clock->x1, w - 18 - 56);
  EXPECT_EQ(clock->y1, 138);
  EXPECT_EQ(clock->size, 14);
  const auto triangles = p.Of(DrawOp::kTriangle);
  // Both triangles belong to lane 0, the one trace here besides the clock.
  ASSERT_EQ(triangles.size(), 2U);
  // a = trunc(3 - 16 / 2) = -5; the tip of the right one at (W - 6, y + 2 + a).
  EXPECT_EQ(triangles[0].x1, w - 12);
  EXPECT_EQ(triangles[0].y2, 166 + 2 - 5);
}

// ---- Strip scale ----

TEST(VcdViewStrip, UnitsSwitchAboveTenMilliseconds) {
  // Exactly 10 ms still counts in microseconds; one nanosecond more switches to milliseconds, and
  // n drops the fraction, so 10,000,001 ns gives 10.
  StripScale s = MakeStripScale(10'000'000, 1000);
  EXPECT_EQ(s.unit, "us");
  EXPECT_EQ(s.n, 10000);
  s = MakeStripScale(10'000'001, 1000);
  EXPECT_EQ(s.unit, "ms");
  EXPECT_EQ(s.n, 10);
  EXPECT_EQ(MakeStripScale(1, 816).Divisions(), 5);
  EXPECT_EQ(MakeStripScale(1, 817).Divisions(), 10);
  s = MakeStripScale(1'234'000'000, 1000);
  // A tenth of 1234 is 123.4, which becomes a round step of 120. The axis is the width less 16
  // pixels at each end, 968, so a step takes 968 * 120 / 1234 = 94 pixels.
  EXPECT_EQ(s.StepUnits(), 120);
  EXPECT_EQ(s.StepPixels(), 94);
}

TEST(VcdViewStrip, TheBackgroundShowsTicksAndTheExampleLabels) {
  FrameList none;
  RecordingPainter p;
  DrawScrollBackground(p, 1000, 60, MakeStripScale(1'234'000'000, 1000), none);
  for (const std::string label : {"0", "ms", "120", "1080", "1234"}) EXPECT_NE(p.Text(label), nullptr) << label;
  // The label is centred on its tick at 16 + 94 = 110; half of its 21 pixels puts the start at 99.
  EXPECT_EQ(p.Text("120")->x1, 99);
  // No frame: one fill, the black background.
  EXPECT_EQ(p.Of(DrawOp::kFill).size(), 1U);
}

TEST(VcdViewStrip, AnAxisWithoutLengthShowsOnlyTheAxis) {
  FrameList frames;
  SetStamps(frames, {0, 100, 200});
  struct Case {
    int64_t end, width;
  };
  // 999 ns is zero whole microseconds. Widths of 32 and 20 leave no pixels, or fewer than none,
  // between the two 16 pixel margins.
  for (const Case c : {Case{999, 1000}, Case{0, 1000}, Case{100'000, 32}, Case{100'000, 20}}) {
    const StripScale s = MakeStripScale(c.end, c.width);
    EXPECT_FALSE(s.Usable());
    // Both conversions would divide by zero on such a scale, so they answer 0 instead.
    EXPECT_EQ(s.X(500), 0);
    EXPECT_EQ(s.T(500), 0);
    RecordingPainter p;
    DrawScrollBackground(p, c.width, 60, s, frames);
    // The three frames get no bands here; the single fill is the background. The marker is still
    // drawn.
    EXPECT_EQ(p.Of(DrawOp::kFill).size(), 1U);
    EXPECT_EQ(p.Of(DrawOp::kLine).size(), 3U);
    DrawScrollMarker(p, 60, s, 0, 1000);
    EXPECT_EQ(p.Of(DrawOp::kTranslucent).size(), 1U);
  }
}

TEST(VcdViewStrip, FrameBandsNarrowerThanAPixelAreMerged) {
  FrameList frames;
  std::vector<uint64_t> stamps;
  // The axis is 200 pixels for 1,001,000 ns, about 5000 ns a pixel, so some 100 frames fall on
  // each. Without merging there would be 20,000 fills.
  for (uint64_t i = 0; i < 20000; ++i) stamps.push_back(1000 + i * 50);
  SetStamps(frames, stamps);
  RecordingPainter p;
  const StripScale s = MakeStripScale(1'001'000, 232);
  DrawScrollBackground(p, 232, 60, s, frames);
  const auto fills = p.Of(DrawOp::kFill);
  EXPECT_LE(fills.size(), 232U + 3U);
  EXPECT_EQ(fills[1].color, 0x707070U);
  EXPECT_EQ(fills.back().color, 0x707070U);
  // For a fill, x2 holds the width. A merged band must not come out empty; the background and the
  // two 0x707070 fills are left out of this check.
  for (size_t i = 2; i + 1 < fills.size(); ++i) EXPECT_GT(fills[i].x2, 0);
}

TEST(VcdViewStrip, TheMarkerIsTranslucentCyanAndAtLeastTwoPixelsWide) {
  RecordingPainter p;
  const StripScale s = MakeStripScale(100'000, 1032);
  DrawScrollMarker(p, 60, s, 10'000, 5);
  const auto m = p.Of(DrawOp::kTranslucent);
  ASSERT_EQ(m.size(), 1U);
  EXPECT_EQ(m[0].color, 0x00FFFFU);
  EXPECT_EQ(m[0].text, std::to_string(0x1F));
  EXPECT_EQ(m[0].x1, 16 + 100);
  // At 100 ns a pixel a span of 5 ns would be a twentieth of a pixel wide and vanish, hence the
  // minimum of 2.
  EXPECT_EQ(m[0].x2, 2);
  EXPECT_EQ(m[0].y1, 3);
  EXPECT_EQ(m[0].y2, 32);
}

// ---- Handlers ----

TEST(VcdViewHandlers, TheWheelScalesTheSpanWithinItsLimits) {
  // One step changes the span by a factor of about 1.0905. From 21 a step down would give 19, so
  // it is refused, while 22 may go to 20. The upper limit looks at the span before the step:
  // 1,000,000 stays, but 999,999 may still grow past it.
  const std::vector<std::tuple<int64_t, int, int64_t>> cases = {
      {1000, 1, 1090},           {1000, -1, 917},         {21, -1, 21},   {22, -1, 20}, {23, -1, 21},
      {1'000'000, 1, 1'000'000}, {999'999, 1, 1'090'498}, {1000, 0, 1000}};
  for (const auto& [span, delta, want] : cases) EXPECT_EQ(WheelSpan(span, delta), want) << span << " " << delta;
}

TEST(VcdViewHandlers, TheWheelZoomsAboutThePointer) {
  struct Case {
    int64_t position, span, w, x;
    int delta;
    int64_t end, wantPosition, wantSpan;
  };
  // The time under the pointer keeps its place: at x 250 of 1000 it is 10,250, and a quarter of
  // the new span of 917 before it is about 10,020. The last two cases are clamped: 10,000 - 1,090
  // = 8,910, and 0 when the record is shorter than the span.
  const std::vector<Case> cases = {
      {10'000, 1000, 1000, 250, -1, 1'000'000, 10'020, 917}, {10'000, 1000, 1000, 250, 1, 1'000'000, 9'978, 1090},
      {10'000, 1000, 1000, 0, -1, 1'000'000, 10'000, 917},   {5'000, 1000, 999, 500, 0, 1'000'000, 4'999, 1000},
      {9'500, 1000, 1000, 500, 1, 10'000, 8'910, 1090},      {9'500, 1000, 1000, 500, 1, 500, 0, 1090},
  };
  for (const Case& c : cases) {
    ViewState v;
    v.position = c.position;
    v.span = c.span;
    EXPECT_EQ(TracesWheel(v, c.x, c.delta, c.w, c.end), Redraw::kFull);
    EXPECT_EQ(v.position, c.wantPosition) << c.position << " x " << c.x << " d " << c.delta;
    EXPECT_EQ(v.span, c.wantSpan);
  }
}

TEST(VcdViewHandlers, ADragPansWithThePointer) {
  ViewState v;
  v.position = 10'000;
  TracesDown(v, 100);
  EXPECT_EQ(TracesDrag(v, 150, 1000, 1'000'000), Redraw::kFull);
  EXPECT_EQ(v.position, 9'950);
  // Each drag is measured from the previous pointer position, not from the press, so returning to
  // x 100 restores the start exactly.
  TracesDrag(v, 100, 1000, 1'000'000);
  EXPECT_EQ(v.position, 10'000);
  TracesDrag(v, 50, 1000, 1'000'000);
  EXPECT_EQ(v.position, 10'050);
  EXPECT_EQ(TracesDrag(v, 50, 1000, 1'000'000), Redraw::kNone);
  // One pixel of 3000 is a third of a nanosecond, so position does not change, yet traceXinit
  // still moves on to the new x.
  TracesDrag(v, 51, 3000, 1'000'000);
  EXPECT_EQ(v.position, 10'050);
  EXPECT_EQ(v.traceXinit, 51);
  EXPECT_EQ(TracesUp(v, 51, 3000, false), Redraw::kNone);
  EXPECT_EQ(v.cursor1, -1);
  // Clamped to the record.
  TracesDown(v, 500);
  // 500 pixels to the left would give 10,550; the limit is the record's end less the span, 10,500
  // - 1,000.
  TracesDrag(v, 0, 1000, 10'500);
  EXPECT_EQ(v.position, 9'500);
  v.position = 300;
  // The last x was 0, so this asks for 300 - 1000 = -700 and stops at 0.
  TracesDrag(v, 1000, 1000, 10'500);
  EXPECT_EQ(v.position, 0);
}

TEST(VcdViewHandlers, AClickPlacesACursorAndEscapeClearsThem) {
  ViewState v;
  v.position = 10'000;
  TracesDown(v, 250);
  EXPECT_EQ(TracesUp(v, 250, 1000, false), Redraw::kTraces);
  EXPECT_EQ(v.cursor1, 10'250);
  TracesDown(v, 250);
  // The last argument chooses which cursor is placed.
  TracesUp(v, 250, 1000, true);
  EXPECT_EQ(v.cursor2, 10'250);
  // Away and back: a pan, no cursor.
  v.cursor1 = -1;
  TracesDown(v, 300);
  TracesDrag(v, 320, 1000, 1'000'000);
  TracesDrag(v, 300, 1000, 1'000'000);
  // The pointer is back where it was pressed, so comparing positions cannot tell this from a
  // click. The drag has to leave a flag, which the release then clears.
  EXPECT_EQ(TracesUp(v, 300, 1000, false), Redraw::kNone);
  EXPECT_EQ(v.cursor1, -1);
  EXPECT_EQ(v.flgTraceMove, 0);
  // Moved only vertically: still a click.
  TracesDown(v, 300);
  TracesDrag(v, 300, 1000, 1'000'000);
  TracesUp(v, 300, 1000, false);
  EXPECT_EQ(v.cursor1, 10'300);
  EXPECT_EQ(TracesKey(v, 'a'), Redraw::kNone);
  EXPECT_EQ(v.cursor1, 10'300);
  EXPECT_EQ(TracesKey(v, 27), Redraw::kTraces);
  EXPECT_EQ(v.cursor1, -1);
  EXPECT_EQ(v.cursor2, -1);
  EXPECT_EQ(TracesKey(v, 27), Redraw::kTraces);
}

TEST(VcdViewHandlers, AStripPressSnapsToANearbyFrameStart) {
  FrameList frames;
  SetStamps(frames, {10'000, 30'000});
  const StripScale s = MakeStripScale(100'000, 1032);  // 100 ns a pixel from x 16
  // x 131 is 11,500 ns, 1,500 after the first frame, and snaps to 165 ns before that frame's
  // start. x 136 is 2,000 after it and stays at 12,000. Presses beyond the axis are clamped to 0
  // and to 100,000 less the span of 1,000.
  const std::vector<std::pair<int64_t, int64_t>> cases = {{131, 9'835}, {136, 12'000}, {10, 0}, {1100, 99'000}};
  for (const auto& [x, want] : cases) {
    ViewState v;
    EXPECT_EQ(StripDown(v, s, x, 100'000, frames), StripRedraw::kMarker);
    EXPECT_EQ(v.position, want) << "x " << x;
    EXPECT_EQ(v.flgScrollMove, 1);
  }
  ViewState v;
  StripDown(v, s, 131, 100'000, frames);
  EXPECT_EQ(StripDrag(v, s, 131, 100'000), StripRedraw::kNone);
  // A drag gets no frame list, so it follows the pointer's time without snapping.
  EXPECT_EQ(StripDrag(v, s, 136, 100'000), StripRedraw::kBoth);
  EXPECT_EQ(v.position, 12'000);
  EXPECT_EQ(StripUp(v), StripRedraw::kBoth);
  // The release ended the drag, so later pointer moves are ignored.
  EXPECT_EQ(StripDrag(v, s, 140, 100'000), StripRedraw::kNone);
  StripWheel(v, 1, 100'000);
  EXPECT_EQ(v.span, 1090);
  v.span = 200'000;
  StripWheel(v, 0, 100'000);
  // With a span longer than the record, the strip's wheel leaves the position at 100,000 -
  // 200,000, below zero, whereas TracesWheel stops at 0.
  EXPECT_EQ(v.position, -100'000);
}

TEST(VcdViewHandlers, AFrameSelectionFramesTheFrameWithMargins) {
  FrameList frames;
  ViewState v;
  EXPECT_FALSE(MoveToFrame(v, frames, 0));
  SetStamps(frames, {100, 2000, 3500});
  EXPECT_TRUE(MoveToFrame(v, frames, 1));
  // The frame lasts 3500 - 2000 = 1500 ns and gets 163 ns on each side, which makes the span 1826.
  EXPECT_EQ(v.position, 2000 - 163);
  EXPECT_EQ(v.span, 1500 + 326);
  EXPECT_TRUE(MoveToFrame(v, frames, 2));
  EXPECT_EQ(v.position, 3500 - 163);
  // The last frame has no successor, so it takes the length of the one before it.
  EXPECT_EQ(v.span, 1500 + 326);
  EXPECT_TRUE(MoveToFrame(v, frames, 0));
  // The margin may reach before time 0; the position is not clamped here.
  EXPECT_EQ(v.position, -63);
  EXPECT_FALSE(MoveToFrame(v, frames, 3));
}

// ---- Waveform area ----

TEST(VcdViewWave, FramesOfAMovedWindowGetTheirRoutines) {
  // The window runs from 1837 to 3663. The routine depends on which frame ends fall inside: the
  // end alone, both, the start alone, or neither because the frame covers the window.
  EXPECT_EQ(ChooseFrameCall(900, 2000, 1837, 1826), FrameCall::kInfo2);
  EXPECT_EQ(ChooseFrameCall(2000, 3500, 1837, 1826), FrameCall::kInfo3);
  EXPECT_EQ(ChooseFrameCall(3500, 5000, 1837, 1826), FrameCall::kInfo1);
  EXPECT_EQ(ChooseFrameCall(0, 4000, 1837, 1826), FrameCall::kInfo4);
  // A frame that ends on the left edge shows nothing. Below, a start on that edge counts as
  // outside and an end on the right edge as inside.
  EXPECT_EQ(ChooseFrameCall(0, 1837, 1837, 1826), FrameCall::kNone);
  // Both ends exactly on the window's edges.
  EXPECT_EQ(ChooseFrameCall(1837, 2000, 1837, 1826), FrameCall::kInfo2);
  EXPECT_EQ(ChooseFrameCall(2000, 3663, 1837, 1826), FrameCall::kInfo3);

  FrameList frames;
  SetStamps(frames, {0, 10, 20, 30, 40, 50, 60, 70});
  auto indexes = [&](int64_t p, int64_t s) {
    std::vector<int64_t> out;
    for (const VisibleFrame& f : CollectVisibleFrames(frames, p, s)) out.push_back(f.index);
    return out;
  };
  // The window 55 to 65 touches frames 5 and 6; one neighbour on each side is collected as well,
  // as far as the list has one.
  EXPECT_EQ(indexes(55, 10), (std::vector<int64_t>{4, 5, 6, 7}));
  EXPECT_EQ(indexes(-5, 10), (std::vector<int64_t>{0, 1}));
  EXPECT_EQ(indexes(65, 1000), (std::vector<int64_t>{5, 6, 7}));
  // Past the frames the list holds only the last one.
  EXPECT_EQ(indexes(500, 10), (std::vector<int64_t>{7}));
}

// A clocked record: sample 0 at 0 with the clock low, then one clock edge
// every 10 ns from 100, lane 0 on wire 1 low; frames of 48 x 2 slots.
struct ClockedRecord {
  explicit ClockedRecord(int frameCount = 4) {
    std::vector<uint64_t> times{0}, levels{0};
    // A frame is 96 edges. The 40 spare ones let the clock run on past the end of the last frame.
    const int edges = frameCount * 96 + 40;
    for (int k = 1; k <= edges; ++k) {
      times.push_back(100 + 10 * static_cast<uint64_t>(k - 1));
      levels.push_back(static_cast<uint64_t>(k % 2));
    }
    record = MakeRecord(times, levels);
    std::vector<uint64_t> stamps;
    // 960 ns is 96 edges of 10 ns, so each frame starts exactly on an edge, and a rising one,
    // since 96 is even.
    for (int f = 0; f < frameCount; ++f) stamps.push_back(100 + 960 * static_cast<uint64_t>(f));
    SetStamps(frames, stamps);
    for (size_t f = 0; f < frames.size(); ++f) {
      frames[f].iCmd = uint64_t{1} << 47 | uint64_t{2} << 44;  // PREQ, a read
      frames[f].Command.emplace();
      frames[f].Command->Code = 2;
    }
    traces.order = {0, 1};
    traces.pos = {138, 166};
    traces.color = {0xA6EDA7, 0xFFFF87};
    traces.nbrOfSwData = 1;
  }
  WaveInput Input(int64_t position, int64_t span, int64_t width) const {
    WaveInput in;
    // The input holds bare pointers, so the record, frames and traces must outlive each drawing
    // call made with it.
    in.record = &record;
    in.frames = &frames;
    in.traces = &traces;
    in.view.position = position;
    in.view.span = span;
    in.width = width;
    in.height = 300;
    return in;
  }
  VcdSlots record;
  FrameList frames;
  TraceList traces;
};

const DrawOp* TextAt(const RecordingPainter& p, const std::string& text, int64_t x, int64_t y) {
  for (const DrawOp& op : p.ops) {
    // Digits such as "0" are drawn in many places, so a match needs the exact position as well as
    // the text.
    if (op.kind == DrawOp::kText && op.text == text && op.x1 == x && op.y1 == y) return &op;
  }
  return nullptr;
}

TEST(VcdViewWave, AFrameShowsItsRowsColumnsAndControlWordNames) {
  const ClockedRecord c;
  RecordingPainter p;
  // Frame 1 from 163 before its start: 2 pixels a nanosecond.
  DrawTraceBackground(p, c.Input(1060 - 163, 960 + 326, 2 * (960 + 326)));
  // Row 0, column 0 of frame 1 lies between x 326 and 346.
  const DrawOp* column = TextAt(p, "0", 332, 40);
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->color, 0xE0E0E0U);
  const std::string preq = "PREQ";
  for (size_t j = 0; j < 4; ++j) {
    // The name is written downwards, one letter every 14 pixels. The level letter is not drawn;
    // the colour tells it, bright for a set bit and dim for a clear one.
    const DrawOp* letter = TextAt(p, std::string(1, preq[j]), 332, 52 + 14 * static_cast<int64_t>(j + 1));
    ASSERT_NE(letter, nullptr) << j;
    EXPECT_EQ(letter->color, 0xA0F0A0U);
  }
  // Row 1 carries CMD2, low for a read.
  const DrawOp* cmd = TextAt(p, "C", 372, 66);
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(cmd->color, 0x70A070U);
  // Row 0's band and number (two slots wide), then row 1's in the odd colour.
  bool band0 = false, band1 = false;
  for (const DrawOp& op : p.Of(DrawOp::kFill)) {
    band0 |= op.x1 == 326 && op.y1 == 0 && op.x2 == 40 && op.y2 == 26 && op.color == 0x404050U;
    band1 |= op.x1 == 366 && op.y1 == 0 && op.x2 == 40 && op.color == 0x505070U;
  }
  EXPECT_TRUE(band0);
  EXPECT_TRUE(band1);
  EXPECT_NE(TextAt(p, "0", 342, 20), nullptr);
  // Frame 0 ends in the window: its last slot shows column 1 and its last row
  // 47; frame 2 starts in it at x 2246.
  EXPECT_NE(TextAt(p, "1", 312, 40), nullptr);
  // Row 47 spans x 286 to 326, and the 14 pixel number is centred on 306.
  EXPECT_NE(TextAt(p, "47", 299, 20), nullptr);
  EXPECT_NE(TextAt(p, "0", 2252, 40), nullptr);
  // Frame bands: frame 0 from the left edge, frame 1 in its own colour.
  bool frame0 = false, frame1 = false;
  for (const DrawOp& op : p.Of(DrawOp::kFill)) {
    frame0 |= op.x1 == 0 && op.y1 == 26 && op.x2 == 326 && op.color == 0x305020U;
    frame1 |= op.x1 == 326 && op.y1 == 26 && op.x2 == 1920 && op.color == 0x204020U;
  }
  EXPECT_TRUE(frame0);
  EXPECT_TRUE(frame1);
  // End labels with the frames at both ends.
  EXPECT_NE(p.Text("< 897 ns - frame 0"), nullptr);
  EXPECT_NE(p.Text("2183 ns - frame 2 >"), nullptr);
}

// The waveform input over a record, frames and traces, from time 0.
WaveInput Wave(const VcdSlots& r, const FrameList& frames, const TraceList& traces, int64_t w, int64_t h) {
  WaveInput in;
  in.record = &r;
  in.frames = &frames;
  in.traces = &traces;
  in.width = w;
  in.height = h;
  return in;
}

TEST(VcdViewWave, ClockEdgesFarEnoughApartAreMarkedWithTheLaneBits) {
  // Edges at 100, 111 (11 px after: not marked) and 123 (12 px after).
  std::vector<uint64_t> times{0, 100, 111, 123, 200};
  std::vector<uint64_t> levels{0b00, 0b11, 0b10, 0b01, 0b01};
  const VcdSlots r = MakeRecord(times, levels);
  TraceList traces;
  traces.order = {0, 1};
  traces.pos = {138, 166};
  traces.color = {0x111111, 0x222222};
  FrameList frames;
  WaveInput in = Wave(r, frames, traces, 1000, 300);
  // 1000 ns over 1000 pixels makes pixels and nanoseconds the same number.
  in.view.span = 1000;
  RecordingPainter p;
  DrawTraceBackground(p, in);
  std::vector<int64_t> marks;
  for (const DrawOp& op : p.Of(DrawOp::kLine)) {
    if (op.color == 0x606060U) marks.push_back(op.x1);
  }
  EXPECT_EQ(marks, (std::vector<int64_t>{100, 123}));
  // Lane 0 rose at 100 ("1"); at 123 it fell since the unmarked edge at 111.
  EXPECT_NE(TextAt(p, "1", 96, 166), nullptr);
  // The digit shows a change since the previous clock edge, not the level: the lane is low at 123,
  // but it was high at 111, so "1" is drawn.
  EXPECT_NE(TextAt(p, "1", 119, 166), nullptr);
  EXPECT_EQ(p.Text("0"), nullptr);
}

TEST(VcdViewWave, CursorsAndTheirDifference) {
  const ClockedRecord c;
  WaveInput in = c.Input(0, 1000, 1000);
  in.view.cursor1 = 1000;
  in.view.cursor2 = 250;
  RecordingPainter p;
  DrawTraceBackground(p, in);
  const DrawOp* one = p.Text("1000 ns");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->color, 0xFFA0A0U);
  EXPECT_EQ(one->x1, 950);  // shifted left to end a pixel before the edge
  const DrawOp* two = p.Text("250 ns");
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->color, 0x00FFFFU);
  EXPECT_EQ(two->x1, 250 - 21);
  EXPECT_EQ(two->y1, 300 - 24);
  const DrawOp* delta = p.Text("Delta T: 750 ns");
  ASSERT_NE(delta, nullptr);
  EXPECT_EQ(delta->y1, 300 - 4);
  EXPECT_EQ(delta->color, 0xFFFFC0U);
  bool thick = false;
  // The thick line is 3 pixels wide, and for a cursor at 250 it is recorded at x 249.
  for (const DrawOp& op : p.Of(DrawOp::kLine)) thick |= op.pen == 3 && op.x1 == 249 && op.y1 == 118 && op.y2 == 260;
  EXPECT_TRUE(thick);
  // A cursor past the window is not drawn; the difference still is.
  in.view.cursor1 = 1001;
  RecordingPainter q;
  DrawTraceBackground(q, in);
  EXPECT_EQ(q.Text("1001 ns"), nullptr);
  // The difference comes from the cursor times, 1001 - 250, and does not depend on what is
  // visible.
  EXPECT_NE(q.Text("Delta T: 751 ns"), nullptr);
}

TEST(VcdViewWave, AnEmptyRecordLeavesTheWaveformAreaEmpty) {
  const VcdSlots empty = MakeRecord({});
  FrameList frames;
  TraceList traces;
  traces.order = {0};
  traces.pos = {138};
  traces.color = {0xFFFFFF};
  WaveInput in = Wave(empty, frames, traces, 500, 200);
  in.view.cursor1 = 10;
  in.view.cursor2 = 30;
  RecordingPainter p;
  DrawTraceBackground(p, in);
  EXPECT_NE(p.Text("Delta T: 20 ns"), nullptr);
  EXPECT_NE(p.Text("< 0 ns"), nullptr);
  EXPECT_NE(p.Text("1000 ns >"), nullptr);
  // White is the colour given to the one trace, so no line in it means that no waveform was drawn.
  for (const DrawOp& op : p.Of(DrawOp::kLine)) EXPECT_NE(op.color, 0xFFFFFFU);
}

TEST(VcdViewWave, StepLinesDrawAtMostOneStepPerPixelColumn) {
  // 40 wires toggling at every one of 20,000 samples over 500 pixels.
  std::vector<uint64_t> times, levels;
  for (uint64_t n = 0; n < 20000; ++n) {
    times.push_back(n * 5);
    levels.push_back(n % 2 == 0 ? 0 : (uint64_t{1} << 40) - 1);
  }
  const VcdSlots r = MakeRecord(times, levels);
  TraceList traces;
  for (int64_t i = 0; i < 40; ++i) {
    traces.order.push_back(i);
    traces.pos.push_back(138 + 28 * i);
    // Each trace has its own colour, by which its lines are counted below.
    traces.color.push_back(static_cast<Color>(0x010000 * (i + 1)));
  }
  traces.nbrOfSwData = 0;
  FrameList frames;
  WaveInput in = Wave(r, frames, traces, 500, 1300);
  in.view.position = 1000;
  in.view.span = 50'000;
  RecordingPainter p;
  DrawTraceBackground(p, in);
  std::map<Color, size_t> perTrace;
  for (const DrawOp& op : p.Of(DrawOp::kLine)) ++perTrace[op.color];
  // The window holds 10,000 samples, 20 to a pixel column. Two lines a column, one level and one
  // upright, allow 1000 for each trace, plus 4 for the ends.
  for (int64_t i = 0; i < 40; ++i) EXPECT_LE(perTrace[static_cast<Color>(0x010000 * (i + 1))], 2U * 500 + 4) << i;
}

TEST(VcdViewWave, WiresPastThirtyTwoAreDrawnFromTheirOwnLevels) {
  // Wire 35 rises at 500, wire 70 (the second word) at 700.
  const VcdSlots r = MakeRecord({0, 500, 700}, {0, 0, uint64_t{1} << 35, 0, uint64_t{1} << 35, uint64_t{1} << 6}, 2);
  TraceList traces;
  traces.order = {0, 35, 70};
  traces.pos = {138, 176, 204};
  traces.color = {0x010101, 0x353535, 0x707070};
  traces.nbrOfSwData = 0;
  FrameList frames;
  WaveInput in = Wave(r, frames, traces, 1000, 300);
  RecordingPainter p;
  DrawTraceBackground(p, in);
  auto rises = [&](Color c, int64_t x, int64_t pos) {
    for (const DrawOp& op : p.Of(DrawOp::kLine)) {
      // High is drawn 16 pixels above the trace's position and low 6 below it. min and max accept
      // the upright line drawn in either direction.
      if (op.color == c && op.x1 == x && op.x2 == x && std::min(op.y1, op.y2) == pos - 16 &&
          std::max(op.y1, op.y2) == pos + 6) {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(rises(0x353535, 500, 176));
  EXPECT_TRUE(rises(0x707070, 700, 204));
  // Wire 0 stays low throughout, so a rise found here would mean that it was drawn from another
  // wire's bit.
  EXPECT_FALSE(rises(0x010101, 500, 138));
}

}  // namespace
}  // namespace plomar::vcdview
