// The script automator's window under Xvfb: its table, the folder choices
// and their messages, "Reset Table", a run with its status texts, and a
// close in the middle of a run.
#include <gtest/gtest.h>

#include <wx/app.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/files.h"
#include "plomar/generation/automator_definition.h"
#include "plomar/generation/automator_xmp.h"
#include "plomar/model/module1.h"
#include "plomar/script/script_store.h"
#include "plomar/tools/automator_window.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/menu_item.h"
#include "tests/plomar/generation/automator_fixture.h"
#include "tests/plomar/tools/x_screen.h"
#include "tests/plomar/ui/gui_env.h"
#include "tests/plomar/ui/text_fit.h"
#include "tests/support/temp_base.h"

namespace plomar::tools::test {
namespace {

namespace fs = std::filesystem;
using ui::test::Pump;
using ui::test::PumpUntil;

class AutomatorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Messages::ResetStore();
    Module1::ResetGlobals();
    Messages::CreatePrototypes();
    generation::SetDefaultAutomatorTable();
    ui::SetDialogs(&dialogs_);
    fs::create_directories(templates_);
    fs::create_directories(target_);
    host_ = std::make_shared<plomar::test::StoreHost>();
    AutomatorWindow::Bind({&props_, [this](const fs::path& p) { return host_->LoadCopy(p); },
                           [this](const fs::path& p) { return host_->WriteXml(p); }, [this] { host_->EndRun(); },
                           [this] { return edited_; }, [this](bool hold) { held_.push_back(hold); }});
    w_ = &ShowAutomator();
    ASSERT_TRUE(PumpUntil([this] { return w_->Frame()->IsShownOnScreen(); }));
  }
  void TearDown() override {
    CloseAutomator();
    PumpUntil([] { return AutomatorWindow::IfOpen() == nullptr; });
    Pump(20);
    AutomatorWindow::Bind({});
    ui::SetDialogs(nullptr);
    Messages::ResetStore();
    Module1::ResetGlobals();
  }
  bool Messaged(const std::string& text) const {
    for (const auto& r : dialogs_.requests())
      if (r.kind == "message" && r.text == text) return true;
    return false;
  }
  std::string Status() { return w_->L_Status().Text(); }
  // A definition file of the default table with these folder lines, loaded
  // with the test's base folder as the working folder.
  void LoadFromBase(const std::string& name, const std::string& templates, const std::string& target) {
    std::string text;
    for (int line = 0; line < 153; ++line) text += "\r\n";
    text += "0\r\n" + templates + "\r\n" + target + "\r\n1\r\n";
    const fs::path file = base_ / name;
    ASSERT_TRUE(platform::AtomicWrite(file, text));
    const fs::path before = fs::current_path();
    fs::current_path(base_.path());
    dialogs_.QueuePath(file.string());
    w_->B_LoadDefinition().Push();
    fs::current_path(before);
  }

  qvo::test::TempBase base_;
  fs::path templates_ = base_ / "templates";
  fs::path target_ = base_ / "out";
  ui::ScriptedDialogs dialogs_;
  workspace::MainProperties props_;
  std::shared_ptr<plomar::test::StoreHost> host_;
  bool edited_ = false;
  std::vector<bool> held_;
  AutomatorWindow* w_ = nullptr;
};

TEST_F(AutomatorWindowTest, OpensWithTheTableAndResetRestoresTheFixedRows) {
  ui::RowModel& rows = w_->TagList().Rows();
  ASSERT_EQ(rows.RowCount(), 51);
  EXPECT_EQ(w_->TagList().Heading(2), "Comment");
  EXPECT_EQ(rows.Cell(11, 2), "Frame row code  1");
  EXPECT_EQ(Status(), "-");
  EXPECT_FALSE(w_->CB_GenerateXML().Value());
  EXPECT_TRUE(w_->T_TemplateDir().ReadOnly());

  // Edits land in the table; a fixed tag cell takes none, a line break is refused.
  rows.SetCell(0, 1, "7");
  w_->TagList_CellAction(0, 1);
  rows.SetCell(20, 0, "%NEW");
  w_->TagList_CellAction(20, 0);
  rows.SetCell(0, 0, "%X");
  w_->TagList_CellAction(0, 0);
  rows.SetCell(21, 1, "two\nlines");
  w_->TagList_CellAction(21, 1);
  EXPECT_EQ(Module1::strAutomator[0][1], "7");
  EXPECT_EQ(Module1::strAutomator[20][0], "%NEW");
  EXPECT_EQ(Module1::strAutomator[0][0], "%DA1");
  EXPECT_EQ(Module1::strAutomator[21][1], "");
  EXPECT_EQ(rows.Cell(21, 1), "");
  // The value column offers no menu, the others "Reset Table".
  int x, y, cw, ch;
  ASSERT_TRUE(w_->TagList().CellBounds(2, 1, x, y, cw, ch));
  ui::MenuItem over_value("", "");
  EXPECT_TRUE(w_->TagList_ConstructContextualMenu(over_value, x + 5, y + 5));
  EXPECT_EQ(over_value.children.size(), 0u);
  ui::MenuItem over_tag("", "");
  w_->TagList_ConstructContextualMenu(over_tag, 5, y + 5);
  ASSERT_EQ(over_tag.children.size(), 1u);
  EXPECT_TRUE(w_->TagList_ContextualMenuAction(*over_tag.children[0]));
  EXPECT_EQ(Module1::strAutomator[0][1], "1");
  EXPECT_EQ(Module1::strAutomator[20][0], "");
  EXPECT_EQ(rows.Cell(0, 1), "1");
  EXPECT_EQ(rows.Cell(20, 0), "");
  EXPECT_EQ(rows.Cell(13, 0), "%ROW2");
  EXPECT_TRUE(SaveWindowShot(w_->Frame(), ui::test::ShotPath("plomar_automator.png")));
}

TEST_F(AutomatorWindowTest, OneClickEditsTheCellsTheUserMayChange) {
  struct Case {
    int row, column;
    bool edits;
  };
  for (const Case& c :
       {Case{0, 0, false}, Case{13, 2, false}, Case{0, 1, true}, Case{20, 0, true}, Case{50, 2, true}}) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    w_->TagList_CellClick(c.row, c.column);
    EXPECT_EQ(w_->TagList().Editing(), c.edits);
    if (w_->TagList().Editing()) w_->TagList().EndEdit(false);
  }
}

TEST_F(AutomatorWindowTest, DefinitionButtonsSaveAndRefill) {
  Module1::TemplateDir = templates_;
  ASSERT_TRUE(platform::AtomicWrite(templates_ / "a.lst", "x"));
  Module1::strAutomator[30] = {"%T", "v", "c", ""};
  props_.flgAutomatorReplace = 1;
  const fs::path file = base_ / "Automator.adf";
  dialogs_.QueuePath(file.string());
  w_->B_SaveDefinition().Push();
  ASSERT_EQ(dialogs_.requests().back().proposed_name, "Automator.adf");
  ASSERT_TRUE(fs::exists(file));

  generation::SetDefaultAutomatorTable();
  Module1::TemplateDir.clear();
  props_.flgAutomatorReplace = 0;
  dialogs_.QueuePath(file.string());
  w_->B_LoadDefinition().Push();
  EXPECT_EQ(w_->TagList().Rows().Cell(30, 0), "%T");
  EXPECT_EQ(w_->TagList().Rows().RowCount(), 51);
  EXPECT_TRUE(w_->CB_EnableAutomatorReplace().Value());
  EXPECT_EQ(w_->T_TemplateDir().Text(), templates_.string());
  EXPECT_EQ(Module1::TemplateDirItemCount, 1);

  // A save that cannot be written says so.
  fs::create_directories(base_ / "blocked" / "inside");
  dialogs_.QueuePath((base_ / "blocked").string());
  w_->B_SaveDefinition().Push();
  EXPECT_TRUE(
      Messaged("The file is unavailble for write transactions.  Check if it is not Read-Only or locked by "
               "another application."));
}

// A definition file with relative folder lines, loaded from the working
// folder they name: the fields show full paths, a later save writes them,
// and every path in Automator.xmp is full and names a file the run wrote.
// The refusal of a run over an edited script reads whole.
TEST_F(AutomatorWindowTest, RelativeFoldersLoadAsFullPathsThroughTheRun) {
  ASSERT_TRUE(platform::AtomicWrite(templates_ / "Init.lst", plomar::test::TemplateScript("%DA1", "%RA1", "%RD1")));
  LoadFromBase("relative.adf", "templates", "./out/");
  const fs::path templates = fs::canonical(templates_);
  const fs::path target = fs::canonical(target_);
  ASSERT_TRUE(Module1::TemplateDir.is_absolute()) << Module1::TemplateDir;
  ASSERT_TRUE(Module1::TargetDir.is_absolute()) << Module1::TargetDir;
  EXPECT_EQ(fs::canonical(Module1::TemplateDir), templates);
  EXPECT_EQ(fs::canonical(Module1::TargetDir), target);
  EXPECT_TRUE(fs::path(w_->T_TemplateDir().Text()).is_absolute()) << w_->T_TemplateDir().Text();
  EXPECT_TRUE(fs::path(w_->T_TargetDir().Text()).is_absolute()) << w_->T_TargetDir().Text();
  EXPECT_EQ(Module1::TemplateDirItemCount, 1);
  const fs::path saved = base_ / "saved.adf";
  dialogs_.QueuePath(saved.string());
  w_->B_SaveDefinition().Push();
  const std::vector<std::string> lines = platform::SplitLines(platform::ReadFile(saved).value_or(""));
  ASSERT_GE(lines.size(), 156u);
  EXPECT_EQ(fs::canonical(lines[154]), templates) << lines[154];
  EXPECT_TRUE(fs::path(lines[154]).is_absolute()) << lines[154];
  EXPECT_TRUE(fs::path(lines[155]).is_absolute()) << lines[155];

  // Refused over an edited script: the status line reads whole.
  edited_ = true;
  w_->B_Generate().Push();
  EXPECT_EQ(Status(), kAutomatorUnsavedScript);
  EXPECT_TRUE(ui::test::Drawn(w_->Frame()));
  EXPECT_EQ(ui::test::WholeTextCut(w_->L_Status().Widget()), "");
  const std::vector<std::string> cut = ui::test::CutControlTexts(w_->Frame());
  EXPECT_TRUE(cut.empty()) << ui::test::Joined(cut);
  EXPECT_TRUE(test::SaveWindowShot(w_->Frame(), ui::test::ShotPath("automator_unsaved_script.png")));
  edited_ = false;

  w_->B_Generate().Push();
  ASSERT_TRUE(PumpUntil([&] { return !w_->Running() && held_.size() == 2; }));
  ASSERT_TRUE(fs::exists(target_ / "Init.xml"));
  const std::vector<std::string> xmp =
      platform::SplitLines(platform::ReadFile(target_ / generation::kAutomatorXmpName).value_or(""));
  ASSERT_FALSE(xmp.empty());
  // Each quoted path: the header's file and the buttons' XML files.
  std::vector<std::string> paths;
  for (const std::string& line : xmp) {
    size_t open = line.find('"');
    while (open != std::string::npos) {
      const size_t close = line.find('"', open + 1);
      const std::string field = line.substr(open + 1, close - open - 1);
      if (field.find('/') != std::string::npos) paths.push_back(field);
      open = line.find('"', close + 1);
    }
  }
  ASSERT_EQ(paths.size(), 2u) << ui::test::Joined(xmp);
  for (const std::string& path : paths) {
    EXPECT_TRUE(fs::path(path).is_absolute()) << path;
    EXPECT_TRUE(fs::exists(path)) << path;
  }
  EXPECT_EQ(fs::canonical(paths[1]), target / "Init.xml");
}

// A relative target line that climbs out of a link: it names the folder the
// system resolves (beside the link's target), where the run then writes.
TEST_F(AutomatorWindowTest, ARelativeLineThroughALinkNamesTheFolderTheSystemResolves) {
  ASSERT_TRUE(platform::AtomicWrite(templates_ / "Init.lst", plomar::test::TemplateScript("%DA1", "%RA1", "%RD1")));
  fs::create_directories(base_ / "other" / "deep" / "real");
  fs::create_directories(base_ / "other" / "deep" / "sib");
  fs::create_directories(base_ / "auto" / "sib");
  fs::create_directory_symlink(base_ / "other" / "deep" / "real", base_ / "auto" / "link");
  LoadFromBase("through_link.adf", "templates", "auto/link/../sib");
  const fs::path sib = fs::canonical(base_ / "other" / "deep" / "sib");
  ASSERT_TRUE(Module1::TargetDir.is_absolute()) << Module1::TargetDir;
  EXPECT_EQ(fs::canonical(Module1::TargetDir), sib) << Module1::TargetDir;
  w_->B_Generate().Push();
  ASSERT_TRUE(PumpUntil([&] { return !w_->Running() && held_.size() == 2; }));
  EXPECT_TRUE(fs::exists(sib / generation::kAutomatorXmpName));
  EXPECT_TRUE(fs::exists(sib / "Init.xml"));
  EXPECT_TRUE(fs::is_empty(base_ / "auto" / "sib"));
}

TEST_F(AutomatorWindowTest, FolderChoicesAndTheirMessages) {
  ASSERT_TRUE(platform::AtomicWrite(base_ / "file.txt", "x"));
  fs::create_directories(base_ / "empty");
  ASSERT_TRUE(platform::AtomicWrite(templates_ / "a.lst", "%DA1\r\n"));
  struct Case {
    const char* what;
    bool target;
    fs::path chosen;
    const char* message;
    bool set;
  };
  const Case cases[] = {
      {"a file", false, base_ / "file.txt", "Error: Not a directory", false},
      {"an empty folder", false, base_ / "empty", "Error: The directory is empty", false},
      {"the templates", false, templates_, nullptr, true},
      {"the target is the template folder", true, templates_ / "", generation::kSameFoldersMessage.data(), false},
      {"another target", true, target_, nullptr, true},
      {"the template is the target folder", false, target_, generation::kSameFoldersMessage.data(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = dialogs_.requests().size();
    dialogs_.QueuePath(c.chosen.string());
    if (c.target) {
      w_->B_TargetFolderBrowse().Push();
    } else {
      w_->B_TemplateFolderBrowse().Push();
    }
    const auto& requests = dialogs_.requests();
    ASSERT_GE(requests.size(), before + 1);
    if (c.message != nullptr) {
      ASSERT_EQ(requests.size(), before + 2);
      EXPECT_EQ(requests.back().text, c.message);
    } else {
      EXPECT_EQ(requests.size(), before + 1);
    }
    const fs::path& now = c.target ? Module1::TargetDir : Module1::TemplateDir;
    EXPECT_EQ(!now.empty(), c.set);
    if (c.set) { EXPECT_EQ((c.target ? w_->T_TargetDir() : w_->T_TemplateDir()).Text(), c.chosen.string()); }
  }
  EXPECT_EQ(Module1::TemplateDirItemCount, 1) << "the templates' count stays after the refused choice";
  // The field keeps the templates' path after the refusal.
  EXPECT_EQ(w_->T_TemplateDir().Text(), templates_.string());
}

TEST_F(AutomatorWindowTest, ARunShowsItsProgressAndLeavesTheFiles) {
  ASSERT_TRUE(platform::AtomicWrite(templates_ / "Init.lst", plomar::test::TemplateScript("%DA1", "%RA1", "%RD1")));
  ASSERT_TRUE(platform::AtomicWrite(templates_ / "notes.txt", "x"));
  Module1::TemplateDir = templates_;
  Module1::TemplateDirItemCount = 2;
  Module1::TargetDir = target_;
  w_->CB_GenerateXML().SetValue(true);
  EXPECT_EQ(props_.flgAutomatorXML, 1);

  // Refused while the main window's script holds unsaved changes.
  edited_ = true;
  w_->B_Generate().Push();
  EXPECT_EQ(Status(), kAutomatorUnsavedScript);
  EXPECT_FALSE(w_->Running());
  edited_ = false;

  w_->B_Generate().Push();
  EXPECT_TRUE(AutomatorWindow::RunInProgress());
  EXPECT_EQ(held_, (std::vector<bool>{true}));
  w_->B_Generate().Push();  // a second press starts nothing
  ASSERT_TRUE(PumpUntil([&] { return !w_->Running() && held_.size() == 2; }));
  EXPECT_EQ(held_, (std::vector<bool>{true, false})) << "the main window holds its script while the run lasts";
  EXPECT_EQ(Status(), "2 files processed: 1 copied, 1 XML written");
  EXPECT_EQ(host_->steps, (std::vector<std::string>{"load Init.lst", "xml Init.xml", "end"}));
  EXPECT_TRUE(fs::exists(target_ / "Init.xml"));
  EXPECT_TRUE(fs::exists(target_ / "Automator.xmp"));
  EXPECT_FALSE(fs::exists(target_ / "notes.txt"));
}

TEST_F(AutomatorWindowTest, ClosingDuringARunStopsItCleanly) {
  for (int i = 0; i < 40; ++i)
    ASSERT_TRUE(platform::AtomicWrite(templates_ / ("s" + std::to_string(10 + i) + ".lst"),
                                      plomar::test::TemplateScript("%DA1", "%RA1", "%RD1")));
  Module1::TemplateDir = templates_;
  Module1::TemplateDirItemCount = 40;
  Module1::TargetDir = target_;
  w_->CB_GenerateXML().SetValue(true);
  w_->B_Generate().Push();
  ASSERT_TRUE(PumpUntil([&] { return host_->steps.size() >= 2; }));
  CloseAutomator();
  ASSERT_TRUE(PumpUntil([] { return AutomatorWindow::IfOpen() == nullptr; }));
  // The close joined the run: the steps it posted before it stopped are
  // queued, and arrive at nothing.
  ASSERT_TRUE(PumpUntil([] { return !wxTheApp->HasPendingEvents(); }));
  const size_t copies = plomar::generation::FolderItemsByName(target_).size();
  EXPECT_LT(copies, 80u) << "the run ended early";
  EXPECT_EQ(std::count(host_->steps.begin(), host_->steps.end(), "end"), 0);
  EXPECT_FALSE(fs::exists(target_ / "Automator.xmp"));
  EXPECT_EQ(held_, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace plomar::tools::test
