// The finalized script window's sends as the analyzer takes them: its own
// command executor on the simulated unit takes the line and compiles the
// default.xml it names. The button sends the XML the window was opened on,
// the menu item the script as it is now; a generation that failed leaves the
// analyzer nothing to take.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base.h"
#include "platform/files.h"
#include "plomar/generation/finalize_run.h"
#include "plomar/generation/generation_run.h"
#include "plomar/generation/script_view_send.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/script_store.h"
#include "tests/plomar/generation/crosscheck/analyzer_executor.h"
#include "tests/plomar/generation/crosscheck/played_frames.h"
#include "tests/plomar/generation/script_view_send_fixture.h"
#include "tests/plomar/generation/traffic_xml_fixture.h"
#include "tests/plomar/script/recording_view.h"

namespace plomar::test {
namespace {

namespace fs = std::filesystem;
using generation::SendResult;

class ScriptViewSendContract : public ScriptOnAnalyzerTest {
 protected:
  void SetUp() override {
    ScriptOnAnalyzerTest::SetUp();
    Messages::EventList = {FrameOp(), WriteOp("0x0010", "0x1B")};
  }

  // The XML the window was opened on: a finalize run's lines.
  std::vector<std::string> Finalized() {
    generation::GenerationSnapshot snapshot = main_.SendSnapshot();
    generation::GenerationOutput output;
    EXPECT_EQ(generation::RunGeneration(snapshot, generation::GenerationPath::kFinalize,
                                        generation::TrafficXmlWriter(std::nullopt), output),
              0)
        << output.failure;
    return output.xml.Lines();
  }

  // The analyzer takes the waiting line, compiles the XML it names and
  // answers 0; what the compiled generator file plays.
  std::vector<std::string> TakeAndPlay() {
    EXPECT_TRUE(TakeAndCompile());
    const fs::path tmp = platform::Folder("tmp");
    nelvo::test::Compiled c;
    c.records = nelvo::test::ParseScript(platform::ReadFile(tmp / "script.sws").value_or(""),
                                         platform::ReadFile(tmp / "script.idx").value_or(""));
    return Played(c);
  }

  static MsgEvent Make(void (*build)()) {
    build();
    MsgEvent e = Messages::EventList.back();
    Messages::EventList.pop_back();
    return e;
  }

  DialogScope ui_;
  FakeScriptViewMain main_;
};

TEST_F(ScriptViewSendContract, TheButtonSendsTheLastXmlEvenAfterAnEdit) {
  const std::vector<std::string> opened = Finalized();
  Messages::EventList.push_back(FrameOp());
  Messages::EventList.push_back(WriteOp("0x0020", "0x2C"));
  ASSERT_EQ(generation::SendXmlButton(main_, opened), SendResult::kSent);
  EXPECT_EQ(TakeAndPlay(), std::vector<std::string>{"F48x2*1 W15:0010=1B"});
  EXPECT_TRUE(Shown(ui_.dialogs).empty());
}

TEST_F(ScriptViewSendContract, TheMenuSendsTheEditedScriptWithPingsOnlyWhenTheBoxIsTicked) {
  const std::vector<std::string> opened = Finalized();
  Messages::EventList = {FrameOp(), WriteOp("0x0010", "0x1B"), FrameOp(),  WriteOp("0x0020", "0x2C"),
                         FrameOp(), WriteOp("0x0030", "0x3D"), FrameOp(), WriteOp("0x0040", "0x4E")};
  // The period stays set; only the box decides.
  main_.settings.iInsertPing = 2;
  for (bool ticked : {false, true}) {
    main_.pingTicked = ticked;
    main_.strXML = opened;
    int closed = 0;
    ASSERT_EQ(generation::SendXmlMenu(main_, [&] { ++closed; }), SendResult::kSent) << ticked;
    EXPECT_EQ(closed, 1);
    EXPECT_NE(main_.strXML, opened);
    const std::vector<std::string> played = TakeAndPlay();
    std::vector<std::string> writes;
    for (const std::string& t : played)
      if (t.find(" W") != std::string::npos) writes.push_back(t.substr(t.find(" W") + 1));
    EXPECT_EQ(writes, (std::vector<std::string>{"W15:0010=1B", "W15:0020=2C", "W15:0030=3D", "W15:0040=4E"}))
        << ticked;
    const auto pings = std::count_if(played.begin(), played.end(),
                                     [](const std::string& t) { return t.find(" P") != std::string::npos; });
    if (ticked) {
      EXPECT_GT(pings, 0) << testing::PrintToString(played);
    } else {
      EXPECT_EQ(pings, 0) << testing::PrintToString(played);
    }
  }
  EXPECT_TRUE(Shown(ui_.dialogs).empty());
}

TEST_F(ScriptViewSendContract, AFailedGenerationLeavesTheAnalyzerNothingToTake) {
  MsgEvent open = Make(Messages::F_BlockBegin);
  open.strBlockData = {"X=1"};
  const struct {
    const char* what;
    std::vector<MsgEvent> script;
    std::string message;
  } cases[] = {
      {"an unclosed Block Begin",
       {FrameOp(), open, WriteOp()},
       "The script could not be generated: Block Begin at operation 1 has no Block End. Nothing was sent to the "
       "traffic generator."},
      {"a stage of the XML",
       {FrameOp(), Op("Start Stream", {"None"})},
       "The XML generation failed at stage 6: The Start Stream operation names no stream (\"None\"). Nothing was "
       "sent to the traffic generator."},
  };
  for (const auto& c : cases) {
    Messages::EventList = c.script;
    int closed = 0;
    EXPECT_EQ(generation::SendXmlMenu(main_, [&] { ++closed; }), SendResult::kGenerationFailed) << c.what;
    EXPECT_EQ(closed, 1) << c.what;
    // The analyzer's tick finds no line: no answer, no traffic file loaded.
    EXPECT_EQ(Take(nullptr), -100) << c.what;
    EXPECT_TRUE(tg_.empty()) << c.what;
    ASSERT_FALSE(Shown(ui_.dialogs).empty()) << c.what;
    EXPECT_EQ(Shown(ui_.dialogs).back(), c.message) << c.what;
  }
}

}  // namespace
}  // namespace plomar::test
