#include "nelvo/gui/frame/control_style.h"

#include <gtk/gtk.h>
#include <wx/stattext.h>
#include <wx/window.h>

#include <algorithm>
#include <string>

namespace nelvo::gui {

namespace {

// The toolkit's theme pads its controls for a larger font: a 20 px high
// button would clip a one-line label, a 50 px combo box would show no text.
// Borders stay; padding and minimum sizes shrink to what the font needs.
constexpr const char* kCompactCss = R"css(
button { min-height: 0; min-width: 0; padding: 1px 2px; }
button.text-button { padding-left: 2px; padding-right: 2px; }
entry { min-height: 0; min-width: 0; padding: 0 1px; }
combobox button, combobox button.combo { min-height: 0; min-width: 0; padding: 0 1px; }
combobox arrow { min-width: 10px; min-height: 10px; }
combobox entry { padding: 0 1px; }
combobox.narrow-arrow entry { padding: 0; }
combobox.narrow-arrow button.combo { padding: 0; }
combobox.narrow-arrow arrow { min-width: 4px; }
spinbutton { min-height: 0; }
spinbutton entry { min-width: 0; }
spinbutton button { min-width: 0; min-height: 0; padding: 0; border-width: 0; }
checkbutton, radiobutton { min-height: 0; padding: 0; }
checkbutton check, radiobutton radio { min-width: 10px; min-height: 10px; margin: 0; }
checkbutton.text-button check, radiobutton.text-button radio { margin-right: 2px; }
notebook > header > tabs > tab { min-height: 0; min-width: 0; padding: 1px 4px; }
notebook > header > tabs > tab button.flat { min-height: 0; min-width: 0; padding: 0; }
scale { min-height: 0; min-width: 0; padding: 2px; }
scale trough { min-height: 4px; min-width: 4px; }
scale slider { min-width: 12px; min-height: 12px; margin: -4px; }
progressbar { -GtkProgressBar-min-horizontal-bar-width: 0; -GtkProgressBar-min-horizontal-bar-height: 0; }
progressbar trough, progressbar progress { min-height: 0; min-width: 0; }
)css";

}  // namespace

void ApplyControlStyle() {
  static bool applied = false;
  if (applied) return;
  GdkScreen* screen = gdk_screen_get_default();
  if (screen == nullptr) return;
  applied = true;
  // The toolkit's default font follows this setting (and the program's
  // cached one is dropped with its change).
  const std::string font = std::string(kControlFontFamily) + " " + std::to_string(kControlFontPoints);
  g_object_set(gtk_settings_get_default(), "gtk-font-name", font.c_str(), nullptr);
  // The theme's transitions redraw the whole window frame by frame for a
  // second after every change of many controls (opening a trace enables
  // dozens); the controls are shown in their new state at once instead.
  g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, kCompactCss, -1, nullptr);
  gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

void NarrowArrow(wxWindow* combo) {
  auto* widget = static_cast<GtkWidget*>(combo->GetHandle());
  if (widget == nullptr || !GTK_IS_COMBO_BOX(widget)) return;
  gtk_style_context_add_class(gtk_widget_get_style_context(widget), "narrow-arrow");
}

void GrowToToolkitMinimum(wxWindow* control) {
  auto* widget = static_cast<GtkWidget*>(control->GetHandle());
  if (widget == nullptr || !GTK_IS_WIDGET(widget)) return;
  int minimum = 0, natural = 0;
  gtk_widget_get_preferred_width(widget, &minimum, &natural);
  const wxSize size = control->GetSize();
  if (size.x >= minimum) return;
  const wxSize grown(minimum, size.y);
  control->SetMinSize(grown);
  control->SetSize(grown);
}

void FitLabel(wxStaticText* label, int width) {
  const wxString text = label->GetLabel();
  if (width <= 0 || text.Contains("\n")) {
    label->SetSize(label->GetBestSize());
    return;
  }
  wxFont font = label->GetFont();
  auto measure = [&] {
    wxSize extent;
    label->GetTextExtent(text, &extent.x, &extent.y, nullptr, nullptr, &font);
    return extent;
  };
  wxSize extent = measure();
  while (extent.x > width && font.GetPointSize() > 6) {
    font.SetPointSize(font.GetPointSize() - 1);
    extent = measure();
  }
  if (font != label->GetFont()) label->SetFont(font);
  label->SetSize(wxSize(extent.x + 1, std::max(extent.y, label->GetSize().y)));
}

}  // namespace nelvo::gui
