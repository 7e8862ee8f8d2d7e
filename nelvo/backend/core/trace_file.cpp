/*
 * Converts record heads to and from their byte images, and appends records to or walks them in a
 * trace. The writer encodes a head, hands head and payload to its buffered file and counts the
 * bytes in offset_, while failed_ remembers an error until the next successful or attempted open.
 * The reader settles the head form once on opening, then NextHead checks a head and leaves its
 * payload pending until it is read or skipped. File reads pass through one block buffer, and
 * memory reads copy straight from the caller's bytes. A status other than kRecord stops the reader
 * until SeekTo or a new open.
 */
#include "nelvo/backend/core/trace_file.h"
#include "nelvo/backend/core/le_bytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/files.h"

namespace nelvo {

namespace {



// Traces are read in blocks of this size.
constexpr size_t kReadBlock = 256 * 1024;

// fseeko takes an off_t, where fseek's long can be too narrow for offsets in a large trace.
bool Seek(std::FILE* f, uint64_t offset) {
  return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
}

}  // namespace

// Bytes 3 and 20 to 23 are not read; EncodeTraceHead leaves the same bytes 0. The two must change
// together.
TraceRecordHead DecodeTraceHead(const uint8_t in[kTraceHeadSize]) {
  TraceRecordHead h;
  h.type = in[0];
  h.kind = in[1];
  h.columns = in[2];
  h.rows = GetLe32(in + 4);
  h.payloadLength = GetLe32(in + 8);
  h.timeMs = GetLe32(in + 12);
  h.timeNs = GetLe32(in + 16);
  h.frameId = GetLe32(in + 24);
  h.flags = GetLe32(in + 28);
  std::memcpy(h.controlBytes, in + 32, 6);
  h.gpi = in[38];
  h.status = in[39];
  return h;
}

// Rows take the single byte 3 here, so the fields from payloadLength to flags sit four bytes
// earlier than in the 40-byte head. The control bytes, gpi and status have no place in this form
// and are dropped.
void EncodeLegacyTraceHead(const TraceRecordHead& h, uint8_t out[kLegacyTraceHeadSize]) {
  std::memset(out, 0, kLegacyTraceHeadSize);
  out[0] = h.type;
  out[1] = h.kind;
  out[2] = h.columns;
  out[3] = static_cast<uint8_t>(h.rows);
  PutLe32(out + 4, h.payloadLength);
  PutLe32(out + 8, h.timeMs);
  PutLe32(out + 12, h.timeNs);
  PutLe32(out + 20, h.frameId);
  PutLe32(out + 24, h.flags);
}

// Fields this form lacks keep their default 0, so callers can handle both forms through the same
// struct.
TraceRecordHead DecodeLegacyTraceHead(const uint8_t in[kLegacyTraceHeadSize]) {
  TraceRecordHead h;
  h.type = in[0];
  h.kind = in[1];
  h.columns = in[2];
  h.rows = in[3];
  h.payloadLength = GetLe32(in + 4);
  h.timeMs = GetLe32(in + 8);
  h.timeNs = GetLe32(in + 12);
  h.frameId = GetLe32(in + 20);
  h.flags = GetLe32(in + 24);
  return h;
}

void SplitTraceTime(double ns, uint32_t& timeMs, uint32_t& timeNs) {
  // The negated test also catches NaN, whose conversion to an integer below would be undefined.
  if (!(ns > 0)) {
    timeMs = 0;
    timeNs = 0;
    return;
  }
  // For 2500000.7 ns this gives 2 ms, and the remainder 500000.7 is cut to 500000 ns.
  const double ms = std::floor(ns / 1000000.0);
  // Going through 64 bits makes a count of 2^32 ms or more (about 49.7 days) wrap, where a direct
  // conversion from double to uint32_t would be undefined.
  timeMs = static_cast<uint32_t>(static_cast<uint64_t>(ms));
  timeNs = static_cast<uint32_t>(static_cast<uint64_t>(ns - ms * 1000000.0));
}

// The payload length is only held to the 4096-bit limit, not compared with columns times rows, so
// a caller must not assume that they agree.
bool IsDecodableFrame(const TraceRecordHead& h) {
  return h.kind == kKindFrame && h.columns >= 2 && h.columns <= kMaxFrameColumns && h.rows >= 48 &&
         h.rows <= kMaxFrameRows && h.payloadLength <= kMaxFrameBits;
}

// ---------------------------------------------------------------- writer

TraceWriter::~TraceWriter() { Close(); }

bool TraceWriter::Create(const std::filesystem::path& path) {
  // Closing comes before the reset because Close can itself set failed_ for the previous file.
  Close();
  offset_ = 0;
  failed_ = false;
  // Traces are written only under the program's own names (the recording's
  // trace, a conversion's part file): never through a link, never a FIFO.
  return file_.Open(path, "wb+");
}

bool TraceWriter::OpenAppend(const std::filesystem::path& path) {
  Close();
  failed_ = false;
  offset_ = 0;
  // Appending starts at the file's end: its size now (0 when it is new).
  std::error_code ec;
  const auto size = std::filesystem::file_size(platform::Resolve(path), ec);
  if (!file_.Open(path, "ab")) return false;
  // On an error file_size returns the largest uintmax_t value, so ec must be tested before size is
  // used.
  offset_ = ec ? 0 : static_cast<uint64_t>(size);
  return true;
}

// On a writer already closed this repeats the earlier outcome, so a second call, such as the
// destructor's, does no harm.
bool TraceWriter::Close() {
  if (!file_.IsOpen()) return !failed_;
  if (!file_.Close()) failed_ = true;
  return !failed_;
}

bool TraceWriter::Flush() {
  if (!file_.IsOpen()) return false;
  if (!file_.Flush()) failed_ = true;
  return !failed_;
}

// offset_ moves only after the bytes are accepted, and a failure is latched in failed_ for Close
// to report.
bool TraceWriter::Put(const void* data, size_t size) {
  if (!file_.IsOpen()) return false;
  file_.Put(data, size);
  if (file_.failed()) {
    failed_ = true;
    return false;
  }
  offset_ += size;
  return true;
}

bool TraceWriter::Write(const TraceRecordHead& head, const uint8_t* payload, size_t length) {
  // A refused argument returns false without setting failed_, so Close can still report success
  // afterwards.
  if (!file_.IsOpen() || length > kMaxTracePayload || (length != 0 && payload == nullptr)) return false;
  // The head is copied so that the stored length comes from the argument, whatever payloadLength
  // the caller left in it.
  TraceRecordHead h = head;
  h.payloadLength = static_cast<uint32_t>(length);
  uint8_t bytes[kTraceHeadSize];
  EncodeTraceHead(h, bytes);
  return Put(bytes, sizeof bytes) && Put(payload, length);
}

bool TraceWriter::WriteLegacy(const TraceRecordHead& head, const uint8_t* payload, size_t length) {
  if (!file_.IsOpen() || length > kMaxTracePayload || (length != 0 && payload == nullptr)) return false;
  TraceRecordHead h = head;
  h.payloadLength = static_cast<uint32_t>(length);
  uint8_t bytes[kLegacyTraceHeadSize];
  EncodeLegacyTraceHead(h, bytes);
  return Put(bytes, sizeof bytes) && Put(payload, length);
}

bool TraceWriter::WriteTrigger(uint32_t triggerNumber, uint32_t timeMs, uint32_t timeNs) {
  TraceRecordHead h;
  h.kind = kKindTrigger;
  h.frameId = triggerNumber;
  h.timeMs = timeMs;
  h.timeNs = timeNs;
  return Write(h, nullptr, 0);
}

// With no payload the end record is exactly one head long, which lets ReadEndRecord find it by
// counting back from the end of the file.
bool TraceWriter::WriteEnd(uint32_t timeMs, uint32_t timeNs) {
  TraceRecordHead h;
  h.kind = kKindEnd;
  h.timeMs = timeMs;
  h.timeNs = timeNs;
  return Write(h, nullptr, 0);
}

bool TraceWriter::WriteIdle(uint8_t columns, uint32_t rows, uint32_t timeMs, uint32_t timeNs) {
  TraceRecordHead h;
  h.kind = kKindIdle;
  h.columns = columns;
  h.rows = rows;
  h.timeMs = timeMs;
  h.timeNs = timeNs;
  return Write(h, nullptr, 0);
}

// ---------------------------------------------------------------- reader

TraceReader::~TraceReader() { Close(); }

// Every field returns to its initial value except block_, which is kept for the next Open;
// blockFill_ at 0 marks its old contents as unusable.
void TraceReader::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  in_memory_ = false;
  memory_ = {};
  blockStart_ = 0;
  blockFill_ = 0;
  size_ = 0;
  position_ = 0;
  pendingPayload_ = 0;
  status_ = TraceReadStatus::kRecord;
  format_ = TraceHeadFormat::kCurrent;
}

bool TraceReader::Open(const std::filesystem::path& path, bool allowLegacy) {
  Close();
  file_ = platform::OpenRegular(path, "rb");
  if (file_ == nullptr) return false;
  // Reads go straight into our block.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  if (!block_) block_ = std::make_unique_for_overwrite<uint8_t[]>(kReadBlock);
  if (fseeko(file_, 0, SEEK_END) != 0) {
    Close();
    return false;
  }
  const off_t end = ftello(file_);
  if (end < 0) {
    Close();
    return false;
  }
  size_ = static_cast<uint64_t>(end);
  // size_ must be set by now, since ReadAt checks the first byte's offset against it.
  DetectFormat(allowLegacy);
  Seek(file_, 0);
  return true;
}

void TraceReader::OpenMemory(std::string_view bytes, bool allowLegacy) {
  Close();
  memory_ = bytes;
  in_memory_ = true;
  size_ = bytes.size();
  DetectFormat(allowLegacy);
}

// A current head normally starts with kTraceHeadType, which is 2, so a first byte of 0 or 1 tells
// the forms apart. An empty trace keeps the current form.
void TraceReader::DetectFormat(bool allowLegacy) {
  format_ = TraceHeadFormat::kCurrent;
  if (!allowLegacy || size_ == 0) return;
  uint8_t first = 0;
  if (ReadAt(0, &first, 1) && first <= 1) format_ = TraceHeadFormat::kLegacy;
}

bool TraceReader::ReadAt(uint64_t offset, void* out, size_t size) {
  // Written as a subtraction because offset + size could overflow and pass the check.
  if (offset > size_ || size > size_ - offset) return false;
  if (in_memory_) {
    std::memcpy(out, memory_.data() + offset, size);
    return true;
  }
  if (file_ == nullptr) return false;
  // A request that runs over the block's end reloads from its own start: with bytes 0 to 262143
  // loaded, reading 40 bytes at 262120 makes 262120 the new blockStart_.
  if (offset < blockStart_ || offset + size > blockStart_ + blockFill_) {
    // A request larger than the block goes directly to the caller's memory and leaves the loaded
    // block usable.
    if (size > kReadBlock) return Seek(file_, offset) && std::fread(out, 1, size, file_) == size;
    if (!Fill(offset) || size > blockFill_) return false;
  }
  std::memcpy(out, block_.get() + (offset - blockStart_), size);
  return true;
}

bool TraceReader::Fill(uint64_t offset) {
  blockStart_ = offset;
  // Emptied first, so that a failed seek cannot leave old bytes to be served under the new
  // blockStart_.
  blockFill_ = 0;
  if (!Seek(file_, offset)) return false;
  // Near the end of the file a smaller block is expected; fewer bytes than this count as a
  // failure. ReadAt has already checked that offset is not past size_.
  const size_t want = static_cast<size_t>(std::min<uint64_t>(kReadBlock, size_ - offset));
  blockFill_ = std::fread(block_.get(), 1, want, file_);
  return blockFill_ == want;
}

bool TraceReader::SeekTo(uint64_t offset) {
  if (!IsOpen() || offset > size_) return false;
  position_ = offset;
  pendingPayload_ = 0;
  // Clearing the status lets a reader that stopped at the end or on a truncated record continue.
  // An offset equal to size_ is accepted, and the next NextHead then returns kEnd.
  status_ = TraceReadStatus::kRecord;
  return true;
}

void TraceReader::SkipPayload() {
  position_ += pendingPayload_;
  pendingPayload_ = 0;
}

// On a truncated record position_ stays at that record's head, because it moves only after all
// checks pass. head may already have been overwritten by then, so use it only when kRecord is
// returned.
TraceReadStatus TraceReader::NextHead(TraceRecordHead& head, uint64_t* offset) {
  if (!IsOpen()) return TraceReadStatus::kIoError;
  if (status_ != TraceReadStatus::kRecord) return status_;
  SkipPayload();
  const size_t headBytes = headSize();
  if (position_ == size_) return status_ = TraceReadStatus::kEnd;
  if (size_ - position_ < headBytes) return status_ = TraceReadStatus::kTruncated;
  uint8_t bytes[kTraceHeadSize];
  if (!ReadAt(position_, bytes, headBytes)) return status_ = TraceReadStatus::kIoError;
  head = format_ == TraceHeadFormat::kLegacy ? DecodeLegacyTraceHead(bytes) : DecodeTraceHead(bytes);
  // The subtraction cannot go below zero, since the check above made sure that a whole head is
  // left. Passing here also keeps SkipPayload from moving past the end.
  if (head.payloadLength > size_ - position_ - headBytes) return status_ = TraceReadStatus::kTruncated;
  if (offset != nullptr) *offset = position_;
  position_ += headBytes;
  pendingPayload_ = head.payloadLength;
  return TraceReadStatus::kRecord;
}

// With 100 bytes pending and a capacity of 40, 40 are copied and SkipPayload steps over the other
// 60, so position_ ends at the next head. A read error returns 0 and stops the reader through
// status_.
size_t TraceReader::ReadPayload(uint8_t* out, size_t capacity) {
  const size_t take = static_cast<size_t>(std::min<uint64_t>(pendingPayload_, capacity));
  if (take != 0 && !ReadAt(position_, out, take)) {
    status_ = TraceReadStatus::kIoError;
    pendingPayload_ = 0;
    return 0;
  }
  position_ += take;
  pendingPayload_ -= take;
  SkipPayload();
  return take;
}

TraceReadStatus TraceReader::Next(TraceRecord& record) {
  const TraceReadStatus s = NextHead(record.head, &record.offset);
  if (s != TraceReadStatus::kRecord) return s;
  // Only what a trace record of ours can hold is kept; the rest of a longer
  // payload is skipped.
  record.payload.resize(std::min<uint32_t>(record.head.payloadLength, kMaxTracePayload));
  ReadPayload(record.payload.data(), record.payload.size());
  // ReadPayload reports a failed read only through status_, so that is returned here. The payload
  // has already been resized by then and holds nothing valid unless the result is kRecord.
  return status_;
}

// position_ and status_ are left alone, so this can be called in the middle of a walk; at worst
// the next read reloads the block. head is written only on success.
bool TraceReader::ReadEndRecord(TraceRecordHead& head) {
  const size_t headBytes = headSize();
  if (!IsOpen() || size_ < headBytes) return false;
  uint8_t bytes[kTraceHeadSize];
  if (!ReadAt(size_ - headBytes, bytes, headBytes)) return false;
  const TraceRecordHead h =
      format_ == TraceHeadFormat::kLegacy ? DecodeLegacyTraceHead(bytes) : DecodeTraceHead(bytes);
  if (h.kind != kKindEnd) return false;
  head = h;
  return true;
}

}  // namespace nelvo
