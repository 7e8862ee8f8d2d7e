/*
 * Buffers what the export writers produce and streams back the decoder's index and port files.
 * ExportOutput collects text or bytes in memory and writes them in large pieces; errors are only
 * remembered on the way, and Close decides whether the target is replaced. The readers load chunks
 * and hand out one record or sample per Next call. PortSampleReader joins two files: NextEntry
 * picks a block offset from the index, LoadBlock fetches that block from the data file, and Next
 * unpacks its samples. Create or Open has to come before any other call.
 */
#include "nelvo/backend/export/export_io.h"

#include <cstdarg>
#include <cstring>

#include "nelvo/backend/decode/data_channel_files.h"
#include "nelvo/backend/core/le_bytes.h"
#include "platform/files.h"

namespace nelvo {

namespace {

// Text and Bytes test this after appending, so the buffer can pass 64 KiB by the size of one
// piece.
constexpr size_t kFlushAt = 1 << 16;
constexpr size_t kIndexChunkRecords = 512;
// An index entry is a 32-bit frame number followed by the low 32 bits of the block's offset.
constexpr size_t kPortEntrySize = 8;
constexpr size_t kPortChunkEntries = 4096;
constexpr uint32_t kMaxWidthCode = 4;

// Value bytes per width code: code + 1, but 4 for one-bit samples.
size_t ValueBytes(uint32_t code) { return code == 4 ? 4 : code + 1; }

// The default case serves code 4, whose samples carry four value bytes but only one meaningful
// bit.
uint32_t ValueMask(uint32_t code) {
  switch (code) {
    case 0: return 0xFFu;
    case 1: return 0xFFFFu;
    case 2: return 0xFFFFFFu;
    case 3: return 0xFFFFFFFFu;
    default: return 1u;
  }
}

// Moves the unread tail to the front and refills; false when nothing new came.
bool Refill(std::FILE* file, std::vector<uint8_t>& buffer, size_t& begin, size_t& end) {
  const size_t left = end - begin;
  // The tail and its new place can overlap, so memmove is needed. Keeping the tail lets a record
  // that straddles two chunks be read whole.
  if (left > 0 && begin > 0) std::memmove(buffer.data(), buffer.data() + begin, left);
  begin = 0;
  end = left;
  const size_t got = std::fread(buffer.data() + end, 1, buffer.size() - end, file);
  end += got;
  return got > 0;
}

}  // namespace

// ---------------------------------------------------------------- output

// Without a successful Close the temporary file goes and the target stays.
ExportOutput::~ExportOutput() = default;

// Also resets the error flag and the buffer, so nothing from an earlier output carries over.
bool ExportOutput::Create(const std::string& path, bool text) {
  if (path.empty()) return false;
  // A device or pipe is written as it is; a file is written beside the
  // target and renamed over it when whole, so a failed export keeps the
  // earlier file of that name.
  target_ = std::make_unique<platform::ExportFile>(path);
  file_ = target_->file();
  if (file_ == nullptr) target_.reset();
  text_ = text;
  failed_ = false;
  buffer_.clear();
  buffer_.reserve(kFlushAt + 4096);
  return file_ != nullptr;
}

// In text mode "a\nb" is stored as "a\r\nb", so callers pass bare line feeds. Binary mode appends
// the text unchanged.
void ExportOutput::Text(std::string_view text) {
  if (!text_) {
    buffer_.append(text);
  } else {
    while (!text.empty()) {
      const size_t eol = text.find('\n');
      if (eol == std::string_view::npos) {
        buffer_.append(text);
        break;
      }
      buffer_.append(text.substr(0, eol));
      buffer_.append("\r\n");
      text.remove_prefix(eol + 1);
    }
  }
  if (buffer_.size() >= kFlushAt) Flush();
}

void ExportOutput::Printf(const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    failed_ = true;
    return;
  }
  // The count excludes the terminating zero: 511 characters fit the small buffer, 512 do not.
  if (static_cast<size_t>(n) < sizeof small) {
    Text(std::string_view(small, static_cast<size_t>(n)));
    return;
  }
  std::string large(static_cast<size_t>(n) + 1, '\0');
  // The first vsnprintf has used up the argument list, so it is started again for the second pass.
  va_start(args, format);
  std::vsnprintf(large.data(), large.size(), format, args);
  va_end(args);
  large.resize(static_cast<size_t>(n));
  Text(large);
}

void ExportOutput::Bytes(const void* bytes, size_t size) {
  buffer_.append(static_cast<const char*>(bytes), size);
  if (buffer_.size() >= kFlushAt) Flush();
}

void ExportOutput::Flush() {
  if (file_ == nullptr || buffer_.empty()) return;
  // A short write is only noted here, and the buffer is emptied all the same. The flag stays set
  // until the next Create, so later good writes cannot hide the loss.
  if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) failed_ = true;
  buffer_.clear();
}

void ExportOutput::PatchStart(const void* bytes, size_t size) {
  if (file_ == nullptr) return;
  // Pending bytes have to reach the file first. Otherwise the patch would overwrite nothing, and
  // the buffer would then land behind it.
  Flush();
  if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(bytes, 1, size, file_) != size) failed_ = true;
  // Back to the end, so that later output is appended again.
  if (std::fseek(file_, 0, SEEK_END) != 0) failed_ = true;
}

bool ExportOutput::Close() {
  if (file_ == nullptr) return false;
  Flush();
  if (std::ferror(file_)) failed_ = true;
  // The handle belongs to target_, so it is dropped here and not closed. A second Close finds null
  // and returns false.
  file_ = nullptr;
  // A failed write never puts its file in place.
  if (failed_) {
    target_.reset();
    return false;
  }
  failed_ = !target_->Commit();
  target_.reset();
  return !failed_;
}

void WriteFrameRangeText(ExportOutput& out, const ExportSettings& s, const char* prefix, const char* suffix) {
  if (s.allFrames) {
    out.Printf("%sAll frames%s", prefix, suffix);
  } else {
    out.Printf("%sFrom frame %d to %d%s", prefix, s.firstFrame, s.lastFrame, suffix);
  }
}

// ---------------------------------------------------------------- sf.idx

IndexRecordStream::~IndexRecordStream() {
  if (file_ != nullptr) std::fclose(file_);
}

bool IndexRecordStream::Open(const std::filesystem::path& path) {
  file_ = platform::OpenRegular(path, "rb");
  buffer_.resize(kIndexRecordSize * kIndexChunkRecords);
  begin_ = end_ = 0;
  return file_ != nullptr;
}

// Refills only when less than one record is left. Without an open file it returns false, so
// callers may skip checking Open and simply get no records.
bool IndexRecordStream::Next(IndexRecord& record) {
  if (file_ == nullptr) return false;
  if (end_ - begin_ < kIndexRecordSize) {
    Refill(file_, buffer_, begin_, end_);
    if (end_ - begin_ < kIndexRecordSize) return false;
  }
  record = DecodeIndexRecord(buffer_.data() + begin_);
  begin_ += kIndexRecordSize;
  return true;
}

// ---------------------------------------------------------------- port files

PortSampleReader::~PortSampleReader() {
  if (idx_ != nullptr) std::fclose(idx_);
  if (bin_ != nullptr) std::fclose(bin_);
}

bool PortSampleReader::Open(const std::filesystem::path& tmp, int device, int port, const FrameRange& range) {
  idx_ = platform::OpenRegular(tmp / PortFileName(device, port, ".idx"), "rb");
  if (idx_ == nullptr) return false;
  bin_ = platform::OpenRegular(tmp / PortFileName(device, port, ".bin"), "rb");
  // The index file stays open on this path; the destructor closes it, and Next refuses to run
  // without both files.
  if (bin_ == nullptr) return false;
  if (fseeko(bin_, 0, SEEK_END) != 0) return false;
  const off_t size = ftello(bin_);
  // If the size cannot be told it counts as 0, and NextEntry then skips each block.
  binSize_ = size > 0 ? static_cast<uint64_t>(size) : 0;
  range_ = range;
  entries_.resize(kPortEntrySize * kPortChunkEntries);
  // A sample takes a 4-byte tag and at most 4 value bytes. kMaxBlockSamples has to cover the
  // largest count the 12-bit field can give, 4095.
  block_.resize(kMaxBlockSamples * (4 + 4));
  return true;
}

bool PortSampleReader::NextEntry(uint32_t& frame, uint64_t& offset) {
  while (true) {
    if (entryEnd_ - entryAt_ < kPortEntrySize) {
      Refill(idx_, entries_, entryAt_, entryEnd_);
      if (entryEnd_ - entryAt_ < kPortEntrySize) return false;
    }
    const uint8_t* e = entries_.data() + entryAt_;
    entryAt_ += kPortEntrySize;
    frame = GetLe32(e);
    const uint32_t low = GetLe32(e + 4);
    // The marker is not an offset, so it must be skipped before it can disturb the tracking of the
    // high half.
    if (low == kNoDataBlock) continue;
    // The file keeps the low half of each offset; blocks are written in
    // increasing order, so a smaller low half means the next 4 GiB. An
    // offset past the data file is damage: it is skipped and moves nothing.
    uint64_t high = offsetHigh_;
    // With low halves 0xFFFFF000 and then 0x00000800, the second block lies at 0x100000800. An
    // equal low half does not advance.
    if (anyOffset_ && low < lastLow_) high += 0x100000000ull;
    offset = high | low;
    if (offset + 2 > binSize_) continue;
    offsetHigh_ = high;
    lastLow_ = low;
    anyOffset_ = true;
    // The range is tested last, because entries of unwanted frames must still move the high half
    // forward.
    if (range_.Contains(frame)) return true;
  }
}

bool PortSampleReader::LoadBlock() {
  uint32_t frame = 0;
  uint64_t offset = 0;
  while (NextEntry(frame, offset)) {
    // Seeks only when the next block does not follow directly on the last read. binPosKnown_ is
    // cleared whenever a seek or read falls short, which forces a seek next time.
    if (!binPosKnown_ || binPos_ != offset) {
      binPosKnown_ = false;
      if (fseeko(bin_, static_cast<off_t>(offset), SEEK_SET) != 0) continue;
    }
    binPos_ = offset;
    binPosKnown_ = true;
    uint8_t head[2];
    if (std::fread(head, 1, 2, bin_) != 2) {
      binPosKnown_ = false;
      continue;
    }
    binPos_ += 2;
    // The block head is a little-endian word with the count in the low 12 bits and the width code
    // above. 0x1003 means three samples of code 1, each 4 + 2 bytes, so 18 bytes follow.
    const uint32_t word = head[0] | (head[1] << 8);
    const uint32_t count = word & 0xFFF;
    const uint32_t code = word >> 12;
    // A width the extraction never writes: its size is unknown, skip it.
    if (count == 0 || code > kMaxWidthCode) continue;
    const size_t sampleSize = 4 + ValueBytes(code);
    const size_t want = count * sampleSize;
    const size_t got = std::fread(block_.data(), 1, want, bin_);
    binPos_ += got;
    if (got < want) binPosKnown_ = false;
    // The division drops a partial sample: 16 of those 18 bytes give two samples.
    samples_ = got / sampleSize;
    if (samples_ == 0) continue;
    sampleAt_ = 0;
    sampleSize_ = sampleSize;
    widthCode_ = code;
    blockFrame_ = frame;
    return true;
  }
  return false;
}

bool PortSampleReader::Next(PortSample& sample) {
  if (idx_ == nullptr || bin_ == nullptr) return false;
  if (sampleAt_ >= samples_ && !LoadBlock()) return false;
  const uint8_t* p = block_.data() + sampleAt_ * sampleSize_;
  ++sampleAt_;
  // Tag bits 0-11 are the slot, 12-15 the channel less one and 16-17 the flags. 0x00012005 gives
  // slot 5, channel 3 and flags 1.
  const uint32_t tag = GetLe32(p);
  // The zeroed bytes fill the high end of values stored in fewer than four bytes.
  uint8_t value[4] = {};
  std::memcpy(value, p + 4, sampleSize_ - 4);
  sample.frame = blockFrame_;
  sample.slot = tag & 0xFFF;
  sample.channel = ((tag >> 12) & 0xF) + 1;
  sample.flags = (tag >> 16) & 3;
  sample.widthCode = widthCode_;
  sample.value = GetLe32(value) & ValueMask(widthCode_);
  return true;
}

}  // namespace nelvo
