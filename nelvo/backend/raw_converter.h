#pragma once
// Turns the unit's raw capture (grabdata.bin: a 16-byte header, then raw
// frame records) into a trace file. Frames become frame records, fired
// triggers trigger records, and runs of unframed bit samples are searched for
// frames, which are recovered and written as frames of their own.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "nelvo/backend/decoder_globals.h"
#include "nelvo/backend/trace_file.h"

namespace nelvo {

inline constexpr size_t kRawHeaderBytes = 16;
inline constexpr size_t kRawHeadBytes = 16;
inline constexpr size_t kRawTailBytes = 12;
inline constexpr size_t kRawMaxData = 4096;
inline constexpr uint8_t kRawMarker[3] = {0xA5, 0x5A, 0xA5};

inline uint32_t RawU16(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8); }
inline uint32_t RawU32(const uint8_t* p) { return RawU16(p) | (RawU16(p + 2) << 16); }
// Data bytes of the raw record whose 16-byte head is given (may exceed
// kRawMaxData for a damaged head).
inline size_t RawDataBytes(const uint8_t* head) {
  const uint32_t shape = RawU16(head + 12);
  const uint64_t bits = head[12] != 0 ? uint64_t{shape >> 5} * (shape & 0x1F) : RawU16(head + 14);
  return static_cast<size_t>(4 * ((bits + 31) / 32));
}
// 48-bit tick of a raw record head.
inline uint64_t RawTick(const uint8_t* head) { return RawU32(head + 4) | (uint64_t{RawU16(head + 8)} << 32); }

// Unframed samples kept for frame recovery between two frame records; more
// are recovered early rather than held without bound.
inline constexpr size_t kMaxRecoverySamples = 64u << 20;

class RawConverter {
 public:
  RawConverter();
  ~RawConverter();
  RawConverter(const RawConverter&) = delete;
  RawConverter& operator=(const RawConverter&) = delete;

  // Resets the state and creates the trace file. False when it cannot be
  // created (records are then counted but not written).
  bool Open(const std::filesystem::path& tracePath);
  bool IsOpen() const { return writer_.IsOpen(); }
  // Converts the raw record at the current position of raw. Returns the bytes
  // consumed, or 0 (position unchanged) when no complete record is there.
  size_t ConvertRecord(std::FILE* raw);
  // Converts to the end of raw, writes the end record and closes the trace.
  void ConvertLastPart(std::FILE* raw);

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

  // Stand-alone raw capture file: every record converted in one pass,
  // without frame recovery, status bit 7 kept. False when a file cannot be
  // opened.
  static bool ConvertStandalone(const std::filesystem::path& rawPath,
                                const std::filesystem::path& tracePath);

 private:
  struct Record;
  size_t Convert(std::FILE* raw, bool recover, bool keepResetBit);
  size_t Resync(std::FILE* raw, long start, size_t consumedIfLost);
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

  TraceWriter writer_;
  bool firstCall_ = true;
  long knownPos_ = -1;  // position of raw when the caller knows it
  bool haveOrigin_ = false;
  uint64_t origin_ = 0;
  uint32_t lastMs_ = 0, lastNs_ = 0;
  uint64_t trailingOnes_ = 0;
  std::vector<uint8_t> samples_;
  std::vector<uint8_t> bytes_;  // payload buffer
  std::vector<uint8_t> data_;   // raw record data and tail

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
};

}  // namespace nelvo
