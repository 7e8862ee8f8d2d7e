#pragma once
// The real program's main frame on the simulated unit, loaded by name: the
// board back end, or the program's own with the file thread, driven through
// the command files as the automation library drives it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <wx/wx.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "nelvo/backend/unit/board_generator.h"
#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/app/settings_startup.h"
#include "nelvo/gui/views/my_canvas.h"
#include "nelvo/backend/app/canvas_board_backend.h"
#include "nelvo/backend/app/command_program_backend.h"
#include "nelvo/backend/server/command_files.h"
#include "nelvo/gui/frame/my_app.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_panels.h"
#include "nelvo/gui/frame/my_status_bar.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "platform/files.h"
#include "platform/services.h"
#include "tests/nelvo/gui/gui_fixture.h"

namespace nelvo::gui_test {

// The simulated unit's hot-plug controls, bound by name.
struct SimControls {
  SimControls() {
    handle = ::dlopen(QVO_SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return;
    power_on = reinterpret_cast<void (*)()>(::dlsym(handle, "qvosim_PowerOn"));
    attach = reinterpret_cast<void (*)()>(::dlsym(handle, "qvosim_Attach"));
    detach = reinterpret_cast<void (*)()>(::dlsym(handle, "qvosim_Detach"));
  }
  bool ok() const { return power_on && attach && detach; }
  void* handle = nullptr;
  void (*power_on)() = nullptr;
  void (*attach)() = nullptr;
  void (*detach)() = nullptr;
};

inline SimControls& Sim() {
  static SimControls sim;
  return sim;
}

// A small file system of its own (a tmpfs, which needs the right to mount)
// over a folder, unmounted when it goes.
class SmallDisk {
 public:
  SmallDisk() = default;
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  ~SmallDisk() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  // size as mount takes it ("24m"); false when it cannot be mounted.
  bool Mount(const std::filesystem::path& at, const std::string& size) {
    at_ = at;
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    return mounted_;
  }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
};

// A folder of its own off the base folder's disk, removed with what it
// holds when it goes.
class FolderOffTheBase {
 public:
  FolderOffTheBase() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qvo_off_base_XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  FolderOffTheBase(const FolderOffTheBase&) = delete;
  FolderOffTheBase& operator=(const FolderOffTheBase&) = delete;
  ~FolderOffTheBase() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class SimulatedUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWx();
    ASSERT_TRUE(Sim().ok());
    ::setenv("QVO_UNIT_LIBRARY", QVO_SIM_LIBRARY, 1);
    std::filesystem::path source = std::filesystem::path(QVO_TEST_DATA).parent_path().parent_path() / "nelvo" / "data" / "qvo.bit";
    std::filesystem::copy_file(source, base_ / "libs" / "qvo.bit");
    Sim().power_on();
    nelvo::canvas::SetBackendFactory(Factory());
    MyApp::InitDefaults();
    frame_ = new MyFrame();
    frame_->Show(true);
    frame_->Maximize(false);
    frame_->SetClientSize(1200, 1000);
    frame_->status_bar()->timer().Stop();
    // On the screen at that size, as the X server has it.
    Redraw(frame_);
  }
  virtual nelvo::canvas::BackendFactory Factory() const { return &nelvo::canvas::MakeBoardBackend; }
  void TearDown() override {
    if (frame_ != nullptr) {
      frame_->Destroy();  // joins the board thread
      Pump();
    }
    nelvo::canvas::SetBackendFactory(nullptr);
    ::unsetenv("QVO_UNIT_LIBRARY");
  }
  // Ticks until cond holds; the limit only guards against a hang.
  bool TickUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
      frame_->status_bar()->OnTick();
      Pump(1);
      if (cond()) return true;
      platform::SleepMs(50);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }
  // Ticks until the unit's generator has played its image to the end.
  bool TickUntilPlayed() {
    return TickUntil([] { return nelvo::GeneratorStopped.load() == 1; });
  }
  wxButton* Hw() { return frame_->status_bar()->hardware_indicator(); }
  bool Green() { return Hw()->IsEnabled() && Hw()->GetBackgroundColour() == wxColour(0, 170, 0); }

  qvo::test::TempBase base_;
  MyFrame* frame_ = nullptr;
};


// The program's own back end (with the file thread) on the simulated unit,
// driven through the command files as the automation library drives it.
class ProgramOnSimulatedUnit : public SimulatedUnit {
 protected:
  nelvo::canvas::BackendFactory Factory() const override { return &nelvo::MakeProgramBackend; }

  // One command line; the status tick runs it. INT_MIN when no answer came.
  int Command(const std::string& line) {
    platform::Remove(nelvo::StatusFilePath());
    EXPECT_TRUE(platform::AtomicWrite(nelvo::CommandFilePath(), line));
    if (!TickUntil([] { return platform::Exists(nelvo::StatusFilePath()); })) return INT_MIN;
    const std::string status = platform::ReadFile(nelvo::StatusFilePath()).value_or("");
    platform::Remove(nelvo::StatusFilePath());
    return std::atoi(status.c_str());
  }
  // Repeats a command that is refused while a file job runs.
  int CommandUntilDone(const std::string& line) {
    int result = Command(line);
    qvo::test::WaitUntil([&] { return result == 0 || (result = Command(line)) == 0; }, kPatience,
                         std::chrono::milliseconds(100));
    return result;
  }
  nelvo::FileThread& Files() {
    return dynamic_cast<nelvo::ProgramBackend&>(frame_->canvas()->backend()).file_thread();
  }
  // Ticks until the file thread has finished a job more than `finished` and
  // none waits, then lets the windows take the job's end: the thread queues
  // it on them before its count grows, so one turn of events runs it.
  bool TickUntilJobDone(int finished) {
    if (!TickUntil([&] { return Files().Finished() > finished && Files().Pending() == 0; })) return false;
    Pump(1);
    return true;
  }
  // Compiles and plays the traffic while recording, then saves the trace
  // once the unit has played it all.
  void RecordPlayedTraffic(const std::filesystem::path& xml, const std::filesystem::path& saved) {
    ASSERT_EQ(Command("LoadXML,020," + xml.string()), 0);
    ASSERT_EQ(Command("StartRecordFull,007"), 0);
    nelvo::BoardThread* thread = frame_->canvas()->backend().board_thread();
    ASSERT_TRUE(TickUntil([&] { return thread->Recording(); }));
    // Play answers busy until the compile has written the generator file.
    ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
    ASSERT_TRUE(TickUntilPlayed());
    ASSERT_EQ(Command("StopRecordFull,008"), 0);
    ASSERT_EQ(CommandUntilDone("SaveAsKTR,013," + saved.string()), 0);
  }
};

// One frame of traffic XML with its control word.
inline std::string Frame(const std::string& cw, const std::string& extra = "") {
  return "<Swframe Repeat=\"1\" rows=\"48\" cols=\"2\" StaticSync=\"177\" DynamicSync=\"Valid\" " + extra +
         " >\r\n   <controlword " + cw + " />\r\n</Swframe>\r\n";
}

}  // namespace nelvo::gui_test
