// Closing the main window and choosing an Open Recent item, with scripted
// dialogs and a fake window.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plomar/ui/core/dialogs.h"
#include "plomar/workspace/main_actions.h"
#include "plomar/workspace/open_recent.h"
#include "tests/plomar/workspace/workspace_fixture.h"

namespace plomar::workspace::test {
namespace {

namespace fs = std::filesystem;

// Runs the closing of the main window and the Open Recent actions against a fake window and
// scripted dialogs. The fake logs saves, loads and closing steps in one list, so a test compares
// which steps ran and in what order. The answers to dialogs are queued before the action is
// called. A fake save that returns 0 clears the edited count and records the file in the Open
// Recent list, which the code under test reads as well.
class FakeWindow : public MainWindowHost {
 public:
  int64_t ScriptEdited() const override { return edited; }
  std::optional<fs::path> FileToSave() const override { return fileToSave; }
  void SetFileToSave(const std::optional<fs::path>& file) override { fileToSave = file; }
  std::string MainWindowTitle() const override { return "Plomar"; }
  void SetTitle(const std::string& text) override { title = text; }
  // Logs the call before deciding its result, so a failed save is still visible in calls. With
  // result 0 the saved file moves into the Open Recent list while an item's action may still be
  // running, a case the reopen test depends on.
  int64_t FileSave(const fs::path* file) override {
    calls.push_back("save " + (file ? file->string() : std::string("none")));
    if (file == nullptr) return -4;
    if (saveResult == 0) {
      edited = 0;
      SetOpenRecent(*file, kRecentScript);
    }
    return saveResult;
  }
  int64_t FileLoad(const fs::path& file) override { return Load("load ", file); }
  int64_t LoadStreamLibrary(const fs::path& file) override { return Load("library ", file); }
  int64_t ImportRegisterConfiguration(const fs::path& file) override { return Load("import ", file); }
  void OpenRecentChanged(const std::vector<std::string>& captions) override { menu = captions; }
  AutomatorOptions Automator() const override { return {1, 0}; }
  // These values come back in PLMSW_Config.txt: the reload flag as "1", then the message path,
  // then "-" for each of the three files left unset.
  SupportFiles Support() const override {
    SupportFiles files;
    files.flgFileReload = 1;
    files.fileUserMsg = fs::path("/m/qvo.msg");
    return files;
  }
  void EndTasks() override { calls.push_back("end tasks"); }
  void CloseOtherWindows() override { calls.push_back("close windows"); }

  // Whether the file exists on disk decides the result, so a test picks success or failure by
  // writing the file or leaving it out.
  int64_t Load(const std::string& what, const fs::path& file) {
    calls.push_back(what + file.string());
    return fs::exists(file) ? 0 : -4;
  }

  int64_t edited = 0;
  std::optional<fs::path> fileToSave;
  int64_t saveResult = 0;
  std::string title;
  std::vector<std::string> calls;
  // Starts with a dummy entry, so an empty menu later proves that OpenRecentChanged was called.
  std::vector<std::string> menu{"stale"};
};

class MainActionsTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    // The dialogs are installed as a plain pointer to a member, so TearDown has to take it back
    // before the fixture is destroyed.
    ui::SetDialogs(&dialogs);
  }
  void TearDown() override {
    ui::SetDialogs(nullptr);
    WorkspaceTest::TearDown();
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& r : dialogs.requests())
      if (r.kind == "message") texts.push_back(r.text);
    return texts;
  }
  // Both files have to exist; a close that wrote just one counts as not written.
  bool WorkspaceWritten() const {
    return fs::exists(tmp() / "PLMSW_Automator.txt") && fs::exists(tmp() / "PLMSW_Config.txt");
  }

  ui::ScriptedDialogs dialogs;
  FakeWindow window;
};

using Calls = std::vector<std::string>;

TEST_F(MainActionsTest, CloseWritesWorkspaceAndEndsTasks) {
  EXPECT_TRUE(CloseMainWindow(window));
  EXPECT_TRUE(dialogs.requests().empty());
  EXPECT_EQ(window.calls, (Calls{"end tasks", "close windows"}));
  ASSERT_TRUE(WorkspaceWritten());
  // Index 153 is the line after the table rows and holds the first of the two Automator options, 1
  // in the fake.
  EXPECT_EQ(Lines(tmp() / "PLMSW_Automator.txt")[153], "1");
  EXPECT_EQ(Lines(tmp() / "PLMSW_Config.txt"), (std::vector<std::string>{"1", "/m/qvo.msg", "-", "-", "-"}));
}

// Part of the table of answers: what the close does with an edited script.
TEST_F(MainActionsTest, CloseWithAnEditedScript) {
  struct Case {
    const char* name;
    ui::MsgResult answer;
    std::optional<fs::path> known;
    std::string chosen;  // save dialog answer, empty for cancel
    int64_t saveResult;
    bool closes;
    Calls calls;
  };
  const fs::path known = base_ / "known.lst";
  const fs::path chosen = base_ / "chosen one.lst";
  // The window closes after "no" or after a save that returned 0. A cancelled file dialog or a
  // failed save keeps it open, and then no task ends and no workspace file is written.
  const Case cases[] = {
      {"no", ui::MsgResult::No, known, "", 0, true, {"end tasks", "close windows"}},
      {"yes, known file", ui::MsgResult::Yes, known, "", 0, true,
       {"save " + known.string(), "end tasks", "close windows"}},
      {"yes, chosen file", ui::MsgResult::Yes, std::nullopt, chosen.string(), 0, true,
       {"save " + chosen.string(), "end tasks", "close windows"}},
      {"yes, cancelled dialog", ui::MsgResult::Yes, std::nullopt, "", 0, false, {}},
      {"yes, failed save", ui::MsgResult::Yes, known, "", -7, false, {"save " + known.string()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Files left by the previous case would make WorkspaceWritten true for a case that must not
    // write them.
    fs::remove(tmp() / "PLMSW_Automator.txt");
    fs::remove(tmp() / "PLMSW_Config.txt");
    // Assigning a new object in place drops old requests and queued answers but keeps the address
    // that was handed to SetDialogs.
    dialogs = ui::ScriptedDialogs();
    window = FakeWindow();
    window.edited = 1;
    window.fileToSave = c.known;
    window.saveResult = c.saveResult;
    dialogs.QueueResult(c.answer);
    // Without a queued path the save dialog counts as cancelled.
    if (!c.chosen.empty()) dialogs.QueuePath(c.chosen);
    EXPECT_EQ(CloseMainWindow(window), c.closes);
    EXPECT_EQ(window.calls, c.calls);
    EXPECT_EQ(WorkspaceWritten(), c.closes);
    ASSERT_FALSE(dialogs.requests().empty());
    const auto& question = dialogs.requests()[0];
    EXPECT_EQ(question.text, "Do you want save your script before closing?");
    EXPECT_EQ(question.buttons, ui::MsgButtons::YesNo);
    EXPECT_EQ(question.icon, ui::MsgIcon::Stop);
    // The second dialog appears only when a save is wanted and no file is known. Its path must
    // reach the window through SetFileToSave; after a cancel the window still has no file.
    if (!c.known && c.answer == ui::MsgResult::Yes) {
      ASSERT_EQ(dialogs.requests().size(), 2u);
      EXPECT_EQ(dialogs.requests()[1].proposed_name, "EventList.lst");
      EXPECT_EQ(dialogs.requests()[1].types[0].name, "Event List");
      EXPECT_EQ(window.fileToSave, c.chosen.empty() ? std::nullopt : std::optional<fs::path>(chosen));
    }
  }
}

TEST_F(MainActionsTest, ReopenScriptAfterTheSaveQuestion) {
  const fs::path current = base_ / "current.lst";
  const fs::path wanted = base_ / "wanted.lst";
  // The wanted script has to exist, or the fake load would return -4 and bring up "File not
  // found". The current script can stay unwritten because the fake save touches no disk.
  Write(wanted, "script");
  struct Case {
    const char* name;
    int64_t edited;
    ui::MsgResult answer;
    std::optional<fs::path> known;
    int64_t saveResult;
    Calls calls;
    std::string title;
  };
  // The title follows the file chosen for saving, not the save's result: it is set even when the
  // save returns -7. Without a save it stays empty, as the fake load does not set one.
  const Case cases[] = {
      {"unchanged", 0, ui::MsgResult::Yes, current, 0, {"load " + wanted.string()}, ""},
      {"no", 1, ui::MsgResult::No, current, 0, {"load " + wanted.string()}, ""},
      {"yes, known file", 1, ui::MsgResult::Yes, current, 0,
       {"save " + current.string(), "load " + wanted.string()}, "Plomar - current.lst"},
      {"yes, cancelled dialog", 1, ui::MsgResult::Yes, std::nullopt, 0, {}, ""},
      {"yes, failed save", 1, ui::MsgResult::Yes, current, -7, {"save " + current.string()},
       "Plomar - current.lst"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A successful save in an earlier case leaves current.lst in the list; clearing it makes
    // wanted.lst item 1 again.
    ClearOpenRecent();
    SetOpenRecent(wanted, kRecentScript);
    dialogs = ui::ScriptedDialogs();
    window = FakeWindow();
    window.edited = c.edited;
    window.fileToSave = c.known;
    window.saveResult = c.saveResult;
    dialogs.QueueResult(c.answer);
    // Saving records the current script first: the item still opens the
    // entry its caption named when it was chosen.
    OpenRecentItemAction(window, "1. wanted.lst");
    EXPECT_EQ(window.calls, c.calls);
    EXPECT_EQ(window.title, c.title);
    for (const auto& text : Messages()) EXPECT_NE(text, "File not found");
  }
}

TEST_F(MainActionsTest, ReopenByKind) {
  const fs::path library = base_ / "set.ssl";
  Write(library, "x");
  // The newest entry comes first, so the last call here becomes item 1 and odd.txt, with a kind
  // that has no action, becomes item 4.
  SetOpenRecent(base_ / "odd.txt", 7);
  SetOpenRecent(base_ / "gone.lst", kRecentScript);
  SetOpenRecent(base_ / "regs.txt", kRecentRegisterFile);
  SetOpenRecent(library, kRecentStreamLibrary);
  window.edited = 1;

  OpenRecentItemAction(window, "1. set.ssl");
  EXPECT_EQ(window.calls, (Calls{"library " + library.string()}));
  EXPECT_TRUE(dialogs.requests().empty()) << "no save question for a library";

  window.calls.clear();
  OpenRecentItemAction(window, "2. regs.txt");
  EXPECT_EQ(window.calls, (Calls{"import " + (base_ / "regs.txt").string()}));
  EXPECT_TRUE(Messages().empty()) << "the import reports its own failure: a missing file or a bad line";

  window.calls.clear();
  // The script is marked as edited, so opening another one asks first; "no" lets the load go
  // ahead.
  dialogs.QueueResult(ui::MsgResult::No);
  OpenRecentItemAction(window, "3. gone.lst");
  EXPECT_EQ(window.calls, (Calls{"load " + (base_ / "gone.lst").string()}));
  EXPECT_EQ(Messages().back(), "File not found");
  EXPECT_EQ(Module1::OpenRecentFileName.size(), 4u) << "a missing file stays listed";

  window.calls.clear();
  // Counting the requests before and after shows that an unknown kind opens nothing and reports
  // nothing.
  const size_t asked = dialogs.requests().size();
  OpenRecentItemAction(window, "4. odd.txt");
  EXPECT_TRUE(window.calls.empty());
  EXPECT_EQ(dialogs.requests().size(), asked);

  OpenRecentItemAction(window, "Clear All Items");
  EXPECT_TRUE(window.menu.empty());
  // Clearing removes the stored list from disk instead of leaving an empty file behind.
  EXPECT_FALSE(fs::exists(tmp() / "PLM_OpenRecent.txt"));
  EXPECT_TRUE(Module1::OpenRecentFileName.empty());
}

// The windows that close with the main window: registered ones in their
// order, the three flag-bound ones only while their flag is 1, none made.
TEST_F(MainActionsTest, OtherWindowsCloseInTheirOrder) {
  std::vector<std::string> closed;
  // Registered in an order unlike the closing order, so the result below cannot come from the
  // order of registration.
  const std::pair<OtherWindow, const char*> windows[] = {
      {OtherWindow::VCDLoad, "vcd"},
      {OtherWindow::KtrParser, "parser"},
      {OtherWindow::EditBlockList, "blocks"},
      {OtherWindow::About, "about"},
      {OtherWindow::ShowScriptCriterions, "criteria"},
      {OtherWindow::SupportFiles, "support"},
  };
  for (const auto& [which, name] : windows) {
    const std::string text = name;
    // A window withdraws itself as it closes.
    RegisterOtherWindow(which, [&closed, which, text] {
      closed.push_back(text);
      WithdrawOtherWindow(which);
    });
  }
  // Two of the three flags are raised; the criteria window is left out on purpose.
  Module1::flgShowBlockOpen = 1;
  Module1::flgVCDLoadOpen = 1;
  CloseRegisteredWindows();
  EXPECT_EQ(closed, (std::vector<std::string>{"about", "support", "parser", "blocks", "vcd"}));
  // The criteria window, its flag 0, stays registered; the others are gone.
  closed.clear();
  Module1::flgShowCriterionOpen = 1;
  EXPECT_EQ(CloseRegisteredWindows(), std::vector<OtherWindow>{OtherWindow::ShowScriptCriterions});
  EXPECT_EQ(closed, std::vector<std::string>{"criteria"});
  // An empty result shows that a closed window is not closed twice, even with its flag still 1.
  EXPECT_TRUE(CloseRegisteredWindows().empty());
}

}  // namespace
}  // namespace plomar::workspace::test
