#pragma once
#include <cstdint>

namespace plomar {

// 24-bit colour held as 0xRRGGBB.
using Color = uint32_t;

constexpr Color MakeColor(uint32_t red, uint32_t green, uint32_t blue) {
  return ((red & 0xFF) << 16) | ((green & 0xFF) << 8) | (blue & 0xFF);
}

}  // namespace plomar
