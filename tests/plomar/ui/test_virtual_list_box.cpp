#include "plomar/ui/virtual_list_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui_env.h"
#include "plomar/ui/keys.h"
#include "tests/support/wx_input.h"

namespace plomar::ui {
namespace {

using test::Pump;
using test::PumpUntil;

// A list of two million rows that exist only as a count and a text callback.
class VirtualListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win = std::make_unique<Window>("Virtual list", 500, 400);
    win->BeginBuild();
    list = &win->Add<VirtualListBox>("List", 10, 10, 480, 380, 3);
    list->SetHasHeading(true);
    list->SetHeadings("Row\tSquare\tText");
    list->SetColumnWidths("80,120,*");
    list->SetRowHeight(18);
    list->SetOwnScrollBar(true);
    list->Rows().count = [this] { return rows; };
    list->Rows().texts = [](int64_t row, std::vector<std::string>& cells) {
      cells = {std::to_string(row), std::to_string(row * row), "row " + std::to_string(row)};
    };
    win->EndBuild();
    win->Show();
    ASSERT_TRUE(PumpUntil([&] { return win->Frame()->IsShownOnScreen(); }));
    list->RowsChanged();
    // Drawn once, before any input aims at a row.
    EXPECT_TRUE(test::Drawn(list->Body()));
  }
  void TearDown() override {
    win.reset();
    Pump(20);
  }
  // Screen point inside a visible row, in the first column.
  wxPoint RowPoint(int64_t row) {
    const int y = list->RowHeight() + 2 + static_cast<int>(row - list->ScrollPosition()) * list->RowHeight() + 5;
    return list->Body()->ClientToScreen(wxPoint(20, y - list->RowHeight() - 2));
  }

  int64_t rows = 2'000'000;
  std::unique_ptr<Window> win;
  VirtualListBox* list = nullptr;
  qvo::test::Input sim;
};

TEST_F(VirtualListTest, RowsComeFromTheCallbacks) {
  EXPECT_EQ(list->Heading(1), "Square");
  EXPECT_EQ(list->Rows().Cell(1'999'999, 0), "1999999");
  EXPECT_EQ(list->VisibleRowCount(), (380 - 4 - 20) / 18);
  list->SetScrollPosition(5'000'000);
  EXPECT_EQ(list->ScrollPosition(), 2'000'000 - list->VisibleRowCount());
  list->SetScrollPosition(-4);
  EXPECT_EQ(list->ScrollPosition(), 0);
  EXPECT_EQ(list->RowFromXY(5, list->RowHeight() + 2 + 18 * 3 + 1), 3);
  EXPECT_EQ(list->RowFromXY(5, 3), -1);  // the heading
}

TEST_F(VirtualListTest, ClicksKeysAndMultipleSelection) {
  sim.MouseMove(RowPoint(2));
  sim.MouseClick();
  ASSERT_TRUE(PumpUntil([&] { return list->Rows().ListIndex() == 2; }));
  list->SetFocus();
  EXPECT_TRUE(PumpUntil([&] { return list->HasFocus(); }));
  sim.Char(WXK_DOWN);
  ASSERT_TRUE(PumpUntil([&] { return list->Rows().ListIndex() == 3; }));
  sim.Char(WXK_UP);
  sim.Char(WXK_UP);
  ASSERT_TRUE(PumpUntil([&] { return list->Rows().ListIndex() == 1; }));
  // Single selection unless asked otherwise.
  list->ClickAt(20, list->RowHeight() + 2 + 18 * 4 + 4, /*ctrl=*/true);
  EXPECT_EQ(list->Rows().SelCount(), 1);
  list->SetMultipleSelection(true);
  list->ClickAt(20, list->RowHeight() + 2 + 18 * 1 + 4);
  list->ClickAt(20, list->RowHeight() + 2 + 18 * 6 + 4, false, /*shift=*/true);
  list->ClickAt(20, list->RowHeight() + 2 + 18 * 3 + 4, /*ctrl=*/true);
  EXPECT_EQ(list->Rows().SelectedRows(), (std::vector<int64_t>{1, 2, 4, 5, 6}));
}

// The toolkit's wheel counts away from the user as positive; the handler gets
// whole notches counted towards the user.
TEST_F(VirtualListTest, WheelNotchesTowardsTheUser) {
  std::vector<int> notches;
  list->MouseWheel = [&](int, int, int, int dy) {
    notches.push_back(dy);
    return true;
  };
  const auto turn = [&](int rotation) {
    wxMouseEvent e(wxEVT_MOUSEWHEEL);
    e.m_wheelRotation = rotation;
    e.m_wheelDelta = 120;
    e.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    list->Body()->GetEventHandler()->ProcessEvent(e);
  };
  turn(-120);
  turn(240);
  turn(-60);  // half a notch waits for the other half
  EXPECT_EQ(notches, (std::vector<int>{1, -2}));
  turn(-60);
  EXPECT_EQ(notches, (std::vector<int>{1, -2, 1}));
  // Unhandled, the wheel scrolls the list itself.
  list->MouseWheel = nullptr;
  turn(-120);
  EXPECT_EQ(list->ScrollPosition(), 3);
}

TEST_F(VirtualListTest, DraggingARowOutCarriesPrivateText) {
  std::vector<std::string> started;
  list->StartDrag = [&](const DragItem& item) { started.push_back(item.private_text); };
  list->DragRow = [](DragItem& item, int64_t row) {
    item.private_text = "R:" + std::to_string(row);
    return true;
  };
  EXPECT_FALSE(list->DragRowOut(7)) << "dragging out is off by default";
  list->SetAllowDragOut(true);
  EXPECT_TRUE(list->DragRowOut(7));
  EXPECT_FALSE(list->DragRowOut(rows));
  // A real drag from a row starts it too.
  sim.MouseMove(RowPoint(4));
  sim.MouseDown();
  const wxPoint p = RowPoint(4);
  for (int d = 2; d <= 20; d += 6) sim.MouseMove(p + wxPoint(d, d));
  sim.MouseUp();
  ASSERT_TRUE(PumpUntil([&] { return started.size() == 2; }));
  EXPECT_EQ(started, (std::vector<std::string>{"R:7", "R:4"}));
}

TEST_F(VirtualListTest, ShrinkingRowsKeepsTheSelectionInside) {
  list->SetMultipleSelection(true);
  list->Rows().SelectRange(5, 50);
  rows = 10;
  list->RowsChanged();
  EXPECT_EQ(list->Rows().SelectedRows(), (std::vector<int64_t>{5, 6, 7, 8, 9}));
  EXPECT_EQ(list->ScrollPosition(), 0);
}


// Rows that arrive below the shown ones, as a trace load adds them, leave the
// shown rows as they are: the rows' area is not drawn again for them.
TEST(VirtualListRepaint, RowsAddedOutOfViewDrawNothing) {
  Window win("Growing list", 500, 440);
  win.BeginBuild();
  auto& list = win.Add<VirtualListBox>("List", 10, 10, 480, 380, 3);
  auto& mark = win.Add<Canvas>("Mark", 10, 400, 40, 30);
  list.SetRowHeight(18);
  list.SetOwnScrollBar(true);
  int64_t rows = 1'000'000;
  list.Rows().count = [&rows] { return rows; };
  list.Rows().texts = [](int64_t row, std::vector<std::string>& cells) { cells = {std::to_string(row)}; };
  win.EndBuild();
  win.Show();
  ASSERT_TRUE(PumpUntil([&] { return win.Frame()->IsShownOnScreen(); }));
  list.RowsChanged();
  ASSERT_TRUE(test::Drawn(list.Body()));
  const int64_t before = list.Paints();
  for (int round = 0; round < 20; ++round) {
    const int64_t old = rows;
    rows += 50'000;
    list.RowsAppended(old);
    // A frame of the window goes by: a repaint the list asked for is in it.
    ASSERT_TRUE(test::Drawn(mark.Widget()));
  }
  EXPECT_EQ(list.Paints(), before);

  // Rows that land in view are drawn.
  rows = 3;
  list.RowsChanged();
  ASSERT_TRUE(test::Drawn(mark.Widget()));
  const int64_t shown = list.Paints();
  rows = 5;
  list.RowsAppended(3);
  ASSERT_TRUE(test::Drawn(mark.Widget()));
  EXPECT_GT(list.Paints(), shown);
  EXPECT_EQ(list.Rows().Cell(4, 0), "4");
}

}  // namespace
}  // namespace plomar::ui
