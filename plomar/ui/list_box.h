#pragma once
// The owner-drawn virtual list box over the headless RowModel: folder rows,
// per-cell paint hooks, in-place editing, check-box cells, contextual menus,
// drag reordering and drops. Handlers that return bool report "handled".
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plomar/ui/core/menu_item.h"
#include "plomar/ui/core/row_model.h"
#include "plomar/ui/graphics.h"
#include "plomar/ui/window.h"

class wxTextCtrl;

namespace plomar::ui {

class ListBody;
class ListHeader;

class ListBox : public Control {
 public:
  ListBox(Window& owner, std::string name, int columns = 1);
  ~ListBox() override;

  RowModel& Rows() { return model_; }
  const RowModel& Rows() const { return model_; }

  // Layout.
  void SetColumnWidths(const std::string& spec);  // "64,24,218,*"
  std::vector<int> ColumnWidthsActual() const;
  void SetHasHeading(bool has);
  void SetHeading(int column, const std::string& text);
  std::string Heading(int column) const;
  int RowHeight() const { return row_height_; }
  void SetRowHeight(int pixels);
  void SetTextSize(double points);
  // A last-column text wider than its column goes on over further lines of
  // its row, broken at spaces; the row is a line taller for each.
  void SetWrapLastColumn(bool on);
  // Lines the row takes: 1 unless its last cell wraps.
  int RowLines(int row) const;
  // Rows of hierarchical lists leave room for the disclosure triangle.
  void SetHierarchical(bool on);
  bool Hierarchical() const { return hierarchical_; }
  void SetDragReorderRows(bool on) { drag_reorder_ = on; }
  bool DragReorderRows() const { return drag_reorder_; }
  void SetAcceptDrops(bool files, bool text);

  // Scrolling: the first visible row.
  int ScrollPosition() const;
  void SetScrollPosition(int row);
  int VisibleRowCount() const;
  void ScrollRowIntoView(int row);

  // Geometry in the list's own coordinates (heading included).
  int RowFromXY(int x, int y) const;  // -1 outside the rows
  int ColumnFromXY(int x, int y) const;
  // The cell's rectangle in the list's coordinates; false when not visible.
  bool CellBounds(int row, int column, int& x, int& y, int& w, int& h) const;

  // In-place editor.
  void EditCell(int row, int column);
  bool Editing() const { return editor_ != nullptr; }
  std::string ActiveCellText() const;
  void SetActiveCellText(const std::string& text);
  // Ends the edit: keeps the text and raises CellAction when `keep`.
  void EndEdit(bool keep);

  void Invalidate();
  void InvalidateCell(int row, int column);
  // Holds the list's repaints back while many cells change; calls nest, and
  // the last Thaw paints once.
  void Freeze();
  void Thaw();
  void SetFocus();
  wxWindow* Body() const;

  // Handlers.
  // Any mouse press over the list (x, y from its top-left); true stops the
  // list's own handling of the press.
  std::function<bool(int x, int y)> MouseDown;
  // While MouseDown runs: whether the press is of the secondary button.
  bool SecondaryPress() const { return secondary_press_; }
  std::function<bool(int key)> KeyDown;
  std::function<bool(int row, int column, int x, int y)> CellClick;
  std::function<bool(int row, int column, int key)> CellKeyDown;
  std::function<void(int row, int column)> CellAction;
  std::function<void(int row)> ExpandRow;
  std::function<void(int row)> CollapseRow;
  std::function<bool(Graphics& g, int row, int column)> CellBackgroundPaint;
  std::function<bool(Graphics& g, int row, int column, int x, int y)> CellTextPaint;
  std::function<bool(MenuItem& base, int x, int y)> ConstructContextualMenu;
  std::function<bool(MenuItem& hit)> ContextualMenuAction;
  // New position and the row the drop lands under (-1 for the top level);
  // true when the handler moved the row itself.
  std::function<bool(int new_position, int parent_row)> DragReorder;
  // While DragReorder runs: the row being dragged.
  int DraggedRow() const { return dragged_row_; }
  std::function<void(const std::vector<std::string>& files, const std::string& text, int x, int y)> DropObject;
  // A heading click: true refuses it; false lets the list sort its rows by
  // that column's text (SortByColumn). Unset: the list is not sorted.
  std::function<bool(int column)> HeaderPressed;
  // Sorts by the column's text, ascending on the first click of a column and
  // reversed by each further click of the same column.
  void SortByColumn(int column);
  int SortedColumn() const { return sort_column_; }
  bool SortedAscending() const { return sort_ascending_; }
  std::function<void()> Change;
  std::function<void()> DoubleClick;

 private:
  friend class ListBody;
  friend class ListHeader;
  friend class ListDrop;
  void LayoutParts();
  void OnModelChanged();
  void ToggleCheck(int row, int column);
  int HeaderHeight() const { return has_heading_ ? row_height_ + 2 : 0; }
  int Col0Indent(int row) const;
  int RowPixels(int row) const { return row_height_ * RowLines(row); }
  // Brings the wrapped lines up to the rows' texts and the last column's
  // width; true when a row's line count changed.
  bool UpdateLines();
  // The lines of a wrapped cell, or nullptr for a cell drawn on one line.
  const std::vector<std::string>* WrappedLines(int row, int column) const;
  // The first row that shows `row` whole at the bottom of the body.
  int FirstRowShowing(int row) const;

  RowModel model_;
  wxWindow* frame_box_ = nullptr;
  ListHeader* header_ = nullptr;
  ListBody* body_ = nullptr;
  wxTextCtrl* editor_ = nullptr;
  int edit_row_ = -1, edit_col_ = -1;
  // Rows when the editor opened; rows that came or went since mean its
  // index may name another row, so it ends without writing.
  int edit_rows_ = 0;
  bool edit_stale_ = false;
  bool editor_menu_ = false;  // the list's menu is up over the open editor
  int editor_events_ = 0;     // the editor's own handlers running
  std::string width_spec_ = "*";
  std::vector<std::string> headings_;
  bool has_heading_ = false;
  bool hierarchical_ = true;
  bool drag_reorder_ = false;
  bool secondary_press_ = false;
  int dragged_row_ = -1;
  int row_height_ = 20;
  int sort_column_ = -1;
  bool sort_ascending_ = true;
  double text_size_ = 0;
  // The last column's lines, row by row, and what they were made from.
  struct WrappedCell {
    std::string text;
    int width = -1;
    bool bold = false;
    std::vector<std::string> lines;
  };
  bool wrap_last_ = false;
  std::vector<WrappedCell> wrapped_;
  int last_count_ = -1;
  bool refresh_pending_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace plomar::ui
