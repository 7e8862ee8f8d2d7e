#include "tests/nelvo/gui/toolkit_frames.h"

#include <gtk/gtk.h>

#include <chrono>
#include <string>

#include "tests/nelvo/gui/gui_fixture.h"

namespace nelvo::gui_test {

ToolkitFrames::ToolkitFrames(wxWindow* top) {
  auto* widget = static_cast<GtkWidget*>(top->GetHandle());
  GdkFrameClock* clock = widget != nullptr ? gtk_widget_get_frame_clock(widget) : nullptr;
  if (clock == nullptr) return;
  clock_ = g_object_ref(clock);
  handler_ = g_signal_connect(clock, "after-paint",
                              G_CALLBACK(+[](GdkFrameClock*, gpointer count) { ++*static_cast<int*>(count); }),
                              &count_);
}

ToolkitFrames::~ToolkitFrames() {
  if (clock_ == nullptr) return;
  g_signal_handler_disconnect(clock_, handler_);
  g_object_unref(clock_);
}

PropertySets::PropertySets(wxWindow* control, const char* property) {
  auto* widget = static_cast<GtkWidget*>(control->GetHandle());
  if (widget == nullptr) return;
  object_ = g_object_ref(widget);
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
  return PumpUntil([frame] { return !frame->IsMaximized(); });
}

}  // namespace nelvo::gui_test
