#include "plomar/mainwindow/window1.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>

#include <ctime>

#include "platform/services.h"
#include "plomar/mainwindow/event_list_binding.h"
#include "plomar/mainwindow/file_edit_menus.h"
#include "plomar/mainwindow/finalize_host.h"
#include "plomar/mainwindow/own_command_host.h"
#include "plomar/mainwindow/register_generation_host.h"
#include "plomar/model/device_file.h"
#include "plomar/model/module1.h"
#include "plomar/script/script_store.h"
#include "plomar/tools/check_update.h"
#include "plomar/tools/finalize_window.h"
#include "plomar/tools/support_files.h"
#include "plomar/ui/app.h"
#include "plomar/ui/core/task.h"
#include "plomar/workspace/main_menu.h"
#include "plomar/workspace/message_library.h"
#include "plomar/workspace/open_recent.h"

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

Window1::Window1() : ui::Window("Qvo ZiravOvor Plomar", 964, 726, {.min = {964, 726}, .max = {32000, 32000}}) {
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
  on_open = [this] { Open(); };
  on_cancel_close = [this] { return !workspace::CloseMainWindow(*this); };
  on_resized = [this] {
    if (Frame()) Frame()->Refresh(true);
  };
  InstallGenerationHost(*this);
}

Window1::~Window1() {
  if (&platform::GetMessageSink() == &message_sink_) platform::SetMessageSink(nullptr);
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
  // From the program's start on, what the back end reports reaches the
  // screen (the device library read just below among it).
  platform::SetMessageSink(&message_sink_);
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
  // Saves killed mid-way left their temporary files beside the files.
  workspace::RemoveStaleSaveFilesBesideRecentFiles();
  RefreshInitControls();
  Module1::LoadDevices(props_.flgRemoteCommandRunning != 0);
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
