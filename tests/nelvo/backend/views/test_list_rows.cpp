/*
 * Draws list rows and command descriptions onto a recording Screen and checks the items it
 * collected by shape, position, style and text. A RowBuilder carries the pen position: it starts
 * at x 5, y 10, moves right with each drawn cell and goes down when a row ends or a cell wraps.
 * The measurers give a fixed width per character, so expected coordinates can be worked out by
 * hand. Helpers in the middle build a decoded command, describe it on a very wide row and return
 * the drawn "label|value" texts. Items are kept in drawing order, which the tests that index them
 * rely on.
 */
#include <gtest/gtest.h>

#include "nelvo/backend/views/lists/command_description.h"
#include "nelvo/backend/views/lists/list_rows.h"

namespace nelvo::views {
namespace {

// A new row lies one pitch below the last: size 2 gives 10 + 24 = 34. Size 7 is not a listed size
// and takes the values of size 0.
TEST(ListRows, PitchPerTextSize) {
  struct Case {
    int size, pitch, offset;
  } cases[] = {{0, 33, 2}, {1, 29, 1}, {2, 24, 0}, {3, 22, 0}, {7, 33, 2}};
  for (const Case& c : cases) {
    Screen s;
    FixedMeasurer m;
    RowBuilder row(s, m, 1000, c.size);
    // Moves x off the margin first, so that the check for x 5 after NewRow() proves a return.
    row.Cell(1, "a", "b");
    row.NewRow();
    EXPECT_EQ(row.y, 10 + c.pitch) << c.size;
    EXPECT_EQ(row.x, 5);
    EXPECT_EQ(row.metrics().textOffset, c.offset);
  }
}

TEST(ListRows, WrappedCellInAnErrorRowGetsItsBand) {
  Screen s;
  FixedMeasurer m;  // 7 px per character at 8 points
  RowBuilder row(s, m, 180, 0);
  row.rowError = true;
  row.ErrorBand();
  row.Cell(4, "0123456789", "");  // 80 wide
  row.Cell(4, "0123456789", "");  // x 84 > 180 - 80 - 20: wraps
  // Band, cell, band, cell. The band of the wrapped line has to come before its cell, or it would
  // cover it.
  ASSERT_EQ(s.items.size(), 4u);
  EXPECT_EQ(s.items[2].shape, Shape::kBand);
  // 41, two pixels above the wrapped cell at y 43.
  EXPECT_EQ(s.items[2].y, 10 + 33 - 2);
  EXPECT_EQ(s.items[2].h, 2 * 15 + 4);
  EXPECT_EQ(s.items[2].colours[0], Bgr(255, 100, 100));
  // A wrapped line starts at 47 instead of the row's own margin of 5.
  EXPECT_EQ(s.items[3].x, 47);
  EXPECT_EQ(s.items[3].y, 43);
  // Outside an error row the wrap draws no band.
  Screen s2;
  RowBuilder plain(s2, m, 180, 0);
  plain.Cell(4, "0123456789", "");
  plain.Cell(4, "0123456789", "");
  EXPECT_EQ(s2.CountShape(Shape::kBand), 0);
  // Index 1 is the second cell here, because no band sits between the two.
  EXPECT_EQ(s2.items[1].x, 47);
}

TEST(ListRows, StyleTableAndTexts) {
  EXPECT_STREQ(CellStyleTable(0).name, "ts");
  EXPECT_EQ(CellStyleTable(0).labelFill, Bgr(0, 0, 255));
  EXPECT_EQ(CellStyleTable(98).labelFill, Bgr(10, 100, 100));
  EXPECT_STREQ(CellStyleTable(120).name, "ts");
  // The first number counts millions of the second: 12345 * 1000000 + 678901 = 12345678901, then
  // grouped in threes by dots.
  EXPECT_EQ(TimeText(12345, 678901), "12.345.678.901 ns");
  EXPECT_EQ(MhzText(9600), "9.600 MHz");
}

// --- command descriptions ---

DecodedControlWord ListRowsAccess(uint8_t op, int device, uint32_t reg, uint8_t data, bool ack = true, bool nak = false) {
  // Builds the smallest command the describing code needs; fields not set here keep their
  // defaults. With the default ack and nak the row gets the plain ACK tag.
  DecodedControlWord w;
  w.opCode = op;
  w.deviceAddress = uint8_t(device);
  w.registerAddress = reg;
  w.data = data;
  w.staticSync = kStaticSyncValue;
  w.ack = ack;
  w.nak = nak;
  return w;
}

struct Described {
  Screen screen;
  std::vector<std::string> texts;
};

// The row is 4000 wide so that the cells stay on one line and fixed column offsets can be
// compared. The empty IndexRecord adds no capture flags. The builder refers to d.screen, so the
// texts must be collected after the describe call.
Described Describe(const DecodedControlWord& w, const DescribeContext& ctx = {}) {
  Described d;
  FixedMeasurer m;
  RowBuilder row(d.screen, m, 4000, 0);
  DescribeSyntheticCommand(row, w, IndexRecord{}, ctx);
  d.texts = d.screen.Texts();
  return d;
}

// Compares whole strings, so "Reserved|" matches a cell with an empty value but not
// "Reserved|0x00".
bool Has(const Described& d, const std::string& text) {
  return std::find(d.texts.begin(), d.texts.end(), text) != d.texts.end();
}

// The port number is the address divided by 256: 0x0312 belongs to port 3 and 0x0140 to port 1. By
// that sum 0x2000 would be port 32, which does not exist, so that row must show the bare address
// and data instead. The absent lists catch such wrong matches.
TEST(CommandDescription, SyntheticMeaningAndBlockCells) {
  struct Case {
    uint8_t op;
    int device;
    uint32_t reg;
    std::vector<std::string> expect;
    std::vector<std::string> absent;
  } cases[] = {
      {kOpRead, 1, 0x0040, {"CONTROL PORT|", "SCP|Generic", "SCP_IntStat/Clear_1|0x00"}, {}},
      {kOpRead, 1, 0x003F, {"DATA|PORT 0", "Data Port 0|Bank 1"}, {}},
      {kOpRead, 1, 0x0140, {"Reserved|", "Reserved|0x00"}, {"DATA|PORT 1", "CONTROL PORT|"}},
      {kOpWrite, 3, 0x0060, {"BANK SWITCH|--> 0", "SCP|Bank 0", "SCP_FrameCtrl|0x00"}, {}},
      {kOpWrite, 3, 0x0070, {"BANK SWITCH|--> 1", "SCP|Bank 1"}, {}},
      {kOpWrite, 0, 0x0046, {"ENUMERATION|", "SCP_DevNumber|0x00"}, {}},
      {kOpRead, 0, 0x0052, {"ENUMERATION|"}, {}},
      {kOpRead, 2, 0x0312, {"DATA|PORT 3", "Data Port 3|Generic"}, {}},
      {kOpRead, 2, 0x00C5, {"Implementation defined|Generic"}, {}},
      {kOpRead, 2, 0x00F5, {"Implementation defined|Bank 1"}, {}},
      {kOpWrite, 14, 0x0012, {"MONITOR|MONITOR"}, {}},
      {kOpWrite, 2, 0x2000, {"Reg Addr|8192 (0x2000)", "Data|0 (0x00)"}, {"DATA|PORT 32"}},
  };
  for (const Case& c : cases) {
    const Described d = Describe(ListRowsAccess(c.op, c.device, c.reg, 0));
    for (const std::string& e : c.expect) EXPECT_TRUE(Has(d, e)) << std::hex << c.reg << " " << e;
    for (const std::string& e : c.absent) EXPECT_FALSE(Has(d, e)) << std::hex << c.reg << " " << e;
    EXPECT_TRUE(Has(d, std::string(c.op == kOpRead ? "Read|" : "Write|")));
    // Columns are offsets from the row's start at 5, so the direction cell stands at x 360.
    EXPECT_EQ(d.screen.FindLabel(c.op == kOpRead ? "Read" : "Write")->x, 5 + 355);
  }
}

TEST(CommandDescription, ResponseTagsAndPing) {
  struct Case {
    bool ack, nak;
    Shape shape;
    const char* text;
    int style;
  } tags[] = {{true, true, Shape::kPillPair, " ACK ", 77},
              {true, false, Shape::kPill, " ACK ", 29},
              {false, true, Shape::kPill, " NAK ", 30},
              {false, false, Shape::kPill, "NORE", 53}};
  for (const Case& c : tags) {
    const Described d = Describe(ListRowsAccess(kOpRead, 1, 0x10, 0, c.ack, c.nak));
    // The response tag is the first thing drawn. With both ack and nak set it becomes a pair that
    // still carries the ACK label.
    EXPECT_EQ(d.screen.items[0].shape, c.shape);
    EXPECT_EQ(d.screen.items[0].label, c.text);
    EXPECT_EQ(d.screen.items[0].style, c.style);
  }
  DecodedControlWord p;
  p.opCode = kOpPing;
  p.ack = 1;
  p.ssp = 1;
  p.preq = 1;
  // Status 1 reads as Attached_OK and 2 as Alert; the slaves left at 0 read as Not_Present.
  p.slaveStatus[3] = 1;
  p.slaveStatus[11] = 2;
  const Described d = Describe(p);
  int slaves = 0;
  for (const Item& i : d.screen.items)
    if (i.label.rfind("Slave ", 0) == 0) ++slaves;
  EXPECT_EQ(slaves, 12);
  EXPECT_TRUE(Has(d, "Slave 3|Attached_OK"));
  EXPECT_TRUE(Has(d, "Slave 11|Alert"));
  EXPECT_TRUE(Has(d, "Slave 0|Not_Present"));
  EXPECT_EQ(d.screen.FindLabel("Slave 3")->style, 73);
  EXPECT_EQ(d.screen.FindLabel("SSP")->x, 5 + 285);
  EXPECT_EQ(d.screen.FindLabel("PING")->x, 5 + 320);
  EXPECT_EQ(d.screen.FindLabel("Ping ")->x, 5 + 355);
  EXPECT_TRUE(Has(d, "Bus REQ|0"));
}

TEST(CommandDescription, BitFieldsOfHCtrl) {
  // One byte holds both fields: the low four bits of 0xA5 give HStop 5, the high four give HStart
  // 10.
  const Described d = Describe(ListRowsAccess(kOpWrite, 1, 0x26, 0xA5));
  const Item* stop = d.screen.FindLabel("HStop");
  const Item* start = d.screen.FindLabel("HStart");
  ASSERT_NE(stop, nullptr);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(stop->value, "5 (0x5) ");
  EXPECT_EQ(start->value, "10 (0xa) ");
  EXPECT_EQ(stop->style, 83);
  EXPECT_TRUE(Has(d, "DP0_HCtrl|0xa5"));
  EXPECT_TRUE(Has(d, "Data Port 0|Bank 0"));
  EXPECT_EQ(d.screen.FindLabel("Data Port 0")->style, 66);
}

// A message is a write to register 0xFF00 of device 14 whose data byte is the message number. The
// returned flags are 0 for no message, 1 for a message and 3 for one whose text starts with "+",
// which is not shown. In a placeholder D is the device, R the register and A the access wanted: L
// for the last one, W for written, R for read.
TEST(CommandDescription, MessageCellFlagsAndPlaceholders) {
  DebugMessageTable table;
  ParseDebugMessageLibrary("5,\"Boot done\"\n6,\"+Step\"\n7,\"Gain%d@(D=2,R=0x40,A=L)dB\"\n"
                           "8,\"W%x@(D=2,R=0x40,A=W)\"\n9,\"R%d@(D=2,R=0x40,A=R)\"\n",
                           table);
  // Static storage keeps these large arrays off the stack and starts them at zero, which stands
  // for registers not accessed yet.
  static uint8_t written[kRegisterImageEntries], read[kRegisterImageEntries], flags[kRegisterImageEntries];
  DescribeContext ctx;
  ctx.messages = &table;
  ctx.images = {written, read, flags};
  // Uses a fresh screen per call, so item 0 is this call's message; "-" means that nothing was
  // drawn. The context points at the arrays, so later changes to them show up in the next call.
  auto cell = [&](uint8_t data, uint32_t* flag) {
    Screen s;
    FixedMeasurer m;
    RowBuilder row(s, m, 4000, 0);
    *flag = DrawMessageCell(row, ListRowsAccess(kOpWrite, 14, 0xFF00, data), ctx);
    return s.items.empty() ? std::string("-") : s.items[0].value;
  };
  uint32_t f = 0;
  EXPECT_EQ(cell(5, &f), "Boot done");
  EXPECT_EQ(f, 1u);
  EXPECT_EQ(cell(6, &f), "Step");
  EXPECT_EQ(f, 3u);
  EXPECT_EQ(cell(1, &f), "-");
  EXPECT_EQ(f, 0u);
  // Each device owns 65536 entries, so register 0x40 of device 2 is entry 131136.
  const size_t key = 2 * 65536 + 0x40;
  EXPECT_EQ(cell(7, &f), "Gain [NOT ACCESSED] dB");
  EXPECT_EQ(cell(8, &f), "W [NOT WRITE ACCESSED] ");
  EXPECT_EQ(cell(9, &f), "R [NOT READ ACCESSED] ");
  flags[key] = 0x5;
  read[key] = 12;
  EXPECT_EQ(cell(7, &f), "Gain 12 (Read) dB");
  // Now the write is the last access: A=L moves from the read value 12 to the written 0x2A, which
  // is 42, while A=R still gives 12.
  flags[key] = 0x7;
  written[key] = 0x2A;
  EXPECT_EQ(cell(7, &f), "Gain 42 (Write) dB");
  EXPECT_EQ(cell(8, &f), "W 0x2a ");
  EXPECT_EQ(cell(9, &f), "R 12 ");
  // Another device or register is no message.
  Screen s;
  FixedMeasurer m;
  RowBuilder row(s, m, 4000, 0);
  EXPECT_EQ(DrawMessageCell(row, ListRowsAccess(kOpWrite, 13, 0xFF00, 5), ctx), 0u);
}

TEST(CommandDescription, ControlWordFields) {
  Screen s;
  FixedMeasurer m;
  RowBuilder row(s, m, 4000, 0);
  // Not const, because drawing the fields also merges the record's capture flags into cw.errors.
  DecodedControlWord cw = ListRowsAccess(kOpWrite, 1, 0x10, 0);
  IndexRecord r;
  r.captureFlags = 0x14;
  DrawControlWordFields(row, cw, r);
  EXPECT_EQ(cw.errors & 0x14, 0x14u);
  EXPECT_EQ(s.FindLabel("Static Sync lost once")->style, 54);
  EXPECT_EQ(s.FindLabel("PAR")->style, 54);
  EXPECT_EQ(s.FindLabel("NAK")->style, 4);
  EXPECT_EQ(s.FindLabel("Opcode")->value, "3 Write");
  // The call ends its own row: 10 + 33 = 43.
  EXPECT_EQ(row.y, 43);
}

}  // namespace
}  // namespace nelvo::views

namespace nelvo::views {
namespace {

// The canvas twins walk the same builders and keep only bands, banners and
// the row spacing.
TEST(ListRows, BandsOnlyBuilderKeepsBandsAndSpacing) {
  Screen s;
  FixedMeasurer m;
  RowBuilder row(s, m, 800, 2, true);
  row.ErrorBand();
  row.Cell(4, "label", "value");
  row.RowHead(0, "Frame", "1");
  // Neither the cell nor the row head moved the pen, since both are left out in this mode.
  EXPECT_EQ(row.x, 5);
  row.BusResetBanner();
  row.NewRow();
  // A size 2 row would end at 34 without the banner; with it the row ends 9 px lower.
  EXPECT_EQ(row.y, 43);
  ASSERT_EQ(s.items.size(), 2u);
  EXPECT_EQ(s.items[0].h, 34);
  EXPECT_EQ(s.items[1].label, "BUS RESET");
  EXPECT_EQ(s.items[1].points, 25);
}

}  // namespace
}  // namespace nelvo::views

namespace nelvo::views {
namespace {

// A wide font at the large text size: the cells before a column reach past
// it, and the row goes on after them instead of drawing over them.
TEST(CommandDescription, ColumnsNeverStepBackOverABox) {
  struct WideMeasurer : TextMeasurer {
    // At 8 points a character takes 12 px here, against 7 in FixedMeasurer.
    int Width(std::string_view text, int points, bool) const override { return int(text.size()) * (points + 4); }
  } wide;
  const DecodedControlWord write = ListRowsAccess(kOpWrite, 1, 0x0012, 0x33, false, false);  // NORE, DATA PORT 0
  for (int kind = 0; kind < 2; ++kind) {
    Screen screen;
    RowBuilder row(screen, wide, 4000, 0);
    row.x = 250;  // after the row head, the time stamp and an error cell
    if (kind == 0) DescribeErrorCommand(row, write, IndexRecord{}, {});
    else DescribeApplicationCommand(row, write, 0, {});
    const std::vector<Item>& items = screen.items;
    // Without this an empty screen would pass, as the loops below would have no pairs to compare.
    ASSERT_NE(screen.FindLabel("Write"), nullptr);
    for (size_t a = 0; a < items.size(); ++a)
      for (size_t b = a + 1; b < items.size(); ++b) {
        // Bands lie behind the cells on purpose, and boxes on different lines cannot collide
        // sideways.
        if (items[a].shape == Shape::kBand || items[b].shape == Shape::kBand || items[a].y != items[b].y) continue;
        // Negative when there is a gap. Boxes covering 100 to 180 and 179 to 220 give 180 - 179 =
        // 1.
        const int overlap = std::min(items[a].x + items[a].w, items[b].x + items[b].w) - std::max(items[a].x, items[b].x);
        // Neighbouring cells share a border pixel, so a small overlap is normal; more than 6 px
        // means that a column stepped back.
        EXPECT_LE(overlap, 6) << kind << ": \"" << items[b].label << "\" on \"" << items[a].label << "\"";
      }
  }
}

}  // namespace
}  // namespace nelvo::views
