#include "nelvo/backend/decode/bin2message.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nelvo/backend/core/background_writer.h"
#include "nelvo/backend/decode/register_history.h"
#include "platform/base.h"
#include "platform/text.h"
#include "tests/nelvo/backend/decode/test_decoder_support.h"
#include "tests/support/small_fs.h"
#include "tests/support/temp_base.h"
#include "tests/support/wait.h"

namespace nelvo {
namespace {

using test::Access;
using test::Ping;
using test::ReadIndex;
using test::TraceBuilder;

constexpr uint32_t kFramePeriod = 20833;

struct Decode {
  qvo::test::TempBase base;
  std::filesystem::path tmp = platform::Folder("tmp");
  std::filesystem::path trace = tmp / "hand.ktr";
  std::unique_ptr<Bin2Message> decoder = std::make_unique<Bin2Message>();
  std::atomic<int> percent{0}, detail{0};
  std::atomic<bool> abort{false};
  Decode() {
    decoder->SetControl({&percent, &detail, &abort});
    // The device table outlives a decode; each test starts from an empty one.
    for (auto& device : g_busTables.devices) device = DeviceEntry{};
  }
  std::vector<IndexRecord> Index(const char* name = "sf.idx") { return ReadIndex(tmp / name); }
  std::vector<std::string> SearchTexts() {
    std::vector<std::string> texts;
    auto bytes = platform::ReadFile(tmp / "search.txt");
    for (const std::string& line : platform::SplitLines(bytes.value_or(""))) {
      if (!line.empty()) texts.push_back(line.substr(line.find(';', 16) + 1));
    }
    return texts;
  }
};

// Pings, an enumeration, a port write, a bank switch, an SSP, a clock stop and
// restart, a trigger, a reset, a NAK and a parity error, then the end record.
void WriteHandTrace(const std::filesystem::path& path) {
  TraceBuilder t(path);
  t.Frame(Ping({1}));                                   // 1: device 0 attached
  const uint8_t id[5] = {0x10, 0x02, 0x5D, 0x07, 0x11};
  for (int k = 0; k < 5; ++k) t.Frame(Access(kOpRead, 0, 0x50 + k, id[k]));  // 2..6
  t.Frame(Access(kOpWrite, 0, 0x46, 0x15));             // 7: number 5, group 1
  t.Frame(Access(kOpWrite, 5, 0x0120, 0x03));           // 8: port 1 channel enable
  t.Frame(Access(kOpWrite, 5, 0x60, 0x00));             // 9: bank 0 select
  t.Frame(Ping({1}, true));                             // 10: SSP
  t.Frame(Access(kOpWrite, 5, 0x44, 0x02));             // 11: clock stop request
  t.Frame(Ping({1}));                                   // 12: clock stops
  t.Frame(Ping({1}));                                   // 13: clock restarts
  t.Event(kKindTrigger, 1);
  t.Event(kKindIdle);
  t.Frame(Access(kOpWrite, 3, 0x10, 0x99, false, true));  // 14: NAK
  t.Frame(Ping({1}), {}, kTraceFlagParity);              // 15: parity error
  t.End();
  t.Close();
}

TEST(Decoder, HandBuiltTraceIndexRecords) {
  Decode d;
  WriteHandTrace(d.trace);
  ASSERT_EQ(d.decoder->ParseRec(d.trace), 0);
  const auto sf = d.Index();
  ASSERT_EQ(sf.size(), 20u);

  // Types in order: 11 frames, clock stop, restart + frame, trigger, reset,
  // two frames, the trace's end record and the final one.
  const std::vector<int> types = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 34, 35, 2, 33, 6, 2, 2, 17, 17};
  const std::vector<uint32_t> numbers = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 13, 14, 14, 14, 15, 16, 0};
  for (size_t i = 0; i < sf.size(); ++i) {
    EXPECT_EQ(sf[i].type, types[i]) << i;
    EXPECT_EQ(sf[i].frameNumber, numbers[i]) << i;
  }

  // Frame 1: a ping whose status change attaches device 0.
  const IndexRecord& r1 = sf[0];
  EXPECT_EQ(r1.traceOffset, 0u);
  EXPECT_EQ(r1.columns, 2u);
  EXPECT_EQ(r1.rows, 48u);
  EXPECT_EQ(r1.shapeColumns, 2);
  EXPECT_EQ(r1.shapeRows, 48u);
  EXPECT_EQ(r1.messageFlags, kMsgPing | kMsgAck | kMsgSlaveStatusChanged | kMsgEnumeration);
  EXPECT_EQ(r1.accessBits, 0u);
  EXPECT_EQ(r1.historyIndex, 0u);  // the reset's one snapshot
  EXPECT_EQ(r1.busClock, 0u);
  const DecodedControlWord ping = Ping({1});
  EXPECT_EQ(std::vector<uint8_t>(r1.controlBytes, r1.controlBytes + 6), std::vector<uint8_t>(ping.raw, ping.raw + 6));

  // Frame 2: first ID read; 136 bytes of head and payload further on.
  const IndexRecord& r2 = sf[1];
  EXPECT_EQ(r2.traceOffset, 40u + 96u);
  EXPECT_EQ(r2.messageFlags, kMsgRead | kMsgAck | kMsgLowRegister | kMsgScpRegister | kMsgEnumeration);
  EXPECT_EQ(r2.accessBits, 1u);
  EXPECT_EQ(r2.accessDeviceMask, 1u);
  EXPECT_EQ(r2.historyIndex, 0u);
  EXPECT_EQ(r2.timeLow, kFramePeriod);
  EXPECT_EQ(r2.busClock, 2340u);
  EXPECT_EQ(r2.slotCounters[0], 96u);
  EXPECT_EQ(sf[2].historyIndex, 1u);  // the read recorded device 0's image

  // Frame 7 numbers the device: its own record already shows it.
  EXPECT_EQ(sf[5].enumeratedMask, 0u);
  EXPECT_EQ(sf[6].enumeratedMask, 1u << 5);
  EXPECT_EQ(g_busTables.devices[5].manufacturerId, 0x025Du);
  EXPECT_EQ(g_busTables.devices[5].partId, 0x0711u);
  EXPECT_EQ(g_busTables.group1Members[5], 1);
  // Frame 8: port 1 register of device 5.
  EXPECT_EQ(sf[7].accessBits, (1u << 5) | AccessPortBit(1));
  EXPECT_EQ(sf[7].messageFlags, kMsgWrite | kMsgAck | kMsgLowRegister | kMsgPortRegister);
  // Frame 9: bank select, a stream synchronisation point.
  EXPECT_EQ(sf[8].messageFlags,
            kMsgWrite | kMsgAck | kMsgLowRegister | kMsgScpRegister | kMsgBankSwitch | kMsgStreamSync);
  EXPECT_EQ(sf[8].slotCounters[5], 8u * 96);
  EXPECT_EQ(sf[9].slotCounters[5], 0u);
  EXPECT_EQ(sf[9].slotCounters[4], 9u * 96);
  // Frame 10: SSP; frame 11 is the first message after it.
  EXPECT_EQ(sf[9].messageFlags & kMsgStreamSync, kMsgStreamSync);
  EXPECT_EQ(sf[10].messageFlags & kMsgAfterSsp, kMsgAfterSsp);
  EXPECT_EQ(sf[10].slotCounters[4], 0u);
  // Clock stop and restart records carry their frame.
  EXPECT_EQ(sf[11].traceOffset, 11u * 136);
  EXPECT_EQ(sf[12].traceOffset, sf[13].traceOffset);
  // Trigger and reset: event records with the record's own time.
  EXPECT_EQ(sf[14].columns, 1u);
  EXPECT_EQ(sf[14].timeLow, 13u * kFramePeriod);
  EXPECT_EQ(sf[14].traceOffset, 13u * 136);
  EXPECT_EQ(sf[15].traceOffset, 13u * 136 + 40);
  EXPECT_EQ(sf[15].controlBytes[0], 0);
  // NAK: not tracked, no error flag.
  EXPECT_EQ(sf[16].messageFlags, kMsgWrite | kMsgNoAck | kMsgNak);
  EXPECT_EQ(sf[16].accessBits, 0u);
  // Parity error.
  EXPECT_EQ(sf[17].captureFlags, kTraceFlagParity);
  EXPECT_EQ(sf[17].messageFlags & kMsgError, kMsgError);
  // Final record: current time only.
  EXPECT_EQ(sf[19].timeHigh * 1000000u + sf[19].timeLow, 14u * kFramePeriod);

  // Routing.
  EXPECT_EQ(d.Index("errors.idx").size(), 1u);
  EXPECT_EQ(d.Index("ssp.idx").size(), 2u + 4u);  // bank switch, SSP + trigger, reset, two ends
  EXPECT_EQ(d.Index("enum.idx").size(), 1u + 5u + 1u + 2u);
  EXPECT_EQ(d.Index("sf_noping.bin").size(), sf.size() - 3u);  // plain pings 10, 13 and 15
  EXPECT_EQ(TraceEndTime.Load().ms * 1000000u + TraceEndTime.Load().ns, 14u * kFramePeriod);
}

TEST(Decoder, HandBuiltTraceSearchLinesAndStatistics) {
  Decode d;
  WriteHandTrace(d.trace);
  TraceStartTime.Store(77, 0);
  ASSERT_EQ(d.decoder->ParseRec(d.trace), 0);
  const auto texts = d.SearchTexts();
  const std::vector<std::string> expected = {
      "slavestatus=changed,da=0,da=0x0",
      "read,da=0,da=0x0,ra=80,ra=0x0050,data=16,data=0x10,ack=1,nak=0",
      "read,da=0,da=0x0,ra=81,ra=0x0051,data=2,data=0x02,ack=1,nak=0",
      "read,da=0,da=0x0,ra=82,ra=0x0052,data=93,data=0x5d,ack=1,nak=0",
      "read,da=0,da=0x0,ra=83,ra=0x0053,data=7,data=0x07,ack=1,nak=0",
      "read,da=0,da=0x0,ra=84,ra=0x0054,data=17,data=0x11,ack=1,nak=0",
      "write,da=0,da=0x0,ra=70,ra=0x0046,data=21,data=0x15,ack=1,nak=0",
      "write,da=5,da=0x5,ra=288,ra=0x0120,data=3,data=0x03,ack=1,nak=0",
      "write,da=5,da=0x5,ra=96,ra=0x0060,data=0,data=0x00,ack=1,nak=0",
      "bank ssp",
      "ssp",
      "write,da=5,da=0x5,ra=68,ra=0x0044,data=2,data=0x02,ack=1,nak=0",
      "clock,clock stop",
      "clock,clock restart start",
      "trigger",
      "reset,bus_reset",
      "reset",
      "write,da=3,da=0x3,ra=16,ra=0x0010,data=153,data=0x99,ack=0,nak=1",
      "error nak",
      "error parity",
  };
  EXPECT_EQ(texts, expected);
  // Search lines point at their message's record in sf.idx.
  auto bytes = platform::ReadFile(d.tmp / "search.txt").value();
  EXPECT_EQ(platform::SplitLines(bytes)[0], "00000000-000000;00000000;slavestatus=changed,da=0,da=0x0");
  // The clock-stop line points at record 11 (11 x 136 bytes into sf.idx).
  EXPECT_NE(bytes.find(";00001496;clock,clock stop\r\n"), std::string::npos);

  const DecoderStatistics& s = g_decoderStats;
  EXPECT_EQ(s.frameCount.load(), 15);
  EXPECT_EQ(s.pingCount.load(), 5);
  EXPECT_EQ(s.readCount[0].load(), 5);
  EXPECT_EQ(s.writeCount[0].load(), 1);
  EXPECT_EQ(s.writeCount[5].load(), 3);
  EXPECT_EQ(s.writeCount[3].load(), 1);
  EXPECT_EQ(s.ackCount[5].load(), 3);
  EXPECT_EQ(s.nakCount[3].load(), 1);
  EXPECT_EQ(s.ackCount[15].load(), 5);
  EXPECT_EQ(s.bankSwitchCount.load(), 1);
  EXPECT_EQ(s.invalidOpcodeCount.load(), 0);
  EXPECT_EQ(s.triggerTime[0].load(), 13u * kFramePeriod);
  EXPECT_EQ(s.slicesValid.load(), 1);
  // The trace's first record is at 0; a previous trace's start is forgotten.
  EXPECT_EQ(TraceStartTime.Load().ms, 0u);
  EXPECT_EQ(TraceStartTime.Load().ns, 0u);
  EXPECT_EQ(s.parityErrorCount.load(), 1);
  EXPECT_EQ(s.lostStaticSyncCount.load(), 0);
  EXPECT_EQ(s.lostDynamicSyncCount.load(), 0);
  EXPECT_EQ(s.newBoundaryCount.load(), 0);
  // Register blocks touched: every access counts, the NAKed one too.
  uint32_t touched[16][16] = {};
  touched[0][0] = 6;
  touched[5][0] = 2;
  touched[5][1] = 1;
  touched[3][0] = 1;
  for (int dev = 0; dev < 16; ++dev) {
    for (int block = 0; block < 16; ++block) {
      EXPECT_EQ(s.registerTouch[dev][block].load(), touched[dev][block]) << dev << "," << block;
    }
  }
  for (int port = 0; port < 180; ++port) EXPECT_EQ(s.portActive[port].load(), port == 5 * 15 + 1 ? 1 : 0) << port;

  // Slices: width (end - first + 1) / 128 = 2278 ns.
  const uint64_t width = (14u * kFramePeriod + 1) / 128;
  double frames = 0, commands = 0;
  for (int i = 0; i < kTimeSlices; ++i) {
    frames += s.sliceFrames[i].load();
    commands += s.sliceCommands[i].load();
  }
  EXPECT_EQ(frames, 15);
  EXPECT_EQ(commands, 10);
  EXPECT_EQ(s.sliceFrames[0].load(), 1);
  EXPECT_EQ(s.sliceFrames[127].load(), 1);
  const int stopSlice = static_cast<int>(11u * kFramePeriod / width);
  const int restartSlice = static_cast<int>(12u * kFramePeriod / width);
  EXPECT_EQ(s.sliceClockMarks[stopSlice].load(), 1);
  EXPECT_EQ(s.sliceClockMarks[restartSlice].load(), 2);
  EXPECT_EQ(s.sliceResets[static_cast<int>(13u * kFramePeriod / width)].load(), 1);
  EXPECT_EQ(s.sliceParityErrors[127].load(), 1);
  EXPECT_EQ(s.sliceNaks[static_cast<int>(13u * kFramePeriod / width)].load(), 1);
}

TEST(Decoder, SyncTotalsAndRegisterTouchStartAgainWithEachDecode) {
  Decode d;
  WriteHandTrace(d.trace);
  ASSERT_EQ(d.decoder->ParseRec(d.trace), 0);
  ASSERT_EQ(g_decoderStats.portActive[5 * 15 + 1].load(), 1);
  {
    TraceBuilder t(d.trace);
    t.Frame(Ping(), {}, kTraceFlagStaticSyncLost);
    t.Frame(Ping(), {}, kTraceFlagDynamicSyncLost);
    DecodedControlWord badSync = Ping();
    badSync.staticSync = 0x00;
    ControlWord::Encode(badSync);
    t.Frame(badSync);
    t.Frame(Access(kOpWrite, 2, 0x1234, 0x01));  // block 0x12: beyond the table
    t.End();
    t.Close();
  }
  ASSERT_EQ(d.decoder->ParseRec(d.trace), 0);
  const DecoderStatistics& s = g_decoderStats;
  EXPECT_EQ(s.lostStaticSyncCount.load(), 2);
  EXPECT_EQ(s.lostDynamicSyncCount.load(), 1);
  EXPECT_EQ(s.parityErrorCount.load(), 0);
  EXPECT_EQ(s.writeCount[2].load(), 1);
  uint64_t touches = 0;
  for (const auto& row : s.registerTouch) {
    for (const auto& count : row) touches += count.load();
  }
  EXPECT_EQ(touches, 0u);
  int active = 0;
  for (const auto& flag : s.portActive) active += flag.load();
  EXPECT_EQ(active, 0);
}

// Accesses and pings without ACK or NAK: each counted once in its device's
// entry and once in the total, which starts again with each decode.
TEST(Decoder, NoResponseTotalCountsEveryUnansweredFrameOnce) {
  Decode d;
  auto write = [&](int unanswered) {
    TraceBuilder t(d.trace);
    DecodedControlWord silentPing = Ping();
    silentPing.ack = 0;
    ControlWord::Encode(silentPing);
    for (int i = 0; i < unanswered; ++i) {
      t.Frame(Access(kOpRead, 2, 0x10, 0, false));
      t.Frame(Access(kOpWrite, 13, 0x10, 0, false));  // group 13
      t.Frame(silentPing);
    }
    t.Frame(Access(kOpWrite, 2, 0x10, 0));              // ACK
    t.Frame(Access(kOpWrite, 2, 0x10, 0, false, true));  // NAK
    t.End();
    t.Close();
  };
  write(2);
  ASSERT_EQ(d.decoder->ParseRec(d.trace), 0);
  const DecoderStatistics& s = g_decoderStats;
  EXPECT_EQ(s.noReplyTotal.load(), 6);
  EXPECT_EQ(s.noReplyCount[2].load(), 2);
  EXPECT_EQ(s.noReplyCount[13].load(), 2);
  EXPECT_EQ(s.noReplyCount[15].load(), 2);
  write(1);
  ASSERT_EQ(d.decoder->ParseRec(d.trace), 0);
  EXPECT_EQ(s.noReplyTotal.load(), 3);
}

TEST(Decoder, InitialHistoryNamesAll192ImagesInOneSnapshot) {
  Decode d;
  TraceBuilder t(d.trace);
  t.End();
  t.Close();
  ASSERT_EQ(d.decoder->ParseRec(d.trace), 0);
  EXPECT_EQ(HistoryCount.load(), 1u);
  EXPECT_EQ(platform::FileSize(d.tmp / "history.bin"), 192 * 32);
  // Only the last of the 192 snapshots the reset takes can be named.
  ASSERT_EQ(platform::FileSize(d.tmp / "history.idx"), 800);
  RegisterHistory h;
  ASSERT_TRUE(h.OpenRead(d.tmp));
  HistorySnapshot snap;
  // Device d's SCP image is record 16 d, its port p record 16 d + 1 + p.
  ASSERT_TRUE(h.ReadSnapshot(0, snap));
  for (int dev = 0; dev < 12; ++dev) {
    EXPECT_EQ(snap.words[SnapScpWord(dev)], 32u * 16 * dev);
    for (int p = 0; p < 15; ++p) EXPECT_EQ(snap.words[SnapPortWord(dev, p)], 32u * (16 * dev + 1 + p));
  }
  // The index files exist, with the end record only.
  EXPECT_EQ(d.Index().size(), 2u);
  EXPECT_EQ(d.Index()[0].historyIndex, 0u);
}

// A broadcast port write changes all 180 port images within one message.
// The history keeps one snapshot per message, and each frame record still
// reads back the images in force before its message.
TEST(Decoder, BroadcastWritesKeepOneSnapshotPerMessage) {
  Decode d;
  struct Write {
    int device;
    uint32_t reg;
    uint8_t data;
  };
  std::vector<Write> writes;
  for (int k = 0; k < 20; ++k) {
    writes.push_back({15, 0x0F20, static_cast<uint8_t>(k + 1)});
    if (k % 3 == 0) writes.push_back({2, 0x0120, static_cast<uint8_t>(0x40 + k)});
    if (k % 4 == 1) writes.push_back({15, 0x0320, static_cast<uint8_t>(0x80 + k)});  // port 3 of every device
  }
  {
    TraceBuilder t(d.trace);
    for (const Write& w : writes) t.Frame(Access(kOpWrite, w.device, w.reg, w.data));
    t.End();
    t.Close();
  }
  ASSERT_EQ(d.decoder->ParseRec(d.trace), 0);
  std::vector<IndexRecord> frames;
  for (const IndexRecord& r : d.Index()) {
    if (r.type == kIdxFrame) frames.push_back(r);
  }
  ASSERT_EQ(frames.size(), writes.size());
  EXPECT_LE(platform::FileSize(d.tmp / "history.idx"), static_cast<int64_t>((writes.size() + 1) * kSnapshotSize));

  ChannelDefinition defs[kChannelDefinitionCount];
  HistoryReader reader(defs);
  ASSERT_TRUE(reader.Open(d.tmp));
  uint8_t enable[kBusDevices][kDevicePorts] = {};  // bank 0 channel enables in force
  for (size_t m = 0; m < writes.size(); ++m) {
    SCOPED_TRACE(m);
    ASSERT_TRUE(reader.Load(frames[m].historyIndex));
    for (int dev = 0; dev < kBusDevices; ++dev) {
      for (int p = 0; p < kDevicePorts; ++p) {
        ASSERT_EQ(reader.view().ports[dev][p].bytes[8], enable[dev][p]) << dev << " " << p;
        ASSERT_EQ(reader.definition(dev * kDevicePorts + p).channelMask, enable[dev][p]);
      }
    }
    const Write& w = writes[m];
    const int port = (w.reg >> 8) & 15;
    for (int dev = 0; dev < kBusDevices; ++dev) {
      for (int p = 0; p < kDevicePorts; ++p) {
        if ((w.device == 15 || w.device == dev) && (port == 15 || port == p)) enable[dev][p] = w.data;
      }
    }
  }
  // The newest snapshot holds the state after the last write.
  ASSERT_TRUE(reader.Load(reader.count() - 1));
  EXPECT_EQ(reader.view().ports[11][14].bytes[8], 20);
}

// Device 7 enumerated with ID 0x1234 / 0x5678, then port registers written
// and a broadcast switch to bank 1, in 48 x 2 frames, and a PING last, whose
// record names the state after the switch.
void WriteDescribedPortTrace(const std::filesystem::path& path) {
  TraceBuilder t(path);
  t.Frame(Ping({1}));
  const uint8_t id[5] = {0x10, 0x12, 0x34, 0x56, 0x78};
  for (int k = 0; k < 5; ++k) t.Frame(Access(kOpRead, 0, 0x50 + k, id[k]));
  t.Frame(Access(kOpWrite, 0, 0x46, 0x07));
  t.Frame(Access(kOpWrite, 7, 0x0E20, 0x03));
  t.Frame(Access(kOpWrite, 7, 0x0322, 0x0B));
  t.Frame(Access(kOpWrite, 15, 0x70, 0x00));
  t.Frame(Ping({1}));
  t.End();
  t.Close();
}

std::string PortDescription(int port, uint8_t hctrl) {
  char text[160];
  std::string out = "    <Port ID=\"" + std::to_string(port) + "\" Type=\"0\" Name=\"P\" IconFile=\"\" >\r\n";
  const char* names[] = {"DPn_ChannelEn",   "DPn_BlockCtrl2",  "DPn_SampleCtrl1", "DPn_SampleCtrl2", "DPn_OffsetCtrl1",
                         "DPn_OffsetCtrl2", "DPn_HCtrl",       "DPn_BlockCtrl3",  "DPn_LaneCtrl"};
  for (const char* name : names) {
    std::snprintf(text, sizeof text, "        <PortReg Name=\"%s\" Implemented=\"1\" PresetValue=\"0x%02X\" />\r\n",
                  name, std::string_view(name) == "DPn_HCtrl" ? hctrl : 0);
    out += text;
  }
  return out + "    </Port>\r\n";
}

// A described port's HCtrl is its description's in both banks until the bus
// writes it; an undescribed port's bank 1 HCtrl takes the column count.
TEST(Decoder, DescribedPortsKeepTheirHCtrlPresetInBothBanks) {
  struct Case {
    bool described;
    uint8_t hctrl14[2], hctrl3[2];  // bank 0, bank 1
  };
  for (const Case& c : {Case{true, {0x5A, 0x5A}, {0x00, 0x00}}, Case{false, {0x00, 0x01}, {0x00, 0x01}}}) {
    SCOPED_TRACE(c.described);
    Decode d;
    if (c.described) {
      ASSERT_TRUE(platform::AtomicWrite(platform::Folder("libs") / "Dev_1234_5678.xml",
                                        "<Device Name=\"Described\" DeviceID=\"0x101234567800\" IconFile=\"\">\r\n" +
                                            PortDescription(3, 0x00) + PortDescription(14, 0x5A) + "</Device>\r\n"));
    }
    WriteDescribedPortTrace(d.trace);
    ASSERT_EQ(d.decoder->ParseRec(d.trace), 0);
    ASSERT_EQ(g_busTables.devices[7].present, 1u);
    const auto sf = d.Index();
    const auto last = std::find_if(sf.rbegin(), sf.rend(), [](const IndexRecord& r) { return r.type == kIdxFrame; });
    ASSERT_NE(last, sf.rend());
    HistoryReader reader;
    ASSERT_TRUE(reader.Open(d.tmp));
    ASSERT_TRUE(reader.Load(last->historyIndex));
    const RegisterImage& port14 = reader.view().ports[7][14];
    const RegisterImage& port3 = reader.view().ports[7][3];
    EXPECT_EQ(port14.bytes[kPortBankState], 5);  // bank 1 in use
    EXPECT_EQ(port14.bytes[8], 0x03);
    EXPECT_EQ(port3.bytes[12], 0x0B);
    for (int b = 0; b < 2; ++b) {
      EXPECT_EQ(port14.bytes[20 + b], c.hctrl14[b]) << "port 14 bank " << b;
      EXPECT_EQ(port3.bytes[20 + b], c.hctrl3[b]) << "port 3 bank " << b;
    }
  }
}

// The decode's last record names the newest snapshot, as the record before
// it does; what it holds besides stays as it was.
TEST(Decoder, TheFinalEndRecordNamesTheNewestSnapshot) {
  Decode d;
  {
    TraceBuilder t(d.trace);
    t.Frame(Access(kOpWrite, 2, 0x0120, 0x03));
    t.Frame(Access(kOpWrite, 2, 0x70, 0x00));
    for (int i = 0; i < 3; ++i) t.Frame(Ping());
    t.End();
    t.Close();
  }
  ASSERT_EQ(d.decoder->ParseRec(d.trace), 0);
  const auto sf = d.Index();
  ASSERT_EQ(sf.size(), 7u);
  const IndexRecord& traceEnd = sf[5];
  const IndexRecord& final = sf[6];
  ASSERT_EQ(traceEnd.type, kIdxEnd);
  ASSERT_EQ(final.type, kIdxEnd);
  EXPECT_GT(traceEnd.historyIndex, 0u);
  EXPECT_EQ(final.historyIndex, traceEnd.historyIndex);
  EXPECT_EQ(final.historyIndex, HistoryCount.load() - 1);
  EXPECT_EQ(final.frameNumber, 0u);
  EXPECT_EQ(final.bankMask, 0u);
  EXPECT_EQ(final.accessDeviceMask, 0u);
  for (uint32_t counter : final.slotCounters) EXPECT_EQ(counter, 0u);
  EXPECT_EQ(final.timeHigh * 1000000u + final.timeLow, 4u * kFramePeriod);
}

TEST(Decoder, MissingTraceGivesEmptyIndexFiles) {
  Decode d;
  EXPECT_EQ(d.decoder->ParseRec(d.tmp / "none.ktr"), -4);
  EXPECT_TRUE(platform::Exists(d.tmp / "sf.idx"));
  EXPECT_EQ(platform::FileSize(d.tmp / "sf.idx"), 0);
}

TEST(Decoder, TruncatedAndOversizedRecordsEndTheDecodeCleanly) {
  Decode d;
  {
    TraceBuilder t(d.trace);
    t.Frame(Ping());
    t.Frame(Ping());
    t.Close();
  }
  // Cut the second frame's payload short.
  std::filesystem::resize_file(d.trace, 136 + 40 + 10);
  ASSERT_EQ(d.decoder->ParseRec(d.trace), kDecodeTraceCut);
  auto sf = d.Index();
  ASSERT_EQ(sf.size(), 2u);
  EXPECT_EQ(sf[0].type, kIdxFrame);
  EXPECT_EQ(sf[1].type, kIdxEnd);
  // Without an end record every record is in slice 0.
  EXPECT_EQ(g_decoderStats.slicesValid.load(), 0);
  EXPECT_EQ(g_decoderStats.sliceFrames[0].load(), 1);

  // A frame of 17 columns is counted but gets no record.
  {
    TraceBuilder t(d.trace, 17, 48);
    t.Frame(Ping());
    t.End();
    t.Close();
  }
  ASSERT_EQ(d.decoder->ParseRec(d.trace), 0);
  sf = d.Index();
  ASSERT_EQ(sf.size(), 2u);
  EXPECT_EQ(sf[0].type, kIdxEnd);
  EXPECT_EQ(g_decoderStats.frameCount.load(), 1);
}

// Thirteen writes of frames, with one record of the given kind and payload
// length between frames 2 and 3; 28-byte heads when legacy.
std::string TraceWithLongRecord(bool legacy, uint8_t kind, uint32_t length) {
  std::string bytes;
  auto put = [&](TraceRecordHead h, const std::vector<uint8_t>& payload) {
    h.payloadLength = static_cast<uint32_t>(payload.size());
    uint8_t head[kTraceHeadSize];
    if (legacy) {
      h.type = 1;
      EncodeLegacyTraceHead(h, head);
    } else {
      EncodeTraceHead(h, head);
    }
    bytes.append(reinterpret_cast<const char*>(head), legacy ? kLegacyTraceHeadSize : kTraceHeadSize);
    bytes.append(payload.begin(), payload.end());
  };
  uint32_t ns = 0;
  for (int f = 0; f < 13; ++f) {
    if (f == 2) {
      TraceRecordHead h;
      h.kind = kind;
      h.timeNs = ns;
      put(h, std::vector<uint8_t>(length, 1));
    }
    const DecodedControlWord w = Access(kOpWrite, 2, 0x0120, static_cast<uint8_t>(f));
    std::vector<uint8_t> slots(kFrameSlots);
    ControlWord cw;
    cw.SetBuffers(slots.data(), nullptr, nullptr);
    cw.PlaceBits(w.raw, 2);
    slots.resize(2 * 48);
    TraceRecordHead h;
    h.kind = kKindFrame;
    h.columns = 2;
    h.rows = 48;
    h.timeNs = ns;
    std::memcpy(h.controlBytes, w.raw, 6);
    put(h, slots);
    ns += kFramePeriod;
  }
  TraceRecordHead end;
  end.kind = kKindEnd;
  end.timeNs = ns - kFramePeriod;
  put(end, {});
  return bytes;
}

TEST(Decoder, LongRecordsAreSkippedAndTheDecodeGoesOn) {
  constexpr uint8_t kKindUnknownEvent = 12;  // written as an index record with its time only
  struct Case {
    bool legacy;
    uint8_t kind;
    uint32_t length;
    size_t eventRecords;  // index records the long record itself gives
  };
  for (const Case& c : {Case{false, 13, 40000, 0}, Case{true, 13, 40000, 0}, Case{false, kKindUnknownEvent, 40000, 1},
                        Case{true, kKindUnknownEvent, 1u << 20, 1}, Case{false, 13, kMaxTracePayload + 1, 0}}) {
    SCOPED_TRACE(testing::Message() << "legacy " << c.legacy << " kind " << int{c.kind} << " length " << c.length);
    Decode d;
    ASSERT_TRUE(platform::AtomicWrite(d.trace, TraceWithLongRecord(c.legacy, c.kind, c.length)));
    ASSERT_EQ(c.legacy ? d.decoder->ParseMessages(d.trace) : d.decoder->ParseRec(d.trace), 0);
    const auto sf = d.Index();
    // The trace's end record and the final one close the index.
    ASSERT_EQ(sf.size(), 13 + c.eventRecords + 2);
    size_t frames = 0;
    for (const IndexRecord& r : sf) frames += r.type == kIdxFrame;
    EXPECT_EQ(frames, 13u);
    EXPECT_EQ(sf[2 + c.eventRecords].type, kIdxFrame);
    EXPECT_EQ(std::memcmp(sf[2 + c.eventRecords].controlBytes, Access(kOpWrite, 2, 0x0120, 2).raw, 6), 0);
    if (c.eventRecords != 0) {
      EXPECT_EQ(sf[2].type, c.kind);
    }
    EXPECT_EQ(sf.back().type, kIdxEnd);
    EXPECT_EQ(g_decoderStats.writeCount[2].load(), 13);
  }
}

TEST(Decoder, AbortStopsBetweenRecordsAndStillEnds) {
  Decode d;
  {
    TraceBuilder t(d.trace);
    for (int i = 0; i < 10; ++i) t.Frame(Ping());
    t.End();
    t.Close();
  }
  d.abort = true;
  ASSERT_EQ(d.decoder->ParseRec(d.trace), kDecodeAborted);
  const auto sf = d.Index();
  ASSERT_EQ(sf.size(), 1u);
  EXPECT_EQ(sf[0].type, kIdxEnd);
}

// A writer that cannot write (totidx.bin's writer held in its write) holds
// neither the decode nor its other files back; the counts the lists are told
// never pass what the files hold, with the snapshots their records name, and
// once the writer goes on every file is what an unhindered decode writes.
TEST(Decoder, AHeldIndexWriterDoesNotHoldTheDecode) {
  Decode d;
  constexpr int kFrames = 30000;  // past three publish points
  {
    TraceBuilder t(d.trace);
    for (int i = 0; i < kFrames; ++i) {
      switch (i % 4) {
        case 0: t.Frame(Ping({1}, i % 400 == 0)); break;
        case 1: t.Frame(Access(kOpWrite, 5, 0x0120 + (i % 3), static_cast<uint8_t>(i))); break;
        case 2: t.Frame(Access(kOpRead, 0, 0x50, 0x10)); break;
        default: t.Frame(i % 1000 == 3 ? Ping({2}) : Ping({1})); break;
      }
      if (i == 12000) t.Event(kKindUnframed);  // sf_nolost.idx parts from sf.idx while held
    }
    t.End();
    t.Close();
  }
  const char* const kCounted[] = {"sf_nolost.idx", "sf_noping.bin", "ssp.idx", "enum.idx", "int.idx",
                                  "errors.idx"};
  auto read = [](const std::filesystem::path& p) { return platform::ReadFile(p).value_or("<none>"); };
  // The counts told, by the file that holds their records.
  auto told = [] {
    return std::map<std::string, uint32_t>{
        {"sf_nolost.idx", g_indexCounts.sfNoLost.load()}, {"sf_noping.bin", g_indexCounts.sfNoPing.load()},
        {"ssp.idx", g_indexCounts.ssp.load()},             {"enum.idx", g_indexCounts.enumeration.load()},
        {"int.idx", g_indexCounts.interrupt.load()},       {"errors.idx", g_indexCounts.errors.load()},
        {"sf.idx", g_indexCounts.frameMessages.load()}};
  };

  // What the decode writes when nothing holds it.
  const std::filesystem::path free = d.base / "free";
  std::filesystem::create_directories(free);
  std::map<std::string, uint32_t> want;
  {
    test::ResetBusTables();
    Bin2Message decoder(free);
    decoder.SetControl({&d.percent, &d.detail, &d.abort});
    ASSERT_EQ(decoder.ParseMessages(d.trace), 0);
    want = told();
  }
  ASSERT_GT(want["int.idx"], 0u);
  ASSERT_GT(want["enum.idx"], 0u);
  ASSERT_LT(platform::FileSize(free / "sf_nolost.idx"), platform::FileSize(free / "sf.idx"));

  test::ResetBusTables();
  g_indexCounts.Reset();
  d.percent = 0;
  d.detail = 0;
  std::mutex gateMutex;
  std::condition_variable gateOpened;
  bool open = false;
  BackgroundWriter::SetWriteGate([&](const std::filesystem::path& file) {
    if (file.filename() != "totidx.bin") return;
    std::unique_lock lock(gateMutex);
    gateOpened.wait(lock, [&] { return open; });
  });
  auto openGate = [&] {
    {
      std::lock_guard lock(gateMutex);
      open = true;
    }
    gateOpened.notify_all();
  };
  std::atomic<bool> ended{false};
  int result = -1;
  std::thread decode([&] {
    result = d.decoder->ParseMessages(d.trace);
    ended = true;
  });
  // Counts first, then the files: what was told must be there by then.
  std::atomic<int> breaches{0};
  std::string firstBreach;
  std::thread watch([&] {
    while (!ended) {
      const std::map<std::string, uint32_t> now = told();
      for (const auto& [name, count] : now) {
        if (count > 0 && platform::FileSize(d.tmp / name) < static_cast<long long>(count * kIndexRecordSize)) {
          if (breaches++ == 0) firstBreach = std::to_string(count) + " told for " + name;
        }
      }
      const uint32_t rows = now.at("sf_nolost.idx");
      if (rows == 0) continue;
      IndexFileReader list;
      IndexRecord last;
      if (!list.Open(d.tmp / "sf_nolost.idx") || !list.Read(rows - 1, last) ||
          platform::FileSize(d.tmp / "history.idx") <
              static_cast<long long>((last.historyIndex + 1) * kSnapshotSize)) {
        if (breaches++ == 0) firstBreach = "the snapshot of row " + std::to_string(rows - 1) + " is not written";
      }
    }
  });

  // The decode goes through the whole trace while totidx.bin takes nothing.
  const bool through = qvo::test::WaitUntil([&] { return d.detail.load() == 100; });
  EXPECT_TRUE(through) << "the decode waits for its writer";
  if (through) {
    // The frames' totidx.bin records are not in the file, so neither are
    // their counts told.
    EXPECT_LE(static_cast<long long>(g_indexCounts.frameMessages.load()) * kTotIndexRecordSize,
              platform::FileSize(d.tmp / "totidx.bin"));
    EXPECT_FALSE(ended.load());
  }
  openGate();
  decode.join();
  watch.join();
  BackgroundWriter::SetWriteGate({});
  const std::string tot = read(d.tmp / "totidx.bin");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(breaches.load(), 0) << firstBreach;
  EXPECT_EQ(tot, read(free / "totidx.bin"));
  EXPECT_EQ(told(), want);
  for (const char* name : kCounted) EXPECT_EQ(read(d.tmp / name), read(free / name)) << name;
  for (const char* name : {"sf.idx", "search.txt", "history.idx", "history.bin"})
    EXPECT_EQ(read(d.tmp / name), read(free / name)) << name;
}

TEST(Decoder, LegacyHeadsTakeTheControlWordFromTheBits) {
  Decode d;
  {
    TraceWriter w;
    ASSERT_TRUE(w.Create(d.trace));
    const DecodedControlWord word = Access(kOpWrite, 2, 0x0120, 0x01);
    std::vector<uint8_t> slots(kFrameSlots);
    ControlWord cw;
    cw.SetBuffers(slots.data(), nullptr, nullptr);
    cw.PlaceBits(word.raw, 4);
    TraceRecordHead h;
    h.type = 1;
    h.kind = kKindFrame;
    h.columns = 4;
    h.rows = 48;
    h.timeNs = 500;
    ASSERT_TRUE(w.WriteLegacy(h, slots.data(), 4 * 48));
    h.kind = kKindEnd;
    h.timeNs = 500;
    ASSERT_TRUE(w.WriteLegacy(h, nullptr, 0));
    w.Close();
  }
  ASSERT_EQ(d.decoder->ParseMessages(d.trace), 0);
  const auto sf = d.Index();
  ASSERT_EQ(sf.size(), 3u);
  EXPECT_EQ(sf[0].type, kIdxFrame);
  EXPECT_EQ(sf[0].columns, 4u);
  EXPECT_EQ(sf[0].controlBytes[0], Access(kOpWrite, 2, 0x0120, 0x01).raw[0]);
  EXPECT_EQ(sf[0].accessBits, (1u << 2) | AccessPortBit(1));
  EXPECT_EQ(sf[1].traceOffset, 28u + 4 * 48);
  EXPECT_EQ(sf[1].type, kIdxEnd);
  EXPECT_TRUE(g_busTables.portSeen[2][1]);
}

TEST(Decoder, RandomBytesAndDamagedHeadsDecodeWithoutHarm) {
  Decode d;
  uint32_t seed = 7;
  auto next = [&]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int round = 0; round < 16; ++round) {
    std::string bytes;
    if (round % 2 == 0) {
      bytes.resize(next() % 3000);
      for (char& c : bytes) c = static_cast<char>(next());
    } else {
      // Plausible heads with damaged shapes, kinds and lengths.
      for (int r = 0; r < 20; ++r) {
        TraceRecordHead h;
        h.kind = static_cast<uint8_t>(std::vector<int>{2, 2, 6, 11, 12, 13, 17, 19, 33, 99}[next() % 10]);
        h.columns = static_cast<uint8_t>(next());
        h.rows = next() % 2 ? next() : 48;
        h.timeNs = next() % 1000000;
        h.flags = next();
        const uint32_t n = next() % 5000;
        uint8_t head[kTraceHeadSize];
        EncodeTraceHead(h, head);
        head[8] = n & 0xFF;
        head[9] = (n >> 8) & 0xFF;
        bytes.append(reinterpret_cast<char*>(head), sizeof head);
        for (uint32_t i = 0; i < n; ++i) bytes.push_back(static_cast<char>(next() & 1));
      }
    }
    ASSERT_TRUE(platform::AtomicWrite(d.trace, bytes));
    // Random bytes mostly end inside a record: a cut trace, never more.
    const auto wholeOrCut = [](int result) { return result == 0 || result == kDecodeTraceCut; };
    EXPECT_TRUE(wholeOrCut(d.decoder->ParseRec(d.trace)));
    EXPECT_EQ(d.decoder->ProcessDataChannels(d.trace), 0);
    EXPECT_TRUE(wholeOrCut(d.decoder->ParseMessages(d.trace)));
    const auto sf = d.Index();
    ASSERT_FALSE(sf.empty());
    EXPECT_EQ(sf.back().type, kIdxEnd);
  }
  // Random live records.
  d.decoder->ParseLive();
  for (int i = 0; i < 2000; ++i) {
    uint8_t record[kLiveRecordSize];
    for (uint8_t& b : record) b = static_cast<uint8_t>(next());
    d.decoder->AddMessage(record, next(), next() % 1000000);
  }
  d.decoder->Flush();
  EXPECT_FALSE(d.Index().empty());
}

// A decode onto a full disk stops at its next publish point, keeps what it
// wrote, and answers that its files were not written, naming the trace and
// where it stopped; the next decode with room answers 0 and drops the note.
TEST(Decoder, AFullDiskEndsTheDecodeAndSaysSo) {
  Decode d;
  {
    TraceBuilder t(d.trace);
    for (int i = 0; i < 30000; ++i) t.Frame(i % 2 ? Access(kOpWrite, 5, 0x0120, static_cast<uint8_t>(i)) : Ping({1}));
    t.End();
    t.Close();
  }
  qvo::test::SmallFileSystem fs(d.base / "small", "256k");
  if (!fs.ok()) GTEST_SKIP() << "no tmpfs";
  SetStatusNote("");
  EXPECT_EQ(DecodeTraceFile(d.trace, DecodeControl{}, false, fs.path()), kDecodeFilesNotWritten);
  const std::string note = StatusNote();
  EXPECT_EQ(note.rfind("Disk full: ", 0), 0u) << note;
  // Where it stops depends on when the writers find the disk full.
  EXPECT_TRUE(note.starts_with("Disk full: hand.ktr decoded only to record ") ||
              note == "Disk full: hand.ktr decoded, its files cut short")
      << note;
  EXPECT_LT(std::filesystem::file_size(fs.path() / "sf.idx"), std::filesystem::file_size(d.trace));

  const std::filesystem::path roomy = d.base / "roomy";
  std::filesystem::create_directories(roomy);
  EXPECT_EQ(DecodeTraceFile(d.trace, DecodeControl{}, false, roomy), 0);
  EXPECT_EQ(StatusNote(), "");
}

}  // namespace
}  // namespace nelvo
