#pragma once
// Index files that a decode writes into the tmp folder: the 136-byte index
// record and its routing into the index files, totidx.bin, search.txt, and
// the bus-clock measurement carried in frame records.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "nelvo/backend/core/background_writer.h"
#include "nelvo/backend/core/write_failure.h"

namespace nelvo {

inline constexpr size_t kIndexRecordSize = 136;
inline constexpr size_t kTotIndexRecordSize = 16;

// Record types (byte 0x08); the numbers are those of the trace records.
inline constexpr uint8_t kIdxFrame = 2;
inline constexpr uint8_t kIdxData = 4;
inline constexpr uint8_t kIdxBoot = 5;
inline constexpr uint8_t kIdxReset = 6;
inline constexpr uint8_t kIdxPause = 7;
inline constexpr uint8_t kIdxFrameEvent = 8;
inline constexpr uint8_t kIdxGuide = 9;
inline constexpr uint8_t kIdxLostFrame = 11;
inline constexpr uint8_t kIdxUnknown = 12;
inline constexpr uint8_t kIdxEnd = 17;
inline constexpr uint8_t kIdxGap = 19;
inline constexpr uint8_t kIdxTrigger = 33;
inline constexpr uint8_t kIdxClockStop = 34;
inline constexpr uint8_t kIdxClockRestart = 35;

// Access bits (0x1C).
inline constexpr uint32_t kAccessGroup1 = 0x1000;
inline constexpr uint32_t kAccessGroup2 = 0x2000;
inline constexpr uint32_t kAccessBroadcast = 0x8000;
inline constexpr uint32_t AccessPortBit(int port) { return 1u << (16 + port); }

// Message flags (0x20).
inline constexpr uint32_t kMsgNoAck = 0x00001;
inline constexpr uint32_t kMsgNak = 0x00002;
inline constexpr uint32_t kMsgPing = 0x00004;
inline constexpr uint32_t kMsgRead = 0x00008;
inline constexpr uint32_t kMsgWrite = 0x00010;
inline constexpr uint32_t kMsgLowRegister = 0x00020;
inline constexpr uint32_t kMsgScpRegister = 0x00040;
inline constexpr uint32_t kMsgPortRegister = 0x00080;
inline constexpr uint32_t kMsgEnumeration = 0x00100;
inline constexpr uint32_t kMsgBankSwitch = 0x00200;
inline constexpr uint32_t kMsgAck = 0x00400;
inline constexpr uint32_t kMsgStreamSync = 0x00800;
inline constexpr uint32_t kMsgPreq = 0x01000;
inline constexpr uint32_t kMsgSlaveStatusChanged = 0x02000;
inline constexpr uint32_t kMsgError = 0x04000;
inline constexpr uint32_t kMsgInterrupt = 0x08000;
inline constexpr uint32_t kMsgHighRegister = 0x10000;
inline constexpr uint32_t kMsgAfterSsp = 0x20000;

// Capture error flag that only marks a frame rebuilt from sampled bits.
inline constexpr uint32_t kCaptureRecovered = 0x100;

struct IndexRecord {
  // Byte offset of the record in the trace: low half at 0x00, high half in
  // the word beside it (0x04), so traces past 4 GiB keep their offsets.
  uint64_t traceOffset = 0;
  uint8_t type = 0;               // 0x08
  uint32_t payloadLength = 0;     // 0x0C
  uint32_t frameNumber = 0;       // 0x10
  uint32_t columns = 0;           // 0x14 (event value of other records)
  uint32_t rows = 0;              // 0x18
  uint32_t accessBits = 0;        // 0x1C
  uint32_t messageFlags = 0;      // 0x20
  uint8_t controlBytes[6] = {};   // 0x24
  uint8_t gpi = 0;                // 0x2A
  uint8_t shapeColumns = 0;       // 0x2B
  uint32_t shapeRows = 0;         // 0x2C
  uint32_t historyIndex = 0;      // 0x30
  uint32_t timeHigh = 0;          // 0x38 (ms)
  uint32_t timeLow = 0;           // 0x3C (ns within the ms)
  uint32_t captureFlags = 0;      // 0x40
  uint32_t slotCounters[12] = {}; // 0x44
  uint32_t bankMask = 0;          // 0x74
  uint32_t previousBankMask = 0;  // 0x78
  uint32_t enumeratedMask = 0;    // 0x7C
  uint32_t accessDeviceMask = 0;  // 0x80
  uint32_t busClock = 0;          // 0x84
};

void EncodeIndexRecord(const IndexRecord& record, uint8_t out[kIndexRecordSize]);
IndexRecord DecodeIndexRecord(const uint8_t in[kIndexRecordSize]);

// Bus clock carried by frame records, in kHz: a standard root frequency
// divided by a whole number when the measured rate lies near one.
class BusClockMeter {
 public:
  void Reset() { *this = BusClockMeter{}; }
  // Value of the 0x84 field of a record about to be written; also takes the
  // record in as "the previous one" for the next call.
  uint32_t Measure(uint8_t type, uint32_t timeHigh, uint32_t timeLow, uint32_t columns, uint32_t rows,
                   uint32_t captureFlags);
  // Q in Hz to the stored value in kHz (the root's on a match).
  static uint32_t Snap(uint32_t hz);

 private:
  uint8_t lastType_ = 0;
  bool haveFrame_ = false;
  uint64_t frameTime_ = 0;
  uint64_t frameHalfSlots_ = 0;
  bool measured_ = false;
  bool lastRecovered_ = false;
  uint32_t lastValue_ = 0;
  // Frames mostly keep their rate: the last rate snapped and its value.
  uint32_t lastRate_ = 0;
  uint32_t lastSnapped_ = 0;
};

// Record counts of the index files, program-wide (the GUI reads them while a
// decode runs).
struct IndexCounts {
  std::atomic<uint32_t> sfNoPing{0};
  std::atomic<uint32_t> sfNoLost{0};
  std::atomic<uint32_t> ssp{0};
  std::atomic<uint32_t> enumeration{0};
  std::atomic<uint32_t> interrupt{0};
  std::atomic<uint32_t> errors{0};
  std::atomic<uint32_t> messages{0};
  std::atomic<uint32_t> frameMessages{0};
  // Written by the filter and search builders of the lists.
  std::atomic<uint32_t> filter{0}, filterInt{0}, filterEnum{0}, filterSsp{0}, filterErrors{0}, search{0};
  void Reset();
};
extern IndexCounts g_indexCounts;

// The set of index files of one decode or live view. A trace decode hands
// its records and search lines to a thread of its own, which measures the bus
// clock, encodes and routes them, in their order; the live view writes them
// at once, for its lists to show them promptly. g_indexCounts only ever tells
// counts that the files hold: Flush and Close publish them, and so does
// PublishCounts for a written point.
class IndexFileSet {
 public:
  IndexFileSet() = default;
  ~IndexFileSet() { Close(); }
  IndexFileSet(const IndexFileSet&) = delete;
  IndexFileSet& operator=(const IndexFileSet&) = delete;

  // Deletes search.txt, search_sfsmc.idx, search_smc.idx and comp.0..127,
  // resets the counts and the bus clock, and creates the files anew in the
  // folder (the tmp folder of the base folder when empty); sf_nolost.idx is
  // a second name of sf.idx until they differ. A file that cannot be opened
  // is skipped by every write. The live view also deletes sf.idx
  // first.
  void Open(const std::filesystem::path& folder = {}, bool liveView = false);
  // Writes everything, publishes the counts and closes the files.
  void Close();
  // Everything written so far is in the files and its counts published.
  void Flush();

  // Hands everything written so far over to be written, without waiting for
  // it; the number names this point for Written and PublishCounts.
  uint64_t HandOver();
  // Whether the point's records and lines are all in the files; never waits.
  bool Written(uint64_t point);
  // Publishes the counts of the point if it is the newest written one;
  // false otherwise.
  bool PublishCounts(uint64_t point);

  // Fills the bus clock (0x84) and writes the record to its files.
  void Write(const IndexRecord& record);
  // "%08d-%06d;%08d;%s" with the sf.idx offset of the current message.
  void WriteSearchLine(uint32_t timeHigh, uint32_t timeLow, std::string_view text);

  // Bytes written to sf.idx (the offset of the next record there), as of
  // the last Flush.
  uint64_t sfBytes() const { return sfBytes_; }
  // A write to any of the files failed (a full disk) since Open.
  bool failed();
  // The first file whose write failed, with its errno; none when none did.
  std::optional<WriteFailure> failure();
  const std::filesystem::path& folder() const { return folder_; }
  // Bytes the set's files take in the folder, a file under two names once.
  static uint64_t BytesOnDisk(const std::filesystem::path& folder);

 private:
  enum File { kSearch, kComponent, kTotIdx, kSfNoPing, kSfNoLost, kSf, kSsp, kErrors, kEnum, kInt, kFileCount };
  static const char* const kNames[kFileCount];
  // The counts, kept by whoever writes the files.
  struct Tally {
    uint32_t sfNoPing = 0, sfNoLost = 0, ssp = 0, enumeration = 0, interrupt = 0, errors = 0, messages = 0,
             frameMessages = 0;
  };
  // Records and lines queue in blocks, handed to the thread whole.
  struct Block {
    std::unique_ptr<uint8_t[]> bytes;
    size_t capacity = 0;
    size_t used = 0;
    uint64_t point = 0;  // the point after the block's entries, or 0
    bool wait = false;   // the point's writes are waited for
  };
  static constexpr size_t kBlockSize = 256 * 1024;
  static constexpr size_t kBlocks = 8;

  void WriteNow(IndexRecord record);
  void WriteSearchLineNow(uint32_t timeHigh, uint32_t timeLow, std::string_view text);
  void Put(File f, const uint8_t* bytes, size_t size);
  // Gives sf_nolost.idx a file of its own at the first record it leaves out.
  void SeparateNoLost();
  static void PublishTally(const Tally& tally);
  // The counts cut to the whole records each file holds, and the counts of
  // everything written so far so cut when a write failed.
  Tally OnDisk(const Tally& tally) const;
  void PublishHeld();

  uint8_t* Reserve(size_t size);
  void HandOverBlock(uint64_t point, bool wait);
  void WaitWritten(uint64_t point);
  void Run();
  void Process(const uint8_t* at, const uint8_t* end);
  // On the thread: the point whose writes were handed over but may not all
  // be done yet is written once every writer is past its ticket, which
  // CheckMarked (under the mutex, from either thread) finds without waiting.
  void MarkPoint(uint64_t point, bool wait);
  void CheckMarked();
  void StopThread();

  std::filesystem::path folder_;
  bool noLostLinked_ = false;
  // Written by threads of their own: the decode goes on meanwhile.
  BackgroundWriter files_[kFileCount];
  uint64_t sfBytes_ = 0;
  bool liveView_ = false;  // live records carry no bus clock
  bool open_ = false;
  BusClockMeter clock_;
  Tally tally_;

  // The decode's queue to the thread (none for the live view).
  bool threaded_ = false;
  Block filling_;
  Block ring_[kBlocks];
  size_t first_ = 0;
  size_t queued_ = 0;
  uint64_t points_ = 0;  // the last point handed over
  bool stop_ = false;
  // The thread's point not yet known to be written, with its tickets
  // (under the mutex).
  uint64_t marked_ = 0;
  uint64_t tickets_[kFileCount] = {};
  Tally markedTally_;
  // The newest written point and its counts (shared, under the mutex).
  uint64_t written_ = 0;
  Tally writtenTally_;
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  std::thread thread_;
};

// Reads index records by number from an index file.
class IndexFileReader {
 public:
  ~IndexFileReader() { Close(); }
  bool Open(const std::filesystem::path& path);
  void Close();
  uint64_t Count() const;
  bool Read(uint64_t n, IndexRecord& record);

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace nelvo
