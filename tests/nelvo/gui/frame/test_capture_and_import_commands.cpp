// The capture and import commands in the real program on the simulated
// unit, driven through the command files as the automation library drives
// them: what runs and what the window shows afterwards.
#include "tests/nelvo/gui/frame/file_menu_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "nelvo/backend/app/settings_file.h"
#include "nelvo/backend/convert/raw_converter.h"
#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/core/raw_record.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/session/write_thread.h"
#include "nelvo/backend/unit/board_generator.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/frame/right_panel.h"
#include "nelvo/backend/views/frame/preset_file.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/backend/views/lists/list_files.h"
#include "nelvo/backend/views/monitor/monitor_items.h"
#include "nelvo/gui/frame/my_panels.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/frame/my_status_bar.h"
#include "platform/files.h"
#include "plomar/generation/finalize_run.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/script_store.h"
#include "tests/nelvo/backend/convert/test_raw_records.h"
#include "tests/nelvo/backend/session/test_capture_support.h"
#include "tests/plomar/script/recording_view.h"

namespace fs = std::filesystem;
namespace views = nelvo::views;

namespace {

const std::string kWrite = "opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"0x0010\" Data=\"0x11\"";
const std::string kRead = "opcode=\"read\" DeviceAddress=\"2\" RegisterAddress=\"0x0020\" Data=\"0x00\"";
const std::string kPing = "opcode=\"ping\" ssp=\"1\"";

std::string Traffic(const std::string& body) {
  return "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n<Clock freq=\"3072000\" />\r\n</Init>\r\n" +
         body + "</Generate>\r\n";
}

std::string SixFrames() {
  using nelvo::gui_test::Frame;
  return Traffic(Frame(kWrite) + Frame(kPing) + Frame(kRead) + Frame(kWrite) + Frame(kPing) + Frame(kRead));
}

std::string EndlessTraffic() {
  using nelvo::gui_test::Frame;
  return Traffic("<Loop repeat=\"infinite\" >\r\n" + Frame(kWrite) + Frame(kPing) + Frame(kRead) + "</Loop>\r\n");
}

// The frame records of an index file so far.
size_t IndexedFrames(const fs::path& idx) {
  nelvo::IndexFileReader index;
  if (!index.Open(idx)) return 0;
  size_t frames = 0;
  nelvo::IndexRecord r;
  for (uint64_t n = 0; n < index.Count() && index.Read(n, r); ++n) frames += r.type == nelvo::kIdxFrame;
  return frames;
}

// A traffic of this many writes, pings and reads in turn, played once.
std::string FramesOnce(int loops) {
  using nelvo::gui_test::Frame;
  return Traffic("<Loop repeat=\"" + std::to_string(loops) + "\" >\r\n" + Frame(kWrite) + Frame(kPing) + Frame(kRead) +
                 "</Loop>\r\n");
}

// What the 136-byte records of an index file are: frames, records of any
// other type, and records of nothing but zeros.
struct IndexKinds {
  size_t frames = 0, other = 0, zero = 0;
};

IndexKinds ReadIndexKinds(const fs::path& idx) {
  const std::string bytes = platform::ReadFile(idx).value_or("");
  IndexKinds kinds;
  for (size_t at = 0; at + nelvo::kIndexRecordSize <= bytes.size(); at += nelvo::kIndexRecordSize) {
    const std::string_view record(bytes.data() + at, nelvo::kIndexRecordSize);
    if (record.find_first_not_of('\0') == std::string_view::npos) ++kinds.zero;
    else if (static_cast<uint8_t>(record[8]) == nelvo::kIdxFrame) ++kinds.frames;
    else ++kinds.other;
  }
  return kinds;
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

// The ways a user brings another trace in: the two commands, the four File
// menu commands with their file selector, and the opens of the recent list
// and the preset buttons, which have none.
enum class Bring { kOpenCommand, kImportCommand, kImportVcdMenu, kImportLaMenu, kOpenMenu, kReadVsfMenu, kRecentOpen,
                   kPresetVsf };

struct BringCase {
  Bring way;
  const char* name;
};

constexpr BringCase kBringCases[] = {
    {Bring::kOpenCommand, "OpenKTR"},          {Bring::kImportCommand, "ImportVcd"},
    {Bring::kImportVcdMenu, "Import VCD file"}, {Bring::kImportLaMenu, "Import LA file"},
    {Bring::kOpenMenu, "Open SW trace"},       {Bring::kReadVsfMenu, "Read vsf"},
    {Bring::kRecentOpen, "recent trace"},      {Bring::kPresetVsf, "preset viewer file"},
};

class CaptureCommands : public nelvo::gui_test::FileMenuOnUnit {
 protected:
  nelvo::BoardThread* Board() { return frame_->canvas()->backend().board_thread(); }
  MyTopLabels* Strip() { return frame_->top_labels(); }
  fs::path Tmp() { return base_.path() / "tmp"; }

  // Compiles the traffic onto the unit's generator.
  void Compile(const std::string& name, const std::string& xml) {
    xml_ = Base(name + ".xml");
    ASSERT_TRUE(platform::AtomicWrite(xml_, xml));
    const int compiled = Files().Finished();
    ASSERT_EQ(Command("LoadXML,020," + xml_.string()), 0);
    ASSERT_TRUE(TickUntilJobDone(compiled));
  }
  // The rows of the list on screen, drawn anew.
  int ShownRows() {
    MyMonitorPanel* panel = frame_->monitor_panel();
    nelvo::gui_test::Redraw(panel);
    int rows = 0;
    for (const views::Item& i : panel->last_screen().items) rows += i.shape == views::Shape::kRowHead;
    return rows;
  }
  // Records the compiled traffic as the unit plays it to the end, and waits
  // for the recording's conversion and decode.
  void RecordToTheEnd() {
    ASSERT_EQ(Command("StartRecordFull,007"), 0);
    ASSERT_TRUE(TickUntil([&] { return Board()->Recording(); }));
    ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
    ASSERT_TRUE(TickUntilPlayed());
    ASSERT_EQ(Command("StopRecordFull,008"), 0);
    ASSERT_TRUE(TickUntil([&] { return Strip()->info_text() == "CLEAR" && Files().Pending() == 0; }));
  }

  // Every way of bringing another trace in starts nothing while `running`
  // ("a recording runs", "a live view runs"): the commands answer -2 and say
  // why in the status bar, the menus say so before any file selector.
  void EveryImportAndOpenIsRefused(const std::string& running) {
    const fs::path trace = Base("saved.ktr");
    if (!platform::Exists(trace)) ASSERT_TRUE(WritePingTrace(trace, 4000));
    ASSERT_TRUE(platform::AtomicWrite(Base("saved.vsf"), "not read"));
    const fs::path vcd = Base("aside.vcd");
    fs::copy_file(fs::path(QVO_TEST_DATA) / "nelvo_backend/imports/sigrok_frames.vcd", vcd,
                  fs::copy_options::overwrite_existing);
    const std::string title = frame_->GetTitle().utf8_string();
    const std::string told = "No trace can be imported or opened while " + running + "; press STOP first.\n";
    MyStatusBar* bar = frame_->status_bar();
    for (const BringCase& c : kBringCases) {
      SCOPED_TRACE(c.name);
      prompts_.asked.clear();
      prompts_.told.clear();
      // What the selectors would choose, were they shown.
      prompts_.answers = {vcd.string()};
      switch (c.way) {
        case Bring::kOpenCommand:
          EXPECT_EQ(Command("OpenKTR,014," + trace.string()), -2);
          break;
        case Bring::kImportCommand:
          EXPECT_EQ(Command("ImportVcd,015," + vcd.string() + ",\",!"), -2);
          break;
        case Bring::kImportVcdMenu:
          Menu(kIdImportVcd);
          break;
        case Bring::kImportLaMenu:
          prompts_.answers = {Base("la.txt").string()};
          Menu(kIdImportLa);
          break;
        case Bring::kOpenMenu:
          prompts_.answers = {trace.string()};
          Menu(kIdOpenTrace);
          break;
        case Bring::kReadVsfMenu:
          prompts_.answers = {Base("saved.vsf").string()};
          Menu(kIdReadVsf);
          break;
        case Bring::kRecentOpen:
        case Bring::kPresetVsf: {
          // The History page's first button, as the preset pages open.
          const fs::path file = c.way == Bring::kRecentOpen ? trace : Base("saved.vsf");
          nelvo::settings::Program().recent_files = {file.string()};
          MyRightLabels* right = frame_->right_labels();
          right->SetPanelMode(views::kPanelPresets);
          right->ReloadSet(views::kSetHistory);
          ASSERT_EQ(right->slot_path(0), file.string());
          wxCommandEvent press(wxEVT_BUTTON, MyRightLabels::kIdPreset0);
          press.SetEventObject(right->preset_button(0));
          right->GetEventHandler()->ProcessEvent(press);
          break;
        }
      }
      bar->OnTick();
      if (c.way == Bring::kOpenCommand || c.way == Bring::kImportCommand) {
        EXPECT_EQ(bar->GetStatusText(1).utf8_string(), std::string(c.name) + ": " + running);
        EXPECT_TRUE(prompts_.told.empty());
      } else {
        EXPECT_TRUE(prompts_.asked.empty()) << prompts_.asked.size() << " selectors";
        EXPECT_EQ(prompts_.told, std::vector<std::string>{told});
      }
      EXPECT_EQ(frame_->GetTitle().utf8_string(), title);
      EXPECT_EQ(Strip()->info_text(), "STOP");
      EXPECT_EQ(Files().Pending(), 0);
      EXPECT_EQ(Files().CurrentJob(), 0);
    }
    if (const char* dir = std::getenv("QVO_SHOT_DIR")) {
      nelvo::gui_test::Redraw(frame_);
      const std::string shot = std::string(dir) + "/import_refused_" + (running == "a live view runs" ? "live_view" : "recording") +
                               ".png";
      EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(frame_, shot.c_str()));
    }
  }

  // Reset HW on the monitor panel's hardware page, as a click presses it.
  void PressResetHw() {
    MyMonitorPanel* monitor = frame_->monitor_panel();
    monitor->SetShown(true);
    monitor->SelectItem(views::kItemHardware);
    nelvo::gui_test::Redraw(monitor);
    wxWindow* reset = monitor->controls(8920).front();
    ASSERT_TRUE(reset->IsShownOnScreen());
    wxCommandEvent press(wxEVT_BUTTON, 8920);
    press.SetEventObject(reset);
    reset->GetEventHandler()->ProcessEvent(press);
  }

  fs::path xml_;
};

}  // namespace

// A record start while a live view runs, from the command file or after the
// LiveView button, starts nothing: the live view goes on into its files and
// the live-view stop ends it.
TEST_F(CaptureCommands, ARecordStartDuringALiveViewStartsNothing) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  ASSERT_NO_FATAL_FAILURE(Compile("endless", EndlessTraffic()));
  for (bool button : {false, true}) {
    SCOPED_TRACE(button ? "LiveView button" : "live-view command");
    if (button) {
      PressStrip(views::kIdLiveView);
    } else {
      ASSERT_EQ(Command("StartRecordMessages,009"), 0);
    }
    ASSERT_TRUE(TickUntil([&] { return Board()->LiveView(); }));
    ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
    ASSERT_TRUE(TickUntil([&] { return IndexedFrames(Tmp() / "sf.idx") > 0; }));

    EXPECT_EQ(Command("StartRecordFull,007"), -2);
    EXPECT_EQ(Command("GetActionStatus,026"), 2);
    EXPECT_FALSE(Board()->Recording());
    EXPECT_EQ(Strip()->info_text(), "STOP");
    EXPECT_TRUE(Strip()->control(views::kIdLiveIndicator)->IsShown());
    EXPECT_FALSE(Strip()->control(views::kIdRecIndicator)->IsShown());
    if (const char* dir = std::getenv("QVO_SHOT_DIR")) {
      nelvo::gui_test::Redraw(frame_);
      const std::string shot = std::string(dir) + "/record_refused_in_live_view.png";
      EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(frame_, shot.c_str()));
    }
    const size_t seen = IndexedFrames(Tmp() / "sf.idx");
    EXPECT_TRUE(TickUntil([&] { return IndexedFrames(Tmp() / "sf.idx") > seen; })) << "the live list stopped";
    EXPECT_EQ(Command("GetActionStatus,026"), 2);

    EXPECT_EQ(Command("StopRecordMessages,010"), 0);
    EXPECT_TRUE(TickUntil([&] { return !Board()->LiveView(); }));
    EXPECT_EQ(Command("GetActionStatus,026"), 0);
    EXPECT_EQ(nelvo::canvas::AnalyzerMode.load(), 4);
    EXPECT_EQ(Command("TGSTOP,022"), 0);
    // The tick clears the stop's mark a few ticks on; playing stays off.
    ASSERT_TRUE(TickUntil([] { return nelvo::GeneratorPlaying.load() == 0; }));
  }
}

// A live-view start while a recording runs starts nothing: the record stop
// converts the recording, which holds every played frame. A recording and a
// live view after it each show their frames.
TEST_F(CaptureCommands, ALiveViewStartDuringARecordingStartsNothing) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  ASSERT_NO_FATAL_FAILURE(Compile("six", SixFrames()));
  nelvo::GeneratorProgram program;
  ASSERT_TRUE(nelvo::LoadGeneratorProgram(Base("six.tg"), program));
  const std::vector<qvo::test::BusFrame> played = qvo::test::EmittedFrames(Tmp(), program);
  ASSERT_EQ(played.size(), 6u);

  ASSERT_EQ(Command("StartRecordFull,007"), 0);
  ASSERT_TRUE(TickUntil([&] { return Board()->Recording(); }));
  EXPECT_EQ(Command("StartRecordMessages,009"), -2);
  EXPECT_EQ(Command("GetActionStatus,026"), 1);
  EXPECT_FALSE(Board()->LiveView());
  EXPECT_TRUE(Strip()->control(views::kIdRecIndicator)->IsShown());
  EXPECT_FALSE(Strip()->control(views::kIdLiveIndicator)->IsShown());
  ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
  ASSERT_TRUE(TickUntilPlayed());
  EXPECT_EQ(Command("GetActionStatus,026"), 1);
  ASSERT_EQ(Command("StopRecordFull,008"), 0);
  EXPECT_EQ(Command("GetActionStatus,026"), 0);
  const fs::path saved = Base("saved.ktr");
  ASSERT_EQ(CommandUntilDone("SaveAsKTR,013," + saved.string()), 0);
  EXPECT_EQ(qvo::test::ReadTrace(saved).frames, played);

  // The next recording shows its frames in the Synthetic list.
  ASSERT_NO_FATAL_FAILURE(RecordToTheEnd());
  EXPECT_EQ(views::g_listState.listKind, 4);
  // It opens on its last page; Home shows it from its first frame.
  frame_->canvas()->OnKey(WXK_HOME);
  EXPECT_TRUE(TickUntil([&] { return ShownRows() == 6; })) << ShownRows() << " rows";

  // And so does a live view.
  ASSERT_EQ(Command("StartRecordMessages,009"), 0);
  ASSERT_TRUE(TickUntil([&] { return Board()->LiveView(); }));
  ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
  ASSERT_TRUE(TickUntilPlayed());
  EXPECT_TRUE(TickUntil([&] { return ShownRows() == 6; })) << ShownRows() << " rows";
  EXPECT_EQ(Command("StopRecordMessages,010"), 0);
  EXPECT_TRUE(TickUntil([&] { return !Board()->LiveView(); }));
}

// A VCD imported by the command file shows as the menu's import does, in
// the Synthetic list, whatever list the window showed before; no selector.
TEST_F(CaptureCommands, AVcdImportedByCommandShowsItself) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  ASSERT_NO_FATAL_FAILURE(Compile("six", SixFrames()));
  ASSERT_NO_FATAL_FAILURE(RecordToTheEnd());
  const fs::path saved = Base("recording.ktr");
  ASSERT_EQ(CommandUntilDone("SaveAsKTR,013," + saved.string()), 0);
  const int finished = Files().Finished();
  ASSERT_EQ(Command("OpenKTR,014," + saved.string()), 0);
  ASSERT_TRUE(TickUntilJobDone(finished));
  PressStrip(views::kIdDetailed);
  ASSERT_EQ(views::g_listState.listKind, views::kListDetailed);
  ASSERT_GT(ShownRows(), 0);
  const std::vector<std::string> recording = frame_->monitor_panel()->last_screen().Texts();

  // The VCD the menu imports below, copied aside for the command.
  const fs::path vcd = Base("aside.vcd");
  fs::copy_file(fs::path(QVO_TEST_DATA) / "nelvo_backend/imports/sigrok_frames.vcd", vcd);
  prompts_.modal = [](wxDialog&) {
    ADD_FAILURE() << "a selector was shown";
    return wxID_CANCEL;
  };
  EXPECT_EQ(Command("ImportVcd,015," + vcd.string() + ",\",!"), 0);
  EXPECT_TRUE(TitleEndsWith(" - " + vcd.string())) << frame_->GetTitle();
  EXPECT_EQ(views::g_listState.listKind, 4);
  EXPECT_EQ(frame_->canvas()->GetView(), 5);
  EXPECT_EQ(nelvo::canvas::AnalyzerMode.load(), 1);
  EXPECT_EQ(Strip()->control(views::kIdSynthetic)->GetBackgroundColour(), wxColour(200, 200, 100));
  EXPECT_EQ(Strip()->control(views::kIdDetailed)->GetBackgroundColour(), wxColour(255, 255, 255));
  ASSERT_GT(ShownRows(), 0);
  const std::vector<std::string> imported = frame_->monitor_panel()->last_screen().Texts();
  EXPECT_NE(imported, recording);
  nelvo::gui_test::Redraw(frame_);
  if (const char* dir = std::getenv("QVO_SHOT_DIR")) {
    EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(frame_, (std::string(dir) + "/vcd_import_command.png").c_str()));
  }

  // The same rows as File > Import VCD of the same file.
  ImportVcdFixture();
  EXPECT_TRUE(TitleEndsWith("frames.vcd"));
  ASSERT_GT(ShownRows(), 0);
  EXPECT_EQ(frame_->monitor_panel()->last_screen().Texts(), imported);
}

// During a live view no import or open reaches its lists: each is refused
// at once, the live list goes on, and after the stop every record of the
// kept list is one of the live view's frames.
TEST_F(CaptureCommands, NoImportOrOpenDuringALiveView) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  ASSERT_NO_FATAL_FAILURE(Compile("endless", EndlessTraffic()));
  ASSERT_EQ(Command("StartRecordMessages,009"), 0);
  ASSERT_TRUE(TickUntil([&] { return Board()->LiveView(); }));
  ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
  ASSERT_TRUE(TickUntil([&] { return IndexedFrames(Tmp() / "sf.idx") > 0; }));

  ASSERT_NO_FATAL_FAILURE(EveryImportAndOpenIsRefused("a live view runs"));
  EXPECT_EQ(Command("GetActionStatus,026"), 2);
  const size_t seen = IndexedFrames(Tmp() / "sf.idx");
  EXPECT_TRUE(TickUntil([&] { return IndexedFrames(Tmp() / "sf.idx") > seen; })) << "the live list stopped";

  EXPECT_EQ(Command("StopRecordMessages,010"), 0);
  ASSERT_TRUE(TickUntil([&] { return !Board()->LiveView(); }));
  EXPECT_EQ(Command("TGSTOP,022"), 0);
  ASSERT_TRUE(TickUntil([] { return nelvo::GeneratorPlaying.load() == 0; }));
  const IndexKinds kept = ReadIndexKinds(Tmp() / "sf.idx");
  EXPECT_GT(kept.frames, seen);
  EXPECT_EQ(kept.other, 0u);
  EXPECT_EQ(kept.zero, 0u);

  // With nothing running the same commands are served again.
  const int finished = Files().Finished();
  EXPECT_EQ(Command("OpenKTR,014," + Base("saved.ktr").string()), 0);
  ASSERT_TRUE(TickUntilJobDone(finished));
  EXPECT_EQ(IndexedFrames(Tmp() / "sf.idx"), 4000u);
  EXPECT_EQ(Command("ImportVcd,015," + Base("aside.vcd").string() + ",\",!"), 0);
  EXPECT_EQ(Command("ImportVcd,015," + Base("missing.vcd").string() + ",\",!"), -4);
  EXPECT_EQ(Command("ImportVcd,015," + Base("aside.vcd").string() + ",x,y"), -5);
}

// During a recording no import or open reaches its lists either: its trace
// holds every played frame, and the lists its stop decodes hold them all,
// with no record of zeros.
TEST_F(CaptureCommands, NoImportOrOpenDuringARecording) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  ASSERT_NO_FATAL_FAILURE(Compile("frames", FramesOnce(1000)));
  nelvo::GeneratorProgram program;
  ASSERT_TRUE(nelvo::LoadGeneratorProgram(Base("frames.tg"), program));
  const std::vector<qvo::test::BusFrame> played = qvo::test::EmittedFrames(Tmp(), program);
  ASSERT_EQ(played.size(), 3000u);

  ASSERT_EQ(Command("StartRecordFull,007"), 0);
  ASSERT_TRUE(TickUntil([&] { return Board()->Recording(); }));
  ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
  // The tick forgets the generator's end a few ticks on.
  ASSERT_TRUE(TickUntilPlayed());
  ASSERT_NO_FATAL_FAILURE(EveryImportAndOpenIsRefused("a recording runs"));
  EXPECT_EQ(Command("GetActionStatus,026"), 1);
  ASSERT_EQ(Command("StopRecordFull,008"), 0);
  ASSERT_TRUE(TickUntil([&] { return Strip()->info_text() == "CLEAR" && Files().Pending() == 0; }));

  const fs::path saved = Base("recording.ktr");
  ASSERT_EQ(CommandUntilDone("SaveAsKTR,013," + saved.string()), 0);
  EXPECT_EQ(qvo::test::ReadTrace(saved).frames, played);
  const IndexKinds lists = ReadIndexKinds(Tmp() / "sf.idx");
  EXPECT_EQ(lists.frames, played.size());
  EXPECT_EQ(lists.zero, 0u);
}

namespace {

// How the unit is closed while a recording runs.
enum class Close { kCommand, kResetButton };

}  // namespace

// A recording that the unit's close ends is converted as a stopped one: its
// trace holds every played frame and the strip leaves STOP, so a live view
// starts at once and a later stop finds nothing running. A current trace of
// no bytes is not saved; a recording's trace of no frame is.
TEST_F(CaptureCommands, ARecordingEndedByTheUnitsCloseIsConverted) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  ASSERT_NO_FATAL_FAILURE(Compile("frames", FramesOnce(1333)));
  nelvo::GeneratorProgram program;
  ASSERT_TRUE(nelvo::LoadGeneratorProgram(Base("frames.tg"), program));
  const std::vector<qvo::test::BusFrame> played = qvo::test::EmittedFrames(Tmp(), program);
  ASSERT_EQ(played.size(), 3999u);
  // A recording of nothing leaves a trace of its end record alone, which is
  // saved; a trace of no bytes is no trace.
  ASSERT_EQ(Command("StartRecordFull,007"), 0);
  ASSERT_TRUE(TickUntil([&] { return Board()->Recording(); }));
  ASSERT_EQ(Command("StopRecordFull,008"), 0);
  ASSERT_TRUE(TickUntil([&] { return Strip()->info_text() == "CLEAR" && Files().Pending() == 0; }));
  ASSERT_EQ(fs::file_size(Tmp() / "grabdata.ktr"), 40u);
  const fs::path idle = Base("idle.ktr");
  EXPECT_EQ(CommandUntilDone("SaveAsKTR,013," + idle.string()), 0);
  EXPECT_EQ(fs::file_size(idle), 40u);
  fs::resize_file(Tmp() / "grabdata.ktr", 0);
  const fs::path empty = Base("empty.ktr");
  EXPECT_EQ(Command("SaveAsKTR,013," + empty.string()), -4);
  frame_->status_bar()->OnTick();
  EXPECT_EQ(frame_->status_bar()->GetStatusText(1).utf8_string(), "SaveAsKTR: no current trace");
  EXPECT_FALSE(platform::Exists(empty));

  for (Close close : {Close::kCommand, Close::kResetButton}) {
    SCOPED_TRACE(close == Close::kCommand ? "HWReset" : "Reset HW");
    ASSERT_EQ(Command("StartRecordFull,007"), 0);
    ASSERT_TRUE(TickUntil([&] { return Board()->Recording(); }));
    ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
    ASSERT_TRUE(TickUntilPlayed());
    const int finished = Files().Finished();
    if (close == Close::kCommand) {
      ASSERT_EQ(Command("HWReset,028"), 0);
    } else {
      PressResetHw();
    }
    // The unit opens again and the recording is converted, with no STOP.
    ASSERT_TRUE(TickUntil([&] { return !Board()->Recording(); }));
    ASSERT_TRUE(TickUntil([&] {
      return Green() && Files().Finished() > finished && Files().Pending() == 0 && Strip()->info_text() == "CLEAR";
    }));
    EXPECT_TRUE(TitleEndsWith(" - grabdata.ktr")) << frame_->GetTitle();
    const fs::path saved = Base("closed.ktr");
    ASSERT_EQ(CommandUntilDone("SaveAsKTR,013," + saved.string()), 0);
    EXPECT_EQ(qvo::test::ReadTrace(saved).frames, played);
    EXPECT_EQ(ReadIndexKinds(Tmp() / "sf.idx").frames, played.size());
    // Nothing runs: a stop changes nothing, a live view starts.
    EXPECT_EQ(Command("StopRecordFull,008"), 0);
    EXPECT_EQ(Strip()->info_text(), "CLEAR");
    EXPECT_EQ(Command("StartRecordMessages,009"), 0);
    ASSERT_TRUE(TickUntil([&] { return Board()->LiveView(); }));
    EXPECT_EQ(Command("StopRecordMessages,010"), 0);
    ASSERT_TRUE(TickUntil([&] { return !Board()->LiveView(); }));
    ASSERT_TRUE(TickUntil([] { return nelvo::GeneratorPlaying.load() == 0; }));
  }

}
namespace {

// The ways a live view ends without STOP: the unit's close (the command or
// the hardware page's Reset HW), a compile (LoadXML, or the script builder's
// SEND TO TG handed over through the command file), and the open of a unit
// that was gone when the live view started.
enum class End { kHwReset, kResetButton, kLoadXml, kSendToTg, kReopen };

struct EndCase {
  End end;
  const char* name;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

constexpr EndCase kEndCases[] = {
    {End::kHwReset, "HWReset"}, {End::kResetButton, "ResetHW"}, {End::kLoadXml, "LoadXML"},
    {End::kSendToTg, "SendToTG"}, {End::kReopen, "Reopen"},
};

// Whether the process holds a descriptor of the file.
bool HeldOpen(const fs::path& file) {
  std::error_code ec;
  const fs::path target = fs::weakly_canonical(file, ec);
  for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
    std::error_code link;
    if (fs::read_symlink(fd.path(), link) == target) return true;
  }
  return false;
}

// The number the last 32-byte message record of the live view's file carries.
uint32_t LastLiveRecordId(const fs::path& lv) {
  const std::string bytes = platform::ReadFile(lv).value_or("");
  if (bytes.size() < nelvo::kLiveRecordBytes) return 0;
  const size_t at = (bytes.size() / nelvo::kLiveRecordBytes - 1) * nelvo::kLiveRecordBytes;
  return qvo::test::GetU32(bytes, at);
}

class LiveViewEnds : public CaptureCommands, public ::testing::WithParamInterface<EndCase> {
 protected:
  void TearDown() override {
    if (script_) {
      plomar::Messages::SetView(nullptr);
      plomar::Messages::ResetStore();
      plomar::Module1::ResetGlobals();
    }
    CaptureCommands::TearDown();
  }
  // SEND TO TG of a script of pings as the script builder's main window
  // starts it; the analyzer's tick takes the line it hands over.
  void SendToTg() {
    if (!script_) {
      script_ = true;
      plomar::Messages::ResetStore();
      plomar::Module1::ResetGlobals();
      plomar::Messages::SetView(&view_);
      plomar::Messages::CreatePrototypes();
      plomar::Messages::ChannelContent.resize(2);
      plomar::Messages::ChannelContent[1].Name = "Set TG Stream";
      for (int i = 0; i < 6; ++i) {
        plomar::Messages::F_FrameBegin();
        plomar::Messages::F_Ping();
      }
    }
    plomar::generation::FinalizeJob job;
    job.target = plomar::generation::FinalizeTarget::kSendToTG;
    job.snapshot = plomar::generation::TakeSnapshot(plomar::generation::GenerationSettings{}, false);
    job.sleep = [](int) {};
    job.handOver.periodMs = 0;
    job.handOver.afterSleep = [this] {
      frame_->status_bar()->OnTick();
      nelvo::gui_test::Pump(1);
    };
    ASSERT_TRUE(plomar::generation::RunFinalize(job, [](const std::string&, const auto&) {}).completed);
  }
  // Ends the running live view as the case says.
  void EndTheLiveView(End end) {
    const int finished = Files().Finished();
    switch (end) {
      case End::kHwReset:
        ASSERT_EQ(Command("HWReset,028"), 0);
        break;
      case End::kResetButton:
        PressResetHw();
        break;
      case End::kLoadXml:
        ASSERT_EQ(CommandUntilDone("LoadXML,020," + xml_.string()), 0);
        ASSERT_TRUE(TickUntilJobDone(finished));
        break;
      case End::kSendToTg:
        ASSERT_NO_FATAL_FAILURE(SendToTg());
        ASSERT_TRUE(TickUntilJobDone(finished));
        break;
      case End::kReopen:
        nelvo::gui_test::Sim().attach();
        break;
    }
    // The unit opens again where it was closed, and a tick after the end
    // has seen it (the indicator may still be green from before a close).
    ASSERT_TRUE(TickUntil([&] { return !Board()->LiveView(); }));
    ASSERT_TRUE(TickUntil([&] { return Green(); }));
  }

  plomar::test::RecordingView view_;
  bool script_ = false;
};

}  // namespace

// A live view that ends by anything but STOP is stopped as STOP stops it:
// its last messages are read and its file closed, the strip leaves STOP, so
// a later stop finds nothing running and keeps the live view's list, and the
// next record start, open or click on REC is served as after a STOP.
TEST_P(LiveViewEnds, LeavingStop) {
  const End end = GetParam().end;
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  ASSERT_NO_FATAL_FAILURE(Compile("endless", EndlessTraffic()));
  const fs::path saved = Base("saved.ktr");
  ASSERT_TRUE(WritePingTrace(saved, 4000));
  enum class Next { kStartRecordFull, kOpenKtr, kRecClick };
  for (Next next : {Next::kStartRecordFull, Next::kOpenKtr, Next::kRecClick}) {
    SCOPED_TRACE(next == Next::kStartRecordFull ? "StartRecordFull" : next == Next::kOpenKtr ? "OpenKTR" : "REC");
    if (end == End::kReopen) {
      // The unit is gone: the live view starts on it all the same, with
      // nothing to show.
      nelvo::gui_test::Sim().detach();
      ASSERT_TRUE(TickUntil([&] { return nelvo::g_boardIsOpen.load() == 0 && !Hw()->IsEnabled(); }));
      ASSERT_EQ(Command("StartRecordMessages,009"), 0);
      ASSERT_TRUE(TickUntil([&] { return Board()->LiveView(); }));
    } else {
      ASSERT_EQ(Command("StartRecordMessages,009"), 0);
      ASSERT_TRUE(TickUntil([&] { return Board()->LiveView(); }));
      ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
      ASSERT_TRUE(TickUntil([&] { return IndexedFrames(Tmp() / "sf.idx") > 0; }));
    }
    ASSERT_NO_FATAL_FAILURE(EndTheLiveView(end));
    EXPECT_EQ(Strip()->model().capture(), views::TopStrip::Capture::kNone);
    EXPECT_NE(Strip()->info_text(), "STOP");
    EXPECT_FALSE(Strip()->control(views::kIdLiveIndicator)->IsShownOnScreen());
    EXPECT_TRUE(Strip()->control(views::kIdRec)->IsEnabled());
    EXPECT_TRUE(Strip()->control(views::kIdLiveView)->IsEnabled());
    // A compile shows its script view once it ends, which may come after.
    if (end != End::kLoadXml && end != End::kSendToTg) EXPECT_EQ(nelvo::canvas::AnalyzerMode.load(), 4);
    // Every message the live view stored was read, and its file is closed.
    EXPECT_EQ(nelvo::LastLiveMessageId.load(), LastLiveRecordId(Tmp() / "lv.bin"));
    EXPECT_FALSE(HeldOpen(Tmp() / "lv.bin"));
    if (const char* dir = std::getenv("QVO_SHOT_DIR"); dir != nullptr && next == Next::kStartRecordFull) {
      nelvo::gui_test::Redraw(frame_);
      const std::string shot = std::string(dir) + "/live_view_ended_" + GetParam().name + ".png";
      EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(frame_, shot.c_str()));
    }
    EXPECT_EQ(Command("TGSTOP,022"), 0);
    ASSERT_TRUE(TickUntil([] { return nelvo::GeneratorPlaying.load() == 0; }));
    // Nothing runs: the stops change nothing.
    const std::string label = Strip()->info_text().utf8_string();
    const std::string kept = platform::ReadFile(Tmp() / "sf.idx").value_or("");
    if (end != End::kReopen) ASSERT_FALSE(kept.empty());
    EXPECT_EQ(Command("StopRecordMessages,010"), 0);
    EXPECT_EQ(Command("StopRecordFull,008"), 0);
    EXPECT_EQ(Command("GetActionStatus,026"), 0);
    EXPECT_EQ(Strip()->info_text(), label);
    EXPECT_TRUE(platform::ReadFile(Tmp() / "sf.idx") == kept);
    switch (next) {
      case Next::kStartRecordFull:
        ASSERT_EQ(Command("StartRecordFull,007"), 0);
        ASSERT_TRUE(TickUntil([&] { return Board()->Recording(); }));
        EXPECT_EQ(Command("GetActionStatus,026"), 1);
        ASSERT_EQ(Command("StopRecordFull,008"), 0);
        ASSERT_TRUE(TickUntil([&] { return Strip()->info_text() == "CLEAR" && Files().Pending() == 0; }));
        EXPECT_TRUE(TitleEndsWith(" - grabdata.ktr")) << frame_->GetTitle();
        break;
      case Next::kOpenKtr: {
        const int finished = Files().Finished();
        ASSERT_EQ(Command("OpenKTR,014," + saved.string()), 0);
        ASSERT_TRUE(TickUntilJobDone(finished));
        EXPECT_EQ(IndexedFrames(Tmp() / "sf.idx"), 4000u);
        EXPECT_TRUE(TitleEndsWith(" - " + saved.string())) << frame_->GetTitle();
        break;
      }
      case Next::kRecClick:
        ASSERT_TRUE(Strip()->control(views::kIdRec)->IsShownOnScreen());
        PressStrip(views::kIdRec);
        ASSERT_TRUE(TickUntil([&] { return Board()->Recording(); }));
        EXPECT_TRUE(Strip()->control(views::kIdRecIndicator)->IsShownOnScreen());
        EXPECT_EQ(Strip()->info_text(), "STOP");
        PressStrip(views::kIdClear);
        ASSERT_TRUE(TickUntil([&] { return Strip()->info_text() == "CLEAR" && Files().Pending() == 0; }));
        EXPECT_FALSE(Board()->Recording());
        break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, LiveViewEnds, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

