#include "plomar/ui/style.h"

#include <gtk/gtk.h>

#include <wx/font.h>
#include <wx/settings.h>

namespace plomar::ui {

const std::string& ControlStyleSheet() {
  // GTK's default theme pads a button to 34 px; the windows give pop-ups
  // 20-22 px on rows 21-25 px apart. Text of 13 px plus a 1 px border each
  // side fits all of them.
  static const std::string css = R"css(
button { min-height: 0; min-width: 0; padding: 0 4px; }
button image { min-height: 0; min-width: 0; }
combobox button, combobox box button { min-height: 0; padding: 0 2px 0 4px; }
combobox arrow { min-height: 0; min-width: 12px; }
combobox entry, entry { min-height: 0; padding: 0 3px; }
combobox box button.combo { padding: 0 2px; }
spinbutton, spinbutton entry, spinbutton button { min-height: 0; padding: 0 3px; }
checkbutton, radiobutton { min-height: 0; padding: 0; }
check, radio { min-height: 12px; min-width: 12px; margin: 0 2px 0 0; }
notebook tab { min-height: 0; padding: 2px 8px; }
notebook tab button { padding: 0; }
scale { min-height: 0; padding: 2px 0; }
progressbar trough, progressbar progress { min-height: 4px; }
)css";
  return css;
}

void LoadControlStyle() {
  static bool loaded = false;
  if (loaded) return;
  GdkScreen* screen = gdk_screen_get_default();
  if (screen == nullptr) return;  // no display: nothing to style
  loaded = true;
  const std::string font = std::string(kControlFontFace) + " " + std::to_string(kControlFontPoints);
  // wx takes its default GUI font from this setting, so the lists and
  // pictures measure with the font the controls show.
  if (GtkSettings* settings = gtk_settings_get_default())
    g_object_set(settings, "gtk-font-name", font.c_str(), nullptr);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, ControlStyleSheet().c_str(), -1, nullptr);
  gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

}  // namespace plomar::ui
