// The "Import VCD Trace" window under Xvfb: Browse, the lane proposal, Import
// into the trace parser, the failure texts and the Import button's rule.
#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/window.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "plomar/model/module1.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/viewers/ktr_parser.h"
#include "plomar/viewers/vcd_load.h"
#include "plomar/workspace/main_actions.h"
#include "tests/plomar/ui/text_fit.h"
#include "tests/plomar/trace/vcd_fixture.h"
#include "tests/plomar/ui/gui_env.h"
#include "tests/plomar/viewers/parser_load.h"
#include "tests/plomar/viewers/parser_teardown.h"
#include "tests/support/temp_base.h"

namespace plomar::viewers {
namespace {

namespace fs = std::filesystem;
using ui::test::PumpUntil;

class VcdLoadWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetGlobals();
    ui::SetDialogs(&dialogs_);
    ui::SetMenuPresenter(&menus_);
    Hooks() = {};
    Hooks().ShowFrameView = [this](KtrParser&, uint32_t frame) { shown_.push_back(frame); };
  }
  void TearDown() override {
    test::CloseParserAndReset();
  }

  KtrParser& OpenParser() {
    KtrParser& w = KtrParserWindow();
    EXPECT_TRUE(PumpUntil([&w] { return w.IsVisible(); }));
    return w;
  }
  VCDLoad& OpenImport(KtrParser& parser) {
    EXPECT_TRUE(parser.Menu().Dispatch("FileImportVCDtrace"));
    EXPECT_TRUE(VCDLoadOpen());
    VCDLoad& w = VCDLoadWindow();
    EXPECT_TRUE(PumpUntil([&w] { return w.IsVisible(); }));
    return w;
  }
  fs::path WriteVcd(const std::string& name, int frames, test::VcdOptions o = {}) {
    const fs::path path = base_ / name;
    test::WriteText(path, test::VcdText(test::NrziLevels(test::LogicalSlots(test::PlainFrames(frames))), o));
    return path;
  }
  void Browse(VCDLoad& w, const fs::path& path) {
    dialogs_.QueuePath(path.string());
    w.B_BrowseVCD().Push();
  }
  // Imports the file with the lanes proposed and waits until the window is
  // closed and the parser has listed the frames.
  void ImportVcd(KtrParser& parser, const fs::path& path) {
    VCDLoad& w = OpenImport(parser);
    Browse(w, path);
    ASSERT_TRUE(w.B_LoadTraces().Enabled());
    w.B_LoadTraces().Push();
    ASSERT_TRUE(PumpUntil([&parser] { return !VCDLoadOpen() && parser.Model().flgFileDecoded == 1; }));
  }
  // The lines of a command list saved through the File menu ("Full" or
  // "Filtered"), without their CR LF.
  std::vector<std::string> SavedList(KtrParser& parser, const std::string& which) {
    const fs::path out = base_ / (which + ".csv");
    fs::remove(out);
    dialogs_.QueuePath(out.string());
    EXPECT_TRUE(parser.Menu().Dispatch("FileSave" + which + "ListasCSV"));
    const std::string text = platform::ReadFile(out).value_or("");
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find("\r\n", at);
      if (end == std::string::npos) break;
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }
  static std::string Header(const std::string& which, const fs::path& capture) {
    return "// " + which + " Command list of the capture " + capture.string();
  }
  // The frame numbers and command names of an export's rows.
  static std::vector<std::string> RowsOf(const std::vector<std::string>& lines) {
    std::vector<std::string> rows;
    for (size_t i = 2; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      const size_t time = l.find(',');
      size_t cmd = l.find(',', time + 1);
      for (int field = 3; field <= 8 && cmd != std::string::npos; ++field) cmd = l.find(',', cmd + 1);
      rows.push_back(l.substr(0, time) + " " + (cmd == std::string::npos ? "?" : l.substr(cmd + 1, l.find(',', cmd + 1) - cmd - 1)));
    }
    return rows;
  }
  static std::vector<std::string> Rows(const std::vector<uint32_t>& frames, const char* command) {
    std::vector<std::string> rows;
    for (const uint32_t f : frames) rows.push_back(std::to_string(f) + " " + command);
    return rows;
  }

  static uint32_t Rgb(ui::Label& label) {
    const wxColour c = label.Widget()->GetForegroundColour();
    return static_cast<uint32_t>(c.Red()) << 16 | static_cast<uint32_t>(c.Green()) << 8 | c.Blue();
  }

  qvo::test::TempBase base_;
  ui::ScriptedDialogs dialogs_;
  ui::ScriptedMenus menus_;
  std::vector<uint32_t> shown_;
};

TEST_F(VcdLoadWindow, BrowseProposesAndImportFillsTheParser) {
  KtrParser& parser = OpenParser();
  VCDLoad& w = OpenImport(parser);
  EXPECT_EQ(w.Title(), "Import VCD Trace");
  EXPECT_EQ(Module1::flgVCDLoadOpen, 1);
  EXPECT_FALSE(w.ProgressBarVCD().Visible());
  EXPECT_FALSE(w.B_LoadTraces().Enabled());
  EXPECT_EQ(w.PopDataNTrace(1).List(0), "None");

  test::VcdOptions o;
  o.lanes = 2;
  Browse(w, WriteVcd("bus.vcd", 6, o));
  EXPECT_EQ(w.L_VCDFileName().Text(), "bus.vcd");
  ASSERT_EQ(w.PopClockTrace().ListCount(), 3);
  EXPECT_EQ(w.PopClockTrace().ListIndex(), 0);
  EXPECT_EQ(w.PopDataTrace().ListIndex(), 1);
  EXPECT_EQ(w.PopDataNTrace(1).ListIndex(), 2);
  EXPECT_EQ(w.PopDataNTrace(2).ListIndex(), 3);  // "None"
  EXPECT_EQ(Module1::strVcdName, (std::vector<std::string>{"SW_CLK", "SW_DATA0", "SW_DATA1"}));
  EXPECT_DOUBLE_EQ(Module1::fVCDTimeScale, 1.0);
  ASSERT_TRUE(w.B_LoadTraces().Enabled());

  w.B_LoadTraces().Push();
  EXPECT_FALSE(w.B_BrowseVCD().Enabled());
  ASSERT_TRUE(PumpUntil([] { return !VCDLoadOpen(); }));
  EXPECT_EQ(Module1::flgVCDLoadOpen, 0);
  TraceModel& m = parser.Model();
  ASSERT_EQ(m.Frames.size(), 6u);  // the last one ends on the last clock edge
  EXPECT_EQ(m.Frames[3].iCmd, test::PlainFrames(6)[3].cw);
  EXPECT_EQ(m.flgVCDLoaded, 1);
  EXPECT_EQ(m.iNbrOfLanes, 8);
  EXPECT_EQ(m.iNbrOfWrite, 6);
  EXPECT_EQ(Module1::iVCDClockID, 0);
  EXPECT_EQ(Module1::iVCDDataID[1], 2);
  EXPECT_EQ(parser.PopupLaneSelect().ListCount(), 2);
  EXPECT_EQ(parser.PopupLaneSelect().ListIndex(), 0);
  EXPECT_EQ(shown_, (std::vector<uint32_t>{0}));  // frame 0 in the frame view
  EXPECT_GT(parser.ListboxStats().Rows().RowCount(), 0);
  // The list timer lists the new frames.
  ASSERT_TRUE(PumpUntil([&m] { return m.flgFileDecoded == 1; }));
  EXPECT_FALSE(m.iFilteredID.empty());
  EXPECT_TRUE(parser.Menu().Find("ToolsVCDTraceViewer")->enabled);
}

TEST_F(VcdLoadWindow, NoTimeScaleIsToldAndTimesAreZero) {
  KtrParser& parser = OpenParser();
  VCDLoad& w = OpenImport(parser);
  Browse(w, WriteVcd("ns.vcd", 4));
  EXPECT_DOUBLE_EQ(Module1::fVCDTimeScale, 1.0);
  test::VcdOptions o;
  o.timescale = "1 minute";
  Browse(w, WriteVcd("none.vcd", 4, o));
  EXPECT_EQ(Module1::fVCDTimeScale, 0.0);
  w.B_LoadTraces().Push();
  ASSERT_TRUE(PumpUntil([] { return !VCDLoadOpen(); }));
  ASSERT_EQ(parser.Model().Frames.size(), 4u);
  EXPECT_EQ(parser.Model().Frames[2].TimeStamp, 0u);
  EXPECT_EQ(parser.Model().Frames[0].BusFrequency, 0u);
  PumpUntil([&parser] { return parser.L_ProgressImport().Visible(); });
  EXPECT_TRUE(parser.L_ProgressImport().Visible());
  EXPECT_EQ(parser.L_ProgressImport().Text(), VcdImport::kNoTimeScaleText);
}

TEST_F(VcdLoadWindow, NoSyncShowsInRedAndKeepsTheWindowOpen) {
  KtrParser& parser = OpenParser();
  VCDLoad& w = OpenImport(parser);
  const fs::path path = base_ / "flat.vcd";
  test::WriteText(path, test::VcdText(std::vector<uint8_t>(500, 0)));
  Browse(w, path);
  ASSERT_TRUE(w.B_LoadTraces().Enabled());
  w.B_LoadTraces().Push();
  ASSERT_TRUE(PumpUntil([&w] { return w.L_VCDProgress().Text() == "No sync found" && !w.Running(); }));
  EXPECT_TRUE(VCDLoadOpen());
  EXPECT_EQ(Rgb(w.L_VCDProgress()), 0xFF0000u);
  EXPECT_TRUE(w.ProgressBarVCD().Visible());
  EXPECT_EQ(w.ProgressBarVCD().Value(), 0);
  EXPECT_TRUE(parser.Model().Frames.empty());
  EXPECT_TRUE(w.B_LoadTraces().Enabled());
  EXPECT_TRUE(w.B_BrowseVCD().Enabled());

  // A file gone since Browse: "File error", and the parser is left alone.
  Browse(w, WriteVcd("gone.vcd", 4));
  fs::remove(base_ / "gone.vcd");
  w.B_LoadTraces().Push();
  PumpUntil([&w] { return w.L_VCDProgress().Text() == "File error" && !w.Running(); });
  EXPECT_EQ(w.L_VCDProgress().Text(), "File error");
  EXPECT_EQ(Rgb(w.L_VCDProgress()), 0xFF0000u);

  // Times the frame stamps cannot hold: refused with their own status, in red.
  test::VcdOptions late;
  late.timescale = "10 s";
  late.offset = 1'900'000'000;
  Browse(w, WriteVcd("late.vcd", 4, late));
  w.B_LoadTraces().Push();
  ASSERT_TRUE(PumpUntil([&w] { return w.L_VCDProgress().Text() == "Times out of range" && !w.Running(); }));
  EXPECT_TRUE(VCDLoadOpen());
  EXPECT_EQ(Rgb(w.L_VCDProgress()), 0xFF0000u);
  // Drawn in red where a person sees it.
  const wxImage shot = ui::test::Grab(w.L_VCDProgress().Widget()).ConvertToImage();
  ASSERT_TRUE(shot.IsOk());
  shot.SaveFile(wxString::FromUTF8(ui::test::ShotPath("vcd_load_time_range.png")), wxBITMAP_TYPE_PNG);
  int red = 0;
  for (int y = 0; y < shot.GetHeight(); ++y) {
    for (int x = 0; x < shot.GetWidth(); ++x) red += shot.GetRed(x, y) > 180 && shot.GetGreen(x, y) < 90 ? 1 : 0;
  }
  EXPECT_GT(red, 20);
  EXPECT_TRUE(parser.Model().Frames.empty());
  EXPECT_TRUE(w.B_LoadTraces().Enabled());
}

TEST_F(VcdLoadWindow, ImportNeedsAClockAndALaneZeroWire) {
  KtrParser& parser = OpenParser();
  VCDLoad& w = OpenImport(parser);
  test::VcdOptions o;
  o.names = {"A", "B"};
  Browse(w, WriteVcd("ab.vcd", 4, o));
  EXPECT_EQ(w.PopClockTrace().ListIndex(), -1);
  EXPECT_EQ(w.PopDataTrace().ListIndex(), -1);
  EXPECT_FALSE(w.B_LoadTraces().Enabled());
  w.B_LoadTraces().Push();  // refused: nothing starts
  EXPECT_FALSE(w.Running());
  EXPECT_FALSE(w.L_VCDProgress().Visible());
  w.PopClockTrace().SetListIndex(0);
  EXPECT_FALSE(w.B_LoadTraces().Enabled());
  w.PopDataTrace().SetListIndex(1);
  EXPECT_TRUE(w.B_LoadTraces().Enabled());
  // A window opened afresh has read no header.
  CloseVCDLoad();
  ASSERT_TRUE(PumpUntil([] { return !VCDLoadOpen(); }));
  VCDLoad& again = OpenImport(parser);
  EXPECT_FALSE(again.B_LoadTraces().Enabled());
}

TEST_F(VcdLoadWindow, ClosingDuringAnImportKeepsTheParsersCapture) {
  KtrParser& parser = OpenParser();
  {
    VCDLoad& w = OpenImport(parser);
    Browse(w, WriteVcd("first.vcd", 4));
    w.B_LoadTraces().Push();
    ASSERT_TRUE(PumpUntil([] { return !VCDLoadOpen(); }));
  }
  ASSERT_EQ(parser.Model().Frames.size(), 4u);
  VCDLoad& w = OpenImport(parser);
  // Long enough that the worker gives way inside the reading.
  Browse(w, WriteVcd("second.vcd", 1500));
  w.B_LoadTraces().Push();
  ASSERT_TRUE(w.Running());
  CloseVCDLoad();  // stops the worker at its next turn and waits for it
  EXPECT_FALSE(w.Running());
  ASSERT_TRUE(PumpUntil([] { return !VCDLoadOpen(); }));
  EXPECT_EQ(parser.Model().Frames.size(), 4u);
  EXPECT_EQ(Module1::flgVCDLoadOpen, 0);
}

}  // namespace
}  // namespace plomar::viewers

namespace plomar::viewers {
namespace {

// The import window registers itself among the windows that close with the
// main window while it is open.
TEST_F(VcdLoadWindow, ClosesWithTheMainWindow) {
  KtrParser& parser = OpenParser();
  OpenImport(parser);
  ASSERT_EQ(Module1::flgVCDLoadOpen, 1);
  workspace::CloseRegisteredWindows();
  PumpUntil([] { return !VCDLoadOpen(); });
  EXPECT_FALSE(VCDLoadOpen());
  EXPECT_EQ(Module1::flgVCDLoadOpen, 0);
}

// The import window with a file chosen: the file name, the "Select the …
// trace" prompts and every pop-up read whole.
// 100,000 one-bit wires, the bus's three among them: Browse gives each
// pop-up a page of about a hundred rows, on the proposed wire; the ranges
// reach any wire; Import reads the lanes shown.
TEST_F(VcdLoadWindow, ManyWiresArePagedAndImportTakesTheProposedLanes) {
  KtrParser& parser = OpenParser();
  VCDLoad& w = OpenImport(parser);
  test::VcdOptions o;
  o.lanes = 2;
  std::string text = test::VcdText(test::NrziLevels(test::LogicalSlots(test::PlainFrames(6))), o);
  constexpr size_t kWires = 100000;
  constexpr size_t kBefore = 50000;
  auto extras = [](size_t from, size_t to) {
    std::string lines;
    for (size_t k = from; k < to; ++k) lines += "$var wire 1 x" + std::to_string(k) + " extra" + std::to_string(k) + " $end\n";
    return lines;
  };
  text.insert(text.find("$upscope"), extras(kBefore, kWires - 3));
  text.insert(text.find("$var wire 1 ! "), extras(0, kBefore));
  const fs::path path = base_ / "wide.vcd";
  test::WriteText(path, text);
  Browse(w, path);
  ASSERT_EQ(Module1::strVcdName.size(), kWires);
  ASSERT_EQ(Module1::strVcdName[kBefore], "SW_CLK");
  ui::PopupMenu* pops[9] = {&w.PopClockTrace(), &w.PopDataTrace()};
  for (int lane = 1; lane < 8; ++lane) pops[lane + 1] = &w.PopDataNTrace(lane);
  for (ui::PopupMenu* pop : pops) EXPECT_LE(pop->ListCount(), static_cast<int>(kVcdLaneRowsShown) + 2);
  EXPECT_EQ(w.PopClockTrace().Text(), "SW_CLK");
  EXPECT_EQ(w.PopDataTrace().Text(), "SW_DATA0");
  EXPECT_EQ(w.PopDataNTrace(1).Text(), "SW_DATA1");
  for (int lane = 2; lane < 8; ++lane) EXPECT_EQ(w.PopDataNTrace(lane).Text(), "None") << lane;
  ASSERT_TRUE(w.B_LoadTraces().Enabled());

  // Wire k of the file: the extras, then the bus's three, then extras again.
  auto name = [](size_t k) {
    return "extra" + std::to_string(k < kBefore ? k : k - 3);
  };
  // The clock's page: "All wires" first, then its hundred wires.
  EXPECT_EQ(w.PopClockTrace().ListCount(), 101);
  EXPECT_EQ(w.PopClockTrace().List(0), kVcdAllWiresRow);
  // Lane 2 on "None": the top level's ten ranges of 10,000 wires.
  ui::PopupMenu& lane2 = w.PopDataNTrace(2);
  EXPECT_EQ(lane2.ListCount(), 11);
  EXPECT_EQ(lane2.List(0), "extra0 to extra9999");
  lane2.SetListIndex(7);  // wires 70,000 to 79,999
  EXPECT_EQ(lane2.ListCount(), 102);
  EXPECT_EQ(lane2.List(0), kVcdAllWiresRow);
  EXPECT_EQ(lane2.List(1), name(70000) + " to " + name(70099));
  EXPECT_EQ(lane2.Text(), "None");
  lane2.SetListIndex(2);  // wires 70,100 to 70,199
  EXPECT_EQ(lane2.ListCount(), 102);
  EXPECT_EQ(lane2.List(1), name(70100));
  lane2.SetListIndex(5);
  EXPECT_EQ(lane2.Text(), name(70104));
  // And back to "None", the proposal, then to the top.
  lane2.SetListIndex(lane2.ListCount() - 1);
  EXPECT_EQ(lane2.Text(), "None");
  lane2.SetListIndex(0);
  EXPECT_EQ(lane2.ListCount(), 11);
  EXPECT_EQ(lane2.Text(), "None");
  // The clock opened back to the top: no wire shown, no import until one
  // is picked again through its ranges.
  w.PopClockTrace().SetListIndex(0);
  EXPECT_EQ(w.PopClockTrace().ListIndex(), -1);
  EXPECT_EQ(w.PopClockTrace().ListCount(), 10);
  EXPECT_FALSE(w.B_LoadTraces().Enabled());
  w.PopClockTrace().SetListIndex(5);  // wires 50,000 to 59,999
  w.PopClockTrace().SetListIndex(1);  // wires 50,000 to 50,099
  ASSERT_EQ(w.PopClockTrace().List(1), "SW_CLK");
  EXPECT_FALSE(w.B_LoadTraces().Enabled());
  for (ui::PopupMenu* pop : pops) EXPECT_LE(pop->ListCount(), static_cast<int>(kVcdLaneRowsShown) + 2);
  int clock = -1;
  for (int r = 0; r < w.PopClockTrace().ListCount(); ++r)
    if (w.PopClockTrace().List(r) == "SW_CLK") clock = r;
  ASSERT_GE(clock, 0);
  w.PopClockTrace().SetListIndex(clock);
  ASSERT_TRUE(w.B_LoadTraces().Enabled());
  w.Frame()->Raise();
  ui::test::Grab(w.Frame()).SaveFile(ui::test::ShotPath("vcd_import_many_wires.png"), wxBITMAP_TYPE_PNG);
  // The lanes only: drawing the 99,997 other wires is the import's own cost.
  w.CB_DrawExtraTraces().SetValue(false);

  w.B_LoadTraces().Push();
  ASSERT_TRUE(PumpUntil([] { return !VCDLoadOpen(); }));
  EXPECT_EQ(Module1::iVCDClockID, static_cast<int64_t>(kBefore));
  EXPECT_EQ(Module1::iVCDDataID[0], static_cast<int64_t>(kBefore + 1));
  EXPECT_EQ(Module1::iVCDDataID[1], static_cast<int64_t>(kBefore + 2));
  for (size_t lane = 2; lane < 8; ++lane) EXPECT_EQ(Module1::iVCDDataID[lane], static_cast<int64_t>(kWires)) << lane;
  EXPECT_EQ(parser.Model().Frames.size(), 6u);
  EXPECT_EQ(parser.PopupLaneSelect().ListCount(), 2);
}

TEST_F(VcdLoadWindow, EveryTextReadable) {
  ui::test::DrawnTextLog drawn;
  KtrParser& parser = OpenParser();
  VCDLoad& w = OpenImport(parser);
  test::VcdOptions o;
  o.lanes = 2;
  Browse(w, WriteVcd("bus.vcd", 6, o));
  ASSERT_TRUE(w.B_LoadTraces().Enabled());
  drawn.SetContext("VCD import");
  const std::vector<std::string> cut = ui::test::CutAfterRepaint(drawn);
  EXPECT_TRUE(cut.empty()) << cut.size() << " texts cut\n" << ui::test::Joined(cut);
  w.Frame()->Raise();
  ui::test::Grab(w.Frame()).SaveFile(ui::test::ShotPath("readable_vcd_import.png"), wxBITMAP_TYPE_PNG);
}

}  // namespace
}  // namespace plomar::viewers

namespace plomar::viewers {
namespace {

// Both command-list exports name in their first line the capture whose
// frames they list: the trace opened, then the VCD imported over it, and
// the trace again once it is opened anew. An import that is called off,
// before its import or during it, leaves the trace and its name.
TEST_F(VcdLoadWindow, ListExportsNameTheCaptureTheyList) {
  KtrParser& parser = OpenParser();
  std::vector<plomar::test::KtrRecord> pings(5);
  for (size_t i = 0; i < pings.size(); ++i) {
    pings[i].cw = plomar::test::Cw{.code = 0, .status = i % 2 == 0 ? 0u : 1u}.Word();
    pings[i].ns = static_cast<uint32_t>(1000 * (i + 1));
  }
  const fs::path ktr = base_ / "pings.ktr";
  ASSERT_TRUE(plomar::test::LoadThroughMenu(parser, dialogs_, ktr, pings));
  ASSERT_TRUE(PumpUntil([&parser] { return parser.Model().flgFileDecoded == 1; }));
  const std::vector<uint32_t> ktrRows = parser.Model().iFilteredID;
  ASSERT_FALSE(ktrRows.empty());
  const auto expectTrace = [&](const char* when, bool filteredRows) {
    const std::vector<std::string> full = SavedList(parser, "Full");
    ASSERT_FALSE(full.empty()) << when;
    EXPECT_EQ(full[0], Header("Full", ktr)) << when;
    EXPECT_EQ(RowsOf(full), Rows({0, 1, 2, 3, 4}, "PING")) << when;
    const std::vector<std::string> filtered = SavedList(parser, "Filtered");
    ASSERT_FALSE(filtered.empty()) << when;
    EXPECT_EQ(filtered[0], Header("Filtered", ktr)) << when;
    if (filteredRows) {
      EXPECT_EQ(RowsOf(filtered), Rows(ktrRows, "PING")) << when;
    }
  };
  expectTrace("the trace opened", true);

  // Called off before Import: the browse dialog cancelled, the window closed.
  {
    VCDLoad& w = OpenImport(parser);
    Browse(w, "");
    CloseVCDLoad();
    ASSERT_TRUE(PumpUntil([] { return !VCDLoadOpen(); }));
  }
  expectTrace("an import closed before it ran", true);
  // Closed during its run: the parser keeps its frames, and their name.
  {
    VCDLoad& w = OpenImport(parser);
    Browse(w, WriteVcd("long.vcd", 1500));
    w.B_LoadTraces().Push();
    ASSERT_TRUE(w.Running());
    CloseVCDLoad();
    ASSERT_TRUE(PumpUntil([] { return !VCDLoadOpen(); }));
  }
  ASSERT_EQ(parser.Model().Frames.size(), 5u);
  expectTrace("an import closed during its run", false);

  const fs::path vcd = WriteVcd("writes.vcd", 6);
  ImportVcd(parser, vcd);
  ASSERT_EQ(parser.Model().Frames.size(), 6u);
  const std::vector<uint32_t> vcdRows = parser.Model().iFilteredID;
  ASSERT_FALSE(vcdRows.empty());
  const std::vector<std::string> full = SavedList(parser, "Full");
  ASSERT_FALSE(full.empty());
  EXPECT_EQ(full[0], Header("Full", vcd));
  EXPECT_EQ(RowsOf(full), Rows({0, 1, 2, 3, 4, 5}, "WRITE"));
  const std::vector<std::string> filtered = SavedList(parser, "Filtered");
  ASSERT_FALSE(filtered.empty());
  EXPECT_EQ(filtered[0], Header("Filtered", vcd));
  EXPECT_EQ(RowsOf(filtered), Rows(vcdRows, "WRITE"));

  // The trace opened again names itself again.
  ASSERT_TRUE(plomar::test::LoadThroughMenu(parser, dialogs_, ktr, pings));
  ASSERT_TRUE(PumpUntil([&parser] { return parser.Model().flgFileDecoded == 1; }));
  expectTrace("the trace opened again", true);
}

// With no trace opened before, the exports of an imported VCD name it.
TEST_F(VcdLoadWindow, ListExportsOfAFirstImportNameTheVcd) {
  KtrParser& parser = OpenParser();
  const fs::path vcd = WriteVcd("first.vcd", 4);
  ImportVcd(parser, vcd);
  for (const std::string which : {"Full", "Filtered"}) {
    const std::vector<std::string> lines = SavedList(parser, which);
    ASSERT_FALSE(lines.empty()) << which;
    EXPECT_EQ(lines[0], Header(which, vcd)) << which;
  }
  EXPECT_EQ(RowsOf(SavedList(parser, "Full")), Rows({0, 1, 2, 3}, "WRITE"));
}

}  // namespace
}  // namespace plomar::viewers
