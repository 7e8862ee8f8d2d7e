#include <algorithm>
#include <mutex>
#include <vector>
#include <string>

#include "platform/numbers.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/script_store.h"
#include "plomar/script/script_store_view.h"

namespace plomar::Messages {

namespace {

// The operation index a row's column 0 shows, or -1 when it shows none.
int64_t RowIndex(const ListRows& rows, int64_t row) {
  const std::string text = rows.CellText(row, 0);
  if (text.empty()) return -1;
  // Any fraction is cut off.
  const std::string whole = text.substr(0, text.find_first_of(".,"));
  int64_t value = -1;
  if (!platform::ParseInt(whole, value)) return -1;
  return value;
}

}  // namespace

void InsertIfSelected() {
  std::lock_guard<std::recursive_mutex> guard(StoreLock());
  ScriptView* view = View();
  if (view == nullptr) return;
  view->SetScriptEdited();
  ListRows& rows = view->EventRows();

  const int64_t e = rows.FirstSelectedRow();
  const int64_t last = static_cast<int64_t>(EventList.size()) - 1;
  const int64_t shown = e >= 0 ? RowIndex(rows, e) : -1;
  // j is where the new (last) operation goes; a row that names no operation
  // before it leaves it last.
  const int64_t j = shown + 1;
  if (shown >= 0 && j <= last && rows.RowCount() > 0) {
    if (rows.IsExpanded(e)) rows.SetExpanded(e, false);

    // The operations behind the place move one step towards the end; moving
    // them costs no copy of their parameters and frames. Each place keeps its
    // block number, as a copy into it would (the check renumbers blocks).
    const auto first = EventList.begin() + j;
    std::vector<int64_t> blocks;
    blocks.reserve(static_cast<size_t>(last - j + 1));
    for (auto it = first; it != EventList.end(); ++it) blocks.push_back(it->InBlock);
    MsgEvent moving = std::move(EventList.back());
    std::move_backward(first, EventList.end() - 1, EventList.end());
    *first = std::move(moving);
    for (size_t i = 0; i < blocks.size(); ++i) (first + static_cast<int64_t>(i))->InBlock = blocks[i];
    MsgEvent& moved = EventList[static_cast<size_t>(j)];

    rows.InsertFolderRow(e + 1, "*");
    rows.SetCellBold(e + 1, 2, true);
    rows.SetCellText(e + 1, 2, moved.Name);
    rows.SetCellText(e + 1, 3, moved.Summary());
    rows.SetSelected(e + 1, true);
    rows.SetSelected(e, false);
    rows.RemoveRow(rows.RowCount() - 1);
    rows.RenumberFrom(e + 1, j);
  }

  const int64_t selected = rows.FirstSelectedRow();
  if (selected >= 0) {
    rows.SetTopRow(selected >= 2 ? selected - 2 : 0);
  } else {
    rows.SetTopRow(rows.RowCount() - 1);
  }
  if (view->SpotErrorsOn()) view->SpotErrors();
}

}  // namespace plomar::Messages
