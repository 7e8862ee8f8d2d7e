// Keys, clicks and in-place editing of the event list.
#include <gtest/gtest.h>

#include "tests/plomar/script/library_streams.h"
#include "tests/plomar/workspace/event_list_fixture.h"

namespace plomar::workspace::test {
namespace {

class EventListKeys : public EventListTest {
 protected:
  // Types a value into a cell as the list's in-place editor does: the
  // editor opens on a click, takes keys (or none) and leaves the text there.
  void Edit(int row, const std::string& text, bool typed) {
    editor.CellClick(row, 3);
    if (typed) editor.CellKeyDown(row, 3, 'x');
    rows.SetCell(row, 3, text);
    editor.CellAction(row, 3);
  }
  // Children of an expanded event row.
  int Children(int row) const { return rows.DescendantCount(row); }
};

TEST_F(EventListKeys, DeleteAndBackspaceRemoveTheSelectedOperation) {
  for (int key : {127, 8}) {
    SCOPED_TRACE(key);
    Messages::EventList.clear();
    rows.RemoveAllRows();
    Build({Messages::F_Write, Messages::F_Read, Messages::F_Ping});
    props.flgScriptWasEdited = 0;
    services.spot_errors = 0;
    rows.SetListIndex(1);
    EXPECT_FALSE(editor.KeyDown(key));
    EXPECT_EQ(Names(), (std::vector<std::string>{"WRITE", "PING"}));
    ExpectInStep();
    EXPECT_EQ(props.flgScriptWasEdited, 1);
    EXPECT_EQ(services.spot_errors, 1);
    EXPECT_EQ(rows.ListIndex(), 1);
  }
  // No selection: nothing at all.
  rows.ClearSelection();
  props.flgScriptWasEdited = 0;
  services.spot_errors = 0;
  editor.KeyDown(127);
  EXPECT_EQ(Messages::EventList.size(), 2u);
  EXPECT_EQ(props.flgScriptWasEdited, 0);
  EXPECT_EQ(services.spot_errors, 0);
}

TEST_F(EventListKeys, EscapeClearsTheSelectionAndKeepsTheComment) {
  Build({Messages::F_Write, Messages::F_Read, Messages::F_Ping});
  for (int r = 0; r < 3; ++r) rows.SetSelected(r, true);
  editor.KeyDown(27);
  EXPECT_EQ(rows.SelCount(), 0);
  EXPECT_EQ(services.comment, "unchanged");
}

TEST_F(EventListKeys, ArrowsShowTheNextOperationsMessages) {
  Build({Messages::F_Write, Messages::F_Read, Messages::F_Ping});
  props.iEventErrorID = {1, 1, 0};
  props.strEventError = {"first\r\nsecond\r\n", "ignored\r\n", "zero\r\n"};  // two entries of operation 1
  rows.SetExpanded(2, true);  // PING's children follow row 2
  struct Case {
    int selected;  // -1: none
    int key;
    std::string comment;  // "unchanged": T_EventComment keeps its text
  };
  const Case cases[] = {
      {0, 31, "first\r\nsecond\r\nignored"},  // every entry of the operation, inner line breaks kept
      {1, 31, ""},                 // PING has no entry
      {2, 31, "unchanged"},        // the next row is a child row
      {0, 30, "unchanged"},        // nothing above the first row
      {6, 31, "unchanged"},        // nothing below the last row
      {-1, 31, "zero"},            // nothing selected: operation 0
      {1, 30, "zero"},
  };
  for (const Case& c : cases) {
    services.comment = "unchanged";
    rows.SetListIndex(c.selected);
    editor.KeyDown(c.key);
    EXPECT_EQ(services.comment, c.comment) << c.selected << " key " << c.key;
  }
}

TEST_F(EventListKeys, ClicksOpenTheEditorOnTypedValuesOnly) {
  Build({Messages::F_FrameBegin, Messages::F_SetFrameShape});
  props.iEventErrorID = {1};
  props.strEventError = {"shape\r\n"};
  rows.SetExpanded(0, true);   // rows 1-10 parameters of Frame Start
  rows.SetExpanded(11, true);  // SET FRAME SHAPE: 12-16 parameters, 17-18 frames
  struct Case {
    int row, column;
    bool opens;
    std::string comment;
  };
  const Case cases[] = {
      {1, 3, true, "unchanged"},    // "Repeat", typed
      {6, 3, false, "unchanged"},   // "Select PHY (PHY)", from the menu
      {0, 3, false, ""},            // event row: its messages, no editor
      {17, 3, false, "unchanged"},  // frame row
      {11, 2, false, "shape"},      // any column of an event row
      {12, 2, false, "unchanged"},  // a child row keeps the comment
  };
  for (const Case& c : cases) {
    services.comment = "unchanged";
    services.editor_row = -1;
    EXPECT_FALSE(editor.CellClick(c.row, c.column));
    EXPECT_EQ(services.editor_row >= 0, c.opens) << c.row;
    if (c.column == 3) {
      EXPECT_EQ(rows.CellTypeOf(c.row, 3), c.opens ? ui::CellType::Editable : ui::CellType::Default) << c.row;
    }
    EXPECT_EQ(services.comment, c.comment) << c.row;
  }
}

TEST_F(EventListKeys, TypedValueIsStoredAsTyped) {
  Messages::F_Write();
  rows.SetExpanded(0, true);
  props.flgScriptWasEdited = 0;
  services.spot_errors = 0;
  Edit(3, "0x10", true);
  EXPECT_EQ(Messages::EventList[0].ParameterValue[2], "0x10");
  EXPECT_EQ(rows.Cell(0, 3), Messages::EventList[0].Summary());
  EXPECT_NE(rows.Cell(0, 3).find("D=0x10"), std::string::npos) << rows.Cell(0, 3);
  EXPECT_EQ(props.flgScriptWasEdited, 1);
  EXPECT_EQ(props.flgKeyDown, 0);
  EXPECT_EQ(services.spot_errors, 1);
}

TEST_F(EventListKeys, MacroFramesFollowTypedValuesOnly) {
  Messages::F_SetFrameShape();
  rows.SetExpanded(0, true);  // ROW is row 3, frame 0 is row 6
  const std::string before = rows.Cell(6, 3);
  // Left without a key: stored, but the frames keep their values.
  Edit(3, "3 - 64 rows", false);
  EXPECT_EQ(Messages::EventList[0].ParameterValue[2], "3 - 64 rows");
  EXPECT_EQ(rows.Cell(6, 3), before);
  EXPECT_EQ(props.flgScriptWasEdited, 1);
  // Typed: the frames are expanded again and their rows follow.
  Edit(3, "3 - 64 rows", true);
  EXPECT_NE(rows.Cell(6, 3), before);
  EXPECT_EQ(rows.Cell(6, 3), Messages::EventList[0].Frames[0].Summary());
}

TEST_F(EventListKeys, StartStreamChannelsResetOnlyOnANewDefinition) {
  plomar::test::AddLibraryStream(0).iNbrOfChannels = 2;
  plomar::test::LibrarySet(0).DataStream[0].Name = "Mic";
  Messages::F_StartStream();
  MsgEvent& e = Messages::EventList[0];
  rows.SetExpanded(0, true);
  ASSERT_EQ(Children(0), 1);
  e.ParameterValue[1] = "0 - Deactivate";
  e.ParameterName[1] = "Left";
  Edit(1, "A0 - Mic", true);
  EXPECT_EQ(e.ParameterCount, 3);
  for (size_t i = 1; i <= 8; ++i) {
    EXPECT_EQ(e.ParameterName[i], "Channel " + std::to_string(i) + " (Ch" + std::to_string(i) + ")");
    EXPECT_EQ(e.ParameterValue[i], "1 - Activate");
    EXPECT_EQ(e.ParameterEdit[i], 1);
  }
  ASSERT_EQ(Children(0), 3);
  EXPECT_EQ(rows.Cell(2, 2), "Channel 1 (Ch1)");
  // The same definition again, typed or not: nothing is reset.
  e.ParameterValue[1] = "0 - Deactivate";
  Edit(1, "A0 - Mic", true);
  Edit(1, "A0 - Mic", false);
  EXPECT_EQ(e.ParameterValue[1], "0 - Deactivate");
}

TEST_F(EventListKeys, ConfigureDataPortRebuildsOnANewPort) {
  plomar::test::AddLibraryStream(0).Name = "Out";
  Messages::F_DataPortSetup();
  MsgEvent& e = Messages::EventList[0];
  rows.SetExpanded(0, true);
  ASSERT_EQ(Children(0), 8 + 10);
  Edit(5, "A0 - Out", true);  // the stream: frames filled in place
  EXPECT_EQ(services.redraws, 0);
  EXPECT_EQ(rows.Cell(9, 3), e.Frames[0].Summary());
  // Port 0 has two frames fewer: the rows are built afresh and redrawn.
  Edit(2, "0 - Data Port 0", true);
  EXPECT_EQ(e.FrameCount, 8);
  EXPECT_EQ(Children(0), 8 + 8);
  EXPECT_EQ(services.redraws, 1);
  EXPECT_EQ(rows.Cell(16, 3), e.Frames[7].Summary());
  ExpectInStep();
}

TEST_F(EventListKeys, ForcedCheckBoxesSetTheFlagsAndMarkTheScript) {
  Messages::F_FrameBegin();
  rows.SetExpanded(0, true);
  const std::string summary = rows.Cell(0, 3);
  struct Case {
    int row;
    bool checked;
    size_t slot;
    const char* value;
  };
  const Case cases[] = {{2, true, 10, "1"}, {2, false, 10, "0"}, {3, true, 11, "1"}, {3, false, 11, "0"}};
  for (const Case& c : cases) {
    props.flgScriptWasEdited = 0;
    services.spot_errors = 0;
    rows.SetCellCheck(c.row, 0, c.checked);
    editor.CellAction(c.row, 0);
    EXPECT_EQ(Messages::EventList[0].ParameterValue[c.slot], c.value);
    // A forced flag is part of the script: closing must ask to save it.
    EXPECT_EQ(props.flgScriptWasEdited, 1);
    EXPECT_EQ(services.spot_errors, 1);
    EXPECT_EQ(rows.Cell(0, 3), summary);
  }
  // The same names on another operation have no flags behind them.
  Messages::F_SetFrameShape();
  rows.SetExpanded(11, true);
  ASSERT_EQ(rows.Cell(14, 2), "Row Control (ROW)");
  editor.CellAction(14, 0);
  EXPECT_EQ(Messages::EventList[1].ParameterValue[10], "");
}

}  // namespace
}  // namespace plomar::workspace::test
