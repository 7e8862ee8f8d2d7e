#pragma once
// Trace files (.ktr): a plain sequence of records, each a 40-byte head and a
// payload of the length the head gives. Older traces use a 28-byte head
// (first byte 0 or 1) that carries no control word and no GPI value.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "nelvo/backend/core/buffered_file.h"
#include "nelvo/backend/core/le_bytes.h"

namespace nelvo {

inline constexpr size_t kTraceHeadSize = 40;
inline constexpr size_t kLegacyTraceHeadSize = 28;
inline constexpr uint8_t kTraceHeadType = 2;

// Record kinds (byte 1 of the head).
inline constexpr uint8_t kKindFrame = 2;
inline constexpr uint8_t kKindIdle = 6;
inline constexpr uint8_t kKindUnframed = 11;
inline constexpr uint8_t kKindEnd = 0x11;
inline constexpr uint8_t kKindTrigger = 0x21;

// Flags field.
inline constexpr uint32_t kTraceFlagStaticSyncLost = 0x01;
inline constexpr uint32_t kTraceFlagDynamicSyncLost = 0x02;
inline constexpr uint32_t kTraceFlagParity = 0x10;
inline constexpr uint32_t kTraceFlagRecovered = 0x100;

// Frame id of frames recovered from sampled bits.
inline constexpr uint32_t kRecoveredFrameId = 1111;

// Nanoseconds per tick of the unit's 48-bit time stamps.
inline constexpr double kTickScale = 9.9206;

// Largest frame the bus can carry: 16 columns x 256 rows.
inline constexpr int kMaxFrameColumns = 16;
inline constexpr int kMaxFrameRows = 256;
inline constexpr uint32_t kMaxFrameBits = kMaxFrameColumns * kMaxFrameRows;
// Largest payload a writer of ours produces: the unit stores at most 4096
// data bytes per raw record, i.e. 32768 bits at one byte per bit. Readers
// hold no more than that of a record and skip the rest; a longer record is
// still a record (other writers may add kinds of their own).
inline constexpr uint32_t kMaxTracePayload = 32768;

// Traces are written in long sequential runs.
inline constexpr size_t kTraceWriteBuffer = 1 << 20;

struct TraceRecordHead {
  uint8_t type = kTraceHeadType;
  uint8_t kind = 0;
  uint8_t columns = 0;
  uint32_t rows = 0;
  uint32_t payloadLength = 0;
  uint32_t timeMs = 0;
  uint32_t timeNs = 0;
  uint32_t frameId = 0;
  uint32_t flags = 0;
  uint8_t controlBytes[6] = {};
  uint8_t gpi = 0;
  uint8_t status = 0;

  // Time in nanoseconds since the capture's time origin.
  uint64_t TimeNsTotal() const { return uint64_t{timeMs} * 1000000u + timeNs; }
};

// Byte images of the two head forms (reserved bytes are written as 0).
// Encoding is inline: converters write one head per frame.
inline void EncodeTraceHead(const TraceRecordHead& h, uint8_t out[kTraceHeadSize]) {
  std::memset(out, 0, kTraceHeadSize);
  out[0] = h.type;
  out[1] = h.kind;
  out[2] = h.columns;
  PutLe32(out + 4, h.rows);
  PutLe32(out + 8, h.payloadLength);
  PutLe32(out + 12, h.timeMs);
  PutLe32(out + 16, h.timeNs);
  PutLe32(out + 24, h.frameId);
  PutLe32(out + 28, h.flags);
  std::memcpy(out + 32, h.controlBytes, 6);
  out[38] = h.gpi;
  out[39] = h.status;
}
TraceRecordHead DecodeTraceHead(const uint8_t in[kTraceHeadSize]);
void EncodeLegacyTraceHead(const TraceRecordHead& head, uint8_t out[kLegacyTraceHeadSize]);
TraceRecordHead DecodeLegacyTraceHead(const uint8_t in[kLegacyTraceHeadSize]);

// Flags from the unit's status byte: status bit 2 -> bit 0, bit 1 -> bit 1,
// bit 0 -> bit 4.
inline uint32_t TraceFlagsFromStatus(uint8_t status) {
  uint32_t flags = 0;
  if (status & 0x04) flags |= kTraceFlagStaticSyncLost;
  if (status & 0x02) flags |= kTraceFlagDynamicSyncLost;
  if (status & 0x01) flags |= kTraceFlagParity;
  return flags;
}

// Splits a time in nanoseconds into whole milliseconds and the rest, both
// truncated (negative times count as 0).
void SplitTraceTime(double ns, uint32_t& timeMs, uint32_t& timeNs);

// A frame whose shape the bus can have and whose bits fit one frame buffer.
bool IsDecodableFrame(const TraceRecordHead& head);

// Appends records to a trace file. Offsets are 64-bit: long recordings pass
// 4 GiB.
class TraceWriter {
 public:
  TraceWriter() = default;
  ~TraceWriter();
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  // Creates (truncates) the file.
  bool Create(const std::filesystem::path& path);
  // Opens an existing trace to append to it; creates it when missing.
  bool OpenAppend(const std::filesystem::path& path);
  bool IsOpen() const { return file_.IsOpen(); }
  // Flushes and closes; false when any write failed since Create.
  bool Close();

  // Writes the head with payloadLength set to the payload's size, then the
  // payload. False on a write error or a payload longer than kMaxTracePayload.
  bool Write(const TraceRecordHead& head, const uint8_t* payload, size_t length);
  bool Write(const TraceRecordHead& head, const std::vector<uint8_t>& payload) {
    return Write(head, payload.data(), payload.size());
  }
  // As Write, but the caller fills in the payload of `length` bytes at the
  // pointer returned, before the next call. Null on an error. Inline: it is
  // called for each frame of a conversion.
  uint8_t* WriteHead(const TraceRecordHead& head, size_t length) {
    if (!file_.IsOpen() || length > kMaxTracePayload) return nullptr;
    uint8_t* at = file_.Extend(kTraceHeadSize + length);
    if (at == nullptr || file_.failed()) {
      failed_ = true;
      return nullptr;
    }
    EncodeTraceHead(head, at);
    PutLe32(at + 8, static_cast<uint32_t>(length));  // the payload length
    offset_ += kTraceHeadSize + length;
    return at + kTraceHeadSize;
  }
  // Records that carry only a time (and a frame id for triggers).
  bool WriteTrigger(uint32_t triggerNumber, uint32_t timeMs, uint32_t timeNs);
  bool WriteEnd(uint32_t timeMs, uint32_t timeNs);
  bool WriteIdle(uint8_t columns, uint32_t rows, uint32_t timeMs, uint32_t timeNs);
  // Older 28-byte head form, for traces of the earlier format.
  bool WriteLegacy(const TraceRecordHead& head, const uint8_t* payload, size_t length);

  // Byte offset at which the next record starts.
  uint64_t Offset() const { return offset_; }
  bool Failed() const { return failed_; }
  // errno of the failed call (0 where it gave none).
  int Error() const { return file_.error(); }
  bool Flush();

 private:
  bool Put(const void* data, size_t size);
  BufferedWriter file_{kTraceWriteBuffer};
  uint64_t offset_ = 0;
  bool failed_ = false;
};

enum class TraceReadStatus {
  kRecord,     // a head (and, with Next, its payload) was read
  kEnd,        // clean end of file
  kTruncated,  // the file ends inside a head or inside the payload
  kIoError,
};

enum class TraceHeadFormat { kCurrent, kLegacy };

struct TraceRecord {
  TraceRecordHead head;
  uint64_t offset = 0;           // of the head in the file
  std::vector<uint8_t> payload;  // reused between records
};

// Reads a trace record by record. Every head is checked against the bytes
// left in the file before its payload is trusted; a truncated record stops
// the reader and every record before it stays valid.
class TraceReader {
 public:
  TraceReader() = default;
  ~TraceReader();
  TraceReader(const TraceReader&) = delete;
  TraceReader& operator=(const TraceReader&) = delete;

  // The first byte selects the head form for the whole file: 0 or 1 the
  // 28-byte head, anything else the 40-byte head. With allowLegacy false a
  // file is always read with 40-byte heads.
  bool Open(const std::filesystem::path& path, bool allowLegacy = false);
  // Reads from bytes held by the caller, which must outlive the reader.
  void OpenMemory(std::string_view bytes, bool allowLegacy = false);
  void Close();
  bool IsOpen() const { return file_ != nullptr || in_memory_; }

  TraceHeadFormat format() const { return format_; }
  size_t headSize() const {
    return format_ == TraceHeadFormat::kLegacy ? kLegacyTraceHeadSize : kTraceHeadSize;
  }
  uint64_t size() const { return size_; }
  // Offset of the next head to read.
  uint64_t position() const { return position_; }

  // Head and payload of the next record; of a payload longer than
  // kMaxTracePayload only the first kMaxTracePayload bytes are kept.
  TraceReadStatus Next(TraceRecord& record);
  // Head only; the payload is then read with ReadPayload or skipped with
  // SkipPayload (the next NextHead skips it too).
  TraceReadStatus NextHead(TraceRecordHead& head, uint64_t* offset = nullptr);
  // Reads the pending payload into out (at most capacity bytes; a longer
  // payload is read in part and the rest skipped). Returns the bytes stored.
  size_t ReadPayload(uint8_t* out, size_t capacity);
  void SkipPayload();

  // The last head-sized block of the file, when it is an end record.
  bool ReadEndRecord(TraceRecordHead& head);
  // Moves back to the first record.
  void Rewind() { SeekTo(0); }
  // Moves to the record head at the given offset (from an index record).
  // False, position unchanged, when the offset lies past the end.
  bool SeekTo(uint64_t offset);
  // Status that stopped the reader (kRecord while it is still going).
  TraceReadStatus status() const { return status_; }

 private:
  bool ReadAt(uint64_t offset, void* out, size_t size);
  bool Fill(uint64_t offset);
  void DetectFormat(bool allowLegacy);
  std::FILE* file_ = nullptr;
  // The file is read in large blocks: heads and payloads are copied from
  // here, and a seek within the block costs nothing.
  std::unique_ptr<uint8_t[]> block_;
  uint64_t blockStart_ = 0;
  size_t blockFill_ = 0;
  std::string_view memory_;
  bool in_memory_ = false;
  TraceHeadFormat format_ = TraceHeadFormat::kCurrent;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
  uint64_t pendingPayload_ = 0;  // payload bytes of the last head not yet consumed
  TraceReadStatus status_ = TraceReadStatus::kRecord;
};

}  // namespace nelvo
