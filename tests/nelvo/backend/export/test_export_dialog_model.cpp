/*
 * Checks the logic behind the export dialogs without opening a window. Opening turns an
 * ExportSettings into control values, updating derives which controls are enabled, and storing
 * writes the controls back, with typed frame numbers parsed to integers. The dialogs share one
 * settings struct, so each has to cope with a kind left by another and leave fields alone that are
 * not its own. For data exports, activity flags become a port list whose table maps the chosen
 * position back to a port id.
 */
#include "nelvo/backend/export/export_dialog_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "nelvo/backend/decode/bus_state.h"

namespace nelvo::exportdlg {
namespace {

// Leading blanks and one sign are accepted, then digits are read up to the first other character,
// so "1e3" gives 1. Text without a number gives 0, and values beyond 32 bits stop at the nearest
// limit instead of wrapping.
TEST(ExportDialogModel, FrameNumbersReadAsTyped) {
  struct Case {
    const char* text;
    int32_t value;
  };
  for (const Case& c : {Case{"12abc", 12}, Case{"", 0}, Case{"abc", 0}, Case{"-5", -5}, Case{"  +7", 7},
                        Case{" \t42 ", 42}, Case{"- 3", 0}, Case{"--3", 0}, Case{"1e3", 1},
                        Case{"2147483647", 2147483647}, Case{"-2147483648", INT32_MIN},
                        Case{"99999999999999999999", INT32_MAX}, Case{"-99999999999", INT32_MIN}}) {
    EXPECT_EQ(ParseFrameNumber(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(ExportDialogModel, StoredPathKeepsAtMost255BytesOfWholeCharacters) {
  EXPECT_EQ(StoredPath("/tmp/a.csv"), "/tmp/a.csv");
  std::string exact(255, 'a');
  EXPECT_EQ(StoredPath(exact), exact);
  EXPECT_EQ(StoredPath(exact + "bc"), exact);
  // A two-byte character across the limit is dropped whole.
  std::string split = std::string(254, 'a') + "\xC3\xA9" + "z";
  // The two-byte character takes bytes 255 and 256. A plain cut at 255 would leave its first byte
  // alone, which is not valid UTF-8, so the result has 254 bytes.
  EXPECT_EQ(StoredPath(split), std::string(254, 'a'));
}

// The first half pins what default settings show, the second that each changed field reaches its
// control.
TEST(ExportDialogModel, MessageOpeningFollowsSettings) {
  ExportSettings s;
  s.path = "/x/test.csv";
  MsgControls c = MsgOpening(s);
  EXPECT_EQ(c.type, 0);
  EXPECT_TRUE(c.allFrames);
  EXPECT_TRUE(c.allDevices);
  EXPECT_EQ(c.deviceBoxes, 0u);
  EXPECT_TRUE(c.ping && c.write && c.read);
  EXPECT_EQ(c.firstFrame, "0");
  EXPECT_EQ(c.lastFrame, "1000");
  EXPECT_EQ(c.path, "/x/test.csv");

  s.allFrames = 0;
  s.allDevices = 0;
  s.deviceMask = 0x18001;  // bit 16 means nothing
  // The types are bits: 1 for ping, 2 for write and 4 for read, so 4 ticks read alone.
  s.messageTypes = 4;
  s.firstFrame = -3;
  s.kind = 2;
  c = MsgOpening(s);
  EXPECT_FALSE(c.allFrames);
  EXPECT_FALSE(c.allDevices);
  EXPECT_EQ(c.deviceBoxes, 0x8001u);
  EXPECT_FALSE(c.ping || c.write);
  EXPECT_TRUE(c.read);
  EXPECT_EQ(c.firstFrame, "-3");
  EXPECT_EQ(c.type, 2);
  s.kind = 6;  // left by a data export
  EXPECT_EQ(MsgOpening(s).type, 0);
}

// The frame fields are enabled when not all frames are wanted. The device boxes also need a type
// other than 1, which switches off the opcodes and device choices as well.
TEST(ExportDialogModel, MessageEnableRulesByKind) {
  struct Case {
    int kind;
    bool allFrames, allDevices;
    int shown;
    int chooseType;
    bool opcodes, choices, boxes, frames;
  };
  for (const Case& c : {
           // Kinds 0 to 3 are chosen by number, even when nothing is shown yet, as in the row with
           // -1. A data kind gives chooseType -1.
           Case{0, true, true, 0, 0, true, true, false, false},
           Case{0, false, false, 0, 0, true, true, true, true},
           Case{1, true, false, 1, 1, false, false, false, false},
           Case{1, false, false, 1, 1, false, false, false, true},
           Case{2, true, false, 2, 2, true, true, true, false},
           Case{3, false, true, -1, 3, true, true, false, true},
           // A data kind is shown as the chosen type says, and not chosen.
           Case{5, true, true, 0, -1, true, true, false, false},
           Case{8, false, false, 0, -1, true, true, true, true},
       }) {
    ExportSettings s;
    s.kind = c.kind;
    // Neither 0 nor 1, so the checks below prove that both flags were written.
    s.allFrames = 7;
    s.allDevices = 7;
    MsgEnables e = MsgUpdate(s, c.allFrames, c.allDevices, c.shown);
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " frames " << c.allFrames << " devices "
                                    << c.allDevices);
    EXPECT_EQ(s.allFrames, c.allFrames ? 1 : 0);
    EXPECT_EQ(s.allDevices, c.allDevices ? 1 : 0);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(e.chooseType, c.chooseType);
    EXPECT_EQ(e.opcodes, c.opcodes);
    EXPECT_EQ(e.deviceChoices, c.choices);
    EXPECT_EQ(e.deviceBoxes, c.boxes);
    EXPECT_EQ(e.frameFields, c.frames);
  }
}

TEST(ExportDialogModel, MessageStoreWritesEveryField) {
  ExportSettings s;
  // A data kind from an earlier export, which the chosen type 1 must replace.
  s.kind = 6;
  MsgControls c;
  c.type = 1;
  c.allFrames = false;
  c.allDevices = true;  // the mask is stored all the same
  c.deviceBoxes = 0x8005;
  c.ping = false;
  c.write = true;
  c.read = true;
  c.firstFrame = "12abc";
  c.lastFrame = "abc";
  c.path = "/out/m.csv";
  MsgStore(c, s);
  EXPECT_EQ(s.kind, 1);
  EXPECT_EQ(s.allFrames, 0);
  EXPECT_EQ(s.allDevices, 1);
  EXPECT_EQ(s.deviceMask, 0x8005u);
  // Write and read without ping: 2 + 4 = 6.
  EXPECT_EQ(s.messageTypes, 6u);
  EXPECT_EQ(s.firstFrame, 12);
  EXPECT_EQ(s.lastFrame, 0);
  EXPECT_EQ(s.path, "/out/m.csv");
  // The data port and channel are not the message dialog's.
  EXPECT_EQ(s.dataPort, 0);
  EXPECT_EQ(s.channel, 0);

  c.type = -1;  // nothing chosen keeps the kind
  MsgStore(c, s);
  EXPECT_EQ(s.kind, 1);
}

// The values stand for choices made in other dialogs, which storing a statistics path must not
// disturb.
TEST(ExportDialogModel, StatsStoreChangesOnlyThePath) {
  ExportSettings s;
  s.kind = 5;
  s.firstFrame = 9;
  s.allDevices = 0;
  ExportSettings before = s;
  StatsStore("/out/ref.csv", s);
  EXPECT_EQ(s.path, "/out/ref.csv");
  s.path = before.path;
  EXPECT_EQ(s.kind, before.kind);
  EXPECT_EQ(s.firstFrame, before.firstFrame);
  EXPECT_EQ(s.allDevices, before.allDevices);
}

// An id is device * 15 + port, so 47 is device 3, port 2, and 179 is device 11, port 14. Any
// nonzero flag counts as active, and table entries past the last label stay 0.
TEST(ExportDialogModel, PortListFromActivityFlags) {
  std::array<uint8_t, kDataPortIds> active{};
  PortList none = BuildPortList(active);
  EXPECT_TRUE(none.labels.empty());
  for (uint8_t id : none.table) EXPECT_EQ(id, 0);

  active[1] = 1;
  active[47] = 0x80;
  active[179] = 1;
  PortList list = BuildPortList(active);
  ASSERT_EQ(list.labels.size(), 3u);
  EXPECT_EQ(list.labels[0], "Dev 0 Port 1");
  EXPECT_EQ(list.labels[1], "Dev 3 Port 2");
  EXPECT_EQ(list.labels[2], "Dev 11 Port 14");
  EXPECT_EQ(list.table[0], 1);
  EXPECT_EQ(list.table[1], 47);
  EXPECT_EQ(list.table[2], 179);
  EXPECT_EQ(list.table[3], 0);
  EXPECT_EQ(list.table[255], 0);
}

TEST(ExportDialogModel, DecodedActivityReadsTheDecoderTable) {
  auto& seen = g_busTables.portSeen;
  uint8_t saved[kBusDevices][kDevicePorts];
  // The decoder table is global, so it is saved here and put back right after the read, before any
  // check.
  std::memcpy(saved, seen, sizeof saved);
  std::memset(seen, 0, sizeof seen);
  seen[3][2] = 1;
  seen[0][1] = 1;
  auto active = DecodedPortActivity();
  std::memcpy(seen, saved, sizeof saved);
  for (int id = 0; id < kDataPortIds; ++id) EXPECT_EQ(active[id] != 0, id == 1 || id == 47) << id;
}

// The list position is turned into a port id by the table, so position 1 stores 47. The channel
// position is stored as a byte, which makes -1 into 255, and the returned filter follows the kind
// that ends up stored.
TEST(ExportDialogModel, DataStoreByPositionsAndKind) {
  std::array<uint8_t, kDataPortIds> active{};
  active[1] = active[47] = 1;
  const PortList ports = BuildPortList(active);
  const PortList empty = BuildPortList(std::array<uint8_t, kDataPortIds>{});
  struct Case {
    int kind, port, channel;
    bool allFrames;
    const PortList* list;
    int32_t storedKind;
    uint8_t dataPort, storedChannel;
    const char* filter;
  };
  for (const Case& c : {
           Case{4, 0, 0, true, &ports, 4, 1, 0, kDataCsvFilter},
           Case{8, 1, 3, false, &ports, 8, 47, 3, kDataBinFilter},
           Case{7, 1, 8, true, &ports, 7, 47, 8, kDataCsvFilter},
           // No active port: nothing chosen reads the table's last entry.
           Case{5, -1, 0, true, &empty, 5, 0, 0, kDataCsvFilter},
           // No type chosen keeps the kind; no channel chosen stores 255.
           Case{-1, 0, -1, true, &ports, 6, 1, 255, kDataCsvFilter},
       }) {
    ExportSettings s;
    // Differs from the kind of each row that chooses one, so a kept kind can be told from a stored
    // one.
    s.kind = 6;
    DataControls d;
    d.kind = c.kind;
    d.portPosition = c.port;
    d.channelPosition = c.channel;
    d.allFrames = c.allFrames;
    d.firstFrame = "";
    d.lastFrame = "20x";
    d.path = "/out/d.bin";
    std::string filter = DataStore(d, *c.list, s);
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " port " << c.port);
    EXPECT_EQ(s.kind, c.storedKind);
    EXPECT_EQ(s.dataPort, c.dataPort);
    EXPECT_EQ(s.channel, c.storedChannel);
    EXPECT_EQ(s.allFrames, c.allFrames ? 1 : 0);
    EXPECT_EQ(s.firstFrame, 0);
    EXPECT_EQ(s.lastFrame, 20);
    EXPECT_EQ(s.path, "/out/d.bin");
    EXPECT_EQ(filter, c.filter);
  }
  // A message kind left in the settings with no type chosen gives no filter.
  ExportSettings s;
  s.kind = 1;
  DataControls d;
  d.kind = -1;
  EXPECT_EQ(DataStore(d, ports, s), "");
  EXPECT_EQ(s.kind, 1);
}

// The first function cuts the path at ".vmt" and adds "raw.txt", but leaves it unchanged when that
// part is absent or nothing precedes it. The second replaces the last three characters without
// looking for a dot, so "ab" becomes just "bin".
TEST(ExportDialogModel, RawPaths) {
  EXPECT_EQ(RawInitialPath("/t/run.vmt"), "/t/runraw.txt");
  EXPECT_EQ(RawInitialPath("/t/run.vmt.ktr"), "/t/runraw.txt");
  EXPECT_EQ(RawInitialPath("/t/grabdata.ktr"), "/t/grabdata.ktr");
  EXPECT_EQ(RawInitialPath(".vmt"), ".vmt");
  EXPECT_EQ(RawInitialPath(""), "");
  EXPECT_EQ(RawPathForFormat("/t/a.txt", "bin"), "/t/a.bin");
  EXPECT_EQ(RawPathForFormat("/t/a.bin", "txt"), "/t/a.txt");
  EXPECT_EQ(RawPathForFormat("ab", "bin"), "bin");
}

}  // namespace
}  // namespace nelvo::exportdlg
