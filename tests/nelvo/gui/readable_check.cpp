/*
 * Measures a shown wxWidgets window through the GTK widgets behind it and reports as text lines
 * whatever would be cut or covered. Walk gathers the visible descendants, which UnreadableControls
 * then tests one by one for size and text and pair by pair for overlap, while LaidOut uses the
 * same walk to tell whether GTK's allocations have caught up with the sizes wx holds. The
 * measurements mean something only once LaidOut has returned true. CutGridCells stands apart and
 * takes its numbers from wxGrid alone. ToolkitComplaints listens to GLib's log for as long as it
 * exists.
 */
#include "tests/nelvo/gui/readable_check.h"

#include <gtk/gtk.h>
#include <wx/grid.h>
#include <wx/notebook.h>

#include <algorithm>

namespace nelvo::gui_test {

namespace {

// The position in this array ties a domain to its handler id in handlers_, so the constructor and
// the destructor must both go through it in the same order.
constexpr const char* kDomains[] = {"Gtk", "Gdk", "GLib-GObject", "GLib"};

// GLib calls this with the pointer given at registration, here the ToolkitComplaints object. The
// domain may be null for a message logged without one, hence the empty string in its place.
void Collect(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
  auto* self = static_cast<ToolkitComplaints*>(data);
  self->Add(std::string(domain != nullptr ? domain : "") +
            ((level & G_LOG_LEVEL_CRITICAL) != 0 ? "-CRITICAL: " : "-WARNING: ") + message);
  // Handing the message on keeps it in the usual log output as well as in the collected lines.
  g_log_default_handler(domain, level, message, nullptr);
}

// Depth first, a parent ahead of its children and siblings in wx's child order. Skipping a hidden
// child skips its whole subtree, and so does a dialog or other top-level child.
void Walk(wxWindow* parent, std::vector<wxWindow*>& out) {
  for (wxWindow* child : parent->GetChildren()) {
    if (child->IsTopLevel() || !child->IsShownOnScreen()) continue;
    out.push_back(child);
    Walk(child, out);
  }
}

// The toolkit's own controls only; windows the program paints itself have
// no minimum of the toolkit's.
bool Native(wxWindow* w) {
  return dynamic_cast<wxControl*>(w) != nullptr && w->GetHandle() != nullptr && GTK_IS_WIDGET(w->GetHandle());
}

void CheckEntry(wxWindow* w, GtkEntry* entry, std::vector<std::string>& out) {
  // Before it is realized an entry has no window of its own to take a text area from, so it is
  // passed over without a line.
  if (!gtk_widget_get_realized(GTK_WIDGET(entry))) return;
  PangoLayout* layout = gtk_entry_get_layout(entry);
  PangoRectangle ink, logical;
  // The logical rectangle counts, not the ink: it includes the font's full line height, so the
  // result does not depend on which letters happen to be in the text. A text exactly as large as
  // the area passes.
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  GdkRectangle area;
  gtk_entry_get_text_area(entry, &area);
  if (logical.width > area.width || logical.height > area.height) {
    out.push_back(Describe(w) + ": text \"" + gtk_entry_get_text(entry) + "\" " + std::to_string(logical.width) +
                  "x" + std::to_string(logical.height) + " in a text area of " + std::to_string(area.width) + "x" +
                  std::to_string(area.height));
  }
}

void CheckNative(wxWindow* w, std::vector<std::string>& out) {
  auto* widget = static_cast<GtkWidget*>(w->GetHandle());
  const wxSize size = w->GetSize();
  // The height a wrapping label needs at the width it has: a label that
  // wraps where one line was meant needs more.
  GtkRequisition minimum, natural;
  gtk_widget_get_preferred_width(widget, &minimum.width, &natural.width);
  // The width asked about is at least the minimum. A label 60 wide with a minimum of 80 is
  // measured for height at 80, and the 60 is then reported by the comparison below.
  if (gtk_widget_get_request_mode(widget) == GTK_SIZE_REQUEST_HEIGHT_FOR_WIDTH)
    gtk_widget_get_preferred_height_for_width(widget, std::max(size.x, minimum.width), &minimum.height,
                                              &natural.height);
  else
    gtk_widget_get_preferred_height(widget, &minimum.height, &natural.height);
  // A button without a label shows only its colour: nothing to clip.
  const bool blank = dynamic_cast<wxButton*>(w) != nullptr && w->GetLabel().Strip(wxString::both).empty();
  if (!blank && (size.x < minimum.width || size.y < minimum.height)) {
    out.push_back(Describe(w) + ": below the toolkit's minimum " + std::to_string(minimum.width) + "x" +
                  std::to_string(minimum.height));
  }
  // A shortened text is a cut text, however it was shortened.
  wxString shown = w->GetLabel();
  if (auto* combo = dynamic_cast<wxComboBox*>(w)) shown = combo->GetValue();
  if (auto* text = dynamic_cast<wxTextCtrl*>(w)) shown = text->GetValue();
  if (auto* choice = dynamic_cast<wxChoice*>(w)) shown = choice->GetStringSelection();
  // Two ways of shortening are told apart: a text that itself ends in the character, and a label
  // whose full text Pango shortens while drawing. The second is tested only if the first did not
  // apply, so a control gets at most one of these lines.
  if (shown.EndsWith(wxString::FromUTF8("\xE2\x80\xA6")))
    out.push_back(Describe(w) + ": ends in an ellipsis");
  else if (GTK_IS_LABEL(widget) && pango_layout_is_ellipsized(gtk_label_get_layout(GTK_LABEL(widget))))
    out.push_back(Describe(w) + ": shown with an ellipsis");
  if (GTK_IS_ENTRY(widget)) {
    CheckEntry(w, GTK_ENTRY(widget), out);
  } else if (GTK_IS_COMBO_BOX(widget) && gtk_combo_box_get_has_entry(GTK_COMBO_BOX(widget))) {
    // An editable combo box keeps its text in a child entry. The child is measured, but the line
    // names the wx control that owns it.
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
    if (child != nullptr && GTK_IS_ENTRY(child)) CheckEntry(w, GTK_ENTRY(child), out);
  }
}

// A grid paints its own labels: each in its label font within its cell.
void CheckGrid(wxGrid* grid, std::vector<std::string>& out) {
  const wxFont font = grid->GetLabelFont();
  auto fits = [&](const wxString& text, int room, const char* what) {
    if (text.empty() || room <= 0) return;
    wxArrayString lines = wxSplit(text, '\n');
    for (const wxString& line : lines) {
      int w = 0, h = 0;
      grid->GetTextExtent(line, &w, &h, nullptr, nullptr, &font);
      if (w + 2 > room)
        out.push_back(Describe(grid) + ": " + what + " \"" + line.utf8_string() + "\" " + std::to_string(w) +
                      " wide in " + std::to_string(room));
    }
  };
  if (grid->GetRowLabelSize() > 0)
    for (int r = 0; r < grid->GetNumberRows(); ++r) fits(grid->GetRowLabelValue(r), grid->GetRowLabelSize(), "row label");
  if (grid->GetColLabelSize() > 0)
    for (int c = 0; c < grid->GetNumberCols(); ++c) fits(grid->GetColLabelValue(c), grid->GetColSize(c), "column label");
}

}  // namespace

std::vector<std::string> CutGridCells(wxGrid* grid) {
  std::vector<std::string> out;
  // The cell area as far as the grid shows it and its parent shows the grid.
  wxWindow* cells = grid->GetGridWindow();
  int shown = cells->GetClientSize().x;
  // Converts the parent's right edge into the cell window's coordinates. With a parent 500 wide,
  // the grid at 10 and the cells at 80 inside the grid, at most 410 pixels count as shown.
  if (wxWindow* parent = grid->GetParent())
    shown = std::min(shown, parent->GetClientSize().x - grid->GetPosition().x - cells->GetPosition().x);
  for (int r = 0; r < grid->GetNumberRows(); ++r) {
    for (int c = 0; c < grid->GetNumberCols(); ++c) {
      const wxString text = grid->GetCellValue(r, c);
      if (text.empty()) continue;
      // A text may run on over the empty cells to its right.
      const wxRect cell = grid->CellToRect(r, c);
      int room = cell.width;
      // Stops at the first filled cell. A cell 60 wide followed by empty columns of 50 and 40 and
      // then a filled one has 150 of room.
      for (int n = c + 1; grid->GetCellOverflow(r, c) && n < grid->GetNumberCols() && grid->GetCellValue(r, n).empty();
           ++n)
        room += grid->GetColSize(n);
      // A cell that starts past the visible edge gets a negative room here, so its text is
      // reported however short it is.
      room = std::min(room, shown - cell.x);
      const wxFont font = grid->GetCellFont(r, c);
      int widest = 0, high = 0;
      for (const wxString& line : wxSplit(text, '\n')) {
        int w = 0, h = 0;
        grid->GetTextExtent(line, &w, &h, nullptr, nullptr, &font);
        widest = std::max(widest, w);
        high += h;
      }
      // The renderer leaves a pixel free each side.
      if (high + 2 > cell.height)
        out.push_back(Describe(grid) + wxString::Format(": cell (%d, %d) \"", r, c).utf8_string() + text.utf8_string() +
                      "\" " + std::to_string(high) + " high in " + std::to_string(cell.height));
      if (widest + 2 > room)
        out.push_back(Describe(grid) + wxString::Format(": cell (%d, %d) \"", r, c).utf8_string() + text.utf8_string() +
                      "\" " + std::to_string(widest) + " wide in " + std::to_string(room));
    }
  }
  return out;
}

ToolkitComplaints::ToolkitComplaints() {
  for (const char* domain : kDomains) {
    // The handlers keep this object's address, so it has to stay where it is until the destructor
    // has removed them.
    handlers_.push_back(g_log_set_handler(
        domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING), &Collect, this));
  }
}

ToolkitComplaints::~ToolkitComplaints() {
  for (size_t i = 0; i < handlers_.size(); ++i) g_log_remove_handler(kDomains[i], handlers_[i]);
}

std::string Describe(wxWindow* w) {
  // The rectangle is relative to the parent window, not to the screen.
  const wxRect r = w->GetRect();
  wxString label = w->GetLabel();
  if (auto* combo = dynamic_cast<wxComboBox*>(w)) label = combo->GetValue();
  if (auto* text = dynamic_cast<wxTextCtrl*>(w)) label = text->GetValue();
  return (w->GetClassInfo()->GetClassName() + wxString::Format(" %d \"", w->GetId()) + label +
          wxString::Format("\" at (%d, %d) %dx%d", r.x, r.y, r.width, r.height))
      .utf8_string();
}

bool LaidOut(wxWindow* root, std::string* pending) {
  // Gives each failing test one way out: it fills in `pending` if the caller passed one and yields
  // false. When everything is laid out, `pending` is left as it was.
  auto waiting = [&](wxWindow* w, const char* what) {
    if (pending != nullptr) *pending = Describe(w) + " " + what;
    return false;
  };
  wxWindow* top = wxGetTopLevelParent(root);
  if (top == nullptr || !top->IsShown()) return waiting(root, "in a hidden window");
  auto* window = static_cast<GtkWidget*>(top->GetHandle());
  if (window == nullptr || !gtk_widget_get_mapped(window)) return waiting(top, "not mapped");
  // Runs a queued resize now instead of at GTK's next layout pass, so the allocations read below
  // are as fresh as they can be.
  gtk_container_check_resize(GTK_CONTAINER(window));
  std::vector<wxWindow*> shown;
  Walk(root, shown);
  for (wxWindow* w : shown) {
    if (!Native(w)) continue;
    auto* widget = static_cast<GtkWidget*>(w->GetHandle());
    if (!gtk_widget_get_mapped(widget)) return waiting(w, "not mapped");
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    // wx records a new size at once and GTK allocates it later. A control set to 120x30 that still
    // holds 90x30 is waiting.
    if (a.width != w->GetSize().x || a.height != w->GetSize().y)
      return waiting(w, ("allocated " + std::to_string(a.width) + "x" + std::to_string(a.height)).c_str());
  }
  return true;
}

std::vector<std::string> UnreadableControls(wxWindow* root, const std::vector<Stacked>& stacked) {
  std::vector<std::string> out;
  std::vector<wxWindow*> shown;
  Walk(root, shown);
  for (wxWindow* w : shown) {
    if (Native(w)) CheckNative(w, out);
    if (auto* grid = dynamic_cast<wxGrid*>(w)) CheckGrid(grid, out);
  }
  // Siblings: the later one is drawn over the earlier.
  for (size_t a = 0; a < shown.size(); ++a) {
    for (size_t b = a + 1; b < shown.size(); ++b) {
      wxWindow* first = shown[a];
      wxWindow* second = shown[b];
      // GetRect is relative to the parent, so only the rectangles of siblings can be compared.
      if (first->GetParent() != second->GetParent()) continue;
      const wxRect overlap = first->GetRect().Intersect(second->GetRect());
      // Controls that merely touch do not overlap: one at x 10 with width 80 and the next at x 90
      // share no pixel column.
      if (overlap.width <= 0 || overlap.height <= 0) continue;
      // The pair is accepted in either order, because the walk's order need not match `under` and
      // `over`.
      const bool onPurpose = std::any_of(stacked.begin(), stacked.end(), [&](const Stacked& s) {
        return (s.under == first->GetId() && s.over == second->GetId()) ||
               (s.under == second->GetId() && s.over == first->GetId());
      });
      // A group box frames the controls that lie inside it.
      const bool framed = (dynamic_cast<wxStaticBox*>(first) != nullptr && first->GetRect().Contains(second->GetRect())) ||
                          (dynamic_cast<wxStaticBox*>(second) != nullptr && second->GetRect().Contains(first->GetRect()));
      // Framing needs full containment, so a control that sticks out of its group box is still
      // reported.
      if (!onPurpose && !framed) out.push_back(Describe(first) + " overlaps " + Describe(second));
    }
  }
  return out;
}

}  // namespace nelvo::gui_test
