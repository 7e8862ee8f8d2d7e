/*
 * Draws a list of columns over a row model and turns mouse and keys into changes of that model.
 * ListHeader paints the headings, ListBody paints the rows in view and handles input, and ListBox
 * holds the settings, the cache of wrapped lines and the one open cell editor. Model changes come
 * back through callbacks that queue a single repaint, whose Sync brings row count and heights up
 * to date. Hooks such as KeyDown and CellClick run before the default action and can replace it.
 * Queued calls check alive_, because the list may be gone by then.
 */
#include "plomar/ui/list_box.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <string_view>

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/weakref.h>
#include <wx/dnd.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/vscroll.h>

#include "plomar/ui/keys.h"
#include "plomar/ui/virtual_list_box.h"
#include "plomar/ui/wx_text.h"

namespace plomar::ui {

namespace {
constexpr int kTriangle = 16;  // room for the disclosure triangle per level
constexpr int kCheck = 18;     // room for a check box
// Pixels the mouse must move, across or down, before a press becomes a drag.
constexpr int kDragSlop = 4;

// The part of a cell's text that can reach the screen: no glyph a person
// can read is narrower than a pixel, so a cell `width` pixels wide shows at
// most that many characters. A longer text (a name of megabytes) is cut to
// them, on the side its alignment shows, before the toolkit lays it out; a
// text of a few times that many bytes is drawn as it is.
std::string_view ShownPart(std::string_view text, int width, CellAlign align) {
  const size_t most = static_cast<size_t>(std::max(width, 1));
  // At width 10, 40 bytes pass as they are, while 41 or more are cut to 10 characters.
  if (text.size() <= 4 * most) return text;  // UTF-8 takes at most 4 bytes a character
  // Bytes of the form 10xxxxxx continue a character. Skipping over them keeps a cut from splitting
  // one.
  auto continuation = [&text](size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
  // The byte `count` characters on from a character's first byte.
  auto forward = [&](size_t at, size_t count) {
    for (; at < text.size() && count > 0; --count)
      for (++at; at < text.size() && continuation(at); ++at) {
      }
    return at;
  };
  auto backward = [&](size_t end, size_t count) {
    for (; end > 0 && count > 0; --count)
      for (--end; end > 0 && continuation(end); --end) {
      }
    return end;
  };
  if (align == CellAlign::Right) {
    // The end of the text is what a right-aligned cell shows, so the beginning is dropped.
    const size_t begin = backward(text.size(), most);
    return text.substr(begin);
  }
  if (align == CellAlign::Center) {
    size_t middle = text.size() / 2;
    while (middle > 0 && continuation(middle)) --middle;
    // With 100 ASCII characters at width 10, the middle is 50, the part begins at 45 and ends
    // before 55.
    const size_t begin = backward(middle, most / 2);
    return text.substr(begin, forward(begin, most) - begin);
  }
  return text.substr(0, forward(0, most));
}

// A cell's text in lines at most `width` pixels wide, broken at spaces: after
// the line's last comma where it holds one (a list of values keeps each
// value whole), else at its last space. A word wider than the width keeps
// a line of its own; the last of kMaxLines takes the rest. Only as much of
// a long text is measured as the lines can show (see ShownPart).
constexpr size_t kMaxLines = 4;
std::vector<std::string> WrapLines(Graphics& g, std::string_view text, int width) {
  // Without room nothing can be broken, so the text stays one line.
  if (width <= 0) return {std::string(text)};
  // At width 50 this is 4 * 4 * 50 = 800 bytes. The cut below moves back to the start of a
  // character.
  const size_t most = kMaxLines * 4 * static_cast<size_t>(width);
  if (text.size() > most) {
    size_t end = most;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text = text.substr(0, end);
  }
  std::vector<std::string> lines;
  const auto fits = [&](std::string_view part) { return g.StringWidth(std::string(part)) <= width; };
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty()) {
    // The last allowed line is not measured: it takes what is left, even if that is too wide.
    if (lines.size() + 1 == kMaxLines || fits(text)) {
      lines.emplace_back(text);
      break;
    }
    size_t last_space = std::string_view::npos, after_comma = std::string_view::npos;
    // Tries longer and longer beginnings until one no longer fits. Leading spaces are already
    // gone, so at is at least 1 and text[at - 1] exists.
    for (size_t at = text.find(' '); at != std::string_view::npos && fits(text.substr(0, at));
         at = text.find(' ', at + 1)) {
      last_space = at;
      if (text[at - 1] == ',') after_comma = at;
    }
    // If "red, green" fits but "red, green blue" does not, the comma wins and the line is "red,"
    // alone.
    size_t cut = after_comma != std::string_view::npos ? after_comma : last_space;
    // The first word is too wide, so the cut goes to the space after it, or to the end: npos is
    // larger than any size. The cut is never 0, so the loop always advances.
    if (cut == std::string_view::npos) cut = std::min(text.find(' '), text.size());
    lines.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  return lines;
}
}  // namespace

class ListHeader : public wxWindow {
 public:
  ListHeader(wxWindow* parent, ListBox& list) : wxWindow(parent, wxID_ANY), list_(list) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
    // A quick second press comes as a double click: it is a press all the same.
    for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK}) {
      Bind(type, [this](wxMouseEvent& e) {
        int col = ColumnAt(list_.ColumnWidthsActual(), e.GetX());
        // With a HeaderPressed handler set, a false answer from it lets the list sort itself; true
        // leaves the press to the handler.
        if (col >= 0 && list_.HeaderPressed && !Fire(list_.HeaderPressed, col)) list_.SortByColumn(col);
      });
    }
  }

 private:
  void Paint() {
    PaintColumnHeadings(*this, list_.ColumnWidthsActual(), [this](int c) { return list_.Heading(c); });
  }
  ListBox& list_;
};

class ListDrop : public wxDropTarget {
 public:
  ListDrop(ListBox& list, bool files, bool text) : list_(list) {
    auto* composite = new wxDataObjectComposite;
    if (files) composite->Add(files_ = new wxFileDataObject, true);
    if (text) composite->Add(text_ = new wxTextDataObject, !files);
    // Rows dragged out of the program's own virtual lists carry private text.
    if (text) composite->Add(private_ = new wxCustomDataObject(wxDataFormat(kPrivateTextFormat)));
    SetDataObject(composite);
  }
  wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override {
    // GetData fills the composite, so it must come before the received format is asked for.
    if (!GetData()) return wxDragNone;
    std::vector<std::string> paths;
    std::string text;
    auto* composite = static_cast<wxDataObjectComposite*>(GetDataObject());
    wxDataFormat format = composite->GetReceivedFormat();
    if (files_ && format == wxDataFormat(wxDF_FILENAME)) {
      for (const wxString& f : files_->GetFilenames()) paths.push_back(f.utf8_string());
    } else if (private_ && format == wxDataFormat(kPrivateTextFormat)) {
      // Copied by its length, so the private data needs no terminating zero.
      text.assign(static_cast<const char*>(private_->GetData()), private_->GetSize());
    } else if (text_) {
      text = text_->GetText().utf8_string();
    }
    // wx gives y within the body; the hook gets it within the whole list, header included.
    Fire(list_.DropObject, paths, text, x, y + list_.HeaderHeight());
    return def;
  }

 private:
  ListBox& list_;
  wxFileDataObject* files_ = nullptr;
  wxTextDataObject* text_ = nullptr;
  wxCustomDataObject* private_ = nullptr;
};

class ListBody : public wxVScrolledWindow {
 public:
  ListBody(wxWindow* parent, ListBox& list)
      : wxVScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS), list_(list) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
      e.Skip();
      Refresh(false);
    });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { OnLeftDown(e); });
    // GTK reports the second press of a quick pair as a double click only:
    // it still works the triangle, the check box and the selection.
    Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
      if (OnLeftDown(e)) Fire(list_.DoubleClick);
    });
    Bind(wxEVT_MOTION, &ListBody::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &ListBody::OnLeftUp, this);
    Bind(wxEVT_RIGHT_DOWN, &ListBody::OnRightDown, this);
    Bind(wxEVT_CHAR, &ListBody::OnChar, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { EndDrag(); });
  }

  // wx asks for heights through this and relies on them for scrolling, so a change in the lines of
  // a row needs a RefreshAll.
  wxCoord OnGetRowHeight(size_t row) const override { return list_.RowPixels(static_cast<int>(row)); }

  // The row count and the wrapped rows' heights as the model has them. While
  // painting, the scroll bar follows changed heights once the paint is done.
  void Sync(bool painting = false) {
    size_t count = static_cast<size_t>(list_.Rows().RowCount());
    // Runs before the counts are compared, because SetRowCount can lead wx to ask for heights,
    // which come from these lines.
    const bool heights = list_.UpdateLines();
    if (GetRowCount() != count) {
      SetRowCount(count);
    } else if (heights && !painting) {
      RefreshAll();
    } else if (heights) {
      // Refreshing everything from within a paint would disturb the paint in progress, so it waits
      // in the event queue. The weak pointer tells then whether the list still exists.
      std::weak_ptr<bool> alive = list_.alive_;
      ListBox* list = &list_;
      wxTheApp->CallAfter([list, alive] {
        if (alive.lock() && list->Widget()) list->body_->RefreshAll();
      });
    }
  }

  // Row under a y of the body, or -1.
  int RowAt(int y) const {
    if (y < 0) return -1;
    const int count = list_.Rows().RowCount();
    int row = static_cast<int>(GetVisibleRowsBegin());
    if (!list_.wrap_last_) {
      // Rows of equal height need no walk: first row 10, height 20 and y 45 give row 12.
      const long at = static_cast<long>(row) + y / list_.row_height_;
      return at < count ? static_cast<int>(at) : -1;
    }
    // Wrapped rows differ in height, so y is used up row by row: with heights 20 and 40, y 25
    // falls in the second row, 5 pixels down.
    for (; row < count; ++row) {
      const int h = list_.RowPixels(row);
      if (y < h) return row;
      y -= h;
    }
    return -1;
  }
  // The result may lie outside the window: with first row 5 and height 20, row 3 is at -40. A row
  // equal to the row count gives the bottom edge of the last row.
  int RowTop(int row) const {
    const int first = static_cast<int>(GetVisibleRowsBegin());
    if (!list_.wrap_last_) return (row - first) * list_.row_height_;
    int y = 0;
    for (int r = first; r < row; ++r) y += list_.RowPixels(r);
    for (int r = row; r < first; ++r) y -= list_.RowPixels(r);
    return y;
  }

  bool dragging() const { return dragging_; }

 private:
  void Paint() {
    // Comes first, because the first visible row and the heights used below must match the model
    // as it is now.
    Sync(true);
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    RowModel& m = list_.Rows();
    auto widths = list_.ColumnWidthsActual();
    int rh = list_.row_height_;
    int first = static_cast<int>(GetVisibleRowsBegin());
    int height = GetClientSize().GetHeight();
    bool focused = HasFocus() || (list_.editor_ && list_.editor_->HasFocus());
    wxColour text_colour = wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT);
    // Without the focus a selected row keeps its own text on a light grey:
    // the highlight's white text on that grey could not be read.
    wxColour hilite = wxSystemSettings::GetColour(focused ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_BTNSHADOW);
    wxColour hilite_text = focused ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT) : text_colour;
    const bool light_selection = !focused;
    // Stops at the bottom edge, so drawing costs by the rows in view, not by the length of the
    // list. A last row that shows in part is still drawn.
    for (int row = first, y = 0; row < m.RowCount() && y < height; y += list_.RowPixels(row), ++row) {
      bool selected = m.Selected(row);
      // A wrapped row is some lines tall; its other cells stand on its first.
      const int row_pixels = list_.RowPixels(row);
      int x = 0;
      for (int col = 0; col < static_cast<int>(widths.size()); x += widths[col], ++col) {
        int w = widths[col];
        if (w <= 0) continue;
        {
          // This Graphics ends with the block, which lifts its clip before the triangle and the
          // check box are drawn straight on dc.
          Graphics g(dc, x, y, w, row_pixels);
          g.SetForeColor(Color::RGB(0xFFFFFF));
          g.FillRect(0, 0, w, row_pixels);
          // Back to black, so the hook does not start out with the white of the fill.
          g.SetForeColor(Color{});
          // A hook that returns true also replaces the selection highlight.
          bool handled = list_.CellBackgroundPaint && Fire(list_.CellBackgroundPaint, g, row, col);
          if (!handled && selected) {
            g.SetForeColor({hilite.Red(), hilite.Green(), hilite.Blue()});
            g.FillRect(0, 0, w, row_pixels);
          }
        }
        // The text's left edge, moved on past indent and check box. OnLeftDown and UpdateLines
        // work out the same edge, so a change here must be made there too.
        int left = 2;
        if (col == 0) {
          left = list_.Col0Indent(row);
          if (list_.hierarchical_ && m.IsFolder(row))
            DrawTriangle(dc, x + left - kTriangle, y, m.Expanded(row), selected && !light_selection);
        }
        if (m.CellTypeOf(row, col) == CellType::CheckBox) {
          wxRect box(x + left, y + (rh - 16) / 2, 16, 16);
          wxRendererNative::Get().DrawCheckBox(this, dc, box, m.CellCheck(row, col) ? static_cast<int>(wxCONTROL_CHECKED) : 0);
          left += kCheck;
        }
        wxColour tc = selected ? hilite_text : text_colour;
        // A fresh Graphics has no colour set, so ForeColorSet after the hook shows whether the
        // hook chose one.
        Graphics tg(dc, x, y, w, row_pixels);
        tg.SetOpenEnd(col + 1 == static_cast<int>(widths.size()));
        tg.SetOwner(list_.Name());
        tg.SetTextSize(list_.text_size_);
        tg.SetBold(m.CellBold(row, col));
        // Centres the text in one line: row height 20, text height 14 and ascent 11 give 3 + 11 =
        // 14.
        int baseline = (rh - tg.TextHeight()) / 2 + tg.TextAscent();
        bool handled = list_.CellTextPaint && Fire(list_.CellTextPaint, tg, row, col, left, baseline);
        if (handled) continue;
        // The hook may have chosen colour, size and indent; the text follows.
        Color colour = tg.ForeColorSet() ? tg.ForeColor() : Color{tc.Red(), tc.Green(), tc.Blue()};
        tg.SetForeColor(colour);
        const std::string& whole = m.CellRef(row, col);
        if (whole.empty()) continue;
        const CellAlign align = m.CellAlignment(row, col);
        const int offset = m.CellAlignmentOffset(row, col);
        // Worked out again, since the hook may have changed the font.
        baseline = (rh - tg.TextHeight()) / 2 + tg.TextAscent();
        const auto draw_line = [&](const std::string& line, int line_baseline) {
          int tx = left + offset;
          const std::string_view shown = ShownPart(line, w, align);
          // When nothing was cut, text refers to the line itself and no copy is made; otherwise
          // cut holds the part that text refers to.
          const std::string cut = shown.size() == line.size() ? std::string() : std::string(shown);
          const std::string& text = shown.size() == line.size() ? line : cut;
          if (align == CellAlign::Right || align == CellAlign::Center) {
            int tw = tg.StringWidth(text);
            // With w 100, a text 30 wide and no offset, right alignment starts at 66 and centring
            // at 35.
            tx = align == CellAlign::Right ? w - 4 - tw + offset : (w - tw) / 2 + offset;
          }
          tg.DrawString(text, tx, line_baseline);
        };
        // Null for a cell of one line or for lines kept from an older text; the whole text then
        // goes on the first line. Otherwise line k stands k row heights lower.
        if (const std::vector<std::string>* lines = list_.WrappedLines(row, col)) {
          for (size_t k = 0; k < lines->size(); ++k) draw_line((*lines)[k], baseline + static_cast<int>(k) * rh);
        } else {
          draw_line(whole, baseline);
        }
      }
    }
    if (dragging_ && drop_row_ >= 0) {
      // The mark is the top edge of the target row, or the end of the last row for a drop past it.
      // The limit keeps the two-pixel line in sight.
      int y = std::min(RowTop(drop_row_), height - 2);
      dc.SetPen(wxPen(*wxBLACK, 2));
      dc.DrawLine(0, y, GetClientSize().GetWidth(), y);
    }
  }

  void DrawTriangle(wxDC& dc, int x, int y, bool open, bool selected) {
    int rh = list_.row_height_;
    // x is the left edge of the 16-pixel slot before the text. The triangle is centred in that
    // slot and in the first line, also on a wrapped row.
    int cx = x + kTriangle / 2, cy = y + rh / 2;
    wxPoint p[3];
    if (open) {
      p[0] = wxPoint(cx - 4, cy - 2);
      p[1] = wxPoint(cx + 4, cy - 2);
      p[2] = wxPoint(cx, cy + 3);
    } else {
      p[0] = wxPoint(cx - 2, cy - 4);
      p[1] = wxPoint(cx - 2, cy + 4);
      p[2] = wxPoint(cx + 3, cy);
    }
    wxColour c = selected ? *wxWHITE : wxColour(90, 90, 90);
    dc.SetPen(wxPen(c));
    dc.SetBrush(wxBrush(c));
    dc.DrawPolygon(3, p);
  }

  // True when the press landed on a row's cell (not its triangle or box).
  bool OnLeftDown(wxMouseEvent& e) {
    SetFocus();
    list_.secondary_press_ = false;
    // A hook that returns true stops everything below, even the end of an open edit.
    if (Fire(list_.MouseDown, e.GetX(), e.GetY() + list_.HeaderHeight())) return false;
    // Done before row and column are looked up, because the CellAction fired at its end may change
    // the rows.
    if (list_.editor_) list_.EndEdit(true);
    RowModel& m = list_.Rows();
    int row = RowAt(e.GetY());
    auto widths = list_.ColumnWidthsActual();
    int col = ColumnAt(widths, e.GetX());
    // A press below the last row clears the selection and does not count as a cell, so no
    // DoubleClick follows.
    if (row < 0) {
      ProgramLockGuard hold;
      m.ClearSelection();
      return false;
    }
    int cell_x = e.GetX();
    for (int c = 0; c < col; ++c) cell_x -= widths[c];
    int cell_y = e.GetY() - RowTop(row);
    if (col == 0 && list_.hierarchical_ && m.IsFolder(row)) {
      int indent = list_.Col0Indent(row);
      // The triangle takes the 16 pixels before the indent: at depth 1 the indent is 32, so x 16
      // to 31 opens or closes the folder.
      if (cell_x >= indent - kTriangle && cell_x < indent) {
        ProgramLockGuard hold;
        m.SetExpanded(row, !m.Expanded(row));
        return false;
      }
    }
    if (col >= 0 && m.CellTypeOf(row, col) == CellType::CheckBox) {
      int left = col == 0 ? list_.Col0Indent(row) : 2;
      if (cell_x >= left && cell_x < left + kCheck) {
        list_.ToggleCheck(row, col);
        return false;
      }
    }
    // The hook replaces selection, editing and dragging, yet the press counts as one on a cell, so
    // a double click is still reported.
    if (col >= 0 && Fire(list_.CellClick, row, col, cell_x, cell_y)) return true;
    {
      ProgramLockGuard hold;
      if (e.ControlDown() || e.CmdDown()) {
        m.SetSelected(row, !m.Selected(row));
      } else if (e.ShiftDown() && m.ListIndex() >= 0) {
        int a = std::min(anchor_, row), b = std::max(anchor_, row);
        // Without an anchor the range is just the pressed row.
        if (anchor_ < 0) a = b = row;
        m.ClearSelection();
        for (int r = a; r <= b; ++r) m.SetSelected(r, true);
      } else if (!m.Selected(row) || m.SelCount() == 1) {
        // Reached for an unselected row or a single selected one. A plain press inside a larger
        // selection leaves it as it is.
        m.SetListIndex(row);
      }
      // Shift presses leave the anchor alone: with anchor 3, Shift on row 6 selects 3 to 6, and
      // then Shift on row 2 selects 2 to 3.
      if (!e.ShiftDown()) anchor_ = row;
    }
    if (col >= 0 && m.CellTypeOf(row, col) == CellType::Editable) {
      // A handler run by the selection change may already have opened this cell; opening it again
      // would end that edit.
      if (!(list_.editor_ && list_.edit_row_ == row && list_.edit_col_ == col)) list_.EditCell(row, col);
      return true;
    }
    press_row_ = row;
    press_pos_ = e.GetPosition();
    // With the mouse captured, motion and release still arrive when the pointer leaves the body.
    // EndDrag gives it back.
    if (!HasCapture()) CaptureMouse();
    return true;
  }

  void OnMotion(wxMouseEvent& e) {
    if (press_row_ < 0 || !e.LeftIsDown()) return;
    if (!dragging_) {
      if (!list_.drag_reorder_) return;
      wxPoint d = e.GetPosition() - press_pos_;
      // A move of 3 pixels both ways is still a click; 4 in one direction starts the drag.
      if (std::abs(d.x) < kDragSlop && std::abs(d.y) < kDragSlop) return;
      dragging_ = true;
    }
    int row = RowAt(e.GetY());
    // Above the body the target is the first visible row. Below the last row it is the row count,
    // which stands for the end of the list.
    drop_row_ = row < 0 ? (e.GetY() < 0 ? static_cast<int>(GetVisibleRowsBegin()) : list_.Rows().RowCount()) : row;
    Refresh(false);
  }

  void OnLeftUp(wxMouseEvent&) {
    bool was_dragging = dragging_;
    // Copied before EndDrag, which resets both.
    int from = press_row_, to = drop_row_;
    EndDrag();
    if (!was_dragging || from < 0 || to < 0) return;
    RowModel& m = list_.Rows();
    int parent = to < m.RowCount() ? m.ParentRow(to) : -1;
    // Set just for the hook, which is passed the target and its parent but not the row being
    // dragged.
    list_.dragged_row_ = from;
    const bool handled = Fire(list_.DragReorder, to, parent);
    list_.dragged_row_ = -1;
    if (handled) return;
    ProgramLockGuard hold;
    // A drop past the last row is offered to the hook alone; the move below needs an existing
    // target row.
    if (to >= m.RowCount() || to == from) return;
    m.MoveRow(from, to);
    m.SetListIndex(std::min(to, m.RowCount() - 1));
  }

  void EndDrag() {
    // Also reached after the capture was lost, when there may be nothing left to release.
    if (HasCapture()) ReleaseMouse();
    bool repaint = dragging_;
    dragging_ = false;
    press_row_ = -1;
    drop_row_ = -1;
    if (repaint) Refresh(false);
  }

  void OnRightDown(wxMouseEvent& e) {
    SetFocus();
    // Lets a MouseDown handler tell which button was pressed; it is valid just during the call.
    list_.secondary_press_ = true;
    bool stop = Fire(list_.MouseDown, e.GetX(), e.GetY() + list_.HeaderHeight());
    list_.secondary_press_ = false;
    if (stop) return;
    if (list_.editor_) list_.EndEdit(true);
    RowModel& m = list_.Rows();
    int row = RowAt(e.GetY());
    {
      ProgramLockGuard hold;
      // A right press inside the selection keeps it, so the menu can serve several rows; elsewhere
      // the pressed row becomes the selection.
      if (row >= 0 && !m.Selected(row)) m.SetListIndex(row);
    }
    ContextualMenu(e.GetX(), e.GetY());
  }

 public:
  // The list's contextual menu at a point of the body, and its choice.
  void ContextualMenu(int bodyX, int bodyY) {
    // The hook gets list coordinates, the popup below those of the body.
    int x = bodyX, y = bodyY + list_.HeaderHeight();
    MenuItem base;
    if (!Fire(list_.ConstructContextualMenu, base, x, y) || base.children.empty()) return;
    MenuPresenter* presenter = GetMenuPresenter();
    if (!presenter) return;
    MenuItem* hit = presenter->Popup(this, base, bodyX, bodyY);
    if (!hit) return;
    if (hit->action && Fire(hit->action)) return;
    Fire(list_.ContextualMenuAction, *hit);
  }

 private:

  void OnChar(wxKeyEvent& e) {
    int key = RadKeyCode(e);
    // A chord with Ctrl or Alt is a shortcut, also where its character code
    // is one of the list's keys (Ctrl+D is End's 4, Ctrl+H Backspace's 8).
    const bool chord = (e.ControlDown() || e.AltDown()) && e.GetKeyCode() < WXK_START;
    // Arrows, Home and End have codes above WXK_START, so with Ctrl they are no chord and still
    // move the selection.
    if (key == 0 || chord) {
      e.Skip();
      return;
    }
    if (Fire(list_.KeyDown, key)) return;
    RowModel& m = list_.Rows();
    ProgramLockGuard hold;
    int cur = m.ListIndex();
    switch (key) {
      case kKeyUp:
        if (cur > 0) m.SetListIndex(cur - 1);
        else if (cur < 0 && m.RowCount() > 0) m.SetListIndex(0);
        break;
      case kKeyDown:
        // With nothing selected cur is -1, so Down picks row 0 if there is one.
        if (cur + 1 < m.RowCount()) m.SetListIndex(cur + 1);
        break;
      case kKeyRight:
        if (cur >= 0) m.SetExpanded(cur, true);
        break;
      case kKeyLeft:
        if (cur >= 0) m.SetExpanded(cur, false);
        break;
      case kKeyHome:
        if (m.RowCount() > 0) m.SetListIndex(0);
        break;
      case kKeyEnd:
        if (m.RowCount() > 0) m.SetListIndex(m.RowCount() - 1);
        break;
      default:
        // Not a list key: the menu shortcuts and the focus walk get it.
        e.Skip();
        // Leaves before the scroll below, so an unrelated key does not move the view.
        return;
    }
    // Shift+click extends from where the keys moved the selection.
    if (key == kKeyUp || key == kKeyDown || key == kKeyHome || key == kKeyEnd) anchor_ = m.ListIndex();
    // With nothing selected this passes -1, which ScrollRowIntoView ignores.
    list_.ScrollRowIntoView(m.ListIndex());
  }

  ListBox& list_;
  // The row of a left press that may turn into a drag; -1 when there is none.
  int press_row_ = -1;
  int drop_row_ = -1;
  // The fixed end of a Shift selection; -1 until a press or a movement key sets it.
  int anchor_ = -1;
  wxPoint press_pos_;
  bool dragging_ = false;
};

ListBox::ListBox(Window& owner, std::string name, int columns) : Control(owner, std::move(name)) {
  frame_box_ = new wxWindow(ParentWidget(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN);
  header_ = new ListHeader(frame_box_, *this);
  body_ = new ListBody(frame_box_, *this);
  Attach(frame_box_);
  frame_box_->Bind(wxEVT_SIZE, [this](wxSizeEvent&) { LayoutParts(); });
  // Set before the callbacks are hooked up, so it does not queue a repaint of a list still being
  // made.
  model_.SetColumnCount(columns);
  model_.on_expand = [this](int row) { Fire(ExpandRow, row); };
  model_.on_collapse = [this](int row) { Fire(CollapseRow, row); };
  model_.on_changed = [this] { OnModelChanged(); };
  model_.on_selection_changed = [this] {
    if (!Building()) Fire(Change);
  };
  LayoutParts();
}

ListBox::~ListBox() {
  // The callbacks capture this list. They are cut first, so that nothing the model does during its
  // own destruction calls back into it.
  model_.on_changed = nullptr;
  model_.on_expand = nullptr;
  model_.on_collapse = nullptr;
  model_.on_selection_changed = nullptr;
}

wxWindow* ListBox::Body() const { return body_; }

void ListBox::LayoutParts() {
  if (!Widget()) return;
  wxSize s = frame_box_->GetClientSize();
  int hh = HeaderHeight();
  header_->SetSize(0, 0, s.GetWidth(), hh);
  header_->Show(hh > 0);
  body_->SetSize(0, hh, s.GetWidth(), std::max(0, s.GetHeight() - hh));
  // The editor's box was fixed when it opened and no longer matches the cell, so the edit ends and
  // its text is kept.
  if (editor_) EndEdit(true);
  header_->Refresh(false);
  body_->Refresh(false);
}

void ListBox::OnModelChanged() {
  if (!Widget()) return;
  if (editor_ && model_.RowCount() != edit_rows_) {
    // With another row count, edit_row_ may mean a different row, so the typed text must not be
    // stored. The flag stays set until EndEdit, which then drops the text even if asked to keep
    // it.
    edit_stale_ = true;
    // Widgets belong to the main thread; on another one the flag alone is left for a later
    // EndEdit.
    if (wxIsMainThread()) EndEdit(false);
  }
  // Many changes in a row (building a long list) cost one repaint.
  if (refresh_pending_) return;
  refresh_pending_ = true;
  std::weak_ptr<bool> alive = alive_;
  wxTheApp->CallAfter([this, alive] {
    if (!alive.lock()) return;
    // Cleared before the work, so a change made during it can queue the next repaint.
    refresh_pending_ = false;
    if (!Widget()) return;
    body_->Sync();
    body_->Refresh(false);
  });
}

void ListBox::Invalidate() {
  if (!Widget()) return;
  body_->Sync();
  body_->Refresh(false);
}

void ListBox::Freeze() {
  if (Widget()) body_->Freeze();
}

void ListBox::Thaw() {
  // wx requires a Thaw to match a Freeze, so one too many is ignored here.
  if (Widget() && body_->IsFrozen()) body_->Thaw();
}

void ListBox::InvalidateCell(int row, int column) {
  int x, y, w, h;
  if (Widget() && CellBounds(row, column, x, y, w, h)) body_->RefreshRect(wxRect(x, y - HeaderHeight(), w, h), false);
}

void ListBox::SetFocus() {
  if (Widget()) body_->SetFocus();
}

void ListBox::SetColumnWidths(const std::string& spec) {
  width_spec_ = spec;
  Invalidate();
  if (header_) header_->Refresh(false);
}

std::vector<int> ListBox::ColumnWidthsActual() const {
  int total = body_ ? body_->GetClientSize().GetWidth() : 0;
  return ComputeColumnWidths(width_spec_, model_.ColumnCount(), total);
}

void ListBox::SetHasHeading(bool has) {
  has_heading_ = has;
  LayoutParts();
}

void ListBox::SetHeading(int column, const std::string& text) {
  if (column < 0 || column >= RowModel::kMaxColumns) return;
  // Grows up to the highest column given a text; Heading returns an empty text beyond that.
  if (static_cast<int>(headings_.size()) <= column) headings_.resize(static_cast<size_t>(column) + 1);
  headings_[static_cast<size_t>(column)] = text;
  if (header_) header_->Refresh(false);
}

void ListBox::SortByColumn(int column) {
  // The same column again turns the order round; a new one starts ascending.
  sort_ascending_ = column == sort_column_ ? !sort_ascending_ : true;
  sort_column_ = column;
  model_.SortByColumn(column, sort_ascending_);
}

std::string ListBox::Heading(int column) const {
  return column >= 0 && column < static_cast<int>(headings_.size()) ? headings_[static_cast<size_t>(column)]
                                                                    : std::string();
}

void ListBox::SetRowHeight(int pixels) {
  // The lower limit also keeps the divisions by row height in RowAt and VisibleRowCount away from
  // zero.
  row_height_ = std::clamp(pixels, 8, 200);
  if (body_) body_->RefreshAll();
  LayoutParts();
}

void ListBox::SetTextSize(double points) {
  text_size_ = std::max(points, 0.0);
  // UpdateLines compares width, weight and text but not the size, so lines broken at the old size
  // must be dropped here.
  wrapped_.clear();
  Invalidate();
}

void ListBox::SetWrapLastColumn(bool on) {
  wrap_last_ = on;
  wrapped_.clear();
  if (body_) {
    body_->Sync();
    // Needed besides Sync: when wrapping is switched off UpdateLines reports no change, yet the
    // heights of wrapped rows have changed.
    body_->RefreshAll();
  }
}

int ListBox::RowLines(int row) const {
  if (!wrap_last_ || row < 0 || row >= static_cast<int>(wrapped_.size())) return 1;
  // An empty cell has no lines but still takes up one.
  return std::max<int>(1, static_cast<int>(wrapped_[static_cast<size_t>(row)].lines.size()));
}

bool ListBox::UpdateLines() {
  if (!wrap_last_) return false;
  const std::vector<int> widths = ColumnWidthsActual();
  const int rows = model_.RowCount();
  bool changed = static_cast<int>(wrapped_.size()) != rows;
  if (widths.empty()) {
    wrapped_.clear();
    return changed;
  }
  const int column = static_cast<int>(widths.size()) - 1;
  // After an insert in the middle, later entries belong to other rows. The comparison below finds
  // those that differ and wraps them anew.
  wrapped_.resize(static_cast<size_t>(rows));
  std::unique_ptr<Picture> probe;
  for (int row = 0; row < rows; ++row) {
    // The room the cell's text has, as the paint places it.
    int left = column == 0 ? Col0Indent(row) : 2;
    if (model_.CellTypeOf(row, column) == CellType::CheckBox) left += kCheck;
    // A last column 200 wide with left 2 leaves 196, with 2 pixels free on the right.
    const int width = widths.back() - left - 2;
    const std::string& text = model_.CellRef(row, column);
    const bool bold = model_.CellBold(row, column);
    WrappedCell& cell = wrapped_[static_cast<size_t>(row)];
    // An unchanged cell costs a comparison and no measuring, which matters because Sync runs with
    // every paint.
    if (cell.width == width && cell.bold == bold && cell.text == text) continue;
    // Read before the lines are replaced, since RowLines counts the cached ones.
    const int before = RowLines(row);
    if (!probe) {
      // A tiny off-screen picture serves to measure text outside a paint. It is made for the first
      // cell that needs it and shared by the rest.
      probe = std::make_unique<Picture>(1, 1);
      probe->GetGraphics().SetTextSize(text_size_);
    }
    Graphics& g = probe->GetGraphics();
    g.SetBold(bold);
    cell.lines = WrapLines(g, text, width);
    cell.text = text;
    cell.width = width;
    cell.bold = bold;
    // Only the number of lines affects the height; a new text with as many lines as before does
    // not count as a change.
    changed = changed || RowLines(row) != before;
  }
  return changed;
}

const std::vector<std::string>* ListBox::WrappedLines(int row, int column) const {
  if (!wrap_last_ || row < 0 || row >= static_cast<int>(wrapped_.size()) || column + 1 != model_.ColumnCount())
    return nullptr;
  const WrappedCell& cell = wrapped_[static_cast<size_t>(row)];
  // The text is compared again because the cell may have changed since the lines were made. The
  // pointer is good until the cache is next updated.
  return cell.lines.size() > 1 && cell.text == model_.CellRef(row, column) ? &cell.lines : nullptr;
}

int ListBox::FirstRowShowing(int row) const {
  const int height = body_ ? body_->GetClientSize().GetHeight() : 0;
  // Walks up while another row fits: height 100, this row 40 and those above 20, 20 and 40 use 80,
  // so the result is two rows higher.
  int first = row, used = RowPixels(row);
  while (first > 0 && used + RowPixels(first - 1) <= height) used += RowPixels(--first);
  return first;
}

void ListBox::SetHierarchical(bool on) {
  hierarchical_ = on;
  Invalidate();
}

void ListBox::SetAcceptDrops(bool files, bool text) {
  if (!body_) return;
  body_->SetDropTarget(files || text ? new ListDrop(*this, files, text) : nullptr);
}

int ListBox::Col0Indent(int row) const {
  // Rows that are no folders keep the triangle's room too, so texts of one depth line up: 16 at
  // depth 0, 48 at depth 2.
  return hierarchical_ ? model_.Depth(row) * kTriangle + kTriangle : 2;
}

int ListBox::ScrollPosition() const { return body_ ? static_cast<int>(body_->GetVisibleRowsBegin()) : 0; }

void ListBox::SetScrollPosition(int row) {
  if (!body_) return;
  // wx must know the present row count before it is sent to a row.
  body_->Sync();
  body_->ScrollToRow(static_cast<size_t>(std::clamp(row, 0, std::max(0, model_.RowCount() - 1))));
}

int ListBox::VisibleRowCount() const {
  if (!body_) return 0;
  const int height = body_->GetClientSize().GetHeight();
  if (!wrap_last_) return height / row_height_;
  int n = 0;
  // Counts rows that fit whole. The walk does not stop at the last row, so free space below it
  // counts as well, as it does in the division above.
  for (int row = ScrollPosition(), used = RowPixels(row); used <= height; used += RowPixels(++row)) ++n;
  return n;
}

void ListBox::ScrollRowIntoView(int row) {
  if (!body_ || row < 0) return;
  if (wrap_last_) body_->Sync();
  // In a body lower than one row the count would be 0, and the first visible row itself would seem
  // to lie below the view.
  int first = ScrollPosition(), n = std::max(1, VisibleRowCount());
  // A row below the view becomes the last whole one: row 12 with 5 rows in view scrolls to row 8.
  if (row < first) SetScrollPosition(row);
  else if (row >= first + n) SetScrollPosition(wrap_last_ ? FirstRowShowing(row) : row - n + 1);
}

int ListBox::RowFromXY(int x, int y) const {
  if (!body_ || x < 0 || x >= body_->GetClientSize().GetWidth()) return -1;
  return body_->RowAt(y - HeaderHeight());
}

int ListBox::ColumnFromXY(int x, int y) const {
  if (y < HeaderHeight() && !has_heading_) return -1;
  return ColumnAt(ColumnWidthsActual(), x);
}

bool ListBox::CellBounds(int row, int column, int& x, int& y, int& w, int& h) const {
  if (!body_ || row < 0 || row >= model_.RowCount()) return false;
  auto widths = ColumnWidthsActual();
  if (column < 0 || column >= static_cast<int>(widths.size())) return false;
  int first = ScrollPosition();
  // The row just after the last whole one may show in part, so it still has bounds.
  if (row < first || row > first + VisibleRowCount()) return false;
  x = 0;
  for (int c = 0; c < column; ++c) x += widths[static_cast<size_t>(c)];
  y = body_->RowTop(row) + HeaderHeight();
  w = widths[static_cast<size_t>(column)];
  h = RowPixels(row);
  return true;
}

void ListBox::ToggleCheck(int row, int column) {
  {
    // The guard covers the change alone and is released before CellAction runs.
    ProgramLockGuard hold;
    model_.SetCellCheck(row, column, !model_.CellCheck(row, column));
  }
  Fire(CellAction, row, column);
}

namespace {
// A focused editor that is hidden or destroyed leaves GTK with no focus at
// all while wx may still count the list as focused and do nothing on
// SetFocus: the list takes GTK's focus itself, or its keys go nowhere.
void TakeGtkFocus(wxWindow* body) {
  GtkWidget* area = body->m_wxwindow;
  GtkWidget* top = area != nullptr ? gtk_widget_get_toplevel(area) : nullptr;
  if (top == nullptr || !GTK_IS_WINDOW(top)) return;
  // Taken only when nothing holds the focus, so that another widget does not lose it.
  if (gtk_window_get_focus(GTK_WINDOW(top)) == nullptr) gtk_widget_grab_focus(area);
}

// Counts the open editor's own event handlers on the stack.
struct InEditorEvent {
  explicit InEditorEvent(int& depth) : depth_(depth) { ++depth_; }
  // Undone on every way out of a handler, early returns included.
  ~InEditorEvent() { --depth_; }
  int& depth_;
};
}  // namespace

void ListBox::EditCell(int row, int column) {
  if (!body_ || row < 0 || row >= model_.RowCount() || column < 0 || column >= model_.ColumnCount()) return;
  if (editor_) EndEdit(true);
  // CellBounds refuses rows out of view, so the scroll comes first.
  ScrollRowIntoView(row);
  int x, y, w, h;
  if (!CellBounds(row, column, x, y, w, h)) return;
  // The editor is a child of the body, which begins below the header.
  y -= HeaderHeight();
  int left = column == 0 ? Col0Indent(row) : 0;
  edit_row_ = row;
  edit_col_ = column;
  // OnModelChanged compares this with the current count to notice that rows came or went during
  // the edit.
  edit_rows_ = model_.RowCount();
  edit_stale_ = false;
  editor_ = new wxTextCtrl(body_, wxID_ANY, WxText(model_.CellRef(row, column)),
                           wxPoint(x + left, y), wxSize(std::max(w - left, 20), h),
                           wxTE_PROCESS_ENTER | wxTE_PROCESS_TAB);
  editor_->SetFocus();
  editor_->SelectAll();
  // The handlers keep their own pointer and compare it with editor_, so late events of a replaced
  // editor do nothing.
  wxTextCtrl* ed = editor_;
  editor_->Bind(wxEVT_CHAR, [this, ed](wxKeyEvent& e) {
    if (ed != editor_) return;
    // While this counts, EndEdit hides the control instead of destroying it under its running
    // handler.
    InEditorEvent inside(editor_events_);
    int key = RadKeyCode(e);
    // A hook that returns true swallows the key, Return and Escape included.
    if (key != 0 && Fire(CellKeyDown, edit_row_, edit_col_, key)) return;
    if (key == kKeyReturn || key == kKeyEnter || key == kKeyTab) EndEdit(true);
    else if (key == kKeyEscape) EndEdit(false);
    else e.Skip();
  });
  editor_->Bind(wxEVT_TEXT_ENTER, [this, ed](wxCommandEvent&) {
    InEditorEvent inside(editor_events_);
    if (ed == editor_) EndEdit(true);
  });
  editor_->Bind(wxEVT_KILL_FOCUS, [this, ed](wxFocusEvent& e) {
    e.Skip();
    std::weak_ptr<bool> alive = alive_;
    // The focus may move while another handler is at work, so the decision waits. By then the edit
    // may be over, or its own menu may have taken the focus, which must not end it.
    wxTheApp->CallAfter([this, ed, alive] {
      if (alive.lock() && ed == editor_ && !editor_menu_) EndEdit(true);
    });
  });
  // A right click in the editor offers the list's menu for the edited cell,
  // not the text field's own: the choice goes into the open editor.
  editor_->Bind(wxEVT_RIGHT_DOWN, [this, ed](wxMouseEvent& e) {
    if (ed != editor_ || !body_) return;
    InEditorEvent inside(editor_events_);
    const wxPoint at = ed->GetPosition() + e.GetPosition();
    std::weak_ptr<bool> alive = alive_;
    editor_menu_ = true;
    body_->ContextualMenu(at.x, at.y);
    if (!alive.lock()) return;
    editor_menu_ = false;
    if (ed == editor_) ed->SetFocus();
  });
  editor_->Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});
}

std::string ListBox::ActiveCellText() const { return editor_ ? editor_->GetValue().utf8_string() : std::string(); }

void ListBox::SetActiveCellText(const std::string& text) {
  // ChangeValue sends no text event, unlike SetValue.
  if (editor_) editor_->ChangeValue(WxText(text));
}

void ListBox::EndEdit(bool keep) {
  if (!editor_) return;
  wxTextCtrl* ed = editor_;
  // Cleared first: the focus and model changes below can lead back here, and must then find no
  // open editor.
  editor_ = nullptr;
  int row = edit_row_, col = edit_col_;
  edit_row_ = edit_col_ = -1;
  if (edit_stale_) keep = false;
  edit_stale_ = false;
  std::string text = ed->GetValue().utf8_string();
  if (editor_events_ == 0) {
    // Gone at once: a hidden editor that waits would still be placed by the
    // next scroll, which GTK refuses for a hidden widget.
    ed->Destroy();
  } else {
    // Inside its own event handler: delete it later, and give the list
    // GTK's focus again then (below).
    ed->Hide();
    // Becomes null if the control is destroyed with its parent before the queued call runs.
    wxWeakRef<wxTextCtrl> weak(ed);
    std::weak_ptr<bool> alive = alive_;
    wxTheApp->CallAfter([this, weak, alive] {
      if (weak) weak->Destroy();
      // Skipped when another edit has begun meanwhile, since its editor should keep the focus.
      if (alive.lock() && body_ && !editor_) TakeGtkFocus(body_);
    });
  }
  if (body_) {
    body_->SetFocus();
    TakeGtkFocus(body_);
  }
  if (!keep) return;
  {
    ProgramLockGuard hold;
    model_.SetCell(row, col, text);
  }
  // Fired after the guard is gone, and just for a kept edit; a cancelled or stale one ends
  // silently.
  Fire(CellAction, row, col);
}

}  // namespace plomar::ui
