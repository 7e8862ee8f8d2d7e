// The test criteria window's command list without a window: rows, tags,
// marks, colours, menus and the criterion operations, over a small script.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "plomar/model/module1.h"
#include "plomar/script/criteria_list.h"
#include "plomar/script/script_checker.h"
#include "plomar/script/script_criteria.h"
#include "plomar/script/script_store.h"
#include "tests/plomar/script/recording_view.h"

namespace plomar::test {
namespace {

// RowAt and the fixture's Y both use this height, so a point made for a row is mapped back to the
// same row.
constexpr int kRowHeight = 20;

// Event rows that log expand and collapse calls; reading a row that is not
// there throws, as the toolkit's list does.
class LoggingRows : public RecordingRows {
 public:
  // The call is logged first and then passed on, so the row's expanded state still changes as in
  // the base class.
  void SetExpanded(int64_t row, bool expanded) override {
    log.push_back((expanded ? "expand " : "collapse ") + std::to_string(row));
    RecordingRows::SetExpanded(row, expanded);
  }
  std::vector<std::string> log;
};

// The list's surroundings: rows kRowHeight pixels high from y = 0, the
// designed column widths, scripted menus and the real script check.
class FakeWindow : public CriteriaServices {
 public:
  // Keeps a reference to the row model that the list fills, so that model must outlive this
  // window.
  explicit FakeWindow(ui::RowModel& rows) : rows_(rows) {}
  // Runs the real check with a callback that rebuilds the list. RefreshCriterions itself calls
  // SpotErrors, so the two would call each other without end if the re-entry flag did not stop the
  // inner round. The throw comes before the real check, to imitate a check that fails at once.
  void SpotErrors() override {
    ++checks;
    if (throw_in_check) throw std::runtime_error("check failed");
    checker::SpotErrors(event_rows, Messages::EventList, {}, [this] {
      ++check_refreshes;
      if (list) list->RefreshCriterions();
    });
  }
  void SetScriptEdited() override { edited = 1; }
  ListRows* EventRows() override { return &event_rows; }
  void RedrawEventList() override { ++redraws; }
  int RowAt(int, int y) const override {
    const int r = y / kRowHeight;
    // The sign of y is tested separately because integer division rounds toward zero: y = -5 would
    // otherwise give row 0. A point below the last row gives -1 as well.
    return y >= 0 && r < rows_.RowCount() ? r : -1;
  }
  int ColumnAt(int x, int) const override {
    return ui::ColumnAt(ui::ComputeColumnWidths(kCriteriaColumnWidths, kCritColumns, 628), x);
  }
  // Plays the user's part: it records the captions and the position, then returns the entry named
  // by choice, or null for a menu closed without a choice. The returned entry belongs to the
  // caller's menu.
  ui::MenuItem* PopupMenu(ui::MenuItem& menu, int x, int y) override {
    std::vector<std::string> captions;
    for (auto& c : menu.children) captions.push_back(c->caption);
    offered.push_back(captions);
    points.emplace_back(x, y);
    if (choice.empty()) return nullptr;
    ui::MenuItem* hit = menu.Find(choice);
    // A choice serves one menu, so a later popup in the same test counts as dismissed unless
    // choice is set again.
    choice.clear();
    return hit;
  }
  void EndEdit() override {
    // The row count at this moment tells whether the edit was ended before or after the rebuild
    // removed the rows.
    if (editor_open) rows_at_end_edit = rows_.RowCount();
    editor_open = false;
  }
  void SetTopRow(int row) override { top_row = row; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }

  CriteriaList* list = nullptr;
  LoggingRows event_rows;
  // -1 in top_row and rows_at_end_edit means that the call has not happened, since a real row or
  // count is 0 or more.
  int checks = 0, check_refreshes = 0, redraws = 0, top_row = -1, rows_at_end_edit = -1;
  // A flag and not a counter: tests set it back to 0 before a step to see whether that step marks
  // the script as edited.
  int64_t edited = 0;
  bool throw_in_check = false, editor_open = false;
  std::string choice;
  std::vector<std::vector<std::string>> offered;
  std::vector<std::pair<int, int>> points;
  std::vector<std::string> messages;

 private:
  ui::RowModel& rows_;
};

MsgEvent Command(const std::string& name, int criteria = 0) {
  MsgEvent e(name);
  e.Code = "1";
  for (int k = 0; k < criteria; ++k) {
    Criterion c;
    c.Parameter = 12;
    // Data runs 1, 2, 3 and so on, so the criteria of one command can be told apart after an add
    // or a delete.
    c.Data = k + 1;
    e.TestCriterions.push_back(c);
  }
  return e;
}

MsgEvent Macro(const std::string& name, const std::vector<std::string>& frames) {
  MsgEvent e(name);
  e.Code = "5";
  for (const std::string& f : frames) e.Frames.emplace_back(f);
  // The frame count is a field of its own beside the vector, so it has to be set to match.
  e.FrameCount = static_cast<int64_t>(frames.size());
  return e;
}

// Joins a row model, a fake window and the list under test. The script and the flags live in
// global state, so it is reset both before and after each test to keep tests independent of their
// order.
class CriteriaListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetGlobals();
    Messages::ResetStore();
    rows_.SetColumnCount(kCritColumns);
    // Criterion rows are made when their parent row expands: the row model reports the expansion
    // and the list fills in the children. Without this link, folder rows would stay empty.
    rows_.on_expand = [this](int row) { list_.ExpandRow(row); };
    window_.list = &list_;
  }
  void TearDown() override {
    Messages::ResetStore();
    Module1::ResetGlobals();
  }
  // The example script: a PING without criteria, a WRITE with two, a
  // comment, and a macro whose second of three frames has one.
  void ExampleScript() {
    // Events get the indexes 0 to 3. The comment at index 2 has no row in the list, so the ids
    // shown jump from 1 to 3.
    Messages::EventList.push_back(Command("PING"));
    Messages::EventList.push_back(Command("WRITE", 2));
    MsgEvent comment("Comment");
    comment.Code = "4";
    Messages::EventList.push_back(comment);
    Messages::EventList.push_back(Macro("SET FRAME SHAPE", {"WRITE", "READ", "Set SSP"}));
    Messages::EventList[3].Frames[1].TestCriterions.push_back(Criterion{});
  }
  // Point inside a cell.
  static int Y(int row) { return row * kRowHeight + 5; }
  // 20 pixels past the edge lies beyond the marker area, which ends at edge + 15, so these points
  // hit the cell and not its marker.
  static int X(int column) {
    const std::vector<int> edges = CriteriaColumnEdges(kCriteriaColumnWidths);
    return edges[static_cast<size_t>(column)] + 20;
  }
  // Besides returning the captions, this leaves the list's iCell fields set for the point, and the
  // tests read them afterwards.
  std::vector<std::string> Menu(int row, int column) {
    ui::MenuItem base;
    list_.ConstructContextualMenu(base, X(column), Y(row));
    std::vector<std::string> captions;
    for (auto& c : base.children) captions.push_back(c->caption);
    return captions;
  }
  // Goes the full way of a right click: build the menu for the cell, find the entry, run it. The
  // entry is owned by base, so base has to live until the action returns. A missing entry ends
  // only this helper, not the calling test.
  void Choose(int row, int column, const std::string& entry) {
    ui::MenuItem base;
    list_.ConstructContextualMenu(base, X(column), Y(row));
    ui::MenuItem* hit = base.Find(entry);
    ASSERT_NE(hit, nullptr) << entry;
    EXPECT_FALSE(list_.ContextualMenuAction(hit));
  }

  // The order of these three members matters: window_ is built from rows_, and list_ from both, so
  // each must exist before the next and is destroyed after it.
  ui::RowModel rows_;
  FakeWindow window_{rows_};
  CriteriaList list_{rows_, window_};
};

// One expected row. tag0 holds the event index, tag1 the frame index or -1 for a whole command;
// tag2 is "1" on a command or frame row that has criteria, and tag3 names the command on criterion
// rows.
struct RowExpect {
  std::string col0, col1;
  std::string tag0, tag1, tag2, tag3;
  bool folder;
  int depth;
  int mark;
};

TEST_F(CriteriaListTest, ExampleRowsWithAndWithoutTheFilter) {
  ExampleScript();
  // Event 3, frame 1 is the READ frame inside the macro, so its row is the one that carries the
  // mark.
  list_.iCellEvent = 3;
  list_.iCellFrame = 1;
  const std::vector<RowExpect> all = {
      {"0", "PING ()", "0", "-1", "0", "", false, 0, 0},
      {"1", "WRITE ()", "1", "-1", "1", "", true, 0, 0},
      {"", "Criterion 0", "1", "-1", "", "WRITE", false, 1, 0},
      {"", "Criterion 1", "1", "-1", "", "WRITE", false, 1, 0},
      {"3", "SET FRAME SHAPE ()", "3", "-1", "0", "", false, 0, 0},
      {"", "- WRITE ()", "3", "0", "0", "", false, 0, 0},
      {"", "- READ ()", "3", "1", "1", "", true, 0, 1},
      {"", "Criterion 0", "3", "1", "", "READ", false, 1, 0},
      {"", "- Set SSP ()", "3", "2", "0", "", false, 0, 0},
  };
  // The filter drops PING and the two frames without criteria. The macro row stays although its
  // own list is empty, because one of its frames has a criterion.
  const std::vector<RowExpect> only = {all[1], all[2], all[3], all[4], all[6], all[7]};
  for (bool filter : {false, true}) {
    SCOPED_TRACE(filter);
    // Set back before each rebuild, so that the value checked below must come from this rebuild's
    // scroll.
    window_.top_row = -1;
    list_.ShowCriterionsOnly(filter);
    const std::vector<RowExpect>& want = filter ? only : all;
    ASSERT_EQ(rows_.RowCount(), static_cast<int>(want.size()));
    for (int r = 0; r < rows_.RowCount(); ++r) {
      SCOPED_TRACE(r);
      const RowExpect& w = want[static_cast<size_t>(r)];
      EXPECT_EQ(rows_.Cell(r, kCritId), w.col0);
      EXPECT_EQ(rows_.Cell(r, kCritCommand), w.col1);
      EXPECT_EQ(rows_.CellTag(r, kCritId), w.tag0);
      EXPECT_EQ(rows_.CellTag(r, kCritCommand), w.tag1);
      EXPECT_EQ(rows_.CellTag(r, kCritType), w.tag2);
      EXPECT_EQ(rows_.CellTag(r, kCritParameter), w.tag3);
      EXPECT_EQ(rows_.IsFolder(r), w.folder);
      // Rows with criteria must also be open after a rebuild, not merely be folders.
      EXPECT_EQ(rows_.IsFolder(r) && rows_.Expanded(r), w.folder);
      EXPECT_EQ(rows_.Depth(r), w.depth);
      // Rows without a mark can have an empty tag, which CriteriaNumber reads as 0.
      EXPECT_EQ(CriteriaNumber(rows_.CellTag(r, kCritMarkColumn)), w.mark);
      EXPECT_EQ(rows_.CellBold(r, kCritCommand), w.depth == 0);
    }
    // The same frame is row 6 in the full list and row 4 once the filter has removed PING and the
    // first frame.
    EXPECT_EQ(window_.top_row, filter ? 4 : 6) << "the marked frame row is the top row";
    EXPECT_EQ(rows_.ListIndex(), -1);
  }
}

TEST_F(CriteriaListTest, RowMarkFollowsTheEditingContext) {
  ExampleScript();
  // marked_row is a row of the unfiltered example list: event 3 has its macro row at 4, so its
  // frame 0 is row 5.
  struct Case {
    int64_t event, frame;
    int marked_row;  // -1 none
  } cases[] = {
      {-1, -1, -1},  // nothing marked, scroll left alone
      {1, -1, 1},    // the command row
      {1, 2, 1},     // a frame index does not matter on a command
      {3, -1, -1},   // a macro row carries no mark
      {3, 0, 5},     // its first frame
      {0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event * 10 + c.frame);
    list_.iCellEvent = c.event;
    list_.iCellFrame = c.frame;
    window_.top_row = -1;
    list_.RefreshCriterions();
    for (int r = 0; r < rows_.RowCount(); ++r)
      EXPECT_EQ(CriteriaNumber(rows_.CellTag(r, kCritMarkColumn)), r == c.marked_row ? 1 : 0) << r;
    // top_row was set to -1 above, so one comparison covers both cases: scrolled to the marked
    // row, or not scrolled at all.
    EXPECT_EQ(window_.top_row, c.marked_row);
  }
  // A command hidden by the filter marks nothing.
  list_.iCellEvent = 0;
  // PING, event 0, has no criteria and so has no row under the filter. The mark must not slip to
  // the row that takes its place.
  list_.ShowCriterionsOnly(true);
  for (int r = 0; r < rows_.RowCount(); ++r) EXPECT_EQ(rows_.CellTag(r, kCritMarkColumn), "") << r;
}

TEST_F(CriteriaListTest, EmptyScriptStillChecksOnceAndRebuildNeverRecurses) {
  list_.RefreshCriterions();
  EXPECT_EQ(rows_.RowCount(), 0);
  // A rebuild runs the script check once even when there is nothing to list.
  EXPECT_EQ(window_.checks, 1);
  EXPECT_EQ(window_.top_row, -1);

  // Open window: the main window's own check rebuilds once; that rebuild's
  // check does not rebuild again.
  ExampleScript();
  // With this flag set, the check calls back to rebuild the list, which makes the loop between
  // check and rebuild possible.
  Module1::flgShowCriterionOpen = 1;
  window_.checks = 0;
  window_.SpotErrors();
  // The first check is the direct call. Its callback rebuilds the list, and that rebuild runs the
  // second check, which finds the re-entry flag set and does not call back.
  EXPECT_EQ(window_.checks, 2);
  EXPECT_EQ(window_.check_refreshes, 1);
  EXPECT_EQ(Module1::flgNoReentry, 0);
  EXPECT_EQ(rows_.RowCount(), 9);

  // A check that fails still leaves the flag at 0.
  window_.throw_in_check = true;
  // The exception passes through to the caller, but the flag must be cleared on the way out. If it
  // stayed set, later checks would no longer rebuild the list.
  EXPECT_THROW(list_.RefreshCriterions(), std::runtime_error);
  EXPECT_EQ(Module1::flgNoReentry, 0);
}

TEST_F(CriteriaListTest, CriterionRowTextsAlignmentsAndColours) {
  MsgEvent read = Command("READ", 0);
  Criterion fresh;
  fresh.Parameter = 12;
  Criterion odd;
  // Type 7 is none of the five known types, so its cell is blank. Data 0x123 needs more than two
  // digits and is shown with four, as 0x0123, while mask 5 is padded to 0x05.
  odd.Type = 7;
  odd.Data = 0x123;
  odd.Mask = 5;
  read.TestCriterions = {fresh, odd};
  Messages::EventList.push_back(read);
  Messages::EventList.push_back(Command("PING", 1));
  Messages::EventList.push_back(Command("WRITE"));
  Messages::EventList.push_back(Macro("DEVICE ENUMERATION", {"READ"}));
  // Marks the WRITE command, whose row is then expected in lavender.
  list_.iCellEvent = 2;
  list_.RefreshCriterions();
  // Two rows of READ criteria and one of PING's come on top of the four events and the macro's
  // single frame: 4 + 1 + 3 = 8.
  ASSERT_EQ(rows_.RowCount(), 8);

  const std::vector<std::vector<std::string>> texts = {
      {"Criterion 0", "Single", "PREQ", "=", "0x00", "0xFF"},
      {"Criterion 1", "", "Slv_Stat00", "=", "0x0123", "0x05"},
  };
  for (int k = 0; k < 2; ++k)
    for (int c = kCritCommand; c <= kCritMask; ++c)
      EXPECT_EQ(rows_.Cell(1 + k, c), texts[static_cast<size_t>(k)][static_cast<size_t>(c - 1)]) << k << "," << c;
  EXPECT_EQ(rows_.CellAlignment(1, kCritCommand), ui::CellAlign::Right);
  for (int c : {kCritType, kCritParameter, kCritOp}) EXPECT_EQ(rows_.CellAlignment(1, c), ui::CellAlign::Center);
  for (int c : {kCritData, kCritMask}) EXPECT_EQ(rows_.CellAlignment(1, c), ui::CellAlign::Left);
  EXPECT_EQ(rows_.CellAlignment(0, kCritCommand), ui::CellAlign::Default);

  // What one row should look like: the colour of its command text, its background fills, and
  // whether its Type, Parameter and Op cells carry the marker that opens a value menu.
  struct Paint {
    int row;
    std::optional<uint32_t> text;
    std::vector<uint32_t> fills;
    bool marker;
  } paints[] = {
      {0, kCritNavy, {}, false},               // READ with criteria
      {1, kCritMaroon, {}, true},              // its criterion rows
      {3, kCritDarkGreen, {}, false},          // PING with criteria
      {5, kCritGrey, {kCritLavender}, false},  // WRITE without, marked
      {6, kCritGrey, {kCritPink}, false},      // the macro row
  };
  for (const Paint& p : paints) {
    SCOPED_TRACE(p.row);
    EXPECT_EQ(list_.TextColour(p.row, kCritCommand), p.text);
    // The text colour applies to the command column; the Type cell of the same row keeps the
    // default.
    EXPECT_EQ(list_.TextColour(p.row, kCritType), std::nullopt);
    EXPECT_EQ(list_.Backgrounds(p.row), p.fills);
    for (int c = 0; c < kCritColumns; ++c)
      EXPECT_EQ(list_.ShowsValueMarker(p.row, c), p.marker && c >= kCritType && c <= kCritOp) << c;
  }
  // A row past the end gives no fills and does not throw.
  EXPECT_TRUE(list_.Backgrounds(99).empty());
  // A marked macro frame is lavender; the pink belongs to the macro row.
  list_.iCellEvent = 3;
  list_.iCellFrame = 0;
  list_.RefreshCriterions();
  ASSERT_EQ(rows_.Cell(7, kCritCommand), "- READ ()");
  EXPECT_EQ(list_.Backgrounds(7), std::vector<uint32_t>{kCritLavender});
  // Marker cells are only drawn on rows that begin with "Criterion".
  rows_.SetCell(0, kCritCommand, "READ Criterion");
  // The word stands in this text but not at its start, so the row does not count as a criterion
  // row.
  EXPECT_FALSE(list_.ShowsValueMarker(0, kCritType));
}

TEST_F(CriteriaListTest, ContextMenuEntriesByRowAndColumn) {
  Messages::EventList.push_back(Command("PING", 1));
  Messages::EventList.push_back(Command("READ", 3));
  Messages::EventList.push_back(Command("WRITE", 1));
  Messages::EventList.push_back(Macro("SET FRAME SHAPE", {"USER DEFINED", "Set SSP"}));
  // resize adds default criteria straight to the model, so the refresh below is needed before rows
  // exist for them.
  Messages::EventList[3].Frames[0].TestCriterions.resize(1);
  Messages::EventList[3].Frames[1].TestCriterions.resize(1);
  list_.RefreshCriterions();
  // 0 PING, 1 c0, 2 READ, 3-5 c0..c2, 6 WRITE, 7 c0, 8 macro, 9 frame 0,
  // 10 c0, 11 frame 1, 12 c0
  ASSERT_EQ(rows_.RowCount(), 13);
  const std::vector<std::string> ping = {"Slv_Stat00", "Slv_Stat01", "Slv_Stat02", "Slv_Stat03", "Slv_Stat04",
                                         "Slv_Stat05", "Slv_Stat06", "Slv_Stat07", "Slv_Stat08", "Slv_Stat09",
                                         "Slv_Stat10", "Slv_Stat11", "PREQ",       "NAK",        "ACK"};
  const std::vector<std::string> types = {"Single", "Any Of A", "Any Of B", "Any Of C", "Any Of D"};
  const std::vector<std::string> ops = {"=", "<>", "<", ">"};
  // The cases run in order on one list and build on each other: a field that a click leaves alone
  // keeps the value of an earlier case. After {7, 4}, for example, col stays 4 through the cases
  // that offer nothing, while event and criterion move on to the row clicked.
  struct Case {
    int row, column;
    std::vector<std::string> entries;
    int64_t col, event, frame, criterion;
  } cases[] = {
      {0, 1, {"Add Criterion"}, 1, 0, -1, -1},
      {6, 1, {"Add Criterion"}, 1, 2, -1, -1},
      {9, 1, {"Add Criterion"}, 1, 3, 0, -1},
      {5, 1, {"Delete Criterion"}, 1, 1, -1, 2},
      {3, 2, types, 2, 1, -1, 0},
      {1, 3, ping, 3, 0, -1, 0},
      {4, 3, {"PREQ", "NAK", "ACK", "DATA"}, 3, 1, -1, 1},
      {7, 3, {"PREQ", "NAK", "ACK"}, 3, 2, -1, 0},
      {10, 3, {"PREQ", "NAK", "ACK"}, 3, 3, 0, 0},
      {12, 3, {}, 3, 3, 1, 0},  // a frame name of none of the four
      {7, 4, ops, 4, 2, -1, 0},
      {4, 5, {}, 4, 1, -1, 1},  // Data and Mask: no entries, kind kept
      {4, 6, {}, 4, 1, -1, 1},
      {4, 0, {}, 4, 1, -1, 1},
      {2, 2, {}, 4, 1, -1, 1},  // command row, another column: all kept
      {8, 1, {}, 4, 3, -1, 1},  // the macro row offers nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    // Menu must run before the checks below, since building the menu is what sets the iCell
    // fields.
    EXPECT_EQ(Menu(c.row, c.column), c.entries);
    EXPECT_EQ(list_.iCellRow, c.row);
    EXPECT_EQ(list_.iCellCol, c.col);
    EXPECT_EQ(list_.iCellEvent, c.event);
    EXPECT_EQ(list_.iCellFrame, c.frame);
    EXPECT_EQ(list_.iCellCriterion, c.criterion);
  }
  // Below the last row: no menu at all.
  ui::MenuItem base;
  // Y(20) is 405, which is row 20 of a list with 13 rows. The false result says that there is no
  // menu to show, and the row index becomes -1 while the event keeps its last value.
  EXPECT_FALSE(list_.ConstructContextualMenu(base, X(1), Y(20)));
  EXPECT_TRUE(base.children.empty());
  EXPECT_EQ(list_.iCellRow, -1);
  EXPECT_EQ(list_.iCellEvent, 3);

  // The menu kinds themselves.
  const std::vector<size_t> counts = {0, 1, 1, 5, 15, 4, 3, 4, 0};
  // Kinds 0 and 8 lie on either side of the filled ones. They still give a menu object, only one
  // without entries, so the result can be dereferenced.
  for (int64_t kind = 0; kind <= 8; ++kind)
    EXPECT_EQ(BuildCriterionMenu(kind)->children.size(), counts[static_cast<size_t>(kind)]);
  // The position in the PING menu equals the parameter's code: PREQ is entry 12, and a criterion
  // with Parameter 12 is shown as PREQ.
  EXPECT_EQ(BuildCriterionMenu(4)->children[12]->caption, "PREQ");
  EXPECT_EQ(BuildCriterionMenu(4)->children[14]->caption, "ACK");
}

TEST_F(CriteriaListTest, AddAndDeleteThroughTheContextMenu) {
  Messages::EventList.push_back(Command("PING"));
  Messages::EventList.push_back(Command("READ", 3));
  Messages::EventList.push_back(Macro("SET FRAME SHAPE", {"WRITE", "READ", "PING"}));
  Messages::EventList[2].TestCriterions.resize(1);  // the macro's own: never shown or touched
  list_.RefreshCriterions();
  // A full copy of the script, so that criteria which should stay untouched can be compared later.
  const auto before = Messages::EventList;

  // A command without criteria: one starting criterion, listed under it.
  Choose(0, 1, "Add Criterion");
  ASSERT_EQ(Messages::EventList[0].TestCriterions.size(), 1u);
  Criterion start;
  // A new criterion is a default one apart from Parameter 12, so it is shown as PREQ.
  start.Parameter = 12;
  EXPECT_EQ(Messages::EventList[0].TestCriterions[0], start);
  // The row was a plain one before. The rebuild has to turn it into a folder and open it, or the
  // new criterion would be hidden.
  EXPECT_TRUE(rows_.IsFolder(0) && rows_.Expanded(0));
  EXPECT_EQ(rows_.Cell(1, kCritCommand), "Criterion 0");
  EXPECT_EQ(rows_.Cell(1, kCritType), "Single");
  EXPECT_EQ(window_.edited, 1) << "an added criterion is an edit of the script";
  EXPECT_EQ(window_.redraws, 1);

  // A command with three: the new one is the fourth; twice gives two.
  window_.edited = 0;
  // The READ moved from row 1 to row 2 when PING got its criterion row.
  const int read_row = 2;
  ASSERT_EQ(rows_.Cell(read_row, kCritId), "1");
  Choose(read_row, 1, "Add Criterion");
  // The same row number works again after the rebuild, because the new criterion was added below
  // the READ row and nothing above it moved.
  Choose(read_row, 1, "Add Criterion");
  ASSERT_EQ(Messages::EventList[1].TestCriterions.size(), 5u);
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(Messages::EventList[1].TestCriterions[k], before[1].TestCriterions[k]);
  EXPECT_EQ(Messages::EventList[1].TestCriterions[3], start);
  EXPECT_EQ(Messages::EventList[1].TestCriterions[4], start);
  EXPECT_EQ(list_.iCellEvent, 1);
  EXPECT_EQ(list_.iCellCol, 1);
  EXPECT_EQ(window_.edited, 1);

  // Delete criterion row 1 of the READ: its former 0 and 2 stay in order.
  window_.edited = 0;
  // Criterion k is at read_row + 1 + k, so this is criterion 1.
  Choose(read_row + 2, 1, "Delete Criterion");
  ASSERT_EQ(Messages::EventList[1].TestCriterions.size(), 4u);
  EXPECT_EQ(Messages::EventList[1].TestCriterions[0], before[1].TestCriterions[0]);
  EXPECT_EQ(Messages::EventList[1].TestCriterions[1], before[1].TestCriterions[2]);
  // Names are given by position at each rebuild: five less one leaves Criterion 0 to Criterion 3,
  // the last of them at row 2 + 4.
  EXPECT_EQ(rows_.Cell(read_row + 4, kCritCommand), "Criterion 3");
  EXPECT_EQ(window_.edited, 1) << "a deleted criterion is an edit of the script";

  // A frame: only that frame's list changes.
  int frame_row = -1;
  // The frame's row is looked up by its text, since the adds and the delete above have moved the
  // rows.
  for (int r = 0; r < rows_.RowCount(); ++r)
    if (rows_.Cell(r, kCritCommand) == "- PING ()") frame_row = r;
  ASSERT_GE(frame_row, 0);
  Choose(frame_row, 1, "Add Criterion");
  EXPECT_EQ(Messages::EventList[2].Frames[2].TestCriterions.size(), 1u);
  EXPECT_TRUE(Messages::EventList[2].Frames[0].TestCriterions.empty());
  // The macro's own list still has the one entry given at the start: a frame's criteria are kept
  // apart from those of the macro.
  EXPECT_EQ(Messages::EventList[2].TestCriterions.size(), 1u);
  EXPECT_EQ(rows_.Cell(frame_row + 1, kCritCommand), "Criterion 0");
  Choose(frame_row + 1, 1, "Delete Criterion");
  EXPECT_TRUE(Messages::EventList[2].Frames[2].TestCriterions.empty());
  EXPECT_EQ(Messages::EventList[2].TestCriterions.size(), 1u);

  // The only criterion of the PING: with the filter its row goes, without
  // it the row stays as a plain row.
  for (bool filter : {true, false}) {
    // Written directly to the model, so the rebuild in ShowCriterionsOnly is what brings the
    // criterion into the list.
    Messages::EventList[0].TestCriterions = {start};
    list_.ShowCriterionsOnly(filter);
    ASSERT_EQ(rows_.Cell(1, kCritCommand), "Criterion 0");
    Choose(1, 1, "Delete Criterion");
    EXPECT_TRUE(Messages::EventList[0].TestCriterions.empty());
    // With the filter on, row 0 is now the READ with id 1. With it off, PING is still there with
    // id 0.
    EXPECT_EQ(rows_.Cell(0, kCritId) == "0", !filter);
    if (!filter) {
      EXPECT_FALSE(rows_.IsFolder(0));
    }
  }

  // No entry: nothing happens, not even the closing refresh.
  const int redraws = window_.redraws;
  // Null is what a menu closed without a choice gives.
  EXPECT_FALSE(list_.ContextualMenuAction(nullptr));
  EXPECT_EQ(window_.redraws, redraws);
}

TEST_F(CriteriaListTest, StaleIndexesChangeNothing) {
  Messages::EventList.push_back(Command("READ", 2));
  Messages::EventList.push_back(Macro("SET FRAME SHAPE", {"WRITE"}));
  list_.RefreshCriterions();
  const auto before = Messages::EventList;
  const int redraws = window_.redraws;
  struct Case {
    int64_t event, frame, criterion, col;
    std::string text;
  } cases[] = {
      {7, -1, -1, 1, "Add Criterion"},
      {1, 4, -1, 1, "Add Criterion"},
      {0, -1, 2, 1, "Delete Criterion"},
      {0, -1, 5, 2, "Any Of B"},
      {1, 0, 0, 3, "NAK"},
      {9, -1, 0, 4, ">"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    list_.iCellEvent = c.event;
    list_.iCellFrame = c.frame;
    list_.iCellCriterion = c.criterion;
    list_.iCellCol = c.col;
    // Row 1 is a real criterion row, so a cell written in spite of the stale index would show in
    // the checks below.
    list_.iCellRow = 1;
    ui::MenuItem hit("x", c.text);
    EXPECT_FALSE(list_.ContextualMenuAction(&hit));
    EXPECT_EQ(rows_.Cell(1, kCritType), "Single");
    EXPECT_EQ(rows_.Cell(1, kCritParameter), "PREQ");
    EXPECT_EQ(rows_.Cell(1, kCritOp), "=");
  }
  // -1 stands for no event; 5 is past the two events of this script.
  for (int64_t e : {int64_t{-1}, int64_t{5}}) {
    list_.iCellEvent = e;
    list_.iCellFrame = -1;
    list_.AddTestCriterion();
  }
  list_.iCellEvent = 0;
  list_.iCellCriterion = 9;
  // Puts a typed text in the cell, as an editor would, so that only the stale criterion index can
  // stop CellAction from storing it.
  rows_.SetCell(1, kCritData, "0x44");
  list_.CellAction(1, kCritData);
  EXPECT_EQ(Messages::EventList.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(Messages::EventList[i].TestCriterions, before[i].TestCriterions);
    for (size_t f = 0; f < before[i].Frames.size(); ++f)
      EXPECT_EQ(Messages::EventList[i].Frames[f].TestCriterions, before[i].Frames[f].TestCriterions);
  }
  // A stale index ends the operation before its closing refresh, and without an error message.
  EXPECT_EQ(window_.redraws, redraws);
  EXPECT_TRUE(window_.messages.empty());
}

TEST_F(CriteriaListTest, AddTestCriterionFromTheMainWindow) {
  Messages::EventList.push_back(Command("WRITE", 3));
  Messages::EventList.push_back(Macro("SET FRAME SHAPE", {"WRITE", "READ", "WRITE"}));
  Criterion start;
  start.Parameter = 12;
  // -1: nothing added, nothing rebuilt.
  list_.AddTestCriterion();
  EXPECT_EQ(window_.checks, 0);
  EXPECT_EQ(Messages::EventList[0].TestCriterions.size(), 3u);

  struct Case {
    int64_t event, frame;
    // Sizes add up from case to case: the command goes from 3 to 4 to 5 and stays there while the
    // macro's frame 2 gets its first criterion.
    size_t command_size, frame2_size;
  } cases[] = {{0, -1, 4, 0}, {0, -1, 5, 0}, {1, 2, 5, 1}};
  for (const Case& c : cases) {
    list_.iCellEvent = c.event;
    list_.iCellFrame = c.frame;
    window_.edited = 0;
    list_.AddTestCriterion();
    EXPECT_EQ(Messages::EventList[0].TestCriterions.size(), c.command_size);
    EXPECT_EQ(Messages::EventList[1].Frames[2].TestCriterions.size(), c.frame2_size);
    EXPECT_TRUE(Messages::EventList[1].Frames[0].TestCriterions.empty());
    EXPECT_TRUE(Messages::EventList[1].TestCriterions.empty());
    // The rebuild keeps the editing context, which is why a second add in a row goes to the same
    // command.
    EXPECT_EQ(list_.iCellEvent, c.event);
    EXPECT_EQ(list_.iCellFrame, c.frame);
    EXPECT_EQ(window_.edited, 1);
  }
  EXPECT_EQ(Messages::EventList[0].TestCriterions[3], start);
  EXPECT_EQ(Messages::EventList[0].TestCriterions[4], start);
  EXPECT_EQ(Messages::EventList[1].Frames[2].TestCriterions[0], start);
  // The rebuild lists it under its frame, marked.
  const int last = rows_.RowCount() - 1;
  EXPECT_EQ(rows_.Cell(last, kCritCommand), "Criterion 0");
  EXPECT_EQ(rows_.Cell(last - 1, kCritCommand), "- WRITE ()");
  EXPECT_EQ(rows_.CellTag(last - 1, kCritMarkColumn), "1");
  // Three adds, with one rebuild and one check for each.
  EXPECT_EQ(window_.checks, 3);
}

TEST_F(CriteriaListTest, FieldStepStoresTheCodeOfTheChosenText) {
  Messages::EventList.push_back(Command("PING", 2));
  Messages::EventList.push_back(Macro("SET FRAME SHAPE", {"WRITE"}));
  Messages::EventList[1].Frames[0].TestCriterions.resize(1);
  list_.RefreshCriterions();
  // 0 PING, 1-2 its criteria, 3 macro, 4 frame, 5 its criterion
  struct Case {
    int row, column;
    std::string text;
    // A pointer to the member that the chosen text should change, which lets one loop serve Type,
    // Parameter and Operation.
    int64_t Criterion::*field;
    int64_t code;
  } cases[] = {
      {2, kCritType, "Any Of C", &Criterion::Type, 3},
      {2, kCritParameter, "Slv_Stat07", &Criterion::Parameter, 7},
      {1, kCritParameter, "DATA", &Criterion::Parameter, 15},
      {1, kCritOp, ">", &Criterion::Operation, 3},
      {1, kCritType, "Single", &Criterion::Type, 0},
      {1, kCritOp, "=", &Criterion::Operation, 0},
      {2, kCritParameter, "no such name", &Criterion::Parameter, 0},
      {5, kCritType, "Any Of A", &Criterion::Type, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    list_.iCellRow = c.row;
    list_.iCellCol = c.column;
    // The indexes come from the row's tags, so the action starts from the state that a click on
    // this row would have left.
    list_.iCellEvent = CriteriaNumber(rows_.CellTag(c.row, kCritId));
    list_.iCellFrame = CriteriaNumber(rows_.CellTag(c.row, kCritCommand));
    list_.iCellCriterion = CriterionRowNumber(rows_, c.row);
    window_.edited = 0;
    const Criterion before = c.row == 5 ? Messages::EventList[1].Frames[0].TestCriterions[0]
                                        : Messages::EventList[0].TestCriterions[static_cast<size_t>(c.row - 1)];
    ui::MenuItem hit(c.text, c.text);
    EXPECT_FALSE(list_.ContextualMenuAction(&hit));
    const Criterion after = c.row == 5 ? Messages::EventList[1].Frames[0].TestCriterions[0]
                                       : Messages::EventList[0].TestCriterions[static_cast<size_t>(c.row - 1)];
    Criterion expected = before;
    // One field is changed in the copy and the whole criterion compared, so a write to any other
    // field fails the test too.
    expected.*c.field = c.code;
    EXPECT_EQ(after, expected);
    EXPECT_EQ(rows_.Cell(c.row, c.column), c.text);
    EXPECT_EQ(window_.edited, 1) << "a chosen value is an edit of the script";
  }
  EXPECT_TRUE(Messages::EventList[1].TestCriterions.empty());
  // No operation named: the cell shows the text, nothing is stored, and the
  // closing refresh still runs.
  const auto before = Messages::EventList;
  const int redraws = window_.redraws;
  // Event -1 takes away the target but leaves a valid row, so the cell can change while the model
  // does not.
  list_.iCellEvent = -1;
  list_.iCellRow = 1;
  list_.iCellCol = kCritType;
  ui::MenuItem hit("Any Of D", "Any Of D");
  list_.ContextualMenuAction(&hit);
  EXPECT_EQ(rows_.Cell(1, kCritType), "Any Of D");
  EXPECT_EQ(Messages::EventList[0].TestCriterions, before[0].TestCriterions);
  EXPECT_EQ(window_.redraws, redraws + 1);
  // The one check is from the refresh at the start of the test.
  EXPECT_EQ(window_.checks, 1) << "choosing a value rebuilds nothing";
}

TEST_F(CriteriaListTest, MarkerPressOpensTheValueMenuAtTheColumnEdge) {
  Messages::EventList.push_back(Command("PING", 1));
  Messages::EventList.push_back(Command("READ", 1));
  Messages::EventList.push_back(Macro("SET FRAME SHAPE", {"Set SSP"}));
  Messages::EventList[2].Frames[0].TestCriterions.resize(1);
  list_.RefreshCriterions();
  // 0 PING, 1 c0, 2 READ, 3 c0, 4 macro, 5 frame, 6 c0
  EXPECT_EQ(CriteriaColumnEdges(kCriteriaColumnWidths), (std::vector<int>{0, 64, 336, 408, 488, 524, 560}));

  window_.choice = "Any Of C";
  // x = 340 is 4 pixels past the Type column's edge at 336, which is inside the marker.
  list_.MouseDown(340, Y(1));
  ASSERT_EQ(window_.offered.size(), 1u);
  EXPECT_EQ(window_.offered[0].size(), 5u);
  // The menu opens at the cell's top left corner, x 336 and y 20, and not at the mouse position.
  EXPECT_EQ(window_.points[0], std::make_pair(336, Y(1) - 5));
  EXPECT_EQ(Messages::EventList[0].TestCriterions[0].Type, 3);
  EXPECT_EQ(rows_.Cell(1, kCritType), "Any Of C");
  EXPECT_EQ(list_.iCellCol, 2);
  EXPECT_EQ(window_.redraws, 1);

  // Just right of the marker: no menu, kind kept, criterion taken.
  list_.iCellCriterion = 9;
  // 352 is edge + 16, the first pixel past the marker.
  list_.MouseDown(352, Y(3));
  EXPECT_EQ(window_.offered.size(), 1u);
  EXPECT_EQ(list_.iCellCol, 2);
  EXPECT_EQ(list_.iCellCriterion, 0);
  EXPECT_EQ(list_.iCellEvent, 1);
  EXPECT_EQ(window_.redraws, 2) << "the closing refresh runs after every press on a row";

  // The marker area is edge + 1 to edge + 15.
  struct Marker {
    int x, row;
    size_t entries;  // 0: no menu
  } markers[] = {{336, 1, 0}, {337, 1, 5}, {351, 1, 5}, {409, 1, 15}, {423, 3, 4}, {424, 3, 0},
                 {489, 3, 4}, {503, 6, 4}, {409, 6, 0}, {530, 1, 0},  {70, 1, 0},  {340, 0, 0}};
  for (const Marker& m : markers) {
    SCOPED_TRACE(std::to_string(m.x) + "," + std::to_string(m.row));
    const size_t before = window_.offered.size();
    list_.MouseDown(m.x, Y(m.row));
    ASSERT_EQ(window_.offered.size(), before + (m.entries ? 1 : 0));
    if (m.entries) {
      EXPECT_EQ(window_.offered.back().size(), m.entries);
    }
  }
  // The Set SSP frame's Parameter marker: no entries, but the kind is 3.
  list_.iCellCol = 2;
  list_.MouseDown(410, Y(6));
  EXPECT_EQ(list_.iCellCol, 3);

  // Below the last row: only iCellRow changes, and no closing refresh.
  const int redraws = window_.redraws;
  list_.MouseDown(340, Y(30));
  EXPECT_EQ(list_.iCellRow, -1);
  // The event is still the macro from the press before, because a press below the rows changes
  // nothing but the row.
  EXPECT_EQ(list_.iCellEvent, 2);
  EXPECT_EQ(window_.redraws, redraws);

  // A criterion that is gone from the model: nothing stored, nothing shown.
  Messages::EventList[1].TestCriterions.clear();
  window_.choice = ">";
  list_.MouseDown(490, Y(3));
  EXPECT_EQ(rows_.Cell(3, kCritOp), "=");
  EXPECT_EQ(window_.redraws, redraws);
  EXPECT_TRUE(window_.messages.empty());

  // A widths text without a column's edge is an error of the press.
  list_.column_widths = "64,272";
  window_.choice.clear();
  EXPECT_FALSE(list_.MouseDown(490, Y(1)));
  EXPECT_EQ(window_.messages, std::vector<std::string>{CriteriaList::kErrorMessage});
}

TEST_F(CriteriaListTest, DataAndMaskEntry) {
  Messages::EventList.push_back(Command("READ", 1));
  Messages::EventList.push_back(Macro("SET FRAME SHAPE", {"READ"}));
  Messages::EventList[1].Frames[0].TestCriterions.resize(1);
  list_.RefreshCriterions();
  // Clicks: only Data and Mask of criterion rows become editable.
  EXPECT_FALSE(list_.CellClick(0, kCritData));
  EXPECT_EQ(rows_.CellTypeOf(0, kCritData), ui::CellType::Default);
  EXPECT_FALSE(list_.CellClick(1, kCritType));
  EXPECT_EQ(rows_.CellTypeOf(1, kCritType), ui::CellType::Default);
  // The two clicks above must not take over any indexes, or the next entry could be stored under
  // the wrong criterion.
  EXPECT_EQ(list_.iCellEvent, -1);

  struct Case {
    std::string text;
    int64_t value;
  } cases[] = {
      {"0x1F", 31},
      {" 0x1F ", 31},
      {"0x1FF", 511},
      {"x100000000", 4294967296},
      {"xFFFFFFFFFFFFFFFF", -1},
      {"31", 31},
      {"", 0},
      {"x1F", 31},
  };
  for (int column : {kCritData, kCritMask}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      // Row 4 is the criterion of the macro's frame: READ and its criterion are rows 0 and 1, the
      // macro is 2 and its frame 3. The click makes the cell editable and also sets the indexes
      // that CellAction stores under.
      EXPECT_FALSE(list_.CellClick(4, column));
      EXPECT_EQ(rows_.CellTypeOf(4, column), ui::CellType::Editable);
      EXPECT_EQ(list_.iCellEvent, 1);
      EXPECT_EQ(list_.iCellFrame, 0);
      EXPECT_EQ(list_.iCellCriterion, 0);
      rows_.SetCell(4, column, c.text);
      window_.edited = 0;
      list_.CellAction(4, column);
      const Criterion& got = Messages::EventList[1].Frames[0].TestCriterions[0];
      EXPECT_EQ(column == kCritData ? got.Data : got.Mask, c.value);
      EXPECT_EQ(window_.edited, 1);
      // An accepted text stays as it was typed and is not put into the 0x form.
      EXPECT_EQ(rows_.Cell(4, column), c.text);
    }
    // A text that is no number is refused as the script criteria field
    // refuses it: the value stays, and so does the script's edited mark.
    for (const char* refused : {"0x1G", "zzx10", "x", "12 - ACK"}) {
      SCOPED_TRACE(refused);
      Criterion& target = Messages::EventList[1].Frames[0].TestCriterions[0];
      (column == kCritData ? target.Data : target.Mask) = 0x2A;
      list_.CellClick(4, column);
      rows_.SetCell(4, column, refused);
      window_.edited = 0;
      window_.messages.clear();
      list_.CellAction(4, column);
      EXPECT_EQ(column == kCritData ? target.Data : target.Mask, 0x2A);
      EXPECT_EQ(window_.edited, 0);
      // The cell is written again from the stored value, so the refused text does not stay on
      // screen.
      EXPECT_EQ(rows_.Cell(4, column), "0x2A");
      EXPECT_EQ(window_.messages, std::vector<std::string>{"The criterion value \"" + std::string(refused) +
                                                           "\" is not a number: type decimal digits, or hexadecimal "
                                                           "ones after 0x."});
    }
  }
  // The same edits aimed at the frame must not reach the criterion of the READ command at event 0.
  EXPECT_EQ(Messages::EventList[0].TestCriterions[0], (Criterion{.Parameter = 12, .Data = 1}));
  // Another column stores nothing; no operation named marks the script only.
  window_.edited = 0;
  list_.CellAction(4, kCritOp);
  EXPECT_EQ(window_.edited, 0);
  list_.iCellEvent = -1;
  const auto before = Messages::EventList;
  rows_.SetCell(1, kCritData, "0x77");
  list_.CellAction(1, kCritData);
  EXPECT_EQ(window_.edited, 1);
  EXPECT_EQ(Messages::EventList[0].TestCriterions, before[0].TestCriterions);
}

TEST_F(CriteriaListTest, RebuildEndsAnOpenEditFirst) {
  Messages::EventList.push_back(Command("READ", 2));
  list_.RefreshCriterions();
  list_.CellClick(2, kCritData);
  // Stands for an open cell editor. EndEdit records the row count only while this is set.
  window_.editor_open = true;
  list_.RefreshCriterions();
  EXPECT_FALSE(window_.editor_open);
  // Three rows are the READ and its two criteria. A count of 0 would mean that the rows had been
  // removed under the open editor.
  EXPECT_EQ(window_.rows_at_end_edit, 3) << "the edit ends while its row is still there";
}

TEST_F(CriteriaListTest, ClosingRefreshRebuildsAnExpandedFirstRowOnly) {
  LoggingRows& events = window_.event_rows;
  // An empty event list: a redraw, nothing else.
  list_.ClosingRefresh();
  EXPECT_TRUE(events.log.empty());
  EXPECT_EQ(window_.redraws, 1);
  // Collapsed: left alone.
  events.AddFolderRow("0");
  events.AddFolderRow("1");
  list_.ClosingRefresh();
  EXPECT_TRUE(events.log.empty());
  EXPECT_FALSE(events.IsExpanded(0));
  // Expanded: built again and expanded still.
  events.Expand(0, 2);
  list_.ClosingRefresh();
  // Collapsing and expanding again is how the children get rebuilt. Row 1 does not appear, since
  // just the first row is treated this way.
  EXPECT_EQ(events.log, (std::vector<std::string>{"collapse 0", "expand 0"}));
  EXPECT_TRUE(events.IsExpanded(0));
  EXPECT_EQ(window_.redraws, 3);
}

TEST_F(CriteriaListTest, FilterCheckBoxRebuildsAndKeepsTheMark) {
  ExampleScript();
  list_.iCellEvent = 1;
  list_.ShowCriterionsOnly(true);
  EXPECT_EQ(list_.flgShowCriterionOnly, 1);
  EXPECT_EQ(rows_.RowCount(), 6);
  // With PING filtered out, the marked WRITE is row 0. It goes back to row 1 when the filter is
  // taken off.
  EXPECT_EQ(window_.top_row, 0);
  list_.ShowCriterionsOnly(false);
  EXPECT_EQ(list_.flgShowCriterionOnly, 0);
  EXPECT_EQ(rows_.RowCount(), 9);
  EXPECT_EQ(window_.top_row, 1);
  EXPECT_EQ(list_.iCellEvent, 1);
}

// ---- The criteria of the whole script

class ScriptCriteriaTest : public ::testing::Test {
 protected:
  void SetUp() override { Module1::ResetGlobals(); }
  void TearDown() override { Module1::ResetGlobals(); }
  ui::RowModel rows_;
  int edits_ = 0;
  // Passed as the callback for edits, so the tests can count how many calls really changed the
  // criteria.
  std::function<void()> edited_ = [this] { ++edits_; };
};

TEST_F(ScriptCriteriaTest, AddingShowsOneRowPerCriterion) {
  // Parameters 6 to 17 are the alerts of slaves 0 to 11, so 17 names slave 11 and 9 names slave 3.
  // Values without an x are decimal: "12" is shown as 0x0C.
  struct Case {
    int64_t parameter, operation;
    std::string value;
    int64_t data;
    std::string text;
  } cases[] = {
      {0, 0, "0x00", 0, "Nbr of ACK = 0x00"},
      {17, 3, "x10", 16, "Nbr of Slave 11 alerts > 0x10"},
      {3, 1, "12", 12, "Nbr of PREQ <> 0x0C"},
      {0, 0, "0x1f", 31, "Nbr of ACK = 0x1F"},
      {9, 2, "0x100", 256, "Nbr of Slave 3 alerts < 0x0100"},
      {0, 0, "", 0, "Nbr of ACK = 0x00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Only the model is cleared. The row left by the case before must go when the add lists the
    // criteria anew, which is why one row is expected each time.
    Module1::ScriptCriterions.clear();
    AddScriptCriterion(rows_, c.parameter, c.operation, c.value, edited_);
    ASSERT_EQ(Module1::ScriptCriterions.size(), 1u);
    Criterion want;
    want.Parameter = c.parameter;
    want.Operation = c.operation;
    want.Data = c.data;
    EXPECT_EQ(Module1::ScriptCriterions[0], want);
    ASSERT_EQ(rows_.RowCount(), 1);
    EXPECT_EQ(rows_.Cell(0, 0), c.text);
  }
  EXPECT_EQ(edits_, 6);
  // Repeats the last case. Equal criteria are both kept and give two equal rows.
  AddScriptCriterion(rows_, 0, 0, "", edited_);
  EXPECT_EQ(rows_.RowCount(), 2);
  EXPECT_EQ(rows_.Cell(0, 0), rows_.Cell(1, 0));
  EXPECT_EQ(ScriptParameterNames().size(), 18u);
  EXPECT_EQ(ScriptParameterNames()[6], "Nbr of Slave 0 alerts");
}

// A value that is no number is refused with a word, never stored as another.
TEST_F(ScriptCriteriaTest, ValuesThatAreNoNumberAddNothing) {
  // Covers a prefix without digits, a sign, a fraction, a blank between digits, and two numbers
  // too large for 64 bits: a 1 followed by sixteen hex zeros, and twenty nines.
  for (const char* value : {"0x1G", "abc", "12abc", "1.5", "0x", "x", "-1", "0x1 2", "0x10000000000000000",
                            "99999999999999999999"}) {
    SCOPED_TRACE(value);
    Module1::ScriptCriterions.clear();
    rows_.RemoveAllRows();
    std::string refused;
    EXPECT_FALSE(AddScriptCriterion(rows_, 0, 0, value, edited_, &refused));
    EXPECT_TRUE(Module1::ScriptCriterions.empty());
    EXPECT_EQ(rows_.RowCount(), 0);
    EXPECT_EQ(refused, std::string("The criterion value \"") + value +
                           "\" is not a number: type decimal digits, or hexadecimal ones after 0x.");
  }
  EXPECT_EQ(edits_, 0);
  // The last text has more digits than the refused twenty nines, but leading zeros do not count
  // against the range.
  for (const char* value : {" 0x1F ", "0XFFFFFFFFFFFFFFFF", "000000000000000000000012"}) {
    SCOPED_TRACE(value);
    EXPECT_TRUE(AddScriptCriterion(rows_, 0, 0, value, edited_));
  }
  EXPECT_EQ(Module1::ScriptCriterions[0].Data, 31);
  EXPECT_EQ(Module1::ScriptCriterions[2].Data, 12);
}

TEST_F(ScriptCriteriaTest, DeleteAndBackspaceRemoveTheSelectedCriterion) {
  // Added without the callback, which is optional, so edits_ is still 0 when the key presses
  // start.
  for (int64_t p : {1, 2, 3, 4}) AddScriptCriterion(rows_, p, 0, "1");
  const auto all = Module1::ScriptCriterions;
  // Other keys, or no selection: nothing.
  for (int key : {int{'a'}, 13, 30, 31}) {
    // A row is selected, so the key alone decides that nothing happens.
    rows_.SetListIndex(1);
    EXPECT_FALSE(ScriptCriterionKeyDown(rows_, key, edited_));
  }
  rows_.SetListIndex(-1);
  EXPECT_FALSE(ScriptCriterionKeyDown(rows_, 127, edited_));
  EXPECT_EQ(Module1::ScriptCriterions, all);
  EXPECT_EQ(edits_, 0);

  rows_.SetListIndex(1);
  EXPECT_FALSE(ScriptCriterionKeyDown(rows_, 127, edited_));
  // After the first delete the criteria have parameters 1, 3 and 4, so row 2 is now the one with
  // 4. The first and third of the original four remain.
  rows_.SetListIndex(2);
  EXPECT_FALSE(ScriptCriterionKeyDown(rows_, 8, edited_));
  EXPECT_EQ(Module1::ScriptCriterions, (std::vector<Criterion>{all[0], all[2]}));
  ASSERT_EQ(rows_.RowCount(), 2);
  EXPECT_EQ(rows_.Cell(1, 0), ScriptCriterionText(all[2]));
  EXPECT_EQ(edits_, 2);
}

TEST_F(ScriptCriteriaTest, RowsOfAReplacedScriptDeleteNothing) {
  for (int64_t p : {1, 2, 3}) AddScriptCriterion(rows_, p, 0, "1");
  // Another script is loaded while the rows stay.
  Module1::ScriptCriterions.clear();
  Criterion other;
  other.Parameter = 5;
  Module1::ScriptCriterions = {other, other};
  // The rows still show three criteria while the model holds two others, and this mismatch is what
  // the key handler has to notice.
  EXPECT_FALSE(ScriptCriterionsShown(rows_));
  // Row 1 exists in the new script too, so a check of the range alone would delete a criterion
  // that the user has not seen.
  rows_.SetListIndex(1);
  EXPECT_FALSE(ScriptCriterionKeyDown(rows_, 127, edited_));
  EXPECT_EQ(Module1::ScriptCriterions.size(), 2u);
  EXPECT_EQ(edits_, 0);
  // The key press listed the new criteria instead of deleting one, so a second press would act on
  // rows that match the model.
  ASSERT_EQ(rows_.RowCount(), 2);
  EXPECT_EQ(rows_.Cell(0, 0), "Nbr of detected slaves = 0x00");
  EXPECT_TRUE(ScriptCriterionsShown(rows_));
}

}  // namespace
}  // namespace plomar::test
