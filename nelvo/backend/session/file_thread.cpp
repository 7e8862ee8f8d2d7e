#include "nelvo/backend/session/file_thread.h"

#include <cstdio>

#include "nelvo/backend/session/board_capture.h"
#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/session/current_trace.h"
#include "nelvo/backend/core/data_profile.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/compiler/import_xml.h"
#include "nelvo/backend/convert/raw_converter.h"
#include "nelvo/backend/compiler/stream_generators.h"
#include "nelvo/backend/session/write_thread.h"
#include "platform/files.h"
#include "platform/services.h"

namespace nelvo {

FileThread::FileThread(WriteThread* writer, BoardThread* board, FileJobHost* host)
    : writer_(writer), board_(board), host_(host != nullptr ? host : &nullHost_) {}

FileThread::~FileThread() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

void FileThread::Start() {
  if (thread_.joinable()) return;
  fileJob_.store(0);
  currentJob_.store(0);
  stop_.store(false);
  thread_ = std::thread([this] { Run(); });
}

void FileThread::Stop() { stop_.store(true); }

bool FileThread::Post(int job, const std::filesystem::path& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fileJob_.load() != 0) return false;
  jobPath_ = path;
  fileJob_.store(job);
  return true;
}

std::filesystem::path FileThread::CurrentTracePath() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tracePath_;
}

void FileThread::Run() {
  while (!stop_.load()) {
    const int job = fileJob_.load();
    if (currentJob_.load() == 0 && job != 0) {
      currentJob_.store(job);
      std::filesystem::path path;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        path = jobPath_;
      }
      if (job >= kFileJobOpenTrace && job <= kFileJobConvertRecording) {
        RunJob(job, path);
        finished_.fetch_add(1);
      }
      // A code nobody serves is cleared too, so it cannot block the slot.
      currentJob_.store(0);
      fileJob_.store(0);
    }
    platform::SleepMs(30);
    if (ExitRequest.load()) {
      BoardLoopExit.store(true);
      return;
    }
  }
}

void FileThread::RunJob(int job, const std::filesystem::path& path) {
  if (job == kFileJobNothing) return;
  host_->EnableControls(false);
  switch (job) {
    case kFileJobOpenTrace:
      OpenTrace(path);
      break;
    case kFileJobCompile:
      ImportTraffic(path);
      break;
    case kFileJobConvertRecording:
      if (writer_ != nullptr) writer_->CloseRecordWriteFile();
      ConvertRecording();
      break;
    default:
      break;
  }
  host_->EnableControls(true);
  SetActivity(Activity::kIdle);
}

void FileThread::OpenTrace(const std::filesystem::path& path) {
  SetActivity(Activity::kReadingTrace);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tracePath_ = path;
  }
  SetCurrentTracePath(path);
  ProgressPercent.store(0);
  host_->ParseTrace(path);
  host_->ApplyMode(2);
  ProgressPercent.store(100);
}

void FileThread::ImportTraffic(const std::filesystem::path& path) {
  ProgressPercent.store(0);
  SetActivity(Activity::kReadingTrace);
  int errors = 0;
  std::string firstLine;
  {
    // The stream tags of the traffic need the stream generators.
    StreamGenerators streams;
    ImportXml compiler(compilerHost_, &streams);
    compiler.SetXmlPath(path.string());
    int out = 0;
    compiler.Compile(out);
    data_profile::Publish(compiler.streams());
    std::string errorFile;
    errors = compiler.GetErrors(errorFile);
    if (errors != 0) {
      if (std::FILE* f = platform::Open(errorFile, "r")) {
        char line[3000] = {};
        if (std::fgets(line, sizeof line, f) != nullptr) firstLine = line;
        std::fclose(f);
      } else {
        firstLine = "Can't open error file <" + errorFile + ">";
      }
    }
  }
  host_->CompileFinished(errors, firstLine);
  host_->ApplyMode(8);
  // The init tags' settings reach the unit.
  if (board_ != nullptr) board_->RequestConfig();
  ProgressPercent.store(100);
}

void FileThread::ConvertRecording() {
  SetActivity(Activity::kDecoding);
  const std::filesystem::path trace = RecordTracePath();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tracePath_ = trace;
  }
  SetCurrentTracePath(trace);
  for (int i = 0; i < closeWaitSteps_ && RecordClosed.load() == 0; ++i) platform::SleepMs(100);
  host_->ParseTrace(trace);
  host_->ApplyMode(3);
  ProgressPercent.store(100);
  ProgressDetail.store(-1);
  SetActivity(Activity::kProcessing);
  AbortAll.store(false);
}

}  // namespace nelvo
