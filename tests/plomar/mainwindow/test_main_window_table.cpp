// The controls of a newly built main window against the designed tables:
// name, kind, parent, page, bounds, locks, caption or text, items and state,
// taken before the window opens.
#include <gtest/gtest.h>

#include <wx/window.h>

#include "plomar/ui/controls.h"
#include "plomar/ui/list_box.h"
#include "tests/plomar/mainwindow/main_window_fixture.h"

namespace plomar::mainwindow::test {
namespace {

// Builds a Window1 without opening it and holds its controls against two designed tables, one with
// a row per control and one with the item lists. The rows are paired with Window1's control list
// by position, so the order in which the controls are made is tested along with their values. From
// each row the test looks the control up by name and reads its place, locks, text and state
// through the ui classes. Timers and the worker task have no control to look up, so their settings
// are tested after the walk. Closing comes last, because the window reports its end through the
// event loop.
constexpr unsigned L = ui::kLockLeft, T = ui::kLockTop, R = ui::kLockRight, B = ui::kLockBottom;
// The lock flags are bits joined with |, and the test compares the whole value, so a lock too many
// fails just as a missing one does.
constexpr unsigned LT = L | T;

// One designed control. Its position in kRows counts as data: a control made earlier or later in
// Window1 needs its row moved to the same place, or the rows from there on are compared with the
// wrong controls.
struct Row {
  // Also the key for Find, for kItems and for PendingControls, so a renamed control has to be
  // renamed in both tables.
  const char* name;
  // Compared as text with ControlInfo::kind. The two kinds "timer" and "worker task" also make the
  // loop skip the checks that need a widget.
  const char* kind;
  // The designed parent, which can be a group box. It need not be the wx parent: Label3 names
  // GroupBox5 here, yet its widget has to be a direct child of the second tab page.
  const char* parent;
  // Tested against the real wx parent of the widget, independently of the parent name above.
  int page;        // 0 the window itself, 1 and 2 the tab pages
  // Places are not relative to a group box: Label3 at 48, 81 lies inside GroupBox5, which starts
  // at 35, 54. With x at -1 the other three numbers are fillers and go unread.
  int x, y, w, h;  // x < 0: the tables leave the place open
  // Tested for rows with an open place too. The 0 of timers and the worker task is a filler, as
  // the loop leaves those rows before it reaches the locks.
  unsigned locks;
  // For a pop-up menu or combo box this has to agree with the item list in kItems: PopBCKI shows
  // "9.6", the tenth of its twelve entries.
  const char* text;   // caption, text or chosen item; nullptr: not checked
  // The letters d and h are searched for within the text, but a check box counts as checked only
  // when the whole text is "c". A mix such as "cd" would therefore be expected unchecked.
  const char* state;  // d designed disabled, h hidden, c checked, u unchecked
};

// In the order the controls are made.
const Row kRows[] = {
    {"TabPanel2", "tab panel", "window", 0, 20, 9, 924, 611, L | T | R | B, nullptr, ""},
    {"EventListbox", "list box", "page 1", 1, 251, 115, 681, 446, L | T | R | B, nullptr, ""},
    {"B_LoopBegin", "bevel button", "page 1", 1, 346, 52, 90, 24, LT, "Loop Begin", ""},
    {"B_FrameStart", "bevel button", "page 1", 1, 251, 81, 90, 24, LT, "Frame Start", ""},
    {"B_COMMENT", "bevel button", "page 1", 1, 829, 81, 100, 24, LT, "Comment", ""},
    {"B_LoopEnd", "bevel button", "page 1", 1, 346, 81, 90, 24, LT, "Loop End", ""},
    {"GroupBox5", "group box", "page 2", 2, 35, 54, 276, 261, LT, "Hardware Control", ""},
    {"Label3", "label", "GroupBox5", 2, 48, 81, 146, 24, LT, "ZiravOvor signaling Level", ""},
    {"T_SWLevel", "text field", "GroupBox5", 2, 207, 82, 54, 24, LT, "1.8", ""},
    {"Label4", "label", "GroupBox5", 2, 268, 82, 14, 24, LT, "V", ""},
    {"Label7", "label", "GroupBox5", 2, 268, 111, 14, 24, LT, "V", ""},
    {"T_ClkLevel", "text field", "GroupBox5", 2, 207, 111, 54, 24, LT, "3.3", ""},
    {"Label8", "label", "GroupBox5", 2, 48, 110, 146, 24, LT, "Ext. Clock signaling Level", ""},
    {"CB_BH_Enable", "check box", "GroupBox5", 2, 46, 137, 164, 24, LT, "Enable Bus Hold", "c"},
    {"Label16", "label", "GroupBox5", 2, 48, 222, 92, 24, LT, "Clock Source", ""},
    {"PopClkSource", "pop-up menu", "GroupBox5", 2, 150, 223, 111, 22, LT, "Internal", ""},
    {"CB_BypassPLL", "check box", "GroupBox5", 2, 46, 189, 250, 24, LT, "Bypass PLL (direct injection)", "u"},
    {"CB_ClkZin", "check box", "GroupBox5", 2, 46, 163, 134, 24, LT, "Ext. Clk Zin=50R", "c"},
    {"Label19", "label", "GroupBox5", 2, 268, 250, 31, 24, LT, "MHz", ""},
    {"PopBCKI", "combo box", "GroupBox5", 2, 150, 251, 111, 24, LT, "9.6", ""},
    {"Label10", "label", "GroupBox5", 2, 48, 250, 100, 24, LT, "Auxiliary Clock", ""},
    {"Label27", "label", "GroupBox5", 2, 48, 278, 92, 24, LT, "Clock Output", ""},
    {"PopClkOutput", "pop-up menu", "GroupBox5", 2, 150, 279, 111, 22, LT, "Bus Clock", ""},
    {"GroupBox6", "group box", "page 2", 2, 323, 54, 289, 115, LT, "Boot Information", ""},
    {"Label9", "label", "GroupBox6", 2, 336, 81, 110, 24, LT, "Bus Clock (MHz)", ""},
    {"Label12", "label", "GroupBox6", 2, 336, 109, 110, 24, LT, "Frame Row #", ""},
    {"Label14", "label", "GroupBox6", 2, 336, 138, 110, 24, LT, "Frame Column #", ""},
    {"PopBootColumns", "pop-up menu", "GroupBox6", 2, 451, 138, 152, 24, LT, "0 - 2 columns", ""},
    {"PopBootRows", "pop-up menu", "GroupBox6", 2, 451, 110, 152, 24, LT, "0 - 48 rows", ""},
    {"PopBootFrequency", "combo box", "GroupBox6", 2, 451, 81, 68, 24, LT, "12.288", ""},
    {"Label17", "label", "GroupBox6", 2, 523, 81, 30, 24, LT, "Gear", ""},
    {"PopClockGear", "pop-up menu", "GroupBox6", 2, 553, 82, 50, 22, LT, "/1", ""},
    {"GroupBox7", "group box", "page 2", 2, 35, 326, 894, 285, L | T | R | B, "Data Stream Content Management", ""},
    {"StreamListBox", "list box", "GroupBox7", 2, 48, 387, 867, 214, L | T | R | B, nullptr, ""},
    {"B_AddStream", "bevel button", "GroupBox7", 2, 48, 354, 120, 24, LT, "Add TG Stream", ""},
    {"CB_PCMOTrack", "check box", "GroupBox7", 2, 466, 356, 212, 20, T | R, "PCM/PDM output port tracks Slave", "u"},
    {"ComboTrackAddress", "combo box", "GroupBox7", 2, 681, 354, 50, 22, T | R, "1", "d"},
    {"Label1", "label", "GroupBox7", 2, 740, 356, 36, 20, T | R, ", Port ", ""},
    {"ComboTrackPort", "combo box", "GroupBox7", 2, 778, 354, 50, 22, T | R, "1", "d"},
    {"Label20", "label", "GroupBox7", 2, 836, 356, 77, 20, T | R, "configuration", ""},
    {"Label21", "label", "GroupBox7", 2, 188, 356, 140, 20, LT, "PCM/PDM IN port mode", ""},
    {"PopupPortMode", "pop-up menu", "GroupBox7", 2, 330, 354, 80, 22, LT, "Normal", ""},
    {"B_StopStream", "bevel button", "page 1", 1, 631, 81, 94, 24, LT, "Stop Stream", ""},
    {"B_StartStream", "bevel button", "page 1", 1, 631, 52, 94, 24, LT, "Start Stream", ""},
    {"B_Reset", "bevel button", "page 1", 1, 251, 52, 90, 24, LT, "Bus Reset", ""},
    {"B_SetPDM", "bevel button", "page 1", 1, 730, 81, 94, 24, LT, "PDM Enable", ""},
    {"GroupBox3", "group box", "page 1", 1, 35, 204, 204, 346, LT, "General Purpose Macros", ""},
    {"B_ConfigDataPort", "bevel button", "GroupBox3", 1, 50, 337, 174, 24, LT, "CONFIGURE DATA PORT", ""},
    {"B_DeviceEnum", "bevel button", "GroupBox3", 1, 50, 230, 174, 24, LT, "DEVICE ENUMERATION", ""},
    {"B_SetFrameShape", "bevel button", "GroupBox3", 1, 50, 257, 174, 24, LT, "SET FRAME SHAPE", ""},
    {"B_PrepareChannels", "bevel button", "GroupBox3", 1, 50, 311, 174, 24, LT, "PREPARE CHANNELS", ""},
    {"B_SendMessage", "bevel button", "GroupBox3", 1, 50, 511, 174, 24, LT, "SEND DEBUG MESSAGE", ""},
    {"B_ConfigureChannels", "bevel button", "GroupBox3", 1, 50, 363, 174, 24, LT, "CONFIGURE CHANNELS", ""},
    {"B_PrepareClockStop", "bevel button", "GroupBox3", 1, 50, 416, 174, 24, LT, "PREPARE CLOCK STOP", ""},
    {"B_ActivateClockStop1", "bevel button", "GroupBox3", 1, 50, 442, 174, 24, LT, "ACTIVATE CLOCK STOP", ""},
    {"B_SetPcmoClk", "bevel button", "GroupBox3", 1, 50, 389, 174, 24, LT, "SET PCMO CLOCK", ""},
    {"B_SetPageAddress", "bevel button", "GroupBox3", 1, 50, 284, 174, 24, LT, "SET PAGE ADDRESS", ""},
    {"B_ChangeClockGear", "bevel button", "GroupBox3", 1, 50, 467, 174, 24, LT, "CHANGE CLOCK GEAR", ""},
    {"GroupBox1", "group box", "page 1", 1, 35, 46, 204, 146, LT, "Control Words", ""},
    {"B_PingFrame", "bevel button", "GroupBox1", 1, 50, 72, 174, 24, LT, "PING", ""},
    // The second half: the tables give arrangement, texts, states and locks.
    {"B_UserFrame", "bevel button", "GroupBox1", 1, -1, 0, 0, 0, LT, "USER DEFINED", ""},
    {"B_ReadFrame", "bevel button", "GroupBox1", 1, -1, 0, 0, 0, LT, "READ", ""},
    {"B_WriteFrame", "bevel button", "GroupBox1", 1, -1, 0, 0, 0, LT, "WRITE", ""},
    {"GroupBox9", "group box", "page 2", 2, -1, 0, 0, 0, LT, "Multi Purpose Connector Configuration", ""},
    {"Label5", "label", "GroupBox9", 2, -1, 0, 0, 0, LT, "V", ""},
    {"T_GPILevel", "text field", "GroupBox9", 2, -1, 0, 0, 0, LT, "3.3", ""},
    {"Label6", "label", "GroupBox9", 2, -1, 0, 0, 0, LT, "Signaling Level", ""},
    {"PopPDMSetup", "pop-up menu", "GroupBox9", 2, -1, 0, 0, 0, LT, "General Purpose Inputs", ""},
    {"Label28", "label", "GroupBox9", 2, -1, 0, 0, 0, LT, "Operation Mode", ""},
    {"PopPCMClock", "pop-up menu", "GroupBox9", 2, -1, 0, 0, 0, LT, "ZiravOvor Bus Clock", "d"},
    {"L_BitClkRef", "label", "GroupBox9", 2, -1, 0, 0, 0, LT, "Bit Clock Reference", "d"},
    {"L_Clock", "label", "GroupBox9", 2, -1, 0, 0, 0, LT, "Sample Rate", "h"},
    {"L_ClkUnit", "label", "GroupBox9", 2, -1, 0, 0, 0, LT, "kHz", "h"},
    {"PopSampleRate", "pop-up menu", "GroupBox9", 2, -1, 0, 0, 0, LT, "", "h"},
    {"Label24", "label", "page 2", 2, -1, 0, 0, 0, LT, "consecutive Frame sync errors", ""},
    {"T_FrameSyncErrors", "text field", "page 2", 2, -1, 0, 0, 0, LT, "0", ""},
    {"Label23", "label", "page 2", 2, -1, 0, 0, 0, LT, "Ignore", ""},
    {"GroupBox11", "group box", "page 2", 2, -1, 0, 0, 0, L | T | R, "Script Description", ""},
    {"Label25", "label", "GroupBox11", 2, -1, 0, 0, 0, LT, "Creator", ""},
    {"T_Creator", "text field", "GroupBox11", 2, -1, 0, 0, 0, L | T | R, "", ""},
    {"T_ScriptDef", "text area", "GroupBox11", 2, -1, 0, 0, 0, L | T | R, "", ""},
    {"Label26", "label", "GroupBox11", 2, -1, 0, 0, 0, LT, "Describe the functionality of the script", ""},
    {"B_SetSSP", "bevel button", "page 1", 1, -1, 0, 0, 0, LT, "Set SSP", ""},
    {"B_ClockPause", "bevel button", "page 1", 1, -1, 0, 0, 0, LT, "Clock Pause", ""},
    {"T_EventComment", "text area", "page 1", 1, -1, 0, 0, 0, L | R | B, "", ""},
    {"B_BlockBegin", "bevel button", "page 1", 1, -1, 0, 0, 0, LT, "Block Begin", ""},
    {"B_BlockEnd", "bevel button", "page 1", 1, -1, 0, 0, 0, LT, "Block End", ""},
    {"B_LogBegin", "bevel button", "page 1", 1, -1, 0, 0, 0, LT, "Log Begin", ""},
    {"B_LogEnd", "bevel button", "page 1", 1, -1, 0, 0, 0, LT, "Log End", ""},
    {"T_ScriptVar", "text field", "page 1", 1, -1, 0, 0, 0, LT, "", ""},
    {"Label30", "label", "page 1", 1, -1, 0, 0, 0, LT, "Script Variables", ""},
    {"DllComTimer", "timer", "window", 0, -1, 0, 0, 0, 0, nullptr, ""},
    {"TaskFinalize", "worker task", "window", 0, -1, 0, 0, 0, 0, nullptr, ""},
    {"TimerXMLProgress", "timer", "window", 0, -1, 0, 0, 0, 0, nullptr, ""},
    // The options and buttons of the bottom group keep to the group as it
    // follows the window's bottom edge, so that none is left behind.
    {"GroupBox4", "group box", "window", 0, -1, 0, 0, 0, L | R | B, "Script Post Processing", ""},
    {"B_Finalize", "bevel button", "GroupBox4", 0, -1, 0, 0, 0, R | B, "FINALIZE", ""},
    {"CB_PingInsert", "check box", "GroupBox4", 0, -1, 0, 0, 0, L | B, "Insert a PING frame at least every", "u"},
    {"T_PingFrame", "text field", "GroupBox4", 0, -1, 0, 0, 0, L | B, "32", ""},
    {"Label2", "label", "GroupBox4", 0, -1, 0, 0, 0, L | B, "frames", ""},
    {"CB_AckAllFrames", "check box", "GroupBox4", 0, -1, 0, 0, 0, L | B, "ACK READ / WRITE frames", "u"},
    {"CB_EnableVCD", "check box", "GroupBox4", 0, -1, 0, 0, 0, L | B, "Enable VCD output", "u"},
    {"B_SendToTG", "bevel button", "GroupBox4", 0, -1, 0, 0, 0, R | B, "SEND TO TG", ""},
    {"CB_EnableAutoRestart", "check box", "GroupBox4", 0, -1, 0, 0, 0, L | B, "Enable Clock Stop auto restart after ",
     "u"},
    {"Label29", "label", "GroupBox4", 0, -1, 0, 0, 0, L | B, "ms", ""},
    {"T_RestartDelay", "text field", "GroupBox4", 0, -1, 0, 0, 0, L | B, "200", "d"},
    {"B_DirectPlay", "bevel button", "GroupBox4", 0, -1, 0, 0, 0, R | B, "DIRECT PLAY", ""},
    {"TimerCMD", "timer", "window", 0, -1, 0, 0, 0, 0, nullptr, ""},
};

// Item lists by control name, compared whole and in order; a control without an entry here has no
// list check. The number in an item is not its index: PopBootRows leaves out 15, so index 15 holds
// "16 - 192 rows", and ComboTrackAddress leaves out 14. A doubled && is compared as written, so
// List has to hand back both signs. The empty list of PopSampleRate demands a pop-up menu without
// items.
const std::map<std::string, std::vector<std::string>> kItems = {
    {"PopClkSource", {"Internal", "External"}},
    {"PopBCKI",
     {"2.048", "2.400", "2.8824", "3.072", "4.096", "4.800", "5.6448", "6.144", "8.192", "9.6", "11.2896", "12.288"}},
    {"PopClkOutput", {"Bus Clock", "Auxiliary"}},
    {"PopBootColumns",
     {"0 - 2 columns", "1 - 4 columns", "2 - 6 columns", "3 - 8 columns", "4 - 10 columns", "5 - 12 columns",
      "6 - 14 columns", "7 - 16 columns"}},
    {"PopBootRows",
     {"0 - 48 rows",   "1 - 50 rows",   "2 - 60 rows",   "3 - 64 rows",   "4 - 75 rows",   "5 - 80 rows",
      "6 - 125 rows",  "7 - 147 rows",  "8 - 96 rows",   "9 - 100 rows",  "10 - 120 rows", "11 - 128 rows",
      "12 - 150 rows", "13 - 160 rows", "14 - 250 rows", "16 - 192 rows", "17 - 200 rows", "18 - 240 rows",
      "19 - 256 rows", "20 - 72 rows",  "21 - 144 rows", "22 - 90 rows",  "23 - 180 rows"}},
    {"PopBootFrequency", {"12.288", "11.2896", "7.68", "8.4", "9.6", "12", "12.5", "13", "13.5"}},
    {"PopClockGear", {"/1", "/2", "/3", "/4", "/8", "/16"}},
    {"ComboTrackAddress", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "15"}},
    {"ComboTrackPort", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"}},
    {"PopupPortMode", {"Normal", "PRBS", "Static_0", "Static_1"}},
    {"PopPDMSetup",
     {"General Purpose Inputs", "PDM - 8 Channel IN", "PDM - 4 Ch. IN && 4 Ch. OUT", "PDM - 8 Channel OUT",
      "PCM - 8 Channel IN", "PCM - 8 Channel OUT", "PCM - 4 Ch. IN && 4 Ch. OUT"}},
    {"PopPCMClock", {"ZiravOvor Bus Clock", "Internal PLL", "MCLK on GPI0"}},
    {"PopSampleRate", {}},
};

// Finds the text by trying the ui classes in turn, since the text sits behind a different method
// in each. The name has to belong to an existing control, because the last line uses the pointer
// without a test; the loop below asserts that before it calls.
std::string TextOf(Window1& w, const std::string& name) {
  ui::Control* c = w.Find(name);
  if (auto* b = dynamic_cast<ui::BevelButton*>(c)) return b->Caption();
  if (auto* l = dynamic_cast<ui::Label*>(c)) return l->Text();
  if (auto* t = dynamic_cast<ui::TextField*>(c)) return t->Text();
  if (auto* p = dynamic_cast<ui::PopupMenu*>(c)) return p->Text();
  if (auto* k = dynamic_cast<ui::ComboBox*>(c)) return k->Text();
  // Reached by kinds without a cast above, such as group boxes and check boxes, whose caption is
  // the wx label. The conversion to UTF-8 does not depend on the locale.
  return c->Widget()->GetLabel().utf8_string();
}

// Reads the entries from index 0 upwards, so the result keeps the order shown to the user. A
// control that is neither a pop-up menu nor a combo box gives an empty list.
std::vector<std::string> ItemsOf(Window1& w, const std::string& name) {
  std::vector<std::string> items;
  if (auto* p = w.FindAs<ui::PopupMenu>(name))
    for (int i = 0; i < p->ListCount(); ++i) items.push_back(p->List(i));
  if (auto* k = w.FindAs<ui::ComboBox>(name))
    for (int i = 0; i < k->ListCount(); ++i) items.push_back(k->List(i));
  return items;
}

// Nothing in the body pumps events before Close, so what is read here is the state the constructor
// left.
TEST_F(MainWindowTest, BuiltWindowFollowsTheTables) {
  // Built, not opened: the designed values, no handler run.
  auto* w = new Window1();
  // The callback below writes to this local by reference, so it has to outlive the window; the
  // wait at the end sees to that.
  bool gone = false;
  w->on_destroyed.push_back([&gone] { gone = true; });
  EXPECT_FALSE(w->IsVisible());
  // These are the start values of the properties. They are tested apart from the field texts
  // because a text set while building does not reach the properties by itself.
  EXPECT_FALSE(w->Props().FileToSave);
  EXPECT_FALSE(w->Props().dCreationDate);
  EXPECT_FALSE(w->Props().dModificationDate);
  EXPECT_EQ(w->Props().iClockGear, 0);
  EXPECT_EQ(w->Props().iAuxFreq, 0u);
  EXPECT_EQ(w->Props().iInsertPing, 0) << "T_PingFrame shows 32 but no handler took it";
  EXPECT_EQ(w->Props().iGPILevel, 1800) << "T_GPILevel shows 3.3 but no handler took it";

  const auto& controls = w->Controls();
  // Ends the test on a difference: the loop runs over the controls and indexes kRows with the same
  // number, so a surplus control would read past the end of the table.
  ASSERT_EQ(controls.size(), std::size(kRows));
  auto* tabs = w->FindAs<ui::TabPanel>("TabPanel2");
  // Both pages are asked for in each turn of the loop, so their number has to be certain first.
  ASSERT_EQ(tabs->PageCount(), 2);
  for (size_t i = 0; i < controls.size(); ++i) {
    const Row& r = kRows[i];
    const ControlInfo& info = controls[i];
    // Adds the control's name to failures reported in this turn; without it a failed number would
    // not tell which row it came from.
    SCOPED_TRACE(r.name);
    EXPECT_EQ(info.name, r.name);
    EXPECT_EQ(info.kind, r.kind);
    EXPECT_EQ(info.parent, r.parent);
    ui::Control* c = w->Find(r.name);
    // These entries stand in the control list to keep its order complete, but Find has no control
    // for them. The turn has to end here, since the lines below use the pointer.
    if (info.kind == "timer" || info.kind == "worker task") {
      EXPECT_EQ(c, nullptr);
      continue;
    }
    // An assertion rather than an expectation, as the pointer is used from here on. It ends the
    // whole test, so later rows stay unchecked.
    ASSERT_NE(c, nullptr);
    wxWindow* parent = c->Widget()->GetParent();
    // Turns the zero-based pages into the numbers of the table: EventListbox on Page(0) gives 1,
    // Label3 on Page(1) gives 2, GroupBox4 on the window's content gives 0. Another parent gives
    // -1, which no row holds, so it fails.
    const int page = parent == tabs->Page(0) ? 1 : parent == tabs->Page(1) ? 2 : parent == w->Content() ? 0 : -1;
    EXPECT_EQ(page, r.page);
    if (r.x >= 0) {
      EXPECT_EQ(c->Left(), r.x);
      EXPECT_EQ(c->Top(), r.y);
      EXPECT_EQ(c->Width(), r.w);
      EXPECT_EQ(c->Height(), r.h);
    }
    EXPECT_EQ(c->Locks(), r.locks);
    if (r.text) { EXPECT_EQ(TextOf(*w, r.name), r.text); }
    const std::string state = r.state;
    // Inputs whose handlers come later are disabled until then.
    const bool pending = w->PendingControls().count(r.name) > 0;
    // Either reason is enough to expect a disabled control. PopPCMClock has "d" and must be
    // disabled whether or not it is pending; CB_BH_Enable has "c" and must be enabled unless it is
    // pending. The table thus needs no change when a control leaves the pending set.
    EXPECT_EQ(c->Enabled(), state.find('d') == std::string::npos && !pending);
    // Expected true for ordinary controls although the window itself is not shown, so Visible has
    // to report the control's own setting and not whether it can be seen on the screen.
    EXPECT_EQ(c->Visible(), state.find('h') == std::string::npos);
    // The pointer is null for other kinds, which skips them.
    if (auto* box = w->FindAs<ui::CheckBox>(r.name)) { EXPECT_EQ(box->Value(), state == "c"); }
    auto items = kItems.find(r.name);
    if (items != kItems.end()) { EXPECT_EQ(ItemsOf(*w, r.name), items->second); }
  }
  EXPECT_EQ(w->FindAs<ui::TabPanel>("TabPanel2")->Value(), 0);
  // The lists start without rows; a row here would mean that building the window had already
  // filled in content.
  EXPECT_EQ(w->FindAs<ui::ListBox>("EventListbox")->Rows().RowCount(), 0);
  EXPECT_EQ(w->FindAs<ui::ListBox>("StreamListBox")->Rows().RowCount(), 0);
  // Timers are reached through FindTimer, as Find gives null for them. DllComTimer is the one
  // timer already set to repeat in a new window, and its tick is what serves the command file.
  EXPECT_EQ(w->FindTimer("DllComTimer")->Period(), 100);
  EXPECT_EQ(w->FindTimer("DllComTimer")->GetMode(), ui::Timer::Mode::Multiple);
  // The period is set even while the mode is Off, so the two are tested separately.
  EXPECT_EQ(w->FindTimer("TimerXMLProgress")->Period(), 100);
  EXPECT_EQ(w->FindTimer("TimerCMD")->Period(), 50);
  EXPECT_EQ(w->FindTimer("TimerXMLProgress")->GetMode(), ui::Timer::Mode::Off);
  EXPECT_EQ(w->FindTimer("TimerCMD")->GetMode(), ui::Timer::Mode::Off);
  // The worker has its priority from the start but must not run before something starts it.
  EXPECT_EQ(w->TaskFinalize().GetState(), ui::Thread::State::NotRunning);
  EXPECT_EQ(w->TaskFinalize().Priority(), 5);

  // Close comes before delete, and the events in between are pumped until on_destroyed has
  // reported. Deleting first would leave the callback and the pending close events with a window
  // that is gone.
  w->Close();
  EXPECT_TRUE(PumpUntil([&gone] { return gone; }));
  delete w;
  // Lets events still queued after the deletion run here, so that they do not reach the next test.
  Pump(20);
}

}  // namespace
}  // namespace plomar::mainwindow::test
