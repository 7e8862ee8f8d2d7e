#pragma once
// A lamp: a filled circle with a border, each in its own colour, such as a
// row of device status indicators.
#include <cstdint>
#include <string>

#include "plomar/ui/controls.h"

namespace plomar::ui {

class Lamp : public Canvas {
 public:
  Lamp(Window& owner, std::string name);
  // Colours as 0xRRGGBB.
  void SetColors(uint32_t fill, uint32_t border);
  uint32_t Fill() const { return fill_; }
  uint32_t Border() const { return border_; }

 private:
  uint32_t fill_ = 0xFFFFFF;
  uint32_t border_ = 0xC0C0C0;
};

}  // namespace plomar::ui
