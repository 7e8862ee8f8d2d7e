// Composing a script in the main window's event list, driven by real
// mouse clicks and keys: insert buttons, expanding, typing a value, the
// value pop-up, the contextual menu, deleting and the row colours.
#include <gtest/gtest.h>

#include <wx/image.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "plomar/generation/finalized_script_rows.h"
#include "plomar/mainwindow/window1.h"
#include "plomar/model/module1.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/script_store.h"
#include "plomar/tools/edit_block_list.h"
#include "plomar/tools/finalize_window.h"
#include "plomar/tools/finalized_script_window.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/workspace/command_line.h"
#include "plomar/workspace/event_list.h"
#include "plomar/workspace/open_recent.h"
#include "tests/plomar/ui/gui_env.h"
#include "tests/plomar/ui/text_fit.h"
#include "tests/support/temp_base.h"
#include "tests/support/wx_input.h"

namespace plomar::mainwindow::test {
namespace {

namespace fs = std::filesystem;
using ui::test::Pump;
using ui::test::PumpUntil;

class EventListWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetGlobals();
    Messages::ResetStore();
    fs::create_directories(base_ / "program");
    workspace::SetProgramFolder(base_ / "program");
    Module1::SetResourcesFolder(QVO_PLOMAR_RESOURCES);
    ui::SetDialogs(&dialogs_);
    ui::SetMenuPresenter(&menus_);
    w_ = &MainWindow();
    w_->OpenCommandLineScript(workspace::QuotedCommandLine({"/opt/Plomar"}));
    ASSERT_TRUE(PumpUntil([this] { return w_->IsVisible() && w_->Frame()->IsShownOnScreen(); }));
    list_ = w_->FindAs<ui::ListBox>("EventListbox");
    ASSERT_NE(list_, nullptr);
  }
  void TearDown() override {
    if (MainWindowExists()) {
      MainWindow().Props().flgScriptWasEdited = 0;
      MainWindow().Close();
      PumpUntil([] { return !MainWindowExists(); });
      Pump(20);
    }
    ui::SetMenuPresenter(nullptr);
    ui::SetDialogs(nullptr);
    workspace::SetProgramFolder({});
    Messages::SetView(nullptr);
    Messages::ResetStore();
    Module1::ResetGlobals();
  }

  ui::RowModel& Rows() { return list_->Rows(); }
  // Screen point at an offset inside a cell.
  wxPoint CellPoint(int row, int column, int dx = -1) {
    int x, y, w, h;
    EXPECT_TRUE(list_->CellBounds(row, column, x, y, w, h)) << row << "," << column;
    return list_->Widget()->ClientToScreen(wxPoint(x + (dx < 0 ? w / 2 : dx), y + h / 2));
  }
  void Click(wxPoint p, int button = wxMOUSE_BTN_LEFT) {
    EXPECT_TRUE(sim_.MouseMove(p));
    EXPECT_TRUE(sim_.MouseClick(button));
  }
  // Clicks a button and runs the loop until its operation is there.
  void ClickButton(const std::string& name) {
    wxWindow* b = w_->Find(name)->Widget();
    const size_t before = Messages::EventList.size();
    sim_.MouseMove(b->ClientToScreen(wxPoint(b->GetSize().GetWidth() / 2, b->GetSize().GetHeight() / 2)));
    sim_.MouseClick();
    PumpUntil([before] { return Messages::EventList.size() > before; });
  }
  void Shot(const std::string& name) {
    wxBitmap bmp = ui::test::Grab(w_->Frame());
    ASSERT_TRUE(bmp.IsOk());
    ASSERT_TRUE(bmp.ConvertToImage().SaveFile(ui::test::ShotPath(name), wxBITMAP_TYPE_PNG));
  }

  qvo::test::TempBase base_;
  ui::ScriptedDialogs dialogs_;
  ui::ScriptedMenus menus_;
  Window1* w_ = nullptr;
  ui::ListBox* list_ = nullptr;
  qvo::test::Input sim_;
};

TEST_F(EventListWindowTest, EachInsertButtonPlacesItsOperationBehindTheSelection) {
  const std::vector<std::pair<std::string, std::string>> buttons = {
      {"B_PingFrame", "PING"},
      {"B_ReadFrame", "READ"},
      {"B_WriteFrame", "WRITE"},
      {"B_UserFrame", "USER DEFINED"},
      {"B_DeviceEnum", "DEVICE ENUMERATION"},
      {"B_SetFrameShape", "SET FRAME SHAPE"},
      {"B_SetPageAddress", "SET PAGE ADDRESS"},
      {"B_PrepareChannels", "PREPARE CHANNELS"},
      {"B_ConfigDataPort", "CONFIGURE DATA PORT"},
      {"B_ConfigureChannels", "CONFIGURE CHANNELS"},
      {"B_SetPcmoClk", "SET PCMO CLOCK"},
      {"B_PrepareClockStop", "PREPARE CLOCK STOP"},
      {"B_ActivateClockStop1", "ACTIVATE CLOCK STOP"},
      {"B_ChangeClockGear", "CHANGE CLOCK GEAR"},
      {"B_SendMessage", "SEND MESSAGE"},
      {"B_Reset", "RESET"},
      {"B_FrameStart", "Frame Start"},
      {"B_LoopBegin", "Loop Begin"},
      {"B_LoopEnd", "Loop End"},
      {"B_BlockBegin", "Block Begin"},
      {"B_BlockEnd", "Block End"},
      {"B_LogBegin", "Log Begin"},
      {"B_LogEnd", "Log End"},
      {"B_StartStream", "Start Stream"},
      {"B_StopStream", "Stop Stream"},
      {"B_SetSSP", "Set SSP"},
      {"B_SetPDM", "PDM Enable"},
      {"B_ClockPause", "Clock Pause"},
      {"B_COMMENT", "Comment"},
  };
  // Nothing selected: the first press appends.
  ClickButton("B_COMMENT");
  ASSERT_EQ(Messages::EventList.size(), 1u);
  ClickButton("B_COMMENT");
  ASSERT_EQ(Rows().RowCount(), 2);
  // A real click on one button of each picture group and the two rows of
  // the top; the others through their control's own click event (a real
  // click costs the simulator close to half a second).
  const std::set<std::string> real = {"B_WriteFrame", "B_SetFrameShape", "B_ConfigDataPort", "B_ChangeClockGear",
                                      "B_SendMessage",  "B_LoopBegin",     "B_StopStream"};
  for (const auto& [button, name] : buttons) {
    SCOPED_TRACE(button);
    Rows().SetListIndex(0);
    list_->SetFocus();
    const size_t before = Messages::EventList.size();
    if (real.count(button) != 0) {
      ClickButton(button);
    } else {
      wxWindow* b = w_->Find(button)->Widget();
      wxCommandEvent click(wxEVT_BUTTON, b->GetId());
      click.SetEventObject(b);
      b->GetEventHandler()->ProcessEvent(click);
    }
    ASSERT_EQ(Messages::EventList.size(), before + 1);
    EXPECT_EQ(Rows().Cell(1, 2), name);
    EXPECT_EQ(Rows().Cell(1, 0), "1");
    EXPECT_EQ(Messages::EventList[1].Name, name);
    EXPECT_TRUE(Rows().Selected(1));
    EXPECT_FALSE(Rows().Selected(0));
    // The buttons never take the keyboard focus from the list.
    EXPECT_EQ(wxWindow::FindFocus(), list_->Body());
  }
  EXPECT_EQ(Rows().Cell(Rows().RowCount() - 1, 0), std::to_string(Messages::EventList.size() - 1));
  EXPECT_EQ(w_->Props().flgScriptWasEdited, 1);
}

TEST_F(EventListWindowTest, TriangleExpandsAMacroAndTypedValuesAreStored) {
  Messages::F_SetFrameShape();
  Messages::F_Write();
  EXPECT_TRUE(ui::test::Drawn(list_->Widget()));
  Click(CellPoint(0, 0, 8));  // the disclosure triangle
  ASSERT_TRUE(PumpUntil([&] { return Rows().Expanded(0); }));
  EXPECT_EQ(Rows().DescendantCount(0), 7);
  EXPECT_EQ(Rows().Cell(6, 2), "WRITE");
  EXPECT_EQ(w_->Props().flgAllCollapsed, 1);

  // WRITE (row 8) opens; its "Register Data (D)" takes typed keys.
  Click(CellPoint(8, 0, 8));
  ASSERT_TRUE(PumpUntil([&] { return Rows().Expanded(8); }));
  EXPECT_EQ(w_->Props().flgAllCollapsed, 2);
  w_->Props().flgScriptWasEdited = 0;
  Click(CellPoint(11, 3));
  ASSERT_TRUE(PumpUntil([&] { return list_->Editing(); }));
  sim_.Text("0x10");
  ASSERT_TRUE(PumpUntil([&] { return list_->ActiveCellText() == "0x10"; }));
  sim_.Char(WXK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return !list_->Editing(); }));
  EXPECT_EQ(Messages::EventList[1].ParameterValue[2], "0x10");
  EXPECT_EQ(Rows().Cell(8, 3), Messages::EventList[1].Summary());
  EXPECT_EQ(w_->Props().flgScriptWasEdited, 1);
  EXPECT_EQ(w_->Props().flgKeyDown, 0);
}

TEST_F(EventListWindowTest, IconPopupAndContextualMenuSetValues) {
  Messages::F_FrameBegin();
  Messages::F_Write();
  Rows().SetExpanded(0, true);  // "Select PHY (PHY)" is row 6
  EXPECT_TRUE(ui::test::Drawn(list_->Widget()));
  const int left = 64 + 24 + 218;
  ASSERT_EQ(list_->ColumnWidthsActual()[0] + list_->ColumnWidthsActual()[1] + list_->ColumnWidthsActual()[2], left);
  w_->Props().flgScriptWasEdited = 0;
  menus_.QueueChoice("1 - High PHY");
  Click(CellPoint(6, 3, 8));
  ASSERT_EQ(menus_.offered.size(), 1u);
  EXPECT_EQ(menus_.offered[0], (std::vector<std::string>{"0 - Basic PHY", "1 - High PHY", "Repeat - previous value"}));
  EXPECT_EQ(Messages::EventList[0].ParameterValue[5], "1 - High PHY");
  EXPECT_EQ(Rows().Cell(6, 3), "1 - High PHY");
  EXPECT_EQ(w_->Props().flgScriptWasEdited, 1);

  // A right click on column 1 lists the checker's messages.
  Rows().SetCell(11, 1, "E");
  w_->Props().iEventErrorID = {1};
  w_->Props().strEventError = {"Device not enumerated\r\nSecond line\r\n"};
  Click(CellPoint(11, 1), wxMOUSE_BTN_RIGHT);
  ASSERT_EQ(menus_.offered.size(), 2u);
  EXPECT_EQ(menus_.offered[1], (std::vector<std::string>{"Device not enumerated", "Second line"}));
  EXPECT_EQ(w_->Props().iMenuType, 1);

  // A right click on a value, even on its icon, opens the contextual menu
  // alone: it offers the values and the choice lands there.
  menus_.QueueChoice("0 - Basic PHY");
  Click(CellPoint(6, 3, 8), wxMOUSE_BTN_RIGHT);
  ASSERT_EQ(menus_.offered.size(), 3u);
  EXPECT_EQ(Messages::EventList[0].ParameterValue[5], "0 - Basic PHY");
  EXPECT_EQ(w_->Props().iMenuType, 0);
}

// Every edit is followed by the whole-script check: a NAK asked of a Frame
// Start marks its row "W", and a click on the row shows the message under
// the list; the value edited back clears both.
TEST_F(EventListWindowTest, CheckerMarksANakAndShowsItsMessage) {
  ClickButton("B_FrameStart");
  ASSERT_EQ(Messages::EventList.size(), 1u);
  EXPECT_TRUE(ui::test::Drawn(list_->Widget()));
  EXPECT_EQ(Rows().Cell(0, 1), "") << "a Frame Start as inserted is sound";
  Click(CellPoint(0, 0, 8));  // the disclosure triangle
  ASSERT_TRUE(PumpUntil([&] { return Rows().Expanded(0); }));
  int nak = -1;
  for (int r = 1; r < Rows().RowCount(); ++r)
    if (Rows().Cell(r, 2) == "Negative Acknowledgment (NAK)") nak = r;
  ASSERT_GT(nak, 0);
  auto* comment = w_->FindAs<ui::TextArea>("T_EventComment");
  ASSERT_NE(comment, nullptr);

  auto type_nak = [&](const std::string& value) {
    Click(CellPoint(nak, 3));
    ASSERT_TRUE(PumpUntil([&] { return list_->Editing(); }));
    sim_.Text(value.c_str());
    ASSERT_TRUE(PumpUntil([&] { return list_->ActiveCellText() == value; }));
    sim_.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return !list_->Editing(); }));
    ASSERT_EQ(Messages::EventList[0].ParameterValue[8], value);
  };
  const std::string warning = "Warning: The command has a NAK response ";
  type_nak("1 - Yes");
  EXPECT_EQ(Rows().Cell(0, 1), "W");
  EXPECT_EQ(w_->Props().iEventErrorID, (std::vector<int64_t>{0}));
  EXPECT_EQ(w_->Props().strEventError, (std::vector<std::string>{warning + "\r\n"}));
  // A click on a child row leaves the message area alone; one on the
  // operation's row shows its message.
  EXPECT_EQ(comment->Text(), "");
  Click(CellPoint(0, 2));
  ASSERT_TRUE(PumpUntil([&] { return comment->Text() == warning; }));

  type_nak("0 - No");
  EXPECT_EQ(Rows().Cell(0, 1), "");
  EXPECT_TRUE(w_->Props().iEventErrorID.empty());
  EXPECT_TRUE(w_->Props().strEventError.empty());
  Click(CellPoint(0, 2));
  ASSERT_TRUE(PumpUntil([&] { return comment->Text().empty(); }));
}

// With a typed value's editor open, a right click offers the list's values,
// not the text field's own Cut/Copy/Paste, and the choice goes into the
// open editor.
TEST_F(EventListWindowTest, RightClickInTheOpenEditorOffersTheValues) {
  Messages::F_Write();
  Rows().SetExpanded(0, true);  // row 1 "Device Address (DA)", typed
  EXPECT_TRUE(ui::test::Drawn(list_->Widget()));
  Click(CellPoint(1, 3));
  ASSERT_TRUE(PumpUntil([&] { return list_->Editing(); }));
  menus_.QueueChoice("3 - Device 3");
  const size_t before = menus_.offered.size();
  Click(CellPoint(1, 3), wxMOUSE_BTN_RIGHT);  // the editor covers the cell
  ASSERT_EQ(menus_.offered.size(), before + 1);
  EXPECT_EQ(menus_.offered.back().front(), "0 - Not Enumerated");
  ASSERT_TRUE(list_->Editing()) << "the editor stays open";
  EXPECT_EQ(list_->ActiveCellText(), "3 - Device 3");
  sim_.Char(WXK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return !list_->Editing(); }));
  EXPECT_EQ(Messages::EventList[0].ParameterValue[0], "3 - Device 3");
  EXPECT_EQ(Rows().Cell(1, 3), "3 - Device 3");
}

// A stream started in the frame of SET FRAME SHAPE's bank switch, whose 512
// interval does not divide the 96 slots of 48 x 2 frames: its row reads "W"
// and its message shows under the list, whole.
TEST_F(EventListWindowTest, AStreamStartedInABankSwitchFrameIsWarnedOf) {
  Module1::Streams[0] = std::make_unique<StreamCollection>();
  Stream tone;
  tone.iSampleInterval = 512;
  tone.iSampleLength = 16;
  tone.Name = "Tone";
  Module1::Streams[0]->DataStream.push_back(tone);
  Module1::Streams[0]->iNumberOfStream = 1;
  for (const char* button : {"B_DeviceEnum", "B_ConfigDataPort", "B_ConfigureChannels", "B_SetFrameShape",
                             "B_StartStream"})
    ClickButton(button);
  ASSERT_EQ(Messages::EventList.size(), 5u);
  // Port 1 of slave 1 waits in bank 1 with a channel on; the shape switches
  // every slave to bank 1.
  Messages::EventList[1].ParameterValue[2] = "1 - Bank 1";
  Messages::EventList[1].ParameterValue[4] = "A0 - Tone";
  Messages::EventList[2].ParameterValue[2] = "1 - Bank 1";
  Messages::EventList[2].ParameterValue[3] = "1 - Activate";
  Messages::EventList[3].ParameterValue[1] = "1 - Bank 1";
  Messages::EventList[4].ParameterValue[0] = "A0 - Tone";
  w_->EventListRefresh();
  Rows().ClearSelection();
  w_->SpotErrors();
  ASSERT_EQ(Rows().Cell(4, 2), "Start Stream");
  EXPECT_EQ(Rows().Cell(4, 1), "W");
  auto* comment = w_->FindAs<ui::TextArea>("T_EventComment");
  ASSERT_NE(comment, nullptr);
  EXPECT_TRUE(ui::test::Drawn(list_->Widget()));
  Click(CellPoint(4, 2));
  ASSERT_TRUE(PumpUntil([&] { return !comment->Text().empty(); }));
  EXPECT_EQ(comment->Text(),
            "Warning: The stream's samples start one frame before the stream synchronization point of Slave 1/Port 1 "
            "and miss its slots. A Frame Start before the Start Stream starts it there. ");
  EXPECT_TRUE(ui::test::Drawn(comment->Widget()));
  Shot("event_list_stream_in_bank_switch_frame.png");
}

// Every message of an operation shows under the list, a loop-length entry
// beside the Loop Begin's own; each check and each load clears what the
// previous one left there.
TEST_F(EventListWindowTest, AllMessagesOfTheOperationShowAndChecksClearTheLine) {
  Messages::F_LoopBegin();
  Messages::F_LoopBegin();
  Messages::F_FrameBegin();
  Messages::F_LoopEnd();
  ASSERT_EQ(Messages::EventList.size(), 4u);
  Messages::EventList[2].ParameterValue[0] = "4";
  Rows().ClearSelection();
  auto* comment = w_->FindAs<ui::TextArea>("T_EventComment");
  ASSERT_NE(comment, nullptr);
  w_->SpotErrors();
  EXPECT_TRUE(ui::test::Drawn(list_->Widget()));
  auto shown = [&] {
    std::string t = comment->Text();
    t.erase(std::remove(t.begin(), t.end(), '\r'), t.end());
    return t;
  };
  Click(CellPoint(1, 2));
  ASSERT_TRUE(PumpUntil([&] { return !shown().empty(); }));
  EXPECT_EQ(shown(),
            "Error: Loops can't be nested. \nError: this loop must have a multiple of 15 frames. Add 11 Frame(s) to "
            "the existing 4 ones.");

  w_->SpotErrors();
  EXPECT_EQ(comment->Text(), "");
  Click(CellPoint(1, 2));
  ASSERT_TRUE(PumpUntil([&] { return !shown().empty(); }));
  const fs::path script = base_ / "empty.lst";
  w_->Props().flgScriptWasEdited = 0;
  ASSERT_EQ(w_->FileSave(&script), 0);
  ASSERT_EQ(w_->FileLoad(script), 0);
  EXPECT_EQ(comment->Text(), "") << "the previous script's messages stay after a load";
}

TEST_F(EventListWindowTest, DeleteKeyAndMenuCommands) {
  Messages::F_Write();
  Messages::F_Read();
  Messages::F_Ping();
  EXPECT_TRUE(ui::test::Drawn(list_->Widget()));
  Click(CellPoint(1, 2));
  ASSERT_TRUE(Rows().Selected(1));
  sim_.Char(WXK_DELETE);
  ASSERT_TRUE(PumpUntil([] { return Messages::EventList.size() == 2; }));
  EXPECT_EQ(Rows().Cell(1, 2), "PING");
  EXPECT_TRUE(Rows().Selected(1));
  EXPECT_TRUE(w_->MenuBar1().Find("EditClear")->enabled);
  EXPECT_TRUE(w_->MenuBar1().Dispatch("EditClear"));
  EXPECT_EQ(Messages::EventList.size(), 1u);
  dialogs_.QueueResult(ui::MsgResult::Yes);
  EXPECT_TRUE(w_->MenuBar1().Dispatch("EditClearAllEvents"));
  EXPECT_EQ(Rows().RowCount(), 0);
  Messages::F_Write();
  if (auto* t = w_->FindAs<ui::TextField>("T_Creator")) t->SetText("me");
  dialogs_.QueueResult(ui::MsgResult::Yes);
  EXPECT_TRUE(w_->MenuBar1().Dispatch("FileNewEventList"));
  EXPECT_EQ(Rows().RowCount(), 0);
  EXPECT_EQ(w_->FindAs<ui::TextField>("T_Creator")->Text(), "");
  EXPECT_EQ(w_->Title(), "Qvo ZiravOvor Plomar");
  EXPECT_EQ(w_->FindAs<ui::ListBox>("StreamListBox")->Rows().RowCount(), 2);  // the two ports
  // Every row collapsed: rows can be dragged; the handler moves the
  // operations with them.
  EXPECT_TRUE(list_->DragReorderRows());
}

// A Loop Begin count typed as "-1" (endless) or "-5" shows in its row as
// typed, drawn whole on the screen.
TEST_F(EventListWindowTest, NegativeLoopCountsShowAsTyped) {
  Messages::F_LoopBegin();
  Messages::F_FrameBegin();
  Messages::F_LoopEnd();
  ui::test::DrawnTextLog drawn;
  drawn.KeepAll(true);
  for (const char* count : {"-1", "-5"}) {
    SCOPED_TRACE(count);
    Messages::EventList[0].ParameterValue[0] = count;
    w_->EventListRefresh();
    EXPECT_EQ(Rows().Cell(0, 3), std::string("CNT=") + count);
    drawn.ClearDrawn();
    EXPECT_TRUE(ui::test::Drawn(list_->Widget()));
    bool seen = false;
    for (const auto& d : drawn.Drawn()) seen = seen || d.text == std::string("CNT=") + count;
    EXPECT_TRUE(seen) << "not drawn";
  }
}

TEST_F(EventListWindowTest, RowsArePaintedByKind) {
  Messages::F_BlockBegin();
  Messages::F_Write();
  Messages::F_BlockEnd();
  Messages::F_AddComment();
  Messages::F_LoopBegin();
  Messages::F_Ping();
  Messages::F_FrameBegin();
  Messages::EventList[1].InBlock = 1;
  Messages::EventList[5].TestCriterions.emplace_back();
  Rows().ClearSelection();
  Rows().SetExpanded(6, true);  // row 12 "Select PHY (PHY)" shows the list icon
  wxImage image = ui::test::Grab(w_->Frame()).ConvertToImage();
  const wxPoint origin = w_->Frame()->GetScreenPosition();
  auto pixel = [&](int row, int column, int dx) {
    const wxPoint p = CellPoint(row, column, dx) - origin;
    return (uint32_t{image.GetRed(p.x, p.y)} << 16) | (uint32_t{image.GetGreen(p.x, p.y)} << 8) |
           image.GetBlue(p.x, p.y);
  };
  struct Case {
    int row;
    uint32_t colour;
  };
  for (const Case& c : {Case{0, 0xFFEA6F}, Case{1, 0xFFF4BB}, Case{2, 0xFFEA6F}, Case{3, 0xA07814},
                        Case{4, 0xA01478}, Case{5, 0xF0F0F0}, Case{6, 0xFFFFFF}})
    EXPECT_EQ(pixel(c.row, 2, 210), c.colour) << c.row;  // right of the name, past its text
  // The list icon stands at the left of a menu value (its frame at x 15),
  // and the value's text starts behind it; a typed value has neither.
  EXPECT_NE(pixel(12, 3, 15), 0xFFFFFFu);
  EXPECT_EQ(pixel(7, 3, 15), 0xFFFFFFu);
  EXPECT_EQ(Rows().CellAlignmentOffset(12, 3), 22);
  EXPECT_EQ(Rows().CellAlignmentOffset(7, 3), 0);
  // The icon is the shipped picture, at x 0, y 1 of the cell.
  const wxImage shipped(wxString::FromUTF8(std::string(QVO_PLOMAR_RESOURCES) + "/ListIcon.tiff"));
  ASSERT_TRUE(shipped.IsOk());
  int cx = 0, cy = 0, cw = 0, ch = 0;
  ASSERT_TRUE(list_->CellBounds(12, 3, cx, cy, cw, ch));
  const wxPoint cell = list_->Widget()->ClientToScreen(wxPoint(cx, cy + 1)) - origin;
  int differ = 0;
  for (int y = 0; y < shipped.GetHeight(); ++y)
    for (int x = 0; x < shipped.GetWidth(); ++x)
      if (image.GetRed(cell.x + x, cell.y + y) != shipped.GetRed(x, y) ||
          image.GetGreen(cell.x + x, cell.y + y) != shipped.GetGreen(x, y) ||
          image.GetBlue(cell.x + x, cell.y + y) != shipped.GetBlue(x, y))
        ++differ;
  EXPECT_EQ(differ, 0);
  Shot("plomar_event_list.png");
}

// "Edit List" on a Block Begin's definition opens the block list editor; its
// text is stored into that operation when the editor closes.
TEST_F(EventListWindowTest, BlockListEditorStoresItsLinesOnClosing) {
  using tools::EditBlockList;
  Messages::F_BlockBegin();
  Messages::F_BlockEnd();
  Messages::F_BlockBegin();
  Messages::EventList[0].strBlockData = {"X", "Y"};
  Messages::EventList[0].ParameterValue[0] = "From List";
  Rows().SetExpanded(0, true);
  EXPECT_TRUE(ui::test::Drawn(list_->Widget()));
  auto editList = [this](int row) {
    menus_.QueueChoice("Edit List");
    w_->Frame()->Raise();
    EXPECT_TRUE(ui::test::Drawn(list_->Widget()));
    Click(CellPoint(row, 0));
    Click(CellPoint(row, 3), wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([] { return EditBlockList::IfOpen() != nullptr; }))
        << menus_.offered.size() << " " << (menus_.offered.empty() ? "" : menus_.offered.back().front()) << " "
        << Rows().Cell(row, 2) << "|" << Rows().Cell(row, 3);
    EXPECT_TRUE(PumpUntil([] { return ui::test::ShownOnScreen(EditBlockList::IfOpen()); }));
  };
  editList(1);
  EditBlockList& editor = *EditBlockList::IfOpen();
  EXPECT_TRUE(ui::test::ShownOnScreen(&editor));
  EXPECT_EQ(editor.Title(), "Block Definition List");
  // On screen at its size, beside a main window that still takes input.
  EXPECT_TRUE(editor.Frame()->IsShownOnScreen());
  EXPECT_TRUE(w_->Frame()->IsEnabled());
  EXPECT_EQ(editor.ContentWidth(), EditBlockList::kWidth);
  EXPECT_EQ(editor.ContentHeight(), EditBlockList::kHeight);
  EXPECT_EQ(editor.TextAreaList().Text(), "X\nY\n");
  EXPECT_EQ(Module1::flgShowBlockOpen, 1);
  // A dropped file adds its "%" lines after the text; a missing one says so.
  const fs::path file = base_ / "entries.txt";
  std::ofstream(file, std::ios::binary) << "// comment\r\n%A=1\r\n   %B = 2  \r\n";
  editor.DropFiles({file.string(), "/no/such/file"});
  EXPECT_EQ(editor.TextAreaList().Text(), "X\nY\n%A=1\n%B = 2\n");
  editor.DropFiles({(base_ / "missing.txt").string()});
  ASSERT_FALSE(dialogs_.requests().empty());
  EXPECT_EQ(dialogs_.requests().back().text, "File not found");
  w_->Props().flgScriptWasEdited = 0;
  editor.Close();
  ASSERT_TRUE(PumpUntil([] { return EditBlockList::IfOpen() == nullptr; }));
  EXPECT_EQ(Messages::EventList[0].strBlockData, (std::vector<std::string>{"X", "Y", "%A=1", "%B = 2"}));
  EXPECT_EQ(Rows().Cell(1, 3), "From List");
  EXPECT_TRUE(Rows().Expanded(0));
  EXPECT_EQ(Module1::flgShowBlockOpen, 0);
  EXPECT_EQ(w_->Props().flgScriptWasEdited, 1);

  // Everything deleted: no entries, "None".
  editList(1);
  EditBlockList::IfOpen()->TextAreaList().SetText("  \n\n");
  EditBlockList::IfOpen()->Close();
  ASSERT_TRUE(PumpUntil([] { return EditBlockList::IfOpen() == nullptr; }));
  EXPECT_TRUE(Messages::EventList[0].strBlockData.empty());
  EXPECT_EQ(Rows().Cell(1, 3), "None");

  // "Edit List" on another Block Begin stores the open text into its own
  // operation first.
  editList(1);
  EditBlockList::IfOpen()->TextAreaList().SetText("P\nQ");
  const int second = Rows().RowCount() - 1;
  Rows().SetExpanded(second, true);
  EXPECT_TRUE(ui::test::Drawn(list_->Widget()));
  editList(second + 1);
  EXPECT_EQ(Messages::EventList[0].strBlockData, (std::vector<std::string>{"P", "Q"}));
  EXPECT_EQ(EditBlockList::IfOpen()->TextAreaList().Text(), "");
  EXPECT_TRUE(EditBlockList::IfOpen()->Frame()->IsShownOnScreen());
  // Deleted while the editor was open: nothing is stored anywhere.
  EditBlockList::IfOpen()->TextAreaList().SetText("R");
  Messages::EventList.erase(Messages::EventList.begin() + 2);
  EditBlockList::IfOpen()->Close();
  ASSERT_TRUE(PumpUntil([] { return EditBlockList::IfOpen() == nullptr; }));
  EXPECT_EQ(Messages::EventList[0].strBlockData, (std::vector<std::string>{"P", "Q"}));
  EXPECT_NE(dialogs_.requests().back().text.find("no longer in the script"), std::string::npos);
}

// Each shortcut of the menu bar reaches its command while the event list has
// the focus from a click on a row: the list keeps only its own keys.
TEST_F(EventListWindowTest, ShortcutsWorkWhileTheListHasTheFocus) {
  Messages::F_Write();
  Messages::F_Read();
  Messages::F_Ping();
  ASSERT_TRUE(ui::test::Drawn(list_->Widget()));
  auto focusRow = [&](int row) {
    Click(CellPoint(row, 2));
    ASSERT_TRUE(PumpUntil([&] { return Rows().Selected(row) && wxWindow::FindFocus() == list_->Body(); }));
  };
  auto asked = [&](const std::string& kind, const std::string& text) {
    for (const auto& r : dialogs_.requests())
      if (r.kind == kind && r.text.find(text) != std::string::npos) return true;
    return false;
  };

  focusRow(1);
  sim_.Char('c', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([] { return Messages::CopyList.size() == 1; })) << "Ctrl+C";
  EXPECT_EQ(Messages::CopyList[0].Name, "READ");

  focusRow(2);
  sim_.Char('v', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([] { return Messages::EventList.size() == 4; })) << "Ctrl+V";
  EXPECT_EQ(Messages::EventList[3].Name, "READ");

  focusRow(0);
  sim_.Char('f', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return Rows().RowCount() > 4; })) << "Ctrl+F";
  focusRow(0);
  sim_.Char('d', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return Rows().RowCount() == 4; })) << "Ctrl+D";

  const fs::path script = base_ / "saved.lst";
  w_->Props().FileToSave = script;
  focusRow(1);
  sim_.Char('s', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(script) && w_->Props().flgScriptWasEdited == 0; })) << "Ctrl+S";

  focusRow(1);
  dialogs_.QueueResult(ui::MsgResult::No);
  sim_.Char('n', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return asked("message", "Do you really want to clear everything"); })) << "Ctrl+N";
  EXPECT_EQ(Messages::EventList.size(), 4u);

  focusRow(1);
  sim_.Char('o', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return asked("open", ""); })) << "Ctrl+O";
  EXPECT_EQ(Messages::EventList.size(), 4u);

  focusRow(1);
  sim_.Char('e', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([] { return generation::ScriptView::IfOpen() != nullptr; })) << "Ctrl+E";
  EXPECT_EQ(w_->Props().flgGenerationTarget, 1);
  PumpUntil([] { return tools::Finalize::IfOpen() == nullptr; });
  generation::ScriptView::IfOpen()->Close();
  PumpUntil([] { return generation::ScriptView::IfOpen() == nullptr; });
  generation::PublishFinalizedScript(nullptr);
}

}  // namespace
}  // namespace plomar::mainwindow::test
