/*
 * Watches and drives GTK beneath wxWidgets, starting from the native widget behind a wx object.
 * The two counters hook GObject signals whose callbacks add to an int inside the counter itself,
 * and FramesUntilRest reads one of them while it pumps events. Other helpers play the window
 * manager through window properties and X messages, run the main loop under a time limit, or
 * answer modal windows. The menu lookups turn widget positions into screen rectangles.
 */
#include "tests/nelvo/gui/toolkit_frames.h"

#include <dlfcn.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstring>
#include <string>

#include "tests/nelvo/gui/gui_fixture.h"

namespace nelvo::gui_test {

// A widget has no frame clock until it is realized; the count then stays at 0. The callback holds
// the address of count_, so the object must not move while connected.
ToolkitFrames::ToolkitFrames(wxWindow* top) {
  auto* widget = static_cast<GtkWidget*>(top->GetHandle());
  GdkFrameClock* clock = widget != nullptr ? gtk_widget_get_frame_clock(widget) : nullptr;
  if (clock == nullptr) return;
  clock_ = g_object_ref(clock);
  handler_ = g_signal_connect(clock, "after-paint",
                              G_CALLBACK(+[](GdkFrameClock*, gpointer count) { ++*static_cast<int*>(count); }),
                              &count_);
}

// The reference taken on the clock keeps it valid here even if the window has gone first.
ToolkitFrames::~ToolkitFrames() {
  if (clock_ == nullptr) return;
  g_signal_handler_disconnect(clock_, handler_);
  g_object_unref(clock_);
}

PropertySets::PropertySets(wxWindow* control, const char* property) {
  auto* widget = static_cast<GtkWidget*>(control->GetHandle());
  if (widget == nullptr) return;
  object_ = g_object_ref(widget);
  // The detail after "::" limits the handler to this one property. GLib parses the name during the
  // connect call, so the local string may go afterwards.
  const std::string signal = std::string("notify::") + property;
  handler_ = g_signal_connect(widget, signal.c_str(),
                              G_CALLBACK(+[](GObject*, GParamSpec*, gpointer count) { ++*static_cast<int*>(count); }),
                              &count_);
}

PropertySets::~PropertySets() {
  if (object_ == nullptr) return;
  if (handler_ != 0) g_signal_handler_disconnect(object_, handler_);
  g_object_unref(object_);
}

int FramesUntilRest(const ToolkitFrames& frames) {
  using Clock = std::chrono::steady_clock;
  const int start = frames.count();
  int last = start;
  auto since = Clock::now();
  PumpUntil(
      [&] {
        // Each new frame restarts the quarter second: with frames at 0, 100 and 200 ms the wait
        // ends soon after 450 ms.
        if (frames.count() != last) {
          last = frames.count();
          since = Clock::now();
        }
        return Clock::now() - since > std::chrono::milliseconds(250);
      },
      std::chrono::seconds(30));
  return frames.count() - start;
}

bool UnmaximiseAsAWindowManagerDoes(wxTopLevelWindow* frame) {
  auto* widget = static_cast<GtkWidget*>(frame->GetHandle());
  GdkWindow* window = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
  if (window == nullptr) return false;
  // The state the window manager keeps on the window, with no state in it;
  // the toolkit reads it back when it changes.
  gdk_property_change(window, gdk_atom_intern_static_string("_NET_WM_STATE"), gdk_atom_intern_static_string("ATOM"), 32,
                      GDK_PROP_MODE_REPLACE, nullptr, 0);
  // GDK learns of the change from an X event, so the loop has to run before IsMaximized can turn
  // false.
  return PumpUntil([frame] { return !frame->IsMaximized(); });
}

bool PressCloseButton(wxTopLevelWindow* window) {
  auto* widget = static_cast<GtkWidget*>(window->GetHandle());
  GdkWindow* gdk = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
  if (gdk == nullptr || !window->IsShownOnScreen()) return false;
  // Xlib's ClientMessage as it lays it out; Xlib's headers would clash
  // with the toolkit's names.
  struct ClientMessage {
    int type;
    unsigned long serial;
    int send_event;
    void* display;
    unsigned long window;
    unsigned long message_type;
    int format;
    long l[5];
  };
  using XidOf = unsigned long (*)(GdkWindow*);
  using DisplayOf = void* (*)(GdkDisplay*);
  using Intern = unsigned long (*)(void*, const char*, int);
  using Send = int (*)(void*, unsigned long, int, long, void*);
  using Flush = int (*)(void*);
  // Looked up among the libraries already loaded in the process; a missing symbol gives null and
  // ends the call before anything is sent.
  auto xid = reinterpret_cast<XidOf>(::dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
  auto display_of = reinterpret_cast<DisplayOf>(::dlsym(RTLD_DEFAULT, "gdk_x11_display_get_xdisplay"));
  auto intern = reinterpret_cast<Intern>(::dlsym(RTLD_DEFAULT, "XInternAtom"));
  auto send = reinterpret_cast<Send>(::dlsym(RTLD_DEFAULT, "XSendEvent"));
  auto flush = reinterpret_cast<Flush>(::dlsym(RTLD_DEFAULT, "XFlush"));
  if (xid == nullptr || display_of == nullptr || intern == nullptr || send == nullptr || flush == nullptr) return false;
  void* display = display_of(gdk_window_get_display(gdk));
  ClientMessage message{};
  message.type = 33;  // ClientMessage
  message.display = display;
  message.window = xid(gdk);
  message.message_type = intern(display, "WM_PROTOCOLS", 0);
  message.format = 32;
  // Format 32 data travels in longs, even where a long has 64 bits. The first one names the
  // protocol, which makes this a close request.
  message.l[0] = static_cast<long>(intern(display, "WM_DELETE_WINDOW", 0));
  message.l[1] = 0;  // CurrentTime
  // XEvent is 24 longs; the rest stays zero.
  long event[24] = {};
  static_assert(sizeof(message) <= sizeof(event));
  // XSendEvent takes a pointer to a whole XEvent, so the shorter message is copied into a buffer
  // of full size.
  std::memcpy(event, &message, sizeof(message));
  // With an empty event mask the server delivers to the client that created the window, here the
  // program itself.
  if (send(display, message.window, 0, 0, event) == 0) return false;
  // Xlib buffers requests, so the message may not leave without this. True means sent, not closed:
  // the caller still has to run the loop.
  flush(display);
  return true;
}

bool RunUntilTheProgramEnds() {
  wxTimer limit;
  limit.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxTheApp->ExitMainLoop(); });
  limit.StartOnce(static_cast<int>(qvo::test::kPatience.count()));
  wxTheApp->OnRun();
  // A one-shot timer that has fired is no longer running, so one still running means the loop
  // ended by itself. This must be read before Stop, which would make it false in either case.
  const bool ended = limit.IsRunning();
  limit.Stop();
  return ended;
}

int AnswerModalWindows() {
  int found = 0;
  GList* windows = gtk_window_list_toplevels();
  for (GList* at = windows; at != nullptr; at = at->next) {
    auto* window = GTK_WINDOW(at->data);
    if (!gtk_widget_get_mapped(GTK_WIDGET(window)) || !gtk_window_get_modal(window)) continue;
    ++found;
    // Only a GtkDialog has a response to give; another modal window is counted but stays open.
    if (GTK_IS_DIALOG(window)) gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_OK);
  }
  g_list_free(windows);
  return found;
}

namespace {

// The allocation is relative to the widget's GDK window, which for a widget without its own is the
// parent's. With that window at (100, 50) and an allocation at (8, 0), the result starts at (108,
// 50).
wxRect OnScreen(GtkWidget* widget) {
  GdkWindow* window = widget != nullptr && gtk_widget_get_mapped(widget) ? gtk_widget_get_window(widget) : nullptr;
  if (window == nullptr) return {};
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  int x = 0, y = 0;
  gdk_window_get_origin(window, &x, &y);
  return {x + a.x, y + a.y, a.width, a.height};
}

}  // namespace

wxRect MenuTitleOnScreen(wxMenuBar* menu_bar, int index) {
  auto* bar = static_cast<GtkWidget*>(menu_bar->GetHandle());
  if (bar == nullptr || !GTK_IS_MENU_SHELL(bar)) return {};
  GList* items = gtk_container_get_children(GTK_CONTAINER(bar));
  // An index past the end gives null, which OnScreen turns into an empty rectangle. Freeing the
  // list drops only its links; the item still belongs to the bar.
  auto* item = static_cast<GtkWidget*>(g_list_nth_data(items, static_cast<guint>(index)));
  g_list_free(items);
  return OnScreen(item);
}

wxRect MenuItemOnScreen(wxMenuItem* item) { return OnScreen(item->GetMenuItem()); }

}  // namespace nelvo::gui_test
