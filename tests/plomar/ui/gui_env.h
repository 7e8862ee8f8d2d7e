#pragma once
// wx start-up for the GUI suite and helpers to run the event loop until a
// condition holds (bounded, never a timed assertion).
#include <functional>
#include <string>

#include <wx/bitmap.h>
#include <wx/window.h>

namespace plomar::ui::test {

// Runs the event loop for about `ms` milliseconds.
void Pump(int ms = 50);
// Runs the event loop until cond() holds or about `max_ms` have passed.
bool PumpUntil(const std::function<bool()>& cond, int max_ms = 3000);
// What the window shows on the screen, as a bitmap.
wxBitmap Grab(wxWindow* w);
std::string ShotPath(const std::string& name);

}  // namespace plomar::ui::test
