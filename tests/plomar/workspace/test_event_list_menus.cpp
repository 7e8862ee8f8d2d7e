// The value menu of the icon zone and the contextual menu of the event list.
#include <gtest/gtest.h>

#include "tests/plomar/script/library_streams.h"
#include "tests/plomar/workspace/event_list_fixture.h"

namespace plomar::workspace::test {
namespace {

using Items = std::vector<std::string>;

class EventListMenus : public EventListTest {
 protected:
  // The contextual menu of a cell; its item captions, separators as "-".
  Items Context(int row, int column, ui::MenuItem& base) {
    base.children.clear();
    EXPECT_TRUE(editor.ConstructContextualMenu(base, column_x[column], CellY(row)));
    Items out;
    for (const auto& item : base.children) out.push_back(item->caption);
    return out;
  }
  bool Choose(ui::MenuItem& base, const std::string& caption) {
    ui::MenuItem* item = base.Find(caption);
    EXPECT_NE(item, nullptr) << caption;
    return item != nullptr && editor.ContextualMenuAction(*item);
  }
  const int column_x[4] = {30, 70, 200, 400};
};

TEST_F(EventListMenus, IconZoneIsTheValueColumnsFirstPixels) {
  Messages::F_FrameBegin();
  rows.SetExpanded(0, true);  // "Select PHY (PHY)" (tag "0") is row 6
  struct Case {
    int x;
    bool opens;
  };
  for (const Case& c : {Case{306, false}, Case{307, true}, Case{327, true}, Case{328, false}}) {
    const size_t before = services.offered.size();
    EXPECT_FALSE(editor.MouseDown(c.x, CellY(6)));
    EXPECT_EQ(services.offered.size() - before, c.opens ? 1u : 0u) << c.x;
  }
  // The menu opens at the value column's edge, five pixels above the pointer.
  ASSERT_EQ(services.points.size(), 2u);
  EXPECT_EQ(services.points.back(), std::make_pair(306, CellY(6) - 5));
  EXPECT_EQ(services.offered.back(), (Items{"0 - Basic PHY", "1 - High PHY", "Repeat - previous value"}));
  // The zone is measured from the edge the list reports, not from a
  // fixed 306.
  services.value_left = 310;
  const size_t before = services.offered.size();
  editor.MouseDown(310, CellY(6));
  EXPECT_EQ(services.offered.size(), before);
  editor.MouseDown(311, CellY(6));
  EXPECT_EQ(services.offered.size(), before + 1);
  EXPECT_EQ(services.points.back().first, 310);
}

TEST_F(EventListMenus, IconZoneOfOtherRowsDoesNothing) {
  Build({Messages::F_FrameBegin, Messages::F_SetFrameShape});
  rows.SetExpanded(0, true);
  rows.SetExpanded(11, true);
  // Event row, typed parameter (tag "1"), frame row.
  for (int row : {0, 1, 11, 17}) {
    EXPECT_FALSE(editor.MouseDown(310, CellY(row)));
  }
  EXPECT_TRUE(services.offered.empty());
  EXPECT_EQ(services.spot_errors, 0);
}

TEST_F(EventListMenus, ChosenValueGoesIntoCellOperationAndSummary) {
  Build({Messages::F_FrameBegin, Messages::F_Write});
  rows.SetExpanded(0, true);
  props.flgScriptWasEdited = 0;
  services.choices = {"1 - High PHY"};
  editor.MouseDown(310, CellY(6));
  EXPECT_EQ(rows.Cell(6, 3), "1 - High PHY");
  EXPECT_EQ(Messages::EventList[0].ParameterValue[5], "1 - High PHY");
  EXPECT_EQ(rows.Cell(0, 3), Messages::EventList[0].Summary());
  EXPECT_NE(rows.Cell(0, 3).find("PHY=1"), std::string::npos);
  // A chosen value is an edit of the script.
  EXPECT_EQ(props.flgScriptWasEdited, 1);
  EXPECT_EQ(services.spot_errors, 1);
  // Without frames only these two rows change.
  EXPECT_EQ(rows.RowCount(), 12);
  EXPECT_EQ(rows.Cell(11, 2), "WRITE");
  ExpectInStep();
}

TEST_F(EventListMenus, DismissedMenuStillReexpandsAndRechecks) {
  Messages::F_ChangeClockGear();
  MsgEvent& e = Messages::EventList[0];
  rows.SetExpanded(0, true);  // row 1 the divider (tag "0"), row 2 the frame
  const std::string before = rows.Cell(2, 3);
  // The operation changed behind the rows' back; a dismissed menu still
  // brings the frame and its row up to date.
  e.ParameterValue[0] = "8 - Divide by 8";
  props.flgScriptWasEdited = 0;
  editor.MouseDown(310, CellY(1));
  ASSERT_EQ(services.offered.size(), 1u);
  EXPECT_EQ(services.offered[0].size(), 6u);
  EXPECT_EQ(e.ParameterValue[0], "8 - Divide by 8");
  EXPECT_EQ(rows.Cell(1, 3), "8 - Divide by 8");
  EXPECT_NE(rows.Cell(2, 3), before);
  EXPECT_EQ(rows.Cell(2, 3), e.Frames[0].Summary());
  EXPECT_EQ(services.spot_errors, 1);
  // Refreshing is no edit.
  EXPECT_EQ(props.flgScriptWasEdited, 0);
}

TEST_F(EventListMenus, ContextualMenuKinds) {
  Build({Messages::F_Write, Messages::F_FrameBegin, Messages::F_LoopBegin, Messages::F_BlockBegin,
         Messages::F_DataPortSetup});
  rows.SetCell(0, 1, "E");
  // A second entry of the same operation (a loop length) is listed too.
  props.iEventErrorID = {0, 0};
  props.strEventError = {"Device not enumerated\r\nRegister out of range\r\n", "Loop length\r\n"};
  rows.SetExpanded(4, true);  // CONFIGURE DATA PORT: 5-12 parameters, 13-22 frames
  rows.SetExpanded(3, true);  // Block Begin: row 4 its definition
  rows.SetExpanded(2, true);  // Loop Begin: row 3 "Repeat (CNT)"
  rows.SetExpanded(1, true);  // Frame Start: rows 2-11, Loop Begin at 12
  ASSERT_EQ(rows.Cell(13, 2), "Repeat (CNT)");
  ASSERT_EQ(rows.Cell(15, 2), "Block Definition (DEF)");
  ASSERT_EQ(rows.Cell(27, 2), "WRITE");  // third frame of the data port
  const Items kCriteria = {"Add a test criterion", "-", "Edit test criterion"};
  struct Case {
    int row, column;
    Items items;
    int64_t menu_type;  // 9: left as it was
  };
  const Case cases[] = {
      {0, 0, {}, 9},
      {1, 1, {}, 1},
      {0, 1, {"Device not enumerated", "Register out of range", "Loop length"}, 1},
      {0, 2, kCriteria, 2},
      {27, 2, kCriteria, 2},
      {3, 2, {}, 9},  // a parameter row
      {2, 3, {}, 0},  // "Repeat" of a Frame Start offers nothing
      {13, 3, {"Infinite"}, 0},
      {15, 3, {"Edit List"}, 3},
      {7, 3, {"0 - Basic PHY", "1 - High PHY", "Repeat - previous value"}, 0},
  };
  ui::MenuItem base;
  for (const Case& c : cases) {
    props.iMenuType = 9;
    EXPECT_EQ(Context(c.row, c.column, base), c.items) << c.row << "," << c.column;
    EXPECT_EQ(props.iMenuType, c.menu_type) << c.row << "," << c.column;
  }
  // A checker line changes nothing.
  Context(0, 1, base);
  const auto before = Messages::EventList[0].ParameterValue;
  Choose(base, "Register out of range");
  EXPECT_EQ(Messages::EventList[0].ParameterValue, before);
  EXPECT_TRUE(services.criteria.empty());
}

TEST_F(EventListMenus, TestCriterionCommandsNameOperationAndFrame) {
  Build({Messages::F_Write, Messages::F_DataPortSetup});
  rows.SetExpanded(1, true);  // frames of the data port from row 10
  ui::MenuItem base;
  Context(0, 2, base);
  Choose(base, "Add a test criterion");
  Context(12, 2, base);
  Choose(base, "Edit test criterion");
  EXPECT_EQ(services.criteria, (std::vector<RecordingServices::CriterionCall>{{"add", 0, -1}, {"edit", 1, 2}}));
  EXPECT_EQ(services.spot_errors, 0);
  // Until the criteria window is there, its items are offered disabled.
  services.criteria_window = false;
  Context(0, 2, base);
  EXPECT_FALSE(base.Find("Add a test criterion")->enabled);
  Choose(base, "Add a test criterion");
  EXPECT_EQ(services.criteria.size(), 2u);
}

TEST_F(EventListMenus, EditListOpensTheBlockEditorAndChangesNoValue) {
  Build({Messages::F_Write, Messages::F_BlockBegin});
  rows.SetExpanded(1, true);
  ui::MenuItem base;
  EXPECT_EQ(Context(2, 3, base), Items{"Edit List"});
  Choose(base, "Edit List");
  EXPECT_EQ(services.blocks, (std::vector<std::pair<int64_t, int64_t>>{{1, 1}}));
  EXPECT_EQ(Module1::iBlockEventID, 1);
  EXPECT_EQ(Module1::iBlockRow, 1);
  EXPECT_EQ(Messages::EventList[1].ParameterValue[0], "None");
  services.block_editor = false;
  Context(2, 3, base);
  EXPECT_FALSE(base.Find("Edit List")->enabled);
}

TEST_F(EventListMenus, ChosenValueOfATypedParameter) {
  Messages::F_Write();
  rows.SetExpanded(0, true);  // row 1 "Device Address (DA)", typed
  ui::MenuItem base;
  // With its editor open the editor shows the value; the cell waits for it.
  services.editor_row = 1;
  Context(1, 3, base);
  Choose(base, "15 - Broadcast");
  EXPECT_EQ(services.editor_text, "15 - Broadcast");
  EXPECT_EQ(rows.Cell(1, 3), "0 - Not Enumerated");
  // Without an open editor the cell and the operation take it at once.
  services.editor_row = -1;
  props.flgScriptWasEdited = 0;
  Context(1, 3, base);
  Choose(base, "14 - Master");
  EXPECT_EQ(rows.Cell(1, 3), "14 - Master");
  EXPECT_EQ(Messages::EventList[0].ParameterValue[0], "14 - Master");
  EXPECT_EQ(rows.Cell(0, 3), Messages::EventList[0].Summary());
  EXPECT_EQ(props.flgScriptWasEdited, 1);
  EXPECT_EQ(services.spot_errors, 2);
}

TEST_F(EventListMenus, ChoiceActsOnTheRowTheMenuWasBuiltFor) {
  Build({Messages::F_Write, Messages::F_Read});
  rows.SetExpanded(1, true);  // READ's device address is row 2
  rows.SetListIndex(0);       // the selection stays elsewhere
  rows.SetSelected(2, true);
  ui::MenuItem base;
  Context(2, 3, base);
  Choose(base, "3 - Device 3");
  EXPECT_EQ(Messages::EventList[1].ParameterValue[0], "3 - Device 3");
  EXPECT_EQ(Messages::EventList[0].ParameterValue[0], "0 - Not Enumerated");
}

TEST_F(EventListMenus, ConfigureDataPortRowsFollowTheChosenPort) {
  plomar::test::AddLibraryStream(0).Name = "Out";
  Messages::F_DataPortSetup();
  Messages::EventList[0].ParameterValue[4] = "A0 - Out";
  rows.SetExpanded(0, true);
  ASSERT_EQ(rows.DescendantCount(0), 18);
  ui::MenuItem base;
  Context(2, 3, base);
  Choose(base, "0 - Data Port 0");
  EXPECT_EQ(Messages::EventList[0].FrameCount, 8);
  EXPECT_EQ(rows.DescendantCount(0), 16);
  EXPECT_EQ(rows.Cell(2, 3), "0 - Data Port 0");
  EXPECT_EQ(services.redraws, 1);
}

TEST_F(EventListMenus, StartStreamDefinitionResetsTheChannels) {
  plomar::test::AddLibraryStream(1).iNbrOfChannels = 4;
  plomar::test::LibrarySet(1).DataStream[0].Name = "Quad";
  Messages::F_StartStream();
  MsgEvent& e = Messages::EventList[0];
  e.ParameterValue[0] = "B0 - Quad";
  e.ParameterCount = 5;
  e.ParameterValue[3] = "0 - Deactivate";
  rows.SetExpanded(0, true);
  ui::MenuItem base;
  EXPECT_EQ(Context(1, 3, base), (Items{"Set B - 0 MHz, 48 x 2", "B0 - Quad"}));
  Choose(base, "B0 - Quad");
  for (size_t i = 1; i <= 8; ++i) EXPECT_EQ(e.ParameterValue[i], "1 - Activate");
  EXPECT_EQ(rows.DescendantCount(0), 5);
  EXPECT_EQ(rows.Cell(0, 3), e.Summary());
}

}  // namespace
}  // namespace plomar::workspace::test
