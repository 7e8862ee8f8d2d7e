// The GPI logic view under Xvfb: opened and closed by the trace parser,
// cursors, panning, zoom and the cursor legend with real mouse and key input,
// the signal list, the search and pictures of the trace canvas.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/image.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "plomar/model/module1.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/ui/core/program_lock.h"
#include "plomar/viewers/gpi_view.h"
#include "plomar/viewers/ktr_parser.h"
#include "tests/plomar/ui/text_fit.h"
#include "tests/plomar/mainwindow/screen_grab.h"
#include "tests/plomar/trace/ktr_fixture.h"
#include "tests/plomar/ui/gui_env.h"
#include "tests/support/temp_base.h"
#include "tests/support/wx_input.h"

namespace plomar::viewers {
namespace {

namespace fs = std::filesystem;
using plomar::test::Cw;
using plomar::test::KtrRecord;
using ui::test::Drawn;
using ui::test::PumpUntil;

uint64_t Ping() { return Cw{.code = 0, .status = 5}.Word(); }
uint64_t Write(uint64_t dev, uint64_t reg, uint64_t data) {
  return Cw{.code = 3, .dev = dev, .reg = reg, .data = data, .ack = 1}.Word();
}
uint64_t Read(uint64_t dev, uint64_t reg, uint64_t data) {
  return Cw{.code = 2, .dev = dev, .reg = reg, .data = data, .ack = 1}.Word();
}

// 2000 frames, 20 us apart; GPI0 and GPI2 high in every other block of 100
// frames; device 2 registers 0x51 and 0x50 and device 3 register 0x20 seen.
std::string Fixture(int frames = 2000) {
  std::vector<KtrRecord> records;
  for (int i = 0; i < frames; ++i) {
    KtrRecord r;
    r.cw = Ping();
    if (i == 10) r.cw = Write(2, 0x51, 0x3C);
    if (i == 20) r.cw = Read(2, 0x50, 0xA5);
    if (i == 30) r.cw = Write(3, 0x20, 0x01);
    r.gpi = (i / 100) % 2 ? 0x05 : 0x00;
    r.ms = static_cast<uint32_t>(i / 50);
    r.ns = static_cast<uint32_t>(i % 50 * 20000);
    r.slots.assign(96, 0);
    records.push_back(r);
  }
  return plomar::test::KtrBytes(records);
}

class GpiViewWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::SetDialogs(&dialogs_);
    ui::SetMenuPresenter(&menus_);
    Hooks() = {};
    InstallGpiViewHooks();
    ClearSignals();
    Module1::ColorSet.assign(257, 0);
    for (size_t i = 0; i < Module1::ColorSet.size(); ++i) {
      Module1::ColorSet[i] = MakeColor(255 - static_cast<uint32_t>(i * 37 % 128), 128 + static_cast<uint32_t>(i * 53 % 128),
                                       64 + static_cast<uint32_t>(i * 91 % 192));
    }
  }
  void TearDown() override {
    if (GpiViewOpen()) {
      ui::SingleInstance<GpiView>::Peek()->Close();
      PumpUntil([] { return !GpiViewOpen(); });
    }
    if (KtrParserOpen()) {
      CloseKtrParser();
      PumpUntil([] { return !KtrParserOpen(); });
    }
    Hooks() = {};
    ClearSignals();
    ui::SetMenuPresenter(nullptr);
    ui::SetDialogs(nullptr);
  }
  static void ClearSignals() {
    Module1::iGPISlave.clear();
    Module1::iGPIReg.clear();
    Module1::iGPIMask.clear();
    Module1::strGPILabel.clear();
    Module1::strGPISearchValue.clear();
    Module1::strGPISearchText.clear();
  }

  KtrParser& LoadParser(const std::string& bytes = Fixture(), const std::string& name = "gpi.ktr") {
    KtrParser& w = KtrParserWindow();
    EXPECT_TRUE(PumpUntil([&w] { return w.IsVisible(); }));
    const fs::path path = base_ / name;
    plomar::test::WriteBytes(path, bytes);
    dialogs_.QueuePath(path.string());
    EXPECT_TRUE(w.Menu().Dispatch("FileOpenKTRCapture"));
    PumpUntil([&] {
      return w.TaskLoadKtr().GetState() == ui::Thread::State::NotRunning && w.Model().flgFileDecoded == 1 &&
             w.Model().flgResultsPending == 0 && !w.L_ProgressImport().Visible();
    });
    return w;
  }
  GpiView& OpenView(KtrParser& parser) {
    EXPECT_TRUE(parser.Menu().Dispatch("ToolsGPILogicAnalyzer"));
    EXPECT_TRUE(GpiViewOpen() && ui::test::ShownOnScreen(&GpiViewWindow()));
    GpiView& v = *ui::SingleInstance<GpiView>::Peek();
    // Drawn once, before any input aims at it.
    EXPECT_TRUE(PumpUntil([&v] { return ui::test::ShownOnScreen(&v); }));
    EXPECT_TRUE(Drawn(v.Frame()));
    return v;
  }

  // Real input: a press on a widget point with Shift and/or Ctrl held.
  static void Press(wxWindow* w, int x, int y, bool shift = false, bool ctrl = false) {
    qvo::test::Input sim;
    EXPECT_TRUE(sim.MouseMove(w->ClientToScreen(wxPoint(x, y))));
    // The X server keeps the order: the press comes with the keys held.
    if (shift) sim.KeyDown(WXK_SHIFT);
    if (ctrl) sim.KeyDown(WXK_CONTROL);
    EXPECT_TRUE(sim.MouseDown());
  }
  static void Release(bool shift = false, bool ctrl = false) {
    qvo::test::Input sim;
    EXPECT_TRUE(sim.MouseUp());
    if (ctrl) sim.KeyUp(WXK_CONTROL);
    if (shift) sim.KeyUp(WXK_SHIFT);
  }
  static void Click(wxWindow* w, int x, int y, bool shift = false, bool ctrl = false) {
    Press(w, x, y, shift, ctrl);
    Release(shift, ctrl);
  }
  static void MoveTo(wxWindow* w, int x, int y) {
    qvo::test::Input sim;
    EXPECT_TRUE(sim.MouseMove(w->ClientToScreen(wxPoint(x, y))));
  }
  static std::vector<std::string> Labels(GpiView& v) {
    std::vector<std::string> out;
    for (int r = 0; r < v.ListboxSignal().Rows().RowCount(); ++r) out.push_back(v.ListboxSignal().Rows().Cell(r, 3));
    return out;
  }
  // A point of a cell of the signal list, in the list body's coordinates.
  static wxPoint CellPoint(GpiView& v, int row, int column) {
    int x = 0, y = 0, w = 0, h = 0;
    v.ListboxSignal().CellBounds(row, column, x, y, w, h);
    return {x + 6, y - (v.ListboxSignal().RowHeight() + 2) + h / 2};
  }
  // Below the last row, inside the "Slv" column.
  static void AddByClick(GpiView& v) {
    const int rows = v.ListboxSignal().Rows().RowCount();
    const int y = rows * v.ListboxSignal().RowHeight() + 6;
    Click(v.ListboxSignal().Body(), 10, y);
  }
  static wxImage CanvasShot(GpiView& v) {
    wxWindow* c = v.C_LogicAnalyzer().Widget();
    EXPECT_TRUE(Drawn(c));
    const wxPoint p = c->ClientToScreen(wxPoint(0, 0));
    const wxSize s = c->GetClientSize();
    return plomar::mainwindow::test::GrabScreen(p.x, p.y, s.GetWidth(), s.GetHeight());
  }

  qvo::test::TempBase base_;
  ui::ScriptedDialogs dialogs_;
  ui::ScriptedMenus menus_;
};

TEST_F(GpiViewWindowTest, OpensFromBothCommandsAndClosesWithANewTrace) {
  KtrParser& parser = LoadParser();
  GpiView& v = OpenView(parser);
  EXPECT_EQ(v.Title(), "GPI Logic Analyzer");
  EXPECT_EQ(parser.Model().flgShowGPI, 1);
  EXPECT_EQ(v.iCursor1Pos, 0);
  EXPECT_EQ(v.iCursor2Pos, 1999);
  EXPECT_EQ(v.L_Cursor2().Text(), "Frame 1999\nT=0.039.980.000 ns");
  EXPECT_EQ(v.L_DF().Text(), "\u25B2Frame: 1999");
  EXPECT_EQ(v.iNbrOfTraces, 8);
  EXPECT_EQ(v.LogicTraces()->Frames(), 2000);
  EXPECT_EQ(v.iEndFrame, 568);
  EXPECT_EQ(v.ScrollBarGPI().Maximum(), 1999 - 568);
  EXPECT_TRUE(v.CB_Transition().Value());
  EXPECT_FALSE(v.L_SearchID().Visible());
  EXPECT_FALSE(v.ProgressBarSearch().Visible());
  EXPECT_EQ(v.C_LogicAnalyzer().Widget()->GetSize(), wxSize(668, 250));
  // The first tick, with no search started, stops the timer.
  EXPECT_TRUE(PumpUntil([&v] { return v.Timer1().GetMode() == ui::Timer::Mode::Off; }));
  EXPECT_FALSE(v.B_SearchNext().Visible());

  // From the command list at the selected frame: the same window, zoom kept.
  v.B_ZoomOut_Action();
  parser.ShowFrame(100);
  menus_.QueueChoice("Entry0");
  const auto widths = parser.ListboxFiltered().ColumnWidthsActual();
  parser.ListboxFiltered().ContextMenuAt(widths[0] + 4, parser.ListboxFiltered().RowHeight() + 8);
  ASSERT_TRUE(PumpUntil([] { return GpiViewOpen() && ui::test::ShownOnScreen(&GpiViewWindow()); }));
  EXPECT_EQ(ui::SingleInstance<GpiView>::Peek(), &v);
  EXPECT_EQ(v.fZoom, 2.0);
  EXPECT_EQ(v.iStartFrame, 100);
  EXPECT_EQ(v.ScrollBarGPI().Value(), 100);
  // Tools again scrolls back to frame 0.
  EXPECT_TRUE(parser.Menu().Dispatch("ToolsGPILogicAnalyzer"));
  EXPECT_EQ(v.iStartFrame, 0);

  // Another trace closes the view and clears the flag.
  LoadParser(Fixture(300), "second.ktr");
  PumpUntil([] { return !GpiViewOpen(); });
  EXPECT_FALSE(GpiViewOpen());
  EXPECT_EQ(parser.Model().flgShowGPI, 0);
  // A new opening starts afresh on the new trace.
  GpiView& again = OpenView(parser);
  EXPECT_EQ(again.fZoom, 1.0);
  EXPECT_EQ(again.iCursor2Pos, 299);
  EXPECT_EQ(again.ScrollBarGPI().Maximum(), 0);
  // Closing the parser closes the view too.
  CloseKtrParser();
  PumpUntil([] { return !GpiViewOpen() && !KtrParserOpen(); });
  EXPECT_FALSE(GpiViewOpen());
}

TEST_F(GpiViewWindowTest, CursorsFollowShiftAndCtrlPresses) {
  KtrParser& parser = LoadParser();
  GpiView& v = OpenView(parser);
  wxWindow* canvas = v.C_LogicAnalyzer().Widget();
  v.ShowFrame(100);
  ASSERT_EQ(v.iStartFrame, 100);
  Click(canvas, 50, 100, true);
  EXPECT_EQ(v.iCursor1Pos, 100);
  EXPECT_EQ(v.L_Cursor1().Text().substr(0, 10), "Frame 100\n");
  // Both keys: both cursors on one frame, one redraw.
  const int64_t before = v.TraceDrawings();
  Click(canvas, 280, 100, true, true);
  EXPECT_EQ(v.iCursor1Pos, 300);
  EXPECT_EQ(v.iCursor2Pos, 300);
  EXPECT_EQ(v.TraceDrawings(), before + 1);
  EXPECT_EQ(v.L_DF().Text(), "\u25B2Frame: 0");
  // The same frame again: nothing redrawn. No key: no cursor moves.
  Click(canvas, 280, 100, true);
  Click(canvas, 400, 100);
  EXPECT_EQ(v.TraceDrawings(), before + 1);
  EXPECT_EQ(v.iCursor1Pos, 300);
  // A press right of the last frame takes the last frame shown.
  Click(canvas, 660, 100, false, true);
  EXPECT_EQ(v.iCursor2Pos, v.iEndFrame);
}

TEST_F(GpiViewWindowTest, PanBandAndDrags) {
  KtrParser& parser = LoadParser();
  GpiView& v = OpenView(parser);
  wxWindow* canvas = v.C_LogicAnalyzer().Widget();
  const int w = canvas->GetSize().GetWidth(), h = canvas->GetSize().GetHeight();
  struct Case {
    int x, y;
    int64_t pans;
  };
  for (const Case& c : {Case{200, 30, 0}, Case{200, 31, 1}, Case{200, h - 30, 0}, Case{200, h - 31, 1},
                        Case{w - 25, 100, 0}, Case{w - 26, 100, 1}}) {
    Press(canvas, c.x, c.y);
    EXPECT_EQ(v.flgTraceMove, c.pans) << c.x << "," << c.y;
    Release();
    EXPECT_EQ(v.flgTraceMove, 0);
  }
  // One frame per pixel: 10 pixels right from frame 4 stops at 0.
  v.ShowFrame(4);
  Press(canvas, 300, 100);
  MoveTo(canvas, 310, 100);
  Release();
  EXPECT_EQ(v.iStartFrame, 0);
  EXPECT_EQ(v.ScrollBarGPI().Value(), 0);
  // Four pixels per frame: three pixels move nothing, the fourth one frame.
  v.B_ZoomIn_Action();
  v.B_ZoomIn_Action();
  ASSERT_EQ(v.fZoom, 0.25);
  v.ShowFrame(100);
  Press(canvas, 300, 100);
  MoveTo(canvas, 297, 100);
  EXPECT_EQ(v.iStartFrame, 100);
  MoveTo(canvas, 296, 100);
  EXPECT_EQ(v.iStartFrame, 101);
  EXPECT_EQ(v.iXinit, 296);
  Release();
  // Two pixels per frame: three pixels move one frame, the half is lost.
  v.B_ZoomOut_Action();
  ASSERT_EQ(v.fZoom, 0.5);
  Press(canvas, 300, 100);
  MoveTo(canvas, 303, 100);
  EXPECT_EQ(v.iStartFrame, 100);
  EXPECT_EQ(v.iXinit, 303);
  Release();
  // A drag left never passes the scroll bar's maximum.
  v.ShowFrame(v.ScrollBarGPI().Maximum() - 2);
  Press(canvas, 300, 100);
  MoveTo(canvas, 200, 100);
  Release();
  EXPECT_EQ(v.iStartFrame, v.ScrollBarGPI().Maximum());
}

TEST_F(GpiViewWindowTest, LegendCentresACursorAndZoomIsBounded) {
  KtrParser& parser = LoadParser();
  GpiView& v = OpenView(parser);
  wxWindow* legend = v.CanvasCursor().Widget();
  v.iCursor1Pos = 1000;
  v.iCursor2Pos = 1500;
  Click(legend, 5, 28);
  EXPECT_EQ(v.iStartFrame, 1000 - 284);
  Click(legend, 5, 29);
  EXPECT_EQ(v.iStartFrame, 1500 - 284);
  v.iCursor2Pos = 1990;  // near the end: the scroll bar's maximum
  Click(legend, 5, 50);
  EXPECT_EQ(v.iStartFrame, v.ScrollBarGPI().Maximum());
  for (int i = 0; i < 60; ++i) v.B_ZoomOut_Action();
  EXPECT_EQ(v.fZoom, 2048.0);
  EXPECT_EQ(v.iEndFrame, 1999);
  for (int i = 0; i < 60; ++i) v.B_ZoomIn_Action();
  EXPECT_EQ(v.fZoom, 1.0 / 64);
  // Resizing redraws at the new size and keeps the view.
  const int64_t start = v.iStartFrame;
  v.SetContentSize(768, 612);
  PumpUntil([&v] { return v.pGPITraces() && v.pGPITraces()->Width() == 768; });
  EXPECT_EQ(v.pGPITraces()->Height(), 350);
  EXPECT_EQ(v.iStartFrame, start);
  EXPECT_EQ(v.ScrollBarGPI().Widget()->GetPosition().y, 350);
  EXPECT_EQ(v.ScrollBarGPI().Widget()->GetSize().GetWidth(), 636);
  EXPECT_EQ(v.TabPanel1().Widget()->GetPosition(), wxPoint(20, 380));
}

TEST_F(GpiViewWindowTest, SignalListAddsEditsReordersAndDeletes) {
  KtrParser& parser = LoadParser();
  GpiView& v = OpenView(parser);
  for (int i = 0; i < 3; ++i) AddByClick(v);
  EXPECT_EQ(Labels(v), (std::vector<std::string>{"Signal 0", "Signal 1", "Signal 2"}));
  EXPECT_EQ(v.ListboxSignal().Rows().Cell(0, 1), "0x00000000");
  EXPECT_EQ(v.ListboxSignal().Rows().Cell(0, 2), "0xFF");
  EXPECT_EQ(v.iNbrOfTraces, 8);  // no rebuild yet

  // Register typed: 80 is 0x0050, 0x12345 keeps eight digits.
  auto typeInto = [&](int row, int column, const std::string& text) {
    const wxPoint p = CellPoint(v, row, column);
    Click(v.ListboxSignal().Body(), p.x, p.y);
    PumpUntil([&] { return v.ListboxSignal().Editing(); });
    v.ListboxSignal().SetActiveCellText(text);
    v.ListboxSignal().EndEdit(true);  // as Return does
  };
  typeInto(0, 0 + 1, "80");
  EXPECT_EQ(v.ListboxSignal().Rows().Cell(0, 1), "0x0050");
  EXPECT_EQ(Module1::iGPIReg[0], 0x50);
  EXPECT_EQ(v.iNbrOfTraces, 11);
  typeInto(1, 1, "0x12345");
  EXPECT_EQ(v.ListboxSignal().Rows().Cell(1, 1), "0x00012345");

  // Four signals with their own registers, dragged: rows and tables follow.
  AddByClick(v);
  const std::vector<std::string> names = {"A", "B", "C", "D"};
  for (int i = 0; i < 4; ++i) {
    Module1::strGPILabel[static_cast<size_t>(i)] = names[static_cast<size_t>(i)];
    Module1::iGPISlave[static_cast<size_t>(i)] = 2;
    Module1::iGPIReg[static_cast<size_t>(i)] = i == 0 ? 0x51 : (i == 1 ? 0x50 : 0x99);
    Module1::iGPIMask[static_cast<size_t>(i)] = 0xFF;
  }
  v.PopulateSignalList();
  v.BuildTraces();
  auto drag = [&](int from, int to) {
    const wxPoint a = CellPoint(v, from, 0);
    const wxPoint b = CellPoint(v, to, 0);
    Press(v.ListboxSignal().Body(), a.x, a.y);
    MoveTo(v.ListboxSignal().Body(), a.x, a.y + (b.y > a.y ? 6 : -6));
    MoveTo(v.ListboxSignal().Body(), b.x, b.y);
    Release();
  };
  drag(0, 2);
  EXPECT_EQ(Labels(v), (std::vector<std::string>{"B", "C", "A", "D"}));
  EXPECT_EQ(Module1::strGPILabel, (std::vector<std::string>{"B", "C", "A", "D"}));
  EXPECT_EQ(Module1::iGPIReg, (std::vector<int64_t>{0x50, 0x99, 0x51, 0x99}));
  EXPECT_EQ(v.LogicTraces()->At(25, 8), 0xA5);  // B: the read of 0x50
  EXPECT_EQ(v.LogicTraces()->At(25, 10), 0x3C);  // A: the write to 0x51
  drag(3, 1);
  EXPECT_EQ(Labels(v), (std::vector<std::string>{"B", "D", "C", "A"}));
  EXPECT_EQ(v.LogicTraces()->At(25, 11), 0x3C);

  // Delete and Backspace remove the selected row; Escape only deselects.
  auto select = [&](int row) {
    const wxPoint p = CellPoint(v, row, 0);
    Click(v.ListboxSignal().Body(), p.x + 4 * row, p.y);  // no double click
  };
  select(0);
  EXPECT_EQ(v.ListboxSignal().Rows().ListIndex(), 0);
  // Keys go to the list as the toolkit delivers them (the X keyboard focus
  // may stay with the parser window when no window manager runs).
  auto key = [&](int code) {
    wxKeyEvent e(wxEVT_CHAR);
    e.m_keyCode = code;
    e.SetEventObject(v.ListboxSignal().Body());
    v.ListboxSignal().Body()->GetEventHandler()->ProcessEvent(e);
  };
  key(WXK_DELETE);
  EXPECT_EQ(Labels(v), (std::vector<std::string>{"D", "C", "A"}));
  EXPECT_EQ(v.iNbrOfTraces, 11);
  select(2);
  key(WXK_ESCAPE);
  EXPECT_EQ(v.ListboxSignal().Rows().ListIndex(), -1);
  EXPECT_EQ(Labels(v).size(), 3u);
  key(WXK_BACK);  // nothing selected: nothing removed
  EXPECT_EQ(Labels(v).size(), 3u);
  select(1);
  key(WXK_BACK);
  EXPECT_EQ(Labels(v), (std::vector<std::string>{"D", "A"}));
  EXPECT_EQ(v.iNbrOfTraces, 10);
  // A heading click sorts nothing.
  Click(v.ListboxSignal().Widget(), 150, 8);
  EXPECT_EQ(Labels(v), (std::vector<std::string>{"D", "A"}));
}

TEST_F(GpiViewWindowTest, SlaveAndRegisterMenus) {
  KtrParser& parser = LoadParser();
  GpiView& v = OpenView(parser);
  AddByClick(v);
  qvo::test::Input sim;
  int shift = 0;  // successive clicks apart, so no two make a double click
  auto rightClick = [&](int row, int column) {
    const wxPoint p = CellPoint(v, row, column);
    MoveTo(v.ListboxSignal().Body(), p.x + shift, p.y);
    shift += 8;
    EXPECT_TRUE(sim.MouseClick(wxMOUSE_BTN_RIGHT));
  };
  menus_.QueueChoice("Item1");
  rightClick(0, 0);
  ASSERT_EQ(menus_.offered.size(), 1u);
  EXPECT_EQ(menus_.offered[0], (std::vector<std::string>{"Slave 2", "Slave 3"}));
  EXPECT_EQ(v.ListboxSignal().Rows().Cell(0, 0), "3");
  EXPECT_EQ(Module1::iGPISlave[0], 3);
  menus_.QueueChoice("Item0");
  rightClick(0, 1);
  ASSERT_EQ(menus_.offered.size(), 2u);
  EXPECT_EQ(menus_.offered[1], (std::vector<std::string>{"Register 0x0020"}));
  EXPECT_EQ(Module1::iGPIReg[0], 0x20);
  EXPECT_EQ(v.ListboxSignal().Rows().Cell(0, 1), "0x0020");
  // No editor was open: nothing stays pending for a later edit.
  EXPECT_EQ(v.iValReg, -1);
  EXPECT_EQ(v.LogicTraces()->At(31, 8), 1);  // written in frame 30
  // Device 2's registers, sorted.
  Module1::iGPISlave[0] = 2;
  v.ListboxSignal().Rows().SetCell(0, 0, "2");
  rightClick(0, 1);
  ASSERT_EQ(menus_.offered.size(), 3u);
  EXPECT_EQ(menus_.offered[2], (std::vector<std::string>{"Register 0x0050", "Register 0x0051"}));
  // Below the last row: no menu.
  const int y = 3 * v.ListboxSignal().RowHeight();
  MoveTo(v.ListboxSignal().Body(), 60, y);
  qvo::test::EventsHandled presses(wxEVT_RIGHT_DOWN);
  sim.MouseClick(wxMOUSE_BTN_RIGHT);
  EXPECT_TRUE(PumpUntil([&] { return presses.count() > 0; }));
  EXPECT_EQ(menus_.offered.size(), 3u);
}

TEST_F(GpiViewWindowTest, SearchStepsThroughHitsAndMovesTheScrollBar) {
  KtrParser& parser = LoadParser();
  GpiView& v = OpenView(parser);
  v.T_GPISearchValue().SetText("0b101");
  EXPECT_EQ(Module1::strGPISearchText, "0b101");
  v.B_Search().Push();
  PumpUntil([&v] { return v.L_SearchID().Visible() && !v.ProgressBarSearch().Visible(); });
  // GPI 0x05 in blocks 100-199, 300-399, ... : ten runs.
  EXPECT_EQ(v.L_SearchID().Text(), "Frame 100 (1/10)");
  EXPECT_EQ(v.iStartFrame, 100);
  EXPECT_EQ(v.ScrollBarGPI().Value(), 100);
  EXPECT_EQ(v.Timer1().GetMode(), ui::Timer::Mode::Off);
  v.B_SearchNext().Push();
  EXPECT_EQ(v.L_SearchID().Text(), "Frame 300 (2/10)");
  EXPECT_EQ(v.ScrollBarGPI().Value(), 300);
  v.B_SearchPrev().Push();
  v.B_SearchPrev().Push();
  EXPECT_EQ(v.L_SearchID().Text(), "Frame 100 (1/10)");
  // Every frame of the runs without "Transition only".
  v.CB_Transition().SetValue(false);
  v.B_Search().Push();
  PumpUntil([&v] { return v.Timer1().GetMode() == ui::Timer::Mode::Off; });
  EXPECT_EQ(v.L_SearchID().Text(), "Frame 100 (1/1000)");
  // No hit: the read-out and buttons hide, the view stays.
  v.ShowFrame(50);
  v.T_GPISearchValue().SetText("0x7F");
  v.B_Search().Push();
  PumpUntil([&v] { return v.Timer1().GetMode() == ui::Timer::Mode::Off; });
  EXPECT_FALSE(v.L_SearchID().Visible());
  EXPECT_FALSE(v.B_SearchNext().Visible());
  EXPECT_EQ(v.iStartFrame, 50);
  // The text comes back with the next opening.
  v.Close();
  PumpUntil([] { return !GpiViewOpen(); });
  EXPECT_EQ(OpenView(parser).T_GPISearchValue().Text(), "0x7F");
}

TEST_F(GpiViewWindowTest, SearchWhileTheListChangesAndCloseDuringASearch) {
  KtrParser& parser = LoadParser();
  // A long trace of the parser's model is enough: the view reads only it.
  {
    ui::ProgramLockGuard hold;
    for (int i = 0; i < 600000; ++i) {
      FrameContent& f = parser.Model().Frames.PrepareNext();
      f.GPI = static_cast<uint8_t>(i % 3 == 0 ? 1 : 0);
      parser.Model().Frames.Publish();
    }
  }
  GpiView& v = OpenView(parser);
  v.CB_Transition().SetValue(false);
  v.T_GPISearchValue().SetText("1");
  // A signal added and given a search text without a rebuild has no matrix
  // row yet: the search leaves it out.
  AddByClick(v);
  Module1::strGPISearchValue[0] = "7";
  v.B_Search().Push();
  // The list changes while the search runs: a new matrix for the next search.
  v.ListboxSignal_CellAction(0, 2);
  v.ListboxSignal().Rows().SetCell(0, 2, "3");
  v.ListboxSignal_CellAction(0, 2);
  EXPECT_EQ(v.iNbrOfTraces, 9);
  PumpUntil([&v] { return v.Timer1().GetMode() == ui::Timer::Mode::Off; });
  EXPECT_EQ(v.ThreadSearch().ResultCount(), 200000u);
  // The next search has the signal's row: its 7 never matches a 2-bit field.
  v.B_Search().Push();
  PumpUntil([&v] { return v.Timer1().GetMode() == ui::Timer::Mode::Off; });
  EXPECT_EQ(v.ThreadSearch().ResultCount(), 0u);
  // Closing while a search runs stops and joins it.
  v.B_Search().Push();
  v.Close();
  PumpUntil([] { return !GpiViewOpen(); });
  EXPECT_FALSE(GpiViewOpen());
  EXPECT_EQ(parser.Model().flgShowGPI, 0);
}

TEST_F(GpiViewWindowTest, EmptyTraceAndEarlyResize) {
  KtrParser& parser = KtrParserWindow();
  EXPECT_TRUE(PumpUntil([&parser] { return parser.IsVisible(); }));
  // No trace: the view opens on no frame and draws the empty grid.
  Hooks().ShowGpiView(parser, 0);
  GpiView& v = *ui::SingleInstance<GpiView>::Peek();
  EXPECT_TRUE(PumpUntil([&v] { return ui::test::ShownOnScreen(&v); }));
  EXPECT_EQ(v.L_Cursor1().Text(), "Frame ---\nT=---");
  EXPECT_EQ(v.L_DT().Text(), "\u25B2T=---");
  EXPECT_EQ(v.iCursor2Pos, -1);
  ASSERT_TRUE(v.pGPITraces());
  Click(v.C_LogicAnalyzer().Widget(), 200, 100, true, true);
  v.B_Search().Push();
  PumpUntil([&v] { return v.Timer1().GetMode() == ui::Timer::Mode::Off; });
  EXPECT_FALSE(v.L_SearchID().Visible());
  // A window whose open step has not run yet draws nothing on a resize.
  GpiView early;
  early.Event_Resized();
  EXPECT_FALSE(early.pGPITraces());
  EXPECT_FALSE(early.pGPIGrid());
}

TEST_F(GpiViewWindowTest, CanvasPictures) {
  KtrParser& parser = LoadParser();
  GpiView& v = OpenView(parser);
  v.ShowFrame(80);
  v.B_ZoomIn_Action();
  wxImage none = CanvasShot(v);
  ASSERT_TRUE(none.IsOk());
  EXPECT_EQ(none.GetWidth(), 668);
  EXPECT_EQ(none.GetHeight(), 250);
  none.SaveFile(ui::test::ShotPath("gpi_view_no_signal.png"), wxBITMAP_TYPE_PNG);
  // Black field, the grey left boundary, no overflow mark.
  EXPECT_EQ(none.GetRed(300, 240), 0);
  EXPECT_EQ(none.GetRed(80, 100), 160);
  EXPECT_EQ(none.GetRed(10, 235), 0);
  for (int i = 0; i < 4; ++i) AddByClick(v);
  Module1::iGPISlave[0] = 2;
  Module1::iGPIReg[0] = 0x50;
  v.PopulateSignalList();
  v.BuildTraces();
  v.FullRedraw();
  ASSERT_TRUE(ui::test::Grab(v.Frame()).SaveFile(ui::test::ShotPath("gpi_view_window.png"), wxBITMAP_TYPE_PNG));
  wxImage four = CanvasShot(v);
  four.SaveFile(ui::test::ShotPath("gpi_view_four_signals.png"), wxBITMAP_TYPE_PNG);
  // The red overflow triangle in the bottom-left corner.
  EXPECT_EQ(four.GetRed(10, 233), 255);
  EXPECT_EQ(four.GetGreen(10, 233), 0);
  // GPI0 is high from frame 100: its level line at y = 30.
  const int x = 80 + (100 - 80) * 2 + 10;
  const Color c0 = Module1::ColorSet[0];
  EXPECT_EQ(four.GetRed(x, 30), (c0 >> 16) & 0xFF);
  EXPECT_EQ(four.GetRed(x, 42), 0);
}

// The GPI view with signals in its list: every label, control and list cell
// holds its whole text, and so do the texts drawn into the trace picture.
TEST_F(GpiViewWindowTest, EveryTextReadable) {
  ui::test::DrawnTextLog drawn;
  KtrParser& parser = LoadParser();
  GpiView& v = OpenView(parser);
  for (int i = 0; i < 2; ++i) AddByClick(v);
  Module1::iGPISlave[0] = 2;
  Module1::iGPIReg[0] = 0x50;
  v.PopulateSignalList();
  v.BuildTraces();
  v.ShowFrame(80);
  v.FullRedraw();
  drawn.SetContext("GPI view");
  const std::vector<std::string> cut = ui::test::CutAfterRepaint(drawn);
  EXPECT_TRUE(cut.empty()) << cut.size() << " texts cut\n" << ui::test::Joined(cut);
  // A cursor on the last frame of a 62.5 s capture reads whole.
  v.L_Cursor2().SetText("Frame 1999999\nT=62.499.968.750 ns");
  EXPECT_TRUE(Drawn(v.L_Cursor2().Widget()));
  EXPECT_EQ(ui::test::WholeTextCut(v.L_Cursor2().Widget()), "");
  // So does the time between cursors that span a 62.5 s or a 1,000 s capture.
  ui::Label& dt = v.L_DT();
  for (const char* text : {"\u25B2T=62.499.625.000 ns", "\u25B2T=1012.505.125.001 ns"}) {
    dt.SetText(text);
    EXPECT_TRUE(Drawn(dt.Widget()));
    EXPECT_EQ(ui::test::WholeTextCut(dt.Widget()), "") << text;
  }
  v.Frame()->Raise();
  ui::test::Grab(v.Frame()).SaveFile(ui::test::ShotPath("readable_gpi_view.png"), wxBITMAP_TYPE_PNG);
}

}  // namespace
}  // namespace plomar::viewers
