// Event rows and child rows: expansion, the forced check boxes, renumbering,
// finding a row's operation and the drag switch.
#include <gtest/gtest.h>

#include "tests/plomar/workspace/event_list_fixture.h"

namespace plomar::workspace::test {
namespace {

struct Child {
  std::string name;   // column 2
  std::string value;  // column 3 (for frame rows: not compared)
  std::string tag0;
  std::string tag3;
  bool bold = false;
  bool check_box = false;
  bool checked = false;
};

TEST_F(EventListTest, ExpandingAnOperationAddsItsParameterAndFrameRows) {
  struct Case {
    const char* what;
    void (*build)();
    std::vector<Child> children;
  };
  const Case cases[] = {
      {"WRITE",
       Messages::F_Write,
       {{"Device Address (DA)", "0 - Not Enumerated", "", "1"},
        {"Register Address (RA)", "0x0000", "", "1"},
        {"Register Data (D)", "0x00", "", "1"}}},
      {"SET FRAME SHAPE",
       Messages::F_SetFrameShape,
       {{"Device Address (DA)", "15 - Broadcast", "", "1"},
        {"Select Bank (BSEL)", "0 - Bank 0", "", "1"},
        {"Row Control (ROW)", "0 - 48 rows", "", "1"},
        {"Column Control (COL)", "0 - 2 columns", "", "1"},
        {"SSP Period (P)", "0", "", "1"},
        {"WRITE", "", "0", "", true},
        {"Set SSP", "", "1", "", true}}},
      {"Frame Start",
       Messages::F_FrameBegin,
       {{"Repeat", "1", "", "1"},
        {"Row Control (ROW)", "0 - 48 Rows", "", "1", false, true, true},
        {"Column Control (COL)", "0 - 2 Columns", "", "1", false, true, false},
        {"Ping Request (PREQ)", "0 - No", "", "1"},
        {"Static Sync (SS)", "0xB1", "", "1"},
        {"Select PHY (PHY)", "Repeat - previous value", "", "0"},
        {"Dynamic Sync (DS)", "Valid", "", "1"},
        {"Parity (P)", "Valid", "", "0"},
        {"Negative Acknowledgment (NAK)", "0 - No", "", "1"},
        {"Positive Acknowledgment (ACK)", "0 - No", "", "1"}}},
      {"Comment", Messages::F_AddComment, {{"Text", "", "", "1"}}},
      {"Loop End as a loaded script has it", Messages::F_LoopEnd, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rows.RemoveAllRows();
    Messages::EventList.clear();
    c.build();
    ASSERT_EQ(rows.RowCount(), 1);
    // The forced flags: ROW forced, COL not; slots 10 and 11 are no rows.
    Messages::EventList[0].ParameterValue[10] = "1";
    Messages::EventList[0].ParameterValue[11] = "0";
    rows.SetFolder(0, true);
    rows.SetExpanded(0, true);
    ASSERT_EQ(rows.RowCount(), 1 + static_cast<int>(c.children.size()));
    for (size_t i = 0; i < c.children.size(); ++i) {
      const Child& want = c.children[i];
      const int r = 1 + static_cast<int>(i);
      SCOPED_TRACE(want.name);
      EXPECT_EQ(rows.Cell(r, 0), "");
      EXPECT_EQ(rows.Cell(r, 2), want.name);
      if (!want.bold) { EXPECT_EQ(rows.Cell(r, 3), want.value); }
      if (want.bold) { EXPECT_EQ(rows.Cell(r, 3), Messages::EventList[0].Frames[i - 5].Summary()); }
      EXPECT_EQ(rows.CellTag(r, 0), want.tag0);
      EXPECT_EQ(rows.CellTag(r, 3), want.tag3);
      EXPECT_EQ(rows.CellBold(r, 2), want.bold);
      EXPECT_EQ(rows.CellTypeOf(r, 0) == ui::CellType::CheckBox, want.check_box);
      EXPECT_EQ(rows.CellCheck(r, 0), want.checked);
    }
  }
}

TEST_F(EventListTest, SearchMarkDoesNotKeepARowShut) {
  Messages::F_Write();
  rows.SetCellTag(0, 0, "s");
  rows.SetExpanded(0, true);
  EXPECT_EQ(rows.RowCount(), 4);
  editor.CleanCellTag();
  for (int r = 0; r < rows.RowCount(); ++r) EXPECT_EQ(rows.CellTag(r, 0), "");
  // Value-cell tags stay.
  EXPECT_EQ(rows.CellTag(1, 3), "1");
}

TEST_F(EventListTest, CleanCellTagClearsColumnZeroOfEveryRowOnly) {
  editor.CleanCellTag();  // empty list: nothing happens
  Build({Messages::F_SetFrameShape, Messages::F_Write});
  rows.SetExpanded(0, true);
  rows.SetCellTag(0, 0, "s");
  rows.SetCellTag(rows.RowCount() - 1, 0, "s");
  editor.CleanCellTag();
  for (int r = 0; r < rows.RowCount(); ++r) EXPECT_EQ(rows.CellTag(r, 0), "") << r;
  EXPECT_EQ(rows.CellTag(1, 3), "1");
  EXPECT_EQ(rows.Cell(6, 2), "WRITE");  // the frame row is still a frame row
}

TEST_F(EventListTest, ExpandedCountSwitchesDragReordering) {
  Build({Messages::F_Write, Messages::F_Read, Messages::F_Ping});
  auto walk = [this] {
    int64_t n = 0;
    for (int r = 0; r < rows.RowCount(); ++r) n += !rows.Cell(r, 0).empty() && rows.Expanded(r);
    return n;
  };
  struct Step {
    int row;
    bool expand;
    int64_t count;
    bool drag;
  };
  // Rows as they stand at each step: READ sits below WRITE's three children.
  const Step steps[] = {{0, true, 1, false}, {4, true, 2, false}, {0, false, 1, false}, {1, false, 0, true}};
  EXPECT_EQ(editor.CollapseCheck(), 0);
  for (const Step& s : steps) {
    rows.SetExpanded(s.row, s.expand);
    EXPECT_EQ(props.flgAllCollapsed, s.count);
    EXPECT_EQ(editor.CollapseCheck(), walk());
    EXPECT_EQ(services.drag, s.drag);
  }
}

TEST_F(EventListTest, RenumberingCountsEventRowsOnly) {
  Build({Messages::F_Write, Messages::F_SetFrameShape, Messages::F_Read});
  rows.SetExpanded(0, true);
  rows.SetExpanded(4, true);
  for (int r = 0; r < rows.RowCount(); ++r)
    if (!rows.Cell(r, 0).empty()) rows.SetCell(r, 0, "*");
  RenumberEventRows(rows);
  std::vector<std::string> numbers;
  for (int r = 0; r < rows.RowCount(); ++r) numbers.push_back(rows.Cell(r, 0));
  EXPECT_EQ(numbers, (std::vector<std::string>{"0", "", "", "", "1", "", "", "", "", "", "", "", "2"}));
}

TEST_F(EventListTest, ARowFindsItsOperationAndOffset) {
  Build({Messages::F_Write, Messages::F_SetFrameShape});
  rows.SetExpanded(1, true);  // SET FRAME SHAPE: five parameters, two frames
  struct Case {
    int row;
    int event_row;
    int64_t index;
    int64_t offset;
  };
  const Case cases[] = {{0, 0, 0, -1}, {1, 1, 1, -1}, {2, 1, 1, 0}, {6, 1, 1, 4}, {7, 1, 1, 5}, {8, 1, 1, 6}};
  for (const Case& c : cases) {
    const RowPlace p = FindOperation(rows, c.row);
    EXPECT_EQ(p.event_row, c.event_row) << c.row;
    EXPECT_EQ(p.index, c.index) << c.row;
    EXPECT_EQ(p.offset, c.offset) << c.row;
  }
  EXPECT_EQ(FindOperation(rows, 99).index, -1);
}

}  // namespace
}  // namespace plomar::workspace::test
