// The trace parser window under Xvfb: loading a capture from the File menu,
// the command lists, search, context menu, statistics, exports, the options
// dialog, the Tools enabling rule and closing.
#include <gtest/gtest.h>

#include <wx/accel.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include "platform/files.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/ui/core/program_lock.h"
#include "plomar/viewers/bra_page.h"
#include "plomar/viewers/frame_view.h"
#include "plomar/trace/bra_blocks.h"
#include "plomar/ui/keys.h"
#include "plomar/viewers/ktr_parser.h"
#include "plomar/viewers/parser_options.h"
#include "plomar/viewers/register_page.h"
#include "plomar/viewers/slaves_page.h"
#include "plomar/viewers/streams_page.h"
#include "tests/plomar/trace/ktr_fixture.h"
#include "tests/plomar/ui/gui_env.h"
#include "tests/plomar/ui/text_fit.h"
#include "tests/plomar/viewers/page_shot.h"
#include "tests/support/pipe_writer.h"
#include "tests/support/temp_base.h"
#include "tests/support/wx_input.h"

namespace plomar::viewers {
namespace {

namespace fs = std::filesystem;
using plomar::test::Cw;
using plomar::test::KtrRecord;
using ui::test::Pump;
using ui::test::PumpUntil;

uint64_t KtrParserPing(uint64_t status, uint64_t ssp = 0, uint64_t parity = 0, uint64_t dsync = 0) {
  return Cw{.code = 0, .dsync = dsync, .parity = parity, .ssp = ssp, .status = status}.Word();
}
uint64_t KtrParserWrite(uint64_t dev, uint64_t reg, uint64_t data = 0) {
  return Cw{.code = 3, .dev = dev, .reg = reg, .data = data, .ack = 1}.Word();
}
uint64_t KtrParserRead(uint64_t dev, uint64_t reg) { return Cw{.code = 2, .dev = dev, .reg = reg, .ack = 1}.Word(); }

std::string Trace(const std::vector<uint64_t>& words) {
  std::vector<KtrRecord> records;
  for (size_t i = 0; i < words.size(); ++i) {
    KtrRecord r;
    r.cw = words[i];
    r.ms = static_cast<uint32_t>(i / 50);
    r.ns = static_cast<uint32_t>(i % 50 * 20000);
    r.slots.assign(96, 0);
    records.push_back(r);
  }
  return plomar::test::KtrBytes(records);
}

// Viewer windows that are built elsewhere: fakes that record and clear flags.
struct FakeViewers {
  std::vector<std::string> calls;
  void Install() {
    Hooks() = {};
    Hooks().CloseDataStreamView = [this](KtrParser& p) {
      calls.push_back("close stream");
      p.Model().flgShowDataStream = 0;
    };
    Hooks().CloseGpiView = [this](KtrParser& p) {
      calls.push_back("close gpi");
      p.Model().flgShowGPI = 0;
    };
    Hooks().CloseVCDView = [this](KtrParser& p) {
      calls.push_back("close vcd");
      p.Model().flgShowVCD = 0;
    };
    Hooks().ShowGpiView = [this](KtrParser&, int64_t frame) { calls.push_back("gpi at " + std::to_string(frame)); };
  }
};

class ParserWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::SetDialogs(&dialogs_);
    ui::SetMenuPresenter(&menus_);
    viewers_.Install();
  }
  void TearDown() override {
    if (KtrParserOpen()) {
      CloseKtrParser();
      PumpUntil([] { return !KtrParserOpen(); });
    }
    if (ParserOptionsOpen()) {
      ParserOptionsWindow().Close();
      PumpUntil([] { return !ParserOptionsOpen(); });
    }
    Pump(20);
    Hooks() = {};
    ui::SetMenuPresenter(nullptr);
    ui::SetDialogs(nullptr);
  }

  KtrParser& Open() {
    KtrParser& w = KtrParserWindow();
    EXPECT_TRUE(PumpUntil([&w] { return ui::test::ShownOnScreen(&w); }));
    // Drawn once: what its opening left to do is done.
    EXPECT_TRUE(ui::test::Drawn(w.Frame()));
    return w;
  }
  fs::path WriteTrace(const std::string& name, const std::vector<uint64_t>& words) {
    const fs::path path = base_ / name;
    plomar::test::WriteBytes(path, Trace(words));
    return path;
  }
  // Loads through File > Open KTR Capture File and waits for the end,
  // returning the progress texts seen on the way.
  std::vector<std::string> Load(KtrParser& w, const fs::path& path) {
    dialogs_.QueuePath(path.string());
    EXPECT_TRUE(w.Menu().Dispatch("FileOpenKTRCapture"));
    return WaitForLoad(w);
  }
  std::vector<std::string> WaitForLoad(KtrParser& w) {
    std::vector<std::string> texts;
    const auto look = [&] {
      const std::string t = w.L_ProgressImport().Text();
      if (w.L_ProgressImport().Visible() && (texts.empty() || texts.back() != t)) texts.push_back(t);
    };
    // Each text as the load's updates leave it: a busy machine may bring
    // several updates between two looks of the loop below.
    ui::Task& task = w.TaskLoadKtr();
    const auto update = task.OnUpdateUI;
    task.OnUpdateUI = [&look, update](const ui::Dictionary& args) {
      if (update) update(args);
      look();
    };
    PumpUntil([&] {
      look();
      return w.TaskLoadKtr().GetState() == ui::Thread::State::NotRunning && !w.L_ProgressImport().Visible() &&
             w.Model().flgFileDecoded == 1 && w.Model().flgResultsPending == 0;
    });
    task.OnUpdateUI = update;
    return texts;
  }
  std::vector<uint32_t> FilteredRows(KtrParser& w) {
    std::vector<uint32_t> rows;
    auto& r = w.ListboxFiltered().Rows();
    for (int64_t i = 0; i < r.RowCount(); ++i) rows.push_back(static_cast<uint32_t>(std::stoul(r.Cell(i, 0))));
    return rows;
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& r : dialogs_.requests())
      if (r.kind == "message") texts.push_back(r.text);
    return texts;
  }
  void Shot(KtrParser& w, const std::string& name) {
    wxBitmap bmp = ui::test::Grab(w.Frame());
    ASSERT_TRUE(bmp.IsOk());
    ASSERT_TRUE(bmp.ConvertToImage().SaveFile(ui::test::ShotPath(name), wxBITMAP_TYPE_PNG));
  }
  // The reader waits at frame 2000, without the program lock, until the
  // window stops it: the test acts while the load is surely running.
  static void SlowReader(KtrParser& w) {
    ui::Task* task = &w.TaskLoadKtr();
    w.Model().Probe = [task](std::string_view pass, int64_t index) {
      if (pass != "FileLoadKtrRev2" || index != 2000) return;
      ui::ProgramUnlocked unlocked;
      qvo::test::WaitUntil([task] { return task->KillPending(); }, qvo::test::kPatience, std::chrono::milliseconds(1));
    };
  }
  // A point inside a list, in the list's own coordinates, on a row and column.
  static std::pair<int, int> CellPoint(ui::VirtualListBox& list, int64_t row, int column) {
    const auto widths = list.ColumnWidthsActual();
    int x = 2;
    for (int c = 0; c < column; ++c) x += widths[static_cast<size_t>(c)];
    const int y = list.RowHeight() + 2 + static_cast<int>(row - list.ScrollPosition()) * list.RowHeight() + 4;
    return {x + 3, y};
  }

  qvo::test::TempBase base_;
  ui::ScriptedDialogs dialogs_;
  ui::ScriptedMenus menus_;
  FakeViewers viewers_;
};

// The collapse fixture: 100 identical pings, then a write as the last frame.
std::vector<uint64_t> CollapseFixture() {
  std::vector<uint64_t> words(100, KtrParserPing(5));
  words.push_back(KtrParserWrite(1, 0x40, 7));
  return words;
}

TEST_F(ParserWindow, OpensWithItsControls) {
  KtrParser& w = Open();
  EXPECT_EQ(w.Title(), "ZiravOvor Bit Stream Parser");
  EXPECT_EQ(w.ContentWidth(), 1034);
  EXPECT_EQ(w.ContentHeight(), 803);
  EXPECT_EQ(&KtrParserWindow(), &w);
  const std::vector<std::string> heads = {"Frame ID", "GPI", "Err", "SSP", "R", "N", "A", "CMD", "Parameters"};
  for (int c = 0; c < 9; ++c) {
    EXPECT_EQ(w.ListboxFull().Heading(c), heads[static_cast<size_t>(c)]);
    EXPECT_EQ(w.ListboxFiltered().Heading(c), heads[static_cast<size_t>(c)]);
  }
  EXPECT_EQ(w.ListboxRegister().Heading(3), "CW Rd");
  EXPECT_EQ(w.ListboxDataPort().Heading(7), "Description");
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(w.L_Dev(i).Text(), std::to_string(i));
    EXPECT_EQ(w.L_Dev(i).Left(), 20 + 30 * i);
    EXPECT_EQ(w.O_Dev(i).Left(), 26 + 30 * i);
    EXPECT_EQ(w.O_Dev(i).Fill(), MakeColor(255, 255, 255));
  }
  // The pages that come later have their controls in place already.
  EXPECT_EQ(w.FindAs<ui::Label>("L_FooterResponse")->Text(), "Footer Response : n/a");
  EXPECT_EQ(w.FindAs<ui::PopupMenu>("PopPortNbr")->Text(), "1");
  EXPECT_EQ(w.FindAs<ui::PopupMenu>("PopPortNbr")->ListCount(), 15);
  EXPECT_FALSE(w.FindAs<ui::PopupMenu>("PopBRAStats")->Enabled());
  EXPECT_FALSE(w.Find("T_SubBlockOffset")->Visible());
  EXPECT_NE(w.FindAs<ui::GroupBox>("GroupBox1"), nullptr);
  EXPECT_NE(w.FindAs<ui::BevelButton>("B_CreateNewStream"), nullptr);
  EXPECT_EQ(w.FindAs<ui::Label>("Label9")->Text(), "Captured register values from Control Words and BRA blocks");
  EXPECT_FALSE(w.L_ProgressImport().Visible());
  EXPECT_FALSE(w.ProgressBarImport().Visible());
  EXPECT_EQ(w.TabPanelCmd().Value(), 0);
  EXPECT_EQ(w.TabPanelAnalyzer().Value(), 0);
  EXPECT_EQ(w.ScrollBarFull().Maximum(), 100);
  // 626 pixels with 18-pixel rows: 33 rows, blank while nothing is loaded.
  EXPECT_EQ(w.ListboxFull().Widget()->GetSize().GetHeight(), 626);
  EXPECT_EQ(w.ListboxFull().RowHeight(), 18);
  EXPECT_EQ(w.ListboxFull().Rows().RowCount(), 33);
  EXPECT_EQ(w.ListboxFull().Rows().Cell(0, 0), "");
  EXPECT_EQ(w.ListboxFiltered().Rows().RowCount(), 0);
  // Tools: nothing loaded, so all three are off; File and Edit are on.
  w.EnableMenuItems();
  EXPECT_FALSE(w.Menu().Find("ToolsGPILogicAnalyzer")->enabled);
  EXPECT_FALSE(w.Menu().Find("ToolsDataStreamViewer")->enabled);
  EXPECT_FALSE(w.Menu().Find("ToolsVCDTraceViewer")->enabled);
  for (const char* name : {"FileOpenKTRCapture", "FileOpenLastCapture", "FileSaveFullListasCSV", "EditOptions"}) {
    EXPECT_TRUE(w.Menu().Find(name)->enabled) << name;
  }
}

TEST_F(ParserWindow, ShortcutsOfTheFileMenu) {
  KtrParser& w = Open();
  std::map<std::string, std::string> shortcuts;
  std::function<void(ui::MenuItem&)> walk = [&](ui::MenuItem& item) {
    if (!item.shortcut.empty()) shortcuts[item.name] = item.shortcut;
    for (auto& c : item.children) walk(*c);
  };
  walk(w.Menu().Root());
  EXPECT_EQ(shortcuts, (std::map<std::string, std::string>{{"FileOpenKTRCapture", "Ctrl+O"},
                                                           {"FileOpenLastCapture", "Ctrl+L"},
                                                           {"FileExportCurrentRegisterList", "Ctrl+R"},
                                                           {"FileExportCurrentBRABlocks", "Ctrl+B"}}));
  // The toolkit's menu carries them as accelerators.
  wxMenuBar* bar = w.Frame()->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  std::set<int> keys;
  for (size_t m = 0; m < bar->GetMenuCount(); ++m) {
    for (wxMenuItem* item : bar->GetMenu(m)->GetMenuItems()) {
      if (wxAcceleratorEntry* accel = item->GetAccel()) {
        EXPECT_EQ(accel->GetFlags(), wxACCEL_CTRL);
        keys.insert(accel->GetKeyCode());
        delete accel;
      }
    }
  }
  EXPECT_EQ(keys, (std::set<int>{'O', 'L', 'R', 'B'}));
  // The shortcut's command asks for a capture (cancelled here): nothing loads.
  EXPECT_TRUE(w.Menu().Dispatch("FileOpenKTRCapture"));
  ASSERT_FALSE(dialogs_.requests().empty());
  EXPECT_EQ(dialogs_.requests().back().kind, "open");
  ASSERT_EQ(dialogs_.requests().back().types.size(), 1u);
  EXPECT_EQ(dialogs_.requests().back().types[0].name, "KTR capture");
  EXPECT_EQ(dialogs_.requests().back().types[0].extensions, std::vector<std::string>{"ktr"});
  EXPECT_TRUE(w.Model().TargetKtrFile.empty());
  EXPECT_EQ(w.TaskLoadKtr().GetState(), ui::Thread::State::NotRunning);
}

TEST_F(ParserWindow, LoadsAFixtureTraceAndCollapsesRuns) {
  KtrParser& w = Open();
  const auto texts = Load(w, WriteTrace("collapse.ktr", CollapseFixture()));
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "Load KTR capture...");
  EXPECT_EQ(texts.back(), "Finished");
  EXPECT_EQ(w.Model().Frames.size(), 101u);
  // The write is the last frame and is listed all the same.
  EXPECT_EQ(FilteredRows(w), (std::vector<uint32_t>{0, 100}));
  EXPECT_EQ(w.ScrollBarFull().Maximum(), 100);
  EXPECT_EQ(w.ListboxFull().Rows().Cell(0, 7), "PING");
  EXPECT_EQ(w.ListboxFiltered().Rows().Cell(1, 7), "WRITE");
  // The statistics page: no ping request delay, so 36 rows.
  EXPECT_EQ(w.ListboxStats().Rows().RowCount(), 36);
  EXPECT_EQ(w.ListboxStats().Rows().Cell(1, 1), "101");
  w.EnableMenuItems();
  EXPECT_TRUE(w.Menu().Find("ToolsGPILogicAnalyzer")->enabled);
  Shot(w, "ktr_parser_loaded.png");
}

// Once a trace is listed the window rests: its list timer stops until the
// next load, and nothing draws the list again.
TEST_F(ParserWindow, RestsWithATraceListed) {
  KtrParser& w = Open();
  std::vector<uint64_t> words;
  for (int i = 0; i < 3000; ++i) words.push_back(i % 3 == 0 ? KtrParserPing(5) : KtrParserWrite(1, 0x40 + i % 7, i));
  Load(w, WriteTrace("rest.ktr", words));
  ASSERT_GT(w.ListboxFiltered().Rows().RowCount(), 100);
  // The list timer rests once the load has ended.
  const auto timerRests = [&w] { return w.Timer1().GetMode() == ui::Timer::Mode::Off; };
  EXPECT_TRUE(PumpUntil(timerRests));
  ASSERT_TRUE(ui::test::Drawn(w.Frame()));
  const int64_t paints = w.ListboxFiltered().Paints();
  Pump(1500);
  EXPECT_EQ(w.ListboxFiltered().Paints(), paints);
  // The next load lists its frames again.
  Load(w, WriteTrace("collapse.ktr", CollapseFixture()));
  EXPECT_EQ(FilteredRows(w), (std::vector<uint32_t>{0, 100}));
  EXPECT_TRUE(PumpUntil(timerRests));
}

TEST_F(ParserWindow, MaskedBitsAndTheLastFrame) {
  KtrParser& w = Open();
  std::vector<uint64_t> words = {
      KtrParserPing(5), KtrParserPing(5, 1), KtrParserPing(5, 0, 1), KtrParserPing(5, 0, 0, 9), KtrParserPing(6), KtrParserRead(1, 0x40), KtrParserRead(1, 0x40) | uint64_t{1} << 42,
      KtrParserPing(6)};
  Load(w, WriteTrace("masked.ktr", words));
  EXPECT_EQ(FilteredRows(w), (std::vector<uint32_t>{0, 4, 5, 6, 7}));
}

TEST_F(ParserWindow, FullListWheelAndHighlight) {
  KtrParser& w = Open();
  std::vector<uint64_t> words;
  for (int i = 0; i < 200; ++i) words.push_back(KtrParserWrite(1, static_cast<uint64_t>(i)));
  Load(w, WriteTrace("many.ktr", words));
  ui::VirtualListBox& full = w.ListboxFull();
  w.TabPanelCmd().SetValue(1);
  // The wheel stops at both ends.
  full.TurnWheel(20, 100, -5);
  EXPECT_EQ(w.Model().iFullFrameIndex, 0);
  full.TurnWheel(20, 100, 1000);
  EXPECT_EQ(w.Model().iFullFrameIndex, 199);
  EXPECT_EQ(w.ScrollBarFull().Value(), 199);
  EXPECT_EQ(full.Rows().Cell(0, 0), "199");
  EXPECT_EQ(full.Rows().Cell(1, 0), "");
  full.TurnWheel(20, 100, -1000);
  EXPECT_EQ(w.Model().iFullFrameIndex, 0);
  // A click selects frame 5; scrolled away and back, it is highlighted again.
  const auto [x, y] = CellPoint(full, 5, 8);
  qvo::test::Input sim;
  const wxPoint screen = full.Body()->ClientToScreen(wxPoint(x, y - full.RowHeight() - 2));
  sim.MouseMove(screen);
  sim.MouseClick();
  PumpUntil([&] { return w.Model().iFullSelected == 5; });
  EXPECT_EQ(w.Model().iFullSelected, 5);
  EXPECT_EQ(w.Model().iFrameID, 5u);
  EXPECT_TRUE(full.Rows().Selected(5));
  full.TurnWheel(20, 100, 10);
  EXPECT_EQ(full.Rows().SelCount(), 0);
  full.TurnWheel(20, 100, -10);
  EXPECT_TRUE(full.Rows().Selected(5));
  // A click in the filtered list moves the full list to that frame.
  w.TabPanelCmd().SetValue(0);
  w.ListboxFiltered().ClickAt(CellPoint(w.ListboxFiltered(), 40, 0).first,
                              CellPoint(w.ListboxFiltered(), 40, 0).second);
  EXPECT_EQ(w.Model().iFullFrameIndex, 40);
  EXPECT_EQ(w.ScrollBarFull().Value(), 40);
  EXPECT_TRUE(full.Rows().Selected(0));
}

// Home, End, PageUp and PageDown move through the whole trace, not just the
// visible rows, and show the frame they land on.
TEST_F(ParserWindow, FullListPageKeysShowTheFrame) {
  KtrParser& w = Open();
  std::vector<uint64_t> words;
  for (int i = 0; i < 200; ++i) words.push_back(KtrParserWrite(1, static_cast<uint64_t>(i)));
  Load(w, WriteTrace("many.ktr", words));
  ui::VirtualListBox& full = w.ListboxFull();
  w.TabPanelCmd().SetValue(1);
  // The list takes its page of rows from its drawn height.
  EXPECT_TRUE(ui::test::Drawn(full.Body()));
  const int64_t page = full.Rows().RowCount();
  ASSERT_GT(page, 1);
  struct Step {
    int key;
    uint32_t frame;
  };
  const Step steps[] = {{ui::kKeyEnd, 199},  {ui::kKeyPageUp, static_cast<uint32_t>(199 - page)},
                        {ui::kKeyHome, 0},   {ui::kKeyPageDown, static_cast<uint32_t>(page)},
                        {ui::kKeyPageUp, 0}, {ui::kKeyPageUp, 0}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    full.PressKey(step.key);
    EXPECT_EQ(w.Model().iFrameID, step.frame);
    EXPECT_EQ(w.Model().iFullSelected, static_cast<int64_t>(step.frame));
    // The frame heads the page, unless the page would run past the last
    // frame: End leaves a full page with the last frame at its bottom.
    const int64_t row = step.key == ui::kKeyEnd ? page - 1 : 0;
    EXPECT_EQ(full.Rows().Cell(row, 0), std::to_string(step.frame));
    EXPECT_EQ(full.Rows().Cell(0, 0), std::to_string(step.frame - row));
    EXPECT_TRUE(full.Rows().Selected(row));
    EXPECT_EQ(full.Rows().SelCount(), 1);
  }
}

TEST_F(ParserWindow, DraggedRowCarriesItsFrame) {
  KtrParser& w = Open();
  std::vector<uint64_t> words;
  for (int i = 0; i < 1300; ++i) words.push_back(KtrParserWrite(1, static_cast<uint64_t>(i)));
  Load(w, WriteTrace("drag.ktr", words));
  std::vector<std::string> dragged;
  w.ListboxFiltered().StartDrag = [&](const ui::DragItem& item) { dragged.push_back(item.private_text); };
  EXPECT_TRUE(w.ListboxFiltered().DragRowOut(1234));
  EXPECT_EQ(dragged, std::vector<std::string>{"FI:1234\r\n"});
  // The full list lets no row be dragged out.
  EXPECT_FALSE(w.ListboxFull().DragRowOut(0));
}

TEST_F(ParserWindow, SearchContextMenuAndPages) {
  KtrParser& w = Open();
  std::vector<uint64_t> words = CollapseFixture();
  words.push_back(KtrParserRead(2, 0x50));
  Load(w, WriteTrace("search.ktr", words));
  w.T_Search().SetText("WRITE");
  w.B_Filter_Action();
  EXPECT_EQ(FilteredRows(w), std::vector<uint32_t>{100});
  w.T_Search().SetText("");
  w.B_Filter_Action();
  EXPECT_EQ(FilteredRows(w), (std::vector<uint32_t>{0, 100, 101}));
  // The search row works on page "Filtered" only.
  w.TabPanelCmd().SetValue(1);
  EXPECT_FALSE(w.B_Filter().Enabled());
  EXPECT_FALSE(w.T_Search().Enabled());
  w.TabPanelCmd().SetValue(0);
  EXPECT_TRUE(w.B_Filter().Enabled());
  EXPECT_TRUE(w.T_Search().Enabled());
  // The GPI column's context menu opens the GPI view at the current frame.
  w.ShowFrame(100);
  menus_.QueueChoice("Entry0");
  const auto [x, y] = CellPoint(w.ListboxFiltered(), 0, 1);
  w.ListboxFiltered().ContextMenuAt(x, y);
  ASSERT_EQ(menus_.offered.size(), 1u);
  EXPECT_EQ(menus_.offered[0], std::vector<std::string>{"Show in GPI logic analyzer"});
  EXPECT_EQ(viewers_.calls, std::vector<std::string>{"gpi at 100"});
  EXPECT_EQ(w.Model().flgShowGPI, 1);
}

TEST_F(ParserWindow, ExportsThroughTheMenu) {
  KtrParser& w = Open();
  Load(w, WriteTrace("export.ktr", CollapseFixture()));
  const fs::path out = base_ / "FilteredCommandList.csv";
  dialogs_.QueuePath(out.string());
  EXPECT_TRUE(w.Menu().Dispatch("FileSaveFilteredListasCSV"));
  const auto text = platform::ReadFile(out);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->substr(0, text->find("\r\n")),
            "// Filtered Command list of the capture " + (base_ / "export.ktr").string());
  EXPECT_TRUE(Messages().empty());
  // A file that cannot be replaced: one message, and the folder stays.
  fs::create_directory(base_ / "busy.csv");
  dialogs_.QueuePath((base_ / "busy.csv").string());
  EXPECT_TRUE(w.Menu().Dispatch("FileSaveFullListasCSV"));
  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(kWriteFailureMessage)});
  // A cancelled dialog writes nothing and says nothing.
  EXPECT_TRUE(w.Menu().Dispatch("FileSaveFullListasCSV"));
  EXPECT_EQ(Messages().size(), 1u);
  // No stream chosen on the BRA page: no dialog at all.
  const size_t asked = dialogs_.requests().size();
  EXPECT_TRUE(w.Menu().Dispatch("FileExportCurrentBRABlocks"));
  EXPECT_EQ(dialogs_.requests().size(), asked);
}

TEST_F(ParserWindow, CancelAndMissingLastCapture) {
  KtrParser& w = Open();
  Load(w, WriteTrace("first.ktr", CollapseFixture()));
  // A cancelled dialog leaves the trace and the lists.
  EXPECT_TRUE(w.Menu().Dispatch("FileOpenKTRCapture"));
  EXPECT_TRUE(w.Model().TargetKtrFile.empty());
  EXPECT_EQ(FilteredRows(w), (std::vector<uint32_t>{0, 100}));
  EXPECT_EQ(w.TaskLoadKtr().GetState(), ui::Thread::State::NotRunning);
  // No grabdata.ktr: nothing happens, the target names the missing file.
  w.Model().flgShowGPI = 1;
  EXPECT_TRUE(w.Menu().Dispatch("FileOpenLastCapture"));
  EXPECT_EQ(w.Model().TargetKtrFile, KtrParser::LastCapturePath());
  EXPECT_EQ(w.Model().Frames.size(), 101u);
  EXPECT_TRUE(viewers_.calls.empty());
  // With the recording there, Ctrl+L's command loads it and closes the view.
  plomar::test::WriteBytes(KtrParser::LastCapturePath(), Trace({KtrParserWrite(1, 1), KtrParserWrite(1, 2), KtrParserWrite(1, 3)}));
  EXPECT_TRUE(w.Menu().Dispatch("FileOpenLastCapture"));
  WaitForLoad(w);
  EXPECT_EQ(w.Model().Frames.size(), 3u);
  EXPECT_EQ(FilteredRows(w), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(viewers_.calls, std::vector<std::string>{"close gpi"});
}

TEST_F(ParserWindow, OpeningDuringALoadLoadsTheNewFile) {
  KtrParser& w = Open();
  std::vector<uint64_t> big;
  for (int i = 0; i < 20000; ++i) big.push_back(KtrParserWrite(1, static_cast<uint64_t>(i), 1));
  SlowReader(w);
  const fs::path first = WriteTrace("big.ktr", big);
  const fs::path second = WriteTrace("small.ktr", {KtrParserPing(1), KtrParserWrite(2, 2), KtrParserWrite(2, 2), KtrParserRead(2, 3)});
  dialogs_.QueuePath(first.string());
  ASSERT_TRUE(w.Menu().Dispatch("FileOpenKTRCapture"));
  // The published frame count is read without the program lock.
  ASSERT_TRUE(PumpUntil([&] { return w.Model().Frames.size() == 2000; }));
  dialogs_.QueuePath(second.string());
  {
    ui::ProgramLockGuard hold;
    ASSERT_LT(w.Model().Frames.size(), 20000u) << "the first load ended too early to test anything";
  }
  ASSERT_TRUE(w.Menu().Dispatch("FileOpenKTRCapture"));
  WaitForLoad(w);
  EXPECT_EQ(w.Model().TargetKtrFile, second);
  EXPECT_EQ(w.Model().Frames.size(), 4u);
  EXPECT_EQ(FilteredRows(w), (std::vector<uint32_t>{0, 1, 3}));
}

// The list timer lists the stopped load's frames to their end while the new
// load has yet to drop them; it keeps running for the new load's frames.
TEST_F(ParserWindow, AStoppedLoadListedToItsEndLeavesTheListTimerToTheNewLoad) {
  KtrParser& w = Open();
  std::vector<uint64_t> big;
  for (int i = 0; i < 4000; ++i) big.push_back(KtrParserWrite(1, static_cast<uint64_t>(i), 1));
  ui::Task* task = &w.TaskLoadKtr();
  auto& model = w.Model();
  int starts = 0;
  model.Probe = [task, &model, &starts](std::string_view pass, int64_t index) {
    if (pass != "FileLoadKtrRev2") return;
    ui::ProgramUnlocked unlocked;
    if (index == 2000) {
      qvo::test::WaitUntil([task] { return task->KillPending(); }, qvo::test::kPatience, std::chrono::milliseconds(1));
    } else if (index == -1 && ++starts == 2) {
      qvo::test::WaitUntil([&model] { return model.flgFileDecoded == 1; }, qvo::test::kPatience,
                           std::chrono::milliseconds(1));
    }
  };
  dialogs_.QueuePath(WriteTrace("big.ktr", big).string());
  ASSERT_TRUE(w.Menu().Dispatch("FileOpenKTRCapture"));
  ASSERT_TRUE(PumpUntil([&] { return model.Frames.size() == 2000; }));
  dialogs_.QueuePath(WriteTrace("small.ktr", {KtrParserPing(1), KtrParserWrite(2, 2), KtrParserWrite(2, 2)}).string());
  ASSERT_TRUE(w.Menu().Dispatch("FileOpenKTRCapture"));
  ASSERT_TRUE(PumpUntil([&] {
    return task->GetState() == ui::Thread::State::NotRunning && model.flgFileLoaded == 1;
  }));
  // A timer at rest before the new frames were listed would leave them so.
  ASSERT_TRUE(PumpUntil([&] { return model.flgFileDecoded == 1 || w.Timer1().GetMode() == ui::Timer::Mode::Off; }));
  EXPECT_EQ(model.flgFileDecoded, 1);
  EXPECT_EQ(model.Frames.size(), 3u);
  EXPECT_EQ(FilteredRows(w), (std::vector<uint32_t>{0, 1}));
  EXPECT_TRUE(PumpUntil([&] { return w.Timer1().GetMode() == ui::Timer::Mode::Off; }));
  model.Probe = nullptr;
}

// Until the load's "Update" step the analysis results are incomplete: the
// search, the exports and the error entries of the context menu wait.
TEST_F(ParserWindow, ResultsWaitForTheUpdate) {
  KtrParser& w = Open();
  Load(w, WriteTrace("first.ktr", CollapseFixture()));
  std::vector<uint64_t> big;
  for (int i = 0; i < 4000; ++i) big.push_back(KtrParserWrite(1, static_cast<uint64_t>(i), 1));
  SlowReader(w);
  dialogs_.QueuePath(WriteTrace("big.ktr", big).string());
  ASSERT_TRUE(w.Menu().Dispatch("FileOpenKTRCapture"));
  ASSERT_TRUE(PumpUntil([&] { return w.Model().Frames.size() == 2000; }));
  // The rows read so far are listed, without the marks the analysis sets.
  ASSERT_TRUE(PumpUntil([&] { return w.ListboxFiltered().Rows().RowCount() > 100; }));
  EXPECT_EQ(w.ListboxFiltered().Rows().Cell(5, 0), "5");
  w.T_Search().SetText("WRITE");
  w.B_Filter_Action();
  EXPECT_FALSE(w.FilteredShowsSearch());
  const size_t asked = dialogs_.requests().size();
  EXPECT_TRUE(w.Menu().Dispatch("FileSaveFullListasCSV"));
  EXPECT_TRUE(w.Menu().Dispatch("FileSaveFilteredListasCSV"));
  EXPECT_EQ(dialogs_.requests().size(), asked);
  w.Model().Frames[3].Error = 1;
  w.Model().Frames[3].CommentCode = 1;
  const auto [x, y] = CellPoint(w.ListboxFiltered(), 3, 2);
  w.ListboxFiltered().ContextMenuAt(x, y);
  EXPECT_TRUE(menus_.offered.empty());
  EXPECT_EQ(w.ListboxFiltered().Rows().Cell(3, 2), "");
}

TEST_F(ParserWindow, OptionsDialogWritesAndShowsItsFlags) {
  KtrParser& w = Open();
  EXPECT_TRUE(w.Menu().Dispatch("EditOptions"));
  ParserOptions& o = ParserOptionsWindow();
  EXPECT_TRUE(PumpUntil([&] { return o.IsVisible(); }));
  EXPECT_EQ(o.Title(), "Analyzer Options");
  EXPECT_FALSE(o.CB_ParityCheck().Value());
  // A click writes the flag at once.
  qvo::test::Input sim;
  auto* box = static_cast<wxCheckBox*>(o.CB_DynSyncCheck().Widget());
  sim.MouseMove(box->GetScreenPosition() + wxPoint(8, box->GetSize().GetHeight() / 2));
  sim.MouseClick();
  PumpUntil([&] { return w.Model().flgCheckDynSync == 1; });
  EXPECT_EQ(w.Model().flgCheckDynSync, 1);
  o.CB_ExtractCW().SetValue(true);
  EXPECT_EQ(w.Model().flgExtractCW, 1);
  o.Close();
  PumpUntil([] { return !ParserOptionsOpen(); });
  EXPECT_EQ(w.Model().flgCheckDynSync, 1);
  // Reopened, it shows the flags as they are.
  w.Model().flgCheckParity = 1;
  w.Model().flgExtractCW = 0;
  EXPECT_TRUE(w.Menu().Dispatch("EditOptions"));
  ParserOptions& again = ParserOptionsWindow();
  EXPECT_TRUE(again.CB_ParityCheck().Value());
  EXPECT_TRUE(again.CB_DynSyncCheck().Value());
  EXPECT_FALSE(again.CB_ExtractCW().Value());
  EXPECT_EQ(&ParserOptionsWindow(), &again);
}

TEST_F(ParserWindow, ClosingClosesOptionsAndViewers) {
  KtrParser& w = Open();
  w.Menu().Dispatch("EditOptions");
  PumpUntil([] { return ParserOptionsOpen() && ui::test::ShownOnScreen(&ParserOptionsWindow()); });
  w.Model().flgShowDataStream = 1;
  w.Model().flgShowVCD = 1;
  EXPECT_TRUE(w.Menu().Dispatch("FileQuit"));
  PumpUntil([] { return !KtrParserOpen() && !ParserOptionsOpen(); });
  EXPECT_FALSE(KtrParserOpen());
  EXPECT_FALSE(ParserOptionsOpen());
  EXPECT_EQ(viewers_.calls, (std::vector<std::string>{"close stream", "close vcd"}));
}

TEST_F(ParserWindow, ClosingDuringALoadStopsTheWorker) {
  KtrParser& w = Open();
  std::vector<uint64_t> big;
  for (int i = 0; i < 20000; ++i) big.push_back(KtrParserWrite(1, static_cast<uint64_t>(i), 1));
  SlowReader(w);
  dialogs_.QueuePath(WriteTrace("big.ktr", big).string());
  ASSERT_TRUE(w.Menu().Dispatch("FileOpenKTRCapture"));
  // The published frame count is read without the program lock.
  ASSERT_TRUE(PumpUntil([&] { return w.Model().Frames.size() == 2000; }));
  ASSERT_EQ(w.TaskLoadKtr().GetState() == ui::Thread::State::NotRunning, false);
  w.Close();
  // The close step has stopped the worker before the window and its model go.
  EXPECT_EQ(w.TaskLoadKtr().GetState(), ui::Thread::State::NotRunning);
  EXPECT_TRUE(PumpUntil([] { return !KtrParserOpen(); }));
}

TEST_F(ParserWindow, ResizeShowsTheFrameFromItsTop) {
  KtrParser& w = Open();
  const auto pos = [&](const char* name) { return w.Find(name)->Widget()->GetPosition(); };
  const auto size = [&](const char* name) { return w.Find(name)->Widget()->GetSize(); };
  const wxPoint panel = pos("TabPanelAnalyzer"), search = pos("T_Search");
  const wxSize cmd = size("TabPanelCmd"), canvas = size("C_FramePicture"), searchSize = size("T_Search");
  w.ScrollFrame().SetValue(20);
  EXPECT_EQ(w.Model().YScroll, -20);
  w.SetContentSize(1134, 903);
  PumpUntil([&] { return w.ContentHeight() == 903 && w.Model().YScroll == 0; });
  EXPECT_EQ(w.Model().YScroll, 0);
  EXPECT_EQ(w.ScrollFrame().Value(), 0);
  // The analyzer panel keeps its width at the right edge; the command pane,
  // the search field and the frame canvas grow.
  EXPECT_EQ(pos("TabPanelAnalyzer"), panel + wxPoint(100, 0));
  EXPECT_EQ(size("TabPanelCmd"), cmd + wxSize(100, 100));
  EXPECT_EQ(size("C_FramePicture"), canvas + wxSize(0, 100));
  EXPECT_EQ(pos("T_Search"), search);
  EXPECT_EQ(size("T_Search"), searchSize + wxSize(100, 0));
  // The full list gained rows with its height.
  EXPECT_EQ(w.ListboxFull().Rows().RowCount(), FullListRowCount(726, 18));

  // A frame number left from a longer trace is not used to draw.
  Load(w, WriteTrace("short.ktr", {KtrParserWrite(1, 1), KtrParserWrite(1, 2)}));
  std::vector<uint32_t> drawn;
  Hooks().ShowFrameView = [&](KtrParser&, uint32_t frame) { drawn.push_back(frame); };
  w.Model().iFrameID = 999;
  w.SetContentSize(1034, 803);
  PumpUntil([&] { return !drawn.empty(); });
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back(), 0u);
}

TEST_F(ParserWindow, ToolsFollowTheTrace) {
  KtrParser& w = Open();
  const auto enabled = [&](const char* name) {
    w.EnableMenuItems();
    return w.Menu().Find(name)->enabled;
  };
  w.ListboxDataPort().Rows().AddRow("x");
  w.ListboxDataPort().Rows().AddRow("y");
  EXPECT_FALSE(enabled("ToolsDataStreamViewer"));
  w.ListboxDataPort().Rows().SetSelected(1, true);
  EXPECT_TRUE(enabled("ToolsDataStreamViewer"));
  w.ListboxDataPort().Rows().SetSelected(0, true);
  EXPECT_TRUE(enabled("ToolsDataStreamViewer"));
  w.ListboxDataPort().Rows().ClearSelection();
  EXPECT_FALSE(enabled("ToolsDataStreamViewer"));
  Load(w, WriteTrace("t.ktr", CollapseFixture()));
  EXPECT_TRUE(enabled("ToolsGPILogicAnalyzer"));
  EXPECT_FALSE(enabled("ToolsVCDTraceViewer"));
  w.Model().flgVCDLoaded = 1;
  EXPECT_TRUE(enabled("ToolsVCDTraceViewer"));
  // A load whose file is missing changes neither flag-driven entry.
  dialogs_.QueuePath((base_ / "gone.ktr").string());
  w.Menu().Dispatch("FileOpenKTRCapture");
  PumpUntil([&] { return w.TaskLoadKtr().GetState() == ui::Thread::State::NotRunning; });
  EXPECT_TRUE(enabled("ToolsGPILogicAnalyzer"));
  EXPECT_TRUE(enabled("ToolsVCDTraceViewer"));
}

// Every page of the parser, with every page installed as the program does,
// over a trace that runs past a minute and one past 1,000 s: each shown text
// reads whole. Device 2's data port 0 carries in column 1 the header of a
// block whose fields are as wide as they come (target 15, write, 258 bytes,
// start address 0xFFFFFFFF), shown on the BRA Blocks page. Then the same with
// the widest counts and frame numbers a recording gives (seven digits): the
// statistics, a class of a million BRA blocks at its last block, the
// register page's end frame, a port's thousandth stream and the widest
// audio description. No list of the analyzer pages scrolls sideways, so a
// last column's text counts as cut where it runs past the column; the end
// frame field may scroll, but is to show the whole number.
TEST_F(ParserWindow, EveryPageReadableOnALoadedTrace) {
  InstallFrameView();
  InstallStreamsPage();
  InstallBraPage();
  InstallSlavesPage();
  InstallRegisterPage();
  // 48-bit samples every 96 slots in column 1, then the port's channel on.
  const uint64_t kPortSetup[] = {KtrParserWrite(2, 0x0003, 0x2F), KtrParserWrite(2, 0x0022, 0x5F),
                                 KtrParserWrite(2, 0x0026, 0x11), KtrParserWrite(2, 0x0020, 0x01)};
  // Header type 3, target 15, write, 256 + 2 bytes (as wide as 511: the
  // digits are equally wide).
  const uint8_t kBlockHeader[6] = {0xFF, 0x02, 0xFF, 0xFF, 0xFF, 0xFF};
  ui::test::DrawnTextLog drawn;
  // The analyzer pages' lists do not scroll sideways: a last column's text
  // past its edge is cut. (A command's parameters run on past the command
  // lists' last column by design.)
  drawn.HoldOpenEnds({"ListboxSlaves", "ListboxDataPort", "ListboxDataBytes", "ListboxRegister", "ListboxStats"});
  KtrParser& w = Open();
  ui::TextField& reg_end = *w.FindAs<ui::TextField>("T_RegEnd");
  // Every analyzer page beside every command page, with what cuts a text.
  const auto walk = [&](const std::string& what) {
    std::vector<std::string> cut;
    for (int cmd = 0; cmd < w.TabPanelCmd().PageCount(); ++cmd) {
      w.TabPanelCmd().SetValue(cmd);
      for (int page = 0; page < w.TabPanelAnalyzer().PageCount(); ++page) {
        w.TabPanelAnalyzer().SetValue(page);
        const std::string context = what + "command page " + std::to_string(cmd) + ", analyzer page " +
                                    std::to_string(page);
        drawn.SetContext(context);
        for (auto& line : ui::test::CutAfterRepaint(drawn)) cut.push_back(std::move(line));
        if (page == 4) {
          const std::string field = ui::test::WholeTextCut(reg_end.Widget());
          if (!field.empty()) cut.push_back(context + ": " + field);
        }
      }
    }
    std::sort(cut.begin(), cut.end());
    cut.erase(std::unique(cut.begin(), cut.end()), cut.end());
    return cut;
  };
  for (const uint32_t start_ms : {62499U, 1012505U}) {
    SCOPED_TRACE(start_ms);
    std::vector<KtrRecord> records;
    for (int i = 0; i < 300; ++i) {
      KtrRecord r;
      r.cw = i % 3 == 0 ? KtrParserPing(5, 0, 0, 12) : (i % 3 == 1 ? KtrParserWrite(11, 0x40, 0xF8) : KtrParserRead(3, 0x41));
      r.ms = start_ms + static_cast<uint32_t>(i / 50);
      r.ns = static_cast<uint32_t>(968750 + i % 50 * 20);
      r.slots.assign(96, 0);
      for (int row = 0; row < 48; ++row) r.slots[2 * row + 1] = (kBlockHeader[row / 8] >> (7 - row % 8)) & 1;
      records.push_back(r);
    }
    for (size_t k = 0; k < std::size(kPortSetup); ++k) records[k].cw = kPortSetup[k];
    const fs::path path = base_ / ("long" + std::to_string(start_ms) + ".ktr");
    plomar::test::WriteBytes(path, plomar::test::KtrBytes(records));
    Load(w, path);
    ASSERT_EQ(w.Model().Frames.size(), records.size());
    ui::PopupMenu& dp0 = *w.FindAs<ui::PopupMenu>("PopDeviceDP0");
    ASSERT_EQ(dp0.ListCount(), 1);
    dp0.SetListIndex(0);
    ASSERT_EQ(w.FindAs<ui::Label>("L_NbrOfBytes")->Text(), "Number of bytes : 258");
    ASSERT_EQ(w.FindAs<ui::Label>("L_StartAddress")->Text(), "Start Address : 0xFFFFFFFF");
    // The time read-out shows a frame of this trace.
    EXPECT_EQ(w.FindAs<ui::Label>("L_TimeStamp")->Text().rfind("T = " + std::to_string(start_ms / 1000) + ".", 0), 0U)
        << w.FindAs<ui::Label>("L_TimeStamp")->Text();
    const std::vector<std::string> cut = walk("");
    EXPECT_TRUE(cut.empty()) << cut.size() << " texts cut\n" << ui::test::Joined(cut);
  }
  // The BRA Blocks page with that block, on top for the picture.
  w.TabPanelAnalyzer().SetValue(3);
  w.Frame()->Raise();
  EXPECT_TRUE(plomar::test::ShootAnalyzerPages(w, "readable_parser_bra_block.png").image.IsOk());

  // The widest values, set as a recording leaves them: each count holds
  // its NAKs and NOREs.
  TraceModel& m = w.Model();
  m.iNbrOfRead = m.iNbrOfWrite = m.iNbrOfPing = 2'000'000;
  m.iNbrOfReadNak = m.iNbrOfReadNore = m.iNbrOfWriteNak = m.iNbrOfWriteNore = m.iNbrOfPingNak = 1'000'000;
  m.iNbrOfSSP = m.iNbrOfPREQ = m.iNbrOfShapeChange = 1'000'000;
  m.iPREQdelay = {1'000'000, 2'000'000};
  w.RefreshStatistics();
  ASSERT_EQ(w.ListboxStats().Rows().Cell(7, 1), "2000000 (1000000 got a NAK and 1000000 got a NORE)");
  // A class of a million blocks, one a frame from the stream's first frame
  // on, at its last block.
  Stream* bra = FindBRAStream(m, m.iBraSlaveID, m.iBraPortID, m.iBraStreamID);
  ASSERT_NE(bra, nullptr);
  ASSERT_FALSE(bra->BRABlocks.empty());
  const int64_t first_frame = bra->BRABlocks[0].Frame;
  for (size_t k = bra->BRABlocks.size(); k < 1'000'000; ++k)
    bra->BRABlocks.Append(0, static_cast<uint32_t>(first_frame + static_cast<int64_t>(k)));
  w.FindAs<ui::PopupMenu>("PopDeviceDP0")->SetListIndex(0);
  ASSERT_EQ(w.FindAs<ui::PopupMenu>("PopBRAStats")->Text(), "All (1000000)");
  w.FindAs<ui::ScrollBar>("ScrollBarBlockCnt")->SetValue(999'999);
  ASSERT_EQ(w.FindAs<ui::Label>("L_BlockCnt")->Text(), "1000000/1000000");
  reg_end.SetText("1000027");
  // Stream 1000 of the port: it started again a thousand times, each time a
  // stream of the same definition whose blocks are not cut yet.
  DataPort* port = m.CapturedDevices.at(static_cast<size_t>(m.iBraSlaveID)).FindPort(0);
  ASSERT_NE(port, nullptr);
  Stream again;
  again.CopyFrom(port->Streams.front());
  port->Streams.resize(1001, again);
  // Behind it an audio port with the widest description the cell shows.
  DataPort audio;
  audio.Number = 14;
  Stream wide;
  wide.iNbrOfChannels = 8;
  wide.iSampleLength = 32;
  wide.fSampleRate = 192;
  audio.Streams.push_back(wide);
  m.CapturedDevices.at(static_cast<size_t>(m.iBraSlaveID)).Ports.push_back(audio);
  StreamsPageOf(w)->RefreshPortList();
  ui::ListBox& ports = w.ListboxDataPort();
  const int last = ports.Rows().RowCount() - 1;
  ASSERT_EQ(ports.Rows().Cell(last - 1, 6), "1000");
  ASSERT_EQ(ports.Rows().Cell(last, 7), "Audio : 8 channels, 32 bit / 192 kHz");
  ports.ScrollRowIntoView(last);
  std::vector<std::string> cut = walk("widest values, ");
  // The statistics' last rows too.
  w.TabPanelAnalyzer().SetValue(5);
  w.ListboxStats().ScrollRowIntoView(w.ListboxStats().Rows().RowCount() - 1);
  drawn.SetContext("widest values, statistics at their end");
  for (auto& line : ui::test::CutAfterRepaint(drawn)) cut.push_back(std::move(line));
  EXPECT_TRUE(cut.empty()) << cut.size() << " texts cut\n" << ui::test::Joined(cut);
  w.ListboxStats().SetScrollPosition(0);
  for (const auto& [page, file] : {std::pair{2, "readable_parser_widest_streams.png"},
                                   std::pair{3, "readable_parser_widest_bra_blocks.png"},
                                   std::pair{4, "readable_parser_widest_registers.png"},
                                   std::pair{5, "readable_parser_widest_statistics.png"}}) {
    w.TabPanelAnalyzer().SetValue(page);
    EXPECT_TRUE(plomar::test::ShootAnalyzerPages(w, file).image.IsOk()) << file;
  }
}

// Every text of a list, row by row.
std::vector<std::vector<std::string>> ListTexts(ui::RowModel& rows) {
  std::vector<std::vector<std::string>> out;
  for (int r = 0; r < rows.RowCount(); ++r) {
    out.emplace_back();
    for (int c = 0; c < rows.ColumnCount(); ++c) out.back().push_back(rows.Cell(r, c));
  }
  return out;
}

// A trace, then files the reader refuses before it drops that trace (a first
// record of type 7, 20 bytes, 40 bytes of zeros, a pipe, a link to a device):
// each refusal is said at once, and the filtered list, the statistics and the
// stream list stay as they were, with no row, mark or stream added by an
// analysis run again; the lists' exports name the kept trace.
TEST_F(ParserWindow, ARefusedFileLeavesTheTraceAsItWas) {
  InstallStreamsPage();
  KtrParser& w = Open();
  constexpr double kClock = 12'288'000.0;
  auto write = [](uint64_t dev, uint64_t reg, uint64_t data) {
    return Cw{.code = 3, .dev = dev, .reg = reg, .data = data, .ack = 1}.Word();
  };
  // Device 2 sets up data port 1, then port 0; some pings carry parity and
  // sync errors.
  const std::vector<uint64_t> setup = {Cw{.code = 0}.Word(),     write(2, 0x0103, 0x0F), write(2, 0x0122, 0xFF),
                                       write(2, 0x0123, 0x01),  write(2, 0x0126, 0x11), write(2, 0x0120, 0x03),
                                       write(2, 0x0020, 0x01)};
  std::vector<KtrRecord> records;
  double ns = 0;
  for (int i = 0; i < 60; ++i) {
    KtrRecord r;
    r.columns = 2;
    r.rows = 48;
    ns += r.rows * r.columns * 500'000'000.0 / kClock;
    r.ms = static_cast<uint32_t>(ns / 1'000'000);
    r.ns = static_cast<uint32_t>(std::llround(ns - r.ms * 1'000'000.0));
    if (i < static_cast<int>(setup.size())) r.cw = setup[static_cast<size_t>(i)];
    else r.cw = Cw{.code = 0, .dsync = i % 9 == 0 ? 5u : 0u, .parity = i % 11 == 0 ? 1u : 0u, .ssp = i % 7 == 0 ? 1u : 0u}.Word();
    records.push_back(r);
  }
  const fs::path trace = base_ / "streams.ktr";
  plomar::test::WriteBytes(trace, plomar::test::KtrBytes(records));
  Load(w, trace);
  ASSERT_EQ(w.Model().Frames.size(), records.size());
  const std::vector<uint32_t> filtered = FilteredRows(w);
  std::vector<std::vector<std::string>> filteredTexts;
  for (int64_t r = 0; r < w.ListboxFiltered().Rows().RowCount(); ++r) {
    filteredTexts.emplace_back();
    for (int c = 0; c < 12; ++c) filteredTexts.back().push_back(w.ListboxFiltered().Rows().Cell(r, c));
  }
  const auto stats = ListTexts(w.ListboxStats().Rows());
  const auto streams = ListTexts(w.ListboxDataPort().Rows());
  const size_t errors = w.Model().iErrorID.size();
  ASSERT_GT(filtered.size(), 0u);
  ASSERT_GT(stats.size(), 0u);
  ASSERT_GT(streams.size(), 0u) << "the trace sets up data ports";
  ASSERT_GT(errors, 0u);

  // A pipe and a device are refused before they are opened: a pipe would
  // hold the open (and every window) until something writes to it.
  ASSERT_EQ(::mkfifo((base_ / "pipe.ktr").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", base_ / "zero.ktr");
  qvo::test::PipeWriter unblock(base_ / "pipe.ktr", std::chrono::seconds(20));
  constexpr const char* kNotRegular = " is not a regular file (a pipe, a device or a folder) and is not read.";
  const std::tuple<const char*, std::string, std::string> refused[] = {
      {"type7.ktr", std::string(1, '\x07') + std::string(60, '\0'), "Error in file load: record 1 at byte offset 0 "},
      {"short.ktr", std::string(20, '\x02'), "Error in file load: record 1 at byte offset 0 "},
      {"zeros.ktr", std::string(40, '\0'), "Error in file load: record 1 at byte offset 0 "},
      {"pipe.ktr", "", std::string("Error in file load: pipe.ktr") + kNotRegular},
      {"zero.ktr", "", std::string("Error in file load: zero.ktr") + kNotRegular},
  };
  for (const auto& [name, bytes, said] : refused) {
    SCOPED_TRACE(name);
    const size_t asked = Messages().size();
    if (!bytes.empty()) plomar::test::WriteBytes(base_ / name, bytes);
    dialogs_.QueuePath((base_ / name).string());
    ASSERT_TRUE(w.Menu().Dispatch("FileOpenKTRCapture"));
    ASSERT_TRUE(PumpUntil([&] { return Messages().size() > asked; }));
    ASSERT_TRUE(PumpUntil([&] {
      return w.TaskLoadKtr().GetState() == ui::Thread::State::NotRunning && !w.L_ProgressImport().Visible();
    }));
    Pump(50);
    EXPECT_FALSE(unblock.Wrote()) << "the open waited for a writer";
    EXPECT_EQ(Messages().back().rfind(said, 0), 0u) << Messages().back();
    EXPECT_EQ(w.Model().Frames.size(), records.size());
    EXPECT_EQ(w.Model().iErrorID.size(), errors);
    EXPECT_EQ(FilteredRows(w), filtered);
    std::vector<std::vector<std::string>> texts;
    for (int64_t r = 0; r < w.ListboxFiltered().Rows().RowCount(); ++r) {
      texts.emplace_back();
      for (int c = 0; c < 12; ++c) texts.back().push_back(w.ListboxFiltered().Rows().Cell(r, c));
    }
    EXPECT_EQ(texts, filteredTexts);
    EXPECT_EQ(ListTexts(w.ListboxStats().Rows()), stats);
    EXPECT_EQ(ListTexts(w.ListboxDataPort().Rows()), streams);
    // Both lists' exports still name the trace they list.
    for (const char* command : {"FileSaveFilteredListasCSV", "FileSaveFullListasCSV"}) {
      SCOPED_TRACE(command);
      const fs::path out = base_ / (std::string(command) + ".csv");
      dialogs_.QueuePath(out.string());
      ASSERT_TRUE(w.Menu().Dispatch(command));
      const auto text = platform::ReadFile(out);
      ASSERT_TRUE(text.has_value());
      const std::string first = text->substr(0, text->find("\r\n"));
      EXPECT_TRUE(first.ends_with(" of the capture " + trace.string())) << first;
    }
  }
  Shot(w, "ktr_parser_after_refusals.png");
}

}  // namespace
}  // namespace plomar::viewers
