// The "VCD Trace Viewer" under Xvfb: opened by a completed import and from the
// Tools menu, moved by the parser's lists, driven by real pointer, wheel and
// key input, and checked on the pixels the X server shows.
#include <gtest/gtest.h>

#include <wx/eventfilter.h>
#include <wx/window.h>

#include <cstdlib>
#include <filesystem>

#include "nelvo/backend/compiler/vcd_writer.h"
#include "plomar/model/module1.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/viewers/ktr_parser.h"
#include "plomar/viewers/vcd_load.h"
#include "plomar/viewers/vcd_view.h"
#include "plomar/workspace/main_properties.h"
#include "tests/plomar/ui/text_fit.h"
#include "tests/plomar/mainwindow/screen_grab.h"
#include "tests/plomar/trace/vcd_fixture.h"
#include "tests/plomar/ui/gui_env.h"
#include "tests/plomar/viewers/parser_teardown.h"
#include "tests/support/temp_base.h"
#include "tests/support/wx_input.h"

namespace plomar::viewers {
namespace {

namespace fs = std::filesystem;
using ui::test::Pump;
using ui::test::PumpUntil;

bool Near(const wxImage& img, int x, int y, uint32_t rgb, int tolerance = 0) {
  const int r = static_cast<int>(rgb >> 16), g = static_cast<int>((rgb >> 8) & 0xFF), b = static_cast<int>(rgb & 0xFF);
  return std::abs(img.GetRed(x, y) - r) <= tolerance && std::abs(img.GetGreen(x, y) - g) <= tolerance &&
         std::abs(img.GetBlue(x, y) - b) <= tolerance;
}

// Pixels of the colour in the rows y0 to y1 of the picture.
int Count(const wxImage& img, int y0, int y1, uint32_t rgb, int tolerance = 0) {
  int n = 0;
  for (int y = std::max(y0, 0); y <= y1 && y < img.GetHeight(); ++y) {
    for (int x = 0; x < img.GetWidth(); ++x) n += Near(img, x, y, rgb, tolerance) ? 1 : 0;
  }
  return n;
}

// Counts the paints of one window while it lives.
class PaintsOf : public wxEventFilter {
 public:
  explicit PaintsOf(wxWindow* w) : w_(w) { wxEvtHandler::AddFilter(this); }
  ~PaintsOf() override { wxEvtHandler::RemoveFilter(this); }
  PaintsOf(const PaintsOf&) = delete;
  PaintsOf& operator=(const PaintsOf&) = delete;
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_PAINT && event.GetEventObject() == w_) ++count_;
    return Event_Skip;
  }
  int count() const { return count_; }

 private:
  wxWindow* w_;
  int count_ = 0;
};

// What the X server shows of a canvas, once it has painted itself again. A
// frame of the window's clock is not enough: GTK may hold the paint of a
// begun frame while the viewer's size is confirmed by the X server.
wxImage Shot(ui::Canvas& c) {
  wxWindow* w = c.Widget();
  EXPECT_TRUE(PumpUntil([w] { return w->IsShownOnScreen(); })) << "the canvas never showed on the screen";
  PaintsOf paints(w);
  w->Refresh();
  EXPECT_TRUE(PumpUntil([&paints] { return paints.count() > 0; })) << "the canvas never painted";
  const wxPoint at = w->ClientToScreen(wxPoint(0, 0));
  const wxSize size = w->GetClientSize();
  return mainwindow::test::GrabScreen(at.x, at.y, size.GetWidth(), size.GetHeight());
}

class VcdViewWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetGlobals();
    workspace::SetSlotColors();
    ui::SetDialogs(&dialogs_);
    ui::SetMenuPresenter(&menus_);
    Hooks() = {};
  }
  void TearDown() override {
    test::CloseParserAndReset();
  }

  KtrParser& OpenParser() {
    KtrParser& w = KtrParserWindow();
    EXPECT_TRUE(PumpUntil([&w] { return w.IsVisible(); }));
    return w;
  }
  // Imports the file with the named clock and lane 0 wires; the viewer opens.
  VCDView& Import(const fs::path& file, const std::string& clock = "SW_CLK", const std::string& lane0 = "SW_DATA0",
                  bool extra = false) {
    KtrParser& parser = OpenParser();
    EXPECT_TRUE(parser.Menu().Dispatch("FileImportVCDtrace"));
    VCDLoad& w = VCDLoadWindow();
    EXPECT_TRUE(PumpUntil([&w] { return w.IsVisible(); }));
    dialogs_.QueuePath(file.string());
    w.B_BrowseVCD().Push();
    // The row of the wire on the pop-up's page (the proposal's page).
    const auto pick = [](ui::PopupMenu& pop, const std::string& name) {
      for (int r = 0; r < pop.ListCount(); ++r)
        if (pop.List(r) == name) pop.SetListIndex(r);
      EXPECT_EQ(pop.Text(), name);
    };
    pick(w.PopClockTrace(), clock);
    pick(w.PopDataTrace(), lane0);
    w.CB_DrawExtraTraces().SetValue(extra);
    w.B_LoadTraces().Push();
    EXPECT_TRUE(PumpUntil([] { return !VCDLoadOpen() && VCDViewOpen(); }));
    VCDView& view = VCDViewWindow();
    // The height follows the first drawing.
    EXPECT_TRUE(PumpUntil([&view] { return ui::test::ShownOnScreen(&view) && view.HeightSettled(); }));
    return view;
  }
  fs::path OneNanosecondFile(int frames = 8) {
    const fs::path path = base_ / "bus.vcd";
    test::WriteText(path, test::VcdText(test::NrziLevels(test::LogicalSlots(test::PlainFrames(frames)))));
    return path;
  }
  // A wheel notch as GTK delivers it to the canvas (the X test extension's
  // wheel buttons do not reach GTK's scroll handling under Xvfb).
  static void Wheel(ui::Canvas& c, int x, int y, bool down, int notches) {
    qvo::test::Input sim;
    EXPECT_TRUE(sim.MouseMove(c.Widget()->ClientToScreen(wxPoint(x, y))));
    for (int i = 0; i < notches; ++i) {
      wxMouseEvent e(wxEVT_MOUSEWHEEL);
      e.SetEventObject(c.Widget());
      e.SetId(c.Widget()->GetId());
      e.m_x = x;
      e.m_y = y;
      e.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
      e.m_wheelDelta = 120;
      e.m_wheelRotation = down ? -120 : 120;
      c.Widget()->GetEventHandler()->ProcessEvent(e);
    }
  }
  static void Click(ui::Canvas& c, int x, int y, bool shift = false) {
    // The mouse calls wait until the program has handled them; the X server
    // keeps the Shift key's place before and after them.
    qvo::test::Input sim;
    EXPECT_TRUE(sim.MouseMove(c.Widget()->ClientToScreen(wxPoint(x, y))));
    if (shift) sim.KeyDown(WXK_SHIFT);
    EXPECT_TRUE(sim.MouseClick());
    if (shift) sim.KeyUp(WXK_SHIFT);
  }

  qvo::test::TempBase base_;
  ui::ScriptedDialogs dialogs_;
  ui::ScriptedMenus menus_;
};

TEST_F(VcdViewWindow, ACompletedImportOpensTheViewerAtTheHeightOfItsRows) {
  VCDView& view = Import(OneNanosecondFile());
  KtrParser& parser = KtrParserWindow();
  EXPECT_EQ(view.Title(), "VCD Trace Viewer");
  EXPECT_EQ(parser.Model().flgShowVCD, 1);
  ASSERT_EQ(view.Traces.label.size(), 2U);
  EXPECT_EQ(view.Traces.label[0], "SW_CLK (CLK)");
  EXPECT_EQ(view.Traces.label[1], "SW_DATA0 (D0)");
  // Strip, clock and lane 0: 60 + 194 + 25.
  EXPECT_EQ(view.ContentHeight(), 279);
  EXPECT_FALSE(view.HeightCapped());
  EXPECT_GE(view.ContentWidth(), 800);
  // The waveform area starts a pixel right of the name column.
  EXPECT_EQ(view.CanvasTraces().Widget()->GetPosition().x, view.CanvasNames().Widget()->GetSize().GetWidth() + 1);
  // The clock wire shows in its colour on the screen.
  const wxImage traces = Shot(view.CanvasTraces());
  EXPECT_GT(Count(traces, 138 - 16, 138 + 6, Module1::ColorSet[0]), 20);

  // Closed and reopened from the Tools menu: from time 0, no cursors.
  view.View.position = 5000;
  view.View.cursor1 = 7;
  view.Close();
  ASSERT_TRUE(PumpUntil([] { return !VCDViewOpen(); }));
  EXPECT_EQ(parser.Model().flgShowVCD, 0);
  EXPECT_TRUE(parser.Menu().Dispatch("ToolsVCDTraceViewer"));
  ASSERT_TRUE(VCDViewOpen() && ui::test::ShownOnScreen(&VCDViewWindow()));
  VCDView& again = VCDViewWindow();
  EXPECT_EQ(again.View.position, 0);
  EXPECT_EQ(again.View.span, 1000);
  EXPECT_EQ(again.View.cursor1, -1);
  EXPECT_EQ(parser.Model().flgShowVCD, 1);
  // Closing the parser closes the viewer.
  CloseKtrParser();
  EXPECT_TRUE(PumpUntil([] { return !VCDViewOpen() && !KtrParserOpen(); }));
}

// After a completed import, an import of a file without samples stops with
// "No sync found" and leaves the parser an empty record. Should the Tools
// item be left enabled over it, the viewer opens with an empty waveform area.
TEST_F(VcdViewWindow, TheToolsMenuOpensTheViewerOverARecordWithoutSamples) {
  Import(OneNanosecondFile());
  KtrParser& parser = KtrParserWindow();
  const fs::path empty = base_ / "empty.vcd";
  std::string text = test::VcdText({});
  text = text.substr(0, text.find("#0"));
  test::WriteText(empty, text);
  EXPECT_TRUE(parser.Menu().Dispatch("FileImportVCDtrace"));
  VCDLoad& w = VCDLoadWindow();
  EXPECT_TRUE(PumpUntil([&w] { return w.IsVisible(); }));
  dialogs_.QueuePath(empty.string());
  w.B_BrowseVCD().Push();
  w.B_LoadTraces().Push();
  ASSERT_TRUE(PumpUntil([&w] { return w.L_VCDProgress().Text() == "No sync found"; }));
  ASSERT_TRUE(PumpUntil([] { return !VCDViewOpen(); }));
  parser.Model().flgVCDLoaded = 1;
  ASSERT_EQ(vcdview::SampleCount(parser.Model().VcdRecord.get()), 0U);
  EXPECT_TRUE(parser.Menu().Dispatch("ToolsVCDTraceViewer"));
  ASSERT_TRUE(VCDViewOpen() && ui::test::ShownOnScreen(&VCDViewWindow()));
  VCDView& view = VCDViewWindow();
  EXPECT_TRUE(PumpUntil([&view] { return ui::test::ShownOnScreen(&view); }));
  const wxImage shot = Shot(view.CanvasTraces());
  EXPECT_EQ(Count(shot, 120, shot.GetHeight() - 30, Module1::ColorSet[0]), 0) << "no wire";
  EXPECT_GT(Count(shot, 48, 48, 0x909090), 100) << "the separator";
}

TEST_F(VcdViewWindow, AFrameChosenInTheParsersListsMovesTheViewer) {
  VCDView& view = Import(OneNanosecondFile());
  KtrParser& parser = KtrParserWindow();
  const FrameList& frames = parser.Model().Frames;
  ASSERT_GE(frames.size(), 5U);
  auto ts = [&](size_t i) { return static_cast<int64_t>(frames[i].TimeStamp); };
  // A row of the full list names frame iFullFrameIndex + row.
  parser.TabPanelCmd().SetValue(1);
  ui::VirtualListBox& full = parser.ListboxFull();
  ASSERT_TRUE(PumpUntil([&full] { return full.Widget()->IsShownOnScreen(); }));
  const int y = full.RowHeight() + 2 + static_cast<int>(3 - full.ScrollPosition()) * full.RowHeight() + 4;
  full.ClickAt(10, y);
  EXPECT_EQ(parser.Model().iFrameID, 3U);
  EXPECT_EQ(view.View.position, ts(3) - 163);
  EXPECT_EQ(view.View.span, ts(4) - ts(3) + 326);
  // The last frame keeps the span.
  const auto last = static_cast<uint32_t>(frames.size() - 1);
  parser.ShowFrame(last);
  EXPECT_EQ(view.View.position, ts(last) - 163);
  EXPECT_EQ(view.View.span, ts(4) - ts(3) + 326);

  // With the viewer closed a selection builds none.
  view.Close();
  ASSERT_TRUE(PumpUntil([] { return !VCDViewOpen(); }));
  full.ClickAt(10, y);
  Pump(0);  // what the click queued
  EXPECT_FALSE(VCDViewOpen());
}

TEST_F(VcdViewWindow, AZoomedFrameShowsItsSlotsNamesAndCursors) {
  VCDView& view = Import(OneNanosecondFile());
  KtrParser& parser = KtrParserWindow();
  const FrameList& frames = parser.Model().Frames;
  parser.ShowFrame(2);
  const int64_t start = static_cast<int64_t>(frames[2].TimeStamp);
  ASSERT_EQ(view.View.position, start - 163);
  ui::Canvas& traces = view.CanvasTraces();
  const int w = traces.Widget()->GetClientSize().GetWidth();
  // Twelve notches in at the frame's start: slots of 20 ns become wide enough
  // for their numbers.
  const int x0 = static_cast<int>(163 * w / view.View.span);
  const int64_t spanBefore = view.View.span;
  Wheel(traces, x0, 300, false, 12);
  EXPECT_LT(view.View.span, spanBefore / 2);
  EXPECT_GT(view.View.span, 21);
  // Cursor 1 by a click, cursor 2 by a Shift click.
  Click(traces, 100, 200);
  EXPECT_NE(view.View.cursor1, -1);
  EXPECT_EQ(view.View.cursor2, -1);
  Click(traces, 300, 200, true);
  EXPECT_NE(view.View.cursor2, -1);
  const wxImage shot = Shot(traces);
  shot.SaveFile(wxString::FromUTF8(ui::test::ShotPath("vcd_view_zoomed.png")), wxBITMAP_TYPE_PNG);
  EXPECT_GT(Count(shot, 0, 25, 0x404050), 50) << "even row bands";
  EXPECT_GT(Count(shot, 0, 25, 0x505070), 50) << "odd row bands";
  EXPECT_GT(Count(shot, 28, 42, 0xE0E0E0, 40), 5) << "column numbers";
  EXPECT_GT(Count(shot, 54, 112, 0xA0F0A0, 40) + Count(shot, 54, 112, 0x70A070, 30), 5) << "control-word names";
  const int h = shot.GetHeight();
  EXPECT_GT(Count(shot, 120, h - 41, 0xFFA0A0), 3 * 10) << "cursor 1";
  EXPECT_GT(Count(shot, 120, h - 41, 0x00FFFF), 3 * 10) << "cursor 2";
  EXPECT_GT(Count(shot, h - 16, h - 1, 0xFFFFC0, 40), 5) << "Delta T";

  // Escape clears both.
  qvo::test::Input sim;
  sim.Char(WXK_ESCAPE);
  ASSERT_TRUE(PumpUntil([&view] { return view.View.cursor1 == -1; }));
  EXPECT_EQ(view.View.cursor2, -1);
  const wxImage cleared = Shot(traces);
  EXPECT_EQ(Count(cleared, 120, h - 41, 0xFFA0A0), 0);
  EXPECT_EQ(Count(cleared, h - 16, h - 1, 0xFFFFC0, 40), 0);

  // A drag pans and places no cursor.
  const int64_t before = view.View.position;
  EXPECT_TRUE(sim.MouseMove(traces.Widget()->ClientToScreen(wxPoint(300, 200))));
  EXPECT_TRUE(sim.MouseDown());
  EXPECT_TRUE(sim.MouseDragTo(traces.Widget()->ClientToScreen(wxPoint(200, 200))));
  EXPECT_TRUE(sim.MouseUp());
  EXPECT_GT(view.View.position, before);
  EXPECT_EQ(view.View.cursor1, -1);
}

TEST_F(VcdViewWindow, AStripPressMovesTheWindowAndTheMarkerShowsIt) {
  VCDView& view = Import(OneNanosecondFile(30));
  ui::Canvas& strip = view.CanvasScroll();
  const int w = strip.Widget()->GetClientSize().GetWidth();
  Click(strip, w / 2, 20);
  EXPECT_GT(view.View.position, 0);
  const wxImage shot = Shot(strip);
  // The marker blends cyan into the bands: neither pure band colour nor black.
  const int64_t end = vcdview::RecordEndNs();
  const vcdview::StripScale scale = vcdview::MakeStripScale(end, w);
  const int mx = static_cast<int>(16 + scale.X(view.View.position) + 1);
  EXPECT_GT(shot.GetBlue(mx, 20), 0x70) << "translucent marker";
  EXPECT_GT(shot.GetGreen(mx, 20), 0x90);
  EXPECT_TRUE(Near(shot, mx + 40, 20, 0x70E070) || Near(shot, mx + 40, 20, 0x70B070));
}

TEST_F(VcdViewWindow, TwoHundredWiresScrollInsteadOfGrowingPastTheScreen) {
  std::string text = test::VcdText(test::NrziLevels(test::LogicalSlots(test::PlainFrames(6))));
  std::string vars;
  for (int i = 0; i < 198; ++i) vars += "$var wire 1 a" + std::to_string(i) + " aux" + std::to_string(i) + " $end\n";
  const size_t at = text.find("$upscope");
  text.insert(at, vars);
  const fs::path path = base_ / "wide.vcd";
  test::WriteText(path, text);
  VCDView& view = Import(path, "SW_CLK", "SW_DATA0", true);
  EXPECT_TRUE(view.HeightCapped());
  EXPECT_GT(view.WantedHeight(), 5000);
  const wxRect screen = wxGetClientDisplayRect();
  EXPECT_LE(view.Frame()->GetSize().GetHeight(), screen.GetHeight());
  ASSERT_TRUE(view.ScrollRows().Visible());
  // The name column scrolls with the waveform area.
  const wxImage top = Shot(view.CanvasNames());
  EXPECT_GT(Count(top, 0, 25, 0xFFFFFF, 60), 5) << "the Row label";
  view.ScrollRows().SetValue(view.ScrollRows().Maximum());
  const wxImage bottom = Shot(view.CanvasNames());
  EXPECT_EQ(Count(bottom, 0, 25, 0xFFFFFF, 60), 0);
  EXPECT_GT(view.ScrollRows().Maximum(), 4000);
}

// The analyzer writes its traffic in picoseconds; frames and samples meet in
// nanoseconds, so each frame band starts on the clock edge that opens it.
TEST_F(VcdViewWindow, APicosecondTrafficFileLinesFramesUpWithClockEdges) {
  const fs::path path = base_ / "traffic.vcd";
  {
    nelvo::VcdWriter writer;
    ASSERT_TRUE(writer.Open(path, nelvo::VcdSignals{}, 20'500, 0, "today"));
    const auto logical = test::LogicalSlots(test::PlainFrames(10));
    for (size_t f = 0; f < 10; ++f) {
      std::vector<uint8_t> data(96), driven(96, 1), txor(96, 0), clock(96), enable(96, 1);
      for (size_t s = 0; s < 96; ++s) {
        data[s] = logical[f * 96 + s] & 1U;
        clock[s] = s % 2 == 0 ? 1 : 0;
      }
      writer.Frame(data.data(), driven.data(), txor.data(), clock.data(), enable.data(), 48, 2);
    }
    ASSERT_TRUE(writer.Close());
  }
  VCDView& view = Import(path, "sw_clock", "sw_data");
  KtrParser& parser = KtrParserWindow();
  const FrameList& frames = parser.Model().Frames;
  ASSERT_GE(frames.size(), 5U);
  parser.ShowFrame(3);
  const wxImage shot = Shot(view.CanvasTraces());
  shot.SaveFile(wxString::FromUTF8(ui::test::ShotPath("vcd_view_picoseconds.png")), wxBITMAP_TYPE_PNG);
  // Band boundaries along y 116, clock edges between the clock's levels.
  std::vector<int> bands, edges;
  for (int x = 1; x < shot.GetWidth(); ++x) {
    const bool was = Near(shot, x - 1, 116, 0x305020), is = Near(shot, x, 116, 0x305020);
    const bool wasOdd = Near(shot, x - 1, 116, 0x204020), isOdd = Near(shot, x, 116, 0x204020);
    if ((was && isOdd) || (wasOdd && is)) bands.push_back(x);
    if (Near(shot, x, 138 - 5, Module1::ColorSet[0])) edges.push_back(x);
  }
  ASSERT_EQ(bands.size(), 2U) << "frames 2|3 and 3|4";
  ASSERT_FALSE(edges.empty());
  for (const int b : bands) {
    int nearest = 1 << 20;
    for (const int e : edges) nearest = std::min(nearest, std::abs(e - b));
    EXPECT_LE(nearest, 1) << "band at x " << b;
  }
  EXPECT_EQ(bands[0], 163 * view.CanvasTraces().Widget()->GetClientSize().GetWidth() / view.View.span);
}

// The viewer after an import: names, times and cursors read whole.
TEST_F(VcdViewWindow, EveryTextReadable) {
  ui::test::DrawnTextLog drawn;
  VCDView& view = Import(OneNanosecondFile());
  drawn.SetContext("VCD viewer");
  view.Frame()->Refresh();
  const std::vector<std::string> cut = ui::test::CutAfterRepaint(drawn);
  EXPECT_TRUE(cut.empty()) << cut.size() << " texts cut\n" << ui::test::Joined(cut);
}

}  // namespace
}  // namespace plomar::viewers
