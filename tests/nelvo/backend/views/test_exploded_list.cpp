/*
 * Checks the exploded view, which shows clock events and then a single message, with a diagram of
 * the message's 48 bits. The first tests pass six raw bytes to LayOutBitDiagram and compare boxes
 * and digits with pixel positions. The later ones write index files and run BuildExplodedScreen,
 * whose output joins a list screen with that diagram. Both groups build their words with
 * ExplodedListWord, so its bit numbering, 47 for the first bit down to 0, underlies the expected
 * values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nelvo/backend/views/lists/exploded_list.h"
#include "tests/nelvo/backend/views/views_support.h"

namespace nelvo::views {
namespace {

using test::Rec;
using test::WriteIndex;

// A 48-bit word built field by field, as the bus defines it.
struct ExplodedListWord {
  // Starts as all zeros, so a word without any Put has opcode 0, which is a ping.
  uint64_t v = 0;
  // Both ends are inclusive: Put(46, 44, 3) builds the mask 7 << 44 and sets bits 45 and 44. The
  // field is cleared first, so a later Put replaces an earlier one, and a value too wide for the
  // field is cut by the mask. The field must be narrower than 64 bits, or the shift is undefined.
  ExplodedListWord& Put(int high, int low, uint64_t value) {
    const uint64_t mask = ((uint64_t{1} << (high - low + 1)) - 1) << low;
    v = (v & ~mask) | ((value << low) & mask);
    return *this;
  }
  // The most significant byte goes first: byte 0 is shifted by 40 and takes bits 47 to 40, byte 5
  // is shifted by 0 and takes bits 7 to 0.
  void To(uint8_t out[6]) const {
    for (int i = 0; i < 6; ++i) out[i] = static_cast<uint8_t>(v >> (40 - 8 * i));
  }
  // Bits high..low as '0'/'1', most significant first.
  std::string Bits(int high, int low) const {
    std::string s;
    for (int b = high; b >= low; --b) s += ((v >> b) & 1) ? '1' : '0';
    return s;
  }
};

// Builds a word that shows no error by default, with static sync 0xB1, NAK clear and ACK set. Bit
// 2, the parity bit, is a constant 0 and is not worked out from the other bits. Any opcode may be
// passed, so the same helper also builds the reserved words.
ExplodedListWord Access(int op, int device, int reg, int data, int sync = 0xB1) {
  ExplodedListWord w;
  w.Put(47, 47, 1).Put(46, 44, op).Put(43, 40, device).Put(39, 24, reg).Put(23, 16, sync);
  w.Put(15, 15, 1).Put(14, 7, data).Put(6, 3, 0xA).Put(2, 2, 0).Put(1, 1, 0).Put(0, 0, 1);
  return w;
}

// The time is 1000 ms plus the frame number, and 7 ns, so a test can tell from the time which
// message was read last. The flags belong to the record and leave the word untouched.
IndexRecord ExplodedListMessage(uint32_t frame, const ExplodedListWord& w, uint32_t flags = 0) {
  IndexRecord r = Rec(kIdxFrame, frame, 1000 + frame, 7);
  w.To(r.controlBytes);
  r.captureFlags = flags;
  return r;
}

// The part of a BitFieldBox that the table below compares; y is the same for each box and is
// checked separately.
struct Box {
  std::string label;
  int x, width, style;
};

std::vector<Box> Boxes(const BitDiagram& d) {
  std::vector<Box> v;
  for (const BitFieldBox& b : d.boxes) v.push_back({b.label, b.x, b.width, b.style});
  return v;
}

// EXPECT_EQ on vectors of Box needs this comparison.
bool operator==(const Box& a, const Box& b) {
  return a.label == b.label && a.x == b.x && a.width == b.width && a.style == b.style;
}
// Found by GoogleTest when a comparison fails, so that a box prints as "PREQ@30/40/9" instead of
// as raw bytes.
void PrintTo(const Box& b, std::ostream* os) { *os << b.label << "@" << b.x << "/" << b.width << "/" << b.style; }

// The preamble and opcode boxes come first whatever the opcode; the rest of the layout starts
// where they end, at 70 + 60 = 130.
const std::vector<Box> kCommon = {{"PREQ", 30, 40, 9}, {"Opcode", 70, 60, 9}};

// Puts the two shared boxes in front, in drawing order, since the comparison depends on order.
std::vector<Box> With(std::vector<Box> rest) {
  std::vector<Box> v = kCommon;
  v.insert(v.end(), rest.begin(), rest.end());
  return v;
}

TEST(ExplodedDiagram, BoxTablePerOpcode) {
  // Boxes touch: each x is the previous x plus the previous width, as in 130 + 100 = 230. Changing
  // one width therefore moves all the boxes after it.
  const std::vector<Box> access = With({{"Device Address", 130, 100, 9},
                                        {"Register Address", 230, 200, 9},
                                        {"Static Sync", 430, 110, 89},
                                        {"Phy sync", 540, 60, 9},
                                        {"Data", 600, 110, 9},
                                        {"Dynamic Sync", 710, 90, 90},
                                        {"Parity", 800, 40, 88},
                                        {"NAK", 840, 40, 88},
                                        {"ACK", 880, 40, 29}});
  // The slave status is split in two because the static sync and phy sync bits lie between its
  // halves in the word.
  const std::vector<Box> ping = With({{"Reserved", 130, 60, 88},
                                      {"SSP", 190, 45, 9},
                                      {"Bus REQ", 235, 55, 9},
                                      {"Bus REL", 290, 50, 9},
                                      {"Slave status 11 --> 4", 340, 240, 88},
                                      {"Static Sync", 580, 110, 89},
                                      {"Phy sync", 690, 60, 9},
                                      {"Slave status 3 --> 0", 750, 125, 88},
                                      {"Dynamic Sync", 875, 90, 90},
                                      {"Parity", 965, 40, 88},
                                      {"NAK", 1005, 40, 88},
                                      {"ACK", 1045, 40, 9}});
  const std::vector<Box> reserved =
      With({{"Reserved", 130, 320, 9}, {"Static Sync", 450, 120, 9}, {"Reserved", 570, 140, 9}});
  // Opcode 0 is the ping and 2 and 3 are read and write; the other five share the reserved layout.
  struct Case {
    int opcode;
    const std::vector<Box>* boxes;
  } cases[] = {{0, &ping},     {1, &reserved}, {2, &access},   {3, &access},
               {4, &reserved}, {5, &reserved}, {6, &reserved}, {7, &reserved}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opcode);
    uint8_t bytes[6];
    // The fields besides the opcode stay the same in each round, so a change of layout can come
    // only from the opcode.
    Access(c.opcode, 5, 0x1234, 0xA5).To(bytes);
    const BitDiagram d = LayOutBitDiagram(bytes);
    EXPECT_EQ(Boxes(d), *c.boxes);
    for (const BitFieldBox& b : d.boxes) EXPECT_EQ(b.y, 160);
    for (const BitDigits& t : d.digits) EXPECT_EQ(t.y, 174);
  }
}

TEST(ExplodedDiagram, BoxColoursComeFromTheirStyles) {
  // Styles 88, 89 and 90 look alike, so the table above is what tells them apart. Style 29, green
  // on white, marks the ACK of reads and writes, while a ping's ACK uses 9.
  struct Case {
    int style;
    uint32_t fill, text;
  } cases[] = {{9, Bgr(98, 240, 98), Bgr(0, 0, 0)},
               {88, Bgr(190, 190, 190), Bgr(0, 0, 0)},
               {89, Bgr(190, 190, 190), Bgr(0, 0, 0)},
               {90, Bgr(190, 190, 190), Bgr(0, 0, 0)},
               {29, Bgr(255, 255, 255), Bgr(0, 150, 0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    EXPECT_EQ(CellStyleTable(c.style).labelFill, c.fill);
    EXPECT_EQ(CellStyleTable(c.style).labelText, c.text);
  }
}

// The digits read back, in drawing order, are the word's bits from 47 down:
// all 48 for reads, writes and pings, 47 to 7 for a reserved opcode.
TEST(ExplodedDiagram, DigitsSpellTheWordMostSignificantFirst) {
  // Built by hand because the ping splits bits 43 to 40 into single fields; they are set to 1101
  // so that swapped neighbours would show.
  ExplodedListWord ping;
  ping.Put(47, 47, 0).Put(46, 44, 0).Put(43, 43, 1).Put(42, 42, 1).Put(41, 41, 0).Put(40, 40, 1);
  ping.Put(39, 24, 0b1001001110000111).Put(23, 16, 0xB1).Put(15, 15, 0).Put(14, 7, 0b01101100);
  ping.Put(6, 3, 0x5).Put(2, 0, 0b110);
  struct Case {
    const char* name;
    ExplodedListWord word;
    // The last bit the diagram spells: 0 when the word is drawn in full, 7 when the reserved
    // layout stops early.
    int lowest;
  } cases[] = {{"write", Access(3, 0xC, 0xBEEF, 0x5A, 0x4E), 0},
               {"read", Access(2, 3, 0x0140, 0xFF), 0},
               {"ping", ping, 0},
               {"reserved", Access(5, 0x9, 0x8421, 0x3C), 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t bytes[6];
    c.word.To(bytes);
    const BitDiagram d = LayOutBitDiagram(bytes);
    std::string spelled;
    // Blanks are dropped because single bits are followed by one and a ping's status is grouped in
    // pairs; what is left is just the order and value of the digits.
    for (const BitDigits& t : d.digits)
      for (char ch : t.text)
        if (ch != ' ') spelled += ch;
    // Comparing whole strings also checks the length: 48 digits, or 41 for the reserved opcode.
    EXPECT_EQ(spelled, c.word.Bits(47, c.lowest));
  }
}

TEST(ExplodedDiagram, DigitPlacesAndForms) {
  auto find = [](const BitDiagram& d, int x) -> std::string {
    // The match is on the exact start position, so a digit moved by one pixel gives "(none)",
    // which no expected digit text equals.
    for (const BitDigits& t : d.digits)
      if (t.x == x) return t.text;
    return "(none)";
  };
  uint8_t bytes[6];

  // A write: single bits carry a blank; runs go one digit per step.
  Access(3, 0xC, 0xBEEF, 0x5A).To(bytes);
  BitDiagram d = LayOutBitDiagram(bytes);
  EXPECT_EQ(find(d, 45), "1 ");                      // PREQ
  // Digits in a run are 11 apart, so the three opcode bits stand at 80, 91 and 102.
  EXPECT_EQ(find(d, 80) + find(d, 91) + find(d, 102), "011");  // opcode 3
  EXPECT_EQ(find(d, 150) + find(d, 161) + find(d, 172) + find(d, 183), "1100");
  // The register is 0xBEEF, whose first and last bits are both 1; the sixteenth digit stands at
  // 240 + 165 = 405.
  EXPECT_EQ(find(d, 240), "1");                      // register bit 39
  EXPECT_EQ(find(d, 240 + 15 * 11), "1");            // register bit 24
  EXPECT_EQ(find(d, 560), "1 ");                     // phy sync
  EXPECT_EQ(find(d, 895), "1 ");                     // ACK
  // One text per bit, in field order from PREQ to the last three single bits; the sum is 48.
  EXPECT_EQ(d.digits.size(), 1u + 3 + 4 + 16 + 8 + 1 + 8 + 4 + 3);

  // A ping: the slave status in two grouped texts.
  ExplodedListWord ping;
  // The opcode is not set and stays 0, so this is a ping with its other single bits clear, which
  // is why phy sync and ACK read "0 " below.
  ping.Put(39, 24, 0b1001001110000111).Put(14, 7, 0b01101100).Put(23, 16, 0xB1);
  ping.To(bytes);
  d = LayOutBitDiagram(bytes);
  EXPECT_EQ(find(d, 350), "10 01 00 11 10 00 01 11");
  EXPECT_EQ(find(d, 760), "01 10 11 00");
  EXPECT_EQ(find(d, 715), "0 ");
  EXPECT_EQ(find(d, 1060), "0 ");
  // 0xB1 ends in 1, and that last digit stands at 590 + 77 = 667.
  EXPECT_EQ(find(d, 590 + 7 * 11), "1");  // static sync bit 16

  // A reserved opcode: nine static sync digits, the reserved runs at 15
  // apart, nothing for bits 6-0.
  Access(6, 0xF, 0xFFFF, 0xFF).To(bytes);
  d = LayOutBitDiagram(bytes);
  // Bits 43 to 24 make one run of twenty digits, all 1 here, and the last stands at 140 + 285 =
  // 425.
  EXPECT_EQ(find(d, 140 + 19 * 15), "1");
  EXPECT_EQ(find(d, 460 + 8 * 11), "1");  // bit 15
  EXPECT_EQ(find(d, 460 + 9 * 11), "(none)");
  EXPECT_EQ(find(d, 580 + 7 * 15), "1");
  // 41 texts, the seven lowest bits having none. The last digit stands at 580 + 105 = 685, inside
  // the 700 checked next.
  EXPECT_EQ(d.digits.size(), 1u + 3 + 20 + 9 + 8);
  for (const BitDigits& t : d.digits) EXPECT_LT(t.x, 700);
}

class ExplodedList : public ::testing::Test {
 protected:
  qvo::test::TempBase base;
  std::filesystem::path tmp = base.path() / "tmp";
  FixedMeasurer measure;
  // Row positions are written as multiples of this pitch, so the tests follow the metrics of text
  // size 0 instead of fixing a pixel height.
  const int pitch = MetricsForSize(0).rowPitch();

  SyntheticInput Input(int64_t start = 0) {
    SyntheticInput in;
    in.settings.folder = tmp;
    // Becomes the scroll range when pings are shown, and is unrelated to the number of records in
    // the file.
    in.counts.messages = 77;
    in.listStart = start;
    in.width = 3000;
    in.height = 1000;
    return in;
  }
  static std::vector<const Item*> All(const Screen& s, const std::string& label) {
    std::vector<const Item*> v;
    for (const Item& i : s.items)
      if (i.label == label) v.push_back(&i);
    return v;
  }
  static std::vector<std::pair<int, uint32_t>> Bands(const Screen& s) {
    // Pairs each band's y with its fill colour; a band lies 2 pixels above the row it belongs to,
    // so the row at 20 has its band at 18.
    std::vector<std::pair<int, uint32_t>> v;
    for (const Item& i : s.items)
      if (i.shape == Shape::kBand) v.emplace_back(i.y, i.colours[0]);
    return v;
  }
};

TEST_F(ExplodedList, ClockRowsAboveTheMessageAndOnlyTheFirstMessage) {
  ExplodedListWord w = Access(3, 2, 0x0060, 0x01);
  // Two messages follow five events, so stopping after the first message can be told from reading
  // to the end of the file.
  WriteIndex(tmp / "sf.idx", {Rec(kIdxBoot, 0, 1, 0), Rec(kIdxClockStop, 0, 2, 5), Rec(kIdxReset, 0, 3, 0),
                              Rec(kIdxClockRestart, 0, 4, 0), Rec(kIdxTrigger, 0, 5, 0), ExplodedListMessage(9, w),
                              ExplodedListMessage(10, w)});
  const ExplodedOutput o = BuildExplodedScreen(Input(), measure);
  const Screen& s = o.list.screen;
  // Boot, reset and trigger draw nothing; each clock record is one row.
  const std::vector<const Item*> clocks = All(s, "CLOCK");
  ASSERT_EQ(clocks.size(), 2u);
  EXPECT_EQ(clocks[0]->value, "STOPPED");
  EXPECT_EQ(clocks[0]->y, 20);
  EXPECT_EQ(clocks[1]->value, "RESTART");
  EXPECT_EQ(clocks[1]->y, 20 + pitch);
  EXPECT_NE(s.FindLabel("BUS CLOCK STOP EVENT"), nullptr);
  EXPECT_NE(s.FindLabel("BUS CLOCK RESTART"), nullptr);
  EXPECT_EQ(s.FindLabel("BOOT"), nullptr);
  EXPECT_EQ(s.FindLabel("RESET"), nullptr);
  EXPECT_EQ(s.FindLabel("TRIG"), nullptr);
  EXPECT_EQ(Bands(s), (std::vector<std::pair<int, uint32_t>>{{18, Bgr(255, 255, 100)},
                                                             {18 + pitch, Bgr(255, 255, 100)}}));
  // The message: cells, an empty line, the description; the paint stops there.
  const std::vector<const Item*> frames = All(s, "Frame");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]->value, "9");
  // The two clock rows come first, which puts the message's cells on the third row; with one empty
  // row after them the description falls on the fifth, at 20 + 4 * pitch.
  EXPECT_EQ(s.FindLabel("Control Word")->y, 20 + 2 * pitch);
  const Item* tag = s.FindLabel("BANK SWITCH");
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->y, 20 + 4 * pitch);
  // Five events and the first message; frame 10 is not read. Records that draw nothing still
  // count.
  EXPECT_EQ(o.list.recordsRead, 6);
  EXPECT_TRUE(o.exploded);
  EXPECT_EQ(o.diagram.boxes.size(), 11u);
  // Every record read is the top and the end: the message's time is left.
  EXPECT_TRUE(o.list.haveTop);
  // 1000 + 9, the time of the message and not of the boot record at 1 ms, because each record read
  // replaces the top.
  EXPECT_EQ(o.list.topMs, 1009u);
  EXPECT_EQ(o.list.topNs, 7u);
  EXPECT_EQ(o.list.endMs, 1009u);
  EXPECT_EQ(o.list.firstFrame, 9);
  EXPECT_EQ(o.list.lastFrame, 9);
}

TEST_F(ExplodedList, NoMessageOnScreenShowsOnlyTheClockRows) {
  WriteIndex(tmp / "sf.idx", {Rec(kIdxClockStop, 0, 2, 0), Rec(kIdxPause, 0, 3, 0), Rec(kIdxClockRestart, 0, 4, 0)});
  const ExplodedOutput o = BuildExplodedScreen(Input(), measure);
  EXPECT_EQ(All(o.list.screen, "CLOCK").size(), 2u);
  EXPECT_EQ(o.list.screen.FindLabel("Frame"), nullptr);
  EXPECT_FALSE(o.exploded);
  EXPECT_TRUE(o.diagram.boxes.empty());
  // The time of the last record, the clock restart. The pause at 3 ms draws nothing in this view.
  EXPECT_EQ(o.list.topMs, 4u);
  // Stays at -1 when no message was read.
  EXPECT_EQ(o.list.firstFrame, -1);
}

TEST_F(ExplodedList, ErrorBandFollowsTheDecodedWordOnly) {
  ExplodedListWord nak = Access(3, 1, 0x10, 0x22);
  // Sets bit 1, the NAK bit, in an otherwise clean word.
  nak.Put(1, 1, 1);
  // Separates the two sources of errors: the word itself decides the band, while the flags stored
  // with the record change just the PAR and Dynamic Sync cells, from style 4 to 54. The sync value
  // 0x31 differs from 0xB1 in one bit, which is enough for a band.
  struct Case {
    const char* name;
    ExplodedListWord word;
    uint32_t recordFlags;
    bool band;
    int parStyle, dynStyle;
  } cases[] = {
      {"clean", Access(3, 1, 0x10, 0x22), 0, false, 4, 4},
      {"static sync not 0xB1", Access(3, 1, 0x10, 0x22, 0x31), 0, true, 4, 4},
      {"nak", nak, 0, true, 4, 4},
      {"reserved opcode", Access(7, 1, 0x10, 0x22), 0, true, 4, 4},
      {"record parity and dynamic sync", Access(3, 1, 0x10, 0x22), kErrParity | kErrDynamicSync, false, 54, 54},
      {"recovered frame", Access(3, 1, 0x10, 0x22), kCaptureRecovered, false, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteIndex(tmp / "sf.idx", {ExplodedListMessage(3, c.word, c.recordFlags)});
    const ExplodedOutput o = BuildExplodedScreen(Input(), measure);
    const Screen& s = o.list.screen;
    const std::vector<std::pair<int, uint32_t>> bands = Bands(s);
    if (c.band) {
      EXPECT_EQ(bands, (std::vector<std::pair<int, uint32_t>>{{18, Bgr(255, 100, 100)}}));
    } else {
      EXPECT_TRUE(bands.empty());
    }
    ASSERT_NE(s.FindLabel("Frame"), nullptr);  // never "[Frame]"
    EXPECT_EQ(s.FindLabel("PAR")->style, c.parStyle);
    EXPECT_EQ(s.FindLabel("Dynamic Sync")->style, c.dynStyle);
    // The flagged case must not add an error cell of the kind the Errors list draws.
    EXPECT_EQ(s.FindLabel("Parity Error"), nullptr);
  }
}

TEST_F(ExplodedList, DescriptionPerOpcode) {
  ExplodedListWord ping;
  ping.Put(46, 44, 0).Put(42, 42, 1).Put(41, 41, 1).Put(23, 16, 0xB1).Put(0, 0, 1);
  // Slaves 11 to 4 take two bits each from bit 39 down, so slave 4 has the last pair, 25 and 24.
  ping.Put(25, 24, 1);  // slave 4 attached
  struct Case {
    const char* name;
    ExplodedListWord word;
    // Labels are matched exactly: the ping case wants "Ping" and rejects "Ping " with its blank,
    // which is the form the event lists use.
    std::vector<const char*> present, absent;
  } cases[] = {
      {"ping", ping, {"Ping", "SSP", "Bus REQ", "Bus REL", "Slave 0", "Slave 11"}, {"Ping ", "Device Address"}},
      {"read", Access(2, 1, 0x0026, 0xA5), {"Read", "Device Address", "RegisterAddress", "Data"},
       {"Data Port 0", "DA", "DP0_HCtrl", "Slave 0"}},
      {"enumeration write", Access(3, 0, 0x46, 0x15), {"ENUMERATION", "Write"}, {"SCP"}},
      {"reserved", Access(5, 1, 0x10, 0x22), {"Reserved", "Reserved1", "Reserved2"}, {"Read", "Write"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteIndex(tmp / "sf.idx", {ExplodedListMessage(1, c.word)});
    const ExplodedOutput o = BuildExplodedScreen(Input(), measure);
    const Screen& s = o.list.screen;
    for (const char* label : c.present) {
      const Item* i = s.FindLabel(label);
      ASSERT_NE(i, nullptr) << label;
      // Without clock rows the cells are at 20, an empty row follows, and the description is on
      // the third row.
      EXPECT_EQ(i->y, 20 + 2 * pitch) << label;
    }
    for (const char* label : c.absent) EXPECT_EQ(s.FindLabel(label), nullptr) << label;
  }
  // The ping's attached slave and its SSP cell.
  WriteIndex(tmp / "sf.idx", {ExplodedListMessage(1, ping)});
  // The screen is held by value because the output it came from is a temporary; the item pointers
  // used below point into s.
  const Screen s = BuildExplodedScreen(Input(), measure).list.screen;
  EXPECT_EQ(All(s, "Slave 4")[0]->value, "Attached_OK");
  EXPECT_EQ(s.FindLabel("SSP")->value, "1");
}

TEST_F(ExplodedList, DiagramStaysAt160WhenRowsReachIt) {
  std::vector<IndexRecord> records;
  // Even k is a stop and odd k a restart, giving five clock rows that push the message down to the
  // sixth.
  for (int k = 0; k < 5; ++k) records.push_back(Rec(k % 2 ? kIdxClockRestart : kIdxClockStop, 0, k, 0));
  records.push_back(ExplodedListMessage(4, Access(3, 1, 0x10, 0x22)));
  WriteIndex(tmp / "sf.idx", records);
  const ExplodedOutput o = BuildExplodedScreen(Input(), measure);
  const Item* head = o.list.screen.FindLabel("Frame");
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->y, 20 + 5 * pitch);
  // Guards the test's own premise: if the pitch were smaller, the rows would no longer reach the
  // diagram and the check below would prove nothing.
  EXPECT_GE(head->y + 2 * pitch, kBitBoxY);
  ASSERT_EQ(o.diagram.boxes.size(), 11u);
  for (const BitFieldBox& b : o.diagram.boxes) EXPECT_EQ(b.y, kBitBoxY);
}

TEST_F(ExplodedList, ScrollFileAndListStart) {
  // Each file holds different frame numbers, so the value in the "Frame" cell tells which file was
  // read.
  WriteIndex(tmp / "sf.idx", {ExplodedListMessage(1, Access(3, 1, 0x10, 0x22)), ExplodedListMessage(2, Access(2, 1, 0x10, 0x22))});
  WriteIndex(tmp / "sf_nolost.idx", {ExplodedListMessage(5, Access(3, 1, 0x10, 0x22))});
  WriteIndex(tmp / "sf_noping.bin", {ExplodedListMessage(6, Access(3, 1, 0x10, 0x22))});
  // Hiding pings switches both the file and the scroll range, to frame 6 and 8. Mode 6 overrides
  // it, and the view goes back to frame 1 and 77 although the setting is still on.
  struct Case {
    const char* name;
    int64_t start;
    bool hidePing;
    int mode;
    const char* frame;  // nullptr: nothing shown
    uint64_t range;
  } cases[] = {
      {"sf.idx, not the lost-free file", 0, false, 0, "1", 77},
      {"from the list start", 1, false, 0, "2", 77},
      {"past the end", 5, false, 0, nullptr, 77},
      {"negative start reads from the top", -3, false, 0, "1", 77},
      {"hide ping", 0, true, 0, "6", 8},
      {"capture starting", 0, true, 6, "1", 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyntheticInput in = Input(c.start);
    in.settings.hidePing = c.hidePing;
    in.settings.analyzerMode = c.mode;
    in.counts.noPing = 8;
    const ExplodedOutput o = BuildExplodedScreen(in, measure);
    const Item* head = o.list.screen.FindLabel("Frame");
    if (c.frame == nullptr) {
      EXPECT_EQ(head, nullptr);
    } else {
      ASSERT_NE(head, nullptr);
      EXPECT_EQ(head->value, c.frame);
    }
    ASSERT_EQ(o.list.scrollUpdates.size(), 1u);
    // The start is reported as it was asked for, even -3 or 5; reading from the top for a negative
    // start does not change the scroll position.
    EXPECT_EQ(o.list.scrollUpdates[0].position, c.start);
    EXPECT_EQ(o.list.scrollUpdates[0].thumb, 1);
    EXPECT_EQ(o.list.scrollUpdates[0].range, c.range);
    EXPECT_EQ(o.list.scrollUpdates[0].page, 10);
    EXPECT_EQ(o.list.listStart, c.start);
    EXPECT_EQ(o.list.viewListStart, c.start);
  }
}

TEST_F(ExplodedList, NothingToReadLeavesTheScrollBarSet) {
  SyntheticInput in = Input(4);
  // The file is there and has a message, so it is this flag that keeps the view empty.
  in.fileNameKnown = false;
  WriteIndex(tmp / "sf.idx", {ExplodedListMessage(1, Access(3, 1, 0x10, 0x22))});
  ExplodedOutput o = BuildExplodedScreen(in, measure);
  EXPECT_TRUE(o.list.screen.items.empty());
  ASSERT_EQ(o.list.scrollUpdates.size(), 1u);
  EXPECT_EQ(o.list.scrollUpdates[0].position, 4);
  EXPECT_FALSE(o.exploded);

  // The other way to have nothing to read: the name is known but the file is gone.
  std::filesystem::remove(tmp / "sf.idx");
  o = BuildExplodedScreen(Input(), measure);
  EXPECT_TRUE(o.list.screen.items.empty());
  EXPECT_EQ(o.list.scrollUpdates.size(), 1u);

  // A short record at the end ends the paint.
  WriteIndex(tmp / "sf.idx", {Rec(kIdxClockStop, 0, 2, 0)});
  std::FILE* f = std::fopen((tmp / "sf.idx").c_str(), "ab");
  // Five bytes, fewer than a record, so the read after the clock record comes up short. The file
  // has to be closed before the build, or the bytes might still sit in the stream's buffer.
  std::fputs("short", f);
  std::fclose(f);
  o = BuildExplodedScreen(Input(), measure);
  EXPECT_EQ(All(o.list.screen, "CLOCK").size(), 1u);
  EXPECT_EQ(o.list.recordsRead, 1);
}

TEST_F(ExplodedList, NoGpiRowsAndTheFirstHistoryIsRestored) {
  IndexRecord clock = Rec(kIdxClockStop, 0, 2, 0);
  clock.historyIndex = 4;
  clock.gpi = 3;
  IndexRecord m = ExplodedListMessage(1, Access(3, 1, 0x10, 0x22));
  m.historyIndex = 5;
  m.gpi = 1;
  WriteIndex(tmp / "sf.idx", {clock, m});
  GpiColumns gpi;
  // The column is enabled, display is on and the lines change from 3 to 1 between the records, yet
  // the view adds no GPI row and the clock row keeps its place at 20.
  gpi.enabled[0] = true;
  gpi.lineMask[0] = 1;
  SyntheticInput in = Input();
  in.showGpi = true;
  in.gpi = &gpi;
  in.shownHistoryIndex = 2;
  const ExplodedOutput o = BuildExplodedScreen(in, measure);
  EXPECT_EQ(o.list.screen.FindLabel("GPI"), nullptr);
  EXPECT_EQ(o.list.screen.FindLabel("CLOCK")->y, 20);
  // Neither record matches the shown index 2; the clock record's 4 is taken because it comes
  // first, and the message's 5 does not replace it, unlike the top time, which follows the last
  // record.
  EXPECT_EQ(o.list.historyToRestore, 4);
}

}  // namespace
}  // namespace nelvo::views
