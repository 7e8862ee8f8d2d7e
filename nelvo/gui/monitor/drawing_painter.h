#pragma once
// Paints the drawing steps the headless view builders lay out.
#include <wx/wx.h>

#include "nelvo/backend/views/data/data_view.h"
#include "nelvo/gui/monitor/screen_painter.h"

namespace nelvo::gui {

void PaintDrawing(wxDC& dc, const views::Drawing& drawing, TextWidthCache& widths);

}  // namespace nelvo::gui
