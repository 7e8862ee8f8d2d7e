#pragma once
// The simple controls. Setting a value from code runs the change handler as
// the RAD toolkit does (a pop-up menu's index even when unchanged, a check
// box's value, a scroll bar's value, a text), except while the window is
// being built. Handlers run with the program lock held.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/timer.h>

#include "plomar/ui/core/menu_item.h"
#include "plomar/ui/graphics.h"
#include "plomar/ui/window.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxTextCtrl;
class wxStaticText;
class wxStaticBox;
class wxNotebook;
class wxScrollBar;
class wxGauge;

namespace plomar::ui {

class BevelButton : public Control {
 public:
  BevelButton(Window& owner, std::string name, const std::string& caption = {});
  std::string Caption() const;
  void SetCaption(const std::string& caption);
  // A picture loaded from a file; the caption stays as the text beside it.
  bool SetIcon(const std::string& image_path);
  void SetBold(bool bold);
  void SetAcceptFocus(bool accept);
  // Simulates a press (as the user would): runs Action.
  void Push();
  std::function<void()> Action;

 private:
  wxButton* button_;
};

class CheckBox : public Control {
 public:
  CheckBox(Window& owner, std::string name, const std::string& caption = {});
  bool Value() const;
  void SetValue(bool value);  // runs Action when the value changes
  std::function<void()> Action;

 private:
  wxCheckBox* box_;
};

class PopupMenu : public Control {
 public:
  PopupMenu(Window& owner, std::string name);
  void AddRow(const std::string& text);
  void AddRows(const std::vector<std::string>& texts);
  void RemoveRow(int index);
  void DeleteAllRows();
  int ListCount() const;
  std::string List(int index) const;
  std::string Text() const;
  int ListIndex() const;
  void SetListIndex(int index);  // runs Change even when unchanged
  // Runs on every pick of the user, also of the row already chosen.
  std::function<void()> Change;

 private:
  friend struct PopupRepick;  // the toolkit's hooks on the pop-up
  wxChoice* choice_;
  int row_at_popup_ = -1;  // the chosen row when the pop-up last opened
};

class ComboBox : public Control {
 public:
  ComboBox(Window& owner, std::string name);
  void AddRow(const std::string& text);
  void DeleteAllRows();
  int ListCount() const;
  std::string List(int index) const;
  std::string Text() const;
  void SetText(const std::string& text);  // runs TextChanged when it differs
  int ListIndex() const;
  void SetListIndex(int index);  // runs Change even when unchanged
  std::function<void()> Change;
  std::function<void()> TextChanged;

 private:
  wxComboBox* combo_;
};

class TextField : public Control {
 public:
  TextField(Window& owner, std::string name, bool multiline = false);
  std::string Text() const;
  void SetText(const std::string& text);  // runs TextChange when it differs
  void AppendText(const std::string& text);
  bool ReadOnly() const;
  void SetReadOnly(bool read_only);
  // Key typed into the field: the RAD key code; true swallows the key.
  std::function<bool(int key)> KeyDown;
  std::function<void()> TextChange;
  std::function<void()> LostFocus;

 private:
  void Fired();
  wxTextCtrl* text_;
  bool setting_ = false;
};

class TextArea : public TextField {
 public:
  TextArea(Window& owner, std::string name) : TextField(owner, std::move(name), true) {}
};

class Label : public Control {
 public:
  enum class Align { kLeft, kCentre, kRight };
  Label(Window& owner, std::string name, const std::string& text = {}, Align align = Align::kLeft);
  std::string Text() const;
  void SetText(const std::string& text);
  void SetTextColor(Color c);
  void SetBold(bool bold);
  // A multi-line label wraps its text at word ends within its width; a
  // single-line one (the default) never wraps.
  void SetMultiline(bool on);
  // Shows the text in the condensed cut of its font: for a value that must
  // read whole in a rectangle laid out for a narrower font.
  void SetCondensed(bool on);
  // True while a line of a single-line label's text is wider than the label
  // (it then ends in an ellipsis and the whole text is the tooltip).
  bool Ellipsized() const;

 private:
  void UpdateTip();
  void ApplyStretch();
  wxStaticText* label_;
  bool tip_is_text_ = false;
  bool multiline_ = false;
  bool condensed_ = false;
};

class GroupBox : public Control {
 public:
  GroupBox(Window& owner, std::string name, const std::string& caption = {});

 private:
  wxStaticBox* box_;
};

class TabPanel : public Control {
 public:
  TabPanel(Window& owner, std::string name, const std::vector<std::string>& captions);
  int PageCount() const;
  wxWindow* Page(int index) const;
  int Value() const;
  void SetValue(int page);  // runs Change when the page changes
  // Page geometry as the controls on the pages see it.
  int PageWidth() const;
  int PageHeight() const;
  int PageOriginX() const;
  int PageOriginY() const;
  std::function<void()> Change;

 private:
  wxPoint PageInset() const;
  wxNotebook* book_;
  wxPoint last_inset_{-1, -1};
  std::vector<wxWindow*> pages_;
};

class ScrollBar : public Control {
 public:
  ScrollBar(Window& owner, std::string name, bool vertical);
  int Minimum() const { return min_; }
  int Maximum() const { return max_; }
  void SetRange(int minimum, int maximum);
  void SetSteps(int line_step, int page_step);
  int Value() const;
  // Only an assigned value notifies, not one a new range clamps.
  void SetValue(int value);  // runs ValueChanged when the value changes
  // Off: dragging the thumb changes the value once, when it is let go.
  void SetLiveScroll(bool on) { live_ = on; }
  std::function<void()> ValueChanged;

 private:
  void Sync();
  wxScrollBar* bar_;
  int min_ = 0, max_ = 100, value_ = 0, line_ = 1, page_ = 20;
  bool live_ = true;
};

class ProgressBar : public Control {
 public:
  ProgressBar(Window& owner, std::string name);
  int Maximum() const;
  void SetMaximum(int maximum);
  int Value() const;
  void SetValue(int value);

 private:
  wxGauge* gauge_;
};

// A UI-thread timer; its Action runs with the program lock held.
class Timer {
 public:
  enum class Mode { Off = 0, Single = 1, Multiple = 2 };
  Timer();
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  Mode GetMode() const { return mode_; }
  void SetMode(Mode mode);
  int Period() const { return period_; }
  void SetPeriod(int ms);  // restarts a running timer
  // Restarts the countdown of a running timer.
  void Reset();
  std::function<void()> Action;

 private:
  class Impl;
  void Apply();
  std::unique_ptr<Impl> impl_;
  Mode mode_ = Mode::Off;
  int period_ = 1000;
};

// A double-buffered drawing area. MouseDown returning true captures the
// mouse: MouseDrag and MouseUp follow until the button is released.
class Canvas : public Control {
 public:
  Canvas(Window& owner, std::string name);
  void Invalidate();
  // Drawn under Paint; nullptr for none.
  void SetBackdrop(std::shared_ptr<Picture> picture);
  std::function<void(Graphics& g)> Paint;
  std::function<bool(int x, int y)> MouseDown;
  // While MouseDown runs: the Shift, Ctrl and Alt keys at the press.
  bool ShiftPress() const { return shift_press_; }
  bool ControlPress() const { return control_press_; }
  bool AltPress() const { return alt_press_; }
  std::function<void(int x, int y)> MouseDrag;
  std::function<void(int x, int y)> MouseUp;
  std::function<void(int x, int y)> MouseMove;
  // Positive delta_y scrolls down; true when handled.
  std::function<bool(int x, int y, int delta_x, int delta_y)> MouseWheel;
  // The contextual menu: the handler fills the empty base menu and returns
  // true to show it; the chosen item goes to ContextualMenuAction.
  std::function<bool(MenuItem& base, int x, int y)> ConstructContextualMenu;
  std::function<bool(MenuItem& hit)> ContextualMenuAction;
  // Asks for the contextual menu at a point of the canvas (the right button
  // and the menu key come here).
  void ContextMenuAt(int x, int y);
  // A key pressed while the canvas has the focus, as its RAD code (Escape 27);
  // true when handled.
  std::function<bool(int key)> KeyDown;
  // Whether Shift was held at the latest press, drag or release.
  bool ShiftDown() const { return shift_; }

 private:
  bool shift_ = false;
  wxWindow* area_;
  std::shared_ptr<Picture> backdrop_;
  bool dragging_ = false;
  bool shift_press_ = false;
  bool control_press_ = false;
  bool alt_press_ = false;
};

}  // namespace plomar::ui
