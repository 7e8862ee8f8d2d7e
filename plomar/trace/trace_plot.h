#pragma once
// The positions and texts of the stream viewer's time-trace plot, worked out
// without a window: level lines and their dB labels, the time lines of a
// time window, the frame numbers at its corners, and the samples it shows
// with where each one lands.
#include <cstdint>
#include <string>
#include <vector>

namespace plomar {

// A real turned into a pixel: truncated toward zero, and kept far outside
// any canvas when it is not a number or too large, so nothing overflows.
int64_t PixelOf(double v);

// Half the plot height, trunc((H - 60) / 2); the middle line is at 30 + hh.
int64_t TraceHalfHeight(int64_t height);

struct LevelLine {
  int64_t y = 0;
  std::string label;  // "0dB", "-3dB", ...
};
// The eight level lines in drawing order: for 1, 0.707106, 0.5 and 0.25 of
// full scale the line below the middle, then the one above.
std::vector<LevelLine> TraceLevelLines(int64_t height, double zoomY);

struct TimeSteps {
  double minor = 0.0002;
  double major = 0.001;
};
// The steps of the time axis for a time span of the span list (seconds).
TimeSteps TraceTimeSteps(double duration);

struct TimeLine {
  int64_t x = 0;
  bool major = false;
  std::string label;  // milliseconds, on major lines only
};
// The lines strictly inside the frame for a window of `duration` seconds
// from `start` on a canvas `width` wide; none for a span of 0 or less.
std::vector<TimeLine> TraceTimeLines(double start, double duration, int64_t width);
// The milliseconds of a time line as text: shortest form, no trailing zeros.
std::string MillisecondText(double seconds);

// Numbers of the bus frames at the window's left and right edges; both the
// start frame when the frame duration is unknown.
struct FrameSpan {
  int64_t first = 0;
  int64_t last = 0;
};
FrameSpan TraceFrameSpan(int64_t startFrame, double start, double duration, double frameDuration);

// Index of the sample at the window's left edge at the stream's rate (kHz).
int64_t ShowBlockID(double sampleRateKHz, double start);

// The samples of a window and how they map into the plot (origin at the
// plot's top-left corner).
struct TraceMapping {
  int64_t first = 0;
  int64_t last = -1;  // inclusive; below first when nothing is drawn
  double period = 0.0;
  double offset = 0.0;  // time from sample `first` to the window's left edge
  double scale = 0.0;   // pixels per sample value
  double rate = 0.0;    // pixels per second
  int64_t hh = 0;
  int64_t X(int64_t sample) const;
  // Not a number or out of range maps far outside the plot, never undefined.
  int64_t Y(double value) const;
};
TraceMapping MapTraceWindow(double start, double duration, double graphFreq, int64_t validSamples,
                            int64_t width, int64_t height, double zoomY);

}  // namespace plomar
