#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/wx.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "nelvo/backend/app/settings_startup.h"
#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/monitor/monitor_items.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/gui/frame/my_app.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_status_bar.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/monitor/my_data_signal_panels.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/monitor/port_detail_view.h"
#include "platform/base.h"
#include "tests/nelvo/backend/views/data_trace.h"
#include "tests/nelvo/gui/gui_fixture.h"
#include "tests/nelvo/gui/main_frame_on_fake.h"

namespace views = nelvo::views;
using nelvo::gui_test::Pump;

namespace {

// The program on a fake back end with a decoded trace of two active data
// ports: device 1 port 2 with two 16-bit channels, device 3 port 4 with one.
class PortDetail : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = nelvo::gui_test::ShowMainFrameOnFake();
    panel_ = frame_->monitor_panel();

    nelvo::test::DataTraceSpec spec;
    spec.frames = 400;
    spec.ports = {{1, 2, 0b11, 2, 0}, {3, 4, 0b1, 2, 0}};
    spec.value = [](size_t, int c, uint32_t) { return c == 0 ? 0x2000u : 0xE000u; };
    nelvo::test::WriteDataTrace(platform::Folder("tmp"), spec);
    for (auto& row : nelvo::g_busTables.portSeen)
      for (auto& seen : row) seen = 0;
    nelvo::g_busTables.portSeen[1][2] = nelvo::g_busTables.portSeen[3][4] = 1;
    nelvo::PortChannelMask[kPortA] = 0b11;
    nelvo::PortChannelMask[kPortB] = 0b1;
    nelvo::g_indexCounts.messages = spec.frames;
    nelvo::ViewReloadFlags = ~0u;
    frame_->top_labels()->UpdateDataConfig();
  }
  void TearDown() override {
    nelvo::gui_test::CloseMainFrameOnFake(frame_);
    nelvo::PortChannelMask[kPortA] = nelvo::PortChannelMask[kPortB] = 0;
    nelvo::g_busTables.portSeen[1][2] = nelvo::g_busTables.portSeen[3][4] = 0;
  }
  void Press(wxWindow* target, int id, wxEventType type = wxEVT_BUTTON) {
    wxCommandEvent e(type, id);
    e.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(e);
    // The next input comes once the panel shows this one.
    nelvo::gui_test::Redraw(panel_);
  }
  wxImage Shot() { return nelvo::gui_test::Screenshot(panel_); }
  // Rows (y) of the data area holding at least `min` pixels of the colour.
  static std::map<int, int> Rows(const wxImage& img, views::Rgb c, int min = 20) {
    std::map<int, int> rows;
    for (int y = 45; y < img.GetHeight() - 40; ++y) {
      int n = 0;
      for (int x = 101; x < img.GetWidth() - 30; ++x)
        n += img.GetRed(x, y) == c.r && img.GetGreen(x, y) == c.g && img.GetBlue(x, y) == c.b;
      if (n >= min) rows[y] = n;
    }
    return rows;
  }
  nelvo::gui::PortDetailView& view() { return *panel_->port_detail(); }

  static constexpr int kPortA = 1 * 15 + 2, kPortB = 3 * 15 + 4;
  qvo::test::TempBase base_;
  MyFrame* frame_ = nullptr;
  MyMonitorPanel* panel_ = nullptr;
};

TEST_F(PortDetail, DataShowsOverviewBarsThenTracesWhoseGainStepDoublesThem) {
  Press(frame_->top_labels(), views::kIdData);
  ASSERT_EQ(panel_->current_item(), views::kItemPortDetail);
  EXPECT_EQ(views::g_channelSlots.selectedChannel, views::kOverviewChannel);
  wxImage img = Shot();
  // One bar per active port, each in its palette colour, in rows of its own.
  const auto first = Rows(img, {0, 130, 255}, 200);
  const auto second = Rows(img, {160, 160, 0}, 200);
  ASSERT_EQ(first.size(), 10u);
  ASSERT_EQ(second.size(), 10u);
  EXPECT_LT(first.rbegin()->first, second.begin()->first);
  EXPECT_NE(view().last_output().drawing.FindText("Dev 1 Port 2"), nullptr);
  EXPECT_NE(view().last_output().drawing.FindText("Dev 3 Port 4"), nullptr);

  // The strip's first port slot: two traces in the channels' colours.
  Press(frame_->top_labels(), views::kIdChannel0 + 1);
  ASSERT_EQ(views::g_channelSlots.selectedChannel, kPortA);
  img = Shot();
  const views::DataViewOutput& out = view().last_output();
  const auto ch1 = Rows(img, views::SlotColour(0), 300);
  const auto ch2 = Rows(img, views::SlotColour(1), 300);
  ASSERT_FALSE(ch1.empty());
  ASSERT_FALSE(ch2.empty());
  EXPECT_LT(ch1.rbegin()->first, out.baselines[0]);
  EXPECT_GT(ch2.begin()->first, out.baselines[1]);
  EXPECT_TRUE(panel_->controls(9116)[0]->IsShownOnScreen());
  EXPECT_TRUE(panel_->controls(9117)[0]->IsShownOnScreen());
  EXPECT_FALSE(panel_->controls(9118)[0]->IsShown());
  const int before = out.baselines[0] - ch1.begin()->first;

  // One step of the gain slider on the selected channel 1.
  auto* gain = dynamic_cast<wxSlider*>(panel_->controls(9145)[0]);
  ASSERT_NE(gain, nullptr);
  gain->SetValue(1);
  Press(panel_, 9145, wxEVT_SLIDER);
  img = Shot();
  const auto doubled = Rows(img, views::SlotColour(0), 300);
  ASSERT_FALSE(doubled.empty());
  const int after = view().last_output().baselines[0] - doubled.begin()->first;
  EXPECT_GT(before, 20);
  EXPECT_NEAR(after, 2 * before, 2);
  // Channel 2 kept its gain.
  EXPECT_EQ(Rows(img, views::SlotColour(1), 300).begin()->first, ch2.begin()->first);
}

// The first frame's time over a port's traces, each lower group of three
// digits: 12.001 411 465 s is not 12.1 s.
TEST_F(PortDetail, TheFirstFramesTimeKeepsThreeDigitsAGroup) {
  nelvo::test::DataTraceSpec spec;
  spec.frames = 400;
  spec.ports = {{1, 2, 0b11, 2, 0}, {3, 4, 0b1, 2, 0}};
  spec.startNs = 12'001'411'465ull - 20833;
  nelvo::test::WriteDataTrace(platform::Folder("tmp"), spec);
  nelvo::ViewReloadFlags = ~0u;
  Press(frame_->top_labels(), views::kIdData);
  Press(frame_->top_labels(), views::kIdChannel0 + 1);
  ASSERT_EQ(views::g_channelSlots.selectedChannel, kPortA);
  EXPECT_TRUE(wxBitmap(Shot()).SaveFile("port_detail_time.png", wxBITMAP_TYPE_PNG));
  const views::DrawStep* time = view().last_output().drawing.FindText("12:001:411:465");
  ASSERT_NE(time, nullptr);
  EXPECT_TRUE(panel_->IsShownOnScreen());
  EXPECT_TRUE(wxRect(panel_->GetClientSize()).Contains(time->x, time->y));
}

TEST_F(PortDetail, PageCombosStayInStepAndTheGridsFollow) {
  Press(frame_->top_labels(), views::kIdData);
  Press(frame_->top_labels(), views::kIdChannel0 + 1);
  // The strip's choice reaches the three page pairs.
  EXPECT_EQ(view().page_device(), 1);
  EXPECT_EQ(view().page_port(), 2);
  for (int page = 5; page <= 7; ++page) {
    EXPECT_EQ(view().device_combo(page)->GetSelection(), 1);
    EXPECT_EQ(view().port_combo(page)->GetSelection(), 2);
  }
  // The Samples page shows the frames of the view.
  panel_->data_notebook()->SetSelection(6);
  Shot();
  wxGrid* samples = view().grid(6);
  EXPECT_EQ(samples->GetCellValue(0, 0), "1");
  EXPECT_EQ(samples->GetCellValue(0, 2), "16");
  EXPECT_EQ(samples->GetCellValue(0, 4), "0x00002000");
  EXPECT_EQ(samples->GetCellValue(0, 5), "0x0000e000");
  EXPECT_EQ(samples->GetCellValue(1, 0), "2");

  // A pick on the Registers page moves the other two pairs.
  view().device_combo(7)->SetSelection(3);
  view().port_combo(7)->SetSelection(4);
  Press(view().device_combo(7), 9297, wxEVT_COMBOBOX);
  for (int page = 5; page <= 7; ++page) {
    EXPECT_EQ(view().device_combo(page)->GetSelection(), 3);
    EXPECT_EQ(view().port_combo(page)->GetSelection(), 4);
  }
  panel_->data_notebook()->SetSelection(5);
  Shot();
  EXPECT_EQ(view().grid(5)->GetCellValue(4, 0), "16 bit(s)");
  EXPECT_EQ(view().grid(5)->GetCellValue(12, 1), "-------1");
  EXPECT_EQ(view().grid(5)->GetCellBackgroundColour(12, 1), wxColour(150, 240, 150));

  // The empty last entries name no data port: the pages show "-".
  view().port_combo(5)->SetSelection(16);
  Press(view().port_combo(5), 9294, wxEVT_COMBOBOX);
  EXPECT_EQ(view().page_port(), 16);
  EXPECT_EQ(view().port_combo(6)->GetSelection(), 16);
  Shot();
  EXPECT_EQ(view().grid(5)->GetCellValue(0, 0), "-");
  panel_->data_notebook()->SetSelection(7);
  Shot();
  EXPECT_EQ(view().grid(7)->GetCellValue(0, 0), "-");
}

TEST_F(PortDetail, DeviceAndPortButtonsChooseForTheRegisterViews) {
  panel_->SelectItem(0x400);
  panel_->SelectItem(0x401);  // the register map: devices only
  ASSERT_FALSE(panel_->controls(8784)[0]->IsShown());
  Press(panel_, 8767 + 3);
  EXPECT_EQ(panel_->selected_device(), 3);
  EXPECT_EQ(panel_->controls(8767 + 3)[0]->GetBackgroundColour(), wxColour(200, 200, 100));
  EXPECT_EQ(panel_->controls(8767)[0]->GetBackgroundColour(), wxColour(230, 230, 230));
  EXPECT_FALSE(panel_->controls(8784)[0]->IsShown());
  panel_->SelectItem(0x400);
  Press(panel_, 8784 + 7);
  EXPECT_EQ(panel_->selected_port(), 7);
  EXPECT_TRUE(panel_->controls(8784)[0]->IsShownOnScreen());
  EXPECT_EQ(panel_->controls(8784 + 7)[0]->GetBackgroundColour(), wxColour(200, 200, 100));
  // Ids inside the ranges that no button carries change nothing.
  Press(panel_, 8783);
  Press(panel_, 8800);
  EXPECT_EQ(panel_->selected_device(), 3);
  EXPECT_EQ(panel_->selected_port(), 7);
}

TEST_F(PortDetail, SpectrumPanelReadsTheSamplesTheViewCopied) {
  // A 1 kHz sine at 48 kHz, one sample per frame, on channel 1.
  nelvo::test::DataTraceSpec spec;
  spec.frames = 5000;
  spec.ports = {{1, 2, 0b11, 2, 0}, {3, 4, 0b1, 2, 0}};
  spec.value = [](size_t, int c, uint32_t f) {
    const double v = c == 0 ? 8000 * std::sin(2 * std::numbers::pi * 1000.0 * f / 48000.0) : 0.0;
    return uint32_t(int32_t(std::lround(v))) & 0xFFFF;
  };
  nelvo::test::WriteDataTrace(platform::Folder("tmp"), spec);
  nelvo::g_indexCounts.messages = spec.frames;

  auto* host = new wxFrame(nullptr, wxID_ANY, "spectrum", wxDefaultPosition, wxSize(1200, 700));
  auto* spectrum = nelvo::gui_test::MakeByName<MyDataFFTPanel>("MyDataFFTPanel", host, wxSize(1100, 600));
  ASSERT_NE(spectrum, nullptr);
  spectrum->LayoutChannels();  // asks for 2048 samples a channel

  Press(frame_->top_labels(), views::kIdData);
  Press(frame_->top_labels(), views::kIdChannel0 + 1);
  auto* zoom = dynamic_cast<wxSlider*>(panel_->controls(9144)[0]);
  zoom->SetValue(11);  // 2048 slots a pixel: about 3600 frames on screen
  Press(panel_, 9144, wxEVT_SLIDER);
  Shot();
  const nelvo::ChannelSamples& samples = nelvo::SharedDataPanelSource().samples;
  ASSERT_GE(samples.count(0), 2048u);
  EXPECT_NEAR(samples.real(0, 0), 8000 * std::sin(2 * std::numbers::pi / 48.0) / 65536.0, 1e-4);

  spectrum->ComputeSpectrum(2048, 0);
  const std::vector<int32_t>& l = spectrum->levels(0);
  ASSERT_EQ(l.size(), 2048u);
  const size_t peak = size_t(std::max_element(l.begin(), l.begin() + 1024) - l.begin());
  EXPECT_NEAR(double(peak) * 48000.0 / 2048.0, 1000.0, 48000.0 / 2048.0);
  host->Destroy();

  // A new trace puts zoom and its slider back to 1.
  nelvo::ViewReloadFlags = ~0u;
  Shot();
  EXPECT_EQ(view().toolbar().zoom, 1);
  EXPECT_EQ(zoom->GetValue(), 0);
  EXPECT_EQ(nelvo::ViewReloadFlags.load() & 3u, 0u);
}

// Each paint of the panel fills the page shown below it; a grid refreshes
// itself whenever a batch of its cells ends, and that refresh painted the
// panel again: without end, dozens to hundreds of paints a second with
// nothing new.
TEST_F(PortDetail, EveryPageLeavesThePanelAtRest) {
  Press(frame_->top_labels(), views::kIdData);
  Press(frame_->top_labels(), views::kIdChannel0 + 1);
  for (int page : {1, 5, 6, 7, 8}) {
    panel_->data_notebook()->SetSelection(page);
    Shot();
    // A few paints are the toolkit's: a text field's caret blinks on the
    // panel beneath it for its first seconds.
    EXPECT_LE(nelvo::gui_test::PaintsAtRest([this] { return panel_->paints(); }, std::chrono::seconds(1)), 5) << "page " << page;
  }
}

}  // namespace
