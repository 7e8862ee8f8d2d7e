/*
 * Builds the register list and register map as plain screen data and checks boxes, values and
 * scroll ranges by pixel position. Tests record writes and reads in the register images, build a
 * row or a whole view from them, and look items up by x and y. The list shows one port, a register
 * per row; the map shows the device's full 16-bit address range, 16 registers per row. Both mark
 * the latest access to a register in bold and build only the rows that touch the visible window.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nelvo/backend/views/monitor/register_views.h"
#include "tests/nelvo/backend/views/register_screen_support.h"

namespace nelvo::test {
namespace {

using views::RegisterBox;
using views::RegisterScreen;
using views::RegisterValueText;
using views::RegisterViewRequest;
using views::Rgb;

using RegisterViewsImages = RegisterImages;

// The visible range keeps its defaults here, with which the tests below find even the last row
// built; the window test narrows it.
RegisterViewRequest Request(const RegisterViewsImages& im, int device, int port, uint32_t top) {
  RegisterViewRequest r;
  r.images = im.view();
  r.device = device;
  r.port = port;
  r.top = top;
  return r;
}

TEST(RegisterList, RegionsAndNamesPerPortAndOffset) {
  struct Case {
    int port;
    uint32_t offset;
    const char* address;
    const char* name;
    const char* region;
  };
  const Case cases[] = {
      {0, 0x00, "0x0000", "DP0_IntStat/Clear", "Generic DP 0"},
      {0, 0x45, "0x0045", "SCP_SystemCtrl", "SCP"},
      {3, 0x45, "0x0345", "Reserved", "Reserved"},
      {0, 0x65, "0x0065", "Reserved", "Bank 0 SCP"},
      {0, 0x70, "0x0070", "SCP_FrameCtrl", "Bank 1 SCP"},
      {5, 0x22, "0x0522", "DPxx_SampleCtrl1", "Bank 0 DP 5"},
      {12, 0x37, "0x0c37", "DPxx_BlockCtrl3", "Bank 1 DP12"},
      {0, 0xC0, "0x00c0", "Reserved", "Implementation Defined"},
      {2, 0xE4, "0x02e4", "Reserved", "Implementation Defined Bank 0"},
      {2, 0xF3, "0x02f3", "Reserved", "Implementation Defined Bank 1"},
      {7, 0x90, "0x0790", "Reserved", "Reserved"},
  };
  RegisterViewsImages im;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    RegisterScreen s;
    // The row's address joins port and offset: port 12 with offset 0x37 gives 0x0c37. The list
    // writes hex digits in lower case, the map in upper case.
    views::AppendRegisterListRow(s, im.view(), 0, c.port, 30, 130, c.offset);
    const RegisterBox* address = BoxAt(s, 30, 130);
    const RegisterBox* name = BoxAt(s, 110, 130);
    ASSERT_TRUE(address && name);
    EXPECT_EQ(address->text, c.address);
    EXPECT_EQ(name->text, c.name);
    EXPECT_EQ(name->second, c.region);
    // The shade follows the offset and not the place on screen, so a register keeps its colour
    // while the list scrolls.
    EXPECT_EQ(address->fill, (c.offset & 1) ? views::kRegisterOddRow : views::kRegisterEvenRow);
    EXPECT_TRUE(s.values.empty());  // never accessed: no values at all
  }
}

TEST(RegisterList, FieldBoxesAndBitColours) {
  RegisterViewsImages im;
  RegisterScreen s;
  views::AppendRegisterListRow(s, im.view(), 0, 0, 30, 130, 0x26);  // HStart 7-4, HStop 3-0, kind 2
  const RegisterBox* hstart = BoxAt(s, 370, 145);
  // Bit columns are 80 wide and start at x 370 with bit 7. HStart takes four of them, 320, so
  // HStop begins at 690.
  const RegisterBox* hstop = BoxAt(s, 370 + 320, 145);
  ASSERT_TRUE(hstart && hstop);
  EXPECT_EQ(hstart->text, "HStart");
  EXPECT_EQ(hstart->width, 320);
  EXPECT_EQ(hstop->text, "HStop");
  EXPECT_EQ(hstart->fill, (Rgb{240, 240, 20}));
  EXPECT_EQ(BoxAt(s, 370, 130)->fill, (Rgb{240, 240, 20}));  // bit 7 takes its field's colour

  RegisterScreen reserved;
  views::AppendRegisterListRow(reserved, im.view(), 0, 4, 30, 130, 0x81);
  // Eight fields of one bit each must give eight separate boxes, not one wide reserved box.
  for (int c = 0; c < 8; ++c) {
    const RegisterBox* f = BoxAt(reserved, 370 + 80 * c, 145);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->text, "-");
    EXPECT_EQ(f->width, 80);
    EXPECT_EQ(f->fill, views::kRegisterOddRow);  // kind 0 keeps the row colour
  }

  RegisterScreen scp;
  views::AppendRegisterListRow(scp, im.view(), 0, 0, 30, 130, 0x40);
  EXPECT_EQ(BoxAt(scp, 370, 145)->text, "SCP2");
  EXPECT_EQ(BoxAt(scp, 370, 145)->fill, (Rgb{240, 120, 240}));
  EXPECT_EQ(BoxAt(scp, 370 + 7 * 80, 145)->fill, (Rgb{220, 220, 220}));  // Parity, kind 3
}

TEST(RegisterList, TheMostRecentAccessIsBold) {
  RegisterViewsImages im;
  im.Write(2, 0x0322, 0xA5);
  // Each call builds the row anew from the current images, so values have to be looked up again
  // after every access.
  const auto row = [&] {
    RegisterScreen s;
    views::AppendRegisterListRow(s, im.view(), 2, 3, 30, 130, 0x22);
    return s;
  };
  RegisterScreen s = row();
  // Within a row the read value stands at 270 and the written one at 310. Their bits start at 350
  // and 390, one pair every 80.
  const RegisterValueText* hex = ValueAt(s, 30 + 310, 130);
  ASSERT_TRUE(hex);
  EXPECT_EQ(hex->text, "0xA5");
  EXPECT_EQ(hex->colour, views::kRegisterWriteColour);
  EXPECT_TRUE(hex->bold);
  EXPECT_EQ(s.values.size(), 9u);  // hex and eight bits, no read value
  // 0xA5 is 1010 0101, so bit 7 is 1, bit 6 is 0 and bit 0 is 1.
  EXPECT_EQ(ValueAt(s, 30 + 390, 130)->text, "1");       // bit 7
  EXPECT_EQ(ValueAt(s, 30 + 390 + 80, 130)->text, "0");  // bit 6
  EXPECT_EQ(ValueAt(s, 30 + 390 + 7 * 80, 130)->text, "1");
  EXPECT_FALSE(ValueAt(s, 30 + 270, 130));

  im.Read(2, 0x0322, 0x0F);
  s = row();
  const RegisterValueText* rd = ValueAt(s, 30 + 270, 130);
  ASSERT_TRUE(rd);
  EXPECT_EQ(rd->text, "0x0F");
  EXPECT_EQ(rd->colour, views::kRegisterReadColour);
  EXPECT_TRUE(rd->bold);
  // The written value stays on screen after the read and only loses its bold type.
  EXPECT_FALSE(ValueAt(s, 30 + 310, 130)->bold);
  // 0x0F is 0000 1111: bit 7 on the left is 0 and bit 0 on the right is 1.
  EXPECT_EQ(ValueAt(s, 30 + 350, 130)->text, "0");
  EXPECT_EQ(ValueAt(s, 30 + 350 + 7 * 80, 130)->text, "1");

  im.Write(2, 0x0322, 0x11);
  s = row();
  EXPECT_TRUE(ValueAt(s, 30 + 310, 130)->bold);
  EXPECT_FALSE(ValueAt(s, 30 + 270, 130)->bold);

  // Another device, or one past the images, shows nothing.
  RegisterScreen other, outside;
  views::AppendRegisterListRow(other, im.view(), 1, 3, 30, 130, 0x22);
  // Device 16 has no image, so the row must come out without values instead of indexing past the
  // last device.
  views::AppendRegisterListRow(outside, im.view(), 16, 3, 30, 130, 0x22);
  EXPECT_TRUE(other.values.empty());
  EXPECT_TRUE(outside.values.empty());
}

TEST(RegisterList, ScrollEndShowsOffsetFFLast) {
  RegisterViewsImages im;
  RegisterScreen s = views::BuildRegisterList(Request(im, 0, 1, 0));
  EXPECT_EQ(s.rows, 94);
  // A port has 256 offsets and 94 rows fit, so the last possible first row is 256 - 94 = 162.
  EXPECT_EQ(s.scroll.range - s.scroll.thumb, 162);
  EXPECT_EQ(s.scroll.x, 1010);
  EXPECT_EQ(s.scroll.height, 31 * 94);
  // A page step is one row less than the view holds, which keeps one row in sight across the step.
  EXPECT_EQ(s.scroll.page, 93);

  s = views::BuildRegisterList(Request(im, 0, 1, 162));
  EXPECT_EQ(s.scroll.position, 162);
  EXPECT_EQ(BoxAt(s, 30, 130)->text, "0x01a2");
  // The first row is 162, or 0xa2, and the last is 162 + 93 = 255, or 0xff.
  EXPECT_EQ(BoxAt(s, 30, 130 + 31 * 93)->text, "0x01ff");
  // Header: address, name, hex and bits 7 to 0.
  EXPECT_EQ(BoxAt(s, 290, 100)->text, "Hex");
  EXPECT_EQ(BoxAt(s, 370, 100)->text, "bit 7");
  EXPECT_EQ(BoxAt(s, 930, 100)->text, "bit 0");
  EXPECT_EQ(BoxAt(s, 930, 100)->second, "Rd     Wr");
}

TEST(RegisterList, RowsPastTheLastOffsetStayInThePort) {
  RegisterViewsImages im;
  im.Write(0, 0x0400, 0x77);  // port 4, offset 0: must not show in port 3's rows
  // Starting at 200 goes beyond the scroll end of 162: the 94 rows would run to offset 293, and
  // offset 256 of port 3 is address 0x0400.
  RegisterScreen s = views::BuildRegisterList(Request(im, 0, 3, 200));
  for (const auto& b : s.boxes) {
    // Address boxes stand at x 30 from y 130 down; the limit on y leaves out the header at y 100.
    if (b.x == 30 && b.y >= 130) { EXPECT_EQ(b.text.substr(0, 4), "0x03"); }
  }
  EXPECT_TRUE(s.values.empty());
}

TEST(RegisterMap, RowsColoursAndScrollEnd) {
  RegisterViewsImages im;
  im.Write(5, 0xFFF3, 0x3C);
  im.Read(5, 0xFFF4, 0xC3);
  RegisterScreen s = views::BuildRegisterMap(Request(im, 5, 0, 0));
  EXPECT_EQ(s.rows, 134);
  // 134 rows of 16 registers cover 0x860 addresses, and 0x10000 - 0x860 = 0xF7A0.
  EXPECT_EQ(s.scroll.range - s.scroll.thumb, 0xF7A0);
  EXPECT_EQ(s.scroll.page, 16 * 134 - 16);
  EXPECT_EQ(s.scroll.x, 1230);

  s = views::BuildRegisterMap(Request(im, 5, 0, 0xF7A0));
  const int lastY = 130 + 21 * 133;
  // Row 133 starts at 0xF7A0 + 133 * 16 = 0xFFF0, so the map ends exactly with the last address.
  EXPECT_EQ(BoxAt(s, 30, lastY)->text, "0xFFF0");
  EXPECT_EQ(BoxAt(s, 30, lastY)->border, 1);
  EXPECT_EQ(BoxAt(s, 30, lastY)->fontOffset, 2);
  // Cells are 70 wide. 0xFFF3 is in column 3 and 0xFFF4 in column 4; inside a cell the read value
  // stands at 82 and the written one at 115.
  const RegisterValueText* w = ValueAt(s, 30 + 115 + 70 * 3, lastY + 2);
  const RegisterValueText* r = ValueAt(s, 30 + 82 + 70 * 4, lastY + 2);
  ASSERT_TRUE(w && r);
  EXPECT_EQ(w->text, "0x3C");
  EXPECT_EQ(w->colour, views::kRegisterWriteColour);
  EXPECT_TRUE(w->bold);
  EXPECT_EQ(w->pointSize, 10);
  EXPECT_EQ(r->text, "0xC3");
  EXPECT_EQ(r->colour, views::kRegisterReadColour);
  // Bold is decided per register, so the write to 0xFFF3 stays bold although this read came later.
  EXPECT_TRUE(r->bold);
  EXPECT_EQ(s.values.size(), 2u);
  EXPECT_EQ(BoxAt(s, 110 + 70 * 15, 100)->text, "0xf");

  // Unaligned first address: rows are aligned, the colour follows bit 4.
  s = views::BuildRegisterMap(Request(im, 5, 0, 0x1235));
  EXPECT_EQ(BoxAt(s, 30, 130)->text, "0x1230");
  // 0x1230 has bit 4 set and takes the odd colour; 0x1240 has it clear and takes the even one.
  EXPECT_EQ(BoxAt(s, 30, 130)->fill, views::kRegisterOddRow);
  EXPECT_EQ(BoxAt(s, 30, 151)->text, "0x1240");
  EXPECT_EQ(BoxAt(s, 30, 151)->fill, views::kRegisterEvenRow);
}

TEST(RegisterViews, OnlyRowsInsideTheWindowAreBuilt) {
  RegisterViewsImages im;
  RegisterViewRequest r = Request(im, 0, 0, 0);
  r.visibleTop = 0;
  r.visibleBottom = 600;
  RegisterScreen list = views::BuildRegisterList(r);
  EXPECT_EQ(list.firstDrawn, 0);
  // Row 15 starts at 130 + 31 * 15 = 595 and still counts, while row 16 would start at 626.
  EXPECT_EQ(list.drawnRows, 16);  // rows at 130 + 31 i below 600
  EXPECT_EQ(list.rows, 94);
  // Scroll sizes come from the full row count, so the bar does not change with the part being
  // drawn.
  EXPECT_EQ(list.scroll.height, 31 * 94);

  r.visibleTop = 1000;
  r.visibleBottom = 1400;
  RegisterScreen map = views::BuildRegisterMap(r);
  // 870 / 21 gives row 41. It starts at y 991, above the window, but reaches into it.
  EXPECT_EQ(map.firstDrawn, (1000 - 130) / 21);
  // Adding 20 rounds the division up: 1290 / 21 gives 61 as the end, so row 60, starting at 1390,
  // is the last one built.
  EXPECT_EQ(map.firstDrawn + map.drawnRows, (1400 - 130 + 20) / 21);
  // Row 41 holds the addresses from 41 * 16 = 656, which is 0x0290.
  EXPECT_EQ(BoxAt(map, 30, 130 + 21 * map.firstDrawn)->text, "0x0290");
  EXPECT_EQ(map.scroll.thumb, 16 * 134);

  r.visibleTop = 5000;
  r.visibleBottom = 6000;
  // The list's 94 rows end at 130 + 31 * 94 = 3044, so a window starting at 5000 meets none, and
  // the count must be 0, not negative.
  EXPECT_EQ(views::BuildRegisterList(r).drawnRows, 0);
}

}  // namespace
}  // namespace nelvo::test
