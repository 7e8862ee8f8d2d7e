#pragma once
// Sets a scroll bar from a paint without starting the next paint. Each
// change of a GTK scroll bar lays it out and draws it again, which paints
// its window again; and the bar reads back a thumb no larger than its range,
// so a comparison with its reading alone never comes to rest on a short
// list. The bar is set only when the values asked for differ from its
// reading and from the last request whose reading it still shows. Whatever
// paints before the toolkit lays a set bar out, the bar is drawn again with
// its thumb where that layout puts it.
#include <wx/scrolbar.h>

namespace nelvo::gui {

// True when the bar was set.
bool SetScrollBarIfChanged(wxScrollBar* bar, int position, int thumb, int range, int page, bool refresh = true);

}  // namespace nelvo::gui
