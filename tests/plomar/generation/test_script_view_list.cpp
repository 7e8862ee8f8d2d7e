// What the finalized-script window shows, headless: the size line, the XML
// page, the rows with their detail rows and colours, the menu bar's data, and
// the snapshot that a later run cannot change.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "generation_fixture.h"
#include "script_view_demo.h"
#include "plomar/generation/finalize_run.h"
#include "plomar/generation/finalized_script_rows.h"
#include "plomar/generation/script_view_menu.h"
#include "plomar/script/script_store.h"
#include "tests/support/temp_base.h"
#include "tests/plomar/generation/taking_analyzer.h"

namespace plomar::generation {
namespace {

using test::ScriptViewDemo;
// The default codes 0 and 0 mean 48 rows by 2 columns, which gives the 96 BitSlots per frame that
// the size cases build on.
MsgEvent ScriptViewListFrameStart(const std::string& repeat, const std::string& rows = "0 - 48 Rows",
                    const std::string& cols = "0 - 2 Columns") {
  return test::ScriptViewFrameStart(repeat, rows, cols);
}
MsgEvent ScriptViewListOp(const std::string& name, const std::string& code = "1") { return test::ScriptViewOp(name, code); }

struct SizeCase {
  const char* what;
  std::vector<MsgEvent> ops;
  std::string text;
  uint32_t colour;
};

// Frames are the sum of the repeat counts, and the size adds repeat x rows x columns for each
// Frame Start; other operations add nothing. The last case gives 2 x 48 x 2 + 3 x 50 x 4 = 792.
// Rows and columns come from the leading code, not from the words after it, so "15 - Reserved"
// still counts 48 rows.
TEST(ScriptViewSizeLine, Table) {
  const std::string over = " It is over the limit of 128 Mbits.";
  // The limit sits at 131000000 BitSlots and is inclusive: 1310000 frames of 50 x 2 reach it and
  // stay black, and one more frame turns the line red. The 132000000 case lies under 2^27 =
  // 134217728, so using that power of two as the threshold would fail it.
  const SizeCase cases[] = {
      {"empty", {}, "The script contains 0 frames. Its size is 0 ZiravOvor BitSlots.", 0x000000},
      {"one default frame", {ScriptViewListFrameStart("1")}, "The script contains 1 frames. Its size is 96 ZiravOvor BitSlots.",
       0x000000},
      {"no frame start", {ScriptViewListOp("WRITE"), ScriptViewListOp("Comment", "8"), ScriptViewListOp("Loop Begin", "3")},
       "The script contains 0 frames. Its size is 0 ZiravOvor BitSlots.", 0x000000},
      {"exactly the limit", {ScriptViewListFrameStart("1310000", "1 - 50 Rows")},
       "The script contains 1310000 frames. Its size is 131000000 ZiravOvor BitSlots.", 0x000000},
      {"one frame past", {ScriptViewListFrameStart("1310001", "1 - 50 Rows")},
       "The script contains 1310001 frames. Its size is 131000100 ZiravOvor BitSlots." + over, 0xFF0000},
      {"below 2^27 but over", {ScriptViewListFrameStart("1375000")},
       "The script contains 1375000 frames. Its size is 132000000 ZiravOvor BitSlots." + over, 0xFF0000},
      {"row code 15 counts 48 rows", {ScriptViewListFrameStart("1", "15 - Reserved")},
       "The script contains 1 frames. Its size is 96 ZiravOvor BitSlots.", 0x000000},
      {"column code 7 counts 16 columns", {ScriptViewListFrameStart("1", "0 - 48 Rows", "7 - 16 Columns")},
       "The script contains 1 frames. Its size is 768 ZiravOvor BitSlots.", 0x000000},
      {"two frame starts add", {ScriptViewListFrameStart("2"), ScriptViewListOp("WRITE"), ScriptViewListFrameStart("3", "1 - 50 Rows", "1 - 4 Columns")},
       "The script contains 5 frames. Its size is 792 ZiravOvor BitSlots.", 0x000000},
  };
  for (const SizeCase& c : cases) {
    const SizeLine line = BuildSizeLine(CountScriptSize(c.ops));
    EXPECT_EQ(line.text, c.text) << c.what;
    EXPECT_EQ(line.colour, c.colour) << c.what;
  }
}

// Both the product for one frame (96 times the largest repeat) and the sum over two frames pass 64
// bits. Each result must stop at INT64_MAX, because a wrapped negative size would slip under the
// limit and lose the warning colour.
TEST(ScriptViewSizeLine, HugeRepeatSaturatesInsteadOfOverflowing) {
  const ScriptSize size = CountScriptSize({ScriptViewListFrameStart("9223372036854775807"), ScriptViewListFrameStart("9223372036854775807")});
  EXPECT_EQ(size.frames, INT64_MAX);
  EXPECT_EQ(size.bitSlots, INT64_MAX);
  EXPECT_EQ(BuildSizeLine(size).colour, 0xFF0000u);
  // Parsing skips leading blanks, stops at the first character that is no digit, and gives 0 for a
  // text without a number.
  EXPECT_EQ(LeadingInteger("0 - 48 Rows"), 0);
  EXPECT_EQ(LeadingInteger("  12x"), 12);
  EXPECT_EQ(LeadingInteger("abc"), 0);
}

TEST(ScriptViewXmlPage, ZeroThousandAndThousandOneLines) {
  const XmlPage none = BuildXmlPage({});
  EXPECT_EQ(none.text, "");
  EXPECT_EQ(none.warning, "");

  std::vector<std::string> lines;
  // Numbered lines make a page that dropped the wrong end differ from the expected text.
  for (int i = 0; i < 1001; ++i) lines.push_back("<l" + std::to_string(i) + "/>");
  std::vector<std::string> thousand(lines.begin(), lines.begin() + 1000);
  std::string want;
  for (const auto& l : thousand) want += l + "\n";

  const XmlPage full = BuildXmlPage(thousand);
  EXPECT_EQ(full.text, want);
  EXPECT_EQ(full.warning, "");

  // The cut page must equal the full page of 1000 lines, while the warning names the total count,
  // not the number shown.
  const XmlPage cut = BuildXmlPage(lines);
  EXPECT_EQ(cut.text, want);
  EXPECT_EQ(cut.warning, "Warning: the XML file contains 1001 lines.  Only the first 1000 lines are shown.");
}

// The flag wins over the name: a Comment or loop row loses its own background and turns 0xF0F0F0
// like any other row with the flag set.
TEST(ScriptViewColours, BackgroundRulesOverrideInOrder) {
  EXPECT_EQ(RowBackground("WRITE", false), 0xFFFFFFu);
  EXPECT_EQ(RowBackground("Comment", false), 0xA07814u);
  EXPECT_EQ(RowBackground("Loop End", false), 0xA01478u);
  EXPECT_EQ(RowBackground("Loop Begin", false), 0xA01478u);
  EXPECT_EQ(RowBackground("Comment", true), 0xF0F0F0u);
  EXPECT_EQ(RowBackground("Loop End", true), 0xF0F0F0u);
  EXPECT_EQ(RowBackground("WRITE", true), 0xF0F0F0u);

  struct TextCase {
    const char* name;
    uint32_t colour;
  };
  const TextCase texts[] = {
      {"Comment", 0xFFFFFF},      {"READ", 0x000080},        {"WRITE", 0x000080},       {"PING", 0x006400},
      {"USER DEFINED", 0x006400}, {"Data Line Error", 0xAB380F}, {"Loop Begin", 0xFFFFFF}, {"Loop End", 0xFFFFFF},
      {"Start Stream", 0x0000FF}, {"Stop Stream", 0x0000FF}, {"Log Begin", 0x0000FF},   {"Log End", 0x0000FF},
      {"PDM Enable", 0x0000FF},   {"Set SSP", 0xCF00CF},     {"Clock Pause", 0x0000FF}, {"Set Clock Gear", 0x0000FF},
      {"Frame Start", 0x000000},  {"Repeat", 0x000000},
  };
  // Only columns 2 and 3 take the colour of the name; columns 0 and 1 stay black. Names without a
  // colour of their own, such as "Repeat", fall back to black.
  for (const TextCase& t : texts) {
    EXPECT_EQ(RowTextColour(2, t.name), t.colour) << t.name;
    EXPECT_EQ(RowTextColour(3, t.name), t.colour) << t.name;
    EXPECT_EQ(RowTextColour(0, t.name), 0x000000u) << t.name;
    EXPECT_EQ(RowTextColour(1, t.name), 0x000000u) << t.name;
  }
}

class ScriptViewRows : public ::testing::Test {
 protected:
  static FinalizedScriptPtr Script() { return ScriptViewDemo(); }
  // Reads the rows as they stand at the time of the call, so it has to be called again after an
  // expand or collapse.
  static std::vector<std::string> Col(const ScriptRows& rows, int column) {
    std::vector<std::string> out;
    for (int64_t r = 0; r < rows.RowCount(); ++r) out.push_back(rows.Cell(r, column));
    return out;
  }
};

// Column 0 counts operations from 0, column 1 stays blank, column 2 has the name in bold and
// column 3 the summary. Each operation row is a folder, even one that has no details to open.
TEST_F(ScriptViewRows, NumberingNamesAndSummaries) {
  ScriptRows rows(Script());
  EXPECT_EQ(rows.RowCount(), 5);
  EXPECT_EQ(Col(rows, 0), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
  EXPECT_EQ(Col(rows, 1), (std::vector<std::string>(5)));
  EXPECT_EQ(Col(rows, 2), (std::vector<std::string>{"Frame Start", "USER DEFINED", "Comment", "Loop End", "WRITE"}));
  EXPECT_EQ(rows.Cell(1, 3), "DEV=14, 0x12");
  for (int64_t r = 0; r < 5; ++r) {
    EXPECT_TRUE(rows.IsFolder(r));
    EXPECT_FALSE(rows.Expanded(r));
    EXPECT_TRUE(rows.Bold(r, 2));
    EXPECT_FALSE(rows.Bold(r, 3));
  }
}

TEST_F(ScriptViewRows, ExpandAddsParametersThenFramesAgainAfterCollapse) {
  ScriptRows rows(Script());
  // The second round shows that collapsing removes the detail rows completely and that opening
  // again adds them once, not twice.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(rows.Expand(1));
    // Operation 1 brings two parameters and three frames, so 5 rows become 10. Its details have a
    // blank number cell and push the later operations down without renumbering them.
    EXPECT_EQ(rows.RowCount(), 10);
    EXPECT_EQ(Col(rows, 2), (std::vector<std::string>{"Frame Start", "USER DEFINED", "Device (DEV)", "Data", "WRITE",
                                                       "PING", "Set SSP", "Comment", "Loop End", "WRITE"}));
    EXPECT_EQ(Col(rows, 3)[2], "14 - Master");
    EXPECT_EQ(Col(rows, 3)[6], "P=4");
    EXPECT_EQ(Col(rows, 0), (std::vector<std::string>{"0", "1", "", "", "", "", "", "2", "3", "4"}));
    EXPECT_FALSE(rows.Bold(2, 2));  // parameter names plain
    EXPECT_TRUE(rows.Bold(4, 2));   // frame names bold
    EXPECT_FALSE(rows.IsFolder(4));
    // A detail row cannot be opened; the refusal leaves the row count alone.
    EXPECT_FALSE(rows.Expand(4));
    // Maps an operation number to its present row: operation 3 moves from row 3 to 3 + 5 = 8.
    EXPECT_EQ(rows.RowOf(3), 8);
    ASSERT_TRUE(rows.Collapse(1));
    EXPECT_EQ(rows.RowCount(), 5);
  }
  // Two open at once: the second's details follow the first's shift.
  ASSERT_TRUE(rows.Expand(0));
  ASSERT_TRUE(rows.Expand(4));  // operation 1 now stands at row 4
  // 5 operations, 3 details of operation 0 and 5 of operation 1. Operation 1 is at row 4, so its
  // first parameter is at row 5 and operation 4 ends the list at row 12.
  EXPECT_EQ(rows.RowCount(), 13);
  EXPECT_EQ(rows.At(5).kind, ScriptRows::Kind::kParameter);
  EXPECT_EQ(rows.At(5).operation, 1);
  EXPECT_EQ(rows.At(12).operation, 4);
  // No details: nothing added.
  ASSERT_TRUE(rows.Expand(11));
  // Row 11 is operation 3, the Loop End. Expanding it succeeds although it has nothing to show, so
  // a true result does not mean that rows were added.
  EXPECT_EQ(rows.RowCount(), 13);
  // One past the last row gives the kNone kind instead of reading outside the list.
  EXPECT_EQ(rows.At(13).kind, ScriptRows::Kind::kNone);
}

TEST_F(ScriptViewRows, ColoursOfCommentLoopEndWriteWithCriteriaAndSetSspFrame) {
  ScriptRows rows(Script());
  // Opening operation 1 moves Comment, Loop End and WRITE from rows 2, 3 and 4 to rows 7, 8 and 9,
  // and puts the Set SSP frame at row 6.
  rows.Expand(1);
  uint32_t c = 0;
  ASSERT_TRUE(rows.Background(7, c));  // Comment
  EXPECT_EQ(c, 0xA07814u);
  ASSERT_TRUE(rows.TextColour(7, 2, c));
  EXPECT_EQ(c, 0xFFFFFFu);
  ASSERT_TRUE(rows.Background(8, c));  // Loop End
  EXPECT_EQ(c, 0xA01478u);
  ASSERT_TRUE(rows.TextColour(8, 3, c));
  EXPECT_EQ(c, 0xFFFFFFu);
  ASSERT_TRUE(rows.TextColour(8, 0, c));
  EXPECT_EQ(c, 0x000000u);
  ASSERT_TRUE(rows.Background(9, c));  // WRITE with criteria
  // Criteria change only the background; the text keeps the WRITE colour.
  EXPECT_EQ(c, 0xF0F0F0u);
  ASSERT_TRUE(rows.TextColour(9, 2, c));
  EXPECT_EQ(c, 0x000080u);
  ASSERT_TRUE(rows.TextColour(6, 3, c));  // "Set SSP" frame row
  EXPECT_EQ(c, 0xCF00CFu);
  ASSERT_TRUE(rows.Background(6, c));
  EXPECT_EQ(c, 0xFFFFFFu);
  // There are ten rows, 0 to 9. On false the output colour carries no meaning, and a list built on
  // a null script answers the same way for row 0.
  EXPECT_FALSE(rows.Background(10, c));  // past the rows
  EXPECT_FALSE(ScriptRows(nullptr).Background(0, c));
}

// The counts stored in an operation are not taken at face value: parameters are limited to the
// slots and frames to the ones actually held.
TEST_F(ScriptViewRows, BadCountsNeverIndexPastTheOperation) {
  auto s = std::make_shared<FinalizedScript>();
  MsgEvent e = ScriptViewListOp("WRITE");
  e.ParameterCount = 99;  // more than the slots
  e.FrameCount = 5;       // more than the frames held
  e.Frames = {Frame("READ")};
  s->operations.push_back(e);
  ScriptRows rows(s);
  ASSERT_TRUE(rows.Expand(0));
  // One operation row, one row per parameter slot and the single frame held, although the counts
  // claim 99 and 5. Frames come after parameters, so the READ is last.
  EXPECT_EQ(rows.RowCount(), 1 + MsgEvent::kParameterSlots + 1);
  EXPECT_EQ(rows.Cell(rows.RowCount() - 1, 2), "READ");
}

// Each call returns the same object, and the build counter stays at 1 even after the tree has been
// copied.
TEST(ScriptViewMenu, BuiltOnceFromTheTable) {
  const ui::MenuItem& bar = MenuBar2();
  EXPECT_EQ(&bar, &MenuBar2());
  EXPECT_EQ(MenuBar2Builds(), 1);
  ASSERT_EQ(bar.children.size(), 2u);
  std::vector<std::string> file;
  // Joins name, caption and shortcut so that order and content are compared at once. Separators
  // have the caption "-" and no shortcut, hence the trailing bar.
  for (const auto& i : bar.children[0]->children) file.push_back(i->name + "|" + i->caption + "|" + i->shortcut);
  EXPECT_EQ(file, (std::vector<std::string>{"FileSaveXMLScript|Save XML Script|Ctrl+S",
                                            "FileSandXMLtoTrafficGenerator|Send XML to Traffic Generator|Ctrl+T",
                                            "UntitledSeparator0|-|", "FileSaveAsScriptFile|Save As Event List|Ctrl+Shift+S",
                                            "UntitledSeparator|-|", "FileQuitXml|Quit|Ctrl+Q"}));
  std::vector<std::string> edit;
  for (const auto& i : bar.children[1]->children) edit.push_back(i->name + "|" + i->caption + "|" + i->shortcut);
  EXPECT_EQ(edit, (std::vector<std::string>{"EditUndo|&Undo|Ctrl+Z", "UntitledMenu1|-|", "EditCut|Cu&t|Ctrl+X",
                                            "EditCopy|&Copy|Ctrl+C", "EditPaste|&Paste|Ctrl+V", "EditClear|&Delete|",
                                            "UntitledMenu0|-|", "EditSelectAll|Select &All|Ctrl+A"}));
  // The copy is a separate tree in which items can still be found by name.
  auto copy = CopyMenuTree(bar);
  EXPECT_NE(copy.get(), &bar);
  EXPECT_EQ(copy->Find("FileQuitXml")->shortcut, "Ctrl+Q");
  EXPECT_EQ(MenuBar2Builds(), 1);
}

// The run hands the window its own copy: a later run that rebuilds the
// store's flat list (shorter) leaves what the window reads unchanged.
class ScriptViewSnapshot : public test::GenerationTest {
 protected:
  // Runs one finalize with the current store and settings and returns its outcome. The script the
  // window would get ends up in opened.
  FinalizeOutcome Go(FinalizeTarget target) {
    FinalizeJob job;
    job.target = target;
    job.snapshot = TakeSnapshot(settings, false);
    job.handOver.periodMs = 0;
    job.handOver.handOverPolls = 3;
    job.handOver.afterSleep = plomar::test::TakeHandedOverLine;
    return RunFinalize(job, [this](const std::string& key, const FinalizeValue& value) {
      // Read at the very moment the window is asked for. If the script were published only
      // afterwards, opened would not hold this run's script.
      if (key == "OpenScriptView") opened = LastFinalizedScript();
      // Marks the test as failed with the run's own message but lets the run go on.
      if (key == kRunErrorKey) ADD_FAILURE() << std::get<std::string>(value);
    });
  }
  qvo::test::TempBase base;
  // Shares ownership, so the script stays alive after another one is published.
  FinalizedScriptPtr opened;
};

TEST_F(ScriptViewSnapshot, PublishedBeforeTheWindowIsAskedForAndKeptAfterARebuild) {
  std::filesystem::create_directories(platform::Folder("tmp"));
  Messages::EventList = {FS(), W("0x0010", "0x1B", "1 - Device 1"), FS(), R()};
  Messages::ChannelContent.resize(2);
  const FinalizeOutcome out = Go(FinalizeTarget::kFinalizeOnly);
  EXPECT_EQ(out.generation, 0);
  EXPECT_EQ(out.bra.status, 0);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->operations.size(), Messages::ScriptList.size());
  EXPECT_FALSE(opened->xml.empty());
  ScriptRows rows(opened);
  const int64_t count = rows.RowCount();
  // Guards the index count - 1 used below.
  ASSERT_GE(count, 4);
  const std::string last = rows.Cell(count - 1, 2);

  // A later run on a shorter script rebuilds the store's list.
  Messages::EventList = {FS()};
  // Kept apart from opened, which the callback would overwrite if the next run also asked for the
  // window.
  const FinalizedScriptPtr first = opened;
  Go(FinalizeTarget::kSendToTG);
  // Proves that the store really shrank; otherwise the unchanged rows below would show nothing.
  EXPECT_LT(Messages::ScriptList.size(), first->operations.size());
  EXPECT_EQ(LastFinalizedScript(), first);  // only a finalize-only run publishes
  EXPECT_EQ(rows.RowCount(), count);
  EXPECT_EQ(rows.Cell(count - 1, 2), last);
  // Opening a row now reads its details from the held script, which would go wrong if the rows
  // looked into the rebuilt store.
  ASSERT_TRUE(rows.Expand(count - 1));
  uint32_t c = 0;
  EXPECT_TRUE(rows.Background(rows.RowCount() - 1, c));
  // Publishing null leaves an empty script rather than a null pointer, so LastFinalizedScript can
  // be dereferenced without a check.
  PublishFinalizedScript(nullptr);
  EXPECT_TRUE(LastFinalizedScript()->operations.empty());
}

}  // namespace
}  // namespace plomar::generation
