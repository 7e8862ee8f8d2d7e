// The event list's rows after the library or a clock setting changed: the
// summaries follow the script, expanded rows are rebuilt and stay expanded.
#include <gtest/gtest.h>

#include <memory>

#include "plomar/model/module1.h"
#include "plomar/script/script_store.h"
#include "plomar/workspace/event_list_refresh.h"
#include "tests/plomar/script/recording_view.h"

namespace plomar::workspace::test {
namespace {

// Rows whose expanding adds one child row per shown parameter of the
// operation, as the event list's expand handling does.
class ExpandingRows : public plomar::test::RecordingRows {
 public:
  void SetExpanded(int64_t row, bool expanded) override {
    const bool was = IsExpanded(row);
    RecordingRows::SetExpanded(row, expanded);
    if (!expanded || was) return;
    ++expansions;
    const MsgEvent& e = Messages::EventList.at(std::stoul(CellText(row, 0)));
    for (int64_t p = e.ParameterCount - 1; p >= 0; --p) {
      Row child;
      child.folder = false;
      child.cells[2] = e.ParameterName[p];
      child.cells[3] = e.ParameterValue[p];
      rows.insert(rows.begin() + row + 1, child);
    }
  }
  int expansions = 0;
};

class EventListRefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Messages::ResetStore();
    Module1::ResetGlobals();
    Module1::Streams.resize(5);
    for (int s = 0; s < 4; ++s) Module1::Streams[s] = std::make_unique<StreamCollection>();
    for (const char* name : {"zero", "one", "New"}) {
      Stream stream;
      stream.Name = name;
      Module1::Streams[1]->DataStream.push_back(stream);
    }
    Module1::Streams[1]->iNumberOfStream = 3;
  }
  void TearDown() override {
    Messages::ResetStore();
    Module1::ResetGlobals();
  }
  static MsgEvent Op(const std::string& name, const std::string& value) {
    MsgEvent e(name);
    e.ParameterCount = 1;
    e.ParameterName[0] = "Stream Definition";
    e.ParameterValue[0] = value;
    return e;
  }
  void Row(int64_t index, bool expanded) {
    rows.AddFolderRow(std::to_string(index));
    rows.SetCellText(rows.LastAddedRow(), 3, "stale");
    if (expanded) {
      rows.SetExpanded(rows.LastAddedRow(), true);
      rows.expansions = 0;
    }
  }
  ExpandingRows rows;
  MacroSettings settings;
};

TEST_F(EventListRefreshTest, ClockChangeRefreshesReferencesSummariesAndExpandedRows) {
  Messages::EventList = {Op("Stop Stream", "B2 - Old"), Op("Stop Stream", "B9 - Stale"), Op("Start Stream", "None")};
  Row(0, true);
  Row(1, false);
  Row(2, true);
  ASSERT_EQ(rows.RowCount(), 5);
  EXPECT_EQ(rows.CellText(1, 3), "B2 - Old");

  RefreshPcmoClock(rows, settings);
  EXPECT_EQ(Messages::EventList[0].ParameterValue[0], "B2 - New");
  EXPECT_EQ(Messages::EventList[1].ParameterValue[0], "B9 - Stale") << "names no stream of the set";
  ASSERT_EQ(rows.RowCount(), 5);
  // Each operation row has its summary, the expanded ones their rebuilt
  // child rows, the collapsed one none; the row after an expanded row is
  // still visited.
  EXPECT_EQ(rows.CellText(0, 3), Messages::EventList[0].Summary());
  EXPECT_TRUE(rows.IsExpanded(0));
  EXPECT_EQ(rows.CellText(1, 3), "B2 - New");
  EXPECT_EQ(rows.CellText(2, 3), Messages::EventList[1].Summary());
  EXPECT_FALSE(rows.IsExpanded(2));
  EXPECT_EQ(rows.CellText(3, 3), Messages::EventList[2].Summary());
  EXPECT_TRUE(rows.IsExpanded(3));
  EXPECT_EQ(rows.expansions, 2);
}

TEST_F(EventListRefreshTest, RowsThatNameNoOperation) {
  // An empty script leaves the list alone; a row whose number names no
  // operation is passed over.
  EventListRefresh(rows);
  EXPECT_EQ(rows.RowCount(), 0);
  Messages::EventList = {Op("Stop Stream", "B1 - x")};
  Row(0, false);
  Row(7, false);
  rows.AddFolderRow("-1");
  rows.AddFolderRow("99999999999999999999999");
  EventListRefresh(rows);
  EXPECT_EQ(rows.CellText(0, 3), Messages::EventList[0].Summary());
  EXPECT_EQ(rows.CellText(1, 3), "stale");
  EXPECT_EQ(rows.CellText(2, 3), "");
  EXPECT_EQ(rows.CellText(3, 3), "");
}

}  // namespace
}  // namespace plomar::workspace::test
