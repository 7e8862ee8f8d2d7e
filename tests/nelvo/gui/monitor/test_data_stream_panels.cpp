/*
 * Paints the property, signal and value panels and reads back the recorded drawing steps, above
 * all with zero rates and lengths that would serve as divisors. The panels take their input from
 * globals in the views namespace as well as from their own fields, so the fixture puts those
 * globals into a known state before each test and resets them after it.
 */
#include <gtest/gtest.h>
#include <wx/wx.h>

#include "nelvo/backend/views/data/stream_panels.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/gui/monitor/my_data_stream_panels.h"
#include "tests/nelvo/gui/gui_fixture.h"

namespace views = nelvo::views;
using nelvo::gui_test::Pump;
using nelvo::gui_test::Redraw;

namespace {

class DataStreamPanels : public ::testing::Test {
 protected:
  void SetUp() override {
    nelvo::gui_test::EnsureWx();
    frame_ = new wxFrame(nullptr, wxID_ANY, "panels", wxDefaultPosition, wxSize(900, 700));
    views::StreamPropertyTable().fill({});
    // The test fills row 3 of the property table to match this selection.
    views::g_channelSlots.selectedChannel = 3;
  }
  void TearDown() override {
    // The frame goes first, so that its panels are gone when the globals they paint from are
    // reset.
    frame_->Destroy();
    Pump();
    views::StreamPropertyTable().fill({});
    views::PanelsEnabled = false;
    views::g_channelSlots.selectedChannel = views::kOverviewChannel;
  }
  template <class Panel>
  Panel* Make(const char* name) {
    return nelvo::gui_test::MakeByName<Panel>(name, frame_, wxSize(800, 600));
  }
  static void Repaint(wxWindow* w) {
    nelvo::gui_test::Redraw(w);
  }
  wxFrame* frame_ = nullptr;
};

TEST_F(DataStreamPanels, MadeByNameAndZeroDivisorsDrawNothingOfTheirs) {
  auto* prop = Make<MyDataPropPanel>("MyDataPropPanel");
  ASSERT_NE(prop, nullptr);
  Repaint(prop);
  EXPECT_TRUE(prop->last_drawing().steps.empty());  // panels not enabled

  // The flag stays on for the signal and value panels below, until TearDown clears it.
  views::PanelsEnabled = true;
  views::StreamPropertyTable()[3] = {1, 1, 1, 0, 0, 1, 0, 1};  // a zero interval
  views::PropRootFrequency = 24576000;
  views::PropClockGear = 10;
  prop->subframeLength = 0;
  prop->controlWidth = 4;
  Repaint(prop);
  EXPECT_NE(prop->last_drawing().FindText("Data Stream Properties"), nullptr);
  EXPECT_NE(prop->last_drawing().FindText("24576000 Hz"), nullptr);
  // The heading and the frequency are still drawn, but with zero lengths no rectangle of this
  // colour may appear.
  EXPECT_EQ(prop->last_drawing().Count(views::DrawStep::kRect, views::Bgr(100, 255, 100)), 0);

  auto* signal = Make<MyDataSignalPanel>("MyDataSignalPanel");
  ASSERT_NE(signal, nullptr);
  ASSERT_NE(signal->FindWindow(kSignalSpectrumButtonId), nullptr);
  ASSERT_NE(signal->FindWindow(kSignalComboId), nullptr);
  // The event goes straight to the panel's handler, so no pointer is needed and mode can be
  // checked at once.
  wxCommandEvent press(wxEVT_BUTTON, kSignalSpectrumButtonId);
  signal->GetEventHandler()->ProcessEvent(press);
  EXPECT_EQ(signal->mode, 0);
  signal->presenceRate = 0;
  Repaint(signal);
  EXPECT_NE(signal->last_drawing().FindText("Presence rate 0 hz"), nullptr);
  EXPECT_EQ(signal->last_drawing().FindText("0K"), nullptr);
  EXPECT_EQ(views::SignalPanelHeight.load(), signal->GetSize().y);

  auto* value = Make<MyDataValuePanel>("MyDataValuePanel");
  ASSERT_NE(value, nullptr);
  // Set before the repaint, after which the inner window must be 400 wide, although the panel was
  // requested at 800.
  value->show = true;
  Repaint(value);
  EXPECT_EQ(value->value_window()->GetSize().x, 400);
}

}  // namespace
