// The main window's properties, its default set-up and the headless steps of
// its opening.
#include <locale>
#include <memory>

#include "plomar/script/script_store.h"
#include "plomar/workspace/main_properties.h"
#include "tests/plomar/workspace/workspace_fixture.h"

namespace plomar::workspace::test {
namespace {

namespace fs = std::filesystem;

// Checks the values of a new MainProperties, what InitVariables puts over them, and
// OpenWorkspaceState, which fills the properties and the shared state from defaults and from
// files. Many results land in Module1 and Messages, which outlive a test, so the fixture empties
// the message store before and after. Workspace files have to be in place before the opening is
// called, since it reads them during that call.
class OpeningTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    Messages::ResetStore();
  }
  void TearDown() override {
    Messages::ResetStore();
    WorkspaceTest::TearDown();
  }
  // Day, month, year. A fixed date handed in lets the creation and modification dates be compared
  // exactly.
  const scriptfile::Date today{17, 12, 2026};
};

TEST(MainProperties, NewWindowHoldsTheInitialValues) {
  MainProperties p;
  EXPECT_EQ(p.MainWindowTitle, "Qvo ZiravOvor Plomar");
  EXPECT_FALSE(p.FileToSave);
  EXPECT_FALSE(p.dCreationDate);
  EXPECT_EQ(p.iClockGear, 0);
  EXPECT_EQ(p.iAuxFreq, 0u);
  EXPECT_EQ(p.iBootFrequency, 12288000);
  EXPECT_EQ(p.iRestartDelay, 200);
  EXPECT_EQ(p.flgSpotError, 1);
  // One text for each message number from 0 to 256.
  EXPECT_EQ(p.strUserMsg.size(), 257u);
  EXPECT_EQ(p.strQvoMsg.size(), 257u);
  EXPECT_EQ(p.iNbrMsg.size(), 3u);

  // Sets values that differ from the expected ones, so the checks below pass only if InitVariables
  // really writes these fields.
  p.iSWLevel = 5;
  p.iAuxFreq = 1;
  p.iPCMClockDiv = 0;
  p.iClockGear = 4;
  InitVariables(p);
  EXPECT_EQ(p.iSWLevel, 1800);
  EXPECT_EQ(p.iExtClockLevel, 3300);
  EXPECT_EQ(p.iClockGear, 1);
  EXPECT_EQ(p.iAuxFreq, 3072000u);
  EXPECT_EQ(p.iPCMClockDiv, 3);
  EXPECT_EQ(p.iPCMSampleRate, 2);
}

TEST(MainProperties, SlotColors) {
  Module1::ResetGlobals();
  SetSlotColors();
  EXPECT_EQ(Module1::ColorSet[0], 0xA6EDA7u);
  EXPECT_EQ(Module1::ColorSet[23], 0x8DB8B0u);
  // Entries from 24 up are checked apart from the first 24. Colors may repeat among them, as 72
  // does with 24, but the loop below requires that none equals one of the first 24.
  EXPECT_EQ(Module1::ColorSet[24], 0xFB37DFu);
  EXPECT_EQ(Module1::ColorSet[25], 0x7F1FBFu);
  EXPECT_EQ(Module1::ColorSet[26], 0xC3C79Fu);
  EXPECT_EQ(Module1::ColorSet[27], 0x47AF7Fu);
  EXPECT_EQ(Module1::ColorSet[72], Module1::ColorSet[24]);
  EXPECT_EQ(Module1::ColorSet[255], 0xD74F7Fu);
  for (int i = 24; i < 256; ++i)
    for (int fixed = 0; fixed < 24; ++fixed) ASSERT_NE(Module1::ColorSet[i], Module1::ColorSet[fixed]) << i;
  // Successive calls hand out different colors, beginning with entry 0. The position is shared
  // state, hence the reset at the end.
  EXPECT_EQ(Module1::GetSlotColor(), 0xA6EDA7u);
  EXPECT_EQ(Module1::GetSlotColor(), 0xFFFF87u);
  Module1::ResetGlobals();
}

struct CommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};
struct DotDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return '.'; }
};
struct OtherDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return '\''; }
};

TEST(MainProperties, NumberSeparatorsFollowTheLocale) {
  struct Case {
    std::locale locale;
    std::string decimal, thousands;
  };
  // Each locale takes over the facet created here and deletes it with its last copy, so no delete
  // is needed.
  const Case cases[] = {
      {std::locale(std::locale::classic(), new CommaDecimal), ",", "."},
      {std::locale(std::locale::classic(), new DotDecimal), ".", ","},
      {std::locale(std::locale::classic(), new OtherDecimal), "'", ""},
  };
  for (const Case& c : cases) {
    Module1::ResetGlobals();
    // The thousands separator is derived from the decimal one: a comma gives a dot and a dot gives
    // a comma, while any other sign, such as the apostrophe here, gives none.
    SetNumberSeparators(Module1::GetDecimalSeparator(c.locale));
    EXPECT_EQ(Module1::strDecimalSeparator, c.decimal);
    EXPECT_EQ(Module1::strThousandSeparator, c.thousands);
  }
  Module1::ResetGlobals();
}

TEST_F(OpeningTest, OpeningInAFreshBaseFolder) {
  MainProperties p;
  OpenWorkspaceState(p, today);
  // The opening creates sets 0 to 3, empty and as separate objects; set 4 stays null.
  for (int set = 0; set < 4; ++set) {
    ASSERT_TRUE(Module1::Streams[set]);
    EXPECT_EQ(Module1::Streams[set]->iNumberOfStream, 0);
  }
  EXPECT_NE(Module1::Streams[0].get(), Module1::Streams[1].get());
  EXPECT_FALSE(Module1::Streams[4]);
  EXPECT_TRUE(Messages::PrototypesCreated());
  ASSERT_EQ(Messages::ChannelContent.size(), 2u);
  EXPECT_EQ(Messages::ChannelContent[0].Name, "Set PDM Input Port");
  EXPECT_EQ(Messages::ChannelContent[1].Name, "Set PDM Output Port");
  EXPECT_EQ(Messages::ChannelContent[0].ParameterValue[0], "None");
  EXPECT_EQ(Messages::iStreamCount, 2);
  EXPECT_EQ(Module1::strAutomator[0][0], "%DA1");
  EXPECT_EQ(p.fileQvoMsg, base_ / "project" / "qvo.msg");
  EXPECT_EQ(p.dCreationDate, today);
  EXPECT_EQ(p.dModificationDate, today);
  EXPECT_EQ(p.flgArbitrate, 2);
  EXPECT_EQ(p.iClockGear, 1);
  EXPECT_EQ(p.iAuxFreq, 3072000u);
  EXPECT_EQ(Module1::ColorSet[0], 0xA6EDA7u);
  EXPECT_EQ(p.flgFileReload, 0);
  EXPECT_FALSE(p.fileUserMsg);
}

TEST_F(OpeningTest, OpeningReadsTheWorkspaceFiles) {
  // Without this folder the path of qvo.msg falls back to the program's folder, as the last check
  // shows.
  fs::remove_all(base_ / "project");
  // One setting per line: the reload flag first, the user message file second and the register
  // file fifth. A "-" means no file and must come back as an empty optional, not as a path named
  // "-".
  Write(tmp() / "PLMSW_Config.txt", "1\r\n/m/user.msg\r\n-\r\n-\r\n/r/reg.txt\r\n");
  SetDefaultAutomatorTable();
  Module1::strAutomator[0][0] = "%MINE";
  const fs::path automator = tmp() / "PLMSW_Automator.txt";
  FileDefinitionSave(&automator, {1, 1});
  // Wipes the table in memory after saving it, so "%MINE" can come back only from the file.
  Module1::ResetGlobals();

  MainProperties p;
  OpenWorkspaceState(p, today);
  EXPECT_EQ(Module1::strAutomator[0][0], "%MINE");
  EXPECT_EQ(p.flgAutomatorReplace, 1);
  EXPECT_EQ(p.flgAutomatorXML, 1);
  EXPECT_EQ(p.flgFileReload, 1);
  EXPECT_EQ(p.fileUserMsg, fs::path("/m/user.msg"));
  EXPECT_FALSE(p.fileI2CScript);
  EXPECT_EQ(p.fileUserRegister, fs::path("/r/reg.txt"));
  EXPECT_EQ(p.fileQvoMsg, program() / "qvo.msg");
}

}  // namespace
}  // namespace plomar::workspace::test
