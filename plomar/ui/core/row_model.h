#pragma once
// Rows of a hierarchical list box, kept apart from any window so that the
// numbering rules can be tested without a display.
//
// Rows are flat indices: the children of an expanded folder stand directly
// below it, one level deeper. Expanding a folder runs the expand hook, whose
// AddRow/AddFolder calls land below the expanding row; collapsing removes the
// deeper rows and then runs the collapse hook.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plomar::ui {

enum class CellType : uint8_t { Default = 0, CheckBox = 1, Editable = 2 };
enum class CellAlign : uint8_t { Default = 0, Left = 1, Center = 2, Right = 3 };

// Column widths from a text such as "64,24,218,*": plain numbers are pixels,
// "N%" a share of the total, "*" or "N*" a weighted share of what is left.
// Missing entries count as "*". Negative results are clamped to 0.
std::vector<int> ComputeColumnWidths(std::string_view spec, int columns, int total_width);

// Column under x (0-based, from the left edge of the first column), or -1.
int ColumnAt(const std::vector<int>& widths, int x);

class RowModel {
 public:
  static constexpr int kMaxColumns = 64;

  RowModel();
  ~RowModel();
  RowModel(const RowModel&) = delete;
  RowModel& operator=(const RowModel&) = delete;

  // Columns.
  int ColumnCount() const { return columns_; }
  void SetColumnCount(int n);  // clamped to 1..kMaxColumns

  // Rows.
  int RowCount() const { return static_cast<int>(rows_.size()); }
  // Appends a plain row (or a folder), or, while an expand hook runs, adds it
  // below the expanding row after the children added so far. The text goes to
  // column 0; more texts fill the next columns. Returns the new row's index.
  int AddRow(std::string_view text = {});
  int AddRow(std::initializer_list<std::string_view> texts);
  int AddFolder(std::string_view text = {});
  // Adds `count` empty plain rows where AddRow would add one, in one step;
  // returns the first of them (-1 when count < 1).
  int AddRows(int count);
  // Inserts at `row` (appends when row >= RowCount()) at the given depth,
  // at most one level below the row above.
  int InsertRow(int row, std::string_view text, int depth = 0);
  int InsertFolder(int row, std::string_view text, int depth = 0);
  // Removes the row and, when it is expanded, the rows below it.
  void RemoveRow(int row);
  void RemoveAllRows();
  // Moves a row with its children so that it stands at `to` afterwards
  // (to is counted in the list without the moved rows; clamped to the end).
  // The moved head takes a depth that fits its new place, keeping its own
  // depth where that fits; no other row changes parent.
  void MoveRow(int from, int to);
  int LastAddedRow() const { return last_added_; }
  // Orders the top-level rows by the text of a column (byte order), each
  // with the rows below it; rows of equal text keep their order. Selections
  // move with their rows.
  void SortByColumn(int column, bool ascending);

  // Folders.
  bool IsFolder(int row) const;
  void SetFolder(int row, bool folder);
  int Depth(int row) const;
  bool Expanded(int row) const;
  // Expanding runs the expand hook with the row already marked expanded;
  // collapsing removes the deeper rows, marks the row collapsed, then runs the
  // collapse hook. A folder that got no children stays expanded.
  void SetExpanded(int row, bool expanded);
  // Rows marked expanded, kept as rows change (no walk over the list).
  int ExpandedCount() const { return expanded_count_; }
  // The number of rows below `row` that belong to it (deeper rows).
  int DescendantCount(int row) const;
  // The nearest row above at a smaller depth, or -1.
  int ParentRow(int row) const;

  // Cells. Reading an absent row or column gives the empty default; writing
  // one is ignored.
  std::string Cell(int row, int column) const;
  const std::string& CellRef(int row, int column) const;
  void SetCell(int row, int column, std::string_view text);
  std::string CellTag(int row, int column) const;
  void SetCellTag(int row, int column, std::string_view tag);
  bool CellBold(int row, int column) const;
  void SetCellBold(int row, int column, bool bold);
  CellType CellTypeOf(int row, int column) const;
  void SetCellType(int row, int column, CellType type);
  bool CellCheck(int row, int column) const;
  void SetCellCheck(int row, int column, bool checked);
  CellAlign CellAlignment(int row, int column) const;
  void SetCellAlignment(int row, int column, CellAlign align);
  // Extra pixels before the text (an indent left of an icon).
  int CellAlignmentOffset(int row, int column) const;
  void SetCellAlignmentOffset(int row, int column, int pixels);

  // Selection: several rows may be selected; ListIndex is the current row
  // (the first selected row), -1 with none.
  bool Selected(int row) const;
  void SetSelected(int row, bool selected);
  int SelCount() const { return sel_count_; }
  int ListIndex() const;
  // Selects exactly this row (-1 clears the selection).
  void SetListIndex(int row);
  void ClearSelection();

  // Hooks. The view sets on_changed to repaint; the list box forwards the
  // expand and collapse hooks to its owner's handlers.
  std::function<void(int row)> on_expand;
  std::function<void(int row)> on_collapse;
  std::function<void()> on_changed;
  std::function<void()> on_selection_changed;

  // Bytes held for a row with `columns` cells whose texts fit in place.
  static size_t BytesPerRow(int columns);

 private:
  struct CellData {
    std::string text;
    std::unique_ptr<std::string> tag;  // most cells carry none
    int16_t offset = 0;
    CellType type = CellType::Default;
    CellAlign align = CellAlign::Default;
    uint8_t bold : 1 = 0;
    uint8_t checked : 1 = 0;
  };
  struct Row {
    std::unique_ptr<CellData[]> cells;  // allocated on first write
    uint16_t cell_count = 0;
    uint16_t depth = 0;
    uint8_t folder : 1 = 0;
    uint8_t expanded : 1 = 0;
    uint8_t selected : 1 = 0;
  };
  struct ExpandContext {
    int row;
    int next;
    bool alive;
  };

  bool ValidRow(int row) const { return row >= 0 && row < RowCount(); }
  CellData* MutableCell(int row, int column);
  const CellData* FindCell(int row, int column) const;
  int InsertAt(int at, int depth, bool folder, std::string_view text);
  void EraseRows(int at, int n);
  void Changed();

  std::vector<Row> rows_;
  std::vector<ExpandContext> expanding_;
  int columns_ = 1;
  int sel_count_ = 0;
  int expanded_count_ = 0;
  int last_added_ = -1;
};

}  // namespace plomar::ui
