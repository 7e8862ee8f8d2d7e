// Port Properties below the Synthetic list: on a trace's last page every
// position of the list shows the port as the trace left it, the decode's
// final record included; across a bank switch, Port Properties and the
// Registers page show the state of the list's top row, whichever way the
// list came there.
#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/wx.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nelvo/backend/decode/bin2message.h"
#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/views/data/data_view.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/backend/views/lists/synthetic_list.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_top_labels.h"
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

// The 48 x 2 trace a test decodes: device 7 numbered, its port 14 set up in
// bank 1 (eight channels, interval 256) and, with bothBanks, first in bank 0
// (four channels, interval 128), a broadcast switch to bank 1 at frame
// switchFrame, then PINGs to frame `frames`.
struct BankTrace {
  uint32_t switchFrame = 40;
  uint32_t frames = kFrames;
  bool bothBanks = false;
};

class PortPropertiesLastPage : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = nelvo::gui_test::ShowMainFrameOnFake();
    panel_ = frame_->monitor_panel();
    ASSERT_NO_FATAL_FAILURE(Decode(Trace()));
    ASSERT_TRUE(nelvo::gui_test::ShowSyntheticListOnLastPage(frame_));
  }
  void TearDown() override { nelvo::gui_test::CloseMainFrameOnFake(frame_); }
  virtual BankTrace Trace() const { return {}; }
  void Decode(const BankTrace& shape) {
    using namespace nelvo;
    for (auto& device : g_busTables.devices) device = DeviceEntry{};
    const std::filesystem::path trace = platform::Folder("tmp") / "bank.ktr";
    test::TraceBuilder t(trace);
    t.Frame(test::Ping({1}));
    const uint8_t id[5] = {0x10, 0x12, 0x34, 0x56, 0x78};
    for (int k = 0; k < 5; ++k) t.Frame(test::Access(kOpRead, 0, 0x50 + k, id[k]));
    t.Frame(test::Access(kOpWrite, 0, 0x46, kDevice));
    const uint32_t port = uint32_t{kPort} << 8;
    if (shape.bothBanks) {
      for (auto [reg, data] : {std::pair{0x22u, 0x7F}, {0x23u, 0x00}, {0x26u, 0x5A}, {0x20u, 0x0F}})
        t.Frame(test::Access(kOpWrite, kDevice, port | reg, uint8_t(data)));
    }
    for (auto [reg, data] : {std::pair{0x32u, 0xFF}, {0x33u, 0x00}, {0x36u, 0x5A}, {0x30u, 0xFF}})
      t.Frame(test::Access(kOpWrite, kDevice, port | reg, uint8_t(data)));
    while (t.now() < (shape.switchFrame - 1) * 20833) t.Frame(test::Ping());
    t.Frame(test::Access(kOpWrite, 15, 0x70, 0x00));
    while (t.now() < shape.frames * 20833) t.Frame(test::Ping());
    t.End();
    t.Close();
    Bin2Message decoder;
    ASSERT_EQ(decoder.ParseRec(trace), 0);
    ASSERT_EQ(decoder.frameNumber(), shape.frames + 1);
  }
  // A page of the port below the list, the port chosen as a user chooses it.
  void ShowPortPage(int page) {
    nelvo::gui::PortDetailView& view = *panel_->port_detail();
    panel_->data_notebook()->SetSelection(size_t(page));
    view.device_combo(page)->SetSelection(kDevice);
    view.port_combo(page)->SetSelection(kPort);
    wxCommandEvent chosen(wxEVT_COMBOBOX, 9293);
    chosen.SetEventObject(view.device_combo(page));
    view.device_combo(page)->GetEventHandler()->ProcessEvent(chosen);
  }
  // Port Properties of the port, below the list with `frame` at its top.
  wxGrid* ShowWithTop(uint32_t frame) {
    ShowPortPage(5);
    nelvo::gui::PortDetailView& view = *panel_->port_detail();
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

namespace {

// A trace that goes on well past the switch, so that the list moves freely
// around it.
class PortPagesFollowTheListTop : public PortPropertiesLastPage {
 protected:
  static constexpr uint32_t kSwitch = 49;
  BankTrace Trace() const override { return {kSwitch, 141, true}; }

  // "Go to frame" with the frame's number in its field; the page is drawn
  // after the list.
  void GoToFrame(uint32_t frame) {
    MyTopLabels* strip = frame_->top_labels();
    auto* field = dynamic_cast<wxTextCtrl*>(strip->control(nelvo::views::kIdFrameNumber));
    wxWindow* button = strip->control(nelvo::views::kIdGoToFrame);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->IsShownOnScreen());
    field->SetValue(std::to_string(frame));
    wxCommandEvent press(wxEVT_BUTTON, nelvo::views::kIdGoToFrame);
    press.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(press);
    for (int i = 0; i < 2; ++i) nelvo::gui_test::Redraw(panel_);
    const std::vector<uint32_t> heads = nelvo::gui_test::FrameHeads(*panel_);
    ASSERT_FALSE(heads.empty());
    ASSERT_EQ(heads.front(), frame);
  }
  // The bank named by each frame's own record of the list's file, by frame
  // number.
  std::vector<int> BankByFrame() {
    std::vector<int> bank(Trace().frames + 1, -1);
    const std::filesystem::path tmp = platform::Folder("tmp");
    nelvo::views::IndexRecordFile file;
    EXPECT_TRUE(file.Open(tmp / "sf_nolost.idx"));
    nelvo::views::ShownHistory history;
    EXPECT_TRUE(history.Open(tmp));
    for (nelvo::IndexRecord r; file.Read(r);) {
      if (r.type != nelvo::kIdxFrame || r.frameNumber >= bank.size()) continue;
      history.Load(r.historyIndex);
      bank[r.frameNumber] = history.def(kDevice * nelvo::kDevicePorts + kPort).activeBank();
    }
    return bank;
  }
  // The bank whose column the Registers page marks as used: a register no
  // frame writes, green in that bank's column only; -1 when neither is.
  int RegistersBank() const {
    const wxGrid* grid = panel_->port_detail()->grid(7);
    constexpr int kBlockCtrl2 = 9;
    const wxColour green(150, 240, 150);
    const bool first = grid->GetCellBackgroundColour(kBlockCtrl2, 1) == green;
    const bool second = grid->GetCellBackgroundColour(kBlockCtrl2, 2) == green;
    return first == second ? -1 : second ? 1 : 0;
  }
};

}  // namespace

// About four rows in sight above the pages, six to eight read by a paint: a top
// a few frames before the switch showed bank 1 when the paint before had
// loaded the top's bank 0 already (44, 46, 47 before 45), and bank 0 when
// it came from bank 1, so one step at a time flipped the pages.
TEST_F(PortPagesFollowTheListTop, BothPortPagesShowTheTopRowsBankWhicheverWayTheListCame) {
  const std::vector<int> bank = BankByFrame();
  for (uint32_t f = 40; f < kSwitch; ++f) ASSERT_EQ(bank[f], 0) << "frame " << f;
  ASSERT_EQ(bank[55], 1);
  std::vector<uint32_t> walk = {40, 45, 44, 45, 46, 45, 47, 45, 48};
  for (uint32_t f = 40; f <= 55; ++f) walk.push_back(f);
  for (uint32_t f = 54; f >= 40; --f) walk.push_back(f);
  for (int page : {5, 7}) {
    SCOPED_TRACE(page == 5 ? "Port Properties" : "Registers");
    ASSERT_NO_FATAL_FAILURE(ShowPortPage(page));
    wxGrid* grid = panel_->port_detail()->grid(page);
    for (size_t step = 0; step < walk.size(); ++step) {
      const uint32_t top = walk[step];
      SCOPED_TRACE(testing::Message() << "step " << step << ", frame " << top << " at the top");
      ASSERT_NO_FATAL_FAILURE(GoToFrame(top));
      ASSERT_TRUE(grid->IsShownOnScreen());
      if (page == 5) {
        EXPECT_EQ(grid->GetCellValue(0, 0).ToStdString(), std::to_string(bank[top])) << "Used Bank";
        EXPECT_EQ(grid->GetCellValue(12, 1 + bank[top]).ToStdString(), bank[top] == 1 ? "87654321" : "----4321")
            << "channel enable of the used bank";
        if (step == 7) {
          EXPECT_TRUE(
              nelvo::gui_test::Screenshot(panel_).SaveFile("port_pages_follow_list_top.png", wxBITMAP_TYPE_PNG));
        }
      } else {
        EXPECT_EQ(RegistersBank(), bank[top]);
      }
    }
  }
}
