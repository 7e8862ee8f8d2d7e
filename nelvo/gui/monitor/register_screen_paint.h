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

// The whole text of what lies at (x, y) when the painter shortened it (a
// box's text or a value), else empty: a box too narrow for its field's name
// shows the name whole as its tooltip.
wxString ShortenedRegisterTextAt(wxDC& dc, const views::RegisterScreen& screen, int x, int y);
// Sets `window`'s tooltip to that text, or takes it away; for mouse moves.
void ShowShortenedRegisterText(wxWindow& window, const views::RegisterScreen& screen, const wxPoint& at);

}  // namespace nelvo::gui
