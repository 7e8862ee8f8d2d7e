#pragma once
#include <cstdint>
#include <string>

#include "plomar/script/script_store_view.h"
#include "plomar/ui/list_box.h"

namespace plomar::mainwindow {

// ListRows over a toolkit list box.
class ListBoxRows : public ListRows {
 public:
  explicit ListBoxRows(ui::ListBox*& list) : list_(list) {}
  void AddFolderRow(const std::string& column0) override;
  void AddPlainRow(const std::string& column0) override;
  int64_t LastAddedRow() const override;
  void SetCellText(int64_t row, int column, const std::string& text) override;
  std::string CellText(int64_t row, int column) const override;
  void SetCellBold(int64_t row, int column, bool bold) override;
  int64_t RowCount() const override;
  int64_t FirstSelectedRow() const override;
  void SetSelected(int64_t row, bool selected) override;
  bool IsExpanded(int64_t row) const override;
  void SetExpanded(int64_t row, bool expanded) override;
  void InsertFolderRow(int64_t row, const std::string& column0) override;
  void RemoveRow(int64_t row) override;
  void SetTopRow(int64_t row) override;
  void RenumberFrom(int64_t row, int64_t first) override;
  void Freeze() override;
  void Thaw() override;

 private:
  ui::ListBox*& list_;
};

}  // namespace plomar::mainwindow
