#include "plomar/ui/list_box.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include <wx/image.h>

#include "gui_env.h"
#include "text_fit.h"
#include "plomar/ui/keys.h"
#include "tests/support/wx_input.h"

namespace plomar::ui {
namespace {

using test::Drawn;
using test::Pump;
using test::PumpUntil;

// A small event list: five operations, each a folder with two parameter rows.
class ListBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win = std::make_unique<Window>("Event list", 640, 360);
    win->BeginBuild();
    list = &win->Add<ListBox>("EventListbox", 10, 10, 620, 340, 4);
    list->SetColumnWidths("64,24,218,*");
    const char* names[] = {"WRITE", "READ", "PING", "Comment", "RESET"};
    list->ExpandRow = [this](int row) {
      for (const char* p : {"Device Address (DA)", "Register Address (RA)"}) {
        int r = list->Rows().AddRow("");
        list->Rows().SetCell(r, 2, p);
        list->Rows().SetCell(r, 3, "0x0048");
        list->Rows().SetCellTag(r, 3, "1");
      }
      expanded.push_back(row);
    };
    for (int k = 0; k < 5; ++k) {
      int r = list->Rows().AddFolder(std::to_string(k));
      list->Rows().SetCellBold(r, 2, true);
      list->Rows().SetCell(r, 2, names[k]);
      list->Rows().SetCell(r, 3, "DA=0x48, RA=0x0010");
    }
    win->EndBuild();
    win->Show();
    ASSERT_TRUE(PumpUntil([&] { return win->Frame()->IsShownOnScreen(); }));
    // Drawn once, before any input aims at a row.
    EXPECT_TRUE(Drawn(win->Frame()));
  }
  void TearDown() override {
    SetMenuPresenter(nullptr);
    win.reset();
    Pump(20);
  }
  // Screen point of the middle of a cell.
  wxPoint CellCentre(int row, int column) {
    int x, y, w, h;
    EXPECT_TRUE(list->CellBounds(row, column, x, y, w, h));
    return list->Widget()->ClientToScreen(wxPoint(x + w / 2, y + h / 2));
  }
  void Click(wxPoint p, int button = wxMOUSE_BTN_LEFT) {
    EXPECT_TRUE(sim.MouseMove(p));
    EXPECT_TRUE(sim.MouseClick(button));
  }
  // Presses on a row, moves in steps onto another and lets go.
  void Drag(int from, int to) {
    // Each step waits until the list has handled it, so the toolkit merges
    // no two moves and the release comes after the last.
    EXPECT_TRUE(sim.MouseMove(CellCentre(from, 2)));
    EXPECT_TRUE(sim.MouseDown());
    wxPoint a = CellCentre(from, 2), b = CellCentre(to, 2);
    for (int i = 1; i <= 5; ++i) EXPECT_TRUE(sim.MouseDragTo(a + (b - a) * i / 5));
    EXPECT_TRUE(sim.MouseUp());
  }

  std::unique_ptr<Window> win;
  ListBox* list = nullptr;
  std::vector<int> expanded;
  qvo::test::Input sim;
};

TEST_F(ListBoxTest, PaintHooksRunForEveryVisibleCellAndDefaultsStillDraw) {
  std::set<std::pair<int, int>> background, text;
  list->CellBackgroundPaint = [&](Graphics& g, int row, int column) {
    background.insert({row, column});
    g.SetForeColor(Color::RGB(0xFFEA6F));
    g.FillRect(0, 0, g.Width(), g.Height());
    return false;
  };
  list->CellTextPaint = [&](Graphics& g, int row, int column, int, int) {
    text.insert({row, column});
    if (column == 2) g.SetForeColor(Color::RGB(0x000080));
    return false;
  };
  list->Rows().SetListIndex(1);
  list->Invalidate();
  list->Body()->Update();
  ASSERT_TRUE(PumpUntil([&] { return background.size() >= 20; }));
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 4; ++column) {
      EXPECT_TRUE(background.count({row, column})) << row << "," << column;
      EXPECT_TRUE(text.count({row, column})) << row << "," << column;
    }
  EXPECT_FALSE(background.count({5, 0}));  // no hook below the last row

  wxImage shot = test::Grab(list->Body()).ConvertToImage();
  int x, y, w, h;
  ASSERT_TRUE(list->CellBounds(0, 3, x, y, w, h));
  // Row 0: the hook's background; row 1: the selection drawn over it.
  wxColour bg(shot.GetRed(x + w - 3, y + 2), shot.GetGreen(x + w - 3, y + 2), shot.GetBlue(x + w - 3, y + 2));
  EXPECT_EQ(bg, wxColour(0xFF, 0xEA, 0x6F));
  wxColour sel(shot.GetRed(x + w - 3, y + h + 2), shot.GetGreen(x + w - 3, y + h + 2), shot.GetBlue(x + w - 3, y + h + 2));
  EXPECT_NE(sel, wxColour(0xFF, 0xEA, 0x6F));
  EXPECT_NE(sel, *wxWHITE);
  // The text of "WRITE" in column 2 is drawn in the hook's navy.
  ASSERT_TRUE(list->CellBounds(0, 2, x, y, w, h));
  int navy = 0;
  for (int px = x; px < x + w; ++px)
    for (int py = y; py < y + h; ++py)
      if (shot.GetBlue(px, py) > 60 && shot.GetRed(px, py) < 60 && shot.GetGreen(px, py) < 60) ++navy;
  EXPECT_GT(navy, 5);
  ASSERT_TRUE(test::Grab(win->Frame()).SaveFile(test::ShotPath("plomar_ui_list_demo.png"), wxBITMAP_TYPE_PNG));
}

// Freezing nests: the list paints again after the last Thaw only, and a
// Thaw too many does nothing.
TEST_F(ListBoxTest, FreezeNestsAndTheLastThawPaints) {
  wxWindow* body = list->Body();
  list->Freeze();
  list->Freeze();
  for (int k = 0; k < 5; ++k) list->Rows().SetCell(k, 1, "W");
  EXPECT_TRUE(body->IsFrozen());
  list->Thaw();
  EXPECT_TRUE(body->IsFrozen());
  list->Thaw();
  EXPECT_FALSE(body->IsFrozen());
  list->Thaw();
  EXPECT_FALSE(body->IsFrozen());
  EXPECT_TRUE(Drawn(body));
  EXPECT_EQ(list->Rows().Cell(4, 1), "W");
}

TEST_F(ListBoxTest, KeyCodesReachTheKeyHandler) {
  std::vector<int> keys;
  list->KeyDown = [&](int key) {
    keys.push_back(key);
    return true;
  };
  list->SetFocus();
  EXPECT_TRUE(PumpUntil([&] { return list->Body()->HasFocus(); }));
  const int wx_keys[] = {WXK_DELETE, WXK_BACK, WXK_ESCAPE, WXK_LEFT, WXK_RIGHT, WXK_UP, WXK_DOWN, WXK_RETURN, WXK_TAB, 'a'};
  for (int k : wx_keys) EXPECT_TRUE(sim.Char(k));
  ASSERT_TRUE(PumpUntil([&] { return keys.size() >= 10; }));
  EXPECT_EQ(keys, (std::vector<int>{127, 8, 27, 28, 29, 30, 31, 13, 9, 'a'}));
}

TEST_F(ListBoxTest, UnhandledArrowKeysMoveTheSelection) {
  list->Rows().SetListIndex(2);
  list->SetFocus();
  EXPECT_TRUE(PumpUntil([&] { return list->Body()->HasFocus(); }));
  sim.Char(WXK_DOWN);
  ASSERT_TRUE(PumpUntil([&] { return list->Rows().ListIndex() == 3; }));
  sim.Char(WXK_RIGHT);
  ASSERT_TRUE(PumpUntil([&] { return list->Rows().Expanded(3); }));
  EXPECT_EQ(expanded, std::vector<int>{3});
  EXPECT_EQ(list->Rows().RowCount(), 7);
}

TEST_F(ListBoxTest, ClickOpensEditorAndReturnRaisesCellAction) {
  list->Rows().SetExpanded(0, true);
  ASSERT_EQ(list->Rows().RowCount(), 7);
  std::vector<std::pair<int, int>> clicks, actions;
  std::vector<int> typed;
  list->CellClick = [&](int row, int column, int, int) {
    clicks.push_back({row, column});
    if (column == 3 && list->Rows().CellTag(row, 3) == "1") {
      list->EditCell(row, column);
      return true;
    }
    return false;
  };
  list->CellKeyDown = [&](int, int, int key) {
    typed.push_back(key);
    return false;
  };
  list->CellAction = [&](int row, int column) { actions.push_back({row, column}); };
  Click(CellCentre(1, 3));
  ASSERT_TRUE(PumpUntil([&] { return list->Editing(); }));
  EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{{1, 3}}));
  EXPECT_EQ(list->ActiveCellText(), "0x0048");
  sim.Text("0x10");
  ASSERT_TRUE(PumpUntil([&] { return list->ActiveCellText() == "0x10"; }));
  EXPECT_TRUE(actions.empty());
  sim.Char(WXK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return !actions.empty(); }));
  EXPECT_EQ(actions, (std::vector<std::pair<int, int>>{{1, 3}}));
  EXPECT_EQ(list->Rows().Cell(1, 3), "0x10");
  EXPECT_FALSE(list->Editing());
  EXPECT_EQ(typed.back(), kKeyReturn);
  // Code that changes a cell raises no cell action.
  list->Rows().SetCell(2, 3, "7");
  EXPECT_TRUE(Drawn(list->Body()));
  EXPECT_EQ(actions.size(), 1u);
}

// Rows inserted or removed under the open editor (a remote command, a
// refresh) move its row: Return then writes into no row.
TEST_F(ListBoxTest, RowsChangingUnderTheEditorEndItWithoutWriting) {
  list->Rows().SetExpanded(0, true);
  std::vector<std::pair<int, int>> actions;
  list->CellClick = [&](int row, int column, int, int) {
    if (column != 3 || list->Rows().CellTag(row, 3) != "1") return false;
    list->EditCell(row, column);
    return true;
  };
  list->CellAction = [&](int row, int column) { actions.push_back({row, column}); };
  for (const bool insert : {true, false}) {
    SCOPED_TRACE(insert ? "a row inserted above" : "a row removed above");
    Click(CellCentre(2, 3));
    ASSERT_TRUE(PumpUntil([&] { return list->Editing(); }));
    sim.Text("0x77");
    ASSERT_TRUE(PumpUntil([&] { return list->ActiveCellText() == "0x77"; }));
    std::vector<std::string> before;
    if (insert) {
      list->Rows().InsertRow(0, "new");
    } else {
      list->Rows().RemoveRow(0);
    }
    for (int r = 0; r < list->Rows().RowCount(); ++r) before.push_back(list->Rows().Cell(r, 3));
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return !list->Editing(); }));
    Pump(20);
    std::vector<std::string> after;
    for (int r = 0; r < list->Rows().RowCount(); ++r) after.push_back(list->Rows().Cell(r, 3));
    EXPECT_EQ(after, before);
    EXPECT_TRUE(actions.empty());
  }
}

TEST_F(ListBoxTest, CheckBoxCellTogglesOnClick) {
  list->Rows().SetCellType(3, 1, CellType::CheckBox);
  std::vector<std::pair<int, int>> actions;
  list->CellAction = [&](int row, int column) { actions.push_back({row, column}); };
  int x, y, w, h;
  ASSERT_TRUE(list->CellBounds(3, 1, x, y, w, h));
  Click(list->Widget()->ClientToScreen(wxPoint(x + 2 + 8, y + h / 2)));
  ASSERT_TRUE(PumpUntil([&] { return !actions.empty(); }));
  EXPECT_TRUE(list->Rows().CellCheck(3, 1));
  EXPECT_EQ(actions, (std::vector<std::pair<int, int>>{{3, 1}}));
}

TEST_F(ListBoxTest, RightClickSelectsRowThenOpensContextualMenu) {
  ScriptedMenus menus;
  menus.QueueChoice("menuDelete");
  SetMenuPresenter(&menus);
  int selected_when_built = -2;
  std::string acted;
  list->ConstructContextualMenu = [&](MenuItem& base, int, int) {
    selected_when_built = list->Rows().ListIndex();
    base.Append("menuCopy", "&Copy");
    base.AppendSeparator();
    base.Append("menuDelete", "Delete");
    return true;
  };
  list->ContextualMenuAction = [&](MenuItem& hit) {
    acted = hit.name;
    return true;
  };
  list->Rows().SetListIndex(0);
  Click(CellCentre(2, 2), wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(PumpUntil([&] { return !acted.empty(); }));
  EXPECT_EQ(selected_when_built, 2);
  EXPECT_EQ(acted, "menuDelete");
  ASSERT_EQ(menus.offered.size(), 1u);
  EXPECT_EQ(menus.offered[0], (std::vector<std::string>{"Copy", "-", "Delete"}));
}

TEST_F(ListBoxTest, DragReordersThroughTheHandler) {
  list->SetDragReorderRows(true);
  std::vector<int> drops;
  bool take_over = true;
  list->DragReorder = [&](int position, int) {
    drops.push_back(position);
    return take_over;
  };
  auto drag = [&](int from, int to) { Drag(from, to); };
  drag(1, 3);
  ASSERT_TRUE(PumpUntil([&] { return drops.size() == 1; }));
  EXPECT_EQ(drops[0], 3);
  EXPECT_EQ(list->Rows().Cell(1, 2), "READ");  // the handler took over and moved nothing
  // Without a handler taking over, the list moves the row itself.
  take_over = false;
  drag(1, 3);
  ASSERT_TRUE(PumpUntil([&] { return drops.size() == 2; }));
  EXPECT_EQ(list->Rows().Cell(3, 2), "READ");
  EXPECT_EQ(list->Rows().Cell(1, 2), "PING");
  // With reordering off, a drag only selects.
  list->SetDragReorderRows(false);
  drag(0, 2);
  EXPECT_EQ(drops.size(), 2u);
}

TEST_F(ListBoxTest, DragIntoAnOpenFolderMakesAChild) {
  list->SetDragReorderRows(true);
  RowModel& m = list->Rows();
  m.SetExpanded(1, true);  // READ with its two parameter rows
  EXPECT_TRUE(Drawn(list->Body()));
  // PING dropped on READ's first parameter row joins READ's rows and takes
  // none of them.
  Drag(4, 2);
  ASSERT_TRUE(PumpUntil([&] { return m.Cell(2, 2) == "PING"; }));
  EXPECT_EQ(m.Depth(2), 1);
  EXPECT_EQ(m.DescendantCount(1), 3);
  EXPECT_EQ(m.ParentRow(3), 1);
  // Collapsing READ takes PING along; the other operations stay.
  m.SetExpanded(1, false);
  EXPECT_EQ(m.RowCount(), 4);
  EXPECT_EQ(m.Cell(2, 2), "Comment");
}

TEST_F(ListBoxTest, MouseDownHandlerSeesEveryPressFirst) {
  std::vector<std::pair<int, int>> presses;
  bool stop = true;
  list->MouseDown = [&](int x, int y) {
    presses.push_back({x, y});
    return stop;
  };
  Click(CellCentre(2, 2));
  ASSERT_TRUE(PumpUntil([&] { return presses.size() == 1; }));
  EXPECT_EQ(list->Rows().ListIndex(), -1);  // handled: the list did nothing
  int x, y, w, h;
  ASSERT_TRUE(list->CellBounds(2, 2, x, y, w, h));
  EXPECT_EQ(list->RowFromXY(presses[0].first, presses[0].second), 2);
  stop = false;
  Click(CellCentre(3, 2), wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(PumpUntil([&] { return list->Rows().ListIndex() == 3; }));
  EXPECT_EQ(presses.size(), 2u);
}

TEST_F(ListBoxTest, FolderTriangleExpandsAndCollapses) {
  std::vector<int> collapsed;
  list->CollapseRow = [&](int row) { collapsed.push_back(row); };
  int x, y, w, h;
  ASSERT_TRUE(list->CellBounds(1, 0, x, y, w, h));
  wxPoint triangle = list->Widget()->ClientToScreen(wxPoint(x + 8, y + h / 2));
  Click(triangle);
  ASSERT_TRUE(PumpUntil([&] { return list->Rows().Expanded(1); }));
  EXPECT_EQ(list->Rows().RowCount(), 7);
  Click(triangle);
  ASSERT_TRUE(PumpUntil([&] { return !list->Rows().Expanded(1); }));
  EXPECT_EQ(collapsed, std::vector<int>{1});
  EXPECT_EQ(list->Rows().RowCount(), 5);
}

TEST_F(ListBoxTest, HeaderPressReportsTheColumn) {
  list->SetHasHeading(true);
  list->SetHeading(2, "Operation");
  std::vector<int> pressed;
  list->HeaderPressed = [&](int column) {
    pressed.push_back(column);
    return true;
  };
  Click(list->Widget()->ClientToScreen(wxPoint(64 + 24 + 100, 5)));
  ASSERT_TRUE(PumpUntil([&] { return !pressed.empty(); }));
  EXPECT_EQ(pressed, std::vector<int>{2});
  // Rows now start below the heading.
  int x, y, w, h;
  ASSERT_TRUE(list->CellBounds(0, 0, x, y, w, h));
  EXPECT_EQ(list->RowFromXY(x + 1, y + 1), 0);
  EXPECT_EQ(list->RowFromXY(x + 1, 2), -1);
}

TEST_F(ListBoxTest, HeaderPressSortsUnlessRefused) {
  list->SetHasHeading(true);
  list->Rows().RemoveAllRows();
  for (const char* t : {"b", "c", "a"}) list->Rows().AddRow({t, t});
  list->HeaderPressed = [](int column) { return column == 1; };
  EXPECT_TRUE(Drawn(list->Widget()));
  const auto column0 = [&] {
    std::vector<std::string> out;
    for (int r = 0; r < list->Rows().RowCount(); ++r) out.push_back(list->Rows().Cell(r, 0));
    return out;
  };
  // Refused: the rows stay.
  Click(list->Widget()->ClientToScreen(wxPoint(64 + 5, 5)));
  EXPECT_EQ(column0(), (std::vector<std::string>{"b", "c", "a"}));
  Click(list->Widget()->ClientToScreen(wxPoint(5, 5)));
  ASSERT_TRUE(PumpUntil([&] { return column0().front() == "a"; }));
  EXPECT_EQ(column0(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(list->SortedColumn(), 0);
  // The same heading again reverses the order.
  Click(list->Widget()->ClientToScreen(wxPoint(5, 5)));
  ASSERT_TRUE(PumpUntil([&] { return column0().front() == "c"; }));
  // Without a handler a heading click sorts nothing.
  list->HeaderPressed = nullptr;
  Click(list->Widget()->ClientToScreen(wxPoint(5, 5)));
  EXPECT_EQ(column0(), (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(ListBoxTest, RowAndColumnFromPoint) {
  int x, y, w, h;
  ASSERT_TRUE(list->CellBounds(2, 3, x, y, w, h));
  EXPECT_EQ(list->RowFromXY(x + 1, y + 1), 2);
  EXPECT_EQ(list->ColumnFromXY(x + 1, y + 1), 3);
  EXPECT_EQ(list->ColumnFromXY(70, y), 1);
  EXPECT_EQ(list->RowFromXY(5, y + 10 * h), -1);
  auto widths = list->ColumnWidthsActual();
  ASSERT_EQ(widths.size(), 4u);
  EXPECT_EQ(widths[0], 64);
  EXPECT_EQ(widths[2], 218);
  EXPECT_GT(widths[3], 200);
}

TEST_F(ListBoxTest, MillionRowsScrollVirtually) {
  RowModel& m = list->Rows();
  int painted = 0;
  list->CellTextPaint = [&](Graphics&, int, int, int, int) {
    ++painted;
    return false;
  };
  for (int i = 0; i < 1000000; ++i) {
    int r = m.AddRow(std::to_string(i));
    m.SetCell(r, 2, "frame");
  }
  EXPECT_TRUE(Drawn(list->Body()));
  for (int pos : {1000, 250000, 999000, 500000}) {
    painted = 0;
    list->SetScrollPosition(pos);
    list->Body()->Update();
    ASSERT_TRUE(PumpUntil([&] { return painted > 0; }));
    EXPECT_EQ(list->ScrollPosition(), pos);
    // Only the visible rows are drawn, whatever the length of the list.
    EXPECT_LE(painted, (list->VisibleRowCount() + 2) * 4 * 2);
  }
  int x, y, w, h;
  ASSERT_TRUE(list->CellBounds(500000, 0, x, y, w, h));
  EXPECT_EQ(list->RowFromXY(x + 1, y + 1), 500000);
}

// A list whose last column wraps, as a list of counters with long values:
// a value wider than its column goes on over further lines of its row,
// broken after a comma where the line holds one; each line lies inside the
// column, the rows below move down, a press on a second line selects its
// row, the last row scrolls into view whole and a value that fits again
// takes one line. Without wrapping the same values run past the column.
TEST(WrappingListBox, LongValuesTakeMoreLinesOfTheirRow) {
  const std::string kDelays = "Min : 1000000, Avg : 1500000, Max : 2000000";
  const std::string kReads = "2000000 (1000000 got a NAK and 1000000 got a NORE)";
  Picture probe(1, 1);
  // Room for the delays up to their last label, but not for the last number:
  // a break at the last space would part "Max :" from its number.
  const int column = probe.GetGraphics().StringWidth("Min : 1000000, Avg : 1500000, Max :") + 8;
  ASSERT_GT(probe.GetGraphics().StringWidth(kDelays) + 4, column);
  Window win("Counters", 120 + column, 200);
  win.BeginBuild();
  ListBox& list = win.Add<ListBox>("Counters", 10, 10, 100 + column, 180, 2);
  list.SetColumnWidths("90,*");
  list.SetHierarchical(false);
  list.SetWrapLastColumn(true);
  RowModel& m = list.Rows();
  for (int i = 0; i < 12; ++i) m.SetCell(m.AddRow("Counter " + std::to_string(i)), 1, std::to_string(i));
  m.SetCell(1, 1, kReads);
  m.SetCell(3, 1, kDelays);
  win.EndBuild();
  win.Show();
  ASSERT_TRUE(PumpUntil([&] { return win.Frame()->IsShownOnScreen(); }));
  ASSERT_TRUE(Drawn(win.Frame()));
  ASSERT_GE(list.ColumnWidthsActual().back(), column) << "the value column as the test sized it";

  test::DrawnTextLog drawn;
  drawn.HoldOpenEnds({"Counters"});
  drawn.KeepAll(true);
  drawn.SetContext("wrapped");
  EXPECT_EQ(test::Joined(test::CutAfterRepaint(drawn)), "");
  std::set<std::string> lines;
  for (const DrawnText& t : drawn.Drawn())
    if (t.owner == "Counters") lines.insert(t.text);
  EXPECT_TRUE(lines.count("Min : 1000000, Avg : 1500000,")) << test::Joined({lines.begin(), lines.end()});
  EXPECT_TRUE(lines.count("Max : 2000000"));
  EXPECT_EQ(list.RowLines(0), 1);
  EXPECT_EQ(list.RowLines(1), 2);
  EXPECT_EQ(list.RowLines(3), 2);

  const int rh = list.RowHeight();
  int x1, y1, w1, h1, x2, y2, w2, h2;
  ASSERT_TRUE(list.CellBounds(1, 1, x1, y1, w1, h1));
  ASSERT_TRUE(list.CellBounds(2, 0, x2, y2, w2, h2));
  EXPECT_EQ(h1, 2 * rh);
  EXPECT_EQ(y2, y1 + 2 * rh);
  EXPECT_EQ(list.RowFromXY(5, y1 + rh + rh / 2), 1);
  EXPECT_EQ(list.RowFromXY(5, y2 + 1), 2);
  qvo::test::Input sim;
  ASSERT_TRUE(sim.MouseMove(list.Widget()->ClientToScreen(wxPoint(x1 + 20, y1 + rh + rh / 2))));
  ASSERT_TRUE(sim.MouseClick());
  ASSERT_TRUE(PumpUntil([&] { return m.ListIndex() == 1; })) << m.ListIndex();
  // The selection covers both lines of the row.
  ASSERT_TRUE(Drawn(list.Body()));
  const wxImage shot = test::Grab(win.Frame()).ConvertToImage();
  ASSERT_TRUE(shot.SaveFile(test::ShotPath("plomar_ui_wrapped_list.png"), wxBITMAP_TYPE_PNG));
  const wxImage body = test::Grab(list.Body()).ConvertToImage();
  const int hy = y1 - (list.Body()->GetPosition().y) + 2 * rh - 2;
  EXPECT_NE(wxColour(body.GetRed(x1 + w1 - 3, hy), body.GetGreen(x1 + w1 - 3, hy), body.GetBlue(x1 + w1 - 3, hy)),
            *wxWHITE);

  // Fourteen lines in a list that shows fewer: the last row whole at the bottom.
  list.ScrollRowIntoView(11);
  EXPECT_GT(list.ScrollPosition(), 0);
  int x, y, w, h;
  ASSERT_TRUE(list.CellBounds(11, 1, x, y, w, h));
  EXPECT_LE(y + h, list.Body()->GetClientSize().GetHeight());
  EXPECT_GT(y + h + rh, list.Body()->GetClientSize().GetHeight()) << "scrolled no further than needed";
  list.SetScrollPosition(0);

  m.SetCell(1, 1, "7");
  ASSERT_TRUE(PumpUntil([&] { return list.RowLines(1) == 1; }));
  ASSERT_TRUE(list.CellBounds(2, 0, x2, y2, w2, h2));
  EXPECT_EQ(y2, y1 + rh);

  // A value of a million characters without a space: one line, drawn at once.
  m.SetCell(5, 1, std::string(1'000'000, '7'));
  list.Invalidate();
  EXPECT_TRUE(Drawn(list.Body()));
  EXPECT_EQ(list.RowLines(5), 1);
  m.SetCell(5, 1, "5");

  list.SetWrapLastColumn(false);
  EXPECT_EQ(list.RowLines(3), 1);
  drawn.SetContext("one line");
  const std::string cut = test::Joined(test::CutAfterRepaint(drawn));
  EXPECT_NE(cut.find(kDelays), std::string::npos) << cut;
}

// Shift+click extends from where the arrow keys left the selection. Last of
// the file: a case run after it in the same process missed its header click.
TEST_F(ListBoxTest, ShiftClickExtendsFromTheRowTheArrowsReached) {
  Click(CellCentre(0, 2));
  ASSERT_TRUE(PumpUntil([&] { return list->Rows().ListIndex() == 0 && list->Body()->HasFocus(); }));
  sim.Char(WXK_DOWN);
  sim.Char(WXK_DOWN);
  ASSERT_TRUE(PumpUntil([&] { return list->Rows().ListIndex() == 2; }));
  sim.KeyDown(WXK_SHIFT);
  Click(CellCentre(4, 2));
  sim.KeyUp(WXK_SHIFT);
  ASSERT_TRUE(PumpUntil([&] { return list->Rows().Selected(4) && !wxGetKeyState(WXK_SHIFT); }));
  std::vector<int> selected;
  for (int r = 0; r < list->Rows().RowCount(); ++r)
    if (list->Rows().Selected(r)) selected.push_back(r);
  EXPECT_EQ(selected, (std::vector<int>{2, 3, 4}));
}

}  // namespace
}  // namespace plomar::ui
