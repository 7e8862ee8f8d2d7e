/*
 * Finds texts that are not shown whole and describes each finding as a line, so an empty result
 * means that nothing was found. CheckTree walks the wx windows below a top-level window, a Checker
 * measures the GTK widgets inside one control, and labels are then compared with the siblings made
 * after them. Texts that the program paints itself take another path: DrawnTextLog judges them as
 * they are drawn, through an observer. CutAfterRepaint joins the two by repainting the shown
 * windows, walking them and emptying the log. Controls that may be shortened come from one shared
 * list, which has to be filled before the walk begins.
 */
#include "text_fit.h"

#include "gui_env.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/anybutton.h>
#include <wx/statbox.h>
#include <wx/tooltip.h>
#include <wx/toplevel.h>

namespace plomar::ui::test {

namespace {

// A pixel box whose far edges are exclusive: x + w is the first column to the right of it.
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

std::string Describe(const std::string& name, const std::string& text, const std::string& what) {
  return name + " \"" + text + "\": " + what;
}

std::string Box(const Rect& r) {
  std::ostringstream s;
  s << r.w << "x" << r.h << " at " << r.x << "," << r.y;
  return s.str();
}

// A rectangle of `child`'s own coordinates in those of `root`.
Rect InRoot(GtkWidget* child, GtkWidget* root, Rect r) {
  int rx = r.x, ry = r.y;
  // The root's own points need no translation, so the starting values stand.
  if (child != root) gtk_widget_translate_coordinates(child, root, r.x, r.y, &rx, &ry);
  return {rx, ry, r.w, r.h};
}

// One list for the whole process, made on first use. CutsOnPurpose fills and empties it, and
// CutOnPurposeListed reads it.
std::vector<CutOnPurpose>& Listed() {
  static std::vector<CutOnPurpose> listed;
  return listed;
}

// Named as the walk names it ("title/name") or by the control's name alone.
bool CutOnPurposeListed(const std::string& name) {
  for (const CutOnPurpose& c : Listed()) {
    if (name == c.control) return true;
    // The character before the matched end must be a slash: "Status" matches "Main/Status" but not
    // "Main/BigStatus". The size test comes first, so the index of that slash cannot fall below
    // zero.
    if (name.size() > c.control.size() && name.compare(name.size() - c.control.size(), c.control.size(), c.control) == 0 &&
        name[name.size() - c.control.size() - 1] == '/')
      return true;
  }
  return false;
}

// Touching an edge still counts as inside: a box at x 0 with width 30 fits a width of 30, one at x
// 1 does not.
bool Inside(const Rect& r, int w, int h) { return r.x >= 0 && r.y >= 0 && r.x + r.w <= w && r.y + r.h <= h; }

// Measures one control and appends its complaints to the caller's vector. Run covers the control
// with its minimum height, Only covers the widgets under one part. The control's size is read once
// in the constructor, so a Checker is made after layout and used at once.
class Checker {
 public:
  Checker(std::vector<std::string>& out, const std::string& name, wxWindow* wx) : out_(out), name_(name), wx_(wx) {
    root_ = static_cast<GtkWidget*>(wx->GetHandle());
    GtkAllocation a;
    gtk_widget_get_allocation(root_, &a);
    root_w_ = a.width;
    root_h_ = a.height;
  }

  void Run() {
    if (root_ == nullptr) return;
    // Shorter than GTK's minimum: GTK draws it cut at the bottom.
    if (GTK_IS_BUTTON(root_) || GTK_IS_COMBO_BOX(root_) || GTK_IS_ENTRY(root_)) {
      // If GTK asks for 34 px and the control has 28, this is reported, and the walk below still
      // measures the texts.
      int minimum = 0;
      gtk_widget_get_preferred_height(root_, &minimum, nullptr);
      if (minimum > root_h_)
        out_.push_back(Describe(name_, Text(), "needs " + std::to_string(minimum) + " px height, has " +
                                                 std::to_string(root_h_)));
    }
    Walk(root_);
  }
  // Only the texts of one part of the control (a caption).
  void Only(GtkWidget* part) {
    if (root_ != nullptr) Walk(part);
  }

 private:
  // The value a control shows, which for a choice is its selected entry and not its label.
  // CheckCellView measures this string, because a GtkCellView offers no getter for its text.
  std::string Text() const {
    if (auto* c = dynamic_cast<wxChoice*>(wx_)) return c->GetStringSelection().utf8_string();
    if (auto* c = dynamic_cast<wxComboBox*>(wx_)) return c->GetValue().utf8_string();
    return wx_->GetLabel().utf8_string();
  }

  void Walk(GtkWidget* w) {
    // Both flags matter: a widget can be visible by its own flag while its parent keeps it
    // unmapped, as a notebook does with the pages behind the current one. Returning here skips the
    // whole subtree.
    if (!gtk_widget_get_visible(w) || !gtk_widget_get_child_visible(w)) return;
    if (GTK_IS_LABEL(w)) CheckLabel(w);
    else if (GTK_IS_CELL_VIEW(w)) CheckCellView(w);
    else if (GTK_IS_ENTRY(w)) CheckEntry(w);
    // Text views and tree views are GTK containers too, but the walk does not go into them.
    if (GTK_IS_CONTAINER(w) && !GTK_IS_TEXT_VIEW(w) && !GTK_IS_TREE_VIEW(w)) {
      std::vector<GtkWidget*> children;
      // gtk_container_forall also reaches internal children, which gtk_container_foreach leaves
      // out. The callback is a plain C function and cannot capture, so the vector travels through
      // the data pointer.
      gtk_container_forall(
          GTK_CONTAINER(w), [](GtkWidget* c, gpointer data) { static_cast<std::vector<GtkWidget*>*>(data)->push_back(c); },
          &children);
      for (GtkWidget* c : children) Walk(c);
    }
  }

  void CheckLabel(GtkWidget* w) {
    GtkLabel* label = GTK_LABEL(w);
    const std::string text = gtk_label_get_text(label);
    if (text.empty()) return;
    PangoLayout* layout = gtk_label_get_layout(label);
    // The number of lines the text asks for: "a\nb" gives 2, so a layout of 3 lines means that
    // Pango wrapped it.
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    // A multi-line label wraps by design: its lines must still all show.
    const bool multiline = gtk_label_get_line_wrap(label);
    if (!multiline && pango_layout_get_line_count(layout) > lines) {
      out_.push_back(Describe(name_, text, "wraps onto " + std::to_string(pango_layout_get_line_count(layout)) +
                                               " lines"));
      // One complaint is enough for a wrapped label; its boxes are not measured as well.
      return;
    }
    GtkAllocation a;
    gtk_widget_get_allocation(w, &a);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    int lx = 0, ly = 0;
    // For a label allocated at x 10 with a layout offset of 12 and a logical x of 0, the text
    // starts at column 2 of the label.
    gtk_label_get_layout_offsets(label, &lx, &ly);
    // Offsets are in the coordinates the allocation is given in.
    Rect text_box{lx + logical.x - a.x, ly + logical.y - a.y, logical.width, logical.height};
    // Letters count, not the line spacing below them.
    Rect ink_box{lx + ink.x - a.x, ly + ink.y - a.y, ink.width, ink.height};
    const bool ellipsized = pango_layout_is_ellipsized(layout);
    // Two cases are kept apart here. A string that already ends in an ellipsis is reported even
    // for a listed control, while a string that Pango shortens only on screen is still whole in
    // the text and may be excused by the list.
    if (EndsInEllipsis(text)) {
      out_.push_back(Describe(name_, text, "ends in an ellipsis"));
    } else if (ellipsized) {
      // Being listed is not enough: the tooltip must equal the full label. A label inside any
      // other kind of control, such as a button, has no wxStaticText to compare with and is
      // reported.
      auto* st = dynamic_cast<wxStaticText*>(wx_);
      const wxString tip = wx_->GetToolTipText();
      if (!CutOnPurposeListed(name_))
        out_.push_back(Describe(name_, text, "shown with an ellipsis"));
      else if (st == nullptr || tip != st->GetLabel())
        out_.push_back(Describe(name_, text, "cut on purpose, but without its whole text as tooltip"));
    }
    // Width comes from the logical box and height from the ink. A text box of 60x18 at 0,0 with
    // ink of 55x10 at 2,4 is checked as 60x10 at 0,4.
    const Rect horizontal{text_box.x, ink_box.y, text_box.w, ink_box.h};
    if (!Inside(horizontal, a.width, a.height))
      out_.push_back(Describe(name_, text, "text " + Box(horizontal) + " outside its label " + std::to_string(a.width) +
                                               "x" + std::to_string(a.height)));
    // A text can fit its label while the label itself sticks out of the control, so the same box
    // is tested again against the control's size.
    const Rect in_root = InRoot(w, root_, horizontal);
    if (!Inside(in_root, root_w_, root_h_))
      out_.push_back(Describe(name_, text, "text " + Box(in_root) + " outside its control " +
                                               std::to_string(root_w_) + "x" + std::to_string(root_h_)));
  }

  void CheckCellView(GtkWidget* w) {
    const std::string text = Text();
    if (text.empty()) return;
    if (EndsInEllipsis(text)) out_.push_back(Describe(name_, text, "ends in an ellipsis"));
    GtkAllocation a;
    gtk_widget_get_allocation(w, &a);
    int xpad = 0, ypad = 0;
    // GTK hands over the list but not the renderers in it, so only the list is freed. The padding
    // is taken from the first renderer.
    if (GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(w))) {
      gtk_cell_renderer_get_padding(GTK_CELL_RENDERER(cells->data), &xpad, &ypad);
      g_list_free(cells);
    }
    // This layout is newly made from the widget's font and belongs to the caller, hence the unref
    // below. Layouts fetched from a label or an entry belong to the widget and are not released.
    PangoLayout* layout = gtk_widget_create_pango_layout(w, text.c_str());
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    g_object_unref(layout);
    // The padding counts on both sides: a text 70 wide with xpad 3 needs 76 and is reported in 74.
    // The height runs from the layout's top down to the lowest ink, so empty space under the
    // letters is not required.
    if (logical.width + 2 * xpad > a.width || ink.y + ink.height > a.height)
      out_.push_back(Describe(name_, text, "needs " + std::to_string(logical.width + 2 * xpad) + "x" +
                                               std::to_string(ink.y + ink.height) + ", shown in " +
                                               std::to_string(a.width) + "x" + std::to_string(a.height)));
    const Rect in_root = InRoot(w, root_, {0, 0, a.width, a.height});
    if (!Inside(in_root, root_w_, root_h_))
      out_.push_back(Describe(name_, text, "text area " + Box(in_root) + " outside its control " +
                                               std::to_string(root_w_) + "x" + std::to_string(root_h_)));
  }

  // Checks the height for any field, but the width only for those that are in a combo or
  // read-only.
  void CheckEntry(GtkWidget* w) {
    GtkEntry* entry = GTK_ENTRY(w);
    const std::string text = gtk_entry_get_text(entry);
    GdkRectangle area;
    gtk_entry_get_text_area(entry, &area);
    PangoLayout* layout = gtk_entry_get_layout(entry);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    int font_height = logical.height;
    // An empty field has no letters to measure, so a sample with a capital and a descender gives
    // the height. It overwrites the logical box with the sample's size, which is why the width
    // test below requires a text.
    if (text.empty()) {
      PangoLayout* probe = gtk_widget_create_pango_layout(w, "0Ag");
      pango_layout_get_pixel_extents(probe, &ink, &logical);
      g_object_unref(probe);
      font_height = logical.height;
    }
    const std::string shown = text.empty() ? std::string("(empty)") : text;
    if (EndsInEllipsis(text)) out_.push_back(Describe(name_, text, "ends in an ellipsis"));
    // Two pixels of excess are tolerated: a font height of 18 passes in an area of 16, and 19 does
    // not.
    if (font_height > area.height + 2)
      out_.push_back(Describe(name_, shown, "text " + std::to_string(font_height) + " px high in an area of " +
                                                std::to_string(area.height)));
    // A combo's value and a read-only field's text show whole; a field the
    // user types into may scroll a long text.
    const bool in_combo = gtk_widget_get_parent(w) && GTK_IS_COMBO_BOX(gtk_widget_get_parent(w));
    const bool read_only = !gtk_editable_get_editable(GTK_EDITABLE(w));
    if ((in_combo || read_only) && !text.empty() && logical.width > area.width)
      out_.push_back(Describe(name_, text, "needs " + std::to_string(logical.width) + " px, shown in " +
                                               std::to_string(area.width)));
    GtkAllocation a;
    gtk_widget_get_allocation(w, &a);
    // Only the part that the letters can use has to lie inside the control. With an area 30 high
    // and a font height of 18, 18 is tested.
    const Rect in_root = InRoot(w, root_, {area.x, area.y, area.width, std::min(area.height, font_height)});
    if (!Inside(in_root, root_w_, root_h_))
      out_.push_back(Describe(name_, shown, "text area " + Box(in_root) + " outside its control " +
                                                std::to_string(root_w_) + "x" + std::to_string(root_h_)));
  }

  // A reference to the caller's vector, which has to outlive the Checker.
  std::vector<std::string>& out_;
  std::string name_;
  wxWindow* wx_;
  GtkWidget* root_ = nullptr;
  // The limits for boxes that InRoot has moved into the control's coordinates.
  int root_w_ = 0, root_h_ = 0;
};

// The letters of a shown label, in its parent's coordinates.
bool LabelInk(wxStaticText* st, wxRect& ink_rect) {
  auto* w = static_cast<GtkWidget*>(st->GetHandle());
  // Returns before ink_rect is written, so callers may read it only after a true result.
  if (w == nullptr || !GTK_IS_LABEL(w) || *gtk_label_get_text(GTK_LABEL(w)) == '\0') return false;
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(gtk_label_get_layout(GTK_LABEL(w)), &ink, &logical);
  GtkAllocation a;
  gtk_widget_get_allocation(w, &a);
  int lx = 0, ly = 0;
  gtk_label_get_layout_offsets(GTK_LABEL(w), &lx, &ly);
  const wxPoint at = st->GetPosition();
  // The label's position plus the ink's place within the label: position 40, layout offset 12, ink
  // x 1 and allocation x 10 give 43.
  ink_rect = wxRect(at.x + lx + ink.x - a.x, at.y + ly + ink.y - a.y, ink.width, ink.height);
  // A text of spaces has no ink, and so nothing that could be covered.
  return ink.width > 0 && ink.height > 0;
}

// A control made later is drawn over an earlier sibling: a label's letters
// under it are cut (a label or group box draws no ground of its own).
void CheckLettersCovered(wxWindow* parent, const std::string& title, std::vector<std::string>& out) {
  const wxWindowList& children = parent->GetChildren();
  for (auto i = children.begin(); i != children.end(); ++i) {
    auto* st = dynamic_cast<wxStaticText*>(*i);
    wxRect ink;
    if (st == nullptr || !st->IsShownOnScreen() || !LabelInk(st, ink)) continue;
    // Starts after the label, since only siblings later in the list are taken to lie on top of it.
    for (auto j = std::next(i); j != children.end(); ++j) {
      wxWindow* over = *j;
      if (over->IsTopLevel() || !over->IsShownOnScreen() || dynamic_cast<wxStaticText*>(over) ||
          dynamic_cast<wxStaticBox*>(over))
        continue;
      // Intersect changes its rectangle in place, so it works on a copy and the full ink box stays
      // available for the message and the next sibling.
      wxRect covered = ink;
      covered.Intersect(over->GetRect());
      // Rectangles that only touch share no pixels and pass.
      if (covered.width <= 0 || covered.height <= 0) continue;
      std::ostringstream s;
      s << "letters " << ink.width << "x" << ink.height << " at " << ink.x << "," << ink.y << " lie under "
        << over->GetName().utf8_string() << " " << over->GetRect().width << "x" << over->GetRect().height << " at "
        << over->GetRect().x << "," << over->GetRect().y;
      out.push_back(Describe(title + "/" + st->GetName().utf8_string(), st->GetLabel().utf8_string(), s.str()));
    }
  }
}

// Depth-first walk that stops at a window not on screen, together with everything below it. The
// name passed on is always title/name without the parents between, which is the form
// CutOnPurposeListed compares.
void CheckTree(wxWindow* w, const std::string& title, std::vector<std::string>& out) {
  if (!w->IsShownOnScreen()) return;
  const std::string name = title + "/" + w->GetName().utf8_string();
  const bool leaf = dynamic_cast<wxChoice*>(w) || dynamic_cast<wxComboBox*>(w) || dynamic_cast<wxTextCtrl*>(w) ||
                    dynamic_cast<wxStaticText*>(w) || dynamic_cast<wxAnyButton*>(w) || dynamic_cast<wxCheckBox*>(w);
  if (leaf || w->GetHandle() != nullptr) {
    // Containers (panels, notebooks, group boxes) check only their own
    // captions: their children come as wx windows of their own.
    if (leaf) {
      Checker(out, name, w).Run();
    } else if (GtkWidget* h = static_cast<GtkWidget*>(w->GetHandle()); GTK_IS_FRAME(h)) {
      // Only is used because Run would descend into the frame's children, which this walk visits
      // as wx windows anyway.
      if (GtkWidget* caption = gtk_frame_get_label_widget(GTK_FRAME(h))) Checker(out, name, w).Only(caption);
    } else if (GTK_IS_NOTEBOOK(h)) {
      GtkNotebook* book = GTK_NOTEBOOK(h);
      // The tab labels of all pages are checked, not just that of the current one, since the tabs
      // stand side by side.
      for (int i = 0; i < gtk_notebook_get_n_pages(book); ++i)
        if (GtkWidget* tab = gtk_notebook_get_tab_label(book, gtk_notebook_get_nth_page(book, i)))
          Checker(out, name, w).Only(tab);
    }
  }
  for (wxWindow* child : w->GetChildren()) {
    // A dialog can be a child of its parent window. It is skipped because CutTextsOfShownWindows
    // reaches it through the list of top-level windows and would otherwise report it twice.
    if (child->IsTopLevel()) continue;
    CheckTree(child, title, out);
  }
  // Compares the direct children of this window only; deeper levels were handled by the recursive
  // calls.
  CheckLettersCovered(w, title, out);
}

}  // namespace

bool EndsInEllipsis(const std::string& text) {
  static const std::string kEllipsis = "\xE2\x80\xA6";
  // The length is tested first, because the subtraction would wrap around for a shorter text and
  // compare would throw. The match is by bytes, so three full stops at the end do not count.
  return text.size() >= kEllipsis.size() &&
         text.compare(text.size() - kEllipsis.size(), kEllipsis.size(), kEllipsis) == 0;
}

// Keeps the exemptions for its own lifetime. The constructor replaces the shared list and the
// destructor empties it, so two of these must not overlap: the first to go would clear the other's
// entries.
CutsOnPurpose::CutsOnPurpose(std::vector<CutOnPurpose> listed) { Listed() = std::move(listed); }
CutsOnPurpose::~CutsOnPurpose() { Listed().clear(); }

// A null window gives an empty list, the same result as a window without cut texts.
std::vector<std::string> CutControlTexts(wxWindow* top) {
  std::vector<std::string> out;
  if (top == nullptr) return out;
  CheckTree(top, top->GetLabel().utf8_string(), out);
  return out;
}

// An empty result means the text is whole. Unlike CutControlTexts, a missing or hidden control
// gives a message, so a test cannot pass by measuring nothing.
std::string WholeTextCut(wxWindow* control) {
  if (control == nullptr) return "no control";
  // The bare name without a window title, which the list of exemptions matches directly.
  const std::string name = control->GetName().utf8_string();
  if (!control->IsShownOnScreen()) return name + ": not shown";
  std::vector<std::string> out;
  Checker(out, name, control).Run();
  auto* h = static_cast<GtkWidget*>(control->GetHandle());
  if (h != nullptr && GTK_IS_LABEL(h) && pango_layout_is_ellipsized(gtk_label_get_layout(GTK_LABEL(h))) &&
      !CutOnPurposeListed(name))
    out.push_back(name + " \"" + gtk_label_get_text(GTK_LABEL(h)) + "\": shown with an ellipsis");
  // Stricter than the walk over a window: here a field the user types into must also show its text
  // without scrolling.
  GtkWidget* entry = nullptr;
  if (h != nullptr && GTK_IS_COMBO_BOX(h) && gtk_combo_box_get_has_entry(GTK_COMBO_BOX(h)))
    entry = gtk_bin_get_child(GTK_BIN(h));
  else if (h != nullptr && GTK_IS_ENTRY(h) && gtk_editable_get_editable(GTK_EDITABLE(h)))
    entry = h;  // the walk above measures a read-only one
  if (entry != nullptr) {
    const std::string text = gtk_entry_get_text(GTK_ENTRY(entry));
    GdkRectangle area;
    gtk_entry_get_text_area(GTK_ENTRY(entry), &area);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(gtk_entry_get_layout(GTK_ENTRY(entry)), &ink, &logical);
    if (logical.width > area.width)
      out.push_back(name + " \"" + text + "\": needs " + std::to_string(logical.width) + " px, its field shows " +
                    std::to_string(area.width));
  }
  std::string joined;
  // The separator goes in front of a line once something is there, so none trails at the end.
  for (const auto& line : out) joined += (joined.empty() ? "" : "; ") + line;
  return joined;
}

std::vector<std::string> CutTextsOfShownWindows() {
  std::vector<std::string> out;
  for (wxWindow* top : wxTopLevelWindows) {
    if (!top->IsShownOnScreen()) continue;
    for (auto& line : CutControlTexts(top)) out.push_back(std::move(line));
  }
  return out;
}

// The observer holds a pointer to this object, so the log must stay where it was made until its
// destructor takes the observer away. Counting and keeping come before the filters, so they
// include empty and placeholder drawings too.
DrawnTextLog::DrawnTextLog() {
  SetDrawnTextObserver([this](const DrawnText& t) {
    ++count_;
    if (keep_all_) all_.push_back(t);
    // A picture of a pixel or two is a placeholder until its canvas has a size.
    if (t.text.empty() || t.area_width <= 2 || t.area_height <= 2) return;
    // A string shortened before it was drawn is cut, however well it fits.
    if (EndsInEllipsis(t.text)) {
      const std::string line = context_ + ": \"" + t.text + "\" ends in an ellipsis";
      // Repaints produce the same line again and it is stored once. The context is part of the
      // line, so the same cut under another context gets its own entry.
      if (std::find(cut_.begin(), cut_.end(), line) == cut_.end()) cut_.push_back(line);
      return;
    }
    const int right = t.area_x + t.area_width, bottom = t.area_y + t.area_height;
    // A string wholly outside the area is not drawn at all (scrolled away).
    if (t.x >= right || t.x + t.width <= t.area_x || t.y >= bottom || t.y + t.height <= t.area_y) return;
    // Partly inside: cut at the left, at the right (unless the area runs on
    // out of sight), or at the top or bottom beyond the line's spacing.
    const bool open = t.open_end && held_lists_.count(t.owner) == 0;
    // In an area from 0 to 100, a text at x 90 with width 20 ends at 110 and is cut, unless its
    // area is open-ended and its owner is not in held_lists_. Vertically, 2 px above and 3 px
    // below the area are let through.
    const bool cut = t.x < t.area_x || (t.x + t.width > right && !open) || t.y < t.area_y - 2 ||
                     t.y + t.height > bottom + 3;
    if (!cut) return;
    std::ostringstream s;
    s << context_ << ": \"" << t.text << "\" " << t.width << "x" << t.height << " at " << t.x << "," << t.y
      << " in " << t.area_width << "x" << t.area_height << " at " << t.area_x << "," << t.area_y;
    const std::string line = s.str();
    if (std::find(cut_.begin(), cut_.end(), line) == cut_.end()) cut_.push_back(line);
  });
}

DrawnTextLog::~DrawnTextLog() { SetDrawnTextObserver(nullptr); }

std::vector<std::string> DrawnTextLog::Cut() const { return cut_; }

// Looks for texts that leave their picture or overlap one another, among drawings collected
// beforehand.
std::vector<std::string> CrowdedTexts(const std::vector<DrawnText>& drawn, const std::string& context) {
  const auto key = [](const DrawnText& t) {
    return std::make_tuple(t.area_x, t.area_y, t.area_width, t.area_height, t.x, t.y, t.width, t.height, t.text);
  };
  std::vector<DrawnText> texts;
  // decltype does not evaluate its operand, so front() is never called and an empty vector is
  // fine.
  std::set<decltype(key(drawn.front()))> seen;
  // A text drawn again at the same place is taken once; otherwise two paints would be reported as
  // overlapping each other.
  for (const DrawnText& t : drawn)
    if (!t.text.empty() && seen.insert(key(t)).second) texts.push_back(t);
  const auto describe = [](const DrawnText& t) {
    std::ostringstream s;
    s << "\"" << t.text << "\" " << t.width << "x" << t.height << " at " << t.x << "," << t.y;
    return s.str();
  };
  std::vector<std::string> out;
  for (size_t i = 0; i < texts.size(); ++i) {
    const DrawnText& a = texts[i];
    // No tolerance here, unlike in DrawnTextLog: one pixel over an edge is reported.
    if (a.x < a.area_x || a.y < a.area_y || a.x + a.width > a.area_x + a.area_width ||
        a.y + a.height > a.area_y + a.area_height) {
      std::ostringstream s;
      s << context << ": " << describe(a) << " outside its picture " << a.area_width << "x" << a.area_height << " at "
        << a.area_x << "," << a.area_y;
      out.push_back(s.str());
    }
    // Starting at i + 1 compares a pair once and never a text with itself.
    for (size_t j = i + 1; j < texts.size(); ++j) {
      const DrawnText& b = texts[j];
      const bool same_area = a.area_x == b.area_x && a.area_y == b.area_y && a.area_width == b.area_width &&
                             a.area_height == b.area_height;
      // The comparisons are strict, so neighbours may touch: a text from 0 with width 10 and
      // another at x 10 do not overlap.
      if (same_area && a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height)
        out.push_back(context + ": " + describe(a) + " overlaps " + describe(b));
    }
  }
  return out;
}

// The repaint has to come first, because it makes the log see the windows in their present state.
// The result also holds what the log gathered since it was last cleared.
std::vector<std::string> CutAfterRepaint(DrawnTextLog& log) {
  // Each shown window drawn again, its texts measured as drawn.
  for (wxWindow* top : wxTopLevelWindows) {
    if (top->IsShownOnScreen()) {
      // A window that fails to draw is recorded as a test failure, but the remaining windows are
      // still drawn and measured.
      EXPECT_TRUE(Drawn(top)) << top->GetLabel();
    }
  }
  std::vector<std::string> cut = CutTextsOfShownWindows();
  for (auto& line : log.Cut()) cut.push_back(line);
  // Emptied after reading, so the next call does not report these lines again.
  log.Clear();
  return cut;
}

// Puts the lines one below another, indented, for a test's failure message; no lines give an empty
// string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += "  " + l + "\n";
  return out;
}

}  // namespace plomar::ui::test
