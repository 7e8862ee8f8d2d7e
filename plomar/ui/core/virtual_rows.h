#pragma once
// Rows of a virtual list: their number and texts come from callbacks, so the
// list keeps nothing per row. Only the selection is its own, kept as ranges,
// so that selecting a long run of a list of millions of rows stays small.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace plomar::ui {

class VirtualRows {
 public:
  // The number of rows, and the texts of one row (one entry per column; fewer
  // entries leave the other cells empty).
  std::function<int64_t()> count;
  std::function<void(int64_t row, std::vector<std::string>& cells)> texts;

  int64_t RowCount() const;
  // Cell text of a row, built through `texts`; empty outside the rows.
  std::string Cell(int64_t row, int column) const;

  // Selection.
  bool Selected(int64_t row) const;
  void SetSelected(int64_t row, bool selected);
  // Selects first..last (either order) in addition to what is selected.
  void SelectRange(int64_t first, int64_t last);
  // Exactly this row (-1 clears).
  void SetListIndex(int64_t row);
  void ClearSelection() { ranges_.clear(); }
  // The first selected row, -1 with none.
  int64_t ListIndex() const { return ranges_.empty() ? -1 : ranges_.front().first; }
  int64_t SelCount() const;
  // Selected rows in order; stops once `limit` rows are gathered.
  std::vector<int64_t> SelectedRows(size_t limit = SIZE_MAX) const;
  // Drops the selection at and beyond the row count (after the rows shrank).
  void ClipSelection();
  // Bytes held by the selection.
  size_t SelectionBytes() const { return ranges_.capacity() * sizeof(ranges_[0]); }

 private:
  // Sorted, disjoint, non-adjacent inclusive ranges.
  std::vector<std::pair<int64_t, int64_t>> ranges_;
};

}  // namespace plomar::ui
