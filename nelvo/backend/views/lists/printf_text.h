#pragma once
// printf into a string. Each view keeps the size its texts were always cut
// at (Size - 1 characters).

#include <cstddef>
#include <cstdio>
#include <string>

namespace nelvo::views {

template <std::size_t Size>
std::string PrintfText(const char* format, auto... args) {
  char text[Size];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace nelvo::views
