#pragma once
// What the X server shows in a rectangle of the screen, read straight from
// the server each time.
#include <wx/image.h>

namespace plomar::mainwindow::test {

wxImage GrabScreen(int x, int y, int width, int height);

}  // namespace plomar::mainwindow::test
