#pragma once
// The analyzer's controls at the sizes its windows give them: one control
// font and a compact style for the toolkit's controls, set once for the
// whole program before its first window.

class wxStaticText;
class wxWindow;

namespace nelvo::gui {

// The font of every control (points): narrow enough that a label fits the
// rectangle its window gives it.
inline constexpr const char* kControlFontFamily = "DejaVu Sans Condensed";
inline constexpr int kControlFontPoints = 8;

// Loads the compact style and the control font; a later call does nothing.
void ApplyControlStyle();

// A combo box whose longest item needs almost all of its width: its text
// without padding, beside an arrow a few pixels wide.
void NarrowArrow(wxWindow* combo);

// Widens a control that a window gives less room than the toolkit needs to
// draw it (a spin control's buttons); its minimum size follows.
void GrowToToolkitMinimum(wxWindow* control);

// A one-line label in the width its window gives it (none: its text's):
// as wide as its text, in a smaller font where the text would not fit, so
// that it never wraps nor reaches the control beside it.
void FitLabel(wxStaticText* label, int width);

}  // namespace nelvo::gui
