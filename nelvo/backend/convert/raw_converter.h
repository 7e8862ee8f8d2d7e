#pragma once
// Turns the unit's raw capture (grabdata.bin: a 16-byte header, then raw
// frame records) into a trace file. Frames become frame records, fired
// triggers trigger records, and runs of unframed bit samples are searched for
// frames, which are recovered and written as frames of their own.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "nelvo/backend/core/raw_record.h"
#include "nelvo/backend/core/trace_file.h"

namespace nelvo {

// Unframed samples kept for frame recovery between two frame records; more
// are recovered early rather than held without bound.
inline constexpr size_t kMaxRecoverySamples = 64u << 20;

// What the converter needs of the capture: the length of the unit's time
// stamp tick and the trigger times the board thread posts while it records
// (a time is taken, and cleared, once the capture has passed it). Without
// trigger times no trigger records are written.
struct CaptureTiming {
  const std::atomic<double>* tickScale = nullptr;  // ns per tick; kTickScale when null
  std::atomic<uint64_t>* triggerTime[2] = {nullptr, nullptr};
};

// The most trace bytes a raw byte turns into, whatever the frame shape.
inline constexpr uint64_t kMaxTraceBytesPerRawByte = 8;

// Room the trace of rawPending raw bytes still to convert will take: at the
// trace bytes per raw byte of the conversion so far, or at the most a frame
// shape needs before anything is converted.
inline uint64_t TraceRoomForRaw(uint64_t rawPending, uint64_t rawConverted, uint64_t traceWritten) {
  if (rawConverted == 0) return rawPending * kMaxTraceBytesPerRawByte;
  const long double perByte = static_cast<long double>(traceWritten) / static_cast<long double>(rawConverted);
  return static_cast<uint64_t>(static_cast<long double>(rawPending) * perByte) + 1;
}

// The most trace bytes the raw bytes in hand, from a record's start, become,
// counted from their records: a frame record becomes a head and a byte per
// bit, exactly; an unframed record at the most its bits can become (its own
// record, and the frames and idles recovered from its samples and the
// trailing ones of the frame before); a record cut short at the most its
// head allows; from a record that is not one on, the bytes count at the
// worst rate. Two trigger records are counted as well.
uint64_t TraceRoomForRawRecords(const uint8_t* data, size_t n);
// The same count over a raw file from `offset` to its end, without the
// trigger marks: its records are read in pieces, and a frame's trailing
// ones carry into the next piece as they do into the next record. None
// where the file cannot be read.
std::optional<uint64_t> TraceRoomForRawFile(std::FILE* in, uint64_t offset);

class RawConverter {
 public:
  explicit RawConverter(CaptureTiming timing = {});
  ~RawConverter();
  RawConverter(const RawConverter&) = delete;
  RawConverter& operator=(const RawConverter&) = delete;

  // Resets the state and creates the trace file. False when it cannot be
  // created (records are then counted but not written).
  bool Open(const std::filesystem::path& tracePath);
  // As Open, for converting the same capture again from its start: the
  // triggers written so far are written again where they were (their times
  // were taken from the capture timing).
  bool StartOver(const std::filesystem::path& tracePath);
  bool IsOpen() const { return writer_.IsOpen(); }
  // A write of the trace failed since Open (a full disk, or a file that
  // could not be written), and the errno of the failing call.
  bool WriteFailed() const { return writer_.Failed(); }
  int WriteError() const { return writer_.Error(); }
  // Trace bytes written since Open, those still buffered included.
  uint64_t TraceBytes() const { return writer_.Offset(); }
  // Converts the raw record at the current position of raw. Returns the bytes
  // consumed, or 0 (position unchanged) when no complete record is there.
  size_t ConvertRecord(std::FILE* raw);
  // Converts to the end of raw, writes the end record and closes the trace.
  void ConvertLastPart(std::FILE* raw);
  // Byte offset at which the next trace record starts.
  uint64_t TraceOffset() const { return writer_.Offset(); }
  // Writes a trigger record now, at the time a trace converted before from
  // the same capture gave it.
  void WriteKeptTrigger(uint32_t triggerNumber, uint32_t timeMs, uint32_t timeNs);

  struct Stats {
    uint64_t frames = 0;
    uint64_t unframed = 0;
    uint64_t recovered = 0;
    uint64_t idles = 0;
    uint64_t resyncs = 0;
    uint64_t triggers = 0;
    uint64_t idleScanned = 0;  // samples read while looking for idle runs
  };
  const Stats& stats() const { return stats_; }
  // A trigger record of trigger 1 or 2 was written since Open.
  bool Marked(uint32_t triggerNumber) const;

  // Stand-alone raw capture file: every record converted in one pass,
  // without frame recovery, status bit 7 kept. False when a file cannot be
  // opened.
  static bool ConvertStandalone(const std::filesystem::path& rawPath,
                                const std::filesystem::path& tracePath, CaptureTiming timing = {});

 private:
  struct Record;
  class Source;
  size_t Convert(Source& raw, bool recover, bool keepResetBit);
  size_t Resync(Source& raw, long start, size_t consumedIfLost);
  void WriteTriggers(uint64_t tick);
  void TimeOf(uint64_t tick, uint32_t& ms, uint32_t& ns) const;
  void UpdateRate(uint32_t ms, uint32_t ns, uint64_t bits);
  void ResetRate();
  void ProcessSamples();
  bool RecoverStep();
  bool FindFrame();
  bool StaticSyncAt(size_t s, uint32_t cols) const;
  void CheckDynamicSync(size_t s);
  void ApplyShapeChange(const uint8_t cw[6]);

  CaptureTiming timing_;
  TraceWriter writer_;
  bool firstCall_ = true;
  long knownPos_ = -1;  // position of raw when the caller knows it
  bool haveOrigin_ = false;
  uint64_t origin_ = 0;
  uint32_t lastMs_ = 0, lastNs_ = 0;
  uint64_t trailingOnes_ = 0;
  std::vector<uint8_t> samples_;
  std::vector<uint8_t> bytes_;  // payload buffer
  std::vector<uint8_t> record_;  // a raw record kept aside

  // Rate estimate.
  int rateUpdates_ = 0;
  uint32_t refMs_ = 0, refNs_ = 0;
  uint64_t refBits_ = 0;
  double nsPerBit_ = 0;

  // Recovery state.
  size_t pos_ = 0, end_ = 0, searchPos_ = 0;
  // The run of ones last counted: every sample from onesFrom_ up to onesEnd_
  // is 1, and onesEnd_ is the end or a 0.
  size_t onesFrom_ = SIZE_MAX, onesEnd_ = 0;
  int mode_ = 255;
  int searchState_ = 0;
  uint32_t cols_ = 2, rows_ = 48;
  bool miss_ = false;
  bool dynTracking_ = false;
  int dynIndex_ = 1;
  bool dynError_ = false;

  Stats stats_;

  struct Trigger {
    uint32_t number;  // 0 or 1
    uint64_t tick;
  };
  std::vector<Trigger> triggersWritten_;
  std::vector<Trigger> replay_;  // of a conversion started over, not yet written
};

}  // namespace nelvo
