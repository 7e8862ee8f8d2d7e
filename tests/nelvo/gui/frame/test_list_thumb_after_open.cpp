// The list's scroll bar after File > Open SW trace, as the screen shows it.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/filedlg.h>
#include <wx/timer.h>

#include <string>

#include "nelvo/backend/core/index_files.h"
#include "nelvo/gui/frame/my_status_bar.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "tests/nelvo/backend/decode/test_decoder_support.h"
#include "tests/nelvo/gui/frame/file_menu_fixture.h"
#include "tests/nelvo/gui/screen_pixels.h"
#include "tests/nelvo/gui/toolkit_frames.h"

using nelvo::gui_test::FileMenuOnUnit;

namespace {

void WriteThumbTrace(const std::filesystem::path& trace, int frames) {
  nelvo::test::TraceBuilder t(trace);
  for (int i = 0; i < frames; ++i) t.Frame(nelvo::test::Access(nelvo::kOpRead, 1, 0x40 + (i % 8), uint8_t(i)));
  t.End();
  t.Close();
}

// The file dialog as a user meets it: the toolkit's dialog comes up over the
// window and is closed with OK; the scripted answer is the file chosen.
struct FileDialogPrompts : nelvo::gui_test::ScriptedPrompts {
  std::string ChooseFile(wxWindow* parent, const FileRequest& request) override {
    const std::string answer = ScriptedPrompts::ChooseFile(parent, request);
    wxFileDialog dialog(parent, wxString::FromUTF8(request.title), "", "", wxString::FromUTF8(request.wildcard),
                        wxFD_OPEN);
    wxTimer shown;
    shown.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (!dialog.IsShownOnScreen()) return;
      shown.Stop();
      dialog.EndModal(wxID_OK);
    });
    shown.Start(50);
    dialog.ShowModal();
    return answer;
  }
};

// Rows of the bar's middle column drawn darker than its trough: the thumb.
struct DrawnThumb {
  int first = -1, last = -1;
  int length() const { return first < 0 ? 0 : last - first + 1; }
};
DrawnThumb ThumbOnScreen(wxScrollBar* bar) {
  const wxImage shot = nelvo::gui_test::ScreenPixels(bar->GetScreenRect());
  DrawnThumb thumb;
  if (!shot.IsOk()) return thumb;
  const int x = shot.GetWidth() / 2;
  auto light = [&](int y) { return shot.GetRed(x, y) + shot.GetGreen(x, y) + shot.GetBlue(x, y); };
  int trough = 0;
  for (int y = 0; y < shot.GetHeight(); ++y) trough = std::max(trough, light(y));
  for (int y = 0; y < shot.GetHeight(); ++y) {
    if (light(y) > trough - 120) continue;
    if (thumb.first < 0) thumb.first = y;
    thumb.last = y;
  }
  return thumb;
}

}  // namespace

// Two traces opened in turn: each open's first paint finds no records yet
// and gives the bar a full thumb, the next one the trace's values. Whatever
// paints in between, the screen shows the thumb the bar holds, at the list's
// last page, without a scroll or a move of the window.
TEST_F(FileMenuOnUnit, EachOpenShowsTheListsThumbAsTheBarHoldsIt) {
  const std::filesystem::path traces[] = {Base("six.ktr"), Base("nine.ktr")};
  WriteThumbTrace(traces[0], 600);
  WriteThumbTrace(traces[1], 900);
  FileDialogPrompts dialogs;
  nelvo::gui::SetUserPrompts(&dialogs);
  nelvo::gui_test::ToolkitFrames frames(frame_);
  MyMonitorPanel* panel = frame_->monitor_panel();
  wxScrollBar* bar = panel->scroll_bar();
  int full = 0;
  for (int open = 0; open < 30; ++open) {
    SCOPED_TRACE("open " + std::to_string(open));
    dialogs.answers = {traces[open % 2].string()};
    const int finished = Files().Finished();
    // The program's own tick, as at the bench, from the open on.
    frame_->status_bar()->timer().Start(200);
    Menu(kIdOpenTrace);
    ASSERT_TRUE(nelvo::gui_test::PumpUntil([&] { return Files().Finished() > finished && Files().Pending() == 0; }));
    ASSERT_EQ(Files().LastResult(), 0);
    // The bar holds the list of this trace, on its last page.
    ASSERT_TRUE(nelvo::gui_test::PumpUntil([&] {
      return panel->IsShownOnScreen() && bar->IsShownOnScreen() && bar->GetRange() > 1 &&
             bar->GetRange() == static_cast<int>(nelvo::g_indexCounts.sfNoLost.load()) &&
             bar->GetThumbPosition() + bar->GetThumbSize() >= bar->GetRange() - 10;
    }));
    nelvo::gui_test::FramesUntilRest(frames);
    frame_->status_bar()->timer().Stop();

    int laidFirst = 0, laidEnd = 0;
    gtk_range_get_slider_range(GTK_RANGE(bar->GetHandle()), &laidFirst, &laidEnd);
    const int track = bar->GetSize().y;
    const int wanted = track * bar->GetThumbSize() / bar->GetRange();
    const DrawnThumb drawn = ThumbOnScreen(bar);
    ASSERT_GT(drawn.length(), 0);
    full += drawn.length() > track / 2;
    // As long as thumb / range of the track, or the toolkit's shortest thumb;
    // drawn where the toolkit lays it out, at the bottom.
    EXPECT_LT(drawn.length(), std::max(wanted, laidEnd - laidFirst) + 4)
        << "range " << bar->GetRange() << ", thumb " << bar->GetThumbSize() << ", drawn " << drawn.first << ".."
        << drawn.last << " of " << track;
    EXPECT_NEAR(drawn.first, laidFirst, 6);
    EXPECT_NEAR(drawn.last, laidEnd - 1, 6);
    EXPECT_GE(laidEnd, track - 10);
  }
  EXPECT_EQ(full, 0) << "opens that show a full thumb";
  nelvo::gui::SetUserPrompts(&prompts_);
}
