/*
 * Opens real dialogs from a test and answers them from inside their own event loop. Each override
 * first calls the scripted base, then adds a 10 ms GLib timer and opens the real dialog. The
 * timer's callback finds the mapped dialog among GTK's toplevels, reads it and sends a response,
 * which lets the real call return. The callback writes through a pointer to a local of the
 * override, so the timer must not outlive that call.
 */
#include "shown_box.h"

#include <gtk/gtk.h>

#include <wx/toplevel.h>

namespace plomar::ui::test {

namespace {

struct Watch {
  ShownBox* box;
  bool done = false;
};

GtkWidget* LowestButton(GtkWidget* dialog) {
  GtkWidget* lowest = nullptr;
  int bottom = -1;
  for (int response : {GTK_RESPONSE_OK, GTK_RESPONSE_CANCEL, GTK_RESPONSE_YES, GTK_RESPONSE_NO}) {
    GtkWidget* b = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
    if (b == nullptr) continue;
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(b, dialog, 0, 0, &x, &y);
    // Bottom edges are compared in dialog coordinates, growing downwards: a button at y 100 with
    // height 30 ends at 130 and beats one ending at 125. On a tie the earlier response in the list
    // stays.
    if (y + gtk_widget_get_allocated_height(b) > bottom) {
      bottom = y + gtk_widget_get_allocated_height(b);
      lowest = b;
    }
  }
  return lowest;
}

// Polls for the mapped box; measures it, then answers it.
gboolean Poll(gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  GList* tops = gtk_window_list_toplevels();
  GtkWidget* dialog = nullptr;
  for (GList* l = tops; l != nullptr; l = l->next) {
    auto* w = static_cast<GtkWidget*>(l->data);
    // GTK reports a height of 1 for a widget not yet laid out; such a box is left for a later
    // tick.
    if (GTK_IS_MESSAGE_DIALOG(w) && gtk_widget_get_mapped(w) && gtk_widget_get_allocated_height(w) > 1) dialog = w;
  }
  g_list_free(tops);
  if (dialog == nullptr) return G_SOURCE_CONTINUE;
  ShownBox& box = *watch->box;
  box.mapped = true;
  GdkWindow* gdk = gtk_widget_get_window(dialog);
  gdk_window_get_origin(gdk, &box.x, &box.y);
  box.width = gtk_widget_get_allocated_width(dialog);
  box.height = gtk_widget_get_allocated_height(dialog);
  if (GtkWidget* button = LowestButton(dialog)) {
    int bx = 0, by = 0;
    gtk_widget_translate_coordinates(button, dialog, 0, 0, &bx, &by);
    box.button_bottom = box.y + by + gtk_widget_get_allocated_height(button);
  }
  GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(dialog));
  for (wxWindow* top : wxTopLevelWindows)
    if (parent != nullptr && top->GetHandle() == GTK_WIDGET(parent)) box.owner = top;
  const bool ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK) != nullptr;
  const bool yes = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES) != nullptr;
  // The response comes after all measuring because it ends the dialog. A box with Yes and No but
  // no OK is answered with Yes.
  gtk_dialog_response(GTK_DIALOG(dialog), ok ? GTK_RESPONSE_OK : yes ? GTK_RESPONSE_YES : GTK_RESPONSE_CANCEL);
  watch->done = true;
  return G_SOURCE_REMOVE;
}

struct FolderWatch {
  std::string title;
  bool done = false;
};

gboolean PollFolder(gpointer data) {
  auto* watch = static_cast<FolderWatch*>(data);
  GList* tops = gtk_window_list_toplevels();
  GtkWidget* dialog = nullptr;
  for (GList* l = tops; l != nullptr; l = l->next) {
    auto* w = static_cast<GtkWidget*>(l->data);
    if (GTK_IS_FILE_CHOOSER_DIALOG(w) && gtk_widget_get_mapped(w)) dialog = w;
  }
  g_list_free(tops);
  if (dialog == nullptr) return G_SOURCE_CONTINUE;
  const gchar* title = gtk_window_get_title(GTK_WINDOW(dialog));
  // Copied before the response, as the string belongs to the dialog; a null title would be invalid
  // for std::string.
  watch->title = title != nullptr ? title : "";
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  watch->done = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

std::string ShownBoxes::SelectFolder(const std::string& title, const std::string& initial_folder) {
  ScriptedDialogs::SelectFolder(title, initial_folder);
  FolderWatch watch;
  const guint source = g_timeout_add(10, &PollFolder, &watch);
  const std::string chosen = real_.SelectFolder(title, initial_folder);
  // A callback that returned G_SOURCE_REMOVE has already ended its source, and GLib complains
  // about removing an unknown id.
  if (!watch.done) g_source_remove(source);
  folder_titles_.push_back(watch.title);
  return chosen;
}

MsgResult ShownBoxes::MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                                 MsgIcon icon) {
  ScriptedDialogs::MessageBox(text, caption, buttons, icon);
  ShownBox box;
  box.text = text;
  Watch watch{&box};
  const guint source = g_timeout_add(10, &Poll, &watch);
  const MsgResult answer = real_.MessageBox(text, caption, buttons, icon);
  if (!watch.done) g_source_remove(source);
  boxes_.push_back(box);
  return answer;
}

}  // namespace plomar::ui::test
