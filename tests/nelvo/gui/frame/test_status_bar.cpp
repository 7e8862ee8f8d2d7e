#include <gtest/gtest.h>
#include <wx/wx.h>

#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/gui/frame/my_app.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_status_bar.h"
#include "tests/nelvo/gui/gui_fixture.h"

namespace {

// The main frame on a fake back end; the test runs the ticks.
class StatusBar : public ::testing::Test {
 protected:
  void SetUp() override {
    nelvo::gui_test::EnsureWx();
    nelvo::canvas::SetBackendFactory(&nelvo::gui_test::MakeFake);
    MyApp::InitDefaults();
    frame_ = new MyFrame();
    frame_->Show(true);
    frame_->SetClientSize(1200, 600);
    bar_ = frame_->status_bar();
    bar_->timer().Stop();
    EXPECT_TRUE(nelvo::gui_test::PumpUntil([this] { return bar_->IsShownOnScreen(); }));
    fake_ = nelvo::gui_test::LastFake();
  }
  void TearDown() override {
    frame_->Destroy();
    nelvo::gui_test::Pump();
    nelvo::canvas::SetBackendFactory(nullptr);
  }
  // The bar's child button with this label.
  wxButton* Button(const wxString& label) {
    for (wxWindow* child : bar_->GetChildren()) {
      auto* button = dynamic_cast<wxButton*>(child);
      if (button != nullptr && button->GetLabel() == label) return button;
    }
    return nullptr;
  }

  qvo::test::TempBase base_;
  MyFrame* frame_ = nullptr;
  MyStatusBar* bar_ = nullptr;
  nelvo::gui_test::FakeBackend* fake_ = nullptr;
};

}  // namespace

TEST_F(StatusBar, ControlsStartAsLaidOut) {
  EXPECT_EQ(bar_->GetFieldsCount(), 5);  // the last one under the text size buttons
  EXPECT_EQ(bar_->GetName(), "statusBar");
  EXPECT_EQ(nelvo::ProgressPercent.load(), 0);
  wxButton* hw = bar_->hardware_indicator();
  EXPECT_FALSE(hw->IsEnabled());
  EXPECT_EQ(hw->GetBackgroundColour(), wxColour(200, 200, 200));
  EXPECT_EQ(hw->GetToolTipText(), "Hardware Capture Unit connected");
  wxButton* tg = Button("TG");
  ASSERT_NE(tg, nullptr);
  EXPECT_FALSE(tg->IsShown());
  EXPECT_EQ(tg->GetBackgroundColour(), wxColour(180, 180, 0));
  EXPECT_EQ(tg->GetForegroundColour(), wxColour(0, 0, 0));
  EXPECT_EQ(bar_->bus_clock_display()->GetBackgroundColour(), wxColour(20, 200, 200));
  EXPECT_EQ(bar_->bus_clock_display()->GetForegroundColour(), wxColour(0, 0, 0));
  for (const char* label : {"Clk", "Data", "Frm", "Sfrm", "Mes"}) {
    ASSERT_NE(Button(label), nullptr) << label;
    EXPECT_FALSE(Button(label)->IsShown()) << label;
    EXPECT_FALSE(Button(label)->IsEnabled()) << label;
  }
  ASSERT_NE(Button("L"), nullptr);
  EXPECT_EQ(Button("L")->GetBackgroundColour(), wxColour(200, 200, 100));
  EXPECT_EQ(Button("S")->GetBackgroundColour(), wxColour(255, 255, 255));
}

// Opening the unit turns the indicator green and enables the activity
// indicators; a large frame shape shows in field 2.
TEST_F(StatusBar, OpenedUnitShowsItsFrameShape) {
  fake_->devices = 1;
  bar_->OnTick();
  fake_->open = true;
  fake_->opened_ok = true;
  fake_->bus_status = (64u << 16) | 16;
  bar_->OnTick();
  EXPECT_EQ(bar_->hardware_indicator()->GetBackgroundColour(), wxColour(0, 170, 0));
  EXPECT_EQ(bar_->hardware_indicator()->GetForegroundColour(), wxColour(240, 240, 240));
  EXPECT_TRUE(Button("Clk")->IsEnabled());
  EXPECT_EQ(bar_->GetStatusText(2), "[64 x 16] rows/cols");
}

// A unit pulled out before it opened leaves the indicator grey, not blue.
TEST_F(StatusBar, UnitGoneBeforeOpeningTurnsGrey) {
  fake_->devices = 1;
  bar_->OnTick();
  EXPECT_EQ(bar_->hardware_indicator()->GetBackgroundColour(), wxColour(0, 100, 200));
  fake_->devices = 0;
  bar_->OnTick();
  EXPECT_FALSE(bar_->hardware_indicator()->IsEnabled());
  EXPECT_EQ(bar_->hardware_indicator()->GetBackgroundColour(), wxColour(200, 200, 200));
}

TEST_F(StatusBar, GeneratorAndStoppedClockAreShown) {
  fake_->playing = true;
  bar_->OnTick();
  wxButton* tg = Button("TG");
  ASSERT_NE(tg, nullptr);
  EXPECT_TRUE(tg->IsShownOnScreen());
  EXPECT_TRUE(tg->IsEnabled());

  fake_->clock_stopped = true;
  bar_->OnTick();
  wxButton* clock = Button("Clock Stopped");
  ASSERT_NE(clock, nullptr);
  EXPECT_TRUE(clock->IsShownOnScreen());
  EXPECT_FALSE(clock->IsEnabled());
  EXPECT_EQ(clock->GetBackgroundColour(), wxColour(255, 255, 20));

  fake_->clock_stopped = false;
  bar_->OnTick();
  EXPECT_EQ(clock->GetLabel(), "Clock Restarted");
  EXPECT_TRUE(clock->IsShownOnScreen());
}
