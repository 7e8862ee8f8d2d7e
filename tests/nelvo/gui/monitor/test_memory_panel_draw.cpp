// The memory inspector on the monitor panel's Memory page, and the strip's
// "Registers" buttons reaching the register list and map.
#include <gtest/gtest.h>
#include <wx/notebook.h>
#include <wx/wx.h>

#include <cstdio>
#include <memory>

#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/decode/component.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/gui/frame/my_app.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_status_bar.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/monitor/my_data_memory_panel.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/monitor/port_detail_view.h"
#include "nelvo/gui/monitor/register_screen_paint.h"
#include "tests/nelvo/gui/gui_fixture.h"
#include "tests/nelvo/gui/monitor/register_pixels.h"

namespace views = nelvo::views;
using nelvo::gui_test::Pump;
using namespace nelvo::gui_test;

namespace {

void ClearTables() {
  auto& t = nelvo::g_busTables;
  std::fill(std::begin(t.registerWriteImage), std::end(t.registerWriteImage), 0);
  std::fill(std::begin(t.registerReadImage), std::end(t.registerReadImage), 0);
  std::fill(std::begin(t.registerAccessFlags), std::end(t.registerAccessFlags), 0);
  for (auto& d : t.devices) d = nelvo::DeviceEntry{};
  static const auto* empty = new nelvo::ComponentTables();  // too large for the stack
  nelvo::g_componentTables = *empty;
}
class MemoryPanelDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    nelvo::gui_test::EnsureWx();
    ClearTables();
    frame_ = new wxFrame(nullptr, wxID_ANY, "memory", wxDefaultPosition, wxSize(1250, 420));
    panel_ = new MyDataMemoryPanel(frame_, wxID_ANY, wxDefaultPosition, wxSize(200, 200));
    frame_->Show();
    ASSERT_TRUE(PumpUntil([&] { return panel_->IsShownOnScreen(); }));
  }
  void TearDown() override {
    frame_->Destroy();
    Pump();
    ClearTables();
    nelvo::ViewReloadFlags = 0;
  }
  wxImage Shot() { return nelvo::gui_test::Screenshot(panel_); }

  wxFrame* frame_ = nullptr;
  MyDataMemoryPanel* panel_ = nullptr;
};

TEST_F(MemoryPanelDraw, RegisteredByNameAndEmptyUntilCreatedWithItsControls) {
  auto* bare = nelvo::gui_test::MakeByName<MyDataMemoryPanel>("MyDataMemoryPanel", frame_, wxSize(300, 100));
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->scroll_bar(), nullptr);
  nelvo::gui_test::Redraw(bare);
  bare->UpdateSelectors();
  EXPECT_EQ(bare->GetChildren().GetCount(), 0u);
}

TEST_F(MemoryPanelDraw, RawGridShowsWrittenBlueAndReadGreenAndScrolls) {
  WriteRegister(0, 0x0002, 0xFF);
  ReadRegister(0, 0x0013, 0xFF);
  WriteRegister(0, 0x0045, 0xFF);
  const wxImage shot = Shot();
  ASSERT_TRUE(nelvo::gui_test::SaveScreenshot(panel_, "memory_panel_raw.png"));
  // Row 0 (0x0000) at y 55, row 1 (0x0010) at y 71; column i at x 80 + 50 i.
  EXPECT_GT(WrittenBlue(shot, wxRect(80 + 50 * 2, 55, 50, 15)), 5);
  EXPECT_EQ(ReadGreen(shot, wxRect(80 + 50 * 2, 55, 50, 15)), 0);
  EXPECT_GT(ReadGreen(shot, wxRect(80 + 50 * 3, 71, 50, 15)), 5);
  EXPECT_EQ(WrittenBlue(shot, wxRect(80 + 50 * 3, 71, 50, 15)), 0);
  EXPECT_EQ(panel_->scroll_bar()->GetPosition(), wxPoint(880, 55));
  EXPECT_EQ(panel_->scroll_bar()->GetRange(), 0xFFFF);

  // The thumb moves the first row: 0x0040 on top.
  panel_->scroll_bar()->SetThumbPosition(0x40);
  wxScrollEvent scroll(wxEVT_SCROLL_THUMBRELEASE, panel_->scroll_bar()->GetId(), 0x40, wxVERTICAL);
  scroll.SetEventObject(panel_->scroll_bar());
  panel_->scroll_bar()->GetEventHandler()->ProcessEvent(scroll);
  EXPECT_EQ(panel_->state().first_raw(), 0x40u);
  EXPECT_GT(WrittenBlue(Shot(), wxRect(80 + 50 * 5, 55, 50, 15)), 5);
}

// Every byte read and written, the last access of each register bold: each
// value drawn whole in its half of the cell, the read one left of the
// written one.
TEST_F(MemoryPanelDraw, RawValuesReadWholeInTheirHalfOfTheCell) {
  for (uint32_t a = 0; a < 256; ++a) {
    const uint8_t value = uint8_t(a), other = uint8_t(0xDD - a);
    if (a & 1) {
      WriteRegister(0, a, other);
      ReadRegister(0, a, value);  // read last: the read value bold
    } else {
      ReadRegister(0, a, value);
      WriteRegister(0, a, other);
    }
  }
  ReadRegister(0, 0xDD, 0xDD);
  WriteRegister(0, 0xDC, 0xDD);
  const wxImage shot = Shot();
  EXPECT_TRUE(wxBitmap(shot).SaveFile("memory_panel_raw_values.png", wxBITMAP_TYPE_PNG));
  wxBitmap bitmap(10, 10);
  wxMemoryDC dc(bitmap);
  int read = 0, written = 0;
  for (const views::RegisterValueText& v : panel_->last_screen().values) {
    if (v.y < 55) continue;  // the range caption
    const bool isRead = v.colour == views::kRegisterReadColour;
    (isRead ? read : written)++;
    const nelvo::gui::FittedRegisterText fitted =
        nelvo::gui::FitRegisterText(dc, v.text, v.pointSize, v.bold, v.room, v.condensed);
    EXPECT_EQ(fitted.text.utf8_string(), v.text) << "at (" << v.x << ", " << v.y << ")";
    dc.SetFont(nelvo::gui::RegisterScreenFont(fitted.points, v.bold, v.condensed));
    const int right = v.x + dc.GetTextExtent(fitted.text).x;
    // Cells of 50 from x 80; the read value in the left half.
    const int cell = 80 + 50 * ((v.x - 80) / 50);
    EXPECT_LE(right, isRead ? cell + 25 : cell + 49) << v.text << " at (" << v.x << ", " << v.y << ")";
    EXPECT_GE(fitted.points, 6) << v.text;
  }
  EXPECT_EQ(read, 256);
  EXPECT_EQ(written, 256);
  // On screen: the read "0xDD" of register 0xDD and the written one of 0xDC
  // in their colours.
  EXPECT_GT(ReadGreen(shot, wxRect(80 + 50 * 0xD, 55 + 16 * 0xD, 25, 15)), 5);
  EXPECT_GT(WrittenBlue(shot, wxRect(80 + 50 * 0xC + 25, 55 + 16 * 0xD, 25, 15)), 5);
}

TEST_F(MemoryPanelDraw, DescribedRangesComeFirstAndDecodedRowsShowTheDeviceRegisters) {
  nelvo::RegisterRange& range = nelvo::g_componentTables.ranges[2][0];
  range.state = 0;
  std::snprintf(range.name, sizeof range.name, "Codec");
  range.startAddress = 0x2000;
  range.endAddress = 0x20FF;
  nelvo::RegisterDescription& reg = nelvo::g_componentTables.registers[2][0];
  reg.defined = 1;
  reg.address = 0x2000;
  std::snprintf(reg.label, sizeof reg.label, "CodecCtrl");
  for (int k = 0; k < 2; ++k) {
    std::snprintf(reg.bits[k].label, sizeof reg.bits[k].label, "En %d", k);
    reg.bits[k].width = 1;
    reg.bits[k].kind = 4;
  }
  WriteRegister(2, 0x2000, 0x01);
  nelvo::g_busTables.devices[2].present = 1;
  std::snprintf(nelvo::g_busTables.devices[2].name, sizeof nelvo::g_busTables.devices[2].name, "Codec chip");

  // A new decode asks the first data panel that paints to refill.
  nelvo::ViewReloadFlags = ~0u;
  Shot();
  EXPECT_EQ(nelvo::ViewReloadFlags.load() & 1u, 0u);
  EXPECT_EQ(panel_->device_selector()->GetString(2), "2. Codec chip");
  EXPECT_EQ(panel_->device_selector()->GetSelection(), 0);

  ChooseItem(panel_->device_selector(), 2);
  ASSERT_EQ(panel_->range_selector()->GetCount(), 17u);
  EXPECT_EQ(panel_->range_selector()->GetString(0), "Codec");
  EXPECT_EQ(panel_->range_selector()->GetString(1), "General map");
  EXPECT_EQ(panel_->state().range().start, 0x2000u);

  ChooseItem(panel_->view_selector(), 1);
  EXPECT_EQ(panel_->state().view(), views::kMemoryDecoded);
  EXPECT_EQ(panel_->state().first_decoded(), 0x2000u);
  const wxImage shot = Shot();
  ASSERT_TRUE(nelvo::gui_test::SaveScreenshot(panel_, "memory_panel_decoded.png"));
  EXPECT_EQ(panel_->scroll_bar()->GetPosition(), wxPoint(905, 55));
  // Fields "En 0" light and "En 1" dark in the lower half of bit columns 0, 1.
  const wxRect bit0(10 + 295 + 75 * 7 + 2, 56 + 14, 70, 11), bit1(10 + 295 + 75 * 6 + 2, 56 + 14, 70, 11);
  EXPECT_GT(CountColour(shot, bit0, 90, 255, 90, 4), 100);
  EXPECT_GT(CountColour(shot, bit1, 80, 245, 80, 4), 100);
  // The written hexadecimal value in blue.
  EXPECT_GT(WrittenBlue(shot, wxRect(10 + 265, 56, 30, 13)), 3);

  // Back to device 0: its range is its own ("General map"); then device 2
  // again restores "Codec".
  ChooseItem(panel_->device_selector(), 0);
  EXPECT_EQ(panel_->state().range().name, "General map");
  ChooseItem(panel_->device_selector(), 2);
  EXPECT_EQ(panel_->state().range().name, "Codec");
  EXPECT_EQ(panel_->range_selector()->GetSelection(), 0);
  EXPECT_EQ(nelvo::g_componentTables.ranges[2][0].state, 0);  // the store is not rewritten
}

class MemoryPageAndStrip : public ::testing::Test {
 protected:
  void SetUp() override {
    nelvo::gui_test::EnsureWx();
    nelvo::canvas::SetBackendFactory(&nelvo::gui_test::MakeFake);
    MyApp::InitDefaults();
    ClearTables();
    frame_ = MyApp::ShowMainFrame();
    frame_->SetClientSize(1500, 900);
    frame_->status_bar()->timer().Stop();
    // Shown at that size as the X server has it.
    Redraw(frame_);
    monitor_ = frame_->monitor_panel();
    top_ = frame_->top_labels();
  }
  void TearDown() override {
    ClearTables();
    frame_->Destroy();
    Pump();
    nelvo::canvas::SetBackendFactory(nullptr);
  }
  void Press(int id) {
    wxWindow* w = top_->control(id);
    ASSERT_NE(w, nullptr) << id;
    ASSERT_TRUE(w->IsShownOnScreen()) << id;
    ASSERT_TRUE(w->IsEnabled()) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(click);
    nelvo::gui_test::Redraw(monitor_);
  }

  qvo::test::TempBase base_;
  MyFrame* frame_ = nullptr;
  MyMonitorPanel* monitor_ = nullptr;
  MyTopLabels* top_ = nullptr;
};

TEST_F(MemoryPageAndStrip, TheMemoryPageHoldsTheInspector) {
  wxNotebook* nb = monitor_->data_notebook();
  ASSERT_GT(nb->GetPageCount(), 2u);
  EXPECT_EQ(nb->GetPageText(2), "Memory");
  EXPECT_EQ(wxDynamicCast(nb->GetPage(2), MyDataMemoryPanel), monitor_->memory_panel());
  // Choosing a device there makes it the device of the port pages; their
  // port and the register views' device stay.
  nelvo::gui::PortDetailView* pages = monitor_->port_detail();
  monitor_->SetPortValues(1, 5);
  ChooseItem(monitor_->memory_panel()->device_selector(), 3);
  EXPECT_EQ(pages->page_device(), 3);
  EXPECT_EQ(pages->page_port(), 5);
  for (int page = 5; page <= 7; ++page) {
    EXPECT_EQ(pages->device_combo(page)->GetSelection(), 3) << page;
    EXPECT_EQ(pages->port_combo(page)->GetSelection(), 5) << page;
  }
  EXPECT_EQ(monitor_->selected_device(), 0);
}

// The list's paint repaints the page shown below it; the page's paint must
// not bring the list's paint back.
TEST_F(MemoryPageAndStrip, TheMemoryPageBelowTheListIsPainted) {
  WriteRegister(0, 0x0002, 0xFF);
  monitor_->SetShown(true);
  monitor_->SelectListView();
  monitor_->data_notebook()->SetSelection(2);
  MyDataMemoryPanel* memory = monitor_->memory_panel();
  // The page's own first paints are done before the list's paint is counted.
  nelvo::gui_test::Redraw(memory);
  const int before = memory->paints();
  nelvo::gui_test::Redraw(monitor_);
  EXPECT_GT(memory->paints(), before);
  EXPECT_LT(memory->paints(), before + 20);
}

// A register written while the page is shown (live decoding, no new trace)
// reaches the page with the list's next paint, and only then.
TEST_F(MemoryPageAndStrip, ARegisterChangedSinceThePagesPaintIsShownWithTheListsNextPaint) {
  monitor_->SetShown(true);
  monitor_->SelectListView();
  monitor_->data_notebook()->SetSelection(2);
  MyDataMemoryPanel* memory = monitor_->memory_panel();
  const auto paintList = [&] { nelvo::gui_test::Redraw(monitor_); };
  paintList();
  const auto shows = [&](const char* text) {
    for (const views::RegisterValueText& v : memory->last_screen().values)
      if (v.text.find(text) != std::string::npos && v.colour == views::kRegisterWriteColour) return true;
    return false;
  };
  ASSERT_FALSE(shows("5A"));

  WriteRegister(0, 0x0002, 0x5A);
  paintList();
  EXPECT_TRUE(shows("5A"));
}

TEST_F(MemoryPageAndStrip, RegistersButtonsReachTheListAndTheMap) {
  WriteRegister(0, 0x0002, 0xFF);
  ReadRegister(0, 0x0013, 0xA5);
  frame_->ShowView(9);
  ASSERT_TRUE(PumpUntil([&] { return top_->control(views::kIdItemGroup1 + 3)->IsShownOnScreen(); }));
  EXPECT_EQ(top_->control(views::kIdItemGroup1 + 3)->GetLabel(), "Registers");
  Press(views::kIdItemGroup1 + 3);
  EXPECT_EQ(monitor_->current_item(), 0x400);
  EXPECT_EQ(top_->control(views::kIdItemSub0)->GetLabel(), "System map");
  wxImage shot = nelvo::gui_test::Screenshot(monitor_);
  ASSERT_TRUE(nelvo::gui_test::SaveScreenshot(monitor_, "strip_registers.png"));
  const auto hexCell = [](int row) { return wxRect(30 + 260, 130 + 31 * row, 80, 30); };
  EXPECT_GT(WrittenBlue(shot, hexCell(2)), 5);

  Press(views::kIdItemSub0 + 1);  // "Total map"
  EXPECT_EQ(monitor_->current_item(), 0x401);
  shot = nelvo::gui_test::Screenshot(monitor_);
  ASSERT_TRUE(nelvo::gui_test::SaveScreenshot(monitor_, "strip_total_map.png"));
  EXPECT_GT(WrittenBlue(shot, wxRect(30 + 80 + 70 * 2, 130, 70, 20)), 5);
  EXPECT_GT(ReadGreen(shot, wxRect(30 + 80 + 70 * 3, 151, 70, 20)), 5);

  Press(views::kIdItemTime0 + 1);  // "At Cursor"
  EXPECT_EQ(monitor_->current_item(), 0x10401);
  // The click relabelled the buttons: the third, "Overview", stays enabled.
  EXPECT_TRUE(top_->control(views::kIdItemSub0 + 2)->IsEnabled());
  EXPECT_EQ(top_->control(views::kIdItemSub0 + 2)->GetLabel(), "Overview");
  EXPECT_TRUE(top_->control(views::kIdItemSub0 + 1)->IsEnabled());
}

}  // namespace
