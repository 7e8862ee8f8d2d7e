#pragma once
// Import of a value change dump (VCD) of the bus into the trace parser: the
// declarations (one-bit wires and the time unit), the proposal of the clock
// and data lanes by wire name, the value changes of the chosen wires as one
// bit slot per clock edge, the frame sync and the frames cut from the slots.
// Everything here is headless; the import window only drives it.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "plomar/model/frame_content.h"
#include "plomar/trace/frame_list.h"

namespace plomar::ui {
class Thread;
}

namespace plomar {

class TraceModel;

struct VcdWire {
  std::string id;    // identifier code, as written
  std::string name;  // reference name without a bit-select
  std::string scope;  // dotted path of the enclosing scopes
};

struct VcdHeader {
  // One-bit variables in file order: the wires first, then the reg and
  // logic variables.
  std::vector<VcdWire> wires;
  double timeScaleNs = 0;      // nanoseconds per time unit; 0 when none was understood
  bool timeScaleFound = false;
  bool definitionsEnded = false;  // "$enddefinitions $end" was read
  uint64_t bodyOffset = 0;        // first byte after "$enddefinitions $end"
};

// Reader results.
inline constexpr int64_t kVcdOk = 0;
inline constexpr int64_t kVcdNoFile = -4;  // no file, a missing one, or one that cannot be read
inline constexpr int64_t kVcdTimeRange = -5;  // a time past what 64-bit nanoseconds hold

// Reads the declarations. kVcdNoFile leaves `header` empty.
int64_t ReadVcdHeader(const std::filesystem::path& file, VcdHeader& header);

// Chosen wires: a lane whose entry is negative or not below the wire count is
// not in use. `clock` and data[0] must name wires.
struct VcdLanes {
  int64_t clock = -1;
  std::array<int64_t, 8> data{-1, -1, -1, -1, -1, -1, -1, -1};
  // Lanes in use (1 to 8) for a header of `wireCount` wires.
  int64_t DataLanes(size_t wireCount) const;
  bool Valid(size_t wireCount) const;
};

// The proposal by wire name: clock and data[0] are -1 when no wire scored for
// them, data[1..7] are the wire count ("None") then.
VcdLanes ProposeVcdLanes(const std::vector<std::string>& names);

// The rows one lane pop-up of the import window holds at a time. A toolkit
// pop-up takes time that grows with its row count, so more than
// kVcdLaneRowsShown wires are offered as ranges of 100, 10,000, ... wires:
// one row per range ("first name to last name"), whose choice offers that
// range's rows (or ranges again), with "All wires" first to go back to the
// whole list. A data lane's pop-up ends with "None" on every page.
inline constexpr size_t kVcdLaneRowsShown = 100;
inline constexpr const char* kVcdAllWiresRow = "All wires";
class VcdLaneRows {
 public:
  // The wire names of the header (shared by the nine pop-ups); the top
  // level is shown.
  void Reset(std::shared_ptr<const std::vector<std::string>> names, bool withNone);
  // The page that holds wire `wire` (the wire count for "None": the top
  // level).
  void ShowWire(int64_t wire);
  const std::vector<std::string>& Shown() const { return shown_; }
  // The wire row `row` of Shown() stands for, the wire count for "None", or
  // -1 for a range row, "All wires" or no row.
  int64_t WireOfRow(int row) const;
  // The row of Shown() for a wire (the wire count for "None"); -1 when the
  // page does not show it.
  int RowOfWire(int64_t wire) const;
  // True when row `row` is a range row or "All wires": Shown() then holds
  // the rows it opens.
  bool Open(int row);
  size_t WireCount() const { return names_ ? names_->size() : 0; }

 private:
  struct Row {
    size_t lo;  // a wire: lo == hi - 1 and !range; "None": lo == hi == count
    size_t hi;
    bool range;
  };
  void Show(size_t first, size_t end, bool top);
  std::shared_ptr<const std::vector<std::string>> names_;
  bool with_none_ = false;
  std::vector<std::string> shown_;
  std::vector<Row> rows_;
};

// Unsigned values kept in 4 bytes each while every one fits, in 8 bytes
// (copied over once) from the first that does not: the per-edge times and
// offsets of a file below 4 GB and 2^32 time units take half the memory.
class CompactU64Array {
 public:
  size_t size() const { return wide_ ? wide_values_.size() : narrow_.size(); }
  bool empty() const { return size() == 0; }
  void reserve(size_t n) { wide_ ? wide_values_.reserve(n) : narrow_.reserve(n); }
  void clear() {
    narrow_.clear();
    wide_values_.clear();
    wide_ = false;
  }
  // Gives the memory back, as a new array.
  void Release() {
    std::vector<uint32_t>().swap(narrow_);
    std::vector<uint64_t>().swap(wide_values_);
    wide_ = false;
  }
  void push_back(uint64_t v) {
    if (!wide_ && v > UINT32_MAX) Widen();
    if (wide_) {
      wide_values_.push_back(v);
    } else {
      narrow_.push_back(static_cast<uint32_t>(v));
    }
  }
  uint64_t operator[](size_t i) const { return wide_ ? wide_values_[i] : narrow_[i]; }
  uint64_t back() const { return (*this)[size() - 1]; }
  void Set(size_t i, uint64_t v) {
    if (!wide_ && v > UINT32_MAX) Widen();
    if (wide_) {
      wide_values_[i] = v;
    } else {
      narrow_[i] = static_cast<uint32_t>(v);
    }
  }
  size_t ElementBytes() const { return wide_ ? 8 : 4; }
  friend bool operator==(const CompactU64Array& a, const std::vector<uint64_t>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < b.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

 private:
  void Widen() {
    wide_values_.reserve(std::max(narrow_.capacity(), narrow_.size() + 1));
    wide_values_.assign(narrow_.begin(), narrow_.end());
    std::vector<uint32_t>().swap(narrow_);
    wide_ = true;
  }
  std::vector<uint32_t> narrow_;
  std::vector<uint64_t> wide_values_;
  bool wide_ = false;
};

// Per clock edge and per time line of one reading. The per-edge arrays
// serve the frame building and are given back once the frames are built.
struct VcdSlots {
  CompactU64Array clkStamp;  // time of each clock edge, in file units
  CompactU64Array clkPos;    // byte after the time mark of the edge's block
  std::vector<uint8_t> nrz;        // lane levels at each edge from the first rise on, lane n in bit n
  std::vector<uint8_t> logical;    // NRZI decoded: nrz[j] ^ nrz[j - 1]
  // Raw samples for the viewer: per time mark, the time (ns) at which the
  // block it closes began and the level of every wire at its end.
  std::vector<uint64_t> sampleTimeNs;
  std::vector<uint64_t> sampleLevels;  // wordsPerSample words per sample, wire w in bit w % 64 of word w / 64
  size_t wordsPerSample = 0;
  uint64_t maxTime = 0;  // time of the last clock edge, 0 without one
  size_t edges = 0;      // clock edges read, kept when the arrays are given back
  // Per frame built, in frame order: the index of its first slot in the
  // slot sequence, and the file position (clkPos) of that slot's edge. Kept
  // here, not in every frame of a trace, as only an import has them.
  std::vector<int64_t> StartBit;
  std::vector<int64_t> VCDPosition;
};

// One import: the state that its steps share, and the steps in the order the
// worker runs them. Stage codes as the window shows them.
class VcdImport {
 public:
  enum Stage : int64_t {
    kIdle = 0,
    kReading = 1,
    kDecoding = 2,
    kSyncing = 3,
    kBuilding = 4,
    kDecodingCommands = 5,
    kConfiguringSsp = 6,
    kDone = 7,
    kFileError = 10,
    kNoSync = 11,
    kTimeRange = 12,  // refused: a time the frames' stamps cannot hold
  };
  // Frames of at least this many slots are not taken as a sync.
  static constexpr int64_t kMaxFrameSlots = 65536;
  // This many logical ones of lane 0 in a row, or more, from a frame's start
  // are a bus reset: a frame carrying its static sync has a 0 in column 0 by
  // row 25, at most 400 slots from its start.
  static constexpr int64_t kResetRun = 2047;
  // A whole bus reset, 2048 clock cycles: this many ones in a row are one
  // wherever they start, also inside a frame.
  static constexpr int64_t kResetLength = 4096;

  VcdImport();

  // Reads the value changes of the chosen wires into Slots and NRZI-decodes
  // them. kVcdNoFile for no file or one that cannot be read, kVcdTimeRange
  // for a time mark past 2^64 - 1 or past 1.8e19 ns at the file's time unit,
  // one that is not all digits, or one below the mark before it.
  int64_t ReadTraces(const std::filesystem::path& file);
  // Searches the frame sync from slot `start`: 1 with SyncCols, SyncRows and
  // SyncPosition set, 0 when none (or none of a usable size) was found.
  uint8_t FindSync(uint64_t start);
  void SyncSearch(size_t entry, uint64_t slot, uint8_t columns, uint8_t offset);
  uint8_t GetNextDynamicSync(uint8_t value) const;
  // One frame of the current shape from `start`; slots past the end read 0.
  // Its parity split sums count the slots at which lane 0's line is high.
  FrameContent GetFrame(uint64_t start) const;
  // Cuts every whole frame from SyncPosition into the capture's Frames and
  // marks it loaded. A bus reset (at a frame's start, or begun inside the
  // frame before the first one without static sync), and two frames in a
  // row without static sync whose framing a new search does not confirm,
  // send building on from where that search finds the frames.
  void BuildFrames(TraceModel& capture);
  // The status text of a stage ("" for none).
  static const char* StageText(int64_t stage);
  // Shown beside a finished import whose file had no time scale understood.
  static constexpr const char* kNoTimeScaleText = "No time scale found: frame times are 0";

  // The whole import into `capture` (a model of its own, opened): reset,
  // read, sync, build, analyse. Returns the final stage (7, 10, 11 or 12).
  int64_t Run(TraceModel& capture);

  // Inputs.
  std::filesystem::path File;
  VcdHeader Header;
  VcdLanes Lanes;
  ui::Thread* Worker = nullptr;  // given a turn in long loops; none in tests

  // Progress, read by the window's timer.
  std::atomic<int64_t> iTask{kIdle};
  std::atomic<int64_t> iProgress{0};
  std::atomic<int64_t> iProgressMax{0};

  // Working state.
  VcdSlots Slots;
  int64_t iNbrOfDataLanes = 0;
  int64_t iSyncRows = 0;
  int64_t iSyncCols = 0;
  int64_t iSyncPosition = 0;
  int64_t iFrameID = 0;
  std::array<uint64_t, 73> iControlWord{};
  std::array<int64_t, 73> iStaticSync{};
  std::array<int64_t, 73> flgStaticSyncFound{};
  std::array<int64_t, 73> iBitCounter{};
  std::array<int64_t, 73> iDynamicSync{};
  std::array<int64_t, 73> iNextDynamicSync{};
  std::array<int64_t, 73> iRows{};
  std::array<uint8_t, 16> DynamicSync{};

 private:
  void YieldEvery(uint64_t index, uint64_t interval);
  // Logical ones of lane 0 in a row from `slot`. A run is counted once: a
  // slot inside the run counted last takes its end.
  int64_t OnesFrom(int64_t slot);
  // The first slot of a run of kResetLength ones or more through slot `at`
  // that starts after slot `after`, or -1. Within kResetLength slots of
  // `after`, any such run starting at or before `at` runs through it.
  int64_t ResetStartIn(int64_t after, int64_t at);
  // The control word of a frame of the given shape from `start`: lane 0 of
  // column 0 in its first 48 rows, the first row the highest bit.
  uint64_t ControlWordAt(int64_t start, int64_t rows, int64_t columns) const;
  // Searches the frames again from slot `from`: true, with the position and
  // shape found in force, when they start after slot `after`; otherwise the
  // shape stays.
  bool SearchAgain(int64_t from, int64_t after);
  // True when frames cut from `start` in rows x columns, following their
  // shape writes, reach `position` at a frame's start and in its shape.
  bool FramingHolds(int64_t start, int64_t rows, int64_t columns, int64_t position, int64_t positionRows,
                    int64_t positionColumns);

  int64_t ones_from_ = -1;  // the run counted last: ones from here to ones_end_
  int64_t ones_end_ = -1;
};

}  // namespace plomar
