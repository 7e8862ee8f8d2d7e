/*
 * Moves one operation in the script and its row in the list together, and opens or closes event
 * rows in bulk. A move shifts the operations between the two places by one, puts in a fresh row
 * and renumbers column 0, because rows are tied to operations through the number shown there.
 */
#include "plomar/workspace/event_reorder.h"

#include <mutex>

#include "plomar/script/script_store.h"
#include "plomar/workspace/event_list.h"
#include "plomar/workspace/main_properties.h"

namespace plomar::workspace {

bool DragReorderEvent(ui::RowModel& rows, int position, int dragged, MainProperties& props,
                      const std::function<void()>& spot_errors) {
  if (position < 0 || position >= rows.RowCount()) return true;
  // A negative `dragged` stands for the list's current row; if that is no valid row either, i is
  // -1 and nothing moves.
  const int o = dragged >= 0 ? dragged : rows.ListIndex();
  const int64_t i = o >= 0 && o < rows.RowCount() ? RowOperationIndex(rows, o) : -1;
  const int64_t t = RowOperationIndex(rows, position);
  const int64_t count = static_cast<int64_t>(Messages::EventList.size());
  if (i >= 0 && t >= 0 && o != position && i < count && t < count) {
    std::lock_guard<std::recursive_mutex> guard(Messages::StoreLock());
    MsgEvent moving;
    moving.CopyFrom(Messages::EventList[static_cast<size_t>(i)]);
    rows.RemoveRow(o);
    auto& list = Messages::EventList;
    // Each operation is read before it is overwritten, hence the two directions. Moving 0 to 2 in
    // A B C D copies B and C one place forward and gives B C A D.
    if (i < t) {
      for (int64_t l = i; l < t; ++l) list[static_cast<size_t>(l)].CopyFrom(list[static_cast<size_t>(l + 1)]);
    } else {
      for (int64_t l = i - 1; l >= t; --l) list[static_cast<size_t>(l + 1)].CopyFrom(list[static_cast<size_t>(l)]);
    }
    MsgEvent& moved = list[static_cast<size_t>(t)];
    moved.CopyFrom(moving);
    // The "*" only holds column 0 until RenumberEventRows writes the real numbers.
    rows.InsertFolder(position, "*");
    rows.SetCellBold(position, 2, true);
    rows.SetCell(position, 2, moved.Name);
    RenumberEventRows(rows);
    rows.SetCell(position, 3, moved.Summary());
    rows.SetListIndex(position);
    // Closing must ask before it drops the new order.
    props.flgScriptWasEdited = 1;
  }
  if (spot_errors) spot_errors();
  return true;
}

void CollapseAllEvents(ui::RowModel& rows, MainProperties& props, const std::function<void(bool)>& set_drag) {
  // The row count is read anew each turn, since collapsing takes child rows out of the list.
  for (int r = 0; r < rows.RowCount(); ++r)
    if (rows.IsFolder(r) && rows.Expanded(r)) rows.SetExpanded(r, false);
  props.flgAllCollapsed = 0;
  if (set_drag) set_drag(true);
}

void ExpandAllEvents(ui::RowModel& rows) {
  for (int r = 0; r < rows.RowCount(); ++r)
    if (rows.IsFolder(r) && !rows.Expanded(r)) rows.SetExpanded(r, true);
}

void ResetAllBraFiles() {
  for (auto& content : Messages::ChannelContent) content.flgFileIsGenerated = 0;
}

}  // namespace plomar::workspace
