#pragma once
// The stacking of the programs' windows as the X server holds it.
#include <string>
#include <vector>

namespace plomar::generation::test {

struct ShownWindow {
  std::string title;
  int width = 0, height = 0;
};

// The windows the X server shows, top-most first, without the toolkits'
// small helper windows. With no window manager the programs' frames are the
// root's own children.
std::vector<ShownWindow> ShownWindows();

}  // namespace plomar::generation::test
