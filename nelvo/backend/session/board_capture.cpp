// The board thread's capture copies: message ring to tmp/lv.bin, frame ring
// to tmp/grabdata.bin (from the ring chunk in which an armed trigger is seen),
// and the inject requests of the GUI thread.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "nelvo/backend/session/board_capture.h"
#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/unit/board_pic.h"
#include "nelvo/backend/unit/board_registers.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/session/write_thread.h"
#include "nelvo/backend/core/raw_record.h"
#include "nelvo/backend/core/tmp_names.h"
#include "platform/files.h"
#include "platform/services.h"

namespace nelvo {

namespace {

constexpr uint32_t kRing = reg::kRingSize;
constexpr uint32_t kChunk = reg::kChunkSize;
// While a recording runs, smaller amounts wait for the next pass.
constexpr uint32_t kMinCopy = 64u << 10;
constexpr const uint8_t* kMarker = kRawMarker;

// Length of the raw record starting at p, or 0 when its head is not one.
size_t RawRecordLength(const uint8_t* p) {
  const size_t n = RawDataBytes(p);
  return n > kRawMaxData ? 0 : n + kRawHeadBytes + kRawTailBytes;
}

size_t FindMarker(const uint8_t* p, size_t n, size_t from) {
  for (size_t i = from; i + 3 <= n; ++i) {
    if (p[i] == kMarker[0] && p[i + 1] == kMarker[1] && p[i + 2] == kMarker[2]) return i;
  }
  return n;
}

}  // namespace

bool BoardThread::ReadBoard(uint32_t address, size_t length, uint8_t* out) {
  bool ok = true;
  for (size_t done = 0; done < length;) {
    const size_t n = std::min<size_t>(length - done, kChunk);
    ok &= unit_->ReadPipeOut(address + static_cast<uint32_t>(done), static_cast<long>(n), out + done) >= 0;
    done += n;
  }
  return ok;
}

void BoardThread::AppendLive(const uint8_t* data, size_t n) {
  // A recording or live view whose files could not be written keeps what
  // they hold.
  if (n == 0 || (recording_.load() && RecordWriteFailed.load())) return;
  const bool liveViewOnly = liveView_.load() && !recording_.load();
  if (liveViewOnly && LiveViewWriteFailed.load()) return;
  int error = 0;
  if (!AppendLiveFile(data, n, &error) && liveViewOnly) NoteLiveViewWriteFailure({tmpname::kLiveMessages, error});
}

void BoardThread::PollMessages() {
  uint32_t current = 0;
  unit_->ReadRegister(reg::GRAB_MES_CURRENT_REG, &current);
  uint32_t end = current - reg::kMessageRingBase;
  const uint32_t last = MessageLastOffset.load();
  // The register points at the start of the last record written. Before the
  // first copy it is taken as the end only while it has not moved: otherwise
  // a stop whose poll is the first to find messages loses the last one.
  if (last != 0 || end != 0) end += 32;
  end %= kRing;
  MessageEndOffset.store(end);
  if (end == last) {
    PollStatus();
    return;
  }
  const int p = ProgressPercent.load();
  ProgressPercent.store(p > 100 ? 0 : p + 1);
  const uint32_t s = last;
  const uint32_t down = s & ~511u;
  if (s < end) {
    const uint32_t up = (end + 511) & ~511u;
    chunk_.resize(up - down);
    ReadBoard(reg::kMessageRingBase + down, up - down, chunk_.data());
    AppendLive(chunk_.data() + (s - down), end - s);
    WriteIdx.store((WriteIdx.load() + end - s) % kRing);
  } else {
    chunk_.resize(kRing - down);
    ReadBoard(reg::kMessageRingBase + down, kRing - down, chunk_.data());
    AppendLive(chunk_.data() + (s - down), kRing - s);
    const uint32_t up = (end + 511) & ~511u;
    chunk_.resize(std::max<uint32_t>(up, 1));
    if (up > 0) ReadBoard(reg::kMessageRingBase, up, chunk_.data());
    AppendLive(chunk_.data(), end);
    WriteIdx.store(end);
  }
  NewLiveData.store(1);
  MessageLastOffset.store(end);
}

void BoardThread::PollFrames() {
  unit_->CheckGeneratorEnd();
  CopyFrameChunk(false);
}

void BoardThread::SaveTail() { CopyFrameChunk(true); }

void BoardThread::CopyFrameChunk(bool all) {
  const uint32_t w = unit_->GetFrameWriteOffset() % kRing;
  uint32_t r = FrameReadOffset.load() % kRing;
  uint32_t avail = (w + kRing - r) % kRing;
  if (avail >= kRing - kChunk) {
    // The writer is about to lap the reader: what it overwrites is lost.
    FrameRingOverruns.fetch_add(1);
    platform::DebugLog("Frame ring overrun: the recording lost data\n");
  }
  const bool copying = all || avail >= kMinCopy;
  // The status is read again after the write offset, so a trigger that
  // fired after the pass's own status read is seen before its frame, already
  // below w, is copied: until the trigger is seen a copy drops what it
  // reads, and once saved the frame may be converted before the next pass
  // posts its time, which would then be marked frames late.
  if (copying) TriggerStep();
  if (TriggerConditionHolds()) TriggerSeen.store(1);
  if (!copying) return;
  while (avail > 0) {
    const uint32_t n = std::min({avail, kChunk, kRing - r});
    const uint32_t down = r & ~255u;
    const uint32_t length = ((r + n + 255) & ~255u) - down;
    chunk_.resize(length);
    ReadBoard(reg::kFrameRingBase + down, length, chunk_.data());
    TakeFrameBytes(chunk_.data() + (r - down), n);
    r = (r + n) % kRing;
    avail -= n;
  }
  FrameReadOffset.store(r);
}

void BoardThread::TakeFrameBytes(const uint8_t* data, size_t n) {
  while (n > 0) {
    if (Saving.load() != 0) {
      // After a failed write nothing more is saved; the count holds only
      // what the file holds.
      if (!RecordWriteFailed.load()) FullReadIdx.fetch_add(AppendChunk(data, n));
      ringBytesRead_ += n;
      return;
    }
    // Until the trigger is seen, what was read of the ring's current chunk
    // is held back: the saved recording starts at that chunk's first record.
    const size_t into = static_cast<size_t>(ringBytesRead_ % kChunk);
    const size_t piece = std::min<size_t>(n, kChunk - into);
    if (into == 0) {
      held_.clear();
      heldFromStart_ = ringBytesRead_ == 0;
    }
    held_.insert(held_.end(), data, data + piece);
    ringBytesRead_ += piece;
    data += piece;
    n -= piece;
    if (!TriggerConditionHolds()) continue;
    if (Write2File()) {
      Saving.store(1);
      TriggerFired.store(0);
    }
  }
}

size_t BoardThread::RawBytesThatFit(const uint8_t* data, size_t n) {
  std::error_code ec;
  const std::filesystem::space_info room = std::filesystem::space(RecordFilePath().parent_path(), ec);
  if (ec) return n;
  // The live decode's files count as room: a failed write empties them
  // before the trace is finished.
  const uint64_t free = room.available + (writer_ != nullptr ? writer_->LiveFilesBytes() : 0);
  const WriteThread::Converted done = writer_ != nullptr ? writer_->ConvertedSoFar() : WriteThread::Converted{};
  // What the trace writer still holds takes its room on disk yet.
  const uintmax_t traceOnDisk = std::filesystem::file_size(RecordTracePath(), ec);
  const uint64_t unflushed = ec ? done.traceBytes : done.traceBytes - std::min<uint64_t>(done.traceBytes, traceOnDisk);
  const uint64_t end = std::max<uint64_t>(FullReadIdx.load(), done.rawOffset);
  const uint64_t converted = done.rawOffset - kRawHeaderBytes;
  // Before anything is converted the file's first bytes, in hand, are
  // counted by their records: the rate of the worst frame shape would keep
  // out a trigger's chunk whose trace fits.
  const bool firstBytes = converted == 0 && FullReadIdx.load() == 0;
  auto trace = [&](uint64_t m) {
    if (!firstBytes) return TraceRoomForRaw(end + m - done.rawOffset, converted, done.traceBytes);
    // The file's leading bytes, then its first record.
    const size_t records = static_cast<size_t>(m) - std::min<size_t>(static_cast<size_t>(m), kRawHeaderBytes);
    return TraceRoomForRawRecords(data + (m - records), records);
  };
  // The raw bytes and the trace of all that is not converted yet.
  auto needs = [&](uint64_t m) { return m + trace(m) + unflushed + kRecordRoomMarginBytes; };
  if (needs(n) <= free) return n;
  size_t fits = 0;
  for (size_t step = size_t{1} << 31; step > 0; step >>= 1) {
    if (fits + step < n && needs(fits + step) <= free) fits += step;
  }
  return needs(fits) <= free ? fits : 0;
}

size_t BoardThread::AppendChunk(const uint8_t* data, size_t n) {
  size_t written = 0;
  // The disk counts as full short of the room the trace still needs.
  const size_t fits = RawBytesThatFit(data, n);
  // The errno of the failing call; a name refused (a link, a FIFO) gives
  // none of its own. The room count failing first is a full disk.
  int error = 0;
  bool ok = false;
  // Only the file the start made: anything else at its name is refused, and
  // the recording stops as on a failed write.
  errno = 0;
  std::FILE* f = platform::OpenOwnFile(RecordFilePath(), "r+b");
  if (f == nullptr) error = errno;
  if (f != nullptr && std::fseek(f, 0, SEEK_END) != 0) {
    error = errno;
    std::fclose(f);
    f = nullptr;
  }
  if (f != nullptr) {
    // Unbuffered: what fwrite reports is what reached the file.
    std::setvbuf(f, nullptr, _IONBF, 0);
    errno = 0;
    written = fits == 0 ? 0 : std::fwrite(data, 1, fits, f);
    if (written != fits) error = errno;
    errno = 0;
    const bool closed = std::fclose(f) == 0;
    if (!closed && written == fits) error = errno;
    else if (closed && written == fits && fits < n) error = ENOSPC;
    ok = closed && written == n;
  }
  if (!ok) NoteRecordWriteFailure({tmpname::kRawCapture, error});
  return written;
}

bool BoardThread::Write2File() {
  const size_t size = held_.size();
  // The recording's first chunk starts with the ring's leading bytes, its
  // first record right behind them; any other starts inside a record, and
  // its first record follows the first end marker.
  size_t p = kRawHeaderBytes;
  if (!heldFromStart_) {
    p = FindMarker(held_.data(), size, 0);
    if (p == size) return false;
    p += 3;
  }
  while (p + kRawHeadBytes <= size) {
    const uint8_t* rec = held_.data() + p;
    const size_t length = RawRecordLength(rec);
    if (length == 0 || (p + length <= size && std::memcmp(rec + length - 3, kMarker, 3) != 0)) {
      // Not a record head: resynchronise on the next marker.
      const size_t m = FindMarker(held_.data(), size, p + 1);
      if (m == size) return false;
      p = m + 3;
      continue;
    }
    if (p + length > size) return false;
    // The leading bytes are zeros: a recording that starts at a trigger.
    std::vector<uint8_t> start(kRawHeaderBytes, 0);
    start.insert(start.end(), held_.begin() + static_cast<std::ptrdiff_t>(p), held_.end());
    FullReadIdx.fetch_add(AppendChunk(start.data(), start.size()));
    held_.clear();
    return true;
  }
  return false;
}

void BoardThread::ServeInject() {
  switch (InjectAction.load()) {
    case kInjectInit:
      unit_->InjectInit();
      break;
    case kInjectWriteFifo:
      unit_->InjectWrFifo();
      break;
    case kInjectReadStatus:
      unit_->ReadInjectStatus();
      break;
    case kInjectMonitor:
    case kInjectMonitor2:
      unit_->SetMonitorMode();
      break;
    default:
      break;
  }
  InjectAction.store(0);
}

}  // namespace nelvo
