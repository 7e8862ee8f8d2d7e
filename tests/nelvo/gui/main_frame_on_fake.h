#pragma once
// The program's main frame on the fake back end, as the window tests of its
// panels draw it.
#include <wx/gdicmn.h>

class MyFrame;

namespace nelvo::gui_test {

// The frame with the program's defaults at `client` (wxDefaultSize: the size
// it opens at), its status tick stopped so that a test ticks it itself, and
// drawn at that size as the X server has it. What a test must set before the
// defaults are read (list text size, configuration) it sets before this.
MyFrame* ShowMainFrameOnFake(const wxSize& client = wxSize(1500, 900));

// Closes the frame, lets the toolkit take the close and drops the fake.
void CloseMainFrameOnFake(MyFrame* frame);

// The Synthetic list in the monitor panel, opened as a trace opens: on its
// last page. False when the panel is not shown.
bool ShowSyntheticListOnLastPage(MyFrame* frame);

}  // namespace nelvo::gui_test
