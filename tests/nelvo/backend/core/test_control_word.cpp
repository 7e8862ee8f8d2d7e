/*
 * Checks the packing of the 48-bit control word in both directions and its spread over the slots
 * of a frame. Parse takes six bytes apart into the fields of a DecodedControlWord, and Encode
 * builds the raw bytes from the fields again, so one side is compared with hand-worked values of
 * the other. The bit tests attach their own slot buffers with SetBuffers before they place a word
 * in column 0 and gather it back.
 */
#include "nelvo/backend/core/control_word.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace nelvo {
namespace {

using Bytes = std::array<uint8_t, 6>;

// Each call fills a fresh struct, so no field is left over from an earlier word.
DecodedControlWord ParseBytes(const Bytes& b) {
  DecodedControlWord w;
  ControlWord::Parse(w, b.data());
  return w;
}

// 48-bit word as 6 bytes, bit 47 in the top bit of byte 0.
Bytes FromBits(uint64_t bits) {
  Bytes b{};
  // Byte 0 takes bits 47 to 40 (shift 40), byte 5 takes bits 7 to 0 (shift 0).
  for (int i = 0; i < 6; ++i) b[i] = static_cast<uint8_t>(bits >> (40 - 8 * i));
  return b;
}

TEST(ControlWordParse, WriteVector) {
  // 0x3A is 0 011 1010: no PREQ, opcode 3, device 10. The data straddles two bytes: the low 7 bits
  // of 0x01 and the top bit of 0x80 give (1 << 1) | 1 = 3.
  const DecodedControlWord w = ParseBytes({0x3A, 0x00, 0x46, 0xB1, 0x01, 0x80});
  EXPECT_EQ(w.opCode, kOpWrite);
  EXPECT_EQ(w.deviceAddress, 10);
  EXPECT_EQ(w.registerAddress, 0x0046u);
  EXPECT_EQ(w.data, 3);
  EXPECT_EQ(w.staticSync, 0xB1u);
  EXPECT_EQ(w.phySync, 0);
  EXPECT_EQ(w.dynamicSync, 0);
  EXPECT_EQ(w.ack, 0);
  EXPECT_EQ(w.nak, 0);
  EXPECT_EQ(w.preq, 0);
  EXPECT_EQ(w.errors, 0u);
  EXPECT_EQ(0, std::memcmp(w.raw, "\x3A\x00\x46\xB1\x01\x80", 6));
}

TEST(ControlWordParse, ZeroWordIsPingWithStaticSyncError) {
  const DecodedControlWord w = ParseBytes({0, 0, 0, 0, 0, 0});
  EXPECT_EQ(w.opCode, kOpPing);
  for (uint8_t s : w.slaveStatus) EXPECT_EQ(s, 0);
  // Only the absent 0xB1 counts as an error; a word with neither ACK nor NAK raises none.
  EXPECT_EQ(w.errors, kErrStaticSync);
}

TEST(ControlWordParse, NakAndCommonFields) {
  // READ, PREQ, phy sync, dynamic sync 9, parity, NAK.
  const DecodedControlWord w = ParseBytes({0xA5, 0x12, 0x34, 0xB1, 0x80, (9 << 3) | 4 | 2});
  EXPECT_EQ(w.opCode, kOpRead);
  EXPECT_EQ(w.preq, 1);
  EXPECT_EQ(w.deviceAddress, 5);
  EXPECT_EQ(w.registerAddress, 0x1234u);
  EXPECT_EQ(w.data, 0);  // the phy sync bit is not part of the data
  EXPECT_EQ(w.phySync, 1);
  EXPECT_EQ(w.dynamicSync, 9);
  EXPECT_EQ(w.parity, 1);
  EXPECT_EQ(w.nak, 1);
  EXPECT_EQ(w.ack, 0);
  EXPECT_EQ(w.errors, kErrNak);
}

TEST(ControlWordParse, InvalidOpcodesKeepReadWriteFields) {
  for (uint8_t op : {1, 4, 5, 6, 7}) {
    SCOPED_TRACE(static_cast<int>(op));
    DecodedControlWord w = ParseBytes({0x3A, 0x00, 0x46, 0xB1, 0x01, 0x80});
    // The low four bits of byte 0 join bytes 1 and 2 as a 20-bit address: 0xC, 0xAB and 0xCD give
    // 0xCABCD. The data is 0x7F << 1 plus the top bit of 0x81, which is 0xFF.
    const Bytes bytes{static_cast<uint8_t>(op << 4 | 0x0C), 0xAB, 0xCD, 0xB1, 0x7F, 0x81};
    ControlWord::Parse(w, bytes.data());
    EXPECT_EQ(w.opCode, op);
    EXPECT_EQ(w.errors, kErrOpcode);
    EXPECT_EQ(w.invalidAddress, 0xCABCDu);
    EXPECT_EQ(w.invalidData, 0xFFu);
    EXPECT_EQ(w.ack, 1);
    // Left from the WRITE parsed before.
    EXPECT_EQ(w.deviceAddress, 10);
    EXPECT_EQ(w.registerAddress, 0x46u);
    EXPECT_EQ(w.data, 3);
  }
}

TEST(ControlWordParse, PingFlagsAndSlaveStatusBitPairs) {
  // High bit of each device's pair, per the bus definition.
  const int highBit[12] = {8, 10, 12, 14, 25, 27, 29, 31, 33, 35, 37, 39};
  // Devices 0 to 3 lie in bits 7 to 14, devices 4 to 11 in bits 24 to 39; the phy sync bit and the
  // static sync byte sit between. Device 0's pair crosses bytes 4 and 5.
  for (int d = 0; d < 12; ++d) {
    for (uint64_t v = 1; v <= 3; ++v) {
      SCOPED_TRACE(testing::Message() << "device " << d << " status " << v);
      // highBit - 1 is the low bit of the pair. The 0xB1 in bits 23 to 16 keeps errors at 0.
      const uint64_t bits = (uint64_t{0xB1} << 16) | (v << (highBit[d] - 1));
      const DecodedControlWord w = ParseBytes(FromBits(bits));
      for (int e = 0; e < 12; ++e) EXPECT_EQ(w.slaveStatus[e], e == d ? v : 0u);
      EXPECT_EQ(w.errors, 0u);
    }
  }
  const DecodedControlWord w = ParseBytes({0x0F, 0, 0, 0xB1, 0, 0});
  EXPECT_EQ(w.brel, 1);
  EXPECT_EQ(w.breq, 1);
  EXPECT_EQ(w.ssp, 1);
  EXPECT_EQ(w.pingReserved, 0);  // bit 43 is not kept
}

TEST(ControlWordEncode, ReproducesParsedBytes) {
  std::mt19937 rng(12345);
  for (int i = 0; i < 20000; ++i) {
    Bytes b;
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    DecodedControlWord w = ParseBytes(b);
    // Random words seldom hold 0xB1, so Parse has set errors on nearly all of them; Encode clears
    // errors and still writes the odd sync byte back. Invalid opcodes occur too, and their bits
    // must survive in invalidAddress and invalidData.
    ControlWord::Encode(w);
    Bytes expected = b;
    if (((b[0] >> 4) & 7) == kOpPing) expected[0] &= ~0x08;  // bit 43
    ASSERT_EQ(0, std::memcmp(w.raw, expected.data(), 6)) << "word " << i;
    EXPECT_EQ(w.errors, 0u);
  }
}

TEST(ControlWordEncode, FromFields) {
  DecodedControlWord w;
  w.opCode = kOpPing;
  // Encode writes this bit although Parse leaves it at 0: 0x08 here and 0x04 for ssp make byte 0
  // 0x0C.
  w.pingReserved = 1;
  w.ssp = 1;
  w.staticSync = 0xB1;
  w.slaveStatus[0] = 3;
  w.slaveStatus[11] = 2;
  w.dynamicSync = 15;
  w.ack = 1;
  ControlWord::Encode(w);
  // Status 2 of device 11 is bit 39, the 0x80 of byte 1. Status 3 of device 0 gives the 0x01 of
  // byte 4 and the 0x80 of byte 5.
  const Bytes expected{0x0C, 0x80, 0x00, 0xB1, 0x01, 0x80 | (15 << 3) | 1};
  EXPECT_EQ(0, std::memcmp(w.raw, expected.data(), 6));

  DecodedControlWord r;
  r.opCode = kOpWrite;
  r.deviceAddress = 10;
  r.registerAddress = 0x46;
  r.data = 3;
  r.staticSync = 0xB1;
  ControlWord::Encode(r);
  EXPECT_EQ(0, std::memcmp(r.raw, "\x3A\x00\x46\xB1\x01\x80", 6));
}

TEST(ControlWordBits, PlaceAndGatherRoundTripForEveryColumnCount) {
  std::vector<uint8_t> values(kFrameSlots), marks(kFrameSlots);
  ControlWord cw;
  cw.SetBuffers(values.data(), marks.data(), nullptr);
  const Bytes word{0x3A, 0x5C, 0x46, 0xB1, 0x81, 0x9B};
  for (int columns = 1; columns <= 16; ++columns) {
    SCOPED_TRACE(columns);
    // Without this, marks from the previous column count would remain in slots outside column 0 of
    // the present one.
    cw.ClearBuffers();
    cw.PlaceBits(word.data(), columns);
    int marked = 0;
    for (size_t s = 0; s < kFrameSlots; ++s) {
      // Row n holds the nth bit from the top at slot n x columns, so at 16 columns the last bit is
      // in slot 752. Rows from 48 on stay untouched.
      const bool inColumn0 = s % columns == 0 && s / columns < 48;
      EXPECT_EQ(marks[s], inColumn0 ? 1 : 0) << s;
      if (!inColumn0) {
        EXPECT_EQ(values[s], 0) << s;
      }
      marked += marks[s];
    }
    EXPECT_EQ(marked, 48);
    Bytes out{};
    EXPECT_NE(cw.GatherBits(out.data(), columns), 0);
    EXPECT_EQ(out, word);
  }
}

TEST(ControlWordBits, OneColumnUsesSlots0To47MostSignificantFirst) {
  std::vector<uint8_t> values(kFrameSlots);
  ControlWord cw;
  cw.SetBuffers(values.data(), nullptr, nullptr);
  const Bytes word{0x80, 0, 0, 0, 0, 0x01};
  cw.PlaceBits(word.data(), 1);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[47], 1);
  for (int s = 1; s < 47; ++s) EXPECT_EQ(values[s], 0);
}

TEST(ControlWordBits, GatherUsesOnlyTheLowBitAndNeedsABuffer) {
  ControlWord cw;
  Bytes out{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(cw.GatherBits(out.data(), 2), 0);
  EXPECT_EQ(out, (Bytes{1, 2, 3, 4, 5, 6}));

  // 0xFE has bit 0 clear and 0x03 has it set, so slot 0 alone reads as 1.
  std::vector<uint8_t> values(kFrameSlots, 0xFE);
  cw.SetBuffers(values.data(), nullptr, nullptr);
  values[0] = 0x03;
  EXPECT_NE(cw.GatherBits(out.data(), 1), 0);
  EXPECT_EQ(out, (Bytes{0x80, 0, 0, 0, 0, 0}));
}

// A word reaches up to slot 47 x columns. At 88 columns that is 4136, past the buffer, so nothing
// is placed and GatherBits returns 0.
TEST(ControlWordBits, ColumnCountsPastTheBufferAreRefused) {
  std::vector<uint8_t> values(kFrameSlots), marks(kFrameSlots);
  ControlWord cw;
  cw.SetBuffers(values.data(), marks.data(), nullptr);
  const Bytes word{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (int columns : {0, -3, 88, 1000}) {
    cw.PlaceBits(word.data(), columns);
    Bytes out{};
    EXPECT_EQ(cw.GatherBits(out.data(), columns), 0) << columns;
  }
  for (size_t s = 0; s < kFrameSlots; ++s) ASSERT_EQ(marks[s], 0);
  // 87 columns still reach only slot 87 x 47 = 4089.
  cw.PlaceBits(word.data(), 87);
  EXPECT_EQ(marks[87 * 47], 1);
}

TEST(ControlWordBuffers, ClearBuffersZeroesSetBuffersAndResetsCompilerState) {
  std::vector<uint8_t> values(kFrameSlots, 1), third(kFrameSlots, 1);
  ControlWord cw;
  cw.compilerState.counter = 7;
  cw.compilerState.mode = 9;
  cw.compilerState.block[31] = 4;
  cw.SetBuffers(values.data(), nullptr, third.data());
  cw.ClearBuffers();
  for (size_t s = 0; s < kFrameSlots; ++s) {
    ASSERT_EQ(values[s], 0);
    ASSERT_EQ(third[s], 0);
  }
  EXPECT_EQ(cw.compilerState.counter, 0u);
  // The reset state has mode 3, so zeroing the whole struct would not be enough.
  EXPECT_EQ(cw.compilerState.mode, 3u);
  EXPECT_EQ(cw.compilerState.block[31], 0);
  cw.Clear();
  EXPECT_EQ(cw.slotValues(), nullptr);
  EXPECT_EQ(cw.slotThird(), nullptr);
}

}  // namespace
}  // namespace nelvo
