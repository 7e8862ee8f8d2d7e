// Placing new operations behind the selection, deleting selected
// operations, Clear All Events and New Script.
#include <gtest/gtest.h>

#include "plomar/ui/core/dialogs.h"
#include "tests/plomar/script/library_streams.h"
#include "tests/plomar/workspace/event_list_fixture.h"

namespace plomar::workspace::test {
namespace {

using NameList = std::vector<std::string>;

class EventListInsert : public EventListTest {
 protected:
  // Rows come out in ascending order, so a result compares directly with the expected lists.
  std::vector<int> SelectedRows() const {
    std::vector<int> out;
    for (int r = 0; r < rows.RowCount(); ++r)
      if (rows.Selected(r)) out.push_back(r);
    return out;
  }
};

// The new operation goes behind the first selected operation and takes over its selection. With 1
// and 3 selected it lands in row 2, and the old row 3, still selected, becomes row 4. A selected
// parameter row gives no such place, so the operation goes to the end, as it does with no
// selection.
TEST_F(EventListInsert, NewOperationGoesBehindTheSelection) {
  struct Case {
    const char* what;
    int script;                    // operations before: WRITE, READ, PING, ... of this many
    // Bottom up because expanding a row pushes the rows below it down and would make later numbers
    // point elsewhere.
    std::vector<int> expanded;     // event rows expanded first, bottom up
    std::vector<int> selected;     // rows selected before the press
    int presses;                   // Comment operations inserted
    NameList names;                   // the script afterwards
    std::vector<int> selected_after;
    int64_t top_row;
    // Numbers count after the insertion: PING, expanded in row 2, is expected in row 3 once a
    // Comment stands before it.
    std::vector<int> still_expanded;  // rows expanded afterwards
  };
  const Case cases[] = {
      {"empty script", 0, {}, {}, 1, {"Comment"}, {}, 0, {}},
      {"nothing selected", 3, {}, {}, 1, {"WRITE", "READ", "PING", "Comment"}, {}, 3, {}},
      {"first selected", 3, {}, {0}, 1, {"WRITE", "Comment", "READ", "PING"}, {1}, 0, {}},
      {"last selected", 3, {}, {2}, 1, {"WRITE", "READ", "PING", "Comment"}, {3}, 1, {}},
      {"expanded selected is collapsed first", 3, {1}, {1}, 1, {"WRITE", "READ", "Comment", "PING"}, {2}, 0, {}},
      {"parameter row selected", 3, {1}, {3}, 1, {"WRITE", "READ", "PING", "Comment"}, {3}, 1, {1}},
      {"several selected", 4, {}, {1, 3}, 1, {"WRITE", "READ", "Comment", "PING", "WRITE"}, {2, 4}, 0, {}},
      {"two presses in a row", 3, {}, {0}, 2, {"WRITE", "Comment", "Comment", "READ", "PING"}, {2}, 0, {}},
      {"expanded rows behind keep their children", 3, {2}, {0}, 1, {"WRITE", "Comment", "READ", "PING"}, {1}, 0,
       {3}},
  };
  void (*const kBuilders[])() = {Messages::F_Write, Messages::F_Read, Messages::F_Ping};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Operations and rows are emptied together, since the two lists have to stay in step.
    Messages::EventList.clear();
    rows.RemoveAllRows();
    // The builders repeat after three, so a script of four is WRITE, READ, PING, WRITE.
    for (int i = 0; i < c.script; ++i) kBuilders[i % 3]();
    for (int r : c.expanded) rows.SetExpanded(r, true);
    rows.ClearSelection();
    for (int r : c.selected) rows.SetSelected(r, true);
    // Building the script inserts through the same path as the presses, so the flag and the
    // counter are reset only now.
    view.edited = false;
    view.spot_errors = 0;
    // Each press selects its new row, which is why the second Comment lands behind the first: from
    // row 0 they take rows 1 and 2.
    for (int i = 0; i < c.presses; ++i) Messages::F_AddComment();
    EXPECT_EQ(this->Names(), c.names);
    ExpectInStep();
    EXPECT_EQ(SelectedRows(), c.selected_after);
    EXPECT_EQ(view.event_rows.top_row, c.top_row);
    std::vector<int> expanded;
    for (int r = 0; r < rows.RowCount(); ++r)
      if (rows.Expanded(r)) expanded.push_back(r);
    EXPECT_EQ(expanded, c.still_expanded);
    EXPECT_TRUE(view.edited);
    // One check per inserted operation, not one for the whole series.
    EXPECT_EQ(view.spot_errors, c.presses);
  }
}

// Switching the checks off must not stop the insertion itself, only the check after it.
TEST_F(EventListInsert, NoChecksWhileTheyAreOff) {
  Build({Messages::F_Write, Messages::F_Read});
  rows.SetListIndex(0);
  view.spot_on = false;
  view.spot_errors = 0;
  Messages::F_Ping();
  EXPECT_EQ(Names(), (std::vector<std::string>{"WRITE", "PING", "READ"}));
  EXPECT_EQ(view.spot_errors, 0);
}

TEST_F(EventListInsert, MovedOperationsKeepTheirContentAndPlacesTheirBlockNumbers) {
  Build({Messages::F_Write, Messages::F_SetFrameShape, Messages::F_Read});
  Messages::EventList[1].Frames[0].TestCriterions.emplace_back();
  // Places 0 to 2 get 10, 11 and 12. After the insertion PING stands in place 1 and reads 11,
  // while SET FRAME SHAPE, moved to place 2, reads 12 but brings its own frames and criterion
  // along.
  for (size_t i = 0; i < 3; ++i) Messages::EventList[i].InBlock = static_cast<int64_t>(10 + i);
  rows.SetListIndex(0);
  Messages::F_Ping();
  ASSERT_EQ(Names(), (std::vector<std::string>{"WRITE", "PING", "SET FRAME SHAPE", "READ"}));
  EXPECT_EQ(Messages::EventList[2].FrameCount, 2);
  EXPECT_EQ(Messages::EventList[2].Frames[0].TestCriterions.size(), 1u);
  // A place's block number stays with the place until the check renews it.
  EXPECT_EQ(Messages::EventList[1].InBlock, 11);
  EXPECT_EQ(Messages::EventList[2].InBlock, 12);
}

// Only operation rows are deleted; a selected child row neither removes its operation nor loses
// its selection. When WRITE goes with READ's child row 2 selected, that child moves to row 1 and
// stays selected. The next operation is selected only after a single row was deleted.
TEST_F(EventListInsert, DeletingSelectedOperations) {
  struct Case {
    const char* what;
    std::vector<int> expanded;  // bottom up
    std::vector<int> selected;
    NameList names;
    std::vector<int> selected_after;
  };
  // The script: WRITE, READ, PING, Comment, RESET.
  const Case cases[] = {
      {"nothing selected", {}, {}, {"WRITE", "READ", "PING", "Comment", "RESET"}, {}},
      {"only a parameter row", {1}, {3}, {"WRITE", "READ", "PING", "Comment", "RESET"}, {3}},
      {"one in the middle: the next is selected", {}, {2}, {"WRITE", "READ", "Comment", "RESET"}, {2}},
      {"the last one: nothing selected", {}, {4}, {"WRITE", "READ", "PING", "Comment"}, {}},
      {"several, one expanded", {2}, {1, 2, 7}, {"WRITE", "RESET"}, {}},
      {"an operation with its own child row", {1}, {1, 2}, {"WRITE", "PING", "Comment", "RESET"}, {}},
      {"an operation and another's child row", {1}, {0, 2}, {"READ", "PING", "Comment", "RESET"}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    editor.ClearAllEvents();
    Build({Messages::F_Write, Messages::F_Read, Messages::F_Ping, Messages::F_AddComment, Messages::F_BusReset});
    // With PING expanded in row 2 its children take rows 3 to 6, so row 7 in "several, one
    // expanded" is Comment.
    for (int r : c.expanded) rows.SetExpanded(r, true);
    rows.ClearSelection();
    for (int r : c.selected) rows.SetSelected(r, true);
    props.flgScriptWasEdited = 0;
    services.spot_errors = 0;
    editor.DeleteSelectedRows();
    EXPECT_EQ(this->Names(), c.names);
    ExpectInStep();
    EXPECT_EQ(SelectedRows(), c.selected_after);
    // Holds for each case of the table, also for those in which no operation was deleted.
    EXPECT_EQ(props.flgScriptWasEdited, 1);
    // The menu's Delete leaves the check to the next change.
    EXPECT_EQ(services.spot_errors, 0);
    // Deleting can remove the last expanded row, so the stored flag has to match a fresh
    // CollapseCheck.
    EXPECT_EQ(props.flgAllCollapsed, editor.CollapseCheck());
  }
}

TEST_F(EventListInsert, ClearAllEventsEmptiesTheScriptOnly) {
  Build({Messages::F_Write, Messages::F_Read});
  Messages::ResetChannelContents();
  // An expanded row turns dragging off, which gives the drag check at the end something to undo.
  rows.SetExpanded(0, true);
  props.iSWLevel = 1200;
  props.flgScriptWasEdited = 0;
  editor.ClearAllEvents();
  EXPECT_EQ(rows.RowCount(), 0);
  EXPECT_EQ(Messages::EventItemCount, 0);
  EXPECT_TRUE(Messages::EventList.empty());
  EXPECT_EQ(streams.RowCount(), 2);
  // The level set above survives, as do the two stream rows; New Script is the command that resets
  // these settings.
  EXPECT_EQ(props.iSWLevel, 1200);
  EXPECT_EQ(props.flgScriptWasEdited, 0);
  // Rows that went expanded no longer keep dragging off.
  EXPECT_EQ(props.flgAllCollapsed, 0);
  EXPECT_TRUE(services.drag);
}

// Each piece of state is first given a value that differs from the blank sheet, so that a reset
// left out shows up as a failure.
TEST_F(EventListInsert, NewScriptLeavesABlankSheet) {
  Build({Messages::F_Write, Messages::F_SetFrameShape});
  rows.SetExpanded(1, true);
  Messages::ScriptList.resize(3);
  Messages::ScriptListCount = 3;
  Messages::F_AddStream();
  Messages::CopyList.resize(1);
  plomar::test::AddLibraryStream(2).Name = "S";
  Module1::Devices.resize(2);
  Module1::ScriptCriterions.resize(1);
  props.FileToSave = std::filesystem::path("/x/a.lst");
  props.strCreator = "me";
  props.strScriptDefArray = {"line"};
  props.iSWLevel = 1200;
  props.iBootFrequency = 1;
  props.flgScriptWasEdited = 1;

  EXPECT_EQ(editor.NewEventList(), 0);
  EXPECT_EQ(rows.RowCount(), 0);
  EXPECT_TRUE(Messages::EventList.empty());
  EXPECT_EQ(Messages::EventItemCount, 0);
  EXPECT_TRUE(Messages::ScriptList.empty());
  EXPECT_EQ(Messages::ScriptListCount, 0);
  for (size_t s = 0; s < 4; ++s) {
    // The four stream sets must exist but be empty; a null entry would not do.
    ASSERT_TRUE(Module1::Streams[s]);
    EXPECT_EQ(Module1::Streams[s]->iNumberOfStream, 0);
    EXPECT_TRUE(Module1::Streams[s]->DataStream.empty());
  }
  // The stream added above is gone and only the two default port entries remain, with their rows
  // numbered afresh.
  ASSERT_EQ(Messages::ChannelContent.size(), 2u);
  EXPECT_EQ(Messages::ChannelContent[0].Name, "Set PDM Input Port");
  EXPECT_EQ(Messages::ChannelContent[1].Name, "Set PDM Output Port");
  EXPECT_EQ(Messages::iStreamCount, 2);
  ASSERT_EQ(streams.RowCount(), 2);
  EXPECT_EQ(streams.Cell(0, 0), "0");
  EXPECT_EQ(streams.Cell(1, 0), "1");
  EXPECT_TRUE(Module1::Devices.empty());
  EXPECT_TRUE(Module1::ScriptCriterions.empty());
  // The defaults replace the 1200 and 1 set above.
  EXPECT_EQ(props.iSWLevel, 1800);
  EXPECT_EQ(props.iBootFrequency, 12288000);
  EXPECT_EQ(services.init_refreshed, 1);
  EXPECT_EQ(services.library_editor_closed, 1);
  EXPECT_FALSE(props.FileToSave);
  // Without a file to save to, the title falls back to the plain main window title.
  EXPECT_EQ(services.title, props.MainWindowTitle);
  EXPECT_TRUE(props.strCreator.empty());
  EXPECT_TRUE(props.strScriptDefArray.empty());
  EXPECT_EQ(services.creator, "");
  EXPECT_EQ(services.script_def, "");
  // What New Script keeps.
  EXPECT_EQ(props.flgScriptWasEdited, 1);
  EXPECT_EQ(Messages::CopyList.size(), 1u);
  EXPECT_EQ(props.flgAllCollapsed, 0);
}

}  // namespace
}  // namespace plomar::workspace::test

namespace plomar::workspace::test {
namespace {

// Answers are queued one per question, just before the command that asks. Delete gets none because
// it opens no dialog.
TEST_F(EventListTest, MenuCommandsAskFirst) {
  ui::ScriptedDialogs dialogs;
  ui::SetDialogs(&dialogs);
  Build({Messages::F_Write, Messages::F_Read, Messages::F_Ping});
  props.FileToSave = std::filesystem::path("a.lst");
  // No: nothing changes.
  dialogs.QueueResult(ui::MsgResult::No);
  // The command counts as handled even when the answer is No.
  EXPECT_TRUE(editor.FileNewEventListAction());
  dialogs.QueueResult(ui::MsgResult::No);
  EXPECT_TRUE(editor.EditClearAllEventsAction());
  EXPECT_EQ(Messages::EventList.size(), 3u);
  EXPECT_TRUE(props.FileToSave);
  // "&Delete" asks nothing and checks nothing.
  rows.SetListIndex(1);
  EXPECT_TRUE(editor.EditClearAction());
  EXPECT_EQ(Names(), (std::vector<std::string>{"WRITE", "PING"}));
  EXPECT_EQ(services.spot_errors, 0);
  dialogs.QueueResult(ui::MsgResult::Yes);
  EXPECT_TRUE(editor.EditClearAllEventsAction());
  EXPECT_TRUE(Messages::EventList.empty());
  // Clearing the events keeps the file name, so the emptied script still belongs to its file; New
  // Script drops it below.
  EXPECT_TRUE(props.FileToSave);
  Messages::F_Write();
  dialogs.QueueResult(ui::MsgResult::Yes);
  EXPECT_TRUE(editor.FileNewEventListAction());
  EXPECT_TRUE(Messages::EventList.empty());
  EXPECT_FALSE(props.FileToSave);
  std::vector<std::string> asked;
  for (const auto& r : dialogs.requests()) {
    asked.push_back(r.text);
    EXPECT_EQ(r.buttons, ui::MsgButtons::YesNo);
    EXPECT_EQ(r.icon, ui::MsgIcon::Stop);
    EXPECT_EQ(r.caption, "");
  }
  // Four questions for five commands, in the order asked: New and Clear answered No, then Clear
  // and New answered Yes.
  EXPECT_EQ(asked, (std::vector<std::string>{"Do you really want to clear everything and start with a blank sheet?",
                                             "Do you really want to clear the Event list?",
                                             "Do you really want to clear the Event list?",
                                             "Do you really want to clear everything and start with a blank sheet?"}));
  // The dialogs object is local to this test, so the global pointer is taken back before the
  // object goes away.
  ui::SetDialogs(nullptr);
}

}  // namespace
}  // namespace plomar::workspace::test
