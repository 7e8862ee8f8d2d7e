/*
 * Brings up wx for the whole test program and lets tests turn its event loop by hand. An
 * environment registered during static initialisation starts the toolkit before the first test and
 * winds it down after the last. In between, the pump helpers run pending events on the test's own
 * thread, and the rest look at what is on the screen.
 */
#include "gui_env.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <chrono>
#include <string>
#include <thread>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/image.h>

#include "plomar/ui/app.h"
#include "tests/support/wx_assert_failure.h"
#include "tests/support/wx_drawn.h"

namespace plomar::ui::test {

namespace {
class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// A toolkit complaint is a fault of the window on screen: the running test
// fails with the line GTK printed. GTK logs through the structured writer,
// which no per-domain handler sees.
GLogWriterOutput FailOnToolkitComplaint(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
  std::string domain, message;
  for (gsize i = 0; i < count; ++i) {
    const std::string key = fields[i].key;
    if (key != "GLIB_DOMAIN" && key != "MESSAGE") continue;
    const auto* text = static_cast<const char*>(fields[i].value);
    // A negative length marks a zero-terminated string; otherwise the text need not be terminated
    // and exactly that many bytes are taken.
    std::string value = fields[i].length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(fields[i].length));
    (key == "MESSAGE" ? message : domain) = value;
  }
  // Outside a running test, as in SetUp and TearDown, there is nothing to fail, so the message is
  // only logged.
  if (domain == "Gtk" && (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) != 0 &&
      ::testing::UnitTest::GetInstance()->current_test_info() != nullptr)
    ADD_FAILURE() << domain << ((level & G_LOG_LEVEL_CRITICAL) != 0 ? "-CRITICAL: " : "-WARNING: ") << message;
  return g_log_writer_default(level, fields, count, data);
}

class WxEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The instance must be in place before wxEntryStart, which would otherwise create an
    // application object itself.
    wxApp::SetInstance(new TestApp);
    qvo::test::FailTestsOnWxAssertions();
    // Static, because wx goes on using the arguments after SetUp has returned.
    static int argc = 1;
    static char name[] = "test_plomar_ui";
    static char* argv[] = {name, nullptr};
    ASSERT_TRUE(wxEntryStart(argc, argv));
    ASSERT_TRUE(wxTheApp->CallOnInit());
    wxInitAllImageHandlers();
    // The application's main loop is never entered, so a loop is made the active one here.
    loop_ = new wxGUIEventLoop;
    activator_ = new wxEventLoopActivator(loop_);
    InstallToolkitServices();
    g_log_set_writer_func(&FailOnToolkitComplaint, nullptr, nullptr);
  }
  void TearDown() override {
    RemoveToolkitServices();
    // Lets events still queued run while the loop is active; the activator then goes before the
    // loop it refers to.
    Pump(20);
    delete activator_;
    delete loop_;
    // wx and GTK keep their state until the process ends.
  }

 private:
  wxGUIEventLoop* loop_ = nullptr;
  wxEventLoopActivator* activator_ = nullptr;
};

[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new WxEnvironment);
}  // namespace

void Pump(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    // With true, a call made while another yield is running returns quietly instead of asserting.
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (std::chrono::steady_clock::now() < end);
}

bool PumpUntil(const std::function<bool()>& cond, int max_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
  while (!cond()) {
    // The clock is read only after cond() has failed, so a condition met in the last round still
    // counts.
    if (std::chrono::steady_clock::now() > end) return false;
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

bool ShownOnScreen(const ui::Window* window) {
  return window != nullptr && window->Frame() != nullptr && window->Frame()->IsShownOnScreen();
}

wxBitmap Grab(wxWindow* w) {
  EXPECT_TRUE(qvo::test::Drawn(w)) << "the window was never drawn";
  wxSize s = w->GetSize();
  wxBitmap bmp(s.GetWidth(), s.GetHeight(), 24);
  wxMemoryDC mem(bmp);
  wxScreenDC screen;
  wxPoint origin = w->GetScreenPosition();
  mem.Blit(0, 0, s.GetWidth(), s.GetHeight(), &screen, origin.x, origin.y);
  // The bitmap has to leave the memory DC before others can use it.
  mem.SelectObject(wxNullBitmap);
  return bmp;
}

std::string ShotPath(const std::string& name) {
#ifdef QVO_UI_SHOT_DIR
  return std::string(QVO_UI_SHOT_DIR) + "/" + name;
#else
  return name;
#endif
}

}  // namespace plomar::ui::test
