#pragma once
// Paints a laid-out register screen (boxes, then the value texts over them);
// shared by the register views and the memory inspector.
#include <wx/dc.h>

#include <string>

#include "nelvo/backend/views/monitor/register_views.h"

namespace nelvo::gui {

void PaintRegisterScreen(wxDC& dc, const views::RegisterScreen& screen);

// The font of the screen's texts: the control font, or its condensed face.
wxFont RegisterScreenFont(double points, bool bold, bool condensed = false);

// A text as drawn in a room of its own: in its font, a point smaller at a
// time (down to kSmallestRegisterPoints) while wider than its room, and
// shortened with an ellipsis if even that is too wide. A room of 0 or
// less takes any text as it is.
inline constexpr int kSmallestRegisterPoints = 6;
struct FittedRegisterText {
  wxString text;
  double points = 8;
};
FittedRegisterText FitRegisterText(wxDC& dc, const std::string& text, double points, bool bold, int room,
                                   bool condensed = false);

// The width a box's texts have: from their inset to its right edge.
int RegisterBoxTextRoom(const views::RegisterBox& box);

}  // namespace nelvo::gui
