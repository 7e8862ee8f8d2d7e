// The "Finalize Script" window as FINALIZE opens it: a fresh window on each
// run, the main window's flag, and its menu shortcuts taking precedence over
// the main window's while it is active.

#include <chrono>
#include <string>
#include <vector>

#include "platform/base.h"
#include "platform/files.h"
#include "plomar/generation/analyzer_link.h"
#include "plomar/generation/generation_busy.h"
#include "plomar/generation/script_view_send.h"
#include "plomar/generation/finalized_script_rows.h"
#include "plomar/mainwindow/finalize_host.h"
#include "plomar/script/catalogue.h"
#include "plomar/tools/finalize_window.h"
#include "plomar/tools/finalized_script_window.h"
#include "tests/plomar/generation/taking_analyzer.h"
#include "tests/plomar/mainwindow/main_window_fixture.h"
#include "tests/support/wx_input.h"

namespace plomar::mainwindow::test {
namespace {

using generation::ScriptView;

class ScriptViewOpen : public MainWindowTest {
 protected:
  void TearDown() override {
    ScriptView::actions = {};
    if (ScriptView* open = ScriptView::IfOpen()) open->Close();
    PumpUntil([] { return ScriptView::IfOpen() == nullptr; });
    Pump(20);
    generation::PublishFinalizedScript(nullptr);
    MainWindowTest::TearDown();
  }
  Window1& Open() {
    Window1& w = Start({"/opt/Plomar"});
    fs::create_directories(platform::Folder("tmp"));
    Messages::EventList.clear();
    Messages::F_FrameBegin();
    Messages::F_Write();
    return w;
  }
  // FINALIZE, then the window it opens.
  ScriptView* Finalize(Window1& w) {
    ScriptView* before = ScriptView::IfOpen();
    EXPECT_TRUE(w.Finalizer().Press(generation::FinalizeTarget::kFinalizeOnly));
    EXPECT_TRUE(PumpUntil([before] { return ScriptView::IfOpen() != nullptr && ScriptView::IfOpen() != before; }));
    ScriptView* view = ScriptView::IfOpen();
    EXPECT_TRUE(PumpUntil([view] { return ui::test::ShownOnScreen(view); }));
    PumpUntil([] { return tools::Finalize::IfOpen() == nullptr; });
    EXPECT_TRUE(ui::test::Drawn(view->Frame()));
    return view;
  }
  // A click into the list, below its rows, makes the window the active one.
  void Focus(ScriptView& view) {
    view.Frame()->Raise();
    wxWindow* body = view.ScriptListbox->Body();
    // Drawn on top: the raise has reached the X server before the click.
    EXPECT_TRUE(ui::test::Drawn(body));
    const wxSize size = body->GetSize();
    EXPECT_TRUE(sim_.MouseMove(body->ClientToScreen(wxPoint(size.GetWidth() / 2, size.GetHeight() - 10))));
    EXPECT_TRUE(sim_.MouseClick());
  }

  qvo::test::Input sim_;
};

TEST_F(ScriptViewOpen, FinalizeOpensAFreshWindowEachRun) {
  Window1& w = Open();
  ScriptView* first = Finalize(w);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(w.Props().flgScriptViewOpen, 1);
  EXPECT_EQ(first->ScriptListbox->Rows().RowCount(), static_cast<int64_t>(Messages::ScriptList.size()));
  EXPECT_EQ(first->Rows().Cell(1, 2), Messages::ScriptList[1].Name);
  EXPECT_FALSE(w.Props().strXML.empty());
  EXPECT_EQ(w.Props().strXML, first->Script().xml);
  first->iBlockID = 7;
  first->ScriptListbox_ExpandRow(0);

  // A second run on a longer script replaces the window by a new one.
  Messages::F_Write();
  ScriptView* second = Finalize(w);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->iBlockID, 0);
  EXPECT_EQ(second->ScriptListbox->Rows().RowCount(), static_cast<int64_t>(Messages::ScriptList.size()));
  EXPECT_FALSE(second->Rows().Expanded(0));
  EXPECT_EQ(w.Props().flgScriptViewOpen, 1);
}

TEST_F(ScriptViewOpen, ItsShortcutsWinWhileItIsActiveAndCtrlQClosesOnlyIt) {
  Window1& w = Open();
  ScriptView* view = Finalize(w);
  ASSERT_NE(view, nullptr);
  std::vector<std::string> ran;
  ScriptView::actions.menuSaveXml = [&](ScriptView& v) {
    ran.push_back(&v == ScriptView::IfOpen() ? "save xml" : "other");
    return true;
  };
  ScriptView::actions.menuSendXml = [&](ScriptView&) {
    ran.push_back("send");
    return true;
  };
  ScriptView::actions.menuSaveScriptFile = [&](ScriptView&) {
    ran.push_back("save script");
    return true;
  };
  const size_t dialogs_before = dialogs_.requests().size();

  Focus(*view);
  sim_.Char('s', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return ran.size() == 1; }));
  sim_.Char('t', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return ran.size() == 2; }));
  sim_.Char('s', wxMOD_CONTROL | wxMOD_SHIFT);
  ASSERT_TRUE(PumpUntil([&] { return ran.size() == 3; }));
  EXPECT_EQ(ran, (std::vector<std::string>{"save xml", "send", "save script"}));
  // The main window's own Ctrl+S (save the script) never ran.
  EXPECT_EQ(dialogs_.requests().size(), dialogs_before);

  sim_.Char('q', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([] { return ScriptView::IfOpen() == nullptr; }));
  EXPECT_EQ(w.Props().flgScriptViewOpen, 0);
  EXPECT_TRUE(MainWindowExists());
  EXPECT_TRUE(w.IsVisible());
}

// The buttons and menu items reach the saves and sends of the main window.
TEST_F(ScriptViewOpen, SavesAndSendsFromTheButtonsAndTheMenu) {
  Window1& w = Open();
  w.Finalizer().handOver.periodMs = 10;
  w.Finalizer().handOver.afterSleep = plomar::test::TakeHandedOverLine;
  ScriptView* view = Finalize(w);
  ASSERT_NE(view, nullptr);
  const std::vector<std::string> xml = view->Script().xml;
  ASSERT_FALSE(xml.empty());
  std::string want;
  for (const auto& line : xml) want += line + "\r\n";

  // Save XML Script: the proposed name, then the file in CR LF.
  const fs::path saved = base_.path() / "out.xml";
  dialogs_.QueuePath(saved.string());
  view->B_SaveXML->Push();
  ASSERT_FALSE(dialogs_.requests().empty());
  EXPECT_EQ(dialogs_.requests().back().kind, "save");
  EXPECT_EQ(dialogs_.requests().back().proposed_name, "script.xml");
  EXPECT_EQ(platform::ReadFile(saved).value_or(""), want);
  // Cancelled: nothing written, nothing shown.
  const size_t asked = dialogs_.requests().size();
  EXPECT_TRUE(view->Menu().Dispatch("FileSaveXMLScript"));
  EXPECT_EQ(dialogs_.requests().size(), asked + 1);
  EXPECT_TRUE(Messages().empty());

  // The button's send: the window's XML and the line; the window stays.
  view->B_SendXML->Push();
  EXPECT_EQ(platform::ReadFile(generation::DefaultXmlFile()).value_or(""), want);
  EXPECT_EQ(platform::ReadFile(generation::AnalyzerCommandFile()).value_or(""), generation::kLoadDefaultXmlLine);
  EXPECT_EQ(w.Props().CmdFolderItem, generation::AnalyzerCommandFile());
  EXPECT_EQ(ScriptView::IfOpen(), view);
  platform::Remove(generation::AnalyzerCommandFile());

  // The menu's send while another generation runs: its message, the window stays.
  ASSERT_TRUE(generation::TryBeginGeneration());
  EXPECT_TRUE(view->Menu().Dispatch("FileSandXMLtoTrafficGenerator"));
  generation::EndGeneration();
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(Messages().back(), generation::kGenerationActiveMessage);
  EXPECT_FALSE(platform::Exists(generation::AnalyzerCommandFile()));
  EXPECT_EQ(ScriptView::IfOpen(), view);

  // Otherwise it generates again, closes the window and sends.
  EXPECT_TRUE(view->Menu().Dispatch("FileSandXMLtoTrafficGenerator"));
  EXPECT_EQ(ScriptView::IfOpen(), nullptr);
  EXPECT_EQ(w.Props().flgScriptViewOpen, 0);
  EXPECT_EQ(platform::ReadFile(generation::AnalyzerCommandFile()).value_or(""), generation::kLoadDefaultXmlLine);
  EXPECT_FALSE(w.Props().strXML.empty());
}

// The button's send runs on the window thread and waits as code 10 does:
// ten polls (about two seconds) for another client's lock, for an earlier
// line nobody takes and for the take of its own, then says so in its box
// and the window answers again.
TEST_F(ScriptViewOpen, TheSendWaitsTenPollsEachAndSaysSo) {
  Window1& w = Open();
  int polls = 0;
  w.Finalizer().handOver.afterSleep = [&polls] { ++polls; };
  ScriptView* view = Finalize(w);
  ASSERT_NE(view, nullptr);
  // The button is on the XML page.
  view->TabPanel1->SetValue(1);
  wxWindow* button = view->B_SendXML->Widget();
  ASSERT_TRUE(PumpUntil([button] { return button->IsShownOnScreen(); }));
  const std::string earlier = "LoadXML,020,C:\\Qvo\\ZiravOvor\\tmp\\earlier.xml";
  struct Case {
    const char* what;
    bool earlierLine;
    bool lockHeld;
    std::string box;
    std::string leftInCommandFile;
  } cases[] = {
      {"an earlier line", true, false, generation::kAnalyzerBusyMessage, earlier},
      {"another client's lock", false, true, generation::kAnalyzerBusyMessage, ""},
      {"nobody takes", false, false, generation::kAnalyzerNotTakenLine, std::string(generation::kLoadDefaultXmlLine)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::Remove(generation::AnalyzerCommandFile());
    if (c.earlierLine) {
      ASSERT_TRUE(platform::AtomicWrite(generation::AnalyzerCommandFile(), earlier));
    }
    platform::FileLock other(generation::AnalyzerLockFile());
    if (c.lockHeld) {
      ASSERT_TRUE(other.TryLock());
    }
    polls = 0;
    const size_t boxes = Messages().size();

    view->Frame()->Raise();
    ASSERT_TRUE(ui::test::Drawn(button));
    const auto pressed = std::chrono::steady_clock::now();
    ASSERT_TRUE(sim_.MouseMove(button->ClientToScreen(wxPoint(button->GetSize().GetWidth() / 2,
                                                               button->GetSize().GetHeight() / 2))));
    ASSERT_TRUE(sim_.MouseClick());
    ASSERT_TRUE(PumpUntil([&] { return Messages().size() > boxes; }));
    const auto answered = std::chrono::steady_clock::now() - pressed;

    EXPECT_EQ(Messages().back(), c.box);
    EXPECT_EQ(polls, 10);
    // The polls are the measure; the clock only shows it is far from the
    // ten seconds of fifty polls.
    EXPECT_LT(answered, std::chrono::seconds(7));
    EXPECT_EQ(platform::ReadFile(generation::AnalyzerCommandFile()).value_or(""), c.leftInCommandFile);
    EXPECT_EQ(ScriptView::IfOpen(), view);
    EXPECT_TRUE(PumpUntil([view] { return ui::test::ShownOnScreen(view); }));
  }
}

}  // namespace
}  // namespace plomar::mainwindow::test
