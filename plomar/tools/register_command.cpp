#include "plomar/tools/register_command.h"

#include <algorithm>
#include <vector>

#include <wx/settings.h>
#include <wx/textctrl.h>

#include "plomar/model/module1.h"
#include "plomar/ui/core/text_helpers.h"
#include "plomar/ui/wx_text.h"
#include "plomar/workspace/workspace_files.h"

namespace plomar::tools {

using namespace plomar::ui;

namespace {

using RegisterCommandInstance = SingleInstance<RegisterCommand>;

GenerationHost* g_generation_host = nullptr;

constexpr int kWidth = 672;
constexpr int kHeight = 583;
constexpr int kMinHeight = 435;
constexpr int kMaxHeight = 32000;

wxTextCtrl* TextOf(const TextArea& area) { return dynamic_cast<wxTextCtrl*>(area.Widget()); }


}  // namespace

// Fixed width, free height; close and minimize only.
RegisterCommand::RegisterCommand()
    : ui::Window("Register Configuration List", kWidth, kHeight,
                 {.style = wxDEFAULT_FRAME_STYLE & ~wxMAXIMIZE_BOX,
                  .min = {kWidth, kMinHeight},
                  .max = {kWidth, kMaxHeight}}) {
  BeginBuild();
  CreateControls();
  EndBuild();
  on_open = [this] { Event_Open(); };
}

void RegisterCommand::CreateControls() {
  Add<GroupBox>("GroupBox1", 20, 14, 380, 60, "Default Slave address when unspecified");
  Add<Label>("StaticText1", 30, 42, 61, 20, "Address");
  PopupMenu& address = Add<PopupMenu>("PopDeviceAddr", 93, 41, 291, 24);
  address.AddRows({"0 - Not enumerated", "1 -Slave 1", "2 - Slave 2", "3 - Slave 3", "4 - Slave 4", "5 - Slave 5",
                   "6 - Slave 6", "7 - Slave 7", "8 - Slave 8", "9 - Slave 9", "10 - Slave 10", "11 - Slave 11",
                   "12 - Group 1", "13 - Group 2", "14 - Master", "15 - Broadcast"});
  address.SetListIndex(1);

  ListBox& list = Add<ListBox>("RegisterList", 20, 86, 380, 390, 4);
  list.SetLocks(kLockLeft | kLockTop | kLockBottom);
  list.SetColumnWidths("120,100,80,*");
  list.SetHasHeading(true);
  list.SetHierarchical(false);
  list.SetDragReorderRows(false);
  // One row at a time, whatever keys are held.
  list.MouseDown = [&list](int x, int y) {
    const int row = list.RowFromXY(x, y);
    if (row >= 0) list.Rows().SetListIndex(row);
    list.SetFocus();
    return true;
  };
  // Grid lines between the cells.
  list.CellBackgroundPaint = [&list](Graphics& g, int row, int) {
    if (list.Rows().Selected(row)) {
      const wxColour c = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
      g.SetForeColor(ui::Color{c.Red(), c.Green(), c.Blue()});
      g.FillRect(0, 0, g.Width(), g.Height());
    }
    g.SetForeColor(ui::Color::RGB(0xD0D0D0));
    g.DrawLine(0, g.Height() - 1, g.Width() - 1, g.Height() - 1);
    g.DrawLine(g.Width() - 1, 0, g.Width() - 1, g.Height() - 1);
    return true;
  };
  list.HeaderPressed = [](int) { return true; };  // no sorting

  Add<Label>("Label1", 438, 32, 126, 42, "Directives found in the /libs/RegPref.txt file").SetMultiline(true);
  Add<TextArea>("TextAreaDirectives", 412, 86, 240, 390);
  CheckBox& comments = Add<CheckBox>("CB_AddComment", 20, 488, 380, 20, "Insert comments in the script");
  CheckBox& frameCtrl =
      Add<CheckBox>("CB_SCP_FrameCtrl", 20, 509, 380, 20, "Use address 15 on every SCP_FrameCtrl register access");
  frameCtrl.SetValue(true);
  BevelButton& generate = Add<BevelButton>("B_Generate", 20, 538, 146, 25, "Generate Event List");
  generate.SetLocks(kLockLeft | kLockBottom);
  BevelButton& cancel = Add<BevelButton>("B_Cancel", 564, 538, 88, 25, "Cancel");
  cancel.SetLocks(kLockLeft | kLockBottom);

  comments.Action = [this] { CB_AddComment_Action(); };
  frameCtrl.Action = [this] { CB_SCP_FrameCtrl_Action(); };
  cancel.Action = [this] { B_Cancel_Action(); };
  generate.Action = [this] { B_Generate_Action(); };
  RegisterList_Open();
}

void RegisterCommand::Event_Open() { CB_SCP_FrameCtrl().SetValue(Module1::flgUseBroadcastAddress == 1); }

void RegisterCommand::RegisterList_Open() {
  const std::vector<std::string> headings = ui::Split("Command\tReg Address\tReg Data\tSlv Addr\t", "\t");
  for (size_t c = 0; c < headings.size() && c < 4; ++c) RegisterList().SetHeading(static_cast<int>(c), headings[c]);
}

void RegisterCommand::CB_SCP_FrameCtrl_Action() { Module1::flgUseBroadcastAddress = CB_SCP_FrameCtrl().Value() ? 1 : 0; }

void RegisterCommand::B_Cancel_Action() { CloseRegisterCommand(); }

GenerationOutcome RegisterCommand::GenerateMessageList() {
  GenerationHost* host = g_generation_host;
  if (host == nullptr) return {GenerationOutcome::kFailed, "There is no event list to generate into.", {}};
  GenerationInput in;
  const RowModel& rows = RegisterList().Rows();
  in.rows.reserve(static_cast<size_t>(std::max(rows.RowCount(), 0)));
  for (int r = 0; r < rows.RowCount(); ++r)
    in.rows.push_back({rows.Cell(r, 0), rows.Cell(r, 1), rows.Cell(r, 2), rows.Cell(r, 3)});
  in.defaultSlave = std::max(PopDeviceAddr().ListIndex(), 0);
  in.addComments = CB_AddComment().Value();
  in.bootFreq = iBootFreq;
  GenerationOutcome out = plomar::GenerateMessageList(in, *host);
  if (out.result == 0) CloseRegisterCommand();
  return out;
}

void SetGenerationHost(GenerationHost* host) { g_generation_host = host; }

GenerationHost* CurrentGenerationHost() { return g_generation_host; }

void RegisterCommand::AddRow(RegisterRow row) {
  RowModel& rows = RegisterList().Rows();
  const int at = rows.AddRow(row.command);
  rows.SetCell(at, 1, row.address);
  rows.SetCell(at, 2, row.data);
  rows.SetCell(at, 3, row.slave);
}

void RegisterCommand::AppendDirectives(std::string_view text) {
  if (text.empty()) return;
  if (wxTextCtrl* t = TextOf(TextAreaDirectives())) t->AppendText(ui::WxText(text));
}

size_t RegisterCommand::RowCount() const { return static_cast<size_t>(RegisterList().Rows().RowCount()); }

// Counted in the text area's own positions, which is what Truncate takes.
size_t RegisterCommand::DirectiveSize() const {
  const wxTextCtrl* t = TextOf(TextAreaDirectives());
  return t == nullptr ? 0 : static_cast<size_t>(t->GetLastPosition());
}

void RegisterCommand::Truncate(size_t rows, size_t directiveSize) {
  RowModel& model = RegisterList().Rows();
  while (model.RowCount() > 0 && static_cast<size_t>(model.RowCount()) > rows) model.RemoveRow(model.RowCount() - 1);
  wxTextCtrl* t = TextOf(TextAreaDirectives());
  if (t != nullptr && static_cast<size_t>(t->GetLastPosition()) > directiveSize)
    t->Remove(static_cast<long>(directiveSize), t->GetLastPosition());
}

RegisterCommand& RegisterCommandWindow() {
  RegisterCommand& w = RegisterCommandInstance::Get();
  w.Show();
  if (w.Frame()) w.Frame()->Raise();
  return w;
}

RegisterCommand* OpenRegisterCommand() {
  RegisterCommand* w = RegisterCommandInstance::Peek();
  return w != nullptr && w->Frame() != nullptr ? w : nullptr;
}

void CloseRegisterCommand() {
  if (RegisterCommand* w = OpenRegisterCommand()) w->Close();
}

RegisterImportOutcome ImportRegisterConfiguration(const std::filesystem::path& file, int64_t bootFrequency) {
  RegisterCommand& window = RegisterCommandWindow();
  RegisterImport import;
  import.bootFrequency = bootFrequency;
  if (!Module1::strDecimalSeparator.empty()) import.decimalSeparator = Module1::strDecimalSeparator;
  if (!Module1::strThousandSeparator.empty()) import.thousandSeparator = Module1::strThousandSeparator;
  RegisterImportOutcome out;
  out.result = import.Import(file, FindRegPref(workspace::ProgramFolder()), window);
  if (out.result == 0) {
    window.iBootFreq = import.iBootFreq;
    for (const std::string& w : import.warnings) out.message += (out.message.empty() ? "" : "\n") + w;
  } else {
    out.message = import.message.empty() ? std::string("File not found") : import.message;
  }
  return out;
}

}  // namespace plomar::tools
