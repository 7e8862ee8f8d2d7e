/*
 * Answers for a list whose row count and texts come from callbacks, and keeps the selection as
 * ranges of rows instead of a flag per row. The ranges in ranges_ include both ends, are sorted,
 * and neither overlap nor touch; Selected and ClipSelection rely on this order. Selecting does not
 * check the row count, so ClipSelection has to run after the list shrinks.
 */
#include "plomar/ui/core/virtual_rows.h"

#include <algorithm>

namespace plomar::ui {

int64_t VirtualRows::RowCount() const { return count ? std::max<int64_t>(0, count()) : 0; }

std::string VirtualRows::Cell(int64_t row, int column) const {
  if (row < 0 || row >= RowCount() || column < 0 || !texts) return {};
  std::vector<std::string> cells;
  texts(row, cells);
  return static_cast<size_t>(column) < cells.size() ? cells[static_cast<size_t>(column)] : std::string();
}

bool VirtualRows::Selected(int64_t row) const {
  // Finds the first range that starts after row, so only the one before it can contain row. With
  // 2-4 and 8-9, row 5 leads back to 2-4, and 4 < 5 means not selected.
  auto it = std::upper_bound(ranges_.begin(), ranges_.end(), row,
                             [](int64_t r, const std::pair<int64_t, int64_t>& range) { return r < range.first; });
  return it != ranges_.begin() && std::prev(it)->second >= row;
}

void VirtualRows::SetSelected(int64_t row, bool selected) {
  if (row < 0) return;
  if (selected) {
    SelectRange(row, row);
    return;
  }
  for (size_t i = 0; i < ranges_.size(); ++i) {
    auto& [a, b] = ranges_[i];
    if (row < a || row > b) continue;
    if (a == b) {
      ranges_.erase(ranges_.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (row == a) {
      ++a;
    } else if (row == b) {
      --b;
    } else {
      // Splits the range: taking row 5 out of 3-9 leaves 3-4 and 6-9. The old end is saved because
      // b is overwritten before the second half is inserted.
      const int64_t end = b;
      b = row - 1;
      ranges_.insert(ranges_.begin() + static_cast<std::ptrdiff_t>(i) + 1, {row + 1, end});
    }
    return;
  }
}

void VirtualRows::SelectRange(int64_t first, int64_t last) {
  if (first > last) std::swap(first, last);
  first = std::max<int64_t>(first, 0);
  if (last < first) return;
  std::vector<std::pair<int64_t, int64_t>> out;
  out.reserve(ranges_.size() + 1);
  bool placed = false;
  for (const auto& r : ranges_) {
    if (r.second + 1 < first) {
      out.push_back(r);
    } else if (last + 1 < r.first) {
      if (!placed) out.emplace_back(first, last), placed = true;
      out.push_back(r);
    } else {
      // Overlapping or adjacent ranges are absorbed into the new one. Adding 4-6 to 1-3 and 8-9
      // gives 1-6 and 8-9, as row 7 still separates them.
      first = std::min(first, r.first);
      last = std::max(last, r.second);
    }
  }
  if (!placed) out.emplace_back(first, last);
  std::sort(out.begin(), out.end());
  ranges_ = std::move(out);
}

void VirtualRows::SetListIndex(int64_t row) {
  ranges_.clear();
  if (row >= 0) ranges_.emplace_back(row, row);
}

int64_t VirtualRows::SelCount() const {
  int64_t n = 0;
  for (const auto& r : ranges_) n += r.second - r.first + 1;
  return n;
}

std::vector<int64_t> VirtualRows::SelectedRows(size_t limit) const {
  std::vector<int64_t> rows;
  for (const auto& r : ranges_) {
    for (int64_t i = r.first; i <= r.second; ++i) {
      // Checked per row, so a huge selection costs no more than limit entries.
      if (rows.size() >= limit) return rows;
      rows.push_back(i);
    }
  }
  return rows;
}

void VirtualRows::ClipSelection() {
  const int64_t n = RowCount();
  while (!ranges_.empty() && ranges_.back().first >= n) ranges_.pop_back();
  // Only the last remaining range can reach past the end. It starts below n, so the cut leaves at
  // least one row.
  if (!ranges_.empty() && ranges_.back().second >= n) ranges_.back().second = n - 1;
}

}  // namespace plomar::ui
