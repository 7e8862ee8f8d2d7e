/*
 * Turns typed or stored text into unsigned numbers and numbers into bit strings. The
 * decimal-or-hex parsers share one digit loop and differ only in result width and in whether
 * blanks are skipped first, while the two hexadecimal field parsers bound how many digits they
 * take. No parser reports an error: bad input just ends the number early. The buffer formatters
 * build the string form first and then cut it to fit.
 */
#include "nelvo/backend/core/number_parse.h"


#include <algorithm>
#include <climits>
#include <cstring>

namespace nelvo {

namespace {

// Value of a..f / A..F / 0..9, or -1.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view SkipBlanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return text.substr(i);
}

// Digits of either base are accepted; only the base changes with the prefix.
template <typename T>
T ParseDigits(std::string_view text) {
  T base = 10;
  // The prefix alone is enough to switch the base, so "0x" with nothing after it leaves no digits
  // and gives 0.
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  T value = 0;
  for (char c : text) {
    const int d = DigitValue(c);
    if (d < 0) break;
    // Unsigned arithmetic wraps instead of failing: "4294967296" read into 32 bits gives 0.
    value = static_cast<T>(value * base + static_cast<T>(d));
  }
  return value;
}

// The upper limit keeps the formatters' shifts below 64, as shifting a 64-bit value by its full
// width is undefined.
int ClampCount(int count) { return std::clamp(count, 0, 64); }

void CopyCut(char* buffer, size_t size, const std::string& text) {
  if (buffer == nullptr || size == 0) return;
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace

uint32_t ParseNumber(std::string_view text) { return ParseDigits<uint32_t>(text); }

uint32_t ParseNumber32(std::string_view text) { return ParseDigits<uint32_t>(SkipBlanks(text)); }

uint64_t ParseNumber64(std::string_view text) { return ParseDigits<uint64_t>(SkipBlanks(text)); }

uint32_t ParseHexField(std::string_view text, int bitCount) {
  text = SkipBlanks(text);
  // The division rounds down, so 11 bits allow two digits, and fewer than 4 bits still allow one.
  const int maxDigits = std::max(1, bitCount / 4);
  uint32_t value = 0;
  int read = 0;
  for (char c : text) {
    const int d = DigitValue(c);
    // Digits beyond the limit are ignored, not shifted in: "1234" with a bitCount of 8 gives 0x12.
    if (d < 0 || read == maxDigits) break;
    value = value * 16 + static_cast<uint32_t>(d);
    ++read;
  }
  return value;
}

// Reading ends at the first bad pair, so later bytes stay 0 even if good digits follow. "0x0102zz"
// sets bytes[5] to 1 and bytes[4] to 2 and returns 2.
uint32_t ParseHexPair(std::string_view text, uint8_t bytes[6]) {
  std::memset(bytes, 0, 6);
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  uint32_t last = 0;
  for (int pair = 0; pair < 6; ++pair) {
    // A single digit left at the end does not make a pair and is dropped.
    if (text.size() < 2 * static_cast<size_t>(pair) + 2) break;
    const int hi = DigitValue(text[2 * pair]);
    const int lo = DigitValue(text[2 * pair + 1]);
    if (hi < 0 || lo < 0) break;
    last = static_cast<uint32_t>(hi * 16 + lo);
    bytes[5 - pair] = static_cast<uint8_t>(last);
  }
  return last;
}

// For value 5 and count 4, bits 0 and 2 are set, giving "-3-1".
std::string FormatBitString(uint64_t value, int count) {
  count = ClampCount(count);
  std::string out(static_cast<size_t>(count), '-');
  for (int i = 0; i < count; ++i) {
    if ((value >> i) & 1) out[static_cast<size_t>(count - 1 - i)] = static_cast<char>('1' + i);
  }
  return out;
}

std::string FormatBinaryString(uint64_t value, int count) {
  count = ClampCount(count);
  std::string out(static_cast<size_t>(count), '0');
  for (int i = 0; i < count; ++i) {
    if ((value >> i) & 1) out[static_cast<size_t>(count - 1 - i)] = '1';
  }
  return out;
}

void FormatBitString(char* buffer, size_t size, uint64_t value, int count) {
  CopyCut(buffer, size, FormatBitString(value, count));
}

void FormatBinaryString(char* buffer, size_t size, uint64_t value, int count) {
  CopyCut(buffer, size, FormatBinaryString(value, count));
}

}  // namespace nelvo
