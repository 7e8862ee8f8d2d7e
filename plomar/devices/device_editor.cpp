/*
 * Builds the editor window and connects its controls to DeviceEditorLogic, which changes the
 * devices in Module1::Devices. A click, drop or menu command first ends cell edits still open
 * elsewhere, then calls the logic; the logic answers through the DeviceEditorView methods
 * implemented here. The controls must exist before the logic, which is given their row models, and
 * the logic must exist before a callback runs. Opening the window sets icon and headings and then
 * hands over to the logic. DevicesReplaced lets the script reader refresh and close an open editor
 * from any thread.
 */
#include "plomar/devices/device_editor.h"

#include <wx/font.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/thread.h>

#include <utility>

#include "platform/files.h"
#include "plomar/devices/core/device_editor_menu.h"
#include "plomar/model/module1.h"
#include "plomar/ui/core/text_helpers.h"
#include "plomar/ui/core/ui_dispatch.h"
#include "plomar/ui/style.h"

namespace plomar::devices {

namespace {

// Width and height serve as the opening size and as both limits, so the window stays at one size
// only while all three use the same pair.
constexpr int kWidth = 741;
constexpr int kHeight = 645;

// The standard edit items act on the text control that has the focus (a
// cell being edited); the window adds nothing of its own.
std::function<bool()> OnFocusedText(void (*op)(wxTextCtrl&)) {
  // The focus is looked up when the item is chosen, not when it is bound. With no focused window,
  // or one that is not a text control, the cast gives null and the item reports false.
  return [op] {
    auto* text = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus());
    if (text == nullptr) return false;
    op(*text);
    return true;
  };
}

}  // namespace

DeviceEditor& DeviceEditor::Instance() { return ui::SingleInstance<DeviceEditor>::Get(); }
DeviceEditor* DeviceEditor::IfOpen() { return ui::SingleInstance<DeviceEditor>::Peek(); }

// An ordinary document window with a close button only; its frame is
// resizable but its limits keep it at one size.
DeviceEditor::DeviceEditor()
    : ui::Window("Device Library Editor", kWidth, kHeight,
                 {.style = wxDEFAULT_FRAME_STYLE & ~(wxMINIMIZE_BOX | wxMAXIMIZE_BOX),
                  .min = {kWidth, kHeight},
                  .max = {kWidth, kHeight}}) {
  BeginBuild();
  menu_ = std::make_unique<ui::MenuBar>(*this, BuildDeviceEditorMenuBar());
  // Fills lists_, which the list accessors below dereference; before this call they are null
  // pointers. The callbacks made here use logic_, which is still null, so none of them may run
  // yet.
  CreateControls();
  // The row models are passed in the order of the DeviceEditorLists members. The view is a private
  // base, so this conversion is possible only inside the class.
  logic_ = std::make_unique<DeviceEditorLogic>(
      DeviceEditorLists{ListboxDevice().Rows(), ListboxPort().Rows(), ListboxPortReg().Rows(), ListboxRange().Rows(),
                        ListboxRegister().Rows(), ListboxBitField().Rows()},
      static_cast<DeviceEditorView&>(*this), Module1::Devices);
  AddMenuHandlers();
  EndBuild();
  // Icon, headings and lists are set before the window is shown.
  on_open = [this] {
    Event_Open();
    Show();
  };
}

DeviceEditor::~DeviceEditor() = default;

// The enum value is the index into wells_, so its values must stay within 0 to 2 and
// CreateControls must have run.
ui::ImageWell& DeviceEditor::Well(devices::Well which) { return *wells_[static_cast<int>(which)]; }

void DeviceEditor::CreateControls() {
  using ui::BevelButton;
  using ui::Label;
  using ui::ListBox;
  // Makes the square plus and minus buttons. An action may be left out; it is tested before the
  // call because calling an empty std::function throws.
  auto bevel = [this](const std::string& name, int x, int y, const std::string& caption, bool enabled,
                      std::function<void()> action = {}) -> BevelButton& {
    BevelButton& b = Add<BevelButton>(name, x, y, 40, 30, caption);
    b.Widget()->SetFont(wxFont(wxFontInfo(ui::ToolkitPoints(18))));
    b.SetAcceptFocus(false);
    b.SetEnabled(enabled);
    b.Action = [this, action = std::move(action)] {
      // Comes before the action because adding or removing changes rows and the current element,
      // and an open edit still has to reach its own row.
      CommitEdits();
      if (action) action();
    };
    return b;
  };
  // The index selects both the entry of ListSetups and the slot in lists_. The accessors of the
  // header count on the same numbers, from 0 for devices to 5 for bit fields.
  auto list = [this](int index, int x, int y, int w, int h) -> ListBox& {
    const ListSetup& setup = ListSetups()[static_cast<size_t>(index)];
    ListBox& l = Add<ListBox>(setup.name, x, y, w, h, setup.columns);
    l.SetHierarchical(false);
    l.SetHasHeading(true);
    l.SetColumnWidths(setup.widths);
    lists_[index] = &l;
    return l;
  };
  auto well = [this](devices::Well which, const std::string& name, int x, int y) -> ui::ImageWell& {
    ui::ImageWell& w = Add<ui::ImageWell>(name, x, y, 100, 100);
    // Pictures and files of any type may be dropped.
    w.SetAcceptDrops(true, true);
    w.DropObject = [this, which](const std::vector<std::string>& files) {
      CommitEdits();
      logic_->IconDrop(which, files);
    };
    w.ConstructContextualMenu = [this, which](ui::MenuItem& base, int, int) {
      CommitEdits();
      return logic_->IconMenu(which, base);
    };
    // Needs no CommitEdits, since building the menu has already ended the open edits.
    w.ContextualMenuAction = [this, which](ui::MenuItem& hit) { return logic_->IconMenuAction(which, hit); };
    wells_[static_cast<int>(which)] = &w;
    return w;
  };

  well(devices::Well::Device, "ImageWellDevLogo", 598, 50);
  ListBox& devices = list(0, 40, 50, 546, 130);
  devices.SetAcceptDrops(true, false);
  Wire(devices, &DeviceEditorLogic::ListboxDevice_CellClick, &DeviceEditorLogic::ListboxDevice_CellAction,
       &DeviceEditorLogic::ListboxDevice_KeyDown);
  // The drop position is ignored, so files have the same effect wherever in the list they land.
  devices.DropObject = [this](const std::vector<std::string>& files, const std::string&, int, int) {
    CommitEdits();
    logic_->ListboxDevice_DropObject(files);
  };
  bevel("B_AddDevice", 39, 20, "+", true, [this] { logic_->B_AddDevice_Action(); });
  l_man_id_ = &Add<Label>("L_ManID", 339, 20, 362, 24, "Manufacturer:");
  l_man_id_->SetVisible(false);
  Add<Label>("Label1", 598, 156, 100, 20, "Device Icon");
  bevel("B_RemoveDevice", 79, 20, "-", true, [this] { logic_->B_RemoveDevice_Action(); });
  Add<Label>("L_ManID12", 133, 20, 194, 24, "Device list");
  tabs_ = &Add<ui::TabPanel>("TabPanel1", 20, 192, 701, 433, std::vector<std::string>{"Data Ports", "Registers"});

  BeginTab(*tabs_, 0);
  pop_port_type_ = &Add<ui::PopupMenu>("PopPortType", 120, 402, 80, 22);
  pop_port_type_->AddRows({kPortTypes.begin(), kPortTypes.end()});
  // Set before Change is assigned: the popup runs its handler for every setting, and that handler
  // would use logic_ while it is still null.
  pop_port_type_->SetListIndex(0);
  pop_port_type_->SetEnabled(false);
  pop_port_type_->Change = [this] {
    CommitEdits();
    logic_->PopPortType_Change();
  };
  l_port_type_ = &Add<Label>("L_PortType", 40, 403, 74, 20, "Port 1 type");
  l_port_type_->SetEnabled(false);
  Add<Label>("L_ManID1", 132, 230, 456, 20, "Port list of the selected device");
  // Starts disabled, as do the other buttons of both tabs, because at this point there is no
  // device or element for them to act on.
  bevel("B_RemovePort", 79, 230, "-", false, [this] { logic_->B_RemovePort_Action(); });
  Add<Label>("Label2", 600, 365, 100, 20, "Port Icon");
  well(devices::Well::Port, "ImageWellPortLogo", 600, 260);
  bevel("B_AddPort", 39, 230, "+", false, [this] { logic_->B_AddPort_Action(); });
  Wire(list(1, 40, 260, 548, 129), &DeviceEditorLogic::ListboxPort_CellClick,
       &DeviceEditorLogic::ListboxPort_CellAction, &DeviceEditorLogic::ListboxPort_KeyDown);
  EndTab();

  BeginTab(*tabs_, 1);
  Add<Label>("L_ManID1111", 475, 416, 225, 20, "Bit Fields of the selected register");
  bevel("B_RemoveBitField", 428, 416, "-", false, [this] { logic_->B_RemoveBitField_Action(); });
  bevel("B_RemoveRegister", 79, 416, "-", false, [this] { logic_->B_RemoveRegister_Action(); });
  Add<Label>("L_ManID111", 132, 416, 245, 20, "Register list of the selected device");
  bevel("B_RemoveRange", 79, 230, "-", false, [this] { logic_->B_RemoveRange_Action(); });
  Add<Label>("L_ManID11", 132, 230, 456, 20, "Register Range list of the selected device");
  Add<Label>("Label3", 600, 365, 100, 20, "Range Icon");
  well(devices::Well::Range, "ImageWellRangeLogo", 600, 260);
  Wire(list(3, 40, 260, 548, 129), &DeviceEditorLogic::ListboxRange_CellClick,
       &DeviceEditorLogic::ListboxRange_CellAction, &DeviceEditorLogic::ListboxRange_KeyDown);
  bevel("B_AddRange", 39, 230, "+", false, [this] { logic_->B_AddRange_Action(); });
  bevel("B_AddRegister", 39, 416, "+", false, [this] { logic_->B_AddRegister_Action(); });
  Wire(list(4, 40, 446, 337, 160), &DeviceEditorLogic::ListboxRegister_CellClick,
       &DeviceEditorLogic::ListboxRegister_CellAction, &DeviceEditorLogic::ListboxRegister_KeyDown);
  bevel("B_AddBitField", 388, 416, "+", false, [this] { logic_->B_AddBitField_Action(); });
  Wire(list(5, 389, 446, 311, 160), &DeviceEditorLogic::ListboxBitField_CellClick,
       &DeviceEditorLogic::ListboxBitField_CellAction, &DeviceEditorLogic::ListboxBitField_KeyDown);
  EndTab();

  BeginTab(*tabs_, 0);
  ListBox& port_regs = list(2, 40, 436, 548, 170);
  port_regs.SetEnabled(false);
  // No key of the list changes anything.
  Wire(port_regs, &DeviceEditorLogic::ListboxPortReg_CellClick, &DeviceEditorLogic::ListboxPortReg_CellAction,
       nullptr);
  ui::BevelButton& reset = Add<ui::BevelButton>("B_Reset", 508, 402, 80, 22, "Reset");
  reset.SetEnabled(false);
  // An open preset edit has to end before the reset. Stored afterwards, it would mark its register
  // as edited again.
  reset.Action = [this] {
    CommitEdits();
    logic_->B_Reset_Action();
  };
  EndTab();
  BeginTab(*tabs_, 1);
  // The line runs through the middle of its 12-pixel band.
  Add<ui::Separator>("Separator2", 40, 401, 660, 2);
  EndTab();
}

// A click ends edits in the other lists but not in the clicked one. The edit callback does not
// call CommitEdits, because it may itself be the result of an edit being ended there.
void DeviceEditor::Wire(ui::ListBox& list, bool (DeviceEditorLogic::*click)(int64_t, int64_t),
                        void (DeviceEditorLogic::*action)(int64_t, int64_t), bool (DeviceEditorLogic::*key)(int)) {
  list.CellClick = [this, &list, click](int row, int column, int, int) {
    CommitEdits(&list);
    return (logic_.get()->*click)(row, column);
  };
  list.CellAction = [this, action](int row, int column) { (logic_.get()->*action)(row, column); };
  if (key != nullptr) list.KeyDown = [this, key](int k) { return (logic_.get()->*key)(k); };
}

// Without an argument the edits of all lists end; the list passed as except keeps its own.
void DeviceEditor::CommitEdits(ui::ListBox* except) {
  // An edit open in one list ends before another list or button changes
  // what the lists show, so it is stored where it was made.
  for (ui::ListBox* l : lists_) {
    if (l != nullptr && l != except && l->Editing()) l->EndEdit(true);
  }
}

void DeviceEditor::AddMenuHandlers() {
  menu_->Bind("FileQuit", [this] {
    Close();
    return true;
  });
  menu_->Bind("FileNewDeviceLibrary", [this] {
    CommitEdits();
    return logic_->FileNewDeviceLibrary();
  });
  menu_->Bind("FileImportDevice", [this] {
    CommitEdits();
    return logic_->FileImportDevice();
  });
  menu_->Bind("FileExportDevice", [this] {
    CommitEdits();
    return logic_->FileExportDevice();
  });
  // The Edit items are looked up by name and used directly, so these names must exist in the menu
  // that BuildDeviceEditorMenuBar returns.
  ui::MenuItem& root = menu_->Root();
  root.Find("EditCut")->action = OnFocusedText([](wxTextCtrl& t) { t.Cut(); });
  root.Find("EditCopy")->action = OnFocusedText([](wxTextCtrl& t) { t.Copy(); });
  root.Find("EditPaste")->action = OnFocusedText([](wxTextCtrl& t) { t.Paste(); });
  root.Find("EditClear")->action = OnFocusedText([](wxTextCtrl& t) {
    long from = 0, to = 0;
    // Without a selection both positions are equal and nothing is removed; wxTextCtrl::Clear would
    // empty the whole field instead.
    t.GetSelection(&from, &to);
    t.Remove(from, to);
  });
  root.Find("EditSelectAll")->action = OnFocusedText([](wxTextCtrl& t) { t.SelectAll(); });
}

void DeviceEditor::Event_Open() {
  // The program's icon; a missing file leaves the window without one.
  const std::filesystem::path icon = Module1::ResourcesFolder() / "Plomar.ico";
  // With an empty resources folder the path would be the bare file name, looked up in the working
  // directory; the first test rules that out.
  if (!Module1::ResourcesFolder().empty() && platform::Exists(icon)) {
    // Holds back wxWidgets log messages until the end of this block, so an icon that cannot be
    // read brings up no message.
    wxLogNull quiet;
    SetIconFile(icon.string());
  }
  for (ui::ListBox* l : lists_) {
    const ListSetup* setup = nullptr;
    // Setups are matched by control name here, not by index; a list without a matching setup keeps
    // its headings.
    for (const ListSetup& s : ListSetups())
      if (l->Name() == s.name) setup = &s;
    if (setup == nullptr) continue;
    // One tab separates two headings, and the position in the text is the column: the part before
    // the first tab goes to column 0.
    const std::vector<std::string> headings = ui::Split(setup->headings, "\t");
    for (size_t c = 0; c < headings.size(); ++c) l->SetHeading(static_cast<int>(c), headings[c]);
  }
  logic_->Open(Module1::ManID());
}

// ---- DeviceEditorView

void DeviceEditor::SetManufacturerLabel(const std::string& caption, bool visible) {
  l_man_id_->SetText(caption);
  l_man_id_->SetVisible(visible);
}

void DeviceEditor::SetPortTypeLabel(const std::string& caption) { l_port_type_->SetText(caption); }

void DeviceEditor::ShowPicture(devices::Well well, const std::string& file) {
  ui::ImageWell& w = Well(well);
  // An empty name stands for no picture; the logic passes it when a removed port or range leaves
  // nothing to show.
  if (file.empty()) {
    w.ClearImage();
  } else {
    w.SetImageFile(file);
  }
}

void DeviceEditor::SetPortTypeRow(int64_t row) {
  // The popup runs its change handler for every setting, also to the same row.
  pop_port_type_->SetListIndex(static_cast<int>(row));
}

void DeviceEditor::ShowPortTypeRow(int64_t row) {
  // The change handler is held back for this one setting.
  std::function<void()> change = std::exchange(pop_port_type_->Change, nullptr);
  // Change is empty here, so the logic does not apply the type as it would after SetPortTypeRow.
  // The next line must put the handler back, or later choices in the popup would have no effect.
  pop_port_type_->SetListIndex(static_cast<int>(row));
  pop_port_type_->Change = std::move(change);
}

int64_t DeviceEditor::PortTypeRow() const { return pop_port_type_->ListIndex(); }

void DeviceEditor::SetEnabled(const std::string& control, bool enabled) {
  // Names are those given in CreateControls, such as B_AddBitField; an unknown name is passed over
  // silently.
  if (ui::Control* c = Find(control)) c->SetEnabled(enabled);
}

// While no function has been set the answer is false, and the empty function is not called.
bool DeviceEditor::RemoteCommandRunning() const { return remote_command_running && remote_command_running(); }

std::filesystem::path DeviceEditor::DocumentsFolder() const {
  return wxStandardPaths::Get().GetDocumentsDir().utf8_string();
}

// ---- The script reader

void DevicesReplaced() {
  // On another thread the function posts itself and returns at once; the posted call then runs on
  // the main thread and passes this test.
  if (!wxIsMainThread()) {
    ui::GetUiDispatcher().Post([] { DevicesReplaced(); });
    return;
  }
  // Looked up only on the main thread, after any wait in the queue, so a window closed in the
  // meantime is not used. IfOpen, unlike Instance, creates none.
  DeviceEditor* open = DeviceEditor::IfOpen();
  if (open == nullptr) return;
  open->Logic().RefreshListBoxes();
  open->Close();
}

}  // namespace plomar::devices
