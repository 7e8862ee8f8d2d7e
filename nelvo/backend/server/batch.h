#pragma once
// Batch files: text lines of keyword and arguments that the analyzer runs by
// itself, one line per tick of its 200 ms timer, through the command table.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace nelvo {

// Keyword of a batch line and the command code it stands for.
struct BatchKeyword {
  const char* keyword;
  int code;
};

// Searched in this order.
inline constexpr BatchKeyword kBatchKeywords[] = {
    {"nop", 0},         {"open", 1},         {"close", 2},        {"rec_start", 7},    {"rec_stop", 8},
    {"lv_start", 9},    {"lv_stop", 10},     {"save_ktr", 13},    {"load_ktr", 14},    {"import_vcd", 15},
    {"export_raw", 16}, {"export_data", 17}, {"export_msg", 18},  {"load_tg", 19},     {"load_xml", 20},
    {"tg_play", 21},    {"tg_stop", 22},     {"hw_config", 23},   {"hw_reset", 28},    {"delay", 100},
};

inline constexpr int kBatchDelayCode = 100;

class Batch {
 public:
  using Clock = std::function<int64_t()>;
  // The clock gives milliseconds; the process's monotonic clock by default.
  explicit Batch(Clock clock = {});
  virtual ~Batch();
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  // Starts the file, replacing any batch in progress: 1 opened, 0 not.
  int Open(const std::filesystem::path& path);
  // The next command line ("keyword,code,arguments"), unless a delay holds
  // the batch or it has ended: 1 when a line was produced, else 0.
  int NextLine(std::string& out);
  bool running() const { return file_ != nullptr; }

  // Reads and converts the next file line; 1 when a command line was built.
  int ParseLine();
  // Builds the command line from the text from the keyword on, and starts a
  // delay for the delay keyword.
  void BuildLine(std::string_view text, int code);
  const std::string& command_line() const { return command_line_; }

 private:
  void Close();

  Clock clock_;
  std::FILE* file_ = nullptr;
  std::unique_ptr<platform::LineReader> reader_;
  std::optional<int64_t> delay_until_;
  std::string command_line_;
};

}  // namespace nelvo
