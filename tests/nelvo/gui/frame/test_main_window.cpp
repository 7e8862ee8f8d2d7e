#include <gtest/gtest.h>
#include <wx/wx.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "nelvo/backend/app/default_names.h"
#include "nelvo/backend/app/canvas_backend.h"
#include "nelvo/backend/decode/message_library.h"
#include "nelvo/backend/core/vsf.h"
#include "nelvo/backend/unit/board_config.h"
#include "nelvo/backend/views/frame/filter_page.h"
#include "nelvo/backend/views/frame/right_panel.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/backend/app/settings_file.h"
#include "nelvo/backend/app/settings_startup.h"
#include "nelvo/gui/frame/my_app.h"
#include "nelvo/gui/views/my_canvas.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_panels.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/frame/my_pref_dlg.h"
#include "nelvo/gui/frame/my_release.h"
#include "nelvo/gui/frame/my_scrolled_window.h"
#include "nelvo/gui/frame/my_status_bar.h"
#include "nelvo/gui/frame/menu_ids.h"
#include "nelvo/gui/frame/file_menu.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "platform/files.h"
#include "tests/nelvo/backend/app/test_settings_update_server.h"
#include "tests/nelvo/gui/gui_fixture.h"
#include "tests/nelvo/gui/readable_check.h"
#include "tests/support/wx_drawn.h"
#include "tests/support/wx_input.h"

namespace fs = std::filesystem;
namespace views = nelvo::views;
using nelvo::gui_test::FakeBackend;
using nelvo::gui_test::LastFake;
using nelvo::gui_test::Pump;
using nelvo::gui_test::PumpUntil;

namespace {

using qvo::test::WheelNotch;

// A main frame as the program builds it, on a fake back end.
class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    nelvo::gui_test::EnsureWx();
    nelvo::canvas::SetBackendFactory(&nelvo::gui_test::MakeFake);
  }
  void Open() {
    MyApp::InitDefaults();
    frame_ = MyApp::ShowMainFrame();
    frame_->status_bar()->timer().Stop();  // the test runs the ticks
    EXPECT_TRUE(PumpUntil([this] { return frame_->IsShownOnScreen(); }));
    fake_ = LastFake();
  }
  void TearDown() override {
    if (frame_ != nullptr) {
      frame_->Destroy();
      Pump();
    }
    nelvo::canvas::SetBackendFactory(nullptr);
  }
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) frame_->status_bar()->OnTick();
  }

  qvo::test::TempBase base_;
  MyFrame* frame_ = nullptr;
  FakeBackend* fake_ = nullptr;
};

}  // namespace

TEST_F(MainWindow, StartsInFreshBaseWithMenusTitleAndScreenshot) {
  fs::path fresh = base_ / "new" / "ZiravOvor";
  ::setenv("QVO_BASE", fresh.c_str(), 1);
  // A library read by an earlier start is forgotten when there is none.
  nelvo::g_debugMessageTable.device = 3;
  nelvo::g_debugMessageTable.flags[5] = nelvo::kMessageNamed;
  Open();
  EXPECT_EQ(nelvo::g_debugMessageTable.device, 14u);
  EXPECT_EQ(nelvo::g_debugMessageTable.registerAddress, 0xFF00u);
  EXPECT_FALSE(nelvo::g_debugMessageTable.IsNamed(5));

  for (const char* sub : {"tmp", "libs", "scripts"}) EXPECT_TRUE(fs::is_directory(fresh / sub)) << sub;
  EXPECT_FALSE(fs::exists(fresh / "presets"));
  EXPECT_EQ(frame_->GetTitle(), "Kestrix Ver. 1.43 29-10-2017 ");
  EXPECT_EQ(frame_->GetClientSize(), wxSize(1200, 1000));

  wxMenuBar* bar = frame_->GetMenuBar();
  ASSERT_EQ(bar->GetMenuCount(), 2u);
  EXPECT_EQ(bar->GetMenuLabel(0), "&File");
  EXPECT_EQ(bar->GetMenuLabel(1), "&Help");
  EXPECT_EQ(bar->GetMenu(0)->GetMenuItemCount(), 17u);
  ASSERT_NE(bar->FindItem(1102), nullptr);
  EXPECT_EQ(bar->FindItem(1102)->GetItemLabelText(), "Preferences");
  EXPECT_EQ(bar->FindItem(1066)->GetHelp(), "Save the currect trace as a <.ktr> file");
  EXPECT_NE(bar->FindItem(5014), nullptr);

  ASSERT_NE(frame_->canvas(), nullptr);
  EXPECT_EQ(fake_->threads_running, 1);
  EXPECT_EQ(fake_->config_requests, 0);  // no settings file yet

  // An empty handler changes nothing; the debug-line command only logs.
  for (int id : {1011, 1078}) {
    wxCommandEvent unbound(wxEVT_MENU, id);
    frame_->ProcessWindowEvent(unbound);
  }
  EXPECT_EQ(frame_->GetTitle(), "Kestrix Ver. 1.43 29-10-2017 ");

  Tick();
  EXPECT_EQ(frame_->status_bar()->GetStatusText(2), "");
  EXPECT_EQ(frame_->status_bar()->bus_clock_display()->GetLabel(), "No Bus Clock");

  // A picture of the window for the reviewer, beside the test program.
  EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(frame_, "nelvo_main_window.png"));

  wxCommandEvent blank(wxEVT_MENU, kIdBlankView);
  frame_->ProcessWindowEvent(blank);
  EXPECT_EQ(frame_->canvas()->GetView(), 0);
  EXPECT_EQ(frame_->canvas()->GetBackgroundColour(), *wxBLACK);
}

TEST_F(MainWindow, CanvasReadsSettingsAndClearsTempFiles) {
  nelvo::settings::Settings stored = nelvo::settings::Defaults(base_.path());
  stored.sb_level_code = 33;
  stored.recent_files = {(base_ / "a.ktr").string()};
  ASSERT_TRUE(nelvo::settings::Write(base_ / "vmt.ini", stored));
  ASSERT_TRUE(platform::AtomicWrite(base_ / "tmp" / "sf.idx", "old"));
  ASSERT_TRUE(platform::AtomicWrite(base_ / "tmp" / "sf_nolost.idx", "old"));
  ASSERT_TRUE(platform::AtomicWrite(base_ / "tmp" / "script.sws", "old"));
  Open();

  EXPECT_EQ(nelvo::settings::Program().sb_level_code, 33);
  EXPECT_EQ(fake_->config_requests, 1);
  EXPECT_FALSE(fs::exists(base_ / "tmp" / "sf.idx"));
  EXPECT_FALSE(fs::exists(base_ / "tmp" / "sf_nolost.idx"));
  EXPECT_FALSE(fs::exists(base_ / "tmp" / "script.sws"));

  frame_->canvas()->AddRecentFile((base_ / "b.ktr").string());
  nelvo::settings::Settings back = nelvo::settings::Defaults(base_.path());
  ASSERT_TRUE(nelvo::settings::Read(base_ / "vmt.ini", back));
  ASSERT_EQ(back.recent_files.size(), 2u);
  EXPECT_EQ(back.recent_files[0], (base_ / "b.ktr").string());
  EXPECT_EQ(back.sb_level_code, 33);
}

TEST_F(MainWindow, RecordingStopsAtPreferencesSizeLimit) {
  Open();
  auto& limits = nelvo::settings::Limits();
  limits.size_limit_on = true;
  limits.size_limit_mb = 100;
  frame_->top_labels()->StartFullRecording();
  ASSERT_TRUE(fake_->recording);
  fake_->recorded = 99'000'000;
  Tick();
  EXPECT_TRUE(fake_->recording);
  EXPECT_TRUE(frame_->status_bar()->record_display()->IsShownOnScreen());
  EXPECT_EQ(frame_->status_bar()->record_display()->GetLabel(), "  99.0 MB");
  fake_->recorded = 100'000'000;
  Tick();
  EXPECT_FALSE(fake_->recording);
  EXPECT_EQ(frame_->GetTitle(), "Kestrix Ver. 1.43 29-10-2017  - grabdata.ktr");
  ASSERT_EQ(fake_->file_jobs.size(), 1u);
  EXPECT_EQ(fake_->file_jobs[0].first, 4);
  EXPECT_EQ(fs::path(fake_->file_jobs[0].second), base_ / "tmp" / "grabdata.bin");
  EXPECT_EQ(nelvo::canvas::AnalyzerMode, 0);
}

TEST_F(MainWindow, RecordingStopsAtPreferencesTimeLimit) {
  Open();
  auto& limits = nelvo::settings::Limits();
  limits.time_limit_on = true;
  limits.time_limit_seconds = 150;
  frame_->top_labels()->StartFullRecording();
  fake_->start = static_cast<int64_t>(std::time(nullptr)) - 100;
  Tick();
  EXPECT_TRUE(fake_->recording);
  fake_->start = static_cast<int64_t>(std::time(nullptr)) - 150;
  Tick();
  EXPECT_FALSE(fake_->recording);
  EXPECT_EQ(fake_->file_jobs.size(), 1u);
}

TEST_F(MainWindow, StopWithNothingRunningQueuesNoJob) {
  Open();
  frame_->StopCapture();
  EXPECT_EQ(fake_->stop_recordings, 1);
  EXPECT_TRUE(fake_->file_jobs.empty());
  EXPECT_EQ(frame_->GetTitle(), "Kestrix Ver. 1.43 29-10-2017 ");

  nelvo::canvas::LiveViewRunning = true;
  frame_->StopCapture();
  EXPECT_EQ(nelvo::canvas::AnalyzerMode, 4);
  EXPECT_FALSE(nelvo::canvas::LiveViewRunning);
  EXPECT_TRUE(fake_->file_jobs.empty());
  // Save As then copies what the live view kept.
  EXPECT_EQ(fs::path(nelvo::ProgramNames().current_trace_path), base_ / "tmp" / "grabdata.ktr");
  nelvo::ProgramNames().current_trace_path.clear();
}

// The update address is a setting of vmt.ini: the check must run after the
// file has been read, and a newer version reaches the title.
TEST_F(MainWindow, UpdateCheckUsesAddressFromSettingsFile) {
  nelvo::update_test::LoopbackServer server("HTTP/1.0 200 OK\r\n\r\n0150\r\n");
  nelvo::settings::Settings stored = nelvo::settings::Defaults(base_.path());
  stored.update_url = server.Url();
  stored.web_url = "http://example.invalid/members";
  ASSERT_TRUE(nelvo::settings::Write(base_ / "vmt.ini", stored));
  Open();
  const wxString expected =
      "Kestrix Ver. 1.43 29-10-2017  - New version 1.50 available in the member area at "
      "http://example.invalid/members";
  // The answer arrives on the GUI thread through the event queue.
  PumpUntil([&] { return frame_->GetTitle() == expected; });
  EXPECT_EQ(frame_->GetTitle(), expected);
}

// Keys pressed while the frame has the focus reach the views' key handling.
TEST_F(MainWindow, FrameKeysReachTheCanvas) {
  Open();
  int seen = 0;
  frame_->canvas()->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& key) { seen = key.GetKeyCode(); });
  wxKeyEvent key(wxEVT_KEY_DOWN);
  key.m_keyCode = WXK_PAGEDOWN;
  frame_->ProcessWindowEvent(key);
  EXPECT_EQ(seen, WXK_PAGEDOWN);
}

// The wheel over the client area scrolls the canvas, or zooms with Shift.
TEST_F(MainWindow, WheelScrollsOrZooms) {
  Open();
  auto wheel = [this](int rotation, bool shift) {
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.m_wheelRotation = rotation;
    event.m_wheelDelta = 120;
    event.m_shiftDown = shift;
    frame_->client()->ProcessWindowEvent(event);
  };
  const int zoom = frame_->canvas()->zoom_step();
  wheel(-120, false);
  EXPECT_EQ(frame_->canvas()->list_start, 1);
  EXPECT_EQ(frame_->canvas()->last_wheel_direction, 1);
  wheel(120, false);
  wheel(120, false);
  EXPECT_EQ(frame_->canvas()->list_start, 0);
  EXPECT_EQ(frame_->canvas()->last_wheel_direction, -1);
  EXPECT_EQ(frame_->canvas()->zoom_step(), zoom);
  wheel(-120, true);
  EXPECT_EQ(frame_->canvas()->zoom_step(), zoom - 1) << "zooming in lowers the step";
  EXPECT_EQ(frame_->canvas()->list_start, 0);
  wheel(120, true);
  EXPECT_EQ(frame_->canvas()->zoom_step(), zoom);
  wheel(60, false);
  EXPECT_EQ(frame_->canvas()->last_wheel_direction, 0);
}

TEST_F(MainWindow, TickSeesUnitDetachedAndAttachedAgain) {
  Open();
  wxButton* hw = frame_->status_bar()->hardware_indicator();
  Tick();
  EXPECT_FALSE(hw->IsEnabled());

  fake_->devices = 1;
  Tick();
  EXPECT_TRUE(hw->IsEnabled());
  EXPECT_EQ(fake_->open_requests, 1);
  EXPECT_EQ(hw->GetBackgroundColour(), wxColour(0, 100, 200));

  fake_->open = true;
  fake_->opened_ok = true;
  fake_->bus_clock = 12'288'000;
  Tick();
  EXPECT_EQ(hw->GetBackgroundColour(), wxColour(0, 170, 0));
  EXPECT_EQ(frame_->status_bar()->bus_clock_display()->GetLabel(), "Bus Freq. 12.288 MHz");
  // The strip's hardware buttons take clicks now.
  EXPECT_TRUE(frame_->top_labels()->control(2035)->IsEnabled());

  fake_->open = false;
  fake_->devices = 0;
  Tick();
  EXPECT_FALSE(hw->IsEnabled());
  EXPECT_EQ(hw->GetBackgroundColour(), wxColour(200, 200, 200));

  fake_->devices = 1;
  Tick();
  EXPECT_TRUE(hw->IsEnabled());
  EXPECT_EQ(fake_->open_requests, 2);
}

TEST_F(MainWindow, PreferencesChangeLimitsAtOnce) {
  Open();
  auto& limits = nelvo::settings::Limits();
  {
    MyPrefDlg dialog(frame_);
    EXPECT_EQ(dialog.GetTitle(), "Preferences");
    EXPECT_EQ(dialog.max_mb()->GetValue(), 500);
    EXPECT_EQ(dialog.size_mb()->GetMin(), 1);
    EXPECT_EQ(dialog.mins()->GetMax(), 59);
    dialog.time_check()->SetValue(true);
    dialog.mins()->SetValue(2);
    dialog.secs()->SetValue(30);
    dialog.size_check()->SetValue(true);
    dialog.size_mb()->SetValue(100);
    dialog.max_mb()->SetValue(2000);
    dialog.OnChange();
  }  // closed without OK: the values stay
  EXPECT_TRUE(limits.time_limit_on);
  EXPECT_EQ(limits.time_limit_seconds, 150);
  EXPECT_TRUE(limits.size_limit_on);
  EXPECT_EQ(limits.size_limit_mb, 100);
  EXPECT_EQ(limits.max_recording_bytes, 2'000'000'000u);
  frame_->top_labels()->UpdateRecIndicator();
  EXPECT_EQ(frame_->top_labels()->rec_label(), "REC *");

  MyPrefDlg again(frame_);
  EXPECT_EQ(again.mins()->GetValue(), 2);
  EXPECT_EQ(again.secs()->GetValue(), 30);
}

// File > Preferences as a user goes through it: a size typed into field
// 105, left with Tab, and OK. The limit holds what was typed, and the
// dialog shows it again when reopened.
TEST_F(MainWindow, PreferencesTakeASizeTypedIntoTheField) {
  Open();
  auto& limits = nelvo::settings::Limits();
  auto drive = [&](const char* typed) {
    bool driven = false;
    wxTheApp->CallAfter([&] {
      MyPrefDlg* dialog = nullptr;
      PumpUntil([&] {
        for (wxWindow* w : wxTopLevelWindows)
          if (auto* d = dynamic_cast<MyPrefDlg*>(w); d != nullptr && d->IsShownOnScreen()) dialog = d;
        return dialog != nullptr;
      });
      if (dialog == nullptr) return;
      qvo::test::Input sim;
      auto click = [&](wxWindow* w, int dx) {
        const wxRect r = w->GetScreenRect();
        return sim.MouseMove(r.x + dx, r.y + r.height / 2) && sim.MouseClick();
      };
      wxWindow* field = dialog->FindWindow(105);
      const bool typedIn = PumpUntil([&] { return field->GetSize().y > 10; }) && click(field, 12) &&
                           PumpUntil([&] {
                             for (wxWindow* f = wxWindow::FindFocus(); f != nullptr; f = f->GetParent())
                               if (f == field) return true;
                             return false;
                           }) &&
                           sim.Char('a', wxMOD_CONTROL) && sim.Text(typed) && sim.Char(WXK_TAB);
      driven = typedIn && click(dialog->FindWindow(wxID_OK), dialog->FindWindow(wxID_OK)->GetSize().x / 2);
      // A drive that went wrong must not leave the modal loop waiting.
      if (!driven || !PumpUntil([&] { return !dialog->IsModal(); }, std::chrono::seconds(30))) {
        driven = false;
        if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
      }
    });
    wxCommandEvent menu(wxEVT_MENU, kIdPreferences);
    frame_->GetEventHandler()->ProcessEvent(menu);
    return driven;
  };
  ASSERT_TRUE(drive("7"));
  EXPECT_EQ(limits.size_limit_mb, 7);
  ASSERT_TRUE(drive("1234"));
  EXPECT_EQ(limits.size_limit_mb, 1234);
  MyPrefDlg again(frame_);
  EXPECT_EQ(again.size_mb()->GetValue(), 1234);
}

// The controls by their ids, as the change handler is bound to them.
TEST_F(MainWindow, PreferencesControlsAndTheirEvents) {
  Open();
  MyPrefDlg dialog(frame_);
  struct Spin {
    int id, min, max, width;
  };
  const Spin spins[] = {{103, 0, 59, 50}, {104, 0, 59, 50}, {105, 1, 9999, 80}, {106, 500, 2000, 80}};
  for (const Spin& c : spins) {
    auto* spin = dynamic_cast<wxSpinCtrl*>(dialog.FindWindow(c.id));
    ASSERT_NE(spin, nullptr) << c.id;
    EXPECT_EQ(spin->GetMin(), c.min) << c.id;
    EXPECT_EQ(spin->GetMax(), c.max) << c.id;
    EXPECT_EQ(spin->GetSize().x, c.width) << c.id;
  }
  EXPECT_EQ(dynamic_cast<wxCheckBox*>(dialog.FindWindow(101))->GetLabel(), "after time");
  EXPECT_EQ(dynamic_cast<wxCheckBox*>(dialog.FindWindow(102))->GetLabel(), "when file size reaches");
  EXPECT_NE(dialog.FindWindow(wxID_HELP), nullptr);

  auto& limits = nelvo::settings::Limits();
  dialog.mins()->SetValue(59);
  dialog.secs()->SetValue(59);
  wxSpinEvent spin(wxEVT_SPINCTRL, 104);
  spin.SetEventObject(dialog.mins());
  dialog.mins()->ProcessWindowEvent(spin);
  EXPECT_EQ(limits.time_limit_seconds, 3599);
  EXPECT_FALSE(limits.time_limit_on);

  dialog.size_check()->SetValue(true);
  wxCommandEvent check(wxEVT_CHECKBOX, 102);
  check.SetEventObject(dialog.size_check());
  dialog.size_check()->ProcessWindowEvent(check);
  EXPECT_TRUE(limits.size_limit_on);
}

TEST_F(MainWindow, ReleaseNotesShowThePage) {
  Open();
  fs::create_directories(base_ / "libs" / "help");
  ASSERT_TRUE(platform::AtomicWrite(base_ / "libs" / "help" / "releasenotes.htm",
                                    "<html><body><h1>Notes</h1>Release 1.43</body></html>"));
  MyRelease dialog(frame_, "Release Note", wxDefaultPosition, wxDefaultSize, 0);
  EXPECT_EQ(dialog.GetTitle(), "Release Note");
  EXPECT_EQ(dialog.GetClientSize(), wxSize(600, 650));
  EXPECT_NE(dialog.html()->ToText().Find("Release 1.43"), wxNOT_FOUND);
  // Shown as a page, not as its source.
  EXPECT_EQ(dialog.html()->ToText().Find("<html>"), wxNOT_FOUND) << dialog.html()->ToText();
  EXPECT_EQ(dialog.html()->ToText().Find("<h1>"), wxNOT_FOUND);

  fs::remove(base_ / "libs" / "help" / "releasenotes.htm");
  MyRelease empty(frame_, "Release Note", wxDefaultPosition, wxDefaultSize, 0);
  EXPECT_TRUE(empty.html()->ToText().empty());
}

// The release notes and the help book are read only as regular files (a
// link to one included): a FIFO or a device at the name shows nothing and
// never holds the window.
TEST_F(MainWindow, ReleaseNotesAndHelpPagesAreReadOnlyAsRegularFiles) {
  Open();
  const fs::path help = base_ / "libs" / "help";
  fs::create_directories(help);
  const fs::path notes = help / "releasenotes.htm";
  ASSERT_TRUE(platform::AtomicWrite(help / "page.htm", "<html><body>Release 1.44</body></html>"));
  struct Case {
    const char* what;
    std::function<void()> place;
    bool shown;
  } cases[] = {
      {"a link to a regular file", [&] { fs::create_symlink(help / "page.htm", notes); }, true},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(notes.c_str(), 0600), 0); }, false},
      {"a link to a device", [&] { fs::create_symlink("/dev/zero", notes); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(notes);
    c.place();
    MyRelease dialog(frame_, "Release Note", wxDefaultPosition, wxDefaultSize, 0);
    EXPECT_EQ(dialog.html()->ToText().Find("Release 1.44") != wxNOT_FOUND, c.shown) << dialog.html()->ToText();
  }
  // A help page that is a FIFO shows as a missing page; the book still opens.
  ASSERT_TRUE(platform::AtomicWrite(help / "Nelvo.hhp",
                                    "[OPTIONS]\nTitle=Nelvo\nDefault topic=start.htm\n\n[FILES]\nstart.htm\n"));
  ASSERT_EQ(::mkfifo((help / "start.htm").c_str(), 0600), 0);
  wxCommandEvent menu(wxEVT_MENU, nelvo::gui::kIdHelp);
  frame_->GetEventHandler()->ProcessEvent(menu);
  EXPECT_TRUE(PumpUntil([&] {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* f = dynamic_cast<wxHtmlHelpFrame*>(w); f != nullptr && f->GetHelpWindow() != nullptr) return true;
    return false;
  }));
  for (wxWindow* w : wxTopLevelWindows)
    if (dynamic_cast<wxHtmlHelpFrame*>(w) != nullptr) w->Close(true);
  Pump();
}

// The help book's pages are shown as pages, not as their source.
TEST_F(MainWindow, HelpShowsItsPagesAsHtml) {
  Open();
  const fs::path help = base_ / "libs" / "help";
  fs::create_directories(help);
  ASSERT_TRUE(platform::AtomicWrite(help / "Nelvo.hhp",
                                    "[OPTIONS]\nTitle=Nelvo\nDefault topic=start.htm\n\n[FILES]\nstart.htm\n"));
  ASSERT_TRUE(platform::AtomicWrite(help / "start.htm", "<html><body><h1>Start</h1>Help page</body></html>"));
  wxCommandEvent menu(wxEVT_MENU, nelvo::gui::kIdHelp);
  frame_->GetEventHandler()->ProcessEvent(menu);
  wxHtmlWindow* page = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* f = dynamic_cast<wxHtmlHelpFrame*>(w); f != nullptr && f->GetHelpWindow() != nullptr)
        page = f->GetHelpWindow()->GetHtmlWindow();
    return page != nullptr && page->ToText().Find("Help page") != wxNOT_FOUND;
  }));
  EXPECT_EQ(page->ToText().Find("<h1>"), wxNOT_FOUND) << page->ToText();
  for (wxWindow* w : wxTopLevelWindows)
    if (dynamic_cast<wxHtmlHelpFrame*>(w) != nullptr) w->Close(true);
  Pump();
}

TEST_F(MainWindow, StatusBarToggles) {
  Open();
  MyStatusBar* bar = frame_->status_bar();
  EXPECT_TRUE(bar->activity_hidden());
  wxCommandEvent toggle(wxEVT_BUTTON, 3005);
  bar->ProcessWindowEvent(toggle);
  EXPECT_FALSE(bar->activity_hidden());
  bar->ProcessWindowEvent(toggle);
  EXPECT_TRUE(bar->activity_hidden());

  wxCommandEvent small(wxEVT_BUTTON, 3009);
  bar->ProcessWindowEvent(small);
  EXPECT_EQ(nelvo::settings::ListText().text_size, 2);
  EXPECT_EQ(nelvo::settings::ListText().text_offset, 0);
  wxCommandEvent large(wxEVT_BUTTON, 3011);
  bar->ProcessWindowEvent(large);
  EXPECT_EQ(nelvo::settings::ListText().text_size, 0);
  EXPECT_EQ(nelvo::settings::ListText().text_offset, 2);

  EXPECT_EQ(bar->tick().record_display_mode(), 1);
  wxCommandEvent mode(wxEVT_BUTTON, 3008);
  for (int i = 0; i < 4; ++i) bar->ProcessWindowEvent(mode);
  EXPECT_EQ(bar->tick().record_display_mode(), 1);
}

TEST(ClientArea, WheelSteps) {
  struct Case {
    int rotation, steps;
  };
  const Case cases[] = {{120, -1}, {-120, 1}, {-360, 1}, {360, -1}, {-480, 2}, {60, 0}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(MyScrolledWindow::WheelSteps(c.rotation, 120), c.steps) << c.rotation;
}

// Kind 0 takes the bar away; kind 1 brings back the one custom bar, whose
// timer drives the program, never a second one.
TEST_F(MainWindow, StatusBarKinds) {
  Open();
  MyStatusBar* custom = frame_->status_bar();
  ASSERT_EQ(frame_->GetStatusBar(), custom);
  frame_->DoCreateStatusBar(0);
  EXPECT_EQ(frame_->GetStatusBar(), nullptr);
  EXPECT_FALSE(custom->IsShown());
  frame_->DoCreateStatusBar(1);
  EXPECT_EQ(frame_->GetStatusBar(), custom);
  EXPECT_EQ(frame_->status_bar(), custom);
  EXPECT_TRUE(custom->IsShownOnScreen());
}

// A larger window goes to the top strip (width) and the canvas (both).
TEST_F(MainWindow, ResizeGivesTheRoomToStripAndCanvas) {
  Open();
  const wxSize top = frame_->top_labels()->GetSize(), right = frame_->right_labels()->GetSize();
  const wxSize canvas = frame_->canvas()->GetSize();
  frame_->SetClientSize(1400, 1100);
  // On a busy machine the new size comes back from the X server some rounds
  // later.
  PumpUntil([&] { return frame_->canvas()->GetSize() == canvas + wxSize(200, 100); });
  EXPECT_EQ(frame_->top_labels()->GetSize(), top + wxSize(200, 0));
  EXPECT_EQ(frame_->canvas()->GetSize(), canvas + wxSize(200, 100));
  EXPECT_EQ(frame_->right_labels()->GetSize(), right);
  EXPECT_EQ(frame_->canvas()->GetPosition().y, frame_->top_labels()->GetSize().y);
}

// The monitor panel takes the strip's new width with the frame's, before
// any strip button is pressed: the band right of its old width is list.
TEST_F(MainWindow, TheMonitorPanelFollowsAResize) {
  Open();
  frame_->SetClientSize(1000, 900);
  frame_->top_labels()->ShowViewPage5();
  MyMonitorPanel* panel = frame_->monitor_panel();
  auto wanted = [this] { return frame_->top_labels()->GetClientSize().x - frame_->right_labels()->GetClientSize().x; };
  ASSERT_TRUE(PumpUntil([&] { return panel->IsShownOnScreen() && panel->GetSize().x == wanted(); }));
  const int before = panel->GetSize().x;
  frame_->SetClientSize(1500, 900);
  ASSERT_TRUE(PumpUntil([&] { return wanted() > before + 400; }));
  EXPECT_TRUE(PumpUntil([&] { return panel->GetSize().x == wanted(); }))
      << panel->GetSize().x << " of " << wanted();
  nelvo::gui_test::Redraw(panel);
  const wxImage shot = nelvo::gui_test::Screenshot(panel);
  EXPECT_TRUE(nelvo::gui_test::Near(shot, before + 200, 400, wxColour(220, 220, 220)));
}

// Where the screen's work area cannot hold the fixed size with the frame's
// borders, the frame opens at the work area: its status bar is on it, and
// the filter page's lowest buttons are reached by wheeling the right-hand
// panel down, then clicked as a user clicks them.
TEST_F(MainWindow, ASmallWorkAreaHoldsTheWholeFrame) {
  MyApp::InitDefaults();
  const wxRect work(0, 0, 1024, 768);
  frame_ = MyApp::ShowMainFrame(work);
  frame_->status_bar()->timer().Stop();
  ASSERT_TRUE(PumpUntil([this] { return frame_->IsShownOnScreen(); }));
  PumpUntil([&] { return work.Contains(frame_->GetScreenRect()); });
  EXPECT_TRUE(work.Contains(frame_->GetScreenRect())) << frame_->GetScreenRect().GetBottom();
  ASSERT_TRUE(frame_->status_bar()->IsShownOnScreen());
  EXPECT_TRUE(work.Contains(frame_->status_bar()->GetScreenRect()));

  qvo::test::Input sim;
  auto centre = [](wxWindow* w) {
    const wxRect r = w->GetScreenRect();
    return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
  };
  auto click = [&](wxWindow* w) { return sim.MouseMove(centre(w)) && sim.MouseClick(); };
  MyRightLabels* right = frame_->right_labels();
  ASSERT_TRUE(click(frame_->top_labels()->control(views::kIdFilter)));
  wxWindow* exclude = right->filter_page().control(views::kIdFilterExclude);
  wxWindow* off = right->filter_page().control(views::kIdFilterOff);
  ASSERT_TRUE(PumpUntil([&] { return off->IsShownOnScreen() && right->GetSize().x >= 110; }));
  // Seen whole: inside the panel, which lies inside the frame's client area.
  auto reachable = [&](wxWindow* w) {
    const wxRect panel = right->GetScreenRect().Intersect(frame_->client()->GetScreenRect());
    return w->IsShownOnScreen() && panel.Contains(w->GetScreenRect());
  };
  auto wheelTo = [&](wxWindow* w) {
    for (int notch = 0; notch < 30 && !reachable(w); ++notch) {
      const wxRect panel = right->GetScreenRect().Intersect(frame_->client()->GetScreenRect());
      if (!sim.MouseMove(panel.x + panel.width / 2, panel.y + panel.height / 2) || !WheelNotch(true)) return false;
    }
    // The toolkit places the moved buttons in its next frame: clicks go by
    // those places.
    return reachable(w) && qvo::test::Drawn(right);
  };
  struct Step {
    wxWindow* button;
    uint8_t mode;
  };
  for (const Step& step : {Step{exclude, views::kFilterExclude}, Step{off, views::kFilterOff}}) {
    ASSERT_TRUE(wheelTo(step.button)) << nelvo::gui_test::Describe(step.button) << " stays out of reach in "
                                      << right->GetScreenRect().Intersect(frame_->client()->GetScreenRect()).GetBottom();
    ASSERT_TRUE(click(step.button));
    EXPECT_TRUE(PumpUntil([&] { return nelvo::Config().MessageFilter().FilterMode == step.mode; }))
        << nelvo::gui_test::Describe(step.button);
    EXPECT_EQ(right->filter_page().state().mode, step.mode);
  }
  EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(frame_, "nelvo_small_work_area.png"));
  // The bar takes clicks too: one at its top brings the page's top back.
  const int scrolled = right->scrolled();
  ASSERT_GT(scrolled, 0);
  const wxRect bar = right->scroll_bar()->GetScreenRect();
  ASSERT_TRUE(sim.MouseMove(bar.x + bar.width / 2, bar.y + 3) && sim.MouseClick());
  EXPECT_TRUE(PumpUntil([&] { return right->scrolled() < scrolled; })) << right->scrolled();
  // Another page has its controls at their places, and the filter page
  // comes back at its top.
  ASSERT_TRUE(click(frame_->top_labels()->control(views::kIdPresets)));
  ASSERT_TRUE(PumpUntil([&] { return right->mode() == views::kPanelPresets; }));
  EXPECT_EQ(right->control(MyRightLabels::kIdHistory)->GetPosition(), wxPoint(10, 10));
  EXPECT_FALSE(right->scroll_bar()->IsShown());
  ASSERT_TRUE(click(frame_->top_labels()->control(views::kIdFilter)));
  ASSERT_TRUE(PumpUntil([&] { return right->mode() == views::kPanelFilter; }));
  EXPECT_EQ(right->scrolled(), 0);
  EXPECT_EQ(off->GetPosition(), wxPoint(10, 544));
  // A frame made large enough needs the bar no longer.
  ASSERT_TRUE(wheelTo(off));
  frame_->SetClientSize(1200, 1000);
  EXPECT_TRUE(PumpUntil([&] { return !right->scroll_bar()->IsShown() && right->GetSize().x == 110; }))
      << right->GetSize().x;
  EXPECT_EQ(off->GetPosition(), wxPoint(10, 544));

  // A screen that holds it keeps the fixed size, and the filter page its
  // places and width, without a scroll bar.
  frame_->Destroy();
  Pump();
  frame_ = MyApp::ShowMainFrame(wxRect(0, 0, 1600, 1200));
  frame_->status_bar()->timer().Stop();
  EXPECT_EQ(frame_->GetClientSize(), wxSize(1200, 1000));
  ASSERT_TRUE(PumpUntil([this] { return frame_->IsShownOnScreen(); }));
  right = frame_->right_labels();
  wxCommandEvent filter(wxEVT_BUTTON, views::kIdFilter);
  frame_->top_labels()->GetEventHandler()->ProcessEvent(filter);
  ASSERT_TRUE(PumpUntil([&] { return right->filter_page().control(views::kIdFilterOff)->IsShownOnScreen(); }));
  EXPECT_FALSE(right->scroll_bar()->IsShown());
  EXPECT_EQ(right->GetMinSize().x, 110);
  EXPECT_EQ(right->filter_page().control(views::kIdFilterOff)->GetPosition(), wxPoint(10, 544));
}

// Nothing reaches the canvas through the frame once it is gone: the status
// tick finds no canvas and leaves the bar as it was.
TEST_F(MainWindow, DestroyedCanvasIsUnreachable) {
  Open();
  frame_->canvas()->Destroy();
  EXPECT_EQ(frame_->canvas(), nullptr);
  const wxString clock = frame_->status_bar()->bus_clock_display()->GetLabel();
  Tick();
  EXPECT_EQ(frame_->status_bar()->bus_clock_display()->GetLabel(), clock);
}

// Exit closes the frame, and with it the canvas stops the worker threads.
TEST_F(MainWindow, ExitStopsTheThreads) {
  static bool stopped;
  struct Recording : FakeBackend {
    void Stop() override { stopped = true; }
  };
  stopped = false;
  nelvo::canvas::SetBackendFactory(
      []() -> std::unique_ptr<nelvo::canvas::Backend> { return std::make_unique<Recording>(); });
  Open();
  wxCommandEvent exit(wxEVT_MENU, kIdExit);
  frame_->ProcessWindowEvent(exit);
  frame_ = nullptr;  // destroyed by the close, once the events run
  EXPECT_TRUE(PumpUntil([] { return stopped; }));
}
