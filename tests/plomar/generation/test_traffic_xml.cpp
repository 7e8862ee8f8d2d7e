// The traffic XML writer: golden documents, the lines of each section and
// operation, stage codes, and the copied texts the analyzer would misread.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "plomar/generation/traffic_xml.h"
#include "tests/plomar/generation/traffic_xml_fixture.h"
#include "tests/support/temp_base.h"

namespace {

using namespace plomar;
using namespace plomar::generation;
using plomar::test::FrameOp;
using plomar::test::Op;
using plomar::test::PingOp;
using plomar::test::ReadOp;
using plomar::test::WriteOp;
using TrafficXmlLines = std::vector<std::string>;

// Each test changes the inputs in "in", calls Run and reads the result through the line helpers.
// The inputs stay as they are between runs of one test, while L() shows the document of the latest
// run.
class TrafficXml : public ::testing::Test {
 protected:
  // Returns 0 on success, the number of the stage that stopped the run, or kXmlFileFailed. Without
  // a file the document stays in memory; "why" receives the reason for a failure.
  int Run(const std::optional<std::filesystem::path>& file = std::nullopt) {
    return GenerateXML(in.Source(), xml, file, &why);
  }
  const TrafficXmlLines& L() const { return xml.Lines(); }
  // The lines of the operations: after "</Init>" and " ", before "<Command>".
  TrafficXmlLines Events() const {
    const auto init = std::find(L().begin(), L().end(), "</Init>");
    const auto command = std::find(L().begin(), L().end(), "<Command>");
    // A run that stopped early lacks one of the two markers, and the result is then empty. For an
    // empty script "<Command>" stands exactly two lines after "</Init>", so the range is empty as
    // well.
    if (init == L().end() || command == L().end()) return {};
    return TrafficXmlLines(init + 2, command);
  }
  // n lines from the first one that starts with head.
  TrafficXmlLines From(const std::string& head, size_t n) const {
    for (size_t i = 0; i < L().size(); ++i) {
      // rfind with position 0 can match just the start of the line, so a head that appears later
      // in a line does not count. Near the end of the document fewer than n lines come back.
      if (L()[i].rfind(head, 0) == 0)
        return TrafficXmlLines(L().begin() + static_cast<long>(i), L().begin() + static_cast<long>(std::min(L().size(), i + n)));
    }
    return {};
  }
  std::string Line(const std::string& head) const {
    const TrafficXmlLines l = From(head, 1);
    // Gives an empty string when no line starts with head, so a missing line shows up as a failed
    // comparison and not as an index into an empty vector.
    return l.empty() ? std::string() : l[0];
  }
  std::string Golden(const std::string& name) const {
    // A golden file that can't be read gives "", while the tests read a missing output as "?", so
    // two missing files do not compare as equal.
    return platform::ReadFile(std::filesystem::path(QVO_TEST_DATA) / "plomar" / "generation" / name).value_or("");
  }

  qvo::test::TempBase base;
  test::XmlInputs in;
  XmlLines xml;
  std::string why;
};

TEST_F(TrafficXml, GoldenDocumentsByteForByte) {
  const auto file = base.path() / "blank.xml";
  ASSERT_EQ(Run(file), 0) << why;
  EXPECT_EQ(platform::ReadFile(file).value_or("?"), Golden("blank_script.xml"));

  test::MakeRich(in, "/data/left.txt", "/bra/regs.xml");
  const auto rich = base.path() / "rich.xml";
  ASSERT_EQ(Run(rich), 0) << why;
  EXPECT_EQ(platform::ReadFile(rich).value_or("?"), Golden("rich_script.xml"));
  // Separator lines hold one space, so a truly empty line would mean that some part of the writer
  // left its text out.
  for (const std::string& line : L()) EXPECT_FALSE(line.empty());
  // The tone ratios go back into the contents.
  EXPECT_EQ(in.contents[2].N[2], 256u);
  EXPECT_EQ(in.contents[2].M[2], 1u);
}

TEST_F(TrafficXml, FramesCloseBeforeEachFrameLevelOperation) {
  struct Case {
    std::vector<MsgEvent> ops;
    TrafficXmlLines want;
  };
  const std::string f1 =
      "<Swframe Repeat=\"1\" rows=\"48\" cols=\"2\" preq=\"0\" StaticSync=\"177\" Phy=\"0\" DynamicSync=\"Valid\" "
      "Parity=\"Valid\" nak=\"0\" ack=\"0\" >";
  const std::string ping =
      "   <controlword opcode=\"0\" ssp=\"0\" breq=\"0\" brel=\"0\" ReservedBitInPing=\"0\" slvstat0=\"0\" "
      "slvstat1=\"0\" slvstat2=\"0\" slvstat3=\"0\" slvstat4=\"0\" slvstat5=\"0\" slvstat6=\"0\" slvstat7=\"0\" "
      "slvstat8=\"0\" slvstat9=\"0\" slvstat10=\"0\" slvstat11=\"0\" />";
  // Control words stay inside the open frame, while frame-level operations first close it with
  // "</Swframe>" and " ". RESET and Loop Begin add a " " of their own, so two stand after a frame.
  // Clock Pause writes one only when no frame was open, and Loop End writes none. A PING after
  // RESET comes out with no frame around it.
  const Case cases[] = {
      {{}, {}},
      {{FrameOp(), FrameOp()},
       {"<!-- Event #0 : Frame Start -->", f1, "</Swframe>", " ", "<!-- Event #1 : Frame Start -->", f1, "</Swframe>",
        " "}},
      {{FrameOp(), PingOp(), Op("Loop End")},
       {"<!-- Event #0 : Frame Start -->", f1, "   <!-- Event #1 : PING -->", ping, "</Swframe>", " ",
        "<!-- Event #2 : Loop End -->", "</Loop>", " "}},
      {{FrameOp(), Op("RESET", {"2048"}), PingOp()},
       {"<!-- Event #0 : Frame Start -->", f1, "</Swframe>", " ", " ", "<!-- Event #1 : RESET -->",
        "<Reset Nbc=\"2048\" />", " ", "   <!-- Event #2 : PING -->", ping}},
      {{FrameOp(), Op("Clock Pause", {"1", "0 - No"})},
       {"<!-- Event #0 : Frame Start -->", f1, "</Swframe>", " ", "<!-- Event #1 : Clock Pause -->",
        "<ClockPause Restart=\"1\" Stopping=\"0\"/>", " "}},
      {{Op("Clock Pause", {"1", "0 - No"})},
       {" ", "<!-- Event #0 : Clock Pause -->", "<ClockPause Restart=\"1\" Stopping=\"0\"/>", " "}},
      {{FrameOp(), Op("Loop Begin", {"4"})},
       {"<!-- Event #0 : Frame Start -->", f1, "</Swframe>", " ", " ", "<!-- Event #1 : Loop Begin -->",
        "<Loop Repeat=\"4\" >", " "}},
      {{Op("RESET", {"2048"})}, {" ", "<!-- Event #0 : RESET -->", "<Reset Nbc=\"2048\" />", " "}},
      {{Op("Loop End")}, {"<!-- Event #0 : Loop End -->", "</Loop>", " "}},
      // Operations of no row leave no trace; the next keeps its own index.
      {{Op("Set SSP", {"2"}), Op("Log Begin"), Op("Log End"), Op("Comment", {"hi"}), Op("frame START", {})},
       {"   <Comment=\"hi\"/>", "<!-- Event #4 : frame START -->",
        "<Swframe Repeat=\"1\" rows=\"48\" cols=\"2\" preq=\"0\" StaticSync=\"0\" Phy=\"0\" DynamicSync=\"0\" "
        "Parity=\"\" nak=\"0\" ack=\"0\" >",
        "</Swframe>", " "}},
  };
  for (const Case& c : cases) {
    // Setting the list is enough to begin a new case, since every run writes the whole document
    // again.
    in.list = c.ops;
    ASSERT_EQ(Run(), 0) << why;
    TrafficXmlLines got = Events();
    // The document end closes a frame left open.
    EXPECT_EQ(got, c.want) << c.ops.size();
    EXPECT_EQ(L().back(), "</Generate>");
  }
}

TEST_F(TrafficXml, EmptyScriptEndsRightAfterInit) {
  ASSERT_EQ(Run(), 0);
  // The blank script writes no line between "<Command>" and its end, yet both tags and the closing
  // "</Generate>" are still there.
  const TrafficXmlLines tail(L().end() - 6, L().end());
  EXPECT_EQ(tail, (TrafficXmlLines{"</Init>", " ", "<Command>", "</Command>", " ", "</Generate>"}));
  EXPECT_EQ(L()[0], "<!-- Script generated by Plomar 1.2.36 -->");
}

// A stored script may hold fewer than its two port contents: the port words
// stop the run at the hardware lines, naming what is missing.
TEST_F(TrafficXml, MissingPortContentsStopAtTheHardwareLines) {
  struct Case {
    size_t ports;
    const char* why;
  };
  for (const Case& c : {Case{0, "The script has no PDM input port and no PDM output port content"},
                        Case{1, "The script has no PDM output port content"}}) {
    in.contents.resize(c.ports);
    // "why" outlives a run, so it is cleared to make sure that the text compared below was set by
    // this one.
    why.clear();
    EXPECT_EQ(Run(), 3) << c.ports;
    EXPECT_EQ(why, c.why);
    // Stopping at stage 3 means that the init section was not finished, and so no operation was
    // written either.
    EXPECT_EQ(std::find(L().begin(), L().end(), "</Init>"), L().end());
  }
}

TEST_F(TrafficXml, FrameLinesCarryPhyAndDynamicSync) {
  struct Case {
    std::string repeat, rows, cols, phy, ds;
    // Five fields separated by spaces, which the loop below reads back into the attributes they
    // stand for.
    std::string want;  // Repeat rows cols Phy DynamicSync
  };
  // All rows go into one script, because a frame can take values over from the one before. "1 -
  // High PHY" in the second row sets Phy to 1, rows three and four repeat it, and row five sets it
  // back to 0. Numbers given as DynamicSync keep their low four bits: 0x13 is 19 and gives 3, and
  // 20 gives 4.
  const Case cases[] = {
      {"1", "0 - 48 Rows", "0 - 2 Columns", "Repeat - previous value", "Valid", "1 48 2 0 Valid"},
      {"0", "3 - 64 rows", "7 - 16 columns", "1 - High PHY", "Invalid - 1 bit error", "1 64 16 1 Invalid1"},
      {"", "15 - Reserved", "8", "Repeat - previous value", "Invalid", "1 48 0 1 Invalid2"},
      {"0x10", "30", "3 - 8 columns", "Repeat - previous value", "5", "16 48 8 1 5"},
      {"2", "0", "0", "0 - Low PHY", "0x13", "2 48 2 0 3"},
      {"2", "0", "0", "Repeat", "20", "2 48 2 0 4"},
      {"2", "0", "0", "Repeat", "Invalid - 2 bit errors", "2 48 2 0 Invalid2"},
      // A text with "valid" that is none of the menu's keeps the last value.
      {"2", "0", "0", "Repeat", "VALIDATED", "2 48 2 0 Invalid2"},
  };
  in.list.clear();
  for (const Case& c : cases) {
    MsgEvent e = FrameOp(c.repeat, c.rows, c.cols);
    e.ParameterValue[5] = c.phy;
    e.ParameterValue[6] = c.ds;
    in.list.push_back(e);
  }
  ASSERT_EQ(Run(), 0) << why;
  size_t k = 0;
  for (const std::string& line : L()) {
    if (line.rfind("<Swframe", 0) != 0) continue;
    // Stops the test before cases is indexed past its end, should the writer put out more frames
    // than the script has.
    ASSERT_LT(k, std::size(cases));
    const Case& c = cases[k++];
    std::istringstream want(c.want);
    std::string repeat, rows, cols, phy, ds;
    want >> repeat >> rows >> cols >> phy >> ds;
    EXPECT_EQ(line, "<Swframe Repeat=\"" + repeat + "\" rows=\"" + rows + "\" cols=\"" + cols +
                        "\" preq=\"0\" StaticSync=\"177\" Phy=\"" + phy + "\" DynamicSync=\"" + ds +
                        "\" Parity=\"Valid\" nak=\"0\" ack=\"0\" >")
        << k;
  }
  // The loop checks just the frames it meets, so the count proves that none was left out.
  EXPECT_EQ(k, std::size(cases));

  // Before any Frame Start has set one, a text that keeps the last value
  // plays as "Valid".
  MsgEvent odd = FrameOp();
  // The run before ended with "Invalid2" as its last value. Getting "Valid" here shows that the
  // value kept between frames does not survive into a new run.
  odd.ParameterValue[6] = "Validated";
  in.list = {odd};
  ASSERT_EQ(Run(), 0);
  EXPECT_NE(Line("<Swframe").find("DynamicSync=\"Valid\" "), std::string::npos) << Line("<Swframe");
}

TEST_F(TrafficXml, ControlWordLines) {
  // Builds the twelve slave status attributes. The chosen slave gets 3 and the others 0; -1
  // matches no number, so all of them are 0.
  auto tail = [](int slave) {
    std::string t;
    for (int n = 0; n < 12; ++n) t += " slvstat" + std::to_string(n) + "=\"" + (n == slave ? "3" : "0") + "\"";
    return t + " />";
  };
  const std::string head = "   <controlword opcode=\"0\" ssp=\"0\" breq=\"0\" brel=\"0\" ReservedBitInPing=\"0\"";
  struct Case {
    MsgEvent op;
    std::string want;
  };
  // WRITE and READ treat the same data differently: 0x01C4 becomes the low byte 0xC4 in a WRITE
  // and stays 0x01C4 in a READ. Numbers may be decimal or hexadecimal, so register "16" gives
  // 0x0010. An address that needs more than four digits is padded to six, as in 0x012345.
  const Case cases[] = {
      {PingOp(), head + tail(-1)},
      {PingOp("Slv_Stat0"), head + tail(0)},
      {PingOp("Slv_Stat10"), head + tail(10)},
      {PingOp("Slv_Stat11"), head + tail(11)},
      // An unknown override still closes the element.
      {PingOp("Slv_Stat12"), head + tail(-1)},
      {PingOp(""), head + tail(-1)},
      {Op("PING", {"1 - Yes", "1 - Yes", "1 - Yes", "None"}),
       "   <controlword opcode=\"0\" ssp=\"1\" breq=\"1\" brel=\"1\" ReservedBitInPing=\"0\"" + tail(-1)},
      {WriteOp("0x0046", "0x02"),
       "   <controlword opcode=\"3\" DeviceAddress=\"15\" RegisterAddress=\"0x0046\" Data=\"0x02\" />"},
      // The whole data text counts; the field takes its low byte.
      {WriteOp("0x0046", "0x0012"),
       "   <controlword opcode=\"3\" DeviceAddress=\"15\" RegisterAddress=\"0x0046\" Data=\"0x12\" />"},
      {WriteOp("0x0046", "0x01C4"),
       "   <controlword opcode=\"3\" DeviceAddress=\"15\" RegisterAddress=\"0x0046\" Data=\"0xC4\" />"},
      {WriteOp("0x0", "255", "1 - Device 1"),
       "   <controlword opcode=\"3\" DeviceAddress=\"1\" RegisterAddress=\"0x0000\" Data=\"0xFF\" />"},
      {WriteOp("16", "0x5"),
       "   <controlword opcode=\"3\" DeviceAddress=\"15\" RegisterAddress=\"0x0010\" Data=\"0x05\" />"},
      {WriteOp("0x12345", ""),
       "   <controlword opcode=\"3\" DeviceAddress=\"15\" RegisterAddress=\"0x012345\" Data=\"0x00\" />"},
      {ReadOp("0x0046", "0x01C4"),
       "   <controlword opcode=\"2\" DeviceAddress=\"1\" RegisterAddress=\"0x0046\" Data=\"0x01C4\" />"},
      {Op("USER DEFINED", {"0x7", "1", "12"}), "   <controlword opcode=\"7\" Reserved1=\"1\" Reserved2=\"12\" />"},
  };
  for (const Case& c : cases) {
    // There is no Frame Start in the list, so the expected lines are just the event comment and
    // the control word.
    in.list = {c.op};
    ASSERT_EQ(Run(), 0) << why;
    EXPECT_EQ(Events(), (TrafficXmlLines{"   <!-- Event #0 : " + c.op.Name + " -->", c.want})) << c.want;
  }
}

TEST_F(TrafficXml, CommandCriteriaFollowTheirControlWord) {
  // Operation 1 comes out as "<>" and parameter 10 as "Slv_Stat10"; the fields left alone give
  // type "Single", value 0 and mask 255.
  Criterion a;
  a.Operation = 1;
  a.Parameter = 10;
  Criterion b;
  // A type without a name is written as an empty text and does not stop the run. The value keeps
  // its sign, so -1 stays "-1".
  b.Type = 9;
  b.Parameter = 15;
  b.Operation = 3;
  b.Data = -1;
  MsgEvent w = WriteOp();
  w.TestCriterions = {a, b};
  // USER DEFINED carries the same criterion as the WRITE, but no check block is written for it.
  MsgEvent u = Op("USER DEFINED", {"1", "0", "0"});
  u.TestCriterions = {a};
  in.list = {w, u};
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Events(),
            (TrafficXmlLines{"   <!-- Event #0 : WRITE -->",
                   "   <controlword opcode=\"3\" DeviceAddress=\"15\" RegisterAddress=\"0x0046\" Data=\"0x02\" />",
                   "   <!-- Test Criterions -->", "   <check>",
                   "      <criterion type=\"Single\" parameter=\"Slv_Stat10\" operation=\"<>\" value=\"0\" "
                   "mask=\"255\" />",
                   "      <criterion type=\"\" parameter=\"DATA\" operation=\">\" value=\"-1\" mask=\"255\" />",
                   "   </check>", "   <!-- Event #1 : USER DEFINED -->",
                   "   <controlword opcode=\"1\" Reserved1=\"0\" Reserved2=\"0\" />"}));
}

TEST_F(TrafficXml, CommentGearPdmErrorAndStreamCommands) {
  struct Case {
    MsgEvent op;
    TrafficXmlLines want;  // after the event comment
  };
  // ParameterCount decides how many values are read. With 1 there is just the stream name, so the
  // three activated channels behind it do not count and the mask is 0x00.
  MsgEvent built = Op("Start Stream", {"A0 - Mic", "1 - Activate", "1 - Activate", "1 - Activate"});
  built.ParameterCount = 1;
  MsgEvent all = Op("Start Stream", {"A1 - x"});
  for (size_t k = 1; k <= 8; ++k) all.ParameterValue[k] = "1 - Activate";
  all.ParameterCount = 9;
  MsgEvent some = all;
  // Channels 1 and 3 stay active. Value k sets bit k - 1, so bits 0 and 2 give 0x05.
  for (size_t k : {2, 4, 5, 6, 7, 8}) some.ParameterValue[k] = "0 - Deactivate";
  MsgEvent two = all;
  two.ParameterValue[0] = "A12 - y";
  // The stream name and two channels are read: bits 0 and 1 give 0x03, although all eight values
  // say Activate.
  two.ParameterCount = 3;
  two.ParameterValue[0] = "B3 - y";
  const Case cases[] = {
      {Op("Set Clock Gear", {"0x2"}), {"   <Clock CG=\"2\" />"}},
      {Op("PDM Enable", {"0 - Disabled"}), {"   <PDM Enable=\"0\" />"}},
      {Op("Data Line Error", {"3", "7", "0xFF"}),
       {"   <Error>", "       <EData StartSlot=\"3\" EndSlot=\"7\" Val=\"255\" />",
        "       <ETxEN StartSlot=\"3\" EndSlot=\"7\" Val=\"1\" />", "   </Error>"}},
      {built, {"   <DataStream Id=\"A0\" >", "      <Start ChannelEnable=\"0x00\" />", "   </DataStream>"}},
      {all, {"   <DataStream Id=\"A1\" >", "      <Start ChannelEnable=\"0xFF\" />", "   </DataStream>"}},
      {some, {"   <DataStream Id=\"A1\" >", "      <Start ChannelEnable=\"0x05\" />", "   </DataStream>"}},
      {two, {"   <DataStream Id=\"B3\" >", "      <Start ChannelEnable=\"0x03\" />", "   </DataStream>"}},
      {Op("Stop Stream", {"D9 - z"}), {"   <DataStream Id=\"D9\" >", "      <Stop/>", "   </DataStream>"}},
  };
  for (const Case& c : cases) {
    in.list = {c.op};
    ASSERT_EQ(Run(), 0) << why;
    TrafficXmlLines want{"   <!-- Event #0 : " + c.op.Name + " -->"};
    want.insert(want.end(), c.want.begin(), c.want.end());
    EXPECT_EQ(Events(), want);
  }
  // A Comment has no event comment above it, and its text goes out as it stands, inner quotes
  // included.
  in.list = {Op("Comment", {""}), Op("Comment", {"say \"hi\" <loop"})};
  ASSERT_EQ(Run(), 0) << why;
  EXPECT_EQ(Events(), (TrafficXmlLines{"   <Comment=\"\"/>", "   <Comment=\"say \"hi\" <loop\"/>"}));
}

TEST_F(TrafficXml, StreamsTheAnalyzerCannotNameStopTheOperations) {
  // "None" would start stream A0; "A12" would alias another set's stream.
  for (const char* def : {"None", "A12 - Mic", "a0 - Mic", "", "A - Mic"}) {
    for (const char* name : {"Start Stream", "Stop Stream"}) {
      // The frame comes first, so the refused operation has index 1 and the document already holds
      // lines of stage 6 when the run stops.
      in.list = {FrameOp(), Op(name, {def})};
      EXPECT_EQ(Run(), 6) << def;
      EXPECT_NE(why.find("stream"), std::string::npos) << why;
      // The event comment is written before the stream is checked, so it is the last line and no
      // DataStream element follows.
      EXPECT_EQ(L().back(), "   <!-- Event #1 : " + std::string(name) + " -->");
    }
  }
}

TEST_F(TrafficXml, InformationAndDevices) {
  in.settings.strScriptDefArray = {"first", "with \"quote\""};
  // The second device has nothing but a name, which shows the default output: zero ids in the file
  // name and DeviceID, an empty icon and no ports, ranges or registers.
  in.devices = {test::RichDevice(), Device("Empty")};
  ASSERT_EQ(Run(), 0) << why;
  EXPECT_EQ(
      From("    <!-- Script Information -->", 9),
      (TrafficXmlLines{"    <!-- Script Information -->", "    <Info>", "        <Creator=\"Tester\" />",
             "        <CreationDate=\"5/3/2018\" />", "        <ModificationDate=\"1/1/2019\" />",
             "        <Description=\"first\" />", "        <Description=\"with \"quote\"\" />", "    </Info>", " "}));
  // The file name repeats digits from the middle of the DeviceID: 02A0 and 0005 stand between the
  // leading 10 and the closing 0B.
  EXPECT_EQ(Line("    <Device File="),
            "    <Device File=\"Dev_02A0_0005.xml\" Name=\"Codec\" DeviceID=\"0x1002A000050B\" "
            "IconFile=\"codec.png\">");
  EXPECT_EQ(From("        <Port ID=\"2\"", 4),
            (TrafficXmlLines{"        <Port ID=\"2\" Type=\"2\" Name=\"Spk Out\" IconFile=\"\" >",
                   "            <PortReg Name=\"DPn_ChannelEn\" Implemented=\"0\" PresetValue=\"0x00\" />",
                   "            <PortReg Name=\"DPn_BlockCtrl2\" Implemented=\"0\" PresetValue=\"0x00\" />",
                   "            <PortReg Name=\"DPn_SampleCtrl1\" Implemented=\"0\" PresetValue=\"0x00\" />"}));
  // One line shows both address widths: 0x0040 has four digits, and 0x012345 is padded to six
  // because it does not fit in four.
  EXPECT_EQ(Line("        <Range"),
            "        <Range StartAddress=\"0x0040\" EndAddress=\"0x012345\" "
            "Name=\"Bank 0\" IconFile=\"bank.png\" />");
  EXPECT_EQ(From("        <Register Address=\"0x0046\"", 2),
            (TrafficXmlLines{"        <Register Address=\"0x0046\" Attribute=\"R\" Name=\"Status\" >", "        </Register>"}));
  EXPECT_EQ(From("    <Device File=\"Dev_0000_0000.xml\"", 4),
            (TrafficXmlLines{"    <Device File=\"Dev_0000_0000.xml\" Name=\"Empty\" DeviceID=\"0x000000000000\" IconFile=\"\">",
                   "    </Device>", " ", "    <!-- Analyzer control parameters -->"}));

  // Without devices and descriptions their lines drop out completely, so the analyzer section
  // follows the information block directly.
  in.devices.clear();
  in.settings.strScriptDefArray.clear();
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(From("        <ModificationDate", 4), (TrafficXmlLines{"        <ModificationDate=\"1/1/2019\" />", "    </Info>",
                                                         " ", "    <!-- Analyzer control parameters -->"}));
  // The creation date is required, and its absence stops the run in stage 1.
  in.settings.dCreationDate.reset();
  EXPECT_EQ(Run(), 1);
}

TEST_F(TrafficXml, ClockRestartInHundredMillisecondUnits) {
  struct Case {
    int64_t on, delay;
    std::string want;
  };
  // The delay is rounded up to whole units of 100 ms: 100 gives 1, while 101 and 150 give 2, and 1
  // still gives 1. With the restart switched off the value is 0 whatever the delay.
  for (const Case& c : {Case{0, 200, "0"}, Case{1, 200, "2"}, Case{1, 150, "2"}, Case{1, 0, "0"}, Case{1, 101, "2"},
                        Case{1, 100, "1"}, Case{1, 1, "1"}}) {
    in.settings.flgEnableAutoRestart = c.on;
    in.settings.iRestartDelay = c.delay;
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Line("    <Clock Freq="), "    <Clock Freq=\"12288000\" CG=\"1\" AutoRestart=\"" + c.want + "\" />")
        << c.delay;
  }
}

TEST_F(TrafficXml, BoardLinesAndPllClock) {
  in.settings.iClockSource = 1;
  struct Case {
    int64_t f;
    std::string pll;
  };
  // The frequency is kept, doubled or halved: 3072000 stays, 2000000 and 1411200 are doubled,
  // 6144000 and 4000000 are halved, and 0 stays 0. The board and the GPIO line must carry the same
  // result, so both are checked.
  for (const Case& c : {Case{0, "0"}, Case{3072000, "3072000"}, Case{2000000, "4000000"}, Case{1411200, "2822400"},
                        Case{6144000, "3072000"}, Case{4000000, "2000000"}}) {
    in.settings.iPCMFreq = c.f;
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(From("    <Board", 12),
              (TrafficXmlLines{"    <Board SBLevel=\"1800\"", "           TrigLevel=\"1800\"", "           ExtClkLevel=\"3300\"",
                     "           BusHold=\"1\"", "           Bypass=\"0\"", "           ClkZin=\"1\"",
                     "           ClkOut=\"0\"", "           ClkAux=\"0\"", "           ClkPLL=\"" + c.pll + "\"",
                     "           ClkSrc=\"External\" />", " ", "    <!-- GPIO configuration parameters -->"}));
    EXPECT_EQ(Line("    <GPIO"), "    <GPIO Function=\"0\" BCKI=\"0\" BCKO=\"" + c.pll + "\" />");
  }
}

TEST_F(TrafficXml, PdmPortWordsAndPcmControl) {
  // The input-port stream of the examples.
  Stream s = test::MicStream();
  // The offset of 0x105 shows up as the upper half of InputPort1, 0x0105, which makes the word
  // easy to trace back to its stream.
  s.iBlockOffset = 0x105;
  s.iHStop = 15;
  in.streams[0].DataStream = {s};
  // A 64 x 2 boot frame holds whole samples of 64 slots: the middle of
  // PcmCtrl stays 0 in the PCM set-ups.
  in.generation.iBootRows = 3;
  in.list = {FrameOp()};
  struct Case {
    int64_t setup, mode;
    std::string inDef, outDef, lane;
    int64_t portMode = 0;
    int64_t boot = 12288000;
    double rate = 48;
    int64_t groups = 1;
    std::string want;  // the PDM line from gpidirection on
  };
  const std::string none =
      "InputPort1=\"0\" InputPort2=\"0\" InputPort3=\"0\" OutputPort1=\"0\" OutputPort2=\"0\" "
      "OutputPort3=\"0\"";
  const std::string mic =
      "InputPort1=\"0x01051F3F\" InputPort2=\"0x00780003\" InputPort3=\"0x00000000\" "
      "OutputPort1=\"0\" OutputPort2=\"0\" OutputPort3=\"0\"";
  // The PCM words depend on the boot clock divided by the sample rate. 12288000 / 48000 = 256 and
  // 12288000 / 32000 = 384 have a code in the low byte of PcmCtrl. The ratios 32 (384 kHz) and 250
  // (a 12 MHz clock) go to PcmDcm. At 44.1 kHz the division leaves a rest, and both words are 0.
  const Case cases[] = {
      {0, 0, "None", "None", "0 - Primary Data Lane 0", 0, 12288000, 48, 1,
       "0x00\" " + none + " PcmCtrl=\"0x00000000\" PcmDcm=\"0x00000000\""},
      {3, 0, "None", "None", "0 - Primary Data Lane 0", 0, 12288000, 48, 1,
       "0x07\" " + none + " PcmCtrl=\"0xC0000000\" PcmDcm=\"0x00000000\""},
      {6, 0, "None", "None", "0 - Primary Data Lane 0", 0, 0, 48, 1,
       "0x0E\" " + none + " PcmCtrl=\"0x00000000\" PcmDcm=\"0x00000000\""},
      {4, 0, "A0 - Mic", "None", "0 - Primary Data Lane 0", 0, 12288000, 48, 1,
       "0x04\" " + mic + " PcmCtrl=\"0x000000B3\" PcmDcm=\"0x00000000\""},
      {4, 0, "A0 - Mic", "None", "0 - Primary Data Lane 0", 0, 12288000, 32, 1,
       "0x04\" " + mic + " PcmCtrl=\"0x000000AB\" PcmDcm=\"0x00000000\""},
      {4, 0, "A0 - Mic", "None", "0 - Primary Data Lane 0", 0, 12288000, 384, 1,
       "0x04\" " + mic + " PcmCtrl=\"0x00000000\" PcmDcm=\"0x00030101\""},
      {4, 0, "A0 - Mic", "None", "0 - Primary Data Lane 0", 0, 12288000, 44.1, 1,
       "0x04\" " + mic + " PcmCtrl=\"0x00000000\" PcmDcm=\"0x00000000\""},
      {4, 0, "A0 - Mic", "None", "0 - Primary Data Lane 0", 0, 12000000, 48, 1,
       "0x04\" " + mic + " PcmCtrl=\"0x00000000\" PcmDcm=\"0x00037C0F\""},
      // No rate or no boot clock: nothing to divide, low and dcm 0.
      {4, 0, "A0 - Mic", "None", "0 - Primary Data Lane 0", 0, 12288000, 0, 1,
       "0x04\" " + mic + " PcmCtrl=\"0x00000000\" PcmDcm=\"0x00000000\""},
      {4, 0, "A0 - Mic", "None", "0 - Primary Data Lane 0", 0, 0, 48, 1,
       "0x04\" " + mic + " PcmCtrl=\"0x00000000\" PcmDcm=\"0x00000000\""},
      // Clock mode 1 with no PCM rate chosen: the multiplier 0 has no code.
      {4, 1, "None", "None", "0 - Primary Data Lane 0", 0, 12288000, 48, 1,
       "0x04\" " + none + " PcmCtrl=\"0x0000003F\" PcmDcm=\"0x00000000\""},
      {4, 2, "None", "None", "0 - Primary Data Lane 0", 0, 12288000, 48, 1,
       "0x04\" " + none + " PcmCtrl=\"0x0000007F\" PcmDcm=\"0x00000000\""},
      {1, 0, "A0 - Mic", "A0 - Mic", "9 - All Secondary Data Lanes", 1, 12288000, 48, 1,
       "0x04\" InputPort1=\"0x01051F3F\" InputPort2=\"0xA0790003\" InputPort3=\"0x00000000\" "
       "OutputPort1=\"0x01051F3F\" OutputPort2=\"0x00790003\" OutputPort3=\"0x00000000\" PcmCtrl=\"0x00000000\" "
       "PcmDcm=\"0x00000000\""},
      // A group count of 0 counts as one group.
      {0, 0, "A0 - Mic", "None", "0 - Primary Data Lane 0", 0, 12288000, 48, 0,
       "0x00\" " + mic + " PcmCtrl=\"0x00000000\" PcmDcm=\"0x00000000\""},
      // Lower-case set letters and sets past D name no stream; an index past
      // the set's streams neither.
      {0, 0, "a0 - Mic", "E0 - Mic", "0 - Primary Data Lane 0", 0, 12288000, 48, 1,
       "0x00\" " + none + " PcmCtrl=\"0x00000000\" PcmDcm=\"0x00000000\""},
      {0, 0, "A1 - Mic", "A12 - Mic", "0 - Primary Data Lane 0", 0, 12288000, 48, 1,
       "0x00\" " + none + " PcmCtrl=\"0x00000000\" PcmDcm=\"0x00000000\""},
  };
  // The inputs are shared by all the cases, so each round sets every field that the table varies;
  // a value left over from the row before would change the result.
  for (const Case& c : cases) {
    in.settings.iPDMSetup = c.setup;
    in.settings.iPCMClockMode = c.mode;
    in.settings.iSourcePortMode = c.portMode;
    in.settings.iBootFrequency = c.boot;
    in.streams[0].DataStream[0].fSampleRate = c.rate;
    in.streams[0].DataStream[0].iBlockGroupCount = c.groups;
    for (int k = 0; k < 2; ++k) {
      // Content 0 is the input port and content 1 the output port. They differ just in the stream
      // they name and share the lane and the activated channels.
      Content& p = in.contents[static_cast<size_t>(k)];
      p.ParameterValue[0] = k == 0 ? c.inDef : c.outDef;
      p.ParameterValue[1] = c.lane;
      p.ParameterValue[2] = p.ParameterValue[3] = "1 - Activate";
    }
    ASSERT_EQ(Run(), 0) << why;
    EXPECT_EQ(Line("    <PDM"), "    <PDM gpidirection=\"" + c.want + " />") << c.setup << " " << c.rate;
  }
  // The full index of a port reference counts: "A12" is stream 12, not 1.
  in.streams[0].DataStream.resize(13, s);
  in.streams[0].iNumberOfStream = 13;
  in.streams[0].DataStream[12].iBlockOffset = 0;
  in.settings.iPDMSetup = 0;
  in.contents[0].ParameterValue[0] = "A12 - Mic";
  in.contents[0].ParameterValue[1] = "0 - Primary Data Lane 0";
  ASSERT_EQ(Run(), 0);
  EXPECT_NE(Line("    <PDM").find("InputPort1=\"0x00001F3F\""), std::string::npos) << Line("    <PDM");
}

TEST_F(TrafficXml, PcmCtrlMiddleIsTheFrameBitsModuloTheInterval) {
  in.settings.iPDMSetup = 4;
  in.contents[0].ParameterValue[0] = "A0 - Mic";
  in.streams[0].DataStream[0].iSampleInterval = 100;
  // 64 rows x 8 columns written to 0x60 before the PDM Enable: 512 % 100.
  in.list = {FrameOp(), WriteOp("0x0060", "0x1B"), FrameOp(), Op("PDM Enable", {"1 - Enabled"})};
  ASSERT_EQ(Run(), 0);
  EXPECT_NE(Line("    <PDM").find("PcmCtrl=\"0x00000CB3\""), std::string::npos) << Line("    <PDM");
}

TEST_F(TrafficXml, TrackingVcdAndSupportFiles) {
  in.settings.flgPxMOTrack = 1;
  in.settings.iTrackAddress = 3;
  in.settings.iTrackPort = 5;
  in.settings.fileUserRegister = std::filesystem::path("/x/regs.txt");
  ASSERT_EQ(Run(), 0);
  // With the VCD output off its line is still written, but as an XML comment.
  EXPECT_EQ(From("    <PXMO", 3), (TrafficXmlLines{"    <PXMO TrackSlave=\"3\" TrackPort=\"5\" />", " ",
                                         "    <!-- Output Format=\"VCD\" FileName=\"/scripts/test.vcd\" /-->"}));
  EXPECT_EQ(From("         timedc", 5),
            (TrafficXmlLines{"         timedc=\"8000\" />", " ", "   <!-- User Register Definition file -->",
                   "   <REG FileName=\"/x/regs.txt\" />", "</Init>"}));
  // The second half turns each choice round: tracking off, VCD on, and the other three support
  // files in place of the register file.
  in.settings.flgPxMOTrack = 0;
  in.settings.flgEnableVCD = 1;
  in.settings.fileUserRegister.reset();
  in.settings.fileUserMsg = std::filesystem::path("/m.msg");
  in.settings.fileI2CScript = std::filesystem::path("/i.txt");
  in.settings.fileUserDLL = std::filesystem::path("/u.dll");
  ASSERT_EQ(Run(), 0);
  // With tracking off the separator follows the PDM line at once, with no PXMO line between them.
  EXPECT_EQ(From("    <PDM", 3)[1], " ");
  EXPECT_EQ(Line("    <Output"), "    <Output Format=\"VCD\" FileName=\"/scripts/test.vcd\" />");
  // The support files come out in a fixed order, message library, I2C script, DLL, each under its
  // own comment line.
  EXPECT_EQ(From("   <!-- User defined", 6),
            (TrafficXmlLines{"   <!-- User defined message library -->", "   <User_Msg FileName=\"/m.msg\" />",
                   "   <!-- I2C configuration script file -->", "   <I2C FileName=\"/i.txt\" />",
                   "   <!-- User Control DLL -->", "   <DLL FileName=\"/u.dll\" />"}));
}

TEST_F(TrafficXml, VcdFileReplacesTheExtensionOnly) {
  struct Case {
    std::string script, want;
  };
  // The extensions .lst and .txt are replaced in either case, but only at the end of the name, so
  // the folder "a.lst.d" keeps its name. Any other ending gets ".vcd" added, even if it is ".vcd"
  // already.
  for (const Case& c :
       {Case{"/s/test.lst", "/s/test.vcd"}, Case{"/s/x.txt", "/s/x.vcd"}, Case{"/s/a.lst.d/x.LST", "/s/a.lst.d/x.vcd"},
        Case{"/s/x", "/s/x.vcd"}, Case{"/s/x.vcd", "/s/x.vcd.vcd"}, Case{"/s/x.VCD", "/s/x.VCD.vcd"}}) {
    EXPECT_EQ(VcdFileName(std::filesystem::path(c.script)), std::filesystem::path(c.want)) << c.script;
    // The result must differ from the script's own path, or the VCD output would be written over
    // the script.
    EXPECT_NE(VcdFileName(std::filesystem::path(c.script)), std::filesystem::path(c.script));
  }
  EXPECT_EQ(VcdFileName(std::nullopt), platform::Folder("tmp") / "Script.vcd");
}

TEST_F(TrafficXml, DataStreamsAndChannelContents) {
  in.contents.push_back(test::StreamContent("A0 - Mic", {"Sine: 1.000000kHz; -10dBFs", "PRBS"}));
  // The structure line shows the count as it is stored, 0, although the port words treat 0 as one
  // group.
  in.streams[0].DataStream[0].iBlockGroupCount = 0;
  ASSERT_EQ(Run(), 0) << why;
  EXPECT_EQ(From("   <!-- Stream", 7),
            (TrafficXmlLines{"   <!-- Stream A0 - Mic -->", "   <DataStream Id=\"A0\">",
                   "      <Structure Channels=\"2\" Interval=\"64\" Hstart=\"1\" Hstop=\"1\" Offset=\"0\" "
                   "Length=\"16\" Protocol=\"0\" BlockPackingMode=\"0\" BlockGroupCount=\"0\" SubOffset=\"0\" "
                   "Lane=\"0\" />",
                   "      <Content ChID=\"0\" Wave=\"Sine\" Freq=\"1000\" N=\"256\" M=\"1\" Amplitude=\"-10dBFs\" />",
                   "      <Content ChID=\"1\" Wave=\"PRBS\" />", "   </DataStream>", " "}));
  // Content 2 is the stream row pushed behind the two port contents. Generating the XML changes
  // the input as well: the ratio written for ChID 0 is stored back into it.
  EXPECT_EQ(in.contents[2].N[2], 256u);
  EXPECT_EQ(in.contents[2].M[2], 1u);

  struct Case {
    std::string feed;
    std::string want;  // after ChID="0"
  };
  // N is the number of frames after which the tone repeats and M the periods in it: 256000 / 1000
  // = 256, 256000 / 2000 = 128 and 256000 / 500 = 512. Without a fitting loop both are 0. A
  // decimal comma is read and written out as a point. A BRA file swaps a final ".xml" for the
  // stream's "-A0.bra", and another ending gets it added.
  const Case cases[] = {
      {"Sine: 1.100000kHz; -10dBFs", "Wave=\"Sine\" Freq=\"1100\" N=\"0\" M=\"0\" Amplitude=\"-10dBFs\" />"},
      // No unit: kHz, as the selector writes it.
      {"Sine: 2; -6,5dBFs", "Wave=\"Sine\" Freq=\"2000\" N=\"128\" M=\"1\" Amplitude=\"-6.5dBFs\" />"},
      {"Sine: 500Hz; 0dBFs", "Wave=\"Sine\" Freq=\"500\" N=\"512\" M=\"1\" Amplitude=\"0dBFs\" />"},
      // 1500 Hz loops only at 512 frames, far from 256000 / 1500.
      {"Sine: 1,5kHz; -3dBFs", "Wave=\"Sine\" Freq=\"1500\" N=\"0\" M=\"0\" Amplitude=\"-3dBFs\" />"},
      {"Square: 1kHz; -10dBFs", "Wave=\"Square\" Freq=\"1000\" N=\"256\" M=\"1\" Amplitude=\"-10dBFs\" />"},
      {"File: D:\\data\\left.txt", "Wave=\"txt_file\" Filename=\"D:\\data\\left.txt\" />"},
      {"File: /d/prbs_static1.txt", "Wave=\"txt_file\" Filename=\"/d/prbs_static1.txt\" />"},
      {"BRA: File=/bra/regs.xml", "Wave=\"bra_file\" Filename=\"/bra/regs-A0.bra\" />"},
      {"BRA: File=/bra.xml/regs.txt", "Wave=\"bra_file\" Filename=\"/bra.xml/regs.txt-A0.bra\" />"},
      {"Static0", "Wave=\"Static0\" />"},
      {"Static1", "Wave=\"Static1\" />"},
      {"", " />"},
  };
  for (const Case& c : cases) {
    // The row is replaced and not added to, so the first Content line belongs to this case's feed.
    in.contents[2] = test::StreamContent("A0 - Mic", {c.feed});
    ASSERT_EQ(Run(), 0) << why;
    EXPECT_EQ(Line("      <Content"), "      <Content ChID=\"0\" " + c.want) << c.feed;
  }
  // One-bit samples play a sine as PDM.
  in.streams[0].DataStream[0].iSampleLength = 1;
  in.contents[2] = test::StreamContent("A0 - Mic", {"Sine: 1kHz; -10dBFs", "Triangle: 1kHz; -10dBFs"});
  ASSERT_EQ(Run(), 0);
  EXPECT_NE(From("      <Content", 1)[0].find("Wave=\"pdm_sine\""), std::string::npos);
  EXPECT_NE(From("      <Content ChID=\"1\"", 1)[0].find("Wave=\"Triangle\""), std::string::npos);

  // A stream row without channels still gets its DataStream element, with the structure line and
  // nothing after it.
  in.contents[2] = test::StreamContent("A0 - Mic", {});
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(From("      <Structure", 2)[1], "   </DataStream>");
}

TEST_F(TrafficXml, StreamRowsTheAnalyzerCannotNameStopTheStreams) {
  // Twelve streams make A10 a stream that exists, so that row is refused for its two-digit number
  // and not because there is nothing behind it. Port references accept such numbers.
  in.streams[0].DataStream.resize(12, test::MicStream());
  in.streams[0].iNumberOfStream = 12;
  for (const char* def : {"None", "A10 - Mic", "B1 - none", "C0 - empty set", "", "A - Mic"}) {
    // Drops the refused row of the round before, so each definition is tested as the only stream
    // row.
    in.contents.resize(2);
    in.contents.push_back(test::StreamContent(def, {"PRBS"}));
    EXPECT_EQ(Run(), 5) << def;
    EXPECT_FALSE(why.empty());
  }
}

TEST_F(TrafficXml, ScriptCriteriaAndChannelLogs) {
  // The end frame is not set, and the line then carries end="1" although the start is 10.
  ChannelLog open;
  open.DeviceAddress = 1;
  open.DataPort = 1;
  open.Compare = "PRBS \"x\"";
  open.StartFrame = 10;
  in.logs = {open};
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(From("   <!-- Script Criterions -->", 5),
            (TrafficXmlLines{"   <!-- Script Criterions -->", "   <check>",
                   "      <criterion type=\"channel\" device=\"1\" port=\"1\" compare=\"PRBS \"x\"\" start=\"10\" "
                   "end=\"1\" >",
                   "   </check>", " "}));
  Criterion a;
  a.Parameter = 1;
  a.Data = 16;
  // Parameter 17 is the last one with a name here, "Nbr of Slave 11 alerts"; parameter 18 and
  // operation 4 in the next criterion come out as empty texts and do not stop the run.
  Criterion b;
  b.Type = 3;
  b.Parameter = 17;
  b.Operation = 1;
  Criterion c;
  c.Parameter = 18;
  c.Operation = 4;
  in.criteria = {a, b, c};
  in.logs.clear();
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(
      From("   <check>", 5),
      (TrafficXmlLines{"   <check>",
             "      <criterion type=\"Single\" parameter=\"Nbr of NAK\" operation=\"=\" value=\"16\" mask=\"255\" >",
             "      <criterion type=\"Single\" parameter=\"Nbr of Slave 11 alerts\" operation=\"<>\" "
             "value=\"0\" mask=\"255\" >",
             "      <criterion type=\"Single\" parameter=\"\" operation=\"\" value=\"0\" mask=\"255\" >",
             "   </check>"}));
}

// Texts copied from the script that the analyzer's line reader would take
// for an element of their own, cut at a quote or split: refused with the
// stage of their section.
TEST_F(TrafficXml, TextsTheAnalyzerWouldMisreadStopTheRun) {
  // Each row spoils one text of otherwise valid inputs and names the stage that must refuse it: 1
  // for information and devices, 4 for the VCD and support files, 5 for streams and logs, 6 for
  // operations.
  struct Case {
    const char* what;
    void (*apply)(test::XmlInputs&);
    int stage;
  };
  const Case cases[] = {
      {"device name", [](test::XmlInputs& i) { i.devices = {Device("<loop")}; }, 1},
      {"device icon",
       [](test::XmlInputs& i) {
         i.devices = {test::RichDevice()};
         i.devices[0].Logo = "</Generate";
       },
       1},
      {"port name",
       [](test::XmlInputs& i) {
         i.devices = {test::RichDevice()};
         i.devices[0].Ports[0].Name = "a<Swframe";
       },
       1},
      {"range name",
       [](test::XmlInputs& i) {
         i.devices = {test::RichDevice()};
         i.devices[0].Ranges[0].Name = "<pdm";
       },
       1},
      {"register name",
       [](test::XmlInputs& i) {
         i.devices = {test::RichDevice()};
         // Tag names are matched without regard to case, so the capital letters do not get this
         // one through.
         i.devices[0].Registers[0].Name = "<LOOP";
       },
       1},
      {"bit field",
       [](test::XmlInputs& i) {
         i.devices = {test::RichDevice()};
         i.devices[0].Registers[0].BitFieldName[1] = "<reset";
       },
       1},
      {"creator", [](test::XmlInputs& i) { i.settings.strCreator = "x <generate"; }, 1},
      {"description", [](test::XmlInputs& i) { i.settings.strScriptDefArray = {"<creator"}; }, 1},
      {"description line break", [](test::XmlInputs& i) { i.settings.strScriptDefArray = {"a\nb"}; }, 1},
      {"long device name", [](test::XmlInputs& i) { i.devices = {Device(std::string(500, 'n'))}; }, 1},
      {"vcd name quote", [](test::XmlInputs& i) { i.settings.FileToSave = std::filesystem::path("/a\"b.lst"); }, 4},
      {"vcd name tag", [](test::XmlInputs& i) { i.settings.FileToSave = std::filesystem::path("/<loop/b.lst"); }, 4},
      {"support file", [](test::XmlInputs& i) { i.settings.fileUserDLL = std::filesystem::path("/<clock.dll"); }, 4},
      {"stream definition",
       [](test::XmlInputs& i) { i.contents.push_back(test::StreamContent("A0 - <loop", {"PRBS"})); }, 5},
      {"data file quote",
       [](test::XmlInputs& i) { i.contents.push_back(test::StreamContent("A0 - Mic", {"File: /a\"b.txt"})); }, 5},
      {"data file tag",
       [](test::XmlInputs& i) { i.contents.push_back(test::StreamContent("A0 - Mic", {"File: /<init/b.txt"})); }, 5},
      {"bra file quote",
       [](test::XmlInputs& i) { i.contents.push_back(test::StreamContent("A0 - Mic", {"BRA: File=/a\"b.xml"})); }, 5},
      {"long data file",
       [](test::XmlInputs& i) {
         // There is neither a quote nor a tag in this name; its length alone has it refused.
         i.contents.push_back(test::StreamContent("A0 - Mic", {"File: /" + std::string(480, 'f')}));
       },
       5},
      {"compare",
       [](test::XmlInputs& i) {
         i.logs.resize(1);
         i.logs[0].Compare = "<loop";
       },
       5},
      {"comment generate", [](test::XmlInputs& i) { i.list = {Op("Comment", {"<generate"})}; }, 6},
      {"comment end generate", [](test::XmlInputs& i) { i.list = {Op("Comment", {"a </generate>"})}; }, 6},
      {"parity",
       [](test::XmlInputs& i) {
         MsgEvent f = FrameOp();
         // The quote would end the Parity attribute early, and the rest would be read as a second
         // nak attribute.
         f.ParameterValue[7] = "V\" nak=\"1";
         i.list = {f};
       },
       6},
      {"loop repeat", [](test::XmlInputs& i) { i.list = {Op("Loop Begin", {"<comment"})}; }, 6},
      {"reset cycles", [](test::XmlInputs& i) { i.list = {Op("RESET", {"20\"48"})}; }, 6},
  };
  for (const Case& c : cases) {
    in = test::XmlInputs();
    c.apply(in);
    const auto file = base.path() / "refused.xml";
    // The file must be absent before the run, so that the check below speaks about this run: a
    // refused document leaves no file, not even a partial one.
    std::filesystem::remove(file);
    EXPECT_EQ(Run(file), c.stage) << c.what;
    EXPECT_NE(why.find("cannot go into the traffic XML"), std::string::npos) << c.what << ": " << why;
    EXPECT_FALSE(std::filesystem::exists(file)) << c.what;
  }
  // Quotes and tag names that the analyzer reads as plain text go out.
  in = test::XmlInputs();
  // The place decides as well as the text. The creator takes "<loop" here but was refused with
  // "<generate" above, and the description takes "<loop>" but not "<creator".
  in.settings.strCreator = "A \"B\" <loop";
  in.settings.strScriptDefArray = {"say \"hi\" & <loop>"};
  in.logs.resize(1);
  in.logs[0].Compare = "\"x\"";
  in.list = {Op("Comment", {"<loop \"quoted\""})};
  EXPECT_EQ(Run(), 0) << why;
}

TEST_F(TrafficXml, FailuresKeepTheLinesWrittenSoFar) {
  in.list = {FrameOp(), PingOp()};
  // The count promises a third operation that the list does not have. The run writes the two it
  // finds and stops with 6, leaving the frame open, so the PING is the last line.
  in.count = 3;
  EXPECT_EQ(Run(), 6);
  EXPECT_EQ(L().back().substr(0, 15), "   <controlword");

  in.count = -1;
  in.contents.resize(1);
  EXPECT_EQ(Run(), 3);
  // One port content is not enough for the PDM line, so the GPIO line before it is the last one
  // written.
  EXPECT_EQ(L().back().substr(0, 19), "    <GPIO Function=");

  in = test::XmlInputs();
  const auto dir = base.path() / "dir.xml";
  // A folder stands where the file should go, so writing it must fail. The code differs from the
  // stage numbers, and the document in memory is complete because the file is written after the
  // last stage.
  std::filesystem::create_directories(dir);
  EXPECT_EQ(Run(dir), kXmlFileFailed);
  EXPECT_EQ(L().back(), "</Generate>");
}

TEST_F(TrafficXml, FileLinesEndInCrLf) {
  in.list = {FrameOp(), WriteOp()};
  const auto file = base.path() / "out.xml";
  ASSERT_EQ(Run(file), 0);
  std::string want;
  // Every line ends in CR LF, the last one too.
  for (const std::string& l : L()) want += l + "\r\n";
  EXPECT_EQ(platform::ReadFile(file).value_or(""), want);
}

TEST_F(TrafficXml, RealsCarryAPointInAnyLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // The pointer that setlocale returns may become invalid with the next call, so the name is
  // copied before the loop changes the locale.
  const std::string saved = old ? old : "C";
  bool comma = false;
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      comma = true;
      break;
    }
  }
  // 1.234567 kHz is 1234.567 Hz, so the output needs a decimal point itself. In a comma locale a
  // plain number format would write "1234,567".
  in.contents.push_back(test::StreamContent("A0 - Mic", {"Sine: 1,234567kHz; -6,5dBFs"}));
  const int result = Run();
  // Restored before the ASSERT, which leaves the function when it fails and would otherwise carry
  // the comma locale into the tests that follow.
  std::setlocale(LC_NUMERIC, saved.c_str());
  ASSERT_EQ(result, 0);
  EXPECT_EQ(Line("      <Content"),
            "      <Content ChID=\"0\" Wave=\"Sine\" Freq=\"1234.567\" N=\"0\" M=\"0\" Amplitude=\"-6.5dBFs\" />");
  if (!comma) GTEST_LOG_(INFO) << "no comma locale installed; checked in the C locale only";
}

TEST(AnalyzerTags, FoundLikeTheAnalyzersReader) {
  struct Case {
    std::string line;
    AnalyzerTag want;
  };
  // The result holds the tag in lower case, true for an opening and false for a closing one, and
  // the position of its "<". The first tag in the line wins, but "generate" wins over an earlier
  // "comment": it is found at 13 although "<Comment" stands at 3. The start of a word is enough,
  // so "<loopy" counts as "loop".
  const Case cases[] = {
      {"   <Comment=\"<loop\"/>", {"comment", true, 3}},
      {"   <Comment=\"<generate\"/>", {"generate", true, 13}},
      {"   <Comment=\"</generate\"/>", {"generate", false, 13}},
      {"<criterion compare=\"<loopy\" >", {"loop", true, 20}},
      {"    <Device Name=\"x\">", {}},
      {"</Swframe>", {"swframe", false, 0}},
      {"<Stop/>", {"stop", true, 0}},
      {"<User_Msg FileName=\"x\" />", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(FindAnalyzerTag(c.line), c.want) << c.line;
}

}  // namespace
