/*
 * Feeds known samples into the one DataPanelSource that the spectrum and scope panels share, then
 * checks what the panels compute and how their buttons and slider change state. The fixture resets
 * that source before each test and empties it afterwards, since it outlives the frame. Each test
 * fills the samples first, makes the panel by class name, and calls LayoutChannels before reading
 * its state.
 */
#include <gtest/gtest.h>
#include <wx/wx.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "nelvo/gui/monitor/my_data_signal_panels.h"
#include "tests/nelvo/gui/gui_fixture.h"

using nelvo::gui_test::Pump;
using nelvo::gui_test::Redraw;

namespace {

class DataSignalPanels : public ::testing::Test {
 protected:
  void SetUp() override {
    nelvo::gui_test::EnsureWx();
    frame_ = new wxFrame(nullptr, wxID_ANY, "panels", wxDefaultPosition, wxSize(1400, 900));
    // Assigning through the reference overwrites the shared object itself, so nothing set by an
    // earlier test remains.
    source_ = nelvo::DataPanelSource{};
    // Bits 0 and 1 offer channels 0 and 1, which is why the button of channel 2 is expected to be
    // disabled.
    source_.channelMask = 0b11;
  }
  void TearDown() override {
    // Destroy on a frame only queues its deletion, so events are pumped before the source is
    // emptied.
    frame_->Destroy();
    Pump();
    nelvo::SharedDataPanelSource().samples.Begin(0);
    nelvo::SharedDataPanelSource().samples.End();
    nelvo::SharedDataPanelSource().channelMask = 0;
    nelvo::SharedDataPanelSource().requestCount = 0;
  }
  template <class Panel>
  Panel* Make(const char* name) {
    return nelvo::gui_test::MakeByName<Panel>(name, frame_, wxSize(1300, 800));
  }
  void Click(wxWindow* panel, int id) {
    // ProcessEvent runs the handler before it returns, so a test can check the state right after
    // Click.
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(panel);
    panel->GetEventHandler()->ProcessEvent(e);
  }
  wxFrame* frame_ = nullptr;
  nelvo::DataPanelSource& source_ = nelvo::SharedDataPanelSource();
};

TEST_F(DataSignalPanels, SpectrumPanelMadeByNamePeaksAtTheSineFrequency) {
  // A 1 kHz sine at 48 kHz on channel 0, a quarter of full scale.
  source_.samples.Begin(1u << 20);
  for (int k = 0; k < 4096; ++k) {
    source_.samples.Add(0, 0.25 * std::sin(2 * std::numbers::pi * 1000.0 * k / 48000.0));
    source_.samples.Add(1, 0.0);
  }
  source_.samples.End();
  auto* panel = Make<MyDataFFTPanel>("MyDataFFTPanel");
  ASSERT_NE(panel, nullptr);
  panel->LayoutChannels();
  EXPECT_EQ(source_.requestCount, nelvo::kSpectrumPoints);
  EXPECT_EQ(panel->state().channels.selected, 0);
  EXPECT_TRUE(panel->channelButton(1)->IsEnabled());
  EXPECT_FALSE(panel->channelButton(2)->IsEnabled());
  panel->ComputeSpectrum(2048, 0);
  const std::vector<int32_t>& l = panel->levels(0);
  ASSERT_EQ(l.size(), 2048u);
  // A real signal's spectrum mirrors in its upper half, so only the first 1024 of 2048 points are
  // searched. Points lie 48000 / 2048 = 23.44 Hz apart: 1000 Hz falls at 42.67, and either
  // neighbour, 42 (984 Hz) or 43 (1008 Hz), is within the tolerance.
  const size_t peak = size_t(std::max_element(l.begin(), l.begin() + 1024) - l.begin());
  EXPECT_NEAR(double(peak) * 48000.0 / 2048.0, 1000.0, 48000.0 / 2048.0);
  panel->ComputeSpectrum(2048, 1);
  for (int32_t v : panel->levels(1)) ASSERT_EQ(v, -192);
  // A paint computes every shown channel.
  nelvo::gui_test::Redraw(panel);
  EXPECT_EQ(panel->levels(1).size(), 2048u);
}

TEST_F(DataSignalPanels, ScopePanelButtonsAndSliders) {
  source_.samples.Begin(100);
  source_.samples.End();
  auto* panel = Make<MyDataScopePanel>("MyDataScopePanel");
  ASSERT_NE(panel, nullptr);
  panel->LayoutChannels();
  Click(panel, kDataPanelSpareButtonId);  // does nothing
  EXPECT_EQ(panel->state().channels.selected, 0);
  Click(panel, kDataPanelFirstChannelId);  // hides the selected channel 0
  EXPECT_EQ(panel->state().channels.selected, 1);
  EXPECT_FALSE(panel->state().channels.shown[0]);
  Click(panel, kDataPanelFirstChannelId + 1);  // the last shown: nothing left
  EXPECT_EQ(panel->state().channels.selected, nelvo::kNoChannel);
  EXPECT_EQ(panel->levelSlider()->GetValue(), 0);
  // Span position 8: one sample per pixel.
  panel->spanSlider()->SetValue(8);
  wxCommandEvent e(wxEVT_SLIDER, kDataPanelSpanSliderId);
  panel->GetEventHandler()->ProcessEvent(e);
  EXPECT_EQ(source_.requestCount, uint32_t(panel->state().plotWidth));
  EXPECT_DOUBLE_EQ(panel->state().SamplesPerDivision(), 40.0);
  nelvo::gui_test::Redraw(panel);
  EXPECT_TRUE(wxCreateDynamicObject("MyDataNoSuchPanel") == nullptr);
}

}  // namespace
