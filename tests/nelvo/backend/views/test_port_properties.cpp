/*
 * Checks the property grid built from one port's register bytes. Column 0 holds values without a
 * bank, columns 1 and 2 the values of banks 0 and 1, and column 3 a comment on the bank in use.
 * The triple passed to BuildPortProperties() names the indicated, inverted and used bank. Shades
 * mark rows that do not apply in grey and the used bank's cells in green.
 */
#include "nelvo/backend/views/data/port_properties.h"

#include <gtest/gtest.h>

namespace nelvo {
namespace {

// A cell without a text leaves what is displayed unchanged, which differs from an empty text that
// clears it; "<kept>" makes that visible in a comparison.
std::string Text(const PortPropertyGrid& g, int row, int col) { return g.cells[row][col].text.value_or("<kept>"); }
CellShade Shade(const PortPropertyGrid& g, int row, int col) { return g.cells[row][col].shade; }

TEST(PortProperties, DataPortZeroTexts) {
  RegisterImage image;
  image.bytes[4] = 0x40 | 0x04 | 0x02;  // payload 1, PRBS test, flow bits 2
  const PortPropertyGrid g = BuildPortProperties(image, 0, {}, 16);
  EXPECT_EQ(Text(g, 1, 0), "1");
  EXPECT_EQ(Text(g, 1, 3), "PRBS test");
  for (int row : {2, 5, 6}) EXPECT_EQ(Text(g, row, 3), "Not available on data port 0") << row;
  EXPECT_EQ(Text(g, 2, 0), "");
  EXPECT_EQ(Shade(g, 2, 0), CellShade::kGrey);
  EXPECT_EQ(Text(g, 5, 1), "");
  EXPECT_EQ(Text(g, 6, 2), "");
  EXPECT_EQ(Text(g, 3, 0), "1");
  EXPECT_EQ(Text(g, 3, 3), "Implementation-defined");
  EXPECT_EQ(Text(g, 4, 0), "16 bit(s)");
  EXPECT_EQ(Text(g, 0, 1), "<kept>");
}

TEST(PortProperties, OtherPortsAndTheNegativeWindow) {
  RegisterImage image;
  image.bytes[4] = 0x03;
  // The window length is HStop - HStart + 1. Bank 0 gives 2 - 5 + 1 = -2, and bank 1, with the two
  // swapped, gives 5 - 2 + 1 = 4.
  image.bytes[20] = 0x52;  // bank 0 HCtrl: HStart 5, HStop 2
  image.bytes[21] = 0x25;
  const PortPropertyGrid g = BuildPortProperties(image, 3, {}, 8);
  EXPECT_EQ(Text(g, 2, 3), "Full Asynchronous");
  EXPECT_EQ(Text(g, 3, 3), "Only available on data port 0");
  EXPECT_EQ(Shade(g, 3, 0), CellShade::kGrey);
  EXPECT_EQ(Text(g, 10, 3), "Length is negative !!");
  EXPECT_EQ(Shade(g, 10, 3), CellShade::kGrey);
  const PortPropertyGrid g1 = BuildPortProperties(image, 3, {1, 0, 1}, 8);
  EXPECT_EQ(Text(g1, 10, 3), "4");
  EXPECT_EQ(Shade(g1, 10, 3), CellShade::kWhite);
  EXPECT_EQ(Text(g1, 0, 3), "Indicated Bank (1) ^ Inverted Bank (0) = Used Bank (1)");
}

// Bank 1 uses block per channel, so its two offset bytes stay separate, while bank 0 joins them:
// 0x01 and 0x34 make 0x0134, or 308. Counts are stored one lower than shown: 0xFF gives 256 and 2
// gives 3. Channel bits 0x05 print as channels 3 and 1.
TEST(PortProperties, BlockPerChannelOffsetsAndTheGreenColumn) {
  RegisterImage image;
  image.bytes[23] = 1;     // bank 1 BlockCtrl3: block per channel
  image.bytes[11] = 2;     // bank 1 BlockCtrl2: group count 3
  image.bytes[17] = 0x12;  // bank 1 OffsetCtrl1
  image.bytes[19] = 0x03;  // bank 1 OffsetCtrl2
  image.bytes[16] = 0x34;  // bank 0 OffsetCtrl1
  image.bytes[18] = 0x01;
  image.bytes[12] = 0xFF;  // bank 0 SampleCtrl1
  image.bytes[9] = 0x05;   // bank 1 ChannelEn
  image.bytes[25] = 4;     // bank 1 LaneCtrl
  const PortPropertyGrid g = BuildPortProperties(image, 1, {0, 1, 1}, 16);
  EXPECT_EQ(Text(g, 8, 2), "0x12 / 0x03");
  EXPECT_EQ(Text(g, 8, 1), "0x0134");
  EXPECT_EQ(Text(g, 8, 3), "Offset = 18 (0x12) Sub Offset = 3 (0x03)");
  EXPECT_EQ(Text(g, 6, 2), "3");
  // In block per channel the used group count is 1, although the register says 3.
  EXPECT_EQ(Text(g, 6, 3), "Used BlockGroupCount = 1");
  EXPECT_EQ(Text(g, 5, 3), "Block per Channel");
  EXPECT_EQ(Text(g, 7, 1), "256 (0x0100)");
  EXPECT_EQ(Text(g, 12, 2), "-----3-1");
  EXPECT_EQ(Text(g, 15, 2), "4");
  for (int row = 5; row < 16; ++row) {
    const bool grey = row == 11 || row == 13 || row == 14;  // rows that have no bank cells
    EXPECT_EQ(Shade(g, row, 2), grey ? CellShade::kGrey : CellShade::kGreen) << row;
    EXPECT_NE(Shade(g, row, 1), CellShade::kGreen) << row;
  }
  // Bank 0 in use: the column moves and the comments follow bank 0.
  const PortPropertyGrid g0 = BuildPortProperties(image, 1, {}, 16);
  EXPECT_EQ(Shade(g0, 9, 1), CellShade::kGreen);
  EXPECT_EQ(Shade(g0, 9, 2), CellShade::kWhite);
  EXPECT_EQ(Text(g0, 8, 3), "Offset = 308 (0x0134)");
  // Also 1, but this time from bank 0's own register, which holds 0.
  EXPECT_EQ(Text(g0, 6, 3), "Used BlockGroupCount = 1");
}

// Each cell gets a real text here, so nothing from an earlier configuration stays on display.
TEST(PortProperties, DashesForADisabledConfiguration) {
  const PortPropertyGrid g = DashPortProperties();
  for (int row = 0; row < kPortPropertyRows; ++row) {
    for (int col = 0; col < kPortPropertyColumns; ++col) {
      EXPECT_EQ(Text(g, row, col), "-");
      EXPECT_EQ(Shade(g, row, col), CellShade::kWhite);
    }
  }
}

}  // namespace
}  // namespace nelvo
