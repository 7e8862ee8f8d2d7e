// The configuration page's "Statistics": the decoder's counters against
// their references, with the three display modes of the strip.
#include <gtest/gtest.h>
#include <wx/wx.h>

#include <algorithm>

#include "nelvo/backend/decode/bin2message.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/monitor/monitor_items.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/gui/frame/my_app.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_status_bar.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/frame/my_panels.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "platform/base.h"
#include "tests/nelvo/backend/decode/test_decoder_support.h"
#include "tests/nelvo/gui/gui_fixture.h"

namespace views = nelvo::views;
using nelvo::gui_test::Pump;
using nelvo::gui_test::Redraw;

namespace {

class MonitorStatistics : public ::testing::Test {
 protected:
  void SetUp() override {
    nelvo::gui_test::EnsureWx();
    nelvo::canvas::SetBackendFactory(&nelvo::gui_test::MakeFake);
    MyApp::InitDefaults();
    frame_ = MyApp::ShowMainFrame();
    frame_->SetClientSize(1500, 900);
    frame_->status_bar()->timer().Stop();
    // Shown at that size as the X server has it.
    Redraw(frame_);
    panel_ = frame_->monitor_panel();
  }
  void TearDown() override {
    frame_->Destroy();
    Pump();
    nelvo::canvas::SetBackendFactory(nullptr);
  }
  void Press(int id) {
    MyTopLabels* strip = frame_->top_labels();
    wxCommandEvent click(wxEVT_BUTTON, id);
    ASSERT_TRUE(nelvo::gui_test::PumpUntil([&] { return strip->control(id)->IsShownOnScreen(); })) << id;
    click.SetEventObject(strip->control(id));
    strip->GetEventHandler()->ProcessEvent(click);
    nelvo::gui_test::Redraw(panel_);
  }
  int ShownCriteriaRows() const {
    const std::vector<int> ids = panel_->ShownControlIds();
    return static_cast<int>(std::count_if(ids.begin(), ids.end(), [](int id) { return id >= 9303 && id <= 9318; }));
  }
  wxColour At(int x, int y) {
    const wxImage shot = nelvo::gui_test::Screenshot(panel_);
    return wxColour(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y));
  }

  qvo::test::TempBase base_;
  MyFrame* frame_ = nullptr;
  MyMonitorPanel* panel_ = nullptr;
};

TEST_F(MonitorStatistics, LostFramesReadNokAndModesTwoAndThreeShowNothing) {
  const auto trace = platform::Folder("tmp") / "lost.ktr";
  {
    nelvo::test::TraceBuilder t(trace);
    t.Frame(nelvo::test::Ping());
    t.Event(nelvo::kIdxLostFrame, 7);
    t.Frame(nelvo::test::Ping());
    t.End();
    t.Close();
  }
  nelvo::Bin2Message decoder;
  ASSERT_EQ(decoder.ParseRec(trace), 0);

  frame_->top_labels()->ShowViewPage9();
  Press(views::kIdStatistics);
  ASSERT_TRUE(panel_->shown());
  ASSERT_EQ(panel_->current_item(), views::kItemStatistics);
  const auto& cells = panel_->last_statistics();
  const int lostRow = 50 + 22 * 3;
  auto cell = std::find_if(cells.begin(), cells.end(), [&](const auto& c) { return c.x == 650 && c.y == lostRow; });
  ASSERT_NE(cell, cells.end());
  EXPECT_EQ(cell->text, "NOK");
  EXPECT_EQ(At(652, lostRow + 2), wxColour(255, 0, 0));
  EXPECT_EQ(At(652, 50 + 22 * 6 + 2), wxColour(0, 140, 0));  // no parity errors
  // Thirteen rows of criteria controls, three controls each.
  EXPECT_EQ(ShownCriteriaRows(), 13);

  // Mode 2 draws nothing; entering the item again shows no criteria.
  Press(views::kIdStatisticsMode1 + 1);
  EXPECT_EQ(panel_->statistics_mode(), 2);
  EXPECT_TRUE(panel_->last_statistics().empty());
  EXPECT_NE(At(652, lostRow + 2), wxColour(255, 0, 0));
  Press(views::kIdPlatform);
  Press(views::kIdStatistics);
  EXPECT_EQ(ShownCriteriaRows(), 0);
  Press(views::kIdStatisticsMode1 + 2);
  EXPECT_TRUE(panel_->last_statistics().empty());
  // Back to mode 1: the table again, the criteria at the next entry.
  Press(views::kIdStatisticsMode1);
  EXPECT_FALSE(panel_->last_statistics().empty());
  Press(views::kIdPlatform);
  Press(views::kIdStatistics);
  EXPECT_EQ(ShownCriteriaRows(), 13);
}

// In a 1,200 x 1,058 window the comparison's sixteen device columns fit the
// panel, each text inside its cell; a mode without the table hides the
// criteria controls at once.
TEST_F(MonitorStatistics, DeviceColumnsFitTheWindowAndModesTwoAndThreeHideTheCriteria) {
  frame_->SetClientSize(1200, 1058);
  Redraw(frame_);
  // A right-hand page open beside the panel.
  frame_->top_labels()->ShowViewPage5();
  Press(views::kIdFilter);
  ASSERT_TRUE(nelvo::gui_test::PumpUntil([&] { return frame_->right_labels()->IsShownOnScreen(); }));
  frame_->top_labels()->ShowViewPage9();
  Press(views::kIdStatistics);
  ASSERT_EQ(panel_->current_item(), views::kItemStatistics);
  const int width = panel_->GetClientSize().x;
  ASSERT_LT(width, 200 + 60 * 16) << "the panel holds the table as designed";
  const auto& cells = panel_->last_statistics();
  ASSERT_FALSE(cells.empty());
  wxClientDC dc(panel_);
  dc.SetFont(wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  for (const auto& c : cells) {
    EXPECT_LE(c.x + c.width, width) << c.text << " at " << c.x << ", " << c.y;
    EXPECT_LE(10 + dc.GetTextExtent(c.text).x, c.width) << c.text << " at " << c.x << ", " << c.y;
  }
  // Device 15's last result on screen, in its colour up to its right edge.
  const auto& last = cells.back();
  EXPECT_EQ(At(last.x + last.width - 3, last.y + 2), wxColour(last.fill.r, last.fill.g, last.fill.b)) << last.text;
  EXPECT_EQ(ShownCriteriaRows(), 13);

  for (int mode : {2, 3}) {
    Press(views::kIdStatisticsMode1 + mode - 1);
    EXPECT_EQ(ShownCriteriaRows(), 0) << mode;
    EXPECT_FALSE(panel_->controls(9303).front()->IsShownOnScreen()) << mode;
  }
  Press(views::kIdStatisticsMode1);
  EXPECT_EQ(ShownCriteriaRows(), 13);
}

}  // namespace
