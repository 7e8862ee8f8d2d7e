#pragma once
// Whitespace-separated tokens of a VCD file, read in large blocks so that
// files of many gigabytes stream through a fixed amount of memory. Line ends
// (CR LF, LF or CR) are whitespace like any other.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace nelvo {

class VcdTokenReader {
 public:
  // Longer tokens are cut to this length; the rest up to the next blank is
  // skipped, so a runaway line cannot grow the buffer.
  static constexpr size_t kMaxToken = 64 * 1024;

  explicit VcdTokenReader(std::FILE* file, size_t block = 1 << 20);

  // The next token, valid until the next call; false at end of file.
  bool Next(std::string_view& token) {
    // Most tokens lie whole in the buffer: they are found here, and the rest
    // (a refill, a cut token) take the long way.
    size_t start = pos_;
    while (start < end_ && IsBlank(buf_[start])) ++start;
    size_t scan = start;
    while (!IsBlank(buf_[scan])) ++scan;  // the blank behind the data stops it
    if (skip_rest_ || scan >= end_ || scan - start >= kMaxToken) return NextAcrossRefill(token);
    token = std::string_view(buf_.data() + start, scan - start);
    pos_ = scan;
    return true;
  }

  // A time stamp, '#' and at most 18 digits, whose value is worked out while
  // its end is looked for. False for any other token, and for one that
  // reaches the end of the data read so far: Next() then reads it whole.
  bool NextTimeStamp(uint64_t& value) {
    if (skip_rest_) return false;
    while (pos_ < end_ && IsBlank(buf_[pos_])) ++pos_;
    if (pos_ >= end_ || buf_[pos_] != '#') return false;
    size_t scan = pos_ + 1;
    uint64_t number = 0;
    // The blank behind the data stops this loop as well.
    for (unsigned d = Digit(buf_[scan]); d <= 9; d = Digit(buf_[++scan])) number = number * 10 + d;
    const size_t digits = scan - pos_ - 1;
    if (digits == 0 || digits > 18 || scan >= end_ || !IsBlank(buf_[scan])) return false;
    value = number;
    pos_ = scan;
    return true;
  }

  // Skips tokens up to and including "$end"; false when the file ends first.
  bool SkipToEnd();

  // Bytes consumed so far (for progress and throughput figures).
  unsigned long long bytes_read() const { return bytes_read_; }

 private:
  static constexpr std::array<bool, 256> kBlankBytes = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {' ', '\n', '\r', '\t', '\f', '\v'}) table[c] = true;
    return table;
  }();
  static bool IsBlank(char c) { return kBlankBytes[static_cast<unsigned char>(c)]; }
  // 0..9 for a digit, more for anything else.
  static unsigned Digit(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - unsigned{'0'}; }

  bool NextAcrossRefill(std::string_view& token);
  bool Fill();

  std::FILE* file_;
  std::vector<char> buf_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
  bool skip_rest_ = false;
  unsigned long long bytes_read_ = 0;
};

}  // namespace nelvo
