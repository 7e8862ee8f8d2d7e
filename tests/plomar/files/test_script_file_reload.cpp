// A script the program writes always loads again; headers it cannot read
// are refused, not misread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/plomar/script/library_streams.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/macro_expansion.h"
#include "plomar/files/script_file.h"
#include "tests/plomar/script/recording_view.h"
#include "tests/plomar/script/test_script_file_fixtures.h"

namespace plomar::test {
namespace {

using scriptfile::LinesToScript;
using scriptfile::ScriptDocument;
using scriptfile::ScriptToLines;

class ScriptReload : public StoreTest {};

TEST_F(ScriptReload, CriteriaOfFramesPastTheFrameCountAreNotWritten) {
  // A CONFIGURE DATA PORT whose list holds an eleventh frame, with criteria
  // on the last frames, cut to port 0: FrameCount 8, nine frames left.
  AddLibraryStream(0);
  Messages::F_DataPortSetup();
  // A copy, so the changes below don't reach the operation in the shared list.
  MsgEvent port = Messages::EventList.back();
  port.Frames.push_back(port.Frames.back());
  // Marks the frames before the cut, so one that survives past the new count still carries a
  // criterion.
  for (Frame& f : port.Frames) f.TestCriterions.push_back({0, 14, 0, 1, 255});
  port.ParameterValue[1] = "0 - Data Port 0";
  port.ParameterValue[4] = "A0 - Stream";
  ASSERT_EQ(SetMacroParameters(port), MacroResult::kDone);
  ASSERT_EQ(port.FrameCount, 8);
  // Nine frames against a count of 8 is the state under test. The frame at index 8 has a
  // criterion, and a file naming it would be refused on load, because just eight frames are
  // written.
  ASSERT_EQ(port.Frames.size(), 9u);
  // And an operation whose count was lowered by hand.
  MsgEvent write = scriptfile::test::MakeEvent("WRITE", "1", {{"Device Address (DA)", "1"}});
  write.Frames = {Frame("WRITE"), Frame("WRITE"), Frame("WRITE")};
  write.FrameCount = 1;
  write.Frames[0].TestCriterions.push_back({1, 2, 3, 4, 5});
  // Lies past the count of 1 set above, so this criterion must stay out of the file while the one
  // on frame 0 is kept.
  write.Frames[2].TestCriterions.push_back({6, 7, 8, 9, 10});

  ScriptDocument doc = scriptfile::test::BlankScript();
  doc.EventList = {port, write};
  const std::vector<std::string> lines = ScriptToLines(doc);
  ScriptDocument loaded;
  const scriptfile::LoadResult result = LinesToScript(lines, loaded);
  ASSERT_EQ(result.Result, scriptfile::kLoadOk) << "line " << result.FailedLine;
  ASSERT_EQ(loaded.EventList.size(), 2u);
  ASSERT_EQ(loaded.EventList[0].Frames.size(), 8u);
  // One criterion per frame shows that leaving out the surplus one didn't drop or shift the
  // others.
  for (size_t k = 0; k < 8; ++k) EXPECT_EQ(loaded.EventList[0].Frames[k].TestCriterions.size(), 1u) << k;
  ASSERT_EQ(loaded.EventList[1].Frames.size(), 1u);
  EXPECT_EQ(loaded.EventList[1].Frames[0].TestCriterions, doc.EventList[1].Frames[0].TestCriterions);
  // What was written once is written the same again.
  EXPECT_EQ(ScriptToLines(loaded), lines);
}

// ACTIVATE CLOCK STOP stores no parameter: after a load its Clock Pause
// frame keeps the restart delay the file carries through the expansion that
// an open and every generation run.
TEST_F(ScriptReload, ClockStopKeepsItsRestartDelayThroughSaveAndOpen) {
  Messages::F_ActivateClockStop();
  // Copied out of the shared list once; both rounds below build their script from this same
  // operation.
  const MsgEvent made = Messages::EventList.back();
  ASSERT_EQ(made.Frames.size(), 2u);
  ASSERT_EQ(made.Frames[1].ParameterValue[0], "0");
  // "0" is what a new operation holds, so that round would pass even if the delay were reset. "7"
  // is the value that shows a loss.
  for (const std::string rd : {"0", "7"}) {
    SCOPED_TRACE(rd);
    ScriptDocument doc = scriptfile::test::BlankScript();
    doc.EventList = {made};
    doc.EventList[0].Frames[1].ParameterValue[0] = rd;
    ScriptDocument loaded;
    ASSERT_EQ(LinesToScript(ScriptToLines(doc), loaded).Result, scriptfile::kLoadOk);
    MsgEvent& e = loaded.EventList.at(0);
    // Expands twice, since a delay could survive the first expansion and be lost in the next one.
    for (int pass = 0; pass < 2; ++pass) ASSERT_EQ(SetMacroParameters(e), MacroResult::kDone);
    EXPECT_EQ(e.Frames.at(1).ParameterValue[0], rd);
    EXPECT_EQ(e.Frames.at(1).Summary(), doc.EventList[0].Frames[1].Summary());
    // Written after the expansion, so this also shows that expanding the operation adds nothing to
    // the file.
    EXPECT_EQ(ScriptToLines(loaded), ScriptToLines(doc)) << "the file format is kept";
  }
}

TEST(ScriptCounts, CountsBelowZeroReadWriteAndReadTheSame) {
  // Nothing follows a count of 0 or below; the count itself stays as read.
  ScriptDocument doc = scriptfile::test::BlankScript();
  MsgEvent ev = scriptfile::test::MakeEvent("Comment", "4", {});
  ev.ParameterCount = -1;
  // The lowest value the type can hold. It has no positive counterpart, so code that negated the
  // count or took 1 from it would overflow.
  ev.FrameCount = INT64_MIN;
  Frame f("WRITE");
  f.ParameterCount = -7;
  MsgEvent macro = scriptfile::test::MakeEvent("SET PAGE ADDRESS", "5", {});
  macro.Frames = {f};
  // The count must be 1 here, or the frame wouldn't be written and its own negative parameter
  // count would go untested.
  macro.FrameCount = 1;
  doc.EventList = {ev, macro};
  Content c;
  c.Name = "Set TG Stream";
  c.ParameterCount = -2;
  doc.ChannelContent = {Content(), Content(), c};
  const std::vector<std::string> lines = ScriptToLines(doc);
  ScriptDocument first;
  // A negative count must load as an empty list. Taken as an unsigned size it would become huge,
  // and the lines after it would be misread.
  ASSERT_EQ(LinesToScript(lines, first).Result, scriptfile::kLoadOk);
  EXPECT_EQ(first.EventList[0].ParameterCount, -1);
  EXPECT_EQ(first.EventList[0].FrameCount, INT64_MIN);
  EXPECT_EQ(first.EventList[1].Frames.at(0).ParameterCount, -7);
  EXPECT_EQ(first.ChannelContent.at(2).ParameterCount, -2);
  ScriptDocument second;
  ASSERT_EQ(LinesToScript(ScriptToLines(first), second).Result, scriptfile::kLoadOk);
  scriptfile::test::ExpectSameScript(first, second);
  // Compares the third writing with the first, so a count can't be changed to 0 on the way without
  // being noticed.
  EXPECT_EQ(ScriptToLines(second), lines);
}

TEST(ScriptHeader, RevisionNumbersThatOverflowAreRefused) {
  struct Case {
    const char* version;
    int64_t result;
    int64_t revision;
  };
  // The number is 10000 + middle * 100 + last. For 92233720368547658 the first two terms give
  // 9223372036854775800, so a last part of 7 reaches exactly the largest int64_t and 8 is one too
  // many. The other refused rows overflow in the multiplication, in reading the last part, and
  // below the lowest value.
  const Case cases[] = {
      {"1.2.36", scriptfile::kLoadOk, 10236},
      {"1.10.3", scriptfile::kLoadOk, 11003},
      {"1.92233720368547658.7", scriptfile::kLoadOk, 9223372036854775807},
      {"1.99999999999999999.0", scriptfile::kLoadDamaged, 0},
      {"1.92233720368547658.8", scriptfile::kLoadDamaged, 0},
      {"1.2.99999999999999999999", scriptfile::kLoadDamaged, 0},
      {"1.-99999999999999999.0", scriptfile::kLoadDamaged, 0},
  };
  const ScriptDocument before = scriptfile::test::RichScript();
  for (const Case& c : cases) {
    std::vector<std::string> lines = ScriptToLines(scriptfile::test::BlankScript());
    // Just the header differs from a script that loads, so a refusal can come from nothing but the
    // version.
    lines[0] = std::string("[ZiravOvor][Plomar][Rev ") + c.version + "] Event List";
    ScriptDocument doc = before;
    const scriptfile::LoadResult result = LinesToScript(lines, doc);
    EXPECT_EQ(result.Result, c.result) << c.version;
    if (c.result == scriptfile::kLoadOk) {
      EXPECT_EQ(result.Revision, c.revision) << c.version;
    } else {
      EXPECT_EQ(doc.EventList.size(), before.EventList.size()) << c.version;  // nothing replaced
      // An overflowing version gives an empty optional and not a number, which lets the reader
      // tell it from a real revision.
      EXPECT_FALSE(scriptfile::RevisionOf(c.version).has_value()) << c.version;
    }
  }
}

}  // namespace
}  // namespace plomar::test
