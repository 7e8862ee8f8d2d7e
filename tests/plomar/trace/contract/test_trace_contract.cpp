// A trace recorded by the analyzer on its simulated unit, analysed by the
// script builder: the devices, registers, pages and streams found are the ones
// the traffic played. The analyzer is driven only through the automation
// library, loaded by name as a client would.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/files.h"
#include "platform/services.h"
#include "platform/text.h"
#include "plomar/generation/bra_file.h"
#include "plomar/model/module1.h"
#include "plomar/trace/bra_blocks.h"
#include "plomar/trace/slaves_list.h"
#include "plomar/trace/register_page.h"
#include "plomar/trace/trace_model.h"
#include "tests/plomar/generation/bra_fixture.h"
#include "tests/plomar/trace/ktr_fixture.h"
#include "tests/plomar/trace/contract/record_traffic.h"
#include "tests/support/ardix_client.h"
#include "tests/support/temp_base.h"

namespace plomar {
namespace {

using qvo::test::Until;

// The control words of the traffic file, frame by frame.
struct Word {
  uint8_t code;  // 0 PING, 2 READ, 3 WRITE
  uint32_t device;
  uint32_t reg;
  uint32_t data;
};
constexpr uint8_t P = 0, R = 2, W = 3;
const Word kTraffic[] = {
    {P, 0, 0, 0},          {P, 0, 0, 0},          {P, 0, 0, 0},  // status, PREQ, status
    {R, 0, 0x50, 0x01},    {R, 0, 0x51, 0x23},    {R, 0, 0x52, 0x45},    {R, 0, 0x53, 0x67},
    {R, 0, 0x54, 0x89},    {R, 0, 0x55, 0xAB},    {W, 0, 0x46, 0x11},  // device 1, group 1
    {R, 0, 0x50, 0x02},    {R, 0, 0x51, 0x13},    {R, 0, 0x52, 0x57},    {R, 0, 0x53, 0x9B},
    {R, 0, 0x54, 0xDF},    {R, 0, 0x55, 0x10},    {W, 0, 0x46, 0x22},  // device 2, group 2
    {P, 0, 0, 0},          {P, 0, 0, 0},                               // PREQ, status
    {W, 15, 0x60, 0x01},                                               // 19: bank 0, 48 x 4
    {W, 1, 0x48, 0x01},    {W, 1, 0x49, 0x02},                         // page 0x0102
    {W, 1, 0x8123, 0x5A},  {R, 1, 0x8123, 0x5A},                       // paged
    {W, 1, 0x0203, 0x07},  {W, 1, 0x0222, 0xFF},  {W, 1, 0x0223, 0x02}, {W, 1, 0x0226, 0x11},  // port 2
    {W, 2, 0x0003, 0x2F},  {W, 2, 0x0022, 0x5F},  {W, 2, 0x0026, 0x23},                        // port 0
    {W, 1, 0x0220, 0x01},  {P, 0, 0, 0},                               // 31: port 2 on; PRBS from 32
    {W, 2, 0x0020, 0x01},  {P, 0, 0, 0},                               // 33: port 0 on; BRA from 34
    {P, 1, 0, 0},                                                      // 35: SSP
    {W, 1, 0x0062, 0x33},                                              // 36: NAKed
    {R, 2, 0x0020, 0x01},  {P, 0, 0, 0},          {P, 1, 0, 0},          {P, 0, 0, 0},  // SSP at 39
    {W, 1, 0x8124, 0x66},  {P, 0, 0, 0},          {P, 1, 0, 0},                         // SSP at 43
    {P, 0, 0, 0},          {P, 0, 0, 0},          {P, 0, 0, 0},          {P, 0, 0, 0},
};
constexpr size_t kFrames = sizeof(kTraffic) / sizeof(kTraffic[0]);
constexpr uint32_t kPage = 0x0102;

// The .bra file of the traffic's data-port-0 stream A0 (48 x 4 frames,
// columns 2 and 3, 48-bit samples every 96 slots): one bulk write to device 2.
// The blocks of the file go to `blocks`.
void WriteBraFile(const std::filesystem::path& file, BRABlockList& blocks) {
  test::SetUpBraStream(96, 1, 2, 3, 48);
  BRA write;
  write.Cmd = "WRITE";
  write.NB = 6;
  write.SID = 2;
  write.BytesPerBlock = -1;
  write.iStartAddress = 0x2040;
  write.RegValue = {0xA5, 0x5A, 0xFF, 0x00, 0x81, 0x7E};
  Module1::BRAPacket = {write};
  ASSERT_EQ(Module1::BuildBRABlocks("A0", 2), 0);
  ASSERT_TRUE(Module1::PrepareSlotMap("A0"));
  ASSERT_EQ(Module1::SaveBRAFile(file), 0);
  blocks = Module1::BRABlocks;
  Module1::ResetGlobals();
}

class TraceContract : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ardix_.ok()) << ::dlerror();
    ASSERT_TRUE(nelvo_.Start(NELVO_PROGRAM));
  }
  void StopProgram() { nelvo_.Stop(); }

  qvo::test::TempBase base_;
  qvo::test::ArdixClient ardix_{ARDIX_LIBRARY};
  qvo::test::NelvoProcess nelvo_;
};

TEST_F(TraceContract, AnalysisOfARecordingFindsTheBusStateItsTrafficPlayed) {
  // The traffic and its .bra file in the fresh base folder, where the
  // traffic's "C:\Qvo\ZiravOvor\" path leads.
  const std::filesystem::path xml = base_.path() / "bus_state.xml";
  std::filesystem::copy_file(std::filesystem::path(QVO_TEST_DATA) / "plomar_trace" / "bus_state_traffic.xml", xml);
  BRABlockList braBlocks;
  WriteBraFile(base_.path() / "bus_state-A0.bra", braBlocks);
  if (HasFatalFailure()) return;

  const std::filesystem::path saved = base_.path() / "bus_state";
  // 48 frames take well under a millisecond.
  test::RecordTraffic(ardix_, nelvo_, xml, saved);
  if (HasFatalFailure()) return;
  const std::filesystem::path csv = base_.path() / "messages.csv";
  ASSERT_EQ(Until([&] { return ardix_.export_msg(0, 0, 0, 1, 0xFFFF, 7, csv.string().c_str()); }, 0), 0);
  StopProgram();

  // The analyzer's own count of the messages: one row per message.
  std::vector<std::string> lines;
  ASSERT_TRUE(platform::ReadLines(csv, lines));
  int64_t pingRows = 0, readRows = 0, writeRows = 0;
  for (const std::string& line : lines) {
    pingRows += line.rfind("Ping, ", 0) == 0;
    readRows += line.rfind("Read,", 0) == 0;
    writeRows += line.rfind("Write,", 0) == 0;
  }

  // The script builder's loader and analysis, parity recomputed.
  test::MessageLog messages;
  TraceModel model;
  model.Open();
  ASSERT_EQ(model.FileLoadKtrRev2(base_.path() / "bus_state.ktr"), 0);
  ASSERT_EQ(model.Frames.size(), kFrames);
  model.flgCheckParity = 1;
  model.flgCheckDynSync = 1;
  model.ComputeParity();
  model.AnalyzeCmd();
  model.AnalyzeSSP();
  EXPECT_TRUE(messages.Texts().empty());

  // The control words in the traffic's order.
  for (size_t i = 0; i < kFrames; ++i) {
    const FrameContent& f = model.Frames[i];
    ASSERT_TRUE(f.Command.has_value()) << i;
    const CmdEvent& c = *f.Command;
    const Word& w = kTraffic[i];
    EXPECT_EQ(c.Code, w.code) << "frame " << i;
    EXPECT_EQ(c.ParameterData[0], w.device) << "frame " << i;  // the SSP flag of a PING
    if (w.code != P) {
      EXPECT_EQ(c.ParameterData[1], w.reg) << "frame " << i;
      EXPECT_EQ(c.ParameterData[2], w.data) << "frame " << i;
    }
    EXPECT_EQ(f.Columns, i < 20 ? 2 : 4) << "frame " << i;
  }

  // Counts, the same as the analyzer's; the frames are free of faults.
  EXPECT_EQ(model.iNbrOfPing, pingRows);
  EXPECT_EQ(model.iNbrOfRead, readRows);
  EXPECT_EQ(model.iNbrOfWrite, writeRows);
  EXPECT_EQ(model.iNbrOfPing + model.iNbrOfRead + model.iNbrOfWrite, static_cast<int64_t>(kFrames));
  EXPECT_EQ(model.iNbrOfParityError, 0);
  EXPECT_EQ(model.iNbrOfStaticSyncError, 0);
  EXPECT_EQ(model.iNbrOfDynSyncError, 0);
  EXPECT_EQ(model.iNbrOfProtocolError, 0);
  EXPECT_EQ(model.iNbrOfSSPError, 0);
  EXPECT_EQ(model.iNbrOfSSP, 4);  // three PINGs and the bank switch
  EXPECT_EQ(model.iNbrOfWriteNak, 1);
  EXPECT_EQ(model.iNbrOfPREQ, 2);
  EXPECT_EQ(model.iPREQdelay, (std::vector<uint32_t>{0, 0}));  // each PREQ rides on a PING
  EXPECT_EQ(model.iNbrOfSlaveAlert[2], 5);
  EXPECT_EQ(model.iNbrOfSlaveAlert[1], 0);
  EXPECT_EQ(model.iNbrOfBank0Select, 1);
  EXPECT_EQ(model.iNbrOfPageChange, 1);
  EXPECT_TRUE(model.strError.empty());

  // Two enumerated devices with the traffic's IDs and groups.
  std::set<uint8_t> numbered;
  for (const Device& d : model.CapturedDevices) {
    if (d.Address >= 1 && d.Address <= 11) numbered.insert(d.Address);
  }
  ASSERT_EQ(numbered, (std::set<uint8_t>{1, 2}));
  Device& d1 = model.CapturedDevices.at(static_cast<size_t>(model.GetSlaveID(1)));
  Device& d2 = model.CapturedDevices.at(static_cast<size_t>(model.GetSlaveID(2)));
  EXPECT_EQ((std::vector<int>{d1.SCP_DevID_0, d1.SCP_DevID_1, d1.SCP_DevID_2, d1.SCP_DevID_3, d1.SCP_DevID_4,
                              d1.SCP_DevID_5}),
            (std::vector<int>{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}));
  EXPECT_EQ((std::vector<int>{d2.SCP_DevID_0, d2.SCP_DevID_1, d2.SCP_DevID_2, d2.SCP_DevID_3, d2.SCP_DevID_4,
                              d2.SCP_DevID_5}),
            (std::vector<int>{0x02, 0x13, 0x57, 0x9B, 0xDF, 0x10}));
  EXPECT_EQ(d1.Group, 1);
  EXPECT_EQ(d2.Group, 2);

  // The Slaves page: a block for each device, each a member of its group.
  LoadManID(model, "2345;Marrowick Instruments\r\n");
  std::vector<SlaveRow> slaves;
  AppendSlaveRows(model, slaves);
  std::vector<std::string> slaveTexts;
  for (const SlaveRow& r : slaves) {
    if (r.LabelBold || r.Label.rfind("Slave ", 0) == 0) slaveTexts.push_back(r.Label + "|" + r.Value);
  }
  EXPECT_EQ(slaveTexts, (std::vector<std::string>{"Slave 1|Ea=0x0123456789AB", "Slave 2|Ea=0x0213579BDF10",
                                                  "Group 1 Slaves|", "Slave 1|(Ea=0x0123456789AB)", "Group 2 Slaves|",
                                                  "Slave 2|(Ea=0x0213579BDF10)"}));
  ASSERT_EQ(slaves.size(), 2U * 8 + 3 + 3);
  EXPECT_EQ(slaves[1].Value, "0x2345 (Marrowick Instruments)");
  EXPECT_EQ(slaves[9].Value, "0x1357 (?\?\?)");
  EXPECT_EQ(slaves[13].Value, "0x10 (Reserved)");

  // Device 1's register histories and page.
  EXPECT_EQ(d1.Page, kPage);
  struct History {
    uint32_t address;
    std::vector<uint8_t> writes;
    std::vector<uint32_t> writeFrames;
    std::vector<uint8_t> reads;
    std::vector<uint32_t> readFrames;
  };
  const History histories[] = {
      {0x46, {0x11}, {9}, {}, {}},
      {0x50, {}, {}, {0x01}, {3}},
      {0x55, {}, {}, {0xAB}, {8}},
      {0x60, {0x01}, {19}, {}, {}},  // the broadcast's copy
      {0x48, {0x01}, {20}, {}, {}},
      {0x49, {0x02}, {21}, {}, {}},
      {kPage * 0x8000 + 0x0123, {0x5A}, {22}, {0x5A}, {23}},
      {kPage * 0x8000 + 0x0124, {0x66}, {41}, {}, {}},
      {0x62, {0x33}, {36}, {}, {}},  // NAKed, recorded all the same
      {0x0220, {0x01}, {31}, {}, {}},
  };
  for (const History& h : histories) {
    const KTRRegister* found = nullptr;
    for (const KTRRegister& r : d1.CapturedRegisters) {
      if (r.Address == h.address && found == nullptr) found = &r;
    }
    ASSERT_NE(found, nullptr) << std::hex << h.address;
    EXPECT_EQ(found->CWWriteValue, h.writes) << std::hex << h.address;
    EXPECT_EQ(found->CWWriteFrame, h.writeFrames) << std::hex << h.address;
    EXPECT_EQ(found->CWReadValue, h.reads) << std::hex << h.address;
    EXPECT_EQ(found->CWReadFrame, h.readFrames) << std::hex << h.address;
  }
  for (const KTRRegister& r : d1.CapturedRegisters) EXPECT_NE(r.Address, 0x8123u) << "an unpaged copy";

  // Device 1's register list up to the last frame shows the last values the
  // traffic wrote and read; a bound before the paged write leaves it empty.
  const auto rowsUpTo = [&](uint32_t bound) {
    std::map<std::string, RegisterRowTexts> rows;
    for (size_t i = 0; i < d1.CapturedRegisters.size(); ++i) {
      const RegisterRowTexts row = RegisterRow(d1.CapturedRegisters[i], i, bound);
      rows.emplace(row[1], row);
    }
    return rows;
  };
  auto rows = rowsUpTo(static_cast<uint32_t>(model.Frames.LastIndex()));
  const std::string paged = RegisterAddressText(kPage * 0x8000 + 0x0123);
  EXPECT_EQ(paged, "0x810123");
  for (const auto& [address, write, read] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"0x0046", "0x11", ""}, {"0x0050", "", "0x01"}, {"0x0055", "", "0xAB"}, {"0x0060", "0x01", ""},
           {"0x0048", "0x01", ""}, {"0x0049", "0x02", ""}, {paged, "0x5A", "0x5A"}, {"0x810124", "0x66", ""},
           {"0x0062", "0x33", ""}, {"0x0220", "0x01", ""}}) {
    ASSERT_TRUE(rows.count(address)) << address;
    EXPECT_EQ(rows[address][2], write) << address;
    EXPECT_EQ(rows[address][3], read) << address;
  }
  rows = rowsUpTo(21);
  EXPECT_EQ(rows[paged][2], "");
  EXPECT_EQ(rows["0x0049"][2], "0x02");

  // One stream on port 2 of device 1, from the frame after its enabling
  // write to the end of the trace, and the data-port-0 stream of device 2.
  ASSERT_EQ(d1.Ports.size(), 1u);
  const DataPort& port2 = d1.Ports[0];
  EXPECT_EQ(port2.Number, 2);
  ASSERT_EQ(port2.Streams.size(), 1u);
  EXPECT_EQ(port2.Streams[0].iStartFrame, 32u);
  EXPECT_EQ(port2.Streams[0].iEndFrame, kFrames);
  EXPECT_EQ(port2.Streams[0].iNbrOfFrames, 4);
  EXPECT_EQ(port2.Streams[0].iSampleLength, 8);
  EXPECT_EQ(port2.Streams[0].iSampleInterval, 768);
  ASSERT_EQ(d2.Ports.size(), 1u);
  EXPECT_EQ(d2.Ports[0].Number, 0);
  ASSERT_EQ(d2.Ports[0].Streams.size(), 1u);
  EXPECT_EQ(d2.Ports[0].Streams[0].iStartFrame, 34u);
  EXPECT_EQ(d2.Ports[0].Streams[0].iSampleLength, 48);

  // The data-port-0 stream cut into blocks gives the file's active blocks,
  // in order, with their headers, data and valid CRCs.
  const int8_t slave2 = model.GetSlaveID(2);
  ASSERT_TRUE(CutBRAStream(model, slave2, 0, 0));
  const Stream& dp0 = d2.Ports[0].Streams[0];
  EXPECT_EQ(dp0.BRABlocks.size(), dp0.iEndFrame - dp0.iStartFrame);
  std::vector<BRABlockView> cut;
  std::vector<BRABlockView> filed;
  for (const BRABlockView b : dp0.BRABlocks) {
    if ((b.Header[0] & 0xC0) != 0) cut.push_back(b);
  }
  for (const BRABlockView b : braBlocks) {
    if ((b.Header[0] & 0xC0) != 0) filed.push_back(b);
  }
  ASSERT_FALSE(filed.empty());
  ASSERT_EQ(cut.size(), filed.size());
  for (size_t i = 0; i < cut.size(); ++i) {
    EXPECT_EQ(std::vector<uint8_t>(cut[i].Header.begin(), cut[i].Header.end()),
              std::vector<uint8_t>(filed[i].Header.begin(), filed[i].Header.end())) << i;
    EXPECT_EQ(std::vector<uint8_t>(cut[i].DataBytes.begin(), cut[i].DataBytes.end()),
              std::vector<uint8_t>(filed[i].DataBytes.begin(), filed[i].DataBytes.end())) << i;
    EXPECT_EQ(cut[i].HeaderCRC, Module1::GetCRC(cut[i].Header)) << i;
    EXPECT_EQ(cut[i].DataCRC, Module1::GetCRC(cut[i].DataBytes)) << i;
  }
}

}  // namespace
}  // namespace plomar
