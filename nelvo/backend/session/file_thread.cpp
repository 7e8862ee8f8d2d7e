#include "nelvo/backend/session/file_thread.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "nelvo/backend/session/board_capture.h"
#include "nelvo/backend/session/temp_files.h"
#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/session/current_trace.h"
#include "nelvo/backend/core/control_word.h"
#include "nelvo/backend/core/data_profile.h"
#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/core/raw_record.h"
#include "nelvo/backend/core/tmp_names.h"
#include "nelvo/backend/core/trace_file.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/decode/user_data_extraction.h"
#include "nelvo/backend/compiler/traffic_compiler.h"
#include "nelvo/backend/convert/raw_converter.h"
#include "nelvo/backend/compiler/stream_generators.h"
#include "nelvo/backend/session/write_thread.h"
#include "platform/base.h"
#include "platform/files.h"
#include "platform/services.h"

namespace nelvo {

namespace {

// The number of the last frame the list index holds; 0 when none.
uint32_t LastListedFrame(const std::filesystem::path& index) {
  IndexFileReader reader;
  if (!reader.Open(index)) return 0;
  IndexRecord r;
  for (uint64_t n = reader.Count(); n > 0; --n) {
    if (reader.Read(n - 1, r) && r.type == kIdxFrame) return r.frameNumber;
  }
  return 0;
}

// As the decoder answers for a trace it cannot open.
constexpr int kRawFileUnreadable = -4;
// A file whose records are mostly not the unit's.
constexpr int kRawFileNoFrames = -5;

// Whether the file holds the unit's records. The raw format has no magic
// number, and a random frame carries the static sync by chance now and then,
// so the file counts as a capture only when most of its records end in the
// marker and, as frames, carry the static sync in rows 24 to 31 of column 0.
bool LooksLikeCapture(std::FILE* in) {
  if (std::fseek(in, static_cast<long>(kRawHeaderBytes), SEEK_SET) != 0) return false;
  uint64_t good = 0, bad = 0;
  std::vector<uint8_t> record(kRawHeadBytes + kRawMaxData + kRawTailBytes);
  while (std::fread(record.data(), 1, kRawHeadBytes, in) == kRawHeadBytes) {
    const size_t n = RawDataBytes(record.data());
    if (n > kRawMaxData) {
      ++bad;
      continue;  // no length to go by: the next 16 bytes
    }
    const size_t rest = n + kRawTailBytes;
    if (std::fread(record.data() + kRawHeadBytes, 1, rest, in) != rest) break;
    const uint8_t* data = record.data() + kRawHeadBytes;
    const uint8_t* tail = data + n;
    bool whole = tail[9] == kRawMarker[0] && tail[10] == kRawMarker[1] && tail[11] == kRawMarker[2];
    const uint32_t shape = RawU16(record.data() + 12);
    const uint32_t columns = shape & 0x1F, rows = shape >> 5;
    if (whole && columns >= 2 && rows >= 48) {
      for (uint32_t r = 24; r < 32 && whole; ++r) {
        const size_t bit = size_t{r} * columns;
        const uint32_t word = RawU32(data + 4 * (bit / 32));
        whole = ((word >> (31 - bit % 32)) & 1u) == ((kStaticSyncValue >> (31 - r)) & 1u);
      }
    }
    ++(whole ? good : bad);
  }
  return bad <= good;
}
}  // namespace

FileThread::FileThread(WriteThread* writer, BoardThread* board, FileJobHost* host)
    : writer_(writer), board_(board), host_(host != nullptr ? host : &nullHost_) {}

FileThread::~FileThread() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

void FileThread::Start() {
  if (thread_.joinable()) return;
  // Jobs posted before the start wait for it.
  currentJob_.store(0);
  stop_.store(false);
  thread_ = std::thread([this] {
    platform::NameThisThread("file");
    Run();
  });
}

void FileThread::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_.store(true);
  }
  posted_.notify_all();
}

bool FileThread::Post(int job, const std::filesystem::path& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The start-up conversions of kept captures wait behind each other.
  if (job == kFileJobConvertRecovered) {
    queue_.push_back({job, path, false});
    posted_.notify_all();
    return true;
  }
  if (job == kFileJobConvertRecording) {
    // A stopped recording's trace must be closed and decoded whatever runs
    // now; one conversion waiting already covers the same files, now those
    // of this recording.
    const uint64_t generation = writer_ != nullptr ? writer_->RecordGeneration() : 0;
    for (Job& waiting : queue_) {
      if (waiting.code != kFileJobConvertRecording) continue;
      waiting.generation = generation;
      return true;
    }
    Job convert{job, path, false};
    convert.generation = generation;
    queue_.push_back(convert);
    posted_.notify_all();
    return true;
  }
  if (currentJob_.load() != 0 || !queue_.empty()) return false;
  queue_.push_back({job, path, false});
  posted_.notify_all();
  return true;
}

bool FileThread::PostUserDataConfig(const std::filesystem::path& trace, uint32_t beginFrame, uint32_t endFrame) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (currentJob_.load() != 0 || !queue_.empty()) return false;
  queue_.push_back({kFileJobUserDataConfig, trace, false, beginFrame, endFrame});
  posted_.notify_all();
  return true;
}

int FileThread::Pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (currentJob_.load() != 0) return currentJob_.load();
  return queue_.empty() ? 0 : queue_.front().code;
}

bool FileThread::Abort() {
  auto decodes = [](int code) {
    return code == kFileJobOpenTrace || code == kFileJobConvertRecording || code == kFileJobConvertRawFile ||
           code == kFileJobUserDataConfig || code == kFileJobImportSignalData;
  };
  std::lock_guard<std::mutex> lock(mutex_);
  bool marked = false;
  if (decodes(currentJob_.load())) {
    currentAborted_ = true;
    AbortAll.store(true);
    marked = true;
  }
  for (Job& waiting : queue_) {
    if (!decodes(waiting.code)) continue;
    waiting.aborted = true;
    marked = true;
  }
  return marked;
}

std::filesystem::path FileThread::CurrentTracePath() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tracePath_;
}

void FileThread::Run() {
  while (!stop_.load()) {
    Job job;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (currentJob_.load() == 0 && !queue_.empty()) {
        job = std::move(queue_.front());
        queue_.pop_front();
        currentJob_.store(job.code);
        // Only a mark stops this job: an abort flag left from elsewhere
        // must not empty it.
        currentAborted_ = job.aborted;
        AbortAll.store(job.aborted);
      }
    }
    if (job.code != 0) {
      // A code nobody serves is cleared too, so it cannot block the thread.
      const bool served = job.code >= kFileJobOpenTrace && job.code <= kFileJobConvertRecovered;
      const int result = served ? RunJob(job) : 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        lastResult_.store(currentAborted_ ? kDecodeAborted : result);
        currentAborted_ = false;
        AbortAll.store(false);
        currentJob_.store(0);
      }
      if (served) {
        if (job.code != kFileJobConvertRecovered) host_->JobFinished(job.code, lastResult_.load());
        finished_.fetch_add(1);
      }
    }
    {
      // Idle until a job is posted.
      std::unique_lock<std::mutex> lock(mutex_);
      posted_.wait_for(lock, std::chrono::milliseconds(kIdleWaitMs),
                       [this] { return stop_.load() || ExitRequest.load() || !queue_.empty(); });
    }
    if (ExitRequest.load()) {
      BoardLoopExit.store(true);
      BoardLoopWakeup.Wake();
      return;
    }
  }
}

int FileThread::RunJob(const Job& next) {
  const int job = next.code;
  const std::filesystem::path& path = next.path;
  if (job == kFileJobNothing) return 0;
  // Runs beside whatever the windows do: it leaves them and the activity be.
  if (job == kFileJobConvertRecovered) return ConvertRecovered(path);
  int result = 0;
  host_->EnableControls(false);
  switch (job) {
    case kFileJobOpenTrace:
      result = OpenTrace(path);
      break;
    case kFileJobCompile:
      ImportTraffic(path);
      break;
    case kFileJobConvertRecording:
      // A recording started after the STOP that queued this job has made
      // the files anew, whether the unit records yet or not; closing them
      // now would cut the new one short. Its own STOP queues the conversion
      // that counts.
      if (writer_ != nullptr && !writer_->CloseRecordWriteFile(next.generation)) {
        result = kDecodeAborted;
        break;
      }
      result = ConvertRecording();
      platform::Remove(RecordReservePath());
      temp_files::MarkRecordingDecoded(platform::Folder("tmp"));
      break;
    case kFileJobConvertRawFile:
      // The converted trace is the recording's: a recording started since
      // the request owns it now.
      if (board_ != nullptr && board_->Recording()) {
        result = kDecodeAborted;
        break;
      }
      result = ConvertRawFile(path);
      break;
    case kFileJobImportSignalData:
      // A capture running owns the trace the conversion writes.
      if (board_ != nullptr && (board_->Recording() || board_->LiveView())) {
        result = kDecodeAborted;
        break;
      }
      result = ImportSignalData(path);
      break;
    case kFileJobUserDataConfig:
      result = ExtractUserData(next);
      break;
    default:
      break;
  }
  host_->EnableControls(true);
  // Idle, unless a capture runs beside the job: a recording started while it
  // ran (or one it was refused for) keeps its limits and its display.
  SetJobActivity(Activity::kIdle);
  return result;
}

void FileThread::SetDecodeGate(std::function<void()> gate) {
  std::lock_guard<std::mutex> lock(mutex_);
  decodeGate_ = std::move(gate);
}

int FileThread::OpenTrace(const std::filesystem::path& path) {
  SetJobActivity(Activity::kReadingTrace);
  // The trace shown before goes, and what the last recording's note said
  // of it with it.
  EndRecordDiskFullNote();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tracePath_ = path;
  }
  SetCurrentTracePath(path);
  ProgressPercent.store(0);
  const int result = host_->ParseMessages(path);
  host_->ApplyMode(2);
  // A decode cut short by the disk is not done: the status bar says why.
  ProgressPercent.store(result == kDecodeFilesNotWritten ? 0 : 100);
  return result;
}

void FileThread::ImportTraffic(const std::filesystem::path& path) {
  ProgressPercent.store(0);
  SetJobActivity(Activity::kReadingTrace);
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
      if (std::FILE* f = platform::OpenRegular(errorFile, "r")) {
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

int FileThread::ConvertRecording() {
  SetJobActivity(Activity::kDecoding);
  const std::filesystem::path trace = TakeRecordTrace();
  for (int i = 0; i < closeWaitSteps_ && RecordClosed.load() == 0; ++i) platform::SleepMs(100);
  std::function<void()> gate;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    gate = decodeGate_;
  }
  if (gate) gate();
  // The abort flag is cleared by the loop when this job ends.
  const int result = DecodeRecordTrace(trace);
  // A trace cut by a full disk: the disk is the news, not the cut. A decode
  // the disk cut short too: the note says where its lists end.
  if (RecordWriteFailed.load()) {
    if (std::string note = RecordingNote(); !note.empty()) {
      if (result == kDecodeFilesNotWritten) {
        const uint32_t last = LastListedFrame(platform::Folder("tmp") / tmpname::kMessageIndex);
        note += last != 0 ? "; lists end at frame " + std::to_string(last) : "; lists hold no frame";
      }
      SetRecordingNote(note);
    }
  }
  return result;
}

std::filesystem::path FileThread::TakeRecordTrace() {
  const std::filesystem::path trace = RecordTracePath();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tracePath_ = trace;
  }
  SetCurrentTracePath(trace);
  return trace;
}

int FileThread::DecodeRecordTrace(const std::filesystem::path& trace) {
  const int result = host_->ParseTrace(trace);
  host_->ApplyMode(3);
  ProgressPercent.store(result == kDecodeFilesNotWritten ? 0 : 100);
  ProgressDetail.store(-1);
  SetJobActivity(Activity::kProcessing);
  return result;
}

int FileThread::ConvertRawFile(const std::filesystem::path& raw) {
  // An unreadable choice leaves the current trace as it was.
  std::FILE* in = platform::OpenRegular(raw, "rb");
  if (in == nullptr) return kRawFileUnreadable;
  if (!LooksLikeCapture(in)) {
    std::fclose(in);
    SetStatusNote("no frames found in " + raw.filename().string());
    return kRawFileNoFrames;
  }
  SetJobActivity(Activity::kConverting);
  ProgressPercent.store(0);
  // Converted beside the recording's trace, which it replaces when done.
  std::filesystem::path part = RecordTracePath();
  part += ".part";
  bool opened;
  {
    RawConverter converter;
    opened = converter.Open(part);
    if (opened && std::fseek(in, static_cast<long>(kRawHeaderBytes), SEEK_SET) == 0) converter.ConvertLastPart(in);
  }
  std::fclose(in);
  std::error_code ec;
  if (opened) std::filesystem::rename(part, RecordTracePath(), ec);
  if (!opened || ec) {
    std::filesystem::remove(part, ec);
    return kRawFileUnreadable;
  }
  // The trace shown before goes, and the last recording's note of it.
  EndRecordDiskFullNote();
  const std::filesystem::path trace = TakeRecordTrace();
  SetJobActivity(Activity::kDecoding);
  return DecodeRecordTrace(trace);
}

int FileThread::ImportSignalData(const std::filesystem::path& raw) {
  // The conversion recreates the recording's trace before it reads: a file
  // that cannot be read must not cost the current trace.
  std::FILE* in = platform::OpenRegular(raw, "rb");
  if (in == nullptr) return kRawFileUnreadable;
  std::fclose(in);
  SetJobActivity(Activity::kConverting);
  ProgressPercent.store(0);
  if (!RawConverter::ConvertStandalone(raw, RecordTracePath())) return kRawFileUnreadable;
  EndRecordDiskFullNote();
  const std::filesystem::path trace = TakeRecordTrace();
  SetJobActivity(Activity::kDecoding);
  const int result = host_->ParseMessages(trace);
  host_->ApplyMode(3);
  ProgressPercent.store(100);
  ProgressDetail.store(-1);
  return result;
}

namespace {

// What a kept trace holds of its capture: its trigger records (with the
// offset each stands at), its frames and the bytes of its whole records.
struct KeptTrace {
  struct Trigger {
    uint64_t offset;
    uint32_t number, ms, ns;
  };
  std::vector<Trigger> triggers;
  uint64_t frames = 0;
  uint64_t bytes = 0;
};

KeptTrace ReadKeptTrace(const std::filesystem::path& trace) {
  KeptTrace kept;
  // A link or a FIFO at the kept trace's name holds nothing of the capture.
  if (platform::IsForeignAtName(trace)) return kept;
  TraceReader reader;
  if (!reader.Open(trace)) return kept;
  TraceRecordHead head;
  uint64_t offset = 0;
  while (reader.NextHead(head, &offset) == TraceReadStatus::kRecord) {
    // A record the file ends inside is not kept.
    if (offset + reader.headSize() + head.payloadLength > reader.size()) break;
    if (head.kind == kKindTrigger) kept.triggers.push_back({offset, head.frameId, head.timeMs, head.timeNs});
    if (head.kind == kKindFrame) ++kept.frames;
    kept.bytes = offset + reader.headSize() + head.payloadLength;
  }
  return kept;
}

// The raw bytes, after the leading ones, of the first `frames` frame records
// of the capture.
uint64_t RawBytesOfFrames(std::FILE* in, uint64_t frames) {
  uint64_t bytes = 0;
  uint8_t head[kRawHeadBytes];
  if (std::fseek(in, static_cast<long>(kRawHeaderBytes), SEEK_SET) != 0) return 0;
  for (uint64_t seen = 0; seen < frames && std::fread(head, 1, sizeof head, in) == sizeof head;) {
    const size_t n = RawDataBytes(head);
    if (n > kRawMaxData || std::fseek(in, static_cast<long>(n + kRawTailBytes), SEEK_CUR) != 0) break;
    bytes += kRawHeadBytes + n + kRawTailBytes;
    const uint32_t shape = RawU16(head + 12);
    if ((shape & 0x1F) >= 2 && (shape >> 5) >= 48) ++seen;
  }
  return bytes;
}

}  // namespace

int FileThread::ConvertRecovered(const std::filesystem::path& raw) {
  // The trace beside it holds what the killed run had converted, often far
  // less than the capture: it is replaced only by a whole conversion.
  std::filesystem::path trace = raw;
  trace.replace_extension(".ktr");
  std::filesystem::path part = trace;
  part += ".part";
  const std::string name = trace.filename().string();
  // Said only while no recording since has put a note of its own.
  auto note = [](const std::string& text) {
    if (RecordingNote().rfind("interrupted recording", 0) == 0) SetRecordingNote(text);
  };
  std::FILE* in = platform::OpenRegular(raw, "rb");
  if (in == nullptr) {
    note("interrupted recording kept as " + raw.filename().string() + ", not converted");
    return kRawFileUnreadable;
  }
  // The killed run's trigger records are written again where they stood.
  const KeptTrace kept = ReadKeptTrace(trace);
  {
    // Tried only where the whole trace fits, at the kept trace's bytes per
    // raw byte: a disk it would fill again is left as it is. A kept trace
    // with no frame gives no rate: the raw records are counted, as the
    // recording counts its first chunk, with its trigger records, its end
    // record and the margin the recording keeps.
    uint64_t need = 0;
    if (kept.frames != 0) {
      const long long size = platform::FileSize(raw);
      const uint64_t rawBytes = size > static_cast<long long>(kRawHeaderBytes) ? size - kRawHeaderBytes : 0;
      need = TraceRoomForRaw(rawBytes, RawBytesOfFrames(in, kept.frames), kept.bytes);
    } else {
      const std::optional<uint64_t> records = TraceRoomForRawFile(in, kRawHeaderBytes);
      if (!records) {
        std::fclose(in);
        note("interrupted recording kept as " + raw.filename().string() + ", not converted");
        return kRawFileUnreadable;
      }
      need = *records + (kept.triggers.size() + 1) * kTraceHeadSize + kRecordRoomMarginBytes;
    }
    std::error_code ec;
    const std::filesystem::space_info room = std::filesystem::space(platform::Resolve(trace.parent_path()), ec);
    if (!ec && room.available < need) {
      std::fclose(in);
      note("interrupted recording kept as " + raw.filename().string() + ", not converted: disk full");
      return kRawFileUnreadable;
    }
  }
  std::fseek(in, 0, SEEK_SET);
  bool whole = false, stopped = false, full = false;
  uint64_t frames = 0;
  {
    RawConverter converter;
    if (converter.Open(part)) {
      size_t next = 0;
      auto triggersDue = [&] {
        while (next < kept.triggers.size() && kept.triggers[next].offset <= converter.TraceOffset()) {
          const KeptTrace::Trigger& t = kept.triggers[next++];
          converter.WriteKeptTrigger(t.number, t.ms, t.ns);
        }
      };
      // Record by record, as a recording converts while it grows, so that
      // the program's end is seen between two records.
      do {
        triggersDue();
      } while (!(stopped = stop_.load() || ExitRequest.load()) && !converter.WriteFailed() &&
               converter.ConvertRecord(in) > 0);
      if (!stopped && !converter.WriteFailed()) {
        // What is left, and the end record, as the recording's stop does it;
        // its activity is put back, it is not this job's.
        const int before = ActivityState.load();
        converter.ConvertLastPart(in);
        int converting = static_cast<int>(Activity::kConvertingCapture);
        ActivityState.compare_exchange_strong(converting, before);
      }
      full = converter.WriteFailed();
      whole = !stopped && !full;
      frames = converter.stats().frames + converter.stats().recovered;
    }
  }
  std::fclose(in);
  std::error_code ec;
  if (whole) std::filesystem::rename(part, trace, ec);
  if (!whole || ec) {
    std::filesystem::remove(part, ec);
    if (stopped) return kDecodeAborted;
    note("interrupted recording kept as " + raw.filename().string() +
         (full ? ", not converted: disk full" : ", not converted"));
    return kRawFileUnreadable;
  }
  note("interrupted recording converted into " + name + " (" + std::to_string(frames) + " frames)");
  return 0;
}

int FileThread::ExtractUserData(const Job& job) {
  SetJobActivity(Activity::kProcessing);
  ProgressPercent.store(0);
  return ExtractUserDataConfig(job.path, job.beginFrame, job.endFrame, {&ProgressPercent, &ProgressDetail, &AbortAll});
}

}  // namespace nelvo
