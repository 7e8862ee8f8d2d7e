// The decoded command lists: row texts and colours, the change-collapsed
// list of the list timer, the full list's rows and wheel, the event search,
// the statistics rows, the context menu entries, the time texts, the CSV
// exports and the load task's events.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "plomar/trace/command_lists.h"
#include "plomar/trace/load_task.h"
#include "plomar/trace/trace_model.h"
#include "plomar/ui/core/task.h"
#include "plomar/ui/core/ui_dispatch.h"
#include "tests/plomar/trace/ktr_fixture.h"
#include "tests/support/temp_base.h"

namespace plomar {
namespace {

using test::Cw;

// Sets the raw word and the decoded command from the same value, so the two agree. Tests that
// later change Command->Type or ACK change only the decoded side, and iCmd keeps its word.
FrameContent MakeFrame(uint64_t cw) {
  FrameContent f;
  f.Bits.resize(49);
  f.iCmd = cw;
  f.Command.emplace();
  f.Command->Decode(cw);
  return f;
}

// The parameters are ordered for the callers, with the slave status first so that Ping(5) sets the
// status alone. The designated initialisers below have to follow the member order of Cw instead,
// so the two orders differ.
uint64_t Ping(uint64_t status = 0, uint64_t ssp = 0, uint64_t parity = 0, uint64_t dsync = 0) {
  return Cw{.code = 0, .dsync = dsync, .parity = parity, .ssp = ssp, .status = status}.Word();
}
// The ACK bit is set, so a row made from this word shows "A" in column 6. A test that wants a NAK
// or no answer builds its Cw directly.
uint64_t Read(uint64_t dev, uint64_t reg, uint64_t data = 0) {
  return Cw{.code = 2, .dev = dev, .reg = reg, .data = data, .ack = 1}.Word();
}
uint64_t Write(uint64_t dev, uint64_t reg, uint64_t data = 0) {
  return Cw{.code = 3, .dev = dev, .reg = reg, .data = data, .ack = 1}.Word();
}

// Shared base of the fixtures below: a newly opened model per test, which the helpers fill by hand
// so that no capture file is needed. The derived fixtures add their own frames or a temporary
// folder.
class CommandLists : public ::testing::Test {
 protected:
  CommandLists() { model.Open(); }

  // Callers finish with the returned reference before they add the next frame. Keep to that,
  // because another push_back may move the frames.
  FrameContent& Add(uint64_t cw) {
    model.Frames.push_back(MakeFrame(cw));
    return model.Frames.back();
  }
  // Lists the whole trace as the list timer does once reading has ended.
  void ListAll() {
    // Marks reading as ended, without which the last frame would keep waiting.
    model.flgFileLoaded = 1;
    // The bound of four ticks turns a listing that never ends into a failed expectation instead of
    // a hang. An empty trace, for example, never sets flgFileDecoded.
    for (int i = 0; i < 4 && model.flgFileDecoded == 0; ++i) ListTimerTick(model);
  }

  // Declared before the model, so it is built first and destroyed last, and covers the model's
  // whole life.
  test::MessageLog messages;
  TraceModel model;
};

// ---- Rows and colours ----

TEST_F(CommandLists, FrameRowTexts) {
  struct Case {
    uint64_t cw;
    uint8_t gpi, error;
    uint16_t ssp;
    FrameRowTexts want;
  };
  // Status 5 is 0b0101, read as two bits per slave from the bottom: S0 is 01, S1 is 01 and the
  // rest are 0. The text names the highest slave first.
  const std::string pingParams =
      "(SSP=0, BREQ=0, BREL=0, S11=0, S10=0, S9=0, S8=0, S7=0, S6=0, S5=0, S4=0, S3=0, S2=0, S1=1, S0=1)";
  // The cells are frame number, GPI, Err, SSP, PREQ, NAK, ACK, command and parameters. The number
  // 7 comes from the second argument of FrameRow, not from the frame. An SSP mark of 2 still shows
  // just "SSP".
  const Case cases[] = {
      {Ping(5), 0x05, 0, 0, {"7", "0x05", "", "", "", "", "", "PING", pingParams}},
      {Read(3, 0x40, 0x1F), 0xFF, 1, 2, {"7", "0xFF", "Err", "SSP", "", "", "A", "READ", "(SA=3, RA=0x0040, D=0x1F)"}},
      {Cw{.preq = 1, .code = 3, .dev = 1, .reg = 0x48, .data = 1, .nak = 1}.Word(),
       0xA0,
       0,
       0,
       {"7", "0xA0", "", "", "R", "N", "", "WRITE", "(SA=1, RA=0x0048, D=0x01)"}},
  };
  for (const Case& c : cases) {
    FrameContent f = MakeFrame(c.cw);
    f.GPI = c.gpi;
    f.Error = c.error;
    f.SSP = c.ssp;
    EXPECT_EQ(FrameRow(f, 7), c.want) << c.want[7];
  }
  // Every opcode but PING, READ and WRITE is reserved.
  for (uint64_t code : {1, 4, 5, 6, 7}) {
    // Reserved1 joins the device and register fields: device 0xA above the 16 bits of register
    // 0x1234 gives 0x000A1234. Reserved2 is the data byte.
    const FrameRowTexts row = FrameRow(MakeFrame(Cw{.code = code, .dev = 0xA, .reg = 0x1234, .data = 0x5A}.Word()), 0);
    EXPECT_EQ(row[7], "RSVD") << code;
    EXPECT_EQ(row[8], "(Reserved1=0x000A1234, Reserved2=0x5A)") << code;
  }
  // Before the analysis the marks it sets stay empty.
  FrameContent f = MakeFrame(Read(1, 1));
  f.Error = 1;
  f.SSP = 1;
  // Both marks are nonzero here, so empty cells prove that the flag suppresses them and not that
  // there was nothing to show.
  const FrameRowTexts early = FrameRow(f, 0, /*analysed=*/false);
  EXPECT_EQ(early[2], "");
  EXPECT_EQ(early[3], "");
  // A frame that has no decoded command shows no command.
  FrameContent bare;
  // The GPI cell is still filled, since it does not depend on the command; the cells from Err
  // onwards stay empty.
  EXPECT_EQ(FrameRow(bare, 3), (FrameRowTexts{"3", "0x00", "", "", "", "", "", "", ""}));
}

TEST_F(CommandLists, CellColours) {
  struct Case {
    int column;
    const char* text;
    std::optional<Color> want;
  };
  // The command column goes by the exact text, so "READS" and an empty cell get no colour. Column
  // 6 gets its colour even with empty text. The number, GPI and parameter columns have none.
  const Case cases[] = {
      {7, "READ", MakeColor(0, 0, 132)},
      {7, "WRITE", MakeColor(132, 0, 132)},
      {7, "PING", MakeColor(0, 116, 0)},
      {7, "RSVD", MakeColor(207, 0, 0)},
      {7, "", std::nullopt},
      {7, "READS", std::nullopt},
      {6, "", MakeColor(0, 207, 0)},
      {5, "N", MakeColor(207, 0, 0)},
      {4, "R", MakeColor(143, 143, 0)},
      {3, "SSP", MakeColor(207, 0, 207)},
      {2, "Err", MakeColor(207, 0, 0)},
      {0, "12", std::nullopt},
      {1, "0x05", std::nullopt},
      {8, "(SA=1)", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandCellColor(c.column, c.text), c.want) << c.column << " " << c.text;
}

TEST_F(CommandLists, TimeTexts) {
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0.000.000.000"},
      {5, "0.000.000.005"},
      {45, "0.000.000.045"},
      {999, "0.000.000.999"},
      {1000, "0.000.001.000"},
      {1'000'500, "0.001.000.500"},
      {1'234'567'890, "1.234.567.890"},
      {3'600'000'000'000, "3600.000.000.000"},
      {UINT64_MAX, "18446744073.709.551.615"},
  };
  for (const auto& [ns, text] : cases) EXPECT_EQ(GetTimeStamp(ns), text) << ns;
}

// ---- The change-collapsed list ----

TEST_F(CommandLists, CollapsedListKeepsTheFirstOfEachRunAndTheLastFrame) {
  for (int i = 0; i < 100; ++i) Add(Ping(5));
  Add(Write(1, 0x40, 7));
  ListAll();
  // Frames 0 to 99 carry the same word, so only frame 0 gets a row. Frame 100 is both a change and
  // the last frame, which is examined only after reading has ended.
  EXPECT_EQ(model.iFilteredID, (std::vector<uint32_t>{0, 100}));
  EXPECT_EQ(model.flgFileDecoded, 1);
}

TEST_F(CommandLists, MaskedBitsAddNoRow) {
  Add(Ping(5));                                   // 0: row
  Add(Ping(5, /*ssp=*/1));                        // SSP of a PING: masked
  Add(Ping(5, 0, /*parity=*/1));                  // parity: masked
  Add(Ping(5, 0, 0, /*dsync=*/9));                // dynamic sync: masked
  Add(Ping(6));                                   // 4: slave status differs
  Add(Read(1, 0x40));                             // 5
  Add(Read(1, 0x40) | uint64_t{1} << 42);         // 6: bit 42 of a READ counts
  Add(Read(1, 0x40) | uint64_t{1} << 42 | 0x7C);  // parity and dynamic sync only
  ListAll();
  // Frames 1 to 3 equal frame 0 once the masked bits are left out. Frame 7 equals frame 6 in the
  // same way, and being the last frame does not earn it a row.
  EXPECT_EQ(model.iFilteredID, (std::vector<uint32_t>{0, 4, 5, 6}));
}

TEST_F(CommandLists, FirstFrameIsListedUnlessItMatchesTheMaskItself) {
  Add(kCommandChangeMask);  // every bit of the mask set: equal to the reset iCWOld
  Add(kCommandChangeMask);
  Add(Write(1, 1));
  ListAll();
  // Frame 0 gets no row although nothing precedes it, because it is compared with the reset value
  // like any later frame. Frame 2 is the first that differs.
  EXPECT_EQ(model.iFilteredID, (std::vector<uint32_t>{2}));
}

TEST_F(CommandLists, TimerListsWhileFramesArriveAndEndsOnce) {
  // The progress figures are file positions divided by 256: this size gives a maximum of 100, and
  // the load position set below gives a value of 40.
  model.iKTRFileSize = 100 * 256;
  Add(Write(1, 1)).BusFrequency = 12'288'000;
  // One frame present: it may still be filling, so nothing is examined.
  EXPECT_FALSE(ListTimerTick(model).examined);
  Add(Write(1, 1)).BusFrequency = 12'288'000;
  Add(Write(1, 2)).BusFrequency = 12'288'000;
  model.iKTRLoadPosition = 40 * 256;
  // Frames 0 and 1 are examined and frame 2 is held back as the newest, so iLastUsedFrame becomes
  // 2. Frame 1 repeats frame 0 and adds no row.
  const ListTick t = ListTimerTick(model);
  EXPECT_TRUE(t.examined);
  EXPECT_EQ(t.importMaximum, 100);
  EXPECT_EQ(t.importValue, 40);
  EXPECT_EQ(model.iFilteredID, (std::vector<uint32_t>{0}));
  EXPECT_EQ(model.iLastUsedFrame, 2);
  EXPECT_EQ(model.iTimerCount, 1);
  // Reading not ended: the last frame waits.
  EXPECT_FALSE(ListTimerTick(model).finished);
  model.flgFileLoaded = 1;
  // With reading ended, the held-back frame 2 is examined too. Its register data differs from
  // frame 1, so it gets a row, and its bus frequency must survive the ending step.
  const ListTick end = ListTimerTick(model);
  EXPECT_TRUE(end.finished);
  EXPECT_EQ(model.iFilteredID, (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(model.Frames[2].BusFrequency, 12'288'000u);
  EXPECT_EQ(model.flgFileDecoded, 1);
  // Decoded: later ticks do nothing.
  Add(Write(1, 3));
  // The new frame would be a change, so an unchanged list proves that flgFileDecoded stops the
  // tick and not that there was nothing to find.
  EXPECT_FALSE(ListTimerTick(model).examined);
  EXPECT_EQ(model.iFilteredID.size(), 2u);
}

TEST_F(CommandLists, OneFrameTraceIsListed) {
  Add(Write(1, 1));
  ListAll();
  // A tick during reading needs two frames, but the ending tick accepts one. With no earlier frame
  // beside it, the bus frequency stays 0.
  EXPECT_EQ(model.iFilteredID, (std::vector<uint32_t>{0}));
  EXPECT_EQ(model.Frames[0].BusFrequency, 0u);
}

// An empty trace is never marked as decoded, even when reading has ended, so code that waits for
// flgFileDecoded needs another way out.
TEST_F(CommandLists, NoFramesNoTick) {
  model.flgFileLoaded = 1;
  EXPECT_FALSE(ListTimerTick(model).finished);
  EXPECT_EQ(model.flgFileDecoded, 0);
}

// ---- The full list ----

TEST_F(CommandLists, FullListRowsAndWheel) {
  // The results fit the height divided by the row height, less 2, cut toward zero, plus 1. For 626
  // and 18 that is 34.8 - 2 = 32.8, cut to 32, plus 1 = 33. A row height of 0 gives 0 rows instead
  // of a division.
  EXPECT_EQ(FullListRowCount(626, 18), 33);
  EXPECT_EQ(FullListRowCount(626 + 18, 18), 34);
  EXPECT_EQ(FullListRowCount(36, 18), 1);
  EXPECT_EQ(FullListRowCount(20, 18), 1);  // -0.9 truncates to 0: one row
  EXPECT_EQ(FullListRowCount(10, 18), 0);
  EXPECT_EQ(FullListRowCount(626, 0), 0);

  // The arguments are position, step and highest position, and the sum is held within 0 and the
  // highest: 8 + 5 = 13 becomes 9. A highest position of -1 means there is nowhere to scroll, so
  // there is no target.
  EXPECT_EQ(WheelTarget(0, -3, 9), 0);
  EXPECT_EQ(WheelTarget(0, 3, 9), 3);
  EXPECT_EQ(WheelTarget(8, 5, 9), 9);
  EXPECT_EQ(WheelTarget(5, 0, 9), 5);
  EXPECT_EQ(WheelTarget(0, 1, -1), std::nullopt);
}

// ---- Event search ----

class EventSearch : public CommandLists {
 protected:
  // Fills a trace in which each frame differs in what a search word can match. The command types
  // and the error and alert lists are set by hand, so the searches depend on neither the analysis
  // nor the list timer.
  EventSearch() {
    // 0 PING, device 0 alert, device 1 alert (two alert entries), GPI 0x1F
    FrameContent& f0 = Add(Ping(/*status=*/0b1011));
    f0.GPI = 0x1F;
    Add(Read(1, 0x40)).Command->ACK = 1;         // 1
    FrameContent& f2 = Add(Write(10, 0x48, 1));  // 2 page write, error
    f2.Command->Type = 5;
    f2.Error = 1;
    FrameContent& f3 = Add(Write(1, 0x220, 3));  // 3 data port 2
    f3.Command->Type = 18;
    f3.SSP = 4;
    Add(Cw{.code = 5, .dev = 1, .reg = 2}.Word());                                             // 4 reserved
    FrameContent& f5 = Add(Cw{.preq = 1, .code = 2, .dev = 1, .reg = 0x46, .nak = 1}.Word());  // 5 enum, NAK
    f5.Command->Type = 1;
    f5.Error = 1;
    FrameContent& f6 = Add(Write(2, 0x60, 1));  // 6 shape
    f6.Command->Type = 4;
    f6.GPI = 0;
    // Every frame is a candidate here. The error and alert lists are separate starting points, and
    // frame 0 stands twice in the alert list, once for each alerting device.
    model.iFilteredID = {0, 1, 2, 3, 4, 5, 6};
    model.iErrorID = {2, 5};
    model.iAlertID = {0, 0};
  }
  // The table below calls this again and again on one model, so each search has to replace the
  // results of the one before.
  std::vector<uint32_t> Find(std::string_view text) {
    SearchEvents(model, text);
    return model.iSearchResults;
  }
};

TEST_F(EventSearch, Words) {
  using V = std::vector<uint32_t>;
  // Case and extra spaces do not matter, and every word has to match: "ERR READ" leaves frame 5 of
  // the errors 2 and 5. "ALERT" returns frame 0 twice because its index holds it twice. GPI values
  // are compared in eight bits, so 287 (0x11F) finds 0x1F, and "GPI=" with no number finds the
  // frames whose GPI is 0. Other words match parts of the parameter text: "SA=1" also finds
  // "SA=10" in frame 2, while "SA=1," does not.
  const std::pair<const char*, V> cases[] = {
      {"READ", V{1, 5}},       {"  read  ", V{1, 5}}, {"READ ACK", V{1}},  {"read ack", V{1}},
      {"WRI", V{2, 3, 6}},     {"ERR", V{2, 5}},      {"ERRORS", V{2, 5}}, {"ERR READ", V{5}},
      {"ALERT", V{0, 0}},      {"ALERT ERR", V{}},    {"ERR ALERT", V{}},  {"GPI=0x1F", V{0}},
      {"gpi=0X1F", V{0}},      {"GPI=31", V{0}},      {"GPI=287", V{0}},   {"GPI=", V{1, 2, 3, 4, 5, 6}},
      {"DP=2", V{3}},          {"DP=", V{}},          {"DP=x", V{}},       {"ENUM", V{5}},
      {"SHAPE", V{6}},         {"PAGE", V{2}},        {"PREQ", V{5}},      {"NAK", V{5}},
      {"NACK", V{1, 2, 3, 6}}, {"RSVD", V{}},         {"RESERVED1", V{4}}, {"SSP", V{0, 3}},
      {"SSP=1", V{3}},         {"SSP=0", V{0, 3}},    {"(SA=10,", V{2}},   {"SA=1,", V{1, 3, 5}},
      {"SA=1", V{1, 2, 3, 5}}, {"XYZ", V{}},          {"XYZ READ", V{}},   {"READ  ACK", V{1}},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(Find(text), want) << text;
}

TEST_F(EventSearch, CandidatesOutsideTheTraceAreSkipped) {
  // Only seven frames exist, so 70000 must be dropped before it is used as an index.
  model.iFilteredID = {1, 70000};
  EXPECT_EQ(Find("READ"), (std::vector<uint32_t>{1}));
  EXPECT_TRUE(Find("").size() == 1);  // no words: every candidate
}

// ---- Statistics ----

TEST_F(CommandLists, StatisticsOfAnEmptyAnalysis) {
  const auto rows = StatisticsRows(model);
  // Asserted and not merely expected, because the checks below index the rows directly.
  ASSERT_EQ(rows.size(), 36u);
  const std::vector<std::pair<std::string, std::string>> want = {
      {"General", ""},
      {"Frames", "0"},
      {"Detected slaves", "0"},
      {"", ""},
      {"Commands", ""},
      {"PING", "0 (0 got a NAK)"},
      {"READ", "0 (0 got a NAK and 0 got a NORE)"},
      {"WRITE", "0 (0 got a NAK and 0 got a NORE)"},
      {"", ""},
      {"Events", ""},
  };
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(rows[i].label, want[i].first) << i;
    EXPECT_EQ(rows[i].value, want[i].second) << i;
  }
  EXPECT_EQ(rows[0].kind, StatRowKind::Section);
  EXPECT_EQ(rows[1].kind, StatRowKind::Item);
  EXPECT_EQ(rows[3].kind, StatRowKind::Separator);
  // The twelve slave rows fill indexes 10 to 21.
  EXPECT_EQ(rows[10].label, "Slave 0 alert");
  EXPECT_EQ(rows[21].label, "Slave 11 alert");
  EXPECT_EQ(rows[22].label, "SSP (PING or SCP_FrameCtrl)");
  EXPECT_EQ(rows[23].label, "Ping Requests (PREQ)");
  EXPECT_EQ(rows[24].label, "Bank 0 selection");
  EXPECT_EQ(rows[26].value, "0 (0 different shapes detected)");
  // Index 24 holds this row only while no PREQ delay was measured. A measured delay inserts a row
  // here and moves the later ones down by one.
  EXPECT_EQ(rows[28].label, "Data port activation");
  EXPECT_EQ(rows[35].label, "Protocol");
  for (const auto& r : rows) {
    // Section and separator rows have no value, so the check is limited to items. Looking at the
    // first character also covers values such as "0 (0 got a NAK)".
    if (r.kind == StatRowKind::Item) {
      EXPECT_EQ(r.value.substr(0, 1), "0") << r.label;
    }
  }
}

TEST_F(CommandLists, StatisticsCounts) {
  model.iNbrOfPing = 12;
  model.iNbrOfPingNak = 3;
  model.iNbrOfRead = 5;
  model.iNbrOfReadNak = 1;
  model.iNbrOfReadNore = 2;
  model.iNbrOfSlaveAlert[11] = 4;
  model.iNbrOfSlaveAlert[12] = 9;  // never shown
  model.iPREQdelay = {3, 4};
  model.iShapes = {1, 2};
  model.iNbrOfShapeChange = 5;
  model.iNbrOfSSPError = 2;
  // Only addresses 1 and 11 count as detected slaves; 0, 12 and 15 do not. Port activations count
  // every device: 5 devices with one port of 2 streams each give 10.
  for (uint8_t address : {0, 1, 11, 12, 15}) {
    model.CapturedDevices.emplace_back("");
    model.CapturedDevices.back().Address = address;
    model.CapturedDevices.back().Ports.emplace_back();
    model.CapturedDevices.back().Ports.back().Streams.resize(2);
  }
  Add(Ping());
  const auto rows = StatisticsRows(model);
  ASSERT_EQ(rows.size(), 37u);
  // Returns a text that no row uses when the label is absent, so a missing row cannot be mistaken
  // for an empty value.
  const auto value = [&](const std::string& label) {
    for (const auto& r : rows) {
      if (r.label == label) return r.value;
    }
    return std::string("<none>");
  };
  EXPECT_EQ(value("Frames"), "1");
  EXPECT_EQ(value("Detected slaves"), "2");
  EXPECT_EQ(value("PING"), "12 (3 got a NAK)");
  EXPECT_EQ(value("READ"), "5 (1 got a NAK and 2 got a NORE)");
  EXPECT_EQ(value("Slave 11 alert"), "4");
  EXPECT_EQ(value("Slave 12 alert"), "<none>");
  EXPECT_EQ(rows[24].label, "PREQ service delay");
  // The average is a whole number: (3 + 4) / 2 = 3.5 is cut to 3.
  EXPECT_EQ(rows[24].value, "Min : 3, Avg : 3, Max : 4");
  EXPECT_EQ(value("Frame shape change"), "5 (2 different shapes detected)");
  EXPECT_EQ(value("Data port activation"), "10");
  EXPECT_EQ(value("Misplaced SSP"), "2");

  // The rows are built anew from the model on each call. With one delay, the minimum, average and
  // maximum are the same.
  model.iPREQdelay = {7};
  EXPECT_EQ(StatisticsRows(model)[24].value, "Min : 7, Avg : 7, Max : 7");
}

// ---- Context menu ----

TEST_F(CommandLists, ContextMenuEntries) {
  FrameContent& f = Add(Write(1, 1));
  f.Error = 1;
  f.CommentCode = 0b100001;  // bits 0 and 5
  FrameContent& g = Add(Write(1, 2));
  g.Error = 1;
  g.CommentCode = 1 << 9;
  FrameContent& h = Add(Write(1, 3));
  h.Error = 1;  // flagged, no bits
  FrameContent& k = Add(Write(1, 4));
  k.Error = 1;
  k.CommentCode = 1 << 1;
  // The two lists run in parallel: entry i of strError gives slave and port for the frame in entry
  // i of iErrorFrameID. Frame 1 stands at indexes 0 and 2, so its menu names slave 1, port 2 and
  // slave 4, port 5. Frames 0 and 3 have entries too, but bit 9 of their comment code is clear.
  model.strError = {{1, 2}, {3, 1}, {4, 5}, {7, 7}};
  model.iErrorFrameID = {1, 0, 1, 3};

  // Goes through FrameRow, so the menu gets the same texts the list would show, including the
  // frame number that it reads back from the first cell.
  const auto entries = [&](uint32_t frame, int column) {
    const FrameRowTexts row = FrameRow(model.Frames[frame], frame);
    return CommandListMenuEntries(model, column, &row);
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(entries(0, 2), (V{"Wrong Parity bit", "Wrong computed Dynamic sync value"}));
  EXPECT_EQ(entries(1, 2), (V{"Misplaced SSP event for Slave 1, Port 2", "Misplaced SSP event for Slave 4, Port 5"}));
  EXPECT_EQ(entries(2, 2), V{});
  EXPECT_EQ(entries(3, 2), V{"Wrong computed Parity bit"});  // bit 9 clear: its line is not listed
  EXPECT_EQ(entries(0, 1), V{"Show in GPI logic analyzer"});
  // The GPI entry needs no row, while the error entries need one to know the frame.
  EXPECT_EQ(CommandListMenuEntries(model, 1, nullptr), V{"Show in GPI logic analyzer"});
  for (int column : {0, 3, 4, 7, 8, -1}) EXPECT_EQ(entries(0, column), V{}) << column;
  EXPECT_EQ(CommandListMenuEntries(model, 2, nullptr), V{});

  // An empty "Err" cell, or a frame number that names no frame.
  FrameRowTexts row = FrameRow(model.Frames[0], 0);
  row[2].clear();
  EXPECT_EQ(CommandListMenuEntries(model, 2, &row), V{});
  // Frames 0 to 3 exist, so "4" is just past the end, and "99999999999" does not fit in 32 bits.
  // The rest are not frame numbers. None may reach an index.
  for (const char* id : {"4", "99999999999", "", "x", "-1"}) {
    row = FrameRow(model.Frames[0], 0);
    row[0] = id;
    EXPECT_EQ(CommandListMenuEntries(model, 2, &row), V{}) << id;
  }
  row = FrameRow(model.Frames[0], 0);
  // Spaces around the number are accepted, so this finds the two entries of frame 0 again.
  row[0] = " 0 ";
  EXPECT_EQ(CommandListMenuEntries(model, 2, &row).size(), 2u);
}

// ---- CSV exports ----

std::string CommandListsReadAll(const std::filesystem::path& p) { return platform::ReadFile(p).value_or("<missing>"); }

// Five frames that between them cover the three named commands and a reserved one, each mark
// column, and times from 0 to above an hour. They are listed at once, so both exports can run
// straight away.
class CommandCsv : public CommandLists {
 protected:
  CommandCsv() {
    model.TargetKtrFile = "/captures/fixture.ktr";
    FrameContent& f0 = Add(Ping(/*status=*/0b0101));
    f0.GPI = 0x05;
    FrameContent& f1 = Add(Read(3, 0x40, 0x12));
    f1.TimeStamp = 1'000'500;
    FrameContent& f2 = Add(Cw{.preq = 1, .code = 3, .dev = 1, .reg = 0x48, .data = 1, .nak = 1, .ack = 1}.Word());
    f2.TimeStamp = 1'234'567'890;
    f2.Error = 1;
    f2.SSP = 1;
    FrameContent& f3 = Add(Cw{.code = 5, .dev = 2, .reg = 0x3456, .data = 0x7F}.Word());
    f3.TimeStamp = 3'600'000'000'000;
    f3.GPI = 0xFF;
    // Repeats frame 3 with only the parity bit added. The filtered list therefore leaves it out,
    // while the full list still has to write it.
    FrameContent& f4 = Add(Cw{.code = 5, .dev = 2, .reg = 0x3456, .data = 0x7F, .parity = 1}.Word());
    f4.TimeStamp = 3'600'000'020'833;
    f4.GPI = 0xFF;
    ListAll();
  }
  static std::filesystem::path Golden(const char* name) { return std::filesystem::path(QVO_COMMAND_CSV_GOLDEN) / name; }

  qvo::test::TempBase base;
};

TEST_F(CommandCsv, GoldenFiles) {
  // The filtered file is written from these numbers, so a wrong list stops the test here instead
  // of showing up as a difference between files.
  ASSERT_EQ(model.iFilteredID, (std::vector<uint32_t>{0, 1, 2, 3}));
  const auto filtered = base / "filtered.csv";
  const auto full = base / "full.csv";
  ASSERT_EQ(FileSaveFilteredList(model, model.iFilteredID, true, filtered), 0);
  ASSERT_EQ(FileSaveFullList(model, full), 0);
  EXPECT_EQ(CommandListsReadAll(filtered), CommandListsReadAll(Golden("filtered_command_list.csv")));
  EXPECT_EQ(CommandListsReadAll(full), CommandListsReadAll(Golden("full_command_list.csv")));
}

TEST_F(CommandCsv, EmptyListsAndVcdTraces) {
  const auto filtered = base / "filtered.csv";
  // An empty list still succeeds and writes the two heading lines, with CR LF line ends.
  ASSERT_EQ(FileSaveFilteredList(model, {}, true, filtered), 0);
  EXPECT_EQ(CommandListsReadAll(filtered),
            "// Filtered Command list of the capture /captures/fixture.ktr\r\n"
            "// Frame ID, Time (ns), GPI, Err, SSP, PREQ, NAK, ACK, CMD, Parameters\r\n");
  // No file named: the path stays empty.
  model.TargetKtrFile.clear();
  model.Frames.clear();
  const auto full = base / "full.csv";
  ASSERT_EQ(FileSaveFullList(model, full), 0);
  EXPECT_EQ(CommandListsReadAll(full),
            "// Full Command list of the capture \r\n"
            "// Frame ID, Time (ns), GPI, Err, SSP, PREQ, NAK, ACK, CMD, Parameters\r\n");
}

TEST_F(CommandCsv, FailuresLeaveTheUsersFile) {
  EXPECT_EQ(FileSaveFilteredList(model, model.iFilteredID, true, {}), -1);
  EXPECT_EQ(FileSaveFullList(model, {}), -1);

  const auto existing = base / "mine.csv";
  test::WriteBytes(existing, "precious\r\n");
  // A row that names no frame: refused before the file is touched.
  EXPECT_EQ(FileSaveFilteredList(model, {0, 5}, true, existing), -2);
  EXPECT_EQ(CommandListsReadAll(existing), "precious\r\n");
  // A target that cannot be replaced (a folder of that name), and a folder
  // that does not exist.
  const auto folder = base / "folder.csv";
  std::filesystem::create_directory(folder);
  EXPECT_EQ(FileSaveFullList(model, folder), -2);
  EXPECT_EQ(FileSaveFilteredList(model, model.iFilteredID, true, folder), -2);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(FileSaveFullList(model, base / "no_such_folder" / "x.csv"), -2);
  EXPECT_FALSE(std::filesystem::exists(base / "no_such_folder"));
  // Nothing of the failed saves stays behind.
  size_t files = 0;
  // Only mine.csv should be counted, since folder.csv is a directory. A partly written file left
  // in this folder would make it 2.
  for (const auto& e : std::filesystem::directory_iterator(base.path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u);
}

// A misplaced SSP on a PING, and a parity error, fold into the row before
// them unless the error index gives them rows of their own; the "err" search
// starts from that index.
TEST_F(CommandLists, ErrorFramesHaveRowsAndAreFound) {
  // The SSP bit of a PING marks the frame after it, so bits on frames 3 and 8 put the marks on 4
  // and 9.
  for (int i = 0; i < 20; ++i) Add(Ping(5, /*ssp=*/i == 3 || i == 8 ? 1 : 0));
  model.Frames[12].ParityCheck = 1;
  model.CapturedDevices.emplace_back("");
  model.CapturedDevices.back().Address = 3;
  model.CapturedDevices.back().Ports.emplace_back();
  model.CapturedDevices.back().Ports.back().Number = 1;
  Stream& s = model.CapturedDevices.back().Ports.back().Streams.emplace_back();
  s.iStartFrame = 0;
  s.iEndFrame = 20;
  // With a start at 0 and a period of 4, an SSP on frame 4 is in place, while 9 is one frame past
  // 8.
  s.iNbrOfFrames = 4;
  model.flgResultsPending = 1;
  model.AnalyzeCmd();  // SSP marks on frames 4 and 9; 9 is off the period
  model.AnalyzeSSP();
  model.AnalyzeSSP();  // run twice: still once in the index
  // The per-stream list takes an entry on every run, so 9 stands there twice. The index of error
  // frames takes each frame once, and also holds the parity error on 12.
  EXPECT_EQ(model.iErrorFrameID, (std::vector<int64_t>{9, 9}));
  EXPECT_EQ(model.iErrorID, (std::vector<uint32_t>{9, 12}));

  // Listed before the results are in: no error rows yet.
  ListAll();
  EXPECT_EQ(model.iFilteredID, std::vector<uint32_t>{0});
  model.flgResultsPending = 0;  // what the window's "Update" step does
  // The error rows are merged in frame order, and a second call adds nothing.
  AddErrorRows(model);
  AddErrorRows(model);
  EXPECT_EQ(model.iFilteredID, (std::vector<uint32_t>{0, 9, 12}));

  SearchEvents(model, "err");
  EXPECT_EQ(model.iSearchResults, (std::vector<uint32_t>{9, 12}));
}

// The results in before the listing ends: the last tick adds the rows.
TEST_F(CommandLists, ErrorRowsWhenTheListingEndsLast) {
  // The frames are all alike, so without the error index only frame 0 would be listed.
  for (int i = 0; i < 6; ++i) Add(Ping(5));
  model.iErrorID = {2, 4};
  model.flgResultsPending = 0;
  ListAll();
  EXPECT_EQ(model.iFilteredID, (std::vector<uint32_t>{0, 2, 4}));
}

// ---- Load task ----

class LoadTask : public CommandLists {
 protected:
  // Runs a load to its end and returns the keys of the UI events in the order they arrived. The
  // callbacks hold references to locals, which works because the task is joined and the queue is
  // run before the function returns.
  std::vector<std::string> RunTask(const std::filesystem::path& target) {
    std::vector<std::string> keys;
    ui::Task task;
    task.OnUpdateUI = [&](const ui::Dictionary& args) {
      for (const auto& [key, value] : args) keys.push_back(key);
      if (args.count("LoadKtr") != 0) {
        EXPECT_EQ(model.flgResultsPending, 1);
      }
    };
    task.OnRun = [&](ui::Task& t) { RunLoadTask(model, t, target); };
    task.Start();
    // The task is joined first, so it can queue nothing more when the pending UI events are run
    // and the keys are returned.
    task.Join();
    ui::DefaultQueueDispatcher().RunPending();
    return keys;
  }
  qvo::test::TempBase base;
};

TEST_F(LoadTask, EventsOfAGoodLoad) {
  std::vector<test::KtrRecord> records(3);
  for (auto& r : records) {
    r.cw = Write(1, 0x40);
    r.slots.assign(96, 0);
  }
  const auto path = base / "t.ktr";
  test::WriteBytes(path, test::KtrBytes(records));
  // Leftovers of an earlier capture, set so that the checks below can tell whether the load
  // cleared them.
  model.iAxSlaveID = 2;
  model.iBraStreamID = 1;
  model.iErrorID = {9};
  EXPECT_EQ(RunTask(path), (std::vector<std::string>{"LoadKtr", "Update", "Finished", "Hide"}));
  EXPECT_EQ(model.Frames.size(), 3u);
  EXPECT_EQ(model.iNbrOfWrite, 3);
  EXPECT_TRUE(model.iErrorID.empty());
  // Still pending until the window's "Update" step has refreshed the views.
  EXPECT_EQ(model.flgResultsPending, 1);
  EXPECT_EQ(model.Worker, nullptr);
  // The page selections named entries of the old capture.
  EXPECT_EQ(model.iAxSlaveID, -1);
  EXPECT_EQ(model.iBraStreamID, -1);
}

// A missing file and an empty path both end the task before it touches the model: the old frame
// stays, no result is marked as pending and the UI hears nothing.
TEST_F(LoadTask, MissingFileSendsNothing) {
  Add(Write(1, 1));
  EXPECT_TRUE(RunTask(base / "grabdata.ktr").empty());
  EXPECT_TRUE(RunTask({}).empty());
  EXPECT_EQ(model.Frames.size(), 1u);
  EXPECT_EQ(model.flgResultsPending, 0);
}

// Frames past the limit are not dropped without a word: one message naming
// the frames kept, after the analysis; a trace within the limit shows none.
TEST_F(LoadTask, TraceCutAtTheLimitIsTold) {
  EXPECT_EQ(TraceCutText(2'000'002),
            "The trace holds more frames than the parser can keep: only its first 2,000,002 frames were loaded.");
  std::vector<test::KtrRecord> records(20);
  for (size_t i = 0; i < records.size(); ++i) {
    records[i].cw = Write(1, 0x40);
    records[i].ns = static_cast<uint32_t>(i * 20000);
    records[i].slots.assign(96, 0);
  }
  const auto path = base / "t.ktr";
  test::WriteBytes(path, test::KtrBytes(records));
  model.iMaxFrameIndex = 10;
  RunTask(path);
  // The limit names an index, and the trace is cut at limit + 2 frames: 10 keeps the frames 0 to
  // 11. The message has to give that real count, 12, and not the limit.
  EXPECT_EQ(model.Frames.size(), 12u);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{TraceCutText(12)});

  model.iMaxFrameIndex = 19;  // index 19 is the last: within the limit
  RunTask(path);
  EXPECT_EQ(model.Frames.size(), 20u);
  EXPECT_TRUE(messages.Texts().empty());
}

}  // namespace
}  // namespace plomar
