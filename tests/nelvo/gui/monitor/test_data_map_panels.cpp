// The Component and Ports pages of the monitor panel's notebook on a decoded
// hand-made trace: two devices enumerated with a description (name, picture,
// logo), one stream between device 1 port 2 and device 6 port 0 and a
// second on device 2 port 1. Screenshots of both pages are saved and their
// port colours read back.
#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/wx.h>

#include <cstdlib>
#include <filesystem>

#include "nelvo/backend/app/settings_startup.h"
#include "nelvo/backend/decode/bin2message.h"
#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/decode/register_history.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/data/ports_panel.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/gui/frame/my_app.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_status_bar.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/monitor/my_data_component_panel.h"
#include "nelvo/gui/monitor/my_data_ports_panel.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "platform/base.h"
#include "platform/files.h"
#include "tests/nelvo/backend/decode/test_decoder_support.h"
#include "tests/nelvo/gui/gui_fixture.h"
#include "tests/nelvo/gui/main_frame_on_fake.h"

namespace views = nelvo::views;
using nelvo::gui_test::Near;
using nelvo::gui_test::Pump;

namespace {

constexpr int kPageComponent = 3, kPagePorts = 4;

const wxColour kPicture(0, 0, 255), kLogo(255, 0, 0);

class DataMapPanels : public ::testing::Test {
 protected:
  void SetUp() override {
    nelvo::settings::ListText().text_size = 0;
    frame_ = nelvo::gui_test::ShowMainFrameOnFake();
    panel_ = frame_->monitor_panel();
  }
  void TearDown() override {
    nelvo::gui_test::CloseMainFrameOnFake(frame_);
    for (auto& device : nelvo::g_busTables.devices) device = nelvo::DeviceEntry{};
  }

  static void SolidPng(const std::filesystem::path& path, const wxColour& c) {
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
    wxImage image(16, 16);
    image.SetRGB(wxRect(0, 0, 16, 16), c.Red(), c.Green(), c.Blue());
    ASSERT_TRUE(image.SaveFile(wxString(path.string()), wxBITMAP_TYPE_PNG));
  }
  // One pixel of the first of two palette colours.
  static void SolidGif(const std::filesystem::path& path, const wxColour& c) {
    std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13);
    gif += {char(c.Red()), char(c.Green()), char(c.Blue()), 0, 0, 0};
    gif += std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B", 16);
    ASSERT_TRUE(platform::AtomicWrite(path, gif));
  }

  // Device 1's description: its name, a blue picture and a red logo.
  static void Describe() {
    const std::filesystem::path libs = platform::Folder("libs");
    SolidGif(libs / "amp.gif", kPicture);
    SolidPng(libs / "1234.png", kLogo);
    ASSERT_TRUE(platform::AtomicWrite(libs / "Dev_1234_0456.xml",
                                      "<device name=\"Amp\" iconfile=\"amp.gif\" deviceid=\"0x15123404560A\">\r\n"
                                      "</device>\r\n"));
  }

  static void Enumerate(nelvo::test::TraceBuilder& t, int number, const uint8_t (&id)[6]) {
    using namespace nelvo;
    for (int k = 0; k < 6; ++k) t.Frame(test::Access(kOpRead, 0, 0x50 + uint32_t(k), id[k]));
    t.Frame(test::Access(kOpWrite, 0, 0x46, uint8_t(number)));
  }
  // Word length 16, two channels, columns 2 to 15, the given sample interval.
  static void Port(nelvo::test::TraceBuilder& t, int device, int port, int interval) {
    const uint32_t base = uint32_t(port) * 0x100;
    for (auto [reg, data] : {std::pair{0x03, 15}, {0x22, interval - 1}, {0x23, 0}, {0x26, 0x2F}, {0x20, 0x03}})
      t.Frame(nelvo::test::Access(nelvo::kOpWrite, device, base + uint32_t(reg), uint8_t(data)));
  }

  void Decode() {
    using namespace nelvo;
    for (auto& device : g_busTables.devices) device = DeviceEntry{};
    Describe();
    const std::filesystem::path trace = platform::Folder("tmp") / "map.ktr";
    {
      test::TraceBuilder t(trace);
      t.Frame(test::Ping({1, 1}));
      Enumerate(t, 1, {0x15, 0x12, 0x34, 0x04, 0x56, 0x0A});
      Enumerate(t, 2, {0x21, 0x0A, 0xBC, 0x00, 0x02, 0x01});
      Enumerate(t, 6, {0x13, 0x0A, 0xBC, 0x00, 0x06, 0x01});
      Port(t, 1, 2, 64);
      Port(t, 6, 0, 64);
      Port(t, 2, 1, 128);
      for (int i = 0; i < 80; ++i) t.Frame(test::Ping({1, 1}));
      t.End();
      t.Close();
    }
    Bin2Message decoder;
    ASSERT_EQ(decoder.ParseRec(trace), 0);
    frame_->top_labels()->UpdateDataConfig();
  }

  // The list at its last rows, so that the port registers in force there
  // are loaded, and the notebook on the page.
  void ShowPage(int page) {
    frame_->top_labels()->ShowViewPage5();
    // The list's first paint looks for its start; the rows are chosen after.
    nelvo::gui_test::Redraw(panel_);
    panel_->data_notebook()->SetSelection(size_t(page));
    panel_->SetListStart(100);
    // The list's paint loads those registers; the page's paint after it
    // shows them.
    nelvo::gui_test::Redraw(panel_);
    nelvo::gui_test::Redraw(panel_->data_notebook()->GetPage(size_t(page)));
  }

  static wxColour Slot(int place) {
    const views::Rgb c = views::SlotColour(place);
    return wxColour(c.r, c.g, c.b);
  }

  qvo::test::TempBase base_;
  MyFrame* frame_ = nullptr;
  MyMonitorPanel* panel_ = nullptr;
};

}  // namespace

TEST_F(DataMapPanels, ComponentPageDrawsTheDevicesWithPortsColouredByStreamAndTheirLinks) {
  Decode();
  // The strip's list: the user configuration, then the ports in order.
  ASSERT_EQ(views::g_channelSlots.dataConfigCount, 4);
  ShowPage(kPageComponent);
  MyDataComponentPanel* page = panel_->component_panel();
  ASSERT_TRUE(page->IsShownOnScreen());
  ASSERT_GT(page->paints(), 0);
  ASSERT_TRUE(nelvo::g_channelDefinitions[17].enable);
  const views::MapPicture& map = page->last_picture();
  ASSERT_NE(map.FindText("Amp"), nullptr);
  EXPECT_EQ(map.FindText("Not Touched") != nullptr, true);
  const wxImage shot = nelvo::gui_test::Screenshot(page);
  EXPECT_TRUE(shot.SaveFile("component_page.png", wxBITMAP_TYPE_PNG));

  // Port squares: device 1 port 2 (place 1), device 2 port 1 (place 2),
  // device 6 port 0 (place 3); an inactive port stays white.
  EXPECT_TRUE(Near(shot, 195, 140, Slot(1)));
  EXPECT_TRUE(Near(shot, 345, 140, Slot(2)));
  EXPECT_TRUE(Near(shot, 15, 190, Slot(3)));
  EXPECT_TRUE(Near(shot, 205, 140, *wxWHITE));
  // The stream of device 1 port 2 and device 6 port 0 crosses the gap:
  // its line along the separator and the drop to device 6's first square.
  EXPECT_TRUE(Near(shot, 100, 165, Slot(1)) || Near(shot, 100, 165, Slot(3)));
  EXPECT_TRUE(Near(shot, 15, 172, Slot(1)) || Near(shot, 15, 172, Slot(3)));
  // Device 2 port 1 carries a stream of its own: only its stub.
  EXPECT_TRUE(Near(shot, 345, 158, Slot(2)));
  EXPECT_FALSE(Near(shot, 400, 165, Slot(2)));
  // Device 1's picture and logo from its description; device 2 has none.
  EXPECT_TRUE(Near(shot, 200, 60, kPicture, 40));
  EXPECT_TRUE(Near(shot, 265, 50, kLogo, 40));
  EXPECT_FALSE(Near(shot, 360, 60, kPicture, 40));
}

TEST_F(DataMapPanels, PortsPageDrawsTheRingJoinedByStream) {
  Decode();
  ShowPage(kPagePorts);
  MyDataPortsPanel* page = panel_->ports_panel();
  ASSERT_TRUE(page->IsShownOnScreen());
  ASSERT_GT(page->paints(), 0);
  const views::MapPicture& ring = page->last_picture();
  EXPECT_NE(ring.FindText("Device 1 port 2"), nullptr);
  EXPECT_NE(ring.FindText("Device 6 port 0"), nullptr);
  EXPECT_EQ(ring.FindText("Device 12 port 0"), nullptr);
  const wxImage shot = nelvo::gui_test::Screenshot(page);
  EXPECT_TRUE(shot.SaveFile("ports_page.png", wxBITMAP_TYPE_PNG));

  const auto at = views::RingPositions(3);
  ASSERT_EQ(at[0], (views::RingPoint{320, 30}));
  // Each port's coloured ring round its light disc, the device picture in
  // the middle of device 1's.
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(Near(shot, at[size_t(k)].x + 26, at[size_t(k)].y, Slot(k + 1))) << k;
    EXPECT_TRUE(Near(shot, at[size_t(k)].x, at[size_t(k)].y + 20, wxColour(230, 230, 230))) << k;
  }
  EXPECT_TRUE(Near(shot, at[0].x, at[0].y, kPicture, 40));
  // The line between device 1 port 2 and device 6 port 0 (third place).
  const int mx = (at[0].x + at[2].x) / 2, my = (at[0].y + at[2].y) / 2;
  EXPECT_TRUE(Near(shot, mx, my, Slot(1)) || Near(shot, mx, my, Slot(3)));
  // None to device 2 port 1.
  const int nx = (at[0].x + at[1].x) / 2, ny = (at[0].y + at[1].y) / 2;
  EXPECT_FALSE(Near(shot, nx, ny, Slot(1)) || Near(shot, nx, ny, Slot(2)));
}
