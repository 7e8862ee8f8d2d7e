// The "BRA Blocks" page without its window: the transaction list, the stream
// choice, a block's bits in its frame, the grid, the group box texts and the
// changes the user makes to a block.
#include <gtest/gtest.h>

#include <bitset>
#include <string>
#include <vector>

#include "plomar/generation/bra_page_model.h"
#include "plomar/generation/bra_frame_layout.h"
#include "plomar/generation/generation_busy.h"
#include "plomar/model/module1.h"
#include "tests/plomar/generation/bra_fixture.h"
#include "tests/support/temp_base.h"

namespace plomar::generation {
namespace {

// The page's logic is tested as plain functions on texts, slot maps and block lists. Some tests
// also fill the shared Module1 streams and blocks, which the fixture clears afterwards so that the
// next test starts without them.
class BraPage : public ::testing::Test {
 protected:
  void TearDown() override {
    Module1::ResetGlobals();
    Messages::ChannelContent.clear();
  }
};

// Value 0 names the stream and value 2 what is fed to it; value 1 is not set. The count is
// separate from the values, so a test can claim too few.
Content Feed(const std::string& definition, const std::string& feed, int64_t count = 3) {
  Content c;
  c.ParameterCount = count;
  c.ParameterValue[0] = definition;
  c.ParameterValue[2] = feed;
  return c;
}

TEST_F(BraPage, TransactionListKeepsStreamAndPathBesideTheText) {
  const std::vector<Content> contents = {
      Feed("A0 - Speaker", "BRA: File=  D:\\bra\\init.xml  "),
      Feed("A1 - Mic", "Sine: 1kHz; -3dBFs"),
      Feed("B3 - Amp", "BRA: File=D:\\x.xml", 2),  // fewer than three values
      // Any case, "BRA" anywhere; a path holding the separator itself.
      Feed("B12 - Far", "bra: file=/tmp/a && b.xml"),
      Feed("None", "BRA: File=/tmp/none.xml"),
  };
  const auto entries = BRATransactionEntries(contents);
  // Of five contents the sine feed drops out, and so does the one with a count of 2, although its
  // value 2 is filled in.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0], (BRATransactionEntry{"A0 - Speaker && D:\\bra\\init.xml", "A0", "D:\\bra\\init.xml"}));
  // This path contains " && " itself, so splitting the text would cut it; stream and path are
  // therefore compared as fields of their own.
  EXPECT_EQ(entries[1], (BRATransactionEntry{"B12 - Far && /tmp/a && b.xml", "B12", "/tmp/a && b.xml"}));
  EXPECT_EQ(entries[2].stream, "None");
  // Starts from a real choice to show that "None" resets it to -1, -1.
  BRAStreamChoice choice{2, 5};
  Module1::BRASlotMap map;
  EXPECT_EQ(SelectStream(entries[2].stream, choice, map), BRASelection::kNone);
  EXPECT_EQ(choice, (BRAStreamChoice{-1, -1}));
}

// Set B with `streams` streams over 48 x 4 frames.
void SetUpSetB(int64_t streams, int64_t interval = 64) {
  test::SetUpBraStream();
  Module1::Streams[1] = std::make_unique<StreamCollection>();
  StreamCollection& b = *Module1::Streams[1];
  // Set B's own size, 0 x 1, differs from the 48 x 4 that the map is expected to have, so the
  // map's shape must come from elsewhere.
  b.iFrameRows = 0;
  b.iFrameColumns = 1;
  for (int64_t k = 0; k < streams; ++k) {
    Stream s;
    s.iSampleInterval = interval;
    s.iSampleLength = 16;
    // Slots 1 to 3 of a row belong to the stream; column 0 stays free, which the map check below
    // uses.
    s.iHStart = 1;
    s.iHStop = 3;
    b.DataStream.push_back(s);
  }
  // The count is held apart from the vector and has to match it.
  b.iNumberOfStream = streams;
}

// The letter gives the set and the digits the stream, both from 0: "B12" is set 1, stream 12, and
// needs 13 streams. "None" and an empty text clear the choice. A reference that cannot be resolved
// changes neither choice nor map.
TEST_F(BraPage, SelectStreamCases) {
  struct Case {
    const char* reference;
    int64_t streamsInB;
    int64_t interval;
    BRASelection result;
    BRAStreamChoice choice;
  };
  const BRAStreamChoice before{0, 0};
  const Case cases[] = {
      {"NONE", 2, 64, BRASelection::kNone, {-1, -1}},
      {"none", 2, 64, BRASelection::kNone, {-1, -1}},
      {"", 2, 64, BRASelection::kNone, {-1, -1}},
      {"B1", 2, 64, BRASelection::kSelected, {1, 1}},
      {"B1", 1, 64, BRASelection::kUnchanged, before},
      {"E0", 2, 64, BRASelection::kUnchanged, before},
      {"@0", 2, 64, BRASelection::kUnchanged, before},  // before "A": no negative set
      {" 0", 2, 64, BRASelection::kUnchanged, before},
      {"B1", 2, 0, BRASelection::kUnchanged, before},  // interval 0: no division by zero
      {"B12", 13, 64, BRASelection::kSelected, {1, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reference) + " / " + std::to_string(c.streamsInB) + " / " + std::to_string(c.interval));
    // Rebuilt per case, since streams and interval differ from case to case.
    SetUpSetB(c.streamsInB, c.interval);
    BRAStreamChoice choice = before;
    Module1::BRASlotMap map;
    map.rows = 7;  // a map left alone keeps this
    EXPECT_EQ(SelectStream(c.reference, choice, map), c.result);
    EXPECT_EQ(choice, c.choice);
    if (c.result == BRASelection::kSelected) {
      EXPECT_EQ(map.rows, 48);
      EXPECT_EQ(map.columns, 4);
      // 192 slots are a whole number of intervals of 64, so the pattern repeats after a single
      // frame.
      EXPECT_EQ(map.frames, 1);  // 192 slots, interval 64
      ASSERT_EQ(map.bits.size(), 192u);
      EXPECT_NE(map.bits[1], 0u);  // column 1 of row 0 is the stream's
      EXPECT_EQ(map.bits[0], 0u);
    } else {
      EXPECT_EQ(map.rows, 7);
    }
  }
}

// A map of one frame whose first `slots` slots, row after row, are the
// stream's.
Module1::BRASlotMap MapOf(int64_t rows, int64_t columns, int64_t slots) {
  // `slots` must not exceed rows * columns, as the loop writes without a check.
  Module1::BRASlotMap map;
  map.rows = rows;
  map.columns = columns;
  map.frames = 1;
  map.bits.assign(static_cast<size_t>(rows * columns), 0);
  for (int64_t k = 0; k < slots; ++k) map.bits[static_cast<size_t>(k)] = 1 | 0x100;
  return map;
}

// Eight digits with the highest bit first, the order in which a block's bits are laid out.
std::string Bits(uint8_t v) { return std::bitset<8>(v).to_string(); }

// A consistent write block: both CRCs match their bytes. `device` must stay below 16, or it would
// run into the type bits above it. Tests that need a read, idle or damaged block change the result
// afterwards.
BRABlock WriteBlock(uint8_t device, std::vector<uint8_t> data, uint32_t address = 0x1234) {
  BRABlock b;
  // Taken before the move below, which leaves `data` without its contents.
  const auto n = static_cast<uint32_t>(data.size());
  b.Header = {static_cast<uint8_t>(0xC0 | device << 2 | 0x02 | (n >> 8 & 1)),
              static_cast<uint8_t>(n & 0xFF),
              static_cast<uint8_t>(address >> 24),
              static_cast<uint8_t>(address >> 16),
              static_cast<uint8_t>(address >> 8),
              static_cast<uint8_t>(address)};
  // The header has to be complete by now; changing a header byte later leaves this CRC wrong
  // unless it is set again.
  b.HeaderCRC = Module1::GetCRC(b.Header);
  b.DataBytes = std::move(data);
  b.DataCRC = Module1::GetCRC(b.DataBytes);
  return b;
}

std::string DigitsText(const std::vector<BRADigit>& digits) {
  std::string s;
  for (const BRADigit& d : digits) s += d.digit;
  return s;
}

// One block is laid into maps with more and with fewer slots than it has bits, and the field of
// its positions is checked at the borders.
TEST_F(BraPage, WriteBlockBitsInTheStreamSlots) {
  const BRABlock b = WriteBlock(3, {0xA5, 0x3C});
  ASSERT_EQ(b.Header[0], 0xCE);
  ASSERT_EQ(b.Header[1], 0x02);
  const BRABlockView v(b);
  // Header 6, CRC 1, response 1, data 2, CRC 1 and footer 1 make 12 bytes, or 96 positions.
  EXPECT_EQ(BlockPositions(v), 96);
  const std::string want = Bits(0xCE) + Bits(0x02) + Bits(0x00) + Bits(0x00) + Bits(0x12) + Bits(0x34) +
                           Bits(b.HeaderCRC) + Bits(0) + Bits(0xA5) + Bits(0x3C) + Bits(b.DataCRC) + Bits(0);
  ASSERT_EQ(want.size(), 96u);
  EXPECT_EQ(want.substr(0, 16), "1100111000000010");

  // 120 stream slots: the last 24 stay without digits.
  const auto wide = BlockDigits(MapOf(40, 3, 120), v, 0);
  // 40 x 3 gives 120 slots, yet only 96 digits come back.
  EXPECT_EQ(DigitsText(wide), want);
  // 90 stream slots: the block up to position 89.
  const auto narrow = BlockDigits(MapOf(30, 3, 90), v, 0);
  EXPECT_EQ(DigitsText(narrow), want.substr(0, 90));
  // Slots are taken row after row, column after column.
  EXPECT_EQ(wide[4].row, 1);
  // Three columns per row: digit 4 is row 4 / 3 = 1, column 4 % 3 = 1.
  EXPECT_EQ(wide[4].column, 1);

  // First and last position of the fields. Up to 63 they are fixed; the data starts at 64, and
  // with two bytes the data CRC starts at 80. Another data size would move what follows.
  const std::vector<std::pair<int, BRAField>> fields = {
      {0, BRAField::kHeaderType},      {1, BRAField::kHeaderType},    {2, BRAField::kTargetDevice},
      {5, BRAField::kTargetDevice},    {6, BRAField::kOpcode},        {7, BRAField::kNbrOfBytes},
      {15, BRAField::kNbrOfBytes},     {16, BRAField::kStartAddress}, {47, BRAField::kStartAddress},
      {48, BRAField::kHeaderCRC},      {55, BRAField::kHeaderCRC},    {56, BRAField::kHeaderResponse},
      {63, BRAField::kHeaderResponse}, {64, BRAField::kDataBytes},    {79, BRAField::kDataBytes},
      {80, BRAField::kDataCRC},        {87, BRAField::kDataCRC},      {88, BRAField::kFooterResponse},
      {95, BRAField::kFooterResponse},
  };
  for (const auto& [p, field] : fields) EXPECT_EQ(wide[static_cast<size_t>(p)].field, field) << p;
}

// Only type 11 shows a whole block. For the others two digits appear, however many slots the
// stream has.
TEST_F(BraPage, IdleAndOtherHeaderTypesShowOnlyTheTypeBits) {
  BRABlock idle;  // header byte 0 0x00
  EXPECT_EQ(DigitsText(BlockDigits(MapOf(48, 2, 96), BRABlockView(idle), 0)), "00");
  BRABlock type1 = WriteBlock(3, {1, 2});
  // 0x4E is the header 0xCE with its top bit cleared: type bits 01, device and write bit as
  // before.
  type1.Header[0] = 0x4E;
  EXPECT_EQ(DigitsText(BlockDigits(MapOf(48, 2, 96), BRABlockView(type1), 0)), "01");
}

TEST_F(BraPage, BlockFollowsItsPatternFrame) {
  // Three pattern frames of 4 x 2; frame f owns only row f + 1.
  Module1::BRASlotMap map;
  map.rows = 4;
  map.columns = 2;
  map.frames = 3;
  map.bits.assign(24, 0);
  // A frame has 8 slots and a row 2, so the frames own slots 2-3, 12-13 and 22-23, which are rows
  // 1, 2 and 3. Bit 0x40 comes out as `first` and 0x80 as `last`.
  for (int f = 0; f < 3; ++f) {
    map.bits[static_cast<size_t>(f * 8 + (f + 1) * 2)] = 0x41;
    map.bits[static_cast<size_t>(f * 8 + (f + 1) * 2 + 1)] = 0x81;
  }
  EXPECT_EQ(PatternFrame(4, 3), 1);
  EXPECT_EQ(PatternFrame(3, 3), 0);
  // With no pattern frames the answer is 0, not a division by zero.
  EXPECT_EQ(PatternFrame(5, 0), 0);
  // Block 4 uses frame 4 % 3 = 1, whose slots are in row 2. Rows are counted within the frame.
  EXPECT_EQ(StreamSlots(map, 4).front().row, 2);
  EXPECT_EQ(StreamSlots(map, 3).front().row, 1);
  const auto slots = StreamSlots(map, 3);
  ASSERT_EQ(slots.size(), 2u);
  EXPECT_TRUE(slots[0].first);
  EXPECT_FALSE(slots[0].last);
  EXPECT_TRUE(slots[1].last);
  // A map shorter than its frames claim shows nothing rather than reading past it.
  map.bits.resize(10);
  // Frame 2 needs slots 16 to 23 and only 10 are left.
  EXPECT_TRUE(StreamSlots(map, 2).empty());
}

// Pixel positions for a given canvas. The tested numbers fit cells 17 apart that start at x = 20,
// for example column 15 at 15 * 17 + 20 = 275.
TEST_F(BraPage, GridGeometry) {
  // 48 x 2 on the form's 350 x 707 canvas.
  const BRAGrid g = BRAGridGeometry(350, 707, 48);
  EXPECT_EQ(g.columnWidth, 17);
  EXPECT_EQ(g.width, 350);
  EXPECT_EQ(g.height, 836);
  // The grid's height less the canvas height: 836 - 707. This is how far the page can scroll.
  EXPECT_EQ(g.scrollMaximum, 129);
  EXPECT_TRUE(g.scrollable);
  const BRARuler r2 = BRARulerOf(17, 2, 5);
  EXPECT_EQ(r2.right.from.x, 56);
  EXPECT_EQ(r2.right.to.x, 66);
  EXPECT_EQ(r2.number.x, 73);
  EXPECT_EQ(r2.number.y, 106);
  EXPECT_EQ(r2.left.from.y, 102);
  // 16 columns: w stays 17.
  const BRARect last = BRACell(17, 0, 15);
  EXPECT_EQ(last.x, 275);
  EXPECT_EQ(last.x + last.width - 1, 289);
  const BRARuler r16 = BRARulerOf(17, 16, 0);
  // The ruler moves with the column count: 2 * 17 + 22 = 56 for two columns, 16 * 17 + 22 = 294
  // here.
  EXPECT_EQ(r16.right.from.x, 294);
  EXPECT_EQ(r16.right.to.x, 304);
  EXPECT_EQ(r16.number.x, 311);
  EXPECT_EQ(BRADigitPlace(17, 2, 1).x, 40);
  EXPECT_EQ(BRADigitPlace(17, 2, 1).y, 56);
  // A frame shorter than the canvas.
  const BRAGrid small = BRAGridGeometry(350, 707, 24);
  EXPECT_FALSE(small.scrollable);
  // Negative when the grid fits, so code that uses it as a range must look at `scrollable` first.
  EXPECT_LT(small.scrollMaximum, 0);

  // Only column 0 has special rows. Rows 48 and 49 lie past the control word and must be free
  // again.
  for (int r = 0; r < 50; ++r) {
    const bool sync = (r >= 24 && r <= 32) || (r >= 41 && r <= 44);
    const Color want = r > 47 ? kBRAFreeCell : sync ? kBRASync : kBRAControlWord;
    EXPECT_EQ(BRACellColour(r, 0), want) << r;
    EXPECT_EQ(BRACellColour(r, 1), kBRAFreeCell);
  }
  EXPECT_EQ(BRABracketColour(0xFFA0A0), MakeColor(231, 133, 123));
  const auto open = BRAOpeningBracket(17, 1, 1);
  // Cell 1, 1 begins at 17 + 20 = 37, and the second line of the opening bracket stands on that
  // edge.
  EXPECT_EQ(open[1].from.x, 37);
  EXPECT_EQ(open[1].to.y, 40);
  const auto close = BRAClosingBracket(17, 1, 1);
  EXPECT_EQ(close[1].from.x, 50);
}

// The offset is 0 at the top and -(836 - 707) = -129 at the bottom. From -120 another -120 would
// give -240 and is held at -129.
TEST_F(BraPage, WheelStopsAtTopAndBottom) {
  EXPECT_EQ(WheelScroll(0, 120, 836, 707), 0);
  EXPECT_EQ(WheelScroll(0, -120, 836, 707), -120);
  EXPECT_EQ(WheelScroll(-120, -120, 836, 707), -129);
  EXPECT_EQ(WheelScroll(-129, 40, 836, 707), -89);
  // The index counts from 0, the text from 1.
  EXPECT_EQ(BlockCounterText(2, 7), "Block 3 / 7");
}

// The list holds one block per kind of display: write, wrong header CRC, read, idle, header type
// 1, and data of 10 and 11 bytes. The checks below go through it by index.
TEST_F(BraPage, ValueTexts) {
  BRABlock write = WriteBlock(2, {1, 2, 3, 4}, 0x100);
  BRABlock corrupt = write;
  corrupt.HeaderCRC = static_cast<uint8_t>(~corrupt.HeaderCRC);
  BRABlock read = WriteBlock(5, {9, 9, 9});
  // Clearing the write bit makes it a read block. Its header CRC is still that of the write
  // header, so the header CRC text is not checked for it.
  read.Header[0] &= ~0x02;
  read.DataCRC = 0;
  read.FooterResponse = 8;
  BRABlock idle;
  BRABlock type1 = write;
  type1.Header[0] = 0x4A;
  const BRABlockList blocks = {write,
                               corrupt,
                               read,
                               idle,
                               type1,
                               WriteBlock(1, std::vector<uint8_t>(10, 7), 0),
                               WriteBlock(1, std::vector<uint8_t>(11, 0xAB))};
  const std::string hcrc = Module1::CHex(write.HeaderCRC);

  BRAValueTexts t = RefreshBRAValue(blocks, 0, 0);
  EXPECT_TRUE(t.shown);
  EXPECT_EQ(t.headerType, "Active");
  EXPECT_EQ(t.targetDevice, "2");
  EXPECT_EQ(t.opcode, "Write");
  EXPECT_EQ(t.nbrOfBytes, "4");
  EXPECT_EQ(t.startAddress, "0x100");
  EXPECT_EQ(t.headerCRC, "0x" + hcrc);
  EXPECT_EQ(t.dataCRC, "0x" + Module1::CHex(write.DataCRC));
  EXPECT_EQ(t.dataRows, (std::vector<std::vector<std::string>>{{"0x01", "0x02", "0x03", "0x04"}}));
  EXPECT_TRUE(t.write);
  EXPECT_EQ(t.footerEntry, 0);

  // "(Err)" appears when the stored CRC differs from the one computed over the header; the value
  // shown is the stored one.
  EXPECT_EQ(RefreshBRAValue(blocks, 1, 0).headerCRC, "(Err)0x" + Module1::CHex(corrupt.HeaderCRC));

  t = RefreshBRAValue(blocks, 2, 0);
  EXPECT_EQ(t.opcode, "Read");
  EXPECT_EQ(t.dataCRC, "0x00");  // a read block never shows the error form
  EXPECT_FALSE(t.write);
  EXPECT_EQ(t.footerEntry, 1);  // "ACK"
  EXPECT_EQ(FooterEntryText(t.footerEntry), std::string("ACK"));
  // For a read block the third argument is the popup entry on display. When that is already the
  // right one, the result is -1, meaning leave the popup alone.
  EXPECT_EQ(RefreshBRAValue(blocks, 2, 1).footerEntry, -1);  // already shown

  t = RefreshBRAValue(blocks, 3, 2);
  EXPECT_EQ(t.headerType, "Idle");
  EXPECT_EQ(t.targetDevice, "n/a");
  EXPECT_EQ(t.dataCRC, "n/a");
  EXPECT_FALSE(t.active);
  EXPECT_TRUE(t.dataRows.empty());
  EXPECT_EQ(t.footerEntry, -1);

  t = RefreshBRAValue(blocks, 4, 0);
  // Header type 1 is not idle, so it reads "Active", but its other fields are not decoded.
  EXPECT_EQ(t.headerType, "Active");
  EXPECT_EQ(t.opcode, "n/a");
  EXPECT_EQ(t.headerCRC, "n/a");

  t = RefreshBRAValue(blocks, 5, 0);
  // The address has no leading zeros, unlike the data bytes, which have two digits.
  EXPECT_EQ(t.startAddress, "0x0");
  ASSERT_EQ(t.dataRows.size(), 1u);
  EXPECT_EQ(t.dataRows[0].size(), 10u);
  t = RefreshBRAValue(blocks, 6, 0);
  // A row takes ten values, so the eleventh opens a second row.
  ASSERT_EQ(t.dataRows.size(), 2u);
  EXPECT_EQ(t.dataRows[1], (std::vector<std::string>{"0xAB"}));

  // Outside the list, a negative index included: only the data list empties.
  EXPECT_FALSE(RefreshBRAValue(blocks, 7, 0).shown);
  EXPECT_FALSE(RefreshBRAValue(blocks, -1, 0).shown);
  EXPECT_FALSE(RefreshBRAValue(BRABlockList{}, 0, 0).shown);
}

// These responses match no popup entry. The result is -1, the same as for an entry already shown,
// so the popup keeps its text.
TEST_F(BraPage, FooterResponseWithoutEntryLeavesThePopup) {
  for (uint8_t response : {uint8_t{32}, uint8_t{0x28}, uint8_t{0xFF}}) {
    BRABlock read = WriteBlock(5, {9});
    read.Header[0] &= ~0x02;
    read.FooterResponse = response;
    const BRABlockList blocks = {read};
    EXPECT_EQ(RefreshBRAValue(blocks, 0, 2).footerEntry, -1) << int(response);
  }
}

// The changes act on the list directly, and RefreshBRAValue then shows their effect.
TEST_F(BraPage, CorruptionAndFooterResponse) {
  // A header whose correct CRC is 0x5A.
  BRABlock b = WriteBlock(3, {0x11, 0x22});
  // Tries values for the last address byte until the header's CRC is 0x5A. The condition is tested
  // before each change, so the matching byte stays; the ASSERT below catches a search without a
  // hit.
  for (int last = 0; last < 256 && Module1::GetCRC(b.Header) != 0x5A; ++last) b.Header[5] = static_cast<uint8_t>(last);
  ASSERT_EQ(Module1::GetCRC(b.Header), 0x5A);
  // The header has changed since WriteBlock, so the stored CRC is set to match.
  b.HeaderCRC = 0x5A;
  BRABlock read = WriteBlock(4, {1});
  read.Header[0] &= ~0x02;
  read.DataCRC = 0;
  BRABlockList blocks = {b, read};

  ASSERT_TRUE(CorruptHeaderCRC(blocks, 0, true));
  // Corrupting stores the complement, 0xFF - 0x5A = 0xA5, which differs from the correct value in
  // every bit.
  EXPECT_EQ(blocks[0].HeaderCRC, 0xA5);
  EXPECT_EQ(RefreshBRAValue(blocks, 0, 0).headerCRC, "(Err)0xA5");
  ASSERT_TRUE(CorruptHeaderCRC(blocks, 0, false));
  // Unticking brings back the CRC that belongs to the header.
  EXPECT_EQ(blocks[0].HeaderCRC, 0x5A);
  EXPECT_EQ(RefreshBRAValue(blocks, 0, 0).headerCRC, "0x5A");
  // Unticking on a correct CRC changes nothing.
  ASSERT_TRUE(CorruptHeaderCRC(blocks, 0, false));
  EXPECT_EQ(blocks[0].HeaderCRC, 0x5A);

  const uint8_t dcrc = blocks[0].DataCRC;
  ASSERT_TRUE(CorruptDataCRC(blocks, 0, true));
  EXPECT_EQ(blocks[0].DataCRC, 255 - dcrc);
  EXPECT_EQ(RefreshBRAValue(blocks, 0, 0).dataCRC, "(Err)0x" + Module1::CHex(255 - dcrc));
  ASSERT_TRUE(CorruptDataCRC(blocks, 0, false));
  EXPECT_EQ(blocks[0].DataCRC, dcrc);

  // A read block: the data-CRC box is disabled and changes nothing.
  EXPECT_FALSE(RefreshBRAValue(blocks, 1, 0).write);
  // The function refuses a read block itself and does not rely on the disabled box.
  EXPECT_FALSE(CorruptDataCRC(blocks, 1, true));
  EXPECT_EQ(blocks[1].DataCRC, 0);

  ASSERT_TRUE(SetFooterResponse(blocks, 1, 3));  // "ACK+NAK"
  // The entry number times 8: 3 gives 0x18, 1 is the 8 of "ACK".
  EXPECT_EQ(blocks[1].FooterResponse, 0x18);
  ASSERT_TRUE(SetFooterResponse(blocks, 1, 0));
  EXPECT_EQ(blocks[1].FooterResponse, 0x00);

  // No block at the index, a negative one included.
  for (int64_t index : {int64_t{-1}, int64_t{2}}) {
    EXPECT_FALSE(CorruptHeaderCRC(blocks, index, true));
    EXPECT_FALSE(CorruptDataCRC(blocks, index, true));
    EXPECT_FALSE(SetFooterResponse(blocks, index, 1));
  }
  // Entries run from 0 to 3.
  EXPECT_FALSE(SetFooterResponse(blocks, 1, 4));
}

// The same `p` goes through the calls in the order of a real run. The value counts finished steps
// out of 2, and the label names the step that comes next.
TEST_F(BraPage, ProgressTexts) {
  BRAProgress p;
  ASSERT_TRUE(BRAProgressFor("StartProcess", p));
  EXPECT_TRUE(p.visible);
  EXPECT_EQ(p.maximum, 2);
  EXPECT_EQ(p.value, 0);
  EXPECT_EQ(p.label, "Load XML...");
  ASSERT_TRUE(BRAProgressFor("LoadPackets", p));
  EXPECT_EQ(p.value, 1);
  EXPECT_EQ(p.label, "Build BRA Blocks...");
  ASSERT_TRUE(BRAProgressFor("BuildBlocks", p));
  EXPECT_EQ(p.value, 2);
  EXPECT_EQ(p.label, "Finished...");
  ASSERT_TRUE(BRAProgressFor("EndProcess", p));
  // The end hides the bar and also resets value and label, so the next run does not start with old
  // text.
  EXPECT_FALSE(p.visible);
  EXPECT_EQ(p.value, 0);
  EXPECT_EQ(p.label, "");
  // A name that is no progress step gives false.
  EXPECT_FALSE(BRAProgressFor("DrawFrame", p));
}

TEST_F(BraPage, RegenerateSaysWhenTheFileWasNotWritten) {
  qvo::test::TempBase base;
  test::SetUpBraStream();
  Module1::BRABlocks = {WriteBlock(1, {1, 2})};
  BRAStreamChoice shown;
  Module1::BRASlotMap map;
  // SelectStream fills `shown` and `map`, and the map must be installed before the file is
  // generated, since the writer works on the installed one.
  ASSERT_EQ(SelectStream("A0", shown, map), BRASelection::kSelected);
  InstallSlotMap(map);
  const std::string txn = (base.path() / "cfg.XML").string();
  const BRATransactionEntry entry{"A0 - BRA && " + txn, "A0", txn};

  BRARegenerate r = RegenerateBRAFile(entry, shown);
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.message.empty());
  // The ending goes in any letter case, and the stream name is added: cfg.XML with A0 becomes
  // cfg-A0.bra beside it.
  EXPECT_EQ(r.file, (base.path() / "cfg-A0.bra").string());
  EXPECT_TRUE(std::filesystem::exists(r.file));

  // A folder that does not exist: the write fails and a message says so.
  const std::string lost = (base.path() / "missing" / "cfg.xml").string();
  r = RegenerateBRAFile({"A0 - BRA && " + lost, "A0", lost}, shown);
  EXPECT_NE(r.result, 0);
  EXPECT_NE(r.message.find("could not be written"), std::string::npos);

  // Another stream than the one shown, a stream of no set, another generation.
  EXPECT_FALSE(RegenerateBRAFile({"A1 - X && " + txn, "A1", txn}, shown).message.empty());
  // A stream without a set cannot be the one shown, so this is refused with a message as well.
  EXPECT_FALSE(RegenerateBRAFile({"None && " + txn, "None", txn}, shown).message.empty());
  // Holds the claim until the end of the test. The entry is the one that succeeded above, so only
  // the claim can make this call fail.
  GenerationClaim other;
  ASSERT_TRUE(other.held());
  r = RegenerateBRAFile(entry, shown);
  EXPECT_NE(r.result, 0);
  EXPECT_NE(r.message.find("Another generation"), std::string::npos);
}

}  // namespace
}  // namespace plomar::generation
