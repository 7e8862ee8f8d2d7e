#pragma once
// Text files: readers accept CR LF, LF and a lone CR; writers end lines with
// CR LF so files move between machines unchanged.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::string_view kEol = "\r\n";

// Reads lines from a stream or from text held in memory. The line end is not
// part of the line. A final line without a line end is still a line.
class LineReader {
 public:
  explicit LineReader(std::FILE* file) : file_(file) {}
  explicit LineReader(std::string_view text) : text_(text), in_memory_(true) {}
  bool Next(std::string& line);

 private:
  int Get();
  void Unget(int c);
  std::FILE* file_ = nullptr;
  std::string_view text_;
  size_t pos_ = 0;
  bool in_memory_ = false;
  int pending_ = -2;
};

// All lines of a file; false when it cannot be opened (case-insensitive).
bool ReadLines(const std::filesystem::path& path, std::vector<std::string>& lines);

// Splits text into lines by the same rules.
std::vector<std::string> SplitLines(std::string_view text);

// Builds text with CR LF line ends.
class TextWriter {
 public:
  TextWriter& Line(std::string_view line) {
    out_.append(line);
    out_.append(kEol);
    return *this;
  }
  const std::string& str() const { return out_; }
  std::string& str() { return out_; }

 private:
  std::string out_;
};

// Lines joined with CR LF after each one, saved atomically.
bool WriteLinesAtomic(const std::filesystem::path& path, const std::vector<std::string>& lines);

}  // namespace platform
