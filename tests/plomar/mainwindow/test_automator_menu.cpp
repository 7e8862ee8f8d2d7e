// Tools > Script Automator from the main window: a run loads each copy into
// the main window, writes its XML, and leaves a blank script; the main
// window takes no input while the run lasts, and closing the main window
// stops a run. Meanwhile the automator window stays the user's: the focus
// stays there, an edit of the table lands, and the XML option counts from
// the next copy on.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wx/toplevel.h>

#include "platform/base.h"
#include "platform/files.h"
#include "platform/text.h"
#include "plomar/generation/automator_xmp.h"
#include "plomar/generation/generation_busy.h"
#include "plomar/mainwindow/finalize_host.h"
#include "plomar/script/macro_expansion.h"
#include "plomar/tools/automator_window.h"
#include "plomar/tools/finalize_window.h"
#include "plomar/ui/controls.h"
#include "plomar/ui/core/ui_dispatch.h"
#include "plomar/ui/list_box.h"
#include "tests/plomar/generation/automator_fixture.h"
#include "tests/plomar/generation/taking_analyzer.h"
#include "tests/plomar/mainwindow/main_window_fixture.h"
#include "tests/plomar/script/library_streams.h"

namespace plomar::mainwindow::test {
namespace {

// Holds a run at one of its steps: the steps a worker hands to the UI thread
// pass until `hold_after` holds after one of them has run; from then on the
// worker waits at its next step until Open(). `hold_after` runs on the UI
// thread after every step.
class RunGate : public ui::UiDispatcher {
 public:
  RunGate() : inner_(&ui::GetUiDispatcher()) { ui::SetUiDispatcher(this); }
  ~RunGate() override {
    Open();
    ui::SetUiDispatcher(inner_);
  }
  void HoldAfter(std::function<bool()> cond) {
    std::lock_guard lk(state_->m);
    state_->hold_after = std::move(cond);
  }
  // A step waits at the gate.
  bool Holding() {
    std::lock_guard lk(state_->m);
    return state_->closed && !state_->held.empty();
  }
  // Lets the waiting step go on; the run is held again once `next` holds
  // after a step (never without one).
  void Open(std::function<bool()> next = nullptr) {
    std::deque<std::function<void()>> held;
    {
      std::lock_guard lk(state_->m);
      state_->closed = false;
      state_->hold_after = std::move(next);
      held.swap(state_->held);
    }
    for (auto& work : held) Pass(std::move(work));
  }
  void Post(std::function<void()> work) override {
    {
      std::lock_guard lk(state_->m);
      if (state_->closed) {
        state_->held.push_back(std::move(work));
        return;
      }
    }
    Pass(std::move(work));
  }

 private:
  struct State {
    std::mutex m;
    bool closed = false;
    std::function<bool()> hold_after;
    std::deque<std::function<void()>> held;
  };
  void Pass(std::function<void()> work) {
    inner_->Post([state = state_, work = std::move(work)] {
      work();
      std::function<bool()> cond;
      {
        std::lock_guard lk(state->m);
        cond = state->hold_after;
      }
      if (cond && cond()) {
        std::lock_guard lk(state->m);
        state->closed = true;
      }
    });
  }
  ui::UiDispatcher* inner_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

class AutomatorMenuTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    fs::create_directories(templates_);
    fs::create_directories(target_);
  }
  void TearDown() override {
    tools::CloseAutomator();
    PumpUntil([] { return tools::AutomatorWindow::IfOpen() == nullptr; });
    MainWindowTest::TearDown();
  }
  tools::AutomatorWindow& Open(Window1& w) {
    EXPECT_TRUE(w.MenuBar1().Dispatch("ToolsAutomator"));
    tools::AutomatorWindow* a = tools::AutomatorWindow::IfOpen();
    EXPECT_NE(a, nullptr);
    EXPECT_TRUE(PumpUntil([a] { return a->Frame()->IsShownOnScreen(); }));
    return *a;
  }
  void Templates(int count) {
    for (int i = 0; i < count; ++i)
      ASSERT_TRUE(platform::AtomicWrite(templates_ / ("S" + std::to_string(10 + i) + ".lst"),
                                        plomar::test::TemplateScript("%DA1", "%RA1", "%RD1")));
    Module1::TemplateDir = templates_;
    Module1::TemplateDirItemCount = count;
    Module1::TargetDir = target_;
  }

  size_t TargetFiles(const char* ending) const {
    size_t n = 0;
    for (const fs::path& p : plomar::generation::FolderItemsByName(target_))
      if (p.filename().string().ends_with(ending)) ++n;
    return n;
  }
  // The keyboard focus is in this window.
  static bool FocusIn(ui::Window& window) {
    wxWindow* focus = wxWindow::FindFocus();
    return focus != nullptr && wxGetTopLevelParent(focus) == window.Frame();
  }
  void Click(wxWindow* widget, wxPoint at) {
    EXPECT_TRUE(ui::test::Drawn(widget));
    EXPECT_TRUE(sim_.MouseMove(widget->ClientToScreen(at)));
    EXPECT_TRUE(sim_.MouseClick());
  }
  void ClickMiddle(wxWindow* widget) {
    const wxSize size = widget->GetSize();
    Click(widget, wxPoint(size.GetWidth() / 2, size.GetHeight() / 2));
  }
  void ClickCell(ui::ListBox& list, int row, int column) {
    int x, y, cw, ch;
    ASSERT_TRUE(list.CellBounds(row, column, x, y, cw, ch));
    Click(list.Widget(), wxPoint(x + cw / 2, y + ch / 2));
  }
  // The status line shows item `i` being copied.
  static std::function<bool()> AtItem(tools::AutomatorWindow& a, int i) {
    const std::string line = std::to_string(i) + " : ";
    return [&a, line] { return a.L_Status().Text().starts_with(line); };
  }

  fs::path templates_ = base_ / "templates";
  fs::path target_ = base_ / "out";
  qvo::test::Input sim_;
};

TEST_F(AutomatorMenuTest, ARunGoesThroughTheMainWindowAndLeavesABlankScript) {
  Window1& w = Start({"/opt/Plomar", script_.string()});
  ASSERT_FALSE(Messages::EventList.empty());
  Templates(2);
  ASSERT_TRUE(platform::AtomicWrite(templates_ / "broken.lst", "no script\r\n"));
  Module1::TemplateDirItemCount = 3;
  Module1::strAutomator[8][1] = "0x5A";
  tools::AutomatorWindow& a = Open(w);
  a.CB_GenerateXML().SetValue(true);
  EXPECT_EQ(w.Props().flgAutomatorXML, 1);
  ASSERT_TRUE(a.CB_GenerateXML().Value());
  w.Props().flgScriptWasEdited = 0;
  a.B_Generate().Push();
  EXPECT_TRUE(a.Running());
  EXPECT_FALSE(w.Frame()->IsEnabled()) << "the main window leaves its script alone meanwhile";
  ASSERT_TRUE(PumpUntil([&] { return !a.Running() && w.Frame()->IsEnabled(); }));
  EXPECT_EQ(a.L_Status().Text(), "3 files processed: 3 copied, 2 XML written, 1 failed");
  for (const char* name : {"S10.xml", "S11.xml"}) {
    const std::string xml = platform::ReadFile(target_ / name).value_or("");
    EXPECT_NE(xml.find("DeviceAddress=\"1\" RegisterAddress=\"0x0000\" Data=\"0x5A\""), std::string::npos)
        << name << xml.substr(0, 3000);
  }
  EXPECT_FALSE(fs::exists(target_ / "broken.xml"));
  EXPECT_TRUE(fs::exists(target_ / "Automator.xmp"));
  EXPECT_TRUE(Messages::EventList.empty());
  EXPECT_EQ(w.Title(), "Qvo ZiravOvor Plomar");
  // The refused copy holds up nothing: one message, after the run, names it.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"3 files processed: 3 copied, 2 XML written, 1 failed:\n"
                                                  "broken.lst: not loaded as a script, no XML"}));
}

// A script whose register addresses are names of its Script Variables: the
// check takes them as the numbers they stand for, and the automator's XML
// carries those numbers, as the main window's generation does.
TEST_F(AutomatorMenuTest, ScriptVariablesHoldForTheCheckAndTheXml) {
  const std::string text = plomar::test::ScriptTextOf(
      [] {
        const char* names[] = {"GAIN", "MUTE"};
        for (int k = 0; k < 4; ++k) {
          Messages::F_FrameBegin();
          if (k % 2 == 0) {
            Messages::F_Write();
          } else {
            Messages::F_Read();
          }
          Messages::EventList.back().ParameterValue[1] = names[k / 2];
        }
        Messages::F_FrameBegin();
        Messages::F_Write();
        Messages::EventList.back().ParameterValue[1] = "VOLUME";
      },
      "GAIN=0x0010,MUTE=0x0011");
  const fs::path script = templates_ / "S10.lst";
  ASSERT_TRUE(platform::AtomicWrite(script, text));

  // Opened in the main window: only the name the variables do not define
  // is marked.
  Window1& w = Start({"/opt/Plomar", script.string()});
  ASSERT_EQ(w.Props().strScriptVar, "GAIN=0x0010,MUTE=0x0011");
  ASSERT_EQ(Messages::EventList.size(), 10u);
  auto* list = w.FindAs<ui::ListBox>("EventListbox");
  ASSERT_NE(list, nullptr);
  std::vector<std::string> marks;
  for (int r = 0; r < list->Rows().RowCount(); ++r)
    if (!list->Rows().Cell(r, 0).empty()) marks.push_back(list->Rows().Cell(r, 1));
  EXPECT_EQ(marks, (std::vector<std::string>{"", "", "", "", "", "", "", "", "", "E"}));
  EXPECT_EQ(w.Props().strEventError,
            std::vector<std::string>{"Error: Register Address (RA) holds \"VOLUME\", which is not a number. \r\n"});

  Module1::TemplateDir = templates_;
  Module1::TemplateDirItemCount = 1;
  Module1::TargetDir = target_;
  tools::AutomatorWindow& a = Open(w);
  a.CB_GenerateXML().SetValue(true);
  w.Props().flgScriptWasEdited = 0;
  a.B_Generate().Push();
  ASSERT_TRUE(PumpUntil([&] { return !a.Running() && w.Frame()->IsEnabled(); }));
  EXPECT_EQ(a.L_Status().Text(), "1 files processed: 1 copied, 1 XML written");
  const std::string xml = platform::ReadFile(target_ / "S10.xml").value_or("");
  std::vector<std::string> registers;
  for (size_t at = xml.find("RegisterAddress=\""); at != std::string::npos;
       at = xml.find("RegisterAddress=\"", at + 1))
    registers.push_back(xml.substr(at + 17, 6));
  EXPECT_EQ(registers, (std::vector<std::string>{"0x0010", "0x0010", "0x0011", "0x0011", "0x0000"}))
      << xml.substr(0, 4000);
}

// The writes of an XML, in order: device, register and data of each.
std::vector<std::string> XmlWrites(const std::string& xml) {
  std::vector<std::string> writes;
  for (size_t at = xml.find("DeviceAddress=\""); at != std::string::npos; at = xml.find("DeviceAddress=\"", at + 1)) {
    const size_t end = xml.find("/>", at);
    writes.push_back(xml.substr(at, end == std::string::npos ? std::string::npos : end - at));
  }
  return writes;
}

// A saved CONFIGURE DATA PORT on a stream of the script's own library, loaded
// into a freshly started program with "Automatically replace literals" on:
// the frames are those the file holds, by the menu, by the own command file
// and in the automator's run, whose XML plays what SEND TO TG plays.
TEST_F(AutomatorMenuTest, ALoadWithReplacementKeepsTheScriptsOwnStreams) {
  const std::string text = plomar::test::ScriptTextOf([] {
    Stream s;
    s.Name = "Stream 0";
    s.iSampleInterval = 96;
    s.iSampleLength = 16;
    plomar::test::AddLibraryStream(0, s);
    Messages::F_FrameBegin();
    Messages::F_DataPortSetup();
    MsgEvent& port = Messages::EventList.back();
    port.ParameterValue[4] = "A0 - Stream 0";
    ASSERT_EQ(SetMacroParameters(port), MacroResult::kDone);
    ASSERT_EQ(port.Frames.size(), 10u);
  });
  // As after a fresh start, before each load: the program's library holds
  // no stream.
  const auto fresh = [] {
    Module1::Streams.clear();
    Module1::Streams.resize(5);
  };
  fresh();
  const fs::path script = templates_ / "S10.lst";
  ASSERT_TRUE(platform::AtomicWrite(script, text));

  Window1& w = Start({"/opt/Plomar"});
  ASSERT_EQ(w.Props().flgAutomatorReplace, 0);
  ASSERT_TRUE(w.MenuBar1().Dispatch("FileNewEventList"));
  dialogs_.QueuePath(script.string());
  ASSERT_TRUE(w.MenuBar1().Dispatch("menuFileLoad"));
  ASSERT_EQ(Messages::EventList.size(), 2u);
  const MsgEvent expected = Messages::EventList[1];
  ASSERT_EQ(expected.ParameterValue[4], "A0 - Stream 0");
  ASSERT_EQ(expected.Frames[0].ParameterValue[1], "0x0102");

  // What SEND TO TG plays of it.
  fs::create_directories(platform::Folder("tmp"));
  w.Finalizer().handOver.periodMs = 10;
  w.Finalizer().handOver.afterSleep = plomar::test::TakeHandedOverLine;
  const fs::path played = platform::Folder("tmp") / "default.xml";
  w.FindAs<ui::BevelButton>("B_SendToTG")->Push();
  ASSERT_TRUE(PumpUntil([&] { return !generation::GenerationActive() && fs::exists(played); }));
  if (tools::Finalize* steps = tools::Finalize::IfOpen()) steps->Close();
  ASSERT_TRUE(PumpUntil([] { return tools::Finalize::IfOpen() == nullptr; }));
  const std::vector<std::string> sent = XmlWrites(platform::ReadFile(played).value_or(""));
  ASSERT_GE(sent.size(), 10u);

  tools::AutomatorWindow& a = Open(w);
  a.CB_EnableAutomatorReplace().SetValue(true);
  ASSERT_EQ(w.Props().flgAutomatorReplace, 1);
  const auto same = [&expected](const char* how) {
    ASSERT_EQ(Messages::EventList.size(), 2u) << how;
    const MsgEvent& e = Messages::EventList[1];
    for (int j = 0; j < 8; ++j) EXPECT_EQ(e.ParameterValue[j], expected.ParameterValue[j]) << how << " " << j;
    ASSERT_EQ(e.Frames.size(), expected.Frames.size()) << how;
    for (size_t k = 0; k < e.Frames.size(); ++k)
      for (int m = 0; m < 3; ++m)
        EXPECT_EQ(e.Frames[k].ParameterValue[m], expected.Frames[k].ParameterValue[m]) << how << " frame " << k;
  };
  ASSERT_TRUE(w.MenuBar1().Dispatch("FileNewEventList"));
  fresh();
  dialogs_.QueuePath(script.string());
  ASSERT_TRUE(w.MenuBar1().Dispatch("menuFileLoad"));
  same("File > Open Script");
  ASSERT_TRUE(w.MenuBar1().Dispatch("FileNewEventList"));
  fresh();
  EXPECT_EQ(SendOwnCommand("Load,004," + script.string()), 0);
  same("code 4");

  ASSERT_TRUE(w.MenuBar1().Dispatch("FileNewEventList"));
  fresh();
  Module1::TemplateDir = templates_;
  Module1::TemplateDirItemCount = 1;
  Module1::TargetDir = target_;
  a.CB_GenerateXML().SetValue(true);
  w.Props().flgScriptWasEdited = 0;
  a.B_Generate().Push();
  ASSERT_TRUE(PumpUntil([&] { return !a.Running() && w.Frame()->IsEnabled(); }));
  EXPECT_EQ(a.L_Status().Text(), "1 files processed: 1 copied, 1 XML written");
  const std::string xml = platform::ReadFile(target_ / "S10.xml").value_or("");
  EXPECT_EQ(XmlWrites(xml), sent) << xml.substr(0, 4000);
}

// The user edits a tag while a run with XML generation loads copy after copy
// into the main window: the focus stays in the automator window, the cell
// editor stays open, and the value typed ends in the table and in the
// definition file saved after the run.
TEST_F(AutomatorMenuTest, AnEditDuringARunLandsAndTheFocusStaysWithTheAutomator) {
  Window1& w = Start({"/opt/Plomar"});
  Templates(300);
  tools::AutomatorWindow& a = Open(w);
  a.CB_GenerateXML().SetValue(true);
  w.Props().flgScriptWasEdited = 0;
  ui::ListBox& list = a.TagList();
  int ra1 = -1;
  for (int r = 0; r < list.Rows().RowCount(); ++r)
    if (list.Rows().Cell(r, 0) == "%RA1") ra1 = r;
  ASSERT_GE(ra1, 0);
  ASSERT_NE(list.Rows().Cell(ra1, 1), "0x0044");
  // The user works in the automator's list: a click on a tag cell, which
  // opens no editor, gives it the focus.
  ClickCell(list, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return FocusIn(a) && !list.Editing(); }));

  RunGate gate;
  int steps = 0, away = 0;
  // After every step of the run on the UI thread: where the focus is.
  const auto watch = [&](std::function<bool()> hold) {
    return [&, hold] {
      ++steps;
      if (!FocusIn(a)) ++away;
      return hold();
    };
  };
  // Held at its first copy, the run has loaded nothing yet.
  gate.HoldAfter(watch(AtItem(a, 1)));
  a.B_Generate().Push();
  ASSERT_TRUE(PumpUntil([&] { return gate.Holding(); }));
  ClickCell(list, ra1, 1);
  ASSERT_TRUE(PumpUntil([&] { return list.Editing(); }));
  // Fifteen copies loaded while the editor is open.
  gate.Open(watch(AtItem(a, 16)));
  ASSERT_TRUE(PumpUntil([&] { return gate.Holding(); }));
  ASSERT_EQ(TargetFiles(".xml"), 15u);
  EXPECT_GT(steps, 30);
  EXPECT_EQ(away, 0) << "the focus left the automator window while the run loaded copies";
  EXPECT_TRUE(list.Editing()) << "the editor was closed by a load";
  EXPECT_TRUE(FocusIn(a));
  EXPECT_TRUE(sim_.Text("0x0044"));
  ASSERT_TRUE(PumpUntil([&] { return list.ActiveCellText() == "0x0044" || !list.Editing(); }));
  EXPECT_EQ(list.ActiveCellText(), "0x0044");
  // What the user sees of the window during the run, with the value typed.
  ASSERT_TRUE(a.Frame()->IsShownOnScreen());
  {
    const wxPoint at = a.Frame()->GetScreenPosition();
    const wxSize size = a.Frame()->GetSize();
    const wxImage shot = GrabScreen(at.x, at.y, size.GetWidth(), size.GetHeight());
    ASSERT_TRUE(shot.IsOk());
    EXPECT_TRUE(shot.SaveFile(ui::test::ShotPath("automator_edit_during_run.png"), wxBITMAP_TYPE_PNG));
  }
  EXPECT_TRUE(sim_.Char(WXK_RETURN));
  ASSERT_TRUE(PumpUntil([&] { return !list.Editing(); }));
  EXPECT_EQ(list.Rows().Cell(ra1, 1), "0x0044");
  EXPECT_EQ(Module1::strAutomator[static_cast<size_t>(ra1)][1], "0x0044");

  gate.Open(watch([] { return false; }));
  ASSERT_TRUE(PumpUntil([&] { return !a.Running() && w.Frame()->IsEnabled(); }));
  EXPECT_EQ(a.L_Status().Text(), "300 files processed: 300 copied, 300 XML written");
  EXPECT_EQ(away, 0) << "the focus left the automator window while the run loaded copies";
  EXPECT_EQ(list.Rows().Cell(ra1, 1), "0x0044");

  const fs::path file = base_ / "Automator.adf";
  dialogs_.QueuePath(file.string());
  a.B_SaveDefinition().Push();
  const std::vector<std::string> lines = platform::SplitLines(platform::ReadFile(file).value_or(""));
  ASSERT_GT(lines.size(), static_cast<size_t>(3 * ra1 + 1));
  EXPECT_EQ(lines[static_cast<size_t>(3 * ra1)], "%RA1");
  EXPECT_EQ(lines[static_cast<size_t>(3 * ra1 + 1)], "0x0044");
}

// "Automatically create XML scripts from LST files" changed by a click while
// a run is held at item 21: the copies from there on follow the box, and so
// does the preset-button file at the end.
TEST_F(AutomatorMenuTest, TheXmlOptionChangedDuringARunCountsFromTheNextCopy) {
  Window1& w = Start({"/opt/Plomar"});
  Templates(300);
  const std::vector<fs::path> order = plomar::generation::FolderItemsByName(templates_);
  ASSERT_EQ(order.size(), 300u);
  const auto xml_of = [this](const fs::path& lst) {
    return target_ / (lst.stem().string() + ".xml");
  };
  tools::AutomatorWindow& a = Open(w);
  struct Case {
    bool ticked;  // at the start
    size_t xml;   // files at the end
    std::string summary;
  };
  for (const Case& c : {Case{true, 20, "300 files processed: 300 copied, 20 XML written"},
                        Case{false, 280, "300 files processed: 300 copied, 280 XML written"}}) {
    SCOPED_TRACE(c.ticked ? "cleared during the run" : "ticked during the run");
    fs::remove_all(target_);
    fs::create_directories(target_);
    a.CB_GenerateXML().SetValue(c.ticked);
    w.Props().flgScriptWasEdited = 0;
    RunGate gate;
    gate.HoldAfter(AtItem(a, 21));
    a.B_Generate().Push();
    ASSERT_TRUE(PumpUntil([&] { return gate.Holding(); }));
    EXPECT_EQ(TargetFiles(".xml"), c.ticked ? 20u : 0u);
    ClickMiddle(a.CB_GenerateXML().Widget());
    ASSERT_TRUE(PumpUntil([&] { return a.CB_GenerateXML().Value() != c.ticked; }));
    EXPECT_EQ(w.Props().flgAutomatorXML, c.ticked ? 0 : 1);
    gate.Open();
    ASSERT_TRUE(PumpUntil([&] { return !a.Running() && w.Frame()->IsEnabled(); }));
    EXPECT_EQ(a.L_Status().Text(), c.summary);
    EXPECT_EQ(TargetFiles(".lst"), 300u);
    EXPECT_EQ(TargetFiles(".xml"), c.xml);
    EXPECT_EQ(fs::exists(xml_of(order[19])), c.ticked);
    EXPECT_EQ(fs::exists(xml_of(order[20])), !c.ticked);
    EXPECT_EQ(fs::exists(xml_of(order[299])), !c.ticked);
    EXPECT_EQ(fs::exists(target_ / "Automator.xmp"), !c.ticked);
  }
}

TEST_F(AutomatorMenuTest, ARunWaitsForUnsavedChanges) {
  Window1& w = Start({"/opt/Plomar"});
  Templates(1);
  tools::AutomatorWindow& a = Open(w);
  w.Props().flgScriptWasEdited = 1;
  a.B_Generate().Push();
  EXPECT_FALSE(a.Running());
  EXPECT_EQ(a.L_Status().Text(), tools::kAutomatorUnsavedScript);
  EXPECT_TRUE(fs::is_empty(target_));
}

TEST_F(AutomatorMenuTest, ClosingTheMainWindowStopsARun) {
  Window1& w = Start({"/opt/Plomar"});
  Templates(40);
  tools::AutomatorWindow& a = Open(w);
  a.CB_GenerateXML().SetValue(true);
  w.Props().flgScriptWasEdited = 0;
  a.B_Generate().Push();
  ASSERT_TRUE(a.Running());
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(target_ / "S11.lst"); }));
  w.Close();
  ASSERT_TRUE(PumpUntil([] { return !MainWindowExists() && tools::AutomatorWindow::IfOpen() == nullptr; }));
  EXPECT_LT(plomar::generation::FolderItemsByName(target_).size(), 80u);
  EXPECT_FALSE(fs::exists(target_ / "Automator.xmp"));
}

}  // namespace
}  // namespace plomar::mainwindow::test
