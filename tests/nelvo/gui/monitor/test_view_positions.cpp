// The register views and the trace views share the panel's scroll bar:
// leaving the register map for the DATA view or the list keeps the trace
// position the list had, whatever row the map was scrolled to.
#include <gtest/gtest.h>
#include <wx/wx.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/backend/views/monitor/monitor_items.h"
#include "nelvo/gui/frame/my_app.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_status_bar.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/monitor/port_detail_view.h"
#include "nelvo/gui/views/my_canvas.h"
#include "platform/base.h"
#include "tests/nelvo/backend/views/data_trace.h"
#include "tests/nelvo/gui/gui_fixture.h"
#include "tests/nelvo/gui/main_frame_on_fake.h"
#include "tests/support/wx_input.h"

namespace views = nelvo::views;
using nelvo::gui_test::PumpUntil;

namespace {

// More frames than the register map has addresses above the row a click
// into its scroll bar brings up.
constexpr uint32_t kFrames = 6000;
constexpr int kPort = 1 * 15 + 2;  // device 1, port 2

// The program on a fake back end with a trace of one active data port,
// shown in the monitor panel's Synthetic list on its last page.
class ViewPositions : public ::testing::Test {
 protected:
  void SetUp() override {
    nelvo::settings::ListText().text_size = 0;
    frame_ = nelvo::gui_test::ShowMainFrameOnFake();
    panel_ = frame_->monitor_panel();

    nelvo::test::DataTraceSpec spec;
    spec.frames = kFrames;
    spec.ports = {{1, 2, 0b11, 2, 0}};
    nelvo::test::WriteDataTrace(platform::Folder("tmp"), spec);
    // The lists read the same frames.
    std::filesystem::copy_file(platform::Folder("tmp") / "sf.idx", platform::Folder("tmp") / "sf_nolost.idx");
    for (auto& row : nelvo::g_busTables.portSeen)
      for (auto& seen : row) seen = 0;
    nelvo::g_busTables.portSeen[1][2] = 1;
    nelvo::PortChannelMask[kPort] = 0b11;
    nelvo::g_indexCounts.messages = nelvo::g_indexCounts.sfNoLost = kFrames;
    nelvo::ViewReloadFlags = ~0u;
    frame_->top_labels()->UpdateDataConfig();

    ASSERT_TRUE(nelvo::gui_test::ShowSyntheticListOnLastPage(frame_));
  }
  void TearDown() override {
    nelvo::gui_test::CloseMainFrameOnFake(frame_);
    nelvo::PortChannelMask[kPort] = 0;
    nelvo::g_busTables.portSeen[1][2] = 0;
    nelvo::g_indexCounts.messages = nelvo::g_indexCounts.sfNoLost = 0;
  }
  // A click at a place of the screen, as a user makes it.
  static void ClickAt(int x, int y) {
    qvo::test::Input sim;
    ASSERT_TRUE(sim.MouseMove(x, y));
    ASSERT_TRUE(sim.MouseClick());
  }
  void ClickStrip(int id) {
    wxWindow* w = frame_->top_labels()->control(id);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(PumpUntil([w] { return w->IsShownOnScreen() && w->IsEnabled(); })) << id;
    const wxRect r = w->GetScreenRect();
    ClickAt(r.x + r.width / 2, r.y + r.height / 2);
  }
  std::vector<uint32_t> Heads() {
    std::vector<uint32_t> out;
    for (const views::Item& i : panel_->last_screen().items)
      if (i.shape == views::Shape::kRowHead && i.label.find("Frame") != std::string::npos)
        out.push_back(static_cast<uint32_t>(std::stoul(i.value)));
    return out;
  }
  // The frame number the DATA view writes first, right of its "Frame" label.
  int64_t FirstDataFrame() {
    const views::Drawing& d = panel_->port_detail()->last_output().drawing;
    const views::DrawStep* label = d.FindText("Frame");
    if (label == nullptr) return -1;
    for (const views::DrawStep& s : d.steps)
      if (s.kind == views::DrawStep::kText && s.y == label->y && s.x > label->x && !s.text.empty() &&
          s.text.find_first_not_of("0123456789") == std::string::npos)
        return std::stoll(s.text);
    return -1;
  }

  qvo::test::TempBase base_;
  MyFrame* frame_ = nullptr;
  MyMonitorPanel* panel_ = nullptr;
};

}  // namespace

// The list on its last page; Configure, "Registers", "Total map", a click
// into the map's scroll bar below its thumb; then DATA and MSG: both show
// the frames the list showed, not the frames at the map's new address.
TEST_F(ViewPositions, LeavingTheRegisterMapKeepsTheTracePosition) {
  const std::vector<uint32_t> before = Heads();
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(before.back(), kFrames);

  ClickStrip(views::kIdConfigure);
  ClickStrip(views::kIdItemGroup1 + 3);  // "Registers"
  ASSERT_TRUE(PumpUntil([&] { return views::ItemRow(panel_->current_item()) == views::kItemRegisterList; }));
  ClickStrip(views::kIdItemSub0 + 1);  // "Total map"
  ASSERT_TRUE(PumpUntil([&] {
    return views::ItemRow(panel_->current_item()) == views::kItemRegisterMap &&
           panel_->last_register_screen().scroll.range == 0x10000;
  }));
  wxScrollBar* bar = panel_->scroll_bar();
  ASSERT_TRUE(PumpUntil([bar] { return bar->IsShownOnScreen(); }));
  ASSERT_EQ(panel_->last_register_screen().scroll.position, 0);
  // Below the thumb, inside the part of the bar the screen shows.
  const wxRect r = bar->GetScreenRect();
  const wxRect shown = r.Intersect(panel_->GetParent()->GetScreenRect());
  const int thumbEnd = r.y + r.height * bar->GetThumbSize() / bar->GetRange();
  ASSERT_LT(thumbEnd + 20, shown.GetBottom());
  ClickAt(r.x + r.width / 2, thumbEnd + 20);
  ASSERT_TRUE(PumpUntil([&] { return panel_->last_register_screen().scroll.position > 0; })) << "the map did not move";
  const int row = panel_->last_register_screen().scroll.position;
  ASSERT_LT(row + 100, static_cast<int>(kFrames - before.size())) << "the map's row lies past the frames";

  ClickStrip(views::kIdData);
  ASSERT_TRUE(PumpUntil([&] { return panel_->current_item() == views::kItemPortDetail; }));
  // The port's channel: its samples under the frames' numbers.
  ClickStrip(views::kIdChannel0 + 1);
  ASSERT_TRUE(PumpUntil([&] { return FirstDataFrame() != -1; })) << "the DATA view drew no frame";
  EXPECT_EQ(FirstDataFrame(), before.front());
  if (const char* dir = std::getenv("QVO_SHOT_DIR")) {
    EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(panel_, (std::string(dir) + "/data_after_register_map.png").c_str()));
  }

  const int paints = panel_->paints();
  ClickStrip(views::kIdMsg5);
  ASSERT_TRUE(PumpUntil([&] {
    return panel_->current_item() == views::kItemList && panel_->paints() > paints && !Heads().empty();
  }));
  EXPECT_EQ(Heads().front(), before.front()) << ::testing::PrintToString(Heads());
}
