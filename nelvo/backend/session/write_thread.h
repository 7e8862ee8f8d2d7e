#pragma once
// Consumes what the board thread stores: converts the growing raw capture
// tmp/grabdata.bin into tmp/grabdata.ktr record by record, staying 8192 bytes
// behind the recorded end, and hands the new 32-byte message records of
// tmp/lv.bin, stamped with a running time, to the live decoder.
//
// The files are handed over under one lock: every pass of the loop holds it,
// and so do the operations that open, close or finish a file, so no other
// thread uses a file while the loop is inside it.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "nelvo/backend/convert/raw_converter.h"
#include "nelvo/backend/core/write_failure.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/unit/board_globals.h"

namespace nelvo {

inline constexpr size_t kLiveRecordBytes = 32;
inline constexpr uint32_t kLiveMarker = 0xA55AA55Au;
inline constexpr uint64_t kRawLag = 8192;

// The live decoder's side of the message hand-over.
class LiveMessageSink {
 public:
  virtual ~LiveMessageSink() = default;
  // A new live decode starts.
  virtual void Reset() = 0;
  virtual void AddMessage(const uint8_t record[kLiveRecordBytes], uint32_t timeMs, uint32_t timeNs) = 0;
  // No message is waiting: what was added so far reaches the views.
  virtual void Show() {}
  // The live decode ends.
  virtual void Flush() = 0;
  // A write of the live decode's files failed (a full disk, or a file that
  // could not be written), and which one and why.
  virtual bool WriteFailed() { return false; }
  virtual WriteFailure FailedWrite() { return {"the live lists", 0}; }
  // The live decode ends and gives its files' room back (a recording's
  // decode rebuilds them from the trace).
  virtual void Discard() { Flush(); }
  // Bytes the live decode's files take on disk, which Discard gives back.
  // Asked from another thread.
  virtual uint64_t FilesBytes() { return 0; }
};

extern std::atomic<uint32_t> LastLiveMessageId;

class Bin2Message;

// The live decoder proper: a Bin2Message decoding into the tmp folder.
class DecoderLiveSink : public LiveMessageSink {
 public:
  DecoderLiveSink();
  ~DecoderLiveSink() override;
  void Reset() override;
  void AddMessage(const uint8_t record[kLiveRecordBytes], uint32_t timeMs, uint32_t timeNs) override;
  void Show() override;
  void Flush() override;
  bool WriteFailed() override;
  WriteFailure FailedWrite() override;
  void Discard() override;
  uint64_t FilesBytes() override;

 private:
  std::unique_ptr<Bin2Message> decoder_;
};

// The unit's tick length and trigger times, as the converter reads them.
CaptureTiming UnitCaptureTiming();

class WriteThread {
 public:
  // Without a sink the thread owns a DecoderLiveSink.
  explicit WriteThread(LiveMessageSink* sink = nullptr);
  ~WriteThread();
  WriteThread(const WriteThread&) = delete;
  WriteThread& operator=(const WriteThread&) = delete;

  // Zeroes the indexes and starts the loop.
  void Init();
  void Stop();
  // Stops the loop and joins it.
  void Join();

  // Makes the recording's file anew: a new generation of it.
  void CreateRecordFile();
  // The generation of the recording's file made last; 0 before the first.
  uint64_t RecordGeneration();
  // Converts the rest of the recording, ends the trace and closes the file,
  // when the file is still of this generation; false, touching nothing,
  // when a later start has made it anew.
  bool CloseRecordWriteFile(uint64_t generation);
  void OpenLiveViewFile();
  // End of a recording: as CloseLiveView.
  void Close();
  // End of live view, once the board thread appends no more: hands every
  // message record still unread in lv.bin to the live decoder, then idles,
  // flushes the decoder and closes the live file.
  void CloseLiveView();

  int Mode() const { return mode_.load(); }
  // Longest idle sleep: ExitRequest, set without a wake-up, is seen this soon.
  static constexpr int kIdleWaitMs = 10000;
  // One pass of the loop body; the loop calls it every millisecond.
  void Pass();
  // Both files closed and Mode 0: the loop touches no file any more.
  bool Idle();

  const RawConverter& converter() const { return converter_; }
  // How far the conversion of the recording has come: the offset in
  // grabdata.bin of the next raw record to convert, and the trace bytes
  // written for those before it. Thread safe.
  struct Converted {
    uint64_t rawOffset = kRawHeaderBytes;
    uint64_t traceBytes = 0;
  };
  Converted ConvertedSoFar() const;
  // Bytes the live decode's files take, which a failed write of the
  // recording empties. Thread safe.
  uint64_t LiveFilesBytes();

 private:
  void Run();
  void ConvertRaw();
  // Reads one batch of new message records; returns how many it read.
  uint64_t ReadLiveMessages();
  void CloseLiveLocked();
  // After a failed write the live decode stops: in a recording it gives its
  // files' room to the capture, in a live view it keeps what they hold.
  void StopLiveDecodeOnFailure();
  // Converts the whole raw capture again, into a trace created anew, once
  // a write of the trace failed while the recording ran.
  void ConvertAgain();

  std::unique_ptr<LiveMessageSink> ownSink_;
  LiveMessageSink* sink_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> mode_{0};
  // Wakes the idle loop when a file is opened or the thread is stopped.
  LoopWakeup wakeup_;
  std::mutex files_;
  std::FILE* record_ = nullptr;
  uint64_t recordGeneration_ = 0;  // under files_
  uint64_t rawOffset_ = 0;
  RawConverter converter_{UnitCaptureTiming()};
  std::FILE* live_ = nullptr;
  uint64_t liveOffset_ = 0;
  bool havePrevTick_ = false;
  bool unshown_ = false;  // messages added since the sink last showed them
  bool liveStopped_ = false;  // the live decode was stopped by a failed write
  uint64_t prevTick_ = 0;
  // The live time: the words at the first message and the ticks since.
  TraceTime::Value liveBase_;
  uint64_t liveTicks_ = 0;
  mutable std::mutex progressMutex_;
  Converted converted_;
};

}  // namespace nelvo
