// The main window's handlers: building runs none, each of the control and
// menu handlers runs from its event, the set-up controls are refreshed in
// their order, the Tab-key order, opening under a "," locale, and closing
// with running tasks and other windows.
#include <gtest/gtest.h>

#include <wx/window.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <locale>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "platform/files.h"
#include "plomar/ui/controls.h"
#include "plomar/ui/core/program_lock.h"
#include "plomar/ui/core/ui_dispatch.h"
#include "plomar/ui/list_box.h"
#include "plomar/workspace/init_controls.h"
#include "plomar/workspace/main_actions.h"
#include "plomar/workspace/main_menu.h"
#include "plomar/workspace/open_recent.h"
#include "tests/plomar/mainwindow/main_window_fixture.h"
#include "tests/support/wait.h"

namespace plomar::mainwindow::test {
namespace {

using Names = std::vector<std::string>;

// The window's control handlers in their order of declaration.
const Names kControlHandlers = {
    "EventListbox_KeyDown",
    "EventListbox_CellClick",
    "EventListbox_ExpandRow",
    "EventListbox_CellBackgroundPaint",
    "EventListbox_ContextualMenuAction",
    "EventListbox_ConstructContextualMenu",
    "EventListbox_CellTextPaint",
    "EventListbox_DragReorderRows",
    "EventListbox_CollapseRow",
    "EventListbox_CellAction",
    "EventListbox_MouseDown",
    "EventListbox_CellKeyDown",
    "EventListbox_DropObject",
    "EventListbox_Open",
    "B_LoopBegin_Action",
    "B_FrameStart_Action",
    "B_COMMENT_Action",
    "B_LoopEnd_Action",
    "T_SWLevel_TextChange",
    "T_ClkLevel_TextChange",
    "CB_BH_Enable_Action",
    "PopClkSource_Change",
    "CB_BypassPLL_Action",
    "CB_ClkZin_Action",
    "PopBCKI_Change",
    "PopBCKI_TextChanged",
    "PopClkOutput_Change",
    "PopBootColumns_Change",
    "PopBootRows_Change",
    "PopBootFrequency_Change",
    "PopBootFrequency_TextChanged",
    "PopClockGear_Change",
    "StreamListBox_KeyDown",
    "StreamListBox_ExpandRow",
    "StreamListBox_CellClick",
    "StreamListBox_ConstructContextualMenu",
    "StreamListBox_ContextualMenuAction",
    "StreamListBox_CellAction",
    "B_AddStream_Action",
    "CB_PCMOTrack_Action",
    "ComboTrackAddress_Change",
    "ComboTrackPort_Change",
    "PopupPortMode_Change",
    "B_StopStream_Action",
    "B_StartStream_Action",
    "B_Reset_Action",
    "B_SetPDM_Action",
    "B_ConfigDataPort_Action",
    "B_DeviceEnum_Action",
    "B_SetFrameShape_Action",
    "B_PrepareChannels_Action",
    "B_SendMessage_Action",
    "B_ConfigureChannels_Action",
    "B_PrepareClockStop_Action",
    "B_ActivateClockStop1_Action",
    "B_SetPcmoClk_Action",
    "B_SetPageAddress_Action",
    "B_ChangeClockGear_Action",
    "B_PingFrame_Action",
    "B_UserFrame_Action",
    "B_ReadFrame_Action",
    "B_WriteFrame_Action",
    "T_GPILevel_TextChange",
    "PopPDMSetup_Change",
    "PopPCMClock_Change",
    "PopSampleRate_Change",
    "T_FrameSyncErrors_TextChange",
    "T_Creator_TextChange",
    "T_ScriptDef_TextChange",
    "B_SetSSP_Action",
    "B_ClockPause_Action",
    "B_BlockBegin_Action",
    "B_BlockEnd_Action",
    "B_LogBegin_Action",
    "B_LogEnd_Action",
    "DllComTimer_Action",
    "TaskFinalize_Run",
    "TaskFinalize_UpdateUI",
    "TimerXMLProgress_Action",
    "B_Finalize_Action",
    "CB_PingInsert_Action",
    "T_PingFrame_TextChange",
    "CB_AckAllFrames_Action",
    "CB_EnableVCD_Action",
    "B_SendToTG_Action",
    "CB_EnableAutoRestart_Action",
    "T_RestartDelay_TextChange",
    "B_DirectPlay_Action",
    "TimerCMD_Action",
};

// Names of menu items, not of handlers: the test builds the handler name from each one, so odd
// spellings such as EditColapseAll must match the menu exactly. The order matters too, as the
// items are dispatched in it and the log is compared with it.
const Names kMenuItemsWithHandlers = {
    "menuFileLoad",
    "menuFileSave",
    "menuHelpAbout",
    "menuFileSaveAs",
    "FileNewEventList",
    "FileImportRegisterConfiguration",
    "FileAppendEventList",
    "EditColapseAll",
    "EditExpendAll",
    "EditClearAllEvents",
    "EditCopyEvent",
    "EditPasteEvent",
    "EditClear",
    "FileSendScripttoTrafficGenerator",
    "HelpCheckForUpdate",
    "ToolsAutomator",
    "EditSearch",
    "FileSaveStreamLibrary",
    "FileOpenStreamLibrary",
    "ToolsStreamLibraryEditor",
    "FileGenerateXMLScript",
    "FileSaveAsStreamLibrary",
    "FileSupportFiles",
    "ToolsDeviceLibraryEditor",
    "ToolsClearAllBRAFiles",
    "ToolsKTRCaptureParsing",
    "ToolsDataFileGenerator",
    "EditCutEvent",
    "FileExportEventListasCSV",
    "EditTestCriterions",
};

// Keeps a log of handler names in the order they ran. The mutex guards it because handlers can run
// on a task's thread while the test reads the log from its own.
class HandlerTest : public MainWindowTest {
 protected:
  // Installs the hook that fills the log. Call it before Start() to catch handlers that run during
  // building, or after Start() to leave those of building and opening out of the log.
  void Record() {
    Window1::on_handler = [this](const std::string& name) {
      std::lock_guard lk(m_);
      log_.push_back(name);
      // A handler that runs before the main window counts as existing has run during building.
      if (!MainWindowExists()) ++while_building_;
    };
  }
  // Returns a copy made under the lock, so the caller can walk it while handlers go on adding
  // names.
  Names Log() {
    std::lock_guard lk(m_);
    return log_;
  }
  void ClearLog() {
    std::lock_guard lk(m_);
    log_.clear();
  }
  // Polled from within PumpUntil(), so it takes the lock anew at each call and looks at the log in
  // place.
  bool Ran(const std::string& name) {
    std::lock_guard lk(m_);
    return std::find(log_.begin(), log_.end(), name) != log_.end();
  }

  std::mutex m_;
  Names log_;
  // Counted apart from the log, so ClearLog() does not reset it.
  int while_building_ = 0;
};

// Control handlers are compared as a set, since many run several times and their order follows
// Controls(). Menu handlers are compared as a list, since each must run once and in turn.
TEST_F(HandlerTest, BuildingRunsNoneAndEachRunsFromItsEvent) {
  // The counts pin the two tables. A control handler listed twice would vanish in the set
  // comparison below but shows up here.
  ASSERT_EQ(kControlHandlers.size(), 89u);
  ASSERT_EQ(kMenuItemsWithHandlers.size(), 30u);
  // Must come before Start(), or handlers run while building would go unseen and the check for
  // zero would prove nothing.
  Record();
  Window1& w = Start({"/opt/Plomar"});
  EXPECT_EQ(while_building_, 0);
  // Building left the designed values alone.
  EXPECT_EQ(w.Props().iInsertPing, 0);
  // Together with the count of zero above, this shows that the list's Open handler runs only once
  // the window exists.
  EXPECT_TRUE(Ran("EventListbox_Open")) << "the list opens with the window";

  ClearLog();
  // An off-screen picture lends its Graphics to the paint handlers, which are fired here outside a
  // real paint.
  ui::Picture picture(20, 20);
  ui::Graphics& g = picture.GetGraphics();
  // FindAs() gives null when the control is of another type, so each control only goes through the
  // branches that fit it.
  for (const ControlInfo& info : w.Controls()) {
    const std::string& n = info.name;
    if (auto* b = w.FindAs<ui::BevelButton>(n)) b->Push();
    // Flipping the value guarantees a change; a check box set to the value it already has raises
    // no action.
    if (auto* c = w.FindAs<ui::CheckBox>(n)) c->SetValue(!c->Value());
    if (auto* p = w.FindAs<ui::PopupMenu>(n)) {
      // An empty menu has no row to choose, as the last index would be -1. With one row added the
      // index is 0 and the change is raised.
      if (p->ListCount() == 0) p->AddRow("only");
      p->SetListIndex(p->ListCount() - 1);
    }
    if (auto* c = w.FindAs<ui::ComboBox>(n)) {
      // A combo box has two events: choosing a row raises Change, and altering the text raises
      // TextChanged. PopBCKI and PopBootFrequency have handlers for both, so both steps are
      // needed.
      c->SetListIndex(c->ListCount() - 1);
      c->SetText(c->Text() + "0");
    }
    // Adding a character makes the text differ from what is shown, for example 2.5 becomes 2.57.
    // Setting an equal text would raise nothing.
    if (auto* t = w.FindAs<ui::TextField>(n)) t->SetText(t->Text() + "7");
  }
  // The list boxes' events as the list raises them.
  for (const char* name : {"EventListbox", "StreamListBox"}) {
    ui::ListBox& list = *w.FindAs<ui::ListBox>(name);
    ui::MenuItem base("base", "");
    // Each event is fired only where a handler is attached, since the lists differ: StreamListBox
    // has six handlers in the table, while EventListbox has one for each of the thirteen events
    // fired here, plus Open.
    if (list.KeyDown) ui::Fire(list.KeyDown, 'a');
    if (list.CellClick) ui::Fire(list.CellClick, 0, 0, 1, 1);
    if (list.ExpandRow) ui::Fire(list.ExpandRow, 0);
    if (list.CollapseRow) ui::Fire(list.CollapseRow, 0);
    if (list.CellBackgroundPaint) ui::Fire(list.CellBackgroundPaint, g, 0, 0);
    if (list.CellTextPaint) ui::Fire(list.CellTextPaint, g, 0, 0, 1, 1);
    if (list.ConstructContextualMenu) ui::Fire(list.ConstructContextualMenu, base, 1, 1);
    if (list.ContextualMenuAction) ui::Fire(list.ContextualMenuAction, base);
    if (list.DragReorder) ui::Fire(list.DragReorder, 0, -1);
    if (list.CellAction) ui::Fire(list.CellAction, 0, 0);
    if (list.MouseDown) ui::Fire(list.MouseDown, 1, 1);
    if (list.CellKeyDown) ui::Fire(list.CellKeyDown, 0, 0, 'a');
    if (list.DropObject) ui::Fire(list.DropObject, std::vector<std::string>{"a.lst"}, std::string(), 1, 1);
  }
  // The timers tick, the task runs and reports.
  for (const char* name : {"TimerXMLProgress", "TimerCMD"}) {
    ui::Timer* timer = w.FindTimer(name);
    ASSERT_NE(timer, nullptr) << name;
    // A short period and single mode make each timer tick once, soon. DllComTimer is not set here
    // though its action is awaited below, so its ticking does not come from this test.
    timer->SetPeriod(10);
    timer->SetMode(ui::Timer::Mode::Single);
  }
  w.TaskFinalize().Start();
  // Sent from the test itself, so the UpdateUI handler is reached whether or not the task's own
  // run reports anything.
  w.TaskFinalize().UpdateUI({{"EventListOK", ui::Value(int64_t{1})}});
  // Timer ticks and UI updates arrive through the event loop, so the test has to pump events while
  // it waits.
  EXPECT_TRUE(PumpUntil([&] {
    return Ran("DllComTimer_Action") && Ran("TimerXMLProgress_Action") && Ran("TimerCMD_Action") &&
           Ran("TaskFinalize_Run") && Ran("TaskFinalize_UpdateUI");
  }));
  // After the join the task's thread can add no more names, so the log is settled before it is
  // compared.
  w.TaskFinalize().Join();
  // Every control handler ran, and nothing else did.
  std::set<std::string> ran;
  for (const auto& name : Log()) ran.insert(name);
  // Open ran when the window started, and ClearLog() has since dropped it. It is put back because
  // the table lists it and nothing above raises it again.
  ran.insert("EventListbox_Open");
  // Comparing whole sets catches both a handler that never ran and one that ran but is missing
  // from the table.
  EXPECT_EQ(ran, std::set<std::string>(kControlHandlers.begin(), kControlHandlers.end()));

  // The menu handlers, each item enabled for the purpose.
  ClearLog();
  // Takes the place of the window's own enabling, which goes by the state of the window and could
  // leave some items disabled.
  w.MenuBar1().EnableMenuItems = [&w] {
    for (const auto& item : kMenuItemsWithHandlers) w.MenuBar1().Find(item)->enabled = true;
  };
  for (const auto& item : kMenuItemsWithHandlers) w.MenuBar1().Dispatch(item);
  Names expected;
  // Menu handlers are logged with a leading underscore: menuHelpAbout gives _menuHelpAbout_Action.
  for (const auto& item : kMenuItemsWithHandlers) expected.push_back("_" + item + "_Action");
  // Expand All and Collapse All run the list's own handlers for each row.
  Names actions;
  // rfind with position 0 is a test for a prefix. It keeps the menu handlers and drops the control
  // handlers, none of which begins with an underscore.
  for (const auto& name : Log())
    if (name.rfind("_", 0) == 0) actions.push_back(name);
  EXPECT_EQ(actions, expected);
  // Gives the menu bar the window's own enabling again before the test ends.
  w.MenuBar1().EnableMenuItems = [&w] { w.EnableMenuItems(); };
}

// The refresh sets its controls in their order, each raising its change
// handler; the values chosen differ from what the controls show.
TEST_F(HandlerTest, RefreshSetsTheControlsInTheirOrder) {
  Window1& w = Start({"/opt/Plomar"});
  auto& p = w.Props();
  // Levels are held in thousandths and frequencies in single units: 2500 is shown as 2.5 below,
  // and 2400000 as 2.4.
  p.iSWLevel = 2500;
  p.iGPILevel = 3300;
  p.iExtClockLevel = 1800;
  p.iBusHold = 0;
  p.iPllBypass = 1;
  p.iClkZin = 0;
  p.iClockSource = 1;
  p.iBootFrequency = 9600000;
  p.iBootCols = 3;
  p.iBootRows = 16;
  p.iPDMSetup = 4;
  p.iPCMClockMode = 1;
  p.iAuxFreq = 2400000;
  p.iNbrOfIgnoredSyncLoss = 5;
  p.iClockOutput = 1;
  p.iInsertPing = 32;
  p.iClockGear = 8;
  p.iTrackAddress = 15;
  p.iTrackPort = 4;
  p.flgPxMOTrack = 1;
  p.iRestartDelay = 300;
  p.flgEnableAutoRestart = 1;
  p.iSourcePortMode = 2;
  // Cleared before the refresh, so the check after it can tell whether filling the controls marked
  // the script as edited.
  p.flgScriptWasEdited = 0;
  // Installed only now, so the log starts empty and holds nothing but what the refresh raises.
  Record();
  w.RefreshInitControls();
  // PopBootFrequency and PopBCKI appear by TextChanged alone, because the refresh gives them a
  // text. The two tracking combo boxes appear by Change.
  EXPECT_EQ(Log(), (Names{"T_SWLevel_TextChange",         "T_GPILevel_TextChange",        "T_ClkLevel_TextChange",
                          "CB_BH_Enable_Action",          "CB_BypassPLL_Action",          "CB_ClkZin_Action",
                          "PopClkSource_Change",          "PopBootFrequency_TextChanged", "PopBootColumns_Change",
                          "PopBootRows_Change",           "PopPDMSetup_Change",           "PopSampleRate_Change",
                          "PopPCMClock_Change",           "PopSampleRate_Change",         "PopBCKI_TextChanged",
                          "T_FrameSyncErrors_TextChange", "PopClkOutput_Change",          "CB_PingInsert_Action",
                          "PopClockGear_Change",          "ComboTrackAddress_Change",     "ComboTrackPort_Change",
                          "CB_PCMOTrack_Action",          "T_RestartDelay_TextChange",    "CB_EnableAutoRestart_Action",
                          "PopupPortMode_Change"}));
  // The refresh runs the same change handlers as a user's input would, yet showing the stored
  // values must not count as an edit.
  EXPECT_EQ(p.flgScriptWasEdited, 0);
  // Read from the program instead of written as a point, so the expected texts hold under the
  // number format of any machine.
  const std::string sep = Module1::strDecimalSeparator;
  EXPECT_EQ(w.FindAs<ui::TextField>("T_SWLevel")->Text(), "2" + sep + "5");
  EXPECT_EQ(w.FindAs<ui::ComboBox>("PopBCKI")->Text(), "2" + sep + "4");
  EXPECT_EQ(w.FindAs<ui::PopupMenu>("PopBootRows")->Text(), "16 - 192 rows");
  EXPECT_EQ(w.FindAs<ui::PopupMenu>("PopClockGear")->Text(), "/8");
  EXPECT_EQ(w.FindAs<ui::ComboBox>("ComboTrackAddress")->Text(), "15");
  // iInsertPing is 32 here, so the box must be ticked for a value other than 1 as well.
  EXPECT_TRUE(w.FindAs<ui::CheckBox>("CB_PingInsert")->Value());
  EXPECT_EQ(w.FindAs<ui::TextField>("T_RestartDelay")->Text(), "300");
  // The tracking combo boxes and the restart delay follow their check boxes.
  EXPECT_TRUE(w.Find("ComboTrackAddress")->Enabled());
  EXPECT_TRUE(w.Find("ComboTrackPort")->Enabled());
  EXPECT_TRUE(w.Find("T_RestartDelay")->Enabled());

  // Set again with the same values: the pop-up menus and combo boxes raise
  // their handlers, the unchanged texts and check boxes do not.
  ClearLog();
  // The 25 calls of the first refresh come down to 12. The two frequency combo boxes count among
  // the unchanged texts, as they are set by text and not by row.
  w.RefreshInitControls();
  // The PCM connector mode and its clock refill the sample-rate menu, whose
  // choice is set again too.
  EXPECT_EQ(Log(), (Names{"PopClkSource_Change", "PopBootColumns_Change", "PopBootRows_Change", "PopPDMSetup_Change",
                          "PopSampleRate_Change", "PopPCMClock_Change", "PopSampleRate_Change", "PopClkOutput_Change",
                          "PopClockGear_Change", "ComboTrackAddress_Change", "ComboTrackPort_Change",
                          "PopupPortMode_Change"}));
  EXPECT_EQ(p.flgScriptWasEdited, 0);

  // With the check boxes off again, the inputs they govern are disabled.
  p.flgPxMOTrack = 0;
  p.flgEnableAutoRestart = 0;
  // Changing the properties alone does not touch the controls; the refresh carries the new state
  // over to them.
  w.RefreshInitControls();
  EXPECT_FALSE(w.Find("ComboTrackAddress")->Enabled());
  EXPECT_FALSE(w.Find("ComboTrackPort")->Enabled());
  EXPECT_FALSE(w.Find("T_RestartDelay")->Enabled());
}

// The Tab-key order among each parent's children follows the designed
// places, not the order of making or the places on the page.
TEST_F(HandlerTest, TabKeyOrder) {
  Window1& w = Start({"/opt/Plomar"});
  std::map<std::string, int> focus;
  for (const ControlInfo& info : w.Controls()) focus[info.name] = info.focus;
  // Places are counted within a group, so numbers recur: B_LoopEnd and Label7 are both 6. They may
  // also have gaps, as only their order matters for the Tab key.
  const std::map<std::string, int> designed = {
      {"TabPanel2", 64},         {"EventListbox", 0},  {"B_LoopBegin", 2}, {"B_COMMENT", 4},     {"B_LoopEnd", 6},
      {"GroupBox5", 0},          {"Label7", 6},        {"PopBCKI", 15},    {"PopClkOutput", 18}, {"GroupBox6", 1},
      {"PopBootFrequency", 13},  {"PopClockGear", 15}, {"GroupBox7", 2},   {"PopupPortMode", 8}, {"GroupBox3", 15},
      {"B_ChangeClockGear", 12}, {"GroupBox1", 16},    {"B_PingFrame", 0}};
  for (const auto& [name, place] : designed) EXPECT_EQ(focus[name], place) << name;

  // The order wx walks the siblings of a widget in.
  auto order = [&w](const std::string& first, const std::set<std::string>& names) {
    // The first argument serves only to find the parent widget and need not come first in the
    // order: T_SWLevel is third in its list. A control with another widget parent is left out of
    // the result, which makes the comparison fail.
    Names seen;
    std::map<wxWindow*, std::string> by_widget;
    for (const ControlInfo& info : w.Controls())
      if (ui::Control* c = w.Find(info.name)) by_widget[c->Widget()] = info.name;
    // wx moves the focus through a parent's child list, so the order of this list is the Tab-key
    // order.
    for (wxWindow* child : w.Find(first)->Widget()->GetParent()->GetChildren()) {
      auto it = by_widget.find(child);
      // Siblings that were not asked for are passed over, so an expected list may name just some
      // of the children.
      if (it != by_widget.end() && names.count(it->second)) seen.push_back(it->second);
    }
    return seen;
  };
  const Names macros = {"B_ConfigDataPort", "B_DeviceEnum",        "B_SetFrameShape",    "B_PrepareChannels",
                        "B_SendMessage",    "B_ConfigureChannels", "B_PrepareClockStop", "B_ActivateClockStop1",
                        "B_SetPcmoClk",     "B_SetPageAddress",    "B_ChangeClockGear"};
  // The names go in as a set, which loses their order; the order returned therefore comes from the
  // widgets alone.
  EXPECT_EQ(order("B_DeviceEnum", {macros.begin(), macros.end()}), macros);
  // The controls of a group box are widget siblings of the box and follow it directly. So PopBCKI,
  // place 15 in its group, comes before GroupBox6, whose own place is 1.
  const Names hardware = {"GroupBox5",         "Label3",         "T_SWLevel",      "Label4",           "Label7",
                          "T_ClkLevel",        "Label8",         "CB_BH_Enable",   "Label16",          "PopClkSource",
                          "CB_BypassPLL",      "CB_ClkZin",      "Label19",        "PopBCKI",          "Label10",
                          "Label27",           "PopClkOutput",   "GroupBox6",      "Label9",           "Label12",
                          "Label14",           "PopBootColumns", "PopBootRows",    "PopBootFrequency", "Label17",
                          "PopClockGear",      "GroupBox7",      "StreamListBox",  "B_AddStream",      "CB_PCMOTrack",
                          "ComboTrackAddress", "Label1",         "ComboTrackPort", "Label20",          "Label21",
                          "PopupPortMode"};
  EXPECT_EQ(order("T_SWLevel", {hardware.begin(), hardware.end()}), hardware);
  const Names strip = {"EventListbox",  "B_LoopBegin", "B_FrameStart", "B_COMMENT", "B_LoopEnd", "B_StopStream",
                       "B_StartStream", "B_Reset",     "B_SetPDM",     "GroupBox3", "GroupBox1", "B_PingFrame"};
  EXPECT_EQ(order("B_Reset", {strip.begin(), strip.end()}), strip);
}

// Opening under a user number format with a decimal ",": the separators, the
// set-up shown with ",", and a script's settings read the same as under ".".
TEST_F(HandlerTest, OpeningUnderACommaLocale) {
  // The optional tells a variable that was unset from one that was set to an empty text, so
  // restore() can bring back either state.
  struct Env {
    std::string name;
    std::optional<std::string> old;
  };
  std::vector<Env> saved;
  for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* v = std::getenv(name);
    saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
  }
  auto restore = [&saved] {
    for (const Env& e : saved)
      if (e.old)
        setenv(e.name.c_str(), e.old->c_str(), 1);
      else
        unsetenv(e.name.c_str());
  };
  // LC_ALL overrides LC_NUMERIC, so with it set the German number format would have no effect.
  unsetenv("LC_ALL");
  setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
  bool available = true;
  try {
    // Building the locale named by the environment throws if it is not installed, which tells
    // whether the test can run here.
    std::locale probe("");
  } catch (const std::exception&) {
    available = false;
  }
  if (!available) {
    // Must come before the skip, which returns from the test at once and would leave the changed
    // environment to later tests.
    restore();
    GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (locale -a)";
  }
  Window1& w = Start({"/opt/Plomar", script_.string()});
  // The environment is needed only while the window starts. Restoring it before the checks means a
  // failed assertion that returns early cannot leave it changed.
  restore();
  EXPECT_EQ(Module1::strDecimalSeparator, ",");
  EXPECT_EQ(Module1::strThousandSeparator, ".");
  EXPECT_EQ(w.FindAs<ui::TextField>("T_SWLevel")->Text(), workspace::LevelText(w.Props().iSWLevel, ","));
  // Guards the comparison above: a level shown without a fraction would match under either
  // separator and prove nothing.
  EXPECT_NE(w.FindAs<ui::TextField>("T_SWLevel")->Text().find(','), std::string::npos);
  EXPECT_EQ(w.FindAs<ui::ComboBox>("PopBootFrequency")->Text(),
            workspace::FrequencyText(w.Props().iBootFrequency, ","));
  // The numbers are copied out now because the window, and its properties with it, is gone before
  // they are compared.
  const auto comma = w.Props().iSWLevel.load();
  const auto comma_freq = w.Props().iBootFrequency.load();
  // Cleared so that closing does not find a script marked as edited.
  w.Props().flgScriptWasEdited = 0;
  w.Close();
  // The window goes away through the event loop, not within Close(). From here on w must not be
  // used.
  ASSERT_TRUE(PumpUntil([] { return !MainWindowExists(); }));
  Pump(20);

  // The same script under ".".
  Module1::ResetGlobals();
  Messages::ResetStore();
  // LC_ALL wins over the other locale variables, so this gives a decimal point whatever the user's
  // own settings are.
  setenv("LC_ALL", "C", 1);
  Window1& again = Start({"/opt/Plomar", script_.string()});
  restore();
  EXPECT_EQ(Module1::strDecimalSeparator, ".");
  EXPECT_EQ(Module1::strThousandSeparator, ",");
  // The stored numbers must not depend on the user's format; only the text shown for them changes
  // its separator.
  EXPECT_EQ(again.Props().iSWLevel.load(), comma);
  EXPECT_EQ(again.Props().iBootFrequency.load(), comma_freq);
  EXPECT_EQ(again.FindAs<ui::TextField>("T_SWLevel")->Text(), workspace::LevelText(comma, "."));
}

// A task still running when the window closes ends at its next Yield() and
// is joined before the window goes; its output file, written atomically, is
// not left half-written. The other windows close with the main window.
TEST_F(HandlerTest, ClosingEndsRunningTasksAndOtherWindows) {
  Window1& w = Start({"/opt/Plomar"});
  fs::create_directories(base_ / "tmp");
  const fs::path out = base_ / "tmp" / "task output.txt";
  // These flags are atomic because the worker sets them while the test's thread reads them.
  std::atomic<bool> wrote{false};
  std::atomic<bool> started{false}, ended{false};
  ui::Task worker;
  worker.OnRun = [&](ui::Task& t) {
    started = true;
    // Declared outside the try block and not committed anywhere in this loop, so when the
    // exception leaves OnRun the file object is destroyed and its unfinished output must be
    // dropped.
    platform::AtomicFile file(out);
    try {
      for (;;) {
        // Set only after a successful write, so the window is closed while the file is open and
        // already has content.
        if (file.Write("line\r\n")) wrote = true;
        // The only way out of the endless loop: Yield() throws once the task has been told to end.
        t.Yield();
      }
    } catch (...) {
      ended = true;
      // The exception is passed on so that the task itself sees the end; the catch is here just to
      // set the flag.
      throw;
    }
  };
  worker.Start();
  ASSERT_TRUE(PumpUntil([&] { return wrote.load(); }));
  std::vector<std::string> closed;
  // Stands in for another open window. When asked to close it notes the call and withdraws itself,
  // and the log must then hold exactly one entry.
  workspace::RegisterOtherWindow(workspace::OtherWindow::KtrParser, [&] {
    closed.push_back("parser");
    workspace::WithdrawOtherWindow(workspace::OtherWindow::KtrParser);
  });
  w.Close();
  // Checked with no pumping in between, so the task must have ended inside Close() and not at some
  // later event.
  EXPECT_TRUE(ended.load()) << "ended before the close returned";
  EXPECT_EQ(worker.GetState(), ui::Thread::State::NotRunning);
  EXPECT_EQ(closed, std::vector<std::string>{"parser"});
  EXPECT_TRUE(PumpUntil([] { return !MainWindowExists(); }));
  EXPECT_FALSE(fs::exists(out));
  // Looks for the name anywhere in each entry, so a temporary file with something added before or
  // after the target's name is found too.
  for (const auto& entry : fs::directory_iterator(base_ / "tmp"))
    EXPECT_EQ(entry.path().filename().string().find("task output"), std::string::npos) << entry.path();
}

// A worker that records a saved script (the automator does) has the list
// and its submenu changed on the UI thread while it waits.
TEST_F(HandlerTest, RecentListChangedForAWorker) {
  Window1& w = Start({"/opt/Plomar"});
  std::atomic<bool> back{false};
  ui::Task worker;
  worker.OnRun = [&](ui::Task&) {
    // Called on the worker's thread. It returns only after the UI thread has made the change, so
    // the flag below stays false until events are taken.
    w.SetOpenRecent(script_, workspace::kRecentScript);
    back = true;
  };
  // Counts what the worker hands to the UI thread, then passes it on.
  struct Counting : ui::UiDispatcher {
    // Initialised before the constructor's body runs, so it holds the dispatcher in use until
    // then. Taken after the switch, it would be this object, and Post() would call itself without
    // end.
    ui::UiDispatcher* inner = &ui::GetUiDispatcher();
    std::atomic<int> posted{0};
    Counting() { ui::SetUiDispatcher(this); }
    // Puts the former dispatcher back. The worker is joined before this object goes, so it cannot
    // post to a destroyed dispatcher.
    ~Counting() override { ui::SetUiDispatcher(inner); }
    void Post(std::function<void()> work) override {
      ++posted;
      inner->Post(std::move(work));
    }
  } counting;
  const auto before = w.MenuBar1().Find("FileOpenRecent")->children.size();
  worker.Start();
  {
    // Without the UI thread taking events the worker cannot go on.
    ui::ProgramUnlocked unlocked;
    // The program lock is let go for this block so the worker can get as far as posting.
    // WaitUntil() takes no events, so the posted work stays undone.
    EXPECT_TRUE(qvo::test::WaitUntil([&] { return counting.posted.load() > 0; })) << "nothing handed to the UI";
  }
  // The work has been handed over but not carried out, so the worker must still be waiting.
  EXPECT_FALSE(back.load());
  // Pumping lets the UI thread do the posted work, which frees the worker.
  EXPECT_TRUE(PumpUntil([&] { return back.load(); }));
  worker.Join();
  EXPECT_EQ(before, 0u);
  // The list holds the bare file name, without its folder.
  EXPECT_EQ(Module1::OpenRecentFileName, std::vector<std::string>{"a script.lst"});
  // The submenu goes from empty to three entries: the file comes first, numbered from 1, and two
  // more follow it.
  ASSERT_EQ(w.MenuBar1().Find("FileOpenRecent")->children.size(), 3u);
  EXPECT_EQ(w.MenuBar1().Find("FileOpenRecent")->children[0]->caption, "1. a script.lst");
}

}  // namespace
}  // namespace plomar::mainwindow::test
