#include "nelvo/backend/convert/sig2bin.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "nelvo/backend/core/trace_file.h"
#include "platform/files.h"
#include "platform/text.h"

namespace nelvo {

const int kSigColumnTable[8] = {2, 4, 6, 8, 10, 12, 14, 16};
const int kSigRowTable[32] = {48, 50, 60,  64,  75,  80,  125, 147, 96, 100, 120, 128, 150, 160, 250, 0,
                              192, 200, 240, 256, 72, 144, 90, 180, 0,  0,   0,   0,   0,   0,   0,   0};

namespace {

// Frames found by these imports carry their own flag bits: dynamic sync
// lost, and written once without their static sync.
constexpr uint32_t kFlagDynamicSync = kTraceFlagDynamicSyncLost;
constexpr uint32_t kFlagMissedSync = 0x04;
constexpr size_t kTimeWindow = 65536;  // records
// Row 25 of column 0 (inside the static sync) is 0, so a frame starts with
// at most 25 rows of 16 columns of ones.
constexpr uint64_t kMaxFrameLeadingOnes = 25 * 16;

std::filesystem::path WithSuffix(const std::string& name, const char* suffix) {
  return std::filesystem::path(name + suffix);
}

}  // namespace

Sig2Bin::Sig2Bin() = default;
Sig2Bin::~Sig2Bin() = default;

bool Sig2Bin::CheckFrameSync(const uint8_t* bits, uint64_t count, uint64_t pos, int columns) {
  if (columns <= 0) return false;
  for (int r = 24; r < 32; ++r) {
    const uint64_t at = pos + static_cast<uint64_t>(columns) * static_cast<uint64_t>(r);
    const uint8_t bit = at < count ? bits[at] : 0;
    if (bit != kStaticSync[r - 24]) return false;
  }
  return true;
}

int Sig2Bin::ConvertLa(const std::string& name) {
  std::filesystem::path text = WithSuffix(name, ".txt");
  if (!platform::Exists(text)) text = WithSuffix(name, ".bin");
  return ConvertLaFile(text, WithSuffix(name, ".ktr"));
}

int Sig2Bin::ConvertSamples(const std::string& name) {
  return ConvertSamplesFile(WithSuffix(name, ".si1"), WithSuffix(name, ".ktr"));
}

int Sig2Bin::ConvertLaFile(const std::filesystem::path& text, const std::filesystem::path& trace) {
  return Run(text, trace, false);
}

int Sig2Bin::ConvertSamplesFile(const std::filesystem::path& samples, const std::filesystem::path& trace) {
  return Run(samples, trace, true);
}

void Sig2Bin::Reset() {
  bits_.clear();
  bits_first_ = 0;
  bits_done_ = false;
  lines_.reset();
  previous_level_ = 0;
  block_pos_ = block_records_ = 0;
  prev_block_first_ = 0;
  prev_block_records_ = 0;
  records_read_ = records_left_ = 0;
  prev_clock_ = prev_data_ = 0;
  m_sample_cntr = 0;
  m_sample_idx = 0;
  allow_one_miss_ = true;
  m_dynSyncFlag = false;
  m_dynSyncindex = 1;
  dyn_sync_error_ = false;
  m_nCols = 2;
  m_nRows = 48;
  m_Bit = 0;
  search_state_ = SS_Not_Attached;
  missed_ = false;
  sync_state_ = SYNCSTATE_SEARCH;
  time_ = {};
  frames_ = 0;
  frame_start_ = 0;
  time_seen_ = false;
  ones_from_ = ones_end_ = 0;
  window_first_ = window_count_ = 0;
  write_failed_ = false;
  error_.clear();
}

int Sig2Bin::Run(const std::filesystem::path& input, const std::filesystem::path& trace, bool samples) {
  // The new trace is written beside an earlier one of that name, which it
  // replaces only when the input gave samples.
  std::filesystem::path part = trace;
  part += ".part";
  const int result = Convert(input, part, trace, samples);
  std::error_code ec;
  if (result == 0 || result == kSigNoTime) {
    std::filesystem::rename(part, trace, ec);
    if (ec) {
      std::filesystem::remove(part, ec);
      error_ = "Cannot write " + trace.string();
      return kSigNoOutput;
    }
  } else {
    std::filesystem::remove(part, ec);
  }
  return result;
}

int Sig2Bin::Convert(const std::filesystem::path& input, const std::filesystem::path& part,
                     const std::filesystem::path& trace, bool samples) {
  Reset();
  time_lookup_ = samples;
  std::FILE* in = platform::OpenRegular(input, "rb");
  if (in == nullptr) {
    error_ = "Cannot open " + input.string();
    return kSigNoInput;
  }
  out_ = std::make_unique<TraceWriter>();
  if (!out_->Create(part)) {
    out_.reset();
    std::fclose(in);
    error_ = "Cannot create " + trace.string();
    return kSigNoOutput;
  }
  samples_input_ = samples;
  if (samples) {
    sample_file_ = in;
    StartSamples();
  } else {
    lines_ = std::make_unique<platform::LineReader>(in);
  }
  while (m_sample_idx < BitsEnd(m_sample_idx + 1) && !write_failed_) {
    if (!Step()) break;
  }
  // The rest of the input still counts its samples and times.
  while (!bits_done_) ReadBits(UINT64_MAX);
  WriteRecord(kKindEnd, 0, 0, 0, nullptr, 0);
  std::fclose(in);
  sample_file_ = nullptr;
  if (!out_->Close()) write_failed_ = true;
  out_.reset();
  lines_.reset();
  bit_count_ = bits_first_ + bits_.size();
  bits_.clear();
  bits_.shrink_to_fit();
  if (write_failed_) {
    error_ = "Cannot write " + trace.string();
    return kSigNoOutput;
  }
  if (m_sample_cntr == 0) {
    error_ = "No samples in " + input.string();
    return kSigNoSamples;
  }
  if (samples && !time_seen_ && m_sample_cntr > 1) {
    error_ = "All sample times are 0 in " + input.string();
    return kSigNoTime;
  }
  return 0;
}

// The bits up to `want` (or to the end of the input) are at hand; returns
// the end of the bits known.
uint64_t Sig2Bin::BitsEnd(uint64_t want) {
  while (!bits_done_ && bits_first_ + bits_.size() < want) {
    ReadBits(m_sample_idx > kNear ? m_sample_idx - kNear : 0);
  }
  return bits_first_ + bits_.size();
}

// Lets go of the bits before `keep_from` and reads the next block.
void Sig2Bin::ReadBits(uint64_t keep_from) {
  if (keep_from > bits_first_) {
    const uint64_t drop = std::min<uint64_t>(keep_from - bits_first_, bits_.size());
    bits_.erase(bits_.begin(), bits_.begin() + static_cast<std::ptrdiff_t>(drop));
    bits_first_ += drop;
  }
  if (samples_input_) {
    ReadSampleBits(kReadBits);
  } else {
    ReadTextBits(kReadBits);
  }
}

void Sig2Bin::ReadTextBits(uint64_t count) {
  uint64_t added = 0;
  // Past kMaxBits the lines are still counted.
  while (added < count) {
    if (lines_ == nullptr || !lines_->Next(line_)) {
      bits_done_ = true;
      return;
    }
    const std::string& line = line_;
    if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
    size_t i = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    if (i == line.size()) continue;  // digits only: no level
    while (i < line.size() && !std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    if (i == line.size()) continue;
    const int level = line[i] != '0' ? 1 : 0;
    ++m_sample_cntr;
    if (bits_first_ + bits_.size() < kMaxBits) {
      bits_.push_back(level != previous_level_ ? 1 : 0);
      ++added;
    }
    previous_level_ = level;
  }
}

void Sig2Bin::StartSamples() {
  std::fseek(sample_file_, 0, SEEK_END);
  const long long size = std::ftell(sample_file_);
  std::fseek(sample_file_, 0, SEEK_SET);
  if (size <= 0) {
    bits_done_ = true;
    return;
  }
  const unsigned long long records = static_cast<unsigned long long>(size) / kSampleRecordSize;
  m_sample_cntr = records > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(records);
  records_left_ = records;
  block_.resize(kSampleRecordSize * kRecordBlock);
  prev_block_.resize(kSampleRecordSize * kRecordBlock);
}

void Sig2Bin::ReadSampleBits(uint64_t count) {
  uint64_t added = 0;
  while (added < count && bits_first_ + bits_.size() < kMaxBits) {
    if (block_pos_ == block_records_) {
      if (records_left_ == 0) break;
      std::swap(block_, prev_block_);
      prev_block_first_ = records_read_ - block_records_;
      prev_block_records_ = block_records_;
      // The time look-up reads the same file: the position is set each time.
      const size_t want = static_cast<size_t>(std::min<uint64_t>(records_left_, kRecordBlock));
      std::fseek(sample_file_, static_cast<long>(records_read_ * kSampleRecordSize), SEEK_SET);
      const size_t got = std::fread(block_.data(), kSampleRecordSize, want, sample_file_);
      if (got == 0) {
        records_left_ = 0;
        block_pos_ = block_records_ = 0;
        break;
      }
      block_pos_ = 0;
      block_records_ = got;
      records_read_ += got;
      records_left_ -= got;
    }
    // A record gives at most one bit: as many records as bits are still
    // wanted go in one pass, which keeps the line levels in registers.
    const uint64_t room = std::min(count - added, kMaxBits - (bits_first_ + bits_.size()));
    const size_t records = static_cast<size_t>(std::min<uint64_t>(block_records_ - block_pos_, room));
    const size_t old_size = bits_.size();
    bits_.resize(old_size + records);
    uint8_t* out = bits_.data() + old_size;
    const unsigned char* rec = &block_[block_pos_ * kSampleRecordSize];
    uint32_t prev_clock = prev_clock_;
    uint32_t prev_data = prev_data_;
    bool time_seen = time_seen_;
    size_t made = 0;
    for (size_t i = 0; i < records; ++i, rec += kSampleRecordSize) {
      const uint32_t state = GetLe32(rec);
      if (!time_seen && (GetLe32(rec + 4) | GetLe32(rec + 8)) != 0) time_seen = true;
      const uint32_t clock = state & kSampleClockBit;
      const uint32_t data = state & kSampleDataBit;
      if (clock != prev_clock) {
        out[made++] = data != prev_data ? 1 : 0;
        prev_data = data;
      }
      prev_clock = clock;
    }
    bits_.resize(old_size + made);
    block_pos_ += records;
    added += made;
    prev_clock_ = prev_clock;
    prev_data_ = prev_data;
    time_seen_ = time_seen;
  }
  const bool all_read = block_pos_ == block_records_ && records_left_ == 0;
  if (all_read || bits_first_ + bits_.size() >= kMaxBits) bits_done_ = true;
}

SampleTime Sig2Bin::TimeAt(uint64_t record) {
  if (sample_file_ == nullptr) return {};
  const uint64_t block_first = records_read_ - block_records_;
  const unsigned char* held = nullptr;
  if (record >= block_first && record < records_read_) {
    held = &block_[(record - block_first) * kSampleRecordSize];
  } else if (record >= prev_block_first_ && record - prev_block_first_ < prev_block_records_) {
    held = &prev_block_[(record - prev_block_first_) * kSampleRecordSize];
  }
  if (held != nullptr) return SampleTime{GetLe32(held + 4), GetLe32(held + 8)};
  if (record < window_first_ || record >= window_first_ + window_count_) {
    time_window_.resize(kTimeWindow * kSampleRecordSize);
    window_first_ = record;
    window_count_ = 0;
    if (std::fseek(sample_file_, static_cast<long>(record * kSampleRecordSize), SEEK_SET) == 0) {
      window_count_ = std::fread(time_window_.data(), kSampleRecordSize, kTimeWindow, sample_file_);
    }
    if (window_count_ == 0) return time_;  // past the end: keep the last time
  }
  const unsigned char* rec = &time_window_[(record - window_first_) * kSampleRecordSize];
  return SampleTime{GetLe32(rec + 4), GetLe32(rec + 8)};
}

bool Sig2Bin::WriteRecord(uint8_t kind, int columns, int rows, uint32_t flags, const uint8_t* payload,
                          uint32_t length) {
  // Control bytes, frame id, GPI and status stay 0: readers take the control
  // word from the payload.
  TraceRecordHead head;
  head.kind = kind;
  head.columns = static_cast<uint8_t>(columns);
  head.rows = static_cast<uint32_t>(rows);
  head.timeMs = time_.ms;
  head.timeNs = time_.ns;
  head.flags = flags;
  if (!out_->Write(head, payload, length)) write_failed_ = true;
  return !write_failed_;
}

uint64_t Sig2Bin::OnesFrom(uint64_t from) {
  if (from < ones_from_ || from > ones_end_) {
    ones_end_ = from;
    for (;;) {
      const uint64_t end = bits_first_ + bits_.size();
      while (ones_end_ < end && bits_[ones_end_ - bits_first_] == 1) ++ones_end_;
      if (ones_end_ < end || bits_done_) break;
      // A run longer than the bits held: only its last ones are kept.
      const uint64_t keep = std::max(std::min(from, m_sample_idx), ones_end_ - std::min(ones_end_, kNear));
      ReadBits(keep > kNear ? keep - kNear : 0);
    }
  }
  ones_from_ = from;
  return ones_end_ - from;
}

void Sig2Bin::CheckReset() {
  const uint64_t run = OnesFrom(m_sample_idx);
  if (run >= static_cast<uint64_t>(kResetRun)) ResetAt(m_sample_idx, run);
}

void Sig2Bin::ResetAt(uint64_t first, uint64_t run) {
  WriteRecord(kKindIdle, m_nCols, m_nRows, 0, nullptr, 0);
  const uint64_t end = first + run;
  const uint64_t reach = std::min<uint64_t>(run - kResetRun, kMaxFrameLeadingOnes);
  m_sample_idx = end;
  BitsEnd(end + kNear);
  // The first frame after the reset may begin with ones of its own (PREQ
  // set): the nearest start before the run's end whose static sync holds,
  // never inside the run's first kResetRun ones, else the run's end.
  for (uint64_t back = 0; back <= reach; ++back) {
    int cols = 2;
    while (cols <= 16 && !CheckFrameSync(end - back, cols)) cols += 2;
    if (cols <= 16) {
      m_sample_idx = end - back;
      break;
    }
  }
  // A bus reset restarts the frame shape: look for the frames afresh
  // rather than reading them with the shape from before the reset.
  if (sync_state_ != SYNCSTATE_SEARCH) {
    sync_state_ = SYNCSTATE_SEARCH;
    missed_ = false;
  }
}

uint64_t Sig2Bin::ResetStartIn(uint64_t after, uint64_t at) {
  if (Bit(at) == 0) return kNoBit;
  uint64_t first = at;
  while (first - 1 > after && Bit(first - 1) == 1) --first;
  // Counted only as far as a reset needs: the search calls this too, and a
  // longer run must not let go of the bits it still reads.
  const uint64_t want = first + kResetLength;
  const uint64_t end = std::min(BitsEnd(want), want);
  uint64_t ones = at;
  while (ones < end && Bit(ones) == 1) ++ones;
  return ones >= want ? first : kNoBit;
}

void Sig2Bin::ColumnSearch() {
  for (int cols = m_nCols; cols <= 16; cols += 2) {
    if (CheckFrameSync(m_Bit, cols)) {
      m_nCols = cols;
      search_state_ = SS_Column_OK;
      m_dynSyncFlag = false;
      m_dynSyncindex = 1;
      return;
    }
  }
  ++m_Bit;
  m_nCols = 2;
}

bool Sig2Bin::RowSearch() {
  const uint64_t cols = static_cast<uint64_t>(m_nCols);
  // A bank switch write in the first frame gives the second its shape.
  int next_cols = m_nCols;
  int next_rows = 0;
  const bool switched = SwitchedShape(m_Bit, m_nCols, next_cols, next_rows);
  uint64_t row_count = 0;
  for (;;) {
    m_Bit += cols;
    row_count += cols;
    if (m_Bit > BitsEnd(m_Bit)) break;
    const int rows = static_cast<int>(row_count / cols);
    // Payload bits show a static sync by chance about once in 256 places:
    // a row count is taken only when a third frame agrees.
    if (CheckFrameSync(m_Bit, next_cols) &&
        ThirdFrameAgrees(m_Bit - row_count, m_nCols, m_Bit, next_cols, switched ? next_rows : rows)) {
      search_state_ = SS_Column_Row_OK;
      m_nRows = rows;
      if (m_nRows >= 48) return true;
    }
    // 256 rows is the largest shape; it is tested before the walk stops.
    if (row_count >= cols * 256) break;
  }
  m_nCols = 2;
  return false;
}

bool Sig2Bin::ThirdFrameAgrees(uint64_t first, int first_cols, uint64_t second, int columns, int rows) {
  int next_cols = columns;
  int next_rows = rows;
  SwitchedShape(second, columns, next_cols, next_rows);
  const uint64_t third = second + static_cast<uint64_t>(columns) * static_cast<uint64_t>(rows);
  if (CheckFrameSync(third, next_cols)) return true;
  const uint64_t last = third + static_cast<uint64_t>(next_cols) * 31;
  bool no_third = last >= BitsEnd(last + 1);
  if (!no_third) {
    const uint64_t end = BitsEnd(third + kResetRun);
    uint64_t ones = third;
    while (ones < end && Bit(ones) == 1) ++ones;
    // A reset at the third frame's start, or begun inside the second.
    no_third = ones - third >= static_cast<uint64_t>(kResetRun) || ResetStartIn(second, third) != kNoBit;
  }
  if (!no_third) return false;
  const int index = DynamicSyncIndexOf(DynamicSyncValue(first, first_cols));
  return index != 0 && DynamicSyncValue(second, columns) == g_DynamicSyncTable[NextDynamicSyncIndex(index)];
}

int Sig2Bin::DynamicSyncValue(uint64_t pos, int columns) const {
  int value = 0;
  for (int r = 41; r <= 44; ++r) value = (value << 1) | Bit(pos + static_cast<uint64_t>(columns) * r);
  return value;
}

void Sig2Bin::DynamicSyncCheck(uint64_t pos, int columns) {
  const int value = DynamicSyncValue(pos, columns);
  if (m_dynSyncFlag) {
    m_dynSyncindex = NextDynamicSyncIndex(m_dynSyncindex);
    if (value == g_DynamicSyncTable[m_dynSyncindex]) {
      dyn_sync_error_ = false;
    } else {
      m_dynSyncFlag = false;
      m_dynSyncindex = 1;
      dyn_sync_error_ = true;
    }
    return;
  }
  const int index = DynamicSyncIndexOf(value);
  if (index != 0) {
    m_dynSyncFlag = true;
    m_dynSyncindex = index;
  }
  dyn_sync_error_ = index == 0;
}

bool Sig2Bin::SwitchedShape(uint64_t pos, int columns, int& cols, int& rows) const {
  uint8_t b[6] = {};
  for (int r = 0; r < 48; ++r) {
    if (Bit(pos + static_cast<uint64_t>(columns) * r)) b[r / 8] |= static_cast<uint8_t>(0x80 >> (r % 8));
  }
  const unsigned address = static_cast<unsigned>(b[1]) * 256 + b[2];
  if ((b[0] & 0x70) != 0x30 || (b[5] & 0x02) != 0 || (address != 0x0060 && address != 0x0070)) return false;
  const unsigned d = ((static_cast<unsigned>(b[4]) * 2) + (b[5] >> 7)) & 0xFF;
  // A reserved row control would give frames of no bits and stall the walk;
  // the shape is left as it was, and a real change shows as lost sync.
  if (kSigRowTable[d >> 3] == 0) return false;
  cols = kSigColumnTable[d & 7];
  rows = kSigRowTable[d >> 3];
  return true;
}

void Sig2Bin::BankSwitchCheck(uint64_t pos, int columns) { SwitchedShape(pos, columns, m_nCols, m_nRows); }

bool Sig2Bin::Step() {
  if (m_sample_idx % 100 == 0 && sub_progress_ != nullptr) {
    const int p = sub_progress_->load();
    sub_progress_->store(p >= 99 ? 0 : p + 1);
  }
  time_ = time_lookup_ ? TimeAt(m_sample_idx) : SampleTime{};
  CheckReset();
  // Each test below looks less than kNear bits past these positions.
  BitsEnd(std::max(m_sample_idx, m_Bit) + kNear);
  const bool more = m_sample_cntr > m_sample_idx && m_sample_cntr > m_Bit;
  switch (sync_state_) {
    case SYNCSTATE_SEARCH:
      if (!more) return false;
      m_Bit = m_sample_idx;
      search_state_ = SS_Not_Attached;
      m_nCols = 2;
      m_nRows = 48;
      ColumnSearch();
      if (search_state_ == SS_Column_OK) {
        sync_state_ = SYNCSTATE_COL_FOUND;
      } else {
        ++m_sample_idx;
      }
      return true;
    case SYNCSTATE_COL_FOUND:
      if (!more) return false;
      if (RowSearch()) {
        sync_state_ = SYNCSTATE_FOUND;
      } else if (search_state_ == SS_Column_Row_OK) {
        m_dynSyncFlag = false;
        m_dynSyncindex = 1;
        sync_state_ = SYNCSTATE_FOUND;
      } else {
        // No frame length within the largest frame: the column match was by
        // chance. The search goes on from the next bit; walking on from the
        // row search's position would leave the frames behind it unread, up
        // to the end of the capture.
        sync_state_ = SYNCSTATE_SEARCH;
        ++m_sample_idx;
        m_Bit = m_sample_idx;
      }
      return true;
    case SYNCSTATE_FOUND:
    default: {
      DynamicSyncCheck(m_sample_idx, m_nCols);
      const uint64_t size = static_cast<uint64_t>(m_nCols) * static_cast<uint64_t>(m_nRows);
      if (size == 0) return false;
      const bool whole = m_sample_idx + size <= BitsEnd(m_sample_idx + size);
      const bool synced = CheckFrameSync(m_sample_idx, m_nCols);
      if (!synced && !missed_ && frames_ > 0) {
        // A reset that began inside the frame before, too late to leave
        // kResetRun ones here: no frame starts here either, and the frames
        // after the reset are found as after one at a frame's start.
        if (const uint64_t first = ResetStartIn(frame_start_, m_sample_idx); first != kNoBit) {
          if (time_lookup_) time_ = TimeAt(first);
          ResetAt(first, OnesFrom(first));
          return true;
        }
      }
      // A frame cut off by the end of the capture is not written: its
      // missing bits would be made up.
      if (!whole) return false;
      const uint32_t dyn = dyn_sync_error_ ? kFlagDynamicSync : 0;
      if (synced) {
        WriteRecord(kKindFrame, m_nCols, m_nRows, dyn, &bits_[m_sample_idx - bits_first_], static_cast<uint32_t>(size));
        ++frames_;
        frame_start_ = m_sample_idx;
        dyn_sync_error_ = false;
        missed_ = false;
        const uint64_t start = m_sample_idx;
        const int cols = m_nCols;
        m_sample_idx += size;
        BankSwitchCheck(start, cols);
      } else if (!missed_ && allow_one_miss_) {
        WriteRecord(kKindFrame, m_nCols, m_nRows, kFlagMissedSync | dyn, &bits_[m_sample_idx - bits_first_],
                    static_cast<uint32_t>(size));
        ++frames_;
        frame_start_ = m_sample_idx;
        dyn_sync_error_ = false;
        missed_ = true;
        m_sample_idx += size;
      } else {
        // Searching again from here; clearing the miss keeps a shape that
        // fails at once from sending the search back to the same bit.
        missed_ = false;
        sync_state_ = SYNCSTATE_SEARCH;
      }
      return true;
    }
  }
}

}  // namespace nelvo
