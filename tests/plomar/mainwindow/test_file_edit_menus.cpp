// The File and Edit menu commands in the main window: opening a read-only
// and a refused script, the operations' clipboard seen from another program,
// drops on the event list and a real mouse drag of a row.
#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "plomar/mainwindow/file_edit_menus.h"
#include "plomar/tools/check_update.h"
#include "plomar/viewers/ktr_parser.h"
#include "plomar/model/frame_content.h"
#include "plomar/script/catalogue.h"
#include "plomar/ui/clipboard.h"
#include "plomar/ui/list_box.h"
#include "tests/plomar/mainwindow/main_window_fixture.h"
#include "tests/support/wx_input.h"

namespace plomar::mainwindow::test {
namespace {

using Texts = std::vector<std::string>;

// Runs a shell command while the event loop serves the clipboard; its output.
std::string Shell(const std::string& command) {
  auto out = std::async(std::launch::async, [command] {
    std::string text;
    if (FILE* p = ::popen(command.c_str(), "r")) {
      char buf[256];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
      ::pclose(p);
    }
    return text;
  });
  PumpUntil([&] { return out.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
  return out.get();
}

class FileEditMenusTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    w_ = &Start({"/opt/Plomar"});
    list_ = w_->FindAs<ui::ListBox>("EventListbox");
    ASSERT_NE(list_, nullptr);
  }
  void TearDown() override {
    FileEditMenus::frame_source_override = nullptr;
    MainWindowTest::TearDown();
  }
  void FiveOperations() {
    for (auto b : {Messages::F_Write, Messages::F_Read, Messages::F_Ping, Messages::F_AddComment, Messages::F_BusReset})
      b();
    list_->Rows().ClearSelection();
    w_->Props().flgScriptWasEdited = 0;
  }
  Texts ScriptNames() const {
    Texts names;
    for (const auto& e : Messages::EventList) names.push_back(e.Name);
    return names;
  }
  Texts RowNames() const {
    Texts names;
    for (int r = 0; r < list_->Rows().RowCount(); ++r) names.push_back(list_->Rows().Cell(r, 2));
    return names;
  }
  void FocusList() {
    list_->SetFocus();
    PumpUntil([this] { return wxWindow::FindFocus() == list_->Body(); });
  }
  wxPoint RowPoint(int row) {
    int x, y, w, h;
    EXPECT_TRUE(list_->CellBounds(row, 2, x, y, w, h)) << row;
    return list_->Widget()->ClientToScreen(wxPoint(x + w / 2, y + h / 2));
  }

  Window1* w_ = nullptr;
  ui::ListBox* list_ = nullptr;
};

TEST_F(FileEditMenusTest, OpenScriptWithTheRealReader) {
  // A refused file: its message, and Save still writes where it did.
  const fs::path bad = base_ / "my scripts" / "bad.lst";
  { std::ofstream(bad) << "not a script\r\n"; }
  const fs::path kept = base_ / "my scripts" / "kept.lst";
  w_->Props().FileToSave = kept;
  dialogs_.QueuePath(bad.string());
  EXPECT_TRUE(w_->MenuBar1().Dispatch("menuFileLoad"));
  EXPECT_EQ(Messages(), (Texts{"Invalid File Format"}));
  EXPECT_EQ(w_->Props().FileToSave, kept);

  // A read-only script loads and greys out Save Script; a writable one
  // brings it back.
  fs::permissions(script_, fs::perms::owner_read | fs::perms::group_read);
  dialogs_.QueuePath(script_.string());
  EXPECT_TRUE(w_->MenuBar1().Dispatch("menuFileLoad"));
  EXPECT_EQ(w_->Props().FileToSave, script_);
  EXPECT_FALSE(w_->MenuBar1().Find("menuFileSave")->enabled);
  EXPECT_FALSE(w_->MenuBar1().Dispatch("menuFileSave"));
  // Save As to a new name writes it; Save stays grey.
  const fs::path copy = base_ / "my scripts" / "copy.lst";
  dialogs_.QueuePath(copy.string());
  EXPECT_TRUE(w_->MenuBar1().Dispatch("menuFileSaveAs"));
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_EQ(w_->Title(), "Qvo ZiravOvor Plomar - copy.lst");
  EXPECT_FALSE(w_->MenuBar1().Find("menuFileSave")->enabled);
  dialogs_.QueuePath(copy.string());
  EXPECT_TRUE(w_->MenuBar1().Dispatch("menuFileLoad"));
  EXPECT_TRUE(w_->MenuBar1().Find("menuFileSave")->enabled);
}

// "Select All" is offered, and choosing it changes nothing in the script or
// the event list.
TEST_F(FileEditMenusTest, SelectAllIsEnabledAndChangesNothing) {
  Messages::F_Write();
  Messages::F_Read();
  list_->Rows().ClearSelection();
  ui::MenuItem* item = w_->MenuBar1().Find("EditSelectAll");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->enabled);
  w_->Props().flgScriptWasEdited = 0;
  w_->MenuBar1().Dispatch("EditSelectAll");
  EXPECT_EQ(Messages::EventList.size(), 2u);
  EXPECT_EQ(list_->Rows().ListIndex(), -1);
  EXPECT_EQ(w_->Props().flgScriptWasEdited, 0);
}

TEST_F(FileEditMenusTest, CopyPutsTheRowsTypeOnTheSystemClipboard) {
  FiveOperations();
  FocusList();
  list_->Rows().SetSelected(1, true);
  ASSERT_TRUE(w_->MenuBar1().Dispatch("EditCopyEvent"));
  const std::string targets = Shell("xclip -selection clipboard -t TARGETS -o 2>&1");
  EXPECT_NE(targets.find("rows"), std::string::npos) << targets;

  list_->Rows().SetSelected(3, true);
  ASSERT_TRUE(w_->MenuBar1().Dispatch("EditPasteEvent"));
  EXPECT_EQ(ScriptNames(), (Texts{"WRITE", "READ", "PING", "Comment", "READ", "RESET"}));
  EXPECT_EQ(RowNames(), ScriptNames());

  // Text copied by another program replaces the marker: Paste does nothing.
  // The window asks only once it has heard that it lost the clipboard: a
  // question in flight when that news comes is answered after the toolkit
  // stopped waiting for it.
  Shell("printf text | xclip -selection clipboard -i -loops 4 >/dev/null 2>&1 &");
  ASSERT_TRUE(PumpUntil([] { return Shell("xclip -selection clipboard -o 2>/dev/null") == "text"; }));
  // A frame drawn since: the toolkit has read what the X server sent before,
  // the news of the lost clipboard too.
  EXPECT_TRUE(ui::test::Drawn(w_->Frame()));
  EXPECT_FALSE(ui::ClipboardHasType("rows"));
  ASSERT_TRUE(w_->MenuBar1().Dispatch("EditPasteEvent"));
  EXPECT_EQ(ScriptNames().size(), 6u);

  // With the focus in a text field the commands are not the list's.
  ui::TextField* creator = w_->FindAs<ui::TextField>("T_Creator");
  ASSERT_NE(creator, nullptr);
  creator->Widget()->SetFocus();
  PumpUntil([creator] { return wxWindow::FindFocus() == creator->Widget(); });
  list_->Rows().ClearSelection();
  list_->Rows().SetSelected(0, true);
  EXPECT_FALSE(w_->MenuBar1().Dispatch("EditCutEvent"));
  EXPECT_FALSE(w_->MenuBar1().Dispatch("EditCopyEvent"));
  EXPECT_EQ(ScriptNames().size(), 6u);
  // The shortcut's menu command falls through to the text field's own.
  creator->SetText("typed text");
  static_cast<wxTextCtrl*>(creator->Widget())->SelectAll();
  EXPECT_FALSE(w_->MenuBar1().Dispatch("EditCopyEvent"));
  std::string text;
  EXPECT_TRUE(PumpUntil([&] { return ui::GetClipboardText(text) && text == "typed text"; })) << text;
  EXPECT_EQ(ScriptNames().size(), 6u);
  EXPECT_EQ(list_->Rows().SelCount(), 1);
}

class FakeParser : public workspace::CapturedFrameSource {
 public:
  int64_t RowCount() const override { return static_cast<int64_t>(rows.size()); }
  bool RowSelected(int64_t) const override { return true; }
  std::string RowFrameText(int64_t row) const override { return rows[static_cast<size_t>(row)]; }
  const CmdEvent* FrameCommand(int64_t frame) const override { return frame == 40 ? &write : nullptr; }
  Texts rows{"40", "41"};
  CmdEvent write;
};

TEST_F(FileEditMenusTest, DropsOnTheList) {
  FiveOperations();
  // An edited script: the question first; No loads the dropped script.
  w_->Props().flgScriptWasEdited = 1;
  dialogs_.QueueResult(ui::MsgResult::No);
  ASSERT_TRUE(list_->DropObject);
  list_->DropObject({script_.string()}, "", 10, 10);
  EXPECT_EQ(dialogs_.requests().size(), 1u);
  EXPECT_EQ(w_->Props().FileToSave, script_);
  const size_t loaded = Messages::EventList.size();
  // A text file is ignored without a word.
  list_->DropObject({(base_ / "notes.txt").string()}, "", 10, 10);
  EXPECT_EQ(dialogs_.requests().size(), 1u);

  // Captured frames from the parser's list, through the drag's text.
  FakeParser parser;
  parser.write.Code = 3;
  parser.write.ParameterData = {15, 5, 7, 0, 0};
  FileEditMenus::frame_source_override = &parser;
  list_->Rows().ClearSelection();
  list_->DropObject({}, "FI:40\r\n", 10, 10);
  ASSERT_EQ(Messages::EventList.size(), loaded + 1);
  EXPECT_EQ(Messages::EventList.back().Summary(), list_->Rows().Cell(list_->Rows().RowCount() - 1, 3));
  EXPECT_EQ(Messages::EventList.back().ParameterValue[1], "0x0005");
  EXPECT_EQ(w_->Props().flgScriptWasEdited, 1);
}

TEST_F(FileEditMenusTest, ARowDraggedWithTheMouse) {
  FiveOperations();
  ASSERT_TRUE(list_->DragReorderRows());
  qvo::test::Input sim;
  const wxPoint from = RowPoint(1), to = RowPoint(3);
  EXPECT_TRUE(sim.MouseMove(from));
  EXPECT_TRUE(sim.MouseDown());
  for (int step = 1; step <= 6; ++step) EXPECT_TRUE(sim.MouseDragTo(from + (to - from) * step / 6));
  EXPECT_TRUE(sim.MouseUp());
  PumpUntil([this] { return ScriptNames()[3] == "READ"; });
  EXPECT_EQ(ScriptNames(), (Texts{"WRITE", "PING", "Comment", "READ", "RESET"}));
  EXPECT_EQ(RowNames(), ScriptNames());
  for (int r = 0; r < 5; ++r) EXPECT_EQ(list_->Rows().Cell(r, 0), std::to_string(r));
  EXPECT_EQ(w_->Props().flgScriptWasEdited, 1) << "closing asks before it drops the move";

  // Expand All turns dragging off, Collapse All on again.
  EXPECT_TRUE(w_->MenuBar1().Dispatch("EditExpendAll"));
  EXPECT_FALSE(list_->DragReorderRows());
  EXPECT_GT(w_->Props().flgAllCollapsed, 0);
  EXPECT_TRUE(w_->MenuBar1().Dispatch("EditColapseAll"));
  EXPECT_TRUE(list_->DragReorderRows());
  EXPECT_EQ(list_->Rows().RowCount(), 5);
}

}  // namespace
}  // namespace plomar::mainwindow::test

namespace plomar::mainwindow::test {
namespace {

TEST_F(FileEditMenusTest, WindowCommandsShowOneInstanceAndBraFilesReset) {
  for (const char* item : {"menuHelpAbout", "FileSupportFiles", "ToolsDataFileGenerator", "HelpCheckForUpdate"}) {
    SCOPED_TRACE(item);
    ASSERT_TRUE(w_->MenuBar1().Dispatch(item));
    const size_t once = wxTopLevelWindows.GetCount();
    ASSERT_TRUE(w_->MenuBar1().Dispatch(item));
    EXPECT_EQ(wxTopLevelWindows.GetCount(), once);
  }
  if (auto* update = tools::CheckUpdate::IfOpen()) update->Close();

  Messages::ChannelContent.resize(2);
  for (auto& c : Messages::ChannelContent) c.flgFileIsGenerated = 1;
  EXPECT_TRUE(w_->MenuBar1().Dispatch("ToolsClearAllBRAFiles"));
  for (auto& c : Messages::ChannelContent) EXPECT_EQ(c.flgFileIsGenerated, 0);
}

}  // namespace
}  // namespace plomar::mainwindow::test

namespace plomar::mainwindow::test {
namespace {

// The parser window's own filtered list and frames behind the drop.
TEST_F(FileEditMenusTest, FramesFromTheOpenParserWindow) {
  viewers::KtrParser& parser = viewers::KtrParserWindow();
  auto& model = parser.Model();
  for (uint8_t code : {uint8_t{3}, uint8_t{0}, uint8_t{2}}) {
    FrameContent frame;
    CmdEvent command;
    command.Code = code;
    command.ParameterData = {15, 5, 7, 0, 0};
    frame.Command = command;
    model.Frames.push_back(frame);
  }
  model.Frames.push_back(FrameContent());  // no command
  model.iFilteredID = {0, 1, 2, 3};
  parser.ShowFiltered(false);
  ui::VirtualRows& rows = parser.ListboxFiltered().Rows();
  ASSERT_EQ(rows.RowCount(), 4);
  EXPECT_EQ(rows.Cell(2, 0), "2");
  for (int64_t r : {0, 2, 3}) rows.SetSelected(r, true);
  list_->DropObject({}, "FI:2\r\n", 10, 10);
  Texts names;
  for (const auto& e : Messages::EventList) names.push_back(e.Name);
  EXPECT_EQ(names, (Texts{"WRITE", "READ"}));
  viewers::CloseKtrParser();
  EXPECT_TRUE(PumpUntil([] { return !viewers::KtrParserOpen(); }));
}

}  // namespace
}  // namespace plomar::mainwindow::test
