// The GPI logic view's headless parts: the trace matrix, the cursor time
// texts, the search texts and the search, the canvas geometry and drawing,
// and the signal table edits.
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "plomar/model/module1.h"
#include "plomar/trace/gpi_logic.h"
#include "plomar/trace/gpi_view_model.h"
#include "plomar/trace/trace_model.h"
#include "tests/support/wait.h"

namespace plomar::gpi {
namespace {

// A trace of `frames` frames and one captured device (number 1) whose
// register 0x50 has the given reads and writes ({frame, value}).
struct Capture {
  TraceModel model;
  // Fills a frame between PrepareNext and Publish and spaces the time stamps 1000 apart, so frame
  // 3 carries 3000. With `frames` 0 the loop never runs and the trace stays empty, which the
  // empty-trace tests rely on.
  explicit Capture(int frames, uint8_t gpi = 0) {
    for (int i = 0; i < frames; ++i) {
      FrameContent& f = model.Frames.PrepareNext();
      f.GPI = gpi;
      f.TimeStamp = static_cast<uint64_t>(i) * 1000;
      model.Frames.Publish();
    }
  }
  // Looks the device up by number first, so repeated Reads and Writes for one number land on one
  // device; a new device is appended only when the number is unknown. Devices therefore stand in
  // the order of their first use. Reads and Writes use the returned reference at once, before
  // another device can be added.
  KTRRegister& Register(uint8_t device, uint32_t address) {
    for (Device& d : model.CapturedDevices) {
      if (d.Address == device) return d.CapturedRegister(address);
    }
    Device& d = model.CapturedDevices.emplace_back();
    d.Address = device;
    return d.CapturedRegister(address);
  }
  // Appends to two parallel lists: entry i of the frame list belongs to entry i of the value list,
  // so both must grow together. Entries keep the given order, nothing is sorted.
  void Reads(uint8_t device, uint32_t address, std::vector<std::pair<uint32_t, uint8_t>> reads) {
    KTRRegister& r = Register(device, address);
    for (auto [f, v] : reads) {
      r.CWReadFrame.push_back(f);
      r.CWReadValue.push_back(v);
    }
  }
  void Writes(uint8_t device, uint32_t address, std::vector<std::pair<uint32_t, uint8_t>> writes) {
    KTRRegister& r = Register(device, address);
    for (auto [f, v] : writes) {
      r.CWWriteFrame.push_back(f);
      r.CWWriteValue.push_back(v);
    }
  }
};

// Flattens one matrix row over its frames so that a whole row can be compared with Step in a
// single expectation.
std::vector<int> RowOf(const LogicMatrix& m, int64_t row) {
  std::vector<int> out;
  for (int64_t f = 0; f < m.Frames(); ++f) out.push_back(m.At(f, row));
  return out;
}

// Expected row: `before` up to frame `from` - 1, then `after`.
std::vector<int> Step(int frames, int from, int before, int after) {
  std::vector<int> out;
  // With `from` equal to `frames` the second value never appears, so Step(16, 16, 0, 0) is a row
  // of sixteen zeros.
  for (int f = 0; f < frames; ++f) out.push_back(f < from ? before : after);
  return out;
}

TEST(GpiBuildTraces, InputRowsAndByteRow) {
  Capture c(3, 0x45);
  auto m = BuildTraces(c.model, {});
  ASSERT_EQ(m->Frames(), 3);
  ASSERT_EQ(m->Rows(), 8);
  // 0x45 is 0100 0101 in binary, so bits 0, 2 and 6 are set; the list starts at bit 0. Rows 0 to 6
  // carry single bits and row 7 the whole byte.
  const std::vector<int> bits = {1, 0, 1, 0, 0, 0, 1};
  for (int b = 0; b < 7; ++b) EXPECT_EQ(m->At(2, b), bits[static_cast<size_t>(b)]) << b;
  EXPECT_EQ(m->At(0, 7), 0x45);
}

// A signal names a device, a register and a mask. Its row holds 0 until the first access and then
// keeps the value of the latest one. The masked value is shifted down by the position of the
// lowest mask bit: 0x3C & 0x0C is 0x0C, shifted by two gives 3. Bits between mask bits are not
// squeezed out, so 0xFF under mask 0x05 stays 5.
TEST(GpiBuildTraces, RegisterRowsFollowReadsAndWrites) {
  struct Case {
    const char* name;
    std::function<void(Capture&)> fill;
    std::vector<SignalDef> signals;
    // Expected signal rows only: rows[0] is compared with matrix row 8, behind the eight input
    // rows.
    std::vector<std::vector<int>> rows;
  };
  // Must stay a constant with a literal initialiser: the lambdas below use it without capturing
  // it.
  const int n = 16;
  const std::vector<Case> cases = {
      {"read 0x3C mask 0x0C", [](Capture& c) { c.Reads(1, 0x50, {{10, 0x3C}}); }, {{1, 0x50, 0x0C}},
       {Step(n, 10, 0, 3)}},
      {"write 0x01 shows from the next frame", [](Capture& c) { c.Writes(1, 0x50, {{10, 0x01}}); }, {{1, 0x50, 0x01}},
       {Step(n, 11, 0, 1)}},
      {"write 0xAA then read 0x55: the write wins",
       [](Capture& c) {
         // A write shows one frame after its own and a read in its own frame, so the write of
         // frame 9 and the read of frame 10 both claim frame 10. The row must carry 0xAA from
         // there. Mask -1 keeps all eight bits.
         c.Writes(1, 0x50, {{9, 0xAA}});
         c.Reads(1, 0x50, {{10, 0x55}});
       },
       {{1, 0x50, -1}},
       {Step(n, 10, 0, 0xAA)}},
      {"write in the last frame", [](Capture& c) { c.Writes(1, 0x50, {{n - 1, 0x7F}}); }, {{1, 0x50, 0xFF}},
       {Step(n, n, 0, 0)}},
      {"mask 0 and mask above bit 7", [](Capture& c) { c.Reads(1, 0x50, {{2, 0xFF}}); },
       {{1, 0x50, 0}, {1, 0x50, 0x100}},
       {Step(n, n, 0, 0), Step(n, n, 0, 0)}},
      {"device 0x101 is device 1", [](Capture& c) { c.Reads(1, 0x50, {{4, 0x21}}); }, {{0x101, 0x50, 0xFF}},
       {Step(n, 4, 0, 0x21)}},
      {"unknown device and unknown register", [](Capture& c) { c.Reads(1, 0x50, {{4, 0x21}}); },
       {{2, 0x50, 0xFF}, {1, 0x51, 0xFF}},
       {Step(n, n, 0, 0), Step(n, n, 0, 0)}},
      {"nibbles of one register", [](Capture& c) { c.Reads(1, 0x50, {{3, 0xA5}}); },
       {{1, 0x50, 0x0F}, {1, 0x50, 0xF0}},
       {Step(n, 3, 0, 0x5), Step(n, 3, 0, 0xA)}},
      {"separate bits stay in place", [](Capture& c) { c.Reads(1, 0x50, {{3, 0xFF}}); }, {{1, 0x50, 0x05}},
       {Step(n, 3, 0, 5)}},
  };
  for (const Case& k : cases) {
    // A new capture for each case keeps the accesses of one case out of the rows of the next.
    Capture c(n);
    k.fill(c);
    auto m = BuildTraces(c.model, k.signals);
    // Stops the test on a wrong row count, because the loop below would otherwise ask the matrix
    // for rows it does not have.
    ASSERT_EQ(m->Rows(), 8 + static_cast<int64_t>(k.signals.size())) << k.name;
    for (size_t i = 0; i < k.rows.size(); ++i) {
      EXPECT_EQ(RowOf(*m, 8 + static_cast<int64_t>(i)), k.rows[i]) << k.name << " row " << i;
    }
  }
}

// The row count comes from the signal list and not from the frames: 8 input rows plus 2 signals
// make 10 even without a frame.
TEST(GpiBuildTraces, EmptyTraceKeepsTheRowCount) {
  Capture c(0);
  auto m = BuildTraces(c.model, {{1, 2, 3}, {4, 5, 6}});
  EXPECT_EQ(m->Frames(), 0);
  EXPECT_EQ(m->Rows(), 10);
}

TEST(GpiTimeText, Groups) {
  // The last three groups are padded to three digits, so 3000005 reads 0.003.000.005. The leading
  // group is neither padded nor split and simply grows: 1234000000000 starts with 1234.
  const std::vector<std::pair<uint64_t, std::string>> cases = {
      {0, "0.000.000.000 ns"},          {42, "0.000.000.042 ns"},
      {3000005, "0.003.000.005 ns"},    {1234567890, "1.234.567.890 ns"},
      {1234000000000, "1234.000.000.000 ns"}, {3600123456789, "3600.123.456.789 ns"},
  };
  for (const auto& [t, text] : cases) EXPECT_EQ(TimeText(t), text) << t;
}

TEST(GpiTimeText, CursorReadouts) {
  // 130 frames, so that both cursor frames, 20 and 120, exist.
  Capture c(130);
  c.model.Frames[120].TimeStamp = 2500000;
  c.model.Frames[20].TimeStamp = 416660;
  // The differences must not depend on which cursor stands further right. Both orders give 120 -
  // 20 = 100 frames and 2500000 - 416660 = 2083340 ns.
  for (auto [a, b] : {std::pair{120, 20}, std::pair{20, 120}}) {
    CursorTexts t = CursorReadouts(c.model.Frames, a, b);
    EXPECT_EQ(t.frames, "\u25B2Frame: 100");
    EXPECT_EQ(t.time, "\u25B2T=0.002.083.340 ns");
  }
  c.model.Frames[120].TimeStamp = 1234567890;
  // A cursor text shows the frame's own time stamp, not a time relative to the other cursor; with
  // both cursors on one frame only the difference becomes zero.
  EXPECT_EQ(CursorReadouts(c.model.Frames, 120, 120).cursor1, "Frame 120\nT=1.234.567.890 ns");
  EXPECT_EQ(CursorReadouts(c.model.Frames, 120, 120).time, "\u25B2T=0.000.000.000 ns");
}

TEST(GpiTimeText, EmptyTraceShowsNoFrame) {
  Capture c(0);
  // Neither cursor position names a frame here, not even 0, so both texts fall back to dashes
  // instead of reading the frame list.
  CursorTexts t = CursorReadouts(c.model.Frames, 0, -1);
  EXPECT_EQ(t.cursor1, "Frame ---\nT=---");
  EXPECT_EQ(t.cursor2, "Frame ---\nT=---");
  EXPECT_EQ(t.frames, "\u25B2Frame: ---");
}

// Reading a text gives a mask and a value. Plain numbers keep mask 255, and value -1 means that
// the text takes no part in the search. A 0b pattern builds both: a digit sets its mask bit and an
// X clears it, so 0b1X0 gives mask 101 and value 100 in binary.
TEST(GpiSearchText, Reading) {
  struct Case {
    std::string text;
    int mask;
    int value;
  };
  // The odd inputs pin exact results. In a pattern, 2 counts as 1 and the letter a as 0; outer
  // blanks are dropped while an inner one counts as a 0 digit, so "0B 1 1 " is 101 with mask 111.
  // Text 0x0b gives the same entry as a bare 0b, not the number 11. Numbers are cut to 16 bits
  // with all ones read as -1: 65535 gives -1 and 65536 gives 0, while 256 survives unchanged.
  const std::vector<Case> cases = {
      {"", 255, -1},
      {"0b1X0", 0x05, 0x04},
      {"0b", 0, 0},
      {"0b   ", 0, 0},
      {"0bXXXX", 0, 0},
      {"0b12", 3, 3},
      {"0b1a", 3, 2},
      {"0x0b", 0, 0},
      {"0B 1 1 ", 7, 5},
      {"0b1111000011", 0xFF, 0xC3},
      {"5", 255, 5},
      {"0x1F", 255, 31},
      {"-1", 255, -1},
      {"65535", 255, -1},
      {"0xFFFF", 255, -1},
      {"256", 255, 256},
      {"65536", 255, 0},
      {"abc", 255, 0},
  };
  for (const Case& k : cases) {
    SearchEntry e = ReadSearchText(k.text);
    EXPECT_EQ(e.mask, k.mask) << k.text;
    EXPECT_EQ(e.value, k.value) << k.text;
  }
  // Activity depends on the value, not the mask: -1 switches the entry off, whereas a bare 0b with
  // mask 0 is still an active entry.
  EXPECT_FALSE(ReadSearchText("-1").Active());
  EXPECT_TRUE(ReadSearchText("0b").Active());
}

TEST(GpiSearchText, PatternsPastSixtyFourCharactersKeepTheirLastByte) {
  // The last eight characters are seven zeros and an X, so the X clears bit 0 of the mask (0xFE).
  // The 70 leading ones must leave no trace in the value.
  const std::string pattern = "0b" + std::string(70, '1') + "0000000X";
  SearchEntry e = ReadSearchText(pattern);
  EXPECT_EQ(e.mask, 0xFE);
  EXPECT_EQ(e.value, 0);
}

std::vector<uint32_t> Search(const LogicMatrix& m, const std::string& gpi, const std::vector<std::string>& texts,
                             int mode) {
  // Runs the search directly on the calling thread with its own shared state, so the results are
  // complete when SearchPatterns returns and no earlier search can leak into them.
  SearchShared shared;
  shared.mode = mode;
  SearchPatterns(m, SearchEntries(m, gpi, texts), shared);
  return shared.results;
}

TEST(GpiSearch, ModesAndEntries) {
  Capture c(10, 0);
  // The frames are changed before BuildTraces, since the matrix takes its values from them at
  // build time. GPI is 5 in frames 1 to 3 and in 7, which makes two runs.
  for (int f : {1, 2, 3, 7}) c.model.Frames[static_cast<size_t>(f)].GPI = 0x05;
  // The second value is 0x100 & 0xFF, that is 0, so the register holds 5 in frame 5 alone.
  c.Reads(1, 0x50, {{5, 0x05}, {6, 0x100 & 0xFF}});
  auto m = BuildTraces(c.model, {{1, 0x50, 0xFF}});
  // Mode 1 reports only the first frame of a run of matches, here 1 and 7; mode 0 reports each
  // matching frame.
  EXPECT_EQ(Search(*m, "0b1X1", {""}, 1), (std::vector<uint32_t>{1, 7}));
  EXPECT_EQ(Search(*m, "0b1X1", {""}, 0), (std::vector<uint32_t>{1, 2, 3, 7}));
  // Without any active entry all frames match. Mode 1 sees that as one run starting at frame 0,
  // mode 0 lists all ten frames.
  EXPECT_EQ(Search(*m, "", {""}, 1), (std::vector<uint32_t>{0}));
  EXPECT_EQ(Search(*m, "", {""}, 0).size(), 10u);
  EXPECT_EQ(Search(*m, "", {"5"}, 0), (std::vector<uint32_t>{5}));
  // 256 is a valid entry, but a signal row under mask 0xFF cannot hold it, so nothing matches; the
  // value must not be cut down to 0.
  EXPECT_EQ(Search(*m, "", {"256"}, 0), (std::vector<uint32_t>{}));
  // The signal text -1 is inactive, so the GPI entry decides alone.
  EXPECT_EQ(Search(*m, "0x05", {"-1"}, 1), (std::vector<uint32_t>{1, 7}));
}

TEST(GpiSearch, SignalTextsBeyondTheMatrixAreNotRead) {
  // A signal added after the last build has a text but no matrix row.
  Capture c(4);
  auto m = BuildTraces(c.model, {});
  // If the text 7 were applied, it would have to match something; since it has no row it is
  // ignored and all four frames are hits.
  EXPECT_EQ(Search(*m, "", {"7"}, 0).size(), 4u);
  // The one entry left is that of the GPI byte; both signal texts are dropped.
  EXPECT_EQ(SearchEntries(*m, "", {"7", "8"}).size(), 1u);
}

TEST(GpiSearch, EmptyTraceHasNoHit) {
  Capture c(0);
  auto m = BuildTraces(c.model, {});
  // An empty search text normally matches each frame, so this also shows that no hit is made up
  // for a trace without frames.
  EXPECT_TRUE(Search(*m, "", {}, 0).empty());
}

// Starts the worker twice: the first run is stopped at an arbitrary point, the second runs to its
// end. Only the second has a known result.
TEST(GpiSearch, WorkerKeepsItsMatrixAndStopsOnRequest) {
  Capture c(200000, 1);
  auto m = BuildTraces(c.model, {});
  PatternSearch search;
  search.SetMode(0);
  ASSERT_TRUE(search.Start(m, "1", {}));
  m.reset();  // the view's rebuild drops its reference; the worker keeps its own
  search.Stop();
  // Checked right after Stop without waiting, so Stop may return only when the worker has ended.
  EXPECT_FALSE(search.Running());
  // The stop can fall anywhere between the first and the last frame, so only the upper limit of
  // the count is certain.
  EXPECT_LE(search.ResultCount(), 200000u);
  // The matrix is passed as a temporary, which leaves the search as its only holder from here on.
  // That Start succeeds also shows that a stopped search can be started again.
  ASSERT_TRUE(search.Start(BuildTraces(c.model, {}), "1", {}));
  ASSERT_TRUE(qvo::test::WaitUntil([&] { return !search.Running(); })) << "the search never ended";
  EXPECT_EQ(search.ResultCount(), 200000u);
  // The progress value ends on the index of the last frame, one less than the count of 200000.
  EXPECT_EQ(search.Frame(), 199999);
  uint32_t f = 0;
  EXPECT_TRUE(search.Result(5, f));
  EXPECT_EQ(f, 5u);
  // Valid result indices run from 0 to 199999; the count itself is already refused.
  EXPECT_FALSE(search.Result(200000, f));
  // With no signal texts the mask and value tables in Module1 hold just the entry of the GPI text
  // "1".
  ASSERT_EQ(Module1::iGPISearchMask.size(), 1u);
  EXPECT_EQ(Module1::iGPISearchValue[0], 1);
}

// ---- Geometry ----

TEST(GpiGeometry, FramesAndPixels) {
  // The trace area begins at x = 80, where the start frame stands. Zoom is frames per pixel: at
  // 0.5 a frame is two pixels wide, so frame 103 of a view starting at 100 lies at 80 + 3 / 0.5 =
  // 86.
  EXPECT_EQ(FrameX(100, 100, 1.0), 80);
  EXPECT_EQ(FrameX(103, 100, 0.5), 86);
  // The area ends 20 pixels before the right edge: 668 - 20 - 80 leaves 568 pixels, which are 568
  // frames at zoom 1. A shorter trace ends the view at its last frame instead.
  EXPECT_EQ(EndFrame(668, 1.0, 0, 10000), 568);
  EXPECT_EQ(EndFrame(668, 1.0, 0, 100), 100);
  // Positions outside the area are clamped: x = 50 lies left of it and gives the start frame, x =
  // 700 would be frame 720 and gives the end frame 500.
  EXPECT_EQ(FrameAtX(50, 1.0, 100, 668), 100);
  EXPECT_EQ(FrameAtX(700, 1.0, 100, 500), 500);
  EXPECT_EQ(FrameAtX(90, 1.0, 0, 500), 10);
  // The limits of the band are themselves outside: at height 250 it covers y from 31 to 219, and
  // at width 668 its largest x is 642.
  EXPECT_FALSE(InPanBand(100, 30, 668, 250));
  EXPECT_TRUE(InPanBand(100, 31, 668, 250));
  EXPECT_FALSE(InPanBand(100, 220, 668, 250));
  EXPECT_TRUE(InPanBand(100, 219, 668, 250));
  EXPECT_FALSE(InPanBand(643, 100, 668, 250));
  EXPECT_TRUE(InPanBand(642, 100, 668, 250));
  // The movement is cut down to whole frames: 3 pixels at 0.25 are 0.75 and move nothing, 4 pixels
  // move one frame.
  EXPECT_EQ(PanFrames(13, 10, 0.25), 0);
  EXPECT_EQ(PanFrames(14, 10, 0.25), 1);
  EXPECT_EQ(PanFrames(13, 10, 0.5), 1);
  // Half of the visible span is subtracted from the frame and the result is kept between 0 and the
  // largest start: 300 - 50 = 250, while 10 - 50 becomes 0 and 990 - 50 becomes 500.
  EXPECT_EQ(CentredStart(10, 100, 500), 0);
  EXPECT_EQ(CentredStart(990, 100, 500), 500);
  EXPECT_EQ(CentredStart(300, 100, 500), 250);
}

// Zooming doubles or halves the factor. Powers of two are exact in a double, so plain equality is
// enough. Doubling goes on while the factor is not above the frame count: with 1000 frames 512
// still becomes 1024, which then stays.
TEST(GpiGeometry, ZoomStaysBounded) {
  double z = 1.0;
  for (int i = 0; i < 100; ++i) z = ZoomedOut(z, 1000);
  EXPECT_EQ(z, 1024.0);
  for (int i = 0; i < 100; ++i) z = ZoomedIn(z);
  EXPECT_EQ(z, 1.0 / 64);
  // 1024 is not above 1024 frames, so one more step to 2048 is allowed; from there the factor no
  // longer changes.
  EXPECT_EQ(ZoomedOut(1.0, 1024), 2.0);
  EXPECT_EQ(ZoomedOut(1024.0, 1024), 2048.0);
  EXPECT_EQ(ZoomedOut(2048.0, 1024), 2048.0);
}

// ---- Drawing ----

int Width(const std::string& s) { return static_cast<int>(s.size()) * 6; }

size_t Count(const Drawing& d, Shape::Kind kind, Color color) {
  size_t n = 0;
  for (const Shape& s : d.shapes) n += s.kind == kind && s.color == color ? 1 : 0;
  return n;
}

// Returns the first match as a pointer into the drawing, so the drawing must outlive it; null
// means that the text was not drawn.
const Shape* FindText(const Drawing& d, const std::string& text) {
  for (const Shape& s : d.shapes) {
    if (s.kind == Shape::Kind::Text && s.text == text) return &s;
  }
  return nullptr;
}

class GpiDrawing : public ::testing::Test {
 protected:
  // Row colours told apart from each other and from the fixed colours.
  void SetUp() override {
    Module1::ResetGlobals();
    // The index goes into the third colour component, which lets Count pick out the lines of one
    // row by colour alone.
    for (size_t i = 0; i < Module1::ColorSet.size(); ++i) Module1::ColorSet[i] = MakeColor(1, 2, static_cast<uint32_t>(i));
  }
  void TearDown() override { Module1::ResetGlobals(); }
};

TEST_F(GpiDrawing, GridRowsFitAndOverflowMark) {
  ViewPosition v;
  for (int i = 0; i < 4; ++i) AddSignal();
  // The row count is passed separately from the signal table: 11 rows are the 8 input rows and
  // three of the four signals. They just fit into a height of 250.
  Drawing three = DrawLogicGrid(668, 250, v, 1000, 11, Width);
  EXPECT_EQ(Count(three, Shape::Kind::FillPolygon, MakeColor(255, 0, 0)), 0u);
  ASSERT_NE(FindText(three, "Signal 2"), nullptr);
  // Labels end at x = 75: eight characters of 6 pixels are 48 wide, so the text starts at 27.
  EXPECT_EQ(FindText(three, "Signal 2")->xy, (std::vector<int>{75 - 48, 219}));
  Drawing four = DrawLogicGrid(668, 250, v, 1000, 12, Width);
  // The twelfth row no longer fits. A single red polygon marks that, and the label of the missing
  // row must not appear.
  EXPECT_EQ(Count(four, Shape::Kind::FillPolygon, MakeColor(255, 0, 0)), 1u);
  EXPECT_EQ(FindText(four, "Signal 3"), nullptr);
  EXPECT_EQ(four.endFrame, 568);
}

TEST_F(GpiDrawing, FrameLinesOnlyBelowAQuarter) {
  ViewPosition v;
  v.zoom = 0.25;
  // The limit itself draws no frame lines, although a frame is 4 pixels wide there; one zoom step
  // further in they appear.
  EXPECT_EQ(Count(DrawLogicGrid(668, 250, v, 1000, 8, Width), Shape::Kind::Line, MakeColor(112, 112, 112)), 0u);
  v.zoom = 0.125;
  Drawing d = DrawLogicGrid(668, 250, v, 1000, 8, Width);
  // 568 pixels at 0.125 frames each cover 71 frames. Frames 0 to 71 both included need 72 lines.
  EXPECT_EQ(d.endFrame, 71);
  EXPECT_EQ(Count(d, Shape::Kind::Line, MakeColor(112, 112, 112)), 72u);
}

TEST_F(GpiDrawing, EmptyTraceDrawsTheGridAlone) {
  Capture c(0);
  auto m = BuildTraces(c.model, {});
  ViewPosition v;
  v.cursor2 = -1;
  // Last frame -1 stands for a trace without frames. The grid passes it on as its end frame, while
  // the scroll range below stays at 0 and does not turn negative.
  Drawing grid = DrawLogicGrid(668, 250, v, -1, 8, Width);
  EXPECT_EQ(grid.endFrame, -1);
  Drawing traces = DrawLogicTraces(668, 250, v, -1, *m, Width);
  EXPECT_TRUE(traces.shapes.empty());
  EXPECT_EQ(traces.scrollMaximum, 0);
}

TEST_F(GpiDrawing, StaleMatrixIsReadOnlyWhereItHoldsFrames) {
  // The trace grew after the matrix was built: nothing past its frames.
  Capture small(5, 1);
  auto m = BuildTraces(small.model, {});
  ViewPosition v;
  Drawing d = DrawLogicTraces(668, 250, v, 1000, *m, Width);
  EXPECT_FALSE(d.shapes.empty());
  // The start now lies behind all five frames of the matrix, so no row may be read and nothing is
  // drawn at all.
  v.start = 500;
  EXPECT_TRUE(DrawLogicTraces(668, 250, v, 1000, *m, Width).shapes.empty());
}

TEST_F(GpiDrawing, TracesCursorsAndBusTexts) {
  Capture c(100);
  c.Reads(1, 0x50, {{10, 0x3C}, {31, 0x01}});
  c.model.Frames[50].GPI = 2;
  auto m = BuildTraces(c.model, {{1, 0x50, 0xFF}});
  ViewPosition v;
  v.cursor1 = 10;
  v.cursor2 = 99;
  Drawing d = DrawLogicTraces(668, 250, v, 99, *m, Width);
  EXPECT_EQ(d.endFrame, 99);
  // 100 frames fit into the 568 the area can show, so there is nothing to scroll.
  EXPECT_EQ(d.scrollMaximum, 0);
  EXPECT_EQ(Count(d, Shape::Kind::FillPolygon, MakeColor(255, 0, 0)), 1u);
  EXPECT_EQ(Count(d, Shape::Kind::FillOval, MakeColor(160, 160, 255)), 1u);
  // The signal row: runs 0 (10 px, no text), 3C (21 px, text), 01 (to the end).
  ASSERT_NE(FindText(d, "3C"), nullptr);
  // The run starts at x = 80 + 10 = 90 and is 21 pixels wide. The text takes 12, so it is centred
  // with (21 - 12) / 2 = 4 pixels before it.
  EXPECT_EQ(FindText(d, "3C")->xy, (std::vector<int>{94, 179}));
  ASSERT_NE(FindText(d, "01"), nullptr);
  // GPI1 rises at frame 50 and falls at 51: two edges and three levels.
  EXPECT_EQ(Count(d, Shape::Kind::Line, Module1::ColorSet[1]), 5u);
  // One cursor lies before the first frame and the other behind the last, so neither marker may be
  // drawn.
  v.cursor1 = -1;
  v.cursor2 = 200;
  Drawing none = DrawLogicTraces(668, 250, v, 99, *m, Width);
  EXPECT_EQ(Count(none, Shape::Kind::FillPolygon, MakeColor(255, 0, 0)), 0u);
  EXPECT_EQ(Count(none, Shape::Kind::FillOval, MakeColor(160, 160, 255)), 0u);
}

// Fully zoomed out, cursor 2 stands on the last frame: the frame numbers
// over the traces never print over each other, so the end label goes.
TEST_F(GpiDrawing, FrameNumbersOverTheTracesNeverOverlap) {
  Capture c(2000);
  auto m = BuildTraces(c.model, {});
  for (const double zoom : {1.0, 4.0}) {
    ViewPosition v;
    // Doubling from zoom 1 gives room for 568, 1136 and then 2272 frames, so the loop below ends
    // at zoom 4, where frame 1999 is visible.
    v.zoom = zoom;
    while (EndFrame(668, v.zoom, 0, 1999) < 1999) v.zoom = ZoomedOut(v.zoom, 2000);
    v.cursor1 = 0;
    v.cursor2 = 1999;
    Drawing d = DrawLogicTraces(668, 250, v, 1999, *m, Width);
    ASSERT_EQ(d.endFrame, 1999);
    // One number drawn twice at one place (cursor 1 on the first frame) reads as one.
    std::vector<std::pair<int, int>> spans;
    std::vector<std::pair<std::string, int>> seen;
    for (const Shape& s : d.shapes) {
      // Only texts at y = 14 are the frame numbers above the traces; the others may share x ranges
      // with them.
      if (s.kind != Shape::Kind::Text || s.xy[1] != 14) continue;
      if (std::find(seen.begin(), seen.end(), std::pair{s.text, s.xy[0]}) != seen.end()) continue;
      seen.emplace_back(s.text, s.xy[0]);
      spans.emplace_back(s.xy[0], s.xy[0] + Width(s.text));
    }
    // With fewer than two spans the pair loop would compare nothing and the test would pass
    // without a check.
    ASSERT_GE(spans.size(), 2u);
    for (size_t i = 0; i < spans.size(); ++i) {
      for (size_t j = i + 1; j < spans.size(); ++j) {
        // Spans are half open, so a number may start exactly where another ends.
        EXPECT_FALSE(spans[i].first < spans[j].second && spans[j].first < spans[i].second)
            << spans[i].first << ".." << spans[i].second << " and " << spans[j].first << ".." << spans[j].second;
      }
    }
  }
}

TEST_F(GpiDrawing, ZoomedOutRowDrawsOneEdgePerPixelColumn) {
  // Toggles every frame: at 64 frames per pixel each column carries one edge.
  Capture c(64 * 600);
  for (size_t f = 0; f < c.model.Frames.size(); ++f) c.model.Frames[f].GPI = f % 2 ? 1 : 0;
  auto m = BuildTraces(c.model, {});
  ViewPosition v;
  v.zoom = 64;
  // Cursors off, so that no cursor shapes are added to the drawing.
  v.cursor1 = v.cursor2 = -1;
  Drawing d = DrawLogicTraces(668, 250, v, c.model.Frames.LastIndex(), *m, Width);
  std::map<int, int> verticals;  // per column, in GPI0's colour
  for (const Shape& s : d.shapes) {
    // A line holds x1, y1, x2, y2; differing y values make it an edge, not a level.
    if (s.kind == Shape::Kind::Line && s.color == Module1::ColorSet[0] && s.xy[1] != s.xy[3]) ++verticals[s.xy[0]];
  }
  EXPECT_GT(verticals.size(), 500u);
  for (auto [x, n] : verticals) EXPECT_EQ(n, 1) << x;
  // One edge per frame would already exceed this bound with over 36000 lines, so the drawing has
  // to grow with the columns and not with the frames.
  EXPECT_LT(d.shapes.size(), 20000u);
}

TEST_F(GpiDrawing, LongEndFrameNumberMovesLeft) {
  // The header texts need only frame 0 in the matrix.
  Capture c(3);
  auto m = BuildTraces(c.model, {});
  ViewPosition v;
  v.zoom = 2048;
  // Width 700 gives 600 pixels of traces, and 600 * 2048 = 1228800. That is below the last frame,
  // so the end is not cut to it.
  Drawing d = DrawLogicTraces(700, 250, v, 2000000, *m, Width);
  EXPECT_EQ(d.endFrame, 1228800);
  const Shape* t = FindText(d, "1228800");
  ASSERT_NE(t, nullptr);
  // xe = 680, w = 42: moved left by 2w/7 = 12 from the centred 659.
  EXPECT_EQ(t->xy[0], 647);
}

// ---- Signal table ----

class GpiSignals : public ::testing::Test {
 protected:
  // The signal tables are global, so they are reset on both sides of a test; otherwise row numbers
  // would depend on the tests run before.
  void SetUp() override { Module1::ResetGlobals(); }
  void TearDown() override { Module1::ResetGlobals(); }
  std::vector<std::string> Labels() { return Module1::strGPILabel; }
};

TEST_F(GpiSignals, AddRemoveAndMove) {
  for (int i = 0; i < 3; ++i) AddSignal();
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Signal 0", "Signal 1", "Signal 2"}));
  // A new row starts with slave 0, register 0, the full byte mask and no search text.
  EXPECT_EQ(SignalRowTexts(0), (SignalRow{"0", "0x00000000", "0xFF", "Signal 0", ""}));
  RemoveSignal(0);
  AddSignal();
  // The new label takes its number from the current row count, not from the labels in use, so a
  // second "Signal 2" appears. Labels cannot serve as keys.
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Signal 1", "Signal 2", "Signal 2"}));

  Module1::ResetGlobals();
  for (const char* l : {"A", "B", "C", "D"}) {
    AddSignal();
    Module1::strGPILabel.back() = l;
    // Register and search text are derived from the label, so a table that was not moved along
    // with the others shows up at once.
    Module1::iGPIReg.back() = l[0];
    Module1::strGPISearchValue.back() = std::string(l) + "s";
  }
  // The target is the index the row has afterwards: A leaves position 0, B and C move up, and A
  // stands at 2.
  EXPECT_TRUE(MoveSignal(0, 2));
  EXPECT_EQ(Labels(), (std::vector<std::string>{"B", "C", "A", "D"}));
  EXPECT_EQ(Module1::iGPIReg, (std::vector<int64_t>{'B', 'C', 'A', 'D'}));
  EXPECT_EQ(Module1::strGPISearchValue, (std::vector<std::string>{"Bs", "Cs", "As", "Ds"}));
  EXPECT_TRUE(MoveSignal(3, 1));
  EXPECT_EQ(Labels(), (std::vector<std::string>{"B", "D", "C", "A"}));
  EXPECT_FALSE(MoveSignal(-1, 1));  // no dragged row
  EXPECT_TRUE(MoveSignal(0, 4));    // dropped below the last row
  EXPECT_EQ(Labels(), (std::vector<std::string>{"D", "C", "A", "B"}));
  // An index outside the table is ignored, so four rows remain.
  RemoveSignal(9);
  EXPECT_EQ(SignalCount(), 4u);
}

// The returned level tells how much an edit changed: 2 for a new register or mask, 1 for a new
// label, and 0 when nothing changed, the row does not exist, or only the search text was stored.
TEST_F(GpiSignals, CellEdits) {
  AddSignal();
  // A register number of 0 or more waiting here replaces the typed text in the next register edit,
  // which then sets it back to -1. At -1 the typed text counts.
  int64_t pending = -1;
  CellEdit e = EditSignalCell(0, 1, "80", pending);
  EXPECT_EQ(e.level, 2);
  // Text without 0x is read as decimal, so 80 becomes 0x50. Addresses up to 0xFFFF are shown with
  // four digits and larger ones with eight.
  EXPECT_EQ(e.text, "0x0050");
  EXPECT_EQ(Module1::iGPIReg[0], 0x50);
  EXPECT_EQ(EditSignalCell(0, 1, "0x50", pending).level, 0);
  e = EditSignalCell(0, 1, "0x12345", pending);
  EXPECT_EQ(e.text, "0x00012345");
  pending = 0x20;
  e = EditSignalCell(0, 1, "typed", pending);
  EXPECT_EQ(e.text, "0x0020");
  EXPECT_EQ(pending, -1);
  EXPECT_EQ(EditSignalCell(0, 2, "3", pending).level, 2);
  EXPECT_EQ(Module1::iGPIMask[0], 3);
  EXPECT_EQ(SignalRowTexts(0)[2], "0x03");
  EXPECT_EQ(EditSignalCell(0, 3, "Lbl", pending).level, 1);
  EXPECT_EQ(EditSignalCell(0, 3, "Lbl", pending).level, 0);
  // The search text is stored although the level is 0, so callers cannot take 0 to mean that no
  // table was written.
  EXPECT_EQ(EditSignalCell(0, 4, "0b1", pending).level, 0);
  EXPECT_EQ(Module1::strGPISearchValue[0], "0b1");
  EXPECT_EQ(EditSignalCell(5, 1, "1", pending).level, 0);
}

TEST_F(GpiSignals, Menus) {
  Capture c(4);
  c.Reads(7, 0x10050, {{1, 1}});
  c.Reads(7, 0x20, {{1, 1}});
  c.Reads(3, 0x5, {{1, 1}});
  // The menu is sorted by number, not by the order of capture: device 7 was added first.
  EXPECT_EQ(SlaveMenu(c.model), (std::vector<std::string>{"Slave 3", "Slave 7"}));
  int8_t id = 0;
  EXPECT_EQ(RegisterMenu(c.model, "7", id), (std::vector<std::string>{"Register 0x0020", "Register 0x00010050"}));
  // The index is the position in CapturedDevices, not the device number: device 7 stands at 0. An
  // unknown device sets it to -1.
  EXPECT_EQ(id, 0);
  EXPECT_TRUE(RegisterMenu(c.model, "9", id).empty());
  EXPECT_EQ(id, -1);
  AddSignal();
  MenuChoice s = ChooseSlave(0, "Slave 7");
  EXPECT_TRUE(s.changed);
  EXPECT_EQ(s.text, "7");
  EXPECT_EQ(Module1::iGPISlave[0], 7);
  MenuChoice r = ChooseRegister(0, "Register 0x00010050");
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(r.text, "0x00010050");
  // Choosing the value a row already has reports no change.
  EXPECT_FALSE(ChooseRegister(0, "Register 0x00010050").changed);
  // Without a selected row nothing is written; the last check confirms that row 0 still holds
  // slave 7.
  EXPECT_FALSE(ChooseSlave(-1, "Slave 3").changed);
  EXPECT_EQ(Module1::iGPISlave[0], 7);
}

}  // namespace
}  // namespace plomar::gpi
