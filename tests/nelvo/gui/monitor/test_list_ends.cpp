// A trace longer than a page opens on its last page; a filter, a search or
// the wheel that leaves the list start past the end of the file the list
// then reads still shows rows, and a filter that keeps nothing says so.
// Page Down and the wheel at a list's end leave its last row in sight, and
// beside the list the filter page scrolls in the room it has.
#include <gtest/gtest.h>
#include <wx/wx.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "nelvo/backend/decode/bin2message.h"
#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/unit/board_config.h"
#include "nelvo/backend/views/frame/filter_page.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/gui/frame/my_app.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_panels.h"
#include "nelvo/gui/frame/my_scrolled_window.h"
#include "nelvo/gui/frame/my_status_bar.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/frame/right_panel_pages.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/views/my_canvas.h"
#include "platform/base.h"
#include "tests/nelvo/backend/decode/test_decoder_support.h"
#include "tests/nelvo/gui/gui_fixture.h"
#include "tests/nelvo/gui/main_frame_on_fake.h"
#include "tests/nelvo/gui/monitor/list_rows_seen.h"
#include "tests/nelvo/gui/readable_check.h"
#include "tests/support/wx_drawn.h"
#include "tests/support/wx_input.h"

namespace views = nelvo::views;
using nelvo::gui_test::PumpUntil;

namespace {

using qvo::test::WheelNotch;

constexpr int kWrites = 20;  // to device 1, at the start of the trace
constexpr int kNaks = 5;     // NAK'd writes to device 3
constexpr int kReads = 275;  // from device 2, to the end

class ListEnds : public ::testing::Test {
 protected:
  void SetUp() override {
    nelvo::settings::ListText().text_size = 0;
    frame_ = nelvo::gui_test::ShowMainFrameOnFake(ClientSize());
    panel_ = frame_->monitor_panel();
    Decode();
    ASSERT_TRUE(nelvo::gui_test::ShowSyntheticListOnLastPage(frame_));
    ASSERT_GT(frame_->canvas()->list_start, kWrites + kNaks + 100);
    ASSERT_FALSE(Heads().empty());
  }
  void TearDown() override { nelvo::gui_test::CloseMainFrameOnFake(frame_); }
  void Decode() {
    using namespace nelvo;
    for (auto& device : g_busTables.devices) device = DeviceEntry{};
    const std::filesystem::path trace = platform::Folder("tmp") / "long.ktr";
    test::TraceBuilder t(trace);
    for (int i = 0; i < kWrites; ++i) t.Frame(test::Access(kOpWrite, 1, 0x10, uint8_t(i)));
    for (int i = 0; i < kNaks; ++i) t.Frame(test::Access(kOpWrite, 3, 0x10, uint8_t(i), false, true));
    for (int i = 0; i < kReads; ++i) t.Frame(test::Access(kOpRead, 2, 0x40 + (i % 8), uint8_t(i)));
    MoreTraffic(t);
    t.End();
    t.Close();
    Bin2Message decoder;
    ASSERT_EQ(decoder.ParseRec(trace), 0);
  }
  // wxDefaultSize: the size the frame opens at.
  virtual wxSize ClientSize() const { return {1500, 900}; }
  // Frames after the ones above.
  virtual void MoreTraffic(nelvo::test::TraceBuilder&) {}
  // A click in the middle of a control, as a user makes it.
  void Click(wxWindow* w) {
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(PumpUntil([w] { return w->IsShownOnScreen(); }));
    qvo::test::Input sim;
    const wxRect r = w->GetScreenRect();
    ASSERT_TRUE(sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2));
    ASSERT_TRUE(sim.MouseClick());
  }
  wxWindow* FilterControl(int id) { return frame_->right_labels()->filter_page().control(id); }
  // "Write", device 1 and "Include" on the filter page: frames 1 to kWrites.
  void FilterTheWritesToDevice1() {
    Click(frame_->top_labels()->control(views::kIdFilter));
    Click(FilterControl(6068));  // "Write"
    Click(FilterControl(views::kIdFilterDevice0 + 1));
    Click(FilterControl(views::kIdFilterInclude));
    Settle();
    ASSERT_TRUE(views::g_listState.filterOn);
  }
  // Waits for the filter or search worker, then for the paint it asks for.
  void Settle() {
    ASSERT_TRUE(PumpUntil([&] { return !frame_->canvas()->index_jobs_busy(); }));
    nelvo::gui_test::Pump();
    nelvo::gui_test::Redraw(panel_);
  }
  std::vector<uint32_t> Heads() { return nelvo::gui_test::FrameHeads(*panel_); }
  // Whether the list shows the last page of frames first..last: a run of
  // those frames that ends with `last`.
  bool EndsOn(uint32_t first, uint32_t last) {
    const std::vector<uint32_t> heads = Heads();
    if (heads.empty() || heads.back() != last) return false;
    for (size_t n = 0; n < heads.size(); ++n)
      if (heads[n] < first || heads[n] != last - (heads.size() - 1 - n)) return false;
    return true;
  }

  // The strip's list button, then the list of its kind drawn.
  void ShowList(int button, int kind) {
    Click(frame_->top_labels()->control(button));
    ASSERT_TRUE(PumpUntil([kind] { return views::g_listState.listKind == kind; }));
    nelvo::gui_test::Redraw(panel_);
  }
  // "Go to frame" with the frame's number in its field.
  void GoToFrame(uint32_t frame) {
    auto* field = dynamic_cast<wxTextCtrl*>(frame_->top_labels()->control(views::kIdFrameNumber));
    ASSERT_NE(field, nullptr);
    field->SetValue(std::to_string(frame));
    Click(frame_->top_labels()->control(views::kIdGoToFrame));
    nelvo::gui_test::Redraw(panel_);
    ASSERT_FALSE(Heads().empty());
    ASSERT_EQ(Heads().front(), frame) << ::testing::PrintToString(Heads());
  }
  // Whether the frame's row is in the list, whole above the data notebook.
  bool InSight(uint32_t frame) { return nelvo::gui_test::FrameInSight(*panel_, frame); }
  // Page Down, Page Down again and a notch down with the pointer over the
  // list: after each the list shows `last`, its last row, in sight.
  void EndStepsKeepInSight(uint32_t last, const std::string& shots) {
    qvo::test::Input sim;
    const wxRect r = panel_->GetScreenRect();
    ASSERT_TRUE(sim.MouseMove(r.x + r.width / 3, r.y + r.height / 3));
    ASSERT_TRUE(sim.MouseClick());
    ASSERT_TRUE(PumpUntil([this] { return wxWindow::FindFocus() == panel_; })) << "the click gave no focus";
    const std::pair<const char*, std::function<bool()>> steps[] = {
        {"Page Down", [&] { return sim.Char(WXK_PAGEDOWN); }},
        {"a second Page Down", [&] { return sim.Char(WXK_PAGEDOWN); }},
        {"a notch down", [] { return WheelNotch(true); }},
    };
    for (const auto& [how, step] : steps) {
      ASSERT_TRUE(step()) << how << ": no input";
      nelvo::gui_test::Redraw(panel_);
      EXPECT_TRUE(InSight(last)) << "after " << how << ": " << ::testing::PrintToString(Heads());
    }
    if (const char* dir = std::getenv("QVO_SHOT_DIR")) {
      EXPECT_TRUE(nelvo::gui_test::Screenshot(panel_).SaveFile(std::string(dir) + "/" + shots + ".png", wxBITMAP_TYPE_PNG));
    }
  }

  qvo::test::TempBase base_;
  MyFrame* frame_ = nullptr;
  MyMonitorPanel* panel_ = nullptr;
};

}  // namespace

// An open's reload puts the list on its last page; the list page shown
// before the panel paints again (the open's end came after the panel's
// last paint, which an open's start had put back to the trace's start)
// keeps that page.
TEST_F(ListEnds, TheListPageShownBeforeThePanelPaintsKeepsTheReloadedStart) {
  MyCanvas* canvas = frame_->canvas();
  canvas->ResetCounters();
  panel_->Refresh();
  nelvo::gui_test::Redraw(panel_);
  ASSERT_EQ(canvas->list_start, 0);
  ASSERT_EQ(Heads().front(), 1u);

  canvas->ReloadView();
  const int64_t records = nelvo::g_indexCounts.sfNoLost.load();
  const int rows = views::g_listState.listPageRows;
  ASSERT_EQ(records, kWrites + kNaks + kReads + 2);  // the decode's two end records
  ASSERT_GT(rows, 1);
  ASSERT_EQ(canvas->list_start, records - rows);
  frame_->top_labels()->ShowViewPage5();
  EXPECT_EQ(canvas->list_start, records - rows);
  nelvo::gui_test::Redraw(panel_);
  EXPECT_TRUE(EndsOn(1, kWrites + kNaks + kReads)) << ::testing::PrintToString(Heads());
}

// Device 1's writes all lie before the last page: the filtered list opens
// on its own last page, not past its end.
TEST_F(ListEnds, AFilterAppliedOnTheLastPageShowsWhatItKeeps) {
  ASSERT_NO_FATAL_FAILURE(FilterTheWritesToDevice1());
  EXPECT_TRUE(EndsOn(1, kWrites)) << ::testing::PrintToString(Heads());
  EXPECT_EQ(panel_->list_notice(), "");
}

// The search field's result ("write" is in the first 25 frames only) opens
// on its last page.
TEST_F(ListEnds, ASearchMadeOnTheLastPageShowsItsResults) {
  wxWindow* field = frame_->top_labels()->control(views::kIdSearchField);
  Click(field);
  ASSERT_TRUE(PumpUntil([field] { return wxWindow::FindFocus() == field; }));
  qvo::test::Input sim;
  ASSERT_TRUE(sim.Text("write"));
  ASSERT_TRUE(sim.Char(WXK_RETURN));
  ASSERT_TRUE(PumpUntil([] { return views::g_listState.listKind == views::kListSearch; }));
  Settle();
  EXPECT_TRUE(EndsOn(1, kWrites + kNaks)) << ::testing::PrintToString(Heads());
}

// Notches down (then Down keys) on the last page move onto the trace's end
// records, which have no rows: after every step the list still shows a run
// of frames up to the last, and the step onto the end records brings the
// whole last page back.
TEST_F(ListEnds, WheelNotchesPastTheEndStayOnTheLastPage) {
  constexpr uint32_t kLast = kWrites + kNaks + kReads;
  qvo::test::Input sim;
  const wxRect r = panel_->GetScreenRect();
  ASSERT_TRUE(sim.MouseMove(r.x + r.width / 3, r.y + r.height / 2));
  auto stepsUntilThePageIsBack = [&](const char* how, const std::function<bool()>& step) {
    bool lastAlone = false;
    const int page = views::g_listState.listPageRows;
    ASSERT_GT(page, 1);
    for (int n = 0; n < page + 4; ++n) {
      ASSERT_TRUE(step()) << how << ": no input";
      nelvo::gui_test::Redraw(panel_);
      const std::vector<uint32_t> heads = Heads();
      ASSERT_TRUE(EndsOn(1, kLast)) << how << " " << n + 1 << ": " << ::testing::PrintToString(heads);
      if (heads.size() == 1) lastAlone = true;
      if (lastAlone && heads.size() == static_cast<size_t>(page)) {
        if (const char* dir = std::getenv("QVO_SHOT_DIR"))
          EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(panel_, (std::string(dir) + "/list_end_after_" + how + ".png").c_str()));
        return;
      }
    }
    ADD_FAILURE() << how << ": the list never came back to its last page";
  };
  stepsUntilThePageIsBack("wheel", [] { return WheelNotch(true); });
  ASSERT_TRUE(sim.MouseClick());
  ASSERT_TRUE(PumpUntil([this] { return wxWindow::FindFocus() == panel_; })) << "the click gave no focus";
  stepsUntilThePageIsBack("Down", [&] { return sim.Char(WXK_DOWN); });
}

// The Exploded list draws one message a page, whatever page size the list
// before it had: Page Down from the last frame but one shows the last
// frame, and so does every step past it.
TEST_F(ListEnds, TheExplodedListEndsOnTheLastMessage) {
  constexpr uint32_t kLast = kWrites + kNaks + kReads;
  ShowList(views::kIdExploded, views::kListExploded);
  GoToFrame(kLast - 1);
  ASSERT_EQ(Heads(), std::vector<uint32_t>{kLast - 1});
  EndStepsKeepInSight(kLast, "exploded_list_end");
  EXPECT_EQ(Heads(), std::vector<uint32_t>{kLast});
}

// Filtered to device 1's writes (frames 1 to 20), the Exploded list's Page
// Down at its end shows the last of them, not one a page back.
TEST_F(ListEnds, TheFilteredExplodedListEndsOnTheLastMatch) {
  ASSERT_NO_FATAL_FAILURE(FilterTheWritesToDevice1());
  ShowList(views::kIdExploded, views::kListExploded);
  GoToFrame(kWrites - 1);
  EndStepsKeepInSight(kWrites, "exploded_filtered_list_end");
  EXPECT_EQ(Heads(), std::vector<uint32_t>{kWrites});
}

namespace {

constexpr int kBankSwitches = 60;  // after the reads, to bank 0 and 1 in turn

// A trace whose Bank/SSP list is longer than a screen, in a frame so
// narrow that each of its rows takes two lines.
class BankListEnd : public ListEnds {
 protected:
  wxSize ClientSize() const override { return {1000, 900}; }
  void MoreTraffic(nelvo::test::TraceBuilder& t) override {
    for (int i = 0; i < kBankSwitches; ++i) t.Frame(nelvo::test::Access(nelvo::kOpWrite, 1, i % 2 ? 0x70 : 0x60, 1));
  }
};

}  // namespace

// The Bank/SSP list's rows are taller than its page counts: Page Down from
// one of its last rows, again, and a notch keep its last row in sight.
TEST_F(BankListEnd, TheBankListKeepsItsLastRowInSight) {
  constexpr uint32_t kLast = kWrites + kNaks + kReads + kBankSwitches;
  ShowList(views::kIdBankSsp, views::kListBankSsp);
  GoToFrame(kLast - 5);
  ASSERT_TRUE(InSight(kLast)) << ::testing::PrintToString(Heads());
  EndStepsKeepInSight(kLast, "bank_list_end");
}

// NAK'd accesses carry no device bits: "Write", "NAK" and device 3 keep
// nothing, and the list says why.
TEST_F(ListEnds, AFilterThatKeepsNothingSaysSo) {
  Click(frame_->top_labels()->control(views::kIdFilter));
  Click(FilterControl(6068));  // "Write"
  Click(FilterControl(6073));  // "NAK"
  Click(FilterControl(views::kIdFilterDevice0 + 3));
  Click(FilterControl(views::kIdFilterInclude));
  Settle();
  ASSERT_TRUE(views::g_listState.filterOn);
  EXPECT_TRUE(Heads().empty());
  EXPECT_EQ(panel_->list_notice(), "the filter keeps no frame: NAK'd accesses carry no device");
  if (const char* dir = std::getenv("QVO_SHOT_DIR")) {
    EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(panel_, (std::string(dir) + "/list_filter_keeps_nothing.png").c_str()));
  }
  // Exclude with the same choice keeps everything else: no notice.
  Click(FilterControl(views::kIdFilterExclude));
  Settle();
  EXPECT_FALSE(Heads().empty());
  EXPECT_EQ(panel_->list_notice(), "");
}

// The error kind of the overview bar chosen with a click on its combo and
// Down: the key belongs to the combo, the list stays where it was.
TEST_F(ListEnds, DownInTheErrorKindComboLeavesTheList) {
  wxWindow* combo = frame_->top_labels()->control(views::kIdErrorKind);
  ASSERT_NE(combo, nullptr);
  ASSERT_TRUE(PumpUntil([combo] { return combo->IsShownOnScreen(); })) << "no error kind combo";
  const int64_t start = frame_->canvas()->list_start;
  const std::vector<uint32_t> before = Heads();
  qvo::test::Input sim;
  const wxRect r = combo->GetScreenRect();
  ASSERT_TRUE(sim.MouseMove(r.x + 10, r.y + r.height / 2));
  ASSERT_TRUE(sim.MouseClick());
  ASSERT_TRUE(PumpUntil([combo] {
    for (wxWindow* f = wxWindow::FindFocus(); f != nullptr; f = f->GetParent())
      if (f == combo) return true;
    return false;
  })) << "the click gave the combo no focus";
  for (int n = 0; n < 8; ++n) ASSERT_TRUE(sim.Char(WXK_DOWN));
  EXPECT_TRUE(PumpUntil([&] { return frame_->top_labels()->model().error_kind() != 0; })) << "Down chose no kind";
  nelvo::gui_test::Redraw(panel_);
  EXPECT_EQ(frame_->canvas()->list_start, start);
  EXPECT_EQ(Heads(), before);
}

// A double-click into the strip's time bar beside the monitor panel moves
// the list to the time under the pointer: the bar is the strip's time row.
TEST_F(ListEnds, ADoubleClickIntoTheTimeBarMovesTheList) {
  MyTopLabels* top = frame_->top_labels();
  const int row = top->GetClientSize().x - 230;
  ASSERT_GT(row, 400);
  const int x = 105 + row / 4;
  const double start = nelvo::TraceStartTime.Load().ms * 1e6 + nelvo::TraceStartTime.Load().ns;
  const double end = nelvo::TraceEndTime.Load().ms * 1e6 + nelvo::TraceEndTime.Load().ns;
  ASSERT_GT(end, start);
  const double t = start + (end - start) / row * (x - 105);
  // Frame n lies at (n - 1) x 20833 ns: the first one at or after t.
  const auto wanted = static_cast<uint32_t>(std::ceil(t / 20833.0)) + 1;
  ASSERT_LT(wanted, static_cast<uint32_t>(kWrites + kNaks + kReads) / 2);
  qvo::test::Input sim;
  ASSERT_TRUE(sim.MouseMove(top->ClientToScreen(wxPoint(x, 20))));  // above the buttons
  const int paints = panel_->paints();
  ASSERT_TRUE(sim.MouseDblClick());
  // The panel's own paint shows the new place: nothing else repaints it.
  EXPECT_TRUE(PumpUntil([&] { return panel_->paints() > paints && !Heads().empty() && Heads().front() == wanted; }))
      << ::testing::PrintToString(Heads()) << " wanted " << wanted;
}

namespace {

// The frame at the size it opens at; the list in the monitor panel hides
// the canvas.
class FilterPageRoom : public ListEnds {
 protected:
  wxSize ClientSize() const override { return wxDefaultSize; }
  MyRightLabels* Right() { return frame_->right_labels(); }
  void Resize(const wxSize& size) {
    frame_->SetSize(size);
    // The new size comes back from the X server some rounds later.
    ASSERT_TRUE(PumpUntil([&] { return frame_->GetSize() == size; })) << frame_->GetSize().x;
    ASSERT_TRUE(PumpUntil([&] { return panel_->GetRect().GetBottom() == frame_->client()->GetClientSize().y - 1; }))
        << panel_->GetRect().GetBottom();
  }
  // Seen whole: inside the panel, which lies inside the frame's client area.
  bool Reachable(wxWindow* w) {
    const wxRect panel = Right()->GetScreenRect().Intersect(frame_->client()->GetScreenRect());
    return w->IsShownOnScreen() && panel.Contains(w->GetScreenRect());
  }
  // Wheels over the page until the control can be clicked, then clicks it:
  // the filter takes its mode.
  void WheelToAndClick(int id, uint8_t mode) {
    qvo::test::Input sim;
    wxWindow* w = FilterControl(id);
    for (int notch = 0; notch < 30 && !Reachable(w); ++notch) {
      const wxRect panel = Right()->GetScreenRect().Intersect(frame_->client()->GetScreenRect());
      ASSERT_TRUE(sim.MouseMove(panel.x + panel.width / 2, panel.y + panel.height / 2));
      ASSERT_TRUE(WheelNotch(true));
    }
    ASSERT_TRUE(Reachable(w)) << nelvo::gui_test::Describe(w) << " stays out of reach below "
                              << Right()->GetScreenRect().Intersect(frame_->client()->GetScreenRect()).GetBottom();
    // The toolkit places the moved buttons in its next frame: clicks go by
    // those places.
    ASSERT_TRUE(qvo::test::Drawn(Right()));
    Click(w);
    EXPECT_TRUE(PumpUntil([&] { return nelvo::Config().MessageFilter().FilterMode == mode; }))
        << nelvo::gui_test::Describe(w);
    Settle();
  }
  void ExcludeThenOff(const std::string& shot) {
    EXPECT_TRUE(Right()->scroll_bar()->IsShownOnScreen()) << "no scroll bar";
    WheelToAndClick(views::kIdFilterExclude, views::kFilterExclude);
    if (const char* dir = std::getenv("QVO_SHOT_DIR")) {
      EXPECT_TRUE(nelvo::gui_test::Screenshot(Right()).SaveFile(std::string(dir) + "/" + shot + ".png", wxBITMAP_TYPE_PNG));
    }
    WheelToAndClick(views::kIdFilterOff, views::kFilterOff);
  }
};

}  // namespace

// The filter page's room is that of the row it stands in: after the frame
// shrinks, and after it grows and shrinks again, the page scrolls to its
// last buttons.
TEST_F(FilterPageRoom, TheFilterPageScrollsInItsRowAfterAResize) {
  ASSERT_FALSE(frame_->canvas()->IsShown());
  ASSERT_NO_FATAL_FAILURE(Resize({1024, 768}));
  Click(frame_->top_labels()->control(views::kIdFilter));
  ASSERT_TRUE(PumpUntil([this] { return Right()->mode() == views::kPanelFilter; }));
  ExcludeThenOff("filter_page_1024");

  // Larger, the page fits; back at the small size it scrolls again.
  ASSERT_NO_FATAL_FAILURE(Resize({1600, 1200}));
  EXPECT_FALSE(Right()->scroll_bar()->IsShown());
  ASSERT_NO_FATAL_FAILURE(Resize({1024, 768}));
  ExcludeThenOff("filter_page_1024_again");
}
