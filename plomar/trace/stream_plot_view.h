#pragma once
// The stream viewer's plots as numbers, without a window: the spectrum grid
// with its lines and labels, a spectrum trace merged per pixel column, a time
// trace as the lines a redraw needs, and what the canvas handlers do to the
// two time windows, the cursors and the spectrum's zoom and pan. The viewer
// window draws what these give.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plomar/trace/stream_samples.h"
#include "plomar/trace/trace_plot.h"

namespace plomar {

// A number in a "#.000" pattern with `decimals` zeros: a sign only when
// negative, no 0 before the point.
std::string PatternText(double v, int decimals);

struct Segment {
  int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const Segment&) const = default;
};

// ---- Spectrum grid ----

// dB between level lines for a grid `height` pixels high.
int64_t FFTLevelStep(int64_t height);
// Hz between frequency lines of the linear axis.
double FFTFrequencyStep(double rate, int64_t width);
// Row of a level (0 dB at the top, -200 dB at the bottom); none when the
// level is not a number or infinite.
std::optional<int64_t> FFTLevelY(double dB, int64_t height);
// Column of a frequency (Hz) on the linear or logarithmic axis; none where
// the mapping has no finite value (0 Hz on the log axis, a rate of 20 Hz).
// `shift` is added before truncation.
std::optional<int64_t> FFTFrequencyX(double hz, double rate, int64_t width, bool log, double shift = 0.0);

struct GridLine {
  int64_t pos = 0;        // y of a level line, x of a frequency line
  uint32_t color = 0;     // RRGGBB
  std::string label;      // empty: none
  uint32_t labelColor = 0xFFFFFF;
};
struct FFTGridLayout {
  std::vector<GridLine> levels;       // bottom up
  std::vector<GridLine> frequencies;  // left to right
};
FFTGridLayout LayoutFFTGrid(int64_t mode, double rate, int64_t width, int64_t height);

// A label's extent along its axis, in pixels; size 0 for a line without one.
struct LabelSpan {
  int64_t start = 0;
  int64_t size = 0;
};
// Which labels of an axis are drawn, for spans in order along it: only
// those wholly inside [0, limit), each at least `gap` past the last one
// drawn. On an axis of even steps every k-th label is drawn for the
// smallest k whose labels clear each other, so the drawn ones stay evenly
// spaced.
std::vector<bool> AxisLabelsShown(const std::vector<LabelSpan>& spans, int64_t limit, int64_t gap, bool even);

// The lines of one channel's spectrum: points 0 .. count - 2, merged per
// pixel column (at most four lines a column). A point without a finite
// position is left out and ends the line there.
std::vector<Segment> FFTTraceSegments(int64_t mode, bool bold, const std::vector<double>& fraction,
                                      const std::vector<double>& level, double scale, int64_t count,
                                      double graphFreq, int64_t width, int64_t height);

// ---- Spectrum canvas: zoom and pan ----

struct SpectrumGeometry {
  int64_t gridWidth = 1;
  int64_t gridHeight = 1;
  int64_t xOffset = 0;
  int64_t yOffset = 0;
};
// Keeps the picture (pictureW x pictureH) covering the graph area of a
// canvas W x H where it can, never right of or below its corner.
void ApplyOffsetRule(SpectrumGeometry& g, int64_t canvasW, int64_t canvasH, int64_t pictureW, int64_t pictureH);
// Largest grid picture in pixels.
inline constexpr double kSpectrumPictureLimit = 16'000'000.0;
// A wheel step at (x, y): true when the grid changed (redraw), false when
// nothing is to be done (no vertical delta, or the size limit).
bool WheelZoom(SpectrumGeometry& g, int64_t x, int64_t y, int64_t deltaY, int64_t canvasW, int64_t canvasH);
// The rectangle from the press (x0, y0) to (x1, y1) fills the graph area.
// False for a rectangle without width or height: nothing changes.
bool RectangleZoom(SpectrumGeometry& g, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t canvasW,
                   int64_t canvasH, int64_t pictureW, int64_t pictureH);

struct SpectrumReadOut {
  std::string frequency;  // L_Freq
  std::string level;      // L_Amplitude
};
// The axis values under the mouse; empty texts outside the graph area.
SpectrumReadOut ReadOutAt(int64_t x, int64_t y, int64_t canvasW, int64_t canvasH, const SpectrumGeometry& g,
                          int64_t pictureW, int64_t pictureH, bool log, double graphFreq);

// ---- The two time windows ----

struct TimeWindows {
  double fDuration = 0.1;
  double fTstartTrace = 0.0;
  double fTraceDuration = 0.0;
  double fTstartFFT = 0.0;
  double fFFTDuration = 0.0;
};
// A pan of d pixels on a trace canvas `width` wide; answers how often the
// spectrum window had to move (each move asks for a new spectrum).
int PanTraces(TimeWindows& w, int64_t d, int64_t width);
// A press or drag at x on a strip `width` wide: the spectrum window centred
// there, the trace window kept at its place inside it.
void CentreWindowsAt(TimeWindows& w, int64_t x, int64_t width);
// A new trace span (seconds), the start pulled back into the stream and the
// spectrum window moved to hold the trace window.
void ChangeTraceSpan(TimeWindows& w, double duration);
// The spectrum window's length for N points at the rate (48000 Hz when the
// rate is not positive).
double FFTWindowDuration(int64_t n, double graphFreq);
// The rows of the time-span menu for a spectrum window of that length: every
// span (ms) shorter than it, from 0.25 ms (PCM) or 0.0625 ms (PDM) doubling.
std::vector<std::string> TimeSpanRows(double fftDuration, bool pcm);
// The row selected after a size change; -1 when there is none.
int TimeSpanSelection(int rows, bool pcm, uint8_t pdmMode);
// A span row's text as seconds; 0 for text that is no number.
double TimeSpanSeconds(const std::string& row);

// Vertical zoom of the traces, kept within 2^-20 .. 2.
double ZoomYIn(double zoomY);
double ZoomYOut(double zoomY);

// ---- Trace canvas presses ----

struct TraceGrab {
  bool pan = false;
  bool x1 = false;
  bool x2 = false;
  bool y1 = false;
  bool setXinit = false;
  bool setYinit = false;
};
TraceGrab GrabOnTraces(int64_t x, int64_t y, int64_t width, int64_t height, bool cursorsShown, int64_t cursorX1,
                       int64_t cursorX2, int64_t cursorY1);

// ---- Time traces ----

struct TraceLines {
  std::vector<Segment> segments;
  std::vector<std::pair<int64_t, int64_t>> dots;  // centres of 3 x 3 squares
};
// One channel column of the samples over a mapped window, in plot
// coordinates. Where several samples fall in one pixel column their
// segments inside it are one vertical line over their span: the same pixels
// as every segment drawn on its own. With a 1-pixel pen (`thin`) a segment
// between two neighbouring columns is left out when both spans already
// cover its rows, as they do for dense PDM bits.
void TraceChannelLines(const TraceMapping& m, const StreamSamples& samples, int64_t column, bool dots, bool thin,
                       TraceLines& out);
// The same, one segment per pair of neighbouring samples.
void TraceChannelSegments(const TraceMapping& m, const StreamSamples& samples, int64_t column, bool dots,
                          TraceLines& out);

}  // namespace plomar
