// Moving an operation by dragging its row, Collapse All and Expand All, and
// Reset All BRA Files, over the event list's row model.
#include <string>
#include <vector>

#include "plomar/workspace/event_reorder.h"
#include "tests/plomar/workspace/event_list_fixture.h"

namespace plomar::workspace::test {
namespace {

using Texts = std::vector<std::string>;

class ReorderTest : public EventListTest {
 protected:
  void SetUp() override {
    EventListTest::SetUp();
    rows.RemoveAllRows();
    Build({Messages::F_Write, Messages::F_Read, Messages::F_Ping, Messages::F_AddComment, Messages::F_BusReset});
    rows.ClearSelection();
    props.flgScriptWasEdited = 0;
  }
  bool Drop(int position, int dragged) {
    return DragReorderEvent(rows, position, dragged, props, [this] { ++checks; });
  }
  Texts RowNames() const {
    Texts names;
    for (int r = 0; r < rows.RowCount(); ++r) names.push_back(rows.Cell(r, 2));
    return names;
  }
  int checks = 0;
};

TEST_F(ReorderTest, MovesAgreeInListAndScript) {
  struct Case {
    int dragged, position;
    Texts order;
    bool moved;
  };
  const std::vector<Case> cases = {
      {1, 3, {"WRITE", "PING", "Comment", "READ", "RESET"}, true},
      {3, 1, {"WRITE", "Comment", "READ", "PING", "RESET"}, true},
      {4, 0, {"RESET", "WRITE", "READ", "PING", "Comment"}, true},
      {4, 4, {"WRITE", "READ", "PING", "Comment", "RESET"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dragged) + " onto " + std::to_string(c.position));
    SetUp();
    checks = 0;
    EXPECT_TRUE(Drop(c.position, c.dragged));
    EXPECT_EQ(Names(), c.order);
    EXPECT_EQ(RowNames(), c.order);
    ExpectInStep();
    EXPECT_EQ(checks, 1) << "the check runs also for a refused move";
    EXPECT_EQ(props.flgScriptWasEdited, c.moved ? 1 : 0);
    if (c.moved) {
      EXPECT_TRUE(rows.CellBold(c.position, 2));
      EXPECT_TRUE(rows.IsFolder(c.position));
      EXPECT_EQ(rows.Cell(c.position, 3), Messages::EventList[static_cast<size_t>(c.position)].Summary());
    }
    TearDown();
  }
}

TEST_F(ReorderTest, DropsThatMoveNothing) {
  // Below the last row: nothing, not even the check.
  Drop(5, 1);
  EXPECT_EQ(checks, 0);
  // A child row dragged or dropped on.
  rows.SetExpanded(0, true);
  const Texts before = RowNames();
  Drop(1, 3 + rows.DescendantCount(0));
  Drop(rows.DescendantCount(0) + 2, 1);
  EXPECT_EQ(RowNames(), before);
  EXPECT_EQ(checks, 2);
  EXPECT_EQ(props.flgScriptWasEdited, 0);
}

TEST_F(ReorderTest, APlainRowComesBackAsAFolderWithItsFrames) {
  Messages::F_LoopEnd();
  Messages::EventList[1].Frames.emplace_back("kept");
  Messages::EventList[1].FrameCount = 1;
  Drop(0, 5);
  EXPECT_EQ(Names().front(), "Loop End");
  EXPECT_TRUE(rows.IsFolder(0));
  EXPECT_EQ(Messages::EventList[2].Frames.size(), 1u) << "READ moved one down with its frames";
  ExpectInStep();
}

TEST_F(ReorderTest, CollapseAndExpandAll) {
  ExpandAllEvents(rows);
  for (int r = 0; r < rows.RowCount(); ++r)
    if (!rows.Cell(r, 0).empty() && rows.IsFolder(r)) { EXPECT_TRUE(rows.Expanded(r)) << r; }
  EXPECT_GT(rows.RowCount(), 5);
  EXPECT_EQ(props.flgAllCollapsed, rows.ExpandedCount());
  EXPECT_GT(props.flgAllCollapsed, 0);
  EXPECT_FALSE(services.drag);

  bool drag = false;
  CollapseAllEvents(rows, props, [&](bool on) { drag = on; });
  EXPECT_EQ(rows.RowCount(), 5);
  EXPECT_EQ(rows.ExpandedCount(), 0);
  EXPECT_EQ(props.flgAllCollapsed, 0);
  EXPECT_TRUE(drag);

  rows.RemoveAllRows();
  props.flgAllCollapsed = 3;
  drag = false;
  CollapseAllEvents(rows, props, [&](bool on) { drag = on; });
  EXPECT_EQ(props.flgAllCollapsed, 0);
  EXPECT_TRUE(drag);
}

TEST_F(ReorderTest, ResetAllBraFiles) {
  ResetAllBraFiles();  // no channel: nothing to do
  Messages::ChannelContent.resize(2);
  for (auto& c : Messages::ChannelContent) c.flgFileIsGenerated = 1;
  ResetAllBraFiles();
  for (auto& c : Messages::ChannelContent) EXPECT_EQ(c.flgFileIsGenerated, 0);
}

}  // namespace
}  // namespace plomar::workspace::test
