// The real program at rest with a decoded trace in its Synthetic list: the
// status tick runs, and the list is drawn only now and then.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/gui/frame/my_status_bar.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/views/my_canvas.h"
#include "tests/nelvo/backend/decode/test_decoder_support.h"
#include "tests/nelvo/gui/frame/file_menu_fixture.h"
#include "tests/nelvo/gui/toolkit_frames.h"

namespace views = nelvo::views;
using nelvo::gui_test::FileMenuOnUnit;

namespace {

void WriteRestTrace(const std::filesystem::path& trace, int frames = 3000) {
  nelvo::test::TraceBuilder t(trace);
  for (int i = 0; i < frames; ++i) t.Frame(nelvo::test::Access(nelvo::kOpRead, 1, 0x40 + (i % 8), uint8_t(i)));
  t.End();
  t.Close();
}

}  // namespace

TEST_F(FileMenuOnUnit, AnOpenTraceAtRestIsDrawnOnlyNowAndThen) {
  const std::filesystem::path trace = Base("rest.ktr");
  WriteRestTrace(trace);
  prompts_.answers = {trace.string()};
  MenuAndWait(kIdOpenTrace);
  ASSERT_EQ(Files().LastResult(), 0);
  PressStrip(views::kIdSynthetic);
  MyMonitorPanel* panel = frame_->monitor_panel();
  ASSERT_TRUE(TickUntil([&] { return panel->IsShownOnScreen() && panel->paints() > 0; }));
  ASSERT_EQ(views::g_listState.listKind, views::kListSynthetic);
  // The program's own tick, as at the bench.
  frame_->status_bar()->timer().Start(200);
  EXPECT_LE(nelvo::gui_test::PaintsAtRest([panel] { return panel->paints(); }, std::chrono::seconds(10)), 5);
  frame_->status_bar()->timer().Stop();
}

// A file job changes many controls at once: its start disables the list
// buttons and selectors, its end enables them again. Each change is drawn in
// one go and the window rests, with no transition animated frame by frame
// after it. The changes are made here as the job's start and end make them,
// on a window at rest, so that no other change shares their frames.
TEST_F(FileMenuOnUnit, AfterOpeningATraceTheWindowRedrawsOnceOrTwiceAndRests) {
  const std::filesystem::path trace = Base("rest.ktr");
  WriteRestTrace(trace);
  prompts_.answers = {trace.string()};
  MenuAndWait(kIdOpenTrace);
  ASSERT_EQ(Files().LastResult(), 0);
  nelvo::gui_test::ToolkitFrames frames(frame_);
  nelvo::gui_test::FramesUntilRest(frames);
  for (const bool enable : {false, true}) {
    SCOPED_TRACE(enable ? "job end" : "job start");
    frame_->top_labels()->EnableControls(enable);
    EXPECT_LE(nelvo::gui_test::FramesUntilRest(frames), 2);
  }
}

// At rest the status tick finds the same status each time and sets none of
// the bar's controls: not even a gauge to the value it already shows.
TEST_F(FileMenuOnUnit, ATickThatFindsNothingChangedSetsNoControlOfTheStatusBar) {
  const std::filesystem::path trace = Base("rest.ktr");
  WriteRestTrace(trace);
  prompts_.answers = {trace.string()};
  MenuAndWait(kIdOpenTrace);
  ASSERT_EQ(Files().LastResult(), 0);
  MyStatusBar* bar = frame_->status_bar();
  std::vector<std::unique_ptr<nelvo::gui_test::PropertySets>> sets;
  for (wxWindow* child : bar->GetChildren()) {
    if (dynamic_cast<wxGauge*>(child) != nullptr) {
      sets.push_back(std::make_unique<nelvo::gui_test::PropertySets>(child, "fraction"));
    } else if (dynamic_cast<wxButton*>(child) != nullptr) {
      sets.push_back(std::make_unique<nelvo::gui_test::PropertySets>(child, "label"));
    }
  }
  ASSERT_GE(sets.size(), 3u);
  // Two ticks take the end of the open; from then on nothing changes.
  bar->OnTick();
  bar->OnTick();
  const auto total = [&] {
    int n = 0;
    for (const auto& s : sets) n += s->count();
    return n;
  };
  const int before = total();
  for (int i = 0; i < 10; ++i) bar->OnTick();
  EXPECT_EQ(total(), before);
}

// While a decode adds records, each paint of a list finds more of them and
// gives the scroll bar a new range. The bar redraws itself; the list is not
// built again for that, so nothing but the program's own refresh paints it:
// the monitor panel's list, and the canvas's list of its own view.
TEST_F(FileMenuOnUnit, AListThatGrowsIsNotRepaintedForItsScrollBar) {
  const std::filesystem::path trace = Base("rest.ktr");
  WriteRestTrace(trace, 30000);
  prompts_.answers = {trace.string()};
  MenuAndWait(kIdOpenTrace);
  ASSERT_EQ(Files().LastResult(), 0);
  PressStrip(views::kIdSynthetic);
  MyMonitorPanel* panel = frame_->monitor_panel();
  ASSERT_TRUE(TickUntil([&] { return panel->IsShownOnScreen() && panel->paints() > 0; }));

  nelvo::IndexCounts& counts = nelvo::g_indexCounts;
  const uint32_t messages = counts.messages, noLost = counts.sfNoLost, noPing = counts.sfNoPing;
  ASSERT_GT(noLost, 20000u);
  struct Case {
    const char* list;
    std::function<void()> show;
    wxWindow* window;
    std::function<int()> paints;
  };
  MyCanvas* canvas = frame_->canvas();
  const Case cases[] = {
      {"monitor panel", [panel] { panel->Refresh(); }, panel, [panel] { return panel->paints(); }},
      {"canvas",
       [this, canvas] {
         // The canvas's own list, at a size where it is seen.
         frame_->ShowView(1);
         canvas->SetSize(0, 0, 900, 600);
       },
       canvas, [canvas] { return canvas->paints(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    c.show();
    const int shown = c.paints();
    ASSERT_TRUE(TickUntil([&] { return c.window->IsShownOnScreen() && c.paints() > shown; }));
    nelvo::gui_test::PaintsAtRest(c.paints, std::chrono::milliseconds(0));
    // The counts as a decode publishes them, from another thread while the
    // window runs its events: a few records, then more and more, enough to
    // move the bar's thumb.
    counts.messages = 1000;
    counts.sfNoLost = 1000;
    counts.sfNoPing = 1000;
    const int before = c.paints();
    c.window->Refresh();
    std::atomic<bool> grown{false};
    std::thread decode([&] {
      while (counts.sfNoLost + 20 < noLost) {
        counts.messages += 20;
        counts.sfNoLost += 20;
        counts.sfNoPing += 20;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      grown = true;
    });
    const bool done = nelvo::gui_test::PumpUntil([&] { return grown.load(); });
    decode.join();
    ASSERT_TRUE(done);
    const int painted = c.paints() - before;
    counts.messages = messages;
    counts.sfNoLost = noLost;
    counts.sfNoPing = noPing;
    EXPECT_GE(painted, 1);
    EXPECT_LE(painted, 2);
  }
}
