// Files and commands that fail in the real program: what was there stays,
// and the status bar's second field says what happened.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "nelvo/backend/app/default_names.h"
#include "nelvo/backend/app/settings_update_check.h"
#include "nelvo/backend/core/activity.h"
#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/session/current_trace.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/text/wx_text.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tests/nelvo/backend/convert/test_raw_records.h"
#include "tests/nelvo/backend/decode/test_decoder_support.h"
#include "tests/nelvo/gui/frame/file_menu_fixture.h"
#include "tests/support/pipe_writer.h"
#include "tests/support/small_fs.h"

namespace fs = std::filesystem;
using nelvo::gui_test::FileMenuOnUnit;

namespace {

class FileFaults : public FileMenuOnUnit {
 protected:
  void SetUp() override {
    FileMenuOnUnit::SetUp();
    nelvo::SetStatusNote("");
  }
  std::string Note() { return frame_->status_bar()->GetStatusText(1).utf8_string(); }
  // Ticks until the note holds `part`.
  bool NoteSays(const std::string& part) {
    return TickUntil([&] { return Note().find(part) != std::string::npos; });
  }
  // Opens a trace through the command file and waits for its decode.
  int OpenThroughCommand(const fs::path& trace) {
    const int finished = Files().Finished();
    EXPECT_EQ(Command("OpenKTR,014," + trace.string()), 0);
    EXPECT_TRUE(TickUntilJobDone(finished));
    return Files().LastResult();
  }
  std::string HardwareReply() {
    EXPECT_EQ(Command("HWGetConfig,024"), 0);
    return platform::ReadFile(nelvo::ReplyFilePath()).value_or("");
  }
};

// Ten pings and the end record; each record is a 40-byte head and 96 slots.
constexpr size_t kPingRecord = 40 + 96;
fs::path TenPings(const fs::path& path) {
  nelvo::test::TraceBuilder trace(path);
  for (int i = 0; i < 10; ++i) trace.Frame(nelvo::test::Ping());
  trace.End();
  trace.Close();
  return path;
}

}  // namespace

// A trace that ends inside a record opens with the frames before the cut,
// answers that it was cut, and the status bar names the file and the
// record; no box stops an automated run. Whole records without the end
// record open as before.
TEST_F(FileFaults, CutTraceOpensItsWholeRecordsAndSaysWhereItWasCut) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  const fs::path cut = TenPings(Base("cut.ktr"));
  fs::resize_file(cut, 6 * kPingRecord + 50);  // inside record 7
  EXPECT_EQ(OpenThroughCommand(cut), nelvo::kDecodeTraceCut);
  EXPECT_EQ(nelvo::g_decoderStats.frameCount.load(), 6);
  EXPECT_TRUE(NoteSays("cut.ktr")) << Note();
  EXPECT_NE(Note().find("record 7"), std::string::npos) << Note();
  EXPECT_TRUE(prompts_.told.empty());

  // Cut inside a head.
  const fs::path head = TenPings(Base("head.ktr"));
  fs::resize_file(head, 3 * kPingRecord + 20);
  EXPECT_EQ(OpenThroughCommand(head), nelvo::kDecodeTraceCut);
  EXPECT_EQ(nelvo::g_decoderStats.frameCount.load(), 3);
  EXPECT_TRUE(NoteSays("head.ktr ends in record 4")) << Note();

  // Whole records, no end record.
  const fs::path noEnd = TenPings(Base("noend.ktr"));
  fs::resize_file(noEnd, 10 * kPingRecord);
  EXPECT_EQ(OpenThroughCommand(noEnd), 0);
  EXPECT_EQ(nelvo::g_decoderStats.frameCount.load(), 10);
  frame_->status_bar()->OnTick();
  nelvo::gui_test::Pump(1);
  EXPECT_EQ(Note().find("cut"), std::string::npos) << Note();
  EXPECT_TRUE(prompts_.told.empty());
}

// A refused command answers -2 and says which command, which argument and
// why; the status tick leaves that text alone. A level the unit cannot hold
// changes nothing.
TEST_F(FileFaults, RefusedCommandsSayWhy) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  ImportVcdFixture();
  const std::string csv = Base("port.csv").string();
  EXPECT_EQ(Command("ExportData,017,0,0,0,1,400,0," + csv), -2);
  EXPECT_TRUE(NoteSays("ExportData")) << Note();
  EXPECT_NE(Note().find("data port 400"), std::string::npos) << Note();
  EXPECT_FALSE(platform::Exists(csv));
  // Later ticks keep the text.
  for (int i = 0; i < 3; ++i) frame_->status_bar()->OnTick();
  EXPECT_NE(Note().find("data port 400"), std::string::npos) << Note();

  ASSERT_EQ(Command("HWSetConfig,023,1200,1500,1,3072000,0,1,0,0,3300"), 0);
  const std::string before = HardwareReply();
  ASSERT_EQ(before, "1200,1500,1,3072000,0,1,0,0,3300");
  struct Case {
    std::string args;
    std::string says;
  };
  const Case cases[] = {
      {"2147483647,1500,1,3072000,0,1,0,0,3300", "level 2147483647 mV"},
      {"65536,1500,1,3072000,0,1,0,0,3300", "level 65536 mV"},
      {"1200,-1,1,3072000,0,1,0,0,3300", "trigger level -1 mV"},
      {"1200,1500,1,-5,0,1,0,0,3300", "aux clock -5 Hz"},
      {"1200,1500,1,3072000,0,1,0,0,70000", "external clock level 70000 mV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Command("HWSetConfig,023," + c.args), -2);
    EXPECT_TRUE(NoteSays("HWSetConfig: " + c.says)) << Note();

    EXPECT_EQ(HardwareReply(), before);
  }
  // The low bytes of the clock source and output selections are taken.
  EXPECT_EQ(Command("HWSetConfig,023,65535,0,0,0,256,257,0,0,0"), 0);
  EXPECT_EQ(HardwareReply(), "65535,0,0,0,0,1,0,0,0");

  EXPECT_EQ(Command("Nothing,099"), -2);
  EXPECT_TRUE(NoteSays("Nothing: code 099 is not served")) << Note();
  EXPECT_EQ(Command("OpenKTR,014"), -2);
  EXPECT_TRUE(NoteSays("OpenKTR: arguments missing")) << Note();
  EXPECT_TRUE(prompts_.told.empty());
}

// A VCD import whose signals match nothing keeps the trace of the earlier
// good import of that file.
TEST_F(FileFaults, FailedVcdImportKeepsTheEarlierTrace) {
  const fs::path vcd = Base("frames.vcd");
  fs::copy_file(fs::path(QVO_TEST_DATA) / "nelvo_backend/imports/sigrok_frames.vcd", vcd);
  ASSERT_EQ(Command("ImportVcd,015," + vcd.string() + ",\",!"), 0);
  const fs::path trace = Base("frames.ktr");
  const std::string good = platform::ReadFile(trace).value_or("");
  ASSERT_GT(good.size(), 1000u);
  EXPECT_EQ(Command("ImportVcd,015," + vcd.string() + ",x,y"), -5);
  EXPECT_EQ(platform::ReadFile(trace).value_or(""), good);
  EXPECT_FALSE(platform::Exists(Base("frames.ktr.part")));
  EXPECT_TRUE(NoteSays("ImportVcd: no samples of signals x and y")) << Note();
}

// A VCD or LA file the menus cannot import says why, in a box captioned
// with the chosen file; the window stays on the trace it showed, under that
// trace's name, and an older trace of the new name is not decoded.
TEST_F(FileFaults, AMenuImportThatMakesNoTraceSaysWhyAndKeepsTheTraceShown) {
  ImportVcdFixture();
  ASSERT_TRUE(TitleEndsWith(" - " + Base("frames.vcd").string())) << frame_->GetTitle();
  const double frames = nelvo::g_decoderStats.frameCount.load();
  ASSERT_GT(frames, 1);
  MyMonitorPanel* list = frame_->monitor_panel();
  nelvo::gui_test::Redraw(list);
  const std::vector<std::string> rows = list->last_screen().Texts();
  ASSERT_FALSE(rows.empty());
  const std::string title = frame_->GetTitle().utf8_string();

  ASSERT_TRUE(platform::AtomicWrite(Base("words.vcd"), "A plain text,\nno wire in it.\n"));
  ASSERT_TRUE(platform::AtomicWrite(Base("bus.vcd"),
                                    "$timescale 1ns $end\n$scope module top $end\n"
                                    "$var wire 8 # bus [7:0] $end\n$upscope $end\n"
                                    "$enddefinitions $end\n#0\nb00000000 #\n#10\nb10110001 #\n"));
  ASSERT_TRUE(platform::AtomicWrite(Base("levels.txt"), "Time, Level\nno line starts with a digit\n"));
  TenPings(Base("levels.ktr"));
  const std::string older = platform::ReadFile(Base("levels.ktr")).value_or("");
  struct Case {
    int menu;
    std::string file;
    std::string says;
  };
  const Case cases[] = {
      {kIdImportVcd, Base("words.vcd").string(), "No samples in " + Base("words.si1").string()},
      {kIdImportVcd, Base("bus.vcd").string(), "No samples in " + Base("bus.si1").string()},
      {kIdImportLa, Base("levels.txt").string(), "No samples in " + Base("levels.txt").string()},
  };
  // OK in the selector, whatever its boxes hold.
  prompts_.modal = [](wxDialog&) { return wxID_OK; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    prompts_.told.clear();
    prompts_.told_captions.clear();
    prompts_.answers = {c.file};
    Menu(c.menu);
    EXPECT_EQ(prompts_.told, std::vector<std::string>{c.says});
    EXPECT_EQ(prompts_.told_captions, std::vector<std::string>{c.file});
    EXPECT_EQ(frame_->GetTitle().utf8_string(), title);
    EXPECT_TRUE(list->IsShownOnScreen());
    nelvo::gui_test::Redraw(list);
    EXPECT_EQ(list->last_screen().Texts(), rows);
    EXPECT_EQ(nelvo::g_decoderStats.frameCount.load(), frames);
    EXPECT_EQ(nelvo::CurrentTracePath(), Base("frames.ktr"));
  }
  EXPECT_EQ(platform::ReadFile(Base("levels.ktr")).value_or(""), older);
  EXPECT_FALSE(platform::Exists(Base("words.ktr")));
  if (const char* dir = std::getenv("QVO_SHOT_DIR")) {
    nelvo::gui_test::Redraw(frame_);
    EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(frame_, (std::string(dir) + "/failed_menu_import.png").c_str()));
  }

  // The command's answer and note for the same text file stay.
  prompts_.told.clear();
  EXPECT_EQ(Command("ImportVcd,015," + Base("words.vcd").string() + ",\",!"), -5);
  EXPECT_TRUE(NoteSays("ImportVcd: no samples of signals \" and !")) << Note();
  EXPECT_EQ(frame_->GetTitle().utf8_string(), title);
  EXPECT_TRUE(prompts_.told.empty());
}

// A damaged viewer file read after a good one is refused and leaves the
// trace on screen whole: Save As still writes all of it.
TEST_F(FileFaults, RejectedViewerFileKeepsTheOpenTrace) {
  ImportVcdFixture();
  prompts_.answers = {Base("view").string()};
  Menu(kIdWriteVsf);
  prompts_.answers = {Base("view.vsf").string()};
  MenuAndWait(kIdReadVsf);
  ASSERT_EQ(Files().LastResult(), 0);
  const double frames = nelvo::g_decoderStats.frameCount.load();
  ASSERT_GT(frames, 0);
  const fs::path current = Files().CurrentTracePath();
  const std::string trace = platform::ReadFile(current).value_or("");
  ASSERT_GT(trace.size(), 1000u);

  const std::string good = platform::ReadFile(Base("view.vsf")).value_or("");
  ASSERT_TRUE(platform::AtomicWrite(Base("bad.vsf"), good.substr(0, good.size() - 30)));
  prompts_.answers = {Base("bad.vsf").string()};
  Menu(kIdReadVsf);
  EXPECT_EQ(prompts_.told, (std::vector<std::string>{"Failed to import vsf file\n"}));
  EXPECT_EQ(platform::ReadFile(current).value_or(""), trace);
  EXPECT_EQ(nelvo::g_decoderStats.frameCount.load(), frames);

  prompts_.answers = {Base("saved").string()};
  Menu(kIdSaveTrace);
  EXPECT_EQ(platform::ReadFile(Base("saved.ktr")).value_or(""), trace);
}

// In the live-view modes the trace file is not what the screen shows:
// writing a viewer file is refused as saving a trace is.
TEST_F(FileFaults, ViewerFileIsNotWrittenFromTheLiveView) {
  ImportVcdFixture();
  for (int mode : {4, 6, 10}) {
    SCOPED_TRACE(mode);
    nelvo::canvas::AnalyzerMode = mode;
    prompts_.told.clear();
    prompts_.asked.clear();
    prompts_.answers = {Base("live").string()};
    Menu(kIdWriteVsf);
    EXPECT_EQ(prompts_.told, (std::vector<std::string>{"No saving of ktr trace possible in Live View\n"}));
    EXPECT_TRUE(prompts_.asked.empty());
    EXPECT_FALSE(platform::Exists(Base("live.vsf")));
  }
  nelvo::canvas::AnalyzerMode = 1;
  prompts_.told.clear();
  prompts_.answers = {Base("live").string()};
  Menu(kIdWriteVsf);
  EXPECT_TRUE(prompts_.told.empty());
  EXPECT_TRUE(platform::Exists(Base("live.vsf")));
}

// The raw-capture import takes the unit's records, a few damaged ones
// among them, and refuses a file that is not a capture: random bytes keep
// the previous trace and the status bar says why.
TEST_F(FileFaults, RawImportRefusesAFileThatIsNotACapture) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  std::string capture(16, '\0');
  for (uint32_t i = 0; i < 40; ++i) {
    uint8_t cw[6] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    std::string record =
        nelvo::test::RawRecord(i, 1000ull * i, 48, 2, nelvo::test::FrameBits(48, 2, cw, i % 15 + 1), cw);
    if (i == 7 || i == 23) record[record.size() - 2] = 0;  // a damaged end marker
    capture += record;
  }
  ASSERT_TRUE(platform::AtomicWrite(Base("capture.bin"), capture));
  prompts_.answers = {Base("capture.bin").string()};
  MenuAndWait(nelvo::gui::kIdOpenGrabData);
  EXPECT_EQ(Files().LastResult(), 0);
  EXPECT_GE(nelvo::g_decoderStats.frameCount.load(), 38);
  const std::string trace = platform::ReadFile(nelvo::RecordTracePath()).value_or("");
  ASSERT_GT(trace.size(), 38u * kPingRecord);

  std::mt19937 random(95);
  std::string noise(1 << 20, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  ASSERT_TRUE(platform::AtomicWrite(Base("random.bin"), noise));
  prompts_.answers = {Base("random.bin").string()};
  MenuAndWait(nelvo::gui::kIdOpenGrabData);
  EXPECT_EQ(Files().LastResult(), -5);
  EXPECT_EQ(platform::ReadFile(nelvo::RecordTracePath()).value_or(""), trace);
  EXPECT_TRUE(NoteSays("no frames found in random.bin")) << Note();
  EXPECT_TRUE(prompts_.told.empty());
}

// A trace opened onto a full disk: the decode stops, shows what it wrote and
// says so in the status bar, naming the trace; it does not end as done.
TEST_F(FileFaults, AnOpenOntoAFullDiskSaysSo) {
  const fs::path trace = Base("big.ktr");
  {
    nelvo::test::TraceBuilder t(trace);
    for (int i = 0; i < 30000; ++i) t.Frame(nelvo::test::Ping());
    t.End();
    t.Close();
  }
  // The unit's opening ends on its own "Done": that one is taken first.
  nelvo::BoardThread* unit = frame_->canvas()->backend().board_thread();
  ASSERT_NE(unit, nullptr);
  ASSERT_TRUE(TickUntil([&] {
    return unit->BoardOpen() && nelvo::ActivityState.load() == static_cast<int>(nelvo::Activity::kIdle) &&
           nelvo::ProgressPercent.load() != 100;
  }));
  qvo::test::SmallFileSystem disk(platform::Folder("tmp"), "256k");
  if (!disk.ok()) GTEST_SKIP() << "no right to mount a small file system";
  prompts_.answers = {trace.string()};
  MenuAndWait(kIdOpenTrace);
  EXPECT_EQ(Files().LastResult(), nelvo::kDecodeFilesNotWritten);
  // The writers find the disk full while the decode goes on: where it stops
  // depends on when they do.
  EXPECT_TRUE(NoteSays("Disk full: big.ktr decoded")) << Note();
  // The tick that tells it does not end the job on "Done" either.
  EXPECT_EQ(frame_->status_bar()->GetStatusText(0).utf8_string().find("Done"), std::string::npos);
  // The list file keeps whole records, and the list counts only those.
  const uintmax_t size = fs::file_size(platform::Folder("tmp") / "sf_nolost.idx");
  EXPECT_EQ(size % nelvo::kIndexRecordSize, 0u);
  EXPECT_LE(uintmax_t{nelvo::g_indexCounts.sfNoLost} * nelvo::kIndexRecordSize, size);
  EXPECT_TRUE(prompts_.told.empty());
}

// An export onto a full disk answers -3 and keeps the earlier file of that
// name whole, with no fragment beside it.
TEST_F(FileFaults, ExportOntoAFullDiskKeepsTheEarlierFile) {
  ImportVcdFixture();
  qvo::test::SmallFileSystem disk(Base("small"));
  if (!disk.ok()) GTEST_SKIP() << "no right to mount a small file system";
  const fs::path csv = disk.path() / "messages.csv";
  ASSERT_TRUE(platform::AtomicWrite(csv, "earlier export\r\n"));
  ASSERT_EQ(Command("ExportMsg,018,0,0,0,1,65535,7," + (disk.path() / "first.csv").string()), 0);
  ASSERT_GT(platform::FileSize(disk.path() / "first.csv"), 100);
  disk.Fill();
  for (int kind : {0, 1, 2}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(Command("ExportMsg,018," + std::to_string(kind) + ",0,0,1,65535,7," + csv.string()), -3);
    EXPECT_EQ(platform::ReadFile(csv).value_or(""), "earlier export\r\n");
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(disk.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"filler", "first.csv", "messages.csv"}));
}

// A settings file that cannot be saved is said in the status bar.
TEST_F(FileFaults, FailedSettingsSaveIsSaid) {
  const fs::path ini = nelvo::ProgramNames().settings_path;
  fs::remove(ini);
  fs::create_directories(ini / "in the way");
  Menu(nelvo::gui::kIdWriteSettings);
  EXPECT_TRUE(NoteSays("Settings not saved: " + ini.filename().string())) << Note();
  fs::remove_all(ini);
  nelvo::SetStatusNote("");
  Menu(nelvo::gui::kIdWriteSettings);
  EXPECT_TRUE(platform::Exists(ini));
  frame_->status_bar()->OnTick();
  EXPECT_EQ(Note(), "");
}

// A replayed loop whose body is not a multiple of the 15 dynamic-sync
// values breaks the sequence at every pass: the compile log warns once for
// each such loop, and not for the others.
TEST_F(FileFaults, CompileLogWarnsOfLoopsThatBreakTheDynamicSync) {
  const std::string ping = nelvo::gui_test::Frame("opcode=\"ping\" ssp=\"1\"");
  auto frames = [&](int n) {
    std::string body;
    for (int i = 0; i < n; ++i) body += ping;
    return body;
  };
  auto loop = [&](const std::string& repeat, int n) {
    return "<Loop repeat=\"" + repeat + "\" >\r\n" + frames(n) + "</Loop>\r\n";
  };
  // Where the script builder hands its traffic over.
  const fs::path xml = base_.path() / "tmp" / "default.xml";
  ASSERT_TRUE(platform::AtomicWrite(xml, "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n</Init>\r\n" +
                                             loop("3", 4) + loop("2", 15) + loop("1", 7) + loop("infinite", 16) +
                                             "</Generate>\r\n"));
  const int finished = Files().Finished();
  ASSERT_EQ(Command("LoadXML,020," + xml.string()), 0);
  ASSERT_TRUE(TickUntilJobDone(finished));
  const std::string log = platform::ReadFile(base_.path() / "tmp" / "import_log.txt").value_or("");
  std::vector<std::string> warnings;
  for (const std::string& line : platform::SplitLines(log)) {
    if (line.find("WARNING - loop") != std::string::npos) warnings.push_back(line);
  }
  ASSERT_EQ(warnings.size(), 2u) << log;
  EXPECT_NE(warnings[0].find("holds 4 frames, not a multiple of 15"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("holds 16 frames"), std::string::npos) << warnings[1];
}

// The note reads whole at the window's default size, clear of the bar's
// shown buttons ("Clock Stopped" among them), a refusal's note of a long
// path and a long disk-full note alike, and the fields beside it keep their
// texts whole; where the room right of the shown indicators cannot hold it
// (all five activity indicators shown), the bar marks it shortened, and so
// shows it whole as its tooltip.
TEST_F(FileFaults, StatusNoteIsReadable) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  MyStatusBar* bar = frame_->status_bar();
  // Traffic that stops the clock and leaves it stopped.
  const fs::path xml = Base("clock_stop.xml");
  ASSERT_TRUE(platform::AtomicWrite(
      xml,
      "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n<Clock freq=\"3072000\" />\r\n</Init>\r\n" +
          nelvo::gui_test::Frame("opcode=\"write\" DeviceAddress=\"15\" RegisterAddress=\"0x0044\" Data=\"0x02\"") +
          nelvo::gui_test::Frame("opcode=\"ping\" ssp=\"1\"", "Repeat=\"3\"") + "</Generate>\r\n"));
  const std::string missing = Base("nothere/capture.ktr").string();
  const std::string disk_full = "Disk full: capture_2026_12_19_14_35_07.ktr decoded only to record 1253376";

  // What the bar shows, and what a person would fail to read in it.
  const auto expect_readable = [&](const std::string& note, bool fits) {
    SCOPED_TRACE("note \"" + note + "\"");
    bar->Refresh();
    nelvo::gui_test::Redraw(bar);
    EXPECT_EQ(Note(), note);
    wxRect field;
    for (int n = 1; n <= 3; ++n) {
      ASSERT_TRUE(bar->GetFieldRect(n, field));
      const wxString text = bar->GetStatusText(n);
      EXPECT_FALSE(text.ends_with(wxString::FromUTF8("\xE2\x80\xA6")));
      if (text.empty()) continue;
      SCOPED_TRACE("field " + std::to_string(n) + ": " + text.utf8_string());
      for (wxWindow* child : bar->GetChildren()) {
        if (child->IsShown()) EXPECT_FALSE(field.Intersects(child->GetRect())) << child->GetLabel();
      }
      if (n == 1 && !fits) {
        EXPECT_TRUE(bar->GetField(1).IsEllipsized());
        continue;
      }
      // While a note stands, the fields beside it may give it their whole
      // width: their texts are then not shown at all, never in part.
      if (n > 1 && !note.empty() && field.width <= 0) continue;
      EXPECT_GT(field.width, 0);
      // The bar draws a tab as six blanks.
      wxString drawn = text;
      drawn.Replace("\t", "      ");
      EXPECT_GE(field.width, bar->GetTextExtent(drawn).x + 8);
    }
  };
  const auto shot = [&](const std::string& name) {
    if (const char* shots = std::getenv("QVO_SHOT_DIR"); shots != nullptr) {
      bar->Refresh();
      nelvo::gui_test::Redraw(bar);
      nelvo::gui_test::Screenshot(bar).SaveFile(wxString::FromUTF8(std::string(shots) + "/" + name + ".png"),
                                                wxBITMAP_TYPE_PNG);
    }
  };

  ASSERT_EQ(frame_->GetClientSize(), wxSize(1200, 1000));
  ASSERT_EQ(Command("OpenKTR,014," + missing), -4);
  const std::string refusal = "OpenKTR: no file " + missing;
  bar->OnTick();
  expect_readable(refusal, true);
  shot("status_note_refusal");

  ASSERT_EQ(Command("LoadXML,020," + xml.string()), 0);
  ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
  wxWindow* clock_state = bar->FindWindow(3012);
  ASSERT_TRUE(TickUntil([&] { return clock_state->IsShown() && clock_state->GetLabel() == "Clock Stopped"; }));
  ASSERT_EQ(Command("OpenKTR,014," + missing), -4);
  bar->OnTick();
  expect_readable(refusal, true);
  shot("status_note_refusal_clock_stopped");
  nelvo::SetStatusNote(disk_full);
  bar->OnTick();
  expect_readable(disk_full, true);
  shot("status_note_disk_full_clock_stopped");

  // All five activity indicators shown as well: the room left is too short.
  wxCommandEvent toggle(wxEVT_BUTTON, 3005);
  bar->GetEventHandler()->ProcessEvent(toggle);
  ASSERT_FALSE(bar->activity_hidden());
  bar->OnTick();
  expect_readable(disk_full, false);
  shot("status_note_disk_full_activity");
  bar->GetEventHandler()->ProcessEvent(toggle);

  // Without a note the fields keep their texts whole too.
  nelvo::SetStatusNote("");
  bar->OnTick();
  expect_readable("", true);
  shot("status_no_note_clock_stopped");
}

// A refusal's note speaks of the trace shown when it was made: the next
// open ends it, and so does the next recording; a note that is no refusal
// stands.
TEST_F(FileFaults, TheNextOpenOrRecordingEndsARefusalsNote) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  const fs::path trace = TenPings(Base("ten.ktr"));
  ASSERT_EQ(Command("ExportData,017,0,0,0,1,400,0," + Base("data.csv").string()), -2);
  EXPECT_TRUE(NoteSays("ExportData: data port 400 does not exist")) << Note();
  EXPECT_EQ(OpenThroughCommand(trace), 0);
  frame_->status_bar()->OnTick();
  EXPECT_EQ(Note(), "");

  // Through the File menu.
  ASSERT_EQ(Command("OpenKTR,014," + Base("nothere.ktr").string()), -4);
  EXPECT_TRUE(NoteSays("nothere.ktr")) << Note();
  prompts_.answers = {trace.string()};
  MenuAndWait(kIdOpenTrace);
  frame_->status_bar()->OnTick();
  EXPECT_EQ(Note(), "");

  // A recording.
  ASSERT_EQ(Command("OpenKTR,014," + Base("nothere.ktr").string()), -4);
  EXPECT_TRUE(NoteSays("nothere.ktr")) << Note();
  ASSERT_EQ(Command("StartRecordFull,007"), 0);
  nelvo::BoardThread* thread = frame_->canvas()->backend().board_thread();
  ASSERT_TRUE(TickUntil([&] { return thread->Recording(); }));
  EXPECT_EQ(Note(), "");
  // A refusal made during the recording stands until the stop's decode.
  ASSERT_EQ(Command("OpenKTR,014," + Base("nothere.ktr").string()), -4);
  EXPECT_TRUE(NoteSays("nothere.ktr")) << Note();
  const int finished = Files().Finished();
  ASSERT_EQ(Command("StopRecordFull,008"), 0);
  ASSERT_TRUE(TickUntilJobDone(finished));
  frame_->status_bar()->OnTick();
  EXPECT_EQ(Note().find("nothere.ktr"), std::string::npos) << Note();

  // Any other note is not a refusal's: an open leaves it to the decode.
  nelvo::SetStatusNote("Settings not saved: nelvo.ini");
  EXPECT_EQ(OpenThroughCommand(trace), 0);
  frame_->status_bar()->OnTick();
  EXPECT_EQ(Note(), "Settings not saved: nelvo.ini");
}

// The note a decode leaves speaks of the trace it decoded: a recording or a
// live view started after it ends it, and the trigger field beside it reads
// whole at the window's default size.
TEST_F(FileFaults, ARecordingOrALiveViewEndsTheNoteOfACutTrace) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  ASSERT_EQ(frame_->GetClientSize(), wxSize(1200, 1000));
  MyStatusBar* bar = frame_->status_bar();
  nelvo::BoardThread* thread = frame_->canvas()->backend().board_thread();
  const fs::path cut = TenPings(Base("cut.ktr"));
  fs::resize_file(cut, 6 * kPingRecord + 50);
  struct Case {
    const char* start;
    const char* stop;
    bool live;
  };
  for (const Case& c : {Case{"StartRecordFull,007", "StopRecordFull,008", false},
                        Case{"StartRecordMessages,009", "StopRecordMessages,010", true}}) {
    SCOPED_TRACE(c.start);
    EXPECT_EQ(OpenThroughCommand(cut), nelvo::kDecodeTraceCut);
    ASSERT_TRUE(NoteSays("Trace cut: cut.ktr ends in record 7")) << Note();
    ASSERT_EQ(Command(c.start), 0);
    ASSERT_TRUE(TickUntil([&] { return c.live ? thread->LiveView() : thread->Recording(); }));
    bar->OnTick();
    bar->Refresh();
    nelvo::gui_test::Redraw(bar);
    EXPECT_EQ(Note().find("Trace cut"), std::string::npos) << Note();
    const wxString trigger = bar->GetStatusText(3);
    EXPECT_TRUE(trigger.StartsWith("Trig") && trigger.Contains("Activity")) << trigger.utf8_string();
    wxRect field;
    ASSERT_TRUE(bar->GetFieldRect(3, field));
    wxString drawn = trigger;
    drawn.Replace("\t", "      ");
    EXPECT_GE(field.width, bar->GetTextExtent(drawn).x + 8) << trigger.utf8_string();
    if (const char* shots = std::getenv("QVO_SHOT_DIR"); shots != nullptr && !c.live) {
      nelvo::gui_test::Screenshot(bar).SaveFile(
          wxString::FromUTF8(std::string(shots) + "/status_recording_after_cut.png"), wxBITMAP_TYPE_PNG);
    }
    const int finished = Files().Finished();
    ASSERT_EQ(Command(c.stop), 0);
    if (!c.live) ASSERT_TRUE(TickUntilJobDone(finished));
    ASSERT_TRUE(TickUntil([&] { return !thread->LiveView() && !thread->Recording(); }));
  }
}

// A FIFO or a device given where a file is read is refused at once as a
// missing file is, before any job is queued: the command file answers -4
// and the status bar says so, the File menu, the preset buttons and the
// batch menu return at once (the batch menu reports nothing, as for a file
// it cannot open), the shown trace keeps its rows, and the next file
// command is served.
TEST_F(FileFaults, APipeOrADeviceIsRefusedAsAMissingFile) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));  // the inject command needs the unit
  const fs::path trace = TenPings(Base("ten.ktr"));
  ASSERT_EQ(OpenThroughCommand(trace), 0);
  const std::string title = frame_->GetTitle().utf8_string();
  const int mode = nelvo::canvas::AnalyzerMode.load();
  ASSERT_EQ(nelvo::g_decoderStats.frameCount.load(), 10);
  // Each FIFO's writing end lets go any thread held in its open once a
  // second has passed, and says so, for as long as the test runs: a FIFO
  // that a set or a menu keeps may be read again by a later step.
  std::map<fs::path, std::unique_ptr<qvo::test::PipeWriter>> unblock;
  for (const char* name : {"x.tg", "x.ktr", "x.xml", "x.txt", "x.bat", "x.sdp", "x.tgp", "inject.txt"}) {
    ASSERT_EQ(::mkfifo(Base(name).c_str(), 0600), 0) << name;
    unblock[Base(name)] = std::make_unique<qvo::test::PipeWriter>(Base(name), std::chrono::seconds(1));
  }
  // The names beside /dev/zero that a compile of it would make.
  const auto besideZero = [] {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/dev", ec)) {
      const std::string name = entry.path().filename().string();
      if (name.find("zero.") != std::string::npos) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> zeroBefore = besideZero();
  MyRightLabels* panel = frame_->right_labels();
  const auto press = [&](int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(panel->FindWindow(id));
    panel->GetEventHandler()->ProcessEvent(event);
  };

  enum class Via { kCommand, kMenu, kPreset, kInjectButton };
  enum class Said { kNote, kNothing, kBox };
  struct Case {
    Via via;
    std::string what;  // the command line's start, or the menu or preset
    int menu;
    fs::path file;
    Said said;
    const char* box = "";  // what the box says
  };
  const Case cases[] = {
      {Via::kCommand, "LoadTG,019,", 0, Base("x.tg"), Said::kNote},
      {Via::kCommand, "OpenKTR,014,", 0, Base("x.ktr"), Said::kNote},
      {Via::kCommand, "LoadXML,020,", 0, Base("x.xml"), Said::kNote},
      {Via::kCommand, "Inject,038,", 0, Base("x.txt"), Said::kNote},
      {Via::kMenu, "File > Open SW trace ", kIdOpenTrace, Base("x.ktr"), Said::kNote},
      {Via::kMenu, "File > Run Batch file ", kIdRunBatch, Base("x.bat"), Said::kNothing},
      {Via::kMenu, "Open data profile ", nelvo::gui::kIdOpenDataProfile, Base("x.sdp"), Said::kBox,
       "could not be read"},
      {Via::kMenu, "Open TG presets ", nelvo::gui::kIdOpenTgPresets, Base("x.tgp"), Said::kNothing},
      {Via::kPreset, "generator file preset ", 0, Base("x.tg"), Said::kNote},
      {Via::kPreset, "traffic XML preset ", 0, Base("x.xml"), Said::kNote},
      {Via::kPreset, "trace preset ", 0, Base("x.ktr"), Said::kNote},
      {Via::kInjectButton, "Inject File button ", 0, Base("inject.txt"), Said::kBox, "is missing"},
      // Last: on a program that compiles it, that compile never ends.
      {Via::kCommand, "LoadXML,020,", 0, "/dev/zero", Said::kNote},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what + c.file.string());
    nelvo::SetStatusNote("");
    prompts_.told.clear();
    switch (c.via) {
      case Via::kCommand: {
        const int answer = Command(c.what + c.file.string());
        EXPECT_EQ(answer, -4);
        if (answer != -4 && c.file == "/dev/zero") {
          // The compile of the device reads for ever on the file thread,
          // which the frame joins when it goes: the suite cannot go on.
          ADD_FAILURE() << "LoadXML of /dev/zero was taken";
          std::fflush(nullptr);
          std::_Exit(1);
        }
        break;
      }
      case Via::kMenu:
        prompts_.answers = {c.file.string()};
        Menu(c.menu);
        break;
      case Via::kPreset:
        // The newest recent file is the History set's first button.
        frame_->canvas()->AddRecentFile(c.file.string());
        panel->SetPanelMode(nelvo::views::kPanelPresets);
        press(MyRightLabels::kIdHistory);
        ASSERT_EQ(panel->slot_path(0), c.file.string());
        press(MyRightLabels::kIdPreset0);
        break;
      case Via::kInjectButton:
        panel->SetPanelMode(nelvo::views::kPanelInject);
        press(nelvo::gui::InjectPage::kIdInjectFile);
        break;
    }
    frame_->status_bar()->OnTick();
    switch (c.said) {
      case Said::kNote:
        EXPECT_NE(Note().find("no file " + c.file.string()), std::string::npos) << Note();
        EXPECT_TRUE(prompts_.told.empty());
        if (const char* shots = std::getenv("QVO_SHOT_DIR"); shots != nullptr && c.via != Via::kCommand) {
          const std::string shot = std::string(shots) + "/refused_pipe_" + c.file.extension().string().substr(1) +
                                   (c.via == Via::kMenu ? "_menu.png" : "_preset.png");
          frame_->Refresh();
          nelvo::gui_test::Screenshot(frame_).SaveFile(wxString::FromUTF8(shot), wxBITMAP_TYPE_PNG);
          MyStatusBar* bar = frame_->status_bar();
          bar->Refresh();
          nelvo::gui_test::Redraw(bar);
          nelvo::gui_test::Screenshot(bar).SaveFile(wxString::FromUTF8(shot + ".bar.png"), wxBITMAP_TYPE_PNG);
        }
        break;
      case Said::kNothing:
        EXPECT_EQ(Note(), "");
        EXPECT_TRUE(prompts_.told.empty());
        break;
      case Said::kBox:
        EXPECT_EQ(prompts_.told.size(), 1u);
        for (const std::string& told : prompts_.told) EXPECT_NE(told.find(c.box), std::string::npos) << told;
        break;
    }
    EXPECT_FALSE(frame_->batch().running());
    // Nothing was queued, and the shown trace stays.
    EXPECT_EQ(Files().Pending(), 0);
    EXPECT_EQ(Files().CurrentJob(), 0);
    EXPECT_EQ(nelvo::canvas::AnalyzerMode.load(), mode);
    EXPECT_EQ(nelvo::g_decoderStats.frameCount.load(), 10);
    EXPECT_EQ(frame_->GetTitle().utf8_string(), title);
    // The next file command is served.
    EXPECT_EQ(OpenThroughCommand(trace), 0);
    EXPECT_EQ(nelvo::g_decoderStats.frameCount.load(), 10);
    // No thread, the window's or the file thread, waited a second for a
    // writer: each answer came at once, as for a missing file.
    for (const auto& [fifo, writer] : unblock) EXPECT_FALSE(writer->Wrote()) << fifo;
  }
  // Nothing was made beside the device.
  EXPECT_EQ(besideZero(), zeroBefore);
}

// A file name with letters outside ASCII reads whole, in the UTF-8 it is
// stored in: in the title after an open from the File menu and through the
// command file, and in the note of a command that names such a file missing.
// An ASCII name keeps the title it had.
TEST_F(FileFaults, FileNamesOutsideAsciiReadWholeInTheTitleAndTheNote) {
  const std::string head = std::string(nelvo::settings::kVersionLine) + "  - ";
  const fs::path folder = Base("mesures \u00e9t\u00e9 \u00df\u00f8");
  ASSERT_TRUE(fs::create_directory(folder));
  const fs::path trace = TenPings(folder / "\u6d4b\u8bd5 \u5bfc\u5165 \u00e9.ktr");
  prompts_.answers = {trace.string()};
  MenuAndWait(kIdOpenTrace);
  EXPECT_EQ(Files().LastResult(), 0);
  EXPECT_EQ(frame_->GetTitle().utf8_string(), head + trace.string());

  const fs::path other = TenPings(folder / "\u5f55\u97f3 \u00df.ktr");
  EXPECT_EQ(OpenThroughCommand(other), 0);
  EXPECT_EQ(frame_->GetTitle().utf8_string(), head + other.string());

  const std::string missing = (folder / "\u4e22\u5931 \u00e9\u00df.ktr").string();
  ASSERT_EQ(Command("OpenKTR,014," + missing), -4);
  EXPECT_TRUE(NoteSays("OpenKTR: no file " + missing)) << Note();
  EXPECT_EQ(frame_->GetTitle().utf8_string(), head + other.string());
  if (const char* shots = std::getenv("QVO_SHOT_DIR"); shots != nullptr) {
    MyStatusBar* bar = frame_->status_bar();
    bar->Refresh();
    nelvo::gui_test::Redraw(bar);
    nelvo::gui_test::Screenshot(bar).SaveFile(nelvo::gui::WxText(std::string(shots) + "/status_note_utf8.png"),
                                              wxBITMAP_TYPE_PNG);
  }

  const fs::path plain = TenPings(Base("plain.ktr"));
  prompts_.answers = {plain.string()};
  MenuAndWait(kIdOpenTrace);
  EXPECT_EQ(frame_->GetTitle().utf8_string(), "Kestrix Ver. 1.43 29-10-2017  - " + plain.string());
}
