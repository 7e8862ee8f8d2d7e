// Captured frames and decoded commands.
#include <gtest/gtest.h>

#include "plomar/model/frame_content.h"

namespace plomar {
namespace {

TEST(CmdEventDecode, Table) {
  struct Case {
    uint64_t cw;
    uint8_t code;
    uint8_t preq;
    const char* summary;
  };
  const Case cases[] = {
      {0x000000B10000ULL, 0, 0,
       "(SSP=0, BREQ=0, BREL=0, S11=0, S10=0, S9=0, S8=0, S7=0, S6=0, S5=0, S4=0, S3=0, S2=0, S1=0, S0=0)"},
      {uint64_t{1} << 47, 0, 1,
       "(SSP=0, BREQ=0, BREL=0, S11=0, S10=0, S9=0, S8=0, S7=0, S6=0, S5=0, S4=0, S3=0, S2=0, S1=0, S0=0)"},
      // Read of register 0x60 of device 1 returning 0.
      {0x210060000000ULL, 2, 0, "(SA=1, RA=0x0060, D=0x00)"},
      {0x218000000280ULL, 2, 0, "(SA=1, RA=0x8000, D=0x05)"},
      {0x310123000000ULL, 3, 0, "(SA=1, RA=0x0123, D=0x00)"},
      // Ping: bits 39-38 are device 11; 42, 41, 40 SSP, BREQ, BREL.
      {0x07C000000000ULL, 0, 0,
       "(SSP=1, BREQ=1, BREL=1, S11=3, S10=0, S9=0, S8=0, S7=0, S6=0, S5=0, S4=0, S3=0, S2=0, S1=0, S0=0)"},
      {0x000000000180ULL, 0, 0,
       "(SSP=0, BREQ=0, BREL=0, S11=0, S10=0, S9=0, S8=0, S7=0, S6=0, S5=0, S4=0, S3=0, S2=0, S1=0, S0=3)"},
      {0x1FFFFF000000ULL, 1, 0, "(Reserved1=0x000FFFFF, Reserved2=0x00)"},
      {0x700000007F80ULL, 7, 0, "(Reserved1=0x00000000, Reserved2=0xFF)"},
  };
  for (const Case& c : cases) {
    CmdEvent cmd;
    cmd.Decode(c.cw);
    EXPECT_EQ(cmd.Code, c.code);
    EXPECT_EQ(cmd.PREQ, c.preq);
    EXPECT_EQ(cmd.SummaryCMD(), c.summary) << std::hex << c.cw;
  }
}

TEST(CmdEventDecode, CommonFieldsAndKeptEntries) {
  CmdEvent cmd;
  cmd.Decode(0x000000B10000ULL);
  EXPECT_EQ(cmd.StaticSync, 0xB1);
  EXPECT_EQ(cmd.ParameterData, (std::array<uint32_t, 5>{}));
  cmd.Decode(0x0000000080FFULL | (uint64_t{0xFFFF} << 24));
  EXPECT_EQ(cmd.PHYSync, 1);
  EXPECT_EQ(cmd.DynamicSync, 0xF);
  EXPECT_EQ(cmd.Parity, 1);
  EXPECT_EQ(cmd.NAK, 1);
  EXPECT_EQ(cmd.ACK, 1);
  const uint32_t status = cmd.ParameterData[3];
  EXPECT_EQ(status, 0xFFFF01u);
  cmd.Type = 21;
  cmd.ParameterData[4] = 44;
  cmd.Decode(0x210060000000ULL | (uint64_t{0xFF} << 48));
  EXPECT_EQ(cmd.Code, 2);
  EXPECT_EQ(cmd.ParameterData[3], status);
  EXPECT_EQ(cmd.Type, 21);
  EXPECT_EQ(cmd.ParameterData[4], 44u);

  CmdEvent copy;
  copy.ParameterData[4] = 7;
  copy.CopyFrom(cmd);
  EXPECT_EQ(copy.Type, 21);
  EXPECT_EQ(copy.ParameterData[3], status);
  EXPECT_EQ(copy.ParameterData[4], 7u);
}

TEST(FrameContentCopy, OwnCommandAndBits) {
  FrameContent source;
  ASSERT_TRUE(source.Bits.resize(7 * 48));
  for (size_t i = 0; i < source.Bits.size(); ++i) source.Bits.Set(i, static_cast<uint16_t>(i % 4));
  source.Command.emplace();
  source.Command->Decode(0x310048000100ULL);
  source.iCmd = 0x310048000100ULL;
  source.TimeStamp = 123456789;
  source.BusFrequency = 12288000;
  source.SSP = 0xFFFF;
  source.CommentCode = 0x200;
  source.Error = 1;
  source.ParitySplitHigh = {1, 1, 1};
  source.ComputedParity = {1, 0, 1};
  source.StartBit = 99;
  source.VCDPosition = 5;
  source.GPI = 0x55;

  FrameContent copy;
  copy.CopyFrom(source);
  ASSERT_TRUE(copy.Command.has_value());
  EXPECT_EQ(copy.Command->SummaryCMD(), source.Command->SummaryCMD());
  copy.Command->ParameterData[0] = 9;
  EXPECT_EQ(source.Command->ParameterData[0], 1u);
  EXPECT_EQ(copy.Bits.size(), 336u);
  EXPECT_EQ(copy.Lanes(), 7u);
  for (size_t i = 0; i < copy.Bits.size(); ++i) ASSERT_EQ(copy.Bits[i], i % 4);
  EXPECT_EQ(copy.iCmd, source.iCmd);
  EXPECT_EQ(copy.TimeStamp, source.TimeStamp);
  EXPECT_EQ(copy.SSP, 0xFFFF);
  EXPECT_EQ(copy.ParitySplitHigh, (std::array<uint8_t, 3>{1, 1, 0}));
  EXPECT_EQ(copy.ComputedParity, (std::array<uint8_t, 3>{1, 0, 0}));
  EXPECT_EQ(copy.StartBit, 99);
  EXPECT_EQ(copy.VCDPosition, 5);

  FrameContent no_bits;
  ASSERT_TRUE(no_bits.Bits.resize(0));
  FrameContent keeps;
  keeps.Bits.Set(3, 2);
  keeps.CopyFrom(no_bits);
  EXPECT_EQ(keeps.Bits.size(), 49u);
  EXPECT_EQ(keeps.Bits[3], 2);
  EXPECT_TRUE(keeps.Command.has_value());
}

TEST(PackedRowsStorage, WidensAndKeepsValues) {
  PackedRows rows(48);
  EXPECT_EQ(rows.width(), 0u);
  EXPECT_EQ(rows.HeapBytes(), 0u);
  rows.Set(0, 1);
  rows.Set(47, 3);
  EXPECT_EQ(rows.width(), 2u);
  EXPECT_EQ(rows.HeapBytes(), 0u);  // 48 x 2 bits live inside the object
  rows.Set(5, 0xFFFF);
  EXPECT_EQ(rows.width(), 16u);
  EXPECT_EQ(rows.HeapBytes(), 96u);
  EXPECT_EQ(rows[0], 1);
  EXPECT_EQ(rows[47], 3);
  EXPECT_EQ(rows[5], 0xFFFF);
  EXPECT_EQ(rows[48], 0);  // past the end
  rows.Set(100, 1);        // ignored
  ASSERT_TRUE(rows.resize(3));
  EXPECT_EQ(rows[0], 1);
  EXPECT_EQ(rows.HeapBytes(), 0u);
  EXPECT_FALSE(rows.resize(PackedRows::kMaxEntries + 1));
  EXPECT_EQ(rows.size(), 3u);

  PackedRows wide(256);
  wide.ReserveWidth(16);
  for (size_t i = 0; i < 256; ++i) wide.Set(i, static_cast<uint16_t>(i * 257));
  PackedRows copy = wide;
  PackedRows moved = std::move(wide);
  for (size_t i = 0; i < 256; ++i) {
    ASSERT_EQ(copy[i], static_cast<uint16_t>(i * 257));
    ASSERT_EQ(moved[i], static_cast<uint16_t>(i * 257));
  }
  copy = moved;
  copy = PackedRows(2);
  EXPECT_EQ(copy.size(), 2u);
}

TEST(PackedRowsStorage, OddWidthsRoundTrip) {
  for (unsigned width = 1; width <= 16; ++width) {
    PackedRows rows(333);
    const uint32_t top = (1U << width) - 1;
    for (size_t i = 0; i < rows.size(); ++i) rows.Set(i, static_cast<uint16_t>((i * 2654435761U) & top));
    for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i], (i * 2654435761U) & top) << width << " " << i;
  }
}

TEST(FrameContentSize, StaysSmall) {
  // A trace can hold two million frames.
  EXPECT_LE(sizeof(FrameContent), 112u);
  FrameContent f;
  f.Bits.ReserveWidth(2);
  EXPECT_EQ(f.Bits.HeapBytes(), 0u);
  EXPECT_FALSE(f.Slot(0, 0, 0));
  f.Bits.Set(1, 2);
  EXPECT_TRUE(f.Slot(0, 1, 1));
  EXPECT_FALSE(f.Slot(0, 48, 1));
}

}  // namespace
}  // namespace plomar
