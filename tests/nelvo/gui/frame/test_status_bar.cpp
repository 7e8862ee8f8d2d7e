#include <gtest/gtest.h>
#include <wx/wx.h>

#include <cstdlib>
#include <string>

#include "nelvo/backend/core/activity.h"
#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/gui/frame/my_app.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_status_bar.h"
#include "tests/nelvo/gui/gui_fixture.h"
#include "tests/nelvo/gui/toolkit_frames.h"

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
    nelvo::SetStatusNote("");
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

// A short note reads whole right of the last shown indicator, at the
// window's default width and narrower, with the frame showing its size grip
// as under a window manager, where the bar lays its fields out short of its
// right edge.
TEST_F(StatusBar, NoteStandsRightOfTheShownIndicatorsBesideTheSizeGrip) {
  ASSERT_TRUE(nelvo::gui_test::UnmaximiseAsAWindowManagerDoes(frame_));
  const std::string note = "OpenKTR: a live view runs";
  nelvo::SetStatusNote(note);
  // The indicators shown, each case adding the next: the bus clock alone,
  // then the generator and the stopped clock, then the activity indicators.
  enum Shown { kBusClock, kClockState, kActivity };
  struct Case {
    Shown shown;
    int width;
  };
  const Case cases[] = {{kBusClock, 1198},   {kBusClock, 1100},   {kBusClock, 1024}, {kClockState, 1198},
                        {kClockState, 1100}, {kClockState, 1024}, {kActivity, 1198}};
  std::vector<wxWindow*> indicators = {bar_->hardware_indicator(), bar_->generator_indicator(),
                                       bar_->bus_clock_display(), bar_->FindWindow(3012)};
  for (const char* label : {"Clk", "Data", "Frm", "Sfrm", "Mes"}) indicators.push_back(Button(label));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " px, case " + std::to_string(c.shown));
    if (c.shown >= kClockState) {
      fake_->playing = true;
      fake_->clock_stopped = true;
    }
    if (c.shown == kActivity && bar_->activity_hidden()) {
      wxCommandEvent click(wxEVT_BUTTON, 3005);
      bar_->GetEventHandler()->ProcessEvent(click);
    }
    frame_->SetClientSize(c.width, 600);
    ASSERT_TRUE(nelvo::gui_test::PumpUntil([&] { return bar_->GetClientSize().x == c.width; }));
    bar_->OnTick();
    bar_->Refresh();
    nelvo::gui_test::Redraw(bar_);
    ASSERT_EQ(bar_->GetStatusText(1).utf8_string(), note);

    // The bar keeps the grip's room: its fields end short of its edge.
    wxRect field, last_field;
    ASSERT_TRUE(bar_->GetFieldRect(4, last_field));
    ASSERT_LT(last_field.GetRight() + bar_->GetBorderX(), c.width - 1);
    int indicators_end = 0;
    for (wxWindow* indicator : indicators) {
      ASSERT_NE(indicator, nullptr);
      if (indicator->IsShownOnScreen()) indicators_end = std::max(indicators_end, indicator->GetRect().GetRight() + 1);
    }
    EXPECT_GE(indicators_end, c.shown == kBusClock ? 545 : c.shown == kClockState ? 645 : 820);
    ASSERT_TRUE(bar_->GetFieldRect(1, field));
    EXPECT_GE(field.x, indicators_end);
    EXPECT_FALSE(bar_->GetField(1).IsEllipsized());
    EXPECT_GE(field.width, bar_->GetTextExtent(note).x + 8);
    if (const char* shots = std::getenv("QVO_SHOT_DIR"); shots != nullptr) {
      const std::string name = "/status_grip_" + std::to_string(c.shown) + "_" + std::to_string(c.width) + ".png";
      nelvo::gui_test::Screenshot(bar_).SaveFile(wxString::FromUTF8(std::string(shots) + name), wxBITMAP_TYPE_PNG);
    }
  }
}
