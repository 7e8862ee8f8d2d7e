#include "nelvo/backend/convert/raw_converter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include "nelvo/backend/core/activity.h"
#include "nelvo/backend/core/control_word.h"
#include "nelvo/backend/convert/sig2bin.h"
#include "platform/files.h"
#include "platform/services.h"

namespace nelvo {

namespace {

constexpr const uint8_t* kMarker = kRawMarker;
constexpr uint32_t kShapeRows[32] = {48,  50,  60,  64,  75,  80, 125, 147, 96, 100, 120,
                                     128, 150, 160, 250, 0,   192, 200, 240, 256, 72,  144,
                                     90,  180, 0,   0,   0,   0,   0,   0,   0,   0};
constexpr uint64_t kIdleOnes = 4000;
constexpr int kProgressEvery = 102;

uint32_t U16(const uint8_t* p) { return RawU16(p); }
uint32_t U32(const uint8_t* p) { return RawU32(p); }

// Eight bytes (0 or 1) for the bits of a byte, top bit first.
struct BitTable {
  uint8_t bytes[256][8] = {};
  constexpr BitTable() {
    for (int v = 0; v < 256; ++v) {
      for (int b = 0; b < 8; ++b) bytes[v][b] = static_cast<uint8_t>((v >> (7 - b)) & 1);
    }
  }
};
// Built by the compiler: no first-use check on every call.
constexpr BitTable kBits;

// Expands `bits` bits of little-endian 32-bit words (first bit on top) into
// one byte per bit.
void ExpandBits(const uint8_t* words, size_t bits, uint8_t* out) {
  const BitTable& t = kBits;
  // Whole words first, their top byte first.
  const size_t wholeWords = bits / 32;
  for (size_t w = 0; w < wholeWords; ++w) {
    const uint32_t v = U32(words + 4 * w);
    uint8_t* o = out + 32 * w;
    std::memcpy(o, t.bytes[v >> 24], 8);
    std::memcpy(o + 8, t.bytes[(v >> 16) & 0xFF], 8);
    std::memcpy(o + 16, t.bytes[(v >> 8) & 0xFF], 8);
    std::memcpy(o + 24, t.bytes[v & 0xFF], 8);
  }
  // Byte k of the bit stream is byte 3 - k % 4 of its little-endian word.
  auto streamByte = [words](size_t k) { return words[(k & ~size_t{3}) + 3 - (k & 3)]; };
  const size_t whole = bits / 8;
  for (size_t k = 4 * wholeWords; k < whole; ++k) std::memcpy(out + 8 * k, t.bytes[streamByte(k)], 8);
  for (size_t i = 8 * whole; i < bits; ++i) out[i] = t.bytes[streamByte(whole)][i - 8 * whole];
}

}  // namespace

// The raw file as Convert reads it. Record by record while a recording runs
// (the file grows, and is written through the same handle), or through a
// large read-ahead block when the file is complete: records are a few dozen
// bytes, and a library call for each piece of each one would cost more than
// converting it. Positions are those of the file either way; Finish leaves
// the file where reading stopped.
class RawConverter::Source {
 public:
  static constexpr size_t kBlockBytes = 1u << 20;

  Source(std::FILE* file, bool readAhead) : file_(file) {
    if (readAhead) {
      // Room in front for the part of a record that Fill keeps.
      block_.resize(kRawHeadBytes + kRawMaxData + kRawTailBytes + kBlockBytes);
      pos_ = std::ftell(file_);
    }
  }
  ~Source() { Finish(); }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  long Tell() const { return block_.empty() ? std::ftell(file_) : pos_; }
  bool Seek(long pos) {
    if (block_.empty()) return std::fseek(file_, pos, SEEK_SET) == 0;
    pos_ = pos;
    return pos >= 0;
  }
  // As fread: the bytes read, fewer at the end of the file.
  size_t Read(void* out, size_t n) {
    if (block_.empty()) return std::fread(out, 1, n, file_);
    size_t done = 0;
    while (done < n) {
      if (pos_ < blockStart_ || pos_ >= blockStart_ + static_cast<long>(blockLength_)) {
        if (!Fill()) break;
      }
      const size_t offset = static_cast<size_t>(pos_ - blockStart_);
      const size_t take = std::min(n - done, blockLength_ - offset);
      std::memcpy(static_cast<uint8_t*>(out) + done, block_.data() + offset, take);
      done += take;
      pos_ += static_cast<long>(take);
    }
    return done;
  }
  // The next n bytes, in place when the read-ahead block holds them, and
  // valid until the next call. Null when the file has fewer (the position is
  // then not known).
  const uint8_t* Take(size_t n) {
    taken_ = n;
    if (block_.empty()) {
      spare_.resize(n);
      return std::fread(spare_.data(), 1, n, file_) == n ? spare_.data() : nullptr;
    }
    const bool inBlock = pos_ >= blockStart_ && pos_ + static_cast<long>(n) <= blockStart_ + static_cast<long>(blockLength_);
    // A piece across the block's end starts the next block.
    if (!inBlock && (!Fill() || blockLength_ < n)) return nullptr;
    const uint8_t* at = block_.data() + (pos_ - blockStart_);
    pos_ += static_cast<long>(n);
    return at;
  }
  // The piece last taken with `more` bytes behind it, as Take returns it (it
  // may have moved).
  const uint8_t* TakeMore(size_t more) {
    if (block_.empty()) {
      const size_t had = spare_.size();
      spare_.resize(had + more);
      return std::fread(spare_.data() + had, 1, more, file_) == more ? spare_.data() : nullptr;
    }
    pos_ -= static_cast<long>(taken_);
    return Take(taken_ + more);
  }
  void Finish() {
    if (!block_.empty() && !finished_) std::fseek(file_, pos_, SEEK_SET);
    finished_ = true;
  }

 private:
  // Starts the block at pos_. The file stands at the block's end: bytes from
  // pos_ up to there (less than a record) move to the front and the file is
  // read on behind them, with no seek (a seek back makes stdio read the same
  // bytes twice). Reads of a whole kBlockBytes pass by the stdio buffer.
  bool Fill() {
    const long blockEnd = blockStart_ + static_cast<long>(blockLength_);
    size_t kept = 0;
    if (pos_ >= blockStart_ && pos_ <= blockEnd) {
      kept = static_cast<size_t>(blockEnd - pos_);
      std::memmove(block_.data(), block_.data() + (pos_ - blockStart_), kept);
    } else if (std::fseek(file_, pos_, SEEK_SET) != 0) {
      blockStart_ = pos_;
      blockLength_ = 0;
      return false;
    }
    blockStart_ = pos_;
    blockLength_ = kept + std::fread(block_.data() + kept, 1, kBlockBytes, file_);
    return blockLength_ > kept;
  }

  std::FILE* file_;
  std::vector<uint8_t> block_;
  std::vector<uint8_t> spare_;  // what Take returns without a block
  size_t taken_ = 0;            // bytes of the piece last taken
  long blockStart_ = 0;
  size_t blockLength_ = 0;
  long pos_ = 0;
  bool finished_ = false;
};

RawConverter::RawConverter(CaptureTiming timing) : timing_(timing) {}
RawConverter::~RawConverter() = default;

bool RawConverter::Open(const std::filesystem::path& tracePath) {
  writer_.Close();
  firstCall_ = true;
  haveOrigin_ = false;
  origin_ = 0;
  lastMs_ = lastNs_ = 0;
  trailingOnes_ = 0;
  samples_.clear();
  ResetRate();
  mode_ = 255;
  cols_ = 2;
  rows_ = 48;
  dynTracking_ = false;
  dynIndex_ = 1;
  dynError_ = false;
  stats_ = {};
  triggersWritten_.clear();
  replay_.clear();
  ProgressPercent.store(0);
  ProgressDetail.store(0);
  return writer_.Create(tracePath);
}

bool RawConverter::StartOver(const std::filesystem::path& tracePath) {
  std::vector<Trigger> written = std::move(triggersWritten_);
  const bool opened = Open(tracePath);
  replay_ = std::move(written);
  return opened;
}

// Inline: every record asks for its time.
inline void RawConverter::TimeOf(uint64_t tick, uint32_t& ms, uint32_t& ns) const {
  const double t = tick >= origin_ ? static_cast<double>(tick - origin_) *
                                           (timing_.tickScale != nullptr ? timing_.tickScale->load() : kTickScale) : 0.0;
  // Below 2^32 ms the whole nanoseconds give, in integers, the figures of the
  // doubles further down without their long chain of a divide and a floor:
  // the double quotient never rounds up to the next whole ms, since t lies at
  // least its own spacing below 1e6 times it, and that spacing over 1e6 is
  // more than half the quotient's (1e6 > 2^19); and t - 1e6 * ms is exact
  // (two close doubles), so it truncates to the integer rest.
  constexpr double kIntegerLimit = 4294967296.0 * 1000000.0;
  if (t >= 0 && t < kIntegerLimit) [[likely]] {
    const auto whole = static_cast<uint64_t>(t);
    ms = static_cast<uint32_t>(whole / 1000000);
    ns = static_cast<uint32_t>(whole % 1000000);
    return;
  }
  ms = static_cast<uint32_t>(std::floor(t / 1000000.0));
  ns = static_cast<uint32_t>(t - 1000000.0 * ms);
}

void RawConverter::ResetRate() {
  rateUpdates_ = 0;
  refMs_ = refNs_ = 0;
  refBits_ = 0;
  nsPerBit_ = 0;
}

void RawConverter::UpdateRate(uint32_t ms, uint32_t ns, uint64_t bits) {
  if (rateUpdates_ == 0) {
    refMs_ = ms;
    refNs_ = ns;
    refBits_ = bits;
    rateUpdates_ = 1;
  } else if (rateUpdates_ == 1) {
    const uint64_t a = uint64_t{refMs_} * 1000000u + refNs_;
    const uint64_t b = uint64_t{ms} * 1000000u + ns;
    // An update at the reference's own time gives no rate: the next one
    // whose time differs does.
    if (b == a) return;
    const uint32_t elapsed = static_cast<uint32_t>(b - a);
    nsPerBit_ = refBits_ != 0 ? static_cast<double>(elapsed) / static_cast<double>(refBits_) : 0;
    rateUpdates_ = 2;
  }
}

void RawConverter::WriteTriggers(uint64_t tick) {
  for (uint32_t i = 0; i < 2; ++i) {
    // A conversion started over takes the trigger's earlier times first.
    auto replayed = std::find_if(replay_.begin(), replay_.end(), [i](const Trigger& t) { return t.number == i; });
    std::atomic<uint64_t>* time = timing_.triggerTime[i];
    if (replayed == replay_.end() && time == nullptr) continue;
    const uint64_t at = replayed != replay_.end() ? replayed->tick : time->load();
    // Each time taken is marked at the first record at or past it; a firing
    // while the time is still unwritten keeps no time of its own.
    if (at == 0 || tick < at) continue;
    uint32_t ms = 0, ns = 0;
    TimeOf(at, ms, ns);
    if (writer_.IsOpen()) writer_.WriteTrigger(i + 1, ms, ns);
    lastMs_ = ms;
    lastNs_ = ns;
    ++stats_.triggers;
    triggersWritten_.push_back({i, at});
    if (replayed != replay_.end()) replay_.erase(replayed);
    else time->store(0);
  }
}

namespace {

// What the frame recovery can make of s samples: each frame a head and a
// byte per sample, the first three of which a frame may share with the one
// before; idle runs and the last frame's head as well.
uint64_t RecoveredRoom(uint64_t s) { return s + (s / 93 + 1) * (kTraceHeadSize + 3) + 2 * kTraceHeadSize; }

// Trailing one bits of a frame's first `bits` bits, the first bit on top of
// the first 32-bit word.
uint64_t TrailingOnes(const uint8_t* words, size_t bits) {
  uint64_t ones = 0;
  for (size_t b = bits; b > 0; --b, ++ones) {
    const size_t i = b - 1;
    if (((RawU32(words + 4 * (i / 32)) >> (31 - i % 32)) & 1) == 0) break;
  }
  return ones;
}

}  // namespace

namespace {

// The records from data's start, counted as TraceRoomForRawRecords counts
// them (without its trigger marks). A record cut short is counted only where
// nothing follows (`last`); else it is left for the next piece. `used` is
// where the count stopped; `broken` where a byte there starts no record.
struct RecordsRoom {
  uint64_t room = 0;
  size_t used = 0;
  bool broken = false;
};

RecordsRoom CountRecords(const uint8_t* data, size_t n, bool last, uint64_t& trailingOnes) {
  RecordsRoom out;
  size_t& at = out.used;
  while (at < n) {
    const uint8_t* head = data + at;
    if (n - at < kRawHeadBytes) break;
    const size_t words = RawDataBytes(head);
    if (words > kRawMaxData) {
      out.broken = true;
      break;
    }
    const uint32_t shape = RawU16(head + 12);
    const bool frame = (shape & 0x1F) >= 2 && (shape >> 5) >= 48;
    const size_t length = words + kRawHeadBytes + kRawTailBytes;
    const bool whole = n - at >= length;
    if (!whole && !last) break;
    if (whole && std::memcmp(head + length - 3, kRawMarker, 3) != 0) {
      out.broken = true;
      break;
    }
    // Of a record cut short the tail, with its stored bit length, is to come.
    const size_t stored = whole ? RawU16(head + words + kRawHeadBytes) : words * 8;
    if (frame) {
      const size_t bits = std::min<size_t>({stored, RawU16(head + 14), words * 8});
      out.room += kTraceHeadSize + bits;
      trailingOnes = whole ? TrailingOnes(head + kRawHeadBytes, bits) : bits;
    } else {
      const size_t k = std::min<size_t>(stored, words * 8);
      out.room += kTraceHeadSize + (k + 7) / 8 + RecoveredRoom(trailingOnes + k);
      trailingOnes = 0;
    }
    at += std::min(length, n - at);
  }
  return out;
}

}  // namespace

uint64_t TraceRoomForRawRecords(const uint8_t* data, size_t n) {
  // A trigger may be marked at any record: a mark of each in the records in
  // hand.
  uint64_t trailingOnes = 0;
  const RecordsRoom r = CountRecords(data, n, true, trailingOnes);
  return 2 * kTraceHeadSize + r.room + (n - r.used) * kMaxTraceBytesPerRawByte;
}

std::optional<uint64_t> TraceRoomForRawFile(std::FILE* in, uint64_t offset) {
  if (in == nullptr || fseeko(in, static_cast<off_t>(offset), SEEK_SET) != 0) return std::nullopt;
  // Pieces far longer than a record, each ending on a whole one: the bytes
  // of a record a piece ends inside start the next.
  std::vector<uint8_t> piece(size_t{1} << 20);
  size_t have = 0;
  uint64_t room = 0, trailingOnes = 0;
  bool end = false, broken = false;
  while (!end) {
    const size_t got = std::fread(piece.data() + have, 1, piece.size() - have, in);
    if (got < piece.size() - have) {
      if (std::ferror(in)) return std::nullopt;
      end = true;
    }
    have += got;
    if (broken) {
      // From a byte that starts no record on, the worst rate.
      room += have * kMaxTraceBytesPerRawByte;
      have = 0;
      continue;
    }
    const RecordsRoom r = CountRecords(piece.data(), have, end, trailingOnes);
    room += r.room;
    broken = r.broken;
    if (broken || end) {
      room += (have - r.used) * kMaxTraceBytesPerRawByte;
      have = 0;
    } else {
      std::memmove(piece.data(), piece.data() + r.used, have - r.used);
      have -= r.used;
    }
  }
  return room;
}

bool RawConverter::Marked(uint32_t triggerNumber) const {
  return std::any_of(triggersWritten_.begin(), triggersWritten_.end(),
                     [triggerNumber](const Trigger& t) { return t.number + 1 == triggerNumber; });
}

void RawConverter::WriteKeptTrigger(uint32_t triggerNumber, uint32_t timeMs, uint32_t timeNs) {
  if (writer_.IsOpen()) writer_.WriteTrigger(triggerNumber, timeMs, timeNs);
  lastMs_ = timeMs;
  lastNs_ = timeNs;
  ++stats_.triggers;
}

size_t RawConverter::ConvertRecord(std::FILE* raw) {
  if (raw == nullptr) return 0;
  Source source(raw, false);
  return Convert(source, true, false);
}

size_t RawConverter::Resync(Source& raw, long start, size_t consumedIfLost) {
  // Search for the end marker of a record from just after the bad head; the
  // next record starts behind it.
  std::vector<uint8_t> window(kRawMaxData + kRawHeadBytes + kRawTailBytes + 3);
  raw.Seek(start + 1);
  const size_t got = raw.Read(window.data(), window.size());
  for (size_t i = 0; i + 3 <= got; ++i) {
    if (window[i] == kMarker[0] && window[i + 1] == kMarker[1] && window[i + 2] == kMarker[2]) {
      ++stats_.resyncs;
      const size_t next = 1 + i + 3;
      raw.Seek(start + static_cast<long>(next));
      return next;
    }
  }
  raw.Seek(start + static_cast<long>(consumedIfLost));
  return consumedIfLost;
}

size_t RawConverter::Convert(Source& raw, bool recover, bool keepResetBit) {
  if (firstCall_) {
    firstCall_ = false;
    if (raw.Tell() < static_cast<long>(kRawHeaderBytes)) raw.Seek(kRawHeaderBytes);
  }
  const long start = knownPos_ >= 0 ? knownPos_ : raw.Tell();
  knownPos_ = -1;
  const uint8_t* head = raw.Take(kRawHeadBytes);
  if (head == nullptr) {
    raw.Seek(start);
    return 0;
  }
  const uint32_t shape = U16(head + 12);
  const uint32_t cols = shape & 0x1F;
  const uint32_t rows = shape >> 5;
  const uint32_t rawSize = U16(head + 14);
  const size_t n = RawDataBytes(head);
  if (n > kRawMaxData) {
    // A head no unit writes: find the next record instead of trusting it.
    char line[160];
    std::snprintf(line, sizeof line, "datalen > 4096 Frameid %u raw_storage_size 0x%04x  row_col = 0x%04x\n",
                  U32(head), rawSize, shape);
    platform::DebugLog(line);
    return Resync(raw, start, kRawHeadBytes);
  }
  // The whole record in place: the head again, with the data and tail behind.
  head = raw.TakeMore(n + kRawTailBytes);
  if (head == nullptr) {
    raw.Seek(start);
    return 0;
  }
  const uint8_t* data = head + kRawHeadBytes;
  const uint8_t* tail = data + n;
  // Paths that read on, or edit the bits, keep the record in a buffer of its
  // own first.
  auto keepAside = [&] {
    if (head == record_.data()) return;
    record_.assign(head, tail + kRawTailBytes);
    head = record_.data();
    data = head + kRawHeadBytes;
    tail = data + n;
  };
  if (std::memcmp(tail + 9, kMarker, 3) != 0) {
    keepAside();
    char line[200];
    std::snprintf(line, sizeof line,
                  "Frame grabber error. marker =  0x%02x 0x%02x 0x%02x (should be 0xa5 0x5a 0xa5) ftell start of "
                  "record = 0x%08lx \n",
                  tail[9], tail[10], tail[11], static_cast<unsigned long>(start));
    platform::DebugLog(line);
    // A damaged tail behind a sound head: go on at the record that follows
    // when that one is sound.
    uint8_t next[kRawHeadBytes];
    const long after = start + static_cast<long>(n + 28);
    if (raw.Read(next, sizeof next) == sizeof next) {
      const size_t n2 = RawDataBytes(next);
      uint8_t marker[3];
      if (n2 <= kRawMaxData && raw.Seek(after + static_cast<long>(n2 + 25)) && raw.Read(marker, 3) == 3 &&
          std::memcmp(marker, kMarker, 3) == 0) {
        ++stats_.resyncs;
        raw.Seek(after);
        return n + 28;
      }
    }
    const size_t consumed = Resync(raw, start, 0);
    if (consumed != 0) return consumed;
    // No marker anywhere near: the record is taken as it stands.
    raw.Seek(start + static_cast<long>(n + 28));
  }
  const size_t consumed = n + 28;

  const uint64_t tick = RawTick(head);
  if (!haveOrigin_) {
    haveOrigin_ = true;
    origin_ = tick;
  }
  // Only a recording posts trigger times.
  if (timing_.triggerTime[0] != nullptr || timing_.triggerTime[1] != nullptr) WriteTriggers(tick);

  TraceRecordHead h;
  h.columns = static_cast<uint8_t>(cols);
  h.rows = rows;
  h.frameId = U32(head);
  h.gpi = head[10];
  const uint8_t status = tail[8];
  h.status = keepResetBit ? status : static_cast<uint8_t>(status & 0x7F);
  h.flags = TraceFlagsFromStatus(status);
  // The unit stores the control word as c0..c5; the trace keeps bus order.
  h.controlBytes[0] = tail[3];
  h.controlBytes[1] = tail[2];
  h.controlBytes[2] = tail[7];
  h.controlBytes[3] = tail[6];
  h.controlBytes[4] = tail[5];
  h.controlBytes[5] = tail[4];
  TimeOf(tick, h.timeMs, h.timeNs);
  const uint32_t stored = U16(tail);
  const size_t maxBits = n * 8;

  if (cols >= 2 && rows >= 48) {
    if (recover && !samples_.empty()) ProcessSamples();
    const size_t bits = std::min<size_t>({stored, rawSize, maxBits});
    h.kind = kKindFrame;
    // The bits are expanded straight into the trace's buffer when it is open.
    uint8_t* payload = writer_.IsOpen() ? writer_.WriteHead(h, bits) : nullptr;
    if (payload == nullptr) {
      bytes_.resize(bits);
      payload = bytes_.data();
    }
    ExpandBits(data, bits, payload);
    ++stats_.frames;
    uint64_t ones = 0;
    for (size_t i = bits; i > 0 && payload[i - 1] == 1; --i) ++ones;
    if (ones != bits) {
      trailingOnes_ = ones;
    } else {
      trailingOnes_ += ones;
    }
    samples_.clear();
    if (recover && bits > 0 && payload[bits - 1] == 1) UpdateRate(h.timeMs, h.timeNs, bits);
  } else {
    const size_t k = std::min<size_t>(stored, maxBits);
    keepAside();
    uint8_t* words = record_.data() + kRawHeadBytes;
    if (k % 32 != 0 && k > 0) {
      // The unit fills a partial last word up to bit 1: move its bits to the top.
      uint8_t* w = words + 4 * ((k - 1) / 32);
      uint32_t v = U32(w) << (31 - k % 32);
      for (int i = 0; i < 4; ++i) w[i] = static_cast<uint8_t>(v >> (8 * i));
    }
    if (recover) {
      if (samples_.size() + trailingOnes_ + k > kMaxRecoverySamples) ProcessSamples();
      samples_.insert(samples_.end(), static_cast<size_t>(std::min<uint64_t>(trailingOnes_, kMaxRecoverySamples)), 1);
      trailingOnes_ = 0;
      const size_t at = samples_.size();
      samples_.resize(at + k);
      ExpandBits(words, k, samples_.data() + at);
      UpdateRate(h.timeMs, h.timeNs, k);
    }
    h.kind = kKindUnframed;
    h.frameId = U32(head);
    // The bits in bus order: first bit on top of the first byte.
    const size_t bytes = (k + 7) / 8;
    bytes_.resize(bytes + 4);
    for (size_t i = 0; i < bytes; ++i) bytes_[i] = words[4 * (i / 4) + 3 - i % 4];
    if (writer_.IsOpen()) writer_.Write(h, bytes_.data(), bytes);
    ++stats_.unframed;
  }
  lastMs_ = h.timeMs;
  lastNs_ = h.timeNs;
  return consumed;
}

void RawConverter::ConvertLastPart(std::FILE* raw) {
  SetJobActivity(Activity::kConvertingCapture);
  long size = 0;
  if (raw != nullptr) {
    const long here = std::ftell(raw);
    std::fseek(raw, 0, SEEK_END);
    size = std::ftell(raw);
    std::fseek(raw, here, SEEK_SET);
  }
  int count = 0;
  long at = raw != nullptr ? std::ftell(raw) : 0;
  if (firstCall_ && at < static_cast<long>(kRawHeaderBytes)) at = kRawHeaderBytes;
  // The file is complete: it is read a block at a time.
  std::optional<Source> source;
  if (raw != nullptr) source.emplace(raw, true);
  while (raw != nullptr && !AbortAll.load() && !writer_.Failed()) {
    // Records follow each other here: the position is known without asking.
    knownPos_ = firstCall_ ? -1 : at;
    const size_t used = Convert(*source, true, false);
    if (used == 0) break;
    // Every path leaves the file at the record's start plus what it used.
    at += static_cast<long>(used);
    if (++count % kProgressEvery == 0 && size >= 100) {
      const int percent = static_cast<int>(at / (size / 100));
      ProgressPercent.store(percent);
      ProgressDetail.store(percent);
    }
  }
  if (source) source->Finish();
  if (!samples_.empty()) ProcessSamples();
  if (writer_.IsOpen()) writer_.WriteEnd(lastMs_, lastNs_);
  writer_.Close();
  char line[96];
  std::snprintf(line, sizeof line, "Convert RAW 2 KTR End time = %u.%06u ms\n", lastMs_, lastNs_);
  platform::DebugLog(line);
}

bool RawConverter::ConvertStandalone(const std::filesystem::path& rawPath,
                                     const std::filesystem::path& tracePath, CaptureTiming timing) {
  RawConverter c(timing);
  if (!c.writer_.Create(tracePath)) return false;
  std::FILE* raw = platform::OpenRegular(rawPath, "rb");
  if (raw == nullptr) {
    c.writer_.Close();
    return false;
  }
  std::fseek(raw, kRawHeaderBytes, SEEK_SET);
  c.firstCall_ = false;
  {
    Source source(raw, true);
    while (!AbortAll.load() && c.Convert(source, false, true) != 0) {
    }
  }
  c.writer_.WriteEnd(c.lastMs_, c.lastNs_);
  c.writer_.Close();
  std::fclose(raw);
  return true;
}

// ---- frame recovery ----

bool RawConverter::StaticSyncAt(size_t s, uint32_t cols) const {
  if (s + size_t{cols} * 31 >= end_) return false;
  for (int r = 0; r < 8; ++r) {
    if (samples_[s + size_t{cols} * (24 + r)] != kStaticSync[r]) return false;
  }
  return true;
}

void RawConverter::CheckDynamicSync(size_t s) {
  if (s + size_t{cols_} * 44 >= end_) {
    dynError_ = true;
    return;
  }
  const int v = (samples_[s + cols_ * 41] << 3) | (samples_[s + cols_ * 42] << 2) |
                (samples_[s + cols_ * 43] << 1) | samples_[s + cols_ * 44];
  if (dynTracking_) {
    dynIndex_ = NextDynamicSyncIndex(dynIndex_);
    if (g_DynamicSyncTable[dynIndex_] != v) {
      dynTracking_ = false;
      dynIndex_ = 1;
      dynError_ = true;
    }
    return;
  }
  const int index = DynamicSyncIndexOf(v);
  if (index == 0) {
    dynError_ = true;
    return;
  }
  dynTracking_ = true;
  dynIndex_ = index;
}

void RawConverter::ApplyShapeChange(const uint8_t cw[6]) {
  if ((cw[0] & 0x70) != 0x30 || (cw[5] & 2) != 0) return;
  const uint32_t address = (uint32_t{cw[1]} << 8) | cw[2];
  if (address != 0x0060 && address != 0x0070) return;
  const uint32_t v = (uint32_t{cw[4]} * 2 + cw[5] / 128) & 0xFF;
  const uint32_t rows = kShapeRows[v >> 3];
  // A shape without rows would never advance: it is ignored.
  if (rows == 0) return;
  cols_ = 2 * ((v & 7) + 1);
  rows_ = rows;
}

void RawConverter::ProcessSamples() {
  mode_ = 255;
  pos_ = 0;
  end_ = samples_.size();
  searchPos_ = 0;
  onesFrom_ = SIZE_MAX;  // nothing counted yet
  onesEnd_ = 0;
  while (pos_ < end_ && !RecoverStep()) {
  }
  samples_.clear();
  ResetRate();
}

bool RawConverter::FindFrame() {
  if (searchState_ == 0) {
    if (searchPos_ >= end_) return false;
    for (uint32_t c = cols_; c <= 16; c += 2) {
      if (StaticSyncAt(searchPos_, c)) {
        cols_ = c;
        searchState_ = 1;
        dynTracking_ = false;
        return true;
      }
    }
    ++searchPos_;
    cols_ = 2;
    return false;
  }
  if (searchState_ == 1) {
    for (uint64_t count = cols_; count < 256ull * cols_ && searchPos_ + count < end_; count += cols_) {
      if (StaticSyncAt(searchPos_ + count, cols_)) {
        rows_ = static_cast<uint32_t>(count / cols_);
        if (rows_ > 47) {
          searchState_ = 2;
          return true;
        }
      }
    }
    cols_ = 2;
    searchState_ = 0;
    return false;
  }
  return false;
}

bool RawConverter::RecoverStep() {
  // Time of the position the step starts at; only records need it, so it is
  // worked out when one is written.
  const size_t at = pos_;
  uint32_t ms = 0, ns = 0;
  auto timeAtStart = [&] {
    const uint64_t total = refNs_ + static_cast<uint64_t>(static_cast<double>(at) * nsPerBit_);
    ms = refMs_ + static_cast<uint32_t>(total / 1000000);
    ns = static_cast<uint32_t>(total % 1000000);
  };

  // The run of ones ahead is counted once: while the position stays inside a
  // run already counted, its end is known.
  if (pos_ < onesFrom_ || pos_ > onesEnd_) {
    onesEnd_ = pos_;
    while (onesEnd_ < end_ && samples_[onesEnd_] == 1) ++onesEnd_;
    stats_.idleScanned += onesEnd_ - pos_ + (onesEnd_ < end_ ? 1 : 0);
  }
  onesFrom_ = pos_;
  const size_t ones = onesEnd_ - pos_;
  if (ones >= kIdleOnes) {
    timeAtStart();
    if (writer_.IsOpen()) writer_.WriteIdle(static_cast<uint8_t>(cols_), rows_, ms, ns);
    ++stats_.idles;
    lastMs_ = ms;
    lastNs_ = ns;
    pos_ += ones;
  }

  if (mode_ == 255) {
    miss_ = false;
    if (pos_ >= end_ || searchPos_ >= end_) return true;
    searchState_ = 0;
    cols_ = 2;
    rows_ = 48;
    searchPos_ = pos_;
    if (FindFrame() && searchState_ == 1) {
      mode_ = 1;
    } else {
      ++pos_;
    }
    return false;
  }
  if (mode_ == 1) {
    if (pos_ >= end_ || searchPos_ >= end_) return true;
    if (FindFrame() && searchState_ == 2) {
      mode_ = 4;
    } else {
      // No second sync at a frame's distance: search again one sample on.
      mode_ = 255;
      ++pos_;
    }
    return false;
  }
  // Locked.
  const size_t slots = size_t{cols_} * rows_;
  if (slots == 0 || pos_ + std::max<size_t>(slots, size_t{cols_} * 48) > end_) return true;
  CheckDynamicSync(pos_);
  if (StaticSyncAt(pos_, cols_)) {
    TraceRecordHead h;
    h.kind = kKindFrame;
    h.columns = static_cast<uint8_t>(cols_);
    h.rows = rows_;
    timeAtStart();
    h.timeMs = ms;
    h.timeNs = ns;
    h.frameId = kRecoveredFrameId;
    h.flags = dynError_ ? kTraceFlagDynamicSyncLost : kTraceFlagRecovered;
    dynError_ = false;
    uint8_t cw[6] = {};
    for (int r = 0; r < 48; ++r) {
      if (samples_[pos_ + size_t{cols_} * r]) cw[r / 8] |= static_cast<uint8_t>(0x80 >> (r % 8));
    }
    std::memcpy(h.controlBytes, cw, 6);
    if (writer_.IsOpen()) writer_.Write(h, samples_.data() + pos_, slots);
    ++stats_.recovered;
    lastMs_ = ms;
    lastNs_ = ns;
    pos_ += slots;
    ApplyShapeChange(cw);
    miss_ = false;
  } else if (!miss_) {
    miss_ = true;
    dynError_ = false;
    pos_ = pos_ >= 3 ? pos_ - 3 : 0;
  } else {
    mode_ = 255;
  }
  return false;
}

}  // namespace nelvo
