// FINALIZE, SEND TO TG and DIRECT PLAY pressed in the window: the run on its
// task, the "Finalization Steps" window it drives, the hand-over and DIRECT
// PLAY's wait for an analyzer played by the test.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base.h"
#include "platform/files.h"
#include "platform/text.h"
#include "plomar/generation/analyzer_link.h"
#include "plomar/generation/direct_play_wait.h"
#include "plomar/generation/finalize_run.h"
#include "plomar/generation/finalized_script_rows.h"
#include "plomar/generation/generation_busy.h"
#include "plomar/mainwindow/finalize_host.h"
#include "plomar/script/catalogue.h"
#include "plomar/tools/finalize_window.h"
#include "plomar/tools/finalized_script_window.h"
#include "plomar/ui/core/program_lock.h"
#include "plomar/ui/controls.h"
#include "plomar/workspace/script_check.h"
#include "tests/plomar/generation/bra_fixture.h"
#include "tests/plomar/generation/taking_analyzer.h"
#include "tests/plomar/mainwindow/main_window_fixture.h"
#include "tests/support/wx_input.h"

namespace plomar::mainwindow::test {
namespace {

using generation::AnalyzerBusyFile;
using generation::AnalyzerCommandFile;
using generation::AnalyzerStatusFile;
using tools::Finalize;

class FinalizeButtons : public MainWindowTest {
 protected:
  Window1& Open() {
    Window1& w = Start({"/opt/Plomar"});
    fs::create_directories(platform::Folder("tmp"));
    w.Finalizer().handOver.periodMs = 10;
    w.Finalizer().handOver.afterSleep = plomar::test::TakeHandedOverLine;
    Messages::EventList.clear();
    Messages::F_FrameBegin();
    Messages::F_Write();
    return w;
  }
  // Stream A0 of a 48-row set owning columns 2 and 3, fed by a transaction file.
  void AddBraStream() {
    plomar::test::AddBraStreamSet();
    txn_ = base_.path() / "regs.xml";
    std::ofstream(txn_, std::ios::binary)
        << "<BRA CMD=\"Write\" SID=\"3\" START=\"0x1000\" NV=\"1\">\n<ValueList>\n1\n2\n</ValueList>\n</BRA>\n";
    plomar::test::AddBraContent(txn_.string());
  }
  void Press(Window1& w, const char* button) { PressMainWindowButton(sim_, w, button); }
  // Selects a field's text and types over it.
  void TypeInto(Window1& w, const char* field, const std::string& text) {
    wxWindow* widget = w.Find(field)->Widget();
    w.Frame()->Raise();
    EXPECT_TRUE(ui::test::Drawn(widget));
    EXPECT_TRUE(sim_.MouseMove(widget->ClientToScreen(wxPoint(10, widget->GetSize().GetHeight() / 2))));
    EXPECT_TRUE(sim_.MouseClick());
    EXPECT_TRUE(sim_.Char('a', wxMOD_CONTROL));
    EXPECT_TRUE(sim_.Text(text.c_str()));
    EXPECT_TRUE(PumpUntil([&] { return w.FindAs<ui::TextField>(field)->Text() == text; })) << field;
  }
  // The row of operation `op` in the event list.
  static int RowOf(Window1& w, size_t op) {
    ui::RowModel& rows = w.FindAs<ui::ListBox>("EventListbox")->Rows();
    for (int r = 0; r < rows.RowCount(); ++r)
      if (rows.Cell(r, 0) == std::to_string(op) && rows.Cell(r, 2) == Messages::EventList[op].Name) return r;
    return -1;
  }
  static std::string Mark(Window1& w, size_t op) {
    const int row = RowOf(w, op);
    return row < 0 ? "?" : w.FindAs<ui::ListBox>("EventListbox")->Rows().Cell(row, 1);
  }
  // Opens operation `op` with its triangle, types a value into the cell of
  // its parameter and ends the edit with Return.
  void TypeValue(Window1& w, size_t op, const std::string& parameter, const std::string& value) {
    ui::ListBox& list = *w.FindAs<ui::ListBox>("EventListbox");
    ui::RowModel& rows = list.Rows();
    const auto at = [&list](int row, int column, int dx) {
      int x, y, width, height;
      EXPECT_TRUE(list.CellBounds(row, column, x, y, width, height)) << row << "," << column;
      return list.Widget()->ClientToScreen(wxPoint(x + (dx < 0 ? width / 2 : dx), y + height / 2));
    };
    const int row = RowOf(w, op);
    ASSERT_GE(row, 0) << op;
    w.Frame()->Raise();
    EXPECT_TRUE(ui::test::Drawn(list.Widget()));
    if (!rows.Expanded(row)) {
      EXPECT_TRUE(sim_.MouseMove(at(row, 0, 8)));
      EXPECT_TRUE(sim_.MouseClick());
      ASSERT_TRUE(PumpUntil([&] { return rows.Expanded(row); })) << op;
    }
    int child = -1;
    for (int r = row + 1; r <= row + rows.DescendantCount(row) && child < 0; ++r)
      if (rows.Cell(r, 2) == parameter) child = r;
    ASSERT_GE(child, 0) << parameter;
    EXPECT_TRUE(sim_.MouseMove(at(child, 3, -1)));
    EXPECT_TRUE(sim_.MouseClick());
    ASSERT_TRUE(PumpUntil([&] { return list.Editing(); })) << parameter;
    EXPECT_TRUE(sim_.Text(value.c_str()));
    ASSERT_TRUE(PumpUntil([&] { return list.ActiveCellText() == value; })) << parameter;
    EXPECT_TRUE(sim_.Char(WXK_RETURN));
    ASSERT_TRUE(PumpUntil([&] { return !list.Editing(); }));
    ASSERT_EQ(Messages::EventList[op].ParameterValue[1], value);
  }
  static std::string Log() { return Finalize::IfOpen() ? Finalize::IfOpen()->TextAreaProgress().Text() : ""; }
  static std::string Comment(Window1& w) { return w.FindAs<ui::TextField>("T_EventComment")->Text(); }

  qvo::test::Input sim_;
  fs::path txn_;
};

TEST_F(FinalizeButtons, SendToTGLogsItsTransactionAndHandsTheLineOver) {
  Window1& w = Open();
  AddBraStream();
  // The run's closing key waits until the test has looked at the window: on
  // a busy machine the pause before it may be over before the test looks.
  ui::Task& task = w.TaskFinalize();
  const auto update = task.OnUpdateUI;
  auto closing = std::make_shared<std::optional<ui::Dictionary>>();
  task.OnUpdateUI = [closing, update](const ui::Dictionary& args) {
    if (args.count("CloseFinalize") != 0) {
      *closing = args;
      return;
    }
    update(args);
  };
  Press(w, "B_SendToTG");
  ASSERT_TRUE(PumpUntil([] { return Log().find("Congratulations") != std::string::npos; })) << Log();
  Finalize& window = *Finalize::IfOpen();
  EXPECT_TRUE(ui::test::ShownOnScreen(&window));
  const std::string bra = (base_.path() / "regs-A0.bra").string();
  EXPECT_EQ(Log(), "Processing BRA transaction 1\n- Parsing XML file " + txn_.string() +
                       "\n- Generating BRA blocks\n- Generating BRA file " + bra +
                       "\n\nGeneration finished.  Congratulations.");
  EXPECT_TRUE(window.Progress().eventListMark && window.Progress().xmlMark && window.Progress().braMark);
  EXPECT_FALSE(window.ProgressBarXML().Widget()->IsShown());
  EXPECT_EQ(window.ContentWidth(), Finalize::kWidth);
  // The marks as the screen shows them during the pause before closing: the
  // green of the step picture in every canvas.
  window.Frame()->Raise();
  EXPECT_TRUE(ui::test::Drawn(window.C_EventList().Widget()));
  const wxPoint at = window.C_EventList().Widget()->GetScreenPosition();
  const wxImage shot = GrabScreen(at.x, at.y, 32, 32 + 2 * 44);
  ASSERT_TRUE(shot.IsOk());
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(shot.GetRed(16, 6 + 44 * k), 0x22) << k;
    EXPECT_EQ(shot.GetGreen(16, 6 + 44 * k), 0xA0) << k;
  }
  const wxPoint wat = window.Frame()->GetScreenPosition();
  const wxSize wsize = window.Frame()->GetSize();
  GrabScreen(wat.x, wat.y, wsize.GetWidth(), wsize.GetHeight()).SaveFile(ui::test::ShotPath("finalization_steps.png"),
                                                                          wxBITMAP_TYPE_PNG);
  // A successful run closes the window after the pause.
  ASSERT_TRUE(PumpUntil([closing] { return closing->has_value(); }));
  update(**closing);
  ASSERT_TRUE(PumpUntil([] { return Finalize::IfOpen() == nullptr; }));
  EXPECT_EQ(platform::ReadFile(AnalyzerCommandFile()).value_or(""), "LoadXML,020,C:\\Qvo\\ZiravOvor\\tmp\\default.xml");
  EXPECT_TRUE(fs::exists(platform::Folder("tmp") / "default.xml"));
  EXPECT_TRUE(fs::exists(bra));
  EXPECT_FALSE(generation::GenerationActive());
  EXPECT_TRUE(w.Find("EventListbox")->Widget()->IsEnabled());
}

// A loop of 7 frames the checker marks "E": SEND TO TG still hands the
// script over, and the steps window names the row and stays open.
TEST_F(FinalizeButtons, SendToTGNamesTheCheckersFirstErrorAndGoesOn) {
  Window1& w = Open();
  Messages::F_LoopBegin();
  Messages::F_FrameBegin();
  Messages::EventList.back().ParameterValue[0] = "7";
  Messages::F_LoopEnd();
  workspace::SpotErrors(w.Props(), w.EventRows(), w.Props().strScriptVar);
  auto& rows = w.FindAs<ui::ListBox>("EventListbox")->Rows();
  int first = -1;
  for (int r = 0; r < rows.RowCount() && first < 0; ++r)
    if (rows.Cell(r, 1) == "E") first = r;
  ASSERT_GE(first, 0) << "the checker marks the loop";
  Press(w, "B_SendToTG");
  ASSERT_TRUE(PumpUntil([] { return Log().find("Congratulations") != std::string::npos; })) << Log();
  EXPECT_EQ(Log().rfind("Warning --> The script checker marks row " + rows.Cell(first, 0) +
                            " with an error; the run goes on\n",
                        0),
            0u)
      << Log();
  ASSERT_TRUE(PumpUntil([] { return !generation::GenerationActive(); }));
  EXPECT_EQ(platform::ReadFile(AnalyzerCommandFile()).value_or(""), "LoadXML,020,C:\\Qvo\\ZiravOvor\\tmp\\default.xml");
  Finalize* window = Finalize::IfOpen();
  ASSERT_NE(window, nullptr) << "the warning stays to be read";
  EXPECT_TRUE(ui::test::ShownOnScreen(window));
  window->Frame()->Raise();
  EXPECT_TRUE(ui::test::Drawn(window->Frame()));
  EXPECT_TRUE(ui::test::Drawn(window->TextAreaProgress().Widget()));
  const wxPoint wat = window->Frame()->GetScreenPosition();
  const wxSize wsize = window->Frame()->GetSize();
  GrabScreen(wat.x, wat.y, wsize.GetWidth(), wsize.GetHeight())
      .SaveFile(ui::test::ShotPath("finalization_steps_warning.png"), wxBITMAP_TYPE_PNG);
  // A second run appends to the open window: its first line starts a line
  // of its own after the first run's closing line. The analyzer has taken
  // the first line.
  platform::Remove(AnalyzerCommandFile());
  Press(w, "B_SendToTG");
  ASSERT_TRUE(PumpUntil([] {
    const std::string log = Log();
    return log.find("Congratulations") != log.rfind("Congratulations") && !generation::GenerationActive();
  })) << Log();
  EXPECT_NE(Log().find("Congratulations.\nWarning --> The script checker marks row "), std::string::npos) << Log();
  ASSERT_EQ(Finalize::IfOpen(), window);
  window->Close();
}

// FINALIZE over a read-only .bra, after Tools > Reset All BRA Files (without
// it the run passes over a file it wrote and that is still current): the
// step ends on its error, the run stops at its gate, and the file keeps its
// bytes and its mode. The write bits decide, not whether the system refuses.
TEST_F(FinalizeButtons, FinalizeKeepsAReadOnlyBraFile) {
  Window1& w = Open();
  AddBraStream();
  const fs::path bra = base_.path() / "regs-A0.bra";
  std::ofstream(bra, std::ios::binary) << "finalized earlier" << std::flush;
  fs::permissions(bra, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Messages::ChannelContent.back().flgFileIsGenerated = 1;
  ASSERT_TRUE(w.MenuBar1().Dispatch("ToolsClearAllBRAFiles"));
  EXPECT_EQ(Messages::ChannelContent.back().flgFileIsGenerated, 0);
  Press(w, "B_Finalize");
  ASSERT_TRUE(PumpUntil([] { return !generation::GenerationActive() && Log().find("Error") != std::string::npos; }))
      << Log();
  EXPECT_EQ(Log(), "Processing BRA transaction 1\n- Parsing XML file " + txn_.string() +
                       "\n- Generating BRA blocks\n- Generating BRA file " + bra.string() +
                       "\n  Error --> File generation error\n");
  ASSERT_NE(Finalize::IfOpen(), nullptr);
  EXPECT_FALSE(Finalize::IfOpen()->Progress().braMark);
  EXPECT_EQ(platform::ReadFile(bra).value_or(""), "finalized earlier");
  EXPECT_EQ(fs::status(bra).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_FALSE(fs::exists(base_.path() / "regs-A0.bra.part"));
  EXPECT_EQ(Messages::ChannelContent.back().flgFileIsGenerated, 0);
  Finalize::IfOpen()->Close();
  ASSERT_TRUE(PumpUntil([] { return Finalize::IfOpen() == nullptr; }));
}

// FINALIZE of a stored script that holds its set-up and no event, and not
// even the contents of its two ports: the run reads nothing past the end of
// a list and stops at the XML step, saying in its own words what is missing.
TEST_F(FinalizeButtons, AScriptWithoutItsPortContentsStopsNamingThem) {
  const fs::path blank = base_.path() / "blank.lst";
  fs::copy_file(fs::path(QVO_TEST_DATA) / "plomar_script/files/blank.lst", blank);
  Window1& w = Start({"/opt/Plomar", blank.string()});
  fs::create_directories(platform::Folder("tmp"));
  ASSERT_TRUE(Messages::EventList.empty());
  ASSERT_TRUE(Messages::ChannelContent.empty());
  Press(w, "B_Finalize");
  ASSERT_TRUE(PumpUntil([] { return !generation::GenerationActive() && Log().find("Error") != std::string::npos; }))
      << Log();
  EXPECT_EQ(Log(), "  Error --> The script has no PDM input port and no PDM output port content\n");
  ASSERT_NE(Finalize::IfOpen(), nullptr);
  EXPECT_TRUE(Finalize::IfOpen()->Progress().eventListMark);
  EXPECT_FALSE(Finalize::IfOpen()->Progress().xmlMark);
  EXPECT_EQ(generation::ScriptView::IfOpen(), nullptr);
  // Nothing of the script was changed by the run.
  EXPECT_TRUE(Messages::ChannelContent.empty());
  EXPECT_EQ(w.Props().flgScriptWasEdited, 0);
  Finalize::IfOpen()->Close();
  ASSERT_TRUE(PumpUntil([] { return Finalize::IfOpen() == nullptr; }));
}

// FINALIZE's end closes the steps window, then opens the finalized script's
// window. On a busy machine the close is done before the open comes; the
// steps window must stay closed all the same (the open is held here until it
// is).
TEST_F(FinalizeButtons, TheFinalizedScriptsWindowLeavesTheStepsWindowClosed) {
  Window1& w = Open();
  AddBraStream();
  ui::Task& task = w.TaskFinalize();
  const auto update = task.OnUpdateUI;
  auto opening = std::make_shared<std::optional<ui::Dictionary>>();
  task.OnUpdateUI = [opening, update](const ui::Dictionary& args) {
    if (args.count("OpenScriptView") != 0) {
      *opening = args;
      return;
    }
    update(args);
  };
  Press(w, "B_Finalize");
  ASSERT_TRUE(PumpUntil([opening] { return opening->has_value(); })) << Log();
  ASSERT_TRUE(PumpUntil([] { return Finalize::IfOpen() == nullptr; })) << Log();
  update(**opening);
  ASSERT_TRUE(PumpUntil([] { return ui::test::ShownOnScreen(generation::ScriptView::IfOpen()); }));
  EXPECT_EQ(Finalize::IfOpen(), nullptr);
  generation::ScriptView::IfOpen()->Close();
  ASSERT_TRUE(PumpUntil([] { return generation::ScriptView::IfOpen() == nullptr; }));
}

// A register named by a script variable: once new variables are typed into
// the field, an edited row is judged by them, as the next SEND TO TG
// generates it, and the variables last loaded stay as they were.
TEST_F(FinalizeButtons, CheckerJudgesNamesByTheTypedScriptVariables) {
  Window1& w = Open();
  const std::string ra = "Register Address (RA)";
  // As a loaded script leaves them: the same variables in both.
  w.Props().strScriptVar = "GAIN=0x0010";
  w.FindAs<ui::TextField>("T_ScriptVar")->SetText("GAIN=0x0010");
  TypeValue(w, 1, ra, "GAIN");
  if (HasFatalFailure()) return;
  EXPECT_EQ(Mark(w, 1), "");

  TypeInto(w, "T_ScriptVar", "LEVEL=0x0020");
  TypeValue(w, 1, ra, "LEVEL");
  if (HasFatalFailure()) return;
  EXPECT_EQ(Mark(w, 1), "") << "LEVEL is the field's";
  EXPECT_TRUE(w.Props().strEventError.empty());
  TypeValue(w, 1, ra, "GAIN");
  if (HasFatalFailure()) return;
  EXPECT_EQ(Mark(w, 1), "E") << "the field no longer names GAIN";
  EXPECT_EQ(w.Props().strEventError,
            (std::vector<std::string>{"Error: Register Address (RA) holds \"GAIN\", which is not a number. \r\n"}));
  EXPECT_EQ(w.Props().strScriptVar, "GAIN=0x0010") << "the check takes nothing over";
  TypeValue(w, 1, ra, "LEVEL");
  if (HasFatalFailure()) return;
  EXPECT_EQ(Mark(w, 1), "");

  // SEND TO TG plays the register the unmarked row names. A run without a
  // fault may close its steps window before the test looks: the hand-over
  // is what it waits for.
  Press(w, "B_SendToTG");
  ASSERT_TRUE(PumpUntil([] {
    return !generation::GenerationActive() &&
           platform::ReadFile(AnalyzerCommandFile()).value_or("") == "LoadXML,020,C:\\Qvo\\ZiravOvor\\tmp\\default.xml";
  })) << Log();
  const std::string xml = platform::ReadFile(platform::Folder("tmp") / "default.xml").value_or("");
  EXPECT_NE(xml.find("RegisterAddress=\"0x0020\""), std::string::npos) << xml;
  EXPECT_EQ(w.Props().strScriptVar, "LEVEL=0x0020");
  EXPECT_TRUE(PumpUntil([] { return Finalize::IfOpen() == nullptr; }));
}

// A CONFIGURE CHANNELS added with its button plays the write its row shows,
// with no script variables typed; saving the script and opening it again in
// the window (which writes the clock set-up back and so expands the
// macros) plays the same traffic but for the VCD file's name, which
// follows the script's.
TEST_F(FinalizeButtons, AConfigureChannelsJustAddedPlaysWhatItPlaysOnceReopened) {
  Window1& w = Open();
  Press(w, "B_ConfigureChannels");
  ASSERT_TRUE(PumpUntil([] { return Messages::EventList.size() == 3; }));
  ASSERT_EQ(Messages::EventList[2].Name, "CONFIGURE CHANNELS");
  ASSERT_TRUE(w.FindAs<ui::TextField>("T_ScriptVar")->Text().empty());
  // The document SEND TO TG hands over, without its VCD file line.
  const auto played = [&] {
    platform::Remove(AnalyzerCommandFile());
    platform::Remove(platform::Folder("tmp") / "default.xml");
    Press(w, "B_SendToTG");
    EXPECT_TRUE(PumpUntil([] {
      return !generation::GenerationActive() &&
             platform::ReadFile(AnalyzerCommandFile()).value_or("") == "LoadXML,020,C:\\Qvo\\ZiravOvor\\tmp\\default.xml";
    })) << Log();
    // The row the checker marks (device 1 is never enumerated) keeps the
    // steps window open with its warning.
    if (Finalize* steps = Finalize::IfOpen()) steps->Close();
    EXPECT_TRUE(PumpUntil([] { return Finalize::IfOpen() == nullptr; }));
    std::vector<std::string> lines, vcd;
    for (const std::string& line :
         platform::SplitLines(platform::ReadFile(platform::Folder("tmp") / "default.xml").value_or(""))) {
      (line.find("Output Format=\"VCD\"") == std::string::npos ? lines : vcd).push_back(line);
    }
    EXPECT_EQ(vcd.size(), 1u);
    return lines;
  };
  const std::vector<std::string> before = played();
  const std::string write = "DeviceAddress=\"1\" RegisterAddress=\"0x0120\" Data=\"0x00\"";
  EXPECT_EQ(std::count_if(before.begin(), before.end(),
                          [&](const std::string& line) { return line.find(write) != std::string::npos; }),
            1)
      << ::testing::PrintToString(before);

  const fs::path saved = base_ / "my scripts" / "channels.lst";
  dialogs_.QueuePath(saved.string());
  ASSERT_TRUE(w.MenuBar1().Dispatch("menuFileSaveAs"));
  ASSERT_TRUE(fs::exists(saved));
  dialogs_.QueuePath(saved.string());
  ASSERT_TRUE(w.MenuBar1().Dispatch("menuFileLoad"));
  ASSERT_EQ(w.Props().FileToSave, saved);
  ASSERT_EQ(Messages::EventList.size(), 3u);
  EXPECT_EQ(played(), before);
}

TEST_F(FinalizeButtons, DirectPlayWaitsForTheAnalyzerAndShowsItsResult) {
  Window1& w = Open();
  // The WRITE's data comes from the script variables typed in the window.
  Messages::EventList[1].ParameterValue[2] = "DATA";
  ASSERT_TRUE(w.Find("T_ScriptVar")->Enabled());
  w.FindAs<ui::TextField>("T_ScriptVar")->SetText("DATA=0x1B");
  MsgEvent expected;
  expected.CopyFrom(Messages::EventList[1]);
  expected.ParameterValue[2] = "0x1B";
  char line[32];
  std::snprintf(line, sizeof line, "%llX\r\n",
                static_cast<unsigned long long>(expected.GetCW() | Messages::EventList[0].GetCW()));
  // The analyzer is played below: the hand-over waits for it to take the line.
  w.Finalizer().handOver.afterSleep = nullptr;
  w.Finalizer().handOver.answerPolls = static_cast<int>(qvo::test::kPatience.count() / 10);
  Press(w, "B_DirectPlay");
  EXPECT_FALSE(w.Find("B_DirectPlay")->Widget()->IsEnabled());
  ASSERT_TRUE(PumpUntil([] { return platform::Exists(AnalyzerCommandFile()); }));
  EXPECT_EQ(platform::ReadFile(AnalyzerCommandFile()).value_or(""), "Inject,038,C:\\Qvo\\ZiravOvor\\tmp\\DirectHEX.txt");
  EXPECT_EQ(platform::ReadFile(platform::Folder("tmp") / "DirectHEX.txt").value_or(""), line);
  // The analyzer takes the line, finds no board and says so.
  platform::AtomicWrite(AnalyzerBusyFile(), "BUSY");
  ASSERT_TRUE(PumpUntil([&w] { return Comment(w) == generation::kDirectPlayProcessing; })) << Comment(w);
  platform::AtomicWrite(AnalyzerStatusFile(), "-1\r\n");
  platform::Remove(AnalyzerBusyFile());
  platform::Remove(AnalyzerCommandFile());
  ASSERT_TRUE(PumpUntil([&w] { return w.Find("B_DirectPlay")->Widget()->IsEnabled(); }));
  EXPECT_EQ(Comment(w), generation::DirectPlayFailureText(-1));
  EXPECT_EQ(w.FindTimer("TimerCMD")->GetMode(), ui::Timer::Mode::Off);
}

// No analyzer takes the line: the steps window says so, the button comes
// back with the warning, and the line stays for an analyzer to take.
TEST_F(FinalizeButtons, DirectPlayNobodyTakesSaysSoAndLeavesTheLine) {
  Window1& w = Open();
  w.Finalizer().handOver.afterSleep = nullptr;
  w.Finalizer().handOver.answerPolls = 3;
  w.FindAs<ui::TextField>("T_EventComment")->SetText("");
  Press(w, "B_DirectPlay");
  ASSERT_TRUE(PumpUntil([&w] { return w.Find("B_DirectPlay")->Widget()->IsEnabled(); }));
  ASSERT_TRUE(PumpUntil([] { return !generation::GenerationActive(); }));
  EXPECT_EQ(Comment(w), generation::kDirectPlayNoResponse);
  EXPECT_EQ(w.FindTimer("TimerCMD")->GetMode(), ui::Timer::Mode::Off);
  EXPECT_EQ(platform::ReadFile(AnalyzerCommandFile()).value_or(""), "Inject,038,C:\\Qvo\\ZiravOvor\\tmp\\DirectHEX.txt");
  ASSERT_NE(Finalize::IfOpen(), nullptr);
  EXPECT_TRUE(ui::test::ShownOnScreen(Finalize::IfOpen()));
  EXPECT_NE(Log().find(generation::kAnalyzerNotTakenLine), std::string::npos) << Log();
  const wxPoint wat = Finalize::IfOpen()->Frame()->GetScreenPosition();
  const wxSize wsize = Finalize::IfOpen()->Frame()->GetSize();
  GrabScreen(wat.x, wat.y, wsize.GetWidth(), wsize.GetHeight())
      .SaveFile(ui::test::ShotPath("finalization_steps_not_taken.png"), wxBITMAP_TYPE_PNG);
  Finalize::IfOpen()->Close();
}

// DIRECT PLAY pressed while a FINALIZE runs: that run hands no line to the
// analyzer, so the press waits for nothing, says so and gives the button back.
TEST_F(FinalizeButtons, DirectPlayDuringAFinalizeSaysARunIsGoing) {
  Window1& w = Open();
  w.FindAs<ui::TextField>("T_EventComment")->SetText("");
  {
    // The worker needs the program lock to run: held here, the FINALIZE stays
    // running until the test lets it go.
    ui::ProgramLockGuard gate;
    Press(w, "B_Finalize");
    ASSERT_TRUE(PumpUntil([] { return generation::GenerationActive(); }));
    Press(w, "B_DirectPlay");
    ASSERT_TRUE(PumpUntil([&w] { return !Comment(w).empty(); }));
    EXPECT_EQ(Comment(w), "A generation is running: DIRECT PLAY was not started. Press it again when the run is over.");
    EXPECT_TRUE(w.Find("B_DirectPlay")->Widget()->IsEnabled());
    EXPECT_EQ(w.FindTimer("TimerCMD")->GetMode(), ui::Timer::Mode::Off);
  }
  ASSERT_TRUE(PumpUntil([] { return !generation::GenerationActive(); }));
  Pump(50);
  EXPECT_EQ(Comment(w), "A generation is running: DIRECT PLAY was not started. Press it again when the run is over.");
  EXPECT_EQ(Comment(w).find("Action complete"), std::string::npos);
  EXPECT_FALSE(platform::Exists(AnalyzerCommandFile()));
  EXPECT_TRUE(w.Find("B_DirectPlay")->Widget()->IsEnabled());
  EXPECT_EQ(w.FindTimer("TimerCMD")->GetMode(), ui::Timer::Mode::Off);
  if (generation::ScriptView* view = generation::ScriptView::IfOpen()) view->Close();
  PumpUntil([] { return generation::ScriptView::IfOpen() == nullptr; });
  generation::PublishFinalizedScript(nullptr);
  if (Finalize* f = Finalize::IfOpen()) f->Close();
  PumpUntil([] { return Finalize::IfOpen() == nullptr; });
}

// FINALIZE of a script it cannot generate: the window is on the screen from
// the press on and stays there with the reason.
TEST_F(FinalizeButtons, AFailedFinalizeShowsTheStepsWindowWithItsError) {
  Window1& w = Open();
  Messages::F_BlockBegin();  // never closed
  Press(w, "B_Finalize");
  ASSERT_NE(Finalize::IfOpen(), nullptr);
  EXPECT_TRUE(Finalize::IfOpen()->Frame()->IsShownOnScreen());
  ASSERT_TRUE(PumpUntil([] { return !generation::GenerationActive(); }));
  ASSERT_NE(Finalize::IfOpen(), nullptr);
  // Still there once drawn again after the end.
  EXPECT_TRUE(ui::test::Drawn(Finalize::IfOpen()->Frame()));
  ASSERT_NE(Finalize::IfOpen(), nullptr);
  EXPECT_TRUE(Finalize::IfOpen()->Frame()->IsShownOnScreen());
  EXPECT_EQ(Log(), "  Error --> Block Begin at operation 2 has no Block End\n");
  Finalize::IfOpen()->Close();
  ASSERT_TRUE(PumpUntil([] { return Finalize::IfOpen() == nullptr; }));
  // The next press opens a fresh window, on the screen again.
  Press(w, "B_Finalize");
  ASSERT_NE(Finalize::IfOpen(), nullptr);
  EXPECT_TRUE(Finalize::IfOpen()->Frame()->IsShownOnScreen());
  ASSERT_TRUE(PumpUntil([] { return !generation::GenerationActive(); }));
  Finalize::IfOpen()->Close();
}

// A repeat the analyzer cannot play, inside a block that plays twice: the
// steps window names the event-list row as well as the expanded position.
TEST_F(FinalizeButtons, ARefusedRepeatNamesItsEventListRow) {
  Window1& w = Open();
  Messages::F_Write();
  Messages::F_BlockBegin();
  Messages::EventList.back().strBlockData = {"X=1", "X=2"};
  Messages::F_FrameBegin();
  Messages::EventList.back().ParameterValue[0] = "4294967296";
  Messages::F_Write();
  Messages::F_BlockEnd();
  Press(w, "B_Finalize");
  ASSERT_TRUE(PumpUntil([] { return !generation::GenerationActive() && Log().find("Error") != std::string::npos; }))
      << Log();
  EXPECT_NE(Log().find("(row 4 of the event list) has Repeat \"4294967296\""), std::string::npos) << Log();
  Finalize::IfOpen()->Close();
}

TEST_F(FinalizeButtons, AFailedRunKeepsItsLogAndGivesTheButtonBack) {
  Window1& w = Open();
  Messages::F_BlockBegin();  // never closed
  w.FindAs<ui::TextField>("T_EventComment")->SetText("");
  Press(w, "B_DirectPlay");
  ASSERT_TRUE(PumpUntil([&w] { return w.Find("B_DirectPlay")->Widget()->IsEnabled(); }));
  ASSERT_TRUE(ui::test::ShownOnScreen(Finalize::IfOpen()));
  EXPECT_TRUE(ui::test::Drawn(Finalize::IfOpen()->Frame()));
  ASSERT_TRUE(ui::test::ShownOnScreen(Finalize::IfOpen()));
  EXPECT_EQ(Log(), "  Error --> Block Begin at operation 2 has no Block End\n");
  EXPECT_FALSE(Finalize::IfOpen()->Progress().eventListMark);
  EXPECT_EQ(Comment(w), "");
  EXPECT_FALSE(platform::Exists(AnalyzerCommandFile()));
  EXPECT_EQ(w.FindTimer("TimerXMLProgress")->GetMode(), ui::Timer::Mode::Off);
  EXPECT_FALSE(generation::GenerationActive());
  Finalize::IfOpen()->Close();
}

}  // namespace
}  // namespace plomar::mainwindow::test
