#include "plomar/workspace/event_list_refresh.h"

#include "platform/numbers.h"
#include "plomar/model/module1.h"
#include "plomar/script/script_store.h"
#include "plomar/workspace/update_event_list.h"

namespace plomar::workspace {

void EventListRefresh(ListRows& rows) {
  // The count is read afresh for every row: rebuilding an expanded row may
  // change how many child rows follow it.
  for (int64_t row = 0; row < rows.RowCount(); ++row) {
    const std::string index_text = rows.CellText(row, 0);
    if (index_text.empty()) continue;
    const auto index = platform::LeadingDecimal(index_text, platform::Overflow::kRefuse);
    if (!index || *index < 0 || *index >= static_cast<int64_t>(Messages::EventList.size())) continue;
    rows.SetCellText(row, 3, Messages::EventList[static_cast<size_t>(*index)].Summary());
    if (rows.IsExpanded(row)) {
      rows.SetExpanded(row, false);
      rows.SetExpanded(row, true);
    }
  }
}

void RefreshPcmoClock(ListRows& rows, const MacroSettings& settings) {
  UpdateEventList(Messages::EventList, Module1::Streams);
  for (size_t i = 0; i < Messages::EventList.size(); ++i) SetMacroParameters(Messages::EventList[i], settings);
  EventListRefresh(rows);
}

}  // namespace plomar::workspace
