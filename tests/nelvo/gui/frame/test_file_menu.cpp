// The File menu's commands in the real program on the simulated unit; the
// test answers the file dialogs and reads the messages.
#include "tests/nelvo/gui/frame/file_menu_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "nelvo/backend/app/settings_file.h"
#include "nelvo/backend/convert/raw_converter.h"
#include "nelvo/backend/core/data_profile.h"
#include "nelvo/backend/core/trace_file.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/session/board_capture.h"
#include "nelvo/backend/session/temp_files.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/gui/dialogs/export_dialogs.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "platform/files.h"
#include "tests/nelvo/backend/convert/test_raw_records.h"
#include "tests/nelvo/backend/convert/test_sig2bin_frames.h"
#include "tests/support/small_fs.h"
#include "tests/support/test_file.h"
#include "tests/support/wx_input.h"

namespace fs = std::filesystem;
using nelvo::gui_test::FileMenuOnUnit;

// A VCD imported through the label selector is the current trace; saving,
// writing a viewer file and reading it back, and opening the saved trace
// all show the same frames.
TEST_F(FileMenuOnUnit, TraceFilesRoundTrip) {
  const fs::path trace = ImportVcdFixture();
  ASSERT_TRUE(platform::Exists(trace));
  EXPECT_EQ(nelvo::views::g_listState.listKind, 4);
  EXPECT_EQ(frame_->canvas()->GetView(), 5);
  EXPECT_EQ(nelvo::canvas::AnalyzerMode.load(), 1);
  EXPECT_TRUE(TitleEndsWith("frames.vcd"));
  const double frames = nelvo::g_decoderStats.frameCount.load();
  ASSERT_GT(frames, 0);

  // Only the presence of ".ktr" counts.
  prompts_.answers = {Base("trace1").string()};
  Menu(kIdSaveTrace);
  EXPECT_EQ(platform::FileSize(Base("trace1.ktr")), platform::FileSize(trace));
  prompts_.answers = {Base("a.ktr.old").string()};
  Menu(kIdSaveTrace);
  EXPECT_TRUE(platform::Exists(Base("a.ktr.old")));
  EXPECT_FALSE(platform::Exists(Base("a.ktr.old.ktr")));
  // An existing file is kept unless the user agrees.
  prompts_.yes = false;
  ASSERT_TRUE(platform::AtomicWrite(Base("keep.ktr"), "old"));
  prompts_.answers = {Base("keep").string()};
  Menu(kIdSaveTrace);
  EXPECT_EQ(prompts_.confirms.size(), 1u);
  EXPECT_EQ(platform::ReadFile(Base("keep.ktr")).value_or(""), "old");
  prompts_.yes = true;

  prompts_.answers = {Base("view").string()};
  Menu(kIdWriteVsf);
  ASSERT_TRUE(platform::Exists(Base("view.vsf")));
  prompts_.answers = {Base("view.vsf").string()};
  MenuAndWait(kIdReadVsf);
  EXPECT_EQ(Files().LastResult(), 0);
  EXPECT_TRUE(TitleEndsWith("view.vsf"));
  EXPECT_EQ(nelvo::g_decoderStats.frameCount.load(), frames);

  prompts_.answers = {Base("trace1.ktr").string()};
  MenuAndWait(kIdOpenTrace);
  EXPECT_EQ(Files().LastResult(), 0);
  EXPECT_TRUE(TitleEndsWith("trace1.ktr"));
  EXPECT_EQ(frame_->canvas()->GetView(), 5);
  EXPECT_EQ(nelvo::g_decoderStats.frameCount.load(), frames);
  const auto& settings = nelvo::settings::Program();
  ASSERT_FALSE(settings.recent_files.empty());
  EXPECT_EQ(settings.recent_files.front(), Base("trace1.ktr").string());
  EXPECT_EQ(fs::path(settings.vmt_path), base_.path());
  EXPECT_TRUE(prompts_.told.empty());
}

TEST_F(FileMenuOnUnit, LiveDataAndBadViewerFilesAreRefused) {
  ImportVcdFixture();
  for (int mode : {4, 6, 10}) {
    nelvo::canvas::AnalyzerMode = mode;
    prompts_.told.clear();
    prompts_.asked.clear();
    Menu(kIdSaveTrace);
    EXPECT_EQ(prompts_.told, (std::vector<std::string>{"No saving of ktr trace possible in Live View\n"}));
    EXPECT_TRUE(prompts_.asked.empty());
  }
  nelvo::canvas::AnalyzerMode = 1;
  prompts_.told.clear();
  ASSERT_TRUE(platform::AtomicWrite(Base("bad.vsf"), "short"));
  prompts_.answers = {Base("bad.vsf").string()};
  Menu(kIdReadVsf);
  EXPECT_EQ(prompts_.told, (std::vector<std::string>{"Failed to import vsf file\n"}));
}

TEST_F(FileMenuOnUnit, LaImportDecodesItsFrames) {
  namespace t = nelvo::test;
  t::Stream s;
  int dyn = s.AddRun(3, 2, 48, t::CwPing(), 1);
  dyn = s.AddRun(1, 2, 48, t::Write(0x60, 0x21), dyn);
  dyn = s.AddRun(4, 4, 75, t::CwPing(), dyn);
  dyn = s.AddRun(1, 4, 75, t::Write(0x70, 0x00), dyn);
  s.AddRun(17, 2, 48, t::CwPing(), dyn);
  nelvo::test::WriteLaText(Base("la.txt"), s.bits);
  prompts_.answers = {Base("la.txt").string()};
  Menu(kIdImportLa);
  ASSERT_TRUE(platform::Exists(Base("la.ktr")));
  nelvo::test::ExpectFrames(nelvo::test::ReadTrace(Base("la.ktr")), s);
  EXPECT_GT(nelvo::g_decoderStats.frameCount.load(), 0);
  EXPECT_EQ(nelvo::canvas::AnalyzerMode.load(), 1);
  EXPECT_TRUE(TitleEndsWith("la.txt"));
}

// A 24.576 MHz bus, faster than any rate matched to a standard root, shows
// its Bus Frequency rows in MHz in the Synthetic list.
TEST_F(FileMenuOnUnit, FastBusImportShowsItsFrequencyInMhz) {
  namespace t = nelvo::test;
  t::Stream s;
  s.AddRun(30, 2, 48, t::CwPing(), 1);
  const fs::path vcd = Base("fast.vcd");
  t::WriteSigrokVcd(vcd, s.bits, 1e9 / (2 * 24576000.0));
  prompts_.answers = {vcd.string()};
  prompts_.modal = [](wxDialog& dialog) {
    nelvo::gui_test::Pick(dialog, nelvo::MyVcdLabelSel::kIdDataChoice, "sw_data");
    nelvo::gui_test::Pick(dialog, nelvo::MyVcdLabelSel::kIdClockChoice, "sw_clock");
    return wxID_OK;
  };
  Menu(kIdImportVcd);
  ASSERT_TRUE(platform::Exists(Base("fast.ktr")));
  ASSERT_EQ(nelvo::g_decoderStats.frameCount.load(), 30);

  frame_->top_labels()->ShowViewPage5();
  MyMonitorPanel* panel = frame_->monitor_panel();
  ASSERT_TRUE(nelvo::gui_test::PumpUntil([panel] { return panel->IsShownOnScreen(); }));
  frame_->canvas()->OnKey(WXK_HOME);
  nelvo::gui_test::Redraw(panel);
  ASSERT_EQ(panel->current_item(), nelvo::views::kItemList);
  std::vector<std::string> rates;
  for (const nelvo::views::Item& i : panel->last_screen().items)
    if (i.label == "Bus Frequency") rates.push_back(i.value);
  ASSERT_FALSE(rates.empty());
  // Edges on whole nanoseconds put a frame 1953 or 1954 ns after the last.
  for (const std::string& rate : rates) EXPECT_TRUE(rate == "24.577 MHz" || rate == "24.564 MHz") << rate;
  if (const char* dir = std::getenv("QVO_SHOT_DIR")) {
    EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(frame_, (std::string(dir) + "/fast_bus_frequency.png").c_str()));
  }
}

// Open Script shows view 8 at once and compiles on the file thread; the
// stream table it leaves is what a data profile saves and loads back.
TEST_F(FileMenuOnUnit, ScriptCompilesAndDataProfileRoundTrips) {
  const fs::path xml = Base("traffic.xml");
  ASSERT_TRUE(platform::AtomicWrite(
      xml, "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n<Clock freq=\"3072000\" />\r\n"
           "</Init>\r\n" +
               nelvo::gui_test::Frame("opcode=\"ping\" ssp=\"1\"") + "</Generate>\r\n"));
  prompts_.answers = {xml.string()};
  MenuAndWait(kIdOpenTraffic);
  EXPECT_EQ(frame_->canvas()->GetView(), 8);
  EXPECT_TRUE(platform::Exists(Base("traffic.tg")));
  EXPECT_EQ(fs::path(nelvo::settings::Program().script_path), base_.path());

  prompts_.answers = {Base("profile").string()};
  Menu(nelvo::gui::kIdSaveDataProfile);
  ASSERT_TRUE(platform::Exists(Base("profile.sdp")));
  const auto saved = platform::ReadFile(Base("profile.sdp"));
  nelvo::data_profile::Publish(nelvo::StreamTable{});
  prompts_.answers = {Base("profile.sdp").string()};
  Menu(nelvo::gui::kIdOpenDataProfile);
  ASSERT_TRUE(nelvo::data_profile::Save(Base("again.sdp")));
  EXPECT_EQ(platform::ReadFile(Base("again.sdp")), saved);
  EXPECT_TRUE(prompts_.told.empty());
}

// The chosen capture file is converted on its own; the recording's files
// are left alone, and while a recording runs the command is refused.
TEST_F(FileMenuOnUnit, GrabDataConvertsTheChosenFile) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  ASSERT_TRUE(platform::AtomicWrite(Base("copy.bin"), std::string(16, '\0')));
  prompts_.answers = {Base("copy.bin").string()};
  MenuAndWait(nelvo::gui::kIdOpenGrabData);
  EXPECT_EQ(Files().LastResult(), 0);
  EXPECT_TRUE(TitleEndsWith("grabdata.bin"));
  EXPECT_TRUE(platform::Exists(nelvo::RecordTracePath()));

  frame_->top_labels()->StartFullRecording();
  nelvo::BoardThread* thread = frame_->canvas()->backend().board_thread();
  ASSERT_TRUE(TickUntil([&] { return thread->Recording(); }));
  const int finished = Files().Finished();
  prompts_.answers = {Base("copy.bin").string()};
  Menu(nelvo::gui::kIdOpenGrabData);
  EXPECT_EQ(prompts_.told, (std::vector<std::string>{nelvo::gui::kBusyMessage}));
  EXPECT_EQ(Files().Pending(), 0);
  EXPECT_EQ(Files().Finished(), finished);
  frame_->top_labels()->StopRecording();
}

// A raw capture opened from the File menu shows its frames in the list of
// the current kind at once, as an opened trace does: no list button needed.
TEST_F(FileMenuOnUnit, GrabDataShowsItsFramesInTheList) {
  frame_->top_labels()->ShowViewPage5();
  MyMonitorPanel* panel = frame_->monitor_panel();
  ASSERT_TRUE(nelvo::gui_test::PumpUntil([panel] { return panel->IsShownOnScreen(); }));
  std::string records(16, '\0');
  for (int n = 1; n <= 5; ++n) {
    uint8_t cw[6] = {0x31, 0, 0, 0, 0, 0};
    records += nelvo::test::RawRecord(n, 10 * n, 48, 2, nelvo::test::FrameBits(48, 2, cw, n), cw);
  }
  ASSERT_TRUE(platform::AtomicWrite(Base("capture.bin"), records));
  prompts_.answers = {Base("capture.bin").string()};
  MenuAndWait(nelvo::gui::kIdOpenGrabData);
  ASSERT_EQ(Files().LastResult(), 0);
  ASSERT_EQ(nelvo::g_decoderStats.frameCount.load(), 5);
  auto heads = [panel] {
    int n = 0;
    for (const nelvo::views::Item& i : panel->last_screen().items)
      n += i.shape == nelvo::views::Shape::kRowHead && i.label.find("Frame") != std::string::npos;
    return n;
  };
  EXPECT_TRUE(nelvo::gui_test::PumpUntil([&] {
    nelvo::gui_test::Redraw(panel);
    return heads() > 0;
  }, std::chrono::seconds(30))) << "the list is blank";
}

// Live view shows the messages it takes in the list of the current kind
// as they come, without a list button: even when the list last showed a
// long trace's last page. The decoder wrote its files for the views only
// when a message came 100 ms after its last write: a burst of 40 left one
// record in sf.idx, and the list read past its end.
TEST_F(FileMenuOnUnit, LiveViewShowsItsMessagesInTheList) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  const fs::path xml = Base("traffic.xml");
  std::string frames;
  for (int n = 0; n < 40; ++n)
    frames += nelvo::gui_test::Frame("opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"0x0010\" Data=\"0x11\"");
  ASSERT_TRUE(platform::AtomicWrite(xml, "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n"
                                         "<Clock freq=\"3072000\" />\r\n</Init>\r\n" + frames + "</Generate>\r\n"));
  prompts_.answers = {xml.string()};
  MenuAndWait(kIdOpenTraffic);
  frame_->top_labels()->ShowViewPage5();
  MyMonitorPanel* panel = frame_->monitor_panel();
  ASSERT_TRUE(nelvo::gui_test::PumpUntil([panel] { return panel->IsShownOnScreen(); }));
  frame_->canvas()->list_start = 2100;  // the last page of a trace shown before
  auto press = [&](int id) {
    wxWindow* button = frame_->top_labels()->control(id);
    ASSERT_TRUE(button != nullptr && button->IsEnabled()) << id;
    qvo::test::Input sim;
    const wxRect r = button->GetScreenRect();
    ASSERT_TRUE(sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2));
    ASSERT_TRUE(sim.MouseClick());
  };
  press(nelvo::views::kIdLiveView);
  ASSERT_TRUE(TickUntil([] { return nelvo::canvas::LiveViewRunning.load(); }));
  press(nelvo::views::kIdPlay);
  ASSERT_TRUE(TickUntilPlayed());
  auto heads = [panel] {
    int n = 0;
    for (const nelvo::views::Item& i : panel->last_screen().items)
      n += i.shape == nelvo::views::Shape::kRowHead;
    return n;
  };
  EXPECT_TRUE(TickUntil([&] {
    nelvo::gui_test::Redraw(panel);
    return heads() > 0;
  }, std::chrono::seconds(60))) << "blank: shown " << panel->IsShownOnScreen() << " item " << panel->current_item()
                                 << " kind " << nelvo::views::g_listState.listKind << " start "
                                 << frame_->canvas()->list_start << " view " << frame_->canvas()->GetView()
                                 << " mode " << nelvo::canvas::AnalyzerMode.load();
  if (const char* dir = std::getenv("QVO_SHOT_DIR")) {
    EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(frame_, (std::string(dir) + "/live_view_list.png").c_str()));
  }
  frame_->top_labels()->StopRecording();
}

// Help, manuals and dumps whose files are missing say so; nothing fails.
TEST_F(FileMenuOnUnit, MissingHelpManualsAndDumpInputsAreTold) {
  for (int id : {nelvo::gui::kIdHelp, nelvo::gui::kIdManual1, nelvo::gui::kIdManual2, nelvo::gui::kIdDumpHistory,
                 nelvo::gui::kIdDumpHistoryIndex}) {
    prompts_.told.clear();
    Menu(id);
    EXPECT_EQ(prompts_.told.size(), 1u) << id;
  }
  prompts_.told.clear();
  Menu(nelvo::gui::kIdListErrors);
  ASSERT_EQ(prompts_.told.size(), 1u);
  EXPECT_NE(prompts_.told[0].find("Parity errors"), std::string::npos);
  prompts_.told.clear();
  Menu(kIdAbout);
  EXPECT_EQ(prompts_.told.size(), 1u);
}

// An export that cannot write its file says which file.
TEST_F(FileMenuOnUnit, FailedExportNamesItsFile) {
  ImportVcdFixture();
  const std::string target = Base("no/such/folder/m.csv").string();
  ExportDialogRunner() = [&](wxDialog& dialog) {
    if (auto* msg = dynamic_cast<ExportMsgDlg*>(&dialog)) msg->path()->SetValue(target);
    return wxID_OK;
  };
  Menu(kIdExportMsg);
  ExportDialogRunner() = nullptr;
  ASSERT_EQ(prompts_.told.size(), 1u);
  EXPECT_NE(prompts_.told[0].find(target), std::string::npos);
}

namespace {

// What a recording killed with the program leaves in tmp: a raw capture of
// many whole frames and the start of one more, beside a trace that holds
// only the first frames, cut inside a record and without its end record.
class RecoveredRecording : public FileMenuOnUnit {
 protected:
  static constexpr uint32_t kFrames = 20000;
  void SetUp() override {
    const fs::path tmp = base_.path() / "tmp";
    if (!MountTmp()) GTEST_SKIP() << "no right to mount a small file system";
    std::string raw(16, '\0');
    std::string record;
    for (uint32_t n = 1; n <= kFrames + 1; ++n) {
      uint8_t cw[6] = {0x31, 0, 0, 0, 0, 0};
      record = nelvo::test::RawRecord(n, 100ull * n, 48, 2, nelvo::test::FrameBits(48, 2, cw, 1 + (n - 1) % 15), cw);
      if (n <= kFrames) raw += record;
    }
    raw += record.substr(0, record.size() / 2);
    ASSERT_TRUE(platform::AtomicWrite(tmp / "grabdata.bin", raw));
    {
      // Trigger 1 fired before frame 151, as a recording's conversion writes it.
      std::atomic<uint64_t> trigger{triggered_ ? 100ull * 151 - 40 : 0};
      nelvo::CaptureTiming timing;
      if (triggered_) timing.triggerTime[0] = &trigger;
      nelvo::RawConverter converter(timing);
      ASSERT_TRUE(converter.Open(tmp / "grabdata.ktr"));
      std::FILE* in = qvo::test::OpenTestFile(tmp / "grabdata.bin", "rb");
      ASSERT_NE(in, nullptr);
      if (whole_) {
        converter.ConvertLastPart(in);
      } else {
        for (int i = 0; i < 300; ++i) converter.ConvertRecord(in);
      }
      std::fclose(in);
    }
    if (!whole_) fs::resize_file(tmp / "grabdata.ktr", fs::file_size(tmp / "grabdata.ktr") - 50);
    partial_ = platform::ReadFile(tmp / "grabdata.ktr").value_or("");
    Leave(tmp);
    FileMenuOnUnit::SetUp();
  }
  std::string partial_;  // the trace as the killed run left it
  bool whole_ = false;      // the trace ends in its end record
  bool triggered_ = false;  // the trace holds a trigger record
  // Where tmp lies; a test of a full disk puts it on a small file system.
  virtual bool MountTmp() { return true; }
  // What else the killed run left, after the two files.
  virtual void Leave(const fs::path& /*tmp*/) {}
  // The kept files of tmp with this extension.
  std::vector<fs::path> Kept(const std::string& extension) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(base_.path() / "tmp")) {
      const std::string name = e.path().filename().string();
      if (name.rfind("recovered_", 0) == 0 && e.path().extension() == extension) found.push_back(e.path());
    }
    return found;
  }
  std::string Note() { return frame_->status_bar()->GetStatusText(1).utf8_string(); }
  // The trigger records of the trace the killed run left.
  std::vector<std::string> LeftTriggers();
};

}  // namespace

// At the start the kept capture is converted whole into the kept trace, the
// note says so, and File > Open of that trace lists every frame the capture
// holds. The kept trace held only the 300 frames converted before the kill.
TEST_F(RecoveredRecording, OpensWholeAfterTheNextStart) {
  ASSERT_TRUE(TickUntil([&] { return Files().Finished() > 0 && Files().Pending() == 0; }));
  const std::vector<fs::path> raw = Kept(".bin"), trace = Kept(".ktr");
  ASSERT_EQ(raw.size(), 1u);
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_FALSE(platform::Exists(base_.path() / "tmp" / "grabdata.bin"));
  EXPECT_FALSE(platform::Exists(trace[0].string() + ".part"));
  const std::string note =
      "interrupted recording converted into " + trace[0].filename().string() + " (20000 frames)";
  ASSERT_TRUE(TickUntil([&] { return frame_->status_bar()->GetStatusText(1).utf8_string() == note; }))
      << frame_->status_bar()->GetStatusText(1).utf8_string();
  // Nothing was opened for the user: the view waits for a choice.
  EXPECT_EQ(nelvo::canvas::AnalyzerMode.load(), 0);
  if (const char* shots = std::getenv("QVO_SHOT_DIR"); shots != nullptr) {
    nelvo::gui_test::Redraw(frame_);
    EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(frame_, (std::string(shots) + "/recovered_note.png").c_str()));
  }

  prompts_.answers = {trace[0].string()};
  MenuAndWait(kIdOpenTrace);
  EXPECT_EQ(Files().LastResult(), 0);
  EXPECT_TRUE(TitleEndsWith(trace[0].filename().string()));
  EXPECT_EQ(nelvo::g_decoderStats.frameCount.load(), kFrames);
  EXPECT_TRUE(prompts_.told.empty());
}

namespace {

// The same leftovers on a disk with room for the capture and a part of its
// trace only.
class RecoveredRecordingOnASmallDisk : public RecoveredRecording {
 protected:
  bool MountTmp() override {
    disk_ = std::make_unique<qvo::test::SmallFileSystem>(base_.path() / "tmp", DiskSize());
    return disk_->ok();
  }
  virtual std::string DiskSize() const { return "1200k"; }
  void TearDown() override {
    RecoveredRecording::TearDown();
    disk_.reset();
  }
  std::unique_ptr<qvo::test::SmallFileSystem> disk_;
};

}  // namespace

// A conversion that finds the disk full keeps the kept trace as it was,
// leaves no part of its own, and says so.
TEST_F(RecoveredRecordingOnASmallDisk, AConversionOntoAFullDiskKeepsTheTraceAsItWas) {
  const std::vector<fs::path> before = Kept(".ktr");
  ASSERT_EQ(before.size(), 1u);
  ASSERT_FALSE(partial_.empty());
  const std::vector<fs::path> raw = Kept(".bin");
  ASSERT_EQ(raw.size(), 1u);
  const std::string note = "interrupted recording kept as " + raw[0].filename().string() + ", not converted: disk full";
  ASSERT_TRUE(TickUntil([&] { return frame_->status_bar()->GetStatusText(1).utf8_string() == note; }))
      << frame_->status_bar()->GetStatusText(1).utf8_string();
  EXPECT_EQ(Kept(".ktr"), before);
  EXPECT_EQ(platform::ReadFile(before[0]).value_or(""), partial_);
  EXPECT_FALSE(platform::Exists(before[0].string() + ".part"));
}

namespace {

// The heads of a trace's whole records.
std::vector<nelvo::TraceRecordHead> Heads(const fs::path& trace) {
  std::vector<nelvo::TraceRecordHead> heads;
  nelvo::TraceReader reader;
  if (!reader.Open(trace)) return heads;
  nelvo::TraceRecordHead head;
  while (reader.NextHead(head) == nelvo::TraceReadStatus::kRecord) heads.push_back(head);
  return heads;
}

// The trigger records of a trace: their place and number and time.
std::vector<std::string> Triggers(const std::vector<nelvo::TraceRecordHead>& heads) {
  std::vector<std::string> found;
  for (size_t i = 0; i < heads.size(); ++i) {
    const auto& h = heads[i];
    if (h.kind == nelvo::kKindTrigger) {
      found.push_back(std::to_string(i) + ": trigger " + std::to_string(h.frameId) + " at " +
                      std::to_string(h.timeMs) + "." + std::to_string(h.timeNs));
    }
  }
  return found;
}

// A triggered recording killed with the program: its trace holds the
// trigger record.
class RecoveredTriggeredRecording : public RecoveredRecording {
 protected:
  void SetUp() override {
    triggered_ = true;
    RecoveredRecording::SetUp();
  }
};

// A recording whose program was killed in the decode after its stop: its
// trace is whole, and the mark of an undecoded recording stands.
class RecoveredUndecodedRecording : public RecoveredRecording {
 protected:
  void SetUp() override {
    whole_ = true;
    RecoveredRecording::SetUp();
  }
  void Leave(const fs::path& tmp) override { nelvo::temp_files::MarkRecordingUndecoded(tmp); }
};

// The recording an earlier start kept, whose conversion at that start was
// killed: the trace as the recording left it (a trigger record in it) and the
// conversion's part beside it.
constexpr const char* kKeptName = "recovered_20261227_101010";
class RecoveredRecordingCutInItsConversion : public RecoveredRecording {
 protected:
  void SetUp() override {
    triggered_ = true;
    RecoveredRecording::SetUp();
  }
  void Leave(const fs::path& tmp) override {
    fs::rename(tmp / "grabdata.bin", tmp / (std::string(kKeptName) + ".bin"));
    fs::rename(tmp / "grabdata.ktr", tmp / (std::string(kKeptName) + ".ktr"));
    ASSERT_TRUE(platform::AtomicWrite(tmp / (std::string(kKeptName) + ".ktr.part"), std::string(5000, 'x')));
  }
};

}  // namespace

std::vector<std::string> RecoveredRecording::LeftTriggers() {
  const fs::path left = Base("left.ktr");
  if (!platform::AtomicWrite(left, partial_)) return {};
  return Triggers(Heads(left));
}

// The converted trace keeps the trigger record of the trace the killed run
// left, at the same place with the same time.
TEST_F(RecoveredTriggeredRecording, KeepsItsTriggerRecord) {
  const std::vector<fs::path> trace = Kept(".ktr");
  ASSERT_EQ(trace.size(), 1u);
  const std::string note =
      "interrupted recording converted into " + trace[0].filename().string() + " (20000 frames)";
  ASSERT_TRUE(TickUntil([&] { return Note() == note; })) << Note();
  const std::vector<std::string> before = LeftTriggers();
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(Triggers(Heads(trace[0])), before);
}

// Killed during the decode after the stop: the next start keeps the
// recording under a name of its own and says so; its trace, already whole, is
// not converted again, and File > Open of it lists every frame.
TEST_F(RecoveredUndecodedRecording, IsKeptWholeAtTheNextStart) {
  const std::vector<fs::path> raw = Kept(".bin"), trace = Kept(".ktr");
  ASSERT_EQ(raw.size(), 1u);
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_FALSE(platform::Exists(base_.path() / "tmp" / "grabdata.bin"));
  EXPECT_FALSE(platform::Exists(base_.path() / "tmp" / "grabdata.ktr"));
  const std::string note = "interrupted recording kept as " + raw[0].filename().string();
  ASSERT_TRUE(TickUntil([&] { return Note() == note; })) << Note();
  EXPECT_EQ(Files().Pending(), 0);
  EXPECT_EQ(platform::ReadFile(trace[0]).value_or(""), partial_);
  EXPECT_FALSE(platform::Exists(trace[0].string() + ".part"));

  prompts_.answers = {trace[0].string()};
  MenuAndWait(kIdOpenTrace);
  EXPECT_EQ(Files().LastResult(), 0);
  EXPECT_EQ(nelvo::g_decoderStats.frameCount.load(), kFrames);
  EXPECT_TRUE(prompts_.told.empty());
}

// A start-up conversion killed half way is done again at the next start:
// its part goes, the kept trace then holds every frame of the capture and
// ends in its end record, and the trigger record of the trace the recording
// left stands at the same place with the same time.
TEST_F(RecoveredRecordingCutInItsConversion, IsConvertedAgainWithItsTrigger) {
  const fs::path tmp = base_.path() / "tmp";
  const fs::path trace = tmp / (std::string(kKeptName) + ".ktr");
  const std::string note = "interrupted recording converted into " + trace.filename().string() + " (20000 frames)";
  ASSERT_TRUE(TickUntil([&] { return Note() == note; })) << Note();
  EXPECT_FALSE(platform::Exists(trace.string() + ".part"));

  const std::vector<nelvo::TraceRecordHead> after = Heads(trace);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.back().kind, nelvo::kKindEnd);
  const std::vector<std::string> before = LeftTriggers();
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(Triggers(after), before);

  prompts_.answers = {trace.string()};
  MenuAndWait(kIdOpenTrace);
  EXPECT_EQ(Files().LastResult(), 0);
  EXPECT_EQ(nelvo::g_decoderStats.frameCount.load(), kFrames);
}

namespace {

// The leftovers on a disk with room for the capture and its whole trace
// once the killed run's lists, which take most of it, are cleared.
class RecoveredRecordingBesideItsLists : public RecoveredRecordingOnASmallDisk {
 protected:
  std::string DiskSize() const override { return "6m"; }
  void Leave(const fs::path& tmp) override {
    for (const char* list : {"sf.idx", "global.idx"}) {
      ASSERT_TRUE(platform::AtomicWrite(tmp / list, std::string(2u << 20, 'i')));
    }
    std::error_code ec;
    // The 2.7 MB the trace takes are not free beside the lists.
    ASSERT_LT(fs::space(tmp, ec).available, 2700000u);
  }
};

}  // namespace

// The start clears the killed run's lists before the conversion measures
// its room: the capture is converted at once.
TEST_F(RecoveredRecordingBesideItsLists, IsConvertedAtOnce) {
  const std::vector<fs::path> trace = Kept(".ktr");
  ASSERT_EQ(trace.size(), 1u);
  const std::string note =
      "interrupted recording converted into " + trace[0].filename().string() + " (20000 frames)";
  ASSERT_TRUE(TickUntil([&] { return Note() == note || Note().find("not converted") != std::string::npos; }))
      << Note();
  EXPECT_EQ(Note(), note);
  EXPECT_FALSE(platform::Exists(base_.path() / "tmp" / "sf.idx"));
  const std::vector<nelvo::TraceRecordHead> heads = Heads(trace[0]);
  ASSERT_FALSE(heads.empty());
  EXPECT_EQ(heads.back().kind, nelvo::kKindEnd);
}

namespace {

// A recording an earlier start kept but could not convert for a full disk.
class RecoveredRecordingLeftOnASmallDisk : public RecoveredRecordingOnASmallDisk {
 protected:
  void Leave(const fs::path& tmp) override {
    fs::rename(tmp / "grabdata.bin", tmp / (std::string(kKeptName) + ".bin"));
    fs::rename(tmp / "grabdata.ktr", tmp / (std::string(kKeptName) + ".ktr"));
  }
};

}  // namespace

// Its trace would not fit yet: the start leaves it as it is, writes nothing
// beside it and says why.
TEST_F(RecoveredRecordingLeftOnASmallDisk, IsConvertedOnlyWhenItsTraceFits) {
  const fs::path trace = base_.path() / "tmp" / (std::string(kKeptName) + ".ktr");
  const std::string note = std::string("interrupted recording kept as ") + kKeptName + ".bin, not converted: disk full";
  ASSERT_TRUE(TickUntil([&] { return Note() == note; })) << Note();
  ASSERT_TRUE(TickUntil([&] { return Files().Pending() == 0; }));
  EXPECT_EQ(platform::ReadFile(trace).value_or(""), partial_);
  EXPECT_FALSE(platform::Exists(trace.string() + ".part"));
}

namespace {

// How much room the disk has beside the kept pair, against what the
// conversion counts for the trace and its margin.
struct RoomCase {
  const char* name;
  long long beyondCount;  // free bytes past the counted trace and margin
  bool converts;
};

void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.name; }

// A recording killed a second into its run, before its trace writer had
// flushed: the kept trace is empty, and the disk's free room is set against
// the trace the raw records make.
class RecoveredRecordingWithAnEmptyTrace : public RecoveredRecordingOnASmallDisk,
                                           public ::testing::WithParamInterface<RoomCase> {
 protected:
  std::string DiskSize() const override { return "8m"; }
  void Leave(const fs::path& tmp) override {
    fs::resize_file(tmp / "grabdata.ktr", 0);
    partial_.clear();
    // Each 48 x 2 frame record, the one cut short too, becomes a head and a
    // byte per bit; the end record is a head.
    counted_ = (kFrames + 1) * (nelvo::kTraceHeadSize + 96) + nelvo::kTraceHeadSize + nelvo::kRecordRoomMarginBytes;
    std::error_code ec;
    const long long room = static_cast<long long>(fs::space(tmp, ec).available);
    const long long ballast = room - static_cast<long long>(counted_) - GetParam().beyondCount;
    ASSERT_GT(ballast, 0);
    std::string block(static_cast<size_t>(ballast), 'b');
    ASSERT_TRUE(platform::AtomicWrite(tmp / "ballast.dat", block));
  }
  uint64_t counted_ = 0;
};

}  // namespace

// The start's conversion of a kept raw capture whose trace holds no frame
// counts the trace its records make: where that and the margin fit it
// converts every whole record, else it keeps the pair and says the disk is
// full.
TEST_P(RecoveredRecordingWithAnEmptyTrace, IsConvertedWhereItsRecordsFit) {
  const RoomCase& c = GetParam();
  const std::vector<fs::path> raw = Kept(".bin"), trace = Kept(".ktr");
  ASSERT_EQ(raw.size(), 1u);
  ASSERT_EQ(trace.size(), 1u);
  // Far more than the disk holds at the worst rate.
  ASSERT_GT(fs::file_size(raw[0]) * 8, counted_ + 1500000);
  // The note that the pair is kept stands until the conversion has ended.
  ASSERT_TRUE(TickUntil([&] {
    return Note().find("converted into") != std::string::npos || Note().find("not converted") != std::string::npos;
  })) << Note();
  if (c.converts) {
    EXPECT_EQ(Note(), "interrupted recording converted into " + trace[0].filename().string() + " (20000 frames)");
    const std::vector<nelvo::TraceRecordHead> heads = Heads(trace[0]);
    size_t frames = 0;
    for (const nelvo::TraceRecordHead& h : heads) frames += h.kind == nelvo::kKindFrame;
    EXPECT_EQ(frames, size_t{kFrames});
    ASSERT_FALSE(heads.empty());
    EXPECT_EQ(heads.back().kind, nelvo::kKindEnd);
  } else {
    EXPECT_EQ(Note(), "interrupted recording kept as " + raw[0].filename().string() + ", not converted: disk full");
    EXPECT_EQ(platform::ReadFile(trace[0]).value_or("-"), "");
    EXPECT_TRUE(platform::Exists(raw[0]));
  }
  EXPECT_FALSE(platform::Exists(trace[0].string() + ".part"));
}

INSTANTIATE_TEST_SUITE_P(
    Room, RecoveredRecordingWithAnEmptyTrace,
    ::testing::Values(RoomCase{"JustEnough", 64 << 10, true}, RoomCase{"LessThanTheMargin", -(64 << 10), false}),
    [](const ::testing::TestParamInfo<RoomCase>& info) { return std::string(info.param.name); });
