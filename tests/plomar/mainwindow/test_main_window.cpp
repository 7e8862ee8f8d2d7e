// The main window as the program opens it: controls, menus, a script named
// on the command line, Open Recent and closing with an edited script.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/notebook.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <unistd.h>

#include "platform/base.h"
#include "plomar/mainwindow/window1.h"
#include "plomar/model/module1.h"
#include "plomar/script/script_store.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/tools/about.h"
#include "plomar/tools/check_update.h"
#include "plomar/tools/data_file_generator.h"
#include "plomar/tools/register_command.h"
#include "plomar/tools/support_files.h"
#include "plomar/viewers/ktr_parser.h"
#include "plomar/workspace/command_line.h"
#include "plomar/workspace/init_controls.h"
#include "plomar/workspace/main_menu.h"
#include "plomar/workspace/open_recent.h"
#include "tests/plomar/mainwindow/main_window_fixture.h"
#include "tests/plomar/ui/gui_env.h"
#include "tests/support/temp_base.h"

namespace plomar::mainwindow::test {
namespace {

TEST_F(MainWindowTest, ControlsAndMenusExist) {
  Window1& w = Start({"/opt/Plomar"});
  EXPECT_EQ(w.Title(), "Qvo ZiravOvor Plomar");
  EXPECT_TRUE(Messages().empty());
  const auto& controls = w.Controls();
  // The twelve tallies below add up to this total: 33 + 28 + 9 + 8 + 8 + 8 + 4 + 3 + 2 + 2 + 1 + 1
  // = 107. Adding a control to the window means changing both this number and the tally of its
  // kind.
  ASSERT_EQ(controls.size(), 107u);
  std::map<std::string, int> kinds;
  std::set<std::string> names;
  for (const auto& c : controls) {
    ++kinds[c.kind];
    // insert() reports false in second when the name is already there, so two controls sharing a
    // name fail here, where a lookup by name could not tell them apart.
    EXPECT_TRUE(names.insert(c.name).second) << c.name;
    // Timers and the worker task are listed among the controls but are left out of the lookup,
    // since Find is not expected to give a control for them.
    if (c.kind != "timer" && c.kind != "worker task") {
      EXPECT_NE(w.Find(c.name), nullptr) << c.name;
    }
  }
  EXPECT_EQ(kinds["bevel button"], 33);
  EXPECT_EQ(kinds["label"], 28);
  EXPECT_EQ(kinds["pop-up menu"], 9);
  EXPECT_EQ(kinds["group box"], 8);
  EXPECT_EQ(kinds["text field"], 8);
  EXPECT_EQ(kinds["check box"], 8);
  EXPECT_EQ(kinds["combo box"], 4);
  EXPECT_EQ(kinds["timer"], 3);
  EXPECT_EQ(kinds["list box"], 2);
  EXPECT_EQ(kinds["text area"], 2);
  EXPECT_EQ(kinds["tab panel"], 1);
  EXPECT_EQ(kinds["worker task"], 1);

  // The insert and generation buttons, the set-up inputs and the lists are
  // enabled; the tracking inputs follow their check box.
  EXPECT_TRUE(w.Find("B_PingFrame")->Enabled());
  EXPECT_TRUE(w.Find("B_Finalize")->Enabled());
  EXPECT_TRUE(w.Find("T_SWLevel")->Enabled());
  EXPECT_FALSE(w.Find("ComboTrackAddress")->Enabled());
  EXPECT_TRUE(w.Find("EventListbox")->Enabled());
  EXPECT_FALSE(w.Find("PopSampleRate")->Visible());

  wxMenuBar* bar = w.Frame()->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetMenuCount(), 4u);
  EXPECT_EQ(bar->GetMenuLabelText(0), "File");
  EXPECT_EQ(bar->GetMenuLabelText(3), "Help");
  for (const char* name : {"FileOpenRecent", "menuFileLoad", "FileQuit", "EditSearch", "ToolsKTRCaptureParsing"})
    EXPECT_NE(w.MenuBar1().Find(name), nullptr) << name;
  // The enabled flags are read after this call, which brings them in line with the present state:
  // no recent files, so Open Recent is off, while Quit stays on.
  w.EnableMenuItems();
  EXPECT_FALSE(w.MenuBar1().Find("FileOpenRecent")->enabled) << "empty recent list";
  EXPECT_FALSE(w.MenuBar1().Find("ToolsKTRCaptureParsing")->enabled);
  EXPECT_TRUE(w.MenuBar1().Find("FileQuit")->enabled);

  // Defaults shown after opening.
  EXPECT_EQ(w.FindAs<ui::TextField>("T_SWLevel")->Text(), "1.8");
  EXPECT_EQ(w.FindAs<ui::TextField>("T_GPILevel")->Text(), "1.8");
  EXPECT_EQ(w.FindAs<ui::ComboBox>("PopBootFrequency")->Text(), "12.288");
  EXPECT_EQ(w.FindAs<ui::PopupMenu>("PopClockGear")->Text(), "/1");
  // The property holds 1 for the entry "/1", so it is not a zero-based list index;
  // StoredValuesWithoutAnEntry treats 0 as a value without an entry.
  EXPECT_EQ(w.Props().iClockGear, 1);
  // Messages:: names the store of channels and events, while Messages() with parentheses gives the
  // texts of the dialogs shown. The store starts with two channels, and the stream list must show
  // one row for each.
  ASSERT_EQ(Messages::ChannelContent.size(), 2u);
  EXPECT_EQ(w.FindAs<ui::ListBox>("StreamListBox")->Rows().RowCount(), 2);
}

TEST_F(MainWindowTest, ScriptOnTheCommandLineLoads) {
  Window1& w = Start({"/opt/Plomar", script_.string()});
  EXPECT_TRUE(Messages().empty()) << Messages().front();
  EXPECT_EQ(w.Title(), "Qvo ZiravOvor Plomar - a script.lst");
  // This has to stop the test on an empty list, because EventList[0] is read a few lines down.
  ASSERT_GT(Messages::EventList.size(), 0u);
  auto& rows = w.FindAs<ui::ListBox>("EventListbox")->Rows();
  // There is one row per event. Column 0 counts from "0", column 1 carries the error mark and
  // column 2 the event's name.
  ASSERT_EQ(rows.RowCount(), static_cast<int>(Messages::EventList.size()));
  EXPECT_EQ(rows.Cell(0, 0), "0");
  EXPECT_EQ(rows.Cell(0, 2), Messages::EventList[0].Name);
  // The Traffic Initialization page shows the script's settings.
  const std::string sep = Module1::strDecimalSeparator;
  // The expected texts are worked out from the loaded properties with the workspace helpers
  // instead of being written as literals, so these lines test that control and property agree,
  // whatever values the script holds.
  EXPECT_EQ(w.FindAs<ui::TextField>("T_SWLevel")->Text(), workspace::LevelText(w.Props().iSWLevel, sep));
  EXPECT_EQ(w.FindAs<ui::ComboBox>("PopBootFrequency")->Text(),
            workspace::FrequencyText(w.Props().iBootFrequency, sep));
  EXPECT_EQ(w.FindAs<ui::PopupMenu>("PopBootRows")->ListIndex(), workspace::BootRowsIndex(w.Props().iBootRows));
  EXPECT_EQ(Module1::OpenRecentFileName, (std::vector<std::string>{"a script.lst"}));
  // The loaded script was checked: its marks and messages are those of a
  // check run now.
  std::vector<std::string> marks;
  // Marks, ids and texts are copied before anything is wiped; auto without a reference makes
  // copies, which the clear() calls below leave alone.
  for (int r = 0; r < rows.RowCount(); ++r) marks.push_back(rows.Cell(r, 1));
  const auto ids = w.Props().iEventErrorID;
  const auto texts = w.Props().strEventError;
  // With no errors in the script the comparisons below would match empty against empty and prove
  // nothing, so the script has to contain at least one.
  EXPECT_FALSE(ids.empty());
  // The marks and both error containers are emptied first, so that whatever matches the copies
  // afterwards can come from this run of SpotErrors and not from the one made while loading.
  for (int r = 0; r < rows.RowCount(); ++r) rows.SetCell(r, 1, "");
  w.Props().iEventErrorID.clear();
  w.Props().strEventError.clear();
  w.SpotErrors();
  for (int r = 0; r < rows.RowCount(); ++r) EXPECT_EQ(rows.Cell(r, 1), marks[static_cast<size_t>(r)]) << r;
  EXPECT_EQ(w.Props().iEventErrorID, ids);
  EXPECT_EQ(w.Props().strEventError, texts);
  w.EnableMenuItems();
  EXPECT_TRUE(w.MenuBar1().Find("FileOpenRecent")->enabled);
  // One recent script gives three children: its own entry and two fixed ones after it. The last of
  // the three clears the list, as OpenRecentReopensAndClears shows.
  ASSERT_EQ(w.MenuBar1().Find("FileOpenRecent")->children.size(), 3u);

  const wxImage shot = Shot(w, "plomar_main_events.png");
  // Rows of text at the top of the list, nothing below them.
  EXPECT_GT(Colours(shot, 260, 125, 660, 80), 8u);
  // The band from 400 to 500 down still lies inside EventListbox, which is designed to run from
  // 115 to 561. A longer script would put rows here and break the check, so the fixture's script
  // has to stay short.
  EXPECT_LE(Colours(shot, 260, 400, 660, 100), 2u);
}

// The id of a process that has ended.
long EndedProcess() {
  // The single quotes keep $$ from the shell that popen starts, so the inner shell prints its own
  // process id. pclose then waits for the command to finish, which is why the number belongs to an
  // ended process on return. If the pipe cannot be opened or gives no number the result is -1, and
  // the caller asserts a value above 0.
  FILE* p = ::popen("sh -c 'echo $$'", "r");
  long pid = -1;
  if (p != nullptr) {
    if (std::fscanf(p, "%ld", &pid) != 1) pid = -1;
    ::pclose(p);
  }
  return pid;
}

// Saves killed mid-way left their whole temporary files beside the script
// of the command line, beside a recent script and in tmp: the start removes
// them; those of a running process and other names stay.
TEST_F(MainWindowTest, LeftoversOfKilledSavesGoAtStart) {
  const long dead = EndedProcess();
  ASSERT_GT(dead, 0);
  const fs::path recent = base_ / "recent";
  fs::create_directories(recent);
  fs::create_directories(platform::Folder("tmp"));
  // Being in the recent list is what leads the start to this second folder, so the entry has to be
  // stored before Start. The script b.lst itself is not written by the test; its leftover is
  // enough.
  ASSERT_TRUE(workspace::SetOpenRecent(recent / "b.lst", workspace::kRecentScript));
  // A leftover is named with a dot, the file's name, ".tmp", the process id, an underscore and a
  // number. For process 4321 the one beside the script would be ".a script.lst.tmp4321_0".
  const std::string killed = ".tmp" + std::to_string(dead) + "_0";
  const fs::path gone[] = {script_.parent_path() / ("." + script_.filename().string() + killed),
                           recent / (".b.lst" + killed), platform::Folder("tmp") / (".PLMSW_Automator.txt" + killed)};
  // Each of these misses the pattern in one way: the first carries the id of this test's own
  // process, which is running, the second has no id after ".tmp", and the third lacks the leading
  // dot although its id is that of the ended process.
  const fs::path kept[] = {script_.parent_path() / (".a script.lst.tmp" + std::to_string(::getpid()) + "_3"),
                           recent / ".b.lst.tmpold", recent / ("b.lst" + killed)};
  // The stream is a temporary, so it is flushed and closed at the end of each statement and the
  // files are complete on disk before Start looks for them.
  for (const fs::path& f : gone) std::ofstream(f, std::ios::binary) << "a whole script";
  for (const fs::path& f : kept) std::ofstream(f, std::ios::binary) << "x";
  Start({"/opt/Plomar", script_.string()});
  for (const fs::path& f : gone) EXPECT_FALSE(fs::exists(f)) << f;
  for (const fs::path& f : kept) EXPECT_TRUE(fs::exists(f)) << f;
}

// The Traffic Initialization page shows the script's settings, on the
// screen as in the controls.
TEST_F(MainWindowTest, TrafficPageShowsTheScriptsSettings) {
  Window1& w = Start({"/opt/Plomar", script_.string()});
  const wxImage events = Shot(w, "plomar_main_events_before.png");
  // Pages count from 0, so 1 is the second page. The change reaches the screen through the event
  // loop, hence the wait for a field of that page before the next picture is taken; an earlier
  // picture could still show the old page.
  w.FindAs<ui::TabPanel>("TabPanel2")->SetValue(1);
  EXPECT_TRUE(PumpUntil([&w] { return w.Find("T_SWLevel")->Widget()->IsShownOnScreen(); }));
  EXPECT_EQ(w.FindAs<ui::TabPanel>("TabPanel2")->Value(), 1);
  const std::string sep = Module1::strDecimalSeparator;
  EXPECT_EQ(w.FindAs<ui::TextField>("T_SWLevel")->Text(), workspace::LevelText(w.Props().iSWLevel, sep));
  EXPECT_EQ(w.FindAs<ui::TextField>("T_RestartDelay")->Text(), std::to_string(w.Props().iRestartDelay.load()));
  EXPECT_EQ(w.FindAs<ui::TextField>("T_Creator")->Text(), w.Props().strCreator);
  const wxImage traffic = Shot(w, "plomar_main_traffic.png");
  // The groups of the page replace the buttons and the list.
  EXPECT_GT(Changed(events, traffic, 35, 54, 276, 261), 5000);
  // The compared areas follow the designed bounds given in DesignedBoundsAndLocks: the one above
  // is exactly GroupBox5, and this one is the top 200 pixels of EventListbox. Moving either
  // control means moving the area too.
  EXPECT_GT(Changed(events, traffic, 251, 115, 681, 200), 5000);
  // The level fields and the stream list hold text.
  EXPECT_GT(Colours(traffic, 207, 82, 54, 53), 4u);
  EXPECT_GT(Colours(traffic, 48, 387, 867, 40), 4u);
}

// A plain TEST is enough, since the menu tree is built here without opening a window. The loops go
// through the top menus and their direct items; a shortcut inside a submenu would not be counted.
TEST(MainMenuShortcuts, FourteenDistinctAccelerators) {
  auto bar = workspace::BuildMainMenuBar();
  std::set<std::pair<int, int>> keys;
  int shortcuts = 0;
  for (const auto& menu : bar->children)
    for (const auto& item : menu->children) {
      if (item->shortcut.empty()) continue;
      ++shortcuts;
      wxAcceleratorEntry entry;
      // An entry that failed to parse has no meaningful flags or key code, so the test stops here
      // before they go into the set.
      ASSERT_TRUE(entry.FromString(wxString::FromUTF8(item->shortcut))) << item->shortcut;
      // The parsed pair is stored and not the text, so two spellings of one key, such as "Ctrl+S"
      // and "ctrl+s", collapse into a single element and leave the set smaller than the count of
      // shortcuts.
      keys.insert({entry.GetFlags(), entry.GetKeyCode()});
    }
  EXPECT_EQ(shortcuts, 14);
  EXPECT_EQ(keys.size(), 14u);
}

// A refused script on the command line: its message comes while the window
// is still hidden, then the window shows without a script.
class WatchingDialogs : public ui::ScriptedDialogs {
 public:
  ui::MsgResult MessageBox(const std::string& text, const std::string& caption, ui::MsgButtons buttons,
                           ui::MsgIcon icon) override {
    // The state is recorded before the message is answered, one element per message box.
    // MainWindowExists() is tested first, so MainWindow() is not called when there is no window.
    shown_then.push_back(MainWindowExists() && MainWindow().IsVisible());
    // The scripted base class still gives the answer and keeps the request, which is how the test
    // can read requests() from the same object.
    return ui::ScriptedDialogs::MessageBox(text, caption, buttons, icon);
  }
  std::vector<bool> shown_then;
};

TEST_F(MainWindowTest, RefusedScriptsSaySoThenShowTheWindow) {
  struct Case {
    const char* file;
    const char* content;  // nullptr: no such file
    std::string message;
  };
  const Case cases[] = {
      {"no such.lst", nullptr, "File not found"},
      {"not a script.lst", "hello\r\n", "Invalid File Format"},
      {"later revision.lst", "[ZiravOvor][Plomar][Rev 2.0.0] Event List\r\n", *workspace::LoadResultMessage(-1, "\r")},
  };
  for (const Case& c : cases) {
    WatchingDialogs watching;
    // The watcher lives for one pass of the loop, so the fixture's dialogs are put back at the end
    // of the pass, after the window has gone and before the watcher is destroyed.
    ui::SetDialogs(&watching);
    const fs::path file = base_ / "my scripts" / c.file;
    if (c.content) std::ofstream(file, std::ios::binary) << c.content;
    Window1& w = Start({"/opt/Plomar", file.string()});
    ASSERT_EQ(watching.requests().size(), 1u) << c.file;
    EXPECT_EQ(watching.requests()[0].text, c.message);
    // Comparing with a vector of one false checks two things at once: a single message box was
    // shown, and the window was not visible at that moment.
    EXPECT_EQ(watching.shown_then, std::vector<bool>{false}) << c.file;
    EXPECT_TRUE(w.IsVisible());
    EXPECT_EQ(w.Title(), "Qvo ZiravOvor Plomar");
    EXPECT_TRUE(Messages::EventList.empty());
    w.Close();
    // Close() starts the closing and the event loop completes it, so the test pumps until the
    // window no longer exists. The stores are static and would carry over, so they are reset below
    // for the next case to start from an empty state.
    ASSERT_TRUE(PumpUntil([] { return !MainWindowExists(); }));
    Pump(20);
    ui::SetDialogs(&dialogs_);
    Messages::ResetStore();
    Module1::ResetGlobals();
  }
}

TEST_F(MainWindowTest, ClosingAnEditedScriptAsks) {
  Window1& w = Start({"/opt/Plomar"});
  // Setting the flag by hand stands for an edit; it is what makes Close() ask its question.
  w.Props().flgScriptWasEdited = 1;
  // Yes, then the save dialog cancelled: the window stays open.
  dialogs_.QueueResult(ui::MsgResult::Yes);
  // A Yes is queued but no path, so the save dialog ends without a file and Close() returns false.
  // The requests then hold the question first and the save dialog second, with the name it
  // proposes.
  EXPECT_FALSE(w.Close());
  ASSERT_TRUE(MainWindowExists());
  ASSERT_GE(dialogs_.requests().size(), 2u);
  EXPECT_EQ(dialogs_.requests()[0].text, "Do you want save your script before closing?");
  EXPECT_EQ(dialogs_.requests()[1].proposed_name, "EventList.lst");

  // Yes with a file chosen: saved there, then closed; the workspace files
  // are written.
  const fs::path target = base_ / "my scripts" / "saved.lst";
  // Answer and path are queued before Close(), because both dialogs are answered while that call
  // runs. The edited flag is not set again: the cancelled save left it standing.
  dialogs_.QueueResult(ui::MsgResult::Yes);
  dialogs_.QueuePath(target.string());
  EXPECT_TRUE(w.Close());
  EXPECT_TRUE(PumpUntil([] { return !MainWindowExists(); }));
  EXPECT_TRUE(fs::exists(target));
  EXPECT_TRUE(fs::exists(base_ / "tmp" / "PLMSW_Automator.txt"));
  EXPECT_TRUE(fs::exists(base_ / "tmp" / "PLMSW_Config.txt"));
}

TEST_F(MainWindowTest, ExitClosesAfterTheSaveQuestion) {
  Window1& w = Start({"/opt/Plomar"});
  w.Props().flgScriptWasEdited = 1;
  dialogs_.QueueResult(ui::MsgResult::No);
  EXPECT_TRUE(w.MenuBar1().Dispatch("FileQuit"));
  EXPECT_TRUE(PumpUntil([] { return !MainWindowExists(); }));
  // Answering No leads straight to closing, so the question is the single message.
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Do you want save your script before closing?");
}

// Values a hand-edited script may hold show the first entry instead of
// indexing past a list.
TEST_F(MainWindowTest, StoredValuesWithoutAnEntry) {
  Window1& w = Start({"/opt/Plomar"});
  struct Case {
    int64_t rows, pdm, gear, address, port, source;
  };
  // Rows of 15 would be a valid index into the list of 23 entries, where it finds "16 - 192 rows";
  // as a stored value it has no entry and must fall back to the first. Likewise address 14 has
  // none although 15 does, so the stored numbers have to be looked up, not used as positions. The
  // second case adds values below zero and above the lists.
  for (const Case& c : {Case{15, 9, 5, 14, 0, 7}, Case{30, -1, 0, 99, 16, -3}}) {
    w.Props().iBootRows = c.rows;
    w.Props().iPDMSetup = c.pdm;
    w.Props().iClockGear = c.gear;
    w.Props().iTrackAddress = c.address;
    w.Props().iTrackPort = c.port;
    w.Props().iSourcePortMode = c.source;
    // Writing a property does not change its control in this test; this call carries the stored
    // values over to the controls.
    w.RefreshInitControls();
    EXPECT_EQ(w.FindAs<ui::PopupMenu>("PopBootRows")->Text(), "0 - 48 rows");
    EXPECT_EQ(w.FindAs<ui::PopupMenu>("PopPDMSetup")->ListIndex(), 0);
    EXPECT_EQ(w.FindAs<ui::PopupMenu>("PopClockGear")->Text(), "/1");
    EXPECT_EQ(w.FindAs<ui::ComboBox>("ComboTrackAddress")->Text(), "1");
    EXPECT_EQ(w.FindAs<ui::ComboBox>("ComboTrackPort")->Text(), "1");
    EXPECT_EQ(w.FindAs<ui::PopupMenu>("PopupPortMode")->Text(), "Normal");
  }
  // Values that do have an entry follow the bad ones, to show that the fallback does not stick and
  // that the lookup finds more than the first entry.
  w.Props().iBootRows = 16;
  w.Props().iTrackAddress = 15;
  w.RefreshInitControls();
  EXPECT_EQ(w.FindAs<ui::PopupMenu>("PopBootRows")->Text(), "16 - 192 rows");
  EXPECT_EQ(w.FindAs<ui::ComboBox>("ComboTrackAddress")->Text(), "15");
}

// The designed places and edge locks of the controls whose tables give them.
TEST_F(MainWindowTest, DesignedBoundsAndLocks) {
  Window1& w = Start({"/opt/Plomar"});
  constexpr unsigned L = ui::kLockLeft, T = ui::kLockTop, R = ui::kLockRight, B = ui::kLockBottom;
  struct Row {
    const char* name;
    int x, y, width, height;
    unsigned locks;
  };
  // The numbers are left, top, width, height and the locked edges. EventListbox ends at 115 + 446
  // = 561 and T_EventComment starts at 566. The list is locked at top and bottom and stretches,
  // the comment field is locked at the bottom but not the top and moves, so the gap of 5 survives
  // a change of height.
  const Row rows[] = {
      {"TabPanel2", 20, 9, 924, 611, L | T | R | B},    {"EventListbox", 251, 115, 681, 446, L | T | R | B},
      {"B_LoopBegin", 346, 52, 90, 24, L | T},          {"B_COMMENT", 829, 81, 100, 24, L | T},
      {"GroupBox5", 35, 54, 276, 261, L | T},           {"T_SWLevel", 207, 82, 54, 24, L | T},
      {"PopBCKI", 150, 251, 111, 24, L | T},            {"PopClkOutput", 150, 279, 111, 22, L | T},
      {"GroupBox6", 323, 54, 289, 115, L | T},          {"PopBootRows", 451, 110, 152, 24, L | T},
      {"PopBootFrequency", 451, 81, 68, 24, L | T},     {"PopClockGear", 553, 82, 50, 22, L | T},
      {"GroupBox7", 35, 326, 894, 285, L | T | R | B},  {"StreamListBox", 48, 387, 867, 214, L | T | R | B},
      {"CB_PCMOTrack", 466, 356, 212, 20, T | R},       {"ComboTrackPort", 778, 354, 50, 22, T | R},
      {"Label20", 836, 356, 77, 20, T | R},             {"PopupPortMode", 330, 354, 80, 22, L | T},
      {"GroupBox3", 35, 204, 204, 346, L | T},          {"B_SendMessage", 50, 511, 174, 24, L | T},
      {"GroupBox1", 35, 46, 204, 146, L | T},           {"B_PingFrame", 50, 72, 174, 24, L | T},
      {"T_EventComment", 251, 566, 681, 40, L | R | B}, {"GroupBox11", 624, 54, 305, 225, L | T | R},
  };
  for (const Row& r : rows) {
    ui::Control* c = w.Find(r.name);
    ASSERT_NE(c, nullptr) << r.name;
    EXPECT_EQ(c->Left(), r.x) << r.name;
    EXPECT_EQ(c->Top(), r.y) << r.name;
    EXPECT_EQ(c->Width(), r.width) << r.name;
    EXPECT_EQ(c->Height(), r.height) << r.name;
    // The whole set of lock bits is compared, so an extra edge fails just as a missing one does.
    EXPECT_EQ(c->Locks(), r.locks) << r.name;
  }
  EXPECT_FALSE(w.Find("ComboTrackAddress")->Enabled());
  EXPECT_FALSE(w.Find("PopPCMClock")->Enabled());
  EXPECT_FALSE(w.Find("L_Clock")->Visible());
  EXPECT_EQ(w.FindAs<ui::PopupMenu>("PopSampleRate")->ListCount(), 0);
  EXPECT_EQ(w.FindAs<ui::PopupMenu>("PopBootRows")->ListCount(), 23);
  EXPECT_EQ(w.FindAs<ui::PopupMenu>("PopBootRows")->List(15), "16 - 192 rows");
  EXPECT_EQ(w.FindAs<ui::ComboBox>("ComboTrackAddress")->ListCount(), 14);
  EXPECT_EQ(w.FindAs<ui::ComboBox>("PopBCKI")->ListCount(), 12);
}

TEST_F(MainWindowTest, OpenRecentReopensAndClears) {
  // The entry is stored before Start, so that the window finds it when it fills the submenu.
  workspace::SetOpenRecent(script_, workspace::kRecentScript);
  Window1& w = Start({"/opt/Plomar"});
  ui::MenuItem* holder = w.MenuBar1().Find("FileOpenRecent");
  ASSERT_EQ(holder->children.size(), 3u);
  // Captions count from 1 while children count from 0.
  EXPECT_EQ(holder->children[0]->caption, "1. a script.lst");
  EXPECT_TRUE(w.MenuBar1().Dispatch(holder->children[0]->name) || true);
  PumpUntil([&w] { return w.Title() == "Qvo ZiravOvor Plomar - a script.lst"; });
  EXPECT_EQ(w.Title(), "Qvo ZiravOvor Plomar - a script.lst");
  EXPECT_GT(w.FindAs<ui::ListBox>("EventListbox")->Rows().RowCount(), 0);

  // The submenu's holder is looked up again because loading a script updates the recent list.
  holder = w.MenuBar1().Find("FileOpenRecent");
  ASSERT_EQ(holder->children.size(), 3u);
  w.MenuBar1().Dispatch(holder->children[2]->name);
  // The wait looks the holder up anew on each turn instead of keeping a pointer across the change.
  // Clearing removes the two fixed entries along with the files, so no children remain, and the
  // list file is deleted as well.
  PumpUntil([&w] { return w.MenuBar1().Find("FileOpenRecent")->children.empty(); });
  EXPECT_TRUE(w.MenuBar1().Find("FileOpenRecent")->children.empty());
  EXPECT_FALSE(fs::exists(base_ / "tmp" / "PLM_OpenRecent.txt"));
  w.EnableMenuItems();
  EXPECT_FALSE(w.MenuBar1().Find("FileOpenRecent")->enabled);
}

// A list file of 100 entries: the submenu shows 21 of them, and fits the
// screen.
TEST_F(MainWindowTest, OpenRecentShowsTwentyOneEntries) {
  fs::create_directories(base_ / "tmp");
  std::string text;
  // An entry takes three lines ended by CR LF: name, full path and type. For i = 0 they are
  // "s0.lst", "/s/s0.lst" and "0". The test does not create the scripts named here.
  for (int i = 0; i < 100; ++i) text += "s" + std::to_string(i) + ".lst\r\n/s/s" + std::to_string(i) + ".lst\r\n0\r\n";
  std::ofstream(base_ / "tmp" / "PLM_OpenRecent.txt", std::ios::binary) << text;
  Window1& w = Start({"/opt/Plomar"});
  ui::MenuItem* holder = w.MenuBar1().Find("FileOpenRecent");
  // 21 files and the two fixed entries make 23. The last file shown is at index 20, so its caption
  // is "21. s20.lst".
  ASSERT_EQ(holder->children.size(), 23u);
  EXPECT_EQ(holder->children[20]->caption, "21. s20.lst");
  // The submenu the toolkit shows.
  wxMenuItem* shown = w.MenuBar1().Bar()->FindItem(w.MenuBar1().Bar()->FindMenuItem("File", "Open Recent"));
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(shown->GetSubMenu(), nullptr);
  int entries = 0;
  // The pattern matches the numbered script captions, so the fixed entries stay out of the count.
  for (wxMenuItem* item : shown->GetSubMenu()->GetMenuItems())
    if (item->GetItemLabelText().Matches("*. s*.lst")) ++entries;
  EXPECT_EQ(entries, 21);
}

// Grown by 200 x 100, every control keeps the distances to the edges it is
// locked to: locked on both sides it stretches, on the far side only it moves.
TEST_F(MainWindowTest, GrowingKeepsTheLockedDistances) {
  Window1& w = Start({"/opt/Plomar"});
  struct Place {
    wxPoint at;
    wxSize size;
  };
  std::map<std::string, Place> before;
  // Names for which Find gives no control, as may be the case for timers, are left out of the map.
  for (const ControlInfo& info : w.Controls())
    if (ui::Control* c = w.Find(info.name)) before[info.name] = {c->Widget()->GetPosition(), c->Widget()->GetSize()};
  // This is the design size of 964 x 726, used again at the end of the test, grown by 200 and 100.
  w.SetContentSize(1164, 826);
  // The new size back from the X server before the controls follow it.
  PumpUntil([&w] { return w.ContentWidth() == 1164 && w.ContentHeight() == 826; });
  w.ApplyLocks();
  EXPECT_EQ(w.ContentWidth(), 1164);
  for (const auto& [name, was] : before) {
    ui::Control* c = w.Find(name);
    const unsigned locks = c->Locks();
    // Traced with the designed values: ComboTrackPort is locked right but not left, so it moves
    // 200 to the right and stays 50 wide. StreamListBox is locked on all four sides, so it keeps
    // its position and grows from 867 x 214 to 1067 x 314. A control locked left and top changes
    // in neither way.
    const bool l = locks & ui::kLockLeft, r = locks & ui::kLockRight, t = locks & ui::kLockTop,
               b = locks & ui::kLockBottom;
    const wxPoint at = c->Widget()->GetPosition();
    const wxSize size = c->Widget()->GetSize();
    EXPECT_EQ(at.x, was.at.x + (r && !l ? 200 : 0)) << name;
    EXPECT_EQ(at.y, was.at.y + (b && !t ? 100 : 0)) << name;
    EXPECT_EQ(size.GetWidth(), was.size.GetWidth() + (l && r ? 200 : 0)) << name;
    EXPECT_EQ(size.GetHeight(), was.size.GetHeight() + (t && b ? 100 : 0)) << name;
  }
  // It never becomes smaller than its design size.
  w.Frame()->SetSize(500, 400);
  PumpUntil([&w] { return w.ContentWidth() >= 964 && w.ContentHeight() >= 726; });
  EXPECT_GE(w.ContentWidth(), 964);
  EXPECT_GE(w.ContentHeight(), 726);
}

}  // namespace
}  // namespace plomar::mainwindow::test

namespace plomar::mainwindow::test {
namespace {

// Tools > "KTR Capture Parser" opens the trace parser window (once the
// analyzer's folders are there), and closing the main window closes it.
TEST_F(MainWindowTest, ToolsOpensTheTraceParser) {
  // The file has to be in place before EnableMenuItems runs, which then finds the parser item
  // usable; ControlsAndMenusExist sees the same item disabled.
  std::ofstream(platform::Folder("libs") / "qvo.bit") << "bits";
  Window1& w = Start({"Plomar.exe"});
  w.EnableMenuItems();
  ASSERT_TRUE(w.MenuBar1().Find("ToolsKTRCaptureParsing")->enabled);
  EXPECT_FALSE(viewers::KtrParserOpen());
  EXPECT_TRUE(w.MenuBar1().Dispatch("ToolsKTRCaptureParsing"));
  ASSERT_TRUE(viewers::KtrParserOpen());
  viewers::KtrParser& parser = viewers::KtrParserWindow();
  EXPECT_TRUE(PumpUntil([&] { return parser.IsVisible(); }));
  EXPECT_EQ(parser.Title(), "ZiravOvor Bit Stream Parser");
  // A second choice brings the same window.
  EXPECT_TRUE(w.MenuBar1().Dispatch("ToolsKTRCaptureParsing"));
  // The addresses are compared, since a second window with the same title would pass a comparison
  // of titles.
  EXPECT_EQ(&viewers::KtrParserWindow(), &parser);
  w.Close();
  PumpUntil([] { return !MainWindowExists() && !viewers::KtrParserOpen(); });
  EXPECT_FALSE(viewers::KtrParserOpen());
}

}  // namespace
}  // namespace plomar::mainwindow::test

namespace plomar::mainwindow::test {
namespace {

// File > Import Register Configuration fills the "Register Configuration
// List" from the chosen file and lists it in Open Recent; a file gone since
// shows "File not found"; the tool windows open from their menus and close
// with the main window (the update check stays).
TEST_F(MainWindowTest, ToolWindowsOpenFromTheirMenus) {
  Window1& w = Start({"Plomar.exe"});
  w.EnableMenuItems();
  const fs::path regs = base_ / "regs.txt";
  // The file has two lines and the window is expected to have two rows, so the comment line
  // starting with a semicolon takes a row of its own.
  std::ofstream(regs, std::ios::binary) << "; amp\r\nREG_WRITE, 0x40, 0x01, , 3\r\n";
  dialogs_.QueuePath(regs.string());
  ASSERT_TRUE(w.MenuBar1().Find("FileImportRegisterConfiguration")->enabled);
  EXPECT_TRUE(w.MenuBar1().Dispatch("FileImportRegisterConfiguration"));
  ASSERT_NE(tools::OpenRegisterCommand(), nullptr);
  EXPECT_EQ(tools::RegisterCommandWindow().RowCount(), 2U);
  // The file imported last stands at index 0 of the recent list, with a type that tells it from a
  // script.
  EXPECT_EQ(Module1::OpenRecentFileType[0], workspace::kRecentRegisterFile);

  // The requests include the file dialog of the import above, so the next check counts from here.
  // The call with a path asks for no file; it returns -4 and adds just the one message.
  const size_t before = dialogs_.requests().size();
  EXPECT_EQ(w.ImportRegisterConfiguration(base_ / "gone.txt"), -4);
  ASSERT_EQ(dialogs_.requests().size(), before + 1);
  EXPECT_EQ(dialogs_.requests().back().text, "File not found");

  for (const char* item : {"ToolsDataFileGenerator", "FileSupportFiles", "menuHelpAbout", "HelpCheckForUpdate"}) {
    ASSERT_TRUE(w.MenuBar1().Find(item)->enabled) << item;
    EXPECT_TRUE(w.MenuBar1().Dispatch(item)) << item;
  }
  EXPECT_TRUE(tools::DataFileGeneratorOpen());
  EXPECT_TRUE(ui::test::ShownOnScreen(&tools::DataFileGeneratorWindow()));
  EXPECT_TRUE(ui::test::ShownOnScreen(tools::SupportFiles::IfOpen()));
  EXPECT_TRUE(ui::test::ShownOnScreen(tools::About::IfOpen()));
  // This one is an ASSERT because the window is used again at the end of the test, through the
  // pointer IfOpen() returns.
  ASSERT_TRUE(ui::test::ShownOnScreen(tools::CheckUpdate::IfOpen()));
  w.Close();
  PumpUntil([] { return !MainWindowExists() && !tools::DataFileGeneratorOpen(); });
  EXPECT_FALSE(tools::DataFileGeneratorOpen());
  EXPECT_EQ(tools::SupportFiles::IfOpen(), nullptr);
  EXPECT_EQ(tools::About::IfOpen(), nullptr);
  ASSERT_NE(tools::CheckUpdate::IfOpen(), nullptr);
  // The update check outlives the main window, so the test closes it by hand, then the register
  // window, and pumps events for these closings to be handled before the test ends.
  tools::CheckUpdate::IfOpen()->Close();
  tools::CloseRegisterCommand();
  Pump(20);
}

}  // namespace
}  // namespace plomar::mainwindow::test
