/*
 * Compiles a small traffic document and checks the step list built from the script files that the
 * compiler leaves in the tmp folder. The index file decides whether the view opens and how many
 * steps it has; the record file adds what each step contains. CompileTraffic therefore has to run
 * before Build whenever steps are expected. Rows are compared as "label|value" texts, while the
 * creator and description lines arrive in a separate text list. Two further tests call the payload
 * decoder and the command describer directly, without any files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "nelvo/backend/core/compiler_script_files.h"
#include "nelvo/backend/views/lists/script_view.h"
#include "tests/nelvo/backend/compiler/test_compiler_support.h"

namespace nelvo::test {
namespace {

using views::BuildScriptView;
using views::FixedMeasurer;
using views::ScriptScreen;
using views::ScriptViewInput;

// One frame with a single control word. In the tests below opcode 3 shows up as a write with its
// data, and opcode 2 as a read whose data is unknown.
std::string WriteFrame(const char* repeat, int opcode, int data) {
  return std::string("<Swframe Repeat=\"") + repeat +
         "\" rows=\"48\" cols=\"2\" preq=\"0\" StaticSync=\"177\" Phy=\"0\" DynamicSync=\"Valid\" "
         "Parity=\"Valid\" nak=\"0\" ack=\"0\" >\r\n   <controlword opcode=\"" +
         std::to_string(opcode) + "\" DeviceAddress=\"10\" RegisterAddress=\"0x0046\" Data=\"" +
         std::to_string(data) + "\" />\r\n</Swframe>\r\n";
}

bool ScriptViewHas(const std::vector<std::string>& texts, const std::string& t) {
  // Whole strings are compared, so a row whose value merely contains the wanted text does not
  // match.
  return std::find(texts.begin(), texts.end(), t) != texts.end();
}

class ScriptView : public CompilerFixture {
 protected:
  // The default height of 4000 is large enough for the tests to find the closing END row; a
  // smaller height cuts the list short.
  ScriptScreen Build(bool canvas = false, uint32_t start = 0, int height = 4000) {
    ScriptViewInput in;
    in.idxPath = platform::Folder("tmp") / "script.idx";
    in.swsPath = platform::Folder("tmp") / "script.sws";
    in.listStart = start;
    in.width = 1400;
    in.height = height;
    in.canvas = canvas;
    return BuildScriptView(in, measure_, ctx_);
  }

  // A frame sent 5 times, a loop played 3 times (the first pass and two
  // repeats), a pause, an endless loop with a read, stream B2 with a sine
  // and a text-file channel, creator and description.
  Compiled CompileTraffic() {
    // Channel 1 takes its data from samples.txt, so the file is put in place before the compile.
    WriteSamples();
    const std::string init =
        "<DataStream Id=\"B2\">\r\n"
        "  <Structure Channels=\"2\" Interval=\"96\" Hstart=\"1\" Hstop=\"1\" Offset=\"0\" Length=\"12\" "
        "Protocol=\"0\" BlockPackingMode=\"0\" BlockGroupCount=\"1\" SubOffset=\"0\" />\r\n"
        "  <Content ChID=\"0\" Wave=\"sine\" Freq=\"1000\" />\r\n"
        "  <Content ChID=\"1\" Wave=\"txt_file\" FileName=\"c:\\Qvo\\ZiravOvor\\tmp\\samples.txt\" "
        "SampleSize=\"12\" />\r\n"
        "</DataStream>\r\n";
    const std::string info =
        "<Info>\r\n<Creator=\"Bench author\" />\r\n<Description=\"Fixture traffic\" />\r\n</Info>\r\n";
    const std::string start = "<DataStream Id=\"B2\">\r\n<Start ChannelEnable=\"0x03\" />\r\n</DataStream>\r\n";
    // The order here is the order of the steps: repeated frame, stream start, counted loop, clock
    // pause, endless loop.
    const std::string body = WriteFrame("5", 3, 7) + "<Swframe Repeat=\"1\" rows=\"48\" cols=\"2\" >\r\n" + start +
                             "</Swframe>\r\n" + "<Loop Repeat=\"2\" >\r\n" + WriteFrame("1", 3, 1) +
                             "</Loop>\r\n" + "<ClockPause Restart=\"200\" Stopping=\"1\"/>\r\n" +
                             "<Loop Repeat=\"infinite\" >\r\n" + WriteFrame("1", 2, 0) + "</Loop>\r\n";
    return Compile(Doc(body, init + info));
  }
  void WriteSamples() {
    // create_directories does not fail when the folder is already there, so the helper works in
    // either case.
    std::filesystem::create_directories(base_ / "tmp");
    ASSERT_TRUE(platform::AtomicWrite(base_ / "tmp" / "samples.txt", "1\r\n2\r\n3\r\n"));
  }

  FixedMeasurer measure_;
  views::DescribeContext ctx_;
};

TEST_F(ScriptView, StepsOfACompiledTraffic) {
  const Compiled c = CompileTraffic();
  EXPECT_EQ(c.errors, 0) << c.errorLog;
  const ScriptScreen s = Build();
  ASSERT_TRUE(s.opened);
  const auto texts = s.rows.Texts();
  EXPECT_TRUE(ScriptViewHas(texts, "REPEAT|5")) << ::testing::PrintToString(texts);
  // A frame sent five times is one step with a repeat row, not five copies.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "REPEAT|5"), 1);
  EXPECT_TRUE(ScriptViewHas(texts, "Frame|1"));
  std::string loopTexts;
  for (const auto& t : texts)
    if (t.find("LOOP") != std::string::npos) loopTexts += t + ";";
  // Repeat="2" counts the passes after the first one, so the view shows 3.
  EXPECT_TRUE(ScriptViewHas(texts, "LOOP BEGIN|Loops = 3")) << loopTexts;
  EXPECT_TRUE(ScriptViewHas(texts, "LOOP BEGIN|Inifite"));
  EXPECT_TRUE(ScriptViewHas(texts, "LOOP END|"));
  EXPECT_TRUE(ScriptViewHas(texts, "Datastream|id = B2"));
  EXPECT_TRUE(ScriptViewHas(texts, "Start Datastream|id = B2"));
  EXPECT_TRUE(ScriptViewHas(texts, "Wave|sine"));
  EXPECT_TRUE(ScriptViewHas(texts, "Amplitude|0.000000 dB"));
  EXPECT_TRUE(ScriptViewHas(texts, "Data Text File|c:\\Qvo\\ZiravOvor\\tmp\\samples.txt"));
  EXPECT_TRUE(ScriptViewHas(texts, "stop frames|stop frames 200"));
  EXPECT_TRUE(ScriptViewHas(texts, "Data| ?? "));   // the read
  EXPECT_TRUE(ScriptViewHas(texts, "Data|0x07"));   // the write
  EXPECT_TRUE(ScriptViewHas(texts, "Initialization|"));
  EXPECT_TRUE(ScriptViewHas(texts, "END|"));
  std::vector<std::string> lines;
  // Creator and description are drawn as free text and not as rows, so they have to be searched
  // for here.
  for (const auto& t : s.texts) lines.push_back(t.text);
  EXPECT_TRUE(ScriptViewHas(lines, "Creator           : Bench author")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(ScriptViewHas(lines, "Fixture traffic"));
  // The loop bodies are indented and carry the bar at x 15 to 35.
  ASSERT_FALSE(s.loopBars.empty());
  for (const auto& b : s.loopBars) {
    EXPECT_EQ(b.x, 15);
    EXPECT_EQ(b.width, 20);
    EXPECT_GT(b.height, 5);
  }
  const auto* loopEnd = s.rows.FindLabel("LOOP END");
  ASSERT_NE(loopEnd, nullptr);
  // The closing row returns to the left edge, outside the indent of the loop body.
  EXPECT_EQ(loopEnd->x, 5);
}

TEST_F(ScriptView, WithoutTheRecordFileEveryStepIsATypeRow) {
  CompileTraffic();
  // Only the record file goes; the index remains, so the steps can still be counted but not
  // described.
  std::filesystem::remove(platform::Folder("tmp") / "script.sws");
  const ScriptScreen s = Build();
  ASSERT_TRUE(s.opened);
  // Guards the count below, which an empty list would satisfy with 0 equal to 0.
  ASSERT_GT(s.stepsShown, 5);
  const auto texts = s.rows.Texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Type|type = 0"), s.stepsShown);
  EXPECT_TRUE(ScriptViewHas(texts, "Timestamp|0.000.000.000 ns"));
  // Free texts and loop bars depend on the records, so both vanish along with the file.
  EXPECT_TRUE(s.texts.empty());
  EXPECT_TRUE(s.loopBars.empty());
}

TEST_F(ScriptView, MissingIndexDrawsNothingAndTheCanvasOnlyTakesRows) {
  // Must come before the compile, while no index file exists yet.
  EXPECT_FALSE(Build().opened);
  CompileTraffic();
  const ScriptScreen s = Build(true);
  EXPECT_TRUE(s.loopBars.empty());
  // Canvas mode limits the row items to bands and drops the loop bars; the creator and description
  // texts remain.
  for (const auto& i : s.rows.items) EXPECT_EQ(i.shape, views::Shape::kBand);
  EXPECT_FALSE(s.texts.empty());
}

TEST_F(ScriptView, ListStartAndHeightBoundTheSteps) {
  CompileTraffic();
  const ScriptScreen all = Build();
  const ScriptScreen later = Build(false, 3);
  // The difference is exactly 3 only because both builds reach the end of the script; a height
  // that cut them off would hide it.
  EXPECT_EQ(later.stepsShown, all.stepsShown - 3);
  const ScriptScreen small = Build(false, 0, 60);
  EXPECT_LT(small.stepsShown, all.stepsShown);
}

// Texts are taken only from within their fields, also when a field has no
// terminating zero.
TEST(ScriptPayload, TextsStayWithinTheirFields) {
  // No byte is zero at first, so an unbounded copy would run through the whole buffer.
  std::vector<uint8_t> p(3888, 'x');
  views::ScriptStep s;
  // The record type selects how the same bytes are laid out: 26 gives a text, 23 a stream and 20 a
  // file name.
  s.recordType = 26;
  views::DecodeScriptPayload(s, p.data());
  // With no zero to stop at, a length of 256 can only come from the limit of the field.
  EXPECT_EQ(s.text.size(), 256u);
  s.recordType = 23;
  p[100] = 1;
  p[100 + 300] = 0;  // a wave: the name runs into the source kind byte unless bounded
  views::DecodeScriptPayload(s, p.data());
  // Each text has its own limit: 255 for the channel's file, 25 for its wave name and, further
  // down, 82 for the vcd file.
  EXPECT_EQ(s.stream.channel[0].textFile.size(), 255u);
  EXPECT_EQ(s.stream.channel[0].wave.size(), 25u);
  s.recordType = 20;
  views::DecodeScriptPayload(s, p.data());
  EXPECT_EQ(s.vcdFile.size(), 82u);
}

// A script's access to the control port carries the two-line tag; the
// Synthetic list keeps its one-line form.
TEST(ScriptCommand, ControlPortTagHasTwoLines) {
  DecodedControlWord w;
  w.opCode = kOpWrite;
  w.deviceAddress = 3;
  w.registerAddress = 0x0044;
  w.data = 1;
  views::FixedMeasurer measure;
  views::Screen script, synthetic;
  // Each builder fills its own screen, so the two forms of the same control word can be compared
  // side by side.
  views::RowBuilder a(script, measure, 2000, 0), b(synthetic, measure, 2000, 0);
  views::DescribeScriptCommand(a, w, {});
  views::DescribeSyntheticCommand(b, w, IndexRecord{}, {});
  const views::Item* tag = script.FindLabel("CONTROL");
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->value, "PORT");
  EXPECT_EQ(tag->style, 87);
  // Makes sure the two-line tag replaces the one-line form in a script and is not added next to
  // it.
  EXPECT_EQ(script.FindLabel("CONTROL PORT"), nullptr);
  EXPECT_NE(synthetic.FindLabel("CONTROL PORT"), nullptr);
}

}  // namespace
}  // namespace nelvo::test
