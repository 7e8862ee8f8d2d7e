#include "tests/plomar/generation/handover/x_stack.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace plomar::generation::test {

std::vector<ShownWindow> ShownWindows() {
  std::vector<ShownWindow> shown;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return shown;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
    // Children come bottom first.
    for (unsigned i = count; i-- > 0;) {
      XWindowAttributes a;
      if (XGetWindowAttributes(display, children[i], &a) == 0 || a.map_state != IsViewable || a.width < 100) continue;
      char* name = nullptr;
      shown.push_back({XFetchName(display, children[i], &name) != 0 && name != nullptr ? name : "", a.width, a.height});
      if (name != nullptr) XFree(name);
    }
    if (children != nullptr) XFree(children);
  }
  XCloseDisplay(display);
  return shown;
}

}  // namespace plomar::generation::test
