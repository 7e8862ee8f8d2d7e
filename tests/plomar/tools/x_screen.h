#pragma once
// A window's picture read from the X server each time (the toolkit's own
// screen copy may return an older picture).
#include <string>

#include <wx/window.h>

namespace plomar::tools::test {

// Saves what the X server shows of the window's frame as a PNG; false when
// nothing could be read or the window is not shown (checked before it is
// raised: on GTK Raise() shows a hidden window).
bool SaveWindowShot(wxWindow* window, const std::string& png_path);

}  // namespace plomar::tools::test
