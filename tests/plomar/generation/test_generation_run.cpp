// A generation run: its snapshot, the steps each path runs, and what it
// copies back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "generation_fixture.h"
#include "plomar/generation/generation_run.h"
#include "plomar/script/script_store.h"

namespace plomar::test {
namespace {

using generation::GenerationOutput;
using generation::GenerationPath;
using generation::GenerationSnapshot;
using generation::RunGeneration;
using generation::TakeSnapshot;

class Run : public GenerationTest {
 protected:
  void SetUp() override {
    GenerationTest::SetUp();
    Messages::EventList = {SSP("1"), FS(), Ping(), FS(), Ping(), SSP("0"), W(), W(), W()};
    Messages::ChannelContent.resize(2);
    Messages::ChannelContent[1].Name = "Set TG Stream";
  }
  static int Count(const std::vector<std::string>& tokens, const std::string& t) {
    return static_cast<int>(std::count(tokens.begin(), tokens.end(), t));
  }
};

TEST_F(Run, StepsOfEachPath) {
  struct Case {
    GenerationPath path;
    int64_t insertPing;
    bool box;
    int marked;
    int pings;
  };
  // Two PING frames under period 1, then three WRITE frames that get two
  // inserted PINGs at period 2.
  const Case cases[] = {
      {GenerationPath::kFinalize, 2, false, 2, 4},        {GenerationPath::kFinalize, 0, true, 2, 2},
      {GenerationPath::kRemote, 2, false, 2, 4},          {GenerationPath::kRemote, 1, false, 2, 2},
      {GenerationPath::kFinalizedWindow, 2, false, 2, 2}, {GenerationPath::kFinalizedWindow, 2, true, 2, 4},
      {GenerationPath::kAutomator, 2, true, 0, 2},
  };
  for (const Case& c : cases) {
    settings.iInsertPing = c.insertPing;
    GenerationSnapshot snapshot = TakeSnapshot(settings, c.box);
    GenerationOutput out;
    EXPECT_EQ(RunGeneration(snapshot, c.path, nullptr, out), 0);
    const auto tokens = Tokens(out.scriptList);
    const int marked = Count(tokens, "PING*");
    EXPECT_EQ(marked, c.marked) << static_cast<int>(c.path) << " " << c.insertPing;
    EXPECT_EQ(Count(tokens, "PING") + marked, c.pings) << static_cast<int>(c.path) << " " << c.insertPing;
    EXPECT_EQ(Tokens(Messages::ScriptList), tokens);
    EXPECT_EQ(Messages::ScriptListCount, static_cast<int64_t>(tokens.size()));
  }
}

TEST_F(Run, EditsAfterTheSnapshotStayOut) {
  settings.flgAckAllFrames = 1;
  GenerationSnapshot snapshot = TakeSnapshot(settings, false);
  Messages::EventList.push_back(LogB());
  Messages::EventList[1].ParameterValue[0] = "7";
  GenerationOutput out;
  int calls = 0;
  RunGeneration(
      snapshot, GenerationPath::kFinalize,
      [&](GenerationSnapshot& s, GenerationOutput& o) {
        ++calls;
        // What the writer sees is what was taken at the start.
        EXPECT_EQ(s.script.size(), 9u);
        EXPECT_EQ(s.settings.flgAckAllFrames, 1);
        EXPECT_TRUE(o.dataLog.empty());
        return 0;
      },
      out);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(out.scriptList[1].ParameterValue[0], "1");
  EXPECT_TRUE(Messages::DataLog.empty());
}

TEST_F(Run, TonesAndTheGeneratedFlagGoBackOnSuccessOnly) {
  const auto writer = [](int result) {
    return [result](GenerationSnapshot& s, GenerationOutput& o) {
      s.contents[1].N[2] = 48;
      s.contents[1].M[2] = 1;
      s.contents[1].flgFileIsGenerated = 1;
      // An edit of the live contents while the writer runs.
      Messages::ChannelContent[1].ParameterValue[2] = "PRBS";
      return o.xml.WriteText("<Generate>") ? result : 2;
    };
  };
  for (int result : {3, -1, 0}) {
    GenerationSnapshot snapshot = TakeSnapshot(settings, false);
    GenerationOutput out;
    EXPECT_EQ(RunGeneration(snapshot, GenerationPath::kFinalize, writer(result), out), result);
    const Content& live = Messages::ChannelContent[1];
    EXPECT_EQ(live.N[2], result == 0 ? 48u : 0u) << result;
    EXPECT_EQ(live.M[2], result == 0 ? 1u : 0u) << result;
    EXPECT_EQ(live.flgFileIsGenerated, result == 0 ? 1 : 0) << result;
    EXPECT_EQ(live.ParameterValue[2], "PRBS");  // only the ratios and the flag go back
  }

  // A line the buffer cannot take ends the run with the writer's stage code.
  Messages::ChannelContent[1].flgFileIsGenerated = 0;
  GenerationSnapshot snapshot = TakeSnapshot(settings, false);
  GenerationOutput out;
  out.xml = generation::XmlLines(0);
  EXPECT_EQ(RunGeneration(snapshot, GenerationPath::kFinalize, writer(0), out), 2);
  EXPECT_EQ(Messages::ChannelContent[1].flgFileIsGenerated, 0);
}

}  // namespace
}  // namespace plomar::test
