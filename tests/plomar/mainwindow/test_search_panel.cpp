// The search window opened from the main window's Edit menu, driven by
// real keys and clicks under Xvfb.
#include <gtest/gtest.h>

#include "plomar/script/catalogue.h"
#include "plomar/tools/search_panel.h"
#include "tests/plomar/mainwindow/main_window_fixture.h"
#include "tests/support/wx_input.h"

namespace plomar::mainwindow::test {
namespace {

// Drives the search window with simulated mouse and keyboard input, so focus and stacking order
// count as they do for a user. EditSearch brings the main window to the front, gives the event
// list the focus and presses Ctrl+L. The test then follows one search through typing, stepping,
// folding and closing, and checks after the steps that the panel's hits and the marks in the event
// list agree.
class SearchPanelTest : public MainWindowTest {
 protected:
  // Aims at the widget's centre in screen coordinates, so the widget must be on screen and
  // uncovered at that point.
  void ClickOn(wxWindow* widget) {
    const wxSize size = widget->GetSize();
    EXPECT_TRUE(sim_.MouseMove(widget->ClientToScreen(wxPoint(size.GetWidth() / 2, size.GetHeight() / 2))));
    EXPECT_TRUE(sim_.MouseClick());
  }
  void EditSearch(Window1& w) {
    w.Frame()->Raise();
    EXPECT_TRUE(ui::test::Drawn(w.Frame()));
    // Keys go to the focused control: the event list takes them first.
    ClickOn(w.Find("EventListbox")->Widget());
    wxWindow* list = w.Find("EventListbox")->Widget();
    list->SetFocus();
    EXPECT_TRUE(PumpUntil([list] {
      wxWindow* focus = wxWindow::FindFocus();
      // The focus may rest on a child window inside the list box, which counts as well.
      return focus != nullptr && (focus == list || list->IsDescendant(focus));
    }));
    ASSERT_TRUE(w.MenuBar1().Find("EditSearch")->enabled);
    sim_.Char('l', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([] { return ui::test::ShownOnScreen(tools::SearchPanel::IfOpen()); }));
    EXPECT_TRUE(ui::test::Drawn(tools::SearchPanel::IfOpen()->Frame()));
  }
  qvo::test::Input sim_;
};

// The events are write, ping, write, ping, so a search for "ping" hits rows 1 and 3, counted from
// 0.
TEST_F(SearchPanelTest, EditSearchTypesReturnStepsAndFolds) {
  Window1& w = Start({"/opt/Plomar"});
  Messages::F_Write();
  Messages::F_Ping();
  Messages::F_Write();
  Messages::F_Ping();
  auto* events = w.FindAs<ui::ListBox>("EventListbox");
  ASSERT_NE(events, nullptr);
  ASSERT_EQ(events->Rows().RowCount(), 4);

  EditSearch(w);
  tools::SearchPanel* panel = tools::SearchPanel::IfOpen();
  EXPECT_EQ(panel->Title(), "Search in Event list");
  EXPECT_TRUE(panel->TriangleOpen());
  EXPECT_EQ(panel->ContentHeight(), tools::SearchPanel::kOpenHeight);
  EXPECT_EQ(panel->ContentWidth(), tools::SearchPanel::kWidth);
  EditSearch(w);
  // The second Ctrl+L must find the panel already open and keep it, since the pointer taken above
  // is used to the end.
  EXPECT_EQ(tools::SearchPanel::IfOpen(), panel);  // one window

  ClickOn(panel->T_Search().Widget());
  sim_.Text("ping");
  sim_.Char(WXK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return panel->Title() == "Search in Event list: 2 items found (1/2)"; }));
  EXPECT_EQ(panel->T_Search().Text(), "ping");
  ui::RowModel& hits = panel->SearchListbox().Rows();
  ASSERT_EQ(hits.RowCount(), 2);
  // Column 0 of a hit holds the event's row index as text. The current hit is also selected in the
  // event list and tagged "s" there.
  EXPECT_EQ(hits.Cell(0, 0), "1");
  EXPECT_EQ(hits.Cell(1, 0), "3");
  EXPECT_TRUE(events->Rows().Selected(1));
  EXPECT_EQ(events->Rows().CellTag(1, 0), "s");
  EXPECT_TRUE(panel->B_Next().Enabled());
  EXPECT_FALSE(panel->B_Previous().Enabled());

  ClickOn(panel->B_Next().Widget());
  ASSERT_TRUE(PumpUntil([&] { return panel->Title() == "Search in Event list: 2 items found (2/2)"; }));
  // Stepping moves the mark: row 1 loses its selection and tag, row 3 gets the tag. At 2/2 Next is
  // disabled, so stepping does not wrap round.
  EXPECT_FALSE(events->Rows().Selected(1));
  EXPECT_EQ(events->Rows().CellTag(1, 0), "");
  EXPECT_EQ(events->Rows().CellTag(3, 0), "s");
  EXPECT_FALSE(panel->B_Next().Enabled());
  EXPECT_TRUE(panel->B_Previous().Enabled());

  ClickOn(panel->DisclosureTriangle1().Widget());
  ASSERT_TRUE(PumpUntil([&] { return panel->ContentHeight() == tools::SearchPanel::kFoldedHeight; }));
  EXPECT_FALSE(panel->SearchListbox().Visible());
  ClickOn(panel->DisclosureTriangle1().Widget());
  ASSERT_TRUE(PumpUntil([&] { return panel->ContentHeight() == tools::SearchPanel::kOpenHeight; }));
  EXPECT_TRUE(panel->SearchListbox().Visible());
  // Folding only hides the list. Both hits, the selected second one and the count in the title
  // survive it.
  EXPECT_EQ(hits.RowCount(), 2);
  EXPECT_TRUE(hits.Selected(1));
  EXPECT_EQ(panel->Title(), "Search in Event list: 2 items found (2/2)");

  wxBitmap bmp = ui::test::Grab(panel->Frame());
  ASSERT_TRUE(bmp.IsOk());
  ASSERT_TRUE(bmp.ConvertToImage().SaveFile(ui::test::ShotPath("plomar_search_panel.png"), wxBITMAP_TYPE_PNG));

  panel->Close();
  ASSERT_TRUE(PumpUntil([] { return tools::SearchPanel::IfOpen() == nullptr; }));
  // Row 3 was still tagged before the close, so this shows that closing the panel removes its
  // mark.
  for (int r = 0; r < events->Rows().RowCount(); ++r) EXPECT_EQ(events->Rows().CellTag(r, 0), "") << r;
}

}  // namespace
}  // namespace plomar::mainwindow::test
