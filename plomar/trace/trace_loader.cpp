// Reading .ktr traces, snapping the bus clock and recomputing the parity.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/files.h"
#include "platform/services.h"
#include "plomar/trace/bus_parity.h"
#include "plomar/trace/trace_model.h"
#include "plomar/ui/core/task.h"

namespace plomar {

namespace {

constexpr size_t kHeadSize = 40;
constexpr uint8_t kFrameRecord = 2;
constexpr uint8_t kOneLane = 2;
constexpr uint8_t kSevenLanes = 36;
constexpr size_t kChunkBytes = size_t{1} << 19;

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Reads a file front to back in large chunks, so a long trace is never held
// in memory whole. A thread of its own reads a few chunks ahead while the
// caller decodes, so the copy out of the file overlaps the decoding; that
// thread touches only the file and the chunks the caller is not using.
class ChunkReader {
 public:
  explicit ChunkReader(std::FILE* file) : file_(file) {
    for (auto& chunk : chunks_) chunk.bytes.resize(kCarry + kChunkBytes);
  }
  ~ChunkReader() {
    if (thread_.joinable()) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
      }
      wake_.notify_all();
      thread_.join();
    }
    if (file_ != nullptr) std::fclose(file_);
  }
  ChunkReader(const ChunkReader&) = delete;
  ChunkReader& operator=(const ChunkReader&) = delete;

  uint64_t Position() const { return position_; }

  // The next `count` bytes (count <= kCarry), valid until the next call, or
  // nullptr when the file ends before them. Throws when the file cannot be
  // read. The file is read from where it stands at the first call.
  const uint8_t* Take(size_t count) {
    if (count > kCarry) throw std::runtime_error("record too long");
    while (end_ - begin_ < count) {
      if (!NextChunk()) return nullptr;
    }
    const uint8_t* out = data_ + begin_;
    begin_ += count;
    position_ += count;
    return out;
  }

  // Passes over `count` bytes; false when the file ends before them.
  bool Skip(uint64_t count, uint64_t fileSize) {
    if (count > fileSize - position_) return false;
    const uint64_t buffered = end_ - begin_;
    if (count <= buffered) {
      begin_ += static_cast<size_t>(count);
      position_ += count;
      return true;
    }
    // What is read ahead lies before the new place: stop the reading, drop
    // it and go on from there.
    Start();
    std::unique_lock<std::mutex> lock(mutex_);
    paused_ = true;
    done_.wait(lock, [this] { return !busy_; });
    if (fseeko(file_, static_cast<off_t>(position_ + count), SEEK_SET) != 0) {
      paused_ = false;
      throw std::runtime_error("seek error");
    }
    filled_ = taken_;
    ended_ = false;
    paused_ = false;
    lock.unlock();
    wake_.notify_all();
    begin_ = end_;
    position_ += count;
    return true;
  }

 private:
  // Room before a chunk for the part of a record that the chunk before
  // ends with: more than a record head and its largest slot block.
  static constexpr size_t kCarry = 8192;
  static_assert(kCarry >= kHeadSize + TraceModel::kMaxSlotBytes);
  static constexpr size_t kChunks = 4;

  struct Chunk {
    std::vector<uint8_t> bytes;
    size_t size = 0;  // bytes read after the carry room
    bool failed = false;
  };

  void Start() {
    if (started_) return;
    started_ = true;
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      // No thread: each chunk is read when it is needed.
    }
  }

  // Makes the next chunk current, behind what is left of this one; false
  // at the end of the file.
  bool NextChunk() {
    Start();
    Chunk& next = chunks_[taken_ % kChunks];
    if (thread_.joinable()) {
      std::unique_lock<std::mutex> lock(mutex_);
      done_.wait(lock, [this] { return filled_ > taken_ || (ended_ && filled_ == taken_); });
      if (filled_ == taken_) return false;
    } else {
      if (ended_) return false;
      Fill(next);
      ended_ = next.failed || next.size < kChunkBytes;
    }
    if (next.failed) throw std::runtime_error("read error");
    if (next.size == 0) return false;
    const size_t left = end_ - begin_;
    uint8_t* data = next.bytes.data();
    if (left > 0) std::memmove(data + kCarry - left, data_ + begin_, left);
    data_ = data;
    begin_ = kCarry - left;
    end_ = kCarry + next.size;
    {
      // The chunk before is free to be read into again.
      std::lock_guard<std::mutex> lock(mutex_);
      ++taken_;
    }
    wake_.notify_all();
    return true;
  }

  // Reads up to a chunk into its room after the carry; at the end of the
  // file, less.
  void Fill(Chunk& chunk) {
    size_t got = 0;
    bool failed = false;
    uint8_t* target = chunk.bytes.data() + kCarry;
    while (got < kChunkBytes) {
      const size_t n = std::fread(target + got, 1, kChunkBytes - got, file_);
      if (n == 0) {
        failed = std::ferror(file_) != 0;
        break;
      }
      got += n;
    }
    chunk.size = got;
    chunk.failed = failed;
  }

  // Fills chunk `filled_` while the caller holds at most the one before it.
  void Run() {
    platform::NameThisThread("trace read");
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || (!paused_ && !ended_ && filled_ + 1 < taken_ + kChunks); });
      if (stop_) return;
      Chunk& chunk = chunks_[filled_ % kChunks];
      busy_ = true;
      lock.unlock();
      Fill(chunk);
      lock.lock();
      busy_ = false;
      if (!paused_) {
        ended_ = chunk.failed || chunk.size < kChunkBytes;
        ++filled_;
      }
      done_.notify_all();
    }
  }

  std::FILE* file_;
  std::array<Chunk, kChunks> chunks_;
  const uint8_t* data_ = nullptr;
  size_t begin_ = 0;
  size_t end_ = 0;
  uint64_t position_ = 0;
  bool started_ = false;

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  // Under mutex_ while the thread runs: chunks read and chunks made current
  // (chunk k lives in chunks_[k % kChunks]), and the reading's state.
  size_t filled_ = 0;
  size_t taken_ = 0;
  bool ended_ = false;
  bool paused_ = false;
  bool busy_ = false;
  bool stop_ = false;
};

// Thrown for a record the reader cannot take; ends the load with a message
// that names the limit it broke.
struct BadRecord {
  std::string why;
};

// "Error in file load", then the record (counted from 1) and its offset.
std::string RefusalText(uint64_t record, uint64_t offset, const std::string& why) {
  return "Error in file load: record " + std::to_string(record) + " at byte offset " + std::to_string(offset) + " " +
         why;
}

// Parity of the set bits of bits[a, b) that `select` keeps (select is a
// 64-bit pattern applied to every word).
uint32_t RangeParity(const uint64_t* bits, size_t a, size_t b, uint64_t select) {
  uint64_t acc = 0;
  for (size_t w = a / 64; a < b; ++w) {
    const size_t end = std::min(b, (w + 1) * 64);
    const unsigned lo = static_cast<unsigned>(a % 64);
    const unsigned n = static_cast<unsigned>(end - a);
    const uint64_t mask = (n == 64 ? ~uint64_t{0} : ((uint64_t{1} << n) - 1)) << lo;
    acc ^= bits[w] & mask & select;
    a = end;
  }
  return static_cast<uint32_t>(std::popcount(acc) & 1);
}

// The bus parity of a frame whose lane 0 rows are packed at exactly
// `columns` bits: then the packed bits are the frame's slots in bus order,
// d(0) .. d(N-1). The level after slot s is the start level XOR the prefix
// parity P(s), so the parity of the high slots of [a, b) is
// ((b - a) odd ? level XOR P(a - 1) : 0) XOR the parity of the d(j), j in
// [a, b), for which b - j is odd. Gives what BusParity gives row by row.
struct FrameParity {
  uint32_t level;
  uint8_t low[2];
  uint8_t high[2];
};

FrameParity SlotParity(const PackedRows& bits, size_t rows, unsigned columns, uint32_t level,
                       std::vector<uint64_t>& words) {
  const size_t n = rows * columns;
  const size_t bytes = (n + 7) / 8;
  words.assign((n + 63) / 64 + 1, 0);
  const uint8_t* data = bits.PackedBytes();
  for (size_t i = 0; i < bytes; ++i) words[i / 8] |= uint64_t{data[i]} << (8 * (i % 8));
  if (n % 64 != 0) words[n / 64] &= (uint64_t{1} << (n % 64)) - 1;
  constexpr uint64_t kEven = 0x5555555555555555ULL;
  constexpr uint64_t kOdd = ~kEven;
  const size_t split = std::min<size_t>(size_t{columns} * 44 + 1, n);
  auto highParity = [&](size_t a, size_t b) -> uint32_t {
    if (a >= b) return 0;
    const uint32_t before = a > 0 ? RangeParity(words.data(), 0, a, ~uint64_t{0}) : 0;
    const uint32_t odd = (b - a) & 1;
    const uint32_t tail = RangeParity(words.data(), a, b, ((b - 1) % 2 == 0) ? kEven : kOdd);
    return (odd & (level ^ before)) ^ tail;
  };
  FrameParity out{};
  const uint32_t low = highParity(0, split);
  const uint32_t high = highParity(split, n);
  out.low[0] = static_cast<uint8_t>(low);
  out.low[1] = static_cast<uint8_t>(low ^ (split & 1));
  out.high[0] = static_cast<uint8_t>(high);
  out.high[1] = static_cast<uint8_t>(high ^ ((n - split) & 1));
  out.level = (level ^ RangeParity(words.data(), 0, n, ~uint64_t{0})) & 1;
  return out;
}

}  // namespace

int64_t TraceModel::FileLoadKtrRev2(const std::filesystem::path& file, const std::function<void()>& accepted) {
  if (file.empty() || !platform::Exists(file)) return kNoFile;

  // A pipe blocks the open (and with it every window waiting for the program
  // lock) and a device never ends: only regular files are read, checked
  // before the open and again on what was opened.
  const auto notRegular = [&]() -> int64_t {
    ShowError("Error in file load: " + file.filename().string() +
              " is not a regular file (a pipe, a device or a folder) and is not read.");
    flgFileLoaded = 1;
    return 0;
  };
  if (!platform::IsRegularFile(file)) return notRegular();
  std::FILE* handle = platform::OpenRegular(file, "rb");
  if (handle == nullptr) {
    // Swapped for something else since the look.
    if (!platform::IsRegularFile(file)) return notRegular();
    ShowError("Error in file load");
    flgFileLoaded = 1;
    return 0;
  }
  ChunkReader reader(handle);
  uint64_t fileSize = 0;
  try {
    if (fseeko(handle, 0, SEEK_END) != 0) throw std::runtime_error("seek error");
    const off_t end = ftello(handle);
    if (end < 0 || fseeko(handle, 0, SEEK_SET) != 0) throw std::runtime_error("seek error");
    fileSize = static_cast<uint64_t>(end);
    // A file that does not start with a trace record (a viewer file, an older
    // head form) is refused before the current trace is dropped.
    if (fileSize > 0) {
      uint8_t first[kHeadSize];
      if (fileSize < kHeadSize || std::fread(first, 1, kHeadSize, handle) != kHeadSize) {
        throw BadRecord{"is cut short: the file is shorter than one record head (" + std::to_string(kHeadSize) +
                        " bytes)"};
      }
      if (first[0] != kFrameRecord) {
        throw BadRecord{"is of type " + std::to_string(first[0]) + ", not a trace frame record (type " +
                        std::to_string(kFrameRecord) + ")"};
      }
      if (fseeko(handle, 0, SEEK_SET) != 0) throw std::runtime_error("seek error");
    }
  } catch (const BadRecord& bad) {
    ShowError(RefusalText(1, 0, bad.why));
    flgFileLoaded = 1;
    return 0;
  } catch (...) {
    ShowError("Error in file load");
    flgFileLoaded = 1;
    return 0;
  }

  // The capture before this one is still in place.
  if (accepted) accepted();
  RunProbe("FileLoadKtrRev2", -1);
  // The lists' exports name the trace they list: the file taken, never one
  // refused above.
  TargetKtrFile = file;
  flgVCDLoaded = 0;
  iTraceData.clear();
  TimerLog.clear();
  ResetCapture();
  flgTraceCut = 0;
  iKTRFileSize = static_cast<int64_t>(fileSize);

  struct LoadedOnExit {
    std::atomic<int64_t>& flag;
    ~LoadedOnExit() { flag = 1; }
  } loaded{flgFileLoaded};

  // The last clock measured, and the first frame still without one.
  uint32_t lastClock = 0;
  size_t unclocked = 0;
  struct {
    bool valid;
    uint64_t dt;
    uint32_t rows;
    uint8_t columns;
    uint32_t clock;
  } snapped{};
  // The row words of one record, lane by lane.
  std::vector<uint16_t> words(7 * 256 + 1);
  std::vector<uint8_t> packed(kMaxSlotBytes + 64);
  // The record being read, counted from 1, and where it starts.
  uint64_t record = 0;
  uint64_t recordAt = 0;
  try {
    for (;;) {
      if (reader.Position() >= fileSize) break;
      ++record;
      recordAt = reader.Position();
      // Progress for the UI only: no ordering needed.
      iKTRLoadPosition.store(static_cast<int64_t>(recordAt), std::memory_order_relaxed);
      const uint8_t* head = reader.Take(kHeadSize);
      if (head == nullptr) throw BadRecord{"is cut short: its head needs " + std::to_string(kHeadSize) + " bytes"};
      if (head[0] != kFrameRecord) {
        // The reading ends here as at the end of the data; frames after it
        // are never read, so that is said when the file goes on.
        const uint64_t end = recordAt + kHeadSize + Le32(head + 8);
        if (end < fileSize) {
          std::string kept = std::to_string(Frames.size());
          for (size_t i = kept.size(); i > 3; i -= 3) kept.insert(i - 3, ",");
          ShowError("The trace ends at record " + std::to_string(record) + " (byte offset " +
                    std::to_string(recordAt) + "), a record of type " + std::to_string(head[0]) +
                    ", with " + std::to_string(fileSize - end) + " bytes after it: only its first " + kept +
                    " frames were loaded.");
        }
        break;
      }
      const uint8_t kind = head[1];
      const uint8_t columns = head[2];
      const uint32_t rows = Le32(head + 4);
      const uint32_t n = Le32(head + 8);
      const uint64_t timeStamp = uint64_t{Le32(head + 12)} * 1'000'000 + Le32(head + 16);
      uint64_t headCw = 0;
      for (int i = 32; i < 38; ++i) headCw = (headCw << 8) | head[i];
      const uint8_t gpi = head[38];
      const uint8_t checks = head[39];

      if (kind != kOneLane && kind != kSevenLanes) {
        if (!reader.Skip(n, fileSize)) throw BadRecord{"is cut short: its " + std::to_string(n) + " bytes pass the end of the file"};
        if (Frames.LastIndex() > iMaxFrameIndex) {
          flgTraceCut = 1;
          break;
        }
        continue;
      }
      if (n > kMaxSlotBytes) throw BadRecord{"has more than " + std::to_string(kMaxSlotBytes) + " bit-slot bytes (" + std::to_string(n) + ")"};
      if (rows < 1) throw BadRecord{"has no rows"};
      if (rows > 256) throw BadRecord{"has more than 256 rows (" + std::to_string(rows) + ")"};
      if (columns < 1) throw BadRecord{"has no columns"};
      if (columns > 16) throw BadRecord{"has more than 16 columns (" + std::to_string(columns) + ")"};
      const uint8_t* slots = n > 0 ? reader.Take(n) : nullptr;
      if (n > 0 && slots == nullptr) throw BadRecord{"is cut short: its " + std::to_string(n) + " bit-slot bytes pass the end of the file"};

      const size_t k = Frames.size();
      RunProbe("FileLoadKtrRev2", static_cast<int64_t>(k));
      const size_t lanes = kind == kSevenLanes ? 7 : 1;
      const size_t entries = rows * lanes + 1;
      if (flgExtractCW == 1 && entries < 48) throw BadRecord{"has fewer than 48 rows to carry the control word"};

      FrameContent& frame = Frames.PrepareNext();
      frame.Columns = columns;
      frame.Rows = static_cast<uint16_t>(rows);
      frame.GPI = gpi;
      frame.ParityCheck = checks & 1;
      frame.DSyncCheck = (checks >> 1) & 1;
      frame.SSyncCheck = (checks >> 2) & 1;
      frame.TimeStamp = timeStamp;
      iNbrOfLanes = static_cast<int64_t>(lanes);
      if (k >= 1) {
        const uint64_t dt = timeStamp - Frames[k - 1].TimeStamp;
        // Shape and step rarely change: their clock is snapped once. A
        // measurement no bus clock can give (two frames with one time stamp,
        // a pause) gives 0 and leaves the frame to its neighbour.
        if (!snapped.valid || dt != snapped.dt || rows != snapped.rows || columns != snapped.columns) {
          const double measured = static_cast<double>(rows) * columns * 500'000'000.0 / static_cast<double>(dt);
          snapped = {true, dt, rows, columns, std::isfinite(measured) ? GetFrequency(measured) : 0};
        }
        const uint32_t clock = snapped.clock;
        if (clock != 0) {
          // Frames before the first measurement take this one.
          for (; unclocked < k - 1; ++unclocked) Frames[unclocked].BusFrequency = clock;
          Frames[k - 1].BusFrequency = clock;
          lastClock = clock;
          unclocked = k;
        } else if (unclocked == k - 1 && lastClock != 0) {
          // The neighbouring measured clock, never a clock of 0.
          Frames[k - 1].BusFrequency = lastClock;
          unclocked = k;
        }
      }

      const size_t slotCount = size_t{rows} * columns;
      if (lanes == 1 && slotCount <= n && std::endian::native == std::endian::little) {
        // One lane packed at its column width is its slots in bus order: a
        // bit per slot byte that is not 0, eight at a time.
        // The loops below write every byte before slotCount / 8 whole.
        const size_t bytes = ((rows + size_t{1}) * columns + 7) / 8;
        for (size_t b = slotCount / 8; b < bytes; ++b) packed[b] = 0;
        size_t at = 0;
#ifdef __SSE2__
        const __m128i zero = _mm_setzero_si128();
        for (; at + 16 <= slotCount; at += 16) {
          const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(slots + at));
          const auto set = static_cast<uint16_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(x, zero)));
          packed[at / 8] = static_cast<uint8_t>(set & 0xFF);
          packed[at / 8 + 1] = static_cast<uint8_t>(set >> 8);
        }
#endif
        for (; at + 8 <= slotCount; at += 8) {
          uint64_t x;
          std::memcpy(&x, slots + at, 8);
          const uint64_t high = (x | ((x & 0x7F7F7F7F7F7F7F7FULL) + 0x7F7F7F7F7F7F7F7FULL)) & 0x8080808080808080ULL;
          packed[at / 8] = static_cast<uint8_t>(((high >> 7) * 0x0102040810204080ULL) >> 56);
        }
        for (size_t j = 0; at + j < slotCount; ++j) {
          if (slots[at + j] != 0) packed[at / 8] = static_cast<uint8_t>(packed[at / 8] | (1U << j));
        }
        frame.Bits.AssignPacked(packed.data(), entries, columns);
      } else {
        std::fill_n(words.begin(), entries, uint16_t{0});
        // Slots past the record's n bytes read 0.
        const size_t full = std::min<size_t>(rows, n / columns);
        for (size_t lane = 0; lane < lanes; ++lane) {
          const uint8_t mask = lanes == 1 ? 0xFF : static_cast<uint8_t>(1U << lane);
          uint16_t* out = words.data() + lane * rows;
          const uint8_t* at = slots;
          if (columns == 2) {
            // The common shape, unrolled.
            for (size_t r = 0; r < full; ++r, at += 2) {
              out[r] = static_cast<uint16_t>(((at[0] & mask) != 0 ? 1U : 0U) | ((at[1] & mask) != 0 ? 2U : 0U));
            }
          } else {
            for (size_t r = 0; r < full; ++r, at += columns) {
              unsigned word = 0;
              for (size_t c = 0; c < columns; ++c) word |= ((at[c] & mask) != 0 ? 1U : 0U) << c;
              out[r] = static_cast<uint16_t>(word);
            }
          }
          if (full < rows) {
            unsigned word = 0;
            for (size_t c = 0; full * columns + c < n && c < columns; ++c) word |= ((at[c] & mask) != 0 ? 1U : 0U) << c;
            out[full] = static_cast<uint16_t>(word);
          }
        }
        frame.Bits.Assign(words.data(), entries, columns);
      }

      uint64_t cw = headCw;
      if (flgExtractCW == 1) {
        cw = 0;
        for (size_t j = 0; j < 48; ++j) cw = (cw << 1) | (frame.Bits.Get(j) & 1U);
        frame.ParityCheck = 0;
        frame.GPI = 0;
      }
      frame.iCmd = cw;
      // Its command is decoded from iCmd.
      frame.Command.emplace();
      Frames.Publish();

      if (Frames.LastIndex() > iMaxFrameIndex) {
        flgTraceCut = 1;
        break;
      }
      YieldEvery(static_cast<int64_t>(k));
    }
  } catch (const ui::ThreadKilled&) {
    throw;
  } catch (const BadRecord& bad) {
    ShowError(RefusalText(record, recordAt, bad.why));
  } catch (...) {
    ShowError("Error in file load: record " + std::to_string(record) + " at byte offset " + std::to_string(recordAt));
  }
  return 0;
}

uint32_t TraceModel::GetFrequency(double measured) const {
  // Two frames with one time stamp, a pause far longer than a frame (below
  // any bus clock) or a clock past 32 bits give no clock.
  if (!std::isfinite(measured) || measured < kLowestBusClock || measured >= 4294967296.0) return 0;
  for (size_t i = 0; i < 11 && i < RootFrequency.size(); ++i) {
    const double root = RootFrequency[i];
    const double q = root / measured;
    for (const double divisor : {std::trunc(q), std::trunc(q + 1.0)}) {
      if (!std::isfinite(divisor) || divisor == 0) continue;
      const double candidate = std::trunc(root / divisor);
      if (candidate == 0) continue;
      if (std::fabs((candidate - measured) / candidate) < 0.02) return static_cast<uint32_t>(candidate);
    }
  }
  return static_cast<uint32_t>(std::trunc(measured));
}

void TraceModel::ComputeParity() {
  try {
    uint32_t level = 0;
    int64_t mismatch[2] = {0, 0};
    std::vector<uint16_t> rowWords(PackedRows::kMaxEntries);
    std::vector<uint64_t> slotWords;
    // The ParitySplitHigh entries of the frame before, as it holds them.
    uint8_t highBefore[2] = {0, 0};
    for (int64_t i = 0; i <= Frames.LastIndex(); ++i) {
      RunProbe("ComputeParity", i);
      FrameContent& frame = Frames[static_cast<size_t>(i)];
      uint8_t high[2];
      uint8_t low[2];
      if (frame.Columns >= 1 && frame.Columns <= 16 && frame.Bits.width() == frame.Columns &&
          frame.Rows <= frame.Bits.size()) {
        const FrameParity bus = SlotParity(frame.Bits, frame.Rows, frame.Columns, level, slotWords);
        level = bus.level;
        for (int s = 0; s < 2; ++s) {
          high[s] = bus.high[s] & 1U;
          low[s] = bus.low[s] & 1U;
        }
      } else {
        BusParity bus(frame.Columns, level);
        frame.Bits.Unpack(0, frame.Rows, rowWords.data());
        for (size_t r = 0; r < frame.Rows; ++r) bus.AddRow(rowWords[r]);
        level = bus.level();
        for (int s = 0; s < 2; ++s) {
          high[s] = static_cast<uint8_t>(bus.high(s) & 1U);
          low[s] = static_cast<uint8_t>(bus.low(s) & 1U);
        }
      }
      // Bit 2 of the control word.
      const uint8_t parity = frame.Command ? static_cast<uint8_t>((frame.iCmd >> 2) & 1U) : 0;
      for (int s = 0; s < 2; ++s) {
        const auto computed = static_cast<uint8_t>((low[s] + highBefore[s]) % 2);
        frame.ParitySplitHigh[s] = high[s];
        frame.ParitySplitLow[s] = low[s];
        frame.ComputedParity[s] = computed;
        if (computed != parity) ++mismatch[s];
        highBefore[s] = high[s];
      }
      YieldEvery(i);
    }
    iNRZIInit = mismatch[0] >= mismatch[1] ? 1 : 0;
  } catch (const ui::ThreadKilled&) {
    throw;
  } catch (...) {
    ShowError("Error in ComputeParity");
  }
}

}  // namespace plomar
