/*
 * Turns decoded records and search lines into a set of index files, and reads records back by
 * number. In a trace decode the owner packs entries into blocks, a ring passes the blocks to one
 * worker thread, and the worker measures the bus clock, encodes each record and routes it; the
 * live view runs the same writing code directly. Points number moments in that stream: HandOver
 * returns one, Written polls for it and PublishCounts releases its counts. The block being filled
 * and the point counter have no lock, so the calls that write and hand over belong to one thread.
 */
#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/core/bus_clock_roots.h"
#include "nelvo/backend/core/tmp_names.h"
#include "nelvo/backend/core/le_bytes.h"
#include "nelvo/backend/core/text_digits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/base.h"
#include "platform/files.h"
#include "platform/services.h"

namespace nelvo {

IndexCounts g_indexCounts;

void EncodeIndexRecord(const IndexRecord& r, uint8_t out[kIndexRecordSize]) {
  // Bytes 0x09 to 0x0B and 0x34 to 0x37 belong to no field; clearing the record first keeps them
  // zero in the file.
  std::memset(out, 0, kIndexRecordSize);
  PutLe32(out + 0x00, static_cast<uint32_t>(r.traceOffset));
  PutLe32(out + 0x04, static_cast<uint32_t>(r.traceOffset >> 32));
  out[0x08] = r.type;
  PutLe32(out + 0x0C, r.payloadLength);
  PutLe32(out + 0x10, r.frameNumber);
  PutLe32(out + 0x14, r.columns);
  PutLe32(out + 0x18, r.rows);
  PutLe32(out + 0x1C, r.accessBits);
  PutLe32(out + 0x20, r.messageFlags);
  std::memcpy(out + 0x24, r.controlBytes, 6);
  out[0x2A] = r.gpi;
  out[0x2B] = r.shapeColumns;
  PutLe32(out + 0x2C, r.shapeRows);
  PutLe32(out + 0x30, r.historyIndex);
  PutLe32(out + 0x38, r.timeHigh);
  PutLe32(out + 0x3C, r.timeLow);
  PutLe32(out + 0x40, r.captureFlags);
  for (int d = 0; d < 12; ++d) PutLe32(out + 0x44 + 4 * d, r.slotCounters[d]);
  PutLe32(out + 0x74, r.bankMask);
  PutLe32(out + 0x78, r.previousBankMask);
  PutLe32(out + 0x7C, r.enumeratedMask);
  PutLe32(out + 0x80, r.accessDeviceMask);
  PutLe32(out + 0x84, r.busClock);
}

IndexRecord DecodeIndexRecord(const uint8_t in[kIndexRecordSize]) {
  IndexRecord r;
  // The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  r.traceOffset = uint64_t{GetLe32(in + 0x00)} | (uint64_t{GetLe32(in + 0x04)} << 32);
  r.type = in[0x08];
  r.payloadLength = GetLe32(in + 0x0C);
  r.frameNumber = GetLe32(in + 0x10);
  r.columns = GetLe32(in + 0x14);
  r.rows = GetLe32(in + 0x18);
  r.accessBits = GetLe32(in + 0x1C);
  r.messageFlags = GetLe32(in + 0x20);
  std::memcpy(r.controlBytes, in + 0x24, 6);
  r.gpi = in[0x2A];
  r.shapeColumns = in[0x2B];
  r.shapeRows = GetLe32(in + 0x2C);
  r.historyIndex = GetLe32(in + 0x30);
  r.timeHigh = GetLe32(in + 0x38);
  r.timeLow = GetLe32(in + 0x3C);
  r.captureFlags = GetLe32(in + 0x40);
  for (int d = 0; d < 12; ++d) r.slotCounters[d] = GetLe32(in + 0x44 + 4 * d);
  r.bankMask = GetLe32(in + 0x74);
  r.previousBankMask = GetLe32(in + 0x78);
  r.enumeratedMask = GetLe32(in + 0x7C);
  r.accessDeviceMask = GetLe32(in + 0x80);
  r.busClock = GetLe32(in + 0x84);
  return r;
}

// ---------------------------------------------------------------- bus clock

uint32_t BusClockMeter::Snap(uint32_t q) {
  // The field is read as kHz everywhere, so a rate that snaps to no root is
  // stored in kHz as well.
  if (q == 0 || q >= kBusClockSnapLimit) return q / 1000;
  // The first root in list order that fits within 2 percent wins, even if a later one lies nearer.
  // If a root were 24576000 and q 12200000, j would be 2 and k 12288000, about 0.7 percent off,
  // giving 12288.
  for (uint32_t root : kBusClockRoots) {
    // The division rounds down, so the best whole divisor is j or the one above it.
    const uint32_t j = root / q;
    for (uint32_t div : {j, j + 1}) {
      // j is 0 when the rate lies above the root; the divisor 1 is still tried then.
      if (div == 0) continue;
      const uint32_t k = root / div;
      if (k != 0 && std::fabs((static_cast<double>(k) - q) / k) < 0.02) return k / 1000;
    }
  }
  return q / 1000;
}

uint32_t BusClockMeter::Measure(uint8_t type, uint32_t timeHigh, uint32_t timeLow, uint32_t columns,
                                uint32_t rows, uint32_t captureFlags) {
  // Any other record between two frames breaks the measurement: the next frame then yields 0 and
  // serves as a new starting point.
  const uint8_t previousType = lastType_;
  lastType_ = type;
  if (type != kIdxFrame) return 0;

  // Milliseconds and the nanoseconds within them are joined into one nanosecond time.
  const uint64_t t = uint64_t{timeHigh} * 1000000u + timeLow;
  uint32_t value = 0;
  // Equal or falling times (imports where every time is 0) give no rate.
  if (previousType == kIdxFrame && haveFrame_ && t > frameTime_) {
    // Two slots make one clock period, so the rate is frames per second times half the slots of
    // the previous frame. Frames of 48 x 2 slots that are 4000 ns apart give 250000 x 48 =
    // 12000000 Hz.
    const uint64_t framesPerSecond = 1000000000ull / (t - frameTime_);
    const uint32_t q = static_cast<uint32_t>(framesPerSecond * frameHalfSlots_);
    // The zero test lets a rate through to Snap while no usable value has been kept yet.
    if (q != lastRate_ || lastSnapped_ == 0) {
      lastRate_ = q;
      lastSnapped_ = Snap(q);
    }
    value = lastSnapped_;
    const bool recovered = (captureFlags & kCaptureRecovered) != 0;
    // The first ordinary frame after a recovered one repeats that frame's value instead of using
    // its own interval. The frame after it is measured as usual again.
    if (measured_ && lastRecovered_ && !recovered) value = lastValue_;
    measured_ = true;
    lastRecovered_ = recovered;
    lastValue_ = value;
  }
  haveFrame_ = true;
  frameTime_ = t;
  // Kept for the next frame, whose interval is measured against this frame's shape.
  frameHalfSlots_ = uint64_t{columns} * rows / 2;
  return value;
}

// ---------------------------------------------------------------- counts

void IndexCounts::Reset() {
  sfNoPing = 0;
  sfNoLost = 0;
  ssp = 0;
  enumeration = 0;
  interrupt = 0;
  errors = 0;
  messages = 0;
  frameMessages = 0;
  filter = 0;
  filterInt = 0;
  filterEnum = 0;
  filterSsp = 0;
  filterErrors = 0;
  search = 0;
}

// ---------------------------------------------------------------- file set

const char* const IndexFileSet::kNames[kFileCount] = {"search.txt", "component.idx", "totidx.bin",
                                                       "sf_noping.bin", "sf_nolost.idx", "sf.idx",
                                                       "ssp.idx", "errors.idx", "enum.idx", "int.idx"};

uint64_t IndexFileSet::BytesOnDisk(const std::filesystem::path& folder) {
  uint64_t bytes = 0;
  std::error_code ec;
  for (int f = 0; f < kFileCount; ++f) {
    // While sf_nolost.idx is still a second name of sf.idx, its bytes are counted under sf.idx
    // alone.
    if (f == kSfNoLost && std::filesystem::equivalent(folder / kNames[kSf], folder / kNames[f], ec)) continue;
    // A missing file sets the error code and adds nothing to the sum.
    const uintmax_t size = std::filesystem::file_size(folder / kNames[f], ec);
    if (!ec) bytes += size;
  }
  return bytes;
}

void IndexFileSet::Open(const std::filesystem::path& folder, bool liveView) {
  // Ends a run still in progress, joining its thread, before the state that thread works on is
  // reset.
  Close();
  folder_ = folder.empty() ? platform::Folder("tmp") : folder;
  for (const char* name : {"search.txt", "search_sfsmc.idx", "search_smc.idx"}) platform::Remove(folder_ / name);
  for (int i = 0; i < 128; ++i) platform::Remove(folder_ / ("comp." + std::to_string(i)));
  if (liveView) platform::Remove(folder_ / tmpname::kMessageIndex);
  g_indexCounts.Reset();
  clock_.Reset();
  sfBytes_ = 0;
  liveView_ = liveView;
  tally_ = Tally{};

  // sf_nolost.idx is sf.idx without the lost, unknown and gap records: until
  // the first of those it is the same file, a second name of sf.idx, and its
  // records are written once.
  platform::Remove(folder_ / kNames[kSfNoLost]);
  noLostLinked_ = false;
  for (int f = 0; f < kFileCount; ++f) {
    // These opens empty the old files. sf_nolost.idx is held back, since it is to become a link
    // rather than a file of its own.
    if (f != kSfNoLost) files_[f].Open(folder_ / kNames[f], "w+b");
  }
  std::error_code ec;
  if (files_[kSf].IsOpen()) {
    // The link needs sf.idx to exist and its own name to be free, hence the opens and the removal
    // before it. Where the file system refuses links, the file is opened by itself below and its
    // records are written twice.
    std::filesystem::create_hard_link(folder_ / kNames[kSf], folder_ / kNames[kSfNoLost], ec);
    noLostLinked_ = !ec;
  }
  if (!noLostLinked_) files_[kSfNoLost].Open(folder_ / kNames[kSfNoLost], "w+b");

  points_ = marked_ = written_ = 0;
  open_ = true;
  threaded_ = !liveView;
  if (threaded_) {
    // The ring needs no reset: an earlier thread left only after emptying it.
    stop_ = false;
    // Started last, because the thread uses the files and the state set up above.
    thread_ = std::thread([this] { Run(); });
  }
}

void IndexFileSet::SeparateNoLost() {
  noLostLinked_ = false;
  // What sf.idx holds so far is what sf_nolost.idx holds: the copy takes its
  // place under the name, whole, before any record of its own follows.
  const std::filesystem::path sf = folder_ / kNames[kSf];
  const std::filesystem::path noLost = folder_ / kNames[kSfNoLost];
  std::filesystem::path copy = noLost;
  copy += ".part";
  // The copy is made from the file, so records still waiting in the writer have to reach it first.
  files_[kSf].Flush();
  std::error_code ec;
  if (!platform::CopyIntoOwnFile(sf, copy)) ec = std::make_error_code(std::errc::io_error);
  // The rename replaces only the directory entry, which ends the link and leaves sf.idx untouched.
  if (!ec) std::filesystem::rename(copy, noLost, ec);
  if (ec) {
    // The name keeps sf.idx's records; the list then also shows lost ones.
    platform::Remove(copy);
    return;
  }
  // Written, from the owner's thread, asks this writer too.
  std::lock_guard lock(mutex_);
  // Append mode puts the following records behind the copied ones.
  files_[kSfNoLost].Open(noLost, "ab");
}

void IndexFileSet::Close() {
  if (!open_) return;
  // The thread drains the queue into the files, so it has to end before they are closed.
  StopThread();
  for (BackgroundWriter& f : files_) f.Close();
  if (failed()) {
    // A write cut short leaves part of a record at a file's end: the file
    // keeps its whole records, which its list then reads as whole.
    for (File f : {kSfNoPing, kSfNoLost, kSf, kSsp, kErrors, kEnum, kInt}) {
      std::error_code ec;
      const std::filesystem::path path = folder_ / kNames[f];
      const uintmax_t size = std::filesystem::file_size(path, ec);
      // A size of 300 bytes is two records and 28 bytes over, and is cut to 272.
      if (!ec && size % kIndexRecordSize != 0) std::filesystem::resize_file(path, size - size % kIndexRecordSize, ec);
    }
  }
  // Comes after the trimming, so that after a failure the counts are taken from the final sizes.
  PublishHeld();
  open_ = false;
}

void IndexFileSet::Flush() {
  if (!open_) return;
  if (threaded_) {
    // The block is handed over even when it is empty, as it carries the point that the next line
    // waits for.
    HandOverBlock(++points_, true);
    WaitWritten(points_);
  } else {
    // All flushes are started before any is waited for, so the writers can work side by side.
    for (BackgroundWriter& f : files_) f.BeginFlush();
    for (BackgroundWriter& f : files_) f.EndFlush();
    std::lock_guard lock(mutex_);
    written_ = ++points_;
    writtenTally_ = tally_;
  }
  // In threaded mode the worker has finished all that was queued by now, so tally_ can be read
  // here without the mutex.
  PublishHeld();
}

void IndexFileSet::PublishHeld() {
  // After a failed write the lists may count only the whole records their
  // files hold.
  PublishTally(failed() ? OnDisk(tally_) : tally_);
}

IndexFileSet::Tally IndexFileSet::OnDisk(const Tally& t) const {
  auto held = [&](File f, uint32_t count) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(folder_ / kNames[f], ec);
    const uintmax_t records = ec ? 0 : size / kIndexRecordSize;
    // Cuts a count down to what the file holds: 10 counted records in a file of 952 bytes become
    // 7. A file whose size cannot be read counts as 0.
    return static_cast<uint32_t>(std::min<uintmax_t>(count, records));
  };
  Tally d = t;
  d.sfNoPing = held(kSfNoPing, t.sfNoPing);
  d.sfNoLost = held(kSfNoLost, t.sfNoLost);
  d.ssp = held(kSsp, t.ssp);
  d.enumeration = held(kEnum, t.enumeration);
  d.interrupt = held(kInt, t.interrupt);
  d.errors = held(kErrors, t.errors);
  d.messages = held(kSf, t.messages);
  d.frameMessages = held(kSf, t.frameMessages);
  return d;
}

void IndexFileSet::PublishTally(const Tally& t) {
  IndexCounts& c = g_indexCounts;
  c.sfNoPing = t.sfNoPing;
  c.sfNoLost = t.sfNoLost;
  c.ssp = t.ssp;
  c.enumeration = t.enumeration;
  c.interrupt = t.interrupt;
  c.errors = t.errors;
  c.messages = t.messages;
  c.frameMessages = t.frameMessages;
}

uint64_t IndexFileSet::HandOver() {
  if (threaded_) {
    HandOverBlock(++points_, false);
    return points_;
  }
  // Without a thread the flush does all the work at once, so the point returned is already
  // written.
  Flush();
  return points_;
}

bool IndexFileSet::Written(uint64_t point) {
  std::lock_guard lock(mutex_);
  // The thread may be asleep after marking its point, so whoever asks has to look whether the
  // writers have caught up.
  CheckMarked();
  // A newer point covers the older ones. If 4 replaced 3 before 3 was seen as written, 3 counts as
  // written once 4 is.
  return written_ >= point;
}

bool IndexFileSet::PublishCounts(uint64_t point) {
  std::lock_guard lock(mutex_);
  CheckMarked();
  // writtenTally_ belongs to the newest written point alone; for an older point it could count
  // records that came later.
  if (written_ != point) return false;
  PublishTally(writtenTally_);
  return true;
}

// ---------------------------------------------------------------- the queue

namespace {
constexpr uint8_t kEntryRecord = 1;
constexpr uint8_t kEntryLine = 2;
// The tag byte and three 32-bit words, 13 bytes in all: both time halves and the text length.
constexpr size_t kLineHead = 1 + 3 * sizeof(uint32_t);
}  // namespace

// Gives room for one entry in the block being filled, handing the block over first when the entry
// does not fit. The caller must fill the whole room before the next Reserve or handover, which may
// pass the block to the thread.
uint8_t* IndexFileSet::Reserve(size_t size) {
  if (filling_.used + size > filling_.capacity) {
    if (filling_.used > 0) HandOverBlock(0, false);
    // A block starts without memory, and one coming back from the ring may still have none. An
    // entry above 256 KiB gets a block of its own size, which then stays in circulation.
    if (size > filling_.capacity) {
      filling_.capacity = std::max(size, kBlockSize);
      filling_.bytes = std::make_unique_for_overwrite<uint8_t[]>(filling_.capacity);
    }
  }
  uint8_t* at = filling_.bytes.get() + filling_.used;
  filling_.used += size;
  return at;
}

void IndexFileSet::HandOverBlock(uint64_t point, bool wait) {
  std::unique_lock lock(mutex_);
  // Holds the owner back while all 8 ring blocks are queued, which limits how far the decode can
  // run ahead of the files.
  done_.wait(lock, [this] { return queued_ < kBlocks; });
  // The first free slot behind the queued ones: with first_ 6 and queued_ 3 it is slot (6 + 3) % 8
  // = 1.
  Block& b = ring_[(first_ + queued_) % kBlocks];
  // The swap passes the filled memory on and takes back that of a block already processed, so
  // buffers are reused instead of allocated anew.
  std::swap(b, filling_);
  filling_.used = 0;
  filling_.point = 0;
  filling_.wait = false;
  b.point = point;
  b.wait = wait;
  ++queued_;
  work_.notify_one();
}

void IndexFileSet::WaitWritten(uint64_t point) {
  std::unique_lock lock(mutex_);
  // The wake-up comes from Run, which notifies after finishing each block and thus after the point
  // was marked.
  done_.wait(lock, [&] { return written_ >= point; });
}

void IndexFileSet::StopThread() {
  if (!threaded_) return;
  // The last, partly filled block goes out before the stop, or its entries would be lost.
  if (filling_.used > 0) HandOverBlock(0, false);
  {
    // Set under the mutex so that the thread cannot miss the change between testing its condition
    // and going to sleep.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  work_.notify_one();
  thread_.join();
  threaded_ = false;
}

void IndexFileSet::Run() {
  platform::NameThisThread("index files");
  std::unique_lock lock(mutex_);
  while (true) {
    work_.wait(lock, [this] { return queued_ != 0 || stop_; });
    // A stop takes effect only on an empty queue, so everything handed over earlier is still
    // written.
    if (queued_ == 0) return;
    // The owner fills other blocks meanwhile, never this one.
    Block& b = ring_[first_];
    // File work runs without the mutex, which lets the owner queue more meanwhile. The block stays
    // counted in queued_ until it is done, so its slot is not given out again.
    lock.unlock();
    Process(b.bytes.get(), b.bytes.get() + b.used);
    MarkPoint(b.point, b.wait);
    lock.lock();
    b.used = 0;
    first_ = (first_ + 1) % kBlocks;
    --queued_;
    // Serves both waits on done_: the one for a free slot and the one for a written point.
    done_.notify_all();
  }
}

void IndexFileSet::Process(const uint8_t* at, const uint8_t* end) {
  while (at < end) {
    if (*at == kEntryRecord) {
      IndexRecord r;
      // Entries lie back to back behind one-byte tags, so they are unaligned and have to be copied
      // out.
      std::memcpy(&r, at + 1, sizeof r);
      at += 1 + sizeof r;
      WriteNow(r);
    } else {
      uint32_t head[3];
      std::memcpy(head, at + 1, sizeof head);
      const char* text = reinterpret_cast<const char*>(at + kLineHead);
      // Steps over the head and the text; the view passed on below still points into the block,
      // which stays unchanged until Process returns.
      at += kLineHead + head[2];
      WriteSearchLineNow(head[0], head[1], std::string_view(text, head[2]));
    }
  }
}

void IndexFileSet::MarkPoint(uint64_t point, bool wait) {
  // Blocks handed over merely because they were full, or at the stop, carry point 0 and mark
  // nothing.
  if (point == 0) return;
  if (wait) {
    for (BackgroundWriter& f : files_) f.BeginFlush();
    for (BackgroundWriter& f : files_) f.EndFlush();
    std::lock_guard lock(mutex_);
    // An older mark is dropped, since this flush has covered its writes as well.
    marked_ = 0;
    written_ = point;
    writtenTally_ = tally_;
    return;
  }
  uint64_t tickets[kFileCount];
  // The tickets are fetched before taking the mutex, so the owner's polling is not held up by the
  // writers.
  for (int f = 0; f < kFileCount; ++f) tickets[f] = files_[f].BeginFlush();
  std::lock_guard lock(mutex_);
  // A newer point's tickets cover the older one's.
  std::memcpy(tickets_, tickets, sizeof tickets_);
  marked_ = point;
  // A snapshot, because tally_ goes on counting later records while this point's writes are still
  // under way.
  markedTally_ = tally_;
  CheckMarked();
}

void IndexFileSet::CheckMarked() {
  // The caller holds the mutex, which guards the mark, its tickets and the written point.
  if (marked_ == 0) return;
  for (int f = 0; f < kFileCount; ++f) {
    // One writer that is behind is enough to leave the mark standing for a later look.
    if (!files_[f].Written(tickets_[f])) return;
  }
  written_ = marked_;
  writtenTally_ = markedTally_;
  marked_ = 0;
}

// ---------------------------------------------------------------- writing

bool IndexFileSet::failed() {
  for (BackgroundWriter& f : files_) {
    if (f.failed()) return true;
  }
  return false;
}

std::optional<WriteFailure> IndexFileSet::failure() {
  // When several files failed, the one earliest in enum order is reported, not the one that failed
  // first.
  for (int f = 0; f < kFileCount; ++f) {
    if (files_[f].failed()) return WriteFailure{kNames[f], files_[f].error()};
  }
  return std::nullopt;
}

void IndexFileSet::Put(File f, const uint8_t* bytes, size_t size) { files_[f].Put(bytes, size); }

void IndexFileSet::Write(const IndexRecord& r) {
  if (!threaded_) {
    WriteNow(r);
    return;
  }
  uint8_t* at = Reserve(1 + sizeof r);
  *at = kEntryRecord;
  // The struct is copied as it lies in memory, since it stays within the process; the file layout
  // is made later by EncodeIndexRecord.
  std::memcpy(at + 1, &r, sizeof r);
}

void IndexFileSet::WriteSearchLine(uint32_t timeHigh, uint32_t timeLow, std::string_view text) {
  if (!threaded_) {
    WriteSearchLineNow(timeHigh, timeLow, text);
    return;
  }
  uint8_t* at = Reserve(kLineHead + text.size());
  const uint32_t head[3] = {timeHigh, timeLow, static_cast<uint32_t>(text.size())};
  *at = kEntryLine;
  std::memcpy(at + 1, head, sizeof head);
  std::memcpy(at + kLineHead, text.data(), text.size());
}

void IndexFileSet::WriteSearchLineNow(uint32_t timeHigh, uint32_t timeLow, std::string_view text) {
  BackgroundWriter& f = files_[kSearch];
  if (!f.IsOpen()) return;
  // "%08u-%06u;%08llu;"
  char head[64];
  char* at = PutDecimal(head, timeHigh, 8);
  *at++ = '-';
  at = PutDecimal(at, timeLow, 6);
  *at++ = ';';
  // This is where the next sf.idx record will start, so it depends on the order in which lines and
  // records arrive. After two records, time 12 and 345 gives "00000012-000345;00000272;".
  at = PutDecimal(at, sfBytes_, 8);
  *at++ = ';';
  f.Put(head, static_cast<size_t>(at - head));
  f.Put(text.data(), text.size());
  f.Put("\r\n", 2);
}

void IndexFileSet::WriteNow(IndexRecord r) {
  // The meter has to see every record in file order, other types included, because they decide
  // whether two frames follow each other directly.
  r.busClock = liveView_ ? 0 : clock_.Measure(r.type, r.timeHigh, r.timeLow, r.columns, r.rows, r.captureFlags);
  uint8_t bytes[kIndexRecordSize];
  EncodeIndexRecord(r, bytes);

  auto put = [&](File f) { Put(f, bytes, sizeof bytes); };
  auto sf = [&]() {
    put(kSf);
    sfBytes_ += kIndexRecordSize;
  };
  auto tot = [&](bool end) {
    uint8_t t[kTotIndexRecordSize];
    PutLe32(t, end ? 0xFFFFFFFFu : r.frameNumber);
    // Taken before sf() raises sfBytes_, so the entry points at the record about to be written.
    // Each case below therefore calls tot before sf. The field holds the low 32 bits of the
    // offset.
    PutLe32(t + 4, static_cast<uint32_t>(sfBytes_));
    PutLe32(t + 8, r.timeHigh);
    PutLe32(t + 12, r.timeLow);
    Put(kTotIdx, t, sizeof t);
  };
  auto counted = [&](File f, uint32_t& count) {
    // While linked, sf.idx's own record is sf_nolost.idx's too.
    if (f != kSfNoLost || !noLostLinked_) put(f);
    ++count;
  };
  const uint32_t flags = r.messageFlags;
  // A ping that reports a changed slave status does not count as plain and stays in the list
  // without pings.
  const bool plainPing = (flags & kMsgPing) && !(flags & kMsgSlaveStatusChanged);
  const bool sspSelected = (flags & (kMsgStreamSync | kMsgBankSwitch)) != 0;

  // Applies to every record type, before the routing. Flags 0x100 alone add nothing, while 0x101
  // puts the record into errors.idx.
  if (r.captureFlags & ~kCaptureRecovered) counted(kErrors, tally_.errors);
  switch (r.type) {
    case kIdxFrame:
    case kIdxBoot:
    case kIdxReset:
    case kIdxPause:
    case kIdxLostFrame:
    case kIdxClockStop:
    case kIdxClockRestart:
      ++tally_.frameMessages;
      ++tally_.messages;
      break;
    case kIdxFrameEvent:
      // Frame events count as messages but not as frame messages.
      ++tally_.messages;
      break;
    default:
      break;
  }

  switch (r.type) {
    case kIdxFrame:
    case kIdxClockStop:
    case kIdxClockRestart: {
      tot(false);
      if (flags & kMsgInterrupt) counted(kInt, tally_.interrupt);
      if (flags & kMsgEnumeration) counted(kEnum, tally_.enumeration);
      counted(kSfNoLost, tally_.sfNoLost);
      sf();
      // Plain pings are left out for frames only; clock stops and restarts go in regardless of
      // their flags.
      if (r.type != kIdxFrame || !plainPing) counted(kSfNoPing, tally_.sfNoPing);
      if (sspSelected) counted(kSsp, tally_.ssp);
      break;
    }
    case kIdxData:
    case kIdxFrameEvent:
    case kIdxGuide:
      // Written without counting: tally_.ssp rises only for records chosen by their stream sync or
      // bank switch flag.
      put(kSsp);
      break;
    case kIdxBoot:
    case kIdxReset:
    case kIdxPause:
      tot(false);
      counted(kEnum, tally_.enumeration);
      counted(kSfNoLost, tally_.sfNoLost);
      sf();
      put(kSsp);
      counted(kSfNoPing, tally_.sfNoPing);
      break;
    case kIdxLostFrame:
    case kIdxUnknown:
    case kIdxGap:
      // Must come before sf() below, or the copy would already contain the record that
      // sf_nolost.idx has to leave out.
      if (noLostLinked_) SeparateNoLost();
      tot(false);
      if (flags & kMsgInterrupt) counted(kInt, tally_.interrupt);
      if (flags & kMsgEnumeration) counted(kEnum, tally_.enumeration);
      sf();
      if (!plainPing) counted(kSfNoPing, tally_.sfNoPing);
      if (sspSelected) counted(kSsp, tally_.ssp);
      break;
    case kIdxEnd:
      // The closing entry carries 0xFFFFFFFF in place of a frame number.
      tot(true);
      sf();
      put(kSsp);
      counted(kSfNoPing, tally_.sfNoPing);
      counted(kSfNoLost, tally_.sfNoLost);
      break;
    case kIdxTrigger:
      tot(false);
      counted(kEnum, tally_.enumeration);
      sf();
      put(kSsp);
      counted(kSfNoLost, tally_.sfNoLost);
      counted(kSfNoPing, tally_.sfNoPing);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- reader

bool IndexFileReader::Open(const std::filesystem::path& path) {
  Close();
  file_ = platform::OpenRegular(path, "rb");
  return file_ != nullptr;
}

void IndexFileReader::Close() {
  if (file_ != nullptr) std::fclose(file_);
  // Cleared so that a repeated Close, as from Open or the destructor, does not close the stream
  // twice.
  file_ = nullptr;
}

uint64_t IndexFileReader::Count() const {
  // The size is asked anew on each call, so records appended to the file meanwhile are included. A
  // partial record at the end is not counted.
  if (file_ == nullptr || fseeko(file_, 0, SEEK_END) != 0) return 0;
  const off_t size = ftello(file_);
  return size > 0 ? static_cast<uint64_t>(size) / kIndexRecordSize : 0;
}

bool IndexFileReader::Read(uint64_t n, IndexRecord& record) {
  if (file_ == nullptr || n >= Count()) return false;
  // Count moved the position to the end of the file, so each read seeks to its own record.
  if (fseeko(file_, static_cast<off_t>(n * kIndexRecordSize), SEEK_SET) != 0) return false;
  uint8_t bytes[kIndexRecordSize];
  if (std::fread(bytes, 1, sizeof bytes, file_) != sizeof bytes) return false;
  // The caller's record is changed only after all 136 bytes have arrived; on every failure it
  // keeps its old content.
  record = DecodeIndexRecord(bytes);
  return true;
}

}  // namespace nelvo
