// The register list and register map on the monitor panel: written values
// in blue, read ones in green, and the device and port buttons switching
// the registers shown.
#include <gtest/gtest.h>
#include <wx/wx.h>

#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/gui/frame/my_app.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_status_bar.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/frame/my_panels.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/monitor/port_detail_view.h"
#include "nelvo/gui/monitor/register_screen_paint.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "tests/nelvo/gui/gui_fixture.h"
#include "tests/nelvo/gui/main_frame_on_fake.h"
#include "tests/nelvo/gui/monitor/monitor_waits.h"
#include "tests/nelvo/gui/monitor/register_pixels.h"

namespace views = nelvo::views;
using nelvo::gui_test::Pump;
using namespace nelvo::gui_test;

namespace {

class RegisterViewDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = nelvo::gui_test::ShowMainFrameOnFake();
    panel_ = frame_->monitor_panel();
    ClearImages();
  }
  void TearDown() override {
    ClearImages();
    nelvo::gui_test::CloseMainFrameOnFake(frame_);
  }
  static void ClearImages() {
    auto& t = nelvo::g_busTables;
    std::fill(std::begin(t.registerWriteImage), std::end(t.registerWriteImage), 0);
    std::fill(std::begin(t.registerReadImage), std::end(t.registerReadImage), 0);
    std::fill(std::begin(t.registerAccessFlags), std::end(t.registerAccessFlags), 0);
  }
  void Show(int item) {
    panel_->SetShown(true);
    panel_->SelectItem(item);
    Repaint();
  }
  void Repaint() { nelvo::gui_test::Redraw(panel_); }
  void Press(int id) {
    wxCommandEvent click(wxEVT_BUTTON, id);
    panel_->GetEventHandler()->ProcessEvent(click);
    Repaint();
  }

  qvo::test::TempBase base_;
  MyFrame* frame_ = nullptr;
  MyMonitorPanel* panel_ = nullptr;
};

TEST_F(RegisterViewDraw, ListShowsWrittenInBlueAndReadInGreenForTheChosenDeviceAndPort) {
  WriteRegister(0, 0x0002, 0xFF);  // row 2 of port 0
  ReadRegister(0, 0x0003, 0xFF);   // row 3
  WriteRegister(1, 0x0104, 0xFF);  // device 1, port 1, row 4
  Show(0x400);
  ASSERT_EQ(panel_->current_item(), 0x400);
  wxImage shot = nelvo::gui_test::Screenshot(panel_);
  const auto hexCell = [](int row) { return wxRect(30 + 260, 130 + 31 * row, 80, 30); };
  EXPECT_GT(WrittenBlue(shot, hexCell(2)), 5);
  EXPECT_EQ(ReadGreen(shot, hexCell(2)), 0);
  EXPECT_GT(ReadGreen(shot, hexCell(3)), 5);
  EXPECT_EQ(WrittenBlue(shot, hexCell(3)), 0);
  EXPECT_EQ(WrittenBlue(shot, hexCell(4)), 0);
  // The bits of the written register, bit 0 column.
  EXPECT_GT(WrittenBlue(shot, wxRect(30 + 340 + 7 * 80, 130 + 62, 80, 15)), 0);

  Press(8767 + 1);  // device 1
  Press(8784 + 1);  // port 1
  ASSERT_EQ(panel_->selected_device(), 1);
  ASSERT_EQ(panel_->selected_port(), 1);
  shot = nelvo::gui_test::Screenshot(panel_);
  EXPECT_EQ(WrittenBlue(shot, hexCell(2)), 0);
  EXPECT_EQ(ReadGreen(shot, hexCell(3)), 0);
  EXPECT_GT(WrittenBlue(shot, hexCell(4)), 5);
  EXPECT_EQ(panel_->scroll_bar()->GetRange(), 256);
}

TEST_F(RegisterViewDraw, MapShowsSixteenRegistersARow) {
  WriteRegister(0, 0x0002, 0x5A);
  ReadRegister(0, 0x0013, 0xA5);
  Show(0x400);  // the group's remembered sub-item comes first
  Show(0x401);
  ASSERT_EQ(panel_->current_item(), 0x401);
  const wxImage shot = nelvo::gui_test::Screenshot(panel_);
  EXPECT_GT(WrittenBlue(shot, wxRect(30 + 80 + 70 * 2, 130, 70, 20)), 5);
  EXPECT_EQ(ReadGreen(shot, wxRect(30 + 80 + 70 * 2, 130, 70, 20)), 0);
  EXPECT_GT(ReadGreen(shot, wxRect(30 + 80 + 70 * 3, 151, 70, 20)), 5);
  EXPECT_EQ(WrittenBlue(shot, wxRect(30 + 80 + 70 * 5, 130, 70, 20)), 0);
  EXPECT_EQ(panel_->scroll_bar()->GetRange(), 0x10000);
  EXPECT_EQ(panel_->scroll_bar()->GetThumbSize(), 16 * 134);
}

// In a 1,200 x 1,058 window the map's sixteen columns and its scroll bar
// fit the panel, every value whole inside its cell.
TEST_F(RegisterViewDraw, MapColumnsNarrowToThePanelWithTheirValuesWhole) {
  frame_->SetClientSize(1200, 1058);
  Redraw(frame_);
  // A right-hand page open beside the panel.
  frame_->top_labels()->ShowViewPage5();
  wxCommandEvent filter(wxEVT_BUTTON, views::kIdFilter);
  filter.SetEventObject(frame_->top_labels()->control(views::kIdFilter));
  frame_->top_labels()->GetEventHandler()->ProcessEvent(filter);
  ASSERT_TRUE(PumpUntil([&] { return frame_->right_labels()->IsShownOnScreen(); }));
  for (uint32_t a = 0; a < 16; ++a) {
    ReadRegister(0, a, 0xDD);
    WriteRegister(0, a, 0xDD);
    if (a & 1) ReadRegister(0, a, 0xDD);  // read last: the read value bold
  }
  Show(0x400);
  Show(0x401);
  ASSERT_EQ(panel_->current_item(), 0x401);
  const int width = panel_->GetClientSize().x;
  ASSERT_LT(width, 30 + 80 + 70 * 16 + 20) << "the panel holds the map as designed";
  const wxRect bar = panel_->scroll_bar()->GetRect();
  EXPECT_TRUE(panel_->scroll_bar()->IsShownOnScreen());
  EXPECT_LE(bar.GetRight(), width - 1);
  const views::RegisterScreen& s = panel_->last_register_screen();
  for (const views::RegisterBox& b : s.boxes) EXPECT_LE(b.x + b.width, bar.x) << b.text << " at " << b.x;
  wxBitmap bitmap(10, 10);
  wxMemoryDC dc(bitmap);
  int values = 0;
  for (const views::RegisterValueText& v : s.values) {
    ++values;
    const nelvo::gui::FittedRegisterText fitted =
        nelvo::gui::FitRegisterText(dc, v.text, v.pointSize, v.bold, v.room, v.condensed);
    EXPECT_EQ(fitted.text.utf8_string(), v.text) << "at (" << v.x << ", " << v.y << ")";
    dc.SetFont(nelvo::gui::RegisterScreenFont(fitted.points, v.bold, v.condensed));
    EXPECT_LE(dc.GetTextExtent(fitted.text).x, v.room) << v.text << " at (" << v.x << ", " << v.y << ")";
  }
  EXPECT_EQ(values, 32);
  // Column 0xF's values on screen, left of the scroll bar.
  const wxImage shot = nelvo::gui_test::Screenshot(panel_);
  EXPECT_TRUE(wxBitmap(shot).SaveFile("register_map_narrow.png", wxBITMAP_TYPE_PNG));
  const views::RegisterBox& last = s.boxes[1 + 16 + 1 + 15];  // header, its 16, the row's address, column 0xF
  ASSERT_EQ(last.y, 130);
  EXPECT_GT(ReadGreen(shot, wxRect(last.x, 130, last.width / 2, 20)), 5);
  EXPECT_GT(WrittenBlue(shot, wxRect(last.x + last.width / 2, 130, last.width / 2, 20)), 5);
}

// Placing the view's scroll bar again on every paint asked for the next
// paint: the views repainted for as long as they were shown.
TEST_F(RegisterViewDraw, TheShownViewsComeToRest) {
  for (int item : {0x400, 0x401}) {
    Show(item);
    EXPECT_TRUE(nelvo::gui_test::ComesToRest(frame_->status_bar(), [&] { return panel_->paints(); }))
        << "item " << std::hex << item << " repaints without end";
  }
}

// A data port picked in the strip goes to the port pages only: back on
// "Registers", the list still shows the port of the highlighted button.
TEST_F(RegisterViewDraw, APortPickedInTheStripLeavesTheRegisterListAlone) {
  namespace views = nelvo::views;
  WriteRegister(0, 0x0002, 0xFF);  // device 0, port 0, row 2
  WriteRegister(4, 0x0705, 0xFF);  // device 4, port 7, row 5
  MyTopLabels* top = frame_->top_labels();
  auto press = [&](int id) {
    wxWindow* w = top->control(id);
    ASSERT_NE(w, nullptr) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(click);
    Repaint();
  };
  auto registers = [&] {
    frame_->ShowView(9);
    ASSERT_TRUE(nelvo::gui_test::PumpUntil([&] { return top->control(views::kIdItemGroup1 + 3)->IsShownOnScreen(); }));
    press(views::kIdItemGroup1 + 3);
    ASSERT_EQ(panel_->current_item(), 0x400);
  };
  registers();
  nelvo::g_busTables.portSeen[4][7] = 1;
  top->UpdateDataConfig();
  nelvo::g_busTables.portSeen[4][7] = 0;
  frame_->ShowView(3);
  ASSERT_TRUE(nelvo::gui_test::PumpUntil([&] { return top->control(views::kIdChannel0 + 1)->IsShownOnScreen(); }));
  press(views::kIdChannel0 + 1);
  ASSERT_EQ(panel_->port_detail()->page_port(), 7);
  registers();
  Repaint();
  const wxImage shot = nelvo::gui_test::Screenshot(panel_);
  ASSERT_TRUE(nelvo::gui_test::Screenshot(panel_).SaveFile("register_list_after_strip_port.png", wxBITMAP_TYPE_PNG));
  const auto hexCell = [](int row) { return wxRect(30 + 260, 130 + 31 * row, 80, 30); };
  EXPECT_EQ(panel_->controls(8784)[0]->GetBackgroundColour(), wxColour(200, 200, 100));
  EXPECT_EQ(panel_->selected_port(), 0);
  EXPECT_GT(WrittenBlue(shot, hexCell(2)), 5);
  EXPECT_EQ(WrittenBlue(shot, hexCell(5)), 0);
}

}  // namespace
