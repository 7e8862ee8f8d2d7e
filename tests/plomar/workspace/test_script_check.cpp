// The main window's check: its traffic settings reach the checks, its two
// lists receive the results, and the criteria window is refreshed once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plomar/model/module1.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/script_store.h"
#include "plomar/workspace/script_check.h"
#include "tests/plomar/script/recording_view.h"

namespace plomar::test {
namespace {

class MainWindowCheck : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    Messages::SetView(nullptr);
  }
  void Add(void (*build)()) {
    build();
    rows.AddFolderRow(std::to_string(Messages::EventList.size() - 1));
  }
  RecordingRows rows;
  workspace::MainProperties props;
};

TEST_F(MainWindowCheck, SettingsReachTheChecksAndTheListsAreKept) {
  Add(Messages::F_FrameBegin);
  Messages::EventList[0].ParameterValue[7] = "Invalid";
  Add(Messages::F_ActivateClockStop);
  props.iEventErrorID = {42};
  props.strEventError = {"stale"};

  workspace::SpotErrors(props, rows, "");
  EXPECT_EQ(props.iEventErrorID, (std::vector<int64_t>{0, 1}));
  EXPECT_EQ(props.strEventError[0], "Error: The parity bit has an erroneous value. \r\n");
  EXPECT_EQ(rows.rows[0].cells[1], "E");
  EXPECT_EQ(rows.rows[1].cells[1], "W");

  props.iPDMSetup = 2;
  props.flgEnableAutoRestart = 1;
  workspace::SpotErrors(props, rows, "");
  EXPECT_EQ(props.iEventErrorID, (std::vector<int64_t>{0}));
  EXPECT_EQ(props.strEventError[0],
            "Warning: Parity error insertion does not work when the PDM/PCM interface is enabled. \r\n");
  EXPECT_EQ(rows.rows[0].cells[1], "W");
  EXPECT_EQ(rows.rows[1].cells[1], "");

  props.iBootRows = 3;
  props.iBootCols = 5;
  EXPECT_EQ(workspace::CheckerSettingsOf(props, "").iBootRows, 3);
  EXPECT_EQ(workspace::CheckerSettingsOf(props, "").iBootCols, 5);
}

// A register address named by the script variables is the number they give
// it; a name they leave undefined, or one inside a block (where generation
// puts in the block's entries instead), is still no number.
TEST_F(MainWindowCheck, ScriptVariablesNameRegisters) {
  auto write = [this](const char* ra) {
    Add(Messages::F_Write);
    Messages::EventList.back().ParameterValue[1] = ra;
  };
  write("GAIN");
  write("mute");
  write("VOLUME");
  Add(Messages::F_BlockBegin);
  write("GAIN");
  Add(Messages::F_BlockEnd);
  // The text given is the one substituted; the variables last loaded are
  // neither read nor replaced.
  props.strScriptVar = "VOLUME=0x0012";
  workspace::SpotErrors(props, rows, "GAIN=0x0010, MUTE = 0x0011");
  EXPECT_EQ(props.strScriptVar, "VOLUME=0x0012");
  std::vector<std::string> marks;
  for (const auto& r : rows.rows) marks.push_back(r.cells[1]);
  EXPECT_EQ(marks, (std::vector<std::string>{"", "", "E", "", "E", ""}));
  EXPECT_EQ(props.iEventErrorID, (std::vector<int64_t>{2, 4}));
  EXPECT_EQ(props.strEventError,
            (std::vector<std::string>{"Error: Register Address (RA) holds \"VOLUME\", which is not a number. \r\n",
                                      "Error: Register Address (RA) holds \"GAIN\", which is not a number. \r\n"}));

  // A value that is no number is named as generation would read it.
  workspace::SpotErrors(props, rows, "GAIN=0x1G");
  EXPECT_EQ(props.iEventErrorID, (std::vector<int64_t>{0, 1, 2, 4}));
  EXPECT_EQ(props.strEventError[0], "Error: Register Address (RA) holds \"0x1G\", which is not a number. \r\n");
}

TEST_F(MainWindowCheck, CriteriaWindowRefreshRunsTheCheckOnceMore) {
  Add(Messages::F_Write);
  Module1::flgShowCriterionOpen = 1;
  int runs = 0;
  // The window's refresh runs the check with the re-entry flag set.
  std::function<void()> refresh = [&] {
    ++runs;
    Module1::flgNoReentry = 1;
    workspace::SpotErrors(props, rows, "", refresh);
    Module1::flgNoReentry = 0;
  };
  workspace::SpotErrors(props, rows, "", refresh);
  EXPECT_EQ(runs, 1);
  Module1::flgShowCriterionOpen = 0;
  workspace::SpotErrors(props, rows, "", refresh);
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace plomar::test
