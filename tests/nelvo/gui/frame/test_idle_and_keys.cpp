// The main window left alone paints only now and then; keys typed into the
// window that has the focus move the list it shows, and the other keys reach
// the menu bar, the shortcuts and focus navigation.
#include <gtest/gtest.h>
#include <wx/wx.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "nelvo/backend/decode/bin2message.h"
#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/gui/frame/my_app.h"
#include "nelvo/gui/frame/menu_ids.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_panels.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/views/my_canvas.h"
#include "platform/base.h"
#include "platform/services.h"
#include "tests/nelvo/backend/decode/test_decoder_support.h"
#include "tests/nelvo/gui/gui_fixture.h"
#include "tests/support/wx_input.h"

namespace views = nelvo::views;
using nelvo::gui_test::Pump;

namespace {

using Clock = std::chrono::steady_clock;

// Runs the toolkit until the condition holds or the time is up.
bool RunUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit = qvo::test::kPatience) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    Pump(1);
    if (cond()) return true;
    platform::SleepMs(10);
  }
  return cond();
}

class IdleAndKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    nelvo::gui_test::EnsureWx();
    nelvo::canvas::SetBackendFactory(&nelvo::gui_test::MakeFake);
    views::g_listState = views::ListState{};
    MyApp::InitDefaults();
    frame_ = MyApp::ShowMainFrame();
    frame_->SetClientSize(1500, 900);
    // Shown at that size as the X server has it.
    nelvo::gui_test::Redraw(frame_);
    canvas_ = frame_->canvas();
    panel_ = frame_->monitor_panel();
  }
  void TearDown() override {
    frame_->Destroy();
    Pump();
    nelvo::canvas::SetBackendFactory(nullptr);
  }
  // A decoded trace of 200 frames, so the keys have rows to move over.
  void Decode() {
    using namespace nelvo;
    for (auto& device : g_busTables.devices) device = DeviceEntry{};
    const std::filesystem::path trace = platform::Folder("tmp") / "keys.ktr";
    test::TraceBuilder t(trace);
    for (int i = 0; i < 200; ++i) t.Frame(test::Access(kOpRead, 1, 0x40 + (i % 8), uint8_t(i)));
    t.End();
    t.Close();
    Bin2Message decoder;
    ASSERT_EQ(decoder.ParseRec(trace), 0);
  }
  void Strip(int id) {
    wxWindow* button = frame_->top_labels()->control(id);
    ASSERT_NE(button, nullptr);
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(e);
    // A press that shows another list (MSG clears the kind whose start was
    // searched) leaves the start to the panel's next paint, which moves it to
    // where the list shown before began: the test sets the list only after
    // that paint, and after what the press queued.
    ASSERT_TRUE(RunUntil([this] {
      const views::ListState& s = views::g_listState;
      return !panel_->shown() || s.loadedListKind == s.listKind;
    })) << "the panel never took the list kind";
    Pump();
  }
  // Clicks inside the window as a user does, then types the key: it goes
  // to whichever window has the focus.
  void ClickThenKey(wxWindow* w, int key, int modifiers = wxMOD_NONE) {
    qvo::test::Input sim;
    const wxRect r = w->GetScreenRect();
    EXPECT_TRUE(sim.MouseMove(r.x + 200, r.y + 150));
    EXPECT_TRUE(sim.MouseClick());
    EXPECT_TRUE(RunUntil([w] { return wxWindow::FindFocus() == w; })) << "the click gave no focus";
    EXPECT_TRUE(sim.Char(key, modifiers));
  }
  void Repaint(wxWindow* w) {
    w->Refresh();
    nelvo::gui_test::Redraw(w);
  }

  qvo::test::TempBase base_;
  MyFrame* frame_ = nullptr;
  MyCanvas* canvas_ = nullptr;
  MyMonitorPanel* panel_ = nullptr;
};

}  // namespace

// Each paint used to set the canvas scroll bar again, which made the
// toolkit lay it out and draw it, which painted the canvas again: some 60
// paints a second with nothing to show.
TEST_F(IdleAndKeys, AnIdleCanvasPaintsOnlyAFewTimesInTenSeconds) {
  ASSERT_TRUE(canvas_->IsShownOnScreen());
  ASSERT_TRUE(RunUntil([&] { return canvas_->paints() > 0; }));
  EXPECT_LE(nelvo::gui_test::PaintsAtRest([this] { return canvas_->paints(); }, std::chrono::seconds(10)), 5);
}

// With a decoded trace in the monitor panel's Synthetic list, the panel left
// alone paints only now and then.
TEST_F(IdleAndKeys, AListOfADecodedTracePaintsOnlyAFewTimesInTenSeconds) {
  Decode();
  Strip(views::kIdSynthetic);
  ASSERT_TRUE(RunUntil([&] { return panel_->IsShownOnScreen() && panel_->paints() > 0; }));
  ASSERT_EQ(views::g_listState.listKind, views::kListSynthetic);
  EXPECT_LE(nelvo::gui_test::PaintsAtRest([this] { return panel_->paints(); }, std::chrono::seconds(10)), 5);
}

// Home and Page Up typed after a click on a list move that list: the
// canvas's own list (view 1, where the program starts), then the monitor
// panel's.
TEST_F(IdleAndKeys, KeysMoveTheListOfTheWindowClicked) {
  Decode();
  ASSERT_TRUE(RunUntil([&] { return canvas_->IsShownOnScreen(); }));
  ASSERT_EQ(canvas_->GetView(), 1);
  canvas_->list_start = 40;
  Repaint(canvas_);
  ClickThenKey(canvas_, WXK_PAGEUP);
  EXPECT_TRUE(RunUntil([&] { return canvas_->list_start == 30; })) << canvas_->list_start;
  EXPECT_TRUE(qvo::test::Input().Char(WXK_HOME));
  EXPECT_TRUE(RunUntil([&] { return canvas_->list_start == 0; })) << canvas_->list_start;

  Strip(views::kIdMsg5);  // the monitor panel's list, the canvas hidden
  ASSERT_TRUE(panel_->shown());
  ASSERT_FALSE(canvas_->IsShown());
  canvas_->list_start = 40;
  Repaint(panel_);
  ClickThenKey(panel_, WXK_PAGEUP);
  EXPECT_TRUE(RunUntil([&] { return canvas_->list_start == 30; })) << canvas_->list_start;
  const int paints = panel_->paints();
  EXPECT_TRUE(qvo::test::Input().Char(WXK_HOME));
  EXPECT_TRUE(RunUntil([&] { return canvas_->list_start == 0; })) << canvas_->list_start;
  EXPECT_TRUE(RunUntil([&] { return panel_->paints() > paints; }));  // the list shows the move
}

namespace {

// A key-down event as the toolkit hands it to `target`; true when a handler
// kept it from the toolkit (the menu bar, the shortcuts, focus navigation).
bool KeptFromToolkit(wxWindow* target, int key, bool alt) {
  wxKeyEvent event(wxEVT_KEY_DOWN);
  event.m_keyCode = key;
  event.SetAltDown(alt);
  event.SetEventObject(target);
  return target->GetEventHandler()->ProcessEvent(event) && !event.GetSkipped();
}

}  // namespace

// The views' key table keeps only its own keys: Tab, the menu bar's Alt+F
// and the Exit shortcut Alt-X go on to the toolkit from the canvas's scroll
// bar (which takes the focus after a click into the trace), from the frame,
// the top strip and the monitor panel's list, while Down still moves the list and
// only the list.
TEST_F(IdleAndKeys, KeysOutsideTheViewsTableGoOnToTheToolkit) {
  Decode();
  canvas_->SetView(8);
  wxScrollBar* bar = canvas_->scroll_bar();
  bar->SetFocus();
  ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == bar; }));
  struct Key {
    int code;
    bool alt;
  } const passed[] = {{WXK_TAB, false}, {'X', true}, {'F', true}, {WXK_DOWN, true}};
  wxWindow* strip = frame_->top_labels();
  for (wxWindow* target : {static_cast<wxWindow*>(bar), static_cast<wxWindow*>(frame_), strip,
                           static_cast<wxWindow*>(panel_)}) {
    const char* name = target == bar      ? "scroll bar"
                       : target == frame_ ? "frame"
                       : target == strip  ? "top strip"
                                          : "monitor panel";
    for (const Key& k : passed) {
      EXPECT_FALSE(KeptFromToolkit(target, k.code, k.alt)) << name << " key " << k.code << " alt " << k.alt;
    }
    canvas_->list_start = 7;
    EXPECT_TRUE(KeptFromToolkit(target, WXK_DOWN, false)) << name;
    EXPECT_EQ(canvas_->list_start, 8) << name;
    EXPECT_TRUE(KeptFromToolkit(target, WXK_NUMPAD_PAGEUP, false)) << name;
    EXPECT_EQ(canvas_->list_start, 0) << name;
  }
}

// Typed after a click into the trace: Alt+F opens the File menu, Alt-X
// reaches Exit and Tab takes the focus off the canvas.
TEST_F(IdleAndKeys, TheMenuKeysAndTabWorkAfterAClickIntoTheTrace) {
  Decode();
  ASSERT_TRUE(RunUntil([&] { return canvas_->IsShownOnScreen(); }));
  ASSERT_EQ(canvas_->GetView(), 1);
  qvo::test::Input keys;
  qvo::test::EventsHandled opened(wxEVT_MENU_OPEN);
  ClickThenKey(canvas_, 'F');
  EXPECT_EQ(opened.count(), 0);  // a plain F opens nothing
  EXPECT_TRUE(keys.Char('F', wxMOD_ALT));
  EXPECT_TRUE(RunUntil([&] { return opened.count() > 0; })) << "Alt+F opened no menu";
  EXPECT_TRUE(keys.Char(WXK_ESCAPE));
  EXPECT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == canvas_; })) << "the closed menu left no focus";

  // Exit would close the frame the fixture owns: the test counts the
  // command instead.
  int exits = 0;
  frame_->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++exits; }, kIdExit);
  EXPECT_TRUE(keys.Char('X', wxMOD_ALT));
  EXPECT_TRUE(RunUntil([&] { return exits > 0; })) << "Alt-X did not reach Exit";

  EXPECT_TRUE(keys.Char(WXK_TAB));
  EXPECT_TRUE(RunUntil([&] {
    wxWindow* focus = wxWindow::FindFocus();
    return focus != nullptr && focus != canvas_ && focus != canvas_->scroll_bar();
  })) << "Tab left the focus on the canvas";
}
