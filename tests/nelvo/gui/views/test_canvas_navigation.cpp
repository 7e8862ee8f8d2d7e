// The canvas's keys, scroll bar, zoom and view changes, on a canvas alone in
// a frame: keys per view move the shared list start, the scroll bar sits at
// the right edge and moves it, and a view or kind change opens the new list
// at the time the previous one showed.
#include <gtest/gtest.h>
#include <wx/wx.h>

#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/gui/views/my_canvas.h"
#include "platform/base.h"
#include "tests/nelvo/backend/views/views_support.h"
#include "tests/nelvo/gui/gui_fixture.h"
#include "tests/nelvo/gui/views/canvas_fixture.h"
#include "tests/support/wx_input.h"

namespace views = nelvo::views;
using nelvo::test::Rec;
using nelvo::test::WriteIndex;
using nelvo::IndexRecord;

namespace {

class CanvasNavigation : public nelvo::gui_test::ListCanvas {
 protected:
  // A key as the toolkit hands it to the canvas's focused scroll bar.
  void Press(int key) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = key;
    event.SetEventObject(canvas_->scroll_bar());
    canvas_->scroll_bar()->ProcessWindowEvent(event);
  }
};

TEST_F(CanvasNavigation, KeysMoveTheListPerView) {
  struct Case {
    int view;
    int key;
    int64_t from, to;
  } cases[] = {
      {1, WXK_PAGEUP, 7, 0},          {1, WXK_PAGEDOWN, 7, 17},       {1, WXK_DOWN, 7, 8},
      {1, WXK_NUMPAD_UP, 7, 6},       {1, WXK_RIGHT, 7, 7},           {1, WXK_NUMPAD_HOME, 7, 0},
      {3, WXK_UP, 0, 0},              {5, WXK_LEFT, 7, 6},            {5, WXK_NUMPAD_RIGHT, 7, 8},
      {5, WXK_NUMPAD_PAGEDOWN, 7, 17}, {8, WXK_UP, 7, 6},             {8, WXK_LEFT, 7, 7},
      {10, WXK_PAGEUP, 7, 17},        {10, WXK_PAGEDOWN, 4, 0},       {10, WXK_HOME, 7, 0},
      {4, WXK_HOME, 3, 3},            {6, WXK_PAGEDOWN, 3, 3},        {9, WXK_DOWN, 3, 3},
  };
  for (const Case& c : cases) {
    canvas_->SetView(c.view);
    canvas_->list_start = c.from;
    Press(c.key);
    EXPECT_EQ(canvas_->list_start, c.to) << "view " << c.view << " key " << c.key;
  }
}

TEST_F(CanvasNavigation, UpAndDownZoomTheDataViewWithinItsSteps) {
  canvas_->SetView(10);
  canvas_->list_start = 5;
  const int zoom = canvas_->zoom_step();
  Press(WXK_DOWN);
  EXPECT_EQ(canvas_->zoom_step(), zoom - 1);
  Press(WXK_UP);
  Press(WXK_NUMPAD_UP);
  EXPECT_EQ(canvas_->zoom_step(), zoom + 1);
  EXPECT_EQ(canvas_->list_start, 5);
  for (int i = 0; i < 30; ++i) canvas_->ZoomIn();
  EXPECT_EQ(canvas_->zoom_step(), 1);
  for (int i = 0; i < 30; ++i) canvas_->ZoomOut();
  EXPECT_EQ(canvas_->zoom_step(), 22);
}

TEST_F(CanvasNavigation, ScrollBarSitsAtTheRightEdgeAndMovesTheList) {
  canvas_->ScrollPosition = 5;
  canvas_->ScrollThumb = canvas_->ScrollPage = 4;
  canvas_->ScrollRange = 100;
  canvas_->list_start = 5;
  nelvo::gui_test::Redraw(canvas_);
  wxScrollBar* bar = canvas_->scroll_bar();
  const wxSize client = canvas_->GetClientSize();
  EXPECT_EQ(bar->GetPosition().x, client.x - 18);
  EXPECT_EQ(bar->GetSize().y, client.y);
  EXPECT_EQ(bar->GetThumbPosition(), 5);
  EXPECT_EQ(bar->GetRange(), 100);
  EXPECT_EQ(bar->GetPageSize(), 4);
  // A click low in the trough pages the list down.
  const wxRect r = bar->GetScreenRect();
  // The plain simulator for the click: the scroll bar takes a press and a
  // release sent together as a page, and the wait below is for the page
  // itself.
  ASSERT_TRUE(qvo::test::Input().MouseMove(r.x + r.width / 2, r.y + r.height - 60));
  wxUIActionSimulator sim;
  sim.MouseClick();
  EXPECT_TRUE(nelvo::gui_test::PumpUntil([&] { return canvas_->list_start > 5; })) << canvas_->list_start;
}

TEST_F(CanvasNavigation, SetViewSearchesOnlyOnAChangeAndRestoreViewRunsThePreviousOneAgain) {
  views::ListState& s = views::g_listState;
  s.listKind = views::kListSynthetic;
  canvas_->SetView(1);
  const int searches = canvas_->start_searches();
  canvas_->SetView(1);
  EXPECT_EQ(canvas_->start_searches(), searches);
  s.listKind = views::kListBankSsp;  // the strip changed the kind
  canvas_->SetView(1);
  EXPECT_EQ(canvas_->start_searches(), searches + 1);
  canvas_->SetView(4);  // no search for the statistics
  EXPECT_EQ(canvas_->start_searches(), searches + 1);
  canvas_->SetView(5);
  EXPECT_EQ(canvas_->previous_view(), 4);
  canvas_->RestoreView();  // view 4 again: still no search
  EXPECT_EQ(canvas_->GetView(), 5);
  EXPECT_EQ(canvas_->previous_view(), 5);
  EXPECT_EQ(canvas_->start_searches(), searches + 1);
  canvas_->SetView(1);
  canvas_->SetView(5);
  canvas_->RestoreView();  // view 1's search runs again
  EXPECT_EQ(canvas_->GetView(), 5);
  EXPECT_EQ(canvas_->start_searches(), searches + 3);
  // Leaving a monitor view for a canvas list shows the canvas again.
  canvas_->Hide();
  canvas_->SetView(1);
  EXPECT_TRUE(canvas_->IsShownOnScreen());
  canvas_->SetView(5);
  canvas_->Hide();
  canvas_->SetView(4);
  EXPECT_FALSE(canvas_->IsShown());
}

// The list shows 3 ms at its top; each new view or kind opens at 3 ms in
// the file it reads.
TEST_F(CanvasNavigation, AViewOrKindChangeKeepsTheTime) {
  WriteIndex(Tmp() / "sf.idx", {Rec(2, 1, 1, 0), Rec(2, 2, 2, 0), Rec(2, 3, 2, 500), Rec(2, 4, 3, 0),
                                Rec(2, 5, 4, 0)});
  WriteIndex(Tmp() / "sf_nolost.idx", {Rec(2, 1, 1, 0), Rec(2, 2, 2, 0), Rec(2, 4, 3, 0), Rec(2, 5, 4, 0)});
  WriteIndex(Tmp() / "ssp.idx", {Rec(2, 1, 1, 0), Rec(2, 4, 3, 0)});
  views::ListState& s = views::g_listState;
  nelvo::canvas::AnalyzerMode = 1;
  s.listKind = views::kListSynthetic;
  s.topMs = 3;
  canvas_->SetView(5);
  canvas_->SetView(1);
  EXPECT_EQ(canvas_->list_start, 2);  // sf_nolost.idx
  EXPECT_EQ(s.loadedListKind, views::kListSynthetic);
  s.listKind = views::kListBankSsp;
  canvas_->SetView(1);
  EXPECT_EQ(canvas_->list_start, 1);  // ssp.idx
  canvas_->SetView(3);
  EXPECT_EQ(canvas_->list_start, 3);  // the frame view's sf.idx
  // Leaving for the monitor panel's list: its next paint searches again.
  canvas_->SetView(5);
  EXPECT_NE(s.loadedListKind, s.listKind);
}

TEST_F(CanvasNavigation, ReloadOpensTheLastPageOfTheFileShown) {
  views::ListState& s = views::g_listState;
  nelvo::canvas::AnalyzerMode = 1;
  s.listKind = views::kListSynthetic;
  s.listPageRows = 20;
  nelvo::g_indexCounts.messages = 100;
  nelvo::g_indexCounts.sfNoLost = 95;
  nelvo::g_indexCounts.sfNoPing = 30;
  canvas_->SetView(5);
  canvas_->ReloadView();
  EXPECT_EQ(canvas_->list_start, 75);
  // With "Hide Ping" the list reads sf_noping.bin, not the frame count.
  s.hidePing = true;
  canvas_->ReloadView();
  EXPECT_EQ(canvas_->list_start, 10);
  EXPECT_EQ(canvas_->GetView(), 5);
  // The last page is the start of the kind shown: no search moves it.
  EXPECT_EQ(s.loadedListKind, s.listKind);
  nelvo::g_indexCounts.sfNoPing = 5;
  canvas_->ReloadView();
  EXPECT_EQ(canvas_->list_start, 0);
}

}  // namespace

namespace {

// View 1 draws its list's bands: a red band on an error frame, the reset's
// yellow one, on 33-pixel rows; the scroll bar takes the list's values.
TEST_F(CanvasNavigation, ViewOneDrawsTheBandsOfItsList) {
  IndexRecord error = Rec(2, 2, 1, 9);
  error.captureFlags = 0x10;
  WriteIndex(Tmp() / "sf.idx", {Rec(5, 0, 1, 0), error, Rec(6, 0, 2, 5)});
  nelvo::g_indexCounts.messages = 3;
  views::ListState& s = views::g_listState;
  nelvo::canvas::AnalyzerMode = 1;
  s.listKind = views::kListDetailed;
  canvas_->SetView(1);
  canvas_->list_start = 0;
  nelvo::gui_test::Redraw(canvas_);
  EXPECT_EQ(canvas_->list_bands(), 3);  // the error frame's two rows, the reset
  EXPECT_EQ(canvas_->ScrollRange, 3);
  EXPECT_EQ(canvas_->ScrollThumb, canvas_->GetClientSize().y / 200);
  EXPECT_EQ(s.topMs, 1u);
  const wxImage shot = nelvo::gui_test::Screenshot(canvas_);
  auto at = [&](int y) { return wxColour(shot.GetRed(100, y), shot.GetGreen(100, y), shot.GetBlue(100, y)); };
  EXPECT_EQ(at(41 + 17), wxColour(255, 100, 100));
  EXPECT_EQ(at(107 + 5), wxColour(255, 255, 100));
  EXPECT_NE(at(10), wxColour(255, 100, 100));
  // Kinds the monitor panel alone shows draw nothing here.
  s.listKind = views::kListExploded;
  nelvo::gui_test::Redraw(canvas_);
  EXPECT_EQ(canvas_->list_bands(), 0);
}

}  // namespace
