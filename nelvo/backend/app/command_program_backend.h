#pragma once
// The analyzer program's back end: the board thread with the write thread
// and the file thread beside it, and the commands' operations on trace
// files, traffic, injection and exports, which need no window.
#include <filesystem>
#include <mutex>
#include <string>

#include "nelvo/backend/app/canvas_board_backend.h"
#include "nelvo/backend/app/command_board_backend.h"
#include "nelvo/backend/session/compiler_board_host.h"
#include "nelvo/backend/session/file_thread.h"
#include "nelvo/backend/session/write_thread.h"

namespace nelvo {

class Sig2Bin;
class Vcd2Sig;

// The end of a file job: the trace it opened or converted is decoded into
// the tmp folder, and the mode it leaves is published.
// The windows' own calls go on to the host the program sets.
class CommandFileJobHost : public FileJobHost {
 public:
  int ParseTrace(const std::filesystem::path& trace) override;
  int ParseMessages(const std::filesystem::path& trace) override;
  void ApplyMode(int analyzerMode) override;
  void EnableControls(bool enable) override;
  void CompileFinished(int errors, const std::string& firstErrorLine) override;
  void JobFinished(int job, int result) override;
  // Null stops the calls; a call running when it changes ends first.
  void SetWindows(FileJobHost* windows);

 private:
  std::mutex windowsMutex_;
  FileJobHost* windows_ = nullptr;
};

// The canvas's back end in the program: a finished recording is converted
// and decoded by the file thread.
class ProgramBackend : public canvas::BoardBackend {
 public:
  ProgramBackend();
  ~ProgramBackend() override;

  void Start() override;
  void Stop() override;
  void PostFileJob(int job, const std::string& path) override;
  bool AbortFileJobs() override { return files_.Abort(); }

  FileThread& file_thread() { return files_; }
  // Where the file jobs' window calls go; null for none.
  void SetWindowCalls(FileJobHost* windows) { host_.SetWindows(windows); }

 private:
  CommandFileJobHost host_;
  // Outlives the file thread, whose compiles use it.
  BoardCompilerHost compilerHost_;
  WriteThread writer_;
  FileThread files_;
};

std::unique_ptr<canvas::Backend> MakeProgramBackend();

// What a menu import did: the decoder's result, the converter's failure, -2
// while a capture runs, or -8 while a file job runs; whether its trace was
// decoded as the current trace; and, when the converter made no trace, its
// reason. Without a trace the one shown stays, and so does an older trace
// of the new name.
struct ImportOutcome {
  int result = 0;
  bool decoded = false;
  std::string failure;
};

// The commands' operations that the back end serves; the capture start and
// stop, which go through the main window, are left to the class that
// completes it.
class ProgramCommandBackend : public BoardCommandBackend {
 public:
  // Without a file thread the file jobs answer "not served".
  ProgramCommandBackend(BoardThread& thread, FileThread* files) : BoardCommandBackend(thread), files_(files) {}

  std::filesystem::path CurrentTracePath() override;
  int SaveTraceAs(const std::filesystem::path& target) override;
  int OpenTrace(const std::filesystem::path& path) override;
  int ImportVcd(const std::filesystem::path& vcd, const std::string& dataId, const std::string& clockId) override;
  int ExportData(const DataExportRequest& request) override;
  int ExportMessages(const MessageExportRequest& request) override;
  int LoadTrafficFile(const std::filesystem::path& path) override;
  int OpenTraffic(const std::filesystem::path& path) override;
  int PlayTrafficFile() override;
  int InjectFile(const std::filesystem::path& path) override;
  int InjectWord(uint32_t high, uint32_t low) override;
  // From the board thread: a recording or a live view it runs.
  std::string RunningCapture() override;

  // The menu's imports: samples of a VCD whose signals the reader has set,
  // and a logic-analyser text file; each is converted beside its source
  // and decoded as the current trace.
  ImportOutcome ImportVcdSamples(Vcd2Sig& reader, const std::filesystem::path& vcd);
  ImportOutcome ImportLa(const std::filesystem::path& text);
  // The data-configuration page's "Apply": the user data configuration
  // extracted from the current trace's decode by the file thread. 0 queued,
  // -2 without a file thread, -4 without a current trace, -8 while a file
  // job runs.
  int ExtractUserDataConfig(uint32_t beginFrame, uint32_t endFrame);
  // A stand-alone raw signal capture converted into the recording's trace
  // and decoded by the file thread. 0 queued, -2 without a file thread, -4
  // when the file is missing, -8 while a file job or a capture runs.
  int ImportSignalData(const std::filesystem::path& raw);
  // Whether a file job runs or waits: the trace files are then in use.
  bool FileThreadBusy() const;

  // The generator file that playing loads: the one of the last compile.
  const std::filesystem::path& traffic_file() const { return tg_path_; }

 private:
  ImportOutcome DecodeImport(const std::filesystem::path& name, const Sig2Bin& converter, int converted);
  int StartGenerator(const std::filesystem::path& tg);

  FileThread* files_;
  std::filesystem::path tg_path_;
};

}  // namespace nelvo
