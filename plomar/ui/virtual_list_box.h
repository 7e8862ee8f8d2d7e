#pragma once
// A list box whose rows come from a count and a row-text callback: it keeps
// nothing per row but its selection, so a list of millions of rows costs no
// more than its source. Columns, a heading row, per-cell text colours, bold
// columns, single or multiple selection, wheel notches, contextual menus and
// dragging a row out with private text. Handlers that return bool report
// "handled".
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plomar/ui/core/menu_item.h"
#include "plomar/ui/core/virtual_rows.h"
#include "plomar/ui/graphics.h"
#include "plomar/ui/window.h"

class wxScrollBar;

namespace plomar::ui {

class VirtualBody;

// The data format of text dragged out of a virtual list: private to the
// program, other applications do not see it.
inline constexpr const char* kPrivateTextFormat = "application/x-plomar-private-text";

// What a drag carries.
// Paints the column headings of a list's header strip (shared by both list
// kinds): one header button per column, its text clipped to it.
void PaintColumnHeadings(wxWindow& header, const std::vector<int>& widths,
                         const std::function<std::string(int)>& heading, int scrolled = 0);

struct DragItem {
  std::string private_text;
};

class VirtualListBox : public Control {
 public:
  VirtualListBox(Window& owner, std::string name, int columns);
  ~VirtualListBox() override;

  VirtualRows& Rows() { return rows_; }
  const VirtualRows& Rows() const { return rows_; }
  int ColumnCount() const { return columns_; }
  // Changes the number of columns; bold marks of the columns kept stay.
  void SetColumnCount(int columns);

  // Layout.
  void SetColumnWidths(const std::string& spec);  // "60,32,*"
  std::vector<int> ColumnWidthsActual() const;
  void SetHasHeading(bool has);
  bool HasHeading() const { return has_heading_; }
  // All headings at once, separated by tabs.
  void SetHeadings(const std::string& tab_separated);
  std::string Heading(int column) const;
  int RowHeight() const { return row_height_; }
  void SetRowHeight(int pixels);
  void SetBoldColumn(int column, bool bold);
  // A scroll bar of its own (shown only while needed), or none.
  void SetOwnScrollBar(bool on);
  // A horizontal scroll bar, shown only while the columns are wider than
  // the list.
  void SetHorizontalScrollBar(bool on);
  // Pixels the columns are scrolled to the left.
  int HorizontalPosition() const { return left_; }
  void SetHorizontalPosition(int pixels);
  void SetMultipleSelection(bool on) { multiple_ = on; }
  void SetAllowDragOut(bool on) { drag_out_ = on; }

  // The rows changed (count or texts): repaint, keep the selection within.
  void RowsChanged();
  // Rows were added after the first old_count, which keep their texts: the
  // rows' area is drawn again only when a new row lands in view.
  void RowsAppended(int64_t old_count);
  void Invalidate();
  // Times the rows' area has been drawn.
  int64_t Paints() const { return paints_; }
  void SetFocus();
  bool HasFocus() const;
  wxWindow* Body() const;

  // Scrolling: the first visible row.
  int64_t ScrollPosition() const { return top_; }
  void SetScrollPosition(int64_t row);
  // Rows the body shows in full.
  int VisibleRowCount() const;
  void ScrollRowIntoView(int64_t row);

  // Geometry in the list's own coordinates (heading included).
  int64_t RowFromXY(int x, int y) const;  // -1 outside the rows
  int ColumnFromXY(int x, int y) const;

  // What a click, a key, a wheel turn, a right click and a drag do, for tests
  // and for the events alike (x, y in the list's coordinates).
  void ClickAt(int x, int y, bool ctrl = false, bool shift = false);
  void PressKey(int key);
  // Notches of the wheel: positive towards the user.
  void TurnWheel(int x, int y, int notches);
  void ContextMenuAt(int x, int y);
  // Starts dragging the row out; false when the list does not allow it or the
  // handler refused.
  bool DragRowOut(int64_t row);

  // Handlers.
  std::function<bool(int64_t row, int column, int x, int y)> CellClick;
  std::function<bool(int key)> KeyDown;
  std::function<bool(int x, int y, int delta_x, int delta_y)> MouseWheel;
  std::function<bool(Graphics& g, int64_t row, int column, int x, int y)> CellTextPaint;
  std::function<bool(MenuItem& base, int x, int y)> ConstructContextualMenu;
  std::function<bool(MenuItem& hit)> ContextualMenuAction;
  std::function<bool(DragItem& item, int64_t row)> DragRow;
  std::function<bool(int column)> SortColumn;
  std::function<void()> Change;
  // Carries out a drag that DragRow accepted; the default hands the private
  // text to the toolkit's drag and drop. Tests replace it.
  std::function<void(const DragItem& item)> StartDrag;

 private:
  friend class VirtualBody;
  void LayoutParts();
  void SyncScrollBar();
  std::pair<int64_t, int64_t> ThumbPixels() const;
  int HeaderHeight() const { return has_heading_ ? row_height_ + 2 : 0; }
  int64_t MaxTop() const;
  int VisibleRowCountFor(int body_height) const;

  VirtualRows rows_;
  int columns_;
  wxWindow* frame_box_ = nullptr;
  wxWindow* header_ = nullptr;
  VirtualBody* body_ = nullptr;
  wxScrollBar* bar_ = nullptr;
  wxScrollBar* hbar_ = nullptr;
  bool own_hbar_ = false;
  int left_ = 0;
  std::string width_spec_ = "*";
  std::vector<std::string> headings_;
  std::vector<bool> bold_;
  bool has_heading_ = false;
  bool own_bar_ = false;
  bool multiple_ = false;
  bool drag_out_ = false;
  int row_height_ = 18;
  int64_t paints_ = 0;
  // Thumb length and position, in pixels of the track, when the bar was last set.
  std::pair<int64_t, int64_t> bar_pixels_{-1, -1};
  int64_t top_ = 0;
  int64_t anchor_ = -1;
  int wheel_rest_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace plomar::ui
