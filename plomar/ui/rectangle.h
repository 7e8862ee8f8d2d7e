#pragma once
// A rectangle control: a fill colour inside a border of a given width whose
// top-left and bottom-right edges have colours of their own, with a mouse
// press handler; and control arrays, members that share a name and one
// handler and are told apart by their index.
#include <functional>
#include <string>
#include <vector>

#include "plomar/ui/controls.h"

namespace plomar::ui {

class Rectangle : public Canvas {
 public:
  Rectangle(Window& owner, std::string name);
  Color FillColor() const { return fill_; }
  void SetFillColor(Color c);
  int BorderWidth() const { return border_; }
  void SetBorderWidth(int pixels);
  Color TopLeftColor() const { return top_left_; }
  void SetTopLeftColor(Color c);
  Color BottomRightColor() const { return bottom_right_; }
  void SetBottomRightColor(Color c);
  // A press inside the rectangle (x, y in its own coordinates); true when
  // handled. Not raised while the rectangle is disabled.
  std::function<bool(int x, int y)> Press;

 private:
  Color fill_ = Color::RGB(0xFFFFFF);
  Color top_left_ = Color::RGB(0x000000);
  Color bottom_right_ = Color::RGB(0x000000);
  int border_ = 1;
};

// Members of one control array in index order; At() of an index that names
// no member gives nullptr.
template <class C>
class ControlArray {
 public:
  void Add(C& member) { members_.push_back(&member); }
  C* At(int index) const {
    return index >= 0 && static_cast<size_t>(index) < members_.size() ? members_[static_cast<size_t>(index)]
                                                                       : nullptr;
  }
  int Count() const { return static_cast<int>(members_.size()); }
  // The index of a member, -1 for a control that is not one.
  int IndexOf(const C* member) const {
    for (size_t i = 0; i < members_.size(); ++i) {
      if (members_[i] == member) return static_cast<int>(i);
    }
    return -1;
  }

 private:
  std::vector<C*> members_;
};

}  // namespace plomar::ui
