#pragma once
// The file thread runs the long file jobs of the main frame (open a trace,
// compile traffic XML, finish and decode a stopped recording, convert a raw
// capture, extract the user data configuration, convert the capture of a
// recording that a killed run left) one at a time.
// An open or a compile is posted only while the thread is idle: its poster
// is told when another job is running or waiting, so no job is silently
// replaced. The conversion of a stopped recording is never refused: it waits
// behind the running job.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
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
  // A raw capture file the user chose, converted on its own into the
  // recording's trace and decoded; the write thread's files stay untouched.
  kFileJobConvertRawFile = 5,
  // The user data configuration extracted from the current decode
  // (PostUserDataConfig).
  kFileJobUserDataConfig = 6,
  // A stand-alone raw signal capture converted as it was stored (no frame
  // recovery) into the recording's trace and decoded.
  kFileJobImportSignalData = 7,
  // The raw capture of a recording that a killed run left (its kept path),
  // converted as a recording's stop converts it, into the trace file of the
  // same name beside it, with the trigger records that trace held; tried
  // only where the room that trace needs is free. Nothing else changes: the
  // current trace, the windows and the activity stay as they are, and no
  // window is told.
  kFileJobConvertRecovered = 8,
};

// What the jobs ask of the windows; the GUI marshals these to its thread.
class FileJobHost {
 public:
  virtual ~FileJobHost() = default;
  virtual void EnableControls(bool /*enable*/) {}
  // Decodes the converted recording (job 4); the decoder's result.
  virtual int ParseTrace(const std::filesystem::path& /*trace*/) { return 0; }
  // Decodes an opened trace (job 1), older head form included.
  virtual int ParseMessages(const std::filesystem::path& /*trace*/) { return 0; }
  virtual void ApplyMode(int /*analyzerMode*/) {}
  virtual void CompileFinished(int /*errors*/, const std::string& /*firstErrorLine*/) {}
  // After each job with its result (LastResult's value).
  virtual void JobFinished(int /*job*/, int /*result*/) {}
};

class FileThread {
 public:
  FileThread(WriteThread* writer, BoardThread* board, FileJobHost* host = nullptr);
  ~FileThread();
  FileThread(const FileThread&) = delete;
  FileThread& operator=(const FileThread&) = delete;

  void Start();
  void Stop();
  // Posts a job; false (nothing changed) while another job runs or waits.
  // A conversion (job 4) is always taken: it waits behind the jobs before it,
  // and one conversion waiting serves any further one. It converts the
  // recording whose file stands when it is posted, and nothing of one that
  // a later start makes. The start-up
  // conversions of kept captures (job 8) are always taken too, in turn.
  bool Post(int job, const std::filesystem::path& path);
  // Posts the extraction of the user data configuration from `trace` (its
  // decode in the tmp folder) for the frames beginFrame..endFrame; false
  // as Post.
  bool PostUserDataConfig(const std::filesystem::path& trace, uint32_t beginFrame, uint32_t endFrame);
  // The job running, else the one waiting next, else 0.
  int Pending() const;
  int CurrentJob() const { return currentJob_.load(); }
  // Jobs finished since start.
  int Finished() const { return finished_.load(); }
  // Result of the last finished job: the decoder's for an open or a
  // conversion (kDecodeAborted when ABORT marked it), 0 for the others.
  int LastResult() const { return lastResult_.load(); }

  // The top strip's ABORT: marks the open or conversion running or waiting;
  // a marked job stops at its next check of AbortAll and answers
  // kDecodeAborted. A compile is not marked. False when nothing was marked.
  bool Abort();
  // The trace the last job opened.
  std::filesystem::path CurrentTracePath() const;

  // The compiler's link to the board thread and the windows (job 2).
  void SetCompilerHost(CompilerHost* host) { compilerHost_ = host; }

  // How long job 4 waits for the recording to be closed (100 ms steps).
  void SetCloseWaitSteps(int steps) { closeWaitSteps_ = steps; }
  // Run by job 4 once the recording's trace is closed, before its decode:
  // a test holds the thread there while it looks at the disk.
  void SetDecodeGate(std::function<void()> gate);
  // Longest idle sleep: ExitRequest, set without a wake-up, is seen this soon.
  static constexpr int kIdleWaitMs = 10000;

 private:
  struct Job {
    int code = 0;
    std::filesystem::path path;
    bool aborted = false;
    uint32_t beginFrame = 0, endFrame = 0;
    // A conversion's: the generation of the recording's file it converts.
    uint64_t generation = 0;
  };

  void Run();
  int RunJob(const Job& job);
  int OpenTrace(const std::filesystem::path& path);
  void ImportTraffic(const std::filesystem::path& path);
  int ConvertRecording();
  int ConvertRawFile(const std::filesystem::path& raw);
  int ImportSignalData(const std::filesystem::path& raw);
  int ConvertRecovered(const std::filesystem::path& raw);
  int ExtractUserData(const Job& job);
  // The recording's trace becomes the current one; then its decode.
  std::filesystem::path TakeRecordTrace();
  int DecodeRecordTrace(const std::filesystem::path& trace);

  WriteThread* writer_;
  BoardThread* board_;
  FileJobHost* host_;
  FileJobHost nullHost_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> currentJob_{0};
  std::atomic<int> finished_{0};
  std::atomic<int> lastResult_{0};
  // Guards the queue, the running job's abort mark, the hand-over of a job
  // to the loop and AbortAll's changes, so a mark never outlives its job.
  mutable std::mutex mutex_;
  std::deque<Job> queue_;
  // Wakes the loop when a job is posted or the thread is stopped.
  std::condition_variable posted_;
  bool currentAborted_ = false;
  std::filesystem::path tracePath_;
  int closeWaitSteps_ = 1000;
  std::function<void()> decodeGate_;  // under mutex_
  CompilerHost* compilerHost_ = nullptr;
};

}  // namespace nelvo
