#include "nelvo/gui/views/scroll_bar_setter.h"

#include <gtk/gtk.h>

#include <map>

namespace nelvo::gui {

namespace {

struct Values {
  int position = 0, thumb = 0, range = 0, page = 0;
  friend bool operator==(const Values&, const Values&) = default;
};

Values Read(const wxScrollBar* bar) {
  return {bar->GetThumbPosition(), bar->GetThumbSize(), bar->GetRange(), bar->GetPageSize()};
}

struct Applied {
  Values asked, shown;
};

// The toolkit places a bar's thumb when it next lays the bar out, and draws
// the bar on the strength of the request the change made. A paint that comes
// before that layout (a window's Update() paints at once) spends the request
// and draws the old thumb; the layout then moves the thumb inside the bar's
// unchanged rectangle and nothing draws it. So every layout that moves the
// thumb asks for the bar to be drawn again.
struct LaidOutThumb {
  int start = -1, end = -1;
};

void RedrawMovedThumb(GtkWidget* widget, GdkRectangle*, gpointer data) {
  auto* last = static_cast<LaidOutThumb*>(data);
  int start = 0, end = 0;
  gtk_range_get_slider_range(GTK_RANGE(widget), &start, &end);
  if (start == last->start && end == last->end) return;
  *last = {start, end};
  gtk_widget_queue_draw(widget);
}

void DrawThumbWhereLaidOut(wxScrollBar* bar) {
  static constexpr const char* kKey = "qvo-laid-out-thumb";
  auto* widget = static_cast<GtkWidget*>(bar->GetHandle());
  if (widget == nullptr || !GTK_IS_RANGE(widget) || g_object_get_data(G_OBJECT(widget), kKey) != nullptr) return;
  auto* last = new LaidOutThumb;
  g_object_set_data_full(G_OBJECT(widget), kKey, last, [](gpointer p) { delete static_cast<LaidOutThumb*>(p); });
  g_signal_connect_after(widget, "size-allocate", G_CALLBACK(RedrawMovedThumb), last);
}

}  // namespace

bool SetScrollBarIfChanged(wxScrollBar* bar, int position, int thumb, int range, int page, bool refresh) {
  // GUI thread only. A bar made later at the address of a destroyed one
  // shows what its entry says only when it holds exactly those values.
  static std::map<const wxScrollBar*, Applied> applied;
  const Values wanted{position, thumb, range, page};
  const Values now = Read(bar);
  if (now == wanted) return false;
  auto it = applied.find(bar);
  if (it != applied.end() && it->second.asked == wanted && it->second.shown == now) return false;
  DrawThumbWhereLaidOut(bar);
  bar->SetScrollbar(position, thumb, range, page, refresh);
  applied[bar] = {wanted, Read(bar)};
  return true;
}

}  // namespace nelvo::gui
