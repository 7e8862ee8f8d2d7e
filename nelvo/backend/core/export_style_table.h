#pragma once
// The display styles that the list views and the HTML export share: a name
// and two pairs of box and text colours, stored as 0x00BBGGRR words.
#include <cstdint>

namespace nelvo {

struct StyleEntry {
  const char* name = "";
  uint32_t box = 0;
  uint32_t text = 0;
  uint32_t box2 = 0;
  uint32_t text2 = 0;
};

inline constexpr int kStyleCount = 92;

// Style by index; an index outside the table gives entry 0.
const StyleEntry& StyleTable(int index);

// A stored 0x00BBGGRR colour as the number an HTML #RRGGBB colour shows.
inline constexpr uint32_t HtmlColour(uint32_t bgr) {
  return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

}  // namespace nelvo
