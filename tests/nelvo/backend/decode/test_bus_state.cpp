#include "nelvo/backend/decode/bus_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "nelvo/backend/decode/component.h"
#include "nelvo/backend/core/index_files.h"
#include "tests/support/temp_base.h"

namespace nelvo {
namespace {

DecodedControlWord Cmd(uint8_t op, int device, uint32_t reg, uint8_t data) {
  DecodedControlWord w;
  w.opCode = op;
  w.deviceAddress = static_cast<uint8_t>(device);
  w.registerAddress = reg;
  w.data = data;
  w.staticSync = 0xB1;
  w.ack = 1;
  ControlWord::Encode(w);
  return w;
}

struct RecordingSink : BusStateSink {
  std::vector<std::pair<int, int>> records;  // (device, port); port -1 = SCP image
  std::vector<uint32_t> flagsSeen;
  std::vector<std::string> lines;
  BusTables* tables = nullptr;
  void RecordDeviceState(int device) override {
    records.emplace_back(device, -1);
    flagsSeen.push_back(tables->Scp(device).Flags());
  }
  void RecordPortState(int device, int port) override {
    records.emplace_back(device, port);
    flagsSeen.push_back(tables->Port(device, port).Flags());
  }
  void SearchLine(std::string_view text) override { lines.emplace_back(text); }
};

struct Bus {
  std::unique_ptr<BusTables> tables = std::make_unique<BusTables>();
  std::unique_ptr<ComponentTables> descriptions = std::make_unique<ComponentTables>();
  Component component{*descriptions, *tables};
  RecordingSink sink;
  BusStateTracker tracker{*tables};
  uint32_t frame = 0;

  Bus() {
    sink.tables = tables.get();
    tracker.SetSink(&sink);
    tracker.SetComponent(&component);
    tracker.ResetDecodeState();
  }
  void Run(const DecodedControlWord& w, int columns = 2) {
    tracker.ClearMessage();
    sink.records.clear();
    sink.flagsSeen.clear();
    sink.lines.clear();
    ++frame;
    tracker.TrackAccess(w, frame, columns, 0, frame * 1000);
  }
};

TEST(BusState, RegisterImagesAndAccessFlags) {
  Bus bus;
  bus.Run(Cmd(kOpWrite, 3, 0x1234, 0x5A));
  const size_t i = 3 * 65536 + 0x1234;
  EXPECT_EQ(bus.tables->registerWriteImage[i], 0x5A);
  EXPECT_EQ(bus.tables->registerAccessFlags[i], 2);
  EXPECT_EQ(bus.tracker.messageFlags, kMsgHighRegister);
  EXPECT_EQ(bus.tracker.accessBits, 1u << 3);
  EXPECT_TRUE(bus.sink.records.empty());  // no device or port image changes
  bus.Run(Cmd(kOpRead, 3, 0x1234, 0x11));
  EXPECT_EQ(bus.tables->registerReadImage[i], 0x11);
  EXPECT_EQ(bus.tables->registerAccessFlags[i], 1 | 2 | 4);
  bus.Run(Cmd(kOpWrite, 3, 0x1234, 0x22));
  EXPECT_EQ(bus.tables->registerAccessFlags[i], 2 | 4);
}

TEST(BusState, ScpRegistersAndInterruptFlags) {
  Bus bus;
  bus.Run(Cmd(kOpRead, 4, 0x40, 0x81));
  const RegisterImage& scp = bus.tables->Scp(4);
  EXPECT_EQ(scp.bytes[0], 0x81);
  EXPECT_EQ(scp.bytes[2], 4);
  EXPECT_EQ(bus.sink.flagsSeen, std::vector<uint32_t>{1});  // recorded with its change flag
  EXPECT_EQ(scp.Flags(), 0u);                                // then cleared
  EXPECT_EQ(bus.tracker.messageFlags, kMsgLowRegister | kMsgScpRegister | kMsgInterrupt);
  bus.Run(Cmd(kOpWrite, 4, 0x40, 0x07));
  EXPECT_EQ(scp.bytes[1], 0x07);
  EXPECT_EQ(scp.bytes[2], 2);

  struct Case {
    uint32_t reg;
    int byte;  // -1: not stored
    uint32_t flag;
    uint32_t message;
  };
  for (const Case& c : {Case{0x41, 3, 1u << 2, kMsgInterrupt}, Case{0x44, 6, 1u << 5, 0},
                        Case{0x46, 8, 1u << 7, kMsgEnumeration}, Case{0x4B, 13, 1u << 12, 0},
                        Case{0x4F, 14, 1u << 13, 0}, Case{0x52, 17, 1u << 16, kMsgEnumeration},
                        Case{0x61, 23, 1u << 21, 0}, Case{0x71, 24, 1u << 23, kMsgBankSwitch},
                        Case{0x4C, -1, 0, 0}, Case{0x5A, -1, 0, 0}, Case{0x7F, -1, 0, 0}}) {
    SCOPED_TRACE(c.reg);
    bus.Run(Cmd(kOpWrite, 4, c.reg, 0x0C));
    if (c.byte >= 0) {
      EXPECT_EQ(scp.bytes[c.byte], 0x0C);
    }
    ASSERT_EQ(bus.sink.records, (std::vector<std::pair<int, int>>{{4, -1}}));
    EXPECT_EQ(bus.sink.flagsSeen[0], c.flag);
    EXPECT_EQ(bus.tracker.messageFlags, kMsgLowRegister | kMsgScpRegister | c.message);
  }
}

TEST(BusState, BroadcastAndAllPortWrites) {
  Bus bus;
  bus.Run(Cmd(kOpWrite, 15, 0x0120, 0x03));
  EXPECT_EQ(bus.sink.records.size(), 12u);
  for (int d = 0; d < 12; ++d) {
    EXPECT_EQ(bus.tables->Port(d, 1).bytes[8], 0x03) << d;
    EXPECT_EQ(bus.sink.records[d], std::make_pair(d, 1));
    EXPECT_EQ(bus.sink.flagsSeen[d] & (1u << 8), 1u << 8);
    EXPECT_EQ(bus.tables->portSeen[d][1], 1);
  }
  EXPECT_EQ(bus.tracker.accessBits, kAccessBroadcast | AccessPortBit(1));
  EXPECT_EQ(bus.tracker.accessDeviceMask, 0xFFFFu);
  EXPECT_EQ(bus.tracker.messageFlags, kMsgLowRegister | kMsgPortRegister);

  bus.Run(Cmd(kOpWrite, 3, 0x0F22, 0x44));
  EXPECT_EQ(bus.sink.records.size(), 15u);
  uint32_t portBits = 0;
  for (int p = 0; p < 15; ++p) {
    EXPECT_EQ(bus.tables->Port(3, p).bytes[12], 0x44) << p;
    portBits |= AccessPortBit(p);
  }
  EXPECT_EQ(bus.tracker.accessBits, (1u << 3) | portBits);
}

TEST(BusState, PortRegistersSeenAndUnknownOnes) {
  Bus bus;
  bus.Run(Cmd(kOpWrite, 2, 0x0320, 0x00));  // channel enable 0
  EXPECT_EQ(bus.tables->portSeen[2][3], 0);
  bus.Run(Cmd(kOpWrite, 2, 0x0333, 0x09));  // bank 1 sample control 2
  EXPECT_EQ(bus.tables->Port(2, 3).bytes[15], 0x09);
  EXPECT_EQ(bus.sink.flagsSeen[0] & (1u << 20), 1u << 20);
  EXPECT_EQ(bus.tables->portSeen[2][3], 1);

  const RegisterImage before = bus.tables->Port(2, 4);
  bus.Run(Cmd(kOpWrite, 2, 0x0490, 0xEE));  // no such port register
  EXPECT_EQ(0, std::memcmp(before.bytes, bus.tables->Port(2, 4).bytes, 20));
  EXPECT_EQ(bus.tables->portSeen[2][4], 0);
  bus.Run(Cmd(kOpWrite, 2, 0x0010, 0xEE));
  EXPECT_EQ(bus.tables->portSeen[2][0], 0);

  bus.Run(Cmd(kOpRead, 2, 0x0501, 0x01));  // interrupt mask
  EXPECT_EQ(bus.tracker.messageFlags & kMsgInterrupt, kMsgInterrupt);
}

TEST(BusState, HCtrlTakesTheColumnCountUntilRecorded) {
  Bus bus;
  bus.Run(Cmd(kOpWrite, 1, 0x0102, 0x01), /*columns=*/8);
  EXPECT_EQ(bus.tables->Port(1, 1).bytes[21], 7);  // bank 1 HCtrl
  bus.Run(Cmd(kOpWrite, 1, 0x0136, 0x35), 8);
  EXPECT_EQ(bus.tables->Port(1, 1).bytes[21], 0x35);
  bus.Run(Cmd(kOpWrite, 1, 0x0103, 0x0F), 16);
  EXPECT_EQ(bus.tables->Port(1, 1).bytes[21], 0x35);
  EXPECT_EQ(bus.tables->Port(1, 1).bytes[20], 15);  // then bank 0
}

TEST(BusState, BankSwitch) {
  Bus bus;
  bus.tables->Port(3, 2).bytes[4] = 0x10;  // port control bit 4
  bus.Run(Cmd(kOpWrite, 3, 0x70, 0x00));
  EXPECT_EQ(bus.tracker.currentBankMask, 1u << 3);
  EXPECT_EQ(bus.tracker.bankSwitchedMask, 1u << 3);
  EXPECT_EQ(bus.tables->Port(3, 0).bytes[kPortBankState], 5);
  EXPECT_EQ(bus.tables->Port(3, 2).bytes[kPortBankState], 3);
  EXPECT_EQ(bus.tracker.bankSwitchCount, 1);

  bus.Run(Cmd(kOpWrite, 3, 0x60, 0x00));
  EXPECT_EQ(bus.tracker.currentBankMask, 0u);
  EXPECT_EQ(bus.tracker.previousBankMask, 0u);
  EXPECT_EQ(g_lastRegisterAccess.previousBankMask, 1u << 3);  // before this access
  EXPECT_EQ(bus.sink.lines, std::vector<std::string>{"bank ssp"});
  ASSERT_EQ(bus.sink.records.size(), 16u);  // 15 ports, then the device
  for (int p = 0; p < 15; ++p) {
    EXPECT_EQ(bus.sink.records[p], std::make_pair(3, p));
    EXPECT_EQ(bus.sink.flagsSeen[p], kPortFlagBankSwitch);
  }
  EXPECT_EQ(bus.sink.records[15], std::make_pair(3, -1));
  EXPECT_EQ(bus.tables->Port(3, 0).bytes[kPortBankState], 0);
  EXPECT_EQ(bus.tables->Port(3, 2).bytes[kPortBankState], 6);
  EXPECT_EQ(bus.tracker.messageFlags & (kMsgBankSwitch | kMsgStreamSync), kMsgBankSwitch | kMsgStreamSync);

  // Reading a frame control register switches nothing.
  bus.Run(Cmd(kOpRead, 3, 0x70, 0x00));
  EXPECT_EQ(bus.tracker.currentBankMask, 0u);
  EXPECT_TRUE(bus.sink.lines.empty());
  EXPECT_EQ(bus.tracker.bankSwitchCount, 3);  // every access to 0x60/0x70 counts
}

TEST(BusState, ClockStopOnSCPCtrlWrite) {
  Bus bus;
  bus.Run(Cmd(kOpRead, 5, 0x44, 0x02));
  EXPECT_EQ(bus.tracker.clockStopFrame, 0u);
  bus.Run(Cmd(kOpWrite, 5, 0x44, 0x02));
  EXPECT_EQ(bus.tracker.clockStopFrame, bus.frame + 1);
}

TEST(BusState, EnumerationGroupsAndDescriptionPresets) {
  qvo::test::TempBase base;
  std::filesystem::copy_file(std::filesystem::path(QVO_TEST_DATA) / "nelvo_backend/core/Dev_025D_0711.xml",
                             base / "libs/Dev_025D_0711.xml");
  Bus bus;
  const uint8_t id[6] = {0x30, 0x02, 0x5D, 0x07, 0x11, 0x0A};
  for (int k = 0; k < 5; ++k) bus.Run(Cmd(kOpRead, 0, 0x50 + k, id[k]));  // 0x55 need not be read
  EXPECT_EQ(bus.tables->devices[0].idReadMask, 0x1F);
  bus.Run(Cmd(kOpWrite, 0, 0x46, 0x15));

  const DeviceEntry& dev = bus.tables->devices[5];
  EXPECT_EQ(dev.present, 1u);
  EXPECT_EQ(dev.version, 3);
  EXPECT_EQ(dev.manufacturerId, 0x025Du);
  EXPECT_EQ(dev.partId, 0x0711u);
  EXPECT_EQ(dev.idReadMask, 128);
  EXPECT_EQ(dev.inGroup1, 1);
  EXPECT_EQ(dev.inGroup2, 0);
  EXPECT_STREQ(dev.name, "Codec X");
  EXPECT_EQ(bus.tables->group1Members[5], 1);
  EXPECT_EQ(bus.tables->devices[0].idReadMask, 0);  // work entry cleared
  EXPECT_EQ(bus.tables->EnumeratedMask(), 1u << 5);

  // Presets in both banks of the described ports 1 and 3.
  const RegisterImage& p1 = bus.tables->Port(5, 1);
  EXPECT_EQ(p1.bytes[8], 0x03);
  EXPECT_EQ(p1.bytes[9], 0x03);
  EXPECT_EQ(p1.bytes[20], 0x1F);
  EXPECT_EQ(p1.bytes[21], 0x1F);
  EXPECT_EQ(bus.tables->Port(5, 3).bytes[24], 0x18);
  EXPECT_EQ(bus.tables->Port(5, 0).bytes[8], 0);
  const std::vector<std::pair<int, int>> presetRecords = {{5, 1}, {5, 3}};
  std::vector<std::pair<int, int>> ports;
  for (auto& r : bus.sink.records) {
    if (r.second >= 0) ports.push_back(r);
  }
  EXPECT_EQ(ports, presetRecords);

  // Enumeration needs the first five ID registers and a number 1..11.
  bus.Run(Cmd(kOpRead, 0, 0x50, 0x40));
  bus.Run(Cmd(kOpWrite, 0, 0x46, 0x06));
  EXPECT_EQ(bus.tables->devices[6].present, 0u);
  for (int k = 1; k < 5; ++k) bus.Run(Cmd(kOpRead, 0, 0x50 + k, 0));
  bus.Run(Cmd(kOpWrite, 0, 0x46, 0x0C));
  EXPECT_EQ(bus.tables->devices[0].idReadMask, 0x1F);

  // Group 1 addressing: device 2 joins by its own SCP_DevNumber.
  bus.Run(Cmd(kOpWrite, 2, 0x46, 0x12));
  EXPECT_EQ(bus.tables->group1Members[2], 1);
  bus.Run(Cmd(kOpWrite, 12, 0x48, 0x77));
  EXPECT_EQ(bus.tracker.accessBits, kAccessGroup1);
  EXPECT_EQ(bus.tracker.accessDeviceMask, (1u << 2) | (1u << 5));
  EXPECT_EQ(bus.tables->Scp(2).bytes[10], 0x77);
  EXPECT_EQ(bus.tables->Scp(5).bytes[10], 0x77);
  EXPECT_EQ(bus.tables->Scp(4).bytes[10], 0);

  // Device 14 has no image.
  bus.Run(Cmd(kOpWrite, 14, 0x48, 0x01));
  EXPECT_EQ(bus.tracker.accessBits, 1u << 14);
  EXPECT_TRUE(bus.sink.records.empty());
}

}  // namespace
}  // namespace nelvo

namespace nelvo {
namespace {

TEST(BusState, MessagePlaceholdersReadTheImages) {
  auto tables = std::make_unique<BusTables>();
  BusStateTracker tracker(*tables);
  tracker.TrackAccess(Cmd(kOpWrite, 1, 0x40, 0x2A), 1, 2, 0, 0);
  EXPECT_EQ(ExpandDebugMessageName("Gain %x@(D=1,R=0x40,A=L) set", ImageView(*tables)), "Gain  0x2a (Write)  set");
}

}  // namespace
}  // namespace nelvo
