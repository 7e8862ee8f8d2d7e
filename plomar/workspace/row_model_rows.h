/*
 * Lets code written against ListRows work on a ui::RowModel. The rows, texts and selection live in
 * the model, so adapters over the same model see the same list; only the requested top row is held
 * here.
 */
#pragma once
// ListRows (what the operation and stream builders write) over a headless
// row model, for the event list and the generator stream list alike.
#include <cstdint>
#include <string>

#include "plomar/script/script_store_view.h"
#include "plomar/ui/core/row_model.h"

namespace plomar::workspace {

// Keeps a reference, so the model must outlive the adapter. It is light enough to create for a
// single call, as StreamListKey does.
class RowModelRows : public ListRows {
 public:
  explicit RowModelRows(ui::RowModel& rows) : rows_(rows) {}
  void AddFolderRow(const std::string& column0) override { rows_.AddFolder(column0); }
  void AddPlainRow(const std::string& column0) override { rows_.AddRow(column0); }
  int64_t LastAddedRow() const override { return rows_.LastAddedRow(); }
  void SetCellText(int64_t row, int column, const std::string& text) override;
  std::string CellText(int64_t row, int column) const override;
  void SetCellBold(int64_t row, int column, bool bold) override;
  int64_t RowCount() const override { return rows_.RowCount(); }
  int64_t FirstSelectedRow() const override { return rows_.ListIndex(); }
  void SetSelected(int64_t row, bool selected) override;
  bool IsExpanded(int64_t row) const override;
  void SetExpanded(int64_t row, bool expanded) override;
  void InsertFolderRow(int64_t row, const std::string& column0) override;
  void RemoveRow(int64_t row) override;
  // Only records the request and leaves the model alone; the adapter's user reads top_row
  // afterwards.
  void SetTopRow(int64_t row) override { top_row = row; }
  void RenumberFrom(int64_t row, int64_t first) override;
  int64_t top_row = 0;

 private:
  ui::RowModel& rows_;
};

}  // namespace plomar::workspace
