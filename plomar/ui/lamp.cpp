/*
 * A canvas whose paint callback fills an ellipse and outlines it in two stored colours.
 */
#include "plomar/ui/lamp.h"

#include "plomar/ui/graphics.h"

namespace plomar::ui {

Lamp::Lamp(Window& owner, std::string name) : Canvas(owner, std::move(name)) {
  Paint = [this](Graphics& g) {
    g.SetForeColor(Color::RGB(fill_));
    g.FillOval(0, 0, g.Width(), g.Height());
    g.SetForeColor(Color::RGB(border_));
    g.SetPenWidth(2);
    // Inset by one pixel so that the two-pixel line stays inside the area.
    g.DrawOval(1, 1, g.Width() - 2, g.Height() - 2);
  };
}

void Lamp::SetColors(uint32_t fill, uint32_t border) {
  fill_ = fill & 0xFFFFFF;
  border_ = border & 0xFFFFFF;
  Invalidate();
}

}  // namespace plomar::ui
