/*
 * Stores a tree as a flat vector of rows, where depth and order alone define parents and children,
 * and works out column widths and hits for it. Insertions and removals go through InsertAt,
 * AddRows and EraseRows, which also shift the positions remembered for running expand hooks. Cells
 * are allocated on first write, while reads of absent ones fall back to defaults. The selected and
 * expanded totals are counters, so code that changes those flags must update them too. Hooks run
 * synchronously inside the calls that trigger them.
 */
#include "plomar/ui/core/row_model.h"

#include <algorithm>
#include <charconv>

namespace plomar::ui {

namespace {
// CellRef returns a reference, so an absent cell needs a string that outlives the call.
const std::string kEmpty;
constexpr int kMaxDepth = 0xFFFF;

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

double ParseNumber(std::string_view s, bool& ok) {
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be a number: "12px" fails because parsing stops early, and negative values
  // and NaN fail the last test.
  ok = ec == std::errc() && p == s.data() + s.size() && v >= 0;
  return ok ? v : 0;
}
}  // namespace

// Reads the spec first, then sizes fixed columns, then shares out the rest. For "64,25%,*,2*" at
// width 400 the fixed columns take 64 and 100, leaving 236 for three shares: 78 and 157 after
// truncation. The missing pixel goes to the last shared column, giving 64, 100, 78, 158.
std::vector<int> ComputeColumnWidths(std::string_view spec, int columns, int total_width) {
  if (columns <= 0) return {};
  total_width = std::max(total_width, 0);
  enum Kind { kPixels, kPercent, kShare };
  // Starting each column as one share covers missing entries, and entries that fail to parse as
  // pixels or percent simply leave it in place.
  std::vector<Kind> kind(columns, kShare);
  std::vector<double> value(columns, 1.0);
  int index = 0;
  size_t pos = 0;
  // Allowing pos to equal the size lets an empty spec or a trailing comma count as one empty
  // entry.
  while (index < columns && pos <= spec.size()) {
    size_t comma = spec.find(',', pos);
    std::string_view item =
        TrimBlanks(spec.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
    bool ok = false;
    if (!item.empty() && item.back() == '*') {
      item.remove_suffix(1);
      double w = item.empty() ? 1.0 : ParseNumber(item, ok);
      kind[index] = kShare;
      value[index] = item.empty() || ok ? w : 1.0;
    } else if (!item.empty() && item.back() == '%') {
      item.remove_suffix(1);
      double p = ParseNumber(item, ok);
      if (ok) {
        kind[index] = kPercent;
        value[index] = p;
      }
    } else if (!item.empty()) {
      double px = ParseNumber(item, ok);
      if (ok) {
        kind[index] = kPixels;
        value[index] = px;
      }
    }
    ++index;
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  std::vector<int> widths(columns, 0);
  double used = 0, shares = 0;
  for (int c = 0; c < columns; ++c) {
    // The cap keeps a huge pixel value within the range of int before the conversion.
    if (kind[c] == kPixels) widths[c] = static_cast<int>(std::min(value[c], 1e7));
    if (kind[c] == kPercent) widths[c] = static_cast<int>(std::min(value[c], 1000.0) * total_width / 100.0);
    if (kind[c] == kShare) shares += value[c];
    else used += widths[c];
  }
  // When fixed columns already use up the total, nothing is left and shared columns get width 0.
  double rest = std::max(0.0, total_width - used);
  int given = 0, last_share = -1;
  for (int c = 0; c < columns; ++c) {
    if (kind[c] != kShare) continue;
    widths[c] = shares > 0 ? static_cast<int>(rest * value[c] / shares) : 0;
    given += widths[c];
    last_share = c;
  }
  // Rounding leftovers go to the last shared column so the row is filled.
  if (last_share >= 0 && shares > 0) widths[last_share] += static_cast<int>(rest) - given;
  for (int& w : widths) w = std::max(w, 0);
  return widths;
}

int ColumnAt(const std::vector<int>& widths, int x) {
  if (x < 0) return -1;
  int left = 0;
  for (size_t c = 0; c < widths.size(); ++c) {
    // Right edges are exclusive: with widths 64 and 100, x 63 is column 0, 64 is column 1 and 164
    // is past the end. A column of width 0 can never be hit.
    if (x < left + widths[c]) return static_cast<int>(c);
    left += widths[c];
  }
  return -1;
}

RowModel::RowModel() = default;
RowModel::~RowModel() = default;

size_t RowModel::BytesPerRow(int columns) {
  // The cell array is one heap block; allocators add about 16 bytes to it.
  return sizeof(Row) + static_cast<size_t>(columns) * sizeof(CellData) + 16;
}

void RowModel::Changed() {
  if (on_changed) on_changed();
}

// Existing rows are not resized, so cells beyond a smaller count stay stored and readable; the
// count sets how many cells a later allocation makes at least.
void RowModel::SetColumnCount(int n) {
  columns_ = std::clamp(n, 1, kMaxColumns);
  Changed();
}

const RowModel::CellData* RowModel::FindCell(int row, int column) const {
  if (!ValidRow(row) || column < 0) return nullptr;
  const Row& r = rows_[row];
  if (column >= r.cell_count) return nullptr;
  return &r.cells[column];
}

// Returns a writable cell, growing the row's array when needed. Growth moves the cells to a new
// block, so cell pointers and CellRef references taken earlier for that row become invalid.
RowModel::CellData* RowModel::MutableCell(int row, int column) {
  if (!ValidRow(row) || column < 0 || column >= kMaxColumns) return nullptr;
  Row& r = rows_[row];
  if (column >= r.cell_count) {
    // Allocating for the full column count avoids growing again at each new column: with 3 columns
    // a write to column 1 makes 3 cells, and a later write to column 5 makes 6.
    int n = std::max(column + 1, columns_);
    auto cells = std::make_unique<CellData[]>(n);
    for (int c = 0; c < r.cell_count; ++c) cells[c] = std::move(r.cells[c]);
    r.cells = std::move(cells);
    r.cell_count = static_cast<uint16_t>(n);
  }
  return &r.cells[column];
}

// Puts one row in place without running on_changed, which is left to the callers so that they
// notify once.
int RowModel::InsertAt(int at, int depth, bool folder, std::string_view text) {
  at = std::clamp(at, 0, RowCount());
  // A row can be at most one level below the row above it.
  int deepest = at > 0 ? rows_[at - 1].depth + 1 : 0;
  Row row;
  // Under a row of depth 2 a request for 7 becomes 3, and at the top of the list the depth is
  // always 0.
  row.depth = static_cast<uint16_t>(std::clamp(depth, 0, std::min(deepest, kMaxDepth)));
  row.folder = folder;
  rows_.insert(rows_.begin() + at, std::move(row));
  // Open expansions hold plain indices, so they must follow the insertion. A row added exactly at
  // next pushes next behind it, which keeps children in call order; outer expansions shift too
  // when a nested one gains rows.
  for (ExpandContext& ctx : expanding_) {
    if (ctx.row >= at) ++ctx.row;
    if (ctx.next >= at) ++ctx.next;
  }
  // Skipping empty text leaves the row without a cell array.
  if (!text.empty()) MutableCell(at, 0)->text.assign(text);
  last_added_ = at;
  return at;
}

int RowModel::AddRow(std::string_view text) {
  int at, depth;
  // Only the innermost expansion decides the place. If its row was erased while the hook runs, new
  // rows go to the end at depth 0.
  if (!expanding_.empty() && expanding_.back().alive) {
    at = expanding_.back().next;
    depth = rows_[expanding_.back().row].depth + 1;
  } else {
    at = RowCount();
    depth = 0;
  }
  int row = InsertAt(at, depth, false, text);
  Changed();
  return row;
}

// Placement follows the single-text AddRow. Each further text goes through SetCell, so on_changed
// runs again for each, and texts past the column limit are ignored.
int RowModel::AddRow(std::initializer_list<std::string_view> texts) {
  auto it = texts.begin();
  int row = AddRow(it == texts.end() ? std::string_view() : *it);
  int column = 1;
  for (++it; it < texts.end(); ++it, ++column) SetCell(row, column, *it);
  return row;
}

int RowModel::AddRows(int count) {
  if (count < 1) return -1;
  int at, depth;
  if (!expanding_.empty() && expanding_.back().alive) {
    at = expanding_.back().next;
    depth = rows_[expanding_.back().row].depth + 1;
  } else {
    at = RowCount();
    depth = 0;
  }
  // Rows behind the place move once for all the new rows.
  at = std::clamp(at, 0, RowCount());
  const int deepest = at > 0 ? rows_[at - 1].depth + 1 : 0;
  const auto row_depth = static_cast<uint16_t>(std::clamp(depth, 0, std::min(deepest, kMaxDepth)));
  std::vector<Row> fresh(static_cast<size_t>(count));
  for (Row& r : fresh) r.depth = row_depth;
  rows_.insert(rows_.begin() + at, std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
  // Same shift as in InsertAt, by the whole count, so a following AddRow lands behind the new
  // block.
  for (ExpandContext& ctx : expanding_) {
    if (ctx.row >= at) ctx.row += count;
    if (ctx.next >= at) ctx.next += count;
  }
  last_added_ = at + count - 1;
  Changed();
  return at;
}

int RowModel::AddFolder(std::string_view text) {
  int row = AddRow(text);
  rows_[row].folder = true;
  return row;
}

int RowModel::InsertRow(int row, std::string_view text, int depth) {
  int at = InsertAt(row, depth, false, text);
  Changed();
  return at;
}

int RowModel::InsertFolder(int row, std::string_view text, int depth) {
  int at = InsertAt(row, depth, true, text);
  Changed();
  return at;
}

// Erases rows at to at + n - 1, a range the caller must keep inside the list. It runs no hooks;
// callers notify afterwards.
void RowModel::EraseRows(int at, int n) {
  if (n <= 0) return;
  // The counters must be lowered before the erase, while the flags can still be read.
  for (int i = at; i < at + n; ++i) {
    if (rows_[i].selected) --sel_count_;
    if (rows_[i].expanded) --expanded_count_;
  }
  rows_.erase(rows_.begin() + at, rows_.begin() + at + n);
  for (ExpandContext& ctx : expanding_) {
    // An expansion whose own row goes away is only marked dead, not removed, because SetExpanded
    // still pops its entry when the hook returns.
    if (ctx.row >= at && ctx.row < at + n) ctx.alive = false;
    else if (ctx.row >= at + n) ctx.row -= n;
    // A place behind the gap moves up and one inside it falls to its start: erasing 3 rows at 4
    // turns next 10 into 7 and next 5 into 4.
    if (ctx.next > at) ctx.next = std::max(at, ctx.next - n);
  }
  // The last-added index follows its row upwards, or becomes -1 when that row was erased.
  if (last_added_ >= at + n) last_added_ -= n;
  else if (last_added_ >= at) last_added_ = -1;
}

void RowModel::RemoveRow(int row) {
  if (!ValidRow(row)) return;
  int n = 1 + DescendantCount(row);
  // Taken before the erase, since the count may drop to 0. The selection hook then runs even if
  // the selected row survives, as its index may have shifted.
  bool had_selection = sel_count_ > 0;
  EraseRows(row, n);
  Changed();
  if (had_selection && on_selection_changed) on_selection_changed();
}

void RowModel::RemoveAllRows() {
  bool had_selection = sel_count_ > 0;
  EraseRows(0, RowCount());
  Changed();
  if (had_selection && on_selection_changed) on_selection_changed();
}

// Takes the row and its descendants out, finds a depth that fits the target and puts the block
// back. With an open folder A, its child a and a plain row B, moving B to 1 lands before a, so
// both bounds are 1 and B becomes a child of A.
void RowModel::MoveRow(int from, int to) {
  if (!ValidRow(from)) return;
  int n = 1 + DescendantCount(from);
  std::vector<Row> block;
  block.reserve(n);
  for (int i = from; i < from + n; ++i) block.push_back(std::move(rows_[i]));
  rows_.erase(rows_.begin() + from, rows_.begin() + from + n);
  to = std::clamp(to, 0, RowCount());
  // The head may stand from the depth of the row it lands before (else it
  // would adopt that row) to one level below the row above when that row is
  // an open folder (else a closed row would gain children). Within that range
  // it keeps its depth as far as it can, so a child moved inside its folder
  // stays a child. The moved rows keep their shape below the head.
  int lowest = to < RowCount() ? rows_[to].depth : 0;
  int deepest = 0;
  if (to > 0) {
    const Row& above = rows_[to - 1];
    deepest = above.depth + (above.folder && above.expanded ? 1 : 0);
  }
  // A row inserted by depth can stand deeper than a plain row above it. The lower bound then wins,
  // which also keeps the clamp range valid.
  deepest = std::max(deepest, lowest);
  int head = std::clamp(static_cast<int>(block.front().depth), lowest, deepest);
  int shift = head - static_cast<int>(block.front().depth);
  for (Row& r : block) r.depth = static_cast<uint16_t>(std::clamp(r.depth + shift, 0, kMaxDepth));
  rows_.insert(rows_.begin() + to, std::make_move_iterator(block.begin()),
               std::make_move_iterator(block.end()));
  Changed();
}

// Refused while an expand hook runs, because the open expansions hold indices that sorting would
// make stale.
void RowModel::SortByColumn(int column, bool ascending) {
  if (RowCount() < 2 || column < 0 || column >= columns_ || !expanding_.empty()) return;
  struct Block {
    int first;
    int count;
  };
  std::vector<Block> blocks;
  // Each block is a row plus its deeper rows: depths 0, 1, 1, 0 give blocks of 3 and 1. The step
  // reads the block just pushed.
  for (int r = 0; r < RowCount(); r += blocks.back().count) blocks.push_back({r, 1 + DescendantCount(r)});
  std::stable_sort(blocks.begin(), blocks.end(), [&](const Block& a, const Block& b) {
    const std::string& ta = CellRef(a.first, column);
    const std::string& tb = CellRef(b.first, column);
    // Descending swaps the operands rather than negating the result, which keeps a strict ordering
    // and leaves equal rows in their order.
    return ascending ? ta < tb : tb < ta;
  });
  // Rows are moved out only after the sort, since the comparison reads their texts through the old
  // indices.
  std::vector<Row> sorted;
  sorted.reserve(rows_.size());
  for (const Block& b : blocks)
    for (int i = b.first; i < b.first + b.count; ++i) sorted.push_back(std::move(rows_[static_cast<size_t>(i)]));
  rows_ = std::move(sorted);
  last_added_ = -1;
  Changed();
}

bool RowModel::IsFolder(int row) const { return ValidRow(row) && rows_[row].folder; }

void RowModel::SetFolder(int row, bool folder) {
  if (!ValidRow(row)) return;
  // Must come before the flag is cleared, because SetExpanded ignores rows that are not folders.
  // It removes the children and runs on_collapse.
  if (!folder && rows_[row].expanded) SetExpanded(row, false);
  rows_[row].folder = folder;
  Changed();
}

int RowModel::Depth(int row) const { return ValidRow(row) ? rows_[row].depth : 0; }

bool RowModel::Expanded(int row) const { return ValidRow(row) && rows_[row].expanded; }

// Counts until the first row that is not deeper, so for depths 0, 1, 2, 1, 0 row 0 has 3
// descendants and row 1 has 1.
int RowModel::DescendantCount(int row) const {
  if (!ValidRow(row)) return 0;
  int depth = rows_[row].depth;
  int end = row + 1;
  while (end < RowCount() && rows_[end].depth > depth) ++end;
  return end - row - 1;
}

int RowModel::ParentRow(int row) const {
  if (!ValidRow(row)) return -1;
  int depth = rows_[row].depth;
  for (int r = row - 1; r >= 0; --r)
    if (rows_[r].depth < depth) return r;
  return -1;
}

// Does nothing for a plain row or an unchanged state, so the hooks run only on a real change.
void RowModel::SetExpanded(int row, bool expanded) {
  if (!ValidRow(row) || !rows_[row].folder || rows_[row].expanded == expanded) return;
  if (expanded) {
    rows_[row].expanded = true;
    ++expanded_count_;
    // New children go behind any deeper rows already there, not directly below the folder. The
    // entry must be in place before the hook runs, since AddRow reads it.
    expanding_.push_back({row, row + 1 + DescendantCount(row), true});
    // The context is popped even when a hook throws.
    struct Pop {
      std::vector<ExpandContext>& v;
      ~Pop() { v.pop_back(); }
    } pop{expanding_};
    if (on_expand) on_expand(row);
    Changed();
  } else {
    bool had_selection = sel_count_ > 0;
    int before = sel_count_;
    // Nested open folders are erased with the rest, without an on_collapse call of their own. The
    // folder itself stays, so its index remains valid below.
    EraseRows(row + 1, DescendantCount(row));
    rows_[row].expanded = false;
    --expanded_count_;
    Changed();
    // Runs only when a selected row was among those removed; a selection on the folder itself is
    // kept.
    if (had_selection && before != sel_count_ && on_selection_changed) on_selection_changed();
    if (on_collapse) on_collapse(row);
  }
}

const std::string& RowModel::CellRef(int row, int column) const {
  const CellData* c = FindCell(row, column);
  return c ? c->text : kEmpty;
}

std::string RowModel::Cell(int row, int column) const { return CellRef(row, column); }

void RowModel::SetCell(int row, int column, std::string_view text) {
  if (CellData* c = MutableCell(row, column)) {
    c->text.assign(text);
    Changed();
  }
}

std::string RowModel::CellTag(int row, int column) const {
  const CellData* c = FindCell(row, column);
  return c && c->tag ? *c->tag : std::string();
}

// An empty tag frees the string, so it reads the same as no tag. Changing a tag does not run
// on_changed.
void RowModel::SetCellTag(int row, int column, std::string_view tag) {
  CellData* c = MutableCell(row, column);
  if (!c) return;
  if (tag.empty()) c->tag.reset();
  else if (c->tag) c->tag->assign(tag);
  else c->tag = std::make_unique<std::string>(tag);
}

bool RowModel::CellBold(int row, int column) const {
  const CellData* c = FindCell(row, column);
  return c && c->bold;
}

void RowModel::SetCellBold(int row, int column, bool bold) {
  if (CellData* c = MutableCell(row, column)) {
    c->bold = bold;
    Changed();
  }
}

CellType RowModel::CellTypeOf(int row, int column) const {
  const CellData* c = FindCell(row, column);
  return c ? c->type : CellType::Default;
}

void RowModel::SetCellType(int row, int column, CellType type) {
  if (CellData* c = MutableCell(row, column)) {
    c->type = type;
    Changed();
  }
}

bool RowModel::CellCheck(int row, int column) const {
  const CellData* c = FindCell(row, column);
  return c && c->checked;
}

void RowModel::SetCellCheck(int row, int column, bool checked) {
  if (CellData* c = MutableCell(row, column)) {
    c->checked = checked;
    Changed();
  }
}

CellAlign RowModel::CellAlignment(int row, int column) const {
  const CellData* c = FindCell(row, column);
  return c ? c->align : CellAlign::Default;
}

void RowModel::SetCellAlignment(int row, int column, CellAlign align) {
  if (CellData* c = MutableCell(row, column)) {
    c->align = align;
    Changed();
  }
}

int RowModel::CellAlignmentOffset(int row, int column) const {
  const CellData* c = FindCell(row, column);
  return c ? c->offset : 0;
}

void RowModel::SetCellAlignmentOffset(int row, int column, int pixels) {
  if (CellData* c = MutableCell(row, column)) {
    // The field has 16 bits, so an offset of 40000 is stored as 32767 instead of wrapping to a
    // negative number.
    c->offset = static_cast<int16_t>(std::clamp(pixels, -32768, 32767));
    Changed();
  }
}

bool RowModel::Selected(int row) const { return ValidRow(row) && rows_[row].selected; }

void RowModel::SetSelected(int row, bool selected) {
  // Leaving on an unchanged state keeps the counter exact and avoids a needless selection hook.
  if (!ValidRow(row) || rows_[row].selected == selected) return;
  rows_[row].selected = selected;
  sel_count_ += selected ? 1 : -1;
  Changed();
  if (on_selection_changed) on_selection_changed();
}

int RowModel::ListIndex() const {
  // The counter saves a walk over the list when nothing is selected.
  if (sel_count_ == 0) return -1;
  for (int r = 0; r < RowCount(); ++r)
    if (rows_[r].selected) return r;
  return -1;
}

void RowModel::ClearSelection() {
  if (sel_count_ == 0) return;
  for (Row& r : rows_) r.selected = false;
  sel_count_ = 0;
  Changed();
  if (on_selection_changed) on_selection_changed();
}

void RowModel::SetListIndex(int row) {
  // True when the row is already the sole selection, in which case no hook runs. An invalid row
  // clears the selection, or does nothing if there is none.
  bool only = ValidRow(row) && sel_count_ == 1 && rows_[row].selected;
  if (only || (!ValidRow(row) && sel_count_ == 0)) return;
  // The flags are walked only when some are set; the old selection is cleared before the new row
  // is marked, so the count ends at 0 or 1.
  if (sel_count_ > 0)
    for (Row& r : rows_) r.selected = false;
  sel_count_ = 0;
  if (ValidRow(row)) {
    rows_[row].selected = true;
    sel_count_ = 1;
  }
  Changed();
  if (on_selection_changed) on_selection_changed();
}

}  // namespace plomar::ui
