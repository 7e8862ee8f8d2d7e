/*
 * Builds the detailed frame list from small index files and checks where cells, tags and bands
 * land. DetailedListFrame makes the frame records, WriteIndex stores them in the fixture's folder,
 * and BuildDetailedScreen reads the file that the settings pick. At full width a frame takes a
 * head row with the control word and then a description row, so expected positions are 10 plus a
 * number of row pitches. One test takes its records from the live decoder instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nelvo/backend/decode/bin2message.h"
#include "nelvo/backend/views/lists/detailed_list.h"
#include "tests/nelvo/backend/decode/test_decoder_support.h"
#include "tests/nelvo/backend/views/views_support.h"

namespace nelvo::views {
namespace {

using test::Rec;
using test::WriteIndex;

// The word's fields are all set before Encode turns them into raw bytes, because the record
// receives a copy of those bytes and a later change to a field would not reach it. The frame
// number also serves as the record's time.
IndexRecord DetailedListFrame(uint32_t frame, uint32_t flags = 0, uint8_t op = kOpWrite, uint8_t ssp = 0) {
  IndexRecord r = Rec(kIdxFrame, frame, frame, 0);
  DecodedControlWord w;
  w.opCode = op;
  w.deviceAddress = 1;
  w.registerAddress = 0x10;
  w.staticSync = kStaticSyncValue;
  w.ack = 1;
  w.ssp = ssp;
  if (op == kOpPing) w.slaveStatus[3] = 1;
  ControlWord::Encode(w);
  std::memcpy(r.controlBytes, w.raw, 6);
  r.captureFlags = flags;
  // A decoded trace's record holds its shape twice.
  r.rows = r.shapeRows = 48;
  r.columns = r.shapeColumns = 2;
  return r;
}

class DetailedList : public ::testing::Test {
 protected:
  qvo::test::TempBase base;
  // Built from base, so base has to be declared before it.
  std::filesystem::path tmp = base.path() / "tmp";
  FixedMeasurer measure;

  // 3000 pixels is wide enough for the whole control word on the head row; the test for wrapping
  // passes a smaller width.
  SyntheticInput Input(int64_t start = 0, int64_t previous = 0, int width = 3000) {
    SyntheticInput in;
    in.settings.folder = tmp;
    in.listStart = start;
    in.previousListStart = previous;
    in.width = width;
    in.height = 1000;
    return in;
  }
  // The pointers lead into o, so the result must not outlive the output it was taken from. Items
  // keep their order on the screen's list, which lets callers pick a frame by index.
  static std::vector<const Item*> All(const SyntheticOutput& o, const std::string& label) {
    std::vector<const Item*> v;
    for (const Item& i : o.screen.items)
      if (i.label == label) v.push_back(&i);
    return v;
  }
  // A band starts two pixels above its row's text: 8 for the row at 10.
  static std::vector<int> BandYs(const SyntheticOutput& o) {
    std::vector<int> v;
    for (const Item& i : o.screen.items)
      if (i.shape == Shape::kBand) v.push_back(i.y);
    return v;
  }
};

TEST_F(DetailedList, AFrameTakesTwoRowsTheSecondIndented) {
  WriteIndex(tmp / "sf.idx", {DetailedListFrame(1), DetailedListFrame(2)});
  const SyntheticOutput o = BuildDetailedScreen(Input(), measure);
  const int pitch = MetricsForSize(0).rowPitch();
  const Item* head = o.screen.FindLabel("Frame");
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->y, 10);
  const Item* shape = o.screen.FindLabel("Frame shape");
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->value, "48 rows x 2 cols");
  EXPECT_EQ(shape->style, 12);
  EXPECT_EQ(shape->y, 10);
  EXPECT_EQ(o.screen.FindLabel("ACK")->y, 10);  // the last control-word cell, same row
  // The first pill found is the acknowledge mark that opens the description row; its x of 26 is
  // that row's indent.
  const Item* ack = nullptr;
  for (const Item& i : o.screen.items)
    if (i.shape == Shape::kPill && ack == nullptr) ack = &i;
  ASSERT_NE(ack, nullptr);
  EXPECT_EQ(ack->x, 26);
  EXPECT_EQ(ack->y, 10 + pitch);
  EXPECT_EQ(o.screen.FindLabel("Write")->y, 10 + pitch);
  // The next frame starts two rows down; no error cells, no bands.
  ASSERT_EQ(All(o, "Frame").size(), 2u);
  EXPECT_EQ(All(o, "Frame")[1]->y, 10 + 2 * pitch);
  EXPECT_TRUE(BandYs(o).empty());
  EXPECT_EQ(o.screen.FindLabel("Parity Error"), nullptr);
}

TEST_F(DetailedList, NarrowWidthWrapsTheControlWordAndTheDescriptionFollows) {
  WriteIndex(tmp / "sf.idx", {DetailedListFrame(1, kErrParity)});
  const SyntheticOutput o = BuildDetailedScreen(Input(0, 0, 900), measure);
  const int pitch = MetricsForSize(0).rowPitch();
  const Item* ack = o.screen.FindLabel("ACK");
  ASSERT_NE(ack, nullptr);
  ASSERT_GT(ack->y, 10);  // wrapped
  bool someAt47 = false;
  // Wrapped control-word lines start at x = 47, so at least one item below the head row has to sit
  // there.
  for (const Item& i : o.screen.items) someAt47 |= i.y > 10 && i.y <= ack->y && i.x == 47;
  EXPECT_TRUE(someAt47);
  const Item* tag = o.screen.FindLabel("Write");
  EXPECT_EQ(tag->y, ack->y + pitch);
  // Every line of the error frame is red: the head row, the wrapped line(s),
  // the description row.
  const std::vector<int> bands = BandYs(o);
  EXPECT_EQ(bands.front(), 8);
  EXPECT_EQ(bands.back(), ack->y + pitch - 2);
  // One band for the head row, one for each wrapped line and one for the description: with a
  // single wrap, ack->y is 10 + pitch and the count is 1 + 2 = 3.
  EXPECT_EQ(static_cast<int>(bands.size()), (ack->y - 10) / pitch + 2);
}

TEST_F(DetailedList, ErrorAndRecoveredFrames) {
  struct Case {
    const char* name;
    uint32_t flags;
    const char* head;
    // Two bands mean that both rows of an error frame are marked. A recovered frame gets brackets
    // and no band, though its PAR cell keeps the error style 54.
    int bands;
    int parStyle;
  } cases[] = {
      {"clean", 0, "Frame", 0, 4},
      {"parity", kErrParity, "Frame", 2, 54},
      {"nak only", kErrNak, "Frame", 2, 4},
      {"recovered with parity", kCaptureRecovered | kErrParity, "[Frame]", 0, 54},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteIndex(tmp / "sf.idx", {DetailedListFrame(1, c.flags)});
    const SyntheticOutput o = BuildDetailedScreen(Input(), measure);
    EXPECT_NE(o.screen.FindLabel(c.head), nullptr);
    EXPECT_EQ(static_cast<int>(BandYs(o).size()), c.bands);
    EXPECT_EQ(o.screen.FindLabel("PAR")->style, c.parStyle);
    // No error cells in this list.
    EXPECT_EQ(o.screen.FindLabel("Parity Error"), nullptr);
  }
}

TEST_F(DetailedList, LostStatusTriggerAndClockRecords) {
  // The last two arguments of Rec give the time in milliseconds and nanoseconds: 1 and 500 make
  // 0.001.000.500.
  WriteIndex(tmp / "sf.idx", {Rec(kIdxLostFrame, 0, 1, 500), Rec(kIdxGap, 1, 2, 0), Rec(kIdxClockStop, 1, 3, 0),
                              Rec(kIdxClockRestart, 1, 4, 0), DetailedListFrame(5)});
  // Scrolled down onto the lost frame: this list shows it, the start stays.
  const SyntheticOutput o = BuildDetailedScreen(Input(0, 7), measure);
  EXPECT_EQ(o.listStart, 0);
  EXPECT_EQ(o.previousListStart, 7);
  EXPECT_EQ(o.scrollUpdates.size(), 1u);
  const int pitch = MetricsForSize(0).rowPitch();
  const Item* lost = o.screen.FindLabel("FRAME");
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->shape, Shape::kTag);
  EXPECT_EQ(lost->style, 51);
  EXPECT_EQ(lost->value, "Lost");
  EXPECT_EQ(lost->y, 10);
  EXPECT_EQ(o.screen.FindLabel("Timestamp")->value, "0.001.000.500 ns");
  ASSERT_FALSE(BandYs(o).empty());
  EXPECT_EQ(BandYs(o)[0], 8);
  // The status record draws nothing; the clock rows follow the lost frame.
  EXPECT_EQ(o.screen.FindLabel("CLOCK")->y, 10 + pitch);
  EXPECT_EQ(All(o, "CLOCK").size(), 2u);
  // The lost frame and the two clock records take one row each, so the first received frame starts
  // on the fourth row.
  EXPECT_EQ(o.screen.FindLabel("Frame")->y, 10 + 3 * pitch);
  EXPECT_EQ(o.firstFrame, 5);
}

TEST_F(DetailedList, FileScrollAndBackgroundByTheSettings) {
  // Each file holds one frame whose number tells which file was opened, and each count below is
  // that number plus 10, so file and scroll range can be checked as a pair.
  WriteIndex(tmp / "sf.idx", {DetailedListFrame(1)});
  WriteIndex(tmp / "sf_noping.bin", {DetailedListFrame(2)});
  WriteIndex(tmp / "sf_nolost.idx", {DetailedListFrame(3)});
  WriteIndex(tmp / "filter.idx", {DetailedListFrame(4)});
  // The filter wins over hidden pings, and mode 6 wins over both: it goes back to sf.idx, with a
  // background of its own.
  struct Case {
    bool hidePing, filterOn;
    int mode;
    const char* frame;
    uint64_t range;
    uint32_t background;
  } cases[] = {
      {false, false, 0, "1", 11, Bgr(220, 220, 220)}, {true, false, 0, "2", 12, Bgr(220, 220, 220)},
      {true, true, 0, "4", 14, Bgr(220, 220, 220)},   {true, true, 6, "1", 11, Bgr(200, 200, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    SyntheticInput in = Input();
    in.settings.hidePing = c.hidePing;
    in.settings.filterOn = c.filterOn;
    in.settings.analyzerMode = c.mode;
    in.counts.messages = 11;
    in.counts.noPing = 12;
    in.counts.noLost = 13;
    in.counts.filter = 14;
    const SyntheticOutput o = BuildDetailedScreen(in, measure);
    ASSERT_NE(o.screen.FindLabel("Frame"), nullptr);
    EXPECT_EQ(o.screen.FindLabel("Frame")->value, c.frame);
    ASSERT_EQ(o.scrollUpdates.size(), 1u);
    EXPECT_EQ(o.scrollUpdates[0].range, c.range);
    EXPECT_EQ(o.scrollUpdates[0].page, 10);
    EXPECT_EQ(o.screen.background, c.background);
  }
}

// The live decoder's records keep the unit's packed shape word and its
// flags where a decoded trace's repeat the shape: the cell reads the shape
// as after the decode.
TEST_F(DetailedList, TheFrameShapeOfLiveRecords) {
  Bin2Message decoder;
  decoder.ParseLive();
  const struct {
    int columns, rows;
    uint8_t flags;
    const char* shape;
  } frames[] = {{2, 48, 0, "48 rows x 2 cols"}, {6, 64, 0x01, "64 rows x 6 cols"}, {16, 256, 0, "256 rows x 16 cols"}};
  uint32_t ns = 0;
  for (const auto& f : frames) {
    // Columns come before rows in this call, the other way round from the text in the cell.
    const std::vector<uint8_t> record = nelvo::test::LiveRecord(nelvo::test::Ping({1}), f.columns, f.rows, f.flags);
    // Times advance by 20833 ns, one frame at 48 kHz; ns is raised before the call uses it.
    decoder.AddMessage(record.data(), 0, ns += 20833);
  }
  // Flush has to come before the build, which reads the records from the index file.
  decoder.Flush();
  SyntheticInput in = Input();
  in.settings.analyzerMode = 6;  // while the capture runs
  const SyntheticOutput o = BuildDetailedScreen(in, measure);
  std::vector<std::string> shapes;
  for (const Item* i : All(o, "Frame shape")) shapes.push_back(i->value);
  EXPECT_EQ(shapes, (std::vector<std::string>{"48 rows x 2 cols", "64 rows x 6 cols", "256 rows x 16 cols"}));
}

TEST_F(DetailedList, DescriptionOfPingsAndReads) {
  IndexRecord read = DetailedListFrame(3, 0, kOpRead);
  WriteIndex(tmp / "sf.idx", {DetailedListFrame(1, 0, kOpPing, 1), DetailedListFrame(2, 0, kOpPing, 0), read});
  const SyntheticOutput o = BuildDetailedScreen(Input(), measure);
  // Both pings: the tag with its trailing space and all twelve slave cells.
  EXPECT_EQ(All(o, "Ping ").size(), 2u);
  EXPECT_EQ(All(o, "Slave 11").size(), 2u);
  EXPECT_EQ(All(o, "Slave 3")[0]->value, "Attached_OK");
  EXPECT_EQ(All(o, "Slave 0")[0]->value, "Not_Present");
  // SSP set: a badge; clear: a cell with 0.
  std::vector<std::string> ssp;
  for (const Item& i : o.screen.items)
    if (i.label == "SSP" && i.y > 10) ssp.push_back(i.shape == Shape::kBadge ? "badge" : "cell " + i.value);
  EXPECT_EQ(ssp, (std::vector<std::string>{"badge", "cell 0"}));
  EXPECT_EQ(o.screen.FindLabel("Bus REQ")->value, "0");
  // The read: address cells and the register cells without "DA".
  EXPECT_NE(o.screen.FindLabel("Read"), nullptr);
  // Device 1 and register 0x10 come from DetailedListFrame; the device shows in decimal and hex,
  // the register as four hex digits.
  EXPECT_EQ(o.screen.FindLabel("Device Address")->value, "1 (0x1)");
  EXPECT_EQ(o.screen.FindLabel("RegisterAddress")->value, "0x0010");
  EXPECT_EQ(o.screen.FindLabel("DA"), nullptr);
  EXPECT_NE(o.screen.FindLabel("Data Port 0"), nullptr);
}

}  // namespace
}  // namespace nelvo::views
