// The monitor panel's lists around a capture on the simulated unit: after a
// live view is stopped its lists end on their last row as a decoded trace's
// do; the frame view's wheel walks on from the last frame, never back; and
// the Detailed list reads each frame's shape while a capture runs.
#include <gtest/gtest.h>
#include <wx/wx.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "nelvo/backend/app/canvas_backend.h"
#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/views/frame/filter_page.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/backend/views/monitor/frame_view.h"
#include "nelvo/backend/views/monitor/monitor_items.h"
#include "nelvo/gui/frame/my_panels.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/frame/right_panel_pages.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "tests/nelvo/gui/frame/simulated_unit_fixture.h"
#include "tests/nelvo/gui/monitor/list_rows_seen.h"
#include "tests/support/wx_input.h"

namespace fs = std::filesystem;
namespace views = nelvo::views;
using nelvo::gui_test::FrameHeads;
using nelvo::gui_test::FrameInSight;
using nelvo::gui_test::PumpUntil;

namespace {

const char kCaptureWrite[] = "opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"0x0010\" Data=\"0x11\"";
const char kCaptureRead[] = "opcode=\"read\" DeviceAddress=\"2\" RegisterAddress=\"0x0020\" Data=\"0x00\"";
const char kCapturePing[] = "opcode=\"ping\" ssp=\"1\"";

std::string CaptureTraffic(const std::string& clock, const std::string& body) {
  return "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n<Clock freq=\"" + clock +
         "\" />\r\n</Init>\r\n" + body + "</Generate>\r\n";
}

// The number of the last frame record of an index file; 0 when none.
uint32_t LastFrameOfIndex(const fs::path& index) {
  nelvo::IndexFileReader reader;
  if (!reader.Open(index)) return 0;
  nelvo::IndexRecord r;
  for (uint64_t n = reader.Count(); n > 0; --n)
    if (reader.Read(n - 1, r) && r.type == nelvo::kIdxFrame) return r.frameNumber;
  return 0;
}

class CaptureLists : public nelvo::gui_test::ProgramOnSimulatedUnit {
 protected:
  void CompileTraffic(const std::string& xmlText) {
    const fs::path xml = base_.path() / "traffic.xml";
    ASSERT_TRUE(platform::AtomicWrite(xml, xmlText));
    const int finished = Files().Finished();
    ASSERT_EQ(Command("LoadXML,020," + xml.string()), 0);
    ASSERT_TRUE(TickUntilJobDone(finished));
  }
  MyMonitorPanel* Panel() { return frame_->monitor_panel(); }
  // What a press or key queued runs first, then the panel is drawn.
  void Repaint() {
    nelvo::gui_test::Pump();
    nelvo::gui_test::Redraw(Panel());
  }
  // A click in the middle of a strip control, as a user makes it.
  void Click(int id) {
    wxWindow* w = frame_->top_labels()->control(id);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(PumpUntil([w] { return w->IsShownOnScreen() && w->IsEnabled(); })) << id;
    qvo::test::Input sim;
    const wxRect r = w->GetScreenRect();
    ASSERT_TRUE(sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2));
    ASSERT_TRUE(sim.MouseClick());
    Repaint();
  }
  void ShowList(int button, int kind) {
    ASSERT_NO_FATAL_FAILURE(Click(button));
    ASSERT_TRUE(PumpUntil([kind] { return views::g_listState.listKind == kind; }));
    Repaint();
  }
  // "Go to frame" with the frame's number in its field.
  void GoToFrame(uint32_t frame) {
    auto* field = dynamic_cast<wxTextCtrl*>(frame_->top_labels()->control(views::kIdFrameNumber));
    ASSERT_NE(field, nullptr);
    field->SetValue(std::to_string(frame));
    ASSERT_NO_FATAL_FAILURE(Click(views::kIdGoToFrame));
  }
  // The pointer over the panel's upper part, and a click there for the keys.
  void FocusPanel(qvo::test::Input& sim) {
    const wxRect r = Panel()->GetScreenRect();
    ASSERT_TRUE(sim.MouseMove(r.x + r.width / 3, r.y + r.height / 3));
    ASSERT_TRUE(sim.MouseClick());
    ASSERT_TRUE(PumpUntil([this] { return wxWindow::FindFocus() == Panel(); })) << "the click gave no focus";
  }
  void Shot(const std::string& name) {
    if (const char* dir = std::getenv("QVO_SHOT_DIR")) {
      EXPECT_TRUE(
          nelvo::gui_test::Screenshot(Panel()).SaveFile(std::string(dir) + "/" + name + ".png", wxBITMAP_TYPE_PNG));
    }
  }
};

}  // namespace

// A live view of a few thousand frames, stopped: its files are whole, and
// the Synthetic and Exploded lists at their last frame keep rows in sight
// after Page Down and a notch past the end, and Page Up then goes back a
// page from their end.
TEST_F(CaptureLists, AStoppedLiveViewsListsEndOnTheirLastRow) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  constexpr int kFrames = 3 * 1000;
  ASSERT_NO_FATAL_FAILURE(CompileTraffic(CaptureTraffic(
      "3072000", "<Loop repeat=\"1000\" >\r\n" + nelvo::gui_test::Frame(kCaptureWrite) +
                     nelvo::gui_test::Frame(kCapturePing) + nelvo::gui_test::Frame(kCaptureRead) + "</Loop>\r\n")));
  ASSERT_EQ(Command("StartRecordMessages,009"), 0);
  nelvo::BoardThread* thread = frame_->canvas()->backend().board_thread();
  ASSERT_TRUE(TickUntil([&] { return thread->LiveView(); }));
  ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
  ASSERT_TRUE(TickUntilPlayed());
  ASSERT_TRUE(TickUntil([] { return nelvo::g_indexCounts.messages.load() >= kFrames; }))
      << nelvo::g_indexCounts.messages.load();
  ASSERT_EQ(Command("StopRecordMessages,010"), 0);
  ASSERT_TRUE(TickUntil([&] { return !thread->LiveView(); }));
  ASSERT_EQ(nelvo::canvas::AnalyzerMode.load(), 4);
  const fs::path tmp = base_.path() / "tmp";
  const uint32_t last = LastFrameOfIndex(tmp / "sf.idx");
  ASSERT_GE(last, static_cast<uint32_t>(kFrames));
  ASSERT_TRUE(PumpUntil([this] { return Panel()->IsShownOnScreen(); }));
  ASSERT_EQ(Panel()->current_item(), views::kItemList);

  const struct {
    const char* name;
    int button, kind;
  } lists[] = {{"Synthetic", views::kIdSynthetic, views::kListSynthetic},
               {"Exploded", views::kIdExploded, views::kListExploded}};
  for (const auto& list : lists) {
    SCOPED_TRACE(list.name);
    ASSERT_NO_FATAL_FAILURE(ShowList(list.button, list.kind));
    ASSERT_NO_FATAL_FAILURE(GoToFrame(last));
    ASSERT_FALSE(FrameHeads(*Panel()).empty());
    ASSERT_EQ(FrameHeads(*Panel()).front(), last);
    qvo::test::Input sim;
    ASSERT_NO_FATAL_FAILURE(FocusPanel(sim));
    ASSERT_TRUE(sim.Char(WXK_PAGEDOWN));
    Repaint();
    EXPECT_TRUE(FrameInSight(*Panel(), last)) << "after Page Down: " << ::testing::PrintToString(FrameHeads(*Panel()));
    ASSERT_TRUE(qvo::test::WheelNotch(true));
    Repaint();
    EXPECT_TRUE(FrameInSight(*Panel(), last)) << "after a notch: " << ::testing::PrintToString(FrameHeads(*Panel()));
    Shot(std::string("live_view_stopped_end_") + list.name);
    ASSERT_TRUE(sim.Char(WXK_PAGEUP));
    Repaint();
    const std::vector<uint32_t> heads = FrameHeads(*Panel());
    EXPECT_FALSE(heads.empty()) << "after Page Up";
    if (!heads.empty()) {
      EXPECT_LT(heads.front(), last);
      EXPECT_LE(heads.back(), last);
    }
  }
}

// A recorded trace in the RAW frame view at its last frame, the Synthetic
// list chosen: a notch down walks on to the record after the last frame,
// never back to an earlier one, and a notch up shows the last frame again.
TEST_F(CaptureLists, AWheelNotchInTheFrameViewNeverShowsAnEarlierFrame) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  std::string body;
  for (int i = 0; i < 20; ++i) body += nelvo::gui_test::Frame(i % 2 ? kCapturePing : kCaptureWrite);
  const fs::path xml = base_.path() / "traffic.xml";
  ASSERT_TRUE(platform::AtomicWrite(xml, CaptureTraffic("3072000", body)));
  const fs::path saved = base_.path() / "saved.ktr";
  ASSERT_NO_FATAL_FAILURE(RecordPlayedTraffic(xml, saved));
  const int finished = Files().Finished();
  ASSERT_EQ(Command("OpenKTR,014," + saved.string()), 0);
  ASSERT_TRUE(TickUntilJobDone(finished));
  ASSERT_EQ(Files().LastResult(), 0);
  const uint32_t last = LastFrameOfIndex(base_.path() / "tmp" / "sf.idx");
  ASSERT_EQ(last, 20u);

  ASSERT_NO_FATAL_FAILURE(Click(views::kIdRaw3));
  ASSERT_EQ(Panel()->current_item(), views::kItemFrameView);
  ASSERT_EQ(views::g_listState.listKind, views::kListSynthetic);
  ASSERT_NO_FATAL_FAILURE(GoToFrame(last));
  ASSERT_NE(Panel()->last_frame_view(), nullptr);
  ASSERT_EQ(Panel()->last_frame_view()->firstFrame, int64_t{last});
  const int64_t start = frame_->canvas()->list_start;

  qvo::test::Input sim;
  const wxRect r = Panel()->GetScreenRect();
  ASSERT_TRUE(sim.MouseMove(r.x + r.width / 3, r.y + r.height / 3));
  ASSERT_TRUE(qvo::test::WheelNotch(true));
  Repaint();
  EXPECT_EQ(frame_->canvas()->list_start, start + 1);
  const int64_t shown = Panel()->last_frame_view()->firstFrame;
  EXPECT_TRUE(shown == -1 || shown >= int64_t{last}) << "a notch down shows frame " << shown;
  Shot("frame_view_past_the_end");
  ASSERT_TRUE(qvo::test::WheelNotch(false));
  Repaint();
  EXPECT_EQ(frame_->canvas()->list_start, start);
  EXPECT_EQ(Panel()->last_frame_view()->firstFrame, int64_t{last});
}

namespace {

// What is on while "Go to frame" is pressed in the frame view.
struct GoToCase {
  const char* name;
  bool filter, hidePing;
};

void PrintTo(const GoToCase& c, std::ostream* os) { *os << c.name; }

class GoToFrameAcrossBusResets : public CaptureLists, public ::testing::WithParamInterface<GoToCase> {
 protected:
  // A press as the window takes it, on a panel of the right side.
  void PressRight(int id) {
    wxWindow* right = frame_->right_labels();
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(right->FindWindow(id));
    right->GetEventHandler()->ProcessEvent(event);
    nelvo::gui_test::Pump();
  }
  void TickFilterBox(int id) {
    auto* box = dynamic_cast<wxCheckBox*>(frame_->right_labels()->filter_page().control(id));
    ASSERT_NE(box, nullptr);
    box->SetValue(true);
    wxCommandEvent event(wxEVT_CHECKBOX, id);
    event.SetEventObject(box);
    event.SetInt(1);
    box->GetEventHandler()->ProcessEvent(event);
    nelvo::gui_test::Pump();
  }
  // Waits for the filter worker and the repaint it asks for.
  void SettleIndexJobs() {
    ASSERT_TRUE(TickUntil([&] { return !frame_->canvas()->index_jobs_busy(); }));
    Repaint();
  }
};

}  // namespace

// A recording with a bus reset after every 50 frames, a ping before each
// write: in the RAW frame view "Go to frame" shows the frame asked for,
// whatever the Synthetic list leaves out (the lost frames), filters or
// hides; the Synthetic and Detailed lists still land on it.
TEST_P(GoToFrameAcrossBusResets, TheFrameViewShowsTheFrameAskedFor) {
  const GoToCase& c = GetParam();
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  std::string block;
  for (int i = 0; i < 25; ++i) block += nelvo::gui_test::Frame(kCapturePing) + nelvo::gui_test::Frame(kCaptureWrite);
  const fs::path xml = base_.path() / "traffic.xml";
  ASSERT_TRUE(platform::AtomicWrite(
      xml, CaptureTraffic("3072000", "<Loop repeat=\"21\" >\r\n" + block + "<Reset />\r\n</Loop>\r\n")));
  const fs::path saved = base_.path() / "saved.ktr";
  ASSERT_NO_FATAL_FAILURE(RecordPlayedTraffic(xml, saved));
  const int finished = Files().Finished();
  ASSERT_EQ(Command("OpenKTR,014," + saved.string()), 0);
  ASSERT_TRUE(TickUntilJobDone(finished));
  ASSERT_EQ(Files().LastResult(), 0);
  // The lost-frame records of the resets are in sf.idx, not in the
  // Synthetic list's file.
  const fs::path tmp = base_.path() / "tmp";
  ASSERT_EQ(LastFrameOfIndex(tmp / "sf.idx"), 21u * 50u);
  {
    nelvo::IndexFileReader sf, noLost;
    ASSERT_TRUE(sf.Open(tmp / "sf.idx"));
    ASSERT_TRUE(noLost.Open(tmp / "sf_nolost.idx"));
    ASSERT_GE(sf.Count(), noLost.Count() + 10);
  }
  ASSERT_TRUE(PumpUntil([this] { return Panel()->IsShownOnScreen(); }));

  ASSERT_NO_FATAL_FAILURE(ShowList(views::kIdSynthetic, views::kListSynthetic));
  if (c.hidePing) {
    ASSERT_NO_FATAL_FAILURE(Click(views::kIdHidePing));
    ASSERT_TRUE(views::g_listState.hidePing);
  }
  if (c.filter) {
    // Device 1's writes: every even frame.
    ASSERT_NO_FATAL_FAILURE(Click(views::kIdFilter));
    ASSERT_NO_FATAL_FAILURE(TickFilterBox(6068));  // "Write"
    PressRight(views::kIdFilterDevice0 + 1);
    PressRight(views::kIdFilterInclude);
    ASSERT_NO_FATAL_FAILURE(SettleIndexJobs());
    ASSERT_TRUE(views::g_listState.filterOn);
  }
  ASSERT_NO_FATAL_FAILURE(Click(views::kIdRaw3));
  ASSERT_EQ(Panel()->current_item(), views::kItemFrameView);
  ASSERT_EQ(views::g_listState.listKind, views::kListSynthetic);
  ASSERT_EQ(views::g_listState.filterOn, c.filter);
  ASSERT_EQ(views::g_listState.hidePing, c.hidePing);
  for (uint32_t frame : {500u, 1000u}) {
    SCOPED_TRACE(frame);
    ASSERT_NO_FATAL_FAILURE(GoToFrame(frame));
    ASSERT_NE(Panel()->last_frame_view(), nullptr);
    EXPECT_EQ(Panel()->last_frame_view()->firstFrame, int64_t{frame});
  }
  Shot(std::string("frame_view_go_to_") + c.name);
  if (c.filter || c.hidePing) return;

  // The lists search the file they show.
  const struct {
    const char* name;
    int button, kind;
  } lists[] = {{"Synthetic", views::kIdSynthetic, views::kListSynthetic},
               {"Detailed", views::kIdDetailed, views::kListDetailed}};
  ASSERT_NO_FATAL_FAILURE(Click(views::kIdMsg5));
  for (const auto& list : lists) {
    SCOPED_TRACE(list.name);
    ASSERT_NO_FATAL_FAILURE(ShowList(list.button, list.kind));
    ASSERT_EQ(Panel()->current_item(), views::kItemList);
    for (uint32_t frame : {500u, 1000u}) {
      SCOPED_TRACE(frame);
      ASSERT_NO_FATAL_FAILURE(GoToFrame(frame));
      ASSERT_FALSE(FrameHeads(*Panel()).empty());
      EXPECT_EQ(FrameHeads(*Panel()).front(), frame);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Views, GoToFrameAcrossBusResets,
                         ::testing::Values(GoToCase{"Synthetic", false, false}, GoToCase{"Filter", true, false},
                                           GoToCase{"HidePing", false, true}),
                         [](const ::testing::TestParamInfo<GoToCase>& info) { return std::string(info.param.name); });

namespace {

// How a capture is started and stopped through the command file.
struct CaptureCase {
  const char* name;
  const char* start;
  const char* stop;
  bool live;
};

void PrintTo(const CaptureCase& c, std::ostream* os) { *os << c.name; }

class DetailedShapeWhileCapturing : public CaptureLists, public ::testing::WithParamInterface<CaptureCase> {};

}  // namespace

// 48 x 2 frames, a broadcast write that switches the bus to 64 x 6, and
// 64 x 6 frames, captured: while the capture runs the Detailed list's
// "Frame shape" reads each frame's own shape.
TEST_P(DetailedShapeWhileCapturing, TheDetailedListReadsEachFramesShape) {
  const CaptureCase& c = GetParam();
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  const std::string toSixColumns = "opcode=\"write\" DeviceAddress=\"15\" RegisterAddress=\"0x0060\" Data=\"0x1A\"";
  std::vector<std::string> want;
  std::string body;
  for (int i = 0; i < 11; ++i) {
    body += nelvo::gui_test::Frame(i % 3 == 1 ? kCaptureWrite : kCapturePing);
    want.push_back("48 rows x 2 cols");
  }
  body += nelvo::gui_test::Frame(toSixColumns);
  want.push_back("48 rows x 2 cols");
  for (int i = 0; i < 11; ++i) {
    body += std::string("<Swframe Repeat=\"1\" rows=\"64\" cols=\"6\" StaticSync=\"177\" DynamicSync=\"Valid\" >\r\n") +
            "   <controlword " + kCapturePing + " />\r\n</Swframe>\r\n";
    want.push_back("64 rows x 6 cols");
  }
  ASSERT_NO_FATAL_FAILURE(CompileTraffic(CaptureTraffic("12288000", body)));

  ASSERT_EQ(Command(c.start), 0);
  nelvo::BoardThread* thread = frame_->canvas()->backend().board_thread();
  auto running = [&] { return c.live ? thread->LiveView() : thread->Recording(); };
  ASSERT_TRUE(TickUntil(running));
  ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
  ASSERT_TRUE(TickUntilPlayed());
  const uint64_t frames = want.size();
  ASSERT_TRUE(TickUntil([&] { return nelvo::g_indexCounts.messages.load() >= frames; }))
      << nelvo::g_indexCounts.messages.load();
  ASSERT_TRUE(running());
  ASSERT_EQ(nelvo::canvas::AnalyzerMode.load(), 6);

  ASSERT_NO_FATAL_FAILURE(ShowList(views::kIdDetailed, views::kListDetailed));
  // Each frame's shape as its row reads it, walking the list from its start.
  std::map<uint32_t, std::string> shapes;
  for (int64_t at = 0; at < static_cast<int64_t>(nelvo::g_indexCounts.messages.load()); ++at) {
    frame_->canvas()->list_start = at;
    Repaint();
    ASSERT_EQ(Panel()->current_item(), views::kItemList);
    uint32_t frame = 0;
    for (const views::Item& i : Panel()->last_screen().items) {
      if (nelvo::gui_test::IsFrameHead(i)) frame = static_cast<uint32_t>(std::stoul(i.value));
      if (i.label == "Frame shape" && frame != 0) shapes[frame] = i.value;
    }
  }
  if (std::getenv("QVO_SHOT_DIR") != nullptr) {
    frame_->canvas()->list_start = 0;
    Repaint();
    Shot(std::string("detailed_shape_") + c.name);
  }
  ASSERT_TRUE(running()) << "the capture ended before the list was read";
  std::vector<std::string> read;
  for (const auto& [frame, shape] : shapes) read.push_back(shape);
  EXPECT_EQ(read, want);

  ASSERT_EQ(Command(c.stop), 0);
  ASSERT_TRUE(TickUntil([&] { return !running() && Files().Pending() == 0; }));
}

INSTANTIATE_TEST_SUITE_P(
    Captures, DetailedShapeWhileCapturing,
    ::testing::Values(CaptureCase{"Recording", "StartRecordFull,007", "StopRecordFull,008", false},
                      CaptureCase{"LiveView", "StartRecordMessages,009", "StopRecordMessages,010", true}),
    [](const ::testing::TestParamInfo<CaptureCase>& info) { return std::string(info.param.name); });
