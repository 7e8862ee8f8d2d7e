#pragma once
// What the canvas and the main window need of the analyzer's worker threads:
// starting and stopping them, the capture requests, the file jobs and the
// command executor, besides the values the status tick reads.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "nelvo/backend/app/canvas_status_tick.h"
#include "nelvo/backend/session/temp_files.h"

namespace nelvo {
class BoardThread;
}

namespace nelvo::canvas {

class Backend : public tick::TickBackend {
 public:
  // Creates and runs the worker threads.
  virtual void Start() = 0;
  // Asks every worker thread to end and joins it.
  virtual void Stop() = 0;
  // Sends the global hardware configuration to the unit.
  virtual void RequestConfig() {}
  virtual void StartRecording() {}
  virtual void StartLiveView() {}
  // 1 when a recording was stopped, 0 when none ran.
  virtual int StopRecording() { return 0; }
  virtual void StopLiveView() {}
  // Hands the file thread a job (4: convert and decode a recording).
  virtual void PostFileJob(int /*job*/, const std::string& /*path*/) {}
  // The top strip's ABORT: stops the conversion or decode running or waiting
  // on the file thread; false when there was none.
  virtual bool AbortFileJobs() { return false; }
  // Serves at most one batch line and one command file.
  virtual void ExecuteCommand() {}
  // Clears the decoder tables that go with the temporary trace files.
  virtual void ClearTraceTables() { temp_files::ClearTraceTables(); }
  // The board thread, when this back end has one.
  virtual BoardThread* board_thread() { return nullptr; }
};

// A back end without unit or threads: the program runs, nothing is attached.
std::unique_ptr<Backend> MakeIdleBackend();

// The back end the canvas creates; replaced by tests and by the program.
using BackendFactory = std::unique_ptr<Backend> (*)();
void SetBackendFactory(BackendFactory factory);
std::unique_ptr<Backend> CreateBackend();

// What the analyzer did last, shown by the top strip (written by the main
// window and the file thread).
extern std::atomic<int> AnalyzerMode;
// 1 while the live view runs.
extern std::atomic<bool> LiveViewRunning;

// Codes (device x 15 + port) of the data channels active in the decoded
// trace, ascending.
std::vector<int> ActiveStreams();

}  // namespace nelvo::canvas
