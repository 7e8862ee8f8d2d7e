// The File menu's script and stream library commands and a dropped script
// file, with scripted dialogs and a fake window whose readers and writers
// record their calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "plomar/ui/core/dialogs.h"
#include "plomar/workspace/file_commands.h"
#include "plomar/workspace/main_properties.h"
#include "tests/support/temp_base.h"

namespace plomar::workspace::test {
namespace {

namespace fs = std::filesystem;
using ui::MsgResult;

// Stands in for the window behind the commands. It shares MainProperties with them and changes the
// save targets and the edited flag as a load or save would, so a test can run several commands in
// a row and see how one affects the next.
class FakeFiles : public FileMenuServices {
 public:
  explicit FakeFiles(MainProperties& props) : props_(props) {}
  int64_t FileLoad(const fs::path& file, bool append) override {
    calls.push_back((append ? "append " : "load ") + file.filename().string());
    // Results are looked up by bare file name, and a name without an entry loads successfully with
    // 0.
    const int64_t result = load_results.count(file.filename().string()) ? load_results[file.filename().string()] : 0;
    // The reader takes a file as the save target only once it loaded.
    if (result == 0 && !append) props_.FileToSave = file;
    // A full load leaves an unedited script, whereas an append changes the script in memory and
    // marks it edited.
    if (result == 0) props_.flgScriptWasEdited = append ? 1 : 0;
    return result;
  }
  int64_t FileSave(const fs::path* file) override {
    // The dates are logged as they stand during the call, which shows whether a command set them
    // before or after writing.
    calls.push_back("save " + Name(file) + Dates());
    if (file != nullptr && save_result == 0) props_.flgScriptWasEdited = 0;
    // A null file is what the commands pass on after some cancelled dialogs. It is logged as
    // "none" and fails with -4, and the edited flag stays set.
    return file != nullptr ? save_result : -4;
  }
  int64_t FileExportCSVList(const fs::path* file) override {
    calls.push_back("csv " + Name(file));
    return 0;
  }
  int64_t LoadStreamLibrary(const fs::path& file) override {
    calls.push_back("library " + file.filename().string());
    const int64_t result = load_results.count(file.filename().string()) ? load_results[file.filename().string()] : 0;
    // As with scripts, a refused library must not become the file that the next Save overwrites.
    if (result == 0) props_.StreamLibFileToSave = file;
    return result;
  }
  int64_t SaveStreamLibrary(const fs::path* file) override {
    calls.push_back("save library " + Name(file));
    return 0;
  }
  void SetOpenRecent(const fs::path& file, int64_t kind) override {
    calls.push_back("recent " + file.filename().string() + " " + std::to_string(kind));
  }
  void SetTitle(const std::string& text) override { title = text; }
  void SetMenuItemEnabled(const std::string& item, bool on) override { enabled[item] = on; }
  scriptfile::Date Today() const override { return today; }

  static std::string Name(const fs::path* file) { return file ? file->filename().string() : "none"; }
  std::string Dates() const {
    auto year = [](const std::optional<scriptfile::Date>& d) { return d ? std::to_string(d->Year) : "-"; };
    return " (" + year(props_.dCreationDate) + "/" + year(props_.dModificationDate) + ")";
  }

  std::vector<std::string> calls;
  std::map<std::string, int64_t> load_results;
  int64_t save_result = 0;
  // A starting value that no command sets, so finding it later proves that SetTitle was not
  // called.
  std::string title = "untouched";
  // Holds only items that were switched at least once, so an empty map means that no command
  // touched the menu.
  std::map<std::string, bool> enabled;
  // The year differs from the 2001 and 2002 of the fixture, so the logged years alone tell which
  // dates were replaced.
  scriptfile::Date today{17, 12, 2026};

 private:
  MainProperties& props_;
};

// Tests queue the dialog answers in the order the dialogs will appear, run a command, then compare
// the log of the fake window and the list of dialogs shown. A file dialog with nothing queued
// counts as cancelled.
class FileCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::SetDialogs(&dialogs);
    props.dCreationDate = scriptfile::Date{1, 1, 2001};
    props.dModificationDate = scriptfile::Date{1, 1, 2002};
    // Real files are needed because the commands look at the disk to see whether a file can be
    // written. Other names used below, such as bad.lst, are never created and exist only as
    // scripted results.
    for (const char* name : {"a.lst", "b.lst", "lib.ssl", "old.lst"}) std::ofstream(Path(name)) << "x";
  }
  // The registered pointer refers to a member of this fixture, so it has to be withdrawn before
  // the fixture is destroyed.
  void TearDown() override { ui::SetDialogs(nullptr); }
  fs::path Path(const std::string& name) const { return base.path() / name; }
  std::string P(const std::string& name) const { return Path(name).string(); }
  // Reduces each request to a short string in order of appearance. Yes/No boxes become "question"
  // whatever their text, and a file dialog shows its first file type and any proposed name.
  std::vector<std::string> Asked() const {
    std::vector<std::string> kinds;
    for (const auto& r : dialogs.requests()) {
      if (r.kind == "message")
        kinds.push_back(r.buttons == ui::MsgButtons::YesNo ? "question" : "message " + r.text);
      else
        kinds.push_back(r.kind + (r.types.empty() ? "" : " " + r.types[0].name + " " + r.types[0].extensions[0]) +
                        (r.proposed_name.empty() ? "" : " " + r.proposed_name));
    }
    return kinds;
  }
  // Replaces all permissions of the file, which takes away the write bits.
  void MakeReadOnly(const std::string& name) { fs::permissions(Path(name), fs::perms::owner_read | fs::perms::group_read); }

  qvo::test::TempBase base;
  ui::ScriptedDialogs dialogs;
  // Has to be declared before files and commands, since both are constructed from it and members
  // are initialised in declaration order.
  MainProperties props;
  FakeFiles files{props};
  FileMenuCommands commands{props, files};
};

TEST_F(FileCommandsTest, OpenScriptAsksOnlyForAnEditedScript) {
  dialogs.QueuePath(P("a.lst"));
  EXPECT_TRUE(commands.OpenScript());
  EXPECT_EQ(Asked(), (std::vector<std::string>{"open Event List lst"}));
  EXPECT_EQ(files.calls, (std::vector<std::string>{"load a.lst"}));
  EXPECT_TRUE(files.enabled["menuFileSave"]);
}

TEST_F(FileCommandsTest, OpenScriptYesWithAndWithoutARememberedFile) {
  // Yes without a file, dialog cancelled: nothing written, FileToSave empty,
  // and the open dialog still comes.
  props.flgScriptWasEdited = 1;
  dialogs.QueueResult(MsgResult::Yes);
  // An empty path scripts a cancelled dialog.
  dialogs.QueuePath("");
  dialogs.QueuePath(P("a.lst"));
  commands.OpenScript();
  EXPECT_EQ(Asked(), (std::vector<std::string>{"question", "save Event List lst EventList.lst", "open Event List lst"}));
  // Even after the cancelled dialog the writer is called with no file, and its failure does not
  // stop the load. A dropped file behaves differently, as the last test shows.
  EXPECT_EQ(files.calls, (std::vector<std::string>{"save none (2001/2002)", "load a.lst"}));
  EXPECT_EQ(dialogs.requests()[0].text, "Do you want save your script before loading a new one?");
  EXPECT_EQ(dialogs.requests()[0].icon, ui::MsgIcon::Stop);

  // Yes with a remembered file: saved there without a dialog, first in the
  // recent list, before the open dialog; dates and title untouched.
  files.calls.clear();
  // The load just before cleared the flag and made a.lst the save target, so the script has to be
  // marked edited again for the question to come.
  props.flgScriptWasEdited = 1;
  dialogs.QueueResult(MsgResult::Yes);
  dialogs.QueuePath(P("b.lst"));
  commands.OpenScript();
  EXPECT_EQ(files.calls, (std::vector<std::string>{"recent a.lst 0", "save a.lst (2001/2002)", "load b.lst"}));
  EXPECT_EQ(files.title, "untouched");

  // Yes without a file, a name chosen: that file is saved and remembered.
  files.calls.clear();
  // Without this the target would be b.lst from the previous step and no save dialog would open.
  props.FileToSave.reset();
  props.flgScriptWasEdited = 1;
  dialogs.QueueResult(MsgResult::Yes);
  dialogs.QueuePath(P("new.lst"));
  // Cancels the open dialog, so the log ends with the save.
  dialogs.QueuePath("");
  commands.OpenScript();
  EXPECT_EQ(files.calls, (std::vector<std::string>{"recent new.lst 0", "save new.lst (2001/2002)"}));
  EXPECT_EQ(props.FileToSave, Path("new.lst"));

  // No: nothing saved.
  files.calls.clear();
  props.flgScriptWasEdited = 1;
  dialogs.QueueResult(MsgResult::No);
  dialogs.QueuePath(P("a.lst"));
  commands.OpenScript();
  EXPECT_EQ(files.calls, (std::vector<std::string>{"load a.lst"}));
}

TEST_F(FileCommandsTest, AFailedSaveBeforeLoadingLoadsNothing) {
  MakeReadOnly("old.lst");
  props.FileToSave = Path("old.lst");
  props.flgScriptWasEdited = 1;
  dialogs.QueueResult(MsgResult::Yes);
  dialogs.QueuePath(P("a.lst"));
  commands.OpenScript();
  // The recent list is updated before the write check, so its entry appears although no save
  // follows. The path queued for the open dialog is never used.
  EXPECT_EQ(files.calls, (std::vector<std::string>{"recent old.lst 0"}));
  EXPECT_EQ(Asked(), (std::vector<std::string>{"question", std::string("message ") + kUnavailableForWrite}));
  // The edits are still unsaved, so the next open has to ask again.
  EXPECT_EQ(props.flgScriptWasEdited, 1);
}

TEST_F(FileCommandsTest, AFailedLoadLeavesTheSaveTargetAsItWas) {
  props.FileToSave = Path("a.lst");
  // Each result code of the reader has its own message: -1, -2 and -4 stand for the revision,
  // format and missing file texts.
  for (const auto& [result, message] : std::vector<std::pair<int64_t, std::string>>{
           {-1, "File Format revision not supported."}, {-2, "Invalid File Format"}, {-4, "File not found"}}) {
    SCOPED_TRACE(result);
    files.load_results["bad.lst"] = result;
    // Assigning a new object keeps the address registered in SetUp valid while dropping the
    // requests and answers of the previous pass.
    dialogs = ui::ScriptedDialogs();
    dialogs.QueuePath(P("bad.lst"));
    commands.OpenScript();
    EXPECT_EQ(Asked(), (std::vector<std::string>{"open Event List lst", "message " + message}));
    EXPECT_EQ(props.FileToSave, Path("a.lst"));
  }
  // The next Save writes the script where it was, not over the refused file.
  files.calls.clear();
  commands.SaveScript();
  // A plain Save sets the modification date before it writes, so 2026 is already in the file, and
  // the creation date is kept.
  EXPECT_EQ(files.calls, (std::vector<std::string>{"save a.lst (2001/2026)"}));
}

TEST_F(FileCommandsTest, NoMessageWhileARemoteCommandRuns) {
  // Silences only the messages. The file dialogs still open, and each of the three commands below
  // fails in a way that would otherwise be reported.
  props.flgRemoteCommandRunning = 1;
  files.load_results["bad.lst"] = -2;
  dialogs.QueuePath(P("bad.lst"));
  commands.OpenScript();
  dialogs.QueuePath(P("bad.lst"));
  // The scripted results are shared by scripts and libraries, so bad.lst is refused here too.
  commands.OpenStreamLibrary();
  MakeReadOnly("old.lst");
  props.FileToSave = Path("old.lst");
  commands.SaveScript();
  EXPECT_EQ(Asked(), (std::vector<std::string>{"open Event List lst", "open Stream Library ssl"}));
}

TEST_F(FileCommandsTest, AReadOnlyScriptDisablesSaveUntilAWritableOneIsOpened) {
  MakeReadOnly("old.lst");
  dialogs.QueuePath(P("old.lst"));
  commands.OpenScript();
  EXPECT_FALSE(files.enabled.at("menuFileSave"));
  // Save As and Append leave the item alone.
  dialogs.QueuePath(P("c.lst"));
  // The new target c.lst can be written, yet the item stays off, because only opening a script
  // decides its state.
  commands.SaveScriptAs();
  dialogs.QueuePath(P("a.lst"));
  commands.AppendScript();
  EXPECT_FALSE(files.enabled.at("menuFileSave"));
  dialogs.QueuePath(P("a.lst"));
  commands.OpenScript();
  EXPECT_TRUE(files.enabled.at("menuFileSave"));
}

TEST_F(FileCommandsTest, AppendLeavesTitleSaveTargetAndSaveAlone) {
  props.FileToSave = Path("a.lst");
  dialogs.QueuePath(P("b.lst"));
  commands.AppendScript();
  EXPECT_EQ(files.calls, (std::vector<std::string>{"append b.lst"}));
  EXPECT_EQ(props.FileToSave, Path("a.lst"));
  EXPECT_EQ(files.title, "untouched");
  // The map is empty and not merely false: Append never switches the Save item.
  EXPECT_TRUE(files.enabled.empty());
  EXPECT_EQ(props.flgScriptWasEdited, 1);
  // A cancelled dialog appends nothing.
  files.calls.clear();
  commands.AppendScript();
  EXPECT_TRUE(files.calls.empty());
}

TEST_F(FileCommandsTest, SaveAndSaveAsDates) {
  // A cancelled dialog changes neither title nor dates.
  commands.SaveScript();
  // Here a cancelled dialog leaves no call at all, unlike the save offered before opening a
  // script, which logs "save none".
  EXPECT_TRUE(files.calls.empty());
  EXPECT_EQ(files.title, "untouched");
  EXPECT_EQ(props.dCreationDate->Year, 2001);
  // The first save through the dialog writes today's dates.
  dialogs.QueuePath(P("n.lst"));
  commands.SaveScript();
  // With no remembered file, both dates are set before the write, so the new file starts with
  // today as its creation date.
  EXPECT_EQ(files.calls, (std::vector<std::string>{"save n.lst (2026/2026)"}));
  EXPECT_EQ(files.title, "Qvo ZiravOvor Plomar - n.lst");
  EXPECT_EQ(props.FileToSave, Path("n.lst"));

  // Save As writes the old dates and takes the new ones afterwards.
  props.dCreationDate = scriptfile::Date{1, 1, 2001};
  props.dModificationDate = scriptfile::Date{1, 1, 2002};
  files.calls.clear();
  dialogs.QueuePath(P("m.lst"));
  commands.SaveScriptAs();
  // The file gets 2001/2002 and only the properties move on to 2026, so the new dates reach the
  // disk with a later save.
  EXPECT_EQ(files.calls, (std::vector<std::string>{"save m.lst (2001/2002)"}));
  EXPECT_EQ(props.dCreationDate->Year, 2026);
  EXPECT_EQ(props.FileToSave, Path("m.lst"));
  EXPECT_EQ(files.title, "Qvo ZiravOvor Plomar - m.lst");

  // A remembered file: saved without a dialog, only the modification date new.
  props.dCreationDate = scriptfile::Date{1, 1, 2001};
  files.calls.clear();
  commands.SaveScript();
  EXPECT_EQ(files.calls, (std::vector<std::string>{"save m.lst (2001/2026)"}));
  // Three dialogs for four commands: the cancelled save, the first real one and Save As. The last
  // save already had its file.
  EXPECT_EQ(Asked(), (std::vector<std::string>{"save Event List lst EventList.lst", "save Event List lst EventList.lst",
                                               "save Event List lst EventList.lst"}));
}

TEST_F(FileCommandsTest, WriteFailureText) {
  MakeReadOnly("old.lst");
  dialogs.QueuePath(P("old.lst"));
  commands.SaveScriptAs();
  EXPECT_FALSE(props.FileToSave) << "Save As changes nothing after a refused write";
  dialogs.QueuePath(P("old.lst"));
  commands.ExportScriptAsCsv();
  // A missing parent folder must give the same failure as a read-only file.
  dialogs.QueuePath((base.path() / "missing folder" / "x.ssl").string());
  commands.SaveStreamLibraryAs();
  // The check comes before the writers, so none of them is called for a file that can't be
  // written.
  EXPECT_TRUE(files.calls.empty());
  // The full text is spelled out here, while the test of the failed save uses the constant, so a
  // change to the wording shows up in this test.
  const std::string failure =
      "message The file is unavailble for write transactions.  Check if it is not Read-Only or locked by another "
      "application.";
  EXPECT_EQ(Asked(), (std::vector<std::string>{"save Event List lst EventList.lst", failure,
                                               "save Event List csv EventList.csv", failure,
                                               "save Stream Library ssl StreamLib.ssl", failure}));
}

TEST_F(FileCommandsTest, ExportAlwaysAsks) {
  props.FileToSave = Path("a.lst");
  dialogs.QueuePath(P("out.csv"));
  commands.ExportScriptAsCsv();
  commands.ExportScriptAsCsv();  // cancelled
  // The remembered script is not used as a target, and a cancelled export still reaches the
  // writer, with no file.
  EXPECT_EQ(files.calls, (std::vector<std::string>{"csv out.csv", "csv none"}));
  EXPECT_EQ(props.FileToSave, Path("a.lst"));
  EXPECT_EQ(files.title, "untouched");
  EXPECT_EQ(props.dCreationDate->Year, 2001);
}

TEST_F(FileCommandsTest, StreamLibraryOpenSaveAndSaveAs) {
  dialogs.QueuePath(P("lib.ssl"));
  commands.OpenStreamLibrary();
  EXPECT_TRUE(files.enabled.at("FileSaveStreamLibrary"));
  EXPECT_EQ(props.StreamLibFileToSave, Path("lib.ssl"));
  commands.SaveStreamLibrary();  // no dialog now
  dialogs.QueuePath(P("other.ssl"));
  commands.SaveStreamLibraryAs();
  commands.SaveStreamLibraryAs();  // cancelled: writes nothing
  // The fake writer does not set this, so it is the command that remembers the new library, and
  // the cancelled Save As after it must not clear it.
  EXPECT_EQ(props.StreamLibFileToSave, Path("other.ssl"));
  EXPECT_EQ(files.calls, (std::vector<std::string>{"library lib.ssl", "save library lib.ssl",
                                                   "save library other.ssl", "save library none"}));
  // Without a file Save asks; a cancelled dialog writes nothing.
  props.StreamLibFileToSave.reset();
  files.calls.clear();
  commands.SaveStreamLibrary();
  EXPECT_EQ(files.calls, (std::vector<std::string>{"save library none"}));
  EXPECT_FALSE(props.StreamLibFileToSave);
  // A read-only library disables its Save; a refused one still reports.
  MakeReadOnly("lib.ssl");
  files.load_results["lib.ssl"] = -1;
  dialogs.QueuePath(P("lib.ssl"));
  commands.OpenStreamLibrary();
  // The item follows the file on disk, even though the load itself is refused.
  EXPECT_FALSE(files.enabled.at("FileSaveStreamLibrary"));
  EXPECT_EQ(Asked().back(), "message File Format revision not supported.");
  EXPECT_FALSE(props.StreamLibFileToSave) << "a refused library is not where Save writes";
}

TEST_F(FileCommandsTest, DroppedFiles) {
  struct Case {
    std::string name;
    bool loads;
  };
  // The extension is matched without regard to case and need not end the name, so old.lst.bak is
  // taken as a script too. Any other file is ignored without a message.
  for (const Case& c : {Case{"Test.Lst", true}, Case{"old.lst.bak", true}, Case{"test.txt", false}}) {
    SCOPED_TRACE(c.name);
    files.calls.clear();
    dialogs = ui::ScriptedDialogs();
    commands.DropScriptFile(Path(c.name));
    EXPECT_EQ(files.calls, c.loads ? std::vector<std::string>{"load " + c.name} : std::vector<std::string>{});
    EXPECT_TRUE(dialogs.requests().empty());
  }
}

TEST_F(FileCommandsTest, ADropOnAnEditedScriptAsksFirst) {
  // No: loads without saving.
  props.flgScriptWasEdited = 1;
  dialogs.QueueResult(MsgResult::No);
  commands.DropScriptFile(Path("a.lst"));
  EXPECT_EQ(files.calls, (std::vector<std::string>{"load a.lst"}));
  EXPECT_EQ(Asked(), (std::vector<std::string>{"question"}));

  // Yes and a cancelled save dialog: nothing loads.
  files.calls.clear();
  props.FileToSave.reset();
  props.flgScriptWasEdited = 1;
  dialogs.QueueResult(MsgResult::Yes);
  EXPECT_EQ(commands.DropScriptFile(Path("b.lst")), 0);
  // Not even the recent list is touched, and the null save seen when opening from the menu does
  // not happen here.
  EXPECT_TRUE(files.calls.empty());

  // Yes and a failed save: nothing loads.
  props.FileToSave = Path("a.lst");
  // Any result other than 0 makes the fake keep the edited flag, which is why the next drop asks
  // again without the test setting it.
  files.save_result = 13;
  dialogs.QueueResult(MsgResult::Yes);
  commands.DropScriptFile(Path("b.lst"));
  EXPECT_EQ(files.calls, (std::vector<std::string>{"recent a.lst 0", "save a.lst (2001/2002)"}));

  // Yes and a save: then the load.
  files.calls.clear();
  files.save_result = 0;
  dialogs.QueueResult(MsgResult::Yes);
  // The save succeeds but the load fails, so the message at the end must be about the load.
  files.load_results["b.lst"] = -4;
  commands.DropScriptFile(Path("b.lst"));
  EXPECT_EQ(files.calls, (std::vector<std::string>{"recent a.lst 0", "save a.lst (2001/2002)", "load b.lst"}));
  EXPECT_EQ(Asked().back(), "message File not found");
}

}  // namespace
}  // namespace plomar::workspace::test
