#pragma once
// The main frame's first size: a fixed client area where the screen's work
// area holds it with the frame's borders, else the whole work area.
namespace nelvo::views {

struct FrameRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const FrameRect&) const = default;
};

inline constexpr int kFrameClientWidth = 1200;
inline constexpr int kFrameClientHeight = 1000;

// True when a client area of client_w x client_h with borders of border_w x
// border_h (outer size minus client size) fits in the work area.
inline bool FrameFits(int client_w, int client_h, int border_w, int border_h, const FrameRect& work) {
  return client_w + border_w <= work.w && client_h + border_h <= work.h;
}

}  // namespace nelvo::views
