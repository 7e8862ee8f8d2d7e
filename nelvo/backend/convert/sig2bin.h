#pragma once
// Turns a sampled bus data line into a trace file: NRZI decoding of a
// logic-analyser text export or of .si1 clock/data samples, search for the
// frame structure, dynamic sync tracking and frame shape changes by bank
// switch writes.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "nelvo/backend/convert/import_sig_samples.h"
#include "nelvo/backend/core/control_word.h"

namespace platform {
class LineReader;
}

namespace nelvo {

class TraceWriter;

// The static sync: a frame's bits in rows 24 to 31.
inline constexpr uint8_t kStaticSync[8] = {1, 0, 1, 1, 0, 0, 0, 1};

// Frame shape tables indexed by the column and row control values.
extern const int kSigColumnTable[8];
extern const int kSigRowTable[32];

// Results of the conversions besides 0 (done).
inline constexpr int kSigNoInput = -4;     // input cannot be opened
inline constexpr int kSigNoOutput = -3;    // trace cannot be created or written
inline constexpr int kSigNoSamples = -5;   // input holds no samples (an older trace of that name stays)
inline constexpr int kSigNoTime = -6;      // samples whose times are all 0 (trace still written)

class Sig2Bin {
 public:
  // One byte per bit; bits beyond this are dropped.
  static constexpr uint64_t kMaxBits = 1ull << 30;
  static constexpr int kResetRun = 2047;
  // A whole bus reset, 2048 clock cycles: this many ones in a row are one
  // wherever they start, also inside a frame.
  static constexpr int kResetLength = 4096;

  enum SearchState : uint8_t { SS_Not_Attached = 0, SS_Column_OK = 1, SS_Column_Row_OK = 2 };
  enum SyncState : int { SYNCSTATE_COL_FOUND = 1, SYNCSTATE_FOUND = 4, SYNCSTATE_SEARCH = 255 };

  Sig2Bin();
  virtual ~Sig2Bin();
  Sig2Bin(const Sig2Bin&) = delete;
  Sig2Bin& operator=(const Sig2Bin&) = delete;

  // name.txt (the file the LA import offers), else name.bin, into name.ktr.
  int ConvertLa(const std::string& name);
  // name.si1 into name.ktr.
  int ConvertSamples(const std::string& name);

  int ConvertLaFile(const std::filesystem::path& text, const std::filesystem::path& trace);
  int ConvertSamplesFile(const std::filesystem::path& samples, const std::filesystem::path& trace);

  // Static sync 0xB1 in rows 24..31 of column 0 of a frame at `pos`; bits
  // past `count` read as 0.
  static bool CheckFrameSync(const uint8_t* bits, uint64_t count, uint64_t pos, int columns);
  bool CheckFrameSync(uint64_t pos, int columns) const {
    return CheckFrameSync(bits_.data(), bits_.size(), pos - bits_first_, columns);
  }

  // The status bar's upper gauge, stepped while a conversion runs.
  void SetProgress(std::atomic<int>* sub_progress) { sub_progress_ = sub_progress; }

  // Text of the last failure, empty after success.
  const std::string& last_error() const { return error_; }

  // Counts of the last conversion.
  uint32_t sample_count() const { return m_sample_cntr; }
  uint64_t bit_count() const { return bit_count_; }
  uint32_t frames_written() const { return frames_; }

 private:
  int Run(const std::filesystem::path& input, const std::filesystem::path& trace, bool samples);
  // The conversion into `part`; Run puts it in place of `trace`.
  int Convert(const std::filesystem::path& input, const std::filesystem::path& part,
              const std::filesystem::path& trace, bool samples);
  void Reset();
  uint64_t BitsEnd(uint64_t want);
  void ReadBits(uint64_t keep_from);
  void ReadTextBits(uint64_t count);
  void StartSamples();
  void ReadSampleBits(uint64_t count);
  bool Step();
  void CheckReset();
  // Ones in a row from bit `from`, which the walk still holds. A run is
  // counted once: a bit inside the run counted last takes its end.
  uint64_t OnesFrom(uint64_t from);
  // The bus reset whose run of `run` ones starts at bit `first`: an idle
  // record, and the search for the frames after it.
  void ResetAt(uint64_t first, uint64_t run);
  // The first bit of a run of kResetLength ones or more through bit `at`
  // that starts after bit `after`, or kNoBit; bits the walk no longer holds
  // end the run backwards. Within kResetLength bits of `after`, any such
  // run starting at or before `at` runs through it.
  uint64_t ResetStartIn(uint64_t after, uint64_t at);
  static constexpr uint64_t kNoBit = UINT64_MAX;
  void ColumnSearch();
  bool RowSearch();
  void DynamicSyncCheck(uint64_t pos, int columns);
  void BankSwitchCheck(uint64_t pos, int columns);
  // The shape a bank switch write in the frame at `pos` sets for the frames
  // after it; false when the frame is no such write.
  bool SwitchedShape(uint64_t pos, int columns, int& cols, int& rows) const;
  // The frame after the two at `first` and `second` shows its static sync;
  // where there is none (the capture ends, or the bus is reset), the two
  // frames' dynamic syncs follow each other instead.
  bool ThirdFrameAgrees(uint64_t first, int first_cols, uint64_t second, int columns, int rows);
  int DynamicSyncValue(uint64_t pos, int columns) const;
  uint8_t Bit(uint64_t pos) const { return pos - bits_first_ < bits_.size() ? bits_[pos - bits_first_] : 0; }
  SampleTime TimeAt(uint64_t record);
  bool WriteRecord(uint8_t kind, int columns, int rows, uint32_t flags, const uint8_t* payload,
                   uint32_t length);

  // The capture's bits as far as the walk needs them: bits_[i] is bit
  // bits_first_ + i. They are read a block ahead of the walk, and those it
  // has passed are let go, so a capture of any length takes the same memory.
  // One step of the walk looks less than kNear bits ahead or behind. A read
  // takes a block of .si1 records when each gives a bit, so the walk's
  // position stays in the last two blocks read.
  static constexpr uint64_t kRecordBlock = 1 << 16;  // .si1 records per read
  static constexpr uint64_t kReadBits = kRecordBlock;
  static constexpr uint64_t kNear = 1 << 14;
  std::vector<uint8_t> bits_;
  uint64_t bits_first_ = 0;
  bool bits_done_ = false;  // every bit of the input is read
  bool samples_input_ = false;
  std::unique_ptr<platform::LineReader> lines_;
  std::string line_;
  int previous_level_ = 0;
  // .si1 records not yet turned into bits, and the block read before them:
  // the times of the walk's records are taken from these.
  std::vector<unsigned char> block_;
  std::vector<unsigned char> prev_block_;
  uint64_t prev_block_first_ = 0;
  size_t prev_block_records_ = 0;
  size_t block_pos_ = 0;
  size_t block_records_ = 0;
  uint64_t records_read_ = 0;
  uint64_t records_left_ = 0;
  uint32_t prev_clock_ = 0;
  uint32_t prev_data_ = 0;
  std::FILE* sample_file_ = nullptr;
  std::unique_ptr<TraceWriter> out_;
  bool write_failed_ = false;
  uint32_t m_sample_cntr = 0;
  uint64_t m_sample_idx = 0;
  bool allow_one_miss_ = true;
  bool time_lookup_ = false;
  bool m_dynSyncFlag = false;
  int m_dynSyncindex = 1;
  bool dyn_sync_error_ = false;
  int m_nCols = 2;
  int m_nRows = 48;
  uint64_t m_Bit = 0;
  uint8_t search_state_ = SS_Not_Attached;
  bool missed_ = false;
  int sync_state_ = SYNCSTATE_SEARCH;
  SampleTime time_{};
  uint32_t frames_ = 0;
  uint64_t frame_start_ = 0;  // of the last frame record, when frames_ > 0
  uint64_t bit_count_ = 0;
  bool time_seen_ = false;  // a sample record with a time other than 0
  // First zero bit at or after the last run counted (from ones_from_), so
  // long runs of ones are counted once rather than at every step.
  uint64_t ones_from_ = 0;
  uint64_t ones_end_ = 0;
  // Window of .si1 time stamps read apart from the bits, for records not
  // in the blocks above; the position only moves forward.
  std::vector<unsigned char> time_window_;
  uint64_t window_first_ = 0;
  uint64_t window_count_ = 0;
  std::atomic<int>* sub_progress_ = nullptr;
  std::string error_;
};

}  // namespace nelvo
