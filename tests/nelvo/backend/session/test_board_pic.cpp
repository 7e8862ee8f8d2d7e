// PIC mailbox: response parsing, the hardware-information handshake at open
// and the status polling of the board thread.
#include <array>
#include <cstring>

#include "nelvo/backend/session/board_thread.h"
#include "tests/nelvo/backend/unit/test_board_support.h"

namespace qvo::test {
namespace {

using nelvo::BoardThread;
using nelvo::HardwareConfig;
namespace reg = nelvo::reg;

using Packet = std::array<uint8_t, 32>;

Packet Bytes(std::initializer_list<std::pair<int, uint8_t>> at) {
  Packet p{};
  for (auto [i, v] : at) p[i] = v;
  return p;
}

TEST(BoardPicParse, ResponsesFillPicInfoAndHardwareConfig) {
  nelvo::Config().ResetAll();
  nelvo::ResetPicInfo();

  Packet info = Bytes({{0, 1}, {1, 0x12}, {2, 0x34}, {3, 0x00}, {4, 0x56}, {28, 0x07},
                       {29, 0x08}, {30, 'A'}});
  std::memcpy(info.data() + 5, "HWINFO-12345", 12);
  EXPECT_EQ(nelvo::ParsePicResponse(info.data()), 1);
  nelvo::PicInfo pic = nelvo::GetPicInfo();
  EXPECT_EQ(pic.FwVersion, 0x1234);
  EXPECT_EQ(pic.DisplayVersion, 0x0056);
  EXPECT_EQ(std::string(pic.HardwareInfo, 12), "HWINFO-12345");
  EXPECT_EQ(pic.BootVersion, 0x0708);
  EXPECT_EQ(pic.Origin, 'A');
  EXPECT_TRUE(nelvo::Config().Valid());

  nelvo::ParsePicResponse(Bytes({{0, 2}, {1, 0x04}, {2, 0xB0}, {3, 1}}).data());
  nelvo::ParsePicResponse(Bytes({{0, 4}, {1, 0x09}, {2, 0xC4}, {3, 1}, {4, 1}, {5, 1}, {6, 2}}).data());
  nelvo::ParsePicResponse(Bytes({{0, 6}, {1, 0x03}, {2, 0x84}, {3, 4}}).data());
  nelvo::ParsePicResponse(Bytes({{0, 7}, {1, 1}, {2, 0x01}, {3, 0x77}, {4, 0x00}, {5, 0x00}}).data());
  HardwareConfig hw = nelvo::Config().Hardware();
  EXPECT_EQ(hw.PhyLevel, 1200u);
  EXPECT_EQ(hw.BusHold, 1);
  EXPECT_EQ(hw.ExtClockLevel, 2500u);
  EXPECT_EQ(hw.ClockInput50Ohm, 1);
  EXPECT_EQ(hw.ClockOutSelect, 1);
  EXPECT_EQ(hw.ClockSourceExternal, 1);
  EXPECT_EQ(hw.Bypass, 1);
  EXPECT_EQ(hw.TrigLevel, 900u);
  EXPECT_EQ(hw.Function, 4u);
  EXPECT_EQ(hw.AuxClock, 0x01770000u);

  // Selector 3 sets Valid and changes no clock.
  nelvo::Config().SetValid(false);
  EXPECT_EQ(nelvo::ParsePicResponse(Bytes({{0, 7}, {1, 3}, {2, 0xFF}}).data()), 7);
  EXPECT_TRUE(nelvo::Config().Valid());
  const HardwareConfig after = nelvo::Config().Hardware();
  EXPECT_EQ(after.BusClock, hw.BusClock);
  EXPECT_EQ(after.AuxClock, hw.AuxClock);
  EXPECT_EQ(after.PllClock, hw.PllClock);

  // Measured clock, and no bus clock.
  nelvo::ParsePicResponse(Bytes({{0, 3}, {9, 0x00}, {10, 0x93}, {11, 0x87}, {12, 0x00}}).data());
  EXPECT_EQ(nelvo::GetPicInfo().BusClockMeasured, 9668352u);
  nelvo::ParsePicResponse(Bytes({{0, 3}, {9, 0xFF}, {10, 0xFF}, {11, 0x12}}).data());
  EXPECT_EQ(nelvo::GetPicInfo().BusClockMeasured, 0u);

  // Unknown codes are dropped without touching Valid.
  nelvo::Config().SetValid(false);
  EXPECT_EQ(nelvo::ParsePicResponse(Bytes({{0, 8}}).data()), 0);
  EXPECT_EQ(nelvo::ParsePicResponse(Bytes({{0, 0}}).data()), 0);
  EXPECT_FALSE(nelvo::Config().Valid());
  nelvo::Config().ResetAll();
  nelvo::ResetPicInfo();
}

class BoardPicTest : public BoardSimTest {
 protected:
  std::unique_ptr<BoardThread> OpenThread() {
    auto t = std::make_unique<BoardThread>(
        std::make_unique<nelvo::board>(std::filesystem::path(QVO_SIM_LIBRARY)));
    t->Init();
    EXPECT_TRUE(t->RequestOpen());
    EXPECT_TRUE(WaitFor([&] { return t->BoardOpen(); }));
    return t;
  }
  static bool Sent(const std::vector<std::vector<uint32_t>>& packets, uint32_t word0) {
    for (const auto& p : packets) {
      if (!p.empty() && p[0] == word0) return true;
    }
    return false;
  }
};

TEST_F(BoardPicTest, HandshakeWithTheApplicationRunningSendsNoGo) {
  auto t = OpenThread();
  const auto packets = SentPicPackets();
  EXPECT_FALSE(Sent(packets, nelvo::PIC_TX_GO));
  ASSERT_FALSE(packets.empty());
  EXPECT_EQ(packets[0][0], nelvo::PIC_TX_REQUEST_HW_INFO);
  const nelvo::PicInfo pic = nelvo::GetPicInfo();
  EXPECT_EQ(pic.Origin, 'A');
  EXPECT_EQ(std::string(pic.HardwareInfo, 12), "QVO-SIM-0001");
  EXPECT_NE(pic.FwVersion, 0);
  EXPECT_EQ(nelvo::BoardOpenedOk.load(), 1);
  t->Shutdown();
}

TEST_F(BoardPicTest, HandshakeWithTheBootLoaderSendsGoAndAsksAgain) {
  Sim().SetPicOrigin('B', 'A');
  auto t = OpenThread();
  const auto packets = SentPicPackets();
  ASSERT_GE(packets.size(), 3u);
  EXPECT_EQ(packets[0][0], nelvo::PIC_TX_REQUEST_HW_INFO);
  EXPECT_EQ(packets[1][0], nelvo::PIC_TX_GO);
  EXPECT_EQ(packets[2][0], nelvo::PIC_TX_REQUEST_HW_INFO);
  EXPECT_EQ(nelvo::GetPicInfo().Origin, 'A');
  t->Shutdown();
}

TEST_F(BoardPicTest, SilentPicLeavesDefaultsAndTheOpenGoesOn) {
  Sim().SetPicSilent(1);
  auto t = OpenThread();
  const auto packets = SentPicPackets();
  ASSERT_GE(packets.size(), 3u);
  EXPECT_EQ(packets[1][0], nelvo::PIC_TX_GO);  // no answer counts as not 'A'
  EXPECT_EQ(nelvo::GetPicInfo().Origin, '?');
  EXPECT_FALSE(nelvo::Config().Valid());
  t->Shutdown();
}

TEST_F(BoardPicTest, StatusPollingRotatesQueriesAndFillsTheGlobals) {
  auto t = OpenThread();
  // Values the PIC reports win over what was never sent to it.
  nelvo::Config().Update([](HardwareConfig& hw, auto&, auto&) {
    hw.TrigLevel = 900;
    hw.ExtClockLevel = 1000;
    hw.PhyLevel = 1200;
    hw.BusClock = 1;
    hw.PllClock = 2;
  });
  ASSERT_TRUE(WaitFor([] {
    const HardwareConfig hw = nelvo::Config().Hardware();
    return hw.TrigLevel == 1800 && hw.ExtClockLevel == 3300 && hw.PhyLevel == 1800 &&
           hw.BusClock == 9600000 && hw.PllClock == 3072000;
  }));
  // The measured clock comes with query 5, the clocks with query 9; the
  // rotation starts at 6, so both have been answered once all three went.
  ASSERT_TRUE(WaitFor([] { return nelvo::GetPicInfo().BusClockMeasured != 0; }));
  EXPECT_EQ(nelvo::GetPicInfo().BusClockMeasured, 9600000u);
  std::vector<uint32_t> queries;
  for (const auto& p : SentPicPackets()) {
    if (p[0] == nelvo::PIC_TX_STATUS_5 || p[0] == nelvo::PIC_TX_STATUS_6 ||
        p[0] == nelvo::PIC_TX_STATUS_9) {
      queries.push_back(p[0]);
    }
  }
  ASSERT_GE(queries.size(), 3u);
  EXPECT_EQ(queries[0], nelvo::PIC_TX_STATUS_6);
  EXPECT_EQ(queries[1], nelvo::PIC_TX_STATUS_9);
  EXPECT_EQ(queries[2], nelvo::PIC_TX_STATUS_5);

  // A fired trigger pair: time stamps, counts, beep flags, acknowledgement.
  Sim().Poke(reg::TRIG1_TIME_LO_REG, 0x89ABCDEF);
  Sim().Poke(reg::TRIG1_TIME_HI_REG, 0xFFFF1234);
  Sim().Poke(reg::TRIG2_TIME_LO_REG, 0x00000010);
  Sim().Poke(reg::TRIG2_TIME_HI_REG, 0x00000001);
  Sim().Poke(reg::TRIG_COUNT_REG, 0x00070003);
  Sim().Poke(reg::TRIG_STATUS_REG, 0x005A2303);
  // The beep flags are the last thing a status step sets.
  ASSERT_TRUE(WaitFor([] { return nelvo::Trigger2Beep.load() != 0; }));
  EXPECT_EQ(nelvo::TriggerFired.load(), 3u);
  EXPECT_EQ(nelvo::Trigger1Time.load(), 0x123489ABCDEFull);
  EXPECT_EQ(nelvo::Trigger2Time.load(), 0x100000010ull);
  EXPECT_EQ(nelvo::Trigger1Count.load(), 3u);
  EXPECT_EQ(nelvo::Trigger2Count.load(), 7u);
  EXPECT_EQ(nelvo::Trigger1Beep.load(), 0x005A2303u);
  EXPECT_EQ(nelvo::Trigger2Beep.load(), 0x005A2303u);
  EXPECT_TRUE(WaitFor([] { return (Sim().Peek(reg::TRIG_STATUS_REG) & 3) == 0; }));
  // After the acknowledgement the next step reports nothing fired.
  EXPECT_TRUE(WaitFor([] {
    return nelvo::TriggerStatusText() == "Trig\t1:0 (3) 2:0 (7) Activity 0x23 Gpi 0x5a";
  }));
  t->Shutdown();
}

TEST_F(BoardPicTest, ViewNineSendsNoQueriesButStillReadsTriggers) {
  auto t = OpenThread();
  nelvo::CanvasView = 9;
  // A status step under way when the view changed has ended once the
  // trigger status, each step's last read, has been read twice since.
  Sim().ClearLog();
  ASSERT_TRUE(WaitFor([] { return LoggedReads(reg::TRIG_STATUS_REG) >= 2; }));
  Sim().ClearLog();
  const int before = Sim().PicPacketsReceived();
  Sim().Poke(reg::TRIG_STATUS_REG, 0x00000001);
  ASSERT_TRUE(WaitFor([] { return (nelvo::TriggerFired.load() & 1) != 0; }));
  // Over two turns of the query divider no query went out.
  ASSERT_TRUE(WaitFor([] { return LoggedReads(reg::TRIG_STATUS_REG) >= 12; }));
  EXPECT_EQ(Sim().PicPacketsReceived(), before);
  t->Shutdown();
}

}  // namespace
}  // namespace qvo::test
