#pragma once
// What the top strip's paint draws besides its controls, as numbers: the
// places of the overview bar's 128 slices, the colours of its error row,
// the trigger marks, the time labels, and the time the strip's time bar
// and scroll bar stand for.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "nelvo/backend/views/frame/top_strip.h"

namespace nelvo::views {

inline constexpr int kStripSlices = 128;

// A time as the trace records carry it.
struct StripTime {
  uint32_t ms = 0, ns = 0;
  double Nanoseconds() const { return static_cast<double>(ms) * 1e6 + static_cast<double>(ns); }
};

// "%d.%03d.%03d.%03d": seconds, milliseconds, microseconds, nanoseconds.
std::string TimeLabel(StripTime t);

// Places of the time row for a strip client width w.
struct TimeRow {
  int span = 0;        // s = w - 230, between the two time labels
  int sliceWidth = 0;  // width of one slice mark
  std::array<int, kStripSlices> sliceX{};
  int endLabelX = 0;  // end time label, at y 70
};
TimeRow TimeRowFor(int clientWidth);

// One slice of the error row: pen and brush, or nothing drawn.
struct ErrorMark {
  Rgb pen, brush;
};
// The per-slice statistic of an error kind (0-8) is read through `value`;
// kind 8 alternates its colour at every non-zero slice.
template <class Value>
std::array<std::optional<ErrorMark>, kStripSlices> ErrorRow(int errorKind, Value value) {
  std::array<std::optional<ErrorMark>, kStripSlices> row{};
  bool phase = false;
  for (int b = 0; b < kStripSlices; ++b) {
    const double v = value(b);
    switch (errorKind) {
      case 0:
        if (v > 0) row[b] = ErrorMark{{0, 255, 0}, {255, 255, 255}};
        break;
      case 1:
        if (v > 0) row[b] = ErrorMark{{255, 255, 0}, {255, 255, 0}};
        break;
      case 2:
        if (v > 0) row[b] = ErrorMark{{255, 0, 255}, {255, 0, 255}};
        break;
      case 3:
      case 4:
      case 5:
      case 6:
      case 7:
        if (v > 0) row[b] = ErrorMark{{255, 0, 0}, {255, 0, 0}};
        break;
      case 8: {
        if (v != 0) phase = !phase;
        const Rgb c = phase ? Rgb{255, 160, 160} : Rgb{160, 160, 255};
        row[b] = ErrorMark{c, c};
        break;
      }
      default:
        break;
    }
  }
  return row;
}

// x of a trigger mark's circle (the bar's p + 113), or none: no trigger
// time, or a trace whose start equals its end.
std::optional<int> TriggerMarkX(double triggerNs, StripTime start, StripTime end, int span);

// The scroll bar's position for the views' time position (percent of the
// trace end), or none while the end is 0.
std::optional<int> TimeScrollPosition(StripTime position, StripTime end);

// The time a double-click at (x, y) into the time bar stands for, or none:
// outside the bar (6 <= y <= 79, x > 105), or a time row without width. The
// row is the strip's scroll bar, the strip's client width less 230 wide
// (the canvas's width would leave the bar dead beside the monitor panel).
inline constexpr int kTimeRowMargin = 230;
std::optional<StripTime> TimeBarClick(int x, int y, int timeRowWidth, StripTime start, StripTime end);

}  // namespace nelvo::views
