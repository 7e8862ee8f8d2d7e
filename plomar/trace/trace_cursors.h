#pragma once
// The overview strip and the measurement cursors of the stream viewer's time
// traces, worked out without a window: the strip's tick steps and ticks,
// where a window's brackets go, and the cursor clamps and read-outs.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plomar {

// Tick step of the strip (seconds) for the processed duration.
double StripTickStep(double duration);
// Width the strip's labels are taken to need per digit (pixels), a little
// more than the control font's.
inline constexpr int64_t kStripDigitPx = 7;
struct StripTick {
  int64_t x = 0;
  std::string label;  // milliseconds
};
// The regular ticks of a strip `width` wide; none for a duration of 0 or less.
// From 8 s on, a tick whose label would run into the end label has none.
std::vector<StripTick> StripTicks(double duration, int64_t width);
// The end tick's label: the whole duration in whole milliseconds.
std::string StripEndLabel(double duration);
// Left and right bracket of a window [start, start + length] on the strip.
struct StripBrackets {
  int64_t left = 0;
  int64_t right = 0;
};
std::optional<StripBrackets> StripWindow(double start, double length, double duration, int64_t width);

// A time cursor held inside the plot (x 40 .. W - 25), and a level line
// inside it (y 30 .. H - 30).
int64_t ClampTimeCursor(int64_t x, int64_t width);
int64_t ClampLevelCursor(int64_t y, int64_t height);
// Time at a cursor in milliseconds; the window's start on a plot 0 wide.
double CursorTime(int64_t x, int64_t width, double start, double duration);
// "#.0000" of a cursor time.
std::string CursorTimeText(double ms);
// Number of the bus frame a cursor time (ms) falls in; the start frame when
// the frame duration is unknown.
int64_t CursorFrame(int64_t startFrame, double ms, double frameDuration);
// The level line's read-out, "-#.000 dB"; "-inf dB" on the middle line.
std::string CursorLevelText(int64_t y, int64_t height, double zoomY);

// What the difference between the time cursors shows.
struct CursorDifference {
  bool arrow = false;
  std::string time;       // "#.000 ms", empty when not shown
  std::string frequency;  // "#.000 KHz", empty when not shown or for 0 ms
};
CursorDifference CursorDifferenceOf(int64_t x1, int64_t x2, int64_t width, double start, double duration);

}  // namespace plomar
