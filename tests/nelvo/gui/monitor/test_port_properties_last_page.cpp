// Port Properties below the Synthetic list on a trace's last page: every
// position of the list there shows the port as the trace left it, the
// decode's final record included.
#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/wx.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nelvo/backend/decode/bin2message.h"
#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/monitor/port_detail_view.h"
#include "platform/base.h"
#include "tests/nelvo/backend/decode/test_decoder_support.h"
#include "tests/nelvo/gui/gui_fixture.h"
#include "tests/nelvo/gui/main_frame_on_fake.h"
#include "tests/nelvo/gui/monitor/list_rows_seen.h"

namespace {

constexpr int kDevice = 7, kPort = 14;
constexpr uint32_t kFrames = 51;

class PortPropertiesLastPage : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = nelvo::gui_test::ShowMainFrameOnFake();
    panel_ = frame_->monitor_panel();
    ASSERT_NO_FATAL_FAILURE(Decode());
    ASSERT_TRUE(nelvo::gui_test::ShowSyntheticListOnLastPage(frame_));
  }
  void TearDown() override { nelvo::gui_test::CloseMainFrameOnFake(frame_); }
  // Device 7 numbered, its port 14 set up in bank 1 (eight channels,
  // interval 256), a broadcast switch to bank 1 at frame 40, then PINGs to
  // frame 51.
  void Decode() {
    using namespace nelvo;
    for (auto& device : g_busTables.devices) device = DeviceEntry{};
    const std::filesystem::path trace = platform::Folder("tmp") / "bank.ktr";
    test::TraceBuilder t(trace);
    t.Frame(test::Ping({1}));
    const uint8_t id[5] = {0x10, 0x12, 0x34, 0x56, 0x78};
    for (int k = 0; k < 5; ++k) t.Frame(test::Access(kOpRead, 0, 0x50 + k, id[k]));
    t.Frame(test::Access(kOpWrite, 0, 0x46, kDevice));
    const uint32_t port = uint32_t{kPort} << 8;
    for (auto [reg, data] : {std::pair{0x32u, 0xFF}, {0x33u, 0x00}, {0x36u, 0x5A}, {0x30u, 0xFF}})
      t.Frame(test::Access(kOpWrite, kDevice, port | reg, uint8_t(data)));
    while (t.now() < 39 * 20833) t.Frame(test::Ping());
    t.Frame(test::Access(kOpWrite, 15, 0x70, 0x00));
    while (t.now() < kFrames * 20833) t.Frame(test::Ping());
    t.End();
    t.Close();
    Bin2Message decoder;
    ASSERT_EQ(decoder.ParseRec(trace), 0);
    ASSERT_EQ(decoder.frameNumber(), kFrames + 1);
  }
  // Port Properties of the port, below the list with `frame` at its top.
  wxGrid* ShowWithTop(uint32_t frame) {
    nelvo::gui::PortDetailView& view = *panel_->port_detail();
    panel_->data_notebook()->SetSelection(5);
    view.device_combo(5)->SetSelection(kDevice);
    view.port_combo(5)->SetSelection(kPort);
    wxCommandEvent chosen(wxEVT_COMBOBOX, 9293);
    chosen.SetEventObject(view.device_combo(5));
    view.device_combo(5)->GetEventHandler()->ProcessEvent(chosen);
    // One row a frame.
    panel_->SetListStart(frame - 1);
    // The first paint lays the page out, the second shows it so.
    for (int i = 0; i < 2; ++i) nelvo::gui_test::Redraw(panel_);
    return view.grid(5);
  }

  qvo::test::TempBase base_;
  MyFrame* frame_ = nullptr;
  MyMonitorPanel* panel_ = nullptr;
};

}  // namespace

// The last page reaches the decode's final record; the port stays in bank 1
// with its eight channels wherever the list stands there.
TEST_F(PortPropertiesLastPage, EveryTopOnTheLastPageShowsThePortInBank1) {
  for (uint32_t top : {42u, 45u, 44u, 46u}) {
    SCOPED_TRACE(top);
    wxGrid* grid = ShowWithTop(top);
    const std::vector<uint32_t> heads = nelvo::gui_test::FrameHeads(*panel_);
    ASSERT_FALSE(heads.empty());
    ASSERT_EQ(heads.front(), top);
    ASSERT_EQ(heads.back(), kFrames) << "the last frame is not on the page";
    EXPECT_EQ(grid->GetCellValue(0, 0).ToStdString(), "1") << "Used Bank";
    EXPECT_EQ(grid->GetCellValue(12, 2).ToStdString(), "87654321") << "bank 1 channel enable";
    EXPECT_EQ(grid->GetCellValue(7, 2).ToStdString(), "256 (0x0100)") << "bank 1 interval";
    if (top == 45) {
      EXPECT_TRUE(nelvo::gui_test::Screenshot(panel_).SaveFile("port_properties_last_page.png", wxBITMAP_TYPE_PNG));
    }
  }
}
