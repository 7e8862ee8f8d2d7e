#pragma once
// Radio buttons that form one indexed set (choosing one clears the others,
// one shared handler gets the index) and a horizontal separator line. A
// set's buttons are made one after the other among the window's controls,
// with no other radio button made in between.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plomar/ui/window.h"

class wxRadioButton;

namespace plomar::ui {

class RadioButton;

// The buttons of one set, by index.
class RadioSet {
 public:
  RadioButton* Button(int index) const;
  int Count() const { return static_cast<int>(buttons_.size()); }
  // Index of the selected button, -1 for none.
  int Selected() const;
  // Runs with the index of a button that became the selected one.
  std::function<void(int index)> Action;

 private:
  friend class RadioButton;
  std::vector<RadioButton*> buttons_;
};

class RadioButton : public Control {
 public:
  // Joins set at position index (the set grows as needed).
  RadioButton(Window& owner, std::string name, const std::string& caption, std::shared_ptr<RadioSet> set,
              int index);
  ~RadioButton() override;
  int Index() const { return index_; }
  bool Value() const;
  // Selecting clears the set's other buttons and runs the set's Action
  // (not while the window is being built); clearing runs nothing.
  void SetValue(bool value);
  std::string Caption() const;

 private:
  void Select(bool fire);
  wxRadioButton* button_;
  std::shared_ptr<RadioSet> set_;
  int index_;
};

class Separator : public Control {
 public:
  Separator(Window& owner, std::string name);
};

}  // namespace plomar::ui
