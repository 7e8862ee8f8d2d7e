// The finalize run's keys in order, the files and lines it leaves, and the
// progress window's log and marks that those keys make.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "generation_fixture.h"
#include "platform/base.h"
#include "platform/files.h"
#include "plomar/generation/analyzer_link.h"
#include "plomar/generation/finalize_progress.h"
#include "plomar/generation/finalize_run.h"
#include "plomar/script/script_store.h"
#include "tests/plomar/generation/bra_fixture.h"
#include "tests/support/temp_base.h"
#include "tests/plomar/generation/taking_analyzer.h"

namespace plomar::test {
namespace {

namespace fs = std::filesystem;
using generation::FinalizeJob;
using generation::FinalizeOutcome;
using generation::FinalizeProgress;
using generation::FinalizeTarget;
using generation::FinalizeValue;
using Keys = std::vector<std::string>;

constexpr char kTransactions[] =
    "<Transactions>\n<BRA CMD=\"Write\" SID=\"3\" START=\"0x1000\" NV=\"1\">\n<ValueList>\n1\n2\n3\n</ValueList>\n"
    "</BRA>\n</Transactions>\n";

class Finalize : public GenerationTest {
 protected:
  void SetUp() override {
    GenerationTest::SetUp();
    fs::create_directories(platform::Folder("tmp"));
    SetUpBraStream();
    Messages::EventList = {FS(), W("0x0010", "0x1B", "1 - Device 1"), FS(), R()};
    // The traffic page's own contents come first.
    Messages::ChannelContent.resize(2);
    Messages::ChannelContent[1].Name = "Set TG Stream";
  }
  void TearDown() override {
    Module1::ResetGlobals();
    GenerationTest::TearDown();
  }

  // A content fed by the transaction file `name` (written unless missing) for `stream`.
  fs::path AddBraContent(const std::string& name, const std::string& stream = "A0 - BRA", bool write = true) {
    const fs::path txn = base.path() / name;
    if (write) std::ofstream(txn, std::ios::binary) << kTransactions;
    test::AddBraContent(txn.string(), stream);
    return txn;
  }

  // What answers as the analyzer in the hand-over's polls.
  std::function<void()> analyzer = plomar::test::TakeHandedOverLine;

  FinalizeOutcome Go(FinalizeTarget target) {
    keys.clear();
    values.clear();
    sleeps.clear();
    FinalizeJob job;
    job.target = target;
    job.snapshot = generation::TakeSnapshot(settings, false);
    job.sleep = [this](int ms) { sleeps.push_back(ms); };
    job.handOver.periodMs = 0;
    job.handOver.handOverPolls = 3;
    job.handOver.afterSleep = analyzer;
    return generation::RunFinalize(job, [this](const std::string& key, const FinalizeValue& value) {
      keys.push_back(key);
      values.push_back(value);
      progress.Handle(key, value, Messages::ScriptListCount);
    });
  }

  static std::string Command() { return platform::ReadFile(generation::AnalyzerCommandFile()).value_or("<none>"); }

  qvo::test::TempBase base;
  Keys keys;
  std::vector<FinalizeValue> values;
  std::vector<int> sleeps;
  FinalizeProgress progress;
};

const Keys kSuccess = {"EventListOK", "XMLScriptOK", "BRATransactionOK", "TaskOver", "CloseFinalize"};

TEST_F(Finalize, EachTargetWritesItsFileAndLine) {
  FinalizeOutcome out = Go(FinalizeTarget::kFinalizeOnly);
  Keys want = kSuccess;
  want.push_back("OpenScriptView");
  EXPECT_EQ(keys, want);
  EXPECT_TRUE(out.completed);
  EXPECT_FALSE(out.output.xml.Lines().empty());
  EXPECT_FALSE(fs::exists(generation::DefaultXmlFile()));
  EXPECT_EQ(Command(), "<none>");
  EXPECT_TRUE(sleeps.empty());

  // An earlier line the analyzer has already taken and finished is replaced.
  Go(FinalizeTarget::kSendToTG);
  EXPECT_EQ(keys, kSuccess);
  EXPECT_TRUE(fs::exists(generation::DefaultXmlFile()));
  EXPECT_EQ(Command(), "LoadXML,020,C:\\Qvo\\ZiravOvor\\tmp\\default.xml");
  EXPECT_EQ(platform::NativePath("C:\\Qvo\\ZiravOvor\\tmp\\default.xml"), generation::DefaultXmlFile());

  platform::Remove(generation::AnalyzerCommandFile());
  Go(FinalizeTarget::kDirectPlay);
  EXPECT_EQ(keys, kSuccess);
  EXPECT_EQ(platform::ReadFile(generation::DirectHexFile()).value_or(""),
            "310010000D80\r\n200000000000\r\n");
  EXPECT_EQ(Command(), "Inject,038,C:\\Qvo\\ZiravOvor\\tmp\\DirectHEX.txt");
  EXPECT_EQ(progress.log, "\n" + std::string(generation::kFinalizeCongratulations) + "\n" +
                              generation::kFinalizeCongratulations + "\n" + generation::kFinalizeCongratulations);
  EXPECT_TRUE(progress.eventListMark && progress.xmlMark && progress.braMark);
  EXPECT_FALSE(progress.bar_visible);
}

TEST_F(Finalize, OneBraTransactionIsLoggedWrittenAndThenReused) {
  const fs::path txn = AddBraContent("T.XML");
  Go(FinalizeTarget::kSendToTG);
  const std::string bra = (base.path() / "T-A0.bra").string();
  EXPECT_EQ(keys, (Keys{"EventListOK", "XMLScriptOK", "BRA_NewTransaction", "BRA_XMLParsing", "BRA_BlockGeneration",
                        "BRA_FileGeneration", "BRATransactionOK", "TaskOver", "CloseFinalize"}));
  EXPECT_EQ(progress.log, "Processing BRA transaction 1\n- Parsing XML file " + txn.string() +
                              "\n- Generating BRA blocks\n- Generating BRA file " + bra +
                              "\n\nGeneration finished.  Congratulations.");
  EXPECT_EQ(sleeps, std::vector<int>{2000});
  EXPECT_TRUE(fs::exists(bra));
  EXPECT_EQ(Messages::ChannelContent.back().flgFileIsGenerated, 1);

  // Written before and still current: read and built again, not written.
  platform::Remove(generation::AnalyzerCommandFile());
  Go(FinalizeTarget::kSendToTG);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "BRA_FileGeneration"), 0);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "BRA_BlockGeneration"), 1);
  // Missing, or older than its transactions: written again.
  for (int round = 0; round < 2; ++round) {
    if (round == 0) fs::remove(bra);
    if (round == 1) fs::last_write_time(txn, fs::last_write_time(bra) + std::chrono::seconds(5));
    platform::Remove(generation::AnalyzerCommandFile());
    Go(FinalizeTarget::kSendToTG);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "BRA_FileGeneration"), 1) << round;
    EXPECT_TRUE(fs::exists(bra)) << round;
  }
}

TEST_F(Finalize, FailingContentsAreAllLoggedAndTheRunStopsAtTheGate) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    Keys bra;
    std::string log;
  };
  const Case cases[] = {
      {"missing transaction file, then a good one",
       [this] {
         AddBraContent("gone.xml", "A0 - BRA", false);
         AddBraContent("good.xml");
       },
       {"BRA_NewTransaction", "BRA_XMLParsing", "BRA_XMLParsingError", "BRA_NewTransaction", "BRA_XMLParsing",
        "BRA_BlockGeneration", "BRA_FileGeneration"},
       "  Error --> File not found\nProcessing BRA transaction 2\n"},
      {"set letter E", [this] { AddBraContent("e.xml", "E0 - BRA"); },
       {"BRA_NewTransaction", "BRA_XMLParsing", "BRA_BlockGeneration", "BRA_StreamError"},
       "  Error --> Stream does not exist\n"},
      {"lower-case set letter", [this] { AddBraContent("l.xml", "a0 - BRA"); },
       {"BRA_NewTransaction", "BRA_XMLParsing", "BRA_BlockGeneration", "BRA_StreamError"},
       "  Error --> Stream does not exist\n"},
      {"a .bra that cannot be written, then a good one",
       [this] {
         AddBraContent("w.xml");
         fs::create_directories(base.path() / "w-A0.bra");  // a folder where the file goes
         AddBraContent("good.xml");
       },
       {"BRA_NewTransaction", "BRA_XMLParsing", "BRA_BlockGeneration", "BRA_FileGeneration",
        "BRA_FileGenerationError", "BRA_NewTransaction", "BRA_XMLParsing", "BRA_BlockGeneration",
        "BRA_FileGeneration"},
       "  Error --> File generation error\nProcessing BRA transaction 2\n"},
      // A root element opens a packet no line closes; a write short of its
      // NB values would send zeros. Both are counted, not sent.
      {"a root element and a short write",
       [this] {
         const fs::path txn = base.path() / "root.xml";
         std::ofstream(txn, std::ios::binary)
             << "<BRATransactions>\n<BRA CMD=\"Write\" SID=\"3\" NB=\"3\">\n<ValueList>\n1\n</ValueList>\n</BRA>\n"
                "<BRA CMD=\"Write\" SID=\"3\" NB=\"1\">\n<ValueList>\n1\n</ValueList>\n</BRA>\n</BRATransactions>\n";
         test::AddBraContent(txn.string());
       },
       {"BRA_NewTransaction", "BRA_XMLParsing", "BRA_BlockGeneration", "RunError"},
       "  Error --> 2 packet(s) cannot be carried by stream A0 - BRA\n"},
  };
  for (const Case& c : cases) {
    Messages::ChannelContent.resize(2);
    progress = {};
    c.arrange();
    const FinalizeOutcome out = Go(FinalizeTarget::kSendToTG);
    // (The traffic XML refuses a content naming no stream as well.)
    const auto first = std::find(keys.begin(), keys.end(), "BRA_NewTransaction");
    EXPECT_EQ(Keys(first, keys.end()), c.bra) << c.what;
    EXPECT_FALSE(out.completed) << c.what;
    EXPECT_EQ(Command(), "<none>") << c.what;
    EXPECT_NE(progress.log.find(c.log), std::string::npos) << c.what << ": " << progress.log;
    EXPECT_EQ(progress.log.find("Congratulations"), std::string::npos) << c.what;
    EXPECT_FALSE(progress.braMark) << c.what;
  }
  EXPECT_EQ(Messages::ChannelContent[2].flgFileIsGenerated, 0);
  EXPECT_EQ(Messages::ChannelContent[3].flgFileIsGenerated, 1);
}

TEST_F(Finalize, AnOpenBlockEndsTheRunWithALogLine) {
  const MsgEvent begin = Make(Messages::F_BlockBegin);
  Messages::EventList.pop_back();
  Messages::EventList.insert(Messages::EventList.begin() + 1, begin);
  Go(FinalizeTarget::kDirectPlay);
  EXPECT_EQ(keys, Keys{generation::kRunErrorKey});
  EXPECT_EQ(progress.log, "  Error --> Block Begin at operation 1 has no Block End\n");
  EXPECT_FALSE(progress.eventListMark);
  EXPECT_FALSE(fs::exists(generation::DirectHexFile()));
  EXPECT_EQ(Command(), "<none>");
}

TEST_F(Finalize, AnAnalyzerThatKeepsItsCommandGetsNoLine) {
  analyzer = nullptr;
  platform::AtomicWrite(generation::AnalyzerCommandFile(), "Other,007");
  const FinalizeOutcome out = Go(FinalizeTarget::kSendToTG);
  EXPECT_EQ(out.handOver, generation::kLinkBusy);
  EXPECT_EQ(keys, (Keys{"EventListOK", "XMLScriptOK", "BRATransactionOK", generation::kRunErrorKey}));
  EXPECT_EQ(Command(), "Other,007");
  EXPECT_NE(progress.log.find("nothing was sent"), std::string::npos);
}

// No analyzer takes the line: the run says so and does not end as handed
// over; the line stays for an analyzer that takes it later.
TEST_F(Finalize, ALineNobodyTakesIsSaidAndLeftInPlace) {
  analyzer = nullptr;
  const FinalizeOutcome out = Go(FinalizeTarget::kDirectPlay);
  EXPECT_EQ(out.handOver, generation::kLinkNoAnswer);
  EXPECT_FALSE(out.completed);
  EXPECT_EQ(keys, (Keys{"EventListOK", "XMLScriptOK", "BRATransactionOK", generation::kRunErrorKey}));
  EXPECT_EQ(Command(), "Inject,038,C:\\Qvo\\ZiravOvor\\tmp\\DirectHEX.txt");
  EXPECT_NE(progress.log.find(generation::kAnalyzerNotTakenLine), std::string::npos) << progress.log;
}

TEST(FinalizeProgressBar, FollowsTheWriterAndStopsWithTheTask) {
  FinalizeProgress p;
  p.Handle("EventListOK", int64_t{0}, 500);
  EXPECT_TRUE(p.bar_visible && p.timer_on);
  EXPECT_EQ(p.bar_maximum, 500);
  p.Tick(120);
  EXPECT_EQ(p.bar_value, 120);
  // A failed generation sends no "XMLScriptOK": the end of the task stops
  // the timer instead, and the bar stays where it was.
  p.TaskFinished();
  p.Tick(300);
  EXPECT_FALSE(p.timer_on);
  EXPECT_EQ(p.bar_value, 120);
  EXPECT_EQ(p.Handle("CloseFinalize", int64_t{0}, 0), FinalizeProgress::Action::kCloseWindow);
  EXPECT_EQ(p.Handle("OpenScriptView", int64_t{0}, 0), FinalizeProgress::Action::kOpenScriptView);
}

}  // namespace
}  // namespace plomar::test
