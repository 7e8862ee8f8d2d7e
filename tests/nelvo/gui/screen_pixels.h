#pragma once
// What the X server shows of a part of the screen: the pixels a person
// sees, whatever a window's own copy of its drawing holds.
#include <wx/gdicmn.h>
#include <wx/image.h>

namespace nelvo::gui_test {

// The screen's pixels in `area` (screen coordinates); an empty image when
// the display cannot be read.
wxImage ScreenPixels(const wxRect& area);

}  // namespace nelvo::gui_test
