// From the script builder's window to the analyzer's generator file: the
// analyzer runs as its own program on the simulated unit, the script is
// composed in the main window with real clicks and keys, generated from the
// window's snapshot and handed over through the command files. The
// generator file the analyzer compiled is read back with its own readers; a
// script sent with SEND TO TG is played and recorded by the analyzer, and the
// recording read back frame by frame.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <thread>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "nelvo/backend/core/control_word.h"
#include "nelvo/backend/core/generator_file.h"
#include "nelvo/backend/core/trace_file.h"
#include "platform/base.h"
#include "platform/files.h"
#include "platform/services.h"
#include "plomar/generation/analyzer_link.h"
#include "plomar/generation/generation_run.h"
#include "plomar/generation/own_command_file.h"
#include "plomar/mainwindow/window1.h"
#include "plomar/model/module1.h"
#include "plomar/script/script_store.h"
#include "plomar/script/channel_feed.h"
#include "plomar/generation/script_view_send.h"
#include "plomar/tools/finalized_script_window.h"
#include "plomar/tools/finalize_window.h"
#include "plomar/tools/stream_library_editor.h"
#include "plomar/ui/controls.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/workspace/command_line.h"
#include "plomar/workspace/workspace_files.h"
#include "plomar/workspace/xml_settings.h"
#include "tests/plomar/generation/bra_fixture.h"
#include "tests/plomar/generation/crosscheck/bra_slots.h"
#include "tests/plomar/generation/handover/x_stack.h"
#include "tests/plomar/ui/gui_env.h"
#include "tests/support/ardix_client.h"
#include "tests/support/foreign_names.h"
#include "tests/support/temp_base.h"
#include "tests/support/wx_input.h"

namespace plomar::generation {
namespace {

namespace fs = std::filesystem;
using mainwindow::MainWindow;
using mainwindow::MainWindowExists;
using mainwindow::Window1;
using ui::test::Pump;
using ui::test::PumpUntil;

// The analyzer answers on its 200 ms tick, later on a busy machine; the
// limit only guards a hang.
AnalyzerPolling Patient() {
  AnalyzerPolling p;
  p.periodMs = 100;
  p.answerPolls = static_cast<int>(qvo::test::kPatience.count() / p.periodMs);
  return p;
}

// Asks the analyzer until it answers `want`: it clears its tmp folder while
// it starts, a command among the rest, and some commands answer busy for a
// while. The limit only guards a hang.
int32_t Ask(std::string_view name, int code, int32_t want, std::initializer_list<std::string_view> args = {}) {
  AnalyzerPolling p;
  p.periodMs = 20;
  p.answerPolls = 25;
  const std::string line = AnalyzerCommandLine(name, code, args).value_or("");
  int32_t got = SendAnalyzerCommand(line, p);
  qvo::test::WaitUntil([&] { return got == want || (got = SendAnalyzerCommand(line, p)) == want; });
  return got;
}

class HandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    // The analyzer first, in the fresh base folder.
    ASSERT_TRUE(nelvo_.Start(NELVO_PROGRAM));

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

    // The analyzer answers before its frame is on the screen: once it is,
    // the script builder's window goes above it, before any click.
    ASSERT_EQ(Ask("GetSWVersion", 3, 323), 323);
    ASSERT_TRUE(PumpUntil([&] {
      const std::string title = w_->Frame()->GetTitle().utf8_string();
      bool analyzer = false;
      for (const auto& s : test::ShownWindows()) analyzer = analyzer || (s.title != title && s.height >= 500);
      return analyzer;
    }));
    ASSERT_TRUE(OnTop());
  }
  // Raises the script builder's window until the X server shows it above
  // every other (the analyzer may map a window of its own at any time).
  bool OnTop() {
    return PumpUntil([&] {
      const std::vector<test::ShownWindow> shown = test::ShownWindows();
      if (!shown.empty() && shown.front().title == w_->Frame()->GetTitle().utf8_string()) return true;
      w_->Frame()->Raise();
      return false;
    });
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
    nelvo_.Stop();
  }

  ui::RowModel& Rows() { return list_->Rows(); }
  void ClickAt(wxPoint p, int button = wxMOUSE_BTN_LEFT) {
    EXPECT_TRUE(OnTop());
    EXPECT_TRUE(sim_.MouseMove(p));
    EXPECT_TRUE(sim_.MouseClick(button));
  }
  void ClickControl(const std::string& name) {
    wxWindow* c = w_->Find(name)->Widget();
    ClickAt(c->ClientToScreen(wxPoint(c->GetSize().GetWidth() / 2, c->GetSize().GetHeight() / 2)));
  }
  // An insert button: the operation lands behind the selection (the one
  // inserted before), so the script grows in the order of the presses.
  void Insert(const std::string& button) {
    const size_t before = Messages::EventList.size();
    ClickControl(button);
    ASSERT_TRUE(PumpUntil([before] { return Messages::EventList.size() == before + 1; })) << button;
  }
  wxPoint CellPoint(int row, int column, int dx = -1) {
    int x, y, w, h;
    EXPECT_TRUE(list_->CellBounds(row, column, x, y, w, h)) << row << "," << column;
    return list_->Widget()->ClientToScreen(wxPoint(x + (dx < 0 ? w / 2 : dx), y + h / 2));
  }
  // The row of operation `op`, opened by a click on its triangle.
  int Open(size_t op) {
    int row = -1;
    for (int r = 0; r < Rows().RowCount() && row < 0; ++r)
      if (Rows().Cell(r, 0) == std::to_string(op) && Rows().Cell(r, 2) == Messages::EventList[op].Name) row = r;
    EXPECT_GE(row, 0) << op;
    if (row < 0) return row;
    if (!Rows().Expanded(row)) {
      ClickAt(CellPoint(row, 0, 8));
      EXPECT_TRUE(PumpUntil([&] { return Rows().Expanded(row); })) << op;
    }
    return row;
  }
  // The row of a parameter of the operation opened at `row`.
  int Parameter(int row, const std::string& name) {
    for (int r = row + 1; r <= row + Rows().DescendantCount(row); ++r)
      if (Rows().Cell(r, 2) == name) return r;
    ADD_FAILURE() << name;
    return -1;
  }
  // Types a value into a parameter's cell and ends the edit with Return.
  void Type(size_t op, const std::string& parameter, const std::string& value) {
    const int row = Parameter(Open(op), parameter);
    ASSERT_GE(row, 0);
    ClickAt(CellPoint(row, 3));
    ASSERT_TRUE(PumpUntil([&] { return list_->Editing(); })) << parameter;
    sim_.Text(value.c_str());
    ASSERT_TRUE(PumpUntil([&] { return list_->ActiveCellText() == value; })) << parameter;
    sim_.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return !list_->Editing(); }));
  }
  // Picks a value from a parameter's contextual menu.
  void Choose(size_t op, const std::string& parameter, const std::string& item) {
    const int row = Parameter(Open(op), parameter);
    ASSERT_GE(row, 0);
    const size_t offered = menus_.offered.size();
    menus_.QueueChoice(item);
    ClickAt(CellPoint(row, 3), wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return menus_.offered.size() == offered + 1; })) << parameter;
  }

  // SEND TO TG: the run's progress log kept in finalize_log_ as it stood
  // after each of its keys (the window closes two seconds after
  // "Congratulations", and a busy machine may hand both keys to the window
  // between two looks of the test), until the analyzer took the line and
  // compiled default.xml.
  void SendToTg() {
    ui::Task& task = w_->TaskFinalize();
    task.OnUpdateUI = [this, update = task.OnUpdateUI](const ui::Dictionary& args) {
      update(args);
      if (auto* window = tools::Finalize::IfOpen()) finalize_log_ = window->TextAreaProgress().Text();
    };
    ClickControl("B_SendToTG");
    const std::string& log = finalize_log_;
    ASSERT_TRUE(PumpUntil([&log] { return log.find("Congratulations") != std::string::npos; })) << log;
    const fs::path tgPath = platform::Folder("tmp") / "default.tg";
    ASSERT_TRUE(PumpUntil([&] { return platform::Exists(tgPath) && !platform::Exists(AnalyzerCommandFile()); }))
        << platform::ReadFile(platform::Folder("tmp") / "import_error.txt").value_or("");
  }
  // Records while the generator plays its image to the end, through the
  // analyzer's command files, and saves the recording as `saved`.ktr.
  void PlayAndSave(const fs::path& saved) {
    ASSERT_EQ(Ask("HWIsConnected", 25, 0), 0);
    ASSERT_EQ(Ask("StartRecordFull", 7, 0), 0);
    ASSERT_EQ(Ask("GetActionStatus", 26, 1), 1);
    const int ends = nelvo_.GeneratorEnds();
    ASSERT_EQ(Ask("TGPLAY", 21, 0), 0);
    ASSERT_TRUE(qvo::test::WaitUntil([&] { return nelvo_.GeneratorEnds() > ends; }));
    ASSERT_EQ(Ask("StopRecordFull", 8, 0), 0);
    ASSERT_EQ(Ask("GetActionStatus", 26, 0), 0);
    ASSERT_EQ(Ask("SaveAsKTR", 13, 0, {saved.string()}), 0);
  }

  qvo::test::TempBase base_;
  qvo::test::NelvoProcess nelvo_;
  ui::ScriptedDialogs dialogs_;
  ui::ScriptedMenus menus_;
  Window1* w_ = nullptr;
  ui::ListBox* list_ = nullptr;
  std::string finalize_log_;
  qvo::test::Input sim_;
};

// One frame of the generator image as the analyzer's codec reads it.
struct PlayedFrame {
  uint32_t rows, cols;
  uint8_t opCode;
  uint32_t device, reg, data;
  bool operator==(const PlayedFrame&) const = default;
};

void PrintTo(const PlayedFrame& f, std::ostream* os) {
  *os << f.rows << "x" << f.cols << " op" << int{f.opCode} << " " << f.device << ":" << f.reg << "=" << f.data;
}

constexpr uint8_t P = nelvo::kOpPing, R = nelvo::kOpRead, W = nelvo::kOpWrite;

// The control word of a frame whose slots (one a byte, row by row) are in
// `slots`, a frame buffer; a wrong static sync means the shape is wrong.
PlayedFrame Decoded(std::vector<uint8_t>& slots, uint32_t rows, uint32_t cols) {
  nelvo::ControlWord codec;
  codec.SetBuffers(slots.data(), nullptr, nullptr);
  uint8_t raw[6] = {};
  EXPECT_EQ(codec.GatherBits(raw, static_cast<int>(cols)), 1);
  nelvo::DecodedControlWord word;
  nelvo::ControlWord::Parse(word, raw);
  EXPECT_EQ(word.staticSync, nelvo::kStaticSyncValue);
  const bool command = word.opCode == R || word.opCode == W;
  return {rows, cols, word.opCode, command ? word.deviceAddress : 0u, command ? word.registerAddress : 0u,
          command ? word.data : 0u};
}

// Reads frames of the given shapes from the image behind the preamble.
std::vector<PlayedFrame> ReadFrames(const nelvo::GeneratorFileContents& tg,
                                    const std::vector<std::pair<uint32_t, uint32_t>>& shapes, size_t& end) {
  std::vector<PlayedFrame> out;
  size_t at = nelvo::kImagePreambleBytes;
  std::vector<uint8_t> slots(nelvo::kFrameSlots);
  for (const auto& [rows, cols] : shapes) {
    const size_t bytes = nelvo::FrameImageBytes(rows, cols, 1);
    if (at + bytes > tg.imageBytes) break;
    std::fill(slots.begin(), slots.end(), 0);
    for (size_t b = 0; b < bytes; ++b) {
      slots[2 * b] = tg.image[at + b] & 1;
      slots[2 * b + 1] = (tg.image[at + b] >> 4) & 1;
    }
    SCOPED_TRACE("frame " + std::to_string(out.size()));
    out.push_back(Decoded(slots, rows, cols));
    at += bytes;
  }
  end = at;
  return out;
}

TEST_F(HandOver, AScriptComposedInTheWindowPlaysAsTheAnalyzerCompiledIt) {
  // The operations, in the order of the presses.
  for (const char* button : {"B_SetFrameShape", "B_FrameStart", "B_WriteFrame", "B_FrameStart", "B_ReadFrame",
                             "B_LoopBegin", "B_FrameStart", "B_WriteFrame", "B_LoopEnd"}) {
    Insert(button);
    if (HasFatalFailure()) return;
  }
  ASSERT_EQ(Messages::EventList.size(), 9u);

  // Their values, typed and picked; the last opened first, so that the rows
  // of the earlier ones stay where they are. The loop body's WRITE keeps
  // its defaults.
  Type(5, "Repeat (CNT)", "3");
  Type(4, "Register Address (RA)", "0x0020");
  Type(2, "Register Address (RA)", "0x0046");
  Type(2, "Register Data (D)", "0x12");
  Type(1, "Repeat", "4");
  Choose(0, "Row Control (ROW)", "3 - 64 rows");
  if (HasFatalFailure()) return;
  EXPECT_EQ(Messages::EventList[0].ParameterValue[2], "3 - 64 rows");
  EXPECT_EQ(Messages::EventList[1].ParameterValue[0], "4");
  EXPECT_EQ(Messages::EventList[2].ParameterValue[2], "0x12");
  EXPECT_EQ(Messages::EventList[5].ParameterValue[0], "3");

  // PING insertion on, every second command, on the second page.
  auto* tabs = w_->FindAs<ui::TabPanel>("TabPanel2");
  ASSERT_NE(tabs, nullptr);
  tabs->SetValue(1);
  ASSERT_TRUE(PumpUntil([&] { return w_->Find("T_PingFrame")->Widget()->IsShownOnScreen(); }));
  ClickControl("T_PingFrame");
  sim_.Char('a', wxMOD_CONTROL);
  sim_.Text("2");
  ClickControl("CB_PingInsert");
  ASSERT_TRUE(PumpUntil([&] { return w_->FindAs<ui::CheckBox>("CB_PingInsert")->Value(); }));
  ASSERT_EQ(w_->Props().iInsertPing.load(), 2);

  // The window's snapshot, generated into tmp/default.xml.
  GenerationSettings settings;
  settings.flgAckAllFrames = w_->Props().flgAckAllFrames;
  settings.iBootRows = w_->Props().iBootRows;
  settings.iBootCols = w_->Props().iBootCols;
  settings.iInsertPing = w_->Props().iInsertPing;
  GenerationSnapshot snapshot = TakeSnapshot(settings, w_->FindAs<ui::CheckBox>("CB_PingInsert")->Value());
  snapshot.xml = workspace::XmlSettingsOf(w_->Props());
  const fs::path xml = platform::Folder("tmp") / "default.xml";
  GenerationOutput output;
  ASSERT_EQ(RunGeneration(snapshot, GenerationPath::kFinalizedWindow, TrafficXmlWriter(xml), output), 0)
      << output.failure;

  // Refused while the analyzer shows its busy flag, nothing written.
  ASSERT_TRUE(platform::AtomicWrite(AnalyzerBusyFile(), ""));
  EXPECT_EQ(LoadXmlInAnalyzer(xml, Patient()), kLinkBusy);
  EXPECT_FALSE(platform::Exists(AnalyzerCommandFile()));
  platform::Remove(AnalyzerBusyFile());

  // Stale exchange files of an earlier session are cleared by the client.
  ASSERT_TRUE(platform::AtomicWrite(AnalyzerStatusFile(), "-1\r\n"));
  ASSERT_TRUE(platform::AtomicWrite(AnalyzerReplyFile(), "old"));
  ASSERT_EQ(LoadXmlInAnalyzer(xml, Patient()), 0)
      << platform::ReadFile(platform::Folder("tmp") / "import_error.txt").value_or("");
  EXPECT_FALSE(platform::Exists(AnalyzerStatusFile()));
  EXPECT_FALSE(platform::Exists(AnalyzerReplyFile()));

  // The compile is done when the generator file stands beside the XML.
  const fs::path tgPath = platform::Folder("tmp") / "default.tg";
  ASSERT_TRUE(PumpUntil([&] { return platform::Exists(tgPath); }));
  nelvo::GeneratorFileContents tg;
  ASSERT_TRUE(nelvo::ReadGeneratorFile(tgPath, tg));

  // The frame shape is set by a 48 x 2 frame and taken by the frames after
  // it. Every second command gets a PING frame before its frame, a copy of
  // the Frame Start before (so the one repeated 4 times repeats its PING
  // too); the loop body, with its PING, is in the image once.
  const std::vector<PlayedFrame> want = {
      {48, 2, W, 15, 0x0060, 0x18},  // SET FRAME SHAPE
      {48, 2, P, 0, 0, 0},           // inserted
      {64, 2, W, 0, 0x0046, 0x12},  {64, 2, W, 0, 0x0046, 0x12}, {64, 2, W, 0, 0x0046, 0x12},
      {64, 2, W, 0, 0x0046, 0x12},  // Frame Start x 4
      {64, 2, P, 0, 0, 0},          {64, 2, P, 0, 0, 0},         {64, 2, P, 0, 0, 0},
      {64, 2, P, 0, 0, 0},                                                             // inserted, as its copy
      {64, 2, R, 0, 0x0020, 0},     {64, 2, P, 0, 0, 0},         {64, 2, W, 0, 0, 0},  // loop body
  };
  std::vector<std::pair<uint32_t, uint32_t>> shapes;
  for (const PlayedFrame& f : want) shapes.emplace_back(f.rows, f.cols);
  size_t end = 0;
  EXPECT_EQ(ReadFrames(tg, shapes, end), want);
  EXPECT_EQ(end, tg.imageBytes) << "the image holds nothing more";

  ASSERT_EQ(tg.header.loops.count, 1);
  const size_t bodyBytes = 2 * nelvo::FrameImageBytes(64, 2, 1);
  EXPECT_EQ(tg.header.loops.entries[0].Loops, 3u);
  EXPECT_EQ(tg.header.loops.entries[0].GoToAddress, tg.imageBytes - bodyBytes);
  EXPECT_EQ(tg.header.loops.entries[0].CompareAddress, tg.imageBytes);
}

// A frame of a recording: its control word and its slots, one a byte.
struct RecordedFrame {
  PlayedFrame word;
  std::string slots;
};

std::vector<RecordedFrame> RecordedFrames(const fs::path& ktr) {
  std::vector<RecordedFrame> out;
  nelvo::TraceReader reader;
  EXPECT_TRUE(reader.Open(ktr)) << ktr;
  nelvo::TraceRecord rec;
  std::vector<uint8_t> buffer;
  while (reader.Next(rec) == nelvo::TraceReadStatus::kRecord) {
    if (rec.head.kind != nelvo::kKindFrame) continue;
    SCOPED_TRACE("frame " + std::to_string(out.size()));
    EXPECT_EQ(rec.head.flags & (nelvo::kTraceFlagStaticSyncLost | nelvo::kTraceFlagDynamicSyncLost |
                                nelvo::kTraceFlagParity),
              0u);
    buffer.assign(std::max(rec.payload.size(), nelvo::kFrameSlots), 0);
    for (size_t k = 0; k < rec.payload.size(); ++k) buffer[k] = rec.payload[k] & 1;
    RecordedFrame f{Decoded(buffer, rec.head.rows, rec.head.columns), {}};
    f.slots.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(rec.payload.size()));
    out.push_back(std::move(f));
  }
  return out;
}

TEST_F(HandOver, SendToTgPlaysTheScriptWithItsBraStream) {
  // Stream A0 owns columns 2 and 3 of 48 x 4 frames, the boot shape; the
  // traffic page feeds it from a write transaction.
  plomar::test::AddBraStreamSet().Name = "BRA";
  const fs::path txn = base_.path() / "regs.xml";
  ASSERT_TRUE(platform::AtomicWrite(txn, "<Transactions>\n<BRA CMD=\"Write\" SID=\"3\" START=\"0x1000\" NV=\"1\">\n"
                                         "<ValueList>\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n</ValueList>\n"
                                         "</BRA>\n</Transactions>\n"));
  plomar::test::AddBraContent(txn.string());
  w_->FindAs<ui::PopupMenu>("PopBootColumns")->SetListIndex(1);
  ASSERT_EQ(w_->Props().iBootCols, 1);

  // A WRITE that starts the stream in its frame, then 15 PING frames.
  for (const char* button : {"B_FrameStart", "B_WriteFrame", "B_StartStream", "B_FrameStart"}) {
    Insert(button);
    if (HasFatalFailure()) return;
  }
  Type(3, "Repeat", "15");
  Choose(2, "Stream Definition", "A0 - BRA");
  Type(1, "Register Data (D)", "0x5A");
  if (HasFatalFailure()) return;
  ASSERT_EQ(Messages::EventList[2].ParameterValue[0], "A0 - BRA");

  SendToTg();
  if (HasFatalFailure()) return;
  EXPECT_NE(finalize_log_.find("regs-A0.bra"), std::string::npos) << finalize_log_;
  // Recorded until the generator has come to the end of its 16 frames.
  PlayAndSave(base_.path() / "sent");
  if (HasFatalFailure()) return;
  EXPECT_TRUE(PumpUntil([] { return tools::Finalize::IfOpen() == nullptr; }));
  const std::vector<RecordedFrame> recorded = RecordedFrames(base_.path() / "sent.ktr");

  // The script's frames, and nothing else.
  std::vector<PlayedFrame> played;
  std::vector<std::string> slots;
  for (const RecordedFrame& f : recorded) {
    played.push_back(f.word);
    slots.push_back(f.slots);
  }
  std::vector<PlayedFrame> want(16, {48, 4, P, 0, 0, 0});
  want[0] = {48, 4, W, 0, 0, 0x5A};
  ASSERT_EQ(played, want);

  // The stream's slots carry the blocks the run wrote into its .bra, from
  // the frame that starts it.
  ASSERT_GT(Module1::BRABlocks.size(), 1u);
  size_t ones = 0;
  plomar::test::ExpectSlotsCarryBlocks(slots, 48 * 4, &ones);
  EXPECT_GT(ones, 20u);
}

// A FIFO left at the analyzer's command file is answered as a command that
// cannot be read and goes, so neither the analyzer's window nor the next
// hand-over waits on it: the script builder's Send,010 is served.
TEST_F(HandOver, AFifoAtTheAnalyzersCommandFileLeavesTheHandOverServed) {
  for (const char* button : {"B_FrameStart", "B_WriteFrame"}) {
    Insert(button);
    if (HasFatalFailure()) return;
  }
  qvo::test::ForeignNames names;
  ASSERT_TRUE(names.Place(AnalyzerCommandFile(), qvo::test::Foreign::kFifo));
  const bool answered =
      qvo::test::WaitUntil([] { return !fs::exists(fs::symlink_status(AnalyzerCommandFile())); });
  names.ReleaseFifos();
  ASSERT_TRUE(answered) << "the analyzer waits on the FIFO";
  EXPECT_EQ(platform::ReadFile(platform::Folder("tmp") / "__status.txt").value_or(""), "-3");

  const fs::path tg = platform::Folder("tmp") / "default.tg";
  platform::Remove(tg);
  platform::Remove(OwnStatusFile());
  ASSERT_TRUE(platform::AtomicWrite(OwnCommandFile(), "Send,010"));
  ASSERT_TRUE(PumpUntil([] { return platform::Exists(OwnStatusFile()); }));
  EXPECT_EQ(platform::ReadFile(OwnStatusFile()).value_or(""), "0\r\n");
  EXPECT_TRUE(PumpUntil([&] { return platform::Exists(tg) && !platform::Exists(AnalyzerCommandFile()); }))
      << platform::ReadFile(platform::Folder("tmp") / "import_error.txt").value_or("");
}

// A stream added in the stream library editor with the columns it shows (its
// record keeps HStop -1) plays in column 1: the port's HCtrl gets 0x11, the
// PDM input port's words the same, and the recording its samples there.
TEST_F(HandOver, AStreamOfTheEditorsDefaultsPlaysInColumnOne) {
  ASSERT_TRUE(w_->MenuBar1().Dispatch("ToolsStreamLibraryEditor"));
  tools::FrameView* editor = tools::FrameView::IfOpen();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return editor->Frame()->IsShownOnScreen(); }));
  EXPECT_EQ(editor->FindAs<ui::PopupMenu>("PopHStart")->Text(), "1");
  EXPECT_EQ(editor->FindAs<ui::PopupMenu>("PopHStop")->Text(), "1");
  // One 16-bit sample in every 48 x 2 frame; the columns left as shown.
  editor->FindAs<ui::TextField>("T_SampleInterval")->SetText("96");
  editor->FindAs<ui::TextField>("T_SampleSize")->SetText("16");
  editor->B_Add().Push();
  ASSERT_EQ(Module1::Streams[0]->iNumberOfStream, 1);
  const Stream& added = Module1::Streams[0]->DataStream[0];
  EXPECT_EQ(added.iHStart, 1);
  EXPECT_EQ(added.iHStop, -1) << "the editor stores what a new stream holds";
  editor->Close();
  ASSERT_TRUE(PumpUntil([] { return tools::FrameView::IfOpen() == nullptr; }));
  ASSERT_TRUE(OnTop());

  // The traffic page's TG stream plays a test pattern on the stream, and the
  // PDM input port names the same stream.
  w_->FindAs<ui::BevelButton>("B_AddStream")->Push();
  ASSERT_EQ(Messages::ChannelContent.size(), 3u);
  Content& tg = Messages::ChannelContent[2];
  tg.ParameterValue[0] = "A0 - Stream 0";
  tg.ParameterCount = 3;
  tg.ParameterValue[2] = feeds::PatternFeed(0);
  Messages::ChannelContent[0].ParameterValue[0] = "A0 - Stream 0";

  for (const char* button : {"B_ConfigDataPort", "B_FrameStart", "B_WriteFrame", "B_StartStream", "B_FrameStart",
                             "B_FrameStart", "B_StopStream", "B_FrameStart"}) {
    Insert(button);
    if (HasFatalFailure()) return;
  }
  Type(7, "Repeat", "4");
  Choose(6, "Stream Definition", "A0 - Stream 0");
  Type(4, "Repeat", "20");
  Choose(3, "Stream Definition", "A0 - Stream 0");
  Choose(0, "Stream Definition (S)", "A0 - Stream 0");
  Choose(0, "Device Address (DA)", "15 - Broadcast");
  if (HasFatalFailure()) return;
  ASSERT_EQ(Messages::EventList[0].Frames.size(), 10u);
  EXPECT_EQ(Messages::EventList[0].Frames[7].ParameterValue[1], "0x0126");
  EXPECT_EQ(Messages::EventList[0].Frames[7].ParameterValue[2], "0x11");

  SendToTg();
  if (HasFatalFailure()) return;
  const std::string xml = platform::ReadFile(platform::Folder("tmp") / "default.xml").value_or("");
  EXPECT_NE(xml.find("Hstart=\"1\" Hstop=\"1\""), std::string::npos) << xml;
  const size_t in = xml.find("InputPort1=\"0x");
  ASSERT_NE(in, std::string::npos) << xml;
  EXPECT_EQ(xml.substr(in + 18, 2), "11") << xml.substr(in, 30);

  PlayAndSave(base_.path() / "sent");
  if (HasFatalFailure()) return;
  EXPECT_TRUE(PumpUntil([] { return tools::Finalize::IfOpen() == nullptr; })) << finalize_log_;
  const std::vector<RecordedFrame> recorded = RecordedFrames(base_.path() / "sent.ktr");

  // The data port macro's HCtrl write, then the WRITE that starts the
  // stream: from there on every frame carries a sample in column 1.
  size_t hctrl = 0;
  size_t start = recorded.size();
  for (size_t i = 0; i < recorded.size(); ++i) {
    const PlayedFrame& f = recorded[i].word;
    if (f.opCode == W && f.reg == 0x0126) {
      EXPECT_EQ(f.data, 0x11u) << i;
      ++hctrl;
    }
    if (f.opCode == W && f.reg == 0 && start == recorded.size()) start = i;
  }
  EXPECT_EQ(hctrl, 1u);
  ASSERT_LT(start, recorded.size());
  size_t carrying = 0;
  for (size_t i = 0; i < recorded.size(); ++i) {
    const std::string& slots = recorded[i].slots;
    ASSERT_EQ(slots.size(), 96u) << i;
    size_t ones = 0;
    for (size_t row = 0; row < 48; ++row) ones += static_cast<size_t>(slots[row * 2 + 1]);
    if (i < start) {
      EXPECT_EQ(ones, 0u) << "frame " << i << " before the stream starts";
    }
    if (i >= start && i < start + 21 && ones > 0) ++carrying;
  }
  EXPECT_GE(carrying, 15u) << "frames of the stream with samples in column 1";
}

// The names created in the folders, or renamed into them, while it runs.
class NameWatch {
 public:
  explicit NameWatch(const std::vector<fs::path>& folders) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (const fs::path& f : folders) {
      const int wd = fd_ < 0 ? -1 : ::inotify_add_watch(fd_, f.c_str(), IN_CREATE | IN_MOVED_TO);
      if (wd >= 0) folders_[wd] = f;
    }
    ok_ = fd_ >= 0 && folders_.size() == folders.size();
  }
  ~NameWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  NameWatch(const NameWatch&) = delete;
  NameWatch& operator=(const NameWatch&) = delete;
  bool ok() const { return ok_; }

  // What came since the last look; false when events were lost.
  bool Look() {
    alignas(inotify_event) char buffer[1 << 16];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (const char* p = buffer; p < buffer + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        if ((e->mask & IN_Q_OVERFLOW) != 0) ok_ = false;
        const auto folder = folders_.find(e->wd);
        if (e->len > 0 && folder != folders_.end()) names_.insert(folder->second / e->name);
        p += sizeof(inotify_event) + e->len;
      }
    }
    return ok_;
  }
  const std::set<fs::path>& names() const { return names_; }

 private:
  int fd_;
  bool ok_ = false;
  std::map<int, fs::path> folders_;
  std::set<fs::path> names_;
};

// Once `bound` has passed without Done(), opens every FIFO from its other
// end and keeps draining it, so a step that waits in an open or a write of
// one goes on and its test fails instead of hanging.
class FifoRelease {
 public:
  FifoRelease(std::vector<fs::path> fifos, std::chrono::milliseconds bound)
      : fifos_(std::move(fifos)), thread_([this, bound] {
          std::unique_lock lock(mutex_);
          if (changed_.wait_for(lock, bound, [this] { return done_; })) return;
          fired_ = true;
          std::map<fs::path, int> held;
          while (!done_) {
            for (const fs::path& f : fifos_) {
              if (held.count(f) == 0) {
                const int fd = ::open(f.c_str(), O_RDWR | O_NONBLOCK);
                if (fd >= 0) held[f] = fd;
              }
            }
            char buffer[1 << 16];
            for (const auto& [f, fd] : held)
              while (::read(fd, buffer, sizeof buffer) > 0) {
              }
            changed_.wait_for(lock, std::chrono::milliseconds(100));
          }
          for (const auto& [f, fd] : held) ::close(fd);
        }) {}
  ~FifoRelease() {
    Done();
    thread_.join();
  }
  FifoRelease(const FifoRelease&) = delete;
  FifoRelease& operator=(const FifoRelease&) = delete;
  void Done() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
  }
  bool Fired() {
    std::lock_guard lock(mutex_);
    return fired_;
  }

 private:
  std::vector<fs::path> fifos_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  bool fired_ = false;
  std::thread thread_;
};

// What the hand-over steps answered.
struct StepAnswers {
  std::string sendToTg;    // the steps window's log
  std::string directPlay;  // the same of DIRECT PLAY
  std::string sendXml;     // the finalized script window's boxes, joined
  std::string ownCommand;  // the own command file's status
};

// The steps that write the script builder's own files, each as a user takes
// it: SEND TO TG with a BRA stream, DIRECT PLAY, FINALIZE and the finalized
// script window's Send XML to TG, and Send,010 through the own command file. Every
// name they create or rename into tmp, the base folder and the transaction
// file's folder is collected from two clean runs with the analyzer held (so
// only the script builder writes); names of one run only (a process id, a
// counter, a time) stay with the platform's own table. Then each kind is
// placed at every collected name before each step, with the analyzer
// answering.
class OwnNames : public HandOver, public ::testing::WithParamInterface<qvo::test::Foreign> {
 protected:
  void SetUp() override {
    HandOver::SetUp();
    if (HasFatalFailure()) return;
    // Stream A0 fed from a write transaction, started by the script's WRITE
    // and carried by 15 PING frames.
    plomar::test::AddBraStreamSet().Name = "BRA";
    fs::create_directories(base_.path() / "user");
    txn_ = base_.path() / "user" / "regs.xml";
    ASSERT_TRUE(platform::AtomicWrite(txn_, "<Transactions>\n<BRA CMD=\"Write\" SID=\"3\" START=\"0x1000\" NV=\"1\">\n"
                                            "<ValueList>\n1\n2\n3\n4\n</ValueList>\n</BRA>\n</Transactions>\n"));
    plomar::test::AddBraContent(txn_.string());
    w_->FindAs<ui::PopupMenu>("PopBootColumns")->SetListIndex(1);
    for (const char* button : {"B_FrameStart", "B_WriteFrame", "B_StartStream", "B_FrameStart"}) {
      Insert(button);
      if (HasFatalFailure()) return;
    }
    Type(3, "Repeat", "15");
    Choose(2, "Stream Definition", "A0 - BRA");
    if (HasFatalFailure()) return;
    ASSERT_EQ(Messages::EventList[2].ParameterValue[0], "A0 - BRA");
    ui::Task& task = w_->TaskFinalize();
    task.OnUpdateUI = [this, update = task.OnUpdateUI](const ui::Dictionary& args) {
      update(args);
      if (auto* window = tools::Finalize::IfOpen()) finalize_log_ = window->TextAreaProgress().Text();
    };
    task.OnFinished = [this, finished = task.OnFinished] {
      if (finished) finished();
      ++finalize_runs_;
    };
  }
  void TearDown() override {
    if (ScriptView* view = ScriptView::IfOpen()) view->Close();
    if (tools::Finalize* steps = tools::Finalize::IfOpen()) steps->Close();
    PumpUntil([] { return ScriptView::IfOpen() == nullptr && tools::Finalize::IfOpen() == nullptr; });
    HandOver::TearDown();
  }
  using ScriptView = generation::ScriptView;

  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const auto& r : dialogs_.requests())
      if (r.kind == "message") texts.push_back(r.text);
    return texts;
  }
  std::vector<fs::path> Folders() const {
    std::vector<fs::path> folders = {platform::Folder("tmp"), base_.path()};
    if (txn_.parent_path() != base_.path()) folders.push_back(txn_.parent_path());
    return folders;
  }

  // Until the analyzer holds no command of anyone's and has answered the
  // last (with it held, only that no command of the script builder waits).
  bool AnalyzerIdle(bool answering) {
    if (!answering) return platform::Remove(AnalyzerCommandFile());
    return PumpUntil([] {
      return !fs::exists(fs::symlink_status(AnalyzerCommandFile())) && !platform::Exists(AnalyzerBusyFile());
    });
  }

  // SEND TO TG (or DIRECT PLAY) until its run is over (and, when the
  // analyzer answers and `compiled`, until the analyzer compiled what it
  // took): the run's log.
  std::string SendToTgStep(bool answering, bool compiled, const char* button = "B_SendToTG") {
    const fs::path tg = platform::Folder("tmp") / "default.tg";
    const bool compiles = std::string_view(button) == "B_SendToTG";
    if (answering && compiles) platform::Remove(tg);
    const int runs = finalize_runs_;
    finalize_log_.clear();
    ClickControl(button);
    EXPECT_TRUE(PumpUntil([&] { return finalize_runs_ > runs; }));
    const std::string log = finalize_log_;
    if (answering && compiled) {
      if (compiles) EXPECT_TRUE(PumpUntil([&] { return platform::Exists(tg); })) << "SEND TO TG compiled nothing";
      EXPECT_TRUE(PumpUntil([] { return tools::Finalize::IfOpen() == nullptr; }));
    } else if (tools::Finalize* steps = tools::Finalize::IfOpen()) {
      steps->Close();
      EXPECT_TRUE(PumpUntil([] { return tools::Finalize::IfOpen() == nullptr; }));
    }
    EXPECT_TRUE(AnalyzerIdle(answering));
    return log;
  }

  // `before` runs ahead of each step (the names placed); each step ends
  // when its own work is over, with the analyzer's compile when it answers.
  StepAnswers Steps(bool answering, const std::function<void()>& before) {
    StepAnswers a;
    // Each run writes its BRA file afresh, as a script's first run does.
    for (Content& c : Messages::ChannelContent) c.flgFileIsGenerated = 0;
    const fs::path tg = platform::Folder("tmp") / "default.tg";

    before();
    a.sendToTg = SendToTgStep(answering, true);

    before();
    a.directPlay = SendToTgStep(answering, true, "B_DirectPlay");

    before();
    if (answering) platform::Remove(tg);
    const size_t boxes = Boxes().size();
    ClickControl("B_Finalize");
    EXPECT_TRUE(PumpUntil([] { return ui::test::ShownOnScreen(ScriptView::IfOpen()); }));
    if (ScriptView* view = ScriptView::IfOpen()) {
      PumpUntil([] { return tools::Finalize::IfOpen() == nullptr; });
      view->B_SendXML->Push();
      const std::vector<std::string> said = Boxes();
      for (size_t i = boxes; i < said.size(); ++i) a.sendXml += (i > boxes ? "|" : "") + said[i];
      view->Close();
      EXPECT_TRUE(PumpUntil([] { return ScriptView::IfOpen() == nullptr; }));
    }
    if (answering) EXPECT_TRUE(PumpUntil([&] { return platform::Exists(tg); })) << "Send XML compiled nothing";
    EXPECT_TRUE(AnalyzerIdle(answering));

    before();
    if (answering) platform::Remove(tg);
    EXPECT_TRUE(platform::AtomicWrite(OwnCommandFile(), "Send,010"));
    EXPECT_TRUE(PumpUntil([] {
      struct stat st {};
      return !platform::Exists(OwnCommandFile()) && !platform::Exists(OwnBusyFile()) &&
             ::lstat(OwnStatusFile().c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }));
    a.ownCommand = platform::ReadFile(OwnStatusFile()).value_or("none");
    if (answering) EXPECT_TRUE(PumpUntil([&] { return platform::Exists(tg); })) << "Send,010 compiled nothing";
    EXPECT_TRUE(AnalyzerIdle(answering));
    return a;
  }

  // The names a clean run of the steps creates, in two runs with the
  // analyzer held, below the base folder; the own command file is the
  // client's.
  std::set<fs::path> CollectNames() {
    std::set<fs::path> runs[2];
    for (std::set<fs::path>& names : runs) {
      NameWatch watch(Folders());
      EXPECT_TRUE(watch.ok());
      nelvo_.Pause();
      Steps(false, [] {});
      nelvo_.Resume();
      EXPECT_TRUE(watch.Look()) << "events lost";
      names = watch.names();
    }
    std::set<fs::path> both;
    for (const fs::path& n : runs[0])
      if (runs[1].count(n) != 0 && n != OwnCommandFile()) both.insert(n.lexically_relative(base_.path()));
    return both;
  }

  fs::path txn_;
  int finalize_runs_ = 0;
};

TEST_P(OwnNames, AreNeverWrittenThroughALinkAndNeverWaitOnAFifo) {
  // Collected once for the program: the steps are the same in every row.
  static const std::set<fs::path> below = CollectNames();
  ASSERT_FALSE(HasFailure());
  // The program's own names in tmp and the base folder, and the names it
  // derives beside the user's transaction file (the BRA image), which keep
  // the rule of a file the user chose.
  std::set<fs::path> own, chosen, names;
  for (const fs::path& n : below) {
    (*n.begin() == "user" ? chosen : own).insert(base_.path() / n);
    names.insert(base_.path() / n);
  }
  std::string listed;
  for (const fs::path& n : below) listed += " " + n.string();
  SCOPED_TRACE("names:" + listed);
  for (const char* written : {"default.xml", "DirectHEX.txt", "__PLM_busy.txt", "__PLM_status.txt"}) {
    bool found = false;
    for (const fs::path& n : own) found = found || n.filename() == written;
    EXPECT_TRUE(found) << written << " was not seen";
  }
  EXPECT_EQ(chosen.count(txn_.parent_path() / "regs-A0.bra"), 1U);

  qvo::test::ForeignNames foreign;
  ASSERT_TRUE(foreign.ok());
  const qvo::test::Foreign kind = GetParam();
  const bool fifo = kind == qvo::test::Foreign::kFifo;
  // A FIFO at a chosen file refuses it: that row comes after the steps.
  const std::set<fs::path>& placed = fifo ? own : names;
  std::vector<fs::path> fifos;
  if (fifo) fifos.assign(names.begin(), names.end());
  FifoRelease release(fifos, std::chrono::minutes(2));
  const StepAnswers answers = Steps(true, [&] {
    for (const fs::path& n : placed) EXPECT_TRUE(foreign.Place(n, kind)) << n;
    // Whatever stands at the analyzer's command file is the analyzer's to
    // answer, before the step writes its own.
    EXPECT_TRUE(PumpUntil([] { return !fs::exists(fs::symlink_status(AnalyzerCommandFile())); }));
  });
  // A FIFO at the BRA image: SEND TO TG refuses it as a file that cannot
  // be written, sends nothing and leaves the FIFO.
  std::string refused;
  if (fifo) {
    for (const fs::path& n : chosen) EXPECT_TRUE(foreign.Place(n, kind)) << n;
    refused = SendToTgStep(true, false);
  }
  release.Done();
  EXPECT_FALSE(release.Fired()) << "a step waited on a FIFO";
  if (fifo) {
    EXPECT_EQ(refused.find("Congratulations"), std::string::npos) << refused;
    EXPECT_NE(refused.find("Error --> File generation error"), std::string::npos) << refused;
    for (const fs::path& n : chosen) {
      struct stat st {};
      EXPECT_TRUE(::lstat(n.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << n;
    }
  }

  // As with nothing there: each step handed its XML over and was compiled.
  EXPECT_NE(answers.sendToTg.find("Congratulations"), std::string::npos) << answers.sendToTg;
  EXPECT_NE(answers.directPlay.find("Congratulations"), std::string::npos) << answers.directPlay;
  EXPECT_EQ(answers.sendXml, "");
  EXPECT_EQ(answers.ownCommand, "0\r\n");
  // Nothing outside the base folder written or made.
  EXPECT_EQ(foreign.Outside(), foreign.expected());
}

INSTANTIATE_TEST_SUITE_P(Kinds, OwnNames, ::testing::ValuesIn(qvo::test::kForeignInputs),
                         [](const ::testing::TestParamInfo<qvo::test::Foreign>& info) {
                           switch (info.param) {
                             case qvo::test::Foreign::kDanglingLink: return std::string("DanglingLink");
                             case qvo::test::Foreign::kLinkOutside: return std::string("LinkOutside");
                             case qvo::test::Foreign::kFifo: return std::string("Fifo");
                           }
                           return std::string("?");
                         });

}  // namespace
}  // namespace plomar::generation
