#include "tests/nelvo/gui/frame/simulated_unit_fixture.h"
#include "tests/nelvo/gui/frame/file_menu_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/evtloop.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/core/raw_record.h"
#include "nelvo/backend/core/trace_file.h"
#include "nelvo/backend/convert/raw_converter.h"
#include "nelvo/backend/session/board_capture.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/unit/board_config.h"
#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/frame/right_panel.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/gui/frame/data_config_page.h"
#include "nelvo/gui/frame/menu_ids.h"
#include "nelvo/gui/frame/my_panels.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/frame/user_prompts.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "platform/files.h"
#include "tests/nelvo/backend/convert/test_raw_records.h"
#include "tests/nelvo/backend/convert/test_sig2bin_frames.h"
#include "tests/nelvo/backend/decode/test_user_port_trace.h"
#include "tests/nelvo/backend/session/test_capture_support.h"
#include "tests/nelvo/gui/readable_check.h"
#include "tests/nelvo/gui/toolkit_frames.h"
#include "tests/support/test_file.h"
#include "tests/support/wx_input.h"

namespace fs = std::filesystem;
using nelvo::gui_test::ProgramOnSimulatedUnit;
using nelvo::gui_test::Frame;
using nelvo::gui_test::Sim;
using nelvo::gui_test::SimulatedUnit;

TEST_F(SimulatedUnit, TickOpensUnitAndShowsBusClock) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  EXPECT_EQ(nelvo::g_boardIsOpen.load(), 1);
  // The strip's hardware buttons take clicks now.
  EXPECT_TRUE(frame_->top_labels()->control(2035)->IsEnabled());
  ASSERT_TRUE(TickUntil([&] {
    return frame_->status_bar()->bus_clock_display()->GetLabel().StartsWith("Bus Freq.");
  }));

  EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(frame_, "nelvo_on_simulated_unit.png"));
}

TEST_F(SimulatedUnit, RecordingStopsAtTheTimeLimit) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  auto& limits = nelvo::settings::Limits();
  limits.time_limit_on = true;
  limits.time_limit_seconds = 1;
  nelvo::BoardThread* thread = frame_->canvas()->backend().board_thread();
  ASSERT_NE(thread, nullptr);
  frame_->top_labels()->StartFullRecording();
  EXPECT_EQ(nelvo::ActivityState.load(), 3);
  // The board thread takes the start on its next turn (the limit guards a hang).
  ASSERT_TRUE(
      qvo::test::WaitUntil([&] { return thread->Recording(); }, qvo::test::kPatience, std::chrono::milliseconds(5)));
  ASSERT_TRUE(TickUntil([&] { return !thread->Recording(); }));
  EXPECT_TRUE(frame_->GetTitle().EndsWith("- grabdata.ktr"));
  EXPECT_EQ(nelvo::ActivityState.load(), 0);
}

TEST_F(SimulatedUnit, DetachAndAttachAreSeenByTheTick) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  Sim().detach();
  ASSERT_TRUE(TickUntil([&] { return !Hw()->IsEnabled(); }));
  EXPECT_EQ(Hw()->GetBackgroundColour(), wxColour(200, 200, 200));
  EXPECT_EQ(nelvo::g_boardIsOpen.load(), 0);
  Sim().attach();
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  EXPECT_EQ(nelvo::g_boardIsOpen.load(), 1);
}

namespace {

using nelvo::gui_test::Pump;
using nelvo::gui_test::PumpUntil;

// The file dialogs answered by the test; every box is the program's own.
struct ChosenFiles : nelvo::gui::UserPrompts {
  std::string ChooseFile(wxWindow*, const FileRequest&) override {
    if (answers.empty()) return {};
    std::string answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::deque<std::string> answers;
};

// The program as it starts, its status tick running, on a unit that cannot
// be opened: its bit file is a link to nothing. The boxes it shows are real
// windows, found and answered as a user does.
class UnitThatCannotOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    nelvo::gui_test::EnsureWx();
    wxEvtHandler::AddFilter(&shows_);
    ASSERT_TRUE(Sim().ok());
    ::setenv("QVO_UNIT_LIBRARY", QVO_SIM_LIBRARY, 1);
    fs::create_symlink(base_.path() / "libs" / "missing.bit", Bit());
    Sim().power_on();
    nelvo::canvas::SetBackendFactory(&nelvo::MakeProgramBackend);
    nelvo::gui::SetUserPrompts(&prompts_);
    // A modal box would hold the test in its loop: the watch answers it.
    watch_ = std::make_unique<wxTimer>();
    watch_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { modal_ += nelvo::gui_test::AnswerModalWindows(); });
    watch_->Start(100);
    MyApp::InitDefaults();
    frame_ = MyApp::ShowMainFrame();
  }
  void TearDown() override {
    if (frame_ != nullptr) {
      frame_->Destroy();
      Pump();
    }
    wxEvtHandler::RemoveFilter(&shows_);
    watch_.reset();
    nelvo::gui::SetUserPrompts(nullptr);
    nelvo::canvas::SetBackendFactory(nullptr);
    nelvo::canvas::AnalyzerMode = 0;
    nelvo::SetCurrentTracePath({});
    ::unsetenv("QVO_UNIT_LIBRARY");
  }
  fs::path Bit() const { return base_.path() / "libs" / "qvo.bit"; }
  void MendBitFile() {
    fs::remove(Bit());
    fs::copy_file(fs::path(QVO_TEST_DATA).parent_path().parent_path() / "nelvo" / "data" / "qvo.bit", Bit());
  }
  // The box standing over the main window, once one does (null when none
  // comes, or a modal one came instead).
  wxTopLevelWindow* StandingBox() {
    wxTopLevelWindow* box = nullptr;
    PumpUntil([&] { return modal_ > 0 || (box = shows_.Standing()) != nullptr; });
    EXPECT_EQ(modal_, 0) << "a box took the input of every window";
    return modal_ == 0 ? box : nullptr;
  }
  bool Gone(wxTopLevelWindow* box) {
    return PumpUntil([&] { return wxTopLevelWindows.Find(box) == nullptr || !box->IsShownOnScreen(); });
  }
  void PressOk(wxTopLevelWindow* box) {
    wxWindow* ok = box->FindWindow(wxID_OK);
    ASSERT_NE(ok, nullptr);
    ASSERT_TRUE(input_.MouseMove(ok->GetScreenRect().GetPosition() + ok->GetSize() / 2));
    ASSERT_TRUE(input_.MouseClick());
    EXPECT_TRUE(Gone(box));
  }
  void PressClose(wxTopLevelWindow* box) {
    ASSERT_TRUE(nelvo::gui_test::PressCloseButton(box));
    EXPECT_TRUE(Gone(box));
  }
  wxButton* Hw() { return frame_->status_bar()->hardware_indicator(); }
  // While `box` stands: a click on File opens the menu, and a click on its
  // "Open SW trace" opens a saved trace, which the window shows.
  void UseTheWindowBeside(wxTopLevelWindow* box, const std::string& name) {
    ASSERT_TRUE(PumpUntil([&] { return frame_->IsShownOnScreen(); }));
    const fs::path trace = base_.path() / name;
    nelvo::test::WriteUserPortTrace(trace, 3);
    prompts_.answers = {trace.string()};
    qvo::test::EventsHandled opened(wxEVT_MENU_OPEN);
    const wxRect file = nelvo::gui_test::MenuTitleOnScreen(frame_->GetMenuBar(), 0);
    ASSERT_FALSE(file.IsEmpty());
    ASSERT_TRUE(input_.MouseMove(file.GetPosition() + file.GetSize() / 2));
    ASSERT_TRUE(input_.MouseClick());
    ASSERT_TRUE(PumpUntil([&] { return opened.count() > 0; })) << "File opened no menu";
    auto& files = dynamic_cast<nelvo::ProgramBackend&>(frame_->canvas()->backend()).file_thread();
    const int finished = files.Finished();
    wxRect item;
    ASSERT_TRUE(PumpUntil([&] {
      return !(item = nelvo::gui_test::MenuItemOnScreen(frame_->GetMenuBar()->FindItem(kIdOpenTrace))).IsEmpty();
    }));
    ASSERT_TRUE(input_.MouseMove(item.GetPosition() + item.GetSize() / 2));
    ASSERT_TRUE(input_.MouseClick());
    ASSERT_TRUE(PumpUntil([&] {
      return files.Finished() > finished && files.Pending() == 0 && frame_->GetTitle().EndsWith(" - " + trace.string());
    })) << frame_->GetTitle();
    EXPECT_EQ(files.LastResult(), 0);
    EXPECT_EQ(nelvo::g_decoderStats.frameCount.load(), 5);
    EXPECT_TRUE(box->IsShownOnScreen());
    EXPECT_EQ(Hw()->GetBackgroundColour(), wxColour(0, 100, 200)) << "the unit shown as not opened";
  }

  // Counts the boxes shown beside the main window, and the most that ever
  // stood at once.
  struct Shows : wxEventFilter {
    int FilterEvent(wxEvent& event) override {
      auto* shown = dynamic_cast<wxTopLevelWindow*>(event.GetEventObject());
      if (event.GetEventType() == wxEVT_SHOW && IsBox(shown) && static_cast<wxShowEvent&>(event).IsShown()) {
        ++boxes;
        at_once = std::max(at_once, Count());
      }
      return Event_Skip;
    }
    // Any window of its own but the main window.
    static bool IsBox(wxWindow* w) {
      return dynamic_cast<wxTopLevelWindow*>(w) != nullptr && dynamic_cast<MyFrame*>(w) == nullptr &&
             !wxPendingDelete.Member(w);
    }
    static int Count() {
      int n = 0;
      for (wxWindow* w : wxTopLevelWindows)
        if (IsBox(w) && w->IsShown()) ++n;
      return n;
    }
    static wxTopLevelWindow* Standing() {
      for (wxWindow* w : wxTopLevelWindows)
        if (IsBox(w) && w->IsShownOnScreen()) return static_cast<wxTopLevelWindow*>(w);
      return nullptr;
    }
    int boxes = 0, at_once = 0;
  };

  qvo::test::TempBase base_;
  ChosenFiles prompts_;
  qvo::test::Input input_;
  std::unique_ptr<wxTimer> watch_;
  int modal_ = 0;
  Shows shows_;
  MyFrame* frame_ = nullptr;
};

}  // namespace

// Each failed open shows one box, and no other while it stands (20 s here);
// the main window takes its menus and opens a saved trace beside the first
// box and the next, with the unit shown as not opened; with the bit file
// mended, the answer to the box brings the open that succeeds.
TEST_F(UnitThatCannotOpen, ShowsOneBoxAtATime) {
  wxTopLevelWindow* box = StandingBox();
  ASSERT_NE(box, nullptr);
  const auto first_shown = std::chrono::steady_clock::now();
  std::vector<wxString> texts;
  for (wxWindow* w : box->GetChildren())
    if (auto* text = dynamic_cast<wxStaticText*>(w)) texts.push_back(text->GetLabel());
  EXPECT_EQ(texts, std::vector<wxString>{"Unable initialize hardware unit\nUnplug and replug please\n"});
  EXPECT_EQ(nelvo::gui_test::UnreadableControls(box), std::vector<std::string>{});
  UseTheWindowBeside(box, "first.ktr");
  EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(box, "nelvo_unit_open_box.png"));
  PumpUntil([] { return false; }, std::chrono::duration_cast<std::chrono::milliseconds>(
                                      first_shown + std::chrono::seconds(20) - std::chrono::steady_clock::now()));
  EXPECT_EQ(shows_.boxes, 1) << "boxes shown while the first stood";
  PressClose(box);

  // The next tick asks for the open again: a box of its own.
  box = StandingBox();
  ASSERT_NE(box, nullptr);
  UseTheWindowBeside(box, "second.ktr");
  MendBitFile();
  PressOk(box);
  EXPECT_TRUE(PumpUntil(
      [&] { return nelvo::g_boardIsOpen.load() == 1 && Hw()->GetBackgroundColour() == wxColour(0, 170, 0); }));
  EXPECT_EQ(shows_.Standing(), nullptr);
  EXPECT_EQ(shows_.boxes, 2);
  EXPECT_EQ(shows_.at_once, 1);
  EXPECT_EQ(modal_, 0);
}

namespace {

class ClosingTheWindowBesideABox : public UnitThatCannotOpen, public ::testing::WithParamInterface<int> {};

}  // namespace

// The main window's close button ends the program while a box stands (the
// first box, or the one after an OK): the box goes with the window.
TEST_P(ClosingTheWindowBesideABox, EndsTheProgram) {
  wxTopLevelWindow* box = StandingBox();
  ASSERT_NE(box, nullptr);
  for (int answered = 1; answered < GetParam(); ++answered) {
    PressOk(box);
    box = StandingBox();
    ASSERT_NE(box, nullptr);
  }
  ASSERT_TRUE(PumpUntil([&] { return frame_->IsShownOnScreen(); }));
  ASSERT_TRUE(nelvo::gui_test::PressCloseButton(frame_));
  const bool ended = nelvo::gui_test::RunUntilTheProgramEnds();
  if (wxTopLevelWindows.Find(frame_) == nullptr) frame_ = nullptr;
  EXPECT_TRUE(ended) << "the program went on after its window was closed";
  EXPECT_TRUE(wxTopLevelWindows.IsEmpty()) << wxTopLevelWindows.GetCount() << " windows stand";
  EXPECT_EQ(modal_, 0);
}

INSTANTIATE_TEST_SUITE_P(Boxes, ClosingTheWindowBesideABox, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 1 ? std::string("TheFirst") : std::string("TheNextAfterAnOk");
                         });

// A recording of known traffic, saved and opened again through the command
// file, shows as the Synthetic list: one row per frame in play order, the
// heads blue and the frame sent with a wrong parity bit on a red band.
TEST_F(ProgramOnSimulatedUnit, RecordedTrafficOpensAsTheSyntheticList) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  const std::string write1 = "opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"0x0010\" Data=\"0x11\"";
  const std::string read2 = "opcode=\"read\" DeviceAddress=\"2\" RegisterAddress=\"0x0020\" Data=\"0x00\"";
  const std::string write3 = "opcode=\"write\" DeviceAddress=\"3\" RegisterAddress=\"0x0030\" Data=\"0x33\"";
  const std::string ping = "opcode=\"ping\" ssp=\"1\"";
  const fs::path xml = base_.path() / "traffic.xml";
  ASSERT_TRUE(platform::AtomicWrite(
      xml, "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n<Clock freq=\"3072000\" />\r\n"
           "</Init>\r\n" +
               Frame(write1) + Frame(ping) + Frame(read2) + Frame(write3, "Parity=\"invalid\"") + Frame(ping) +
               Frame(read2) + "</Generate>\r\n"));

  const fs::path saved = base_.path() / "saved.ktr";
  // The traffic's compile and the recording's conversion are the file
  // thread's first jobs. A job's count grows only after the thread is free
  // for the next command, so the open's end is counted from both, not from
  // the count the save happens to find.
  const int before = Files().Finished();
  ASSERT_NO_FATAL_FAILURE(RecordPlayedTraffic(xml, saved));
  ASSERT_TRUE(TickUntil([&] { return Files().Finished() >= before + 2; }));
  ASSERT_EQ(Files().Finished(), before + 2);

  ASSERT_EQ(Command("OpenKTR,014," + saved.string()), 0);
  ASSERT_TRUE(TickUntilJobDone(before + 2));
  EXPECT_EQ(Files().LastResult(), 0);

  MyMonitorPanel* panel = frame_->monitor_panel();
  frame_->top_labels()->ShowViewPage5();
  nelvo::gui_test::Pump();  // what the page queued, before the key below
  // The list opens on its last page: the 6 frames and the decode's two end
  // records, less the rows a page of the list holds. Home shows the trace
  // from its start.
  namespace views = nelvo::views;
  ASSERT_EQ(nelvo::g_indexCounts.sfNoLost.load(), 8u);
  const int rows = views::g_listState.listPageRows;
  ASSERT_GT(rows, 0);
  ASSERT_LT(rows, 8) << "a page holds the whole list";
  EXPECT_EQ(frame_->canvas()->list_start, 8 - rows);
  frame_->canvas()->OnKey(WXK_HOME);
  nelvo::gui_test::Redraw(panel);
  const wxImage shot = nelvo::gui_test::Screenshot(panel);
  ASSERT_TRUE(panel->shown());
  ASSERT_EQ(panel->current_item(), nelvo::views::kItemList);

  const views::Screen& screen = panel->last_screen();
  std::vector<const views::Item*> heads, bands;
  std::vector<std::string> opcodes, devices;
  for (const views::Item& i : screen.items) {
    if (i.shape == views::Shape::kRowHead) heads.push_back(&i);
    if (i.shape == views::Shape::kBand) bands.push_back(&i);
    if (i.label == "Opcode") opcodes.push_back(i.value);
    if (i.label == "Device Address") devices.push_back(i.value);
  }
  ASSERT_EQ(heads.size(), 6u);
  for (size_t n = 0; n < heads.size(); ++n) {
    EXPECT_EQ(heads[n]->label, "Frame") << n;
    EXPECT_EQ(heads[n]->value, std::to_string(n + 1)) << n;
  }
  EXPECT_EQ(opcodes, (std::vector<std::string>{"3 Write", "0 Ping", "2 Read", "3 Write", "0 Ping", "2 Read"}));
  EXPECT_EQ(devices, (std::vector<std::string>{"1 (0x1)", "2 (0x2)", "3 (0x3)", "2 (0x2)"}));
  ASSERT_NE(screen.FindLabel("Bus Frequency"), nullptr);
  EXPECT_EQ(screen.FindLabel("Bus Frequency")->value, "3.072 MHz");
  // Only the fourth frame has an error: its parity.
  const views::Item* parity = screen.FindLabel("Parity Error");
  ASSERT_NE(parity, nullptr);
  EXPECT_EQ(parity->y, heads[3]->y);
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(bands[0]->colours[0], views::Bgr(255, 100, 100));
  EXPECT_EQ(bands[0]->y + 2, heads[3]->y);

  // What the screen shows: blue heads, and red only above the fourth frame.
  const int line = views::MetricsForSize(nelvo::settings::ListText().text_size).lineHeight;
  auto colour = [&](int x, int y) {
    return wxColour(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y)).GetAsString(wxC2S_CSS_SYNTAX);
  };
  for (const views::Item* h : heads) EXPECT_EQ(colour(h->x + 4, h->y + line), "rgb(0, 0, 255)") << h->value;
  const int middle = bands[0]->x + bands[0]->w / 2;
  for (size_t n = 1; n < heads.size(); ++n) {
    const wxString above = colour(middle, heads[n]->y - 1);
    if (n == 3) EXPECT_EQ(above, "rgb(255, 100, 100)");
    else EXPECT_EQ(above, "rgb(220, 220, 220)") << n;
  }
  if (const char* dir = std::getenv("QVO_SHOT_DIR"))
    shot.SaveFile(std::string(dir) + "/monitor_recorded.png", wxBITMAP_TYPE_PNG);
}

// A client's stop after the tick has stopped the recording by its time
// limit finds nothing running: it answers 0 and keeps the converted trace,
// its index and the temporary files.
TEST_F(ProgramOnSimulatedUnit, StopCommandsAfterTheTimeLimitKeepTheRecording) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  auto& limits = nelvo::settings::Limits();
  limits.time_limit_on = true;
  limits.time_limit_seconds = 1;
  const fs::path xml = base_.path() / "traffic.xml";
  ASSERT_TRUE(platform::AtomicWrite(
      xml, "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n</Init>\r\n" +
               Frame("opcode=\"ping\" ssp=\"1\"") + "</Generate>\r\n"));
  // The compile stops any recording: it ends before the recording starts.
  const int compiled = Files().Finished();
  ASSERT_EQ(Command("LoadXML,020," + xml.string()), 0);
  ASSERT_TRUE(TickUntilJobDone(compiled));
  ASSERT_EQ(Command("StartRecordFull,007"), 0);
  nelvo::BoardThread* thread = frame_->canvas()->backend().board_thread();
  MyTopLabels* top = frame_->top_labels();
  ASSERT_EQ(top->info_text(), "STOP");
  // A limit of a whole second may end it at once: no wait for it to run.
  ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
  // The tick stops it; the file thread converts and decodes it.
  ASSERT_TRUE(TickUntil([&] { return !thread->Recording() && top->info_text() == "CLEAR" && Files().Pending() == 0; }));
  const fs::path tmp = base_.path() / "tmp";
  const std::vector<fs::path> kept = {tmp / "grabdata.ktr", tmp / "grabdata.bin", tmp / "sf.idx"};
  std::vector<std::string> before;
  for (const fs::path& p : kept) {
    ASSERT_TRUE(fs::exists(p)) << p;
    before.push_back(platform::ReadFile(p).value_or(""));
  }
  for (const char* stop : {"StopRecordFull,008", "StopRecordMessages,010"}) {
    SCOPED_TRACE(stop);
    EXPECT_EQ(Command(stop), 0);
    EXPECT_EQ(top->info_text(), "CLEAR");
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_TRUE(platform::ReadFile(kept[i]) == before[i]) << kept[i];
  }
  const fs::path saved = base_.path() / "saved.ktr";
  EXPECT_EQ(CommandUntilDone("SaveAsKTR,013," + saved.string()), 0);
  EXPECT_TRUE(platform::ReadFile(saved) == before[0]);
}

// A traffic compile stops a running recording (the unit's levels and clocks
// change under it); the strip then stops it as STOP does: the indicator goes,
// the recording is converted whole, with its end record, and decoded.
TEST_F(ProgramOnSimulatedUnit, ACompileDuringARecordingConvertsItAsStopDoes) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  const fs::path xml = base_.path() / "traffic.xml";
  const std::string ping = "opcode=\"ping\" ssp=\"1\"";
  const std::string write = "opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"0x0010\" Data=\"0x11\"";
  ASSERT_TRUE(platform::AtomicWrite(
      xml, "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n</Init>\r\n" + Frame(write) +
               Frame(ping) + Frame(ping) + "</Generate>\r\n"));
  // The compile stops any recording: it ends before the recording starts.
  const int compiled = Files().Finished();
  ASSERT_EQ(Command("LoadXML,020," + xml.string()), 0);
  ASSERT_TRUE(TickUntilJobDone(compiled));
  ASSERT_EQ(Command("StartRecordFull,007"), 0);
  nelvo::BoardThread* thread = frame_->canvas()->backend().board_thread();
  ASSERT_TRUE(TickUntil([&] { return thread->Recording(); }));
  ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
  ASSERT_TRUE(TickUntilPlayed());
  MyTopLabels* top = frame_->top_labels();
  ASSERT_EQ(top->info_text(), "STOP");

  ASSERT_EQ(CommandUntilDone("LoadXML,020," + xml.string()), 0);
  ASSERT_TRUE(TickUntil([&] { return top->info_text() == "CLEAR" && Files().Pending() == 0; }));
  EXPECT_FALSE(thread->Recording());
  EXPECT_FALSE(top->control(2053)->IsShownOnScreen());
  EXPECT_TRUE(top->control(2035)->IsEnabled());
  const qvo::test::TraceContents trace = qvo::test::ReadTrace(base_.path() / "tmp" / "grabdata.ktr");
  EXPECT_EQ(trace.frames.size(), 3u);
  ASSERT_FALSE(trace.heads.empty());
  EXPECT_EQ(trace.heads.back().kind, nelvo::kKindEnd);
  EXPECT_EQ(nelvo::g_decoderStats.frameCount.load(), 3);
  // Nothing runs now: a stop keeps it, and it saves.
  EXPECT_EQ(Command("StopRecordFull,008"), 0);
  EXPECT_TRUE(fs::exists(base_.path() / "tmp" / "grabdata.ktr"));
  EXPECT_EQ(CommandUntilDone("SaveAsKTR,013," + (base_.path() / "saved.ktr").string()), 0);
}

// A script that changes the frame shape from 48 x 2 to 64 x 6 on a 12.288 MHz
// bus, compiled once and recorded twice: each play is framed from the boot
// shape, every frame of the script is in both traces with the time of its
// first slot, and the bus clock reads the same across the shape change.
TEST_F(ProgramOnSimulatedUnit, EveryPlayOfAShapeChangeIsFramedWholeAtItsFramesStarts) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  const std::string write = "opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"0x0010\" Data=\"0x11\"";
  const std::string ping = "opcode=\"ping\" ssp=\"1\"";
  const std::string toSixColumns = "opcode=\"write\" DeviceAddress=\"15\" RegisterAddress=\"0x0060\" Data=\"0x1A\"";
  struct Shape {
    uint32_t rows, cols;
    uint8_t opcode;
  };
  std::vector<Shape> want;
  std::string body;
  for (int i = 0; i < 23; ++i) {
    body += Frame(i % 4 == 1 ? write : ping);
    want.push_back({48, 2, static_cast<uint8_t>(i % 4 == 1 ? 3 : 0)});
  }
  body += Frame(toSixColumns);
  want.push_back({48, 2, 3});
  const size_t shapeWrite = want.size() - 1;
  for (int i = 0; i < 23; ++i) {
    body += "<Swframe Repeat=\"1\" rows=\"64\" cols=\"6\" StaticSync=\"177\" DynamicSync=\"Valid\" >\r\n"
            "   <controlword " + ping + " />\r\n</Swframe>\r\n";
    want.push_back({64, 6, 0});
  }
  const fs::path xml = base_.path() / "traffic.xml";
  ASSERT_TRUE(platform::AtomicWrite(xml, "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n"
                                         "<Clock freq=\"12288000\" />\r\n</Init>\r\n" + body + "</Generate>\r\n"));
  const int compiled = Files().Finished();
  ASSERT_EQ(Command("LoadXML,020," + xml.string()), 0);
  ASSERT_TRUE(TickUntilJobDone(compiled));
  nelvo::BoardThread* thread = frame_->canvas()->backend().board_thread();
  MyMonitorPanel* panel = frame_->monitor_panel();

  for (int play = 1; play <= 2; ++play) {
    SCOPED_TRACE("recording " + std::to_string(play));
    ASSERT_EQ(Command("StartRecordFull,007"), 0);
    ASSERT_TRUE(TickUntil([&] { return thread->Recording(); }));
    ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
    ASSERT_TRUE(TickUntilPlayed());
    ASSERT_EQ(Command("StopRecordFull,008"), 0);
    const fs::path saved = base_.path() / ("play" + std::to_string(play) + ".ktr");
    ASSERT_EQ(CommandUntilDone("SaveAsKTR,013," + saved.string()), 0);

    const qvo::test::TraceContents trace = qvo::test::ReadTrace(saved);
    std::vector<nelvo::TraceRecordHead> frames;
    for (const nelvo::TraceRecordHead& h : trace.heads) {
      if (h.kind == nelvo::kKindFrame) frames.push_back(h);
      // No frame's bits go out unframed: only the line's last level, after
      // the last frame.
      if (h.kind == nelvo::kKindUnframed) {
        EXPECT_EQ(frames.size(), want.size());
        EXPECT_LT(h.payloadLength, 96u);
      }
    }
    ASSERT_EQ(frames.size(), want.size());
    for (size_t i = 0; i < frames.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i + 1));
      EXPECT_EQ(frames[i].rows, want[i].rows);
      EXPECT_EQ(frames[i].columns, want[i].cols);
      EXPECT_EQ((frames[i].controlBytes[0] >> 4) & 7, want[i].opcode);
      if (i > 0) {
        EXPECT_GT(frames[i].TimeNsTotal(), frames[i - 1].TimeNsTotal());
      }
    }
    EXPECT_EQ(frames[shapeWrite].controlBytes[0] & 0x0F, 15);
    EXPECT_EQ(frames[shapeWrite].controlBytes[2], 0x60);
    // A 48 x 2 frame lasts 48 clocks at 12.288 MHz: 3,906.25 ns, give or
    // take one of the unit's 9.92 ns ticks.
    const uint64_t step = frames[shapeWrite + 1].TimeNsTotal() - frames[shapeWrite].TimeNsTotal();
    EXPECT_GE(step, 3896u);
    EXPECT_LE(step, 3917u);

    // The recording is the trace shown: its Synthetic list reads one bus
    // clock on every page.
    frame_->top_labels()->ShowViewPage5();
    ASSERT_TRUE(nelvo::gui_test::PumpUntil([panel] { return panel->IsShownOnScreen(); }));
    std::set<std::string> rates;
    for (int64_t at = 0; at < static_cast<int64_t>(want.size()); ++at) {
      frame_->canvas()->list_start = at;
      nelvo::gui_test::Redraw(panel);
      ASSERT_EQ(panel->current_item(), nelvo::views::kItemList);
      for (const nelvo::views::Item& i : panel->last_screen().items)
        if (i.label == "Bus Frequency") rates.insert(i.value);
    }
    EXPECT_EQ(rates, (std::set<std::string>{"12.288 MHz"}));
  }

}

namespace {

// Endless traffic of a write, a ping and a read, 48 x 2 frames at 3.072 MHz.
std::string EndlessTraffic() {
  const std::string write = "opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"0x0010\" Data=\"0x11\"";
  const std::string read = "opcode=\"read\" DeviceAddress=\"2\" RegisterAddress=\"0x0020\" Data=\"0x00\"";
  return "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n<Clock freq=\"3072000\" />\r\n</Init>\r\n"
         "<Loop repeat=\"infinite\" >\r\n" +
         Frame(write) + Frame("opcode=\"ping\" ssp=\"1\"") + Frame(read) + "</Loop>\r\n</Generate>\r\n";
}

// The program on the simulated unit, which plays endless traffic.
class ProgramPlayingEndlessTraffic : public ProgramOnSimulatedUnit {
 protected:
  // The unit ready, with the endless traffic compiled onto its generator.
  void CompileEndlessTraffic() {
    ASSERT_TRUE(TickUntil([&] { return Green(); }));
    const fs::path xml = base_.path() / "traffic.xml";
    ASSERT_TRUE(platform::AtomicWrite(xml, EndlessTraffic()));
    const int compiled = Files().Finished();
    ASSERT_EQ(Command("LoadXML,020," + xml.string()), 0);
    ASSERT_TRUE(TickUntilJobDone(compiled));
  }
};

// The program with its base folder on a small file system of its own
// (a tmpfs, which needs the right to mount; skipped without it).
class ProgramOnASmallDisk : public ProgramPlayingEndlessTraffic {
 protected:
  void SetUp() override {
    if (!disk_.Mount(base_.path(), "24m")) GTEST_SKIP() << "cannot mount a small file system here";
    platform::EnsureFolderTree();
    ProgramOnSimulatedUnit::SetUp();
  }
  // The endless traffic recorded until the disk fills, its trace converted
  // and decoded.
  void RecordUntilTheDiskFills() {
    ASSERT_EQ(Command("StartRecordFull,007"), 0);
    nelvo::BoardThread* thread = frame_->canvas()->backend().board_thread();
    ASSERT_TRUE(TickUntil([&] { return thread->Recording(); }));
    ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
    MyTopLabels* top = frame_->top_labels();
    ASSERT_TRUE(TickUntil([&] { return !thread->Recording(); }));
    ASSERT_TRUE(TickUntil([&] { return top->info_text() == "CLEAR" && Files().Pending() == 0; }));
  }
  nelvo::gui_test::SmallDisk disk_;
};

// Whole raw records of a raw capture file behind its header, up to the
// first one cut short.
size_t WholeRawRecords(const fs::path& path) {
  const std::string raw = platform::ReadFile(path).value_or("");
  const auto* bytes = reinterpret_cast<const uint8_t*>(raw.data());
  size_t records = 0;
  size_t at = nelvo::kRawHeaderBytes;
  while (at + nelvo::kRawHeadBytes <= raw.size()) {
    const size_t length = nelvo::RawDataBytes(bytes + at) + nelvo::kRawHeadBytes + nelvo::kRawTailBytes;
    if (at + length > raw.size() || std::memcmp(bytes + at + length - 3, nelvo::kRawMarker, 3) != 0) break;
    at += length;
    ++records;
  }
  return records;
}

// The number of the last frame the list index of tmp holds; 0 when none.
uint32_t LastListedFrame(const fs::path& tmp) {
  uint32_t last = 0;
  nelvo::IndexFileReader index;
  if (!index.Open(tmp / "sf.idx")) return 0;
  nelvo::IndexRecord r;
  for (uint64_t n = 0; n < index.Count() && index.Read(n, r); ++n) {
    if (r.type == nelvo::kIdxFrame) last = r.frameNumber;
  }
  return last;
}

// What the note adds where a decode cut short by the disk leaves its lists.
std::string ListsEnd(const fs::path& tmp) {
  const uint32_t last = LastListedFrame(tmp);
  return last != 0 ? "; lists end at frame " + std::to_string(last) : "; lists hold no frame";
}

// A trace of this many pings, converted from their raw records.
bool WritePingTrace(const fs::path& trace, uint32_t frames) {
  const fs::path raw = fs::path(trace).replace_extension(".bin");
  std::string bytes(nelvo::kRawHeaderBytes, '\0');
  for (uint32_t n = 1; n <= frames; ++n) {
    uint8_t cw[6] = {0, 0, 0, 0, 0, 0};
    bytes += nelvo::test::RawRecord(n, 310ull * n, 48, 2, nelvo::test::FrameBits(48, 2, cw, 1 + (n - 1) % 15), cw);
  }
  if (!platform::AtomicWrite(raw, bytes)) return false;
  return nelvo::RawConverter::ConvertStandalone(raw, trace);
}

// Holds job 4 of the file thread once the recording's trace is closed,
// before its decode, until it is let go (at the latest when it goes).
class DecodeHold {
 public:
  explicit DecodeHold(nelvo::FileThread& files) : files_(files) {
    files_.SetDecodeGate([state = state_] {
      std::unique_lock<std::mutex> lock(state->mutex);
      state->held = true;
      state->changed.wait(lock, [&] { return state->released; });
    });
  }
  DecodeHold(const DecodeHold&) = delete;
  DecodeHold& operator=(const DecodeHold&) = delete;
  ~DecodeHold() {
    files_.SetDecodeGate(nullptr);
    Release();
  }
  bool Held() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->held;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->released = true;
    state_->changed.notify_all();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, released = false;
  };
  nelvo::FileThread& files_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace

// The disk fills while a recording runs: the recording stops as STOP stops
// it, the live decode's files give their room to the capture, the whole raw
// capture becomes the trace with its end record, the count holds only what
// the raw file holds, the status bar says how many frames the trace holds,
// and the next stop command answers -3 once.
TEST_F(ProgramOnASmallDisk, AFullDiskStopsTheRecordingAndKeepsWhatFit) {
  ASSERT_NO_FATAL_FAILURE(CompileEndlessTraffic());
  ASSERT_NO_FATAL_FAILURE(RecordUntilTheDiskFills());
  EXPECT_EQ(Command("TGSTOP,022"), 0);

  const fs::path tmp = base_.path() / "tmp";
  const qvo::test::TraceContents trace = qvo::test::ReadTrace(tmp / "grabdata.ktr");
  // Every whole record of the raw capture is in the trace, which ends in
  // its end record; the note counts its frames.
  EXPECT_EQ(nelvo::FullReadIdx.load(), static_cast<uint64_t>(fs::file_size(tmp / "grabdata.bin")));
  const size_t captured = WholeRawRecords(tmp / "grabdata.bin");
  EXPECT_GT(trace.frames.size(), 0u);
  EXPECT_EQ(static_cast<size_t>(trace.Count(nelvo::kKindFrame) + trace.Count(nelvo::kKindUnframed)), captured);
  ASSERT_FALSE(trace.heads.empty());
  EXPECT_EQ(trace.heads.back().kind, nelvo::kKindEnd);
  EXPECT_FALSE(frame_->top_labels()->control(2053)->IsShownOnScreen());
  const wxString note = frame_->status_bar()->GetStatusText(1);
  // Where the decode that follows finds the disk full too, the note adds
  // where its lists end.
  std::string said = "disk full: recording stopped after " + std::to_string(trace.frames.size()) + " frames";
  if (Files().LastResult() == nelvo::kDecodeFilesNotWritten) said += ListsEnd(tmp);
  EXPECT_EQ(note.utf8_string(), said);
  // At the width of a screen the note's field lies clear of the bar's
  // buttons.
  frame_->SetClientSize(1580, 1000);
  nelvo::gui_test::Redraw(frame_);
  MyStatusBar* bar = frame_->status_bar();
  wxRect field;
  ASSERT_TRUE(nelvo::gui_test::PumpUntil([&] { return bar->GetFieldRect(1, field) && bar->GetSize().x >= 1500; }));
  ASSERT_TRUE(bar->GetFieldRect(1, field));
  for (wxWindow* child : bar->GetChildren()) {
    if (child->IsShown()) EXPECT_FALSE(child->GetRect().Intersects(field)) << child->GetLabel();
  }
  EXPECT_GE(field.width, bar->GetTextExtent(note).x + 8);
  EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(frame_, "nelvo_disk_full.png"));

  EXPECT_EQ(Command("GetActionStatus,026"), 0);
  EXPECT_EQ(Command("StopRecordFull,008"), -3);
  EXPECT_EQ(Command("StopRecordMessages,010"), 0);
}

// After a recording stopped by a full disk, the decode that follows finds
// the disk full too: the note says both, naming the last frame the lists
// hold (or that they hold none), and reads whole at the window's default
// size; an export then writes what the lists hold and answers 0.
TEST_F(ProgramOnASmallDisk, ADecodeCutShortAfterAFullDiskSaysWhereTheListsEnd) {
  ASSERT_NO_FATAL_FAILURE(CompileEndlessTraffic());
  ASSERT_EQ(frame_->GetClientSize(), wxSize(1200, 1000));
  ASSERT_EQ(Command("StartRecordFull,007"), 0);
  nelvo::BoardThread* thread = frame_->canvas()->backend().board_thread();
  ASSERT_TRUE(TickUntil([&] { return thread->Recording(); }));
  ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
  // The stop's conversion closes the trace, and the program is held before
  // its decode: another program then takes all the room but a megabyte.
  DecodeHold hold(Files());
  const fs::path tmp = base_.path() / "tmp";
  MyTopLabels* top = frame_->top_labels();
  ASSERT_TRUE(TickUntil([&] { return hold.Held(); }));
  ASSERT_TRUE(nelvo::RecordWriteFailed.load());
  constexpr long long kRoom = 1 << 20;
  const fs::path filler = base_.path() / "filler.bin";
  std::error_code ec;
  const long long room = static_cast<long long>(fs::space(base_.path(), ec).available);
  {
    // Where the recording left less than that, the disk is full enough.
    std::FILE* f = qvo::test::OpenTestFile(filler, "wb");
    ASSERT_NE(f, nullptr);
    const std::vector<char> block(1 << 16, 0);
    for (long long left = room - kRoom; left > 0; left -= static_cast<long long>(block.size())) {
      if (std::fwrite(block.data(), 1, static_cast<size_t>(std::min<long long>(left, block.size())), f) == 0) break;
    }
    ASSERT_EQ(std::fclose(f), 0);
  }
  // The room the decode finds, within a page of the file system.
  const long long left = static_cast<long long>(fs::space(base_.path(), ec).available);
  EXPECT_LE(std::abs(left - std::min(room, kRoom)), 8 << 10) << left;
  hold.Release();
  ASSERT_TRUE(TickUntil([&] { return !thread->Recording(); }));
  ASSERT_TRUE(TickUntil([&] { return top->info_text() == "CLEAR" && Files().Pending() == 0; }));
  EXPECT_EQ(Files().LastResult(), nelvo::kDecodeFilesNotWritten);

  const qvo::test::TraceContents trace = qvo::test::ReadTrace(tmp / "grabdata.ktr");
  // The lists end before the trace does, or hold no frame at all where the
  // decode's other files took the room first; the note says which.
  EXPECT_LT(LastListedFrame(tmp), trace.frames.size());
  frame_->status_bar()->OnTick();
  const wxString note = frame_->status_bar()->GetStatusText(1);
  EXPECT_EQ(note.utf8_string(),
            "disk full: recording stopped after " + std::to_string(trace.frames.size()) + " frames" + ListsEnd(tmp));
  MyStatusBar* bar = frame_->status_bar();
  bar->Refresh();
  nelvo::gui_test::Redraw(bar);
  wxRect field;
  ASSERT_TRUE(bar->GetFieldRect(1, field));
  EXPECT_FALSE(bar->GetField(1).IsEllipsized());
  EXPECT_GE(field.width, bar->GetTextExtent(note).x + 8);
  for (wxWindow* child : bar->GetChildren()) {
    if (child->IsShown()) EXPECT_FALSE(child->GetRect().Intersects(field)) << child->GetLabel();
  }
  if (const char* shots = std::getenv("QVO_SHOT_DIR"); shots != nullptr) {
    nelvo::gui_test::Screenshot(bar).SaveFile(wxString::FromUTF8(std::string(shots) + "/status_lists_end.png"),
                                              wxBITMAP_TYPE_PNG);
  }

  // With room again, an export of every message writes what the lists hold.
  ASSERT_TRUE(platform::Remove(filler));
  EXPECT_EQ(Command("TGSTOP,022"), 0);
  const fs::path csv = base_.path() / "messages.csv";
  EXPECT_EQ(Command("ExportMsg,018,0,0,0,1,65535,7," + csv.string()), 0);
  EXPECT_TRUE(platform::Exists(csv));
}

// The note field empty and the trigger status whole in its field at the
// window's size; the bar saved as a picture when asked for.
static void ExpectNoNoteAndTheTriggerWhole(MyStatusBar* bar, const std::string& shot) {
  bar->OnTick();
  EXPECT_EQ(bar->GetStatusText(1).utf8_string(), "");
  const wxString trigger = bar->GetStatusText(3);
  ASSERT_TRUE(trigger.StartsWith("Trig")) << trigger;
  bar->Refresh();
  nelvo::gui_test::Redraw(bar);
  wxRect field;
  ASSERT_TRUE(bar->GetFieldRect(3, field));
  wxString shown = trigger;
  shown.Replace("\t", "      ");
  EXPECT_GE(field.width, bar->GetTextExtent(shown).x + 8) << trigger;
  if (const char* shots = std::getenv("QVO_SHOT_DIR"); shots != nullptr) {
    nelvo::gui_test::Screenshot(bar).SaveFile(wxString::FromUTF8(std::string(shots) + "/status_after_" + shot + ".png"),
                                              wxBITMAP_TYPE_PNG);
  }
}

// A recording stopped by a full disk, and its decode's note; an open of
// another trace then ends that note, as it ends the decode's notes of the
// trace shown before, and the trigger status reads whole beside the bar's
// other fields at the window's default size.
TEST_F(ProgramOnASmallDisk, AnOpenEndsTheFullDiskNote) {
  ASSERT_NO_FATAL_FAILURE(CompileEndlessTraffic());
  ASSERT_EQ(frame_->GetClientSize(), wxSize(1200, 1000));
  ASSERT_NO_FATAL_FAILURE(RecordUntilTheDiskFills());
  EXPECT_EQ(CommandUntilDone("TGSTOP,022"), 0);
  const fs::path tmp = base_.path() / "tmp";
  const qvo::test::TraceContents trace = qvo::test::ReadTrace(tmp / "grabdata.ktr");
  MyStatusBar* bar = frame_->status_bar();
  bar->OnTick();
  std::string said = "disk full: recording stopped after " + std::to_string(trace.frames.size()) + " frames";
  if (Files().LastResult() == nelvo::kDecodeFilesNotWritten) said += ListsEnd(tmp);
  EXPECT_EQ(bar->GetStatusText(1).utf8_string(), said);

  nelvo::gui_test::FolderOffTheBase other;
  const fs::path opened = other.path() / "other.ktr";
  ASSERT_TRUE(WritePingTrace(opened, 6000));
  const int finished = Files().Finished();
  ASSERT_EQ(CommandUntilDone("OpenKTR,014," + opened.string()), 0);
  ASSERT_TRUE(TickUntilJobDone(finished));
  EXPECT_EQ(Files().LastResult(), 0);
  EXPECT_EQ(LastListedFrame(tmp), 6000u);
  ASSERT_NO_FATAL_FAILURE(ExpectNoNoteAndTheTriggerWhole(bar, "open"));
}

namespace {

// A file job that runs beside a capture: the Data Cfg page's Apply, or the
// conversion of the recording before, during which a client's StartRecordFull
// starts the next one.
enum class Beside { kApply, kConversion };
// What the status shows of the capture, and what ends it: a recording's time
// limit or size limit, a recording waiting for its trigger, a live view.
enum class Watch { kTimeLimit, kSizeLimit, kTriggerWait, kLiveView };

struct BesideCase {
  const char* name;
  Beside job;
  Watch watch;
};

void PrintTo(const BesideCase& c, std::ostream* os) { *os << c.name; }

class AJobBesideACapture : public ProgramPlayingEndlessTraffic, public ::testing::WithParamInterface<BesideCase> {
 protected:
  void SetUp() override {
    ProgramPlayingEndlessTraffic::SetUp();
    nelvo::gui::SetUserPrompts(&prompts_);
  }
  void TearDown() override {
    nelvo::gui::SetUserPrompts(nullptr);
    nelvo::Config().Update([](auto&, auto&, nelvo::TriggerConfig& t) { t = nelvo::TriggerConfig{}; });
    ProgramPlayingEndlessTraffic::TearDown();
    nelvo::canvas::AnalyzerMode = 0;
    nelvo::SetCurrentTracePath({});
  }
  // Data Cfg > Apply on the page as the user sees it.
  void PressApply() {
    MyRightLabels* panel = frame_->right_labels();
    panel->SetPanelMode(nelvo::views::kPanelDataConfig);
    wxWindow* apply = panel->data_config_page().control(nelvo::gui::DataConfigPage::kIdApply);
    ASSERT_NE(apply, nullptr);
    ASSERT_TRUE(nelvo::gui_test::PumpUntil([apply] { return apply->IsShownOnScreen(); }));
    ASSERT_TRUE(apply->IsEnabled());
    wxCommandEvent click(wxEVT_BUTTON, nelvo::gui::DataConfigPage::kIdApply);
    click.SetEventObject(apply);
    panel->GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(prompts_.told.empty()) << prompts_.told.front();
  }
  nelvo::gui_test::ScriptedPrompts prompts_;
};

}  // namespace

// A job of the file thread that ends while a capture runs leaves the status
// to that capture: a recording goes on showing its size and time and stops
// at its limits, its trigger wait and a live view keep their texts. The
// limits are on from the start at values the recording cannot reach before
// the job's end, and are lowered to what it has reached once the job is done.
TEST_P(AJobBesideACapture, LeavesTheStatusToTheCapture) {
  const BesideCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(CompileEndlessTraffic());
  auto& limits = nelvo::settings::Limits();
  limits.time_limit_on = c.watch == Watch::kTimeLimit;
  limits.time_limit_seconds = 3600;
  limits.size_limit_on = c.watch == Watch::kSizeLimit;
  limits.size_limit_mb = 100000;
  if (c.watch == Watch::kTriggerWait) {
    // Writes to device 7, which the traffic never makes.
    nelvo::Config().Update([](auto&, auto&, nelvo::TriggerConfig& t) {
      t.Control = 1;
      t.Filter1 = (1u << 7) | 0x10000u;
      t.Trigger1Enabled = 1;
    });
  }
  nelvo::BoardThread* thread = frame_->canvas()->backend().board_thread();
  const bool live = c.watch == Watch::kLiveView;
  auto running = [&] { return live ? thread->LiveView() : thread->Recording(); };
  const std::string start = live ? "StartRecordMessages,009" : "StartRecordFull,007";
  if (c.job == Beside::kApply) {
    // The trace the Apply extracts from.
    const fs::path opened = base_.path() / "opened.ktr";
    ASSERT_TRUE(WritePingTrace(opened, 2000));
    const int open = Files().Finished();
    ASSERT_EQ(Command("OpenKTR,014," + opened.string()), 0);
    ASSERT_TRUE(TickUntilJobDone(open));
    ASSERT_EQ(Command(start), 0);
    ASSERT_TRUE(TickUntil(running));
    ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
    const int finished = Files().Finished();
    ASSERT_NO_FATAL_FAILURE(PressApply());
    ASSERT_TRUE(TickUntil([&] { return Files().Finished() > finished && Files().Pending() == 0; }));
    ASSERT_EQ(frame_->right_labels()->data_config_page().notice(), "No sample extracted");
  } else {
    ASSERT_EQ(Command("StartRecordFull,007"), 0);
    ASSERT_TRUE(TickUntil(running));
    ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
    ASSERT_TRUE(TickUntil([] { return nelvo::FullReadIdx.load() > (64u << 10); }));
    // The stop's conversion is held in its decode while the next recording
    // starts, and let go once that one runs.
    DecodeHold hold(Files());
    const int finished = Files().Finished();
    ASSERT_EQ(Command("StopRecordFull,008"), 0);
    ASSERT_TRUE(TickUntil([&] { return hold.Held(); }));
    ASSERT_EQ(Command(start), 0);
    ASSERT_TRUE(TickUntil(running));
    hold.Release();
    ASSERT_TRUE(TickUntil([&] { return Files().Finished() > finished && Files().Pending() == 0; }));
  }
  ASSERT_TRUE(running());

  MyStatusBar* bar = frame_->status_bar();
  bar->OnTick();
  const std::string field0 = bar->GetStatusText(0).utf8_string();
  const std::string shown = bar->record_display()->GetLabel().utf8_string();
  switch (c.watch) {
    case Watch::kTimeLimit:
    case Watch::kSizeLimit: {
      EXPECT_EQ(field0, "RECORDING   ");
      EXPECT_TRUE(bar->record_display()->IsShownOnScreen());
      EXPECT_TRUE(std::regex_match(shown, std::regex(" *[0-9]+\\.[0-9] MB"))) << shown;
      // Its time, one press of the display on.
      wxCommandEvent press(wxEVT_BUTTON, 3008);
      press.SetEventObject(bar->record_display());
      bar->record_display()->GetEventHandler()->ProcessEvent(press);
      bar->OnTick();
      const std::string time = bar->record_display()->GetLabel().utf8_string();
      EXPECT_TRUE(std::regex_match(time, std::regex(" *[0-9]+ s"))) << time;
      if (const char* shots = std::getenv("QVO_SHOT_DIR"); shots != nullptr) {
        nelvo::gui_test::Redraw(bar);
        nelvo::gui_test::Screenshot(bar).SaveFile(
            wxString::FromUTF8(std::string(shots) + "/status_beside_job_" + c.name + ".png"), wxBITMAP_TYPE_PNG);
      }
      // Reached now: the tick stops the recording and it is converted.
      if (c.watch == Watch::kTimeLimit) limits.time_limit_seconds = 1;
      else limits.size_limit_mb = 1;
      ASSERT_TRUE(TickUntil([&] { return !thread->Recording(); }));
      MyTopLabels* top = frame_->top_labels();
      ASSERT_TRUE(TickUntil([&] { return top->info_text() == "CLEAR" && Files().Pending() == 0; }));
      EXPECT_FALSE(top->control(nelvo::views::kIdRecIndicator)->IsShownOnScreen());
      EXPECT_TRUE(frame_->GetTitle().EndsWith(" - grabdata.ktr")) << frame_->GetTitle();
      EXPECT_GT(qvo::test::ReadTrace(base_.path() / "tmp" / "grabdata.ktr").frames.size(), 0u);
      break;
    }
    case Watch::kTriggerWait:
      EXPECT_EQ(field0, "Waiting for Trigger");
      EXPECT_TRUE(bar->record_display()->IsShownOnScreen());
      EXPECT_EQ(Command("StopRecordFull,008"), 0);
      break;
    case Watch::kLiveView:
      EXPECT_TRUE(std::regex_match(field0, std::regex("Msg [0-9]{6} - LIVE VIEW"))) << field0;
      EXPECT_EQ(Command("StopRecordMessages,010"), 0);
      break;
  }
  EXPECT_TRUE(TickUntil([&] { return !running() && Files().Pending() == 0; }));
  EXPECT_EQ(Command("TGSTOP,022"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, AJobBesideACapture,
    ::testing::Values(BesideCase{"ApplyTimeLimit", Beside::kApply, Watch::kTimeLimit},
                      BesideCase{"ApplySizeLimit", Beside::kApply, Watch::kSizeLimit},
                      BesideCase{"ConversionTimeLimit", Beside::kConversion, Watch::kTimeLimit},
                      BesideCase{"ConversionSizeLimit", Beside::kConversion, Watch::kSizeLimit},
                      BesideCase{"ApplyTriggerWait", Beside::kApply, Watch::kTriggerWait},
                      BesideCase{"ApplyLiveView", Beside::kApply, Watch::kLiveView}),
    [](const ::testing::TestParamInfo<BesideCase>& info) { return std::string(info.param.name); });

namespace {

// The ways of showing another trace than the recording's, besides an open.
enum class Shown { kImportVcdMenu, kImportVcdCommand, kImportLaMenu, kLiveView, kRawFile, kSignalData };

struct ShownCase {
  Shown way;
  const char* name;
};

// The small disk with the file dialogs and messages answered by the test.
class ProgramOnASmallDiskWithMenus : public ProgramOnASmallDisk, public ::testing::WithParamInterface<ShownCase> {
 protected:
  void SetUp() override {
    ProgramOnASmallDisk::SetUp();
    if (IsSkipped()) return;
    nelvo::gui::SetUserPrompts(&prompts_);
  }
  void TearDown() override {
    nelvo::gui::SetUserPrompts(nullptr);
    nelvo::canvas::AnalyzerMode = 0;
    ProgramOnASmallDisk::TearDown();
    nelvo::SetCurrentTracePath({});
  }
  void Menu(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    frame_->GetEventHandler()->ProcessEvent(event);
  }
  nelvo::gui_test::ScriptedPrompts prompts_;
};

// A raw capture file of this many pings.
bool WritePingRaw(const fs::path& raw, uint32_t frames) {
  std::string bytes(nelvo::kRawHeaderBytes, '\0');
  for (uint32_t n = 1; n <= frames; ++n) {
    uint8_t cw[6] = {0, 0, 0, 0, 0, 0};
    bytes += nelvo::test::RawRecord(n, 310ull * n, 48, 2, nelvo::test::FrameBits(48, 2, cw, 1 + (n - 1) % 15), cw);
  }
  return platform::AtomicWrite(raw, bytes);
}

}  // namespace

// After a recording stopped by a full disk, every other way of showing
// another trace ends that recording's note where it decodes its trace, as
// an open does, and a live view's start ends it; an import that makes no
// trace leaves it. The trigger status then reads whole at the window's
// default size.
TEST_P(ProgramOnASmallDiskWithMenus, AnotherTraceShownEndsTheFullDiskNote) {
  const ShownCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(CompileEndlessTraffic());
  ASSERT_EQ(frame_->GetClientSize(), wxSize(1200, 1000));
  ASSERT_NO_FATAL_FAILURE(RecordUntilTheDiskFills());
  EXPECT_EQ(CommandUntilDone("TGSTOP,022"), 0);
  ASSERT_TRUE(TickUntil([] { return nelvo::GeneratorPlaying.load() == 0; }));
  const std::string note = nelvo::RecordingNote();
  ASSERT_TRUE(note.starts_with("disk full: recording stopped after ")) << note;
  MyStatusBar* bar = frame_->status_bar();
  bar->OnTick();
  ASSERT_EQ(bar->GetStatusText(1).utf8_string(), note);

  // The inputs lie off the small disk; what they decode into is in tmp.
  nelvo::gui_test::FolderOffTheBase other;
  const fs::path vcd = other.path() / "frames.vcd";
  fs::copy_file(fs::path(QVO_TEST_DATA) / "nelvo_backend/imports/sigrok_frames.vcd", vcd);
  const fs::path tmp = base_.path() / "tmp";
  const int finished = Files().Finished();
  switch (c.way) {
    case Shown::kImportVcdMenu:
      prompts_.answers = {vcd.string()};
      prompts_.modal = [](wxDialog& dialog) {
        nelvo::gui_test::Pick(dialog, nelvo::MyVcdLabelSel::kIdDataChoice, "sw_data");
        nelvo::gui_test::Pick(dialog, nelvo::MyVcdLabelSel::kIdClockChoice, "sw_clock");
        return wxID_OK;
      };
      Menu(kIdImportVcd);
      EXPECT_TRUE(platform::Exists(other.path() / "frames.ktr"));
      break;
    case Shown::kImportVcdCommand:
      // Signals the file does not have make no trace: the note stays.
      EXPECT_EQ(Command("ImportVcd,015," + vcd.string() + ",x,y"), -5);
      EXPECT_EQ(nelvo::RecordingNote(), note);
      EXPECT_EQ(Command("ImportVcd,015," + vcd.string() + ",\",!"), 0);
      break;
    case Shown::kImportLaMenu: {
      namespace t = nelvo::test;
      t::Stream s;
      s.AddRun(30, 2, 48, t::CwPing(), 1);
      const fs::path la = other.path() / "la.txt";
      t::WriteLaText(la, s.bits);
      prompts_.answers = {la.string()};
      Menu(kIdImportLa);
      EXPECT_TRUE(platform::Exists(other.path() / "la.ktr"));
      break;
    }
    case Shown::kLiveView:
      ASSERT_EQ(Command("StartRecordMessages,009"), 0);
      ASSERT_TRUE(TickUntil([&] { return frame_->canvas()->backend().board_thread()->LiveView(); }));
      break;
    case Shown::kRawFile: {
      const fs::path raw = other.path() / "capture.bin";
      ASSERT_TRUE(WritePingRaw(raw, 600));
      prompts_.answers = {raw.string()};
      Menu(nelvo::gui::kIdOpenGrabData);
      ASSERT_TRUE(TickUntilJobDone(finished));
      EXPECT_EQ(Files().LastResult(), 0);
      EXPECT_EQ(LastListedFrame(tmp), 600u);
      break;
    }
    case Shown::kSignalData:
      ASSERT_TRUE(WritePingRaw(tmp / "grab.raw", 600));
      Menu(nelvo::gui::kIdImportSignalData);
      ASSERT_TRUE(TickUntilJobDone(finished));
      EXPECT_EQ(Files().LastResult(), 0);
      EXPECT_EQ(LastListedFrame(tmp), 600u);
      break;
  }
  EXPECT_EQ(nelvo::RecordingNote(), "");
  ASSERT_NO_FATAL_FAILURE(ExpectNoNoteAndTheTriggerWhole(bar, std::to_string(static_cast<int>(c.way))));
  if (c.way == Shown::kLiveView) {
    // The first stop after the recording that the disk stopped says so.
    EXPECT_EQ(Command("StopRecordMessages,010"), -3);
    EXPECT_TRUE(TickUntil([&] { return !frame_->canvas()->backend().board_thread()->LiveView(); }));
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, ProgramOnASmallDiskWithMenus,
                         ::testing::Values(ShownCase{Shown::kImportVcdMenu, "ImportVcdMenu"},
                                           ShownCase{Shown::kImportVcdCommand, "ImportVcdCommand"},
                                           ShownCase{Shown::kImportLaMenu, "ImportLaMenu"},
                                           ShownCase{Shown::kLiveView, "LiveView"},
                                           ShownCase{Shown::kRawFile, "RawFile"},
                                           ShownCase{Shown::kSignalData, "SignalData"}),
                         [](const ::testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

// The disk fills while a live view runs: the live view stops on its first
// failed write as a recording does, the status bar says so, and the room it
// kept back takes the command files, so the next calls are served.
TEST_F(ProgramOnASmallDisk, AFullDiskStopsTheLiveView) {
  ASSERT_NO_FATAL_FAILURE(CompileEndlessTraffic());
  ASSERT_EQ(Command("StartRecordMessages,009"), 0);
  nelvo::BoardThread* thread = frame_->canvas()->backend().board_thread();
  ASSERT_TRUE(TickUntil([&] { return thread->LiveView(); }));
  MyTopLabels* top = frame_->top_labels();
  ASSERT_EQ(top->info_text(), "STOP");
  ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
  // No command is sent while the disk is full: its file would not fit.
  ASSERT_TRUE(TickUntil([&] { return !thread->LiveView(); }));

  EXPECT_EQ(Command("GetActionStatus,026"), 0);
  EXPECT_EQ(frame_->status_bar()->GetStatusText(1), "disk full: live view stopped");
  EXPECT_NE(top->info_text(), "STOP");
  EXPECT_FALSE(top->control(2054)->IsShownOnScreen());
  nelvo::gui_test::Redraw(frame_);
  EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(frame_, "nelvo_live_view_disk_full.png"));
  EXPECT_EQ(Command("TGSTOP,022"), 0);
  EXPECT_EQ(Command("GetActionStatus,026"), 0);
}

namespace {

// What takes a capture's file away while the capture runs.
enum class TakeAway { kDelete, kLink, kFifo };

struct TakenFileCase {
  const char* name;
  bool live;  // a live view, else a recording
  TakeAway how;
};

void PrintTo(const TakenFileCase& c, std::ostream* os) { *os << c.name; }

class ACaptureFileTakenAway : public ProgramPlayingEndlessTraffic,
                              public ::testing::WithParamInterface<TakenFileCase> {};

}  // namespace

// On a disk with room, the file a capture appends to is taken away while it
// runs (deleted, or renamed away with a link or a FIFO put at its name): the
// capture stops as on a full disk, keeps every record it wrote, and the
// status bar names the file not written rather than a full disk, whole at
// the window's default size.
TEST_P(ACaptureFileTakenAway, StopsTheCaptureNamingTheFile) {
  const TakenFileCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(CompileEndlessTraffic());
  ASSERT_EQ(frame_->GetClientSize(), wxSize(1200, 1000));
  ASSERT_EQ(Command(c.live ? "StartRecordMessages,009" : "StartRecordFull,007"), 0);
  nelvo::BoardThread* thread = frame_->canvas()->backend().board_thread();
  auto running = [&] { return c.live ? thread->LiveView() : thread->Recording(); };
  ASSERT_TRUE(TickUntil(running));
  ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
  const fs::path tmp = base_.path() / "tmp";
  const fs::path file = tmp / (c.live ? "lv.bin" : "grabdata.bin");
  // Some of the capture is written first.
  ASSERT_TRUE(TickUntil([&] {
    std::error_code ec;
    return fs::file_size(file, ec) > (256u << 10);
  }));
  const fs::path away = tmp / "taken_away.bin";
  const fs::path other = base_.path() / "other.bin";
  switch (c.how) {
    case TakeAway::kDelete:
      ASSERT_TRUE(platform::Remove(file));
      break;
    case TakeAway::kLink:
      ASSERT_TRUE(platform::AtomicWrite(other, "x"));
      fs::rename(file, away);
      fs::create_symlink(other, file);
      break;
    case TakeAway::kFifo:
      fs::rename(file, away);
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
      break;
  }
  ASSERT_TRUE(TickUntil([&] { return !running(); }));
  MyTopLabels* top = frame_->top_labels();
  MyStatusBar* bar = frame_->status_bar();
  if (c.live) {
    EXPECT_EQ(Command("GetActionStatus,026"), 0);
    EXPECT_EQ(bar->GetStatusText(1).utf8_string(), "lv.bin not written: live view stopped");
    EXPECT_NE(top->info_text(), "STOP");
  } else {
    ASSERT_TRUE(TickUntil([&] { return top->info_text() == "CLEAR" && Files().Pending() == 0; }));
    bar->OnTick();
    const qvo::test::TraceContents trace = qvo::test::ReadTrace(tmp / "grabdata.ktr");
    EXPECT_GT(trace.frames.size(), 0u);
    // Every whole record written before the name was taken is in the trace.
    EXPECT_EQ(static_cast<size_t>(trace.Count(nelvo::kKindFrame) + trace.Count(nelvo::kKindUnframed)),
              WholeRawRecords(away));
    ASSERT_FALSE(trace.heads.empty());
    EXPECT_EQ(trace.heads.back().kind, nelvo::kKindEnd);
    EXPECT_EQ(bar->GetStatusText(1).utf8_string(),
              "grabdata.bin not written: recording stopped after " + std::to_string(trace.frames.size()) + " frames");
    EXPECT_EQ(Command("StopRecordFull,008"), -3);
  }
  const wxString note = bar->GetStatusText(1);
  bar->Refresh();
  nelvo::gui_test::Redraw(bar);
  wxRect field;
  ASSERT_TRUE(bar->GetFieldRect(1, field));
  EXPECT_FALSE(bar->GetField(1).IsEllipsized());
  EXPECT_GE(field.width, bar->GetTextExtent(note).x + 8);
  for (wxWindow* child : bar->GetChildren()) {
    if (child->IsShown()) EXPECT_FALSE(child->GetRect().Intersects(field)) << child->GetLabel();
  }
  if (const char* shots = std::getenv("QVO_SHOT_DIR"); shots != nullptr) {
    nelvo::gui_test::Screenshot(bar).SaveFile(
        wxString::FromUTF8(std::string(shots) + "/status_not_written_" + c.name + ".png"), wxBITMAP_TYPE_PNG);
  }
  EXPECT_EQ(Command("TGSTOP,022"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ACaptureFileTakenAway,
    ::testing::Values(TakenFileCase{"LiveViewFileDeleted", true, TakeAway::kDelete},
                      TakenFileCase{"RecordingFileALink", false, TakeAway::kLink},
                      TakenFileCase{"RecordingFileAFifo", false, TakeAway::kFifo}),
    [](const ::testing::TestParamInfo<TakenFileCase>& info) { return std::string(info.param.name); });
