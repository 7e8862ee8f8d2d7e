#include "plomar/ui/controls.h"

#include <algorithm>

#include <gtk/gtk.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcbuffer.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolbar.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>

#include "plomar/ui/keys.h"
#include "plomar/ui/graphics.h"
#include "plomar/ui/wx_text.h"

namespace plomar::ui {

namespace {
std::string U(const wxString& s) { return s.utf8_string(); }

// Width of one line of text as `w` lays it out with `attrs` (may be null).
int LineWidth(GtkWidget* w, PangoAttrList* attrs, const std::string& text) {
  PangoLayout* layout = gtk_widget_create_pango_layout(w, text.c_str());
  if (attrs != nullptr) pango_layout_set_attributes(layout, attrs);
  int width = 0;
  pango_layout_get_pixel_size(layout, &width, nullptr);
  g_object_unref(layout);
  return width;
}

// A combo's field is as narrow as its layout rectangle less the arrow: a
// value wider than the field is shown in the condensed cut of the font and,
// where that is still too wide, half a point smaller at a time (down to
// 6 points), so the chosen value reads whole instead of scrolled.
void FitEntryFont(GtkWidget* entry) {
  GdkRectangle area;
  gtk_entry_get_text_area(GTK_ENTRY(entry), &area);
  if (area.width <= 1) return;  // not laid out yet
  const std::string text = gtk_entry_get_text(GTK_ENTRY(entry));
  const PangoFontDescription* font = pango_context_get_font_description(gtk_widget_get_pango_context(entry));
  const int size = font != nullptr ? pango_font_description_get_size(font) : 0;
  const bool absolute = font != nullptr && pango_font_description_get_size_is_absolute(font);
  const int smallest = absolute ? 8 * PANGO_SCALE : 6 * PANGO_SCALE;
  const auto attributes = [&](int step) {
    PangoAttrList* attrs = pango_attr_list_new();
    if (step < 0) return attrs;
    pango_attr_list_insert(attrs, pango_attr_stretch_new(PANGO_STRETCH_CONDENSED));
    if (step > 0) {
      const int points = std::max(smallest, size - step * PANGO_SCALE / 2);
      pango_attr_list_insert(attrs, absolute ? pango_attr_size_new_absolute(points) : pango_attr_size_new(points));
    }
    return attrs;
  };
  int step = -1;
  while (!text.empty()) {
    PangoAttrList* attrs = attributes(step);
    const int width = LineWidth(entry, attrs, text);
    pango_attr_list_unref(attrs);
    if (width <= area.width || size <= 0 || size - step * PANGO_SCALE / 2 <= smallest) break;
    ++step;
  }
  // Set only on a change: new attributes lay the field out again.
  constexpr const char* kKey = "plomar-fit-step";
  if (GPOINTER_TO_INT(g_object_get_data(G_OBJECT(entry), kKey)) == step + 2) return;
  g_object_set_data(G_OBJECT(entry), kKey, GINT_TO_POINTER(step + 2));
  PangoAttrList* attrs = attributes(step);
  gtk_entry_set_attributes(GTK_ENTRY(entry), attrs);
  pango_attr_list_unref(attrs);
}
}  // namespace

// ---- BevelButton
BevelButton::BevelButton(Window& owner, std::string name, const std::string& caption)
    : Control(owner, std::move(name)) {
  button_ = new wxButton(ParentWidget(), wxID_ANY, WxText(caption));
  Attach(button_);
  button_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Fire(Action); });
}
std::string BevelButton::Caption() const { return U(button_->GetLabel()); }
void BevelButton::SetCaption(const std::string& caption) { button_->SetLabel(WxText(caption)); }
bool BevelButton::SetIcon(const std::string& image_path) {
  wxImage image;
  if (!LoadImageFile(image, image_path)) return false;
  button_->SetBitmap(wxBitmap(image));
  return true;
}
void BevelButton::SetBold(bool bold) {
  wxFont f = button_->GetFont();
  f.SetWeight(bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
  button_->SetFont(f);
}
void BevelButton::SetAcceptFocus(bool accept) { button_->SetCanFocus(accept); }
void BevelButton::Push() { Fire(Action); }

// ---- CheckBox
CheckBox::CheckBox(Window& owner, std::string name, const std::string& caption) : Control(owner, std::move(name)) {
  box_ = new wxCheckBox(ParentWidget(), wxID_ANY, WxText(caption));
  Attach(box_);
  box_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Fire(Action); });
}
bool CheckBox::Value() const { return box_->GetValue(); }
void CheckBox::SetValue(bool value) {
  if (box_->GetValue() == value) return;
  box_->SetValue(value);  // raises no wx event
  if (!Building()) Fire(Action);
}

// ---- PopupMenu
struct PopupRepick {
  static void Shown(GObject* combo, GParamSpec*, gpointer self);
  static void Activated(GtkMenuItem*, gpointer self);
};
PopupMenu::PopupMenu(Window& owner, std::string name) : Control(owner, std::move(name)) {
  choice_ = new wxChoice(ParentWidget(), wxID_ANY);
  Attach(choice_);
  choice_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { Fire(Change); });
  // GTK's pop-up reports a pick only when the row changes: a user picking
  // the chosen row again is heard from the pop-up's menu items, and runs
  // Change as any pick does.
  if (GtkWidget* w = choice_->GetHandle(); w != nullptr && GTK_IS_COMBO_BOX(w))
    g_signal_connect(w, "notify::popup-shown", G_CALLBACK(&PopupRepick::Shown), this);
}
void PopupRepick::Shown(GObject* combo, GParamSpec*, gpointer self) {
  auto* p = static_cast<PopupMenu*>(self);
  gboolean shown = FALSE;
  g_object_get(combo, "popup-shown", &shown, nullptr);
  if (!shown) return;
  p->row_at_popup_ = p->ListIndex();
  // The menu's items come and go with the rows: each is hooked once.
  for (GList* m = gtk_menu_get_for_attach_widget(GTK_WIDGET(combo)); m != nullptr; m = m->next) {
    if (!GTK_IS_MENU(m->data)) continue;
    GList* items = gtk_container_get_children(GTK_CONTAINER(m->data));
    for (GList* i = items; i != nullptr; i = i->next) {
      if (!GTK_IS_MENU_ITEM(i->data) || g_object_get_data(G_OBJECT(i->data), "plomar-repick") != nullptr) continue;
      g_object_set_data(G_OBJECT(i->data), "plomar-repick", self);
      // After the pop-up's own handler: a new row is chosen by then.
      g_signal_connect_after(i->data, "activate", G_CALLBACK(&PopupRepick::Activated), self);
    }
    g_list_free(items);
  }
}
void PopupRepick::Activated(GtkMenuItem*, gpointer self) {
  auto* p = static_cast<PopupMenu*>(self);
  const int before = p->row_at_popup_;
  p->row_at_popup_ = -1;
  if (before >= 0 && p->ListIndex() == before) Fire(p->Change);
}
void PopupMenu::AddRow(const std::string& text) { choice_->Append(WxText(text)); }
void PopupMenu::AddRows(const std::vector<std::string>& texts) {
  for (const auto& t : texts) AddRow(t);
}
void PopupMenu::RemoveRow(int index) {
  if (index >= 0 && index < ListCount()) choice_->Delete(static_cast<unsigned>(index));
}
void PopupMenu::DeleteAllRows() { choice_->Clear(); }
int PopupMenu::ListCount() const { return static_cast<int>(choice_->GetCount()); }
std::string PopupMenu::List(int index) const {
  return index >= 0 && index < ListCount() ? U(choice_->GetString(static_cast<unsigned>(index))) : std::string();
}
std::string PopupMenu::Text() const { return List(ListIndex()); }
int PopupMenu::ListIndex() const { return choice_->GetSelection(); }
void PopupMenu::SetListIndex(int index) {
  if (index < -1 || index >= ListCount()) return;
  choice_->SetSelection(index);
  if (!Building()) Fire(Change);
}

// ---- ComboBox
ComboBox::ComboBox(Window& owner, std::string name) : Control(owner, std::move(name)) {
  combo_ = new wxComboBox(ParentWidget(), wxID_ANY);
  Attach(combo_);
  combo_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { Fire(Change); });
  combo_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { Fire(TextChanged); });
  if (GtkWidget* w = combo_->GetHandle();
      w != nullptr && GTK_IS_COMBO_BOX(w) && gtk_combo_box_get_has_entry(GTK_COMBO_BOX(w))) {
    GtkWidget* entry = gtk_bin_get_child(GTK_BIN(w));
    g_object_set_data(G_OBJECT(entry), "plomar-fit-step", GINT_TO_POINTER(1));  // no attributes yet
    g_signal_connect(entry, "changed", G_CALLBACK(+[](GtkEditable* e, gpointer) { FitEntryFont(GTK_WIDGET(e)); }),
                     nullptr);
    // The field's area exists once it is mapped, and may change with its size.
    g_signal_connect_after(entry, "map", G_CALLBACK(+[](GtkWidget* e, gpointer) { FitEntryFont(e); }), nullptr);
    g_signal_connect_after(entry, "size-allocate",
                           G_CALLBACK(+[](GtkWidget* e, GdkRectangle*, gpointer) { FitEntryFont(e); }), nullptr);
  }
}
void ComboBox::AddRow(const std::string& text) { combo_->Append(WxText(text)); }
void ComboBox::DeleteAllRows() { combo_->Clear(); }
int ComboBox::ListCount() const { return static_cast<int>(combo_->GetCount()); }
std::string ComboBox::List(int index) const {
  return index >= 0 && index < ListCount() ? U(combo_->GetString(static_cast<unsigned>(index))) : std::string();
}
std::string ComboBox::Text() const { return U(combo_->GetValue()); }
void ComboBox::SetText(const std::string& text) {
  if (Text() == text) return;
  combo_->ChangeValue(WxText(text));
  if (!Building()) Fire(TextChanged);
}
int ComboBox::ListIndex() const { return combo_->GetSelection(); }
void ComboBox::SetListIndex(int index) {
  if (index < -1 || index >= ListCount()) return;
  combo_->SetSelection(index);
  if (!Building()) Fire(Change);
}

// ---- TextField / TextArea
TextField::TextField(Window& owner, std::string name, bool multiline) : Control(owner, std::move(name)) {
  long style = multiline ? (wxTE_MULTILINE | wxTE_PROCESS_TAB) : 0;
  text_ = new wxTextCtrl(ParentWidget(), wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, style);
  Attach(text_);
  text_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    if (!setting_) Fire(TextChange);
  });
  text_->Bind(wxEVT_CHAR, [this](wxKeyEvent& e) {
    int key = RadKeyCode(e);
    if (key != 0 && Fire(KeyDown, key)) return;
    e.Skip();
  });
  text_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    e.Skip();
    Fire(LostFocus);
  });
}
std::string TextField::Text() const { return U(text_->GetValue()); }
void TextField::SetText(const std::string& text) {
  if (Text() == text) return;
  setting_ = true;
  text_->ChangeValue(WxText(text));
  setting_ = false;
  Fired();
}
void TextField::AppendText(const std::string& text) {
  if (text.empty()) return;
  setting_ = true;
  text_->AppendText(WxText(text));
  setting_ = false;
  Fired();
}
void TextField::Fired() {
  if (!Building()) Fire(TextChange);
}
bool TextField::ReadOnly() const { return !text_->IsEditable(); }
void TextField::SetReadOnly(bool read_only) { text_->SetEditable(!read_only); }

// ---- Label
Label::Label(Window& owner, std::string name, const std::string& text, Align align) : Control(owner, std::move(name)) {
  const long alignStyle = align == Align::kCentre  ? wxALIGN_CENTRE_HORIZONTAL
                          : align == Align::kRight ? wxALIGN_RIGHT
                                                   : 0;
  label_ = new wxStaticText(ParentWidget(), wxID_ANY, WxText(text), wxDefaultPosition, wxDefaultSize,
                            wxST_NO_AUTORESIZE | alignStyle);
  Attach(label_);
  // GTK wraps a label that does not fit, and the rest lands on a line below
  // the rectangle where nobody sees it: each line stays one line and, only
  // where the rectangle cannot hold it, ends with an ellipsis.
  if (GtkWidget* w = label_->GetHandle(); w != nullptr && GTK_IS_LABEL(w)) {
    gtk_label_set_line_wrap(GTK_LABEL(w), FALSE);
    gtk_label_set_ellipsize(GTK_LABEL(w), PANGO_ELLIPSIZE_END);
  }
  label_->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    UpdateTip();
  });
  UpdateTip();
}
std::string Label::Text() const { return U(label_->GetLabel()); }
void Label::SetText(const std::string& text) {
  label_->SetLabel(WxText(text));
  // The toolkit may set the label's attributes afresh with its text.
  if (condensed_) ApplyStretch();
  UpdateTip();
}
void Label::SetTextColor(Color c) { label_->SetForegroundColour(c.Wx()); }
void Label::SetCondensed(bool on) {
  condensed_ = on;
  ApplyStretch();
  UpdateTip();
}
void Label::ApplyStretch() {
  GtkWidget* w = label_->GetHandle();
  if (w == nullptr || !GTK_IS_LABEL(w)) return;
  PangoAttrList* attrs = pango_attr_list_new();
  if (condensed_) pango_attr_list_insert(attrs, pango_attr_stretch_new(PANGO_STRETCH_CONDENSED));
  gtk_label_set_attributes(GTK_LABEL(w), attrs);
  pango_attr_list_unref(attrs);
}
void Label::SetBold(bool bold) {
  wxFont f = label_->GetFont();
  f.SetWeight(bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
  label_->SetFont(f);
  if (condensed_) ApplyStretch();
  UpdateTip();
}
void Label::SetMultiline(bool on) {
  multiline_ = on;
  if (GtkWidget* w = label_->GetHandle(); w != nullptr && GTK_IS_LABEL(w)) {
    gtk_label_set_line_wrap(GTK_LABEL(w), on);
    gtk_label_set_line_wrap_mode(GTK_LABEL(w), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_ellipsize(GTK_LABEL(w), on ? PANGO_ELLIPSIZE_NONE : PANGO_ELLIPSIZE_END);
  }
  UpdateTip();
}
bool Label::Ellipsized() const {
  if (multiline_) return false;
  const int width = label_->GetSize().GetWidth();
  const wxString text = label_->GetLabel();
  GtkWidget* w = label_->GetHandle();
  const bool gtk = condensed_ && w != nullptr && GTK_IS_LABEL(w);
  size_t start = 0;
  while (start <= text.length()) {
    size_t end = text.find('\n', start);
    if (end == wxString::npos) end = text.length();
    // A condensed label is measured as GTK shows it, with its attributes.
    const wxString line = text.Mid(start, end - start);
    const int needs =
        gtk ? LineWidth(w, gtk_label_get_attributes(GTK_LABEL(w)), U(line)) : label_->GetTextExtent(line).GetWidth();
    if (end > start && needs > width) return true;
    start = end + 1;
  }
  return false;
}
void Label::UpdateTip() {
  // The full text as a tooltip only while the label shows it cut.
  if (Ellipsized()) {
    label_->SetToolTip(label_->GetLabel());
    tip_is_text_ = true;
  } else if (tip_is_text_) {
    label_->UnsetToolTip();
    tip_is_text_ = false;
  }
}

// ---- GroupBox
GroupBox::GroupBox(Window& owner, std::string name, const std::string& caption) : Control(owner, std::move(name)) {
  box_ = new wxStaticBox(ParentWidget(), wxID_ANY, WxText(caption));
  Attach(box_);
}

// ---- TabPanel
TabPanel::TabPanel(Window& owner, std::string name, const std::vector<std::string>& captions)
    : Control(owner, std::move(name)) {
  book_ = new wxNotebook(ParentWidget(), wxID_ANY);
  Attach(book_);
  for (const auto& c : captions) {
    auto* page = new wxPanel(book_, wxID_ANY);
    book_->AddPage(page, WxText(c));
    pages_.push_back(page);
  }
  // The pages' place is known only once GTK has laid the notebook out.
  book_->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    wxPoint inset = PageInset();
    if (inset == last_inset_) return;
    last_inset_ = inset;
    Owner().ApplyLocks();
  });
  book_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
    e.Skip();
    if (e.GetEventObject() == book_) Fire(Change);
  });
}
int TabPanel::PageCount() const { return static_cast<int>(pages_.size()); }
wxWindow* TabPanel::Page(int index) const {
  return index >= 0 && index < PageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}
int TabPanel::Value() const { return book_->GetSelection(); }
void TabPanel::SetValue(int page) {
  if (page < 0 || page >= PageCount() || page == Value()) return;
  book_->ChangeSelection(static_cast<size_t>(page));  // raises no wx event
  if (!Building()) Fire(Change);
}
int TabPanel::PageWidth() const { return book_->GetSize().GetWidth(); }
int TabPanel::PageHeight() const { return book_->GetSize().GetHeight(); }
wxPoint TabPanel::PageInset() const {
  // Where GTK puts the pages inside the notebook, once it has placed them;
  // before that, a typical tab strip. Read from GTK's own layout: screen
  // positions (and wx's first position of a page, made from them) are asked
  // of the X server one by one, and a window manager moving the frame
  // between two such reads would shift every control on the pages.
  if (pages_.empty() || !book_->IsShownOnScreen()) return wxPoint(2, 30);
  GtkAllocation page, book;
  gtk_widget_get_allocation(pages_[0]->GetHandle(), &page);
  gtk_widget_get_allocation(book_->GetHandle(), &book);
  if (page.width <= 1) return wxPoint(2, 30);
  // A notebook without a window of its own places its pages in its parent's
  // coordinates, as it is placed itself.
  if (!gtk_widget_get_has_window(book_->GetHandle())) return wxPoint(page.x - book.x, page.y - book.y);
  return wxPoint(page.x, page.y);
}
int TabPanel::PageOriginX() const { return Left() + PageInset().x; }
int TabPanel::PageOriginY() const { return Top() + PageInset().y; }

// ---- ScrollBar
ScrollBar::ScrollBar(Window& owner, std::string name, bool vertical) : Control(owner, std::move(name)) {
  bar_ = new wxScrollBar(ParentWidget(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                         vertical ? wxSB_VERTICAL : wxSB_HORIZONTAL);
  Attach(bar_);
  Sync();
  bar_->Bind(wxEVT_SCROLL_CHANGED, [this](wxScrollEvent&) {});
  auto moved = [this](wxScrollEvent& e) {
    // Without live scrolling a drag reports its value once, on release.
    if (!live_ && e.GetEventType() == wxEVT_SCROLL_THUMBTRACK) return;
    int v = min_ + bar_->GetThumbPosition();
    if (v == value_) return;
    value_ = v;
    Fire(ValueChanged);
  };
  for (auto type : {wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,
                    wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_THUMBRELEASE})
    bar_->Bind(type, moved);
}
void ScrollBar::Sync() {
  int range = std::max(0, max_ - min_);
  bar_->SetScrollbar(value_ - min_, 1, range + 1, std::max(page_, 1));
}
void ScrollBar::SetRange(int minimum, int maximum) {
  // The value follows a narrower range without notifying: a handler that
  // sets the range while it draws must not be re-entered.
  min_ = minimum;
  max_ = std::max(minimum, maximum);
  value_ = std::clamp(value_, min_, max_);
  Sync();
}
void ScrollBar::SetSteps(int line_step, int page_step) {
  line_ = std::max(line_step, 1);
  page_ = std::max(page_step, 1);
  Sync();
}
int ScrollBar::Value() const { return value_; }
void ScrollBar::SetValue(int value) {
  value = std::clamp(value, min_, max_);
  if (value == value_) return;
  value_ = value;
  Sync();
  if (!Building()) Fire(ValueChanged);
}

// ---- ProgressBar
ProgressBar::ProgressBar(Window& owner, std::string name) : Control(owner, std::move(name)) {
  gauge_ = new wxGauge(ParentWidget(), wxID_ANY, 100);
  Attach(gauge_);
}
int ProgressBar::Maximum() const { return gauge_->GetRange(); }
void ProgressBar::SetMaximum(int maximum) { gauge_->SetRange(std::max(maximum, 1)); }
int ProgressBar::Value() const { return gauge_->GetValue(); }
void ProgressBar::SetValue(int value) { gauge_->SetValue(std::clamp(value, 0, Maximum())); }

// ---- Timer
class Timer::Impl : public wxTimer {
 public:
  explicit Impl(Timer& t) : t_(t) {}
  void Notify() override {
    if (t_.mode_ == Mode::Single) t_.mode_ = Mode::Off;
    Fire(t_.Action);
  }

 private:
  Timer& t_;
};

Timer::Timer() : impl_(std::make_unique<Impl>(*this)) {}
Timer::~Timer() { impl_->Stop(); }
void Timer::SetMode(Mode mode) {
  mode_ = mode;
  Apply();
}
void Timer::SetPeriod(int ms) {
  period_ = std::max(ms, 0);
  Apply();
}
void Timer::Reset() { Apply(); }
void Timer::Apply() {
  impl_->Stop();
  if (mode_ == Mode::Off) return;
  // wx needs a positive interval; 0 means "as soon as possible".
  impl_->Start(std::max(period_, 1), mode_ == Mode::Single ? wxTIMER_ONE_SHOT : wxTIMER_CONTINUOUS);
}

// ---- Canvas
Canvas::Canvas(Window& owner, std::string name) : Control(owner, std::move(name)) {
  area_ = new wxWindow(ParentWidget(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS);
  area_->SetBackgroundStyle(wxBG_STYLE_PAINT);
  Attach(area_);
  area_->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(area_);
    wxSize s = area_->GetClientSize();
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    Graphics g(dc, 0, 0, s.GetWidth(), s.GetHeight());
    if (backdrop_) g.DrawPicture(*backdrop_, 0, 0);
    Fire(Paint, g);
  });
  // The second press of a double click is a press like any other.
  auto press = [this](wxMouseEvent& e) {
    area_->SetFocus();
    shift_press_ = e.ShiftDown();
    control_press_ = e.ControlDown() || e.RawControlDown();
    alt_press_ = e.AltDown();
    shift_ = e.ShiftDown();
    if (Fire(MouseDown, e.GetX(), e.GetY())) {
      dragging_ = true;
      if (!area_->HasCapture()) area_->CaptureMouse();
    }
  };
  area_->Bind(wxEVT_LEFT_DOWN, press);
  area_->Bind(wxEVT_LEFT_DCLICK, press);
  area_->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
    shift_ = e.ShiftDown();
    if (dragging_) Fire(MouseDrag, e.GetX(), e.GetY());
    else Fire(MouseMove, e.GetX(), e.GetY());
  });
  area_->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
    if (!dragging_) return;
    dragging_ = false;
    shift_ = e.ShiftDown();
    if (area_->HasCapture()) area_->ReleaseMouse();
    Fire(MouseUp, e.GetX(), e.GetY());
  });
  area_->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    if (!KeyDown || !Fire(KeyDown, RadKeyCode(e))) e.Skip();
  });
  area_->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { dragging_ = false; });
  area_->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) { ContextMenuAt(e.GetX(), e.GetY()); });
  area_->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& e) {
    wxPoint p = e.GetPosition();
    // From the keyboard the event has no position: the canvas's corner then.
    p = p == wxDefaultPosition ? wxPoint(0, 0) : area_->ScreenToClient(p);
    ContextMenuAt(p.x, p.y);
  });
  area_->Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
    int steps = e.GetWheelDelta() ? e.GetWheelRotation() / e.GetWheelDelta() : 0;
    int dx = e.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL ? steps : 0;
    int dy = e.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL ? -steps : 0;
    if (!Fire(MouseWheel, e.GetX(), e.GetY(), dx, dy)) e.Skip();
  });
}
void Canvas::ContextMenuAt(int x, int y) {
  MenuItem base;
  if (!Fire(ConstructContextualMenu, base, x, y) || base.children.empty()) return;
  MenuPresenter* presenter = GetMenuPresenter();
  if (!presenter) return;
  MenuItem* hit = presenter->Popup(area_, base, x, y);
  if (!hit) return;
  if (hit->action && Fire(hit->action)) return;
  Fire(ContextualMenuAction, *hit);
}
void Canvas::Invalidate() {
  if (area_) area_->Refresh(false);
}
void Canvas::SetBackdrop(std::shared_ptr<Picture> picture) {
  backdrop_ = std::move(picture);
  Invalidate();
}

}  // namespace plomar::ui
