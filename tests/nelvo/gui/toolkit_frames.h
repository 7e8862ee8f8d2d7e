#pragma once
// Counts the frames the toolkit paints for a top-level window: each redraw of
// a changed control, and each step of any animation, is one.
#include <wx/menu.h>
#include <wx/toplevel.h>
#include <wx/window.h>

namespace nelvo::gui_test {

class ToolkitFrames {
 public:
  explicit ToolkitFrames(wxWindow* top);
  ~ToolkitFrames();
  ToolkitFrames(const ToolkitFrames&) = delete;
  ToolkitFrames& operator=(const ToolkitFrames&) = delete;
  int count() const { return count_; }

 private:
  void* clock_ = nullptr;
  unsigned long handler_ = 0;
  int count_ = 0;
};

// Counts the times the toolkit reports a property of a control as set
// ("fraction" of a gauge, "label" of a button), changed or not.
class PropertySets {
 public:
  PropertySets(wxWindow* control, const char* property);
  ~PropertySets();
  PropertySets(const PropertySets&) = delete;
  PropertySets& operator=(const PropertySets&) = delete;
  bool ok() const { return handler_ != 0; }
  int count() const { return count_; }

 private:
  void* object_ = nullptr;
  unsigned long handler_ = 0;
  int count_ = 0;
};

// The frames painted until the window has come to rest (a quarter of a
// second without one; bounded, as a window that never rests fails on the
// count).
int FramesUntilRest(const ToolkitFrames& frames);

// Tells the toolkit that the frame is not maximised, as a window manager
// does once it has placed a frame that asked to be maximised and then not:
// on an X server without one the toolkit keeps such a frame maximised, and
// its status bar then keeps no room for the size grip. False when the
// toolkit never takes it.
bool UnmaximiseAsAWindowManagerDoes(wxTopLevelWindow* frame);

// Asks the window to close as a window manager does when the user presses
// its close button: the message goes through the X server to the toolkit.
// False when there is no shown window to send it to.
bool PressCloseButton(wxTopLevelWindow* window);

// Runs the program's own loop, which ends with its last window, until it
// ends or the patience runs out: false when it went on.
bool RunUntilTheProgramEnds();

// The shown windows that take the input of every other window of the
// program (a modal box running its own loop), each answered at once with
// OK as if pressed: a test of a program that must show none counts them
// instead of hanging in the first.
int AnswerModalWindows();

// Where the menu bar's title `index`, or a menu's item, stands on the
// screen; empty while it is not shown.
wxRect MenuTitleOnScreen(wxMenuBar* menu_bar, int index);
wxRect MenuItemOnScreen(wxMenuItem* item);

}  // namespace nelvo::gui_test
