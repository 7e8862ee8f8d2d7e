#pragma once
// The file thread runs the long file jobs of the main frame (open a trace,
// compile traffic XML, finish and decode a stopped recording) one at a time.
// A job is posted only into an empty slot: a poster is told when a job is
// still pending, so no job is silently replaced.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace nelvo {

class WriteThread;
class BoardThread;
class CompilerHost;

enum FileJobCode : int32_t {
  kFileJobNone = 0,
  kFileJobOpenTrace = 1,
  kFileJobCompile = 2,
  kFileJobNothing = 3,
  kFileJobConvertRecording = 4,
};

// What the jobs ask of the windows; the GUI marshals these to its thread.
class FileJobHost {
 public:
  virtual ~FileJobHost() = default;
  virtual void EnableControls(bool /*enable*/) {}
  virtual void ParseTrace(const std::filesystem::path& /*trace*/) {}
  virtual void ApplyMode(int /*analyzerMode*/) {}
  virtual void CompileFinished(int /*errors*/, const std::string& /*firstErrorLine*/) {}
};

class FileThread {
 public:
  FileThread(WriteThread* writer, BoardThread* board, FileJobHost* host = nullptr);
  ~FileThread();
  FileThread(const FileThread&) = delete;
  FileThread& operator=(const FileThread&) = delete;

  void Start();
  void Stop();
  // Posts a job; false (nothing changed) while another job is pending.
  bool Post(int job, const std::filesystem::path& path);
  int Pending() const { return fileJob_.load(); }
  int CurrentJob() const { return currentJob_.load(); }
  // Jobs finished since start.
  int Finished() const { return finished_.load(); }
  // The trace the last job opened.
  std::filesystem::path CurrentTracePath() const;

  // The compiler's link to the board thread and the windows (job 2).
  void SetCompilerHost(CompilerHost* host) { compilerHost_ = host; }

  // How long job 4 waits for the recording to be closed (100 ms steps).
  void SetCloseWaitSteps(int steps) { closeWaitSteps_ = steps; }

 private:
  void Run();
  void RunJob(int job, const std::filesystem::path& path);
  void OpenTrace(const std::filesystem::path& path);
  void ImportTraffic(const std::filesystem::path& path);
  void ConvertRecording();

  WriteThread* writer_;
  BoardThread* board_;
  FileJobHost* host_;
  FileJobHost nullHost_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> fileJob_{0};
  std::atomic<int> currentJob_{0};
  std::atomic<int> finished_{0};
  mutable std::mutex mutex_;
  std::filesystem::path jobPath_;
  std::filesystem::path tracePath_;
  int closeWaitSteps_ = 1000;
  CompilerHost* compilerHost_ = nullptr;
};

}  // namespace nelvo
