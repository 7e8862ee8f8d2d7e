// The simulated unit through its exported entry points.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "nelvo/backend/unit/board_api.h"
#include "nelvo/backend/unit/board_registers.h"
#include "sim/controls.h"
#include "tests/support/temp_base.h"
#include "tests/support/wait.h"

extern "C" {
UnitHandle okFrontPanel_Construct();
void okFrontPanel_Destruct(UnitHandle);
int okFrontPanel_GetDeviceCount(UnitHandle);
void okFrontPanel_GetDeviceListSerial(UnitHandle, int, char*);
int okFrontPanel_OpenBySerial(UnitHandle, const char*);
int okFrontPanel_IsOpen(UnitHandle);
int okFrontPanel_ConfigureFPGA(UnitHandle, const char*);
int okFrontPanel_IsFrontPanelEnabled(UnitHandle);
int okFrontPanel_ReadRegister(UnitHandle, uint32_t, uint32_t*);
int okFrontPanel_WriteRegister(UnitHandle, uint32_t, uint32_t);
long okFrontPanel_WriteToBlockPipeIn(UnitHandle, int, int, long, const unsigned char*);
long okFrontPanel_ReadFromBlockPipeOut(UnitHandle, int, int, long, unsigned char*);
}

namespace {

namespace reg = nelvo::reg;

class SimUnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvosim_PowerOn();
    h_ = okFrontPanel_Construct();
    char serial[16] = {};
    okFrontPanel_GetDeviceListSerial(h_, 0, serial);
    ASSERT_EQ(okFrontPanel_OpenBySerial(h_, serial), 0);
  }
  void TearDown() override { okFrontPanel_Destruct(h_); }

  uint32_t Read(uint32_t address) {
    uint32_t v = 0;
    EXPECT_EQ(okFrontPanel_ReadRegister(h_, address, &v), 0);
    return v;
  }
  void Write(uint32_t address, uint32_t value) {
    EXPECT_EQ(okFrontPanel_WriteRegister(h_, address, value), 0);
  }
  void SendPic(std::vector<uint32_t> words) {
    words.resize(8);
    for (uint32_t w : words) Write(reg::PIC_TX_DATA_REG, w);
    Write(reg::PIC_TX_CONTROL_REG, 2);
  }
  // Answers waiting in the mailbox, as their first bytes.
  std::vector<uint32_t> AnswerHeads() {
    std::vector<uint32_t> heads;
    while (Read(reg::PIC_RX_STATUS_REG) & 1) {
      uint32_t first = Read(reg::PIC_RX_DATA_REG);
      for (int i = 1; i < 8; ++i) Read(reg::PIC_RX_DATA_REG);
      heads.push_back(first);
    }
    return heads;
  }

  UnitHandle h_ = nullptr;
};

TEST_F(SimUnitTest, PicAnswersEachQueryWithItsResponses) {
  struct Case {
    uint32_t word0;
    std::vector<uint32_t> kinds;
  };
  const Case cases[] = {
      {0x09000000, {1}},        // hardware information
      {0x090A0000, {7, 7, 7}},  // status query 9: the three clocks
      {0x050A0000, {5, 3}},
      {0x060A0000, {2, 6, 4}},
      {0x01050000 | 1200, {}},  // settings are not answered
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word0);
    SendPic({c.word0});
    std::vector<uint32_t> kinds;
    for (uint32_t head : AnswerHeads()) kinds.push_back(head >> 24);
    EXPECT_EQ(kinds, c.kinds);
  }
}

TEST_F(SimUnitTest, PicReportsTheClocksItWasGiven) {
  SendPic({0x04100000, 12288000, 24576000, 6144000});
  SendPic({0x090A0000});
  std::vector<uint32_t> clocks;
  while (Read(reg::PIC_RX_STATUS_REG) & 1) {
    uint32_t w[8];
    for (uint32_t& x : w) x = Read(reg::PIC_RX_DATA_REG);
    // Byte 1 selects, bytes 2-5 carry the value.
    clocks.push_back(((w[0] & 0xFFFF) << 16) | (w[1] >> 16));
  }
  EXPECT_EQ(clocks, (std::vector<uint32_t>{12288000, 24576000, 6144000}));
}

TEST_F(SimUnitTest, BootLoaderOriginTurnsIntoApplicationAfterGo) {
  qvosim_SetPicOrigin('B', 'A');
  SendPic({0x09000000});
  uint32_t w[8];
  for (uint32_t& x : w) x = Read(reg::PIC_RX_DATA_REG);
  EXPECT_EQ((w[7] >> 8) & 0xFF, uint32_t{'B'});  // byte 30
  SendPic({0x47000000});
  SendPic({0x09000000});
  for (uint32_t& x : w) x = Read(reg::PIC_RX_DATA_REG);
  EXPECT_EQ((w[7] >> 8) & 0xFF, uint32_t{'A'});
}

TEST_F(SimUnitTest, TriggerAcknowledgeClearsOnlyItsFiredBit) {
  qvosim_PokeRegister(reg::TRIG_STATUS_REG, 0x00FF0003);
  Write(reg::TRIG_CONTROL_REG, 0x10003);
  EXPECT_EQ(Read(reg::TRIG_STATUS_REG), 0x00FF0002u);
  EXPECT_EQ(Read(reg::TRIG_CONTROL_REG), 0x10001u);
  Write(reg::TRIG_CONTROL_REG, 0x30001);
  EXPECT_EQ(Read(reg::TRIG_STATUS_REG), 0x00FF0000u);
}

TEST_F(SimUnitTest, RegistersWithBehaviour) {
  // A stopped clock restarts on 0x41.
  qvosim_PokeRegister(reg::CLOCK_STOP_REG, 0x80000048);
  Write(reg::CLOCK_STOP_REG, 0x48);
  EXPECT_EQ(Read(reg::CLOCK_STOP_REG), 0x80000048u);
  Write(reg::CLOCK_STOP_REG, 0x41);
  EXPECT_EQ(Read(reg::CLOCK_STOP_REG) >> 31, 0u);
  // A cleared message pointer reads as the ring start.
  Write(reg::GRAB_MES_CURRENT_REG, 0);
  EXPECT_EQ(Read(reg::GRAB_MES_CURRENT_REG), reg::kMessageRingBase);
  // The frame pointer restarts at the ring start when the grabber starts.
  qvosim_PokeRegister(reg::GB_WR_CURRENT_REG, reg::kFrameRingBase + 0x400);
  for (uint32_t v : {0u, 1u, 3u}) Write(reg::GRAB_FRAME_CONTROL_REG, v);
  EXPECT_EQ(Read(reg::GB_WR_CURRENT_REG), reg::kFrameRingBase + 16);  // behind the preamble
  // Loop table entries are counted, and a reset empties it.
  for (uint32_t v : {0x100u, 2u, 0x40u}) Write(reg::TG_LCB_TABLE_WR_REG, v);
  EXPECT_EQ((Read(reg::TG_LCB_STATUS_REG) >> 16) & 0x7F, 1u);
  Write(reg::TG_LCB_CONTROL_REG, 4);
  EXPECT_EQ(Read(reg::TG_LCB_STATUS_REG) >> 31, 1u);
  // Out-of-map addresses are refused.
  uint32_t v = 0;
  EXPECT_NE(okFrontPanel_ReadRegister(h_, 0x1000, &v), 0);
  EXPECT_NE(okFrontPanel_WriteRegister(h_, 6, 1), 0);
}

TEST_F(SimUnitTest, MemoryIsAllocatedOnlyWhereWritten) {
  EXPECT_EQ(qvosim_AllocatedBlocks(), 0);
  std::vector<unsigned char> data(512, 0xAB);
  Write(reg::MEM_WR_CONTROL_REG, 0);
  Write(reg::MEM_WR_ADDRESS_REG, reg::kFrameRingBase + (4u << 20) - 256);
  Write(reg::MEM_WR_CONTROL_REG, 1);
  ASSERT_EQ(okFrontPanel_WriteToBlockPipeIn(h_, 0x80, 256, 512, data.data()), 512);
  EXPECT_EQ(qvosim_AllocatedBlocks(), 2);
  // Unwritten memory reads as zeros and allocates nothing.
  Write(reg::MEM_RD_ADDRESS_REG, 0);
  Write(reg::MEM_RD_CONTROL_REG, 3);
  std::vector<unsigned char> in(256, 0xEE);
  ASSERT_EQ(okFrontPanel_ReadFromBlockPipeOut(h_, 0xA0, 256, 256, in.data()), 256);
  EXPECT_EQ(in, std::vector<unsigned char>(256, 0));
  EXPECT_EQ(qvosim_AllocatedBlocks(), 2);
  // Wrong endpoints and an unarmed pipe are errors.
  EXPECT_LT(okFrontPanel_ReadFromBlockPipeOut(h_, 0x80, 256, 256, in.data()), 0);
  Write(reg::MEM_RD_CONTROL_REG, 0);
  EXPECT_LT(okFrontPanel_ReadFromBlockPipeOut(h_, 0xA0, 256, 256, in.data()), 0);
}

TEST_F(SimUnitTest, DetachInvalidatesHandlesAndUnconfiguresTheFpga) {
  qvo::test::TempBase base;
  const auto bit = base.path() / "libs" / "qvo.bit";
  EXPECT_NE(okFrontPanel_ConfigureFPGA(h_, bit.c_str()), 0);  // missing
  { std::FILE* f = std::fopen(bit.c_str(), "wb"); std::fclose(f); }
  ASSERT_EQ(okFrontPanel_ConfigureFPGA(h_, bit.c_str()), 0);
  EXPECT_EQ(okFrontPanel_IsFrontPanelEnabled(h_), 1);

  qvosim_Detach();
  EXPECT_EQ(okFrontPanel_GetDeviceCount(h_), 0);
  EXPECT_EQ(okFrontPanel_IsOpen(h_), 0);
  uint32_t v = 0;
  EXPECT_NE(okFrontPanel_ReadRegister(h_, reg::VERSION_REG, &v), 0);
  qvosim_Attach();
  EXPECT_EQ(okFrontPanel_GetDeviceCount(h_), 1);
  EXPECT_EQ(okFrontPanel_IsOpen(h_), 0);  // the old handle stays closed
  ASSERT_EQ(okFrontPanel_OpenBySerial(h_, "QVOSIM0001"), 0);
  EXPECT_EQ(okFrontPanel_IsFrontPanelEnabled(h_), 0);
}

TEST_F(SimUnitTest, DeviceCountCanBePolledWhileTransfersRun) {
  std::atomic<bool> done{false};
  std::atomic<int> seen{0};
  std::thread poller([&] {
    UnitHandle other = okFrontPanel_Construct();
    while (!done.load()) seen += okFrontPanel_GetDeviceCount(other);
    okFrontPanel_Destruct(other);
  });
  std::vector<unsigned char> data(64 * 1024, 0x33);
  bool polled_between = false;
  for (int i = 0; i < 50; ++i) {
    Write(reg::MEM_WR_ADDRESS_REG, static_cast<uint32_t>(i) * 0x10000);
    Write(reg::MEM_WR_CONTROL_REG, 1);
    ASSERT_EQ(okFrontPanel_WriteToBlockPipeIn(h_, 0x80, 256, 65536, data.data()), 65536);
    // Halfway, the poller must have answered at least once more while the
    // series runs: the transfers can outpace a thread not yet scheduled.
    if (i == 25) {
      const int before = seen.load();
      polled_between = qvo::test::WaitUntil([&] { return seen.load() > before; }, qvo::test::kPatience,
                                            std::chrono::milliseconds(1));
    }
  }
  done = true;
  poller.join();
  EXPECT_TRUE(polled_between);
  EXPECT_GT(seen.load(), 0);
}

TEST_F(SimUnitTest, SteppedClockMovesOnlyWhenStepped) {
  qvosim_SetSteppedClock(1);
  const uint64_t start = qvosim_Now();
  Read(reg::VERSION_REG);
  EXPECT_EQ(qvosim_Now(), start);
  qvosim_Step(1000);
  EXPECT_EQ(qvosim_Now(), start + 1000);
}

}  // namespace
