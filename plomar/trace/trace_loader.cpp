// Reading .ktr traces, snapping the bus clock and recomputing the parity.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/files.h"
#include "plomar/trace/bus_parity.h"
#include "plomar/trace/trace_model.h"
#include "plomar/ui/core/task.h"

namespace plomar {

namespace {

constexpr size_t kHeadSize = 40;
constexpr uint8_t kFrameRecord = 2;
constexpr uint8_t kOneLane = 2;
constexpr uint8_t kSevenLanes = 36;
constexpr size_t kChunkBytes = size_t{4} << 20;

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Reads a file front to back in large chunks, so a long trace is never held
// in memory whole.
class ChunkReader {
 public:
  explicit ChunkReader(std::FILE* file) : file_(file), buffer_(kChunkBytes) {}
  ~ChunkReader() {
    if (file_ != nullptr) std::fclose(file_);
  }
  ChunkReader(const ChunkReader&) = delete;
  ChunkReader& operator=(const ChunkReader&) = delete;

  uint64_t Position() const { return position_; }

  // The next `count` bytes (count <= kChunkBytes), or nullptr when the file
  // ends before them. Throws when the file cannot be read.
  const uint8_t* Take(size_t count) {
    if (end_ - begin_ < count) {
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
      while (end_ < count) {
        const size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
        if (got == 0) {
          if (std::ferror(file_)) throw std::runtime_error("read error");
          return nullptr;
        }
        end_ += got;
      }
    }
    const uint8_t* out = buffer_.data() + begin_;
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
    } else {
      begin_ = end_ = 0;
      if (fseeko(file_, static_cast<off_t>(position_ + count), SEEK_SET) != 0) {
        throw std::runtime_error("seek error");
      }
    }
    position_ += count;
    return true;
  }

 private:
  std::FILE* file_;
  std::vector<uint8_t> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  uint64_t position_ = 0;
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

}  // namespace

int64_t TraceModel::FileLoadKtrRev2(const std::filesystem::path& file) {
  if (file.empty() || !platform::Exists(file)) return kNoFile;

  std::FILE* handle = platform::Open(file, "rb");
  if (handle == nullptr) {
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
  // The record being read, counted from 1, and where it starts.
  uint64_t record = 0;
  uint64_t recordAt = 0;
  try {
    for (;;) {
      if (reader.Position() >= fileSize) break;
      ++record;
      recordAt = reader.Position();
      iKTRLoadPosition = static_cast<int64_t>(recordAt);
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
        const double measured = static_cast<double>(rows) * columns * 500'000'000.0 / static_cast<double>(dt);
        // A measurement no bus clock can give (two frames with one time
        // stamp, a pause) gives 0 and leaves the frame to its neighbour.
        const uint32_t clock = std::isfinite(measured) ? GetFrequency(measured) : 0;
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

      frame.Bits.resize(entries);
      frame.Bits.ReserveWidth(columns);
      if (n > 0) {
        // Slots past the record's n bytes read 0.
        for (size_t lane = 0; lane < lanes; ++lane) {
          const uint8_t mask = lanes == 1 ? 0xFF : static_cast<uint8_t>(1U << lane);
          size_t at = 0;
          for (size_t r = 0; r < rows; ++r) {
            uint16_t word = 0;
            for (size_t c = 0; c < columns; ++c, ++at) {
              if (at < n && (slots[at] & mask) != 0) word = static_cast<uint16_t>(word | (1U << c));
            }
            if (word != 0) frame.Bits.Set(lane * rows + r, word);
          }
        }
      }

      uint64_t cw = headCw;
      if (flgExtractCW == 1) {
        cw = 0;
        for (size_t j = 0; j < 48; ++j) cw = (cw << 1) | (frame.Bits.Get(j) & 1U);
        frame.ParityCheck = 0;
        frame.GPI = 0;
      }
      frame.iCmd = cw;
      frame.Command.emplace();
      frame.Command->Decode(cw);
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
    for (int64_t i = 0; i <= Frames.LastIndex(); ++i) {
      RunProbe("ComputeParity", i);
      FrameContent& frame = Frames[static_cast<size_t>(i)];
      BusParity bus(frame.Columns, level);
      for (size_t r = 0; r < frame.Rows; ++r) bus.AddRow(frame.Bits.Get(r));
      level = bus.level();
      for (int s = 0; s < 2; ++s) {
        frame.ParitySplitHigh[s] = bus.high(s);
        frame.ParitySplitLow[s] = bus.low(s);
      }
      const uint8_t parity = frame.Command ? frame.Command->Parity : 0;
      for (int s = 0; s < 2; ++s) {
        const uint8_t before = i > 0 ? Frames[static_cast<size_t>(i - 1)].ParitySplitHigh[s] : 0;
        frame.ComputedParity[s] = static_cast<uint8_t>((frame.ParitySplitLow[s] + before) % 2);
        if (frame.ComputedParity[s] != parity) ++mismatch[s];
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
