#include "plomar/mainwindow/window1.h"
#include "plomar/mainwindow/finalize_host.h"
#include "plomar/mainwindow/own_command_host.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>
#include <wx/stdpaths.h>

#include <ctime>

#include "plomar/devices/device_editor.h"
#include "plomar/files/script_file.h"
#include "plomar/mainwindow/event_list_binding.h"
#include "plomar/mainwindow/feed_selector.h"
#include "plomar/mainwindow/file_edit_menus.h"
#include "plomar/mainwindow/register_generation_host.h"
#include "plomar/mainwindow/stream_editor_host.h"
#include "plomar/model/device_file.h"
#include "plomar/model/module1.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/script_store.h"
#include "plomar/script/scriptfile_store.h"
#include "plomar/ui/app.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/task.h"
#include "plomar/viewers/data_stream_view.h"
#include "plomar/viewers/gpi_view.h"
#include "plomar/viewers/ktr_parser.h"
#include "plomar/workspace/command_line.h"
#include "plomar/workspace/event_list.h"
#include "plomar/workspace/event_list_refresh.h"
#include "plomar/workspace/init_controls.h"
#include "plomar/generation/automator.h"
#include "plomar/tools/about.h"
#include "plomar/tools/automator_window.h"
#include "plomar/tools/check_update.h"
#include "plomar/tools/data_file_generator.h"
#include "plomar/tools/finalize_window.h"
#include "plomar/tools/register_command.h"
#include "plomar/tools/search_panel.h"
#include "plomar/tools/show_script_criterions.h"
#include "plomar/tools/support_files.h"
#include "plomar/workspace/main_menu.h"
#include "plomar/workspace/message_library.h"
#include "plomar/workspace/open_recent.h"
#include "plomar/workspace/script_check.h"
#include "plomar/workspace/update_event_list.h"
#include "plomar/workspace/xml_settings.h"

namespace plomar::mainwindow {
namespace fs = std::filesystem;
using namespace plomar::ui;

namespace {

constexpr unsigned kLT = kLockLeft | kLockTop;
constexpr unsigned kTR = kLockTop | kLockRight;
constexpr unsigned kLTR = kLockLeft | kLockTop | kLockRight;
constexpr unsigned kLRB = kLockLeft | kLockRight | kLockBottom;
constexpr unsigned kLB = kLockLeft | kLockBottom;
constexpr unsigned kRB = kLockRight | kLockBottom;
constexpr unsigned kAll = kLockLeft | kLockTop | kLockRight | kLockBottom;

Window1* g_window = nullptr;

}  // namespace

fs::path ResourcePath(const std::string& name) {
  return Module1::ResourcesFolder() / name;
}

// ---- ListBoxRows

void ListBoxRows::AddFolderRow(const std::string& column0) { list_->Rows().AddFolder(column0); }
void ListBoxRows::AddPlainRow(const std::string& column0) { list_->Rows().AddRow(column0); }
int64_t ListBoxRows::LastAddedRow() const { return list_->Rows().LastAddedRow(); }
void ListBoxRows::SetCellText(int64_t row, int column, const std::string& text) {
  list_->Rows().SetCell(static_cast<int>(row), column, text);
}
std::string ListBoxRows::CellText(int64_t row, int column) const { return list_->Rows().Cell(static_cast<int>(row), column); }
void ListBoxRows::SetCellBold(int64_t row, int column, bool bold) {
  list_->Rows().SetCellBold(static_cast<int>(row), column, bold);
}
int64_t ListBoxRows::RowCount() const { return list_->Rows().RowCount(); }
int64_t ListBoxRows::FirstSelectedRow() const { return list_->Rows().ListIndex(); }
void ListBoxRows::SetSelected(int64_t row, bool selected) { list_->Rows().SetSelected(static_cast<int>(row), selected); }
bool ListBoxRows::IsExpanded(int64_t row) const { return list_->Rows().Expanded(static_cast<int>(row)); }
void ListBoxRows::SetExpanded(int64_t row, bool expanded) { list_->Rows().SetExpanded(static_cast<int>(row), expanded); }
void ListBoxRows::InsertFolderRow(int64_t row, const std::string& column0) {
  list_->Rows().InsertFolder(static_cast<int>(row), column0);
}
void ListBoxRows::RemoveRow(int64_t row) { list_->Rows().RemoveRow(static_cast<int>(row)); }
void ListBoxRows::SetTopRow(int64_t row) { list_->SetScrollPosition(static_cast<int>(row)); }
void ListBoxRows::RenumberFrom(int64_t row, int64_t first) {
  workspace::RenumberEventRows(list_->Rows(), static_cast<int>(row), first);
}

void ListBoxRows::Freeze() { list_->Freeze(); }
void ListBoxRows::Thaw() { list_->Thaw(); }

// ---- Window1

const std::set<std::string>& Window1::PendingMenuItems() {
  // Everything but Open Recent, Exit and Select All (which has no handler by
  // design) waits for the issues that bring its handler.
  static const std::set<std::string> items = [] {
    std::set<std::string> s(workspace::MainMenuHandlerNames().begin(), workspace::MainMenuHandlerNames().end());
    for (const char* done : {"FileNewEventList", "EditClear", "EditClearAllEvents", "FileImportRegisterConfiguration",
                             "ToolsDataFileGenerator", "FileSupportFiles", "menuHelpAbout", "HelpCheckForUpdate",
                             "ToolsDeviceLibraryEditor", "ToolsAutomator", "EditSearch", "menuFileLoad",
                             "FileAppendEventList", "menuFileSave", "menuFileSaveAs", "FileExportEventListasCSV",
                             "FileOpenStreamLibrary", "FileSaveStreamLibrary", "FileSaveAsStreamLibrary",
                             "EditCopyEvent", "EditCutEvent", "EditPasteEvent", "EditColapseAll", "EditExpendAll",
                             "ToolsClearAllBRAFiles", "EditTestCriterions",
                             "ToolsStreamLibraryEditor", "FileGenerateXMLScript",
                             "FileSendScripttoTrafficGenerator"}) {
      s.erase(done);
    }
    return s;
  }();
  return items;
}

Window1::Window1() : ui::Window("Qvo ZiravOvor Plomar", 964, 726) {
  BeginBuild();
  CreateMenuBar();
  CreateControls();
  // The bodies first: routing through the handler hook keeps the body a
  // control already holds.
  page_ = std::make_unique<TrafficPage>(*this);
  page_->Bind();
  BindEventList();
  BindToolWindows();
  file_edit_menus_ = std::make_unique<FileEditMenus>(*this);
  file_edit_menus_->Bind();
  finalize_host_ = std::make_unique<FinalizeHost>(*this);
  finalize_host_->Bind();
  own_command_host_ = std::make_unique<OwnCommandHost>(*this);
  own_command_host_->Bind();
  BindControlHandlers();
  ApplyFocusOrder();
  EndBuild();
  SetMinimumSize(964, 726);
  SetMaximumSize(32000, 32000);
  on_open = [this] { Open(); };
  on_cancel_close = [this] { return !workspace::CloseMainWindow(*this); };
  on_resized = [this] {
    if (Frame()) Frame()->Refresh(true);
  };
  InstallGenerationHost(*this);
}

Window1::~Window1() {
  RemoveGenerationHost(*this);
  if (Messages::View() == this) Messages::SetView(nullptr);
}

template <class C, class... A>
C& Window1::Make(const std::string& parent, const std::string& kind, const std::string& name, int x, int y, int w,
                 int h, unsigned locks, A&&... args) {
  C& c = Add<C>(name, x, y, w, h, std::forward<A>(args)...);
  c.SetLocks(locks);
  infos_.push_back({name, kind, parent});
  return c;
}

BevelButton& Window1::Button(const std::string& parent, const std::string& name, const std::string& caption,
                             const std::string& icon, int x, int y, int w, int h, unsigned locks) {
  BevelButton& b = Make<BevelButton>(parent, "bevel button", name, x, y, w, h, locks, caption);
  if (!icon.empty()) b.SetIcon(ResourcePath(icon + ".tif").string());
  // The insert buttons show their icon beside a bold caption.
  b.SetBold(true);
  b.SetAcceptFocus(false);
  // Every button inserts an operation or starts a generation: those handlers
  // come with the event list editor and the finalize issues.
  b.SetEnabled(false);
  pending_controls_.insert(name);
  return b;
}

void Window1::CreateMenuBar() {
  menu_ = std::make_unique<ui::MenuBar>(*this, workspace::BuildMainMenuBar());
  BindMenuHandlers();
  menu_->EnableMenuItems = [this] { EnableMenuItems(); };
  // The toolkit's quit item: the window closes as by its close box, and
  // then the program ends.
  menu_->Bind("FileQuit", [this] {
    if (Close()) QuitProgram();
    return true;
  });
  EnableMenuItems();
}

void Window1::EnableMenuItems() {
  workspace::EnableMainMenuItems(menu_->Root());
  for (const auto& name : PendingMenuItems()) {
    // The trace parser is built: its entry follows its own rule.
    if (name == "ToolsKTRCaptureParsing") continue;
    if (MenuItem* item = menu_->Find(name)) item->enabled = false;
  }
  menu_->SetEnabled("FileOpenRecent", menu_->Find("FileOpenRecent")->enabled);
}

void Window1::BindToolWindows() {
  using workspace::OtherWindow;
  using workspace::RegisterOtherWindow;
  BindMenuBody("FileImportRegisterConfiguration", [this] {
    const std::string chosen = ui::GetDialogs().OpenFile("Import Register Configuration",
                                                         {{"Register Configuration", {"csv", "txt"}}}, "");
    if (!chosen.empty()) ImportRegisterConfiguration(chosen);
    return true;
  });
  BindMenuBody("ToolsDataFileGenerator", [] {
    tools::ShowDataFileGenerator();
    RegisterOtherWindow(OtherWindow::DataFileGenerator, [] { tools::CloseDataFileGenerator(); });
    return true;
  });
  BindMenuBody("FileSupportFiles", [] {
    tools::SupportFiles::Instance().Show();
    RegisterOtherWindow(OtherWindow::SupportFiles, [] {
      if (auto* w = tools::SupportFiles::IfOpen()) w->Close();
    });
    return true;
  });
  BindMenuBody("menuHelpAbout", [] {
    tools::About::Instance().Show();
    RegisterOtherWindow(OtherWindow::About, [] {
      if (auto* w = tools::About::IfOpen()) w->Close();
    });
    return true;
  });
  BindMenuBody("EditSearch", [this] {
    tools::SearchPanel::SetEventList(event_list_);
    tools::SearchPanel::RemoteCommandRunning = [] { return MainWindowExists() && MainWindow().RemoteCommandRunning(); };
    tools::SearchPanel& panel = tools::SearchPanel::Instance();
    panel.SetTriangleOpen(true);
    panel.Show();
    panel.Frame()->Raise();
    RegisterOtherWindow(OtherWindow::SearchPanel, [] {
      if (auto* p = tools::SearchPanel::IfOpen()) p->Close();
    });
    return true;
  });
  // The criteria window follows every check of the script while it is open;
  // neither the check nor the closing ever makes one.
  refresh_criterions = [] {
    if (auto* w = tools::ShowScriptCriterions::IfOpen()) w->RefreshCriterions();
  };
  tools::ShowScriptCriterions::redraw_event_list = [] {
    if (MainWindowExists()) MainWindow().event_list_->Invalidate();
  };
  BindMenuBody("EditTestCriterions", [] {
    tools::ShowScriptCriterions& w = tools::ShowScriptCriterions::Instance();
    w.Show();
    return true;
  });
  // The update check stays open when the main window closes.
  BindMenuBody("HelpCheckForUpdate", [] {
    tools::CheckUpdate::Instance().Show();
    return true;
  });
  BindMenuBody("ToolsStreamLibraryEditor", [] { return ShowStreamLibraryEditor(); });
  BindMenuBody("ToolsDeviceLibraryEditor", [] {
    devices::DeviceEditor::remote_command_running = [] {
      return MainWindowExists() && MainWindow().RemoteCommandRunning();
    };
    devices::DeviceEditor::Instance().Show();
    return true;
  });
  BindMenuBody("ToolsAutomator", [this] {
    tools::AutomatorMainWindow main;
    main.props = &props_;
    main.load = [this](const fs::path& copy) {
      // A refused copy is reported in the automator's status line, not in a
      // message box that would hold the run; only a whole load takes the
      // copy as the script.
      const int64_t remote = props_.flgRemoteCommandRunning;
      props_.flgRemoteCommandRunning = 1;
      const bool loaded = LoadScript(copy) == 0 && props_.FileToSave && *props_.FileToSave == copy;
      props_.flgRemoteCommandRunning = remote;
      return loaded;
    };
    main.write_xml = [this](const fs::path& xml) {
      generation::GenerationSettings settings;
      settings.flgAckAllFrames = props_.flgAckAllFrames;
      settings.iBootRows = props_.iBootRows;
      settings.iBootCols = props_.iBootCols;
      std::string why;
      const int result = generation::WriteStoreScriptXml(xml, settings, workspace::XmlSettingsOf(props_), &why);
      if (result != 0 && why.empty()) why = "the XML generation stopped (" + std::to_string(result) + ")";
      return result == 0 ? std::string() : why;
    };
    main.end_run = [this] { EventEditor().NewEventList(); };
    main.script_edited = [this] { return props_.flgScriptWasEdited == 1; };
    main.hold_script = [this](bool hold) {
      if (Frame()) Frame()->Enable(!hold);
    };
    tools::AutomatorWindow::Bind(std::move(main));
    tools::ShowAutomator();
    // Closed with the main window: a run stops and is joined first.
    RegisterOtherWindow(OtherWindow::Automator, [] { tools::CloseAutomator(); });
    return true;
  });
  BindMenuBody("ToolsKTRCaptureParsing", [] {
    viewers::InstallGpiViewHooks();
    viewers::InstallDataStreamViewHooks();
    viewers::KtrParserWindow();
    // Closed with the main window, in its place among the other windows.
    workspace::RegisterOtherWindow(workspace::OtherWindow::KtrParser, [] { viewers::CloseKtrParser(); });
    return true;
  });
}

void Window1::BindEventList() {
  event_binding_ = std::make_unique<EventListBinding>(*this, *event_list_);
  event_binding_->Bind();
  for (const auto& name : InsertButtonNames()) {
    if (Control* c = Find(name)) c->SetEnabled(true);
    pending_controls_.erase(name);
  }
  BindMenuBody("FileNewEventList", [this] { return EventEditor().FileNewEventListAction(); });
  BindMenuBody("EditClear", [this] { return EventEditor().EditClearAction(); });
  BindMenuBody("EditClearAllEvents", [this] { return EventEditor().EditClearAllEventsAction(); });
  EnableMenuItems();
}

workspace::EventListEditor& Window1::EventEditor() { return event_binding_->Editor(); }

void Window1::CreateControls() {
  // ---- first set
  tabs_ = &Make<TabPanel>("window", "tab panel", "TabPanel2", 20, 9, 924, 611, kAll,
                          std::vector<std::string>{"Sequence of Events", "Traffic Initialization"});
  BeginTab(*tabs_, 0);
  event_list_ = &Make<ListBox>("page 1", "list box", "EventListbox", 251, 115, 681, 446, kAll, 4);
  event_list_->SetColumnWidths("64,24,218,*");
  event_list_->SetHierarchical(true);
  Button("page 1", "B_LoopBegin", "Loop Begin", "B6", 346, 52, 90, 24, kLT);
  Button("page 1", "B_FrameStart", "Frame Start", "B6", 251, 81, 90, 24, kLT);
  Button("page 1", "B_COMMENT", "Comment", "B6", 829, 81, 100, 24, kLT);
  Button("page 1", "B_LoopEnd", "Loop End", "B6", 346, 81, 90, 24, kLT);
  EndTab();

  BeginTab(*tabs_, 1);
  auto label = [this](const std::string& parent, const std::string& name, const std::string& text, int x, int y,
                      int w, int h, unsigned locks = kLT) -> Label& {
    return Make<Label>(parent, "label", name, x, y, w, h, locks, text);
  };
  auto text = [this](const std::string& parent, const std::string& name, const std::string& value, int x, int y,
                     int w, int h, unsigned locks = kLT) -> TextField& {
    TextField& t = Make<TextField>(parent, "text field", name, x, y, w, h, locks);
    t.SetText(value);
    return t;
  };
  auto popup = [this](const std::string& parent, const std::string& name, const std::vector<std::string>& items,
                      int x, int y, int w, int h, unsigned locks = kLT) -> PopupMenu& {
    PopupMenu& p = Make<PopupMenu>(parent, "pop-up menu", name, x, y, w, h, locks);
    p.AddRows(items);
    if (!items.empty()) p.SetListIndex(0);
    return p;
  };
  auto combo = [this](const std::string& parent, const std::string& name, const std::vector<std::string>& items,
                      int chosen, int x, int y, int w, int h, unsigned locks = kLT) -> ComboBox& {
    ComboBox& c = Make<ComboBox>(parent, "combo box", name, x, y, w, h, locks);
    for (const auto& item : items) c.AddRow(item);
    c.SetListIndex(chosen);
    return c;
  };
  auto check = [this](const std::string& parent, const std::string& name, const std::string& caption, bool value,
                      int x, int y, int w, int h, unsigned locks = kLT) -> CheckBox& {
    CheckBox& c = Make<CheckBox>(parent, "check box", name, x, y, w, h, locks, caption);
    c.SetValue(value);
    return c;
  };
  auto group = [this](const std::string& parent, const std::string& name, const std::string& caption, int x, int y,
                      int w, int h, unsigned locks = kLT) {
    Make<GroupBox>(parent, "group box", name, x, y, w, h, locks, caption);
  };

  group("page 2", "GroupBox5", "Hardware Control", 35, 54, 276, 261);
  label("GroupBox5", "Label3", "ZiravOvor signaling Level", 48, 81, 146, 24);
  text("GroupBox5", "T_SWLevel", "1.8", 207, 82, 54, 24);
  label("GroupBox5", "Label4", "V", 268, 82, 14, 24);
  label("GroupBox5", "Label7", "V", 268, 111, 14, 24);
  text("GroupBox5", "T_ClkLevel", "3.3", 207, 111, 54, 24);
  label("GroupBox5", "Label8", "Ext. Clock signaling Level", 48, 110, 146, 24);
  check("GroupBox5", "CB_BH_Enable", "Enable Bus Hold", true, 46, 137, 164, 24);
  label("GroupBox5", "Label16", "Clock Source", 48, 222, 92, 24);
  popup("GroupBox5", "PopClkSource", {"Internal", "External"}, 150, 223, 111, 22);
  check("GroupBox5", "CB_BypassPLL", "Bypass PLL (direct injection)", false, 46, 189, 250, 24);
  check("GroupBox5", "CB_ClkZin", "Ext. Clk Zin=50R", true, 46, 163, 134, 24);
  label("GroupBox5", "Label19", "MHz", 268, 250, 31, 24);
  combo("GroupBox5", "PopBCKI",
        {"2.048", "2.400", "2.8824", "3.072", "4.096", "4.800", "5.6448", "6.144", "8.192", "9.6", "11.2896", "12.288"},
        9, 150, 251, 111, 24);
  label("GroupBox5", "Label10", "Auxiliary Clock", 48, 250, 100, 24);
  label("GroupBox5", "Label27", "Clock Output", 48, 278, 92, 24);
  popup("GroupBox5", "PopClkOutput", {"Bus Clock", "Auxiliary"}, 150, 279, 111, 22);
  group("page 2", "GroupBox6", "Boot Information", 323, 54, 289, 115);
  label("GroupBox6", "Label9", "Bus Clock (MHz)", 336, 81, 110, 24);
  label("GroupBox6", "Label12", "Frame Row #", 336, 109, 110, 24);
  label("GroupBox6", "Label14", "Frame Column #", 336, 138, 110, 24);
  popup("GroupBox6", "PopBootColumns",
        {"0 - 2 columns", "1 - 4 columns", "2 - 6 columns", "3 - 8 columns", "4 - 10 columns", "5 - 12 columns",
         "6 - 14 columns", "7 - 16 columns"},
        451, 138, 152, 24);
  popup("GroupBox6", "PopBootRows",
        {"0 - 48 rows",  "1 - 50 rows",   "2 - 60 rows",   "3 - 64 rows",   "4 - 75 rows",   "5 - 80 rows",
         "6 - 125 rows", "7 - 147 rows",  "8 - 96 rows",   "9 - 100 rows",  "10 - 120 rows", "11 - 128 rows",
         "12 - 150 rows", "13 - 160 rows", "14 - 250 rows", "16 - 192 rows", "17 - 200 rows", "18 - 240 rows",
         "19 - 256 rows", "20 - 72 rows",  "21 - 144 rows", "22 - 90 rows",  "23 - 180 rows"},
        451, 110, 152, 24);
  combo("GroupBox6", "PopBootFrequency", {"12.288", "11.2896", "7.68", "8.4", "9.6", "12", "12.5", "13", "13.5"}, 0,
        451, 81, 68, 24);

  // ---- second set
  label("GroupBox6", "Label17", "Gear", 523, 81, 30, 24);
  popup("GroupBox6", "PopClockGear", {"/1", "/2", "/3", "/4", "/8", "/16"}, 553, 82, 50, 22);
  group("page 2", "GroupBox7", "Data Stream Content Management", 35, 326, 894, 285, kAll);
  stream_list_ = &Make<ListBox>("GroupBox7", "list box", "StreamListBox", 48, 387, 867, 214, kAll, 3);
  stream_list_->SetColumnWidths("45,150,*");
  stream_list_->SetHierarchical(true);
  EndTab();
  BeginTab(*tabs_, 1);
  Button("GroupBox7", "B_AddStream", "Add TG Stream", "B6", 48, 354, 120, 24, kLT);
  check("GroupBox7", "CB_PCMOTrack", "PCM/PDM output port tracks Slave", false, 466, 356, 212, 20, kTR);
  std::vector<std::string> addresses, ports;
  for (int i = 1; i <= 13; ++i) addresses.push_back(std::to_string(i));
  addresses.push_back("15");
  for (int i = 1; i <= 15; ++i) ports.push_back(std::to_string(i));
  combo("GroupBox7", "ComboTrackAddress", addresses, 0, 681, 354, 50, 22, kTR).SetEnabled(false);
  label("GroupBox7", "Label1", ", Port ", 740, 356, 36, 20, kTR);
  combo("GroupBox7", "ComboTrackPort", ports, 0, 778, 354, 50, 22, kTR).SetEnabled(false);
  label("GroupBox7", "Label20", "configuration", 836, 356, 77, 20, kTR);
  label("GroupBox7", "Label21", "PCM/PDM IN port mode", 188, 356, 140, 20);
  popup("GroupBox7", "PopupPortMode", {"Normal", "PRBS", "Static_0", "Static_1"}, 330, 354, 80, 22);
  EndTab();

  BeginTab(*tabs_, 0);
  Button("page 1", "B_StopStream", "Stop Stream", "B6", 631, 81, 94, 24, kLT);
  Button("page 1", "B_StartStream", "Start Stream", "B6", 631, 52, 94, 24, kLT);
  Button("page 1", "B_Reset", "Bus Reset", "B6", 251, 52, 90, 24, kLT);
  Button("page 1", "B_SetPDM", "PDM Enable", "B6", 730, 81, 94, 24, kLT);
  group("page 1", "GroupBox3", "General Purpose Macros", 35, 204, 204, 346);
  Button("GroupBox3", "B_ConfigDataPort", "CONFIGURE DATA PORT", "B4", 50, 337, 174, 24, kLT);
  Button("GroupBox3", "B_DeviceEnum", "DEVICE ENUMERATION", "B5", 50, 230, 174, 24, kLT);
  Button("GroupBox3", "B_SetFrameShape", "SET FRAME SHAPE", "B5", 50, 257, 174, 24, kLT);
  Button("GroupBox3", "B_PrepareChannels", "PREPARE CHANNELS", "B4", 50, 311, 174, 24, kLT);
  Button("GroupBox3", "B_SendMessage", "SEND DEBUG MESSAGE", "B1", 50, 511, 174, 24, kLT);
  Button("GroupBox3", "B_ConfigureChannels", "CONFIGURE CHANNELS", "B4", 50, 363, 174, 24, kLT);
  Button("GroupBox3", "B_PrepareClockStop", "PREPARE CLOCK STOP", "B2", 50, 416, 174, 24, kLT);
  Button("GroupBox3", "B_ActivateClockStop1", "ACTIVATE CLOCK STOP", "B2", 50, 442, 174, 24, kLT);
  Button("GroupBox3", "B_SetPcmoClk", "SET PCMO CLOCK", "B4", 50, 389, 174, 24, kLT);
  Button("GroupBox3", "B_SetPageAddress", "SET PAGE ADDRESS", "B5", 50, 284, 174, 24, kLT);
  Button("GroupBox3", "B_ChangeClockGear", "CHANGE CLOCK GEAR", "B2", 50, 467, 174, 24, kLT);
  group("page 1", "GroupBox1", "Control Words", 35, 46, 204, 146);
  Button("GroupBox1", "B_PingFrame", "PING", "B3", 50, 72, 174, 24, kLT);

  // ---- second half
  Button("GroupBox1", "B_UserFrame", "USER DEFINED", "B3", 50, 150, 174, 24, kLT);
  Button("GroupBox1", "B_ReadFrame", "READ", "B3", 50, 98, 174, 24, kLT);
  Button("GroupBox1", "B_WriteFrame", "WRITE", "B3", 50, 124, 174, 24, kLT);
  EndTab();
  BeginTab(*tabs_, 1);
  group("page 2", "GroupBox9", "Multi Purpose Connector Configuration", 323, 176, 289, 140);
  label("GroupBox9", "Label5", "V", 510, 201, 14, 24);
  text("GroupBox9", "T_GPILevel", "3.3", 451, 200, 54, 24);
  label("GroupBox9", "Label6", "Signaling Level", 336, 200, 110, 24);
  popup("GroupBox9", "PopPDMSetup",
        {"General Purpose Inputs", "PDM - 8 Channel IN", "PDM - 4 Ch. IN && 4 Ch. OUT", "PDM - 8 Channel OUT",
         "PCM - 8 Channel IN", "PCM - 8 Channel OUT", "PCM - 4 Ch. IN && 4 Ch. OUT"},
        451, 229, 152, 22);
  label("GroupBox9", "Label28", "Operation Mode", 336, 228, 110, 24);
  popup("GroupBox9", "PopPCMClock", {"ZiravOvor Bus Clock", "Internal PLL", "MCLK on GPI0"}, 451, 257, 152, 22)
      .SetEnabled(false);
  label("GroupBox9", "L_BitClkRef", "Bit Clock Reference", 336, 256, 110, 24).SetEnabled(false);
  label("GroupBox9", "L_Clock", "Sample Rate", 336, 284, 110, 24).SetVisible(false);
  label("GroupBox9", "L_ClkUnit", "kHz", 556, 284, 30, 24).SetVisible(false);
  popup("GroupBox9", "PopSampleRate", {}, 451, 285, 100, 22).SetVisible(false);
  label("page 2", "Label24", "consecutive Frame sync errors", 718, 290, 200, 24);
  text("page 2", "T_FrameSyncErrors", "0", 672, 290, 40, 24);
  label("page 2", "Label23", "Ignore", 624, 290, 45, 24);
  group("page 2", "GroupBox11", "Script Description", 624, 54, 305, 225, kLTR);
  label("GroupBox11", "Label25", "Creator", 637, 81, 60, 24);
  text("GroupBox11", "T_Creator", "", 700, 81, 215, 24, kLTR);
  infos_.push_back({"T_ScriptDef", "text area", "GroupBox11"});
  Add<TextArea>("T_ScriptDef", 637, 132, 278, 137).SetLocks(kLTR);
  label("GroupBox11", "Label26", "Describe the functionality of the script", 637, 108, 270, 20);
  EndTab();
  BeginTab(*tabs_, 0);
  Button("page 1", "B_SetSSP", "Set SSP", "B6", 730, 52, 94, 24, kLT);
  Button("page 1", "B_ClockPause", "Clock Pause", "B6", 829, 52, 100, 24, kLT);
  infos_.push_back({"T_EventComment", "text area", "page 1"});
  TextArea& comment = Add<TextArea>("T_EventComment", 251, 566, 681, 40);
  comment.SetLocks(kLRB);
  comment.SetReadOnly(true);
  Button("page 1", "B_BlockBegin", "Block Begin", "B6", 441, 52, 90, 24, kLT);
  Button("page 1", "B_BlockEnd", "Block End", "B6", 441, 81, 90, 24, kLT);
  Button("page 1", "B_LogBegin", "Log Begin", "B6", 536, 52, 90, 24, kLT);
  Button("page 1", "B_LogEnd", "Log End", "B6", 536, 81, 90, 24, kLT);
  text("page 1", "T_ScriptVar", "", 35, 582, 204, 24);
  label("page 1", "Label30", "Script Variables", 35, 560, 204, 20);
  EndTab();

  dll_com_timer_ = std::make_unique<Timer>();
  dll_com_timer_->SetPeriod(100);
  // The analyzer link's timer ticks from the window's making on.
  dll_com_timer_->SetMode(Timer::Mode::Multiple);
  infos_.push_back({"DllComTimer", "timer", "window"});
  task_finalize_ = std::make_unique<Task>();
  task_finalize_->SetPriority(5);
  infos_.push_back({"TaskFinalize", "worker task", "window"});
  xml_progress_timer_ = std::make_unique<Timer>();
  xml_progress_timer_->SetPeriod(100);
  infos_.push_back({"TimerXMLProgress", "timer", "window"});
  // The options and buttons stay with the group at the window's bottom edge.
  group("window", "GroupBox4", "Script Post Processing", 20, 626, 924, 92, kLRB);
  Make<BevelButton>("GroupBox4", "bevel button", "B_Finalize", 834, 648, 100, 58, kRB, "FINALIZE").SetEnabled(false);
  check("GroupBox4", "CB_PingInsert", "Insert a PING frame at least every", false, 35, 652, 268, 22, kLB);
  text("GroupBox4", "T_PingFrame", "32", 306, 652, 40, 22, kLB);
  label("GroupBox4", "Label2", "frames", 350, 654, 45, 20, kLB);
  check("GroupBox4", "CB_AckAllFrames", "ACK READ / WRITE frames", false, 410, 652, 200, 22, kLB);
  check("GroupBox4", "CB_EnableVCD", "Enable VCD output", false, 410, 682, 200, 22, kLB);
  Make<BevelButton>("GroupBox4", "bevel button", "B_SendToTG", 728, 648, 100, 58, kRB, "SEND TO TG").SetEnabled(false);
  check("GroupBox4", "CB_EnableAutoRestart", "Enable Clock Stop auto restart after ", false, 35, 682, 268, 22, kLB);
  label("GroupBox4", "Label29", "ms", 350, 684, 30, 20, kLB);
  text("GroupBox4", "T_RestartDelay", "200", 306, 682, 40, 22, kLB).SetEnabled(false);
  Make<BevelButton>("GroupBox4", "bevel button", "B_DirectPlay", 622, 648, 100, 58, kRB, "DIRECT PLAY")
      .SetEnabled(false);
  for (const char* name : {"B_Finalize", "B_SendToTG", "B_DirectPlay"}) pending_controls_.insert(name);
  cmd_timer_ = std::make_unique<Timer>();
  cmd_timer_->SetPeriod(50);
  infos_.push_back({"TimerCMD", "timer", "window"});

  // The set-up controls show the script's settings; editing them comes with
  // the traffic initialization page's handlers.
  for (const auto& info : infos_) {
    if (info.kind == "label" || info.kind == "group box" || info.kind == "bevel button" || info.kind == "list box" ||
        info.kind == "tab panel" || info.kind == "timer" || info.kind == "worker task" || info.name == "T_EventComment")
      continue;
    if (Control* c = Find(info.name)) {
      c->SetEnabled(false);
      pending_controls_.insert(info.name);
    }
  }
}

void Window1::Open() {
  // The controls' own opening comes before the window's.
  Handler("EventListbox_Open");
  SetIconFile(ResourcePath("Plomar.ico").string());
  SetTitle(props_.MainWindowTitle);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  workspace::OpenWorkspaceState(props_, {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900});
  // SEND MESSAGE expands from the libraries the properties name; closing the
  // support files window reloads them.
  settings_.MessageLibraries = workspace::MessageTables(props_);
  tools::SupportFiles::Bind(&props_, [this] { LoadSupportFiles(); });
  Messages::SetView(this);
  RebuildStreamRows();
  GetOpenRecent();
  RefreshInitControls();
  Module1::LoadDevices(true);
}

void Window1::RefreshInitControls() {
  TrafficPage::QuietScope quiet(*page_);
  const std::string& sep = Module1::strDecimalSeparator.empty() ? std::string(".") : Module1::strDecimalSeparator;
  using namespace workspace;
  auto text = [this](const char* name, const std::string& value) {
    if (auto* t = FindAs<TextField>(name)) t->SetText(value);
  };
  auto pop = [this](const char* name, int64_t index) {
    if (auto* p = FindAs<PopupMenu>(name)) p->SetListIndex(static_cast<int>(ListIndex(index, p->ListCount())));
  };
  auto check = [this](const char* name, bool value) {
    if (auto* c = FindAs<CheckBox>(name)) c->SetValue(value);
  };
  text("T_SWLevel", LevelText(props_.iSWLevel, sep));
  text("T_GPILevel", LevelText(props_.iGPILevel, sep));
  text("T_ClkLevel", LevelText(props_.iExtClockLevel, sep));
  check("CB_BH_Enable", props_.iBusHold == 1);
  check("CB_BypassPLL", props_.iPllBypass == 1);
  check("CB_ClkZin", props_.iClkZin == 1);
  pop("PopClkSource", props_.iClockSource);
  if (auto* c = FindAs<ComboBox>("PopBootFrequency")) c->SetText(FrequencyText(props_.iBootFrequency, sep));
  pop("PopBootColumns", props_.iBootCols);
  pop("PopBootRows", BootRowsIndex(props_.iBootRows));
  pop("PopPDMSetup", props_.iPDMSetup);
  pop("PopPCMClock", props_.iPCMClockMode);
  if (auto* c = FindAs<ComboBox>("PopBCKI")) c->SetText(FrequencyText(props_.iAuxFreq, sep));
  text("T_FrameSyncErrors", std::to_string(props_.iNbrOfIgnoredSyncLoss.load()));
  pop("PopClkOutput", props_.iClockOutput);
  check("CB_PingInsert", props_.iInsertPing > 0);
  pop("PopClockGear", ClockGearIndex(props_.iClockGear));
  if (auto* c = FindAs<ComboBox>("ComboTrackAddress")) c->SetListIndex(static_cast<int>(TrackAddressIndex(props_.iTrackAddress)));
  if (auto* c = FindAs<ComboBox>("ComboTrackPort")) c->SetListIndex(static_cast<int>(TrackPortIndex(props_.iTrackPort)));
  // Inputs whose handlers are still to come stay disabled.
  auto enable = [this](const char* name, bool on) {
    if (Control* c = Find(name)) c->SetEnabled(on && pending_controls_.count(name) == 0);
  };
  check("CB_PCMOTrack", props_.flgPxMOTrack == 1);
  enable("ComboTrackAddress", props_.flgPxMOTrack == 1);
  enable("ComboTrackPort", props_.flgPxMOTrack == 1);
  text("T_RestartDelay", std::to_string(props_.iRestartDelay.load()));
  check("CB_EnableAutoRestart", props_.flgEnableAutoRestart == 1);
  enable("T_RestartDelay", props_.flgEnableAutoRestart == 1);
  pop("PopupPortMode", props_.iSourcePortMode);
}

void Window1::SpotErrors() {
  workspace::SpotErrors(props_, event_rows_, refresh_criterions);
  // The messages shown were those of the previous check (or script).
  if (auto* t = FindAs<TextArea>("T_EventComment")) t->SetText("");
}

void Window1::UpdateEventList() { workspace::UpdateEventList(Messages::EventList, Module1::Streams); }

void Window1::EventListRefresh() { workspace::EventListRefresh(event_rows_); }

void Window1::RefreshPcmoClock() { workspace::RefreshPcmoClock(event_rows_, Settings()); }

void Window1::GetOpenRecent() { OpenRecentChanged(workspace::GetOpenRecent()); }

void Window1::OpenRecentChanged(const std::vector<std::string>& captions) {
  // Old items leave through the bar, so it forgets them before they go; an
  // item may be running its own action now (the bar holds a copy of it).
  std::vector<std::string> old;
  if (MenuItem* holder = menu_->Find("FileOpenRecent"))
    for (const auto& child : holder->children) old.push_back(child->name);
  for (const auto& name : old) menu_->Remove(name);
  workspace::FillOpenRecentMenu(menu_->Root(), captions, [this](const std::string& caption) {
    workspace::OpenRecentItemAction(*this, caption);
  });
  // Adding and removing a placeholder makes the bar rebuild its menus.
  menu_->Insert("FileOpenRecent", -1, "OpenRecentRebuild", "-");
  menu_->Remove("OpenRecentRebuild");
  EnableMenuItems();
}

void Window1::OpenCommandLineScript(const std::string& command_line) {
  if (auto script = workspace::CommandLineScript(command_line)) {
    const int64_t result = LoadScript(fs::path(*script));
    if (auto message = workspace::LoadResultMessage(result, "\r")) MsgBox(*message);
  }
  Show();
}

int64_t Window1::LoadScript(const fs::path& file) { return scriptfile::FileLoad(*this, &file, false); }

void Window1::ShowMessage(const std::string& text) { MsgBox(text); }

void Window1::SetOpenRecent(const fs::path& file, int64_t kind) {
  // The automator's worker saves scripts too: the list and its submenu
  // change on the UI thread while the worker waits.
  CallOnUiThread([file, kind] {
    if (!MainWindowExists()) return;
    workspace::SetOpenRecent(file, kind);
    MainWindow().GetOpenRecent();
  });
}

void Window1::SetScriptEdited(bool edited) { props_.flgScriptWasEdited = edited ? 1 : 0; }

scriptfile::ScriptDocument Window1::CurrentScript() {
  scriptfile::ScriptDocument doc;
  scriptfile::ScriptFromStore(doc);
  auto& s = doc.Settings;
  s.iSWLevel = props_.iSWLevel;
  s.iGPILevel = props_.iGPILevel;
  s.iExtClockLevel = props_.iExtClockLevel;
  s.iBusHold = props_.iBusHold;
  s.iClockSource = props_.iClockSource;
  s.iPllBypass = props_.iPllBypass;
  s.iClkZin = props_.iClkZin;
  s.iClockOutput = props_.iClockOutput;
  s.iBootFrequency = props_.iBootFrequency;
  s.iBootCols = props_.iBootCols;
  s.iBootRows = props_.iBootRows;
  s.iPDMSetup = props_.iPDMSetup;
  s.iAuxFreq = props_.iAuxFreq;
  s.iNbrOfIgnoredSyncLoss = props_.iNbrOfIgnoredSyncLoss;
  s.iPCMClockMode = props_.iPCMClockMode;
  s.iPCMSampleRate = props_.iPCMSampleRate;
  s.iPCMClockDiv = props_.iPCMClockDiv;
  s.flgPxMOTrack = props_.flgPxMOTrack;
  s.iTrackAddress = props_.iTrackAddress;
  s.iTrackPort = props_.iTrackPort;
  s.flgEnableAutoRestart = props_.flgEnableAutoRestart;
  s.iRestartDelay = props_.iRestartDelay;
  s.iSourcePortMode = props_.iSourcePortMode;
  s.iClockGear = props_.iClockGear;
  doc.iInsertPing = props_.iInsertPing;
  doc.iInsertSSP = props_.iInsertSSP;
  if (auto* t = FindAs<TextField>("T_PingFrame")) doc.PingFrameText = t->Text();
  doc.Creator = props_.strCreator;
  if (props_.dCreationDate) doc.CreationDate = *props_.dCreationDate;
  if (props_.dModificationDate) doc.ModificationDate = *props_.dModificationDate;
  if (auto* t = FindAs<TextArea>("T_ScriptDef")) doc.ScriptDef = t->Text();
  if (auto* t = FindAs<TextField>("T_ScriptVar")) doc.ScriptVar = t->Text();
  return doc;
}

void Window1::TakeLoadedScript(scriptfile::ScriptDocument&& script, const scriptfile::LoadResult& result, bool) {
  TrafficPage::QuietScope quiet(*page_);
  // The selector's channel belongs to the script being replaced.
  if (FeedSelector* open = FeedSelectorWindow()) open->Close();
  const auto s = script.Settings;
  props_.iSWLevel = s.iSWLevel;
  props_.iGPILevel = s.iGPILevel;
  props_.iExtClockLevel = s.iExtClockLevel;
  props_.iBusHold = s.iBusHold;
  props_.iClockSource = s.iClockSource;
  props_.iPllBypass = s.iPllBypass;
  props_.iClkZin = s.iClkZin;
  props_.iClockOutput = s.iClockOutput;
  props_.iBootFrequency = s.iBootFrequency;
  props_.iBootCols = s.iBootCols;
  props_.iBootRows = s.iBootRows;
  props_.iPDMSetup = s.iPDMSetup;
  props_.iAuxFreq = s.iAuxFreq;
  props_.iNbrOfIgnoredSyncLoss = s.iNbrOfIgnoredSyncLoss;
  props_.iPCMClockMode = s.iPCMClockMode;
  props_.iPCMSampleRate = s.iPCMSampleRate;
  props_.iPCMClockDiv = s.iPCMClockDiv;
  props_.flgPxMOTrack = s.flgPxMOTrack;
  props_.iTrackAddress = s.iTrackAddress;
  props_.iTrackPort = s.iTrackPort;
  props_.flgEnableAutoRestart = s.flgEnableAutoRestart;
  props_.iRestartDelay = s.iRestartDelay;
  props_.iSourcePortMode = s.iSourcePortMode;
  props_.iClockGear = s.iClockGear;
  props_.iInsertPing = script.iInsertPing;
  props_.iInsertSSP = script.iInsertSSP;
  props_.strCreator = script.Creator;
  props_.dCreationDate = script.CreationDate;
  props_.dModificationDate = script.ModificationDate;
  if (auto* t = FindAs<TextField>("T_PingFrame")) t->SetText(script.PingFrameText);
  if (auto* t = FindAs<TextField>("T_Creator")) t->SetText(script.Creator);
  if (auto* t = FindAs<TextArea>("T_ScriptDef")) t->SetText(script.ScriptDef);
  if (auto* t = FindAs<TextField>("T_ScriptVar")) t->SetText(script.ScriptVar);
  props_.strScriptVar = script.ScriptVar;
  scriptfile::ScriptToStore(std::move(script));
  RebuildEventRows();
  RebuildStreamRows();
  RefreshInitControls();
  if (result.DevicesReplaced) devices::DevicesReplaced();
  SpotErrors();
}

void Window1::RebuildEventRows() {
  event_list_->Rows().RemoveAllRows();
  for (size_t i = 0; i < Messages::EventList.size(); ++i) {
    const MsgEvent& e = Messages::EventList[i];
    AddEntryRow(event_rows_, true, static_cast<int64_t>(i), 2, e.Name, e.Summary());
  }
  event_binding_->RowsReplaced();
}

void Window1::RebuildStreamRows() { page_->RebuildStreamRows(); }

void Window1::SetSaveTarget(const fs::path& file) {
  props_.FileToSave = file;
  SetTitle(props_.MainWindowTitle + " - " + file.filename().string());
}

scriptfile::ReadOptions Window1::LoadOptions() {
  return scriptfile::StoreReadOptions(props_.flgAutomatorReplace, Settings());
}

const MacroSettings& Window1::Settings() const {
  settings_.iPDMSetup = props_.iPDMSetup;
  settings_.iPCMClockMode = props_.iPCMClockMode;
  settings_.iPCMDivider = props_.iPCMDivider;
  return settings_;
}

void Window1::StreamLibraryLoaded(const fs::path& file) {
  props_.StreamLibFileToSave = file;
  if (Module1::Streams.size() < 5) Module1::Streams.resize(5);
  for (size_t i = 0; i < library_.size(); ++i) Module1::Streams[i] = std::make_unique<StreamCollection>(library_[i]);
  StreamLibraryLoadedInEditor(file);
}

void Window1::StreamLibrarySaved(const fs::path& file) {
  props_.StreamLibFileToSave = file;
  StreamLibrarySavedInEditor(file);
}

int64_t Window1::FileSave(const fs::path* file) { return scriptfile::FileSave(*this, file); }

// The sets live in the model, which the stream library editor changes in
// place; the file procedures work on the window's copy.
void Window1::TakeModelLibrary() {
  for (size_t i = 0; i < library_.size() && i < Module1::Streams.size(); ++i)
    if (Module1::Streams[i]) library_[i] = *Module1::Streams[i];
}

int64_t Window1::LoadStreamLibrary(const fs::path& file) {
  TakeModelLibrary();
  return scriptfile::LoadStreamLibraryFile(*this, &file);
}

int64_t Window1::SaveStreamLibrary(const fs::path* file) {
  TakeModelLibrary();
  return scriptfile::SaveStreamLibraryFile(*this, file);
}

int64_t Window1::ImportRegisterConfiguration(const fs::path& file) {
  const tools::RegisterImportOutcome out = tools::ImportRegisterConfiguration(file, props_.iBootFrequency);
  if (out.result == 0) SetOpenRecent(file, workspace::kRecentRegisterFile);
  if (!RemoteCommandRunning() && !out.message.empty()) {
    // The import's own message: which file and line, or "File not found";
    // after a read, the items it passed over.
    ShowMessage(out.message);
  }
  return out.result;
}

void Window1::EndTasks() {
  // Every task of the program (finalize, automator, trace loading, sample
  // tasks of the viewers) ends at its next Yield() before the windows and
  // models it works on go.
  Thread::EndAll();
}

void Window1::CloseOtherWindows() {
  workspace::CloseRegisteredWindows();
  // The progress window of the main window's own task, open after a failed
  // run, goes with it.
  if (tools::Finalize* steps = tools::Finalize::IfOpen()) steps->Close();
}

void QuitProgram() {
  // A transfer under way is cancelled and its dialog goes with it.
  tools::ArchiveDownload::Abandon();
  // Every window left (the update check, the device editor, any hidden
  // one) closes without a question; their own close steps still run.
  const wxWindowList windows = wxTopLevelWindows;
  for (wxWindow* window : windows) {
    if (!window->IsBeingDeleted() && wxDynamicCast(window, wxDialog) == nullptr) window->Close(true);
  }
  // Ends the event loop even if a window stayed; in tests the loop is not the program's and is left alone.
  if (auto* app = dynamic_cast<ui::Application*>(wxTheApp)) app->CallAfter([app] { app->ExitMainLoop(); });
}

void Window1::LoadSupportFiles() { workspace::LoadSupportFiles(props_, settings_.MessageLibraries); }

Timer* Window1::FindTimer(const std::string& name) const {
  if (name == "DllComTimer") return dll_com_timer_.get();
  if (name == "TimerXMLProgress") return xml_progress_timer_.get();
  if (name == "TimerCMD") return cmd_timer_.get();
  return nullptr;
}

Window1& MainWindow() {
  if (g_window == nullptr) {
    g_window = new Window1();
    g_window->on_destroyed.push_back([] {
      Window1* gone = g_window;
      g_window = nullptr;
      if (wxTheApp) wxTheApp->CallAfter([gone] { delete gone; });
    });
    g_window->RunOpen();
  }
  return *g_window;
}

bool MainWindowExists() { return g_window != nullptr; }

}  // namespace plomar::mainwindow
