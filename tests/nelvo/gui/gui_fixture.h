#pragma once
// The toolkit started once for the whole suite, a fresh base folder per
// test, and a back end the test drives.
#include <gtest/gtest.h>
#include <wx/wx.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "nelvo/backend/app/canvas_backend.h"
#include "tests/support/temp_base.h"
#include "tests/support/wait.h"

namespace nelvo::gui_test {

// A back end whose values the test sets; records the requests it gets.
class FakeBackend : public canvas::Backend {
 public:
  std::atomic<int> activity{0}, progress{0}, devices{0}, open_requests{0}, config_requests{0};
  std::atomic<int> stop_recordings{0}, threads_running{0};
  std::atomic<bool> open{false}, opened_ok{false}, recording{false};
  std::atomic<uint32_t> recorded{0}, bus_clock{0}, bus_status{0};
  std::atomic<bool> playing{false}, clock_stopped{false};
  std::atomic<int64_t> start{0};
  std::mutex mutex;
  std::vector<std::pair<int, std::string>> file_jobs;

  void Start() override { threads_running = 1; }
  void Stop() override { threads_running = 0; }
  void RequestConfig() override { ++config_requests; }
  void StartRecording() override {
    recording = true;
    activity = 3;
  }
  int StopRecording() override {
    ++stop_recordings;
    bool was = recording.exchange(false);
    activity = 0;
    return was ? 1 : 0;
  }
  void PostFileJob(int job, const std::string& path) override {
    std::lock_guard<std::mutex> lock(mutex);
    file_jobs.emplace_back(job, path);
  }
  int ActivityState() override { return activity; }
  int ProgressPercent() override { return progress; }
  void SetProgressPercent(int v) override { progress = v; }
  int SubProgressPercent() override { return -1; }
  std::string BoardStatusText() override { return "Idle"; }
  std::string TriggerStatusText() override { return {}; }
  uint32_t BusClockMeasured() override { return bus_clock; }
  bool NewLiveData() override { return false; }
  void ClearNewLiveData() override {}
  int LastLiveMessageId() override { return 0; }
  bool GeneratorPlaying() override { return playing; }
  bool GeneratorStopped() override { return false; }
  void ClearGeneratorFlags() override {}
  bool ClockStopped() override { return clock_stopped; }
  int AutoRestart() override { return 0; }
  int AutoRestartCount() override { return 0; }
  void SetAutoRestartCount(int) override {}
  void RequestRestartClock() override {}
  bool TakeHardwareConfigChanged() override { return false; }
  bool BoardIsOpen() override { return open; }
  bool TakeBoardOpenedOk() override { return opened_ok.exchange(false); }
  uint32_t BusStatusWord() override { return bus_status; }
  int DeviceCount() override { return devices; }
  void RequestOpen() override { ++open_requests; }
  uint64_t FullReadIdx() override { return recorded; }
  int64_t RecordStartTime() override { return start; }
  bool TriggerSeen() override { return true; }
};

// The fake of the canvas made last.
FakeBackend* LastFake();
std::unique_ptr<canvas::Backend> MakeFake();

// Starts the toolkit on first use.
void EnsureWx();

// Lets the toolkit run pending events.
void Pump(int rounds = 3);

using qvo::test::kPatience;

// Runs the toolkit's events until cond() holds, or false once `limit` has
// passed.
bool PumpUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit = kPatience);

// What `paints` counts during `span` of the window left alone, once the
// paints its last change asked for have come to an end (a quarter of a
// second without one; bounded, as a window that never rests fails on the
// count).
int PaintsAtRest(const std::function<int()>& paints, std::chrono::milliseconds span);

// A window class registered by name, made through its name and created on
// the frame at (0, 0) in the size; the frame is shown. Null when the name
// is not registered or names another class.
template <class Panel>
Panel* MakeByName(const char* name, wxFrame* frame, wxSize size) {
  wxObject* made = wxCreateDynamicObject(name);
  Panel* panel = wxDynamicCast(made, Panel);
  if (panel == nullptr) {
    delete made;
    return nullptr;
  }
  panel->Create(frame, wxID_ANY, wxPoint(0, 0), size);
  frame->Show();
  EXPECT_TRUE(PumpUntil([panel] { return panel->IsShownOnScreen(); })) << name << " never shown";
  return panel;
}

// Asks for a repaint of the shown window and waits until the toolkit has
// drawn it (a failure when it never is).
void Redraw(wxWindow* window);

// What a shown window shows in its client area, after a repaint, read from
// the window (for pixel checks).
wxImage Screenshot(wxWindow* window);

// Saves what the screen shows of the window as a PNG file, beside the test
// program.
bool SaveScreenshot(wxWindow* window, const char* file);

// Whether the pixel at x, y lies within `tolerance` of c in each channel
// (false outside the picture).
bool Near(const wxImage& shot, int x, int y, const wxColour& c, int tolerance = 12);

}  // namespace nelvo::gui_test
