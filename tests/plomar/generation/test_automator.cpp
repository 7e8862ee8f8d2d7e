// The automator: its definition file, the cloning of a template folder with
// tag replacement, the XML of the copied scripts and the run as a worker.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "plomar/generation/automator.h"
#include "plomar/generation/automator_definition.h"
#include "plomar/generation/automator_xmp.h"
#include "plomar/model/module1.h"
#include "plomar/ui/core/ui_dispatch.h"
#include "tests/plomar/generation/automator_fixture.h"

namespace plomar::test {
namespace {

using namespace plomar::generation;
using Lines = std::vector<std::string>;

// Keeps the order FolderItemsByName gives, so a comparison with a list checks the order of the
// items as well as their presence.
Lines FolderNames(const fs::path& folder) {
  Lines names;
  for (const fs::path& p : FolderItemsByName(folder)) names.push_back(p.filename().string());
  return names;
}

// ---- definition file ----

TEST_F(AutomatorTest, DefaultsAreWrittenAsTheFixedRowsAndBlankFolders) {
  // No folder is set here and the options are default, so the four lines after the table are 0,
  // one space for either folder, and 0. An unset folder still takes up a line, which keeps the
  // lines behind it in place.
  const fs::path file = base_ / "Automator.adf";
  ASSERT_EQ(FileDefinitionSave(&file, {}), 0);
  std::string want;
  for (const auto& row : DefaultAutomatorTable())
    for (int column = 0; column < 3; ++column) want += row[column] + "\r\n";
  want += "0\r\n \r\n \r\n0\r\n";
  EXPECT_EQ(platform::ReadFile(file).value_or(""), want);
  EXPECT_NE(want.find("\r\n%ROW1\r\n0\r\nFrame row code  1\r\n"), std::string::npos);
  // The table is 51 rows of three cells, one cell a line, so 153 lines plus the 4 trailing ones
  // make 157. The search below adds 17 because "Frame row code  2" is 17 characters long: the
  // first empty line must follow directly on that text.
  EXPECT_EQ(platform::SplitLines(want).size(), 157u);
  // 42 lines of fixed rows, then 111 empty ones.
  EXPECT_EQ(want.find("\r\n\r\n"), want.find("Frame row code  2") + 17);
}

// Saves the folders, blanks the globals and loads them back. A target that names the template
// folder in any of these spellings must come back empty, while the rest of the file is still taken
// over.
TEST_F(AutomatorTest, ATargetThatIsTheTemplateFolderLoadsAsNone) {
  // The one item in the template folder, which the load is expected to count into
  // TemplateDirItemCount.
  Write(templates_ / "a.lst", "x");
  struct Case {
    const char* what;
    fs::path target;
    bool kept;
  };
  const Case cases[] = {
      {"the same path", templates_, false},
      {"with a trailing separator", templates_ / "", false},
      {"through ..", target_ / ".." / "templates", false},
      {"another folder", target_, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Module1::TemplateDir = templates_;
    Module1::TargetDir = c.target;
    const fs::path file = base_ / "def.adf";
    ASSERT_EQ(FileDefinitionSave(&file, {1, 1}), 0);
    // Blanked so that the checks below see what the load stored and not what the test set before
    // the save.
    Module1::TemplateDir.clear();
    Module1::TargetDir.clear();
    AutomatorOptions read;
    EXPECT_EQ(FileDefinitionLoad(&file, read), 0);
    EXPECT_EQ(Module1::TemplateDir, templates_) << "everything else loads";
    EXPECT_EQ(Module1::TemplateDirItemCount, 1);
    EXPECT_EQ(read.flgAutomatorXML, 1);
    EXPECT_EQ(Module1::TargetDir.empty(), !c.kept);
  }
}

TEST_F(AutomatorTest, AFailedLoadOrSaveIsAnErrorAndChangesNothing) {
  Module1::TargetDir = target_;
  AutomatorOptions options{1, 1};
  // A folder in place of the file: there, but not readable as lines.
  const fs::path folder = base_ / "folder.adf";
  // The subfolder keeps the folder from being empty, so a save that tried to clear the way by
  // removing the path would show up in the last check.
  fs::create_directories(folder / "inside");
  EXPECT_EQ(FileDefinitionLoad(&folder, options), kDefinitionUnreadable);
  EXPECT_EQ(Module1::strAutomator[0][0], "%DA1");
  EXPECT_EQ(Module1::TargetDir, target_);
  EXPECT_EQ(options.flgAutomatorReplace, 1);
  // A save that cannot replace it says so and leaves it whole.
  EXPECT_EQ(FileDefinitionSave(&folder, options), kDefinitionUnreadable);
  EXPECT_TRUE(fs::is_directory(folder / "inside"));
}

// The definition file stores one cell per line, so a line break inside a cell would push the cells
// after it out of their places when the file is loaded.
TEST_F(AutomatorTest, ALineBreakDoesNotFitACell) {
  EXPECT_TRUE(AutomatorCellTextFits("%TAG 2"));
  EXPECT_TRUE(AutomatorCellTextFits(""));
  EXPECT_FALSE(AutomatorCellTextFits("a\r\nb"));
  EXPECT_FALSE(AutomatorCellTextFits("a\n"));
  EXPECT_FALSE(AutomatorCellTextFits("\r"));
}

// ---- tags and names ----

TEST_F(AutomatorTest, TagsReplaceTheirFirstOccurrenceRowAfterRow) {
  // Each row replaces one occurrence in the result of the rows before it. "%X then" becomes "%Y
  // then" by row 3 and "why then" by row 4. "%Y %Y %Y" loses its first tag to row 4 and its second
  // to row 6, and the third stays. Reordering the rows therefore changes the output.
  AutomatorTable table(kAutomatorRows);
  table[0] = {"%DA1", "1", "", ""};
  // Never gets its turn on "%DA10": row 0 has already turned the leading "%DA1" into "1", which
  // leaves "10".
  table[1] = {"%DA10", "ten", "", ""};
  // A tag cell without a percent sign is no tag, so "DA2 stays" comes through unchanged.
  table[2] = {"DA2", "no percent", "", ""};
  table[3] = {"%X", "%Y", "", ""};
  table[4] = {"%Y", "why", "", ""};
  table[5] = {"%EMPTY", "", "", ""};
  table[6] = {"%Y", "again", "", ""};
  struct Case {
    const char* line;
    const char* want;
  };
  const Case cases[] = {
      {"dev %DA1 and %DA1", "dev 1 and %DA1"},
      {"lower %da1", "lower 1"},
      {"%DA10 is found by the earlier %DA1", "10 is found by the earlier %DA1"},
      {"DA2 stays", "DA2 stays"},
      {"%X then", "why then"},
      {"%Y %Y %Y", "why again %Y"},
      {"[%EMPTY]", "[]"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceAutomatorTags(c.line, table), c.want) << c.line;
}

TEST_F(AutomatorTest, TemplateNamesAndXmlPaths) {
  // The dotted extension counts anywhere in the name and in either case, so "notes.lst.bak" and
  // "b.xmlx" qualify, while "xml.txt" lacks the dot before "xml" and "c.ls" is cut short.
  for (const char* name : {"a.lst", "A.LST", "notes.lst.bak", "b.xmlx", "s.Slb", "x.XML"})
    EXPECT_TRUE(IsAutomatorTemplate(name)) << name;
  for (const char* name : {"c.ls", "d.txt", "lst", "xml.txt"}) EXPECT_FALSE(IsAutomatorTemplate(name)) << name;
  EXPECT_TRUE(EntersXmlChain("Init.LST"));
  EXPECT_FALSE(EntersXmlChain("p.XML"));
  // The extension is swapped within the file name, also in the middle of it, and the "lst" or
  // "LST" of the folder is left alone. Otherwise the XML would be aimed at another folder than its
  // script.
  EXPECT_EQ(AutomatorXmlPath("/w/lstout/Init.lst"), fs::path("/w/lstout/Init.xml"));
  EXPECT_EQ(AutomatorXmlPath("/w/LST/a.LST.bak"), fs::path("/w/LST/a.xml.bak"));
}

// ---- runs ----

TEST_F(AutomatorTest, ARunCopiesTheTemplatesWithTheirTagsReplaced) {
  // Mixes the line ends CRLF and LF and leaves the last line open. The copy ends every line with
  // CRLF, and the lone CR of notes.lst.bak further down is treated as a line end too.
  Write(templates_ / "b.lst", "dev %DA1 %DA1\r\nreg %ra1\nlast %STR2");
  Write(templates_ / "a.xmlx", "");
  Write(templates_ / "notes.lst.bak", "%DP1\r");
  Write(templates_ / "c.ls", "%DA1");
  Write(templates_ / "d.txt", "%DA1");
  // A subfolder counts as an item of the walk but is not entered, so e.lst is not copied.
  fs::create_directories(templates_ / "sub");
  Write(templates_ / "sub" / "e.lst", "%DA1");
  // Set before Settings is called, because a run works on the table as it was captured there. Row
  // 6 holds %RA1.
  Module1::strAutomator[6][1] = "0x46";
  RunAutomator(Settings(false), host_);

  EXPECT_EQ(FolderNames(target_), (Lines{"a.xmlx", "b.lst", "notes.lst.bak"}));
  EXPECT_EQ(platform::ReadFile(target_ / "b.lst").value_or(""), "dev 1 %DA1\r\nreg 0x46\r\nlast B0\r\n");
  EXPECT_EQ(platform::ReadFile(target_ / "a.xmlx").value_or("?"), "");
  EXPECT_EQ(platform::ReadFile(target_ / "notes.lst.bak").value_or(""), "1\r\n");
  // Name order: a.xmlx, b.lst, c.ls, d.txt, notes.lst.bak, sub.
  EXPECT_EQ(host_->statuses, (Lines{"1 : a.xmlx", "2 : b.lst", "5 : notes.lst.bak", "6 files processed: 3 copied"}));
  EXPECT_EQ(host_->steps, Lines{"end"});
  EXPECT_FALSE(fs::exists(target_ / "Automator.xmp"));
}

TEST_F(AutomatorTest, EachCopiedScriptGetsItsXmlBesideIt) {
  // The folder name contains "lst" on purpose, to show that it has no influence on the names of
  // the XML files.
  target_ = base_ / "lstout";
  fs::create_directories(target_);
  Write(templates_ / "Init.lst", TemplateScript("%DA1", "%RA1", "%RD1"));
  Write(templates_ / "Second.LST", TemplateScript("%DA2", "0x0050", "%RD2"));
  Write(templates_ / "broken.lst", "not a script\r\n");
  Write(templates_ / "p.XML", "<x/>\r\n");
  Write(templates_ / "q.SLB", "lib\r\n");
  // Rows 6, 8 and 9 are the values of %RA1, %RD1 and %RD2. Init.lst uses the first two, and
  // Second.LST combines its literal 0x0050 with the third.
  Module1::strAutomator[6][1] = "0x0046";
  Module1::strAutomator[8][1] = "0x12";
  Module1::strAutomator[9][1] = "0x34";
  RunAutomator(Settings(true), host_);

  // The copy's name decides, not the folder's "lst"; a refused copy gets no XML.
  EXPECT_EQ(host_->steps,
            (Lines{"load Init.lst", "xml Init.xml", "load Second.LST", "xml Second.xml", "load broken.lst", "end"}));
  // Two results for three scripts: broken.lst is refused at loading and never gets as far as the
  // XML step.
  EXPECT_EQ(host_->results, (std::vector<int>{0, 0})) << host_->failures[0];
  // Capitals sort before small letters, so "Second.LST" comes ahead of "broken.lst". The status
  // numbers and the buttons follow the same order.
  EXPECT_EQ(FolderNames(target_), (Lines{"Automator.xmp", "Init.lst", "Init.xml", "Second.LST", "Second.xml",
                                         "broken.lst", "p.XML", "q.SLB"}));
  EXPECT_EQ(host_->statuses,
            (Lines{"1 : Init.lst", "2 : Second.LST", "3 : broken.lst", "3 : broken.lst not loaded, no XML", "4 : p.XML",
                   "5 : q.SLB", std::string(kGeneratingXmp), "5 files processed: 5 copied, 2 XML written, 1 failed"}));
  EXPECT_EQ(host_->shownFailures,
            Lines{"5 files processed: 5 copied, 2 XML written, 1 failed:\nbroken.lst: not loaded as a script, no XML"});
  const std::string init = platform::ReadFile(target_ / "Init.xml").value_or("");
  EXPECT_NE(init.find("DeviceAddress=\"1\" RegisterAddress=\"0x0046\" Data=\"0x12\""), std::string::npos) << init;
  const std::string second = platform::ReadFile(target_ / "Second.xml").value_or("");
  EXPECT_NE(second.find("DeviceAddress=\"2\" RegisterAddress=\"0x0050\" Data=\"0x34\""), std::string::npos);
  EXPECT_EQ(platform::ReadFile(target_ / "p.XML").value_or(""), "<x/>\r\n");
  // The XML files and the copy of p.XML are the buttons, in name order.
  const Lines xmp = platform::SplitLines(platform::ReadFile(target_ / "Automator.xmp").value_or(""));
  // The buttons start at the second line, numbered from 0 and labelled with the file name in
  // capitals without its extension. The script without XML leaves no gap: P takes number 2, right
  // after SECOND.
  ASSERT_EQ(xmp.size(), 21u);
  EXPECT_EQ(xmp[1], "0,0,\"INIT\",\"" + (target_ / "Init.xml").string() + "\",255,255,255");
  EXPECT_EQ(xmp[2].substr(0, 13), "0,1,\"SECOND\",");
  EXPECT_EQ(xmp[3].substr(0, 8), "0,2,\"P\",");
}

// A template whose XML cannot be generated (its traffic page feeds stream
// A10, which the analyzer's one-digit stream ids would read as B0): no XML
// is left, and the run ends on a summary that names it and its reason.
TEST_F(AutomatorTest, AFailedXmlIsNamedInTheSummary) {
  fs::copy_file(fs::path(QVO_TEST_DATA) / "plomar_script/files/rich.lst", templates_ / "rich.lst");
  Write(templates_ / "small.lst", TemplateScript("%DA1", "%RA1", "%RD1"));
  RunAutomator(Settings(true), host_);
  // The failure of rich.lst does not end the run: small.lst is still copied and gets its XML.
  EXPECT_EQ(host_->results, (std::vector<int>{5, 0}));
  EXPECT_FALSE(fs::exists(target_ / "rich.xml"));
  EXPECT_TRUE(fs::exists(target_ / "small.xml"));
  const std::string summary = "2 files processed: 2 copied, 1 XML written, 1 failed";
  // Stops the test here if no status came, since back() on an empty vector is undefined.
  ASSERT_FALSE(host_->statuses.empty());
  EXPECT_EQ(host_->statuses.back(), summary);
  EXPECT_EQ(host_->shownFailures,
            Lines{summary + ":\nrich.lst: no XML, The stream \"A10 - Stream 10\" has an index of 10 or more, which the "
                            "analyzer cannot address"});
}

TEST_F(AutomatorTest, ARunIntoTheTemplateFolderIsRefused) {
  Write(templates_ / "a.lst", "%DA1\r\n");
  AutomatorSettings s = Settings(true);
  // Another spelling of the template folder, which a plain comparison of the path texts would
  // miss. A run let through would overwrite the templates with copies that have lost their tags.
  s.targetDir = templates_ / "." / "";
  RunAutomator(s, host_);
  EXPECT_EQ(host_->statuses, Lines{std::string(kSameFoldersMessage)});
  // Not even the "end" step is taken when a run is refused.
  EXPECT_TRUE(host_->steps.empty());
  EXPECT_EQ(platform::ReadFile(templates_ / "a.lst").value_or(""), "%DA1\r\n");

  // Without either folder a run does nothing at all.
  s = Settings(true);
  s.targetDir.clear();
  RunAutomator(s, host_);
  // The host is the one from the refused run, so a count still at 1 means that this run showed no
  // status.
  EXPECT_EQ(host_->statuses.size(), 1u);
  EXPECT_TRUE(fs::is_empty(target_));
}

TEST_F(AutomatorTest, ARunSeesTheSettingsOfItsStart) {
  Write(templates_ / "a.lst", "%DA1\r\n");
  const AutomatorSettings s = Settings(false);
  // Both globals change after Settings has captured them. Had the run read them again, the copy
  // would contain "changed" or land in the base folder.
  Module1::strAutomator[0][1] = "changed";
  Module1::TargetDir = base_.path();
  RunAutomator(s, host_);
  EXPECT_EQ(platform::ReadFile(target_ / "a.lst").value_or(""), "1\r\n");
  EXPECT_FALSE(fs::exists(base_ / "a.lst"));
}

// The XML option changed by the user during a run: each copy takes the box
// as it stands after the copy, the preset-button file as it stands after the
// walk.
TEST_F(AutomatorTest, TheXmlOptionCountsFromTheNextCopyOn) {
  // The box changes once the host has shown this status or taken this step.
  struct Toggling : StoreHost {
    std::string at;
    void Toggle(const std::string& seen) {
      // Fires on an exact match, after the base class has recorded the status or step.
      if (seen == at) generateXml = !generateXml;
    }
    void ShowStatus(const std::string& text) override {
      // The status of a copy comes before the option is read for that copy, so clearing the box at
      // "3 : S12.lst" already costs S12 its XML, and ticking it there gives S12 one.
      StoreHost::ShowStatus(text);
      Toggle(text);
    }
    std::string WriteXml(const fs::path& xml) override {
      std::string why = StoreHost::WriteXml(xml);
      // The base call has just added its step, so back() is this file's "xml" line. Clearing the
      // box at "xml S13.xml" keeps all four XML files and drops just the preset-button file.
      Toggle(steps.back());
      return why;
    }
  };
  struct Case {
    const char* what;
    bool ticked;
    std::string at;
    Lines xml;  // the XML files the run leaves
    bool xmp;
    std::string summary;
  };
  const Case cases[] = {
      {"cleared at the third copy", true, "3 : S12.lst", {"S10.xml", "S11.xml"}, false,
       "4 files processed: 4 copied, 2 XML written"},
      {"ticked at the third copy", false, "3 : S12.lst", {"S12.xml", "S13.xml"}, true,
       "4 files processed: 4 copied, 2 XML written"},
      {"cleared after the last XML", true, "xml S13.xml", {"S10.xml", "S11.xml", "S12.xml", "S13.xml"}, false,
       "4 files processed: 4 copied, 4 XML written"},
      {"never ticked", false, "", {}, false, "4 files processed: 4 copied"},
  };
  for (int i = 0; i < 4; ++i) Write(templates_ / ("S" + std::to_string(10 + i) + ".lst"), TemplateScript("%DA1", "%RA1", "%RD1"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(target_);
    fs::create_directories(target_);
    // An earlier run's file, which a run without the option leaves alone.
    Write(target_ / "Automator.xmp", "earlier\r\n");
    auto host = std::make_shared<Toggling>();
    host_ = host;
    host->at = c.at;
    RunAutomator(Settings(c.ticked), host);
    Lines xml;
    for (const std::string& name : FolderNames(target_))
      if (name.ends_with(".xml")) xml.push_back(name);
    EXPECT_EQ(xml, c.xml);
    const std::string xmp = platform::ReadFile(target_ / "Automator.xmp").value_or("");
    if (c.xmp) {
      EXPECT_NE(xmp.find("\"S12\""), std::string::npos) << xmp;
    } else {
      EXPECT_EQ(xmp, "earlier\r\n");
    }
    ASSERT_FALSE(host->statuses.empty());
    EXPECT_EQ(host->statuses.back(), c.summary);
    // Five is the four copied scripts plus Automator.xmp, which is there in every case because the
    // test wrote it beforehand. Two XML files make it 7.
    EXPECT_EQ(FolderNames(target_).size(), 5u + c.xml.size()) << "every template copied";
  }
}

// ---- the worker ----

class AutomatorWorker : public AutomatorTest {
 protected:
  void SetUp() override {
    AutomatorTest::SetUp();
    ui::SetUiDispatcher(&ui_);
  }
  void TearDown() override {
    // Unhooked before the fixture goes away, as the dispatcher is a member of it.
    ui::SetUiDispatcher(nullptr);
    AutomatorTest::TearDown();
  }
  // Plays the UI thread until the worker is finished. Joining straight away would hang, because
  // the worker waits for its posted steps to be carried out.
  void RunUntilDone(Automator& a) {
    for (;;) {
      // Read before the queue is drained. If the worker has ended by now, whatever it posted is
      // already queued and runs below; asked afterwards, a step posted in between could be left
      // behind.
      const bool ended = !a.Running();
      ui_.RunPending();
      if (ended && ui_.Empty()) break;
      std::this_thread::yield();
    }
    a.Join();
  }
  ui::QueueDispatcher ui_;
};

TEST_F(AutomatorWorker, StepsRunOnTheUiThreadOneRunAtATime) {
  Write(templates_ / "Init.lst", TemplateScript("%DA1", "%RA1", "%RD1"));
  Write(templates_ / "b.xml", "x\r\n");
  Automator automator(*host_);
  ASSERT_TRUE(automator.Begin(Settings(true)));
  // Refused for certain and not by luck of timing: nothing has drained the queue yet, so the first
  // run is still waiting for its first status.
  EXPECT_FALSE(automator.Begin(Settings(true)));
  RunUntilDone(automator);
  EXPECT_EQ(host_->steps, (Lines{"load Init.lst", "xml Init.xml", "end"}));
  EXPECT_EQ(host_->statuses.back(), "2 files processed: 2 copied, 1 XML written");
  EXPECT_TRUE(fs::exists(target_ / "Automator.xmp"));
  // Once done it starts again.
  ASSERT_TRUE(automator.Begin(Settings(false)));
  RunUntilDone(automator);
  EXPECT_EQ(host_->steps.back(), "end");
}

TEST_F(AutomatorWorker, StoppedWhileItWaitsNothingReachesTheHostAfterwards) {
  for (int i = 0; i < 5; ++i) Write(templates_ / ("s" + std::to_string(i) + ".lst"), "%DA1\r\n");
  Automator automator(*host_);
  ASSERT_TRUE(automator.Begin(Settings(false)));
  // The UI side does not drain: the worker waits for its first status.
  while (ui_.Empty()) std::this_thread::yield();
  // Has to release the worker from that wait, since this thread does not drain the queue while it
  // joins.
  automator.StopAndJoin();
  EXPECT_FALSE(automator.Running());
  // The queued call still runs after the stop, and it must find out that the run is over instead
  // of passing its status to the host.
  ui_.RunPending();  // the status posted before the stop
  EXPECT_TRUE(host_->statuses.empty());
  EXPECT_TRUE(host_->steps.empty());
  EXPECT_LE(FolderNames(target_).size(), 1u) << "it stopped after the file it was on";
}

}  // namespace
}  // namespace plomar::test
