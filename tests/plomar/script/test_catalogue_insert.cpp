// Where a new operation lands: last, or behind the selected operation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plomar/script/catalogue.h"
#include "recording_view.h"

namespace plomar::test {
namespace {

// Prepares a script whose operations can be told apart and reads back both sides, the store and
// the rows, since an insertion must keep them in the same order.
class CatalogueInsert : public StoreTest {
 protected:
  // A script of five comments whose texts name them.
  void FiveOperations() {
    for (int i = 0; i < 5; ++i) {
      Messages::F_AddComment();
      // Written straight into the store, so the rows recorded so far do not show these texts.
      Messages::EventList.back().ParameterValue[0] = "op" + std::to_string(i);
    }
    // Throws away the rows, edit mark and check count left by the builders above. The rows are
    // then set up by hand, so a test sees only the effects of its own insertion.
    view = RecordingView();
    Messages::SetView(&view);
    for (int i = 0; i < 5; ++i) {
      view.events.AddFolderRow(std::to_string(i));
      view.events.SetCellText(i, 2, "Comment");
    }
  }

  std::vector<std::string> Column0() const {
    std::vector<std::string> out;
    for (const auto& r : view.events.rows) out.push_back(r.cells[0]);
    return out;
  }

  // Comments appear by their text and other operations by name, so one list shows where the new
  // operation landed.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const MsgEvent& e : Messages::EventList) out.push_back(e.Name == "Comment" ? e.ParameterValue[0] : e.Name);
    return out;
  }
};

// The new operation is appended as number 5 and then moved to 3, behind the selected row 2; op3
// and op4 go down one place and the rows are renumbered.
TEST_F(CatalogueInsert, SelectedOperationRowTakesTheNewOperationBehindIt) {
  FiveOperations();
  view.events.SetSelected(2, true);
  Messages::F_LogBegin();

  EXPECT_EQ(Texts(), (std::vector<std::string>{"op0", "op1", "op2", "Log Begin", "op3", "op4"}));
  EXPECT_EQ(Messages::EventItemCount, 6);
  EXPECT_EQ(Column0(), (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
  const auto& row = view.events.rows[3];
  EXPECT_EQ(row.cells[2], "Log Begin");
  EXPECT_TRUE(row.bold[2]);
  EXPECT_EQ(row.cells[3], "DA=1, DP=1, CMP=PRBS");
  EXPECT_TRUE(row.selected);
  EXPECT_FALSE(view.events.rows[2].selected);
  EXPECT_EQ(view.events.FirstSelectedRow(), 3);
  // The list scrolls to two rows above the selected one: 3 - 2 = 1.
  EXPECT_EQ(view.events.top_row, 1);
  EXPECT_TRUE(view.edited);
  EXPECT_EQ(view.checks, 1);
}

TEST_F(CatalogueInsert, ExpandedSelectedRowIsCollapsedFirst) {
  FiveOperations();
  // The children take rows 3 to 5. Collapsing removes them, so row index and operation index agree
  // again and the new row can go in at 3.
  view.events.Expand(2, 3);
  view.events.SetSelected(2, true);
  Messages::F_Write();
  EXPECT_FALSE(view.events.rows[2].expanded);
  EXPECT_EQ(Column0(), (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
  EXPECT_EQ(view.events.rows[3].cells[2], "WRITE");
  EXPECT_EQ(Texts()[3], "WRITE");
}

TEST_F(CatalogueInsert, ChildRowOrNoSelectionLeavesTheOperationLast) {
  for (bool child : {false, true}) {
    SCOPED_TRACE(child);
    // Both passes share one test body, so the operations of the first pass have to be cleared by
    // hand.
    Messages::ResetStore();
    FiveOperations();
    if (child) {
      view.events.Expand(2, 2);
      // Row 3 is a child with an empty column 0, so it names no operation to insert behind. The
      // selection stays there.
      view.events.SetSelected(3, true);
    }
    Messages::F_Write();
    EXPECT_EQ(Texts().back(), "WRITE");
    EXPECT_EQ(view.events.rows.back().cells[0], "5");
    EXPECT_EQ(view.events.rows.back().cells[2], "WRITE");
    EXPECT_EQ(view.events.FirstSelectedRow(), child ? 3 : -1);
    // With the child selected, the top row is 3 - 2 = 1. With no selection the list scrolls to the
    // new last row.
    EXPECT_EQ(view.events.top_row, child ? 1 : view.events.RowCount() - 1);
  }
}

// Each insertion selects its new row. Loop Begin lands at 1 and is selected, so Loop End goes to 2
// and the pair stays in order.
TEST_F(CatalogueInsert, SecondBuilderFollowsTheFirst) {
  FiveOperations();
  view.events.SetSelected(0, true);
  Messages::F_LoopBegin();
  Messages::F_LoopEnd();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"op0", "Loop Begin", "Loop End", "op1", "op2", "op3", "op4"}));
  EXPECT_EQ(Column0(), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6"}));
  // A moved plain row comes back as a folder row.
  EXPECT_TRUE(view.events.rows[2].folder);
  EXPECT_EQ(view.events.FirstSelectedRow(), 2);
  EXPECT_EQ(view.events.top_row, 0);
}

// The new operation is already in the right place behind row 4, but the selection must still move
// on to row 5.
TEST_F(CatalogueInsert, SelectedLastOperationKeepsTheNewOneLast) {
  FiveOperations();
  view.events.SetSelected(4, true);
  Messages::F_BlockEnd();
  EXPECT_EQ(Texts().back(), "Block End");
  EXPECT_EQ(Column0(), (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
  EXPECT_EQ(view.events.FirstSelectedRow(), 5);
}

// Column 0 decides the target. Text that is no number, and a number beyond the end of the list,
// both leave the new operation at the end.
TEST_F(CatalogueInsert, RowNamingNoOperationLeavesTheOperationLast) {
  FiveOperations();
  view.events.SetCellText(1, 0, "x");
  view.events.SetSelected(1, true);
  Messages::F_Write();
  EXPECT_EQ(Texts().back(), "WRITE");
  view.events.SetSelected(1, false);
  view.events.SetCellText(1, 0, "99");
  view.events.SetSelected(1, true);
  Messages::F_Read();
  EXPECT_EQ(Texts().back(), "READ");
}

TEST_F(CatalogueInsert, MovedOperationsKeepTheirFramesAndCriteriaMasks) {
  Messages::F_Write();
  Messages::F_DeviceEnumeration();
  // Frame 6 is the WRITE after the six READ frames. Criteria are set on a frame and on the
  // operation itself, so a move that drops either one is noticed.
  Messages::EventList[1].Frames[6].TestCriterions.push_back(Criterion{2, 1, 0, 0x10, 0x3C});
  Messages::EventList[1].TestCriterions.push_back(Criterion{1, 3, 2, 5, 0x0F});
  view.events.SetSelected(0, true);
  Messages::F_Ping();
  // The enumeration moved one place down by being copied.
  const MsgEvent& moved = Messages::EventList[2];
  ASSERT_EQ(moved.Name, "DEVICE ENUMERATION");
  ASSERT_EQ(moved.Frames.size(), 7u);
  EXPECT_EQ(moved.FrameCount, 7);
  ASSERT_EQ(moved.Frames[6].TestCriterions.size(), 1u);
  EXPECT_EQ(moved.Frames[6].TestCriterions[0], (Criterion{2, 1, 0, 0x10, 0x3C}));
  ASSERT_EQ(moved.TestCriterions.size(), 1u);
  EXPECT_EQ(moved.TestCriterions[0].Mask, 0x0F);
  EXPECT_EQ(Messages::EventList[1].Name, "PING");
  // PING now occupies the place the enumeration held and must not have kept any of its frames.
  EXPECT_TRUE(Messages::EventList[1].Frames.empty());
}

}  // namespace
}  // namespace plomar::test
