/*
 * Shows a list whose rows stay in a model and are fetched one at a time as they are painted, so
 * the row count does not affect the cost of a paint. A frame window holds a header, a body and two
 * scroll bars, which LayoutParts places and shows as needed. The body turns input into calls such
 * as ClickAt, PressKey and TurnWheel; these offer the event to a handler first and then change the
 * selection or top_. After the model changes, RowsChanged or RowsAppended has to be called to
 * bring the scroll bar and the view up to date.
 */
#include "plomar/ui/virtual_list_box.h"

#include <algorithm>

#include <wx/dataobj.h>
#include <wx/dcbuffer.h>
#include <wx/dnd.h>
#include <wx/renderer.h>
#include <wx/scrolbar.h>
#include <wx/settings.h>

#include "plomar/ui/core/row_model.h"
#include "plomar/ui/keys.h"
#include "plomar/ui/wx_text.h"

namespace plomar::ui {

namespace {
constexpr int kVirtualListBoxDragSlop = 4;
// Rows one wheel notch moves a list that leaves the wheel to itself.
constexpr int kRowsPerNotch = 3;
}  // namespace

// Starting at -scrolled keeps the headings in line with the body: widths 100 and 80 scrolled by 30
// put the headings at -30 and 70.
void PaintColumnHeadings(wxWindow& header, const std::vector<int>& widths,
                         const std::function<std::string(int)>& heading, int scrolled) {
  wxAutoBufferedPaintDC dc(&header);
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.Clear();
  const int h = header.GetClientSize().GetHeight();
  int x = -scrolled;
  for (size_t c = 0; c < widths.size(); ++c) {
    wxRect r(x, 0, widths[c], h);
    wxRendererNative::Get().DrawHeaderButton(&header, dc, r);
    // Clipping keeps a long heading from running into the next column.
    dc.SetClippingRegion(r);
    dc.DrawText(WxText(heading(static_cast<int>(c))), x + 4, (h - dc.GetCharHeight()) / 2);
    dc.DestroyClippingRegion();
    x += widths[c];
  }
}

class VirtualHeader : public wxWindow {
 public:
  VirtualHeader(wxWindow* parent, VirtualListBox& list) : wxWindow(parent, wxID_ANY), list_(list) {
    // wxAutoBufferedPaintDC requires this background style; painting then covers the whole window
    // itself, without flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
      // Adding the scroll offset turns a window position into a position along the full row of
      // columns: x 75 scrolled by 30 is 105, in the second of columns 100 and 80 wide.
      const int col = ColumnAt(list_.ColumnWidthsActual(), e.GetX() + list_.HorizontalPosition());
      if (col >= 0) Fire(list_.SortColumn, col);
    });
  }

 private:
  void Paint() {
    PaintColumnHeadings(*this, list_.ColumnWidthsActual(), [this](int c) { return list_.Heading(c); },
                        list_.HorizontalPosition());
  }
  VirtualListBox& list_;
};

class PrivateTextObject : public wxCustomDataObject {
 public:
  explicit PrivateTextObject(const std::string& text) : wxCustomDataObject(wxDataFormat(kPrivateTextFormat)) {
    // SetData copies the bytes, so the text need not outlive the constructor. The size travels
    // apart from the data and no terminator is stored.
    SetData(text.size(), text.data());
  }
};

// The drawing and input surface for the rows. Its y starts below the header, while the list's
// methods count from the header's top, so HeaderHeight() is added before a position is passed on.
class VirtualBody : public wxWindow {
 public:
  // wxWANTS_CHARS asks for keys such as Enter that the toolkit might otherwise use for dialog
  // navigation.
  VirtualBody(wxWindow* parent, VirtualListBox& list)
      : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS), list_(list) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
      SetFocus();
      press_ = e.GetPosition();
      press_row_ = list_.RowFromXY(e.GetX(), e.GetY() + list_.HeaderHeight());
      list_.ClickAt(e.GetX(), e.GetY() + list_.HeaderHeight(), e.ControlDown() || e.CmdDown(), e.ShiftDown());
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { press_row_ = -1; });
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
      if (press_row_ < 0 || !e.LeftIsDown() || !list_.drag_out_) return;
      const wxPoint d = e.GetPosition() - press_;
      // A drag starts once either axis reaches the slop: a move of (3, 3) is still a click, (4, 0)
      // is a drag.
      if (std::abs(d.x) < kVirtualListBoxDragSlop && std::abs(d.y) < kVirtualListBoxDragSlop) return;
      const int64_t row = press_row_;
      // Cleared before the drag begins, so further motion events cannot start a second one from
      // the same press.
      press_row_ = -1;
      list_.DragRowOut(row);
    });
    Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) {
      SetFocus();
      list_.ContextMenuAt(e.GetX(), e.GetY() + list_.HeaderHeight());
    });
    Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
      if (e.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || e.GetWheelDelta() == 0) return;
      // The toolkit counts towards the screen as positive; the handlers
      // count towards the user.
      list_.wheel_rest_ -= e.GetWheelRotation();
      // Fine-grained wheels send parts of a notch, and the rest is carried over. With a delta of
      // 120, three turns of -40 add up to one notch towards the user. Division truncates towards
      // zero, so both directions behave alike.
      const int notches = list_.wheel_rest_ / e.GetWheelDelta();
      list_.wheel_rest_ -= notches * e.GetWheelDelta();
      if (notches != 0) list_.TurnWheel(e.GetX(), e.GetY() + list_.HeaderHeight(), notches);
    });
    Bind(wxEVT_CHAR, [this](wxKeyEvent& e) {
      const int key = RadKeyCode(e);
      // Tab is passed on so that it still moves the focus to the next control.
      if (key == 0 || key == kKeyTab) {
        e.Skip();
        return;
      }
      list_.PressKey(key);
    });
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
      // The selection colour depends on the focus, so the rows are drawn again on gaining and on
      // losing it.
      Refresh(false);
      e.Skip();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      Refresh(false);
      e.Skip();
    });
  }

 private:
  void Paint() {
    ++list_.paints_;
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // Rows are read from the model, which a worker may be filling.
    ProgramLockGuard hold;
    VirtualRows& rows = list_.rows_;
    const auto widths = list_.ColumnWidthsActual();
    const int rh = list_.row_height_;
    const int height = GetClientSize().GetHeight();
    const int64_t count = rows.RowCount();
    const wxColour hilite = wxSystemSettings::GetColour(HasFocus() ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_BTNSHADOW);
    const wxColour hilite_text = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    const wxColour text_colour = wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT);
    // The text's baseline in a row, for the plain and the bold font: measured
    // once a paint, not once a cell.
    int baselines[2] = {0, 0};
    for (int bold = 0; bold < 2; ++bold) {
      Graphics m(dc, 0, 0, 1, rh);
      m.SetBold(bold != 0);
      // Centres the text height in the row, then goes down by the ascent: row 16, height 13 and
      // ascent 10 give 1 + 10 = 11.
      baselines[bold] = (rh - m.TextHeight()) / 2 + m.TextAscent();
    }
    std::vector<std::string> cells;
    // Stops at the window's bottom edge, not at VisibleRowCount(), so a partly visible last row is
    // drawn too.
    for (int64_t row = list_.top_, y = 0; row < count && y < height; ++row, y += rh) {
      cells.clear();
      if (rows.texts) rows.texts(row, cells);
      const bool selected = rows.Selected(row);
      int x = -list_.left_;
      // x advances in the loop header, so the continue statements below still move on to the next
      // column.
      for (int col = 0; col < static_cast<int>(widths.size()); x += widths[static_cast<size_t>(col)], ++col) {
        const int w = widths[static_cast<size_t>(col)];
        if (w <= 0) continue;
        // The highlight goes down before CellTextPaint is asked, so a cell that paints itself
        // draws on top of it.
        if (selected) {
          dc.SetPen(*wxTRANSPARENT_PEN);
          dc.SetBrush(wxBrush(hilite));
          dc.DrawRectangle(x, static_cast<int>(y), w, rh);
        }
        const bool bold = static_cast<size_t>(col) < list_.bold_.size() && list_.bold_[static_cast<size_t>(col)];
        const int baseline = baselines[bold ? 1 : 0];
        Graphics tg(dc, x, static_cast<int>(y), w, rh);
        tg.SetBold(bold);
        tg.SetOpenEnd(col + 1 == static_cast<int>(widths.size()));
        tg.SetOwner(list_.Name());
        // True means the cell has been painted. Otherwise the default text follows, in the colour
        // the hook may have set on tg.
        if (list_.CellTextPaint && list_.CellTextPaint(tg, row, col, 2, baseline)) continue;
        const std::string* text = static_cast<size_t>(col) < cells.size() ? &cells[static_cast<size_t>(col)] : nullptr;
        if (text == nullptr || text->empty()) continue;
        const wxColour tc = selected ? hilite_text : text_colour;
        // On a selected row the highlight text colour wins over one set by the hook, which keeps
        // the text readable on the highlight.
        tg.SetForeColor(tg.ForeColorSet() && !selected ? tg.ForeColor() : Color{tc.Red(), tc.Green(), tc.Blue()});
        tg.DrawString(*text, 2, baseline);
      }
      // Thin dotted lines between the columns.
      dc.SetPen(wxPen(wxColour(200, 200, 200), 1, wxPENSTYLE_DOT));
      int gx = -list_.left_;
      for (size_t c = 0; c + 1 < widths.size(); ++c) {
        gx += widths[c];
        dc.DrawLine(gx - 1, static_cast<int>(y), gx - 1, static_cast<int>(y) + rh);
      }
    }
  }

  VirtualListBox& list_;
  wxPoint press_;
  int64_t press_row_ = -1;
};

// The column count is held between 1 and RowModel::kMaxColumns, here and in SetColumnCount, and
// bold_ has one entry per column.
VirtualListBox::VirtualListBox(Window& owner, std::string name, int columns)
    : Control(owner, std::move(name)), columns_(std::clamp(columns, 1, RowModel::kMaxColumns)), bold_(columns_) {
  frame_box_ = new wxWindow(ParentWidget(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN);
  header_ = new VirtualHeader(frame_box_, *this);
  body_ = new VirtualBody(frame_box_, *this);
  bar_ = new wxScrollBar(frame_box_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
  bar_->Hide();
  const auto on_scroll = [this](wxScrollEvent& e) {
    ProgramLockGuard hold;
    SetScrollPosition(e.GetPosition());
  };
  // A thumb drag can report the same position through both THUMBTRACK and CHANGED;
  // SetScrollPosition ignores the repeat.
  bar_->Bind(wxEVT_SCROLL_THUMBTRACK, on_scroll);
  bar_->Bind(wxEVT_SCROLL_CHANGED, on_scroll);
  bar_->Bind(wxEVT_SCROLL_LINEUP, on_scroll);
  bar_->Bind(wxEVT_SCROLL_LINEDOWN, on_scroll);
  bar_->Bind(wxEVT_SCROLL_PAGEUP, on_scroll);
  bar_->Bind(wxEVT_SCROLL_PAGEDOWN, on_scroll);
  hbar_ = new wxScrollBar(frame_box_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
  hbar_->Hide();
  const auto on_hscroll = [this](wxScrollEvent& e) {
    ProgramLockGuard hold;
    SetHorizontalPosition(e.GetPosition());
  };
  for (const auto& type : {wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_CHANGED, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                           wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN}) {
    hbar_->Bind(type, on_hscroll);
  }
  Attach(frame_box_);
  // Bound after all four parts exist, because LayoutParts uses them without testing for null.
  frame_box_->Bind(wxEVT_SIZE, [this](wxSizeEvent&) { LayoutParts(); });
  StartDrag = [this](const DragItem& item) {
    wxDropSource source(body_);
    PrivateTextObject data(item.private_text);
    source.SetData(data);
    // DoDragDrop does not return until the drop has ended, so this guard spans the whole drag.
    ProgramUnlocked unlocked;
    source.DoDragDrop(wxDrag_CopyOnly);
  };
  LayoutParts();
}

VirtualListBox::~VirtualListBox() { *alive_ = false; }

wxWindow* VirtualListBox::Body() const { return body_; }

void VirtualListBox::SetColumnWidths(const std::string& spec) {
  width_spec_ = spec;
  // Only the horizontal bar depends on the sum of the widths; without it no part has to move.
  if (own_hbar_) LayoutParts();
  Invalidate();
}

std::vector<int> VirtualListBox::ColumnWidthsActual() const {
  const int total = body_ ? body_->GetClientSize().GetWidth() : Width();
  return ComputeColumnWidths(width_spec_, columns_, total);
}

void VirtualListBox::SetColumnCount(int columns) {
  columns_ = std::clamp(columns, 1, RowModel::kMaxColumns);
  bold_.resize(static_cast<size_t>(columns_), false);
  if (own_hbar_) LayoutParts();
  if (header_) header_->Refresh(false);
  Invalidate();
}

void VirtualListBox::SetHasHeading(bool has) {
  has_heading_ = has;
  LayoutParts();
}

void VirtualListBox::SetHeadings(const std::string& tab_separated) {
  headings_.clear();
  size_t start = 0;
  // Empty fields are kept, so headings stay matched to their columns: A, tab, tab, B gives three
  // headings with the middle one blank.
  for (;;) {
    const size_t tab = tab_separated.find('\t', start);
    headings_.push_back(tab_separated.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  if (header_) header_->Refresh(false);
}

std::string VirtualListBox::Heading(int column) const {
  return column >= 0 && static_cast<size_t>(column) < headings_.size() ? headings_[static_cast<size_t>(column)]
                                                                       : std::string();
}

void VirtualListBox::SetRowHeight(int pixels) {
  // At least 1, because the row arithmetic divides by this height.
  row_height_ = std::max(1, pixels);
  LayoutParts();
}

void VirtualListBox::SetBoldColumn(int column, bool bold) {
  if (column >= 0 && column < columns_) bold_[static_cast<size_t>(column)] = bold;
  Invalidate();
}

void VirtualListBox::SetOwnScrollBar(bool on) {
  own_bar_ = on;
  LayoutParts();
}

void VirtualListBox::SetHorizontalScrollBar(bool on) {
  own_hbar_ = on;
  LayoutParts();
}

void VirtualListBox::SetHorizontalPosition(int pixels) {
  int most = 0;
  // A hidden bar leaves the limit at 0, so the list cannot stay scrolled sideways with no means of
  // getting back.
  if (hbar_ && hbar_->IsShown()) most = std::max(0, hbar_->GetRange() - hbar_->GetThumbSize());
  left_ = std::clamp(pixels, 0, most);
  if (hbar_ && hbar_->IsShown() && hbar_->GetThumbPosition() != left_) hbar_->SetThumbPosition(left_);
  header_->Refresh(false);
  body_->Refresh(false);
}

// Decides which bars are needed, places the parts, then brings both scroll positions back into
// range. The horizontal bar is settled first because its height reduces the room for rows. With a
// client height of 200, a header of 20, rows of 16 and no horizontal bar, 180 / 16 = 11 rows fit,
// so the vertical bar appears from the twelfth row on.
void VirtualListBox::LayoutParts() {
  if (!Widget()) return;
  const wxSize s = frame_box_->GetClientSize();
  // Fixed column widths may add up to more than the list shows.
  int columns_width = 0;
  for (int w : ComputeColumnWidths(width_spec_, columns_, s.GetWidth())) columns_width += w;
  const bool need_hbar = own_hbar_ && columns_width > s.GetWidth();
  const int bh = need_hbar ? wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, frame_box_) : 0;
  const int hh = HeaderHeight();
  const bool need_bar = own_bar_ && rows_.RowCount() > VisibleRowCountFor(s.GetHeight() - hh - bh);
  const int bw = need_bar ? wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, frame_box_) : 0;
  header_->SetSize(0, 0, s.GetWidth() - bw, hh);
  header_->Show(hh > 0);
  body_->SetSize(0, hh, std::max(0, s.GetWidth() - bw), std::max(0, s.GetHeight() - hh - bh));
  hbar_->Show(need_hbar);
  if (need_hbar) {
    const int page = std::max(1, s.GetWidth() - bw);
    hbar_->SetSize(0, s.GetHeight() - bh, s.GetWidth() - bw, bh);
    left_ = std::clamp(left_, 0, std::max(0, columns_width - page));
    hbar_->SetScrollbar(left_, page, columns_width, page);
  } else {
    left_ = 0;
  }
  bar_->Show(need_bar);
  if (need_bar) bar_->SetSize(s.GetWidth() - bw, 0, bw, s.GetHeight());
  // Must follow the resizing of the body: MaxTop() counts the rows that fit from the body's
  // current height.
  top_ = std::clamp<int64_t>(top_, 0, MaxTop());
  SyncScrollBar();
  header_->Refresh(false);
  body_->Refresh(false);
}

// Counts whole rows only: 100 pixels at 16 a row give 6. A negative height gives 0.
int VirtualListBox::VisibleRowCountFor(int body_height) const { return std::max(0, body_height / row_height_); }

int VirtualListBox::VisibleRowCount() const {
  return body_ ? VisibleRowCountFor(body_->GetClientSize().GetHeight()) : 0;
}

// The highest first row that still fills the view: 50 rows with 6 visible give 44, and a list that
// fits gives 0.
int64_t VirtualListBox::MaxTop() const { return std::max<int64_t>(0, rows_.RowCount() - VisibleRowCount()); }

void VirtualListBox::SyncScrollBar() {
  if (!bar_ || !bar_->IsShown()) return;
  // wx scroll bars hold int positions: a list beyond that range scrolls in
  // coarser steps, which no trace reaches.
  const int64_t range = std::min<int64_t>(rows_.RowCount(), INT32_MAX);
  const int page = std::max(1, VisibleRowCount());
  bar_->SetScrollbar(static_cast<int>(std::min<int64_t>(top_, INT32_MAX)), page, static_cast<int>(range), page);
  // Remembered so that RowsAppended can tell whether the thumb would look any different.
  bar_pixels_ = ThumbPixels();
}

// Thumb length and offset in whole pixels, taking the body's height as the track. A track of 200
// with 20 of 3000 rows visible gives a length of 1, and one more row leaves it at 1. An empty list
// gives a full-length thumb at 0.
std::pair<int64_t, int64_t> VirtualListBox::ThumbPixels() const {
  const int64_t range = rows_.RowCount();
  const int64_t track = body_ ? body_->GetClientSize().GetHeight() : 0;
  if (range <= 0) return {track, 0};
  return {track * std::max(1, VisibleRowCount()) / range, track * top_ / range};
}

void VirtualListBox::RowsChanged() {
  // Done first, so the selection no longer refers to rows past the new end when the list is drawn.
  rows_.ClipSelection();
  const bool need_bar = own_bar_ && rows_.RowCount() > VisibleRowCount();
  // When the bar has to appear or go, LayoutParts also clamps top_, sets the bar and repaints, so
  // nothing is left to do here.
  if (need_bar != (bar_ && bar_->IsShown())) {
    LayoutParts();
    return;
  }
  top_ = std::clamp<int64_t>(top_, 0, MaxTop());
  SyncScrollBar();
  Invalidate();
}

// A cheaper RowsChanged for rows added at the end; old_count is the count before they were added.
// Growth cannot invalidate top_ or the selection, so neither is clipped.
void VirtualListBox::RowsAppended(int64_t old_count) {
  const bool need_bar = own_bar_ && rows_.RowCount() > VisibleRowCount();
  if (need_bar != (bar_ && bar_->IsShown())) {
    LayoutParts();
    return;
  }
  // Setting the bar makes the toolkit draw the rows again: it is set only when
  // its thumb would move or change its size by a pixel.
  if (ThumbPixels() != bar_pixels_) SyncScrollBar();
  if (old_count < top_ + VisibleRowCount()) Invalidate();
}

void VirtualListBox::Invalidate() {
  if (body_) body_->Refresh(false);
}

void VirtualListBox::SetFocus() {
  if (body_) body_->SetFocus();
}

bool VirtualListBox::HasFocus() const { return body_ && body_->HasFocus(); }

void VirtualListBox::SetScrollPosition(int64_t row) {
  const int64_t top = std::clamp<int64_t>(row, 0, MaxTop());
  if (top == top_) return;
  top_ = top;
  SyncScrollBar();
  Invalidate();
}

// Moves as little as possible. With top_ at 10 and 6 rows visible, row 12 changes nothing, row 7
// becomes the first row, and row 20 sets top_ to 15 so that it is the last whole one.
void VirtualListBox::ScrollRowIntoView(int64_t row) {
  if (row < 0) return;
  const int visible = std::max(1, VisibleRowCount());
  if (row < top_) {
    SetScrollPosition(row);
  } else if (row >= top_ + visible) {
    SetScrollPosition(row - visible + 1);
  }
}

// y counts from the top of the header. With a header of 20, rows of 16 and top_ at 10, y 55 is 35
// into the body and hits row 12. The header and the space below the last row give -1.
int64_t VirtualListBox::RowFromXY(int x, int y) const {
  (void)x;
  const int body_y = y - HeaderHeight();
  if (body_y < 0) return -1;
  const int64_t row = top_ + body_y / row_height_;
  return row < rows_.RowCount() ? row : -1;
}

int VirtualListBox::ColumnFromXY(int x, int) const { return ColumnAt(ColumnWidthsActual(), x + left_); }

void VirtualListBox::ClickAt(int x, int y, bool ctrl, bool shift) {
  const int64_t row = RowFromXY(x, y);
  const int col = ColumnFromXY(x, y);
  if (row < 0) {
    // A press in the empty space below the rows clears the selection; one on the header leaves it
    // alone.
    if (y >= HeaderHeight()) {
      ProgramLockGuard hold;
      rows_.ClearSelection();
      Invalidate();
      Fire(Change);
    }
    return;
  }
  if (col >= 0) {
    const auto widths = ColumnWidthsActual();
    int cell_x = x;
    for (int c = 0; c < col; ++c) cell_x -= widths[static_cast<size_t>(c)];
    const int cell_y = static_cast<int>(y - HeaderHeight() - (row - top_) * row_height_);
    // A handler that returns true takes the click over: selection, anchor and Change are then left
    // untouched.
    if (Fire(CellClick, row, col, cell_x, cell_y)) return;
  }
  {
    ProgramLockGuard hold;
    if (multiple_ && ctrl) {
      rows_.SetSelected(row, !rows_.Selected(row));
    } else if (multiple_ && shift && anchor_ >= 0) {
      rows_.ClearSelection();
      rows_.SelectRange(anchor_, row);
    } else {
      rows_.SetListIndex(row);
    }
    // Shift keeps the anchor, so repeated shift clicks stretch or shrink one range from the same
    // starting row.
    if (!shift) anchor_ = row;
  }
  Invalidate();
  Fire(Change);
}

// KeyDown may consume the key first. The rest moves a single selection, takes the anchor along and
// scrolls the row into view; keys not listed do nothing.
void VirtualListBox::PressKey(int key) {
  if (Fire(KeyDown, key)) return;
  ProgramLockGuard hold;
  const int64_t count = rows_.RowCount();
  const int64_t cur = rows_.ListIndex();
  int64_t next = cur;
  switch (key) {
    case kKeyUp:
      // With nothing selected, cur is -1 and Up picks row 0 if there is one. Down reaches row 0 by
      // the plain cur + 1.
      next = cur > 0 ? cur - 1 : (cur < 0 && count > 0 ? 0 : cur);
      break;
    case kKeyDown:
      next = cur + 1 < count ? cur + 1 : cur;
      break;
    case kKeyHome:
      next = count > 0 ? 0 : -1;
      break;
    case kKeyEnd:
      next = count - 1;
      break;
    default:
      return;
  }
  // At either end of the list nothing changes, unless several rows were selected, which then
  // shrink to the current one.
  if (next == cur && rows_.SelCount() == 1) return;
  rows_.SetListIndex(next);
  anchor_ = next;
  ScrollRowIntoView(next);
  Invalidate();
  Fire(Change);
}

void VirtualListBox::TurnWheel(int x, int y, int notches) {
  if (Fire(MouseWheel, x, y, 0, notches)) return;
  ProgramLockGuard hold;
  // Two notches towards the user move 6 rows down; the result is clamped in SetScrollPosition.
  SetScrollPosition(top_ + int64_t{notches} * kRowsPerNotch);
}

void VirtualListBox::ContextMenuAt(int x, int y) {
  // The menu is built anew for this press and lives on the stack until the chosen item has been
  // handled.
  MenuItem base;
  if (!Fire(ConstructContextualMenu, base, x, y) || base.children.empty()) return;
  MenuPresenter* presenter = GetMenuPresenter();
  if (!presenter) return;
  // Popup gets a position relative to the body, so the header height is taken off again.
  MenuItem* hit = presenter->Popup(body_, base, x, y - HeaderHeight());
  if (!hit) return;
  // The item's own action comes first; ContextualMenuAction is the fallback when there is none or
  // it returns false.
  if (hit->action && Fire(hit->action)) return;
  Fire(ContextualMenuAction, *hit);
}

bool VirtualListBox::DragRowOut(int64_t row) {
  if (!drag_out_ || row < 0 || row >= rows_.RowCount()) return false;
  DragItem item;
  // DragRow fills the item and can refuse the drag by returning false.
  if (!Fire(DragRow, item, row)) return false;
  if (StartDrag) StartDrag(item);
  return true;
}

}  // namespace plomar::ui
