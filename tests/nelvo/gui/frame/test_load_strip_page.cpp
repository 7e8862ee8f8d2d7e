// After a load the mode change hides the monitor panel; the canvas's next
// paint brings back the strip page of the view shown, once per load, and
// the windows then come to rest.
#include <gtest/gtest.h>
#include <wx/wx.h>

#include "nelvo/backend/session/file_thread.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/gui/frame/my_app.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_panels.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/frame/my_status_bar.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/views/my_canvas.h"
#include "tests/nelvo/gui/gui_fixture.h"

namespace v = nelvo::views;
using nelvo::gui_test::Pump;
using nelvo::gui_test::PumpUntil;
using nelvo::gui_test::Redraw;

namespace {

class LoadStripPage : public ::testing::Test {
 protected:
  void SetUp() override {
    nelvo::gui_test::EnsureWx();
    nelvo::canvas::SetBackendFactory(&nelvo::gui_test::MakeFake);
  }
  void TearDown() override {
    Close();
    nelvo::canvas::SetBackendFactory(nullptr);
    nelvo::canvas::AnalyzerMode = 0;
  }
  // A main window with a trace open; a paint of view 4 takes the page due
  // from the start, so only a load makes one due again.
  void Open() {
    MyApp::InitDefaults();
    frame_ = MyApp::ShowMainFrame();
    frame_->SetClientSize(1500, 900);
    frame_->status_bar()->timer().Stop();
    canvas_ = frame_->canvas();
    monitor_ = frame_->monitor_panel();
    top_ = frame_->top_labels();
    nelvo::canvas::AnalyzerMode = 2;
    top_->ApplyMode();
    canvas_->SetView(4);
    // The new window's first paint takes the page.
    ASSERT_TRUE(PumpUntil([this] {
      Repaint();
      return !canvas_->view_page_pending();
    }));
  }
  void Close() {
    if (frame_ == nullptr) return;
    frame_->Destroy();
    Pump();
    frame_ = nullptr;
  }
  // A paint of the canvas, drawn on the screen.
  void Repaint() { Redraw(canvas_); }
  bool Shown(int id) const { return top_->control(id)->IsShown(); }
  // Opening starts in mode 0, which hides the monitor panel and the strip's
  // groups; the decoded trace leaves mode 2. Then a bounded wait for rest:
  // a page switch that asked for the next paint would repaint in every
  // round; the toolkit's own repaints, a few a second, are allowed for.
  void Load() {
    nelvo::canvas::AnalyzerMode = 0;
    top_->ApplyMode();
    Pump();
    nelvo::canvas::AnalyzerMode = 2;
    frame_->FinishFileJob(nelvo::kFileJobOpenTrace, 0);
    // The first paint after the load.
    Repaint();
    constexpr int kRounds = 20;
    const int canvasPaints = canvas_->paints(), monitorPaints = monitor_->paints();
    Pump(kRounds);
    EXPECT_LT(canvas_->paints() - canvasPaints, kRounds / 2) << "the canvas repaints without end";
    EXPECT_LT(monitor_->paints() - monitorPaints, kRounds / 2) << "the monitor panel repaints without end";
  }

  qvo::test::TempBase base_;
  MyFrame* frame_ = nullptr;
  MyCanvas* canvas_ = nullptr;
  MyMonitorPanel* monitor_ = nullptr;
  MyTopLabels* top_ = nullptr;
};

// The view is chosen as a mode change does, without its page; the paint
// after the load shows the page and the monitor panel (view 9: below). View 1 has none:
// the load leaves the monitor panel hidden. (Which view has which page is
// the canvas's own test.)
TEST_F(LoadStripPage, TheFirstPaintAfterALoadShowsThePageOfTheView) {
  struct Case {
    int view;
    bool monitor;
    int shownId;   // a control of the view's page, or 0
    int hiddenId;  // a control of another page, or 0
  } cases[] = {
      {5, true, v::kIdSearchField, v::kIdLane0},
      {1, false, 0, v::kIdSearchField},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    Open();
    canvas_->SetView(c.view);
    Load();
    EXPECT_EQ(canvas_->GetView(), c.view);
    EXPECT_EQ(monitor_->shown(), c.monitor);
    if (c.shownId != 0) { EXPECT_TRUE(Shown(c.shownId)); }
    if (c.hiddenId != 0) { EXPECT_FALSE(Shown(c.hiddenId)); }
    Close();
  }
}

// Once per load, not per paint: a page hidden afterwards stays hidden until
// the next load.
TEST_F(LoadStripPage, LaterPaintsLeaveTheStripAlone) {
  Open();
  canvas_->SetView(9);
  Load();
  ASSERT_TRUE(Shown(v::kIdItemGroup1 + 3));
  nelvo::canvas::AnalyzerMode = 0;
  top_->ApplyMode();
  nelvo::canvas::AnalyzerMode = 2;
  for (int i = 0; i < 3; ++i) Repaint();
  EXPECT_FALSE(Shown(v::kIdItemGroup1 + 3));
  Load();
  EXPECT_TRUE(Shown(v::kIdItemGroup1 + 3));
}

}  // namespace
