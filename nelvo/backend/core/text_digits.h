#pragma once
// Numbers written into a text buffer as printf's %0*u and %0*x would, for the
// lines the decoder writes millions of times.
#include <charconv>
#include <cstdint>
#include <cstring>

namespace nelvo {

// Decimal, at least width digits (zeros in front); returns the end.
inline char* PutDecimal(char* out, uint64_t value, int width = 1) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const int n = static_cast<int>(end - digits);
  for (int i = n; i < width; ++i) *out++ = '0';
  std::memcpy(out, digits, static_cast<size_t>(n));
  return out + n;
}

// Lower-case hexadecimal, at least width digits; returns the end.
inline char* PutHex(char* out, uint64_t value, int width = 1) {
  char digits[20];
  const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
  const int n = static_cast<int>(end - digits);
  for (int i = n; i < width; ++i) *out++ = '0';
  std::memcpy(out, digits, static_cast<size_t>(n));
  return out + n;
}

inline char* PutText(char* out, const char* text) {
  const size_t n = std::strlen(text);
  std::memcpy(out, text, n);
  return out + n;
}

}  // namespace nelvo
