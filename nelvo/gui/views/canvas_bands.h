#pragma once
// What a canvas list screen shows: its bands and the reset banner (the cells
// draw nothing on the canvas).
#include <wx/dc.h>

#include "nelvo/backend/views/lists/list_rows.h"

namespace nelvo::gui {

// Paints the bands and banners of the screen; returns the number of bands.
int PaintCanvasBands(wxDC& dc, const views::Screen& screen);

}  // namespace nelvo::gui
