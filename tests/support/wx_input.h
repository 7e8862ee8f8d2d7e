#pragma once
// Real mouse and key input for window tests, as wxUIActionSimulator makes
// it, that returns only once the program has got it: the simulator hands the
// input to the X server, and on a busy machine the toolkit may read it long
// after the simulator returns. Each wait is bounded by kPatience.
#include <dlfcn.h>

#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <thread>

#include "tests/support/wait.h"

namespace qvo::test {

// The X input events the program has read so far, counted where the toolkit
// reads them from the X server (before any widget, the toolkit's own ones
// too). Xlib's headers would break the files that include this one: the few
// fields read here are declared as Xlib lays them out.
class InputSeen {
 public:
  static InputSeen& Get() {
    static InputSeen seen;
    return seen;
  }
  long moves = 0, presses = 0, releases = 0, keys = 0;

 private:
  // XGenericEventCookie's head; a core event's type is its first field.
  struct Cookie {
    int type;
    unsigned long serial;
    int send_event;
    void* display;
    int extension;
    int evtype;
  };
  enum { kKeyPress = 2, kButtonPress = 4, kButtonRelease = 5, kMotion = 6, kEnter = 7, kGenericEvent = 35 };

  InputSeen() {
    using AddFilter = void (*)(void*, int (*)(void*, void*, void*), void*);
    if (auto add = reinterpret_cast<AddFilter>(::dlsym(RTLD_DEFAULT, "gdk_window_add_filter")))
      add(nullptr, &InputSeen::Filter, this);
  }
  static int Filter(void* xevent, void*, void* data) {
    auto& seen = *static_cast<InputSeen*>(data);
    const auto* event = static_cast<const Cookie*>(xevent);
    int type = event->type;
    if (type == kGenericEvent) {
      // Only the input extension's events (XI2 numbers them as the core).
      if (event->extension != seen.InputOpcode(event->display)) return 0;
      type = event->evtype;
    }
    switch (type) {
      case kMotion:
      case kEnter:
        ++seen.moves;
        break;
      case kButtonPress:
        ++seen.presses;
        break;
      case kButtonRelease:
        ++seen.releases;
        break;
      case kKeyPress:
        ++seen.keys;
        break;
      default:
        break;
    }
    return 0;  // the toolkit goes on with the event
  }
  int InputOpcode(void* display) {
    if (opcode_ == 0) {
      using Query = int (*)(void*, const char*, int*, int*, int*);
      int event = 0, error = 0;
      auto query = reinterpret_cast<Query>(::dlsym(RTLD_DEFAULT, "XQueryExtension"));
      if (query == nullptr || !query(display, "XInputExtension", &opcode_, &event, &error)) opcode_ = -1;
    }
    return opcode_;
  }
  int opcode_ = 0;
};

// Counts the events of one type the program's windows have been handed, while
// it lives. A test loop that sees the count grow runs after the handlers have
// returned: for input whose answer may be "nothing", such as a right click
// where no menu belongs, this tells when to look.
class EventsHandled : public wxEventFilter {
 public:
  explicit EventsHandled(wxEventType type) : type_(type) { wxEvtHandler::AddFilter(this); }
  ~EventsHandled() override { wxEvtHandler::RemoveFilter(this); }
  EventsHandled(const EventsHandled&) = delete;
  EventsHandled& operator=(const EventsHandled&) = delete;
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == type_) ++count_;
    return Event_Skip;
  }
  long count() const { return count_; }

 private:
  wxEventType type_;
  long count_ = 0;
};

// Runs the toolkit's events until cond() holds; false once the limit has
// passed.
inline bool PumpEventsUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Presses and releases X button 5 (down) or 4 (up) as a wheel notch does,
// where the pointer is; true once the program has handled the wheel.
inline bool WheelNotch(bool down) {
  using Display = void* (*)();
  using Fake = int (*)(void*, unsigned, int, unsigned long);
  using Flush = int (*)(void*);
  auto display = reinterpret_cast<Display>(::dlsym(RTLD_DEFAULT, "gdk_x11_get_default_xdisplay"));
  void* xtst = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_GLOBAL);
  auto fake = reinterpret_cast<Fake>(xtst != nullptr ? ::dlsym(xtst, "XTestFakeButtonEvent") : nullptr);
  auto flush = reinterpret_cast<Flush>(::dlsym(RTLD_DEFAULT, "XFlush"));
  if (display == nullptr || fake == nullptr || flush == nullptr) return false;
  EventsHandled wheels(wxEVT_MOUSEWHEEL);
  void* d = display();
  fake(d, down ? 5 : 4, 1, 0);
  fake(d, down ? 5 : 4, 0, 0);
  flush(d);
  return PumpEventsUntil([&] { return wheels.count() > 0; });
}

// wxUIActionSimulator's calls, each waiting until the program has read the
// input from the X server and handled it. A move waits only where a window of
// the program lies under the point and the pointer is not there yet.
class Input {
 public:
  Input() { InputSeen::Get(); }

  bool MouseMove(const wxPoint& p) {
    const bool ours = wxFindWindowAtPoint(p) != nullptr && wxGetMousePosition() != p;
    const long before = InputSeen::Get().moves;
    sim_.MouseMove(p);
    return !ours || Seen([&] { return InputSeen::Get().moves > before; });
  }
  bool MouseMove(long x, long y) { return MouseMove(wxPoint(static_cast<int>(x), static_cast<int>(y))); }
  // A move of a drag, over (or captured by) a window of the program that
  // follows the mouse: waits until that window has handled the move, not only
  // until the toolkit has read it. On a busy machine GTK can hand a release on
  // before a move it still holds, and the drag would end a step short. Not for
  // plain buttons: GTK gives them no moves.
  bool MouseDragTo(const wxPoint& p) {
    const bool moves = wxGetMousePosition() != p;
    EventsHandled handled(wxEVT_MOTION);
    if (!MouseMove(p)) return false;
    return !moves || Seen([&] { return handled.count() > 0; });
  }
  bool MouseDown(int button = wxMOUSE_BTN_LEFT) {
    const long before = InputSeen::Get().presses;
    sim_.MouseDown(button);
    return Seen([&] { return InputSeen::Get().presses > before; });
  }
  bool MouseUp(int button = wxMOUSE_BTN_LEFT) {
    const long before = InputSeen::Get().releases;
    sim_.MouseUp(button);
    return Seen([&] { return InputSeen::Get().releases > before; });
  }
  bool MouseClick(int button = wxMOUSE_BTN_LEFT) { return MouseDown(button) && MouseUp(button); }
  // Both clicks go out at once: waiting for the first to be handled can take
  // longer than the toolkit's double-click time on a busy machine, and then
  // the program sees two single clicks.
  bool MouseDblClick(int button = wxMOUSE_BTN_LEFT) {
    const long presses = InputSeen::Get().presses;
    const long releases = InputSeen::Get().releases;
    sim_.MouseDblClick(button);
    return Seen([&] { return InputSeen::Get().presses >= presses + 2 && InputSeen::Get().releases >= releases + 2; });
  }
  // Waits for the presses of the key and its modifiers: the key's handlers,
  // and its character's, run in the same turn.
  bool Char(int key, int modifiers = wxMOD_NONE) {
    const long before = InputSeen::Get().keys;
    long presses = 1;
    for (int m : {wxMOD_SHIFT, wxMOD_CONTROL, wxMOD_ALT})
      if ((modifiers & m) != 0) ++presses;
    sim_.Char(key, modifiers);
    return Seen([&] { return InputSeen::Get().keys >= before + presses; });
  }
  // A modifier held over the mouse input that follows: the X server keeps the
  // order, and the mouse calls wait.
  bool KeyDown(int key, int modifiers = wxMOD_NONE) { return sim_.KeyDown(key, modifiers); }
  bool KeyUp(int key, int modifiers = wxMOD_NONE) { return sim_.KeyUp(key, modifiers); }
  // Picks an item of the focused combo box or choice; the caller waits for
  // the choice.
  bool Select(const wxString& text) { return sim_.Select(text); }
  bool Text(const char* text) {
    for (; *text != '\0'; ++text) {
      const unsigned char c = static_cast<unsigned char>(*text);
      if (!Char(c, std::isupper(c) ? wxMOD_SHIFT : wxMOD_NONE)) return false;
    }
    return true;
  }

 private:
  static bool Seen(const std::function<bool()>& cond) {
    const bool seen = PumpEventsUntil(cond);
    // The toolkit dispatches what it has read before the caller looks.
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
    return seen;
  }

  wxUIActionSimulator sim_;
};

}  // namespace qvo::test
