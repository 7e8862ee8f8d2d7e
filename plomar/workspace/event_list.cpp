#include "plomar/workspace/event_list.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/numbers.h"
#include "plomar/model/module1.h"
#include "plomar/model/msg_event.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/macro_expansion.h"
#include "plomar/script/script_store.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/workspace/main_properties.h"
#include "plomar/workspace/value_menus.h"

namespace plomar::workspace {

namespace {

constexpr int kIconZone = 22;  // the value column's first pixels that open its menu

bool Ask(const char* question) {
  return ui::GetDialogs().MessageBox(question, "", ui::MsgButtons::YesNo, ui::MsgIcon::Stop) == ui::MsgResult::Yes;
}

bool IsCriterionCommand(const std::string& name) {
  return name == "PING" || name == "READ" || name == "WRITE" || name == "USER DEFINED";
}

// Lines of a checker text; the closing line end adds no empty item.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '\r' || ch == '\n') {
      lines.push_back(line);
      line.clear();
      if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += ch;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

int64_t RowOperationIndex(const ui::RowModel& rows, int row) {
  const std::string& text = rows.CellRef(row, 0);
  if (text.empty()) return -1;
  const std::string whole = text.substr(0, text.find_first_of(".,"));
  int64_t value = -1;
  if (!platform::ParseInt(whole, value)) return -1;
  return value;
}

RowPlace FindOperation(const ui::RowModel& rows, int row) {
  RowPlace place;
  if (row < 0 || row >= rows.RowCount()) return place;
  for (int r = row; r >= 0; --r) {
    if (rows.CellRef(r, 0).empty()) continue;
    place.event_row = r;
    place.index = RowOperationIndex(rows, r);
    place.offset = row - r - 1;
    break;
  }
  return place;
}

void RenumberEventRows(ui::RowModel& rows, int from, int64_t first) {
  int64_t number = first;
  for (int r = std::max(from, 0); r < rows.RowCount(); ++r)
    if (!rows.CellRef(r, 0).empty()) rows.SetCell(r, 0, std::to_string(number++));
}

// ---- EventListEditor

EventListEditor::EventListEditor(ui::RowModel& rows, MainProperties& props, EventListServices& services)
    : rows_(rows), props_(props), services_(services) {}

MsgEvent* EventListEditor::Operation(int64_t index) const {
  if (index < 0 || index >= static_cast<int64_t>(Messages::EventList.size())) return nullptr;
  return &Messages::EventList[static_cast<size_t>(index)];
}

void EventListEditor::ExpandRow(int row) {
  // The search mark in the column-0 tag does not keep a row shut.
  if (!rows_.CellRef(row, 0).empty()) {
    if (const MsgEvent* e = Operation(RowOperationIndex(rows_, row))) {
      const int64_t n = std::clamp<int64_t>(e->ParameterCount, 0, MsgEvent::kParameterSlots);
      const int64_t f = std::clamp<int64_t>(e->FrameCount, 0, static_cast<int64_t>(e->Frames.size()));
      const bool frame_start = rows_.CellRef(row, 2) == "Frame Start";
      const int first = rows_.AddRows(static_cast<int>(n + f));
      for (int64_t j = 0; j < n; ++j) {
        const int c = first + static_cast<int>(j);
        const size_t s = static_cast<size_t>(j);
        // The forced flags of ROW and COL lie in slots 10 and 11.
        if (frame_start && (j == 1 || j == 2)) {
          rows_.SetCellType(c, 0, ui::CellType::CheckBox);
          rows_.SetCellCheck(c, 0, e->ParameterValue[s + 9] == "1");
        }
        rows_.SetCell(c, 2, e->ParameterName[s]);
        rows_.SetCell(c, 3, e->ParameterValue[s]);
        rows_.SetCellTag(c, 3, std::to_string(e->ParameterEdit[s]));
      }
      for (int64_t i = 0; i < f; ++i) {
        const Frame& frame = e->Frames[static_cast<size_t>(i)];
        const int c = first + static_cast<int>(n + i);
        rows_.SetCellTag(c, 0, std::to_string(i));
        rows_.SetCellBold(c, 2, true);
        rows_.SetCell(c, 2, frame.Name);
        rows_.SetCell(c, 3, frame.Summary());
      }
    }
  }
  Recount();
}

void EventListEditor::CollapseRow(int) { Recount(); }

int64_t EventListEditor::CollapseCheck() const {
  // Only event rows are folders here, so the list's own count of expanded
  // rows is the count of expanded event rows.
  return rows_.ExpandedCount();
}

void EventListEditor::Recount() {
  props_.flgAllCollapsed = CollapseCheck();
  services_.SetDragReorder(props_.flgAllCollapsed == 0);
}

std::string EventListEditor::ErrorText(int64_t index) const {
  // Every entry of the operation: a loop-length entry comes apart from the
  // Loop Begin's own, and one fix should not hide the next fault.
  std::string joined;
  for (size_t i = 0; i < props_.iEventErrorID.size() && i < props_.strEventError.size(); ++i) {
    if (props_.iEventErrorID[i] == index) joined += props_.strEventError[i];
  }
  return joined.size() >= 2 ? joined.substr(0, joined.size() - 2) : std::string();
}

bool EventListEditor::KeyDown(int key) {
  const int s = rows_.ListIndex();
  if (s != -1 && (key == 127 || key == 8)) {
    props_.flgScriptWasEdited = 1;
    DeleteSelectedRows();
    services_.SpotErrors();
  }
  if (key == 27) rows_.ClearSelection();
  if (key == 30 || key == 31) {
    const int target = key == 30 ? s - 1 : s + 1;
    if (target >= 0 && target < rows_.RowCount() && !rows_.CellRef(target, 0).empty())
      services_.SetEventComment(ErrorText(RowOperationIndex(rows_, target)));
  }
  return false;
}

bool EventListEditor::CellClick(int row, int column) {
  if (row < 0 || row >= rows_.RowCount()) return false;
  if (column == 3) {
    const bool parameter_row = rows_.CellRef(row, 0).empty() && rows_.CellTag(row, 0).empty();
    if (parameter_row && rows_.CellTag(row, 3) == "1") {
      rows_.SetCellType(row, 3, ui::CellType::Editable);
      services_.OpenEditor(row, 3);
    } else {
      rows_.SetCellType(row, 3, ui::CellType::Default);
    }
  }
  if (!rows_.CellRef(row, 0).empty()) services_.SetEventComment(ErrorText(RowOperationIndex(rows_, row)));
  return false;
}

bool EventListEditor::CellKeyDown(int, int, int) {
  props_.flgKeyDown = 1;
  return false;
}

void EventListEditor::RefreshFrameRows(int event_row, const MsgEvent& e) {
  if (!rows_.Expanded(event_row)) return;
  const int64_t shown = rows_.DescendantCount(event_row);
  // Rows that no longer match the operation's counts are built afresh
  // rather than written over the next operation's rows.
  if (shown != e.ParameterCount + e.FrameCount || e.FrameCount > static_cast<int64_t>(e.Frames.size())) {
    Rebuild(event_row);
    return;
  }
  for (int64_t i = 0; i < e.FrameCount; ++i)
    rows_.SetCell(static_cast<int>(event_row + e.ParameterCount + 1 + i), 3, e.Frames[static_cast<size_t>(i)].Summary());
}

void EventListEditor::Rebuild(int event_row) {
  rows_.SetExpanded(event_row, false);
  rows_.SetExpanded(event_row, true);
}

void EventListEditor::ResetStartStreamChannels(MsgEvent& e) {
  for (size_t i = 1; i <= 8; ++i) {
    e.ParameterName[i] = "Channel " + std::to_string(i) + " (Ch" + std::to_string(i) + ")";
    e.ParameterValue[i] = "1 - Activate";
    e.ParameterEdit[i] = 1;
  }
}

void EventListEditor::CellAction(int row, int column) {
  const RowPlace place = FindOperation(rows_, row);
  MsgEvent* e = Operation(place.index);
  const int64_t p = place.offset;
  if (e != nullptr && column == 3) {
    props_.flgScriptWasEdited = 1;
    const std::string v = rows_.Cell(row, 3);
    bool differed = false;
    if (p >= 0 && p < e->ParameterCount && p < MsgEvent::kParameterSlots) {
      std::string& slot = e->ParameterValue[static_cast<size_t>(p)];
      differed = v != slot;
      slot = v;
    }
    rows_.SetCell(place.event_row, 3, e->Summary());
    if (props_.flgKeyDown == 1) {
      SetMacroParameters(*e);
      if (e->Name == "CONFIGURE DATA PORT" && p == 1) {
        Rebuild(place.event_row);
        services_.RedrawList();
      } else {
        RefreshFrameRows(place.event_row, *e);
      }
      if (e->Name == "Start Stream" && p == 0 && differed) {
        ResetStartStreamChannels(*e);
        Rebuild(place.event_row);
      }
    }
  }
  // Only a Frame Start keeps forced flags beyond its parameters.
  if (e != nullptr && column == 0 && e->Name == "Frame Start") {
    const std::string& name = rows_.CellRef(row, 2);
    size_t slot = 0;
    if (name == "Row Control (ROW)") slot = 10;
    else if (name == "Column Control (COL)") slot = 11;
    if (slot != 0) {
      e->ParameterValue[slot] = rows_.CellCheck(row, 0) ? "1" : "0";
      props_.flgScriptWasEdited = 1;
    }
  }
  props_.flgKeyDown = 0;
  services_.SpotErrors();
}

bool EventListEditor::MouseDown(int x, int y) {
  const int row = services_.RowAt(x, y);
  const int column = services_.ColumnAt(x, y);
  if (row < 0 || column < 0) return false;
  const int left = services_.ValueColumnLeft();
  if (!(x > left && x < left + kIconZone) || rows_.CellTag(row, 3) != "0" || column != 3) return false;
  const RowPlace place = FindOperation(rows_, row);
  MsgEvent* e = Operation(place.index);
  if (e == nullptr) return false;
  const int64_t j = place.offset;

  auto menu = BuildEventListMenu(ParameterKey(rows_.CellRef(row, 2)), props_);
  ui::MenuItem* hit = menu->children.empty() ? nullptr : services_.PopupMenu(*menu, left, y - 5);
  if (hit != nullptr && hit->enabled && !hit->IsSeparator()) {
    const std::string t = hit->caption;
    rows_.SetCell(row, 3, t);
    if (j >= 0 && j < MsgEvent::kParameterSlots) e->ParameterValue[static_cast<size_t>(j)] = t;
    rows_.SetCell(place.event_row, 3, e->Summary());
    props_.flgScriptWasEdited = 1;
  }
  // Chosen or not, the frames follow the parameters and the rows show them.
  SetMacroParameters(*e);
  Rebuild(place.event_row);
  services_.SpotErrors();
  return false;
}

bool EventListEditor::ConstructContextualMenu(ui::MenuItem& base, int x, int y) {
  const int row = services_.RowAt(x, y);
  const int column = services_.ColumnAt(x, y);
  if (row < 0 || column < 0) return true;
  menu_row_ = row;
  if (column == 1) {
    props_.iMenuType = 1;
    if (rows_.CellRef(row, 1).empty()) return true;
    const int64_t k = RowOperationIndex(rows_, row);
    for (size_t j = 0; j < props_.iEventErrorID.size() && j < props_.strEventError.size(); ++j) {
      if (props_.iEventErrorID[j] != k) continue;
      for (const std::string& line : SplitLines(props_.strEventError[j])) base.Append(line, line);
    }
  } else if (column == 2) {
    if (!IsCriterionCommand(rows_.CellRef(row, 2))) return true;
    props_.iMenuType = 2;
    const bool on = services_.CriteriaWindowAvailable();
    base.Append("Add a test criterion", "Add a test criterion").enabled = on;
    base.AppendSeparator();
    base.Append("Edit test criterion", "Edit test criterion").enabled = on;
  } else if (column == 3) {
    props_.iMenuType = 0;
    const MsgEvent* e = Operation(FindOperation(rows_, row).index);
    std::string key = ParameterKey(rows_.CellRef(row, 2));
    // A frame's repeat count is typed only.
    if (e != nullptr && e->Name == "Frame Start" && key == "Repeat") key.clear();
    if (e != nullptr && e->Name == "Block Begin") props_.iMenuType = 3;
    auto menu = BuildEventListMenu(key, props_);
    for (auto& item : menu->children) {
      if (props_.iMenuType == 3 && item->caption == "Edit List") item->enabled = services_.BlockEditorAvailable();
      base.children.push_back(std::move(item));
    }
  }
  return true;
}

bool EventListEditor::ContextualMenuAction(const ui::MenuItem& hit) {
  if (!hit.enabled || hit.IsSeparator()) return true;
  const int s = menu_row_ >= 0 && menu_row_ < rows_.RowCount() ? menu_row_ : rows_.ListIndex();
  const RowPlace place = FindOperation(rows_, s);
  MsgEvent* e = Operation(place.index);
  if (e == nullptr) return true;
  const std::string& t = hit.caption;
  const int64_t k = place.index;
  const int64_t o = place.offset;
  int64_t f = -1;
  if (!e->Frames.empty()) f = std::max<int64_t>(o - e->ParameterCount, -1);

  if (t == "Add a test criterion" && props_.iMenuType == 2) {
    services_.AddTestCriterion(k, f);
  } else if (t == "Edit test criterion" && props_.iMenuType == 2) {
    services_.EditTestCriterion(k, f);
  } else if (t == "Edit List" && props_.iMenuType == 3) {
    Module1::iBlockEventID = k;
    Module1::iBlockRow = place.event_row;
    services_.EditBlockList(k, place.event_row);
  } else if (props_.iMenuType == 0 && o >= 0 && o < e->ParameterCount && o < MsgEvent::kParameterSlots) {
    const size_t slot = static_cast<size_t>(o);
    // A typed parameter's open editor takes the value and stores it when it
    // closes; without one the cell takes it at once.
    if (e->ParameterEdit[slot] == 1 && services_.EditorOpen()) services_.SetEditorText(t);
    else rows_.SetCell(s, 3, t);
    e->ParameterValue[slot] = t;
    rows_.SetCell(place.event_row, 3, e->Summary());
    props_.flgScriptWasEdited = 1;
    SetMacroParameters(*e);
    if (e->Name == "CONFIGURE DATA PORT") {
      Rebuild(place.event_row);
      services_.RedrawList();
    } else {
      RefreshFrameRows(place.event_row, *e);
    }
    if (e->Name == "Start Stream" && o == 0) {
      ResetStartStreamChannels(*e);
      Rebuild(place.event_row);
      services_.RedrawList();
      rows_.SetCell(place.event_row, 3, e->Summary());
    }
    services_.SpotErrors();
  }
  return true;
}

void EventListEditor::DeleteSelectedRows() {
  std::lock_guard<std::recursive_mutex> guard(Messages::StoreLock());
  const int top = rows_.ListIndex();
  const int selected = rows_.SelCount();
  props_.flgScriptWasEdited = 1;

  // Selected event rows from the bottom up, so removing one never moves a
  // row still to go; selected child rows delete nothing.
  std::vector<int> doomed_rows;
  std::vector<bool> doomed(Messages::EventList.size(), false);
  for (int r = 0; r < rows_.RowCount(); ++r) {
    if (!rows_.Selected(r) || rows_.CellRef(r, 0).empty()) continue;
    const int64_t index = RowOperationIndex(rows_, r);
    if (index < 0 || index >= static_cast<int64_t>(doomed.size())) continue;
    doomed[static_cast<size_t>(index)] = true;
    doomed_rows.push_back(r);
  }
  for (auto it = doomed_rows.rbegin(); it != doomed_rows.rend(); ++it) {
    if (rows_.Expanded(*it)) rows_.SetExpanded(*it, false);
    rows_.RemoveRow(*it);
  }
  // One pass over the script keeps the others in order.
  size_t kept = 0;
  for (size_t i = 0; i < Messages::EventList.size(); ++i) {
    if (doomed[i]) continue;
    if (kept != i) Messages::EventList[kept] = std::move(Messages::EventList[i]);
    ++kept;
  }
  Messages::EventList.resize(kept);
  Messages::EventItemCount = static_cast<int64_t>(kept);

  RenumberEventRows(rows_);
  if (selected == 1 && top != -1 && top < rows_.RowCount()) rows_.SetSelected(top, true);
}

void EventListEditor::ClearAllEvents() {
  {
    std::lock_guard<std::recursive_mutex> guard(Messages::StoreLock());
    Messages::EventList.clear();
    Messages::EventItemCount = 0;
  }
  rows_.RemoveAllRows();
  Recount();
}

int64_t EventListEditor::NewEventList() {
  {
    std::lock_guard<std::recursive_mutex> guard(Messages::StoreLock());
    Messages::EventList.clear();
    Messages::EventItemCount = 0;
    Messages::ScriptList.clear();
    Messages::ScriptListCount = 0;
    if (Module1::Streams.size() < 4) Module1::Streams.resize(4);
    for (size_t s = 0; s < 4; ++s) Module1::Streams[s] = std::make_unique<StreamCollection>();
    Module1::Devices.clear();
  }
  rows_.RemoveAllRows();
  Recount();
  // Empties the channel contents and the stream list, then adds the two ports.
  Messages::ResetChannelContents();
  Messages::iStreamCount = 2;
  services_.CloseStreamLibraryEditor();
  InitVariables(props_);
  services_.RefreshInitControls();
  props_.FileToSave.reset();
  services_.SetTitle(props_.MainWindowTitle);
  props_.strScriptDefArray.clear();
  props_.strCreator.clear();
  services_.SetScriptTexts("", "");
  Module1::ScriptCriterions.clear();
  return 0;
}

bool EventListEditor::FileNewEventListAction() {
  if (Ask("Do you really want to clear everything and start with a blank sheet?")) NewEventList();
  return true;
}

bool EventListEditor::EditClearAction() {
  DeleteSelectedRows();
  return true;
}

bool EventListEditor::EditClearAllEventsAction() {
  if (Ask("Do you really want to clear the Event list?")) ClearAllEvents();
  return true;
}

void EventListEditor::CleanCellTag() {
  for (int r = 0; r < rows_.RowCount(); ++r) rows_.SetCellTag(r, 0, "");
}

}  // namespace plomar::workspace
