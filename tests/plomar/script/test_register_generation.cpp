// Script generation from register configuration rows, with a recording main
// window: the operations and their rows, the traffic controls, the port and
// generator streams, and a failing step.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "plomar/model/module1.h"
#include "plomar/script/macro_expansion.h"
#include "plomar/script/register_generation.h"
#include "plomar/script/script_store.h"
#include "tests/plomar/script/generation_host.h"

namespace plomar::test {
namespace {

using Rows = std::vector<RegisterRow>;

// The fields are positional: most commands carry their value in data, but INIT items and stream
// directives go in address. That is why a delay is built as RegRow("DELAY_MS", "", "1"), with an
// empty second argument.
RegisterRow RegRow(const std::string& command, const std::string& address = "", const std::string& data = "",
              const std::string& slave = "") {
  return {command, address, data, slave};
}

// Passing `from` skips operations a test placed in the script beforehand, or a set-up it has no
// need to compare again.
std::vector<std::string> Names(size_t from = 0) {
  std::vector<std::string> names;
  for (size_t i = from; i < Messages::EventList.size(); ++i) names.push_back(Messages::EventList[i].Name);
  return names;
}

// at() turns a missing operation or parameter into an exception that fails the test, where
// operator[] would read out of bounds. The result refers into EventList, so read it before the
// next Generate changes the list.
const std::string& P(size_t op, size_t param) { return Messages::EventList.at(op).ParameterValue.at(param); }

// Every operation has its row, numbered and named; the rows from `from` on
// (those generation wrote) show the summary of the operation as it is now.
void ExpectRowsMatch(const RecordingRows& rows, size_t from = 0) {
  // A fatal assertion in a helper leaves only the helper, so the calling test carries on. The
  // equal sizes also mean this cannot be used once an operation has been expanded, since child
  // rows are counted too.
  ASSERT_EQ(rows.rows.size(), Messages::EventList.size());
  for (size_t i = 0; i < rows.rows.size(); ++i) {
    const MsgEvent& e = Messages::EventList[i];
    EXPECT_EQ(rows.rows[i].cells[0], std::to_string(i)) << i;
    EXPECT_EQ(rows.rows[i].cells[2], e.Name) << i;
    // Operations that a test edits directly in EventList can have rows with an older summary. Such
    // tests pass the index of the first generated operation, and only number and name are compared
    // ahead of it.
    if (i >= from) { EXPECT_EQ(rows.rows[i].cells[3], e.Summary()) << i; }
  }
}

// Register writes that set up port 2 of slave 1 in bank 0: two channels of
// 16 bits every 100 slots on lane 1, then a read, so that the frame-control
// write of the last row lands at operation 5.
Rows PortTwoOfSlaveOne(const std::string& frameCtrl = "0x1B") {
  // The frame-control value packs row code * 8 + column code: 0x1B is 27, so row code 3 and column
  // code 3, which is 64 rows by 8 columns. The 0x63 written to 0x0222 is 99, one less than the
  // interval of 100 slots.
  return {RegRow("REG_WRITE", "0x0220", "0x03", "1"), RegRow("REG_WRITE", "0x0203", "0x0F", "1"),
          RegRow("REG_WRITE", "0x0222", "0x63", "1"), RegRow("REG_WRITE", "0x0228", "0x01", "1"),
          RegRow("REG_READ", "0x0048", "0x00", "1"),  RegRow("REG_WRITE", "0x0060", frameCtrl, "")};
}

// The repeat is the number of whole frames in the delay plus one. 48 x 2 slots at 12.288 MHz, two
// slots per clock, last 3.90625 us: 1000 us hold 256 frames, giving 257, and 10 us hold 2, giving
// 3. A 50 x 4 frame lasts about 8.14 us, so 1 ms holds 122 and gives 123.
TEST_F(RegisterGeneration, DelaysCountFramesOfTheShapeInForce) {
  struct Case {
    const char* command;
    const char* value;
    int64_t rowCode, columnCode;
    const char* repeat;
    const char* comment;
  } cases[] = {
      {"DELAY_MS", "1", 0, 0, "257", "Delay of about 1 ms."},
      {"DELAY_MS", "0x10", 0, 0, "4097", "Delay of about 16 ms."},
      {"DELAY_US", "10", 0, 0, "3", "Delay of about 10 us."},
      {"DELAY_US", "3", 0, 0, "1", "Delay of about 3 us."},
      {"DELAY_US", "", 0, 0, "1", "Delay of about 0 us."},
      {"delay_ms", "1", 1, 1, "123", "Delay of about 1 ms."},  // 50 x 4
      // A column code without columns: the period is 0, one frame.
      {"DELAY_MS", "1", 0, 9, "1", "Delay of about 1 ms."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.value);
    // Names() is compared with the whole list and the P indices start at 0, so each case needs an
    // empty script.
    Fresh();
    // No row of these scripts sets a frame shape, so the boot shape is the one that times the
    // delay.
    host.boot_rows = c.rowCode;
    host.boot_columns = c.columnCode;
    ASSERT_EQ(Generate({RegRow(c.command, "", c.value)}).result, 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Comment", "Frame Start", "PING"}));
    EXPECT_EQ(P(0, 0), c.comment);
    EXPECT_EQ(P(1, 0), c.repeat);
    EXPECT_EQ(P(2, 0), "0 - No");
    ExpectRowsMatch(host.view.events);
  }
}

TEST_F(RegisterGeneration, FramePeriodWithoutABusClockOrColumns) {
  // Dividing by these periods gives zero, infinity or NaN, and the last two have no integer value.
  // The result is held at one frame at least, which also covers a negative delay.
  EXPECT_EQ(DelayFrames(1000, std::numeric_limits<double>::infinity()), 1);  // no bus clock
  EXPECT_EQ(DelayFrames(1000, 0.0), 1);                                       // no columns
  EXPECT_EQ(DelayFrames(1000, std::numeric_limits<double>::quiet_NaN()), 1);  // neither
  EXPECT_EQ(DelayFrames(-5, 3.90625), 1);
  EXPECT_EQ(DelayFrames(1000, 3.90625), 257);
  // No bus clock in the import: delays still get one frame.
  ASSERT_EQ(Generate({RegRow("DELAY_MS", "", "5"), RegRow("REG_WRITE", "0x60", "0x1F")}, 1, false, 0).result, 0);
  // Index 1 is the Frame Start: the delay's own Comment still comes first, although the option
  // that keeps Comment rows is false here.
  EXPECT_EQ(P(1, 0), "1");
}

TEST_F(RegisterGeneration, FrameControlWriteBecomesAReexpandedFrameShape) {
  // 0x1A is 26, so row code 3 and column code 2. The delay row follows the write and must be timed
  // with this new shape, not with the boot shape.
  ASSERT_EQ(Generate({RegRow("REG_WRITE", "0x0060", "0x1A", "3"), RegRow("DELAY_MS", "", "1")}).result, 0);
  ASSERT_EQ(Names(), (std::vector<std::string>{"SET FRAME SHAPE", "Comment", "Frame Start", "PING"}));
  const MsgEvent& shape = Messages::EventList[0];
  // The parameters are device, bank, row code, column code and SSP period. The device is 15
  // although the row names slave 3: with the broadcast option on, the row's slave is not used for
  // a frame shape.
  EXPECT_EQ(std::vector<std::string>(shape.ParameterValue.begin(), shape.ParameterValue.begin() + 5),
            (std::vector<std::string>{"15", "0 - Bank 0", "3", "2", "1"}));
  // The frames carry the written shape, not the builder's defaults.
  MsgEvent expected = shape;
  // Expanding a copy from the same parameters gives the reference frames, so the test does not
  // have to spell out their bits.
  SetMacroParameters(expected, host.view.settings);
  MsgEvent defaults = shape;
  defaults.ParameterValue = {"15 - Broadcast", "0 - Bank 0", "0 - 48 rows", "0 - 2 columns", "0"};
  SetMacroParameters(defaults, host.view.settings);
  ASSERT_EQ(shape.Frames.size(), 2u);
  // The comparison with `expected` proves something only if these parameters give frames unlike
  // the default ones. This flag makes sure that at least one frame tells the two apart.
  bool differsFromDefaults = false;
  for (size_t f = 0; f < shape.Frames.size(); ++f) {
    EXPECT_EQ(shape.Frames[f].Summary(), expected.Frames[f].Summary()) << f;
    differsFromDefaults |= shape.Frames[f].Summary() != defaults.Frames[f].Summary();
  }
  EXPECT_TRUE(differsFromDefaults);
  // 64 rows x 6 columns at 12.288 MHz: 15.625 us, so 1 ms is 64 frames.
  EXPECT_EQ(P(2, 0), "65");
  ExpectRowsMatch(host.view.events);
}

TEST_F(RegisterGeneration, WritesAndTheBroadcastOption) {
  // With the option off, the frame shape goes to the device passed to Generate, here 2. The row's
  // own slave 3 is still not used, while the plain write to slave 5 keeps its slave.
  Module1::flgUseBroadcastAddress = 0;
  ASSERT_EQ(Generate({RegRow("REG_WRITE", "0x70", "0x1FF", "3"), RegRow("Reg_Write", "0x48", "0x01", ""),
                      RegRow("REG_WRITE", "60", "0x01", "5"), RegRow("REG_WRITE", "0x61", "0x01", "")},
                     2)
                .result,
            0);
  // Only the first row hits a frame-control register. The address "60" has no 0x prefix and so is
  // not 0x60, and 0x61 is a different register; both stay plain writes with their text unchanged.
  ASSERT_EQ(Names(), (std::vector<std::string>{"SET FRAME SHAPE", "WRITE", "WRITE", "WRITE"}));
  EXPECT_EQ(P(0, 0), "2");
  EXPECT_EQ(P(0, 1), "1 - Bank 1");
  // 0x1FF is 511: 511 / 8 gives row code 63 and the remainder is column code 7. The row code is
  // not cut to fewer bits.
  EXPECT_EQ(P(0, 2), "63");
  EXPECT_EQ(P(0, 3), "7");
  // A write with an empty slave field falls back to the device given to Generate.
  EXPECT_EQ(P(1, 0), "2");
  EXPECT_EQ(P(1, 1), "0x48");
  EXPECT_EQ(P(1, 2), "0x01");
  EXPECT_EQ(P(2, 0), "5");
  EXPECT_EQ(P(2, 1), "60");
}

TEST_F(RegisterGeneration, PreScanTakesTheLastFrameShapeOfTheScript) {
  // Three candidates are put in the script in order: a frame shape, a raw write to 0x70 and a
  // write to 0x61. The raw write must win over the earlier shape, and the write to 0x61 must not
  // count as a shape at all.
  Messages::F_SetFrameShape();
  Messages::EventList.back().ParameterValue[2] = "0 - 48 rows";
  Messages::F_Write();
  Messages::EventList.back().ParameterValue[1] = "0x70";
  Messages::EventList.back().ParameterValue[2] = "0x19";  // 64 rows, 4 columns
  Messages::F_Write();
  Messages::EventList.back().ParameterValue[1] = "0x61";
  Messages::EventList.back().ParameterValue[2] = "0x00";
  // The delay puts its Comment at this index and its Frame Start one later. Had the 48 x 2 shape
  // been used, 21 us would hold 5 whole frames and the repeat would be 6 instead of 3.
  const size_t before = Messages::EventList.size();
  ASSERT_EQ(Generate({RegRow("DELAY_US", "", "21")}).result, 0);
  // 10.4167 us per frame: 21 us is two whole frames.
  EXPECT_EQ(P(before + 1, 0), "3");
  ExpectRowsMatch(host.view.events, before);
}

TEST_F(RegisterGeneration, ReadsAndComments) {
  for (bool comments : {false, true}) {
    SCOPED_TRACE(comments);
    Fresh();
    // Command names match in any letter case. NOP and the empty row add no operation, and a read
    // of 0x60 stays a READ, since only writes to that register set a shape.
    ASSERT_EQ(Generate({RegRow("Comment", "", "first"), RegRow("REG_READ", "0x0048", "0x00", ""), RegRow("COMMENT", "", ""),
                        RegRow("Reg_Read", "0x60", "0x00", "4"), RegRow("NOP", "1", "2", "3"), RegRow("", "", "")},
                       1, comments)
                  .result,
              0);
    if (comments) {
      ASSERT_EQ(Names(), (std::vector<std::string>{"Comment", "READ", "Comment", "READ"}));
      EXPECT_EQ(P(0, 0), "first");
      EXPECT_EQ(P(2, 0), "");
    } else {
      ASSERT_EQ(Names(), (std::vector<std::string>{"READ", "READ"}));
    }
    // Without comments the reads are operations 0 and 1; with them they are 1 and 3, because a
    // Comment row stands before each.
    const size_t read = comments ? 1 : 0;
    EXPECT_EQ(P(read, 0), "1");
    EXPECT_EQ(P(read, 1), "0x0048");
    EXPECT_EQ(P(read, 2), "0x00");
    EXPECT_EQ(P(read + (comments ? 2 : 1), 0), "4");
    ExpectRowsMatch(host.view.events);
  }
}

// One pass of the loop is a Frame Start of 15 frames, so a count of 3 gives 3 x 15 = 45 frames in
// the comment. A count of -1 stands for an endless loop and is shown as "Infinite" in Loop Begin.
TEST_F(RegisterGeneration, LoopTail) {
  struct Case {
    const char* count;
    const char* comment;
    const char* repeat;
  } cases[] = {{"3", "The script will stop after 45 frames", "3"},
               {"1", "The script will stop after 15 frames", "1"},
               {"-1", "The script will never stop", "Infinite"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Fresh();
    // The PING put in first shows that the loop operations are added behind the existing script
    // and do not wrap it. It takes index 0, so the generated operations start at 1.
    Messages::F_Ping();
    ASSERT_EQ(Generate({RegRow("LOOP", "", c.count)}).result, 0);
    EXPECT_EQ(Names(1), (std::vector<std::string>{"Comment", "Loop Begin", "Frame Start", "Loop End"}));
    EXPECT_EQ(P(1, 0), c.comment);
    EXPECT_EQ(P(2, 0), c.repeat);
    EXPECT_EQ(P(3, 0), "15");
    ExpectRowsMatch(host.view.events);
    EXPECT_FALSE(host.view.events.rows[4].folder);  // Loop End has nothing to show
  }
}

TEST_F(RegisterGeneration, BootAndEnumeration) {
  // Each BOOT gives a RESET and a Frame Start whose repeat is the row's data as text. An empty
  // data field stays empty and is not replaced by a number.
  ASSERT_EQ(Generate({RegRow("BOOT", "", "100"), RegRow("BOOT", "", ""), RegRow("ENUM", "", "", "3")}).result, 0);
  ASSERT_EQ(Names(), (std::vector<std::string>{"RESET", "Frame Start", "RESET", "Frame Start", "DEVICE ENUMERATION"}));
  EXPECT_EQ(P(0, 0), "2048");
  EXPECT_EQ(P(1, 0), "100");
  EXPECT_EQ(P(1, 1), "0 - 48 Rows");
  EXPECT_EQ(P(3, 0), "");
  EXPECT_EQ(P(4, 0), "3");
  // The write frame assigns device 3 in group 0: 0x03 to register 0x46.
  const MsgEvent& e = Messages::EventList[4];
  ASSERT_EQ(e.Frames.size(), 7u);
  MsgEvent expected = e;
  SetMacroParameters(expected, host.view.settings);
  // The write is the last of the seven frames. It is checked against a fresh expansion and also by
  // its register and data text, so that an error shared by both expansions would still show.
  const Frame& write = e.Frames.back();
  EXPECT_EQ(write.Summary(), expected.Frames.back().Summary());
  EXPECT_NE(write.Summary().find("RA=0x0046"), std::string::npos) << write.Summary();
  EXPECT_NE(write.Summary().find("D=0x03"), std::string::npos) << write.Summary();
  ExpectRowsMatch(host.view.events);
}

// An [ENUM] address in hexadecimal enumerates that device, as the slave-name
// table reads it.
TEST_F(RegisterGeneration, EnumerationAddressInHexadecimal) {
  // The prefix and the digits are read in either letter case: 0x0B is 11 and 0X0a is 10. The
  // operation keeps the decimal form, and no message is raised.
  ASSERT_EQ(Generate({RegRow("ENUM", "", "", "0x0B"), RegRow("ENUM", "", "", "0X0a")}).result, 0);
  EXPECT_EQ(P(0, 0), "11");
  EXPECT_EQ(P(1, 0), "10");
  const std::string write = Messages::EventList[0].Frames.back().Summary();
  EXPECT_NE(write.find("D=0x0B"), std::string::npos) << write;
  EXPECT_TRUE(host.messages.empty());
}

// Rows generation passes over, and counts the analyzer's generator cannot
// play, are named by their row instead of vanishing.
TEST_F(RegisterGeneration, RowsPassedOverAreReportedByRow) {
  // Row numbers count from 1 and include rows that give nothing, so a user can find them in the
  // list. The valid DELAY_MS, Comment and LOOP rows in between must not be reported.
  const GenerationOutcome out =
      Generate({RegRow("REG_WRITE", "0x0010", "0x01"), RegRow("REG_WIRTE", "0x0010", "0x02"),
                RegRow("DELAY_MS", "", "99999999"), RegRow("DELAY_MS", "", "1"), RegRow("LOOP", "", "0"),
                RegRow("BOOT", "", "99999999999999999999"), RegRow("BOOT", "", "4294967296"), RegRow("Comment", "", "x"),
                RegRow("LOOP", "", "3")});
  // Warnings do not make the run fail: the result stays 0 and the caller has to look at the
  // warnings separately.
  ASSERT_EQ(out.result, 0);
  const std::string range = "outside the 0 to 4294967295 the analyzer's generator repeats";
  // 99999999 ms at 3.90625 us per frame hold 25599999744 frames, plus one gives the number quoted.
  // 4294967296 is one above the limit and is quoted too, while the twenty-digit count does not fit
  // in 64 bits and is described without a number.
  const std::vector<std::string> want = {
      "Row 2 (REG_WIRTE 0x0010 0x02): unknown command, passed over",
      "Row 3 (DELAY_MS 99999999): a Frame Start of 25599999745 frames, " + range,
      "Row 5 (LOOP 0): the loop count is outside the 1 to 2147483647 the analyzer plays",
      "Row 6 (BOOT 99999999999999999999): a Frame Start of more frames than the analyzer's generator repeats",
      "Row 7 (BOOT 4294967296): a Frame Start of 4294967296 frames, " + range,
  };
  EXPECT_EQ(out.warnings, want);
  // The user gets one message with all the warnings under a heading, not one message per row.
  std::string shown = "Some rows were not generated as written:";
  for (const std::string& w : want) shown += "\n" + w;
  EXPECT_EQ(host.messages, std::vector<std::string>{shown});
  // The values stay as generated: the run refuses them later, by name.
  EXPECT_EQ(Names()[0], "WRITE");
  EXPECT_EQ(Names()[1], "Comment");
  // The row with the unknown command added nothing, so after WRITE and the delay's Comment the
  // Frame Start is operation 2. It keeps the oversized count unclipped.
  EXPECT_EQ(P(2, 0), "25599999745");
}

// An entry is chosen by the value it shows, not by arithmetic on that value. Slave 2 is at
// position 1, but slave 15 is at 13 and not 14, because the list has a gap. A value with no entry
// leaves its list alone, and tracking is still switched on.
TEST_F(RegisterGeneration, TrackSelectsTheEntryThatShowsTheValue) {
  struct Case {
    const char* slave;
    const char* port;
    std::vector<std::string> log;
  } cases[] = {
      {"2", "5", {"ComboTrackAddress #1", "ComboTrackPort #4", "CB_PCMOTrack on"}},
      {"", "", {"CB_PCMOTrack on"}},
      // No "14" in the address list; "15" is at position 13.
      {"14", "16", {"CB_PCMOTrack on"}},
      {"15", "15", {"ComboTrackAddress #13", "ComboTrackPort #14", "CB_PCMOTrack on"}},
      {"0", "-3", {"CB_PCMOTrack on"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.slave) + "/" + c.port);
    // TRACK adds no operation, so clearing the log is enough between cases; the checks after the
    // loop hold for all of them.
    host.log.clear();
    ASSERT_EQ(Generate({RegRow("TRACK", "", c.port, c.slave)}).result, 0);
    EXPECT_EQ(host.log, c.log);
  }
  EXPECT_TRUE(Messages::EventList.empty());
  EXPECT_TRUE(host.view.events.rows.empty());
}

TEST_F(RegisterGeneration, InitKeysUnderBothSeparators) {
  // The second half of the items holds the edge cases. An unknown key, a key without "=", and a
  // key with a trailing space set nothing, and neither do CLKSRC=2 and CLKOUT=-1. A bypass value
  // other than 1 means off, even when it is not a number.
  const std::string items =
      "BUSCLK=12.288;AUXCLK=6,144;VBUS=1.2;VCLK=3.3;VIO=1.8;CLKSRC=1;CLKOUT=0;PLLBYP=2;ZIN=1;"
      "VBUS=1=2;FOO=1;BUSCLK;VIO =2;CLKSRC=2;CLKOUT=-1;PLLBYP=x;";
  struct Case {
    const char* decimal;
    const char* thousand;
    const char* clock;
    const char* aux;
    const char* level;
  } cases[] = {{".", ",", "12.288", "6.144", "1.2"}, {",", ".", "12,288", "6,144", "1,2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decimal);
    Module1::strDecimalSeparator = c.decimal;
    Module1::strThousandSeparator = c.thousand;
    host.log.clear();
    ASSERT_EQ(Generate({RegRow("REG_READ", "1", "2"), RegRow("INIT", items), RegRow("REG_READ", "3", "4")}).result, 0);
    const std::string sep = c.decimal;
    // The controls are set in the order of the items, and repeated keys are applied again, not
    // merged. Either separator in a value becomes the decimal separator in force, so "6,144" is
    // shown as "6.144" or "6,144". The value is everything after the first "=", hence "1=2".
    EXPECT_EQ(host.log, (std::vector<std::string>{
                            std::string("PopBootFrequency = ") + c.clock, std::string("PopBCKI = ") + c.aux,
                            std::string("T_SWLevel = ") + c.level, "T_ClkLevel = 3" + sep + "3",
                            "T_GPILevel = 1" + sep + "8", "PopClkSource #1", "PopClkOutput #0", "CB_BypassPLL off",
                            "CB_ClkZin on", "T_SWLevel = 1=2", "CB_BypassPLL off"}));
  }
  // The rows around the INIT row each gave one operation.
  EXPECT_EQ(Names(), (std::vector<std::string>{"READ", "READ", "READ", "READ"}));
}

// A PCM OUT gives entry 5, alone or beside another port. Two PDM directions together give 2,
// between 1 for input and 3 for output. Kinds are matched without regard to letter case or
// surrounding blanks, and a generator stream does not affect the connector.
TEST_F(RegisterGeneration, ConnectorModeFromThePortKinds) {
  struct Case {
    std::vector<std::string> kinds;
    int64_t entry;  // -1: left alone
  } cases[] = {{{}, -1},
               {{"PDM IN"}, 1},
               {{"PDM OUT"}, 3},
               {{"PDM IN", "PDM OUT"}, 2},
               {{"PDM IN", "PCM OUT"}, 5},
               {{"PCM IN"}, 4},
               {{"PCM OUT", "PCM IN"}, 5},
               {{" pcm out "}, 5},
               {{"TG STREAM"}, -1}};
  for (const Case& c : cases) {
    host.log.clear();
    Rows rows;
    for (const auto& k : c.kinds) rows.push_back(RegRow(k, "", "2", "1"));
    ASSERT_EQ(Generate(rows).result, 0);
    const std::vector<std::string> expected =
        c.entry < 0 ? std::vector<std::string>{} : std::vector<std::string>{"PopPDMSetup #" + std::to_string(c.entry)};
    EXPECT_EQ(host.log, expected) << c.kinds.size();
  }
}

// The start pair must go right behind the operation that brings the stream in force, even when
// later rows were already generated. Here that is the SET FRAME SHAPE at 5, so the pair lands at 6
// and 7 and pushes the later READ to 8.
TEST_F(RegisterGeneration, PcmPortStartAfterItsFrameShape) {
  Rows rows = PortTwoOfSlaveOne();
  rows.push_back(RegRow("REG_READ", "0x0049", "0x00", "1"));
  rows.push_back(RegRow("PCM IN", "", "2", "1"));
  // Channel n is held in parameter n + 1, so index 5 is Ch4. The stream has two channels, and the
  // port set-up must leave this mark as it was.
  Messages::ChannelContent[0].ParameterValue[5] = "1 - Active";  // Ch4 from before
  ASSERT_EQ(Generate(rows).result, 0);

  const Content& in = Messages::ChannelContent[0];
  EXPECT_EQ(in.ParameterValue[0], "A0 - Slave 1, Port 2");
  EXPECT_EQ(in.ParameterValue[1], "1");
  EXPECT_EQ(in.ParameterValue[2], "1 - Active");
  EXPECT_EQ(in.ParameterValue[3], "1 - Active");
  EXPECT_EQ(in.ParameterValue[4], "0 - Deactivate");
  EXPECT_EQ(in.ParameterValue[5], "1 - Active");
  EXPECT_EQ(host.view.streams.rows[0].cells[2], in.Summary());
  EXPECT_EQ(Messages::ChannelContent[1].ParameterValue[0], "None");
  EXPECT_EQ(host.filed, (std::vector<int64_t>{0}));
  ASSERT_TRUE(Module1::Streams[0]);
  EXPECT_EQ(Module1::Streams[0]->DataStream.size(), 1u);

  ASSERT_EQ(Names(5), (std::vector<std::string>{"SET FRAME SHAPE", "Frame Start", "PDM Enable", "READ"}));
  // The period is the number of frames until slot grid and sample interval line up again: lcm(512,
  // 100) is 12800, and 12800 / 512 gives 25. It is written back into the frame shape that starts
  // the stream.
  EXPECT_EQ(P(5, 4), "25");  // 64 x 8 slots, a sample every 100
  EXPECT_EQ(P(6, 0), "1");
  EXPECT_EQ(P(7, 0), "1 - Enabled");
  EXPECT_EQ(P(8, 1), "0x0049");
  ExpectRowsMatch(host.view.events);
  // The new PDM Enable, the second operation of the pair, is left selected.
  EXPECT_EQ(host.view.events.FirstSelectedRow(), 7);
  // One batch: one freeze, one renumbering, one check.
  EXPECT_EQ(host.view.events.freezes, 1);
  EXPECT_EQ(host.view.events.thaws, 1);
  EXPECT_EQ(host.view.events.renumbers, 1);
  EXPECT_EQ(host.view.checks, 1);
  EXPECT_EQ(host.view.spot_error_flag, 1);
  EXPECT_TRUE(host.view.edited);
}

TEST_F(RegisterGeneration, SspPeriodsAgainstPython) {
  // interval, row code * 8 + column code, frames (lcm / slots, by math.gcd).
  struct Ref {
    int64_t interval, shape, frames;
  } refs[] = {
#include "port_ssp_reference.inc"
  };
  // lcm(interval, slots) / slots is the same as interval / gcd(interval, slots). For 50 x 4 slots
  // and an interval of 48 the gcd is 8, so the period is 6 frames. With no slots the division is
  // impossible and the period is 1.
  for (const Ref& r : refs) EXPECT_EQ(SspPeriod(r.shape / 8, r.shape % 8, r.interval), r.frames) << r.interval;
  EXPECT_EQ(SspPeriod(3, 3, 100), 25);
  EXPECT_EQ(SspPeriod(3, 2, 256), 2);
  EXPECT_EQ(SspPeriod(0, 0, 64), 2);
  EXPECT_EQ(SspPeriod(1, 1, 48), 6);
  EXPECT_EQ(SspPeriod(6, 0, 250), 1);
  EXPECT_EQ(SspPeriod(0, 7, 1), 1);
  EXPECT_EQ(SspPeriod(0, 9, 100), 1);  // no slots
}

TEST_F(RegisterGeneration, PcmStartThatIsNoFrameShape) {
  // The stream is in force from a WRITE to the frame-control register that
  // the script held before: it keeps its three parameters.
  Messages::F_Write();
  // Assigning three values blanks the remaining parameters. A SET FRAME SHAPE holds its SSP period
  // in parameter 4, so any text found there later would mean generation had treated this WRITE as
  // a frame shape.
  Messages::EventList.back().ParameterValue = {"1", "0x0220", "0x03"};
  Messages::F_Write();
  Messages::EventList.back().ParameterValue = {"1", "0x0203", "0x0F"};
  Messages::F_Write();
  Messages::EventList.back().ParameterValue = {"15", "0x60", "0x1B"};
  ASSERT_EQ(Generate({RegRow("PCM OUT", "", "2", "1")}).result, 0);
  ASSERT_EQ(Names(), (std::vector<std::string>{"WRITE", "WRITE", "WRITE", "Frame Start", "PDM Enable"}));
  EXPECT_EQ(P(2, 2), "0x1B");
  EXPECT_EQ(P(2, 3), "");
  EXPECT_EQ(P(2, 4), "");
  EXPECT_EQ(Messages::ChannelContent[1].ParameterValue[0], "A0 - Slave 1, Port 2");
  // The first three operations were edited by hand, so only the rows of the start pair are held to
  // their summaries.
  ExpectRowsMatch(host.view.events, 3);
}

TEST_F(RegisterGeneration, PresetStreamInAnEmptyScriptStartsAtTheEnd) {
  // A directive alone gives a "Preset" stream in force from operation 0,
  // which an empty script does not have.
  ASSERT_EQ(Generate({RegRow("PCM IN", "3=15;32=2;34=99;", "2", "1")}).result, 0);
  ASSERT_EQ(Names(), (std::vector<std::string>{"Frame Start", "PDM Enable"}));
  EXPECT_EQ(Messages::ChannelContent[0].ParameterValue[0], "A0 - Preset");
  ExpectRowsMatch(host.view.events);
  EXPECT_EQ(host.view.events.FirstSelectedRow(), 1);
}

TEST_F(RegisterGeneration, PdmOutputMarksFromChannelFiveBesideAnInput) {
  // Beside a PDM input the output channels begin at Ch5. A count of 4 is placed there as Ch5 to
  // Ch8 and a count of 1 as Ch5. A count of 6 marks only Ch5 and Ch6, the part of Ch1 to Ch6 above
  // Ch4, and 8 likewise marks Ch5 to Ch8.
  struct Case {
    const char* channels;
    std::vector<int> marked;  // channel numbers
  } cases[] = {{"4", {5, 6, 7, 8}}, {"6", {5, 6}}, {"8", {5, 6, 7, 8}}, {"1", {5}}, {"0", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    Fresh();
    const std::string pdm = "3=0;32=";
    ASSERT_EQ(Generate({RegRow("PDM IN", pdm + "2;", "2", "1"), RegRow("PDM OUT", pdm + c.channels + ";", "3", "1")}).result, 0);
    const Content& out = Messages::ChannelContent[1];
    for (int ch = 1; ch <= 8; ++ch) {
      const bool on = std::find(c.marked.begin(), c.marked.end(), ch) != c.marked.end();
      EXPECT_EQ(out.ParameterValue[1 + ch], on ? "1 - Active" : "0 - Deactivate") << ch;
    }
    const Content& in = Messages::ChannelContent[0];
    EXPECT_EQ(in.ParameterValue[2], "1 - Active");
    EXPECT_EQ(in.ParameterValue[3], "1 - Active");
    EXPECT_EQ(in.ParameterValue[4], "0 - Deactivate");
    // One start pair for both ports.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Frame Start", "PDM Enable"}));
  }
}

TEST_F(RegisterGeneration, ChannelCountsAboveEightStayInTheChannels) {
  // A directive may give any count: the line set-ups after Ch8 keep their values.
  ASSERT_EQ(Generate({RegRow("PDM OUT", "3=0;32=20;", "3", "1"), RegRow("TG STREAM", "3=15;32=20;", "4", "1")}).result, 0);
  const Content& out = Messages::ChannelContent[1];
  for (int p = 2; p < 10; ++p) EXPECT_EQ(out.ParameterValue[p], "1 - Active") << p;
  EXPECT_EQ(out.ParameterValue[10], "0 - Ch1 & Ch2 DDR");
  EXPECT_EQ(out.ParameterValue[13], "0 - Ch7 & Ch8 DDR");
  EXPECT_EQ(out.ParameterCount, 14);
  ASSERT_EQ(Messages::ChannelContent.size(), 3u);
  const Content& tg = Messages::ChannelContent[2];
  // Two leading parameters and 14 channel feeds make 16, so the generator stream is cut to 14
  // channels.
  EXPECT_EQ(tg.ParameterCount, 16);
  EXPECT_EQ(tg.ParameterName[15], "Channel 14 feed (Ch14)");
  EXPECT_EQ(tg.ParameterValue[15], "Sine: 1kHz; -10dBFs");
  const auto start = std::find_if(Messages::EventList.begin(), Messages::EventList.end(),
                                  [](const MsgEvent& e) { return e.Name == "Start Stream"; });
  ASSERT_NE(start, Messages::EventList.end());
  // Start Stream has the stream name and one parameter per channel up to 8, so 1 + 8 = 9. Two
  // channels give 3.
  EXPECT_EQ(start->ParameterCount, 9);
}

TEST_F(RegisterGeneration, GeneratorStreamAfterItsStart) {
  Rows rows = PortTwoOfSlaveOne();
  rows.push_back(RegRow("REG_READ", "0x0049", "0x00", "1"));
  rows.push_back(RegRow("TG STREAM", "", "2", "1"));
  ASSERT_EQ(Generate(rows).result, 0);
  // The input and output ports hold contents 0 and 1; a generator stream gets a new entry behind
  // them instead of reusing one.
  ASSERT_EQ(Messages::ChannelContent.size(), 3u);
  const Content& c = Messages::ChannelContent[2];
  EXPECT_EQ(c.Name, "Set TG Stream");
  EXPECT_EQ(c.ParameterValue[0], "A0 - Slave 1, Port 2");
  EXPECT_EQ(c.ParameterValue[1], "0 - Primary Data Lane 0");
  EXPECT_EQ(c.ParameterName[2], "Channel 1 feed (Ch1)");
  EXPECT_EQ(c.ParameterName[3], "Channel 2 feed (Ch2)");
  EXPECT_EQ(c.ParameterValue[3], "Sine: 1kHz; -10dBFs");
  EXPECT_EQ(c.ParameterCount, 4);
  ASSERT_EQ(host.view.streams.rows.size(), 3u);
  EXPECT_EQ(host.view.streams.rows[2].cells[1], "Set TG Stream");
  EXPECT_EQ(host.view.streams.rows[2].cells[2], c.Summary());

  ASSERT_EQ(Names(5), (std::vector<std::string>{"SET FRAME SHAPE", "Frame Start", "Start Stream", "READ"}));
  EXPECT_EQ(P(5, 4), "1");  // no SSP period written for a generator stream
  EXPECT_EQ(P(6, 0), "1");
  EXPECT_EQ(P(7, 0), "A0 - Slave 1, Port 2");
  EXPECT_EQ(Messages::EventList[7].ParameterCount, 3);
  EXPECT_EQ(P(8, 1), "0x0049");
  ExpectRowsMatch(host.view.events);
  EXPECT_EQ(host.view.events.FirstSelectedRow(), 7);

  // Generated again: a second library copy, a second content and pair.
  ASSERT_EQ(Generate(rows).result, 0);
  // The second run adds to the script and the library and does not replace what is there. The
  // letter names the library set and the number the copy in it, so the same port now reads A1.
  ASSERT_EQ(Messages::ChannelContent.size(), 4u);
  EXPECT_EQ(Messages::ChannelContent[3].ParameterValue[0], "A1 - Slave 1, Port 2");
  EXPECT_EQ(Module1::Streams[0]->DataStream.size(), 2u);
  ExpectRowsMatch(host.view.events);
}

TEST_F(RegisterGeneration, TwoGeneratorStreamsAndAPortStart) {
  Rows rows = PortTwoOfSlaveOne();
  rows.push_back(RegRow("TG STREAM", "", "2", "1"));
  rows.push_back(RegRow("PCM IN", "", "2", "1"));
  rows.push_back(RegRow("TG STREAM", "", "2", "1"));
  // The port row stands between the two generator rows, yet its stream is filed first and takes
  // A0. The generator streams then take A1 and A2 in row order.
  ASSERT_EQ(Generate(rows).result, 0);
  // The port pair first, then each generator pair right after the start
  // operation, so the later pairs come first.
  EXPECT_EQ(Names(5), (std::vector<std::string>{"SET FRAME SHAPE", "Frame Start", "Start Stream", "Frame Start",
                                                "Start Stream", "Frame Start", "PDM Enable"}));
  EXPECT_EQ(P(7, 0), "A2 - Slave 1, Port 2");
  EXPECT_EQ(P(9, 0), "A1 - Slave 1, Port 2");
  EXPECT_EQ(Messages::ChannelContent[2].ParameterValue[0], "A1 - Slave 1, Port 2");
  EXPECT_EQ(Messages::ChannelContent[3].ParameterValue[0], "A2 - Slave 1, Port 2");
  ExpectRowsMatch(host.view.events);
  EXPECT_EQ(host.view.events.renumbers, 1);
}

TEST_F(RegisterGeneration, StreamsNoLibrarySetTakes) {
  // Four sets full of another shape: nothing filed, nothing named.
  for (size_t s = 0; s < 4; ++s) {
    // Each set holds streams of one frame shape, and the 64 x 8 stream matches none of these. All
    // four must be taken, because an empty set would accept the new shape.
    Module1::Streams[s] = std::make_unique<StreamCollection>();
    Module1::Streams[s]->iFrameRows = 14;
    Module1::Streams[s]->iFrameColumns = 7;
    Module1::Streams[s]->DataStream.emplace_back();
    Module1::Streams[s]->iNumberOfStream = 1;
  }
  Rows rows = PortTwoOfSlaveOne();
  rows.push_back(RegRow("TG STREAM", "", "2", "1"));
  rows.push_back(RegRow("PCM OUT", "", "2", "1"));
  ASSERT_EQ(Generate(rows).result, 0);
  EXPECT_EQ(Messages::ChannelContent.size(), 2u);
  EXPECT_EQ(Messages::ChannelContent[1].ParameterValue[0], "None");
  // The six operations come from the register rows alone: a stream that cannot be filed gets no
  // start pair, no content and no name, and the run still succeeds.
  EXPECT_EQ(Names().size(), 6u);
  EXPECT_TRUE(host.filed.empty());
}

TEST_F(RegisterGeneration, InsertionFindsTheStartRowBehindExpandedRows) {
  Messages::F_Ping();
  Messages::F_Ping();
  // Operation 0 shows its parameters as four child rows.
  host.view.events.Expand(0, 4);
  Rows rows = PortTwoOfSlaveOne();
  rows.push_back(RegRow("REG_READ", "0x0049", "0x00", "1"));
  rows.push_back(RegRow("PCM IN", "", "2", "1"));
  // Operation numbers and row positions differ by the four child rows here, so the start row has
  // to be looked up and cannot be taken from the operation's index.
  ASSERT_EQ(Generate(rows).result, 0);
  ASSERT_EQ(Names(7), (std::vector<std::string>{"SET FRAME SHAPE", "Frame Start", "PDM Enable", "READ"}));
  // The rows follow the operations; the child rows stay under operation 0.
  std::vector<std::string> shown;
  // Child rows have no number in their first cell, which is how they are left out of the
  // comparison.
  for (const auto& r : host.view.events.rows)
    if (!r.cells[0].empty()) shown.push_back(r.cells[0] + " " + r.cells[2]);
  ASSERT_EQ(shown.size(), Messages::EventList.size());
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], std::to_string(i) + " " + Messages::EventList[i].Name);
  EXPECT_EQ(host.view.events.rows[1].cells[2], "child");
  // PDM Enable is operation 9, and the four child rows above it move its row to 13.
  EXPECT_EQ(host.view.events.FirstSelectedRow(), 9 + 4);
}

TEST_F(RegisterGeneration, ExistingSelectionIsDroppedAndRowsAppendLast) {
  Messages::F_Ping();
  Messages::F_Ping();
  // A selected row could be taken for the place to insert. Generation must ignore and clear it, so
  // that the READ goes last and not next to operation 0.
  host.view.events.SetSelected(0, true);
  ASSERT_EQ(Generate({RegRow("REG_READ", "1", "2")}).result, 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"PING", "PING", "READ"}));
  EXPECT_EQ(host.view.events.FirstSelectedRow(), -1);
  ExpectRowsMatch(host.view.events);
}

TEST_F(RegisterGeneration, EmptyListStillChecksOnce) {
  const int before = host.view.checks;
  ASSERT_EQ(Generate({}).result, 0);
  // The check runs even when no row gave an operation.
  EXPECT_EQ(host.view.checks, before + 1);
  EXPECT_TRUE(host.log.empty());
  EXPECT_TRUE(Messages::EventList.empty());
  EXPECT_EQ(host.view.spot_error_flag, 1);
}

TEST_F(RegisterGeneration, FailingStepRestoresTheCheckFlagAndReports) {
  for (bool remote : {false, true}) {
    SCOPED_TRACE(remote);
    Fresh();
    host.remote = remote;
    // The recording window raises an error when this control is set, which the INIT row does
    // through VBUS.
    host.failing_control = "T_SWLevel";
    const GenerationOutcome out =
        Generate({RegRow("REG_READ", "1", "2"), RegRow("INIT", "VBUS=1.2;"), RegRow("REG_READ", "3", "4"), RegRow("PCM IN", "", "2", "1")});
    EXPECT_LT(out.result, 0);
    EXPECT_NE(out.message.find("T_SWLevel is gone"), std::string::npos) << out.message;
    EXPECT_EQ(host.view.spot_error_flag, 1);
    EXPECT_EQ(host.view.checks, 0);
    // In remote use there is nobody to close a message box, so the error is returned in the
    // outcome alone.
    EXPECT_EQ(host.messages.size(), remote ? 0u : 1u);
    // What was appended stays, with its rows.
    EXPECT_EQ(Names(), (std::vector<std::string>{"READ", "READ"}));
    ExpectRowsMatch(host.view.events);
    // A freeze without its thaw would leave the list without repainting after the error.
    EXPECT_EQ(host.view.events.freezes, host.view.events.thaws);
    EXPECT_EQ(Messages::View(), &host.view);
  }
}

}  // namespace
}  // namespace plomar::test
