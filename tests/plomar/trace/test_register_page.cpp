// The Registers page without its window: register rows and the last-value
// rule, the device choice and the frame bound, the access history menu with
// its cap and the texts read back from it, the mismatch stepping and the
// register list export.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "plomar/trace/register_page.h"
#include "tests/plomar/trace/frame_view_fixture.h"
#include "tests/support/temp_base.h"

namespace plomar {
namespace {

namespace fs = std::filesystem;

using H = RegisterHistory;

// Frame and value lists run in parallel, so each helper appends to both. The order of calls is the
// order of the history, whatever the frame numbers are.
void CWWrite(KTRRegister& r, uint32_t frame, uint8_t v) {
  r.CWWriteFrame.push_back(frame);
  r.CWWriteValue.push_back(v);
}
void CWRead(KTRRegister& r, uint32_t frame, uint8_t v) {
  r.CWReadFrame.push_back(frame);
  r.CWReadValue.push_back(v);
}
// BRA accesses need a third parallel list, the block word. The default 0 means stream 0, first
// block and no doubt.
void BRAWrite(KTRRegister& r, uint32_t frame, uint8_t v, uint32_t word = 0) {
  r.BRAWriteFrame.push_back(frame);
  r.BRAWriteValue.push_back(v);
  r.BRAWriteBlock.push_back(word);
}
void BRARead(KTRRegister& r, uint32_t frame, uint8_t v, uint32_t word = 0) {
  r.BRAReadFrame.push_back(frame);
  r.BRAReadValue.push_back(v);
  r.BRAReadBlock.push_back(word);
}

// Reads in binary mode so that the \r\n line ends reach the comparison unchanged on any platform.
// A file that cannot be opened gives an empty string.
std::string RegisterPageReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- Rows ----

TEST(RegisterRows, LastValueUpToTheBound) {
  KTRRegister r;
  // Frames out of order too: the latest entry at or before the bound counts,
  // not the highest frame.
  for (auto [f, v] : {std::pair{10U, 0x11}, {20U, 0x00}, {30U, 0x33}, {5U, 0x44}}) CWWrite(r, f, uint8_t(v));
  struct Case {
    uint32_t bound;
    std::string text;
  };
  // The entry for frame 5 was appended last, so it wins for any bound from 5 on, even though frame
  // 10 lies nearer to a bound of 10. At 4 no entry qualifies and the text is empty.
  for (const Case& c : std::vector<Case>{{4, ""}, {5, "0x44"}, {9, "0x44"}, {10, "0x44"}, {29, "0x44"}, {4294967295U, "0x44"}}) {
    EXPECT_EQ(LastRegisterValueText(r, H::CWWrite, c.bound), c.text) << c.bound;
  }
  KTRRegister s;
  for (auto [f, v] : {std::pair{10U, 0x11}, {20U, 0x00}, {30U, 0x33}}) CWWrite(s, f, uint8_t(v));
  // In ascending order the value changes exactly at its own frame: 19 still gives 0x11, 20 gives
  // 0x00. A captured zero is a value and must differ from the empty text for no access.
  for (const Case& c : std::vector<Case>{{0, ""}, {9, ""}, {10, "0x11"}, {19, "0x11"}, {20, "0x00"}, {29, "0x00"},
                                        {30, "0x33"}, {31, "0x33"}}) {
    EXPECT_EQ(LastRegisterValueText(s, H::CWWrite, c.bound), c.text) << c.bound;
  }
  // With the bound 0 only frame 0 counts.
  KTRRegister z;
  CWRead(z, 0, 0xFF);
  CWRead(z, 1, 0x01);
  EXPECT_EQ(LastRegisterValueText(z, H::CWRead, 0), "0xFF");
}

TEST(RegisterRows, RowTextsAndAddresses) {
  KTRRegister r;
  r.Address = 0x40;
  CWWrite(r, 100, 0x1F);
  CWRead(r, 120, 0x1F);
  BRARead(r, 150, 0x03);
  BRAWrite(r, 201, 0x77);  // after the bound
  // The texts are index, address, CW write, CW read, BRA write and BRA read. The BRA write of
  // frame 201 lies behind the bound 200, so its column stays empty instead of showing 0x77.
  EXPECT_EQ(RegisterRow(r, 12, 200), (RegisterRowTexts{"000012", "0x0040", "0x1F", "0x1F", "", "0x03"}));
  EXPECT_EQ(RegisterRow(r, 0, 99), (RegisterRowTexts{"000000", "0x0040", "", "", "", ""}));
  // Six digits is a minimum width; longer numbers are not cut.
  EXPECT_EQ(RegisterIndexText(1'234'567), "1234567");
  for (auto [address, text] : std::vector<std::pair<uint32_t, std::string>>{{0x0, "0x0000"},
                                                                             {0xFF, "0x00FF"},
                                                                             {0x100, "0x0100"},
                                                                             {0xABC, "0x0ABC"},
                                                                             {0xFFFF, "0xFFFF"},
                                                                             {0x10000, "0x10000"},
                                                                             {0x18040, "0x18040"},
                                                                             {0xFFFFFFFF, "0xFFFFFFFF"}}) {
    // Addresses get at least four hex digits and beyond that only as many as needed, so 0x10000
    // has five.
    EXPECT_EQ(RegisterAddressText(address), text);
  }
  // Columns 0 and 1 hold index and address and 6 lies behind the last column, so none of them has
  // a history.
  EXPECT_FALSE(HistoryOfColumn(0));
  EXPECT_FALSE(HistoryOfColumn(1));
  EXPECT_FALSE(HistoryOfColumn(6));
  EXPECT_EQ(HistoryOfColumn(4), H::BRAWrite);
}

// ---- Device choice and bound ----

TEST(RegisterDevices, EntriesByNumberAndReadBack) {
  TraceModel model;
  // Appends a device and writes its six ID bytes, which the row text prints in this order. The
  // order of the calls below fixes the index of each device.
  const auto add = [&](uint8_t n, std::array<uint8_t, 6> id) {
    Device& d = model.CapturedDevices.emplace_back();
    d.Address = n;
    std::tie(d.SCP_DevID_0, d.SCP_DevID_1, d.SCP_DevID_2, d.SCP_DevID_3, d.SCP_DevID_4, d.SCP_DevID_5) =
        std::tuple{id[0], id[1], id[2], id[3], id[4], id[5]};
  };
  add(5, {0x10, 0x02, 0x5D, 0x07, 0x11, 0x01});
  add(11, {});
  add(0, {});
  add(12, {});
  add(2, {0x10, 0x02, 0x5D, 0x07, 0x11, 0x01});
  add(10, {0xAB, 0, 0, 0, 0, 0x0C});
  const std::vector<std::string> rows = RegisterDeviceRows(model);
  // Rows are sorted by number, 10 after 5, and not as text. Numbers 0 and 12 get no row, while 11
  // does.
  EXPECT_EQ(rows, (std::vector<std::string>{"Slave 2 : Ea=0x10025D071101", "Slave 5 : Ea=0x10025D071101",
                                            "Slave 10 : Ea=0xAB000000000C", "Slave 11 : Ea=0x000000000000"}));
  // The result is the index in CapturedDevices, not the device number: device 2 was added fifth
  // and has index 4. Devices 2 and 5 share one ID, so only the number in the row can tell them
  // apart.
  EXPECT_EQ(DeviceOfRow(model, rows[0]), 4);
  EXPECT_EQ(DeviceOfRow(model, rows[1]), 0);
  EXPECT_EQ(DeviceOfRow(model, rows[2]), 5);
  EXPECT_EQ(DeviceOfRow(model, rows[3]), 1);
  EXPECT_EQ(DeviceOfRow(model, "Slave 7 : Ea=0x000000000000"), -1);
  EXPECT_EQ(DeviceOfRow(model, ""), -1);
  // The number is read only from a row of the full form; without the colon there is no result.
  EXPECT_FALSE(DeviceNumberOfRow("Slave 3 without colon"));
}

TEST(RegisterDevices, TypedAndCommittedBounds) {
  // While typing, the leading number counts and the rest is dropped: 12abc gives 12. Text without
  // a number gives 0, and -1 turns into the largest 32-bit value, which lets all frames through.
  for (auto [text, bound] : std::vector<std::pair<std::string, uint32_t>>{
           {"", 0}, {"   ", 0}, {"250", 250}, {" 42 ", 42}, {"-1", 4294967295U}, {"12abc", 12}, {"abc", 0}}) {
    EXPECT_EQ(TypedBound(text), bound) << '"' << text << '"';
  }
  struct Case {
    std::string typed;
    std::string text;
    uint32_t bound;
    bool rewritten;
  };
  // Committing against last frame 999 corrects the text as well as the bound. An empty field and
  // values above 999 become 999, and negative ones become 0. Blanks alone are not an empty field:
  // they give 0 and the text stays. `rewritten` is set only when the text was replaced.
  for (const Case& c : std::vector<Case>{{"", "999", 999, true},
                                         {"5000", "999", 999, true},
                                         {"999999999", "999", 999, true},
                                         {"-5", "0", 0, true},
                                         {"   ", "   ", 0, false},
                                         {"250", "250", 250, false},
                                         {" 250 ", " 250 ", 250, false},
                                         {"999", "999", 999, false},
                                         {"0", "0", 0, false}}) {
    const CommittedBound b = CommitBound(c.typed, 999);
    EXPECT_EQ(b.text, c.text) << '"' << c.typed << '"';
    EXPECT_EQ(b.bound, c.bound) << '"' << c.typed << '"';
    EXPECT_EQ(b.rewritten, c.rewritten) << '"' << c.typed << '"';
  }
  // A capture without frames: every commit gives 0.
  EXPECT_EQ(CommitBound("", -1).bound, 0U);
  EXPECT_EQ(CommitBound("", -1).text, "0");
}

// ---- History menu ----

class HistoryTexts : public ::testing::Test {
 protected:
  HistoryTexts() {
    test::AddFrames(model, 100);
    // Sets the two answer bits that decide whether a control word access is called suspicious.
    const auto ack = [this](uint32_t f, uint8_t a, uint8_t n) {
      model.Frames[f].Command->ACK = a;
      model.Frames[f].Command->NAK = n;
    };
    // Frames 10 to 13 cover the four combinations of ACK and NAK. Only ACK without NAK, in frame
    // 10, counts as a normal access.
    ack(10, 1, 0);
    ack(11, 1, 1);
    ack(12, 0, 0);
    ack(13, 0, 1);
    // A frame without any command must be handled too; an access in it is reported as suspicious.
    model.Frames[14].Command.reset();
  }
  TraceModel model;
};

TEST_F(HistoryTexts, ControlWordAndBRAItems) {
  KTRRegister r;
  // Gives each of the frames 10 to 14 one write, so write i belongs to frame 10 + i.
  for (uint32_t f = 10; f <= 14; ++f) CWWrite(r, f, static_cast<uint8_t>(f == 10 ? 0x3A : f == 11 ? 0 : 0xFF));
  CWRead(r, 10, 0x05);
  CWRead(r, 12, 0x05);
  const std::vector<std::string> writes = {"0x3A was written in frame 10", "0x00 was suspiciously written in frame 11",
                                           "0xFF was suspiciously written in frame 12",
                                           "0xFF was suspiciously written in frame 13",
                                           "0xFF was suspiciously written in frame 14"};
  for (size_t i = 0; i < writes.size(); ++i) EXPECT_EQ(AccessItemText(model, r, H::CWWrite, i), writes[i]);
  EXPECT_EQ(AccessItemText(model, r, H::CWRead, 0), "0x05 was read in frame 10");
  EXPECT_EQ(AccessItemText(model, r, H::CWRead, 1), "0x05 was suspiciously read in frame 12");

  // The block word: stream in bits 0-6, doubt in bit 7, the block index above.
  BRARead(r, 88, 0x05, 0 | 0x80 | (1U << 8));
  BRARead(r, 88, 0x05, 0);
  BRAWrite(r, 1200, 0xAB, 1 | (6U << 8));
  // Largest stream number: 0x7F fills bits 0 to 6 and must not run into the doubt bit. Block index
  // 99 prints as 100.
  BRAWrite(r, 7, 0x01, 0x7F | 0x80 | (99U << 8));
  EXPECT_EQ(AccessItemText(model, r, H::BRARead, 0), "0x05 was suspiciously read in frame 88 (stream 0, BRA block 2)");
  EXPECT_EQ(AccessItemText(model, r, H::BRARead, 1), "0x05 was read in frame 88 (stream 0, BRA block 1)");
  EXPECT_EQ(AccessItemText(model, r, H::BRAWrite, 0), "0xAB was written in frame 1200 (stream 1, BRA block 7)");
  EXPECT_EQ(AccessItemText(model, r, H::BRAWrite, 1),
            "0x01 was suspiciously written in frame 7 (stream 127, BRA block 100)");

  // Every item reads back to its frame (and stream and block).
  struct Back {
    std::string text;
    uint32_t frame;
    bool bra;
    int64_t stream, block;
  };
  for (const Back& b : std::vector<Back>{{writes[0], 10, false, 0, 0},
                                         {writes[1], 11, false, 0, 0},
                                         {"0x05 was suspiciously read in frame 12", 12, false, 0, 0},
                                         {"0xAB was written in frame 1200 (stream 1, BRA block 7)", 1200, true, 1, 7},
                                         {"0x01 was written in frame 7 (stream 10, BRA block 11)", 7, true, 10, 11}}) {
    // Parsing returns the block as printed, counted from 1, so a caller has to subtract one to get
    // back to the index in the block word. Stream and block stay 0 for control word items.
    const auto t = ParseAccessItem(b.text);
    ASSERT_TRUE(t) << b.text;
    EXPECT_EQ(t->frame, b.frame) << b.text;
    EXPECT_EQ(t->bra, b.bra) << b.text;
    EXPECT_EQ(t->stream, b.stream) << b.text;
    EXPECT_EQ(t->block, b.block) << b.text;
  }
  // The count, the separator and the notice stand in the same menu but name no access; the numbers
  // they contain must not be taken for a frame.
  for (const char* none : {"Number of access : 3", "-", "4000 more accesses not listed: move the bound to reach them"})
    EXPECT_FALSE(ParseAccessItem(none)) << none;
}

TEST_F(HistoryTexts, SmallMenusListEverything) {
  KTRRegister r;
  CWWrite(r, 10, 1);
  CWWrite(r, 90, 2);  // after the bound: listed all the same
  HistoryMenu m = AccessHistoryMenu(model, r, H::CWWrite, 50);
  // The first two items are always the count and a separator, so accesses start at index 2.
  EXPECT_EQ(m.items, (std::vector<std::string>{"Number of access : 2", "-", "0x01 was written in frame 10",
                                               "0x02 was suspiciously written in frame 90"}));
  // -1 means that no notice was needed because all accesses are listed.
  EXPECT_EQ(m.inert, -1);
  m = AccessHistoryMenu(model, r, H::BRARead, 50);
  EXPECT_EQ(m.items, (std::vector<std::string>{"Number of access : 0", "-"}));
}

TEST_F(HistoryTexts, LongHistoriesAreCapped) {
  // 5,000 writes, access k (from 1) in frame 10 + k.
  KTRRegister r;
  // Since access k lies in frame 10 + k, the frame read back from an item tells which access it
  // is. The value wraps at 256 and cannot do that.
  for (uint32_t k = 1; k <= 5000; ++k) CWWrite(r, 10 + k, static_cast<uint8_t>(k));
  struct Case {
    uint32_t bound;
    size_t first;  // first access listed, from 1
  };
  // The list holds 1000 accesses and ends with the last one at or before the bound: 3010 is access
  // 3000, so it shows 2001 to 3000. When fewer than 1000 lie before the bound, it shows the first
  // 1000; 1011 is the first bound that moves the window.
  for (const Case& c : std::vector<Case>{{10 + 3000, 2001}, {5, 1}, {10 + 500, 1}, {10 + 1000, 1}, {10 + 1001, 2},
                                         {99999, 4001}}) {
    const HistoryMenu m = AccessHistoryMenu(model, r, H::CWWrite, c.bound);
    // Count, separator, 1000 accesses and the notice make 1003 items.
    ASSERT_EQ(m.items.size(), 2U + 1000U + 1U) << c.bound;
    EXPECT_EQ(m.items[0], "Number of access : 5000");
    EXPECT_EQ(ParseAccessItem(m.items[2])->frame, 10 + c.first) << c.bound;
    EXPECT_EQ(ParseAccessItem(m.items[1001])->frame, 10 + c.first + 999) << c.bound;
    // Index of the notice, which is the last item and stands for no access.
    ASSERT_EQ(m.inert, 1002);
    EXPECT_EQ(m.items[1002], "4000 more accesses not listed: move the bound to reach them");
    EXPECT_FALSE(ParseAccessItem(m.items[1002]));
  }
}

TEST(StreamEntries, NumbersAreCompared) {
  const std::vector<std::string> entries = {"Slave 1 (Ea=0x000000000000), Stream 1", "Slave 3 (Ea=0x000000000000), Stream 10",
                                            "Slave 3 (Ea=0x000000000000), Stream 1", "Slave 13 (Ea=0x000000000000), Stream 0",
                                            "Slave 3 (Ea=0x000000000000), Stream 0"};
  // Stream 10 of slave 3 stands before its stream 1, so a comparison by the start of the text
  // would stop at index 1 instead of 2. In the same way slave 13 must not be taken for slave 3.
  EXPECT_EQ(FindStreamEntry(entries, 3, 1), 2);
  EXPECT_EQ(FindStreamEntry(entries, 3, 10), 1);
  EXPECT_EQ(FindStreamEntry(entries, 3, 0), 4);
  EXPECT_EQ(FindStreamEntry(entries, 13, 0), 3);
  EXPECT_EQ(FindStreamEntry(entries, 1, 1), 0);
  EXPECT_EQ(FindStreamEntry(entries, 3, 2), -1);
  EXPECT_EQ(FindStreamEntry({}, 3, 1), -1);
}

// ---- Mismatches ----

std::vector<uint32_t> Found(Device& d, int64_t choice, uint32_t bound) {
  // Sets the bound and resets the three done flags, so that the search begins as on a device not
  // searched before and the list fits the new bound. The list is returned as a copy. The callers
  // pass choices 1 to 3, for which a list exists.
  d.iRegEndFrame = bound;
  d.flgRegCWDone = d.flgRegBRADone = d.flgRegAllDone = 0;
  SearchMismatches(d, choice);
  return *MismatchList(d, choice);
}

TEST(Mismatches, WhichRegistersAreListed) {
  Device d;
  // Each register is filled before the next one is added, so it does not matter whether adding
  // moves the earlier ones.
  KTRRegister& a = d.CapturedRegisters.emplace_back();  // 0x34 then 0x56
  CWWrite(a, 20, 0x34);
  CWRead(a, 30, 0x34);
  CWWrite(a, 40, 0x56);
  KTRRegister& b = d.CapturedRegisters.emplace_back();  // read before the write
  CWRead(b, 10, 0x12);
  CWWrite(b, 20, 0x34);
  KTRRegister& c = d.CapturedRegisters.emplace_back();  // writes only
  CWWrite(c, 1, 0x10);
  CWWrite(c, 2, 0x11);
  // At 40 the last write of register 0 is 0x56 against a read of 0x34. At 35 that write is not yet
  // counted and both are 0x34, so only register 1 remains, whose last read is 0x12 and last write
  // 0x34. At 19 no register has both a write and a read. Register 2 is never listed because
  // nothing was read.
  EXPECT_EQ(Found(d, 1, 40), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(Found(d, 1, 35), (std::vector<uint32_t>{1}));
  EXPECT_EQ(Found(d, 1, 19), (std::vector<uint32_t>{}));
  // Control words only: All gives the same list.
  EXPECT_EQ(Found(d, 3, 40), (std::vector<uint32_t>{0, 1}));
  // Choice 2 compares BRA accesses, and this device has none.
  EXPECT_EQ(Found(d, 2, 40), (std::vector<uint32_t>{}));

  Device e;
  KTRRegister& w = e.CapturedRegisters.emplace_back();  // CW write 0x10, BRA write 0x20
  CWWrite(w, 5, 0x10);
  BRAWrite(w, 6, 0x20);
  KTRRegister& r = e.CapturedRegisters.emplace_back();  // CW read 0x01, BRA read 0x02
  CWRead(r, 5, 0x01);
  BRARead(r, 6, 0x02);
  // Neither register has a write and a read of the same kind, so choices 1 and 2 find no pair to
  // compare.
  for (int64_t choice : {1, 2}) EXPECT_TRUE(Found(e, choice, 100).empty()) << choice;
  // Choice 3 compares across both kinds, and then two writes (0x10 and 0x20) or two reads (0x01
  // and 0x02) that differ are enough for an entry.
  EXPECT_EQ(Found(e, 3, 100), (std::vector<uint32_t>{0, 1}));
}

TEST(Mismatches, ViewsAndSteps) {
  Device d;
  for (int i = 0; i < 9; ++i) {
    KTRRegister& r = d.CapturedRegisters.emplace_back();
    CWWrite(r, 1, 0x10);
    // Registers 1 and 4 agree, which leaves 0, 2, 3, 5, 6, 7 and 8 in the list.
    CWRead(r, 2, i == 1 || i == 4 ? 0x10 : 0x11);  // seven of nine differ
  }
  d.iRegEndFrame = 10;
  MismatchView v = SearchMismatches(d, 1);
  // The search stores its choice in the device; StepMismatch and RememberedMismatches take it from
  // there.
  EXPECT_EQ(d.iRegSearch, 1);
  EXPECT_TRUE(v.enabled);
  // The bar counts from 0, so seven entries give 6, while the label counts from 1.
  EXPECT_EQ(v.maximum, 6);
  EXPECT_EQ(v.label, "1/7");
  auto step = StepMismatch(d, 0);
  ASSERT_TRUE(step);
  EXPECT_EQ(step->label, "1/7");
  EXPECT_EQ(step->reg, 0U);
  step = StepMismatch(d, 2);
  ASSERT_TRUE(step);
  EXPECT_EQ(step->label, "3/7");
  // A step position indexes the mismatch list and not the registers: position 2 is the third
  // entry, register 3.
  EXPECT_EQ(step->reg, 3U);
  // Positions outside 0 to 6 give no step instead of reading past the list.
  EXPECT_FALSE(StepMismatch(d, 7));
  EXPECT_FALSE(StepMismatch(d, -1));

  // A search that finds nothing, and None.
  v = SearchMismatches(d, 2);
  EXPECT_FALSE(v.enabled);
  EXPECT_EQ(v.label, "-");
  EXPECT_EQ(v.maximum, 0);
  v = SearchMismatches(d, 0);
  EXPECT_FALSE(v.enabled);
  EXPECT_EQ(v.label, "-");
  // Position 0 was valid after the first search. With choice 0 stored there is no list to step
  // through, so it gives nothing now.
  EXPECT_FALSE(StepMismatch(d, 0));

  // Another device: its own remembered search decides the view, so a bar
  // left at 6 by the first device reads no entry past its list.
  Device other;
  for (int i = 0; i < 2; ++i) {
    KTRRegister& r = other.CapturedRegisters.emplace_back();
    CWWrite(r, 1, 0x10);
    CWRead(r, 2, 0x20);
  }
  other.iRegEndFrame = 10;
  other.iRegSearch = 1;
  SearchMismatches(d, 1);
  // No search was run on this device before. The remembered choice 1 is enough to get its list of
  // two entries, untouched by the seven of the first device.
  v = RememberedMismatches(other);
  EXPECT_EQ(v.choice, 1);
  EXPECT_EQ(v.label, "1/2");
  EXPECT_EQ(v.maximum, 1);
  EXPECT_FALSE(StepMismatch(other, 6));
  // With the choice cleared, the view is disabled although the device still has mismatches.
  other.iRegSearch = 0;
  v = RememberedMismatches(other);
  EXPECT_EQ(v.choice, 0);
  EXPECT_FALSE(v.enabled);
  EXPECT_FALSE(StepMismatch(other, 6));
}

// ---- Export ----

class RegisterExport : public ::testing::Test {
 protected:
  RegisterExport() {
    Device& d = model.CapturedDevices.emplace_back();
    d.Address = 3;
    std::tie(d.SCP_DevID_0, d.SCP_DevID_1, d.SCP_DevID_2, d.SCP_DevID_3, d.SCP_DevID_4, d.SCP_DevID_5) =
        std::tuple{0x10, 0x01, 0x02, 0xAB, 0x0C, 0x01};
    // The export takes its bound from the device: accesses in frame 200 still count, those from
    // 201 on do not.
    d.iRegEndFrame = 200;
    KTRRegister& a = d.CapturedRegisters.emplace_back();
    a.Address = 0x40;
    CWWrite(a, 100, 0x1F);
    CWRead(a, 120, 0x1F);
    BRARead(a, 150, 0x03);
    KTRRegister& late = d.CapturedRegisters.emplace_back();  // every access after the bound
    late.Address = 0x05;
    CWWrite(late, 201, 0x01);
    BRARead(late, 300, 0x02);
    // Covers two rules at once: the BRA write of frame 200 counts while the one of 201 does not,
    // and of the CW writes in frames 50 and 60 the later 0x22 is exported.
    KTRRegister& zero = d.CapturedRegisters.emplace_back();  // in the bound frame, then after it
    zero.Address = 0x10000;
    BRAWrite(zero, 200, 0x00);
    BRAWrite(zero, 201, 0x99);
    CWWrite(zero, 50, 0x21);
    CWWrite(zero, 60, 0x22);
    KTRRegister& mixed = d.CapturedRegisters.emplace_back();  // later entries past the bound
    mixed.Address = 0xFF;
    CWRead(mixed, 10, 0xA0);
    CWRead(mixed, 500, 0xA1);
    // A register without any access.
    d.CapturedRegisters.emplace_back().Address = 0x18040;
    // Second device, index 1, with number 0 and no registers, for the export that consists of
    // header lines only.
    Device& empty = model.CapturedDevices.emplace_back();
    empty.Address = 0;
  }
  // The macro has to be defined by the build as a string naming the directory of the expected
  // files.
  static fs::path Golden() { return fs::path(QVO_COMMAND_CSV_GOLDEN) / "register_list.csv"; }

  TraceModel model;
  qvo::test::TempBase base;
};

TEST_F(RegisterExport, EqualsTheGoldenFile) {
  const fs::path file = base.path() / "RegisterList.csv";
  EXPECT_EQ(FileSaveRegisters(model, 0, file), 0);
  const std::string text = RegisterPageReadAll(file);
  // Compares the whole content byte for byte, line ends included.
  EXPECT_EQ(text, RegisterPageReadAll(Golden()));
  // The empty field between two commas is the missing BRA write. The line ends on both sides make
  // sure that the match is a complete line.
  EXPECT_NE(text.find("\r\n0x0040,0x1F,0x1F,,0x03\r\n"), std::string::npos);
  // The device without registers: its two lines; a second export replaces
  // the whole content.
  EXPECT_EQ(FileSaveRegisters(model, 1, file), 0);
  EXPECT_EQ(RegisterPageReadAll(file),
            "// Register content of slave 0 (EA=0x000000000000)\r\n"
            "// Address, CW Write, CW Read, BRA Write, BRA Read\r\n");
}

TEST_F(RegisterExport, FailuresLeaveAnExistingFile) {
  const fs::path file = base.path() / "RegisterList.csv";
  {
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the first export.
    std::ofstream(file, std::ios::binary) << "keep me";
  }
  // No device chosen, or one the capture no longer has.
  for (int64_t device : {-1, 2, 127}) {
    EXPECT_EQ(FileSaveRegisters(model, device, file), -2) << device;
    EXPECT_EQ(RegisterPageReadAll(file), "keep me");
  }
  // An empty path has its own code, -1; a target that cannot be written gives -2 like a missing
  // device.
  EXPECT_EQ(FileSaveRegisters(model, 0, fs::path()), -1);
  EXPECT_EQ(FileSaveRegisters(model, 0, base.path() / "gone" / "x.csv"), -2);
  // A missing directory is not created on the way.
  EXPECT_FALSE(fs::exists(base.path() / "gone"));
  EXPECT_EQ(RegisterPageReadAll(file), "keep me");
}

}  // namespace
}  // namespace plomar
