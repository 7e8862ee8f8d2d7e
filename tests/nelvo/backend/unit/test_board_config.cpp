// Register sequences of the hardware configuration, checked against the
// register log of the simulated unit.
#include "nelvo/backend/unit/board_generator.h"
#include "tests/nelvo/backend/unit/test_board_support.h"

namespace qvo::test {
namespace {

using nelvo::HardwareConfig;
using nelvo::RegisterConfig;
using nelvo::TriggerConfig;
namespace reg = nelvo::reg;

// Checks the exact register writes that configuration, trigger and message filter settings turn
// into, and how clock stops are counted. Most tests set the shared configuration or a local
// settings struct, poke the registers whose old value matters, run one call and compare the
// simulated unit's log with an expected list. Order and repeated writes count as much as values.
// Pokes do not appear in the log, but writes from earlier calls do, so tests that loop over cases
// clear it before each call.
std::vector<RegWrite> PicWrites(const std::vector<uint32_t>& words) {
  std::vector<RegWrite> out;
  for (uint32_t w : words) out.push_back({reg::PIC_TX_DATA_REG, w});
  // All words go to the same data register, so only their order tells them apart; the control
  // write follows the last word.
  out.push_back({reg::PIC_TX_CONTROL_REG, 2});
  return out;
}

void Append(std::vector<RegWrite>& to, const std::vector<RegWrite>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

TEST_F(BoardSimTest, ConfigIOWritesPicPacketsRegistersTriggersAndTrackedDevice) {
  auto b = OpenBoard();
  // The levels, clocks and port values differ from each other, so a value sent to the wrong place
  // shows in the log.
  nelvo::Config().Update([](HardwareConfig& hw, RegisterConfig& rc, TriggerConfig& tc) {
    hw.PhyLevel = 1200;
    hw.BusHold = 1;
    hw.TrigLevel = 900;
    hw.Function = 2;
    hw.FunctionActive = 1;
    hw.ExtClockLevel = 2500;
    hw.ClockInput50Ohm = 1;
    hw.ClockOutSelect = 1;
    hw.Bypass = 1;
    hw.ClockSourceExternal = 1;
    hw.BusClock = 12288000;
    hw.AuxClock = 24576000;
    hw.PllClock = 6144000;
    rc.Ignore = 0x13;  // only the low 4 bits count
    rc.PcmCtrl = 0xA1;
    rc.PcmDcm = 0xA2;
    rc.InputPort1 = 11, rc.InputPort2 = 12, rc.InputPort3 = 13;
    rc.OutputPort1 = 21, rc.OutputPort2 = 22, rc.OutputPort3 = 23;
    rc.GpiEnable = 0x0F;
    rc.GpiDirection = 0x05;
    rc.TrackSlave = 3;
    rc.TrackPort = 7;
    tc.Control = 0;
    tc.Filter2 = 0x77;
  });
  // A bit that ConfigIO does not own. It has to survive, so the expected write is 0x100 | 0x20 =
  // 0x120.
  Sim().Poke(reg::SYS_TEST_REG, 0x100);

  nelvo::ConfigIO(*b);

  std::vector<RegWrite> expected;
  // The top byte of the first word is the command and the low 16 bits are the level: 0x010504B0 is
  // command 1 with 0x04B0 = 1200, the PhyLevel. Likewise 0x0384 is 900 and 0x09C4 is 2500.
  Append(expected, PicWrites({0x010504B0, 0x01000000, 0, 0, 0, 0, 0, 0}));
  Append(expected, PicWrites({0x02050384, 0x02000000, 0, 0, 0, 0, 0, 0}));
  Append(expected, PicWrites({0x030609C4, 0x01010000, 0, 0, 0, 0, 0, 0}));
  Append(expected, PicWrites({0x04100101, 12288000, 24576000, 6144000, 0, 0, 0, 0}));
  // The second command 1 still carries the clocks of command 4.
  Append(expected, PicWrites({0x010504B0, 0x01000000, 24576000, 6144000, 0, 0, 0, 0}));
  // The engine value 0x31 is the low 4 bits of Ignore, 3, shifted up by 4, plus 1; the later 0x3F
  // adds 0x0E for function 2. The device ID 0x37 is slave 3 in the upper 4 bits and port 7 in the
  // lower. With trigger control 0, only the control and the second filter are written.
  Append(expected, {{reg::PCM_CTRL_REG, 0xA1},
                    {reg::PCM_DCM_REG, 0xA2},
                    {reg::ENGINE_CONTROL_REG, 0x31},
                    {reg::PDM_INPUT_PORT1_REG, 11},
                    {reg::PDM_INPUT_PORT2_REG, 12},
                    {reg::PDM_INPUT_PORT3_REG, 13},
                    {reg::PDM_OUTPUT_PORT1_REG, 21},
                    {reg::PDM_OUTPUT_PORT2_REG, 22},
                    {reg::PDM_OUTPUT_PORT3_REG, 23},
                    {reg::GPI_ENABLE_REG, 0x0F},
                    {reg::GPI_DIRECTION_REG, 0x05},
                    {reg::ENGINE_CONTROL_REG, 0x3F},
                    {reg::SYS_TEST_REG, 0x120},
                    {reg::TRIG_CONTROL_REG, 0},
                    {reg::TRIG2_FILTER_REG, 0x77},
                    {reg::SW_DEVICE_ID_REG, 0x37}});
  EXPECT_EQ(LoggedWrites(), expected);

  // The PIC took the settings as sent.
  uint32_t pic[12];
  Sim().PicSettings(pic);
  // The clocks left over in the second command 1 must not be taken as settings: PhyLevel is still
  // 1200 and the three clocks are those of command 4.
  const uint32_t want[12] = {1200, 1, 900, 2, 2500, 1, 1, 1, 1, 12288000, 24576000, 6144000};
  EXPECT_TRUE(std::equal(pic, pic + 12, want));
}

TEST_F(BoardSimTest, ConfigIODoesNothingWhileTheBoardIsClosed) {
  nelvo::board b(std::filesystem::path(QVO_SIM_LIBRARY));
  // The library is bound but Open was not called, so ConfigIO has to return before its first
  // write.
  nelvo::ConfigIO(b);
  EXPECT_TRUE(LoggedWrites().empty());
}

TEST_F(BoardSimTest, TrackedDeviceBitsAboveFourAreCut) {
  auto b = OpenBoard();
  nelvo::Config().Update([](auto&, RegisterConfig& rc, auto&) {
    rc.TrackSlave = 16;
    rc.TrackPort = 17;
  });
  nelvo::ConfigIO(*b);
  // Slave 16 is 0x10 and keeps 0 in its low 4 bits, port 17 is 0x11 and keeps 1, so the register
  // gets 0x01. Without the cut, the port's extra bit would spill into the slave's half.
  EXPECT_EQ(WritesTo(reg::SW_DEVICE_ID_REG), (std::vector<RegWrite>{{reg::SW_DEVICE_ID_REG, 0x01}}));
}

// One row for WriteRegisterConfig: the function settings, the engine register's value beforehand,
// all writes expected to that register in order, and the single write expected to the system test
// register.
struct EngineCase {
  uint32_t function;
  uint8_t functionActive;
  uint32_t engineBefore;
  std::vector<uint32_t> engineWrites;
  uint32_t sysTestWrite;
};

TEST_F(BoardSimTest, RegisterConfigEngineAndSystemTestFollowTheFunction) {
  auto b = OpenBoard();
  // An active function adds its bits to 0x21: 0x06 for 1 and 4, 0x0E for 2, 0x0A for 3 and 5.
  // Starting from 0x00, the plain 0x21 is written first, so function 5 gives 0x21 and then 0x2B.
  const EngineCase cases[] = {
      // Engine already enabled: only the final write, with the function bits.
      {0, 0, 0x21, {0x21}, 0},          {0, 0, 0x00, {0x21, 0x21}, 0}, {1, 1, 0x21, {0x27}, 0x20},
      {2, 1, 0x21, {0x2F}, 0x20},       {3, 1, 0x21, {0x2B}, 0x20},    {4, 1, 0x21, {0x27}, 0x20},
      {5, 1, 0x00, {0x21, 0x2B}, 0x20}, {9, 0, 0x21, {0x21}, 0},
  };
  for (const EngineCase& c : cases) {
    SCOPED_TRACE(c.function);
    Sim().Poke(reg::ENGINE_CONTROL_REG, c.engineBefore);
    // Starting from 0 leaves just the function's own bit in the result, 0x20 when active and 0
    // when not.
    Sim().Poke(reg::SYS_TEST_REG, 0);
    Sim().ClearLog();
    // Fresh defaults in each round, so the cases differ only in the function and the engine's
    // starting value.
    RegisterConfig rc;
    HardwareConfig hw;
    hw.Function = c.function;
    hw.FunctionActive = c.functionActive;
    b->WriteRegisterConfig(rc, hw);
    std::vector<uint32_t> engine;
    for (const RegWrite& w : WritesTo(reg::ENGINE_CONTROL_REG)) engine.push_back(w.value);
    EXPECT_EQ(engine, c.engineWrites);
    EXPECT_EQ(WritesTo(reg::SYS_TEST_REG), (std::vector<RegWrite>{{reg::SYS_TEST_REG, c.sysTestWrite}}));
  }
}

TEST_F(BoardSimTest, TriggerConfigSequences) {
  auto b = OpenBoard();
  TriggerConfig tc;
  tc.Count1 = 5;
  tc.Filter1 = 0x11, tc.Address1 = 0x12, tc.Data1 = 0x13, tc.Gpi1 = 0x14;
  tc.Filter2 = 0x21, tc.Address2 = 0x22, tc.Data2 = 0x23, tc.Gpi2 = 0x24;
  // Both triggers' settings and the count come before the control value, whichever trigger is
  // switched on. The second filter is written once in that block and again at the very end.
  auto armed = [&](uint32_t control, uint32_t ack) {
    return std::vector<RegWrite>{{reg::TRIG1_FILTER_REG, 0x11},      {reg::TRIG1_FILTER_ADDRESS_REG, 0x12},
                                 {reg::TRIG1_FILTER_DATA_REG, 0x13}, {reg::TRIG1_FILTER_GPI_REG, 0x14},
                                 {reg::TRIG2_FILTER_REG, 0x21},      {reg::TRIG2_FILTER_ADDRESS_REG, 0x22},
                                 {reg::TRIG2_FILTER_DATA_REG, 0x23}, {reg::TRIG2_FILTER_GPI_REG, 0x24},
                                 {reg::TRIG1_COUNT_REG, 5},          {reg::TRIG_CONTROL_REG, control},
                                 {reg::TRIG_CONTROL_REG, ack},       {reg::TRIG2_FILTER_REG, 0x21}};
  };
  struct Case {
    uint32_t control;
    std::vector<RegWrite> expected;
  };
  // Bit 0 or bit 16 of the control selects the long sequence; 0x100 has neither, so 0 is written
  // instead of it. The second control write adds 0x2, and also 0x20000 when bit 16 is set: 0x101
  // becomes 0x103, and 0x10000 becomes 0x30002.
  const Case cases[] = {
      {0x00000100, {{reg::TRIG_CONTROL_REG, 0}, {reg::TRIG2_FILTER_REG, 0x21}}},
      {0x00000101, armed(0x101, 0x103)},
      {0x00010000, armed(0x10000, 0x30002)},
      {0x00010001, armed(0x10001, 0x30003)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    Sim().ClearLog();
    tc.Control = c.control;
    b->WriteTriggerConfig(tc);
    EXPECT_EQ(LoggedWrites(), c.expected);
  }
}

TEST_F(BoardSimTest, MessageFilterSequences) {
  auto b = OpenBoard();
  struct Case {
    nelvo::MessageFilterSettings settings;
    uint32_t controlBefore;
    uint32_t filter;
    uint32_t control;
  };
  // The filter joins the low 16 device bits with the direction: 0x10 sets bit 16 and 0x08 sets bit
  // 17. So 0x72345 with 0x10 is cut to 0x2345 and gives 0x12345. In the control register only bit
  // 2 changes, set for an active filter and cleared otherwise: 0x3 becomes 0x7, and 0x7 becomes
  // 0x3.
  const Case cases[] = {
      {{0, 1, 0xFFFF, 0x18}, 0x7, 0, 0x3},         // filter off
      {{1, 0, 0x00FF, 0x18}, 0x7, 0, 0x3},         // exclude mode
      {{1, 1, 0x72345, 0x10}, 0x3, 0x12345, 0x7},  // writes only, devices cut to 16 bits
      {{1, 1, 0x0003, 0x08}, 0x7, 0x20003, 0x7},   // reads only
      {{1, 1, 0x0001, 0x18}, 0x5, 0x30001, 0x5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    Sim().Poke(reg::GRAB_MES_CONTROL_REG, c.controlBefore);
    Sim().ClearLog();
    b->WriteMessageFilter(c.settings);
    // The two zero writes are expected in every case, also with the filter off, and the control
    // register comes last.
    const std::vector<RegWrite> expected = {{reg::GRAB_MES_FILTER_REG, c.filter},
                                            {reg::GRAB_MES_FILTER_ADDRESS_REG, 0},
                                            {reg::GRAB_MES_FILTER_DATA_REG, 0},
                                            {reg::GRAB_MES_CONTROL_REG, c.control}};
    EXPECT_EQ(LoggedWrites(), expected);
  }
}

TEST_F(BoardSimTest, DeviceInitialisationKeepsPcmRegistersAndFunctionActive) {
  // Must come before OpenBoard, since opening the board is what runs the initialisation under
  // test.
  nelvo::Config().Update([](HardwareConfig& hw, RegisterConfig& rc, TriggerConfig&) {
    hw.FunctionActive = 1;
    hw.PhyLevel = 3300;
    rc.PcmCtrl = 0x55;
    rc.PcmDcm = 0x66;
    rc.TrackSlave = 2;
  });
  auto b = OpenBoard();
  const HardwareConfig hw = nelvo::Config().Hardware();
  const RegisterConfig rc = nelvo::Config().Registers();
  EXPECT_EQ(hw.FunctionActive, 1);
  // PhyLevel and TrackSlave show the other side: their values 3300 and 2 are replaced by the
  // defaults 1800 and 14.
  EXPECT_EQ(hw.PhyLevel, 1800u);
  EXPECT_EQ(rc.PcmCtrl, 0x55u);
  EXPECT_EQ(rc.PcmDcm, 0x66u);
  EXPECT_EQ(rc.TrackSlave, 14u);
  EXPECT_EQ(rc.Ignore, 2u);
}

// Each stop of the bus clock is counted once however often it is read; after
// a restart the next stop read is a new one, also when no read found the
// clock running in between (the status bar's count-down starts again on it).
TEST_F(BoardSimTest, EachClockStopIsCountedOnceAndARestartBeginsANewOne) {
  auto b = OpenBoard();
  nelvo::ClockStopped = 0;
  // The counter runs for the whole process, so the test measures from its present value and does
  // not expect it to start at 0.
  const uint32_t stops = nelvo::ClockStops.load();
  // The top bit marks a stopped clock; the same value without it, 0x48, is used below for a
  // running one.
  constexpr uint32_t kStopped = 0x80000000u | 0x48u;
  // Polls once and gives the number of stops counted since the test began.
  auto read = [&] {
    b->CheckGeneratorEnd();
    return nelvo::ClockStops.load() - stops;
  };
  EXPECT_EQ(read(), 0u);
  Sim().Poke(reg::CLOCK_STOP_REG, kStopped);
  EXPECT_EQ(read(), 1u);
  EXPECT_EQ(read(), 1u);
  EXPECT_EQ(nelvo::ClockStopped.load(), 1);

  // Restart CLK, and the clock stops again before the next read.
  b->RestartClock();
  // The restart itself clears the flag. That lets the next read count a second stop although the
  // register shows the same value as before.
  EXPECT_EQ(nelvo::ClockStopped.load(), 0);
  Sim().Poke(reg::CLOCK_STOP_REG, kStopped);
  EXPECT_EQ(read(), 2u);

  // A read that finds it running, then a stop.
  Sim().Poke(reg::CLOCK_STOP_REG, 0x48);
  // Seeing the clock run adds nothing to the count but clears the flag, so the stop that follows
  // is the third.
  EXPECT_EQ(read(), 2u);
  EXPECT_EQ(nelvo::ClockStopped.load(), 0);
  Sim().Poke(reg::CLOCK_STOP_REG, kStopped);
  EXPECT_EQ(read(), 3u);
  nelvo::ClockStopped = 0;
}

}  // namespace
}  // namespace qvo::test
