/*
 * Paints a filled rectangle with a two-coloured border through the Paint hook of Canvas, and
 * passes presses on to Press while enabled. The setters store a value and ask for a repaint.
 */
#include "plomar/ui/rectangle.h"

namespace plomar::ui {

Rectangle::Rectangle(Window& owner, std::string name) : Canvas(owner, std::move(name)) {
  Paint = [this](Graphics& g) {
    const int w = g.Width();
    const int h = g.Height();
    g.SetForeColor(fill_);
    g.FillRect(0, 0, w, h);
    // The border: top and left edges in one colour, bottom and right in the
    // other, each `border_` pixels thick.
    for (int i = 0; i < border_ && 2 * i < w && 2 * i < h; ++i) {
      g.SetForeColor(top_left_);
      g.FillRect(i, i, w - 2 * i, 1);
      g.FillRect(i, i, 1, h - 2 * i);
      // Drawn second, so this colour takes the top-right and bottom-left corner pixels of each
      // ring.
      g.SetForeColor(bottom_right_);
      g.FillRect(i, h - 1 - i, w - 2 * i, 1);
      g.FillRect(w - 1 - i, i, 1, h - 2 * i);
    }
  };
  MouseDown = [this](int x, int y) {
    if (!Enabled()) return false;
    if (Press) Press(x, y);
    return false;
  };
}

void Rectangle::SetFillColor(Color c) {
  fill_ = c;
  Invalidate();
}

void Rectangle::SetBorderWidth(int pixels) {
  // A negative width counts as no border.
  border_ = pixels < 0 ? 0 : pixels;
  Invalidate();
}

void Rectangle::SetTopLeftColor(Color c) {
  top_left_ = c;
  Invalidate();
}

void Rectangle::SetBottomRightColor(Color c) {
  bottom_right_ = c;
  Invalidate();
}

}  // namespace plomar::ui
