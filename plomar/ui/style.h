#pragma once
// The script builder's windows keep their fixed rectangles, laid out for a
// smaller font and thinner controls than GTK's defaults. The control style
// makes GTK's controls fit them: one font for every control and list, and
// compact padding and minimum heights.
#include <string>

namespace plomar::ui {

// The font every control, list and picture text starts from.
inline constexpr const char* kControlFontFace = "DejaVu Sans";
inline constexpr int kControlFontPoints = 8;

// Text sizes the windows give are the layout's points, one pixel each on the
// platform the rectangles were drawn for; GTK's points are 4/3 of a pixel.
inline double ToolkitPoints(double design_points) { return design_points * 0.75; }
inline double DesignPoints(double toolkit_points) { return toolkit_points / 0.75; }

// Loads the font and the compact style once for the whole program; later
// calls do nothing. Runs before the first window is made.
void LoadControlStyle();

// The style sheet given to GTK (kept here so a test can read it).
const std::string& ControlStyleSheet();

}  // namespace plomar::ui
