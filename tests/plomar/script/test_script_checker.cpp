// The script checker's walk, its bus model and the checks of raw frames,
// stream placement, SSP periods, bus resets, macros in loops, clock stops,
// PINGs, blocks and loops: scripts built with the catalogue go in, the
// marks, the message lists and the block numbers come out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "checker_fixture.h"

namespace plomar::test {
namespace {

// FS takes pairs of parameter index and value: 10 and 11 force row and column, 8 is the NAK, 7 the
// parity, 6 the dynamic and 4 the static sync. Each case lists its rows, the mark expected for
// each row, the entries as row index with messages, and the settings if they differ from the
// defaults.
TEST_F(ScriptChecker, FrameStartChecks) {
  const std::string row = "Warning: Row control has forced value. ";
  const std::string col = "Warning: Column control has forced value. ";
  const std::string nak = "Warning: The command has a NAK response ";
  const std::string parity = "Error: The parity bit has an erroneous value. ";
  const std::string dyn = "Error: The dynamic sync has an erroneous value. ";
  const std::string stat = "Error: The static sync has an erroneous value. ";
  const std::string insertion = "Warning: Parity error insertion does not work when the PDM/PCM interface is enabled. ";
  // Setups 1 and 4 stand for the PDM and PCM cases. In both an invalid parity is only a warning
  // that the insertion has no effect, while with the default settings it is an error.
  CheckerSettings pdm;
  pdm.iPDMSetup = 1;
  CheckerSettings pcm;
  pcm.iPDMSetup = 4;
  // The messages of a row come in the order of the checks, not of the parameters, with the
  // insertion warning last. One error among them makes the mark "E". A forced flag counts only
  // when it is 1, and a static sync of 0xB1 may also be written as 177; an empty one is an error.
  RunCases({
      {"defaults", {FS()}, {""}, {}},
      {"row, column, NAK in that order", {FS({{8, "1 - Yes"}, {11, "1"}, {10, "1"}})}, {"W"}, {{0, {row, col, nak}}}},
      {"forced flag 2 counts for nothing", {FS({{10, "2"}, {11, "0"}, {8, "2 - Maybe"}})}, {""}, {}},
      {"two warnings and an error, in check order",
       {FS({{6, "Invalid - 1 bit error"}, {10, "1"}, {8, "1 - Yes"}})},
       {"E"},
       {{0, {row, nak, dyn}}}},
      {"parity in GPI mode", {FS({{7, "Invalid"}})}, {"E"}, {{0, {parity}}}},
      {"parity in a PDM mode", {FS({{7, "Invalid"}})}, {"W"}, {{0, {insertion}}}, pdm},
      {"parity in a PCM mode", {FS({{7, "invalid"}})}, {"W"}, {{0, {insertion}}}, pcm},
      {"dynamic sync in every mode", {FS({{6, "Invalid - 2 bit errors"}})}, {"E"}, {{0, {dyn}}}, pdm},
      {"all of them, PDM",
       {FS({{10, "1"}, {11, "1"}, {8, "1"}, {7, "Invalid"}, {6, "Invalid"}, {4, "0xB0"}})},
       {"E"},
       {{0, {row, col, nak, dyn, stat, insertion}}},
       pdm},
      {"all of them, GPI",
       {FS({{10, "1"}, {11, "1"}, {8, "1"}, {7, "Invalid"}, {6, "Invalid"}, {4, "0"}})},
       {"E"},
       {{0, {row, col, nak, parity, dyn, stat}}}},
      {"static sync",
       {FS({{4, "0xB1"}}), FS({{4, "177"}}), FS({{4, "0xB0"}}), FS({{4, ""}}), FS({{4, "0"}})},
       {"", "", "E", "E", "E"},
       {{2, {stat}}, {3, {stat}}, {4, {stat}}}},
  });
}

// The loops stay open here so that the counters can be read as the last row left them.
TEST_F(ScriptChecker, FrameStartRecordsRepeatAndLoopFrames) {
  Build({LB(), Repeat("4"), W()});
  Check();
  EXPECT_EQ(state.iFrameRepeat, 4);
  EXPECT_EQ(state.iLoopFrames, 4);  // the WRITE takes the Frame Start's frame
  EXPECT_EQ(state.flgFrameStartPending, 0);

  // Outside a loop no frames are added, and with no command after it the Frame Start stays
  // pending.
  Build({Repeat("4")});
  Check();
  EXPECT_EQ(state.iFrameRepeat, 4);
  EXPECT_EQ(state.iLoopFrames, 0);
  EXPECT_EQ(state.flgFrameStartPending, 1);

  // An empty repeat count is read as 0.
  Build({Repeat("")});
  Check();
  EXPECT_EQ(state.iFrameRepeat, 0);

  // The four frames of the repeated Frame Start plus one for the second WRITE make 5, and the
  // repeat count falls back to 1 for that second frame.
  Build({LB(), Repeat("4"), W(), W()});  // the second WRITE is a frame of its own
  Check();
  EXPECT_EQ(state.iFrameRepeat, 1);
  EXPECT_EQ(state.iLoopFrames, 5);
}

// A repeat above 1 rules out stream rows until bus commands have followed. In "after Repeat 3 in a
// loop" the stream row breaks two rules and gets both messages in one entry. The loop entry comes
// last, because the length is known only at Loop End: 3 frames are there and 12 are missing to 15.
TEST_F(ScriptChecker, StreamPlacementAndBusReset) {
  // 2048 is the smallest length accepted; an empty text or "x" warns just like a number that is
  // too small.
  const std::string reset =
      "Warning: The bus reset must contain at least 2048 clock cycles to trigger a slave hard reset. ";
  RunCases({
      {"after Repeat 1", {Repeat("1"), Start()}, {"", ""}, {}},
      {"before any frame", {Start(), LogEnd()}, {"", ""}, {}},
      {"after Repeat 3",
       {Repeat("3"), Start(), LogEnd()},
       {"", "E", "E"},
       {{1, {kStreamRepeat}}, {2, {kStreamRepeat}}}},
      {"in a loop", {LB(), Start(), LE()}, {"", "E", ""}, {{1, {kStreamLoop}}}},
      {"after Repeat 3 in a loop",
       {LB(), Repeat("3"), Start(), W(), LE()},
       {"E", "", "E", "", ""},
       {{2, {kStreamRepeat, kStreamLoop}}, {0, {Loop(15, 12, 3)}}}},
      {"after a bus command", {Repeat("3"), W(), W(), Start()}, {"", "", "", ""}, {}},
      {"RESET",
       {Reset("2047"), Reset("2048"), Reset(""), Reset("x"), Reset("4096")},
       {"W", "", "W", "W", ""},
       {{0, {reset}}, {2, {reset}}, {3, {reset}}}},
  });
}

// "Set SSP" against active ports: see test_checker_bus_model.cpp, where real
// rows make the ports active. Here only the name and the period recorded.
TEST_F(ScriptChecker, SetSspNameAndPeriod) {
  // Case doesn't matter in the name, so "set ssp" records 6. The second row no longer bears that
  // name, so its 7 must not replace the 6.
  Build({Ssp("6"), Ssp("7")});
  Messages::EventList[0].Name = "set ssp";
  Messages::EventList[1].Name = "Set Period";
  EXPECT_TRUE(Check().iEventErrorID.empty());
  EXPECT_EQ(state.iSSPPeriod, 6);
}

// Criteria are reported only inside a loop, and once per row however many frames carry them. The
// macro adds 10 frames to its loop, so 5 are missing to 15; the clock stop adds 1, so 14 are
// missing.
TEST_F(ScriptChecker, MacrosInLoopsAndClockStop) {
  // With automatic restart switched on, a clock stop gives no warning.
  CheckerSettings restart;
  restart.flgEnableAutoRestart = 1;
  RunCases({
      {"criteria outside a loop", {Macro(3)}, {""}, {}},
      {"criteria on three frames in a loop, once",
       {LB(), Macro(3), LE()},
       {"E", "E", ""},
       {{1, {kCriteria}}, {0, {Loop(15, 5, 10)}}}},
      {"clock stop outside a loop", {ClockStop()}, {"W"}, {{0, {kPause}}}},
      {"clock stop with restart", {ClockStop()}, {""}, {}, restart},
      {"clock stop in a loop with a criterion",
       {LB(), ClockStop(1), LE()},
       {"E", "E", ""},
       {{1, {kCriteria, kPause}}, {0, {Loop(15, 14, 1)}}}},
  });
  Build({LB(), ClockStop()});
  Check();
  EXPECT_EQ(state.iLoopFrames, 1);  // two frames, one taken back
  // FrameCount and Frames are emptied together so that they agree; a macro without frames then
  // adds nothing to the loop.
  Build({LB(), Macro()});
  Messages::EventList[1].FrameCount = 0;
  Messages::EventList[1].Frames.clear();
  Check();
  EXPECT_EQ(state.iLoopFrames, 0);
}

// The PING check looks backwards for a Frame Start that forces the acknowledgement. It passes over
// comment, SSP, stream and block rows and over a Frame Start that forces nothing, and it ends at a
// WRITE, a macro, a Loop Begin or a RESET. Of two PINGs that would find the same Frame Start only
// the first is marked.
TEST_F(ScriptChecker, BusCommandCriteriaAndPing) {
  // In "stopped by a Loop Begin" the PING and the Repeat 14 add up to 15 frames, so no loop length
  // error mixes with the result.
  RunCases({
      {"READ with criteria outside a loop", {R(2)}, {""}, {}},
      {"READ with criteria in a loop, once",
       {LB(), R(3), LE()},
       {"E", "E", ""},
       {{1, {kCriteria}}, {0, {Loop(15, 14, 1)}}}},
      {"PING right after a forcing Frame Start", {Ack(), Ping()}, {"", "E"}, {{1, {kPingAck}}}},
      {"not forcing", {FS(), Ping()}, {"", ""}, {}},
      {"over comment, SSP, stream and block rows",
       {Ack(), Cmt(), Ssp("0"), Start(), BB(), Ping()},
       {"", "", "", "", "", "E"},
       {{5, {kPingAck}}}},
      {"stopped by a WRITE", {Ack(), W(), Ping()}, {"", "", ""}, {}},
      {"stopped by a macro", {Ack(), ClockStop(), Ping()}, {"", "W", ""}, {{1, {kPause}}}, {}},
      {"stopped by a Loop Begin", {Ack(), LB(), Ping(), Repeat("14"), LE()}, {"", "", "", "", ""}, {}},
      {"stopped by a RESET", {Ack(), Reset("2048"), Ping()}, {"", "", ""}, {}},
      {"passes over a nearer Frame Start", {Ack(), FS(), Ping()}, {"", "", "E"}, {{2, {kPingAck}}}},
      {"PING first", {Ping()}, {""}, {}},
      {"two PINGs share the search", {Ack(), Cmt(), Ping(), Cmt(), Ping()}, {"", "", "E", "", ""}, {{2, {kPingAck}}}},
      {"criteria then the PING error",
       {Ack(), LB(), Ack(), Ping(1), LE()},
       {"", "E", "", "E", ""},
       {{3, {kCriteria, kPingAck}}, {1, {Loop(15, 14, 1)}}}},
  });
}

// For these periods the frame count of a loop must be a multiple of the least common multiple of
// 15 and the SSP period: 10 needs 30, 12 needs 60 and 16 needs 240. A period of 0 counts as 15.
TEST_F(ScriptChecker, LoopLengths) {
  struct Case {
    const char* period;
    int n;
  };
  for (const Case& c : {Case{"0", 15}, Case{"1", 15}, Case{"5", 15}, Case{"2", 30}, Case{"10", 30}, Case{"4", 60},
                        Case{"12", 60}, Case{"8", 120}, Case{"24", 120}, Case{"16", 240}}) {
    SCOPED_TRACE(c.period);
    // 16 frames: a Frame Start with Repeat 16 and the WRITE that takes it.
    Build({Ssp(c.period), LB(), Repeat("16"), W(), LE()});
    std::vector<Entry> entries = Entries(Check());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, 1);
    // The second number is what is missing to the next multiple: for 15, 16 % 15 is 1, so 14
    // frames are to be added to reach 30; for 60 it is 44.
    EXPECT_EQ(entries[0].messages, std::vector<std::string>{Loop(c.n, c.n - 16 % c.n, 16)});
    // The entry and the mark go to the Loop Begin, although the length is checked at the Loop End.
    EXPECT_EQ(Marks(), (std::vector<std::string>{"", "E", "", "", ""}));

    // Parameter 0 is the repeat count. Twice the required length is a multiple too and gives no
    // entry.
    Build({Ssp(c.period), LB(), FS({{0, std::to_string(c.n * 2)}}), W(), LE()});
    EXPECT_TRUE(Check().iEventErrorID.empty());
  }

  // The period in force at the Loop End decides, so 15 frames are too few once SSP 2 follows them
  // inside the loop. A loop without frames fits. Frames of a nested Loop Begin are added to those
  // already counted, 2 + 3 = 5, and the length entry goes to the second one. A Frame Start before
  // the Loop Begin does not bring its repeat along: the WRITE counts 1, not 7.
  RunCases({
      {"Repeat 15 and 30 fit", {LB(), Repeat("15"), W(), Repeat("30"), LE()}, {"", "", "", "", ""}, {}},
      {"SSP 4 and 30 frames", {Ssp("4"), LB(), Repeat("30"), LE()}, {"", "E", "", ""}, {{1, {Loop(60, 30, 30)}}}},
      {"Loop Begin then Loop End", {LB(), LE()}, {"", ""}, {}},
      {"SSP changed inside the loop",
       {LB(), Repeat("15"), Ssp("2"), LE()},
       {"E", "", "", ""},
       {{0, {Loop(30, 15, 15)}}}},
      {"entry after the earlier rows, before the Loop End's own",
       {FS({{8, "1"}}), LB(), Repeat("3"), Start(), LE(), Reset("1")},
       {"W", "E", "", "E", "", "W"},
       {{0, {"Warning: The command has a NAK response "}},
        {3, {kStreamRepeat, kStreamLoop}},
        {1, {Loop(15, 12, 3)}},
        {5, {"Warning: The bus reset must contain at least 2048 clock cycles to trigger a slave hard reset. "}}}},
      {"Loop Begin listed twice",
       {LB(), LB(), Repeat("4"), LE()},
       {"", "E", "", ""},
       {{1, {"Error: Loops can't be nested. "}}, {1, {Loop(15, 11, 4)}}}},
      {"nested Loop Begin counts from the first",
       {LB(), Repeat("2"), LB(), Repeat("3"), LE()},
       {"", "", "E", "", ""},
       {{2, {"Error: Loops can't be nested. "}}, {2, {Loop(15, 10, 5)}}}},
      {"Frame Start before the Loop Begin",
       {Repeat("7"), LB(), W(), LE()},
       {"", "E", "", ""},
       {{1, {Loop(15, 14, 1)}}}},
  });
}

// Loop structures and counts the analyzer would refuse or misplay are errors
// before the run, not a failed compile after it.
TEST_F(ScriptChecker, LoopStructuresTheAnalyzerRefuses) {
  // A missing begin is reported at the Loop End that lacks it, a missing end at the Loop Begin
  // left open.
  const std::string missingBegin = "Error: Missing a Loop Begin. ";
  const std::string missingEnd = "Error: Missing a Loop End. ";
  const std::string badCount = "Error: The loop count has an illegal value. ";
  const std::string tooMany = "Error: A script can't hold more than 31 loops. ";
  // 2147483647 is the largest count of a 32-bit signed integer and still passes; one more is
  // refused. -1 stands for infinite and is the only negative count that passes here. The whole
  // text must be a number, so "5 times" fails.
  RunCases({
      {"Loop End alone", {LE(), LB(), LE()}, {"E", "", ""}, {{0, {missingBegin}}}},
      {"second Loop End", {LB(), LE(), LE()}, {"", "", "E"}, {{2, {missingBegin}}}},
      {"Loop Begin never closed", {LB(), Repeat("15"), W()}, {"E", "", ""}, {{0, {missingEnd}}}},
      {"Infinite and -1 play", {LB("Infinite"), LE(), LB("INFINITE"), LE(), LB("-1"), LE()}, {"", "", "", "", "", ""},
       {}},
      {"largest finite count", {LB("2147483647"), LE()}, {"", ""}, {}},
      {"count 0", {LB("0"), LE()}, {"E", ""}, {{0, {badCount}}}},
      {"count -2", {LB("-2"), LE()}, {"E", ""}, {{0, {badCount}}}},
      {"count past the analyzer", {LB("2147483648"), LE()}, {"E", ""}, {{0, {badCount}}}},
      {"count with a tail", {LB("5 times"), LE()}, {"E", ""}, {{0, {badCount}}}},
      {"empty count", {LB(""), LE()}, {"E", ""}, {{0, {badCount}}}},
      {"a word outside blocks", {LB("CNT"), LE()}, {"E", ""}, {{0, {badCount}}}},
  });

  // Loop k takes rows 2k and 2k + 1, so the 32nd loop ends at row 63, and the entry is expected
  // there.
  std::vector<Op> loops;
  for (int k = 0; k < 32; ++k) {
    loops.push_back(LB());
    loops.push_back(LE());
  }
  Build(loops);
  std::vector<Entry> entries = Entries(Check());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].id, 63);
  EXPECT_EQ(entries[0].messages, std::vector<std::string>{tooMany});
  // 62 rows are 31 loops, the largest number allowed.
  loops.resize(62);
  Build(loops);
  EXPECT_TRUE(Check().iEventErrorID.empty());

  // A loop inside a block plays once per block entry.
  Build({BB(), LB(), LE(), BE()});
  // One loop played for 32 block entries counts as 32 loops, one above the limit.
  Messages::EventList[0].strBlockData.assign(32, "N=1");
  entries = Entries(Check());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].messages, std::vector<std::string>{tooMany});
  // Inside a block, or with script variables, a word may still become a count.
  Build({BB(), LB("CNT"), LE(), BE()});
  EXPECT_TRUE(Check().iEventErrorID.empty());
  // The setting stays on for the rest of the test. It lets words through, but a plain 0 is still
  // refused.
  settings.scriptVariables = true;
  Build({LB("CNT"), LE()});
  EXPECT_TRUE(Check().iEventErrorID.empty());
  Build({LB("0"), LE()});
  Check();
  EXPECT_EQ(Marks(), (std::vector<std::string>{"E", ""}));
}

// "A0" and "D3 - Tone" name a stream; a letter without its number does not, nor does an empty
// text.
TEST_F(ScriptChecker, StreamLeftAtNone) {
  const std::string none = "Error: No stream is selected. ";
  RunCases({
      {"Start and Stop named", {Start(), Stop("A0"), Stop("D3 - Tone")}, {"", "", ""}, {}},
      {"None", {Stop("None"), Stop(""), Stop("A")}, {"E", "E", "E"}, {{0, {none}}, {1, {none}}, {2, {none}}}},
  });
  // A row built from the type alone keeps its default parameters. The mark is looked at before and
  // after the check to show that the check sets it and not the building of the row.
  Build({{Messages::F_StartStream}});
  EXPECT_EQ(Marks(), std::vector<std::string>{""});
  Check();
  EXPECT_EQ(Marks(), std::vector<std::string>{"E"});
}

// Blocks are not stacked: after a nested Block Begin the first Block End closes everything, and
// the second one lacks a begin.
TEST_F(ScriptChecker, BlocksAndBlockNumbers) {
  const std::string nested = "Error: Blocks can't be nested. ";
  const std::string missing = "Error: Missing a Block Begin. ";
  RunCases({
      {"nested blocks and a second Block End",
       {BB(), W(), BB(), W(), BE(), BE()},
       {"", "", "E", "", "", "E"},
       {{2, {nested}}, {5, {missing}}}},
      {"Block End first", {BE()}, {"E"}, {{0, {missing}}}},
      {"a loop across a Block End", {BB(), LB(), Repeat("15"), W(), BE(), LE()}, {"", "", "", "", "", ""}, {}},
  });
  Build({W(), BB(), W(), BB(), W(), BE(), W(), BE(), BB(), Cmt(), BE()});
  // A value that no row may keep shows that the check writes the number of every row, also the 0
  // of rows outside a block.
  for (MsgEvent& e : Messages::EventList) e.InBlock = 99;
  Check();
  std::vector<int64_t> blocks;
  for (const MsgEvent& e : Messages::EventList) blocks.push_back(e.InBlock);
  // Numbers count up with each Block Begin, nested or not, and go to the rows inside; the Begin
  // and End rows themselves get 0. The WRITE after the first Block End is outside again, although
  // two blocks had been opened.
  EXPECT_EQ(blocks, (std::vector<int64_t>{0, 0, 1, 0, 2, 0, 0, 0, 0, 3, 0}));
  EXPECT_EQ(state.iBlockNumber, 3);
}

TEST_F(ScriptChecker, EmptyListAndChildRows) {
  Build({});
  // Building the list may write to the rows, so the counter is set back to count only what the
  // check writes.
  rows.writes = 0;
  const CheckResult none = Check();
  EXPECT_TRUE(none.strEventError.empty());
  EXPECT_TRUE(none.iEventErrorID.empty());
  EXPECT_EQ(rows.writes, 0);

  // An expanded Frame Start: its child rows keep column 1, it is looked at once.
  Build({FS({{8, "1 - Yes"}}), W()});
  // Three child rows now stand between the two events, so the WRITE is at row 4 and row numbers no
  // longer match event indexes.
  rows.Expand(0, 3);
  // Column 1 holds the marks; a check that took child rows for events would overwrite these texts.
  for (int r = 1; r <= 3; ++r) rows.rows[static_cast<size_t>(r)].cells[1] = "child " + std::to_string(r);
  const auto entries = Entries(Check());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].id, 0);
  EXPECT_EQ(Marks(), (std::vector<std::string>{"W", "child 1", "child 2", "child 3", ""}));
}

TEST_F(ScriptChecker, MarksFollowTheEditsAndChangeOnlyWhenNeeded) {
  Build({FS({{8, "1 - Yes"}}), W(), Reset("10")});
  rows.rows[1].cells[1] = "E";  // a stale mark of an earlier script
  Check();
  EXPECT_EQ(Marks(), (std::vector<std::string>{"W", "", "W"}));
  // The three writes set the first mark, clear the stale one and set the last. The rows are frozen
  // and thawed once around them, and a depth of 0 shows that the two calls are balanced.
  EXPECT_EQ(rows.writes, 3);
  EXPECT_EQ(rows.freezes, 1);
  EXPECT_EQ(rows.thaws, 1);
  EXPECT_EQ(rows.depth, 0);

  // Nothing changed: nothing is written.
  rows.writes = 0;
  Check();
  EXPECT_EQ(rows.writes, 0);

  // The NAK is edited away: its mark and entry go.
  Messages::EventList[0].ParameterValue[8] = "0 - No";
  const auto entries = Entries(Check());
  EXPECT_EQ(Marks(), (std::vector<std::string>{"", "", "W"}));
  // Only the mark that changes is written; the "W" of the RESET is already right.
  EXPECT_EQ(rows.writes, 1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].id, 2);
}

TEST_F(ScriptChecker, ValuesOutsideTheListMarkTheirRowAndTheWalkGoesOn) {
  Build({W(), W(), Reset("1"), FS({{8, "1"}})});
  for (auto& r : rows.rows) r.cells[1] = "W";  // marks of the previous run
  // Column 0 holds the event index of a row. The entry bears the value found there, even 7 or -1,
  // so an entry's number need not be a valid index.
  rows.rows[1].cells[0] = "7";                 // an index the list does not hold
  rows.rows[2].cells[0] = "-1";
  const auto entries = Entries(Check());
  // The old "W" of row 0 is cleared although faulty rows follow. The short RESET at row 2 gives no
  // warning of its own, because its event can't be found, and the walk still reaches the NAK in
  // row 3.
  EXPECT_EQ(Marks(), (std::vector<std::string>{"", "E", "E", "W"}));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].id, 7);
  EXPECT_EQ(entries[0].messages, std::vector<std::string>{"Error: The event index 7 is not in the event list. "});
  EXPECT_EQ(entries[1].id, -1);
  EXPECT_EQ(entries[1].messages, std::vector<std::string>{"Error: The event index -1 is not in the event list. "});
  EXPECT_EQ(entries[2].id, 3);
}

TEST_F(ScriptChecker, SspPeriodWithoutALoopMultiple) {
  // This is the largest 64-bit signed number, so its common multiple with 15 doesn't fit and has
  // to be refused rather than wrap around. The entry goes to the Loop End at row 3, and the loop
  // is closed all the same.
  Build({Ssp("9223372036854775807"), LB(), Repeat("2"), LE()});
  const auto entries = Entries(Check());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].id, 3);
  EXPECT_EQ(entries[0].messages,
            std::vector<std::string>{"Error: The SSP period 9223372036854775807 is too large for a loop. "});
  EXPECT_EQ(state.flgInLoop, 0);
}

// The callback runs once, and only with the window flag set and the re-entry flag clear.
TEST_F(ScriptChecker, CriteriaWindowRefreshedOnlyWhenOpenAndNotReentered) {
  Build({W()});
  struct Case {
    int64_t open, noReentry;
    int refreshes;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{1, 1, 0}, Case{0, 1, 0}}) {
    SCOPED_TRACE(testing::Message() << c.open << c.noReentry);
    Module1::flgShowCriterionOpen = c.open;
    Module1::flgNoReentry = c.noReentry;
    int refreshes = 0;
    // SpotErrors is called directly here to pass in a callback that counts.
    checker::SpotErrors(rows, Messages::EventList, settings, [&] { ++refreshes; });
    EXPECT_EQ(refreshes, c.refreshes);
  }
}

TEST(CheckerMessages, TextsWithNumbers) {
  using checker::Format;
  using checker::Msg;
  // The numbers fill the text in the order given: device, port, required multiple.
  EXPECT_EQ(Format(Msg::kSspIncompatible, {3, 2, 4}),
            "Error: The SSP Period is incompatible with Device 3/Port 2 configuration (should be N x 4). ");
  // The order is required multiple, missing frames, existing frames: 16 + 14 = 30, which is twice
  // 15.
  EXPECT_EQ(Format(Msg::kLoopLength, {15, 14, 16}),
            "Error: this loop must have a multiple of 15 frames. Add 14 Frame(s) to the existing 16 ones.");
  // The severity matches the first word of the text and is what decides between the marks "E" and
  // "W".
  EXPECT_EQ(checker::Message(Msg::kCriteriaInLoop).severity, checker::Severity::kError);
  EXPECT_EQ(checker::Message(Msg::kNakResponse).severity, checker::Severity::kWarning);
}

}  // namespace
}  // namespace plomar::test
