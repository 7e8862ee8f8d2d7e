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

// Loads the live store with nine operations and two contents. The tests take a snapshot of it, run
// that, and compare the output object, the global lists and the live contents.
class Run : public GenerationTest {
 protected:
  void SetUp() override {
    GenerationTest::SetUp();
    Messages::EventList = {SSP("1"), FS(), Ping(), FS(), Ping(), SSP("0"), W(), W(), W()};
    Messages::ChannelContent.resize(2);
    Messages::ChannelContent[1].Name = "Set TG Stream";
  }
  // Counts whole tokens, so "PING" does not include "PING*"; callers add the two for a total.
  static int Count(const std::vector<std::string>& tokens, const std::string& t) {
    return static_cast<int>(std::count(tokens.begin(), tokens.end(), t));
  }
};

// In these rows finalize and remote insert at period 2 with the box off, and a period of 0 or 1
// inserts nothing. The finalized window inserts only with the box set, and the automator path
// neither marks nor inserts. Four PINGs with two marked are the script's own two plus two
// inserted.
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
    // The settings travel inside the snapshot, so iInsertPing has to be set before it is taken.
    GenerationSnapshot snapshot = TakeSnapshot(settings, c.box);
    GenerationOutput out;
    // A run without a writer still goes through its steps, returns 0 and copies its lists to the
    // global store, as the checks below show.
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
  // The counter proves that the writer, and with it the checks inside it, really ran.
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
    // The returned closure keeps its own copy of result. It changes the snapshot's contents, not
    // the live ones, so what the live contents show later was copied back by the run. It answers 2
    // when the buffer refuses the line.
    return [result](GenerationSnapshot& s, GenerationOutput& o) {
      s.contents[1].N[2] = 48;
      s.contents[1].M[2] = 1;
      s.contents[1].flgFileIsGenerated = 1;
      // An edit of the live contents while the writer runs.
      Messages::ChannelContent[1].ParameterValue[2] = "PRBS";
      return o.xml.WriteText("<Generate>") ? result : 2;
    };
  };
  // Success comes last because it leaves its values in the live contents: a failing result after
  // it would find 48 and 1 where zeros are expected. Positive and negative codes both count as
  // failure.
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
  // A buffer made with 0 refuses the line, so the writer answers 2 although it was built to return
  // 0.
  out.xml = generation::XmlLines(0);
  EXPECT_EQ(RunGeneration(snapshot, GenerationPath::kFinalize, writer(0), out), 2);
  EXPECT_EQ(Messages::ChannelContent[1].flgFileIsGenerated, 0);
}

TEST_F(Run, BlocksAreExpandedWithTheScriptVariables) {
  MsgEvent begin = Make(Messages::F_BlockBegin);
  // Two data rows make two copies of the block's body, so the expanded list holds three
  // operations: the write ahead of the block and two page macros.
  begin.strBlockData = {"PG=0x0102", "PG=0x0304"};
  MsgEvent page = Make(Messages::F_SetPageAddress);
  page.ParameterValue[0] = "DEV";
  page.ParameterValue[1] = "PG";
  MsgEvent write = W("0x0010", "VAL", "DEV");
  Messages::EventList = {write, begin, page, Make(Messages::F_BlockEnd)};
  GenerationSnapshot snapshot = TakeSnapshot(settings, false, "DEV=1, VAL=0x5A");
  GenerationOutput out;
  ASSERT_EQ(RunGeneration(snapshot, GenerationPath::kFinalize, nullptr, out), 0);
  ASSERT_EQ(out.blockList.size(), 3u);
  // The variables reach the operations outside the block only.
  EXPECT_EQ(out.blockList[0].ParameterValue[0], "1");
  EXPECT_EQ(out.blockList[0].ParameterValue[2], "0x5A");
  EXPECT_EQ(out.blockList[1].ParameterValue[0], "DEV");
  // Each copy of the macro writes its own page, its frames recomputed.
  std::vector<std::string> writes;
  for (const MsgEvent& e : out.scriptList) {
    if (e.Name == "WRITE") writes.push_back(e.ParameterValue[1] + "=" + e.ParameterValue[2]);
  }
  // The page number is split over two registers: 0x0102 gives 0x01 at 0x0048 and 0x02 at 0x0049,
  // while 0x0304 gives 0x03 and 0x04. Two equal pairs would mean the frames were computed once and
  // copied.
  EXPECT_EQ(writes, (std::vector<std::string>{"0x0010=0x5A", "0x0048=0x01", "0x0049=0x02", "0x0048=0x03",
                                              "0x0049=0x04"}));
  EXPECT_EQ(Messages::BlockList.size(), 3u);
  EXPECT_TRUE(out.failure.empty());
}

// Each fault must end the run before the writer is called and before anything reaches the store,
// and the failure text must name the operation so that the user can find it.
TEST_F(Run, ScriptsThatCannotBeFlattenedEndWithTheOperationsStage) {
  // The cases' operations are built through the catalogue, which appends them:
  // each case runs against the script as it was.
  const std::vector<MsgEvent> good = Messages::EventList;
  MsgEvent open = Make(Messages::F_BlockBegin);
  open.strBlockData = {"X=1"};
  struct Case {
    const char* what;
    std::vector<MsgEvent> script;
    std::string failure;
  };
  // Macro numbers below zero or past 64 bits would wrap into other devices
  // and registers.
  const std::vector<MsgEvent> script = Messages::EventList;
  MsgEvent bank = Make(Messages::F_SetFrameShape);
  bank.ParameterValue[1] = "-1";
  MsgEvent device = Make(Messages::F_SetPageAddress);
  // This is 2^64 + 1, which cut to 64 bits would be device 1; the page below is 2^64 and would
  // become 0.
  device.ParameterValue[0] = "18446744073709551617";
  MsgEvent page = Make(Messages::F_SetPageAddress);
  page.ParameterValue[1] = "0x10000000000000000";
  // Puts the list back to what it was before Make appended the macros above. The case table
  // appends more, which the assignment after the table undoes.
  Messages::EventList = script;
  // Operation numbers count from 0. Some limits are missed by exactly one: 4294967296 is 2^32 and
  // 2147483648 is 2^31, each one more than the largest accepted count. With two nested loops the
  // single Loop End closes the inner one, so the outer loop at operation 0 is reported.
  const Case cases[] = {
      {"a bank below zero", {FS(), bank, W()},
       "The SET FRAME SHAPE at operation 1 of the expanded script has Select Bank (BSEL) \"-1\": a number outside "
       "0 to 18446744073709551615 would reach another device or register"},
      {"a device past 64 bits", {FS(), device},
       "The SET PAGE ADDRESS at operation 1 of the expanded script has Device Address (DA) "
       "\"18446744073709551617\": a number outside 0 to 18446744073709551615 would reach another device or register"},
      {"a hexadecimal page past 64 bits", {FS(), page},
       "The SET PAGE ADDRESS at operation 1 of the expanded script has Page Address (Addr) "
       "\"0x10000000000000000\": a number outside 0 to 18446744073709551615 would reach another device or register"},
      {"a Block Begin without its Block End", {W(), open, W()}, "Block Begin at operation 1 has no Block End"},
      {"a Block Begin inside a block",
       {open, W(), open, W(), Make(Messages::F_BlockEnd)},
       "Block Begin at operation 2 opens inside the block of operation 0"},
      {"a Frame Start repeated 10^9 times under an SSP period",
       {SSP("4"), FS("1000000000"), W()},
       "The flattened script would hold more than 1048576 operations: a Frame Start repeats too often under an SSP "
       "period"},
      // Counts the analyzer would wrap, saturate or skip are refused, not played as other numbers.
      {"a repeat past 64 bits",
       {FS("99999999999999999999"), W()},
       "The Frame Start at operation 0 of the expanded script (row 0 of the event list) has Repeat \"99999999999999999999\": the analyzer's "
       "generator plays 0 to 4294967295 repeats"},
      {"a repeat past the generator",
       {W(), FS("4294967296"), W()},
       "The Frame Start at operation 1 of the expanded script (row 1 of the event list) has Repeat \"4294967296\": the analyzer's generator "
       "plays 0 to 4294967295 repeats"},
      {"a negative repeat under an SSP period",
       {SSP("4"), FS("-3"), W()},
       "The Frame Start at operation 1 of the expanded script (row 1 of the event list) has Repeat \"-3\": the analyzer's generator plays 0 to "
       "4294967295 repeats"},
      {"a hexadecimal repeat past 64 bits",
       {FS("0x1FFFFFFFFFFFFFFFF"), W()},
       "The Frame Start at operation 0 of the expanded script (row 0 of the event list) has Repeat \"0x1FFFFFFFFFFFFFFFF\": the analyzer's "
       "generator plays 0 to 4294967295 repeats"},
      {"a loop count of 0",
       {Loop("0"), FS(), W(), LE()},
       "The Loop Begin at operation 0 of the expanded script (row 0 of the event list) has Repeat \"0\": the analyzer plays \"Infinite\", "
       "\"-1\" or 1 to 2147483647 loops"},
      {"a loop count that plays for ever in the analyzer",
       {Loop("2147483648"), FS(), W(), LE()},
       "The Loop Begin at operation 0 of the expanded script (row 0 of the event list) has Repeat \"2147483648\": the analyzer plays "
       "\"Infinite\", \"-1\" or 1 to 2147483647 loops"},
      {"a Loop Begin never closed", {FS(), Loop("2"), FS(), W()},
       "The Loop Begin at operation 1 of the expanded script has no Loop End"},
      {"the outer of two Loop Begins never closed", {Loop("2"), FS(), Loop("3"), W(), LE()},
       "The Loop Begin at operation 0 of the expanded script has no Loop End"},
      {"a loop count of -2", {Loop("-2"), LE()},
       "The Loop Begin at operation 0 of the expanded script (row 0 of the event list) has Repeat \"-2\": the analyzer plays \"Infinite\", "
       "\"-1\" or 1 to 2147483647 loops"},
  };
  Messages::EventList = good;
  for (const Case& c : cases) {
    const std::vector<MsgEvent> before = Messages::EventList;
    // Each case starts with a good run, because the store has to hold a known list before it can
    // be shown that the refused run leaves it alone.
    GenerationSnapshot kept = TakeSnapshot(settings, false);
    GenerationOutput first;
    ASSERT_EQ(RunGeneration(kept, GenerationPath::kFinalize, nullptr, first), 0);
    const auto flat = Tokens(Messages::ScriptList);

    // The faulty script is live just long enough for the snapshot to copy it. The good one is back
    // before the run, so the next case starts from the same state.
    Messages::EventList = c.script;
    GenerationSnapshot snapshot = TakeSnapshot(settings, false);
    Messages::EventList = before;
    GenerationOutput out;
    int calls = 0;
    const auto writer = [&](GenerationSnapshot& s, GenerationOutput&) {
      ++calls;
      // This would show in the live contents if the writer were called and its changes copied
      // back.
      s.contents[1].flgFileIsGenerated = 1;
      return 0;
    };
    EXPECT_EQ(RunGeneration(snapshot, GenerationPath::kFinalize, writer, out), generation::kStageOperations)
        << c.what;
    EXPECT_EQ(out.failure, c.failure) << c.what;
    EXPECT_EQ(calls, 0) << c.what;
    // What the last good run left stays, and nothing goes back.
    EXPECT_EQ(Tokens(Messages::ScriptList), flat) << c.what;
    EXPECT_EQ(Messages::ScriptListCount, static_cast<int64_t>(flat.size())) << c.what;
    EXPECT_EQ(Messages::ChannelContent[1].flgFileIsGenerated, 0) << c.what;
  }
}

// Loop counts go out as written, "Infinite" and "-1" too; the largest repeat
// the generator holds is written in full.
TEST_F(Run, CountsAreWrittenAsTyped) {
  Messages::EventList = {Loop("Infinite"), FS("4294967295"), W(), LE(), Loop("-1"), FS("0"), W(), LE(),
                         Loop("2147483647"), FS(), W(), LE()};
  GenerationSnapshot snapshot = TakeSnapshot(settings, false);
  GenerationOutput out;
  ASSERT_EQ(RunGeneration(snapshot, GenerationPath::kFinalize, generation::TrafficXmlWriter(std::nullopt), out), 0)
      << out.failure;
  std::vector<std::string> loops, repeats;
  for (const std::string& line : out.xml.Lines()) {
    if (line.rfind("<Loop ", 0) == 0) loops.push_back(line);
    // The prefix "<Swframe Repeat=" is 16 characters long, so a search from 16 skips the blank
    // inside it and cuts at the blank behind the value. The frame's other attributes stay out of
    // the comparison.
    if (line.rfind("<Swframe Repeat=", 0) == 0) repeats.push_back(line.substr(0, line.find(' ', 16)));
  }
  EXPECT_EQ(loops, (std::vector<std::string>{"<Loop Repeat=\"Infinite\" >", "<Loop Repeat=\"-1\" >",
                                             "<Loop Repeat=\"2147483647\" >"}));
  // The repeat "0" of the second loop goes out as 1, in contrast to the loop counts, which keep
  // their text.
  EXPECT_EQ(repeats, (std::vector<std::string>{"<Swframe Repeat=\"4294967295\"", "<Swframe Repeat=\"1\"",
                                               "<Swframe Repeat=\"1\""}));
}

}  // namespace
}  // namespace plomar::test
