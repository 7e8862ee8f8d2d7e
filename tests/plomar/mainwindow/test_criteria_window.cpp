// "Show Test Criterions" opened from the main window's Edit menu and event
// list, driven by real clicks and keys under Xvfb: adding and deleting
// criteria, the value markers, typing data, the filter, the script tab,
// following the main window and closing with it.
#include <gtest/gtest.h>

#include <wx/menu.h>

#include "plomar/script/catalogue.h"
#include "plomar/tools/show_script_criterions.h"
#include "plomar/ui/core/menu_item.h"
#include "tests/plomar/mainwindow/main_window_fixture.h"
#include "tests/plomar/tools/x_screen.h"
#include "tests/support/wx_input.h"

namespace plomar::mainwindow::test {
namespace {

using tools::ShowScriptCriterions;

class CriteriaWindowTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    ui::SetMenuPresenter(&menus_);
  }
  void TearDown() override {
    if (ShowScriptCriterions* c = ShowScriptCriterions::IfOpen()) c->Close();
    PumpUntil([] { return ShowScriptCriterions::IfOpen() == nullptr; });
    MainWindowTest::TearDown();
    ui::SetMenuPresenter(nullptr);
  }
  // The Edit menu item as the menu bar delivers it.
  void EditTestCriterions(Window1& w) {
    const int id = w.MenuBar1().Bar()->FindMenuItem("Edit", "Edit Test Criterions");
    ASSERT_NE(id, wxNOT_FOUND);
    ASSERT_TRUE(w.MenuBar1().Bar()->IsEnabled(id));
    wxCommandEvent pick(wxEVT_MENU, id);
    w.Frame()->GetEventHandler()->ProcessEvent(pick);
    ASSERT_TRUE(PumpUntil([] {
      return ShowScriptCriterions::IfOpen() != nullptr && ShowScriptCriterions::IfOpen()->Frame()->IsShownOnScreen();
    }));
    EXPECT_TRUE(ui::test::Drawn(ShowScriptCriterions::IfOpen()->Frame()));
  }
  ShowScriptCriterions& Criteria() { return *ShowScriptCriterions::IfOpen(); }
  ui::ListBox& List() { return Criteria().ListboxCriterions(); }
  ui::RowModel& Rows() { return List().Rows(); }
  // Screen point of a list's cell, at x within the list or the cell's middle.
  wxPoint ListPoint(ui::ListBox& list, int row, int column, int list_x = -1) {
    Front(list.Widget());
    int x, y, w, h;
    EXPECT_TRUE(list.CellBounds(row, column, x, y, w, h)) << row << "," << column;
    last_list_y_ = y + h / 2;
    return list.Widget()->ClientToScreen(wxPoint(list_x < 0 ? x + w / 2 : list_x, last_list_y_));
  }
  void Click(wxPoint p, int button = wxMOUSE_BTN_LEFT) {
    EXPECT_TRUE(sim_.MouseMove(p));
    EXPECT_TRUE(sim_.MouseClick(button));
  }
  // The two windows overlap: the one clicked in comes to the front first.
  static void Front(wxWindow* widget) {
    wxWindow* top = wxGetTopLevelParent(widget);
    if (top != nullptr && !top->HasFocus()) {
      top->Raise();
      // Drawn on top: the raise has reached the X server before the click.
      EXPECT_TRUE(ui::test::Drawn(widget));
    }
  }
  void ClickOn(wxWindow* widget) {
    Front(widget);
    const wxSize size = widget->GetSize();
    Click(widget->ClientToScreen(wxPoint(size.GetWidth() / 2, size.GetHeight() / 2)));
  }
  void ClickFilter() {
    wxWindow* box = Criteria().CB_ShowCriterions().Widget();
    Front(box);
    Click(box->ClientToScreen(wxPoint(8, box->GetSize().GetHeight() / 2)));
  }
  int RowOf(const std::string& command) {
    for (int r = 0; r < Rows().RowCount(); ++r)
      if (Rows().Cell(r, kCritCommand) == command) return r;
    return -1;
  }

  ui::ScriptedMenus menus_;
  qvo::test::Input sim_;
  int last_list_y_ = 0;
};

TEST_F(CriteriaWindowTest, EditMenuOpensOneWindowThatClosesWithTheMainWindow) {
  Window1& w = Start({"/opt/Plomar"});
  Messages::F_Ping();
  Messages::F_SetFrameShape();
  Messages::F_AddComment();
  Messages::EventList[0].TestCriterions.resize(2);
  EXPECT_EQ(Module1::flgShowCriterionOpen, 0);
  // Checks and edits while it is closed make no window.
  w.SpotErrors();
  EXPECT_EQ(ShowScriptCriterions::IfOpen(), nullptr);

  EditTestCriterions(w);
  ShowScriptCriterions* first = &Criteria();
  EXPECT_EQ(first->Title(), "Show Test Criterions");
  EXPECT_EQ(first->ContentWidth(), ShowScriptCriterions::kWidth);
  EXPECT_EQ(Module1::flgShowCriterionOpen, 1);
  for (int c = 0; c < kCritColumns; ++c)
    EXPECT_EQ(List().Heading(c),
              std::vector<std::string>({"ID", "Command", "Type", "Parameter", "Op", "Data", "Mask"})[c]);
  EXPECT_EQ(first->TabPanel1().Value(), 0);
  // PING, its two criteria, the macro and its three frames; no comment.
  ASSERT_EQ(Rows().RowCount(), 6);
  EXPECT_EQ(Rows().Cell(0, kCritCommand), "PING (" + Messages::EventList[0].Summary() + ")");
  EXPECT_EQ(Rows().Cell(2, kCritCommand), "Criterion 1");
  EXPECT_EQ(Rows().Cell(3, kCritId), "1");
  EXPECT_EQ(Rows().Cell(4, kCritCommand).rfind("- ", 0), 0u);

  // Twice: the same window, nothing rebuilt.
  Rows().SetCell(2, kCritData, "kept");
  EditTestCriterions(w);
  EXPECT_EQ(&Criteria(), first);
  EXPECT_EQ(Rows().Cell(2, kCritData), "kept");
  int frames = 0;
  for (wxWindow* top : wxTopLevelWindows)
    if (top->GetLabel() == "Show Test Criterions" && !top->IsBeingDeleted()) ++frames;
  EXPECT_EQ(frames, 1);

  // Its picture: the macro row pink, criterion rows with their markers.
  const std::string shot = ui::test::ShotPath("plomar_criteria_window.png");
  // Taken again until the screen shows the rows painted.
  ASSERT_TRUE(first->Frame()->IsShownOnScreen());
  int pink = 0;
  PumpUntil([&] {
    if (!tools::test::SaveWindowShot(first->Frame(), shot)) return false;
    wxImage image(shot);
    pink = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = 0; x < image.GetWidth(); ++x)
        if (image.GetRed(x, y) == 0xFF && image.GetGreen(x, y) == 0xE0 && image.GetBlue(x, y) == 0xE0) ++pink;
    return pink > 500;
  });
  EXPECT_GT(pink, 500) << "the macro row's background";

  // Only the height changes: the lists grow, the rows above them stay.
  const wxSize min = first->Frame()->GetMinClientSize(), max = first->Frame()->GetMaxClientSize();
  EXPECT_EQ(min.GetWidth(), ShowScriptCriterions::kWidth);
  EXPECT_EQ(max.GetWidth(), ShowScriptCriterions::kWidth);
  EXPECT_EQ(min.GetHeight(), 400);
  EXPECT_EQ(max.GetHeight(), 32000);
  const int list_h = List().Widget()->GetSize().GetHeight();
  const int script_h = first->ListboxScriptCriterion().Widget()->GetSize().GetHeight();
  const int box_y = first->CB_ShowCriterions().Widget()->GetPosition().y;
  first->SetContentSize(ShowScriptCriterions::kWidth, ShowScriptCriterions::kHeight + 100);
  ASSERT_TRUE(PumpUntil([&] { return List().Widget()->GetSize().GetHeight() == list_h + 100; }));
  EXPECT_EQ(first->ListboxScriptCriterion().Widget()->GetSize().GetHeight(), script_h + 100);
  EXPECT_EQ(first->CB_ShowCriterions().Widget()->GetPosition().y, box_y);

  // The main window closes it, without a question.
  w.Props().flgScriptWasEdited = 0;
  w.Close();
  ASSERT_TRUE(PumpUntil([] { return !MainWindowExists() && ShowScriptCriterions::IfOpen() == nullptr; }));
  EXPECT_EQ(Module1::flgShowCriterionOpen, 0);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(CriteriaWindowTest, MainWindowClosingMakesNoCriteriaWindow) {
  Window1& w = Start({"/opt/Plomar"});
  Messages::F_Write();
  w.Props().flgScriptWasEdited = 0;
  w.Close();
  ASSERT_TRUE(PumpUntil([] { return !MainWindowExists(); }));
  EXPECT_EQ(ShowScriptCriterions::IfOpen(), nullptr);
  EXPECT_EQ(Module1::flgShowCriterionOpen, 0);
}

TEST_F(CriteriaWindowTest, EventListMenuAddsACriterionAndOpensTheWindow) {
  Window1& w = Start({"/opt/Plomar"});
  Messages::F_Write();
  Messages::F_DeviceEnumeration();
  auto* events = w.FindAs<ui::ListBox>("EventListbox");
  ASSERT_EQ(events->Rows().RowCount(), 2);
  w.Props().flgScriptWasEdited = 0;

  // On the WRITE's name, with the window closed: it opens with the
  // criterion listed and its command marked.
  menus_.QueueChoice("Add a test criterion");
  Click(ListPoint(*events, 0, 2), wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(PumpUntil([] { return ui::test::ShownOnScreen(ShowScriptCriterions::IfOpen()); }));
  ASSERT_EQ(Messages::EventList[0].TestCriterions.size(), 1u);
  EXPECT_EQ(Messages::EventList[0].TestCriterions[0].Parameter, 12);
  EXPECT_EQ(w.Props().flgScriptWasEdited, 1);
  EXPECT_EQ(Rows().Cell(1, kCritCommand), "Criterion 0");
  EXPECT_EQ(Rows().Cell(1, kCritParameter), "PREQ");
  EXPECT_EQ(Rows().CellTag(0, kCritMarkColumn), "1");
  EXPECT_EQ(Criteria().Criteria().iCellEvent, 0);
  EXPECT_EQ(Criteria().Criteria().iCellFrame, -1);

  // On a frame row of the enumeration (its sixth child: frame 2): only that
  // frame gains one; "Edit test criterion" marks it without adding.
  events->Rows().SetExpanded(1, true);
  EXPECT_TRUE(ui::test::Drawn(events->Widget()));
  const int64_t params = Messages::EventList[1].ParameterCount;
  const int frame_row = 1 + static_cast<int>(params) + 3;
  ASSERT_EQ(events->Rows().Cell(frame_row, 2), Messages::EventList[1].Frames[2].Name);
  menus_.QueueChoice("Add a test criterion");
  Click(ListPoint(*events, frame_row, 2), wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(PumpUntil([] { return Messages::EventList[1].Frames[2].TestCriterions.size() == 1; }));
  EXPECT_TRUE(Messages::EventList[1].TestCriterions.empty());
  const int listed =
      RowOf("- " + Messages::EventList[1].Frames[2].Name + " (" + Messages::EventList[1].Frames[2].Summary() + ")");
  ASSERT_GE(listed, 0);
  EXPECT_TRUE(Rows().Expanded(listed));
  EXPECT_EQ(Rows().Cell(listed + 1, kCritCommand), "Criterion 0");
  menus_.QueueChoice("Edit test criterion");
  Click(ListPoint(*events, 0, 2), wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(PumpUntil([this] { return Rows().CellTag(0, kCritMarkColumn) == "1"; }));
  EXPECT_EQ(Messages::EventList[0].TestCriterions.size(), 1u);
}

TEST_F(CriteriaWindowTest, RightClicksAddAndDeleteAndMarkersSetValues) {
  Window1& w = Start({"/opt/Plomar"});
  Messages::F_Ping();
  Messages::F_SetFrameShape();
  EditTestCriterions(w);
  w.Props().flgScriptWasEdited = 0;

  // Add on the command row, then on a frame row.
  menus_.QueueChoice("Add Criterion");
  Click(ListPoint(List(), 0, kCritCommand), wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(PumpUntil([] { return Messages::EventList[0].TestCriterions.size() == 1; }));
  EXPECT_EQ(menus_.offered.back(), std::vector<std::string>{"Add Criterion"});
  EXPECT_EQ(w.Props().flgScriptWasEdited, 1);
  ASSERT_EQ(Rows().Cell(1, kCritCommand), "Criterion 0");
  const int frame1 = 4;  // PING, its criterion, the macro, frame 0, frame 1
  ASSERT_EQ(Rows().CellTag(frame1, kCritCommand), "1");
  menus_.QueueChoice("Add Criterion");
  Click(ListPoint(List(), frame1, kCritCommand), wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(PumpUntil([] { return Messages::EventList[1].Frames[1].TestCriterions.size() == 1; }));
  // The macro row offers nothing.
  const size_t menus = menus_.offered.size();
  Click(ListPoint(List(), 2, kCritCommand), wxMOUSE_BTN_RIGHT);
  EXPECT_EQ(menus_.offered.size(), menus);
  EXPECT_EQ(Criteria().Criteria().iCellEvent, 1);

  // The Type marker of the PING's criterion at x = 340: five entries at the
  // column's left edge; the choice is stored.
  w.Props().flgScriptWasEdited = 0;
  menus_.QueueChoice("Any Of C");
  Click(ListPoint(List(), 1, kCritType, 340));
  ASSERT_EQ(menus_.offered.size(), menus + 1);
  EXPECT_EQ(menus_.offered.back().size(), 5u);
  const int body_top = List().Body()->GetPosition().y;
  EXPECT_EQ(menus_.points.back(), std::make_pair(336, last_list_y_ - body_top - 5));
  EXPECT_EQ(Messages::EventList[0].TestCriterions[0].Type, 3);
  EXPECT_EQ(Rows().Cell(1, kCritType), "Any Of C");
  EXPECT_EQ(w.Props().flgScriptWasEdited, 1);
  // x = 352 is past the marker: no menu.
  Click(ListPoint(List(), 1, kCritType, 352));
  EXPECT_EQ(menus_.offered.size(), menus + 1);
  // The Parameter marker of the PING: fifteen entries.
  menus_.QueueChoice("Slv_Stat07");
  Click(ListPoint(List(), 1, kCritParameter, 412));
  EXPECT_EQ(menus_.offered.back().size(), 15u);
  EXPECT_EQ(Messages::EventList[0].TestCriterions[0].Parameter, 7);
  // The operation from the contextual menu.
  menus_.QueueChoice("<>");
  Click(ListPoint(List(), 1, kCritOp), wxMOUSE_BTN_RIGHT);
  EXPECT_EQ(Messages::EventList[0].TestCriterions[0].Operation, 1);
  EXPECT_EQ(Rows().Cell(1, kCritOp), "<>");

  // Delete on the frame's criterion row.
  const int crit = frame1 + 1;
  ASSERT_EQ(Rows().Cell(crit, kCritCommand), "Criterion 0");
  w.Props().flgScriptWasEdited = 0;
  menus_.QueueChoice("Delete Criterion");
  Click(ListPoint(List(), crit, kCritCommand), wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(PumpUntil([] { return Messages::EventList[1].Frames[1].TestCriterions.empty(); }));
  EXPECT_EQ(w.Props().flgScriptWasEdited, 1);
  EXPECT_EQ(Messages::EventList[0].TestCriterions.size(), 1u);
  EXPECT_EQ(Rows().RowCount(), 2 + 1 + static_cast<int>(Messages::EventList[1].Frames.size()));
}

TEST_F(CriteriaWindowTest, TypedDataFilterAndFollowingTheMainWindow) {
  Window1& w = Start({"/opt/Plomar"});
  Messages::F_Read();
  Messages::F_Write();
  Messages::EventList[0].TestCriterions.resize(1);
  EditTestCriterions(w);
  w.Props().flgScriptWasEdited = 0;

  // A click on the Data cell, typing and Return.
  Click(ListPoint(List(), 1, kCritData));
  ASSERT_TRUE(PumpUntil([this] { return List().Editing(); }));
  sim_.Text("0x1F");
  ASSERT_TRUE(PumpUntil([this] { return List().ActiveCellText() == "0x1F"; }));
  sim_.Char(WXK_RETURN);
  ASSERT_TRUE(PumpUntil([this] { return !List().Editing(); }));
  EXPECT_EQ(Messages::EventList[0].TestCriterions[0].Data, 31);
  EXPECT_EQ(Rows().Cell(1, kCritData), "0x1F");
  EXPECT_EQ(w.Props().flgScriptWasEdited, 1);

  // A text that is no number is refused as the script criteria field refuses
  // it, and the value stays.
  for (const int column : {kCritData, kCritMask}) {
    const int64_t data = Messages::EventList[0].TestCriterions[0].Data;
    const int64_t mask = Messages::EventList[0].TestCriterions[0].Mask;
    const std::string shown = Rows().Cell(1, column);
    const size_t asked = Messages().size();
    Click(ListPoint(List(), 1, column));
    ASSERT_TRUE(PumpUntil([this] { return List().Editing(); }));
    sim_.Text("0x1G");
    ASSERT_TRUE(PumpUntil([this] { return List().ActiveCellText() == "0x1G"; }));
    sim_.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return !List().Editing() && Messages().size() == asked + 1; }));
    EXPECT_EQ(Messages().back(),
              "The criterion value \"0x1G\" is not a number: type decimal digits, or hexadecimal ones after 0x.");
    EXPECT_EQ(Messages::EventList[0].TestCriterions[0].Data, data);
    EXPECT_EQ(Messages::EventList[0].TestCriterions[0].Mask, mask);
    EXPECT_EQ(Rows().Cell(1, column), shown);
  }

  // The filter box hides the WRITE without criteria.
  ASSERT_EQ(Rows().RowCount(), 3);
  ClickFilter();
  ASSERT_TRUE(PumpUntil([this] { return Rows().RowCount() == 2; }));
  EXPECT_EQ(Criteria().Criteria().flgShowCriterionOnly, 1);
  ClickFilter();
  ASSERT_TRUE(PumpUntil([this] { return Rows().RowCount() == 3; }));

  // An edit in the main window's event list shows here at once.
  auto* events = w.FindAs<ui::ListBox>("EventListbox");
  events->Rows().SetListIndex(1);
  wxWindow* ping = w.Find("B_PingFrame")->Widget();
  ClickOn(ping);
  ASSERT_TRUE(PumpUntil([] { return Messages::EventList.size() == 3; }));
  ASSERT_TRUE(PumpUntil([this] { return Rows().RowCount() == 4; }));
  EXPECT_EQ(Rows().Cell(3, kCritId), "2");
  EXPECT_EQ(Module1::flgNoReentry, 0);

  // A check while a Data edit is open ends the edit first: the typed value
  // goes to its own criterion and the rows stay whole.
  Messages::EventList[2].TestCriterions.resize(1);
  Click(ListPoint(List(), 1, kCritMask));
  ASSERT_TRUE(PumpUntil([this] { return List().Editing(); }));
  sim_.Text("0x3");
  ASSERT_TRUE(PumpUntil([this] { return List().ActiveCellText() == "0x3"; }));
  w.SpotErrors();
  EXPECT_FALSE(List().Editing());
  EXPECT_EQ(Messages::EventList[0].TestCriterions[0].Mask, 3);
  EXPECT_EQ(Messages::EventList[2].TestCriterions[0].Mask, 255);
  EXPECT_EQ(Rows().RowCount(), 5);
  EXPECT_EQ(Rows().Cell(1, kCritMask), "0x03");
  EXPECT_EQ(Rows().Cell(4, kCritCommand), "Criterion 0");
  EXPECT_EQ(Rows().Cell(4, kCritMask), "0xFF");
}

TEST_F(CriteriaWindowTest, ScriptTabAndReopeningFromDefaults) {
  Window1& w = Start({"/opt/Plomar"});
  Messages::F_Write();
  Criterion a;
  a.Parameter = 1;
  Module1::ScriptCriterions = {a, a};
  EditTestCriterions(w);
  ShowScriptCriterions& c = Criteria();
  c.TabPanel1().SetValue(1);
  ui::ListBox& script = c.ListboxScriptCriterion();
  EXPECT_TRUE(PumpUntil([&script] { return script.Widget()->IsShownOnScreen(); }));
  // Filled on opening.
  ASSERT_EQ(script.Rows().RowCount(), 2);
  EXPECT_EQ(script.Rows().Cell(0, 0), "Nbr of NAK = 0x00");
  EXPECT_EQ(c.PopupScriptParameter().ListCount(), 18);
  EXPECT_EQ(c.T_ScriptParameterValue().Text(), "0x00");

  // Add: last parameter, ">", typed value.
  w.Props().flgScriptWasEdited = 0;
  c.PopupScriptParameter().SetListIndex(17);
  c.PopupScriptOperation().SetListIndex(3);
  ClickOn(c.T_ScriptParameterValue().Widget());
  sim_.Char('a', wxMOD_CONTROL);
  sim_.Text("x10");
  ASSERT_TRUE(PumpUntil([&c] { return c.T_ScriptParameterValue().Text() == "x10"; }));
  ClickOn(c.B_ScriptAdd().Widget());
  ASSERT_TRUE(PumpUntil([] { return Module1::ScriptCriterions.size() == 3; }));
  EXPECT_EQ(script.Rows().Cell(2, 0), "Nbr of Slave 11 alerts > 0x10");
  EXPECT_EQ(w.Props().flgScriptWasEdited, 1);

  // Delete with the first row selected.
  Click(ListPoint(script, 0, 0));
  ASSERT_TRUE(script.Rows().Selected(0));
  sim_.Char(WXK_DELETE);
  ASSERT_TRUE(PumpUntil([] { return Module1::ScriptCriterions.size() == 2; }));
  EXPECT_EQ(Module1::ScriptCriterions[1].Parameter, 17);
  EXPECT_EQ(script.Rows().RowCount(), 2);

  // A loaded script brings its own criteria: the tab follows it, and Delete
  // then removes the criterion its row shows.
  const fs::path saved = base_ / "two criteria.lst";
  ASSERT_EQ(w.FileSave(&saved), 0);
  ClickOn(c.B_ScriptAdd().Widget());
  ASSERT_TRUE(PumpUntil([&script] { return script.Rows().RowCount() == 3; }));
  w.Props().flgScriptWasEdited = 0;
  ASSERT_EQ(w.LoadScript(saved), 0);
  ASSERT_EQ(Module1::ScriptCriterions.size(), 2u);
  ASSERT_EQ(script.Rows().RowCount(), 2);
  EXPECT_EQ(script.Rows().Cell(1, 0), "Nbr of Slave 11 alerts > 0x10");
  Click(ListPoint(script, 1, 0));
  sim_.Char(WXK_BACK);
  ASSERT_TRUE(PumpUntil([] { return Module1::ScriptCriterions.size() == 1; }));
  EXPECT_EQ(Module1::ScriptCriterions[0].Parameter, 1);

  // Closed and opened again: the defaults.
  c.CB_ShowCriterions().SetValue(true);
  c.Criteria().iCellCol = 3;
  c.Close();
  ASSERT_TRUE(PumpUntil([] { return ShowScriptCriterions::IfOpen() == nullptr; }));
  EXPECT_EQ(Module1::flgShowCriterionOpen, 0);
  EditTestCriterions(w);
  ShowScriptCriterions& again = Criteria();
  EXPECT_FALSE(again.CB_ShowCriterions().Value());
  EXPECT_EQ(again.TabPanel1().Value(), 0);
  const CriteriaList& l = again.Criteria();
  for (int64_t v : {l.iCellRow, l.iCellCol, l.iCellEvent, l.iCellFrame, l.iCellCriterion}) EXPECT_EQ(v, -1);
  EXPECT_EQ(l.flgShowCriterionOnly, 0);
}

}  // namespace
}  // namespace plomar::mainwindow::test
