// The main window serving its own command file: DllComTimer's tick runs the
// command against the window's controls, and nothing waits for a click.
#include <fstream>

#include "platform/base.h"
#include "platform/files.h"
#include "plomar/files/script_file.h"
#include "plomar/generation/analyzer_link.h"
#include "plomar/generation/own_command_file.h"
#include "plomar/mainwindow/own_command_host.h"
#include "plomar/tools/register_command.h"
#include "plomar/ui/controls.h"
#include "tests/plomar/generation/taking_analyzer.h"
#include "tests/plomar/mainwindow/main_window_fixture.h"

namespace plomar::mainwindow::test {
namespace {

class OwnCommands : public MainWindowTest {
 protected:
  void TearDown() override {
    tools::CloseRegisterCommand();
    MainWindowTest::TearDown();
  }
  int64_t Send(const std::string& line) { return SendOwnCommand(line); }
};

TEST_F(OwnCommands, TheTimerServesCommandsOnTheWindowsControls) {
  Window1& w = Start({"/opt/Plomar"});
  fs::create_directories(platform::Folder("tmp"));
  EXPECT_EQ(Send("Version,003"), 66084);

  // Period 1 becomes 2 as the field's own handler has it.
  EXPECT_EQ(Send("Ping,012,1,1,3"), 0);
  EXPECT_EQ(w.FindAs<ui::TextField>("T_PingFrame")->Text(), "2");
  EXPECT_TRUE(w.FindAs<ui::CheckBox>("CB_PingInsert")->Value());
  EXPECT_EQ(w.Props().iInsertPing.load(), 2);
  EXPECT_EQ(w.Props().iInsertSSP.load(), 3);
  EXPECT_EQ(Send("Ping,012,0,16,0"), 0);
  EXPECT_EQ(w.Props().iInsertPing.load(), 0);

  EXPECT_EQ(Send("Vars,015,A=0x12"), 0);
  EXPECT_EQ(w.FindAs<ui::TextField>("T_ScriptVar")->Text(), "A=0x12");
  EXPECT_EQ(w.Props().strScriptVar, "A=0x12");
  // Code 10 takes what the field shows. No analyzer takes the line: said.
  w.FindAs<ui::TextField>("T_ScriptVar")->SetText("A=0x34");
  EXPECT_EQ(Send("Send,010"), generation::kLinkNoAnswer);
  EXPECT_EQ(w.Props().strScriptVar, "A=0x34");
  platform::Remove(generation::AnalyzerCommandFile());
  w.OwnCommands().handOver.afterSleep = plomar::test::TakeHandedOverLine;
  EXPECT_EQ(Send("Send,010"), 0);

  // A failing import sets the default slave address all the same; a row
  // the pop-up does not have leaves it as it was. No message box.
  const std::string missing = (base_ / "missing.csv").string();
  EXPECT_EQ(Send("Import,007," + missing + ",5"), -4);
  tools::RegisterCommand* list = tools::OpenRegisterCommand();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->PopDeviceAddr().ListIndex(), 5);
  EXPECT_EQ(Send("Import,007," + missing + ",16"), -4);
  EXPECT_EQ(list->PopDeviceAddr().ListIndex(), 5);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(w.Props().flgRemoteCommandRunning, 0);
}

// The PING insertion period and field text a saved script holds.
std::pair<int64_t, std::string> SavedPing(const fs::path& file) {
  scriptfile::ScriptDocument doc;
  const fs::path copy = file;
  EXPECT_EQ(scriptfile::LoadScriptFile(&copy, doc).Result, 0) << file;
  return {doc.iInsertPing, doc.PingFrameText};
}

// Code 12 turns PING insertion on with period 40; code 4 opens a script saved
// without it and code 5 saves it: insertion stays off.
TEST_F(OwnCommands, OpeningAScriptTakesItsOwnPingSetting) {
  Window1& w = Start({"/opt/Plomar"});
  fs::create_directories(platform::Folder("tmp"));
  // The script without PING insertion, saved as the program saves it.
  ASSERT_EQ(w.LoadScript(script_), 0);
  w.FindAs<ui::CheckBox>("CB_PingInsert")->SetValue(false);
  const fs::path off = base_ / "no ping.lst";
  ASSERT_EQ(w.FileSave(&off), 0);
  EXPECT_EQ(Send("Ping,012,1,40,0"), 0);
  ASSERT_EQ(w.Props().iInsertPing.load(), 40);
  EXPECT_EQ(Send("Load,004," + off.string()), 0);
  EXPECT_FALSE(w.FindAs<ui::CheckBox>("CB_PingInsert")->Value());
  EXPECT_EQ(w.Props().iInsertPing.load(), 0);
  const fs::path saved = base_ / "saved.lst";
  EXPECT_EQ(Send("Save,005," + saved.string()), 0);
  EXPECT_EQ(SavedPing(saved), (std::pair<int64_t, std::string>{0, "32"}));
  EXPECT_TRUE(Messages().empty());
}

}  // namespace
}  // namespace plomar::mainwindow::test
