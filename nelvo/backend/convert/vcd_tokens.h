#pragma once
// Whitespace-separated tokens of a VCD file, read in large blocks so that
// files of many gigabytes stream through a fixed amount of memory. Line ends
// (CR LF, LF or CR) are whitespace like any other.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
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
    // Eight bytes at a time; the blank behind the data ends the digits at
    // the latest.
    for (;;) {
      const uint64_t chunk = EightBytes(&buf_[scan]);
      const int digits = LeadingDigits(chunk);
      if (digits == 0) break;
      number = number * kPowersOf10[digits] + DigitsValue(chunk, digits);
      scan += static_cast<size_t>(digits);
      if (digits < 8) break;
    }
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
  static constexpr size_t kSpare = 8;  // buffer bytes behind the data read
  static constexpr std::array<bool, 256> kBlankBytes = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {' ', '\n', '\r', '\t', '\f', '\v'}) table[c] = true;
    return table;
  }();
  static bool IsBlank(char c) { return kBlankBytes[static_cast<unsigned char>(c)]; }

  // Time stamps are read eight characters at a time, as the bytes of one
  // 64-bit number: the first character in the lowest byte.
  static_assert(std::endian::native == std::endian::little);
  static constexpr uint64_t kEachByte = 0x0101010101010101ull;
  static constexpr uint64_t kPowersOf10[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

  static uint64_t EightBytes(const char* p) {
    uint64_t chunk;
    std::memcpy(&chunk, p, sizeof chunk);
    return chunk;
  }
  // How many of the eight characters, from the first, are digits. A byte's
  // top bit marks it as below '0' after subtracting '0', as above '9' after
  // adding 0x7F - '9', or as 0x80 and up by itself; a borrow or carry only
  // reaches the bytes after a character that is not a digit.
  static int LeadingDigits(uint64_t chunk) {
    const uint64_t below = chunk - '0' * kEachByte;
    const uint64_t above = chunk + (0x7F - '9') * kEachByte;
    const uint64_t not_digit = (below | above | chunk) & 0x80 * kEachByte;
    return not_digit == 0 ? 8 : std::countr_zero(not_digit) / 8;
  }
  // The value of the first `count` (1 to 8) characters, all digits: shifted
  // to the top, the digits have zeros before them, and neighbouring numbers
  // are joined into ones of 2, 4, then 8 digits.
  static uint64_t DigitsValue(uint64_t chunk, int count) {
    uint64_t x = (chunk - '0' * kEachByte) << (8 * (8 - count));
    x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFull;
    x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFull;
    return (x * 10000 + (x >> 32)) & 0xFFFFFFFFull;
  }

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
