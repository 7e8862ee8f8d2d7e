/*
 * Runs wxWidgets inside a test process with no main loop of its own, so tests move the interface
 * on by pumping events themselves. EnsureWx has to come first, because pumping goes through
 * wxTheApp. Results are then read from the most recently made fake backend, from paint counts, or
 * from pixels copied out of a window.
 */
#include "tests/nelvo/gui/gui_fixture.h"

#include <cstdlib>
#include <thread>

#include "nelvo/gui/frame/control_style.h"
#include "tests/support/wx_assert_failure.h"
#include "tests/support/wx_drawn.h"

namespace nelvo::gui_test {

namespace {
// Not owned: it is valid only while the holder of MakeFake's result keeps the fake alive, and the
// next MakeFake replaces it.
FakeBackend* g_last = nullptr;
}  // namespace

FakeBackend* LastFake() { return g_last; }

std::unique_ptr<canvas::Backend> MakeFake() {
  auto fake = std::make_unique<FakeBackend>();
  g_last = fake.get();
  return fake;
}

void EnsureWx() {
  static bool started = false;
  if (started) return;
  // Set before the start is tried, so a failed start is not repeated; a failing ASSERT below
  // leaves only this function, not the calling test.
  started = true;
  static int argc = 1;
  static char name[] = "test_nelvo_gui";
  static char* argv[] = {name, nullptr};
  wxApp::SetInstance(new wxApp());
  qvo::test::FailTestsOnWxAssertions();
  ASSERT_TRUE(wxEntryStart(argc, argv));
  ASSERT_TRUE(wxTheApp->CallOnInit());
  // The windows at the sizes the program gives them.
  nelvo::gui::ApplyControlStyle();
}

void Pump(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    wxTheApp->ProcessPendingEvents();
    // Passing true makes a nested call return quietly instead of raising an assertion.
    wxTheApp->Yield(true);
  }
}

bool PumpUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
  return qvo::test::PumpEventsUntil(cond, limit);
}

int PaintsAtRest(const std::function<int()>& paints, std::chrono::milliseconds span) {
  using Clock = std::chrono::steady_clock;
  int last = paints();
  auto since = Clock::now();
  // Each new paint restarts the 250 ms quiet period. After 30 seconds counting begins even if
  // painting never settled.
  PumpUntil(
      [&] {
        if (paints() != last) {
          last = paints();
          since = Clock::now();
        }
        return Clock::now() - since > std::chrono::milliseconds(250);
      },
      std::chrono::seconds(30));
  const int before = paints();
  const auto end = Clock::now() + span;
  while (Clock::now() < end) {
    Pump(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // With 7 paints at rest and 9 after the span, the result is 2.
  return paints() - before;
}

void Redraw(wxWindow* window) { EXPECT_TRUE(qvo::test::Drawn(window)) << "the window was never drawn"; }

// Read from the window itself: after a first read, a screen context may keep
// showing an old picture.
wxImage Screenshot(wxWindow* window) {
  EXPECT_TRUE(qvo::test::Drawn(window)) << "the window was never drawn";
  wxClientDC client(window);
  const wxSize size = window->GetClientSize();
  wxBitmap shot(size);
  wxMemoryDC memory(shot);
  memory.Blit(0, 0, size.x, size.y, &client, 0, 0);
  // The bitmap must be released from the DC before it is converted.
  memory.SelectObject(wxNullBitmap);
  return shot.ConvertToImage();
}

bool SaveScreenshot(wxWindow* window, const char* file) {
  EXPECT_TRUE(qvo::test::Drawn(window)) << "the window was never drawn";
  // Copies from the screen, so the window's frame and anything covering it are included.
  wxScreenDC screen;
  wxRect rect = window->GetScreenRect();
  wxBitmap shot(rect.GetSize());
  wxMemoryDC memory(shot);
  memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
  memory.SelectObject(wxNullBitmap);
  return shot.SaveFile(file, wxBITMAP_TYPE_PNG);
}

// Each channel is compared separately and the limit is inclusive: with tolerance 5, red 205
// matches 200 but 206 does not. Points outside the image never match.
bool Near(const wxImage& shot, int x, int y, const wxColour& c, int tolerance) {
  if (x < 0 || y < 0 || x >= shot.GetWidth() || y >= shot.GetHeight()) return false;
  return std::abs(shot.GetRed(x, y) - c.Red()) <= tolerance && std::abs(shot.GetGreen(x, y) - c.Green()) <= tolerance &&
         std::abs(shot.GetBlue(x, y) - c.Blue()) <= tolerance;
}

}  // namespace nelvo::gui_test
