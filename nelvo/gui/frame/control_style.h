#pragma once
// The analyzer's controls at the sizes its windows give them: one control
// font and a compact style for the toolkit's controls, set once for the
// whole program before its first window.

namespace nelvo::gui {

// The font of every control (points): narrow enough that a label fits the
// rectangle its window gives it.
inline constexpr const char* kControlFontFamily = "DejaVu Sans Condensed";
inline constexpr int kControlFontPoints = 8;

// Loads the compact style and the control font; a later call does nothing.
void ApplyControlStyle();

}  // namespace nelvo::gui
