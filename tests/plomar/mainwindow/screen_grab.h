#pragma once
// What the X server shows in a rectangle of the screen, read straight from
// the server each time.
#include <wx/image.h>

namespace plomar::mainwindow::test {

// The program draws over its own connection to the X server, the picture is
// read over another: the server has handled every request the program sent
// once this returns.
void SyncProgramDisplay();
// Syncs the program's display first.
wxImage GrabScreen(int x, int y, int width, int height);

}  // namespace plomar::mainwindow::test
