// The files the analyzer writes under names of its own while a user works
// (an open, the lists' filter, search and enumeration, a data configuration,
// the imports, a compile, a live view and a recording), in the real program
// on the simulated unit. A clean run of the steps collects every name made
// or renamed into the base folder's tree (inotify), files and folders; the
// steps then run again with one kind of foreign thing at every one of those
// names at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/core/trace_file.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/decode/register_history.h"
#include "nelvo/backend/views/frame/data_config_page.h"
#include "nelvo/backend/views/frame/filter_page.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/frame/right_panel.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/backend/views/lists/list_files.h"
#include "nelvo/gui/frame/data_config_page.h"
#include "nelvo/gui/frame/my_panels.h"
#include "nelvo/gui/frame/right_panel_pages.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "tests/nelvo/backend/decode/test_decoder_support.h"
#include "tests/nelvo/backend/decode/test_user_port_trace.h"
#include "tests/nelvo/gui/frame/file_menu_fixture.h"
#include "tests/support/foreign_names.h"

namespace nelvo::own_files_test {

namespace fs = std::filesystem;
namespace v = nelvo::views;
using Foreign = qvo::test::Foreign;
using Page = nelvo::gui::DataConfigPage;

// Every name made or renamed into the base folder's tree while it watches,
// relative to the base folder; folders made meanwhile are watched too, and
// their names kept apart.
class NameWatch {
 public:
  NameWatch(const fs::path& base, const fs::path& skip) : base_(base), skip_(skip) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    Watch(base);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(base, ec); it != fs::recursive_directory_iterator(); ++it) {
      if (it->path() == skip_) {
        it.disable_recursion_pending();
        continue;
      }
      if (it->is_directory(ec) && !it->is_symlink(ec)) Watch(it->path());
    }
  }
  ~NameWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  NameWatch(const NameWatch&) = delete;
  NameWatch& operator=(const NameWatch&) = delete;

  bool ok() const { return fd_ >= 0 && !overflowed_; }
  // Takes what the system queued so far.
  void Take() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) return;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        if ((e->mask & IN_Q_OVERFLOW) != 0) overflowed_ = true;
        const auto folder = folders_.find(e->wd);
        if (e->len == 0 || folder == folders_.end()) continue;
        const fs::path path = folder->second / e->name;
        if ((e->mask & IN_ISDIR) != 0) {
          if (path != skip_) Watch(path);
          folderNames_.insert(path.lexically_relative(base_));
          continue;
        }
        names_.insert(path.lexically_relative(base_));
      }
    }
  }
  const std::set<fs::path>& names() const { return names_; }
  const std::set<fs::path>& folders() const { return folderNames_; }

 private:
  void Watch(const fs::path& folder) {
    const int wd = ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
    if (wd >= 0) folders_[wd] = folder;
  }

  fs::path base_;
  fs::path skip_;
  int fd_ = -1;
  bool overflowed_ = false;
  std::map<int, fs::path> folders_;
  std::set<fs::path> names_;
  std::set<fs::path> folderNames_;
};

// Watches the FIFOs placed while the steps run. A FIFO the program holds
// open (found among the process's descriptors on two looks 100 ms apart) is
// noted with its step; once a step has run past its bound, whoever waits on
// one is let go: a reader gets an end of file, a writer has its pipe read
// and closed, so its write fails instead of holding the test.
class FifoWatch {
 public:
  FifoWatch(std::vector<fs::path> fifos, std::chrono::milliseconds bound) : fifos_(std::move(fifos)), bound_(bound) {
    for (const fs::path& f : fifos_) {
      struct stat st {};
      if (::lstat(f.c_str(), &st) == 0) inodes_[st.st_ino] = f;
    }
    thread_ = std::thread([this] { Run(); });
  }
  ~FifoWatch() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  FifoWatch(const FifoWatch&) = delete;
  FifoWatch& operator=(const FifoWatch&) = delete;

  void Begin(const std::string& step) {
    std::lock_guard lock(mutex_);
    step_ = step;
    started_ = std::chrono::steady_clock::now();
  }
  // "step: FIFO" for each FIFO the program held open.
  std::set<std::string> held() {
    std::lock_guard lock(mutex_);
    return held_;
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    std::set<ino_t> seenBefore;
    while (!done_) {
      std::set<ino_t> seen = HeldNow();
      for (ino_t ino : seen) {
        if (seenBefore.count(ino) != 0) held_.insert(step_ + ": " + inodes_[ino].filename().string());
      }
      seenBefore = seen;
      if (std::chrono::steady_clock::now() - started_ >= bound_) LetGo();
      changed_.wait_for(lock, std::chrono::milliseconds(100));
    }
  }
  std::set<ino_t> HeldNow() const {
    std::set<ino_t> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/self/fd", ec)) {
      struct stat st {};
      if (::stat(e.path().c_str(), &st) == 0 && S_ISFIFO(st.st_mode) && inodes_.count(st.st_ino) != 0) {
        out.insert(st.st_ino);
      }
    }
    return out;
  }
  void LetGo() const {
    for (const fs::path& f : fifos_) {
      struct stat st {};
      if (::lstat(f.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) continue;
      // Opens only while a reader has it open; the close ends its read.
      if (const int w = ::open(f.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); w >= 0) ::close(w);
      if (const int r = ::open(f.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); r >= 0) {
        char buffer[65536];
        while (::read(r, buffer, sizeof buffer) > 0) {
        }
        ::close(r);
      }
    }
  }

  std::vector<fs::path> fifos_;
  std::map<ino_t, fs::path> inodes_;
  std::chrono::milliseconds bound_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  std::string step_ = "before the steps";
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::set<std::string> held_;
  std::thread thread_;
};

// Names that do not recur from run to run (a process id, a counter or the
// time in them), the client's own command file, and the compile's outputs
// the XML names (the generated VCD file here), which are the user's.
bool IsOwnFixedName(const fs::path& relative) {
  static const std::regex varying(R"(\.tmp[0-9]+_[0-9]+$|^recovered_)");
  const std::string name = relative.filename().string();
  if (std::regex_search(name, varying)) return false;
  if (relative == fs::path("tmp") / "__cmd.txt") return false;
  if (relative == "traffic.vcd") return false;
  return true;
}

bool NothingAtName(const fs::path& p) { return !fs::exists(fs::symlink_status(p)); }
bool IsRegularAtName(const fs::path& p) { return fs::is_regular_file(fs::symlink_status(p)); }

size_t TraceFrames(const fs::path& trace) {
  nelvo::TraceReader reader;
  if (!reader.Open(trace)) return 0;
  size_t n = 0;
  nelvo::TraceRecord rec;
  while (reader.Next(rec) == nelvo::TraceReadStatus::kRecord) n += rec.head.kind == nelvo::kKindFrame;
  return n;
}

size_t Count(const std::vector<nelvo::IndexRecord>& records, std::initializer_list<uint8_t> types) {
  size_t n = 0;
  for (const nelvo::IndexRecord& r : records) n += std::find(types.begin(), types.end(), r.type) != types.end();
  return n;
}

constexpr int kLostTraceFrames = 60;
constexpr int kLostAfter = 25;

// What the lists showed under the filter the steps set.
struct FilterShown {
  std::string filterIdx;  // size and hash of tmp/filter.idx
  std::string notice;
};

class StepsOnUnit : public nelvo::gui_test::FileMenuOnUnit {
 protected:
  void SetUp() override {
    // A write into a FIFO whose reader the test closed fails instead.
    ::signal(SIGPIPE, SIG_IGN);
    FileMenuOnUnit::SetUp();
    ASSERT_TRUE(foreign_.ok());
    for (const char* folder : {"traffic", "traces", "vcd", "saved"}) fs::create_directories(Base(folder));
    WriteInputs();
  }
  void TearDown() override {
    {
      std::lock_guard<std::mutex> lock(nelvo::ChannelDefinitionsMutex);
      nelvo::g_channelDefinitions[nelvo::kUserChannel] = nelvo::ChannelDefinition{};
    }
    FileMenuOnUnit::TearDown();
    // Whatever the program's end still asks of a FIFO is let go too.
    fifoWatch_.reset();
  }

  void WriteInputs() {
    namespace t = nelvo::test;
    // Writes to two devices and pings, a frame lost after the first part:
    // the no-lost list parts from sf.idx there.
    {
      t::TraceBuilder b(Base("traces/lost.ktr"));
      for (int i = 0; i < kLostTraceFrames; ++i) {
        if (i == kLostAfter) b.Event(nelvo::kIdxLostFrame, static_cast<uint32_t>(i));
        if (i % 3 == 0) {
          b.Frame(t::Ping());
        } else {
          b.Frame(t::Access(nelvo::kOpWrite, 1 + i % 2, 0x10 + static_cast<uint32_t>(i), static_cast<uint8_t>(i)));
        }
      }
      b.End();
      b.Close();
    }
    userFirst_ = t::WriteUserPortTrace(Base("traces/user.ktr"), 3);
    const fs::path vcd = fs::path(QVO_TEST_DATA) / "nelvo_backend/imports/sigrok_frames.vcd";
    fs::copy_file(vcd, Base("vcd/frames.vcd"));
    fs::copy_file(vcd, Base("vcd/aside.vcd"));
    const std::string write = "opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"0x0010\" Data=\"0x11\"";
    const std::string ping = "opcode=\"ping\"";
    std::string frames;
    for (int i = 0; i < 40; ++i) frames += nelvo::gui_test::Frame(i % 2 == 0 ? ping : write);
    ASSERT_TRUE(platform::AtomicWrite(Base("traffic/played.xml"),
                                      "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n<Clock "
                                      "freq=\"3072000\" />\r\n</Init>\r\n" +
                                          frames + "</Generate>\r\n"));
  }

  fs::path Tmp() { return base_.path() / "tmp"; }
  MyRightLabels* Panel() { return frame_->right_labels(); }
  void Press(wxWindow* parent, int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(parent->FindWindow(id));
    parent->GetEventHandler()->ProcessEvent(event);
    nelvo::gui_test::Pump();
  }
  void Settle() {
    ASSERT_TRUE(TickUntil([&] { return !frame_->canvas()->index_jobs_busy() && Files().Pending() == 0; }));
    nelvo::gui_test::Pump(1);
    nelvo::gui_test::Redraw(frame_->monitor_panel());
  }
  void Send(wxWindow* control, wxEventType type, int value) {
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(value);
    control->GetEventHandler()->ProcessEvent(event);
  }
  template <class PageOfPanel>
  void Set(const PageOfPanel& page, int id, bool on) {
    auto* box = dynamic_cast<wxCheckBox*>(page.control(id));
    ASSERT_NE(box, nullptr) << id;
    box->SetValue(on);
    Send(box, wxEVT_CHECKBOX, on ? 1 : 0);
  }
  void Select(int id, int index) {
    auto* combo = dynamic_cast<wxComboBox*>(Panel()->data_config_page().control(id));
    ASSERT_NE(combo, nullptr);
    combo->SetSelection(index);
    Send(combo, wxEVT_COMBOBOX, index);
  }
  void Enter(int id, const std::string& text) {
    auto* field = dynamic_cast<wxTextCtrl*>(Panel()->data_config_page().control(id));
    ASSERT_NE(field, nullptr);
    field->ChangeValue(text);
    Send(field, wxEVT_TEXT_ENTER, 0);
  }
  // The lists of the trace just decoded hold each of its frames, and the
  // no-lost list all but the lost records.
  void ListsHoldEveryFrame(const fs::path& trace, const std::string& step) {
    const size_t frames = TraceFrames(trace);
    EXPECT_GT(frames, 0u) << step;
    const std::vector<nelvo::IndexRecord> sf = nelvo::test::ReadIndex(Tmp() / "sf.idx");
    const std::vector<nelvo::IndexRecord> noLost = nelvo::test::ReadIndex(Tmp() / "sf_nolost.idx");
    EXPECT_EQ(Count(sf, {nelvo::kIdxFrame}), frames) << step;
    EXPECT_EQ(Count(noLost, {nelvo::kIdxFrame}), frames) << step;
    const size_t lost = Count(sf, {nelvo::kIdxLostFrame, nelvo::kIdxUnknown, nelvo::kIdxGap});
    EXPECT_EQ(Count(noLost, {nelvo::kIdxLostFrame, nelvo::kIdxUnknown, nelvo::kIdxGap}), 0u) << step;
    EXPECT_EQ(noLost.size() + lost, sf.size()) << step;
  }

  struct Step {
    const char* name;
    std::function<void()> run;
  };
  std::vector<Step> Steps();
  // Runs each step; `begin` is told of each before it runs.
  void RunSteps(const std::function<void(const std::string&)>& begin, const std::function<void()>& after) {
    for (const Step& s : Steps()) {
      SCOPED_TRACE(s.name);
      begin(s.name);
      ASSERT_NO_FATAL_FAILURE(s.run());
      after();
    }
  }

  qvo::test::ForeignNames foreign_;
  std::unique_ptr<FifoWatch> fifoWatch_;
  uint32_t userFirst_ = 0;
  std::vector<FilterShown> filterShown_;  // one per run of the steps
};

std::vector<StepsOnUnit::Step> StepsOnUnit::Steps() {
  return {
      {"OpenKTR of a trace with a lost frame",
       [this] {
         const fs::path trace = Base("traces/lost.ktr");
         ASSERT_EQ(CommandUntilDone("OpenKTR,014," + trace.string()), 0);
         ASSERT_NO_FATAL_FAILURE(Settle());
         EXPECT_EQ(Files().LastResult(), 0);
         ListsHoldEveryFrame(trace, "OpenKTR");
       }},
      {"Enumeration, the filter and the search",
       [this] {
         MyTopLabels* top = frame_->top_labels();
         Press(top, v::kIdEnumeration);
         ASSERT_NO_FATAL_FAILURE(Settle());
         Press(top, v::kIdSynthetic);
         Press(top, v::kIdFilter);
         Set(Panel()->filter_page(), 6068, true);  // "Write"
         Press(Panel(), v::kIdFilterDevice0 + 1);
         Press(Panel(), v::kIdFilterInclude);
         ASSERT_NO_FATAL_FAILURE(Settle());
         EXPECT_TRUE(v::g_listState.filterOn);
         const std::optional<std::string> kept = platform::ReadFile(Tmp() / "filter.idx");
         filterShown_.push_back({kept ? qvo::test::ForeignNames::Digest(*kept) : "no filter.idx",
                                 frame_->monitor_panel()->list_notice()});
         Press(Panel(), v::kIdFilterOff);
         ASSERT_NO_FATAL_FAILURE(Settle());
         auto* field = dynamic_cast<wxTextCtrl*>(top->control(v::kIdSearchField));
         ASSERT_NE(field, nullptr);
         field->SetValue("write");
         wxCommandEvent enter(wxEVT_TEXT_ENTER, v::kIdSearchField);
         enter.SetEventObject(field);
         top->GetEventHandler()->ProcessEvent(enter);
         ASSERT_NO_FATAL_FAILURE(Settle());
         EXPECT_EQ(v::g_listState.listKind, v::kListSearch);
         Press(top, v::kIdSynthetic);
         ASSERT_NO_FATAL_FAILURE(Settle());
       }},
      {"a data configuration's Apply",
       [this] {
         prompts_.answers = {Base("traces/user.ktr").string()};
         ASSERT_NO_FATAL_FAILURE(MenuAndWait(kIdOpenTrace));
         Panel()->SetPanelMode(v::kPanelDataConfig);
         const Page& page = Panel()->data_config_page();
         Select(Page::kIdPacking, 0);
         Select(Page::kIdGroupCount, 0);
         Select(Page::kIdFlow, 0);
         Set(page, Page::kIdChannel1, true);
         Enter(Page::kIdSampleLength, "16");
         Enter(Page::kIdInterval, std::to_string(nelvo::test::kUserPortColumns * nelvo::test::kUserPortRows));
         Select(Page::kIdHStart, 1);
         Select(Page::kIdHStop, 1);
         Enter(Page::kIdBeginFrame, std::to_string(userFirst_));
         Enter(Page::kIdEndFrame, std::to_string(userFirst_ + 1));
         Set(page, Page::kIdEnable, true);
         const int finished = Files().Finished();
         wxCommandEvent click(wxEVT_BUTTON, Page::kIdApply);
         click.SetEventObject(Panel()->data_config_page().control(Page::kIdApply));
         Panel()->GetEventHandler()->ProcessEvent(click);
         ASSERT_TRUE(TickUntilJobDone(finished));
         EXPECT_EQ(Files().LastResult(), 0);
         const uint32_t word = nelvo::test::kUserPortWord;
         EXPECT_EQ(nelvo::test::UserPortSamples(Tmp()),
                   (std::vector<std::pair<uint32_t, uint32_t>>{{userFirst_, word}, {userFirst_ + 1, word}}));
         ASSERT_NO_FATAL_FAILURE(Settle());
       }},
      {"File > Import VCD file, then Write and Read SW VSF",
       [this] {
         const fs::path vcd = Base("vcd/frames.vcd");
         prompts_.answers = {vcd.string()};
         prompts_.modal = [](wxDialog& dialog) {
           nelvo::gui_test::Pick(dialog, nelvo::MyVcdLabelSel::kIdDataChoice, "sw_data");
           nelvo::gui_test::Pick(dialog, nelvo::MyVcdLabelSel::kIdClockChoice, "sw_clock");
           return wxID_OK;
         };
         Menu(kIdImportVcd);
         ASSERT_NO_FATAL_FAILURE(Settle());
         EXPECT_TRUE(TitleEndsWith("frames.vcd")) << frame_->GetTitle();
         ListsHoldEveryFrame(Base("vcd/frames.ktr"), "Import VCD");
         prompts_.answers = {Base("saved/view").string()};
         Menu(kIdWriteVsf);
         ASSERT_TRUE(IsRegularAtName(Base("saved/view.vsf")));
         prompts_.answers = {Base("saved/view.vsf").string()};
         prompts_.told.clear();
         const int finished = Files().Finished();
         Menu(kIdReadVsf);
         // A refused file says so and queues no decode.
         ASSERT_TRUE(TickUntil([&] { return !prompts_.told.empty() || Files().Finished() > finished; }));
         ASSERT_EQ(prompts_.told, std::vector<std::string>{});
         ASSERT_TRUE(TickUntilJobDone(finished));
         EXPECT_EQ(Files().LastResult(), 0);
         ASSERT_NO_FATAL_FAILURE(Settle());
         ListsHoldEveryFrame(Files().CurrentTracePath(), "Read SW VSF");
       }},
      {"ImportVcd by command",
       [this] {
         prompts_.modal = [](wxDialog&) {
           ADD_FAILURE() << "a selector was shown";
           return wxID_CANCEL;
         };
         const fs::path vcd = Base("vcd/aside.vcd");
         EXPECT_EQ(Command("ImportVcd,015," + vcd.string() + ",\",!"), 0);
         ASSERT_NO_FATAL_FAILURE(Settle());
         ListsHoldEveryFrame(Base("vcd/aside.ktr"), "command 15");
       }},
      {"a compile, then a live view of the played traffic",
       [this] {
         ASSERT_TRUE(TickUntil([&] { return Green(); }));
         const int compiled = Files().Finished();
         ASSERT_EQ(Command("LoadXML,020," + Base("traffic/played.xml").string()), 0);
         ASSERT_TRUE(TickUntilJobDone(compiled));
         ASSERT_EQ(Command("StartRecordMessages,009"), 0);
         nelvo::BoardThread* board = frame_->canvas()->backend().board_thread();
         ASSERT_TRUE(TickUntil([&] { return board->LiveView(); }));
         ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
         ASSERT_TRUE(TickUntilPlayed());
         nelvo::gui_test::Redraw(frame_->monitor_panel());
         ASSERT_EQ(Command("StopRecordMessages,010"), 0);
         ASSERT_TRUE(TickUntil([&] { return !board->LiveView() && Files().Pending() == 0; }));
         ASSERT_NO_FATAL_FAILURE(Settle());
       }},
      {"a recording of the played traffic",
       [this] {
         ASSERT_NO_FATAL_FAILURE(RecordPlayedTraffic(Base("traffic/played.xml"), Base("saved/recorded")));
         ASSERT_NO_FATAL_FAILURE(Settle());
         ListsHoldEveryFrame(Base("saved/recorded.ktr"), "recording");
         EXPECT_GE(TraceFrames(Base("saved/recorded.ktr")), 40u);
       }},
  };
}

class OwnFilesOfTheSteps : public StepsOnUnit, public ::testing::WithParamInterface<Foreign> {};

// A dangling link, a link to a file outside the base folder or a FIFO at
// every name the steps write: nothing outside the base folder is created or
// changed, no FIFO is held open, every step answers and its lists hold
// every frame, and each of those names ends as a file of the program's own.
TEST_P(OwnFilesOfTheSteps, AreNeverWrittenThroughALinkAndNeverWaitOnAFifo) {
  std::set<fs::path> names;
  {
    NameWatch watch(base_.path(), Base("saved"));
    ASSERT_TRUE(watch.ok());
    ASSERT_NO_FATAL_FAILURE(RunSteps([](const std::string&) {}, [&] { watch.Take(); }));
    watch.Take();
    ASSERT_TRUE(watch.ok()) << "events lost";
    for (const fs::path& n : watch.names())
      if (IsOwnFixedName(n)) names.insert(n);
  }
  // The names a step makes and renames away, and those of each kind of step.
  for (const char* must : {"tmp/sf.idx", "tmp/sf_nolost.idx.part", "tmp/history.bin", "tmp/dataprop.bin",
                           "tmp/in.sig", "tmp/index.bin.part", "vcd/frames.si1", "vcd/frames.ktr.part",
                           "tmp/search.txt", "tmp/enum.idx"}) {
    EXPECT_EQ(names.count(must), 1u) << must;
  }

  // Each link's target is named by the order of its placing.
  std::vector<fs::path> placed;
  std::vector<fs::path> fifos;
  for (const fs::path& n : names) {
    ASSERT_TRUE(foreign_.Place(base_.path() / n, GetParam())) << n;
    placed.push_back(n);
    if (GetParam() == Foreign::kFifo) fifos.push_back(base_.path() / n);
  }
  fifoWatch_ = std::make_unique<FifoWatch>(fifos, std::chrono::seconds(10));
  // A step cut short still leaves what it did to be checked.
  EXPECT_NO_FATAL_FAILURE(RunSteps([&](const std::string& step) { fifoWatch_->Begin(step); }, [] {}));
  fifoWatch_->Begin("after the steps");
  nelvo::gui_test::Redraw(frame_);
  EXPECT_EQ(fifoWatch_->held(), std::set<std::string>{});
  const std::map<std::string, std::string> outside = foreign_.Outside();
  std::vector<fs::path> writtenThrough;
  for (size_t i = 0; i < placed.size(); ++i) {
    const std::string tag = std::to_string(i);
    const std::string target = GetParam() == Foreign::kDanglingLink ? "nowhere_" + tag : "kept_" + tag + ".bin";
    const auto now = outside.find(target);
    const auto was = foreign_.expected().find(target);
    const bool same = now == outside.end() ? was == foreign_.expected().end()
                                           : was != foreign_.expected().end() && was->second == now->second;
    if (!same) writtenThrough.push_back(placed[i]);
  }
  EXPECT_EQ(writtenThrough, std::vector<fs::path>{}) << "written through the link";
  EXPECT_EQ(outside, foreign_.expected());
  for (const fs::path& n : names) {
    EXPECT_TRUE(NothingAtName(base_.path() / n) || IsRegularAtName(base_.path() / n)) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, OwnFilesOfTheSteps, ::testing::ValuesIn(qvo::test::kForeignInputs),
                         [](const ::testing::TestParamInfo<Foreign>& info) {
                           switch (info.param) {
                             case Foreign::kDanglingLink: return std::string("DanglingLink");
                             case Foreign::kLinkOutside: return std::string("LinkOutside");
                             case Foreign::kFifo: return std::string("Fifo");
                           }
                           return std::string("Other");
                         });

// What a user may leave at the name of a folder the steps make.
enum class AtFolder { kLinkToFolderOutside, kDanglingLink, kFifo, kFile };

const char* AtFolderName(AtFolder kind) {
  switch (kind) {
    case AtFolder::kLinkToFolderOutside: return "LinkToFolderOutside";
    case AtFolder::kDanglingLink: return "DanglingLink";
    case AtFolder::kFifo: return "Fifo";
    case AtFolder::kFile: return "File";
  }
  return "Other";
}

void PrintTo(AtFolder kind, std::ostream* os) { *os << AtFolderName(kind); }

class OwnFoldersOfTheSteps : public StepsOnUnit, public ::testing::WithParamInterface<AtFolder> {
 protected:
  // Puts the kind at `name`: a link names a folder outside of its own
  // (holding a filter file of known bytes and one of another name) or one
  // that must never come to be.
  void PlaceAt(const fs::path& name, int tag) {
    std::error_code ec;
    fs::remove_all(name, ec);
    const fs::path target = foreign_.outside() / ("folder_" + std::to_string(tag));
    switch (GetParam()) {
      case AtFolder::kLinkToFolderOutside:
        fs::create_directories(target);
        ASSERT_TRUE(platform::AtomicWrite(target / "filter.idx", std::string(136, '\x5a')));
        ASSERT_TRUE(platform::AtomicWrite(target / "notes.txt", "the user's"));
        fs::create_directory_symlink(target, name);
        break;
      case AtFolder::kDanglingLink: fs::create_symlink(target, name); break;
      case AtFolder::kFifo: ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); break;
      case AtFolder::kFile: ASSERT_TRUE(platform::AtomicWrite(name, "a file")); break;
    }
  }
  // Every file below the outside folder with its size and hash.
  std::map<fs::path, std::string> Outside() const {
    std::map<fs::path, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(foreign_.outside())) {
      const fs::path relative = e.path().lexically_relative(foreign_.outside());
      if (e.is_directory()) {
        files[relative] = "folder";
      } else {
        const std::optional<std::string> bytes = platform::ReadFile(e.path());
        files[relative] = bytes ? qvo::test::ForeignNames::Digest(*bytes) : "not a file";
      }
    }
    return files;
  }
};

// The folders a step makes of its own (the filter's staging folder) with a
// link to a folder outside, a dangling link, a FIFO or a file at their
// names: nothing outside the base folder changes, the filter keeps what it
// kept in the clean run, and each name ends as a real folder.
TEST_P(OwnFoldersOfTheSteps, AreMadeAfreshWhereNoRealFolderStands) {
  std::set<fs::path> folders;
  {
    NameWatch watch(base_.path(), Base("saved"));
    ASSERT_TRUE(watch.ok());
    ASSERT_NO_FATAL_FAILURE(RunSteps([](const std::string&) {}, [&] { watch.Take(); }));
    watch.Take();
    ASSERT_TRUE(watch.ok()) << "events lost";
    folders = watch.folders();
  }
  EXPECT_EQ(folders, std::set<fs::path>{fs::path("tmp") / "filter_build"});
  ASSERT_EQ(filterShown_.size(), 1u);
  const FilterShown clean = filterShown_.front();
  ASSERT_NE(clean.filterIdx, "no filter.idx");
  ASSERT_EQ(clean.notice, "");

  int tag = 0;
  for (const fs::path& n : folders) ASSERT_NO_FATAL_FAILURE(PlaceAt(base_.path() / n, tag++));
  const std::map<fs::path, std::string> before = Outside();
  std::vector<fs::path> fifos;
  if (GetParam() == AtFolder::kFifo)
    for (const fs::path& n : folders) fifos.push_back(base_.path() / n);
  fifoWatch_ = std::make_unique<FifoWatch>(fifos, std::chrono::seconds(10));
  EXPECT_NO_FATAL_FAILURE(RunSteps([&](const std::string& step) { fifoWatch_->Begin(step); }, [] {}));
  fifoWatch_->Begin("after the steps");
  EXPECT_EQ(fifoWatch_->held(), std::set<std::string>{});
  EXPECT_EQ(Outside(), before);
  ASSERT_EQ(filterShown_.size(), 2u);
  EXPECT_EQ(filterShown_.back().filterIdx, clean.filterIdx);
  EXPECT_EQ(filterShown_.back().notice, "");
  for (const fs::path& n : folders) EXPECT_TRUE(fs::is_directory(fs::symlink_status(base_.path() / n))) << n;
}

INSTANTIATE_TEST_SUITE_P(Steps, OwnFoldersOfTheSteps,
                         ::testing::Values(AtFolder::kLinkToFolderOutside, AtFolder::kDanglingLink, AtFolder::kFifo,
                                           AtFolder::kFile),
                         [](const ::testing::TestParamInfo<AtFolder>& info) {
                           return std::string(AtFolderName(info.param));
                         });

}  // namespace nelvo::own_files_test
