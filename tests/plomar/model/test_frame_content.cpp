// Captured frames and decoded commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

#include "plomar/model/frame_content.h"

namespace plomar {
namespace {

// Decode splits a 48-bit control word: bit 47 is PREQ, bits 46-44 are the opcode, and bits 43-24
// and 14-7 hold the opcode's own parameters. 0x218000000280 gives opcode 2, SA=1 from bits 43-40,
// RA=0x8000 from bits 39-24 and D=0x280 >> 7 = 5. SummaryCMD picks its layout by opcode, so the
// same bits print differently for a ping, a register access and a reserved code.
TEST(CmdEventDecode, Table) {
  struct Case {
    uint64_t cw;
    uint8_t code;
    uint8_t preq;
    const char* summary;
  };
  // The summary shows only the opcode's parameters. The first row sets the static sync byte and
  // the second sets PREQ, yet both print zeros, so PREQ needs a column of its own.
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

// One CmdEvent is decoded several times because Decode overwrites only the entries its opcode
// uses. Code that reuses a CmdEvent must expect older values in the other entries.
TEST(CmdEventDecode, CommonFieldsAndKeptEntries) {
  CmdEvent cmd;
  cmd.Decode(0x000000B10000ULL);
  EXPECT_EQ(cmd.StaticSync, 0xB1);
  EXPECT_EQ(cmd.ParameterData, (std::array<uint32_t, 5>{}));
  // 0x80FF sets bit 15 and bits 7-0. Bit 7 already belongs to the device status: bits 39-24 give
  // its upper 16 bits and bits 14-7, here 0x01, its low byte, hence 0xFFFF01.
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
  // Bits 48-55 lie above the control word and must not reach any field. A register read fills
  // entries 0 to 2, so the ping's status in entry 3 survives.
  cmd.Decode(0x210060000000ULL | (uint64_t{0xFF} << 48));
  EXPECT_EQ(cmd.Code, 2);
  EXPECT_EQ(cmd.ParameterData[3], status);
  EXPECT_EQ(cmd.Type, 21);
  EXPECT_EQ(cmd.ParameterData[4], 44u);

  CmdEvent copy;
  copy.ParameterData[4] = 7;
  // CopyFrom takes Type and entry 3 but leaves entry 4 to the target, which keeps 7 although the
  // source holds 44.
  copy.CopyFrom(cmd);
  EXPECT_EQ(copy.Type, 21);
  EXPECT_EQ(copy.ParameterData[3], status);
  EXPECT_EQ(copy.ParameterData[4], 7u);
}

// CopyFrom is narrower than a plain copy: it leaves out the third entry of the parity arrays and
// does not take over an empty Bits list.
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
  source.GPI = 0x55;

  FrameContent copy;
  copy.CopyFrom(source);
  ASSERT_TRUE(copy.Command.has_value());
  EXPECT_EQ(copy.Command->SummaryCMD(), source.Command->SummaryCMD());
  EXPECT_EQ(copy.iCmd, source.iCmd);
  // The copy's command is its own: a change goes into the copy's control word.
  copy.Command->ParameterData[0] = 9;
  EXPECT_EQ(source.Command->ParameterData[0], 1u);
  EXPECT_EQ(copy.Command->ParameterData[0], 9u);
  // Entry 0 of opcode 3 is bits 43-40, so writing 9 turns 0x310048000100 into 0x390048000100.
  EXPECT_EQ(copy.iCmd, (source.iCmd & ~(uint64_t{0xF} << 40)) | (uint64_t{9} << 40));
  EXPECT_EQ(copy.Bits.size(), 336u);
  EXPECT_EQ(copy.Lanes(), 7u);
  for (size_t i = 0; i < copy.Bits.size(); ++i) ASSERT_EQ(copy.Bits[i], i % 4);
  EXPECT_EQ(copy.TimeStamp, source.TimeStamp);
  EXPECT_EQ(copy.SSP, 0xFFFF);
  EXPECT_EQ(copy.ParitySplitHigh, (std::array<uint8_t, 3>{1, 1, 0}));
  EXPECT_EQ(copy.ComputedParity, (std::array<uint8_t, 3>{1, 0, 0}));

  // An empty Bits list in the source does not clear the target: the 49 entries of a new frame and
  // the value at index 3 survive. The target ends up with a command, though neither frame was
  // given one before the copy.
  FrameContent no_bits;
  ASSERT_TRUE(no_bits.Bits.resize(0));
  FrameContent keeps;
  keeps.Bits.Set(3, 2);
  keeps.CopyFrom(no_bits);
  EXPECT_EQ(keeps.Bits.size(), 49u);
  EXPECT_EQ(keeps.Bits[3], 2);
  EXPECT_TRUE(keeps.Command.has_value());
}

// All entries share one width, which grows to fit the largest value written. Values 1 and 3 need 2
// bits; 0xFFFF then forces 16, and the earlier entries must come through the repacking unchanged.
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
  // Three entries of 16 bits take 6 bytes, which fit inside the object again, so the heap share
  // drops from 96 bytes to zero.
  ASSERT_TRUE(rows.resize(3));
  EXPECT_EQ(rows[0], 1);
  EXPECT_EQ(rows.HeapBytes(), 0u);
  // A size above kMaxEntries is refused and the list stays as it was, so callers must check the
  // result before relying on the new size.
  EXPECT_FALSE(rows.resize(PackedRows::kMaxEntries + 1));
  EXPECT_EQ(rows.size(), 3u);

  PackedRows wide(256);
  wide.ReserveWidth(16);
  // i * 257 repeats the byte i in both halves, for example 0x0505 at index 5. All 256 values
  // differ, so an entry read from the wrong place cannot match.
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

// Widths that do not divide 8 let entries straddle byte borders, where a wrong shift would damage
// a neighbour. All 333 entries are written before the first is read, so such damage shows.
TEST(PackedRowsStorage, OddWidthsRoundTrip) {
  for (unsigned width = 1; width <= 16; ++width) {
    PackedRows rows(333);
    const uint32_t top = (1U << width) - 1;
    for (size_t i = 0; i < rows.size(); ++i) rows.Set(i, static_cast<uint16_t>((i * 2654435761U) & top));
    for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i], (i * 2654435761U) & top) << width << " " << i;
  }
}

// Rows of every width, packed in one pass, read back entry by entry and in
// runs; a block of the same size is used again, a wider value widens.
TEST(PackedRowsStorage, AssignEveryWidth) {
  // Assign replaces size, width and contents in one call. Width 0 is valid too: all values are
  // then zero and need no stored bits.
  for (unsigned width = 0; width <= 16; ++width) {
    // The counts include the edges: an empty list, the limit kMaxEntries, and 52 entries, which at
    // 2 bits fill exactly the 13 bytes available inside the object.
    for (size_t count : {size_t{0}, size_t{1}, size_t{6}, size_t{49}, size_t{52}, size_t{336}, size_t{1793},
                         PackedRows::kMaxEntries}) {
      SCOPED_TRACE(testing::Message() << width << " x " << count);
      const uint32_t top = width == 0 ? 0 : (1U << width) - 1;
      std::vector<uint16_t> values(count);
      for (size_t i = 0; i < count; ++i) values[i] = static_cast<uint16_t>((i * 2654435761U >> 7) & top);
      if (count > 0) values.back() = static_cast<uint16_t>(top);  // the widest value is there
      PackedRows rows(7);
      // 0x7FFF makes the old list 15 bits wide, 14 bytes on the heap, so Assign also has to shed
      // an earlier width and block.
      rows.Set(3, 0x7FFF);
      rows.Assign(values.data(), count, width);
      ASSERT_EQ(rows.size(), count);
      EXPECT_EQ(rows.width(), count == 0 ? width : width);
      // The packed size is rounded up to whole bytes and counts as heap only above 13. 52 entries
      // of 2 bits are 13 bytes, so 0; at 3 bits they are 156 bits, so 20.
      EXPECT_EQ(rows.HeapBytes(), (count * width + 7) / 8 > 13 ? (count * width + 7) / 8 : 0u);
      // The buffer is three entries longer than the list and filled with 0xAAAA, so zeros found
      // past the end prove that Unpack wrote them.
      std::vector<uint16_t> run(count + 3, 0xAAAA);
      rows.Unpack(0, count + 3, run.data());
      for (size_t i = 0; i < count; ++i) {
        ASSERT_EQ(rows[i], values[i]) << i;
        ASSERT_EQ(run[i], values[i]) << i;
      }
      for (size_t i = count; i < count + 3; ++i) ASSERT_EQ(run[i], 0) << i;  // past the end
      // count - 2 is unsigned and would wrap for a shorter list.
      if (count > 1) {
        uint16_t middle[2] = {};
        rows.Unpack(count - 2, 2, middle);
        EXPECT_EQ(middle[0], values[count - 2]);
        EXPECT_EQ(middle[1], values[count - 1]);
      }
      // Same size again, then Set and a copy keep working on what Assign built.
      std::reverse(values.begin(), values.end());
      rows.Assign(values.data(), count, width);
      for (size_t i = 0; i < count; ++i) ASSERT_EQ(rows[i], values[i]) << i;
      // After packing at width 0, this Set has to widen the list to hold the 1. The last entry is
      // compared only when it is not entry 0, which was just overwritten.
      if (count > 0) {
        rows.Set(0, 1);
        PackedRows copy = rows;
        EXPECT_EQ(copy[0], 1);
        if (count > 1) EXPECT_EQ(copy[count - 1], values[count - 1]);
      }
    }
  }
  // A value wider than asked for widens the list instead of losing bits.
  const uint16_t wide[] = {1, 0x1FF, 2};
  PackedRows rows;
  rows.Assign(wide, 3, 2);
  EXPECT_EQ(rows.width(), 9u);
  EXPECT_EQ(rows[1], 0x1FF);
  EXPECT_EQ(rows[2], 2);
}

// The command of a frame is decoded from iCmd: every field of a control word
// of every opcode reads back through Command, a field written through it
// changes its own bits of iCmd and nothing else, and Type is kept apart.
TEST(FrameCommand, EveryFieldRoundTrips) {
  // A xorshift generator with a fixed seed gives the same words in each run, so a failure repeats.
  // The seed must not be zero, because shifts and XORs of zero stay zero.
  uint64_t s = 0x9E3779B97F4A7C15ULL;
  auto next = [&s] {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  };
  for (int code = 0; code < 8; ++code) {
    for (int round = 0; round < 50; ++round) {
      // The mask clears bits 46-44 and everything above bit 47 before the loop's opcode goes in;
      // the other bits, PREQ included, stay random.
      const uint64_t cw = (next() & 0x8FFFFFFFFFFFULL) | (uint64_t(code) << 44);
      FrameContent f;
      EXPECT_FALSE(f.Command.has_value());
      f.iCmd = cw;
      // emplace makes the word already in iCmd readable as a command and does not reset it, so the
      // order of these two steps does not lose cw.
      f.Command.emplace();
      ASSERT_TRUE(f.Command.has_value());
      CmdEvent want;
      want.Decode(cw);
      const CmdEvent got = *f.Command;
      EXPECT_EQ(got.ParameterData, want.ParameterData) << std::hex << cw;
      EXPECT_EQ(f.Command->Code, code);
      EXPECT_EQ(f.Command->SummaryCMD(), want.SummaryCMD());
      // The shortcuts that skip the decode give what the decode gives.
      EXPECT_EQ(f.Command.DynamicSync(), want.DynamicSync) << std::hex << cw;
      f.Command.SetType(static_cast<uint8_t>(16 + round % 15));
      EXPECT_EQ(f.Command->Type, 16 + round % 15);
      EXPECT_EQ(f.iCmd, cw);

      // Each field written alone: [high, low] bits of iCmd and that field change.
      // Written as a user writes it: frame.Command->Field = value.
      struct Write {
        // Both bit numbers are inclusive: {6, 3} is four bits wide.
        unsigned high, low;
        std::function<void(FrameContent&, uint32_t)> set;
        std::function<uint32_t(const CmdEvent&)> get;
      };
      std::vector<Write> writes = {
          {47, 47, [](FrameContent& g, uint32_t v) { g.Command->PREQ = uint8_t(v); },
           [](const CmdEvent& c) { return uint32_t{c.PREQ}; }},
          {23, 16, [](FrameContent& g, uint32_t v) { g.Command->StaticSync = uint8_t(v); },
           [](const CmdEvent& c) { return uint32_t{c.StaticSync}; }},
          {15, 15, [](FrameContent& g, uint32_t v) { g.Command->PHYSync = uint8_t(v); },
           [](const CmdEvent& c) { return uint32_t{c.PHYSync}; }},
          {6, 3, [](FrameContent& g, uint32_t v) { g.Command->DynamicSync = uint8_t(v); },
           [](const CmdEvent& c) { return uint32_t{c.DynamicSync}; }},
          {2, 2, [](FrameContent& g, uint32_t v) { g.Command->Parity = uint8_t(v); },
           [](const CmdEvent& c) { return uint32_t{c.Parity}; }},
          {1, 1, [](FrameContent& g, uint32_t v) { g.Command->NAK = uint8_t(v); },
           [](const CmdEvent& c) { return uint32_t{c.NAK}; }},
          {0, 0, [](FrameContent& g, uint32_t v) { g.Command->ACK = uint8_t(v); },
           [](const CmdEvent& c) { return uint32_t{c.ACK}; }},
      };
      // k is captured by value because the functions are stored in writes and run after this call
      // has returned.
      auto entry = [&writes](size_t k, unsigned high, unsigned low) {
        writes.push_back({high, low, [k](FrameContent& g, uint32_t v) { g.Command->ParameterData[k] = v; },
                          [k](const CmdEvent& c) { return c.ParameterData[k]; }});
      };
      // The opcode decides where an entry lies: entry 0 is bits 43-40 for opcodes 2 and 3, the
      // single bit 42 for a ping, and bits 43-24 otherwise. Writing an entry while the wrong
      // opcode is set would change other bits.
      if (code == 2 || code == 3) {
        entry(0, 43, 40);
        entry(1, 39, 24);
        entry(2, 14, 7);
      } else if (code == 0) {
        entry(0, 42, 42);
        entry(1, 41, 41);
        entry(2, 40, 40);
      } else {
        entry(0, 43, 24);
        entry(1, 14, 7);
      }
      for (const Write& w : writes) {
        // For {6, 3} the mask is ((1 << 4) - 1) << 3 = 0x78. The random value is cut to the
        // field's width, so it must read back unchanged.
        const uint64_t mask = ((uint64_t{1} << (w.high - w.low + 1)) - 1) << w.low;
        const uint32_t value = static_cast<uint32_t>(next() & (mask >> w.low));
        // Each write starts from cw again, so a stray change can be traced to this field alone.
        f.iCmd = cw;
        f.Command->Type = 77;
        w.set(f, value);
        EXPECT_EQ(w.get(*f.Command), value) << w.high;
        EXPECT_EQ(f.iCmd & ~mask, cw & ~mask) << w.high;
        EXPECT_EQ((f.iCmd & mask) >> w.low, value) << w.high;
        EXPECT_EQ(f.Command->Type, 77);
        EXPECT_EQ(f.Command->Code, code);
      }
      // The device status word of a ping: bits 39-24 and 14-7.
      if (code == 0) {
        f.iCmd = cw;
        // Entry 3 is not in the table because it spans two ranges. A status of 0x123456 would put
        // 0x1234 into bits 39-24 and 0x56 into bits 14-7, with the static sync and PHYSync bits
        // between them untouched.
        const uint32_t status = static_cast<uint32_t>(next() & 0xFFFFFF);
        f.Command->ParameterData[3] = status;
        EXPECT_EQ(f.Command->ParameterData[3], status);
        EXPECT_EQ(f.iCmd & ~((uint64_t{0xFFFF} << 24) | (uint64_t{0xFF} << 7)),
                  cw & ~((uint64_t{0xFFFF} << 24) | (uint64_t{0xFF} << 7)));
      }
      // The opcode itself.
      f.iCmd = cw;
      // 7 - code always differs from code, since 7 is odd, so the opcode really changes, for
      // example from 3 to 4.
      f.Command->Code = static_cast<uint8_t>(7 - code);
      EXPECT_EQ(f.iCmd, (cw & ~(uint64_t{7} << 44)) | (uint64_t(7 - code) << 44));
    }
  }

  // Type: 0 in a new command, kept by writes to iCmd, copied with the frame.
  FrameContent f;
  f.iCmd = 0x310048000100ULL;
  f.Command.emplace();
  EXPECT_EQ(f.Command->Type, 0);
  f.Command->Type = 21;
  f.iCmd = 0x210060000000ULL;
  EXPECT_EQ(f.Command->Type, 21);
  EXPECT_EQ(f.Command->Code, 2);
  FrameContent copy;
  copy.CopyFrom(f);
  EXPECT_EQ(copy.Command->Type, 21);
  copy.Command->Type = 4;
  EXPECT_EQ(f.Command->Type, 21);
  FrameContent built = f;
  EXPECT_EQ(built.Command->Type, 21);
  EXPECT_EQ(built.iCmd, f.iCmd);
  const FrameContent& view = f;
  EXPECT_EQ(view.Command->Type, 21);
  f.Command.emplace();
  EXPECT_EQ(f.Command->Type, 0);
  f.Command.reset();
  EXPECT_FALSE(f.Command);

  // A whole decoded command taken over: every field within its bits.
  const uint64_t word = (0xB2A5C3F1D4E7ULL & ~(uint64_t{7} << 44)) | (uint64_t{3} << 44);
  CmdEvent read;
  read.Decode(word);
  read.Type = 18;
  FrameContent taken;
  // The frame has no command yet: the assignment creates one, packs the decoded fields back into
  // iCmd and carries Type over separately.
  taken.Command = read;
  EXPECT_EQ(taken.iCmd, word);
  EXPECT_EQ(taken.Command->Type, 18);
  EXPECT_EQ((*taken.Command).ParameterData, read.ParameterData);
}

// The check flags, Error and the parity entries share one word of the frame:
// each keeps its own bit through writes of the others, the command's changes
// and every kind of copy.
TEST(FrameOneBitFields, EachKeepsItsOwnBit) {
  // A single bit has no address to store, so each field is reached through a getter and a setter,
  // and all 13 can be treated alike.
  struct Field {
    const char* name;
    std::function<uint8_t(const FrameContent&)> get;
    std::function<void(FrameContent&, unsigned)> set;
  };
  std::vector<Field> fields = {
      {"ParityCheck", [](const FrameContent& f) { return uint8_t{f.ParityCheck}; },
       [](FrameContent& f, unsigned v) { f.ParityCheck = v; }},
      {"DSyncCheck", [](const FrameContent& f) { return uint8_t{f.DSyncCheck}; },
       [](FrameContent& f, unsigned v) { f.DSyncCheck = v; }},
      {"SSyncCheck", [](const FrameContent& f) { return uint8_t{f.SSyncCheck}; },
       [](FrameContent& f, unsigned v) { f.SSyncCheck = v; }},
      {"Error", [](const FrameContent& f) { return uint8_t{f.Error}; }, [](FrameContent& f, unsigned v) { f.Error = v; }},
  };
  // The order matters: looping over the entry number puts the three fields of entry 2 last, and
  // the CopyFrom check below finds them by that position.
  for (size_t k = 0; k < 3; ++k) {
    fields.push_back({"ParitySplitHigh", [k](const FrameContent& f) { return f.ParitySplitHigh[k]; },
                      [k](FrameContent& f, unsigned v) { f.ParitySplitHigh[k] = static_cast<uint8_t>(v); }});
    fields.push_back({"ParitySplitLow", [k](const FrameContent& f) { return f.ParitySplitLow[k]; },
                      [k](FrameContent& f, unsigned v) { f.ParitySplitLow[k] = static_cast<uint8_t>(v); }});
    fields.push_back({"ComputedParity", [k](const FrameContent& f) { return f.ComputedParity[k]; },
                      [k](FrameContent& f, unsigned v) { f.ComputedParity[k] = static_cast<uint8_t>(v); }});
  }
  // The field at index set must read value and all others the opposite, so both a lost bit and a
  // spill into a neighbour fail.
  auto only = [&](const FrameContent& f, size_t set, uint8_t value, const char* how) {
    for (size_t j = 0; j < fields.size(); ++j) {
      EXPECT_EQ(fields[j].get(f), j == set ? value : 1 - value) << how << ": " << fields[set].name << " set, "
                                                                << fields[j].name << " read (" << j << ")";
    }
  };
  for (size_t i = 0; i < fields.size(); ++i) {
    for (const uint8_t value : {uint8_t{1}, uint8_t{0}}) {
      FrameContent f;
      f.Command.emplace();
      f.iCmd = 0x310048000100ULL;
      for (const Field& other : fields) other.set(f, 1U - value);
      fields[i].set(f, value);
      only(f, i, value, "alone");
      // The command's own bits and Type are elsewhere.
      f.Command->Type = 0xFF;
      f.Command->ParameterData[2] = 0x5A;
      f.Command.reset();
      f.Command.emplace();
      only(f, i, value, "after the command changed");
      FrameContent built(f);
      only(built, i, value, "copy-constructed");
      FrameContent assigned;
      assigned = f;
      only(assigned, i, value, "assigned");
      FrameContent copied;
      copied.CopyFrom(f);
      for (size_t j = 0; j < fields.size(); ++j) {
        // CopyFrom leaves parity entry 2 (the last three fields) as the new frame has it.
        const int want = j + 3 >= fields.size() ? 0 : (j == i ? value : 1 - value);
        EXPECT_EQ(fields[j].get(copied), want) << "CopyFrom: " << fields[i].name << " set, " << fields[j].name
                                               << " read (" << j << ")";
      }
    }
    // A field copied from another frame takes only its own bit.
    FrameContent from;
    FrameContent to;
    fields[i].set(from, 1);
    // The target has every bit set but field i, the source only field i. If the assignment moved
    // the whole word, the other bits would drop to 0.
    for (size_t j = 0; j < fields.size(); ++j) fields[j].set(to, j == i ? 0 : 1);
    fields[i].set(to, fields[i].get(from));
    for (size_t j = 0; j < fields.size(); ++j) {
      EXPECT_EQ(fields[j].get(to), 1) << "set from another frame: " << fields[i].name << ", " << fields[j].name;
    }
  }
  FrameContent f;
  // A flag keeps only the lowest bit of what is assigned: 2 is binary 10 and reads 0, 3 is binary
  // 11 and reads 1. A count or mask has to be turned into 0 or 1 first.
  f.Error = 2;
  EXPECT_EQ(f.Error, 0);
  f.Error = 3;
  EXPECT_EQ(f.Error, 1);
  f.ParityCheck = 1;
  FrameContent g;
  g.ParityCheck = f.ParityCheck;
  // Assigning one flag to a different one must carry its value over, although the two sit at
  // different bits.
  g.DSyncCheck = f.ParityCheck;
  EXPECT_EQ(g.ParityCheck, 1);
  EXPECT_EQ(g.DSyncCheck, 1);
  EXPECT_EQ(g.Error, 0);
  g.ComputedParity = f.ParitySplitHigh;
  EXPECT_EQ(g.ComputedParity, (std::array<uint8_t, 3>{0, 0, 0}));
  f.ParitySplitHigh = {1, 0, 1};
  g.ComputedParity = f.ParitySplitHigh;
  EXPECT_EQ(g.ComputedParity, f.ParitySplitHigh);
  EXPECT_EQ(g.ParitySplitHigh, (std::array<uint8_t, 3>{0, 0, 0}));
}

// At 48 bytes, two million frames take 96 MB before any heap blocks, so a new field has to fit
// within this limit.
TEST(FrameContentSize, StaysSmall) {
  // A trace can hold two million frames.
  EXPECT_LE(sizeof(FrameContent), 48u);
  FrameContent f;
  // The 49 entries of a new frame at 2 bits are 98 bits, or 13 bytes, just what fits inside the
  // object.
  f.Bits.ReserveWidth(2);
  EXPECT_EQ(f.Bits.HeapBytes(), 0u);
  EXPECT_FALSE(f.Slot(0, 0, 0));
  f.Bits.Set(1, 2);
  EXPECT_TRUE(f.Slot(0, 1, 1));
  EXPECT_FALSE(f.Slot(0, 48, 1));
}

}  // namespace
}  // namespace plomar
