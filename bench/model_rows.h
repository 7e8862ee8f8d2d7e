/*
 * Adapts the ListRows interface to a plomar::ui::RowModel by forwarding its calls, so code written
 * against the interface can run without a window. The adapter keeps no rows itself: whatever is
 * written through it can be read straight from the model. Row numbers come in as 64-bit values and
 * are narrowed to int, so they must fit one.
 */
#pragma once
// The event list's rows over the toolkit's headless row model, for the
// benchmarks that run the script checker.
#include <cstdint>
#include <string>

#include "plomar/script/script_store_view.h"
#include "plomar/ui/core/row_model.h"

namespace bench {

// The event list's rows over the toolkit's headless row model.
class ModelRows : public plomar::ListRows {
 public:
  explicit ModelRows(plomar::ui::RowModel& m) : m_(m) {}
  void AddFolderRow(const std::string& column0) override { m_.AddFolder(column0); }
  void AddPlainRow(const std::string& column0) override { m_.AddRow(column0); }
  // AddFolderRow and AddPlainRow return nothing, so this is how a caller learns which row it has
  // just added.
  int64_t LastAddedRow() const override { return m_.LastAddedRow(); }
  void SetCellText(int64_t row, int column, const std::string& text) override {
    m_.SetCell(static_cast<int>(row), column, text);
  }
  std::string CellText(int64_t row, int column) const override { return m_.Cell(static_cast<int>(row), column); }
  void SetCellBold(int64_t row, int column, bool bold) override { m_.SetCellBold(static_cast<int>(row), column, bold); }
  int64_t RowCount() const override { return m_.RowCount(); }
  int64_t FirstSelectedRow() const override { return m_.ListIndex(); }
  void SetSelected(int64_t row, bool selected) override { m_.SetSelected(static_cast<int>(row), selected); }
  bool IsExpanded(int64_t row) const override { return m_.Expanded(static_cast<int>(row)); }
  void SetExpanded(int64_t row, bool expanded) override { m_.SetExpanded(static_cast<int>(row), expanded); }
  void InsertFolderRow(int64_t row, const std::string& column0) override {
    m_.InsertFolder(static_cast<int>(row), column0);
  }
  void RemoveRow(int64_t row) override { m_.RemoveRow(static_cast<int>(row)); }
  // Nothing is displayed, so there is no scroll position to move.
  void SetTopRow(int64_t) override {}

 private:
  // Not owned; the model must outlive this adapter.
  plomar::ui::RowModel& m_;
};

}  // namespace bench
