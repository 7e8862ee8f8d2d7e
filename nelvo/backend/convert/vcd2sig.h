#pragma once
// Reads a value change dump holding the bus clock and data lines and writes
// one sample record per clock edge (.si1), which Sig2Bin turns into a trace.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "nelvo/backend/convert/import_sig_samples.h"

namespace nelvo {

// The one-bit signals of the last VCD header read; the label selector lists
// them. Program-wide, used on the GUI thread only.
struct VcdSignalList {
  static constexpr int kMaxSignals = 500;
  static constexpr size_t kMaxName = 79;

  std::vector<std::string> names;  // reference names
  std::vector<std::string> ids;    // identifier codes
  int default_data = 0;            // index of "sw_data", else 0
  int default_clock = 0;           // index of "sw_clock", else 0

  int count() const { return static_cast<int>(names.size()); }
  void Clear();
};

VcdSignalList& VcdSignals();

class Vcd2Sig {
 public:
  Vcd2Sig();
  virtual ~Vcd2Sig();
  Vcd2Sig(const Vcd2Sig&) = delete;
  Vcd2Sig& operator=(const Vcd2Sig&) = delete;

  // 1 when the file was opened and its header read, 0 otherwise.
  int Open(const std::filesystem::path& vcd);
  // Reads the header up to $enddefinitions; true when both a data and a
  // clock identifier are known afterwards.
  bool ReadHeader();

  void SetDataSignal(int index);
  void SetClockSignal(int index);
  void SetDataSignalId(std::string_view id) { data_id_ = id; }
  void SetClockSignalId(std::string_view id) { clock_id_ = id; }

  // Writes the sample records; 1 when done. 0 when no VCD is open, the file
  // cannot be created or written, the chosen signals have no clock edge, or
  // every edge is at time 0; last_error() then says which (the sample file
  // holds whatever edges were found).
  int ReadSamples(const std::filesystem::path& out);

  // Closes the files and removes the temp folder's dos.vcd.
  void Close();

  const std::string& last_error() const { return error_; }
  const std::string& data_id() const { return data_id_; }
  const std::string& clock_id() const { return clock_id_; }
  // Unit exponent (3 m, 6 u, 9 n, 12 p, 15 f, 0 s, 1 unknown) and number of
  // the $timescale.
  int timescale_exponent() const { return ts_exponent_; }
  int timescale_number() const { return ts_number_; }

  // The first and last time stamps of the value changes read: the trace
  // time window that the views take over after an import.
  bool first_time_seen() const { return first_time_seen_; }
  SampleTime first_time() const { return first_time_; }
  SampleTime last_time() const { return time_; }

  // Converts a VCD time value in the file's timescale to ms + ns. Values
  // too large for the 32-bit millisecond field stay at its maximum.
  SampleTime ToSampleTime(std::string_view digits) const;
  // The same for a time value already read from its digits.
  SampleTime ToSampleTime(uint64_t value) const;

 private:
  void ParseTimescale(const std::string& text);
  void SetTimeScale();

  std::FILE* input_ = nullptr;
  std::FILE* scratch_ = nullptr;
  struct Tokens;
  Tokens* tokens_ = nullptr;
  int ts_exponent_ = 1;
  int ts_number_ = 1;
  uint64_t ns_mul_ = 1;
  uint64_t ns_div_ = 1;
  std::string clock_id_;
  std::string data_id_;
  bool first_time_seen_ = false;
  SampleTime first_time_{};
  SampleTime time_{};
  std::string error_;
};

}  // namespace nelvo
