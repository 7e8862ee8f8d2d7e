#include "plomar/workspace/event_clipboard.h"

#include <mutex>

#include "plomar/script/catalogue.h"
#include "plomar/script/script_store.h"
#include "plomar/script/script_store_view.h"
#include "plomar/workspace/event_list.h"
#include "plomar/workspace/main_properties.h"

namespace plomar::workspace {

std::vector<int64_t> EventClipboard::SelectedOperations() const {
  std::vector<int64_t> indices;
  for (int r = 0; r < rows_.RowCount(); ++r) {
    if (!rows_.Selected(r)) continue;
    const int64_t index = RowOperationIndex(rows_, r);
    if (index >= 0 && index < static_cast<int64_t>(Messages::EventList.size())) indices.push_back(index);
  }
  return indices;
}

void EventClipboard::Collect(const std::vector<int64_t>& indices) {
  std::lock_guard<std::recursive_mutex> guard(Messages::StoreLock());
  Messages::CopyList.clear();
  Messages::CopyList.reserve(indices.size());
  for (const int64_t i : indices) {
    Messages::CopyList.emplace_back(std::string());
    Messages::CopyList.back().CopyFrom(Messages::EventList[static_cast<size_t>(i)]);
    Messages::CopyList.back().InBlock = 0;
  }
}

bool EventClipboard::Copy() {
  if (!services_.ListHasFocus()) return false;
  const std::vector<int64_t> indices = SelectedOperations();
  if (!indices.empty()) Collect(indices);
  services_.PutRowsMarker("Copy");
  rows_.ClearSelection();
  return true;
}

bool EventClipboard::Cut() {
  if (!services_.ListHasFocus()) return false;
  Collect(SelectedOperations());
  services_.PutRowsMarker("Cut");
  editor_.DeleteSelectedRows();
  return true;
}

bool EventClipboard::Paste() {
  if (!services_.ListHasFocus()) return false;
  if (!services_.HasRowsMarker()) return true;
  std::lock_guard<std::recursive_mutex> guard(Messages::StoreLock());
  ScriptView* view = Messages::View();
  const std::vector<MsgEvent>& copies = Messages::CopyList;
  if (copies.empty()) return true;
  // One check after the whole paste instead of one per operation: the marks
  // it leaves are the same.
  const int64_t spot = props_.flgSpotError;
  props_.flgSpotError = 0;
  for (size_t k = 0; k < copies.size(); ++k) {
    Messages::EventList.emplace_back(std::string());
    const size_t n = Messages::EventList.size() - 1;
    MsgEvent& e = Messages::EventList[n];
    e.CopyFrom(copies[k]);
    if (view != nullptr) AddEntryRow(view->EventRows(), true, static_cast<int64_t>(n), 2, e.Name, e.Summary());
    Messages::EventItemCount = static_cast<int64_t>(Messages::EventList.size());
    Messages::InsertIfSelected();
  }
  props_.flgSpotError = spot;
  if (spot == 1 && view != nullptr) view->SpotErrors();
  return true;
}

}  // namespace plomar::workspace
