// The script checker over the main window's own event list: a script with
// enumerations, a frame shape, two data ports, channel enables through
// WRITEs and a bank switch, built into the list box, gets its marks in
// column 1 and its messages in the window's two result lists.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plomar/mainwindow/window1.h"
#include "plomar/model/module1.h"
#include "plomar/model/stream_collection.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/script_store.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/workspace/command_line.h"
#include "plomar/workspace/script_check.h"
#include "tests/plomar/ui/gui_env.h"
#include "tests/support/temp_base.h"

namespace plomar::mainwindow::test {
namespace {

namespace fs = std::filesystem;
using ui::test::Pump;
using ui::test::PumpUntil;
using Slots = std::vector<std::pair<size_t, std::string>>;

// One test on a real main window, with fresh global state on both sides of it. SetUp points the
// program at a temporary folder and scripted dialogs before the test first calls MainWindow(). The
// test then fills stream set A, appends events through Add, runs the checker once, and compares
// the marks in the rows with the two lists in the window's properties. TearDown closes the window
// first and only then takes away what it used.
class ScriptCheckMarks : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetGlobals();
    Messages::ResetStore();
    fs::create_directories(base_ / "program");
    workspace::SetProgramFolder(base_ / "program");
    Module1::SetResourcesFolder(QVO_PLOMAR_RESOURCES);
    ui::SetDialogs(&dialogs_);
  }
  void TearDown() override {
    if (MainWindowExists()) {
      // With the flag at 0 the window closes as one whose script has no edits. Closing finishes in
      // the event loop, hence the pumping until the window no longer exists.
      MainWindow().Props().flgScriptWasEdited = 0;
      MainWindow().Close();
      PumpUntil([] { return !MainWindowExists(); });
      Pump(20);
    }
    // dialogs_ is a member of the fixture, so the program must drop its pointer before the fixture
    // is destroyed.
    ui::SetDialogs(nullptr);
    workspace::SetProgramFolder({});
    Messages::SetView(nullptr);
    Messages::ResetStore();
    Module1::ResetGlobals();
  }

  // Set A of the stream library, on the boot shape: A0 every 4 frames, A1
  // every 2. The window's start-up fills the library, so this comes after.
  static void StreamLibrary() {
    auto set = std::make_unique<StreamCollection>();
    for (int64_t interval : {128, 64}) {
      Stream s;
      s.iSampleInterval = interval;
      s.iHStart = 0;
      s.iHStop = 1;
      set->DataStream.push_back(s);
    }
    set->iNumberOfStream = 2;
    Module1::Streams[0] = std::move(set);
  }

  // The builder appends its event, and back() then finds it to overwrite the given slots. Slots
  // left out keep what the builder put there, as slot 3 does in the data port rows.
  static void Add(void (*build)(), Slots slots) {
    build();
    MsgEvent& e = Messages::EventList.back();
    for (auto& [slot, value] : slots) e.ParameterValue[slot] = value;
  }

  qvo::test::TempBase base_;
  ui::ScriptedDialogs dialogs_;
};

TEST_F(ScriptCheckMarks, RealisticScriptInTheEventList) {
  Window1& w = MainWindow();
  w.OpenCommandLineScript(workspace::QuotedCommandLine({"/opt/Plomar"}));
  EXPECT_TRUE(PumpUntil([&w] { return ui::test::ShownOnScreen(&w); }));
  // The events below reach the list box through this view, so without it the row count would not
  // follow EventList.
  ASSERT_EQ(Messages::View(), &w);
  StreamLibrary();

  using namespace Messages;
  // The order is part of the input, and the trailing numbers are the row indexes expected below.
  // Devices 1, 2 and 3 are enumerated first, which leaves the address 4 of row 13 unknown.
  Add(F_DeviceEnumeration, {{0, "1 - Device 1"}});                                        // 0
  Add(F_DeviceEnumeration, {{0, "2 - Device 2"}, {1, "1 - Address 12"}});                 // 1
  Add(F_DeviceEnumeration, {{0, "3 - Device 3"}, {1, "1 - Address 12"}});                 // 2
  Add(F_SetFrameShape, {{4, "4"}});                                                       // 3
  Add(F_DataPortSetup, {{0, "2"}, {1, "1"}, {2, "1 - Bank 1"}, {4, "A0 - Mic"}});         // 4
  Add(F_DataPortSetup, {{0, "3"}, {1, "2"}, {2, "1 - Bank 1"}, {4, "A1 - Speaker"}});     // 5
  Add(F_Write, {{0, "12 - Group 1"}, {1, "0x0130"}, {2, "0x01"}});                        // 6
  Add(F_Write, {{0, "3"}, {1, "0x0230"}, {2, "0x03"}});                                   // 7
  Add(F_Write, {{0, "2"}, {1, "0x0126"}, {2, "0x04"}});                                   // 8
  Add(F_SetFrameShape, {{0, "12 - Group 1 or Device 12"}, {1, "1 - Bank 1"}, {4, "6"}});  // 9
  Add(F_Write, {{0, "2"}, {1, "0x0130"}, {2, "0x03"}});                                   // 10
  Add(F_SetSSP, {{0, "8"}});                                                              // 11
  Add(F_Write, {{0, "1"}, {1, "0x44"}, {2, "0x02"}});                                     // 12
  Add(F_SetPageAddress, {{0, "4"}});                                                      // 13

  auto& rows = w.FindAs<ui::ListBox>("EventListbox")->Rows();
  ASSERT_EQ(rows.RowCount(), 14);
  // Row 1 is expected without a mark, so the check has to clear old marks as well as set new ones.
  rows.SetCell(1, 1, "E");  // a stale mark
  w.Props().flgEnableAutoRestart = 0;
  workspace::SpotErrors(w.Props(), w.EventRows(), w.Props().strScriptVar);

  std::vector<std::string> marks;
  for (int r = 0; r < rows.RowCount(); ++r) marks.push_back(rows.Cell(r, 1));
  // Row 10 has both a warning and an error and shows E: the error wins. Row 12 shows W.
  EXPECT_EQ(marks, (std::vector<std::string>{"", "", "", "", "", "", "", "", "E", "E", "E", "", "W", "E"}));
  EXPECT_EQ(w.Props().iEventErrorID, (std::vector<int64_t>{8, 9, 10, 12, 13}));
  ASSERT_EQ(w.Props().strEventError.size(), 5u);
  // Entry 2 belongs to event 10, the third in iEventErrorID. Its N x 4 agrees with stream A0,
  // which row 4 puts on port 1 of device 2 and which comes every 4 frames.
  EXPECT_EQ(w.Props().strEventError[2],
            "Warning: Slave 2/Port 1 is activated oustside a bank switch. \r\n"
            "Error: The SSP Period is incompatible with Slave 2/Port 1 configuration (should be N x 4). \r\n");
  EXPECT_EQ(w.Props().strEventError[4],
            "Error: The slave address 4 has not been assigned in a regular enumeration sequence. \r\n");
}

}  // namespace
}  // namespace plomar::mainwindow::test
