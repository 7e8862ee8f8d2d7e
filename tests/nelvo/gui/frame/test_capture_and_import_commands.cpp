// The capture and import commands in the real program on the simulated
// unit, driven through the command files as the automation library drives
// them: what runs and what the window shows afterwards.
#include "tests/nelvo/gui/frame/file_menu_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/unit/board_generator.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/backend/views/lists/list_files.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "platform/files.h"
#include "tests/nelvo/backend/session/test_capture_support.h"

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
