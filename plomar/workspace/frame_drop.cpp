#include "plomar/workspace/frame_drop.h"

#include <mutex>

#include "platform/numbers.h"
#include "plomar/model/frame_content.h"
#include "plomar/model/module1.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/script_store.h"
#include "plomar/script/script_store_view.h"
#include "plomar/workspace/main_properties.h"

namespace plomar::workspace {

namespace {

// Where the builder's insertion put its operation: after the selected
// operation (the new row is then the selected one) or last.
int64_t NewOperationRow(ListRows& rows, int64_t& index) {
  const int64_t selected = rows.FirstSelectedRow();
  int64_t shown = -1;
  if (selected >= 0) {
    const std::string text = rows.CellText(selected, 0);
    if (!text.empty() && platform::ParseInt(text, shown) && shown >= 0) {
      index = shown;
      return selected;
    }
  }
  index = static_cast<int64_t>(Messages::EventList.size()) - 1;
  for (int64_t r = rows.RowCount() - 1; r >= 0; --r)
    if (rows.CellText(r, 0) == std::to_string(index)) return r;
  return -1;
}

void SetParameter(MsgEvent& e, const std::string& name, const std::string& value) {
  for (int64_t i = 0; i < e.ParameterCount && i < static_cast<int64_t>(std::size(e.ParameterName)); ++i)
    if (e.ParameterName[i] == name) e.ParameterValue[i] = value;
}

// Builds the operation of one captured command; false for other commands.
bool AddOperation(const CmdEvent& command) {
  switch (command.Code) {
    case 0:
      Messages::F_Ping();
      return true;
    case 2:
      Messages::F_Read();
      return true;
    case 3:
      Messages::F_Write();
      return true;
    default:
      return false;
  }
}

void FillOperation(MsgEvent& e, const CmdEvent& command) {
  if (command.Code == 0) {
    SetParameter(e, "Stream Sync Point (SSP)", "0 - No");
    SetParameter(e, "Bus Request (BREQ)", "0 - No");
    SetParameter(e, "Bus Release (BREL)", "0 - No");
    return;
  }
  SetParameter(e, "Device Address (DA)", std::to_string(command.ParameterData[0]));
  SetParameter(e, "Register Address (RA)", "0x" + Module1::CHex16(command.ParameterData[1]));
  if (command.Code == 2)
    SetParameter(e, "Clash Data (CD)", "0x00");
  else
    SetParameter(e, "Register Data (D)", "0x" + Module1::CHex(command.ParameterData[2]));
}

}  // namespace

int64_t DropCapturedFrames(const std::string& text, const CapturedFrameSource* source, MainProperties& props) {
  if (text.find("FI") == std::string::npos) return -1;
  std::lock_guard<std::recursive_mutex> guard(Messages::StoreLock());
  ScriptView* view = Messages::View();
  int64_t added = 0;
  props.flgSpotError = 0;
  for (int64_t row = 0; source != nullptr && row < source->RowCount(); ++row) {
    if (!source->RowSelected(row)) continue;
    int64_t frame = -1;
    if (!platform::ParseInt(source->RowFrameText(row), frame) || frame < 0) continue;
    const CmdEvent* command = source->FrameCommand(frame);
    if (command == nullptr || !AddOperation(*command)) continue;
    ++added;
    if (view == nullptr) continue;
    ListRows& rows = view->EventRows();
    int64_t index = -1;
    const int64_t at = NewOperationRow(rows, index);
    if (index < 0 || index >= static_cast<int64_t>(Messages::EventList.size())) continue;
    MsgEvent& e = Messages::EventList[static_cast<size_t>(index)];
    FillOperation(e, *command);
    if (at >= 0) rows.SetCellText(at, 3, e.Summary());
  }
  props.flgSpotError = 1;
  if (view != nullptr) view->SpotErrors();
  return added;
}

}  // namespace plomar::workspace
