#include "nelvo/backend/session/write_thread.h"

#include <algorithm>
#include <cmath>

#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/core/tmp_names.h"
#include "nelvo/backend/core/trace_file.h"
#include "nelvo/backend/decode/bin2message.h"
#include "nelvo/backend/session/board_capture.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/unit/board_config.h"
#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/unit/board_pic.h"
#include "platform/files.h"
#include "platform/services.h"

namespace nelvo {

CaptureTiming UnitCaptureTiming() { return {&TickScale, {&Trigger1Time, &Trigger2Time}}; }

std::atomic<uint32_t> LastLiveMessageId{0};

namespace {

constexpr uint32_t kWriteThreadRing = 32u << 20;
constexpr int kRecordsPerPass = 10;
constexpr int kMessagesPerPass = 1000;
// Tick counts up to this convert to a double without rounding.
constexpr uint64_t kExactLiveTicks = 1ull << 53;

uint32_t U32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// time = base + ticks x TickScale, the product truncated to whole
// nanoseconds; the milliseconds wrap at their 32 bits. A corrupted tick can
// make the product too large for the time words: it is taken modulo their
// range so that no conversion overflows. False for a product that is
// negative or not a number (a bad scale).
bool LiveTime(TraceTime::Value base, uint64_t ticks, TraceTime::Value& time) {
  const double t = static_cast<double>(ticks) * TickScale.load();
  if (!std::isfinite(t) || t < 0) return false;
  uint32_t ms = 0, ns = 0;
  constexpr double kIntegerLimit = 4294967296.0 * 1000000.0;
  if (t < kIntegerLimit) {
    const auto whole = static_cast<uint64_t>(t);
    ms = static_cast<uint32_t>(whole / 1000000);
    ns = static_cast<uint32_t>(whole % 1000000);
  } else {
    const double rest = std::fmod(t, 1000000.0);
    ms = static_cast<uint32_t>(std::fmod(std::round((t - rest) / 1000000.0), 4294967296.0));
    ns = static_cast<uint32_t>(rest);
  }
  // The base's nanoseconds carry into its milliseconds.
  const uint32_t sum = base.ns % 1000000 + ns;
  time = {base.ms + base.ns / 1000000 + ms + sum / 1000000, sum % 1000000};
  return true;
}

}  // namespace

DecoderLiveSink::DecoderLiveSink() : decoder_(std::make_unique<Bin2Message>()) {}
DecoderLiveSink::~DecoderLiveSink() = default;
void DecoderLiveSink::Reset() { decoder_->ParseLive(); }
void DecoderLiveSink::AddMessage(const uint8_t record[kLiveRecordBytes], uint32_t timeMs, uint32_t timeNs) {
  decoder_->AddMessage(record, timeMs, timeNs);
}
void DecoderLiveSink::Show() { decoder_->ShowLive(); }
void DecoderLiveSink::Flush() { decoder_->Flush(); }
bool DecoderLiveSink::WriteFailed() { return decoder_->LiveFilesFailed(); }
WriteFailure DecoderLiveSink::FailedWrite() {
  return decoder_->LiveFilesFailure().value_or(LiveMessageSink::FailedWrite());
}
void DecoderLiveSink::Discard() { decoder_->DiscardLive(); }
uint64_t DecoderLiveSink::FilesBytes() {
  const std::filesystem::path& folder = decoder_->folder();
  uint64_t bytes = IndexFileSet::BytesOnDisk(folder);
  for (const char* name : {tmpname::kHistoryBin, tmpname::kHistoryIndex}) {
    bytes += static_cast<uint64_t>(std::max(platform::FileSize(folder / name), 0LL));
  }
  return bytes;
}

WriteThread::WriteThread(LiveMessageSink* sink)
    : ownSink_(sink == nullptr ? std::make_unique<DecoderLiveSink>() : nullptr),
      sink_(sink != nullptr ? sink : ownSink_.get()) {}

WriteThread::~WriteThread() {
  Join();
  std::lock_guard<std::mutex> lock(files_);
  if (record_ != nullptr) std::fclose(record_);
  CloseLiveLocked();
}

void WriteThread::Init() {
  if (thread_.joinable()) return;
  WriteIdx.store(0);
  ReadIdx.store(0);
  FullReadIdxAtClose.store(0);
  mode_.store(0);
  stop_.store(false);
  thread_ = std::thread([this] {
    platform::NameThisThread("write");
    Run();
  });
}

void WriteThread::Stop() {
  stop_.store(true);
  wakeup_.Wake();
}

void WriteThread::Join() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

void WriteThread::Run() {
  for (;;) {
    if (mode_.load() == 1 || mode_.load() == 2) {
      Pass();
      platform::SleepMs(1);
    } else {
      if (stop_.load()) return;
      // Idle until a recording or live view opens its file.
      wakeup_.WaitFor(kIdleWaitMs, [this] {
        return stop_.load() || ExitRequest.load() || mode_.load() == 1 || mode_.load() == 2;
      });
    }
    if (stop_.load()) return;
    if (ExitRequest.load()) {
      BoardLoopExit.store(true);
      BoardLoopWakeup.Wake();
      return;
    }
  }
}

void WriteThread::Pass() {
  std::lock_guard<std::mutex> lock(files_);
  StopLiveDecodeOnFailure();
  ConvertRaw();
  ReadLiveMessages();
  StopLiveDecodeOnFailure();
}

void WriteThread::StopLiveDecodeOnFailure() {
  if (liveStopped_ || live_ == nullptr || sink_ == nullptr) return;
  const bool decodeFailed = sink_->WriteFailed();
  if (mode_.load() == 1) {
    if (decodeFailed && Saving.load() == 0 && !RecordWriteFailed.load()) {
      // Waiting for its trigger the recording saves nothing yet: it waits
      // on without its live lists, whose files and lv.bin give their room
      // to the capture to come.
      platform::DebugLog("Recording: a write of the live lists failed, the live lists stop\n");
      sink_->Discard();
      StopLiveFile();
      liveStopped_ = true;
      return;
    }
    // The capture wins over what can be rebuilt from it: the live decode's
    // files, which grow far faster than the capture, stop and give their
    // room to the rest of the trace.
    if (decodeFailed) NoteRecordWriteFailure(sink_->FailedWrite());
    if (!RecordWriteFailed.load()) return;
    sink_->Discard();
  } else {
    if (decodeFailed) NoteLiveViewWriteFailure(sink_->FailedWrite());
    if (!LiveViewWriteFailed.load()) return;
    sink_->Flush();
  }
  liveStopped_ = true;
}

bool WriteThread::Idle() {
  std::lock_guard<std::mutex> lock(files_);
  return mode_.load() == 0 && live_ == nullptr && record_ == nullptr;
}

void WriteThread::ConvertRaw() {
  if (record_ == nullptr) return;
  // A trace that could not be written stops the recording; what it holds
  // is kept.
  if (converter_.WriteFailed()) {
    NoteRecordWriteFailure({tmpname::kCaptureTrace, converter_.WriteError()});
    return;
  }
  for (int i = 0; i < kRecordsPerPass && rawOffset_ + kRawLag < FullReadIdx.load(); ++i) {
    if (std::fseek(record_, static_cast<long>(rawOffset_), SEEK_SET) != 0) {
      char line[64];
      std::snprintf(line, sizeof line, "WT R2S fseek err  m_raw_offset= 0x%llx",
                    static_cast<unsigned long long>(rawOffset_));
      platform::DebugLog(line);
    }
    const size_t used = converter_.ConvertRecord(record_);
    if (used == 0) break;
    rawOffset_ += used;
  }
  std::lock_guard<std::mutex> lock(progressMutex_);
  converted_ = {rawOffset_, converter_.TraceBytes()};
}

WriteThread::Converted WriteThread::ConvertedSoFar() const {
  std::lock_guard<std::mutex> lock(progressMutex_);
  return converted_;
}

uint64_t WriteThread::LiveFilesBytes() { return sink_ != nullptr ? sink_->FilesBytes() : 0; }

namespace {

// Whole frame records of a trace, up to its last whole record.
int64_t CountTraceFrames(const std::filesystem::path& path) {
  TraceReader reader;
  if (!reader.Open(path)) return 0;
  int64_t frames = 0;
  TraceRecord record;
  while (reader.Next(record) == TraceReadStatus::kRecord) frames += record.head.kind == kKindFrame;
  return frames;
}

}  // namespace

void WriteThread::CreateRecordFile() {
  std::lock_guard<std::mutex> lock(files_);
  ++recordGeneration_;
  FullReadIdxAtClose.store(0);
  RecordClosed.store(0);
  if (record_ != nullptr) std::fclose(record_);
  // Room kept back for the command files should the disk fill.
  KeepDiskReserve();
  record_ = platform::OpenOwnFile(RecordFilePath(), "wb+");
  if (record_ != nullptr) {
    std::setvbuf(record_, nullptr, _IOFBF, 1u << 20);
    FullReadIdx.store(0);
    rawOffset_ = kRawHeaderBytes;
    converter_.Open(RecordTracePath());
  }
  {
    std::lock_guard<std::mutex> progress(progressMutex_);
    converted_ = {kRawHeaderBytes, 0};
  }
  mode_.store(1);
  wakeup_.Wake();
}

uint64_t WriteThread::RecordGeneration() {
  std::lock_guard<std::mutex> lock(files_);
  return recordGeneration_;
}

bool WriteThread::CloseRecordWriteFile(uint64_t generation) {
  std::lock_guard<std::mutex> lock(files_);
  if (generation != recordGeneration_) return false;
  FullReadIdxAtClose.store(FullReadIdx.load());
  SetJobActivity(Activity::kConverting);
  if (record_ != nullptr) {
    std::fflush(record_);
    if (!converter_.WriteFailed()) {
      std::fseek(record_, static_cast<long>(rawOffset_), SEEK_SET);
      converter_.ConvertLastPart(record_);
    }
    if (converter_.WriteFailed()) {
      NoteRecordWriteFailure({tmpname::kCaptureTrace, converter_.WriteError()});
      ConvertAgain();
    }
    std::fclose(record_);
    record_ = nullptr;
  }
  if (RecordWriteFailed.load()) {
    const int64_t kept = CountTraceFrames(RecordTracePath());
    RecordFramesKept.store(kept);
    // A recording that waited for an armed trigger and never marked it
    // stopped before the trigger.
    const TriggerConfig t = Config().Triggers();
    const bool armed = t.Trigger1Enabled != 0 || t.Trigger2Enabled != 0;
    const bool reached =
        (t.Trigger1Enabled != 0 && converter_.Marked(1)) || (t.Trigger2Enabled != 0 && converter_.Marked(2));
    SetRecordingNote(RecordStoppedNote(RecordWriteFailure()) + std::to_string(kept) + " frames" +
                     (armed && !reached ? ", before its trigger" : ""));
  } else {
    platform::Remove(RecordReservePath());
  }
  RecordClosed.store(1);
  return true;
}

void WriteThread::ConvertAgain() {
  // The trace lost bytes where its write failed: with the live decode's
  // files emptied, the whole raw capture is converted again into the room
  // they gave back.
  if (sink_ != nullptr && !liveStopped_) sink_->Discard();
  liveStopped_ = true;
  platform::DebugLog("Recording: the trace could not be written whole, converting the capture again\n");
  converter_.StartOver(RecordTracePath());
  std::fseek(record_, static_cast<long>(kRawHeaderBytes), SEEK_SET);
  converter_.ConvertLastPart(record_);
}

void WriteThread::OpenLiveViewFile() {
  std::lock_guard<std::mutex> lock(files_);
  WriteIdx.store(0);
  ReadIdx.store(0);
  liveOffset_ = 0;
  CloseLiveLocked();
  // At a start, before the board thread appends: a link or a FIFO at the
  // name gives way to a file of its own, which both threads then share.
  live_ = platform::OpenOwnFile(LiveFilePath(), "ab+");
  if (sink_ != nullptr) sink_->Reset();
  havePrevTick_ = false;
  unshown_ = false;
  liveStopped_ = false;
  ReopenLiveFile();
  LastLiveMessageId.store(0);
  FullReadIdx.store(0);
  mode_.store(2);
  wakeup_.Wake();
}

void WriteThread::CloseLiveLocked() {
  if (live_ != nullptr) std::fclose(live_);
  live_ = nullptr;
}

void WriteThread::Close() { CloseLiveView(); }

void WriteThread::CloseLiveView() {
  std::lock_guard<std::mutex> lock(files_);
  // The run has stopped, so lv.bin is complete: reading it to its end here,
  // under the loop's lock, leaves nothing behind however far the loop lags.
  while (ReadLiveMessages() != 0) {
    StopLiveDecodeOnFailure();
  }
  mode_.store(0);
  WriteIdx.store(0);
  ReadIdx.store(0);
  if (sink_ != nullptr) sink_->Flush();
  CloseLiveLocked();
}

uint64_t WriteThread::ReadLiveMessages() {
  if (live_ == nullptr) return 0;
  std::fseek(live_, 0, SEEK_END);
  const long size = std::ftell(live_);
  if (size < 0 || static_cast<uint64_t>(size) < liveOffset_ + kLiveRecordBytes) {
    // The decoder writes its files for the views at most every 100 ms, and
    // only when a message comes: the last of a burst would wait for the next.
    if (unshown_ && sink_ != nullptr) sink_->Show();
    unshown_ = false;
    return 0;
  }
  std::fseek(live_, static_cast<long>(liveOffset_), SEEK_SET);
  const uint64_t n = std::min<uint64_t>((static_cast<uint64_t>(size) - liveOffset_) / kLiveRecordBytes,
                                        kMessagesPerPass);
  uint8_t rec[kLiveRecordBytes];
  uint64_t read = 0;
  for (uint64_t k = 0; k < n; ++k) {
    if (std::fread(rec, 1, sizeof rec, live_) != sizeof rec) break;
    ++read;
    LastLiveMessageId.store(U32(rec));
    if (U32(rec + 28) != kLiveMarker) {
      platform::DebugLog("MESSAGE GRABBER ERROR ---- (Marker is corrupted)\n");
    }
    if (rec[20] != 0 || rec[21] != 0) {
      platform::DebugLog("MESSAGE GRABBER ERROR ---- (Dummy is corrupted, should be 0)\n");
    }
    const uint64_t tick = U32(rec + 4) | (uint64_t{U32(rec + 8)} << 32);
    if (!havePrevTick_) {
      prevTick_ = tick;
      havePrevTick_ = true;
      // The live time goes on from the words as they stand.
      liveBase_ = TraceEndTime.Load();
      liveTicks_ = 0;
    }
    // The 48-bit counter wraps.
    const uint64_t d = tick >= prevTick_ ? tick - prevTick_ : tick + 281474976710655ull - prevTick_;
    // The time is the ticks since the first message times the tick length,
    // truncated once, as a trace's times are: truncating a running sum at
    // every message would lose a fraction of a nanosecond each time.
    if (liveTicks_ > kExactLiveTicks || d > kExactLiveTicks - liveTicks_) {
      // Past the ticks a double holds exactly (years, or a corrupted tick):
      // what came so far moves into the base.
      TraceTime::Value folded;
      liveBase_ = LiveTime(liveBase_, liveTicks_, folded) ? folded : TraceEndTime.Load();
      liveTicks_ = 0;
    }
    liveTicks_ += d;
    // A bad scale moves nothing.
    if (TraceTime::Value time; LiveTime(liveBase_, liveTicks_, time)) TraceEndTime.Store(time.ms, time.ns);
    prevTick_ = tick;
    const TraceTime::Value end = TraceEndTime.Load();
    // A decode stopped by a full disk takes no more.
    if (sink_ != nullptr && !liveStopped_) sink_->AddMessage(rec, end.ms, end.ns);
    ReadIdx.store((ReadIdx.load() + kLiveRecordBytes) % kWriteThreadRing);
    liveOffset_ += kLiveRecordBytes;
  }
  if (n > 0) {
    unshown_ = true;
    platform::SleepMs(2);
    NewLiveData.store(1);
  }
  return read;
}

}  // namespace nelvo
