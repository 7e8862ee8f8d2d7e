#pragma once
// The GPI logic view's data: the matrix of every trace row at every frame
// (the seven inputs, the GPI byte and the register signals), the cursor
// read-out texts, and the pattern search over the matrix on a worker.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "plomar/trace/trace_model.h"

namespace plomar::gpi {

// Rows 0-6 are the inputs, row 7 the GPI byte, row 8 + i register signal i.
inline constexpr int64_t kGpiByteRow = 7;
inline constexpr int64_t kFirstSignalRow = 8;

// One byte per frame and row; each row is contiguous over the frames.
class LogicMatrix {
 public:
  LogicMatrix() = default;
  LogicMatrix(int64_t frames, int64_t rows);
  int64_t Frames() const { return frames_; }
  int64_t Rows() const { return rows_; }
  // Callers keep frame and row inside the matrix.
  uint8_t At(int64_t frame, int64_t row) const { return cells_[Index(frame, row)]; }
  const uint8_t* Row(int64_t row) const { return cells_.data() + Index(0, row); }
  uint8_t* Row(int64_t row) { return cells_.data() + Index(0, row); }

 private:
  size_t Index(int64_t frame, int64_t row) const {
    return static_cast<size_t>(row) * static_cast<size_t>(frames_) + static_cast<size_t>(frame);
  }
  int64_t frames_ = 0;
  int64_t rows_ = 0;
  std::vector<uint8_t> cells_;
};

// One register signal: device number, register address, mask.
struct SignalDef {
  int64_t slave = 0;
  int64_t reg = 0;
  int64_t mask = 0;
};

// The signals of the Module1 signal table, first `count` entries.
std::vector<SignalDef> SignalTable(size_t count);

// A new matrix over every frame of the trace: the GPI rows and one row per
// signal, each register shown as its reads and writes leave it (a read from
// its own frame, a write from the frame after it).
std::shared_ptr<const LogicMatrix> BuildTraces(const TraceModel& model, const std::vector<SignalDef>& signals);

// "s.mmm.uuu.nnn ns" of a time in nanoseconds.
std::string TimeText(uint64_t ns);

// The four cursor read-outs. Cursors that name no frame (an empty trace)
// show no frame and no time.
struct CursorTexts {
  std::string cursor1, cursor2, frames, time;
};
CursorTexts CursorReadouts(const FrameList& frames, int64_t cursor1, int64_t cursor2);

// One search entry: care mask and value; a negative value leaves it out.
struct SearchEntry {
  uint8_t mask = 255;
  int16_t value = -1;
  bool Active() const { return value >= 0; }
};
SearchEntry ReadSearchText(std::string_view text);

// The entries of a search: the GPI text, then one per signal text. Only as
// many signal texts are read as the matrix has signal rows.
std::vector<SearchEntry> SearchEntries(const LogicMatrix& matrix, const std::string& gpiText,
                                       const std::vector<std::string>& signalTexts);

// The search proper: entry e compares row 7 + e. Mode 1 lists the first
// frame of each run of matches, 0 every match (read at each match). Stops
// early, between frames, once `stop` is set.
struct SearchShared {
  std::atomic<int64_t> frame{0};
  std::atomic<int64_t> mode{1};
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::vector<uint32_t> results;
};
void SearchPatterns(const LogicMatrix& matrix, const std::vector<SearchEntry>& entries, SearchShared& shared);

// The search on its worker thread. It keeps the matrix it started with, so
// a rebuild of the view's matrix reaches only the next search.
class PatternSearch {
 public:
  PatternSearch() = default;
  ~PatternSearch() { Stop(); }
  PatternSearch(const PatternSearch&) = delete;
  PatternSearch& operator=(const PatternSearch&) = delete;

  // Starts a search unless one runs (false then: the running one goes on).
  // The entries are also kept in Module1's search arrays.
  bool Start(std::shared_ptr<const LogicMatrix> matrix, const std::string& gpiText,
             const std::vector<std::string>& signalTexts);
  bool Running() const { return running_.load(); }
  // Ends a running search at its next frame and waits for it.
  void Stop();
  // The frame the search has reached.
  int64_t Frame() const { return shared_.frame.load(); }
  void SetMode(int64_t mode) { shared_.mode.store(mode); }
  int64_t Mode() const { return shared_.mode.load(); }
  std::vector<uint32_t> Results();
  size_t ResultCount();
  // Hit i; false when there is none.
  bool Result(size_t i, uint32_t& frame);

 private:
  void Reap();
  SearchShared shared_;
  std::atomic<bool> running_{false};
  std::thread worker_;
};

}  // namespace plomar::gpi
