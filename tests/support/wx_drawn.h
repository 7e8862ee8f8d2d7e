#pragma once
// Waiting for a window's picture instead of a pause: the toolkit draws a
// top-level window in frames, each a turn of the window's frame clock, and a
// frame that began after a change has drawn it by the time the test looks.
// GTK's headers are not for the tests: the few calls are looked up as
// wx_input.h looks up its own.
#include <dlfcn.h>

#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <cstdint>

#include "tests/support/wx_input.h"

namespace qvo::test {

// The frames the window's top-level window has drawn so far, or -1 where it
// has no frame clock (not realized yet).
inline int64_t FramesDrawn(wxWindow* window) {
  using Widget = void* (*)(void*);
  using Counter = int64_t (*)(void*);
  static const auto clock_of = reinterpret_cast<Widget>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_frame_clock"));
  static const auto counter = reinterpret_cast<Counter>(::dlsym(RTLD_DEFAULT, "gdk_frame_clock_get_frame_counter"));
  wxWindow* top = window == nullptr ? nullptr : wxGetTopLevelParent(window);
  if (top == nullptr || clock_of == nullptr || counter == nullptr) return -1;
  void* clock = clock_of(top->GetHandle());
  return clock == nullptr ? -1 : counter(clock);
}

// Asks for the window to be drawn again and runs the toolkit's events until
// a frame has drawn it, the window shown on the screen. False once kPatience
// has passed without the window on screen.
inline bool Drawn(wxWindow* window) {
  if (window == nullptr) return false;
  if (!PumpEventsUntil([&] { return window->IsShownOnScreen() && FramesDrawn(window) >= 0; })) return false;
  const int64_t before = FramesDrawn(window);
  window->Refresh();
  // GTK can hold a window's frame clock still while it waits for the X
  // server to confirm a size (on a busy machine, seen for more than 20
  // seconds after a resize); then no frame comes, and the window is drawn at
  // once instead. The check that follows judges the picture either way.
  if (PumpEventsUntil([&] { return FramesDrawn(window) > before; }, std::chrono::seconds(5))) return true;
  window->Update();
  return true;
}

}  // namespace qvo::test
