#pragma once
// Small text helpers shared by the traffic compiler's files.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "nelvo/backend/core/le_bytes.h"

namespace nelvo::compiler_text {

inline std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline std::string Format(const char* fmt, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, fmt);
  const int n = std::vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  if (n < 0) return {};
  return std::string(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

inline void PutU32(std::string& s, size_t at, uint32_t v) { PutLe32(reinterpret_cast<uint8_t*>(s.data()) + at, v); }

// Inline, a literal prefix is compared as the constant it is.
[[gnu::always_inline]] inline bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::memcmp(text.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace nelvo::compiler_text
