#pragma once
// wx start-up for the GUI suite and helpers to run the event loop until a
// condition holds (bounded, never a timed assertion).
#include <functional>
#include <string>

#include <wx/bitmap.h>
#include <wx/window.h>

#include "plomar/ui/window.h"
#include "tests/support/wait.h"
#include "tests/support/wx_drawn.h"

namespace plomar::ui::test {

// How long a wait for the program may take (tests/support/wait.h).
inline constexpr int kPatienceMs = static_cast<int>(qvo::test::kPatience.count());

// Runs the event loop for about `ms` milliseconds. A test that waits for
// something waits with PumpUntil.
void Pump(int ms = 50);
// Runs the event loop until cond() holds or about `max_ms` have passed.
bool PumpUntil(const std::function<bool()>& cond, int max_ms = kPatienceMs);
// Asks for a repaint of a shown window and waits until it is drawn.
using qvo::test::Drawn;
// Whether the window is open and shown as the user would see it. Checked as it
// stands, never after Raise(): on GTK that shows a hidden window.
bool ShownOnScreen(const ui::Window* window);
// What the window shows on the screen, as a bitmap.
wxBitmap Grab(wxWindow* w);
std::string ShotPath(const std::string& name);

}  // namespace plomar::ui::test
