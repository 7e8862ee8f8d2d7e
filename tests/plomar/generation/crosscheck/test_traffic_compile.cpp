// The traffic XML the script builder writes, compiled by the analyzer's own
// compiler: no error line, and the generator script holds what was written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "nelvo/backend/compiler/traffic_compiler.h"
#include "nelvo/backend/compiler/traffic_tags.h"
#include "nelvo/backend/core/generator_file.h"
#include "nelvo/backend/server/command_files.h"
#include "platform/base.h"
#include "platform/files.h"
#include "plomar/generation/analyzer_link.h"
#include "plomar/generation/generation_run.h"
#include "plomar/generation/traffic_xml.h"
#include "plomar/script/script_checker.h"
#include "tests/nelvo/backend/compiler/test_compiler_support.h"
#include "tests/plomar/generation/crosscheck/played_frames.h"
#include "tests/plomar/generation/traffic_xml_fixture.h"
#include "tests/plomar/script/recording_view.h"

namespace {

using namespace plomar;
using namespace plomar::generation;
using plomar::test::FrameOp;
using plomar::test::Op;
using plomar::test::PingOp;
using plomar::test::ReadOp;
using plomar::test::WriteOp;
using plomar::test::Played;
using Tokens = std::vector<std::string>;

// Cuts the record's bytes at the first zero byte, so a terminator or padding behind the text takes
// no part in the comparisons below.
std::string Text(const nelvo::test::ScriptRecord& r) { return std::string(r.data.c_str()); }

// Generate sends inputs through the writer and the compiler in one go; tests that need the file or
// the written text itself take the two steps apart. What a compile leaves in compiler_, loops_ and
// hardware_ belongs to the fixture and not to the returned value, so a test that compiles twice
// reads them before the next compile.
class TrafficCompile : public nelvo::test::CompilerFixture {
 protected:
  // Writes the document of `in` to tmp/default.xml and compiles it.
  nelvo::test::Compiled Generate(test::XmlInputs& in) {
    const auto path = base_.path() / "tmp" / "default.xml";
    std::filesystem::create_directories(path.parent_path());
    XmlLines lines;
    std::string why;
    // EXPECT and not ASSERT, because a function that returns a value cannot hold an ASSERT. After
    // a failed write the compile therefore still runs, on whatever the path holds, and the reason
    // in `why` is the message to read first.
    EXPECT_EQ(GenerateXML(in.Source(), lines, path, &why), 0) << why;
    return CompilePath(path);
  }
  static std::string Golden(const std::string& name) {
    // A file that cannot be read comes back as an empty string; no failure is raised here.
    return platform::ReadFile(std::filesystem::path(QVO_TEST_DATA) / "plomar" / "generation" / name).value_or("");
  }
};

TEST_F(TrafficCompile, TheWritersTagTableIsTheCompilers) {
  const auto& ours = AnalyzerTagNames();
  // Guards the indexing below: the tables are compared position by position, so the order of the
  // tags has to agree as well as their names.
  ASSERT_EQ(ours.size(), nelvo::kTrafficTags.size());
  for (size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i], nelvo::kTrafficTags[i].name) << i;
}

TEST_F(TrafficCompile, GoldenDocumentsCompileWithoutErrors) {
  const auto blank = Compile(Golden("blank_script.xml"));
  EXPECT_EQ(blank.errors, 0) << blank.errorLog;
  EXPECT_TRUE(Played(blank).empty());
  EXPECT_EQ(hardware_.BusClock, 12288000u);

  const auto rich = Compile(Golden("rich_script.xml"));
  EXPECT_EQ(rich.errors, 0) << rich.errorLog;
  // Tokens stand in playing order. F48x2*4 W15:0046=12 is a frame of 48 rows and 2 columns
  // repeated 4 times, writing 0x12 to address 0x0046 of device 15.
  EXPECT_EQ(Played(rich),
            (Tokens{"F48x2*4 W15:0046=12", "F48x2*1 R1:0060=C4", "F48x2*1 Ps3=3", "F48x2*1 U5", "START 0", "F64x8*1 U5",
                    "LOOP 3", "F48x2*1 P", "END", "RESET", "PAUSE 4/1", "STOP 0", "F48x2*1 P", "F48x2*2 W1:0010=5A"}));
  // A loop shows up twice, as LOOP 3 among the tokens and as an entry with its count in the loop
  // table; both have to agree.
  EXPECT_EQ(loops_.count, 1);
  EXPECT_EQ(loops_.entries[0].Loops, 3u);
  // The settings reached the analyzer: restart in 100 ms units, PCM words,
  // tracking, the three streams.
  EXPECT_EQ(compiler_->registers().TrackSlave, 3u);
  EXPECT_EQ(compiler_->registers().InputPort1, 0x0000113Fu);
  EXPECT_EQ(compiler_->registers().PcmCtrl, 0x000020B3u);
  EXPECT_TRUE(compiler_->vcd().enabled);
  EXPECT_TRUE(compiler_->streams().defined(0));
  EXPECT_TRUE(compiler_->streams().defined(1));
  EXPECT_TRUE(compiler_->streams().defined(10));
  ASSERT_NE(rich.First(nelvo::kScriptCreator), nullptr);
  EXPECT_EQ(Text(*rich.First(nelvo::kScriptCreator)), "Tester");
}

TEST_F(TrafficCompile, TheRestartDelayArrivesInHundredMilliseconds) {
  test::XmlInputs in;
  in.settings.flgEnableAutoRestart = 1;
  // The setting is in milliseconds and the analyzer counts steps of 100 ms, so 200 has to arrive
  // as 200 / 100 = 2.
  in.settings.iRestartDelay = 200;
  const auto c = Generate(in);
  EXPECT_EQ(c.errors, 0) << c.errorLog;
  EXPECT_EQ(compiler_->hardware().AutoRestart, 2u);
}

// One document per element family, each compiled without an error.
TEST_F(TrafficCompile, EachElementFamilyCompiles) {
  // `apply` changes only what its family is about, on inputs that start at their defaults;
  // `played` is the whole expected token list, so an extra frame fails as much as a lost one.
  struct Case {
    const char* family;
    std::function<void(test::XmlInputs&)> apply;
    Tokens played;
  };
  const Case cases[] = {
      {"frames",
       [](test::XmlInputs& i) {
         // Counts are taken in decimal and in hex: "3" gives *3 and "0x2" gives *2. A frame with
         // no operation behind it plays a ping, the P. The two Invalid values must compile without
         // an error line but leave no mark in the token.
         MsgEvent big = FrameOp("3", "3 - 64 rows", "7 - 16 columns");
         big.ParameterValue[6] = "Invalid - 2 bit errors";
         big.ParameterValue[7] = "Invalid";
         i.list = {FrameOp(), big, FrameOp("0x2", "19 - 256 rows", "1 - 4 Columns")};
       },
       {"F48x2*1 P", "F64x16*3 P", "F256x4*2 P"}},
      {"control words",
       [](test::XmlInputs& i) {
         // Only the low byte of the value is played: 0x01C4 gives W11:0070=C4. The criterion
         // attached below does not show in the token.
         MsgEvent w = WriteOp("0x0070", "0x01C4", "11 - Device 11");
         Criterion c;
         c.Parameter = 15;
         c.Operation = 2;
         w.TestCriterions = {c};
         // The digits behind Slv_Stat select the device in the ping token, here Ps11=3. A name
         // that is not known, such as "bogus", ends as a plain ping without an error line.
         i.list = {FrameOp(), w,
                   FrameOp(), ReadOp("0x1234", "0x7F"),
                   FrameOp(), PingOp("Slv_Stat11"),
                   FrameOp(), PingOp("bogus"),
                   FrameOp(), Op("USER DEFINED", {"7", "0x1F", "3"})};
       },
       {"F48x2*1 W11:0070=C4", "F48x2*1 R1:1234=7F", "F48x2*1 Ps11=3", "F48x2*1 P", "F48x2*1 U7"}},
      {"loops, reset and pause",
       [](test::XmlInputs& i) {
         // The pause token joins both parameters, the second by its leading digit: "2" and "0 -
         // No" give PAUSE 2/0. The reset's own parameter is not part of its token.
         i.list = {Op("Loop Begin", {"5"}),
                   FrameOp(),
                   PingOp(),
                   Op("Loop End"),
                   Op("RESET", {"512"}),
                   Op("Clock Pause", {"2", "0 - No"}),
                   FrameOp()};
       },
       {"LOOP 5", "F48x2*1 P", "END", "RESET", "PAUSE 2/0", "F48x2*1 P"}},
      {"streams",
       [](test::XmlInputs& i) {
         // Start and stop stand behind the frame they belong to in the script but are expected
         // ahead of it in the compiled order: the start behind the first frame gives START 0
         // before that frame, and the stop behind the second gives STOP 0 before the second.
         i.contents.push_back(test::StreamContent("A0 - Mic", {"Sine: 1kHz; -10dBFs", "Static1"}));
         i.list = {FrameOp(), Op("Start Stream", {"A0 - Mic", "1 - Activate", "0 - Deactivate"}), FrameOp(),
                   Op("Stop Stream", {"A0 - Mic"}), FrameOp()};
         // Covers the stream's name and the two values behind it.
         i.list[1].ParameterCount = 3;
       },
       {"START 0", "F48x2*1 P", "STOP 0", "F48x2*1 P", "F48x2*1 P"}},
      {"comments, gear, PDM and errors",
       [](test::XmlInputs& i) {
         // The one frame is all that may be played. The comment's text opens like a loop tag, and
         // a LOOP token here would mean it was read as one.
         i.list = {Op("Comment", {"<loop here"}), FrameOp(), Op("Set Clock Gear", {"2"}),
                   Op("PDM Enable", {"0 - Disabled"}), Op("Data Line Error", {"1", "4", "0x5"})};
       },
       {"F48x2*1 P"}},
      {"devices and settings",
       [](test::XmlInputs& i) {
         // Quotes and tag characters in the definition lines must neither raise an error line nor
         // add anything to the single ping.
         i.devices = {test::RichDevice()};
         i.settings.strScriptDefArray = {"say \"hi\"", "<loop> & more"};
         i.settings.iPDMSetup = 6;
         i.settings.iPCMClockMode = 1;
         i.settings.iPCMFreq = 3072000;
         i.settings.flgPxMOTrack = 1;
         i.settings.flgEnableVCD = 1;
         i.settings.fileUserMsg = std::filesystem::path("/m/user.msg");
         i.list = {FrameOp()};
       },
       {"F48x2*1 P"}},
  };
  for (const Case& c : cases) {
    // Fresh inputs for each family keep the settings of one case out of the next.
    test::XmlInputs in;
    c.apply(in);
    const auto compiled = Generate(in);
    EXPECT_EQ(compiled.errors, 0) << c.family << "\n" << compiled.errorLog;
    EXPECT_EQ(Played(compiled), c.played) << c.family;
  }
}

TEST_F(TrafficCompile, CopiedTextsAreReadAsPlainText) {
  test::XmlInputs in;
  in.settings.strScriptDefArray = {"say \"hi\" <loop"};
  in.settings.strCreator = "A \"quoted\" creator";
  in.list = {Op("Comment", {"<loop \"x\""}), FrameOp()};
  const auto c = Generate(in);
  EXPECT_EQ(c.errors, 0) << c.errorLog;
  EXPECT_EQ(loops_.count, 0);
  // Checked in the records as well as in the loop table, since either could pick up a loop from
  // the copied texts.
  EXPECT_EQ(c.Count(nelvo::kScriptLoopStart), 0u);
  ASSERT_NE(c.First(nelvo::kScriptDescription), nullptr);
  std::vector<std::string> descriptions;
  // There can be several description records, so the text is looked for among them all and not
  // expected in the first.
  for (const auto& r : c.records)
    if (r.kind == nelvo::kScriptDescription) descriptions.push_back(Text(r));
  EXPECT_NE(std::find(descriptions.begin(), descriptions.end(), "say \"hi\" <loop"), descriptions.end());
  EXPECT_EQ(Text(*c.First(nelvo::kScriptComment)), "<loop \"x\"");
  EXPECT_EQ(Text(*c.First(nelvo::kScriptCreator)), "A \"quoted\" creator");
}

// Why a register name holding a tag is refused: raw, the analyzer reads it as
// a loop of its own and the loop table changes.
TEST_F(TrafficCompile, ARawTagInARegisterNameChangesTheLoopTable) {
  test::XmlInputs in;
  in.devices = {test::RichDevice()};
  // The Loop End has no Loop Begin, and GenerateXML writes it all the same. The loop tag put into
  // the register name further down is then the only loop start in the document.
  in.list = {FrameOp(), PingOp(), Op("Loop End")};
  const auto path = base_.path() / "tmp" / "default.xml";
  std::filesystem::create_directories(path.parent_path());
  XmlLines lines;
  ASSERT_EQ(GenerateXML(in.Source(), lines, path), 0);
  const auto plain = CompilePath(path);
  EXPECT_EQ(loops_.count, 0);

  const std::string name = "<loop Repeat=\"2\"";
  in.devices[0].Registers[0].Name = name;
  std::string why;
  // Without a path nothing is written, so the file still holds the document with the plain name,
  // which the replacement below starts from.
  EXPECT_EQ(GenerateXML(in.Source(), lines, std::nullopt, &why), 1);
  EXPECT_NE(why.find(name), std::string::npos) << why;
  // Written raw all the same, the analyzer plays a loop nobody wrote.
  std::string raw = platform::ReadFile(path).value_or("");
  // The replacement needs this exact text in the written file; the assertion stops the test before
  // replace() would throw on a position that was not found.
  const std::string line = "Name=\"Gain\"";
  ASSERT_NE(raw.find(line), std::string::npos);
  raw.replace(raw.find(line), line.size(), "Name=\"" + name + "\"");
  const auto tainted = Compile(raw, "tmp/default.xml");
  EXPECT_EQ(loops_.count, 1);
  EXPECT_EQ(tainted.Count(nelvo::kScriptLoopStart), 1u);
}

// The writer plugged into a generation run: block expansion, flattening and
// analysis on a snapshot, then the document the analyzer compiles.
TEST_F(TrafficCompile, AGenerationRunWritesWhatTheAnalyzerPlays) {
  test::XmlInputs in;
  GenerationSnapshot snapshot;
  snapshot.script = {FrameOp("2"),   WriteOp("0x0046", "0x0012"), Op("Loop Begin", {"3"}), FrameOp(), ReadOp(),
                     Op("Loop End"), Op("RESET", {"2048"})};
  // The run takes its inputs from the snapshot alone, so contents, streams and settings are filled
  // in beside the script.
  snapshot.contents = in.contents;
  snapshot.streams = in.streams;
  snapshot.xml = in.settings;
  const auto file = platform::Folder("tmp") / "default.xml";
  std::filesystem::create_directories(file.parent_path());
  GenerationOutput output;
  // Starts below the first index, so that an untouched counter can be told from one that reached
  // entry 0. Entries count from 0: a list of seven ends at 6.
  std::atomic<int64_t> progress{-1};
  ASSERT_EQ(RunGeneration(snapshot, GenerationPath::kFinalize, TrafficXmlWriter(file, &progress), output), 0)
      << output.failure;
  EXPECT_EQ(progress.load(), static_cast<int64_t>(output.scriptList.size()) - 1);
  // The header comment is 42 characters, and with its CR and LF 44.
  EXPECT_EQ(platform::ReadFile(file).value_or("").substr(0, 44), "<!-- Script generated by Plomar 1.2.36 -->\r\n");
  const auto c = CompilePath(file);
  EXPECT_EQ(c.errors, 0) << c.errorLog;
  EXPECT_EQ(Played(c), (Tokens{"F48x2*2 W15:0046=12", "LOOP 3", "F48x2*1 R1:0046=00", "END", "RESET"}));

  // A stream start without a stream stops the run at the operations.
  snapshot.script.push_back(Op("Start Stream", {"None"}));
  // A new output, so that the failure text read below can only come from this run.
  output = GenerationOutput();
  EXPECT_EQ(RunGeneration(snapshot, GenerationPath::kFinalize, TrafficXmlWriter(std::nullopt), output), 6);
  EXPECT_NE(output.failure.find("names no stream"), std::string::npos) << output.failure;
}

// Loop scripts judged by the script checker, then generated and compiled by
// the analyzer: every script the checker passes compiles without an error
// line; the structures it refuses are those the analyzer fails on.
TEST_F(TrafficCompile, LoopScriptsTheCheckerPassesCompileWithoutErrors) {
  // One complete loop around a frame and its write, the smallest body the cases share.
  auto loop = [](const std::string& count) {
    return std::vector<MsgEvent>{Op("Loop Begin", {count}), FrameOp("15"), WriteOp(), Op("Loop End")};
  };
  // Puts n loops one behind the other, not nested, with the counts 1 to n. This finds the limit on
  // the number of loops: 31 pass and 32 are refused.
  auto loops = [&](int n) {
    std::vector<MsgEvent> s;
    for (int k = 0; k < n; ++k) {
      const auto one = loop(std::to_string(k + 1));
      s.insert(s.end(), one.begin(), one.end());
    }
    return s;
  };
  // A refused script need not fail in the analyzer. With both flags false, it may be turned down
  // by the generation, or compile without an error line; count 0 is such a case. The largest count
  // that passes is 2147483647, the greatest signed 32-bit value, and one more is refused.
  struct Case {
    const char* what;
    std::vector<MsgEvent> script;
    bool passes;
    bool analyzerFails;  // when written anyway, the analyzer logs an ERROR line
  };
  const Case cases[] = {
      {"count 3", loop("3"), true, false},
      {"Infinite", loop("Infinite"), true, false},
      {"-1", loop("-1"), true, false},
      {"largest count", loop("2147483647"), true, false},
      {"31 loops", loops(31), true, false},
      {"32 loops", loops(32), false, true},
      {"count 0", loop("0"), false, false},
      {"count past the limit", loop("2147483648"), false, false},
      {"Loop End alone", {FrameOp("15"), WriteOp(), Op("Loop End")}, false, true},
      {"Loop Begin left open", {Op("Loop Begin", {"2"}), FrameOp("15"), WriteOp()}, false, false},
      {"nested",
       {Op("Loop Begin", {"2"}), Op("Loop Begin", {"2"}), FrameOp("15"), WriteOp(), Op("Loop End"), Op("Loop End")},
       false, true},
  };
  test::XmlInputs in;
  const auto file = platform::Folder("tmp") / "default.xml";
  std::filesystem::create_directories(file.parent_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The checker gets a copy, so the generation below starts from the script as the table gives
    // it.
    std::vector<MsgEvent> events = c.script;
    test::RecordingRows rows;
    // One row for each event, as the checker is given the rows and the events side by side.
    for (size_t i = 0; i < events.size(); ++i) rows.AddFolderRow(std::to_string(i));
    const checker::CheckResult checked = checker::ScriptChecker(rows, events, checker::CheckerSettings{}).Run();
    bool errors = false;
    // Only a text with "Error:" refuses a script; other remarks of the checker let it pass.
    for (const std::string& text : checked.strEventError) errors = errors || text.find("Error:") != std::string::npos;
    EXPECT_EQ(!errors, c.passes);

    GenerationSnapshot snapshot;
    snapshot.script = c.script;
    snapshot.contents = in.contents;
    snapshot.streams = in.streams;
    snapshot.xml = in.settings;
    GenerationOutput output;
    // Removes the document of the case before, which could otherwise be compiled in place of this
    // one. A file that is not there is no error for remove().
    std::filesystem::remove(file);
    const int generated = RunGeneration(snapshot, GenerationPath::kFinalize, TrafficXmlWriter(file), output);
    if (c.passes) {
      ASSERT_EQ(generated, 0) << output.failure;
    }
    // Reached with a failure only by scripts the checker refused, since the assertion above has
    // already ended the test for the others.
    if (generated != 0) continue;  // refused by name before the analyzer
    const auto compiled = CompilePath(file);
    if (c.passes || !c.analyzerFails) {
      EXPECT_EQ(compiled.errors, 0) << compiled.errorLog;
    } else {
      EXPECT_GT(compiled.errors, 0);
    }
  }
}

}  // namespace

namespace {

// The hand-over as the analyzer serves it: its own command-file server takes
// the line on a tick, the compile runs, the status goes back; the generator
// file beside the XML holds the frames and the loop entry.
TEST_F(TrafficCompile, HandedOverWithTheClientTheAnalyzerCompilesIt) {
  test::XmlInputs in;
  in.list = {
      FrameOp("4"), WriteOp("0x0060", "0x1B"), Op("Loop Begin", {"3"}), FrameOp(), PingOp(), Op("Loop End"), FrameOp(),
      ReadOp()};
  const auto xml = platform::Folder("tmp") / "default.xml";
  std::filesystem::create_directories(xml.parent_path());
  XmlLines lines;
  ASSERT_EQ(GenerateXML(in.Source(), lines, xml), 0);

  std::vector<std::string> served;
  AnalyzerPolling polling;
  polling.periodMs = 0;
  // Plays the analyzer's side inside the client's own wait: each call is one tick, so the test
  // needs no second thread and, with a period of 0, no real waiting.
  polling.afterSleep = [&] {
    std::string line;
    // No line waiting yet: this tick does nothing and a later one looks again.
    if (nelvo::CommandFileTake(line) != 0) return;
    served.push_back(line);
    // "LoadXML,020,<path>": the path after the second comma.
    const std::string path = line.substr(line.find(',', line.find(',') + 1) + 1);
    nelvo::ImportXml x(&host_);
    x.SetXmlPath(platform::NativePath(path).string());
    int out = -1;
    x.Compile(out);
    std::string errors;
    // The status rests on the logged errors and not on `out`: 0 for none and -1 otherwise. It is
    // the answer the client waits for, and the 0 expected from LoadXmlInAnalyzer stands for it.
    nelvo::CommandStatusWrite(x.GetErrors(errors) == 0 ? 0 : -1);
  };
  EXPECT_EQ(LoadXmlInAnalyzer(xml, polling), 0);
  // Comparing the whole list also proves that the line was taken exactly once.
  ASSERT_EQ(served, std::vector<std::string>{"LoadXML,020," + xml.string()});
  // Neither hand-over file may be left behind once the client has returned.
  EXPECT_FALSE(platform::Exists(AnalyzerStatusFile()));
  EXPECT_FALSE(platform::Exists(AnalyzerBusyFile()));

  nelvo::GeneratorFileContents tg;
  ASSERT_TRUE(nelvo::ReadGeneratorFile(xml.parent_path() / "default.tg", tg));
  ASSERT_EQ(tg.header.loops.count, 1);
  EXPECT_EQ(tg.header.loops.entries[0].Loops, 3u);
  const auto records =
      nelvo::test::ParseScript(platform::ReadFile(platform::Folder("tmp") / "script.sws").value_or(""),
                               platform::ReadFile(platform::Folder("tmp") / "script.idx").value_or(""));
  nelvo::test::Compiled c;
  c.records = records;
  // The loop's body is listed once between LOOP 3 and END, however often it plays; the image size
  // below counts its frame once too.
  EXPECT_EQ(Played(c), (Tokens{"F48x2*4 W15:0060=1B", "LOOP 3", "F48x2*1 P", "END", "F48x2*1 R1:0046=00"}));
  // Frames of 48 x 2 at gear 1 take 48 image bytes each: 4 + 1 + 1.
  EXPECT_GE(tg.imageBytes, 6u * 48u);
}

}  // namespace
