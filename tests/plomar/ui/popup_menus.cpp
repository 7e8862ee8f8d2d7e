/*
 * Asks GTK directly, through the wx handle or its list of toplevel windows, whether a combo box's
 * list is open and where a row of an open menu lies on the screen. The row search is told no
 * control: it answers for the first mapped pop-up window whose menu has that row mapped.
 */
#include "tests/plomar/ui/popup_menus.h"

#include <gtk/gtk.h>

namespace plomar::ui::test {

bool PopupShown(const wxWindow* popup) {
  auto* combo = static_cast<GtkWidget*>(popup->GetHandle());
  if (!GTK_IS_COMBO_BOX(combo)) return false;
  gboolean shown = FALSE;
  g_object_get(combo, "popup-shown", &shown, nullptr);
  return shown == TRUE;
}

std::optional<wxPoint> OpenPopupRow(int row) {
  std::optional<wxPoint> at;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w != nullptr && !at; w = w->next) {
    GtkWidget* top = GTK_WIDGET(w->data);
    if (!gtk_widget_get_mapped(top) || gtk_window_get_window_type(GTK_WINDOW(top)) != GTK_WINDOW_POPUP) continue;
    GtkWidget* menu = gtk_bin_get_child(GTK_BIN(top));
    if (menu == nullptr || !GTK_IS_MENU(menu)) continue;
    GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
    if (GList* item = g_list_nth(items, static_cast<guint>(row))) {
      GtkWidget* widget = GTK_WIDGET(item->data);
      GtkAllocation box;
      gtk_widget_get_allocation(widget, &box);
      int x = 0, y = 0, ox = 0, oy = 0;
      if (gtk_widget_get_mapped(widget) &&
          gtk_widget_translate_coordinates(widget, top, box.width / 2, box.height / 2, &x, &y)) {
        // x and y count from the pop-up window's corner, so its screen origin is added: origin
        // (200, 300) and middle (40, 12) give (240, 312).
        gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
        at = wxPoint(ox + x, oy + y);
      }
    }
    g_list_free(items);
  }
  g_list_free(windows);
  return at;
}

}  // namespace plomar::ui::test
