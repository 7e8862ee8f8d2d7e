/*
 * Turns numbers into text and back with std::to_chars and std::from_chars, which ignore the
 * locale, and holds the ASCII text helpers around them. ShownReal builds on FormatReal, and both
 * whole-text parsers run Trim first. The parsers write their output argument as the last step
 * before returning true, so a failed call leaves the caller's value alone.
 */
#include <cstdint>
#include "platform/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace platform {

std::string FormatReal(double value, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 17) decimals = 17;
  // The longest fixed text is a sign, 309 digits, the point and 17 decimals, 328 characters in
  // all, so the clamp above keeps the result within the buffer.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

std::string FormatReal(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string ShownReal(double value, int decimals, size_t width) {
  if (!std::isfinite(value)) return FormatReal(value);
  std::string text;
  for (int d = std::max(decimals, 0); d >= 0; --d) {
    // Rounds afresh from the value at each step, not from the longer text. 3.14159 with 4 decimals
    // and width 5 gives "3.1416", which is too long, then "3.142".
    text = FormatReal(value, d);
    // Zeros are dropped only behind a point, so "100" keeps its own.
    if (text.find('.') != std::string::npos) {
      while (text.back() == '0') text.pop_back();
      if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    if (text.size() <= width) break;
  }
  return text;
}

std::string_view Trim(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool ParseReal(std::string_view text, double& value) {
  text = Trim(text);
  if (text.empty()) return false;
  std::string copy(text);
  size_t separators = 0;
  for (char& c : copy) {
    if (c == ',') c = '.';
    if (c == '.') ++separators;
  }
  // One separator at most: "1,5" reads as 1.5, while "1.234,5" is refused instead of guessed at.
  if (separators > 1) return false;
  const char* first = copy.data();
  const char* last = copy.data() + copy.size();
  // std::from_chars takes no leading plus sign.
  if (*first == '+') ++first;
  double parsed = 0;
  auto result = std::from_chars(first, last, parsed);
  // Rejects trailing junk such as "12abc", and also "inf" and "nan", which from_chars would
  // accept.
  if (result.ec != std::errc() || result.ptr != last || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

std::optional<int64_t> LeadingDecimal(std::string_view text, Overflow rule) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Magnitude in unsigned arithmetic, which wraps where kWrap wants it to.
  uint64_t value = 0;
  bool overflow = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const uint64_t d = static_cast<uint64_t>(text[i] - '0');
    // Tests before multiplying, so the test itself cannot wrap. With value 1844674407370955161, a
    // digit 5 still fits and a digit 6 overflows.
    if (value > (UINT64_MAX - d) / 10) overflow = true;
    value = value * 10 + d;
  }
  // The negative side reaches one further, to 2^63.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (rule == Overflow::kRefuse && (overflow || value > limit)) return std::nullopt;
  // Negates in unsigned arithmetic, which also works for 2^63. Under kWrap, 18446744073709551615
  // comes out as -1.
  return static_cast<int64_t>(negative ? ~value + 1 : value);
}

bool ParseInt(std::string_view text, int64_t& value) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  int64_t parsed = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
  value = parsed;
  return true;
}

static char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
static char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string ToLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

std::string ToUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Upper(c);
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// An empty `what` is found at 0.
size_t FindNoCase(std::string_view text, std::string_view what) {
  if (what.size() > text.size()) return std::string_view::npos;
  for (size_t at = 0; at + what.size() <= text.size(); ++at) {
    size_t k = 0;
    while (k < what.size() && Lower(text[at + k]) == Lower(what[k])) ++k;
    if (k == what.size()) return at;
  }
  return std::string_view::npos;
}

}  // namespace platform
