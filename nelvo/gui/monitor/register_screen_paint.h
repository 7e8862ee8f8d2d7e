#pragma once
// Paints a laid-out register screen (boxes, then the value texts over them);
// shared by the register views and the memory inspector.
#include <wx/dc.h>

#include "nelvo/backend/views/monitor/register_views.h"

namespace nelvo::gui {

void PaintRegisterScreen(wxDC& dc, const views::RegisterScreen& screen);

}  // namespace nelvo::gui
