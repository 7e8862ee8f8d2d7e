/*
 * Passes the row edits and queries it is given on to the wrapped row model, narrowing each 64-bit
 * row to the int the model takes. Row numbers must therefore fit an int; the range is left to the
 * model. Renumbering alone goes through the event list's own helper, so both lists number their
 * rows by the same rule.
 */
#include "plomar/workspace/row_model_rows.h"

#include "plomar/workspace/event_list.h"

namespace plomar::workspace {

void RowModelRows::SetCellText(int64_t row, int column, const std::string& text) {
  rows_.SetCell(static_cast<int>(row), column, text);
}
std::string RowModelRows::CellText(int64_t row, int column) const { return rows_.Cell(static_cast<int>(row), column); }
void RowModelRows::SetCellBold(int64_t row, int column, bool bold) {
  rows_.SetCellBold(static_cast<int>(row), column, bold);
}
void RowModelRows::SetSelected(int64_t row, bool selected) { rows_.SetSelected(static_cast<int>(row), selected); }
bool RowModelRows::IsExpanded(int64_t row) const { return rows_.Expanded(static_cast<int>(row)); }
void RowModelRows::SetExpanded(int64_t row, bool expanded) { rows_.SetExpanded(static_cast<int>(row), expanded); }
void RowModelRows::InsertFolderRow(int64_t row, const std::string& column0) {
  rows_.InsertFolder(static_cast<int>(row), column0);
}
void RowModelRows::RemoveRow(int64_t row) { rows_.RemoveRow(static_cast<int>(row)); }
void RowModelRows::RenumberFrom(int64_t row, int64_t first) { RenumberEventRows(rows_, static_cast<int>(row), first); }

}  // namespace plomar::workspace
