/*
 * Checks the Application list by writing small index files into a temporary folder, building the
 * screen from them and comparing the resulting items by label, value, style and position. Frame
 * and Ping make the records, WriteIndex stores them, and Input gives the settings that decide
 * which file is read: sf_nolost.idx by default, filter.idx with the filter on, sf.idx in analyzer
 * mode 6. A file has to be written before the screen is built, and a later write under the same
 * name replaces its records.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "nelvo/backend/views/lists/application_list.h"
#include "tests/nelvo/backend/views/views_support.h"

namespace nelvo::views {
namespace {

using test::Rec;
using test::WriteIndex;

IndexRecord Frame(uint32_t frame, uint8_t op = kOpWrite, uint32_t device = 1, uint32_t reg = 0x10,
                  uint8_t data = 0, uint32_t flags = 0) {
  IndexRecord r = Rec(kIdxFrame, frame, frame, 0);
  test::SetCommand(r, op, static_cast<uint8_t>(device), reg, 0, data);
  r.captureFlags = flags;
  return r;
}

// Gives three slaves a status: 1 for slave 3, 2 for slave 5 and 3 for slave 7. The ping test
// expects the first as attached and the second as alerting, and slave 7 not at all.
IndexRecord Ping(uint32_t frame, uint8_t preq, uint8_t ssp, uint8_t breq) {
  IndexRecord r = Rec(kIdxFrame, frame, frame, 0);
  DecodedControlWord w;
  w.opCode = kOpPing;
  w.preq = preq;
  w.ssp = ssp;
  w.breq = breq;
  w.staticSync = kStaticSyncValue;
  w.slaveStatus[3] = 1;
  w.slaveStatus[5] = 2;
  w.slaveStatus[7] = 3;
  // Encode fills w.raw from the fields, so it has to come after the last field is set and before
  // the copy.
  ControlWord::Encode(w);
  std::memcpy(r.controlBytes, w.raw, 6);
  return r;
}

class ApplicationList : public ::testing::Test {
 protected:
  qvo::test::TempBase base;
  // Initialised from base, so it must stay declared after it.
  std::filesystem::path tmp = base.path() / "tmp";
  FixedMeasurer measure;
  DebugMessageTable messages;

  SyntheticInput Input(int64_t start = 0, int64_t previous = 0) {
    SyntheticInput in;
    in.settings.folder = tmp;
    in.listStart = start;
    in.previousListStart = previous;
    in.width = 3000;
    in.height = 1000;
    // The screen gets a pointer to the fixture's table, so a test can fill in names and flags
    // before or after calling Input, as long as it does so before the build.
    in.describe.messages = &messages;
    return in;
  }
  static std::vector<std::string> Labels(const SyntheticOutput& o) {
    std::vector<std::string> v;
    for (const Item& i : o.screen.items)
      if (i.shape != Shape::kBand) v.push_back(i.label.empty() ? i.value : i.label);
    return v;
  }
};

TEST_F(ApplicationList, MessageLibraryTexts) {
  // The table is indexed by the value written to register 0xFF00: the three frames below write 5,
  // 6 and 7, and entry 7 is left without a name.
  std::strcpy(messages.names[5], "Volume up");
  std::strcpy(messages.names[6], "Volume down");
  messages.flags[5] = 1;
  messages.flags[6] = 3;
  WriteIndex(tmp / "sf_nolost.idx",
             {Frame(1, kOpWrite, 14, 0xFF00, 5), Frame(2, kOpWrite, 14, 0xFF00, 6), Frame(3, kOpWrite, 14, 0xFF00, 7)});
  const SyntheticOutput o = BuildApplicationScreen(Input(), measure);
  // Rows start at y 10, so (y - 10) / pitch turns an item's position into its row number. Frame 3
  // lands on row 3 because frame 2 takes rows 1 and 2.
  const int pitch = MetricsForSize(0).rowPitch();
  std::vector<std::pair<std::string, int>> rows;
  for (const Item& i : o.screen.items)
    if (i.label == "Frame" || i.label == "Qvo MESSAGE" || i.label == "Write")
      rows.emplace_back(i.label + " " + i.value, (i.y - 10) / pitch);
  // Flag 1: the message ends the frame's row; flag 3: the description
  // follows on the next row; an unnamed value: the plain description.
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, int>>{{"Frame 1", 0},
                                                             {"Qvo MESSAGE Volume up", 0},
                                                             {"Frame 2", 1},
                                                             {"Qvo MESSAGE Volume down", 1},
                                                             {"Write ", 2},
                                                             {"Frame 3", 3},
                                                             {"Write ", 3}}));
  EXPECT_EQ(o.screen.FindLabel("Qvo MESSAGE")->style, 58);
  EXPECT_EQ(o.screen.FindLabel("Control Word"), nullptr);  // no control-word cells in this list
}

TEST_F(ApplicationList, ColumnsMeaningTagsAndRegisterCells) {
  struct Case {
    int textSize;
    int preqX;
  } sizes[] = {{0, 325}, {1, 275}, {2, 230}, {3, 325}};
  IndexRecord read = Frame(1, kOpRead, 2, 0x40);
  DecodedControlWord w;
  // Parsing first keeps the operation, device and register that Frame encoded; only preq changes
  // before the word is packed again.
  ControlWord::Parse(w, read.controlBytes);
  w.preq = 1;
  ControlWord::Encode(w);
  std::memcpy(read.controlBytes, w.raw, 6);
  // The three addresses fall in different blocks: 0x40 in the control port, 0x3F in data port 0
  // and 0x140 in a reserved range, which gets no port tag.
  WriteIndex(tmp / "sf_nolost.idx", {read, Frame(2, kOpRead, 2, 0x3F), Frame(3, kOpRead, 2, 0x140)});
  for (const Case& c : sizes) {
    SCOPED_TRACE(c.textSize);
    SyntheticInput in = Input();
    in.listTextSize = c.textSize;
    const SyntheticOutput o = BuildApplicationScreen(in, measure);
    const Item* preq = o.screen.FindLabel("PING");
    ASSERT_NE(preq, nullptr);
    // At the column, or after the row's tags where they reach well past it
    // (the small size's column lies inside the control port's tag).
    if (preq->x != c.preqX) {
      EXPECT_GT(preq->x, c.preqX + 6);
      for (const Item& i : o.screen.items)
        if (i.y == preq->y && i.x < preq->x && i.shape != Shape::kBand) {
          // The one pixel of slack lets neighbouring cells share a border.
          EXPECT_LE(i.x + i.w, preq->x + 1) << i.label;
        }
    }
    // Ties the shift to text size 2 alone. Without this line a cell displaced at every size would
    // still pass the branch above.
    EXPECT_EQ(preq->x == c.preqX, c.textSize != 2);
  }
  const SyntheticOutput o = BuildApplicationScreen(Input(), measure);
  std::vector<std::string> tags, blocks;
  for (const Item& i : o.screen.items) {
    if (i.shape == Shape::kTag && i.label != "Read") tags.push_back(i.label + "|" + i.value);
    if (i.label == "SCP" || i.label == "Data Port 0" || i.label == "Reserved") blocks.push_back(i.label + "|" + i.value);
  }
  EXPECT_EQ(tags, (std::vector<std::string>{"CONTROL|PORT", "DATA|PORT 0"}));
  // The reserved block's register cell is named "Reserved" as well.
  EXPECT_EQ(blocks, (std::vector<std::string>{"SCP|Generic", "Data Port 0|Bank 1", "Reserved|0x00", "Reserved|",
                                              "Reserved|0x00"}));
  EXPECT_EQ(o.screen.FindLabel("DA")->value, "2");
  EXPECT_EQ(o.screen.FindLabel("Read")->x, 360);
}

TEST_F(ApplicationList, PingsShowOnlyAttachedAndAlertingSlaves) {
  // The first ping has only SSP set, the second only the bus request.
  WriteIndex(tmp / "sf_nolost.idx", {Ping(1, 0, 1, 0), Ping(2, 0, 0, 1)});
  const SyntheticOutput o = BuildApplicationScreen(Input(), measure);
  const int pitch = MetricsForSize(0).rowPitch();
  std::vector<std::string> first, second;
  for (const Item& i : o.screen.items) {
    if (i.shape == Shape::kBand || i.label == "Frame" || i.label == "Timestamp" || i.shape == Shape::kPill) continue;
    (i.y < 10 + pitch ? first : second).push_back(i.label + "|" + i.value);
  }
  EXPECT_EQ(first, (std::vector<std::string>{"SSP|", "Ping |", "Slave 3|Attached_OK", "Slave 5|Alert"}));
  // One set bus bit brings out both bus cells, so Bus REL appears with 0; the first ping has
  // neither bit set and shows neither cell.
  EXPECT_EQ(second, (std::vector<std::string>{"Ping |", "Bus REQ|1", "Bus REL|0", "Slave 3|Attached_OK",
                                              "Slave 5|Alert"}));
  EXPECT_EQ(o.screen.FindLabel("SSP")->x, 290);
}

TEST_F(ApplicationList, ErrorCellsAndRecoveredFrames) {
  // A band and an error cell are separate results: parity gives both, a NAK alone colours the row
  // without a cell, and the recovered flag suppresses both even with parity set and puts the
  // heading in brackets.
  struct Case {
    const char* name;
    uint32_t flags;
    const char* head;
    std::vector<std::string> errorCells;
    int bands;
  } cases[] = {
      {"parity", kErrParity, "Frame", {"Parity Error"}, 1},
      {"nak only", kErrNak, "Frame", {}, 1},
      {"recovered", kCaptureRecovered | kErrParity | 0x2, "[Frame]", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteIndex(tmp / "sf_nolost.idx", {Frame(1, kOpWrite, 1, 0x10, 0, c.flags)});
    const SyntheticOutput o = BuildApplicationScreen(Input(), measure);
    EXPECT_NE(o.screen.FindLabel(c.head), nullptr);
    std::vector<std::string> cells;
    int bands = 0;
    for (const Item& i : o.screen.items) {
      // Style 54 is what marks an error cell here, so an unexpected one is caught whatever its
      // label.
      if (i.style == 54) cells.push_back(i.label);
      bands += i.shape == Shape::kBand;
    }
    EXPECT_EQ(cells, c.errorCells);
    EXPECT_EQ(bands, c.bands);
    EXPECT_NE(o.screen.FindLabel("Write"), nullptr);  // the description follows the error cells
  }
}

TEST_F(ApplicationList, LostFramesAtTheTopAndTheFiles) {
  // The lost frame is record 1. Starting there after 0 counts as moving down, so the list opens on
  // record 2, which is frame 2.
  WriteIndex(tmp / "filter.idx", {Frame(1), Rec(kIdxLostFrame, 1, 1, 0), Frame(2), Frame(3)});
  SyntheticInput in = Input(1, 0);
  in.settings.filterOn = true;
  in.counts.filter = 4;
  SyntheticOutput o = BuildApplicationScreen(in, measure);
  EXPECT_EQ(o.listStart, 2);
  // Becomes the start that was asked for, not the 2 it was moved to.
  EXPECT_EQ(o.previousListStart, 1);
  EXPECT_EQ(o.firstFrame, 2);
  ASSERT_EQ(o.scrollUpdates.size(), 2u);
  EXPECT_EQ(o.scrollUpdates[1].position, 2);
  EXPECT_EQ(o.scrollUpdates[1].range, 4u);
  EXPECT_EQ(o.listPageRows, 23);
  // Scrolled up onto one: the record before it.
  WriteIndex(tmp / "filter.idx", {Frame(1), Frame(2), Rec(kIdxLostFrame, 2, 2, 0), Frame(3)});
  // Now the lost frame is record 2 and the previous start 3 lies below it, so the list steps back
  // to record 1, again frame 2.
  in.listStart = 2;
  in.previousListStart = 3;
  o = BuildApplicationScreen(in, measure);
  EXPECT_EQ(o.listStart, 1);
  EXPECT_EQ(o.firstFrame, 2);
  // Analyzer mode 6: sf.idx, light blue, page 5.
  WriteIndex(tmp / "sf.idx", {Frame(9)});
  in = Input();
  in.settings.analyzerMode = 6;
  // The filter stays on to show that mode 6 overrides it: filter.idx holds only frames 1 to 3, so
  // frame 9 can come only from sf.idx.
  in.settings.filterOn = true;
  o = BuildApplicationScreen(in, measure);
  EXPECT_EQ(o.firstFrame, 9);
  EXPECT_EQ(o.screen.background, Bgr(200, 200, 255));
  EXPECT_EQ(o.scrollUpdates[0].page, 5);
}

}  // namespace
}  // namespace nelvo::views
