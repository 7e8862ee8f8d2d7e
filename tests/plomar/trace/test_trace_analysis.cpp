// Bus clock snapping, parity recomputation, the control word analysis pass,
// the SSP placement check, the stream end completion and the lookups.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plomar/trace/bus_parity.h"
#include "plomar/trace/trace_model.h"
#include "tests/plomar/trace/ktr_fixture.h"

namespace plomar {
namespace {

using test::Cw;

FrameContent TraceAnalysisMakeFrame(uint64_t cw, uint16_t rows = 48, uint8_t columns = 2) {
  FrameContent f;
  f.Rows = rows;
  f.Columns = columns;
  f.Bits.resize(size_t{rows} + 1);
  f.iCmd = cw;
  f.Command.emplace();
  f.Command->Decode(cw);
  return f;
}

// An idle write with a good static sync.
uint64_t Idle(uint64_t dsync = 0) { return Cw{.code = 3, .dsync = dsync}.Word(); }

class TraceAnalysis : public ::testing::Test {
 protected:
  TraceAnalysis() { model.Open(); }

  void Add(uint64_t cw, uint16_t rows = 48, uint8_t columns = 2) { model.Frames.push_back(TraceAnalysisMakeFrame(cw, rows, columns)); }
  FrameContent& F(size_t i) { return model.Frames[i]; }

  // A device with one port holding the given streams.
  Stream& AddStream(uint8_t address, uint8_t port, uint32_t start, uint32_t end, uint16_t period) {
    int8_t d = model.GetSlaveID(address);
    if (d < 0) {
      model.CapturedDevices.emplace_back("");
      model.CapturedDevices.back().Address = address;
      d = static_cast<int8_t>(model.CapturedDevices.size() - 1);
    }
    Device& device = model.CapturedDevices[static_cast<size_t>(d)];
    int8_t p = model.GetDataPortID(d, port);
    if (p < 0) {
      device.Ports.emplace_back();
      device.Ports.back().Number = port;
      p = static_cast<int8_t>(device.Ports.size() - 1);
    }
    Stream s;
    s.iStartFrame = start;
    s.iEndFrame = end;
    s.iNbrOfFrames = period;
    device.Ports[static_cast<size_t>(p)].Streams.push_back(s);
    return device.Ports[static_cast<size_t>(p)].Streams.back();
  }

  test::MessageLog messages;
  TraceModel model;
};

// ---- Bus clock snapping ----

TEST_F(TraceAnalysis, GetFrequencySnapsToRootFractions) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double measured;
    uint32_t want;
  } cases[] = {
      {12'288'000, 12'288'000}, {12'200'000, 12'288'000}, {9'600'000, 9'600'000},   {6'144'000, 6'144'000},
      {3'072'000, 3'072'000},   {11'289'600, 11'289'600}, {11'000'000, 11'000'000}, {25'313'280, 25'000'000},
      {100'000, 100'310},       {30'000'000, 30'000'000}, {0, 0},
      {24'576'000 * 1.02, 25'000'000},  // exactly 2 % above root 0 is not within it
      {10'700'000.5, 10'700'000},        // nothing near: the measurement, truncated
      {inf, 0},                          // two frames with one time stamp
      {std::nan(""), 0},
      {5e9, 0},                          // past 32 bits
      {4294967295.0, 4294967295u},
      {7, 0},       // a pause of seconds after a frame: no bus clock
      {0.5, 0},
      {999.9, 0},
      {1000, 1000},
  };
  for (const auto& c : cases) EXPECT_EQ(model.GetFrequency(c.measured), c.want) << c.measured;
}

TEST_F(TraceAnalysis, TablesFilledOnOpen) {
  TraceModel fresh;
  EXPECT_EQ(fresh.RootFrequency, std::vector<uint32_t>(21, 0));
  EXPECT_EQ(fresh.DynamicSync, std::vector<uint8_t>(16, 0));
  EXPECT_EQ(fresh.iNbrOfSlaveAlert.size(), 13u);
  EXPECT_EQ(fresh.iNbrOfLanes, 1);
  EXPECT_EQ(fresh.iFullSelected, -1);
  EXPECT_EQ(fresh.iAxSlaveID, -1);
  EXPECT_EQ(fresh.iBraStreamID, -1);
  EXPECT_EQ(fresh.iRegSlaveID, 0);
  EXPECT_EQ(fresh.iShowRowOld, -1);
  EXPECT_EQ(fresh.iCWOld, ~uint64_t{0});
  EXPECT_FALSE(fresh.dumManualStream);

  // The dynamic sync sequence is the 4-bit shift register with bit 3 XOR bit 2
  // fed back, from 15.
  std::vector<uint8_t> lfsr;
  for (unsigned v = 15, i = 0; i < 15; ++i) {
    lfsr.push_back(static_cast<uint8_t>(v));
    v = ((v << 1) & 0xF) | (((v >> 3) ^ (v >> 2)) & 1);
  }
  lfsr.push_back(0);
  EXPECT_EQ(model.DynamicSync, lfsr);
  EXPECT_EQ(model.RootFrequency[0], 24'576'000u);
  EXPECT_EQ(model.RootFrequency[10], 27'000'000u);
  EXPECT_EQ(model.RootFrequency[11], 0u);
  EXPECT_TRUE(model.dumManualStream);
}

// ---- Lookups ----

TEST_F(TraceAnalysis, Lookups) {
  EXPECT_EQ(model.GetSlaveID(3), -1);
  for (uint8_t a : {3, 5, 3}) {
    model.CapturedDevices.emplace_back("");
    model.CapturedDevices.back().Address = a;
  }
  EXPECT_EQ(model.GetSlaveID(3), 0);
  EXPECT_EQ(model.GetSlaveID(5), 1);
  EXPECT_EQ(model.GetSlaveID(4), -1);

  EXPECT_EQ(model.GetRegisterID(-1, 0x40), -1);
  auto& regs = model.CapturedDevices[1].CapturedRegisters;
  auto add = [&regs](uint32_t address) { regs.emplace_back().Address = address; };
  for (uint32_t i = 0; i < 300; ++i) add(0x1000 + i);
  add(0x8010);
  add(0x18010);
  EXPECT_EQ(model.GetRegisterID(1, 0x1000 + 289), 289);
  EXPECT_EQ(model.GetRegisterID(1, 0x8010), 300);
  EXPECT_EQ(model.GetRegisterID(1, 0x18010), 301);
  EXPECT_EQ(model.GetRegisterID(1, 0x10), -1);
  EXPECT_EQ(model.GetRegisterID(0, 0x1000), -1);
  EXPECT_EQ(model.GetRegisterID(9, 0x1000), -1);  // no such device

  for (uint8_t n : {0, 2, 1}) {
    model.CapturedDevices[2].Ports.emplace_back();
    model.CapturedDevices[2].Ports.back().Number = n;
  }
  EXPECT_EQ(model.GetDataPortID(-1, 2), -1);
  EXPECT_EQ(model.GetDataPortID(2, 2), 1);
  EXPECT_EQ(model.GetDataPortID(2, 3), -1);
  EXPECT_EQ(model.GetDataPortID(0, 0), -1);

  const std::pair<uint8_t, uint8_t> next[] = {{15, 14}, {8, 1}, {11, 7}, {7, 15}, {0, 14}, {16, 14}, {255, 14}};
  for (auto [v, want] : next) EXPECT_EQ(model.GetNextDynamicSync(v), want) << int(v);
}

// ---- Parity recomputation ----

TEST_F(TraceAnalysis, ParityOfAnEmptyTraceChoosesLevelOne) {
  model.ComputeParity();
  EXPECT_EQ(model.iNRZIInit, 1);
}

TEST_F(TraceAnalysis, ParityOfAQuietFrame) {
  Add(Idle());
  model.ComputeParity();
  const FrameContent& f = F(0);
  EXPECT_EQ(f.ParitySplitLow[0], 0);
  EXPECT_EQ(f.ParitySplitLow[1], 1);   // 89 early slots at level 0
  EXPECT_EQ(f.ParitySplitHigh[0], 0);
  EXPECT_EQ(f.ParitySplitHigh[1], 1);  // 7 late slots
  EXPECT_EQ(f.ComputedParity[0], 0);
  EXPECT_EQ(f.ComputedParity[1], 1);
  EXPECT_EQ(f.ComputedParity[2], 0);
  EXPECT_EQ(model.iNRZIInit, 0);
}

TEST_F(TraceAnalysis, ParitySplitsAtRow44Column0) {
  // Columns 16: a single 1 in slot 704 (row 44, column 0) raises the level for
  // slots 704 to 767: one early slot and 63 late ones.
  Add(Idle(), 48, 16);
  F(0).Bits.Set(44, 1);
  model.ComputeParity();
  EXPECT_EQ(F(0).ParitySplitLow[0], 1);
  EXPECT_EQ(F(0).ParitySplitHigh[0], 1);
  // Moved to slot 705 (column 1) it is late only.
  model.Frames.clear();
  Add(Idle(), 48, 16);
  F(0).Bits.Set(44, 2);
  model.ComputeParity();
  EXPECT_EQ(F(0).ParitySplitLow[0], 0);
  EXPECT_EQ(F(0).ParitySplitHigh[0], 1);  // 63 late slots at level 1

  // Columns 2: the early region ends with row 44, column 0 (slot 88).
  model.Frames.clear();
  Add(Idle());
  F(0).Bits.Set(44, 1);
  model.ComputeParity();
  EXPECT_EQ(F(0).ParitySplitLow[0], 1);   // slot 88
  EXPECT_EQ(F(0).ParitySplitHigh[0], 1);  // slots 89 to 95: 7
}

TEST_F(TraceAnalysis, ParityLevelRunsOnAcrossFrames) {
  Add(Idle());
  Add(Idle());
  model.ComputeParity();
  const auto quiet = F(1).ParitySplitLow.Values();
  model.Frames.clear();
  Add(Idle());
  Add(Idle());
  F(0).Bits.Set(47, 2);  // the last slot of frame 0
  model.ComputeParity();
  EXPECT_EQ(F(1).ParitySplitLow[0], quiet[1]);
  EXPECT_EQ(F(1).ParitySplitLow[1], quiet[0]);
}

// Random traces against a slot-by-slot reference computed outside (constants).
TEST_F(TraceAnalysis, ParityOfRandomTraces) {
  const struct {
    uint64_t seed;
    const char* level0;
    const char* level1;
    int64_t nrzi;
  } cases[] = {
#include "tests/plomar/trace/parity_reference.inc"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    model.Frames.clear();
    uint64_t s = c.seed;
    auto next = [&s] {
      s ^= s << 13;
      s ^= s >> 7;
      s ^= s << 17;
      return s;
    };
    for (int i = 0; i < 200; ++i) {
      const uint8_t columns = static_cast<uint8_t>(2U << (next() % 4));
      const uint16_t rows = static_cast<uint16_t>(48 + next() % 20);
      FrameContent f = TraceAnalysisMakeFrame(0, rows, columns);
      for (uint16_t r = 0; r < rows; ++r) f.Bits.Set(r, static_cast<uint16_t>(next() & ((1U << columns) - 1)));
      f.Command->Parity = static_cast<uint8_t>(next() & 1);
      model.Frames.push_back(f);
    }
    model.ComputeParity();
    std::string got0, got1;
    for (size_t i = 0; i < model.Frames.size(); ++i) {
      got0 += static_cast<char>('0' + F(i).ComputedParity[0]);
      got1 += static_cast<char>('0' + F(i).ComputedParity[1]);
    }
    EXPECT_EQ(got0, c.level0);
    EXPECT_EQ(got1, c.level1);
    EXPECT_EQ(model.iNRZIInit, c.nrzi);
  }
}

// Frames packed at their own column width (as the loader packs them) are
// taken slot by slot from the packed bits: the same results as the row by
// row count, for every width and for rows on both sides of the split.
TEST_F(TraceAnalysis, ParityOfFramesPackedAtTheirWidth) {
  uint64_t s = 0x2545F4914F6CDD1DULL;
  auto next = [&s] {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  };
  for (uint8_t columns = 1; columns <= 16; ++columns) {
    SCOPED_TRACE(int{columns});
    model.Frames.clear();
    std::vector<std::vector<uint16_t>> rowsOf;
    for (uint16_t rows : {1, 2, 3, 43, 44, 45, 48, 64, 127, 256}) {
      for (int lanes : {1, 7}) {
        FrameContent f = TraceAnalysisMakeFrame(Idle(), rows, columns);
        std::vector<uint16_t> words(size_t{rows} * lanes + 1);
        for (auto& w : words) w = static_cast<uint16_t>(next() & ((1U << columns) - 1));
        words.back() = 0;
        f.Bits.Assign(words.data(), words.size(), columns);
        ASSERT_EQ(f.Bits.width(), columns);
        model.Frames.push_back(f);
        rowsOf.push_back(words);
      }
    }
    model.ComputeParity();
    uint32_t level = 0;
    uint8_t before[2] = {0, 0};
    for (size_t i = 0; i < model.Frames.size(); ++i) {
      const FrameContent& f = F(i);
      BusParity bus(columns, level);
      for (size_t r = 0; r < f.Rows; ++r) bus.AddRow(rowsOf[i][r]);
      level = bus.level();
      for (int h = 0; h < 2; ++h) {
        ASSERT_EQ(f.ParitySplitLow[h], bus.low(h)) << i << " " << h;
        ASSERT_EQ(f.ParitySplitHigh[h], bus.high(h)) << i << " " << h;
        ASSERT_EQ(f.ComputedParity[h], (bus.low(h) + before[h]) % 2) << i << " " << h;
        before[h] = bus.high(h);
      }
    }
  }
}

TEST_F(TraceAnalysis, ParityFailureStopsAtTheFrame) {
  for (int i = 0; i < 5; ++i) Add(Idle());
  model.iNRZIInit = 7;
  model.Probe = [](std::string_view pass, int64_t i) {
    if (pass == "ComputeParity" && i == 2) throw std::runtime_error("injected");
  };
  model.ComputeParity();
  EXPECT_EQ(F(1).ParitySplitLow[1], 1);
  EXPECT_EQ(F(2).ParitySplitLow[1], 0);
  EXPECT_EQ(model.iNRZIInit, 7);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Error in ComputeParity"});
}

// ---- Analysis pass ----

TEST_F(TraceAnalysis, EmptyTrace) {
  model.iNbrOfPing = 3;
  model.iNbrOfSSPError = 3;
  model.iShapes = {1};
  model.iNbrOfSlaveAlert[11] = 2;
  model.iNbrOfSlaveAlert[12] = 5;
  model.AnalyzeCmd();
  EXPECT_EQ(model.iNbrOfPing, 0);
  EXPECT_EQ(model.iNbrOfSSPError, 0);
  EXPECT_TRUE(model.iShapes.empty());
  EXPECT_EQ(model.iNbrOfSlaveAlert[11], 0);
  EXPECT_EQ(model.iNbrOfSlaveAlert[12], 5);
  EXPECT_TRUE(model.iErrorID.empty());
  EXPECT_TRUE(messages.Texts().empty());
}

// Integrity checks: each case is a run of frames and the comment codes and
// counters it must give.
TEST_F(TraceAnalysis, IntegrityChecks) {
  struct Frame {
    uint64_t dsync = 15;
    uint64_t ssync = 0xB1;
    uint64_t parity = 0;
    uint8_t parityFlag = 0, ssyncFlag = 0, dsyncFlag = 0;
    uint8_t computed = 0;  // recomputed parity for the chosen start level
  };
  struct Case {
    const char* what;
    int64_t checkParity, checkDynSync;
    std::vector<Frame> frames;
    std::vector<uint16_t> codes;
    int64_t parityErrors, staticErrors, dynErrors;
  };
  const std::vector<Case> cases = {
      {"static sync 0xB1", 0, 0, {{}}, {0}, 0, 0, 0},
      {"static sync 0", 0, 0, {{.ssync = 0}}, {1 << 3}, 0, 1, 0},
      {"static sync 0xFF", 0, 0, {{.ssync = 0xFF}}, {1 << 3}, 0, 1, 0},
      {"capture flags, options off", 0, 0,
       {{.parityFlag = 1, .ssyncFlag = 1, .dsyncFlag = 1}}, {0b10101}, 1, 0, 1},
      {"capture parity flag, recomputed parity fits", 1, 0, {{.parity = 1, .parityFlag = 1, .computed = 1}},
       {1 << 0}, 0, 0, 0},
      {"recomputed parity differs", 1, 0, {{.parity = 1, .parityFlag = 1}}, {0b11}, 1, 0, 0},
      {"capture dsync flag, sequence checked", 0, 1, {{.dsyncFlag = 1}}, {1 << 4}, 0, 0, 0},
      {"sequence 15 14 12", 0, 1, {{.dsync = 15}, {.dsync = 14}, {.dsync = 12}}, {0, 0, 0}, 0, 0, 0},
      {"sequence 15 14 8", 0, 1, {{.dsync = 15}, {.dsync = 14}, {.dsync = 8}}, {0, 0, 1 << 5}, 0, 0, 1},
      {"15 follows 7", 0, 1, {{.dsync = 7}, {.dsync = 15}}, {0, 0}, 0, 0, 0},
      {"14 follows 0", 0, 1, {{.dsync = 0}, {.dsync = 14}}, {0, 0}, 0, 0, 0},
      {"a wrong value is reported once", 0, 1, {{.dsync = 15}, {.dsync = 13}, {.dsync = 8}}, {0, 1 << 5, 0}, 0, 0, 1},
      {"faulty predecessor is not compared", 0, 1, {{.dsync = 15, .ssync = 0}, {.dsync = 3}}, {1 << 3, 0}, 0, 1, 0},
      {"sequence not checked when off", 0, 0, {{.dsync = 15}, {.dsync = 3}}, {0, 0}, 0, 0, 0},
      {"first frame never breaks the sequence", 0, 1, {{.dsync = 3}}, {0}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    model.Frames.clear();
    model.iErrorID.clear();
    model.flgCheckParity = c.checkParity;
    model.flgCheckDynSync = c.checkDynSync;
    model.iNRZIInit = 1;
    for (const Frame& fr : c.frames) {
      Add(Cw{.code = 3, .ssync = fr.ssync, .dsync = fr.dsync, .parity = fr.parity}.Word());
      FrameContent& f = model.Frames.back();
      f.ParityCheck = fr.parityFlag;
      f.SSyncCheck = fr.ssyncFlag;
      f.DSyncCheck = fr.dsyncFlag;
      f.ComputedParity[1] = fr.computed;
      f.ComputedParity[0] = static_cast<uint8_t>(1 - fr.computed);  // the other level is not used
    }
    model.AnalyzeCmd();
    std::vector<uint32_t> faulty;
    for (size_t i = 0; i < c.frames.size(); ++i) {
      EXPECT_EQ(F(i).CommentCode, c.codes[i]) << "frame " << i;
      EXPECT_EQ(F(i).Error, c.codes[i] != 0 ? 1 : 0) << "frame " << i;
      if (c.codes[i] != 0) faulty.push_back(static_cast<uint32_t>(i));
    }
    EXPECT_EQ(model.iNbrOfParityError, c.parityErrors);
    EXPECT_EQ(model.iNbrOfStaticSyncError, c.staticErrors);
    EXPECT_EQ(model.iNbrOfDynSyncError, c.dynErrors);
    EXPECT_EQ(model.iErrorID, faulty);
  }
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(TraceAnalysis, RecomputedParityNeverFilledFlagsParityOnes) {
  model.flgCheckParity = 1;
  Add(Cw{.code = 3, .parity = 1}.Word());
  Add(Cw{.code = 3, .parity = 0}.Word());
  model.AnalyzeCmd();
  EXPECT_EQ(F(0).CommentCode, 1 << 1);
  EXPECT_EQ(F(1).CommentCode, 0);
}

TEST_F(TraceAnalysis, Shapes) {
  const uint16_t a = 48, b = 64;
  for (uint16_t rows : {a, a, b, a, b}) Add(Idle(), rows);
  model.AnalyzeCmd();
  EXPECT_EQ(model.iNbrOfShapeChange, 3);
  EXPECT_EQ(model.iShapes, (std::vector<uint16_t>{2 * 512 + 48, 2 * 512 + 64}));

  model.Frames.clear();
  Add(Idle(), 48, 16);
  for (int i = 0; i < 4; ++i) Add(Idle(), 256, 16);
  model.AnalyzeCmd();
  EXPECT_EQ(model.iNbrOfShapeChange, 1);
  // 16 x 512 + 256 keeps to 16 bits.
  EXPECT_EQ(model.iShapes, (std::vector<uint16_t>{16 * 512 + 48, static_cast<uint16_t>(16 * 512 + 256)}));

  model.Frames.clear();
  Add(Idle(), 50, 4);
  model.AnalyzeCmd();
  EXPECT_EQ(model.iNbrOfShapeChange, 0);
  EXPECT_EQ(model.iShapes, std::vector<uint16_t>{4 * 512 + 50});
}

TEST_F(TraceAnalysis, PreqAndPingBookkeeping) {
  // 0-9 idle, PREQ in 10-12, PING in 15, PING with PREQ in 20, PING without
  // request in 22, PING with SSP in 25, alerts in 27, PREQ never answered in 29.
  for (int i = 0; i < 31; ++i) {
    Cw cw{.code = 3};
    if (i >= 10 && i <= 12) cw.preq = 1;
    if (i == 15 || i == 20 || i == 22 || i == 25 || i == 27) cw.code = 0;
    if (i == 20 || i == 29) cw.preq = 1;
    if (i == 22) cw.nak = 1;
    if (i == 25) cw.ssp = 1;
    if (i == 27) cw.status = (2u << 6) | (3u << 10) | (1u << 14) | (3u << 22);  // 3: 2, 5: 3, 7: 1, 11: 3
    if (i == 3) cw.ack = 1;
    if (i == 4) cw.nak = 1;
    Add(cw.Word());
  }
  model.AnalyzeCmd();
  EXPECT_EQ(model.iNbrOfPREQ, 5);
  EXPECT_EQ(model.iPREQdelay, (std::vector<uint32_t>{3, 0}));
  EXPECT_EQ(model.iNbrOfPing, 5);
  EXPECT_EQ(model.iNbrOfPingNak, 1);
  EXPECT_EQ(model.iNbrOfNak, 2);
  EXPECT_EQ(model.iNbrOfAck, 1);
  EXPECT_EQ(F(26).SSP, 0xFFFF);
  EXPECT_EQ(F(25).SSP, 0);
  EXPECT_EQ(model.iNbrOfSSP, 1);
  EXPECT_EQ(model.iNbrOfSlaveAlert[3], 1);
  EXPECT_EQ(model.iNbrOfSlaveAlert[5], 1);
  EXPECT_EQ(model.iNbrOfSlaveAlert[7], 0);
  EXPECT_EQ(model.iNbrOfSlaveAlert[11], 1);
  EXPECT_EQ(model.iAlertID, (std::vector<uint32_t>{27, 27, 27}));
  EXPECT_TRUE(model.iErrorID.empty());
}

TEST_F(TraceAnalysis, PingWithSspInTheLastFrameMarksNothing) {
  Add(Idle());
  Add(Cw{.code = 0, .ssp = 1}.Word());
  model.AnalyzeCmd();
  EXPECT_EQ(F(0).SSP, 0);
  EXPECT_EQ(model.iNbrOfSSP, 0);
}

TEST_F(TraceAnalysis, ReservedOpcodesAndTheErrorIndex) {
  Add(Cw{.code = 1, .ssync = 0}.Word());
  Add(Cw{.code = 5, .ack = 1}.Word());
  Add(Cw{.code = 0, .ssync = 0x12}.Word());
  Add(Cw{.code = 2, .ssync = 0}.Word());
  F(3).ParityCheck = 1;  // two findings, one entry
  model.AnalyzeCmd();
  EXPECT_EQ(model.iNbrOfAck, 1);
  EXPECT_EQ(model.iNbrOfPing, 1);
  EXPECT_EQ(model.iNbrOfRead, 1);  // the READ only, not the reserved opcodes
  EXPECT_EQ(model.iErrorID, (std::vector<uint32_t>{0, 2, 3}));
  EXPECT_EQ(F(3).CommentCode, 0b1001);
}

TEST_F(TraceAnalysis, FailureEndsThePassAtTheFrame) {
  for (int i = 0; i < 10; ++i) Add(Cw{.code = 3, .ssync = 0}.Word());
  Stream& open = AddStream(3, 1, 2, 0, 4);
  (void)open;
  F(6).SSP = 1 << 3;
  model.Probe = [](std::string_view pass, int64_t i) {
    if (pass == "AnalyzeCmd" && i == 4) throw std::runtime_error("injected");
  };
  model.AnalyzeCmd();
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(F(i).Error, 1) << i;
  for (size_t i = 4; i < 10; ++i) EXPECT_EQ(F(i).CommentCode, 0) << i;
  EXPECT_EQ(model.iErrorID, (std::vector<uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(model.iNbrOfStaticSyncError, 4);
  EXPECT_EQ(model.CapturedDevices[0].Ports[0].Streams[0].iEndFrame, 0u);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Error in AnalyzeCmd"});

  // The SSP check that follows skips the open stream.
  model.AnalyzeSSP();
  EXPECT_EQ(model.iNbrOfSSPError, 0);
  EXPECT_EQ(F(6).Error, 0);
}

TEST_F(TraceAnalysis, FrameWithoutCommandIsAFailure) {
  Add(Idle());
  model.Frames.push_back(FrameContent());
  Add(Idle());
  model.AnalyzeCmd();
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Error in AnalyzeCmd"});
}

// ---- Stream ends ----

TEST_F(TraceAnalysis, PassClosesOpenStreams) {
  for (int i = 0; i < 1000; ++i) Add(Idle());
  AddStream(2, 1, 10, 500, 1);
  AddStream(2, 1, 500, 0, 1);
  AddStream(2, 3, 999, 0, 1);
  model.CapturedDevices.emplace_back("");  // no ports
  model.CapturedDevices.back().Address = 0;
  AddStream(14, 0, 7, 0, 1).iNbrOfFrames = 0;
  model.CapturedDevices.back().Ports.emplace_back();  // no streams
  model.AnalyzeCmd();
  const auto& d = model.CapturedDevices;
  EXPECT_EQ(d[0].Ports[0].Streams[0].iEndFrame, 500u);
  EXPECT_EQ(d[0].Ports[0].Streams[1].iEndFrame, 1000u);
  EXPECT_EQ(d[0].Ports[1].Streams[0].iEndFrame, 1000u);
  EXPECT_EQ(d[2].Ports[0].Streams[0].iEndFrame, 1000u);
  EXPECT_EQ(d[0].Ports[0].Streams[0].iStartFrame, 10u);
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(TraceAnalysis, StreamEndFailureKeepsThePortsBefore) {
  for (int i = 0; i < 50; ++i) Add(Idle());
  AddStream(1, 0, 0, 0, 1);
  AddStream(1, 1, 0, 0, 1);
  AddStream(2, 0, 0, 0, 1);
  model.Probe = [](std::string_view pass, int64_t port) {
    if (pass == "CheckStreamEnds" && port == 1) throw std::runtime_error("injected");
  };
  model.AnalyzeCmd();
  EXPECT_EQ(model.CapturedDevices[0].Ports[0].Streams[0].iEndFrame, 50u);
  EXPECT_EQ(model.CapturedDevices[0].Ports[1].Streams[0].iEndFrame, 0u);
  EXPECT_EQ(model.CapturedDevices[1].Ports[0].Streams[0].iEndFrame, 0u);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Error in CheckStreamEnds"});
}

// ---- SSP placement ----

TEST_F(TraceAnalysis, MisplacedSsp) {
  for (int i = 0; i < 130; ++i) Add(Idle());
  AddStream(3, 1, 100, 120, 4);
  for (size_t f : {100, 104, 109, 113}) F(f).SSP = 1 << 3;
  F(102).SSP = 1 << 4;  // another device
  F(5).SSP = 1 << 3;    // outside the stream
  F(110).CommentCode = 1 << 3;
  model.iNbrOfSSPError = 2;  // not reset by the check
  model.AnalyzeSSP();
  EXPECT_EQ(model.iNbrOfSSPError, 3);
  ASSERT_EQ(model.strError, (std::vector<TraceModel::SspError>{{3, 1}}));
  EXPECT_EQ(TraceModel::SspErrorText(model.strError[0]), "Misplaced SSP event for Slave 3, Port 1");
  // Device and port, not a line of text, per misplaced SSP.
  static_assert(sizeof(TraceModel::SspError) == 2);
  EXPECT_EQ(model.iErrorFrameID, std::vector<int64_t>{109});
  EXPECT_EQ(F(109).Error, 1);
  EXPECT_EQ(F(109).CommentCode, 1 << 9);
  EXPECT_EQ(F(113).Error, 0);
  EXPECT_EQ(F(110).CommentCode, 1 << 3);
  // The error index holds it too, so the "err" search finds it.
  EXPECT_EQ(model.iErrorID, std::vector<uint32_t>{109});
}

TEST_F(TraceAnalysis, SspStreamsAreCheckedApart) {
  for (int i = 0; i < 40; ++i) Add(Idle());
  // SSPs at 0, 8 and 10. Period 4: 10 is misplaced. Period 5: 8 is, and the
  // count starts again there, so 10 (2 later) is too.
  AddStream(5, 2, 0, 40, 4);
  AddStream(5, 2, 0, 40, 5);
  AddStream(5, 3, 0, 40, 1);  // period 1 never reports
  AddStream(5, 4, 0, 40, 0);  // period 0 never reports
  AddStream(6, 0, 0, 40, 3);  // marks for every device reach device 6 too
  for (size_t f : {0, 8, 10}) F(f).SSP = 0xFFFF;
  model.AnalyzeSSP();
  EXPECT_EQ(model.iErrorFrameID, (std::vector<int64_t>{10, 8, 10, 8, 10}));
  // Each frame once in the error index, in frame order, beside the pass's own.
  EXPECT_EQ(model.iErrorID, (std::vector<uint32_t>{8, 10}));
  EXPECT_EQ(TraceModel::SspErrorText(model.strError[3]), "Misplaced SSP event for Slave 6, Port 0");
  EXPECT_EQ(model.iNbrOfSSPError, 5);
}

// The stopping frame a clock pause inserts after a clock-stop write takes no
// place in the pattern: an SSP a whole pattern after the last one, counted
// without it, is in its place. A frame of the script there counts.
TEST_F(TraceAnalysis, SspAfterAClockPausesStoppingFrameCountsWithoutIt) {
  for (const bool inserted : {true, false}) {
    model.Frames.clear();
    model.CapturedDevices.clear();
    model.iErrorFrameID.clear();
    for (int i = 0; i < 20; ++i) Add(i == 5 ? Cw{.code = 3, .dev = 15, .reg = 0x44, .data = 0x02}.Word() : Idle());
    if (inserted) F(6).iCmd = 0;
    AddStream(3, 1, 0, 20, 4);
    for (size_t f : {0, 4, 9}) F(f).SSP = 1 << 3;
    model.AnalyzeSSP();
    EXPECT_EQ(model.iErrorFrameID, inserted ? std::vector<int64_t>{} : std::vector<int64_t>{9});
  }
}

TEST_F(TraceAnalysis, SspRangePastTheTraceStopsAtItsEnd) {
  for (int i = 0; i < 20; ++i) Add(Idle());
  AddStream(1, 0, 10, 5000, 4);  // an end the trace does not reach
  F(19).SSP = 0xFFFF;
  model.AnalyzeSSP();
  EXPECT_EQ(model.iErrorFrameID, std::vector<int64_t>{19});
}

}  // namespace
}  // namespace plomar
