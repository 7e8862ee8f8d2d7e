#include "plomar/mainwindow/list_box_rows.h"

#include "plomar/workspace/event_list.h"

namespace plomar::mainwindow {

void ListBoxRows::AddFolderRow(const std::string& column0) { list_->Rows().AddFolder(column0); }
void ListBoxRows::AddPlainRow(const std::string& column0) { list_->Rows().AddRow(column0); }
int64_t ListBoxRows::LastAddedRow() const { return list_->Rows().LastAddedRow(); }
void ListBoxRows::SetCellText(int64_t row, int column, const std::string& text) {
  list_->Rows().SetCell(static_cast<int>(row), column, text);
}
std::string ListBoxRows::CellText(int64_t row, int column) const { return list_->Rows().Cell(static_cast<int>(row), column); }
void ListBoxRows::SetCellBold(int64_t row, int column, bool bold) {
  list_->Rows().SetCellBold(static_cast<int>(row), column, bold);
}
int64_t ListBoxRows::RowCount() const { return list_->Rows().RowCount(); }
int64_t ListBoxRows::FirstSelectedRow() const { return list_->Rows().ListIndex(); }
void ListBoxRows::SetSelected(int64_t row, bool selected) { list_->Rows().SetSelected(static_cast<int>(row), selected); }
bool ListBoxRows::IsExpanded(int64_t row) const { return list_->Rows().Expanded(static_cast<int>(row)); }
void ListBoxRows::SetExpanded(int64_t row, bool expanded) { list_->Rows().SetExpanded(static_cast<int>(row), expanded); }
void ListBoxRows::InsertFolderRow(int64_t row, const std::string& column0) {
  list_->Rows().InsertFolder(static_cast<int>(row), column0);
}
void ListBoxRows::RemoveRow(int64_t row) { list_->Rows().RemoveRow(static_cast<int>(row)); }
void ListBoxRows::SetTopRow(int64_t row) { list_->SetScrollPosition(static_cast<int>(row)); }
void ListBoxRows::RenumberFrom(int64_t row, int64_t first) {
  workspace::RenumberEventRows(list_->Rows(), static_cast<int>(row), first);
}

void ListBoxRows::Freeze() { list_->Freeze(); }
void ListBoxRows::Thaw() { list_->Thaw(); }

}  // namespace plomar::mainwindow
