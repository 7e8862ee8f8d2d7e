// Every traffic XML an automator run writes compiles with the analyzer's own
// compiler without an error line, and plays what the template said.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "nelvo/backend/core/control_word.h"
#include "platform/files.h"
#include "plomar/generation/automator.h"
#include "plomar/model/module1.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/script_store.h"
#include "plomar/script/scriptfile_store.h"
#include "tests/nelvo/backend/compiler/test_compiler_support.h"
#include "tests/plomar/generation/automator_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace plomar;

// Frames, a loop, a reset and a PING around a tagged WRITE; the loop count
// is a tag too.
std::string LoopScript() {
  return test::ScriptTextOf([] {
    Messages::F_FrameBegin();
    Messages::F_Write();
    Messages::F_LoopBegin();
    Messages::F_FrameBegin();
    Messages::F_Read();
    Messages::F_LoopEnd();
    Messages::F_BusReset();
    Messages::F_FrameBegin();
    Messages::F_Ping();
    // The events are addressed by position, so these lines depend on the order of the calls above:
    // 1 is the WRITE, 2 the loop start, 4 the READ. A call inserted before them would put the tags
    // on other events.
    Messages::EventList[1].ParameterValue[0] = "%DA2";
    Messages::EventList[1].ParameterValue[1] = "%RA2";
    Messages::EventList[2].ParameterValue[0] = "%COL1";
    Messages::EventList[4].ParameterValue[1] = "0x0020";
  });
}

// The script store and Module1 are static state that outlives a test, so the fixture resets both
// before and after each one.
class AutomatorCompile : public nelvo::test::CompilerFixture {
 protected:
  void SetUp() override {
    CompilerFixture::SetUp();
    Messages::ResetStore();
    Module1::ResetGlobals();
    Messages::CreatePrototypes();
    // Comes after the resets, so that a test starts from the default tag table and sets only the
    // rows it needs.
    generation::SetDefaultAutomatorTable();
  }
  void TearDown() override {
    Messages::ResetStore();
    Module1::ResetGlobals();
  }
};

TEST_F(AutomatorCompile, EveryGeneratedXmlCompiles) {
  const fs::path templates = base_ / "templates";
  const fs::path target = base_ / "out";
  fs::create_directories(templates);
  fs::create_directories(target);
  ASSERT_TRUE(platform::AtomicWrite(templates / "Write.lst", test::TemplateScript("%DA1", "%RA1", "%RD1")));
  ASSERT_TRUE(platform::AtomicWrite(templates / "Loop.lst", LoopScript()));
  // Rows 6 and 8 give the register and data that the search at the end looks for, row 10 the loop
  // count of 3. Device 1 is not set here, so it has to come from the default table.
  Module1::strAutomator[6][1] = "0x0046";
  Module1::strAutomator[8][1] = "0x5A";
  Module1::strAutomator[10][1] = "3";
  Module1::TemplateDir = templates;
  Module1::TargetDir = target;
  Module1::TemplateDirItemCount = 2;
  auto host = std::make_shared<test::StoreHost>();
  host->generateXml = true;
  // The settings are taken from the Module1 fields at this point, so the table rows, folders and
  // item count must be set before it.
  generation::RunAutomator(generation::TakeAutomatorSettings(), host);
  ASSERT_EQ(host->results, (std::vector<int>{0, 0})) << host->failures[0] << host->failures[1];

  const auto loop = CompilePath(target / "Loop.xml");
  EXPECT_EQ(loop.errors, 0) << loop.errorLog;
  // The loop body is one record however often it repeats: the script's three frames count as 3,
  // not as 1 + 3 + 1 = 5 played ones.
  EXPECT_EQ(loop.Count(nelvo::kScriptFrame), 3u);
  EXPECT_EQ(loop.Count(nelvo::kScriptBusReset), 1u);
  EXPECT_EQ(loops_.count, 1);
  EXPECT_EQ(loops_.entries[0].Loops, 3u) << "the loop count came from a tag";
  // The tags of the first template reached the control word it plays.
  const auto c = CompilePath(target / "Write.xml");
  EXPECT_EQ(c.errors, 0) << c.errorLog;
  bool found = false;
  for (const auto& r : c.records) {
    if (r.kind != nelvo::kScriptFrame) continue;
    nelvo::DecodedControlWord w;
    uint8_t raw[6];
    std::memcpy(raw, r.index.data() + 36, 6);
    nelvo::ControlWord::Parse(w, raw);
    // One matching frame is enough, and later frames cannot clear the flag. The tag texts "0x0046"
    // and "0x5A" must have arrived as the numbers 0x46 and 0x5A in the same control word.
    found =
        found || (w.opCode == nelvo::kOpWrite && w.deviceAddress == 1 && w.registerAddress == 0x46 && w.data == 0x5A);
  }
  EXPECT_TRUE(found);
}

}  // namespace
