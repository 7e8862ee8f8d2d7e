// The automator definition file, the support-file settings and where the
// workspace files live.
#include <filesystem>
#include <string>

#include "tests/plomar/workspace/workspace_fixture.h"

namespace plomar::workspace::test {
namespace {

namespace fs = std::filesystem;
using Module1::strAutomator;

TEST_F(WorkspaceTest, FixedFilesFollowTheBaseFoldersTmp) {
  EXPECT_EQ(LocateFixedFile(kOpenRecentFile), tmp() / "PLM_OpenRecent.txt");
  EXPECT_EQ(LocateFixedFile(kUserMessagesFile, "project"), base_ / "project" / "qvo.msg");
  fs::remove_all(tmp());
  EXPECT_EQ(LocateFixedFile(kAutomatorFile), program() / "PLMSW_Automator.txt");
  Write(tmp(), "a file named tmp is no folder");
  EXPECT_EQ(LocateFixedFile(kConfigFile), program() / "PLMSW_Config.txt");
  fs::remove_all(base_ / "project");
  EXPECT_EQ(LocateFixedFile(kUserMessagesFile, "project"), program() / "qvo.msg");

  // Created during a run: the next write goes there, the next read finds it.
  fs::remove(tmp());
  const fs::path inProgram = LocateFixedFile(kAutomatorFile);
  fs::create_directories(tmp());
  const fs::path inTmp = LocateFixedFile(kAutomatorFile);
  EXPECT_EQ(inTmp, tmp() / "PLMSW_Automator.txt");
  FileDefinitionSave(&inTmp, {});
  EXPECT_TRUE(fs::exists(inTmp));
  EXPECT_FALSE(fs::exists(inProgram));
}

// The pictures' folder follows the executable's own name.
TEST_F(WorkspaceTest, ResourcesFolderIsNamedAfterTheExecutable) {
  const struct {
    const char* executable;
    const char* folder;
  } cases[] = {
      {"/opt/qvo/Plomar", "/opt/qvo/Plomar Resources"},
      {"/opt/qvo/plomar", "/opt/qvo/plomar Resources"},
      {"/opt/qvo/Plomar.exe", "/opt/qvo/Plomar Resources"},
      {"/opt/qvo/Plomar.EXE", "/opt/qvo/Plomar Resources"},
      {"/opt/qvo/Plomar-1.2", "/opt/qvo/Plomar-1.2 Resources"},
      {"/opt/qvo/my.exe.exe", "/opt/qvo/my.exe Resources"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResourcesFolder(c.executable), fs::path(c.folder)) << c.executable;
}

TEST_F(WorkspaceTest, StartupMakesTheTmpFolder) {
  fs::remove_all(tmp());
  EXPECT_TRUE(PrepareBaseFolder());
  EXPECT_TRUE(fs::is_directory(tmp()));
  EXPECT_EQ(LocateFixedFile(kOpenRecentFile), tmp() / "PLM_OpenRecent.txt");
  fs::remove_all(tmp());
  Write(tmp(), "a file named tmp is no folder");
  EXPECT_FALSE(PrepareBaseFolder());
}

TEST_F(WorkspaceTest, FirstRunGivesTheDefaults) {
  AutomatorOptions options;
  ReadAutomatorAtStartup(options);
  ASSERT_EQ(strAutomator.size(), 51u);
  EXPECT_EQ(strAutomator[0][0], "%DA1");
  EXPECT_EQ(strAutomator[3][1], "B0");
  EXPECT_EQ(strAutomator[11][2], "Frame row code  1");
  EXPECT_EQ(strAutomator[13][0], "%ROW2");
  for (int row = 14; row < 51; ++row)
    for (int column = 0; column < 3; ++column) EXPECT_TRUE(strAutomator[row][column].empty()) << row;
  EXPECT_EQ(options.flgAutomatorReplace, 0);
  EXPECT_EQ(options.flgAutomatorXML, 0);
  EXPECT_TRUE(Module1::TemplateDir.empty());
  EXPECT_TRUE(Module1::TargetDir.empty());

  SupportFiles files;
  ReadSupportFileSettings(files);
  EXPECT_EQ(files.flgFileReload, 0);
  EXPECT_FALSE(files.fileUserMsg || files.fileI2CScript || files.fileUserDLL || files.fileUserRegister);
}

TEST_F(WorkspaceTest, DefinitionFileRoundTrip) {
  SetDefaultAutomatorTable();
  strAutomator[50] = {"%LAST", "two words", " lead and trail ", ""};
  strAutomator[14] = {"", "value without tag", "", ""};
  const fs::path templates = base_ / "templates with blanks";
  fs::create_directories(templates / "sub");
  Write(templates / "a.lst", "x");
  Module1::TemplateDir = templates;
  Module1::TargetDir = base_ / "scripts";
  AutomatorOptions options{1, 1};
  const fs::path file = base_ / "Automator.adf";
  EXPECT_EQ(FileDefinitionSave(&file, options), 0);

  const auto lines = Lines(file);
  ASSERT_EQ(lines.size(), 157u);
  EXPECT_EQ(lines[0], "%DA1");
  EXPECT_EQ(lines[152], " lead and trail ");
  EXPECT_EQ(lines[153], "1");
  EXPECT_EQ(lines[154], templates.string());
  EXPECT_EQ(lines[156], "1");
  const std::string raw = *platform::ReadFile(file);
  EXPECT_EQ(raw.substr(raw.size() - 3), "1\r\n");

  const auto saved = strAutomator;
  Module1::ResetGlobals();
  AutomatorOptions read;
  EXPECT_EQ(FileDefinitionLoad(&file, read), 0);
  EXPECT_EQ(strAutomator.size(), 51u);
  for (int row = 0; row < 51; ++row)
    for (int column = 0; column < 3; ++column) EXPECT_EQ(strAutomator[row][column], saved[row][column]) << row;
  EXPECT_EQ(read.flgAutomatorReplace, 1);
  EXPECT_EQ(read.flgAutomatorXML, 1);
  EXPECT_EQ(Module1::TemplateDir, templates);
  EXPECT_EQ(Module1::TemplateDirItemCount, 2);
  EXPECT_EQ(Module1::TargetDir, base_ / "scripts");

  // No folders are written as a blank and read back as none.
  Module1::TemplateDir.clear();
  Module1::TargetDir.clear();
  FileDefinitionSave(&file, read);
  EXPECT_EQ(Lines(file)[154], " ");
  Module1::TemplateDir = templates;
  Module1::TargetDir = templates;
  FileDefinitionLoad(&file, read);
  EXPECT_TRUE(Module1::TemplateDir.empty());
  EXPECT_TRUE(Module1::TargetDir.empty());
}

// Files cut short or damaged: the table is emptied first, options only
// change for lines that are there.
TEST_F(WorkspaceTest, ShortAndDamagedDefinitionFiles) {
  const fs::path kept = base_ / "kept";
  fs::create_directories(kept);
  std::string table;
  for (int i = 0; i < 153; ++i) table += "t" + std::to_string(i) + "\r\n";
  struct Case {
    const char* name;
    std::string text;
    std::string row0;
    int64_t replace;
    bool templateKept;
    int64_t xml;
  };
  const Case cases[] = {
      {"empty", "", "", 7, true, 7},
      {"table only", table, "t0", 7, true, 7},
      {"cut inside the table", "a\nb\nc\nd", "a", 7, true, 7},
      {"numbers cut toward zero", table + "1.7\r\n \r\n \r\n-2,9\r\n", "t0", 1, false, -2},
      {"not numbers", table + "abc\r\n" + (base_ / "gone").string() + "\r\n \r\nyes\r\n", "t0", 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDefaultAutomatorTable();
    Module1::TemplateDir = kept;
    AutomatorOptions options{7, 7};
    const fs::path file = base_ / "def.txt";
    Write(file, c.text);
    EXPECT_EQ(FileDefinitionLoad(&file, options), 0);
    ASSERT_EQ(strAutomator.size(), 51u);
    EXPECT_EQ(strAutomator[0][0], c.row0);
    EXPECT_TRUE(strAutomator[13][0].empty() || c.row0 == "t0");
    EXPECT_EQ(options.flgAutomatorReplace, c.replace);
    EXPECT_EQ(options.flgAutomatorXML, c.xml);
    EXPECT_EQ(Module1::TemplateDir.empty(), !c.templateKept);
    if (!c.templateKept) {
      EXPECT_EQ(Module1::TemplateDirItemCount, 0);
    }
  }
}

TEST_F(WorkspaceTest, MissingDefinitionFileChangesNothing) {
  SetDefaultAutomatorTable();
  AutomatorOptions options{1, 0};
  const fs::path missing = base_ / "none.adf";
  EXPECT_EQ(FileDefinitionLoad(&missing, options), -4);
  EXPECT_EQ(FileDefinitionLoad(nullptr, options), -4);
  EXPECT_EQ(strAutomator[0][0], "%DA1");
  EXPECT_EQ(options.flgAutomatorReplace, 1);
  EXPECT_EQ(FileDefinitionSave(nullptr, options), 0);

  // A save that cannot replace the target keeps the old file whole.
  const fs::path blocked = base_ / "blocked";
  fs::create_directories(blocked / "inside");
  EXPECT_EQ(FileDefinitionSave(&blocked, options), generation::kDefinitionUnreadable);
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
}

TEST_F(WorkspaceTest, StartupReadsTheLocatedDefinitionFile) {
  fs::remove_all(tmp());
  SetDefaultAutomatorTable();
  strAutomator[0][0] = "%FROMPROGRAM";
  const fs::path inProgram = LocateFixedFile(kAutomatorFile);
  FileDefinitionSave(&inProgram, {1, 0});
  Module1::ResetGlobals();
  AutomatorOptions options;
  ReadAutomatorAtStartup(options);
  EXPECT_EQ(strAutomator[0][0], "%FROMPROGRAM");
  EXPECT_EQ(options.flgAutomatorReplace, 1);
  // With tmp back the program's copy is no longer looked at.
  fs::create_directories(tmp());
  AutomatorOptions fresh;
  ReadAutomatorAtStartup(fresh);
  EXPECT_EQ(strAutomator[0][0], "%DA1");
  EXPECT_EQ(fresh.flgAutomatorReplace, 0);
}

TEST_F(WorkspaceTest, SupportFileSettings) {
  const fs::path file = tmp() / "PLMSW_Config.txt";
  struct Case {
    const char* name;
    std::string text;
    int64_t flag;
    bool msg, script, dll, reg;
  };
  const Case cases[] = {
      {"reload with paths", "1\r\n/a/qvo.msg\r\n-\r\n/c/user.so\r\n/d/reg.txt\r\n", 1, true, false, true, true},
      {"flag 0 ignores paths", "0\r\n/a\r\n/b\r\n/c\r\n/d\r\n", 0, false, false, false, false},
      {"not a number", "abc\r\n/a\r\n", 0, false, false, false, false},
      {"cut short", "1\r\n/a", 1, true, false, false, false},
      {"empty", "", 0, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(file, c.text);
    SupportFiles files;
    ReadSupportFileSettings(files);
    EXPECT_EQ(files.flgFileReload, c.flag);
    EXPECT_EQ(files.fileUserMsg.has_value(), c.msg);
    EXPECT_EQ(files.fileI2CScript.has_value(), c.script);
    EXPECT_EQ(files.fileUserDLL.has_value(), c.dll);
    EXPECT_EQ(files.fileUserRegister.has_value(), c.reg);
  }

  // Flag 0 at start-up: the closing writes "-" for the files not chosen.
  Write(file, "0\r\n/a\r\n/b\r\n/c\r\n/d\r\n");
  SupportFiles files;
  ReadSupportFileSettings(files);
  files.fileUserDLL = fs::path("/chosen/user.so");
  ASSERT_TRUE(WriteSupportFileSettings(files));
  EXPECT_EQ(Lines(file), (std::vector<std::string>{"0", "-", "-", "/chosen/user.so", "-"}));
  files.flgFileReload = 1;
  ASSERT_TRUE(WriteSupportFileSettings(files));
  SupportFiles back;
  ReadSupportFileSettings(back);
  EXPECT_EQ(back.flgFileReload, 1);
  EXPECT_EQ(back.fileUserDLL, fs::path("/chosen/user.so"));
  EXPECT_FALSE(back.fileUserMsg);

  // A settings file that cannot be replaced: false, old content kept.
  fs::remove(file);
  fs::create_directories(file / "inside");
  EXPECT_FALSE(WriteSupportFileSettings(files));
  EXPECT_TRUE(fs::is_directory(file / "inside"));
}

}  // namespace
}  // namespace plomar::workspace::test
