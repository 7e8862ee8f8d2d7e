// The frame view's logic: the ownership map, the SSP frames that stream
// patterns count from, the slot values and their colours, the frame labels,
// the device lamps, the control-word field names, the hover step, scrolling
// and the owners menu.
#include <gtest/gtest.h>

#include <random>

#include "plomar/model/module1.h"
#include "plomar/trace/frame_view.h"
#include "tests/plomar/trace/control_words.h"
#include "tests/plomar/trace/frame_view_fixture.h"

namespace plomar {
namespace {

using test::AddDevice;
using test::AddFrames;
using test::Cell;
using test::MakeStream;
using test::SlotCode;

// Indexes the SSP frames afresh for each call, so a test may change frames between calls. Besides
// the returned paints, BuildOwnership fills iBitUsage, iBitOwner and iShowMask in the model, which
// is why some tests call this and drop the result.
std::vector<SlotPaint> Build(TraceModel& m, uint32_t frame) {
  SspIndex ssp;
  ssp.Rebuild(m.Frames);
  return BuildOwnership(m, frame, ssp);
}

TEST(FrameGeometry, PitchFromWidth) {
  // The pairs fit (width - 76) / 16 in integer division: 350 gives 274 / 16 = 17, 91 leaves 15 and
  // gives 0, and 92 leaves 16 and gives 1. A width below the margins gives 0, not a negative
  // pitch.
  for (auto [width, pitch] : {std::pair{350, 17}, {1000, 57}, {1076, 62}, {300, 14}, {70, 0}, {91, 0}, {92, 1}}) {
    EXPECT_EQ(FrameColumnPitch(width), pitch) << width;
  }
  // 48 rows of 17 pixels make 816, and the remaining 20 are margin.
  EXPECT_EQ(FramePictureHeight(48), 836);
  EXPECT_EQ(EdgeColor(0xFFFFFF), 0xD4C4C4u);
  EXPECT_EQ(EdgeColor(0x0C0D0E), MakeColor(10, 10, 10));
}

TEST(FrameGeometry, GridColours) {
  for (int row = 0; row < 50; ++row) {
    // These are the rows that the name tables below call Static Sync (24 to 31), PHY Sync (32) and
    // Dynamic Sync (41 to 44). The control word takes rows 0 to 47 of column 0 on lane 0 only, so
    // the same column on lane 3 is free.
    const bool sync = (row >= 24 && row <= 32) || (row >= 41 && row <= 44);
    const Color want = row >= 48 ? frame_colors::kFree : sync ? frame_colors::kControlSync : frame_colors::kControl;
    EXPECT_EQ(GridSlotColor(row, 0, 0, false), want) << row;
    EXPECT_EQ(GridSlotColor(row, 0, 3, false), frame_colors::kFree) << row;
    EXPECT_EQ(GridSlotColor(row, 1, 0, true), frame_colors::kFreeHighlighted) << row;
  }
}

TEST(Ownership, OwnerCodeAndOverlaps) {
  // The code packs stream, port and device as stream << 8 | port << 4 | device. Device and port
  // keep their low four bits only, so 0x15 and 0x13 become 5 and 3.
  EXPECT_EQ(OwnerCode(5, 3, 2), 0x0235);
  EXPECT_EQ(OwnerCode(0x15, 0x13, 1), 0x0135);
  TraceModel m;
  AddFrames(m, 1, 48, 4);
  // Nine streams of three devices share slot (10, 2); stream 4 also owns (11, 3).
  std::vector<Stream> a, b, c;
  for (int i = 0; i < 3; ++i) a.push_back(MakeStream(48, 4, {{{10, 2, SlotCode(0)}}}, 0x101010 * (i + 1)));
  for (int i = 0; i < 3; ++i) b.push_back(MakeStream(48, 4, {{{10, 2, SlotCode(0)}, {11, 3, SlotCode(1)}}}, 0x40));
  for (int i = 0; i < 3; ++i) c.push_back(MakeStream(48, 4, {{{10, 2, SlotCode(0)}}}, 0x80));
  AddDevice(m, 1, 2, a);
  AddDevice(m, 6, 7, b);
  AddDevice(m, 9, 4, c);
  const auto paints = Build(m, 0);
  // The count stops at 7 while the owner list has eight usable entries. The eighth owner, 0x149,
  // goes to entry 7, and the ninth, 0x249, overwrites it because the count no longer moves. That
  // is why 0x149 is missing from the list below.
  EXPECT_EQ(m.iBitUsage[10][2], 7);
  const std::vector<uint16_t> owners = {0x021, 0x121, 0x221, 0x076, 0x176, 0x276, 0x049, 0x249};
  std::vector<uint16_t> entries = owners;
  entries.push_back(0);  // the spare entry
  EXPECT_EQ(m.iBitOwner[10][2], entries);
  EXPECT_EQ(m.iBitUsage[11][3], 3);
  EXPECT_EQ(m.iBitUsage[0][0], 0);
  // Painting is not capped like the count: nine paints for slot (10, 2) and three for (11, 3), one
  // from each stream of the second device. Only the first paint of a slot is free of the overlap
  // mark.
  ASSERT_EQ(paints.size(), 12u);
  EXPECT_FALSE(paints[0].overlap);
  EXPECT_TRUE(paints[1].overlap);
  EXPECT_EQ(paints[0].fill, 0x101010u);
  EXPECT_EQ(paints[0].edge, EdgeColor(0x101010));
}

TEST(Ownership, StreamsThatAreNotDrawn) {
  TraceModel m;
  AddFrames(m, 12);
  const std::vector<std::vector<Cell>> one = {{{3, 1, SlotCode(0, 0, 0, test::kRunFirst | test::kRunLast)}}};
  // Each stream but the ranged one fails a different condition: not enabled, on lane 1 while lane
  // 0 is selected, an end frame of 0, or a pattern of no frames. The ranged one is there from its
  // start frame 5 up to, but not including, its end frame 10.
  Stream disabled = MakeStream(48, 2, one, 1), otherLane = MakeStream(48, 2, one, 2, 0, 100, 1),
         open = MakeStream(48, 2, one, 3, 0, 0), ranged = MakeStream(48, 2, one, 4, 5, 10),
         unmapped = MakeStream(48, 2, one, 5);
  disabled.Enable = 0;
  unmapped.iNbrOfFrames = 0;
  AddDevice(m, 1, 1, {disabled, otherLane, open, ranged, unmapped});
  const struct {
    uint32_t frame;
    size_t painted;
  } cases[] = {{4, 0}, {5, 1}, {9, 1}, {10, 0}};
  for (const auto& c : cases) {
    const auto paints = Build(m, c.frame);
    EXPECT_EQ(paints.size(), c.painted) << c.frame;
    EXPECT_EQ(m.iBitUsage[3][1], c.painted) << c.frame;
    if (!paints.empty()) {
      EXPECT_TRUE(paints[0].first && paints[0].last);
      // The stream number in the code is the position in the device's list, counting streams that
      // are not drawn, so the fourth stream is 3.
      EXPECT_EQ(m.iBitOwner[3][1][0], OwnerCode(1, 1, 3));
    }
  }
}

TEST(Ownership, LargerStreamShapesAreClippedToTheFrame) {
  TraceModel m;
  AddFrames(m, 1, 48, 2);
  // Laid out for 64 x 8: its slots below row 47 and right of column 1 are not in the frame.
  Stream big = MakeStream(64, 8, {{{2, 1, SlotCode(0)}, {2, 5, SlotCode(0)}, {60, 0, SlotCode(0)}, {63, 7, SlotCode(0)}}},
                          0x123456);
  // A map shorter than its declared pattern reads only what it holds.
  Stream shortMap = MakeStream(48, 2, {{}}, 0x654321);
  // Entries run row by row, so the fourth one, index 3 in a map two columns wide, is slot (1, 1).
  // The declared pattern would need 96 entries.
  shortMap.iFrameBits = FrameImage({0, 0, 0, SlotCode(0)});
  AddDevice(m, 2, 1, {big, shortMap});
  const auto paints = Build(m, 0);
  ASSERT_EQ(paints.size(), 2u);
  EXPECT_EQ(paints[0].row, 2);
  EXPECT_EQ(paints[0].column, 1);
  // The arrays have one row and one column more than the frame: 49 x 3 for 48 x 2. With no frame
  // the size is 0 x 0, which still leaves the one extra row checked at the end.
  ASSERT_EQ(m.iBitUsage.size(), 49u);
  ASSERT_EQ(m.iBitUsage[0].size(), 3u);
  EXPECT_EQ(m.iBitUsage[2][1], 1);
  EXPECT_EQ(m.iBitUsage[1][1], 1);
  // A frame outside the trace leaves empty arrays.
  EXPECT_TRUE(Build(m, 7).empty());
  EXPECT_EQ(m.iBitUsage.size(), 1u);
}

TEST(Ownership, PatternCountsFromTheDevicesSSP) {
  TraceModel m;
  AddFrames(m, 110);
  m.Frames[104].SSP = 1 << 5;
  m.Frames[102].SSP = 1 << 4;  // another device's SSP does not count
  // Pattern frame p uses row p.
  Stream s = MakeStream(48, 2, {{{0, 1, SlotCode(0)}}, {{1, 1, SlotCode(0)}}, {{2, 1, SlotCode(0)}}}, 0x00FF00, 100);
  AddDevice(m, 5, 1, {s});
  // The device's address selects the SSP bit. Up to frame 103 the count runs from the stream's
  // start at 100, so 103 is (103 - 100) % 3 = 0. Frame 104 carries the SSP of device 5 and starts
  // again at 0, where plain counting would give 1.
  const std::pair<uint32_t, int64_t> phases[] = {{100, 0}, {101, 1}, {102, 2}, {103, 0}, {104, 0},
                                                 {105, 1}, {106, 2}, {107, 0}};
  for (auto [frame, row] : phases) {
    const auto paints = Build(m, frame);
    ASSERT_EQ(paints.size(), 1u) << frame;
    EXPECT_EQ(paints[0].row, row) << frame;
  }
}

// The frame after a WRITE of SCP_Ctrl with the clock-stop bit: when it is
// the stopping frame a clock pause inserts (all zero), it shows no stream and
// the pattern runs on past it; a frame of the script there is walked as any.
TEST(Ownership, TheStoppingFrameAfterAClockStopIsNoFrameOfTheStream) {
  for (const bool inserted : {true, false}) {
    TraceModel m;
    AddFrames(m, 10);
    for (size_t f = 0; f < 10; ++f) m.Frames[f].iCmd = test::kPingWord;
    m.Frames[0].SSP = 1 << 5;
    m.Frames[3].iCmd = test::kClockStopWriteWord;
    if (inserted) m.Frames[4].iCmd = 0;
    Stream s = MakeStream(48, 2, {{{0, 1, SlotCode(0)}}, {{1, 1, SlotCode(0)}}, {{2, 1, SlotCode(0)}}}, 0x00FF00);
    AddDevice(m, 5, 1, {s});
    // The index also records the stopping frames, so it has to be built after the command words
    // are set. It is kept here, instead of calling the helper, so that IsStop can be asked as
    // well.
    SspIndex ssp;
    ssp.Rebuild(m.Frames);
    EXPECT_EQ(ssp.IsStop(4), inserted);
    // The expected row for each frame, with -1 for no paint at all. With the inserted frame 4,
    // frame 5 counts as (5 - 0 - 1) % 3 = 1, whereas without it frame 5 is 5 % 3 = 2.
    const std::vector<int64_t> rows = inserted ? std::vector<int64_t>{0, 1, 2, 0, -1, 1, 2, 0, 1, 2}
                                               : std::vector<int64_t>{0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
    for (uint32_t frame = 0; frame < 10; ++frame) {
      const auto paints = BuildOwnership(m, frame, ssp);
      if (rows[frame] < 0) {
        EXPECT_TRUE(paints.empty()) << frame;
        continue;
      }
      ASSERT_EQ(paints.size(), 1u) << frame;
      EXPECT_EQ(paints[0].row, rows[frame]) << frame << (inserted ? " after the stopping frame" : "");
    }
  }
}

// GetSSPFrame takes a bit, a first frame and a start frame, and looks from start back towards
// first for the latest frame with that bit set. When it finds none it returns first, so a caller
// cannot tell this from a hit on first itself. The random part compares the index with a plain
// backward scan, and the fixed seed keeps a failure repeatable.
TEST(Ownership, GetSSPFrameEdgesAndAgreementWithAScan) {
  TraceModel m;
  AddFrames(m, 400);
  std::mt19937 rng(7);
  for (size_t i = 0; i < 400; ++i) m.Frames[i].SSP = static_cast<uint16_t>(rng() % 7 == 0 ? 1U << (rng() % 16) : 0);
  // Replaces the random value of frame 50, so the edge cases below have a known hit for bit 3.
  m.Frames[50].SSP = 0x0008;
  SspIndex index;
  index.Rebuild(m.Frames);
  EXPECT_EQ(index.GetSSPFrame(3, 10, 50), 50);  // set at start itself
  EXPECT_EQ(index.GetSSPFrame(3, 60, 50), 60);  // start below first
  EXPECT_EQ(index.GetSSPFrame(3, 51, 51), 51);  // none in range
  EXPECT_EQ(index.GetSSPFrame(16, 5, 300), 5);  // no such bit
  const auto scan = [&](uint8_t bit, uint32_t first, uint32_t start) -> int64_t {
    // The counter is signed and wider than the frame numbers, so with first at 0 it can step to -1
    // and end the loop.
    for (int64_t i = start; i >= first; --i)
      if (Module1::Bit_Test(m.Frames[static_cast<size_t>(i)].SSP, bit) == 1) return i;
    return first;
  };
  for (int k = 0; k < 3000; ++k) {
    const uint8_t bit = static_cast<uint8_t>(rng() % 16);
    const uint32_t first = rng() % 400, start = rng() % 400;
    ASSERT_EQ(index.GetSSPFrame(bit, first, start), scan(bit, first, start)) << int(bit) << " " << first << " " << start;
  }
  // Frames appended later are indexed by an update; a shorter trace rebuilds.
  AddFrames(m, 10);
  m.Frames[405].SSP = 0x0008;
  index.Update(m.Frames);
  EXPECT_EQ(index.GetSSPFrame(3, 0, 409), 405);
  m.Frames.clear();
  AddFrames(m, 3);
  index.Update(m.Frames);
  // The earlier hit at 405 must go with the frames that held it: the query after this finds
  // nothing and falls back to its first frame, 0.
  EXPECT_EQ(index.Covered(), 3u);
  EXPECT_EQ(index.GetSSPFrame(3, 0, 2), 0);
}

TEST(Ownership, HighlightFadesAllButTheShownBlock) {
  TraceModel m;
  AddFrames(m, 10);
  // Stream 0: block 3 group 1 in (0,1) channel 2 and (1,1) channel 4; block 2 in (2,1).
  Stream sel = MakeStream(48, 2, {{{0, 1, SlotCode(2, 1, 3)}, {1, 1, SlotCode(4, 1, 3)}, {2, 1, SlotCode(2, 1, 2)}}},
                          0xFF0000);
  Stream other = MakeStream(48, 2, {{{0, 1, SlotCode(2, 1, 3)}, {5, 1, SlotCode(0)}}}, 0x0000FF);
  AddDevice(m, 1, 1, {sel, other});
  m.iAxSlaveID = 0;
  m.iAxPortID = 0;
  m.iAxStreamID = 0;
  m.iShowFrameID = 4;
  m.iShowEndFrameID = 6;
  m.iShowBlockID = 3;
  m.iShowBGC = 1;
  // Column 1 of the mask, which holds all the slots used here. The mask marks slots of the
  // selected stream that match the shown block and group, and the channel too unless that is -1.
  const auto mask = [&] {
    std::vector<int> v;
    for (int r = 0; r < 6; ++r) v.push_back(m.iShowMask[static_cast<size_t>(r)][1]);
    return v;
  };
  // A paint counts as faded when its fill is no longer either stream's pure colour. Paints come in
  // stream order: the three slots of the selected stream, then the two of the other.
  const auto faded = [](const std::vector<SlotPaint>& p) {
    std::vector<bool> v;
    for (const auto& s : p) v.push_back(s.fill != 0xFF0000 && s.fill != 0x0000FF);
    return v;
  };
  // The window 4 to 6 includes both ends, so frames 3 and 7 stay unfaded. At frame 4 slot (0, 1)
  // is masked, yet the other stream's paint of it fades, because the fade depends on the owner as
  // well as the slot. With channel 2 only row 0 remains. With no stream selected the mask is empty
  // and everything fades.
  const struct {
    int64_t flag, frame, channel, stream;
    std::vector<int> mask;
    std::vector<bool> faded;
  } cases[] = {
      {0, 5, -1, 0, {0, 0, 0, 0, 0, 0}, {false, false, false, false, false}},
      {1, 3, -1, 0, {0, 0, 0, 0, 0, 0}, {false, false, false, false, false}},
      {1, 7, -1, 0, {0, 0, 0, 0, 0, 0}, {false, false, false, false, false}},
      {1, 4, -1, 0, {1, 1, 0, 0, 0, 0}, {false, false, true, true, true}},
      {1, 6, 2, 0, {1, 0, 0, 0, 0, 0}, {false, true, true, true, true}},
      {1, 5, -1, -1, {0, 0, 0, 0, 0, 0}, {true, true, true, true, true}},
  };
  for (const auto& c : cases) {
    m.flgShowBlockInFrame = c.flag;
    m.iShowChannelID = c.channel;
    m.iAxStreamID = static_cast<int8_t>(c.stream);
    const auto paints = Build(m, static_cast<uint32_t>(c.frame));
    EXPECT_EQ(mask(), c.mask) << c.frame << " " << c.channel;
    EXPECT_EQ(faded(paints), c.faded) << c.frame << " " << c.channel;
    // Faded or not, every owner is counted.
    EXPECT_EQ(m.iBitUsage[0][1], 2);
  }
  // A faded slot is the stream colour at 59 of 255 over the highlighted grey.
  m.flgShowBlockInFrame = 1;
  m.iShowChannelID = -1;
  m.iAxStreamID = 0;
  const auto paints = Build(m, 4);
  EXPECT_EQ(paints[4].fill, Blend(0x0000FF, frame_colors::kFreeHighlighted, kFadedOpacity));
  // Red and green are 240 * 196 / 255 = 184, and blue is 255 * 59 / 255 + 240 * 196 / 255 = 243,
  // with the fractions dropped.
  EXPECT_EQ(Blend(0x0000FF, 0xF0F0F0, 59), MakeColor(184, 184, 243));
}

TEST(SlotValues, ColoursByOwnershipLaneAndHighlight) {
  TraceModel m;
  AddFrames(m, 2, 50, 3, 2);
  FrameContent& f = m.Frames[1];
  // One word holds one row of one lane, with bit 0 as column 0, and the lanes follow each other,
  // so row r of lane 1 is word 50 + r. Thus 0x1 at row 3 sets slot (3, 0) of lane 1 alone.
  for (uint16_t r = 0; r < 50; ++r) f.Bits.Set(r, 0x7);            // lane 0: every slot 1
  for (uint16_t r = 0; r < 50; ++r) f.Bits.Set(50 + r, r == 3 ? 0x1 : 0);  // lane 1
  // Streams coloured like the free greys still own their slots.
  AddDevice(m, 1, 1,
            {MakeStream(50, 3, {{{0, 1, SlotCode(0)}, {49, 0, SlotCode(0)}}}, frame_colors::kFree),
             MakeStream(50, 3, {{{1, 2, SlotCode(0)}}}, frame_colors::kFreeHighlighted)});
  // FrameSlotValues reads the usage and the mask that this call leaves in the model. It therefore
  // has to run again after each change of lane or highlight, before the values are taken.
  Build(m, 1);
  auto values = FrameSlotValues(m, 1);
  ASSERT_EQ(values.size(), 150u);
  const auto at = [&](int64_t r, int64_t c) { return values[static_cast<size_t>(r * 3 + c)]; };
  EXPECT_EQ(at(0, 0).color, frame_colors::kWhite);
  EXPECT_EQ(at(47, 0).color, frame_colors::kWhite);
  EXPECT_EQ(at(48, 0).color, frame_colors::kRed);    // data space, unowned
  EXPECT_EQ(at(49, 0).color, frame_colors::kBlack);  // owned
  EXPECT_EQ(at(0, 1).color, frame_colors::kBlack);
  EXPECT_EQ(at(1, 2).color, frame_colors::kBlack);
  EXPECT_EQ(at(2, 2).color, frame_colors::kRed);
  // Lane 1: column 0 is data space; a 0 stays black.
  m.iSelectedDataLane = 1;
  Build(m, 1);
  values = FrameSlotValues(m, 1);
  EXPECT_TRUE(at(3, 0).one);
  EXPECT_EQ(at(3, 0).color, frame_colors::kRed);
  EXPECT_FALSE(at(4, 0).one);
  EXPECT_EQ(at(4, 0).color, frame_colors::kBlack);
  // A lane or a frame the trace does not hold has no values.
  m.iSelectedDataLane = 2;
  // The frames have lanes 0 and 1 and the trace has frames 0 and 1, so both 2s are one past the
  // end.
  EXPECT_TRUE(FrameSlotValues(m, 1).empty());
  m.iSelectedDataLane = 0;
  EXPECT_TRUE(FrameSlotValues(m, 2).empty());
  // In a highlighted frame, texts outside the mask are grey, 1s in free slots red.
  m.flgShowBlockInFrame = 1;
  m.iShowFrameID = m.iShowEndFrameID = 1;
  // Row 5 becomes all zeros, to set a masked 0 beside the 1s of row 6. The control word keeps its
  // white text although it lies outside the mask.
  f.Bits.Set(5, 0x0);
  Build(m, 1);
  values = FrameSlotValues(m, 1);
  EXPECT_EQ(at(5, 1).color, frame_colors::kMaskedText);
  EXPECT_EQ(at(6, 1).color, frame_colors::kRed);
  EXPECT_EQ(at(0, 0).color, frame_colors::kWhite);
}

TEST(SlotValues, OwnershipDoesNotTouchTheShapeGlobals) {
  TraceModel m;
  AddFrames(m, 1, 50, 8);
  AddDevice(m, 1, 1, {MakeStream(50, 8, {{{4, 4, SlotCode(0)}}}, 0x112233)});
  // A shape unlike the frame's 50 x 8, so that any write of the frame's own shape would show.
  Module1::iFrameRows = 64;
  Module1::iFrameCols = 4;
  Build(m, 0);
  EXPECT_EQ(Module1::iFrameRows, 64);
  EXPECT_EQ(Module1::iFrameCols, 4);
  // These are static and outlive the test, so they are set to 48 x 2 for whatever runs next.
  Module1::iFrameRows = 48;
  Module1::iFrameCols = 2;
}

TEST(FrameLabels, TextsAndCheckColours) {
  TraceModel m;
  AddFrames(m, 3);
  const auto text = [](const FrameInfo& info, const std::string& name) {
    for (const auto& l : info.labels)
      if (l.name == name) return l.text;
    return std::string("<none>");
  };
  const auto color = [](const FrameInfo& info, const std::string& name) {
    for (const auto& l : info.labels)
      if (l.name == name) return l.color;
    return std::optional<Color>();
  };
  const struct {
    uint8_t gpi;
    const char* want;
  } gpis[] = {{0x15, "GPI = 0b0010101 (0x15)"}, {0, "GPI = 0b0000000 (0x00)"}, {0x80, "GPI = 0b0000000 (0x80)"}};
  // The binary part shows the low seven bits and the hexadecimal part the whole byte, which is why
  // 0x80 reads as seven zeros.
  for (const auto& g : gpis) {
    m.Frames[0].GPI = g.gpi;
    EXPECT_EQ(text(FrameInfoTexts(m, 0), "L_GPIValue"), g.want);
  }
  const struct {
    uint64_t t;
    const char* want;
  } times[] = {{0, "T = 0.000.000.000 ns"},
               {12345678, "T = 0.012.345.678 ns"},
               {1234567890, "T = 1.234.567.890 ns"},
               {5000000007, "T = 5.000.000.007 ns"},
               {2200123456789, "T = 2200.123.456.789 ns"},
               {70000000000000, "T = 70000.000.000.000 ns"}};
  // Nanoseconds are split into groups of three digits. The groups after the first are padded with
  // zeros, and the seconds in front grow as needed, so 12345678 becomes 0.012.345.678.
  for (const auto& t : times) EXPECT_EQ(TimeStampText(t.t), t.want);
  // Trailing zeros go, and the point with them when no fraction is left, yet all six decimals are
  // kept when needed: 7 Hz is 0.000007 MHz. The last value is the largest a uint32_t holds.
  for (auto [hz, want] : {std::pair{12288000u, "Freq = 12.288 MHz"}, {12000000u, "Freq = 12 MHz"},
                          {0u, "Freq = 0 MHz"}, {9600000u, "Freq = 9.6 MHz"},
                          {7u, "Freq = 0.000007 MHz"}, {1000u, "Freq = 0.001 MHz"},
                          {4294967295u, "Freq = 4294.967295 MHz"}}) {
    EXPECT_EQ(BusFrequencyText(hz), want);
  }
  FrameContent& f = m.Frames[1];
  f.Rows = 256;
  f.Columns = 16;
  f.Command->DynamicSync = 0;
  f.Command->StaticSync = 5;
  f.Command->PHYSync = 1;
  f.Command->Parity = 1;
  f.DSyncCheck = 1;
  f.SSyncCheck = 1;
  f.ParityCheck = 2;  // only exactly 1 is a failed check
  FrameInfo info = FrameInfoTexts(m, 1);
  // A failed sync or parity check only colours its label. The failed flag is for a frame or
  // command that is not there.
  EXPECT_FALSE(info.failed);
  ASSERT_EQ(info.labels.size(), 8u);
  EXPECT_EQ(info.labels.back().name, "L_TimeStamp");
  EXPECT_EQ(text(info, "L_DynamicSync"), "Dynamic Sync = 0");
  EXPECT_EQ(text(info, "L_StaticSync"), "Static Sync = 0x05");
  EXPECT_EQ(text(info, "L_PHYSync"), "PHY Sync = 1");
  EXPECT_EQ(text(info, "L_Parity"), "Parity = 1");
  EXPECT_EQ(text(info, "L_FrameShape"), "Shape = 256 x 16");
  EXPECT_EQ(color(info, "L_DynamicSync"), frame_colors::kRed);
  EXPECT_EQ(color(info, "L_StaticSync"), frame_colors::kRed);
  EXPECT_EQ(color(info, "L_Parity"), frame_colors::kBlack);
  EXPECT_EQ(color(info, "L_GPIValue"), std::nullopt);
  // Black again for a frame whose checks passed.
  info = FrameInfoTexts(m, 2);
  // A passed check gives black explicitly and not an empty colour, so a label that was red for the
  // previous frame is set back.
  EXPECT_EQ(color(info, "L_DynamicSync"), frame_colors::kBlack);
  EXPECT_EQ(text(info, "L_DynamicSync"), "Dynamic Sync = 0");
  EXPECT_EQ(text(info, "L_FrameShape"), "Shape = 48 x 2");
  // Failures: no frame at all, or a frame without a command after its GPI.
  EXPECT_TRUE(FrameInfoTexts(m, 3).failed);
  EXPECT_TRUE(FrameInfoTexts(m, 3).labels.empty());
  m.Frames[2].Command.reset();
  info = FrameInfoTexts(m, 2);
  // The GPI text is added before the command is looked at, so it is the one label that remains.
  EXPECT_TRUE(info.failed);
  ASSERT_EQ(info.labels.size(), 1u);
  EXPECT_EQ(info.labels[0].name, "L_GPIValue");
}

TEST(DeviceLamps, StatusWords) {
  FrameContent f;
  f.Command.emplace();
  const LampColors off{0xFFFFFF, 0xC0C0C0}, on{0x00FF00, 0x00C000}, alert{0xFF0000, 0xC00000};
  // Each device has two bits of the word, device 0 lowest: 0 is off, 1 is on, 2 is alert and 3
  // gives no colour. So 0x1 lights device 0, 0x800000 is a 2 at bits 22 and 23 for device 11, and
  // 0xC00 is a 3 for device 5.
  const auto lamps = [&](uint32_t word) {
    f.Command->ParameterData[3] = word;
    return SlaveStatusLamps(f);
  };
  auto l = lamps(0x1);
  ASSERT_TRUE(l);
  EXPECT_EQ((*l)[0], on);
  for (int i = 1; i < 12; ++i) EXPECT_EQ((*l)[static_cast<size_t>(i)], off);
  l = lamps(0xFF800000);  // bits 24-31 play no part
  EXPECT_EQ((*l)[11], alert);
  for (int i = 0; i < 11; ++i) EXPECT_EQ((*l)[static_cast<size_t>(i)], off);
  l = lamps(0xC00);
  EXPECT_EQ((*l)[5], std::nullopt);
  EXPECT_EQ((*l)[4], off);
  f.Command->Code = 2;
  EXPECT_FALSE(lamps(0x1));
  f.Command.reset();
  // Called directly, because the helper writes through Command, which is now empty.
  EXPECT_FALSE(SlaveStatusLamps(f));
}

TEST(ControlWordNames, BothTablesRowByRow) {
  // Names the rows first to last with the highest bit on top: rows 4 to 7 of DevAddr get 3, 2, 1,
  // 0. Only the distance between the two rows matters, since the place in the table comes from the
  // order of joining. That is why each device's status pair can use rows 0 and 1.
  const auto bits = [](const char* name, int first, int last) {
    std::vector<std::string> v;
    for (int r = first; r <= last; ++r) v.push_back(std::string(name) + std::to_string(last - r) + "]");
    return v;
  };
  const auto join = [](std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> v;
    for (auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
  };
  // The leading comma is part of each name, as the hover text appends it straight after "Control
  // Word". Eight rows come first, then devices 11 to 4 take rows 8 to 23 and devices 3 to 0 rows
  // 33 to 40, on either side of Static Sync and PHY Sync.
  std::vector<std::vector<std::string>> ping = {{", Ping REQ"}, bits(", Opcode[", 1, 3), {", Reserved", ", SSP",
                                                ", Bus REQ", ", Bus REL"}};
  for (int dev = 11; dev >= 4; --dev) ping.push_back(bits((", SlvStat_" + std::to_string(dev) + "[").c_str(), 0, 1));
  ping.push_back(bits(", Static Sync[", 24, 31));
  ping.push_back({", PHY Sync"});
  for (int dev = 3; dev >= 0; --dev) ping.push_back(bits((", SlvStat_" + std::to_string(dev) + "[").c_str(), 0, 1));
  ping.push_back(bits(", Dynamic Sync[", 41, 44));
  ping.push_back({", Parity", ", NAK", ", ACK"});
  const auto pingRows = join(ping);
  const auto accessRows =
      join({{", Ping REQ"}, bits(", Opcode[", 1, 3), bits(", DevAddr[", 4, 7), bits(", RegAddr[", 8, 23),
            bits(", Static Sync[", 24, 31), {", PHY Sync"}, bits(", RegData[", 33, 40), bits(", Dynamic Sync[", 41, 44),
            {", Parity", ", NAK", ", ACK"}});
  ASSERT_EQ(pingRows.size(), 48u);
  ASSERT_EQ(accessRows.size(), 48u);
  for (int row = 0; row < 48; ++row) {
    EXPECT_EQ(GetBitSlotFunction(0, row), pingRows[static_cast<size_t>(row)]) << row;
    EXPECT_EQ(GetBitSlotFunction(2, row), accessRows[static_cast<size_t>(row)]) << row;
    EXPECT_EQ(GetBitSlotFunction(3, row), accessRows[static_cast<size_t>(row)]) << row;
    for (int code : {1, 4, 5, 6, 7, -1, 8}) EXPECT_EQ(GetBitSlotFunction(code, row), "") << code << " " << row;
  }
  // Spot checks against the field layout itself.
  EXPECT_EQ(GetBitSlotFunction(2, 8), ", RegAddr[15]");
  EXPECT_EQ(GetBitSlotFunction(0, 8), ", SlvStat_11[1]");
  EXPECT_EQ(GetBitSlotFunction(0, 40), ", SlvStat_0[0]");
  for (int code : {0, 2, 3}) {
    EXPECT_EQ(GetBitSlotFunction(code, -1), "");
    EXPECT_EQ(GetBitSlotFunction(code, 48), "");
  }
}

// Two frames of 50 x 4 with one device at address 3, port 2. Its two streams share slot (12, 3),
// and the first also owns (49, 0), just below the control word. Frame 0 has an opcode with field
// names and frame 1 one without.
class Hover : public ::testing::Test {
 protected:
  void SetUp() override {
    AddFrames(m, 2, 50, 4);
    m.Frames[0].Command->Code = 3;
    m.Frames[1].Command->Code = 5;
    AddDevice(m, 3, 2, {MakeStream(50, 4, {{{12, 3, SlotCode(0)}, {49, 0, SlotCode(0)}}}, 1),
                        MakeStream(50, 4, {{{12, 3, SlotCode(0)}}}, 2)});
    Build(m, 0);
  }
  // Canvas point of the slot's top-left pixel plus an offset.
  static std::pair<int64_t, int64_t> At(int64_t row, int64_t col, int64_t dx = 0, int64_t dy = 0) {
    return {SlotLeft(col, 17) + dx, SlotTop(row) + dy};
  }
  // A width of 350 gives the pitch of 17 that At uses. If one of the two changes, the points no
  // longer hit the intended slots.
  HoverStepResult Move(std::pair<int64_t, int64_t> p) { return HoverStep(m, p.first, p.second, 350); }
  TraceModel m;
};

TEST_F(Hover, DescribesTheSlotUnderThePointer) {
  // The gaps to the left of and above a slot belong to that slot, and points in the left and top
  // margins count as the first column and row. To the right of the last column or below the last
  // row there is no slot.
  const struct {
    std::pair<int64_t, int64_t> point;
    const char* text;
  } cases[] = {
      {At(0, 0), "BitSlot(0,0) belongs to the Control Word, Ping REQ"},
      {At(4, 0, -2, 0), "BitSlot(4,0) belongs to the Control Word, DevAddr[3]"},  // gap left
      {At(12, 3, 0, -2), "BitSlot(12,3) belongs to the data space and has 2 owner(s)"},  // gap above
      {{2, 3}, "BitSlot(0,0) belongs to the Control Word, Ping REQ"},  // margins
      {At(48, 0), "BitSlot(48,0) belongs to the data space and is not used"},
      {At(49, 0), "BitSlot(49,0) belongs to the data space and has 1 owner(s)"},
      {At(20, 4), ""},              // right of the grid
      {{10, SlotTop(50) + 1}, ""},  // bottom margin
  };
  for (const auto& c : cases) {
    // Forgets the previous cell, since a move within the same cell is not evaluated and would
    // return no text.
    m.iShowRowOld = m.iShowColOld = -1;
    const auto r = Move(c.point);
    EXPECT_TRUE(r.evaluated);
    EXPECT_EQ(r.text, c.text) << c.point.first << "," << c.point.second;
    EXPECT_EQ(m.flgShowBitSlot, std::string(c.text).empty() ? 0 : 1);
  }
}

TEST_F(Hover, OnlyANewCellIsEvaluated) {
  auto r = Move(At(2, 1));
  EXPECT_TRUE(r.repaint);
  EXPECT_EQ(m.HSize, 17);
  EXPECT_FALSE(Move(At(2, 1, 5, 5)).evaluated);
  r = Move(At(20, 6));
  EXPECT_EQ(r.text, "");
  // Leaving the grid repaints once to remove the outline. The next cell outside is evaluated too,
  // but has nothing to remove.
  EXPECT_TRUE(r.repaint);  // the outline goes
  r = Move(At(20, 7));
  EXPECT_EQ(r.text, "");
  EXPECT_FALSE(r.repaint);
  // Scrolled by three rows, the same point is three rows lower in the frame.
  m.YScroll = -51;
  r = Move(At(2, 1));
  EXPECT_EQ(r.text, "BitSlot(5,1) belongs to the data space and is not used");
  EXPECT_EQ(m.iShowRow, 5);
}

// Each move goes to a new row. Lane and frame are not part of the cell comparison shown here, so
// staying on one row could leave the change unevaluated.
TEST_F(Hover, OtherLanesAndOpcodesWithoutNames) {
  m.iSelectedDataLane = 1;
  EXPECT_EQ(Move(At(3, 0)).text, "BitSlot(3,0) belongs to the data space and is not used");
  m.iSelectedDataLane = 0;
  m.iFrameID = 1;
  EXPECT_EQ(Move(At(4, 0)).text, "BitSlot(4,0) belongs to the Control Word");
  // A frame number past the trace describes nothing.
  m.iFrameID = 9;
  EXPECT_EQ(Move(At(5, 0)).text, "");
}

TEST_F(Hover, OwnersMenu) {
  m.CapturedDevices[0].SCP_DevID_0 = 0x01;
  m.CapturedDevices[0].SCP_DevID_5 = 0xAB;
  Move(At(12, 3));
  // A heading, a separator and one line per owner in stream order. The ID prints SCP_DevID_0 first
  // and SCP_DevID_5 last, two digits each, with the four bytes between them zero here.
  EXPECT_EQ(OwnersMenuTexts(m), (std::vector<std::string>{"BitSlot(12,3) in frame 0 is used by 2 data ports", "-",
                                                          "Slave 3 (0x0100000000AB) , Data Port 2, Stream 0",
                                                          "Slave 3 (0x0100000000AB) , Data Port 2, Stream 1"}));
  Move(At(49, 0));
  EXPECT_EQ(OwnersMenuTexts(m).size(), 3u);
  EXPECT_EQ(OwnersMenuTexts(m)[0], "BitSlot(49,0) in frame 0 is used by 1 data ports");
  Move(At(3, 2));
  EXPECT_EQ(OwnersMenuTexts(m), (std::vector<std::string>{"BitSlot(3,2) in frame 0 is used by 0 data ports", "-"}));
  // The control column is refused on every lane; so is a slot no longer described.
  Move(At(7, 0));
  EXPECT_TRUE(OwnersMenuTexts(m).empty());
  m.iSelectedDataLane = 2;
  EXPECT_TRUE(OwnersMenuTexts(m).empty());
  m.iSelectedDataLane = 0;
  Move(At(12, 3));
  // The position still points at an owned slot. The flag alone empties the menu.
  m.flgShowBitSlot = 0;
  EXPECT_TRUE(OwnersMenuTexts(m).empty());
  // Twelve zeros for a device without an ID; an owner of no device is named so.
  m.CapturedDevices[0].SCP_DevID_0 = m.CapturedDevices[0].SCP_DevID_5 = 0;
  m.flgShowBitSlot = 1;
  EXPECT_EQ(OwnersMenuTexts(m)[2], "Slave 3 (0x000000000000) , Data Port 2, Stream 0");
  // Owner codes carry the address that the device had when the map was built, and the menu looks
  // devices up by it. After this change no device answers to 3.
  m.CapturedDevices[0].Address = 4;
  EXPECT_EQ(OwnersMenuTexts(m)[2], "Slave 3 (unknown device) , Data Port 2, Stream 0");
  // A slot beyond the map of the frame drawn reads nothing.
  m.iShowRow = 60;
  EXPECT_TRUE(OwnersMenuTexts(m).empty());
}

// The arguments after the model are the pointer's y, the picture height and the visible height.
// The offset stays between -(836 - 627) = -209 and 0, and the result is the same offset as a
// positive scroll position.
TEST(Scrolling, DragStepsStayWithinThePicture) {
  TraceModel m;
  EXPECT_EQ(DragStep(m, 10, 836, 627), std::nullopt);  // not scrollable, not pressed
  m.flgFrameScrollable = 1;
  m.flgScrollFrame = 1;
  m.YScrollInit = 400;
  EXPECT_EQ(DragStep(m, 100, 836, 627), 209);  // up by 300
  EXPECT_EQ(m.YScroll, -209);
  // Each step also moves the starting point to the current pointer: 50 down from 100 gives -209 +
  // 50 = -159. Measured from the original 400, the pointer would still be 250 up.
  EXPECT_EQ(DragStep(m, 150, 836, 627), 159);  // down by 50
  EXPECT_EQ(m.YScroll, -159);
  EXPECT_EQ(DragStep(m, 900, 836, 627), 0);
  EXPECT_EQ(m.YScroll, 0);
  m.flgFrameScrollable = 0;
  EXPECT_EQ(DragStep(m, 0, 836, 627), std::nullopt);
}

TEST(Lanes, RowTexts) {
  // Text without a number gives lane 0, and a leading space is skipped.
  for (auto [text, lane] : {std::pair{"0", 0}, {"5", 5}, {"", 0}, {"x", 0}, {" 7", 7}}) {
    EXPECT_EQ(LaneFromRowText(text), lane) << text;
  }
}

}  // namespace
}  // namespace plomar
