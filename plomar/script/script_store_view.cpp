/*
 * Adds entry rows to a list and keeps the pointer through which the store reaches its view.
 */
#include "plomar/script/script_store_view.h"

namespace plomar {

int64_t AddEntryRow(ListRows& rows, bool folder, int64_t index, int nameColumn, const std::string& name,
                    const std::string& summary) {
  if (folder) {
    rows.AddFolderRow(std::to_string(index));
  } else {
    rows.AddPlainRow(std::to_string(index));
  }
  // Read before anything else is added, since the cells below are addressed by this index.
  const int64_t r = rows.LastAddedRow();
  rows.SetCellBold(r, nameColumn, true);
  rows.SetCellText(r, nameColumn, name);
  rows.SetCellText(r, nameColumn + 1, summary);
  return r;
}

}  // namespace plomar

namespace plomar::Messages {

namespace {
// Not owned: nothing here deletes it.
ScriptView* current_view = nullptr;
}  // namespace

void SetView(ScriptView* view) { current_view = view; }
ScriptView* View() { return current_view; }

}  // namespace plomar::Messages
