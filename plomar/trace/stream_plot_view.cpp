/*
 * Turns spectrum and sample data into pixel positions, label texts and line segments, and works
 * out how zooming, panning and clicking change the view. Nothing is drawn and no state is kept:
 * the geometry and time window structs belong to the caller and are changed in place. The
 * spectrum's grid and its trace both get their positions from LevelRow and FrequencyColumn, so a
 * change there moves both together, and ReadOutAt holds the inverse of the same formulas. Values
 * without a finite position become nullopt and are left out by the callers. The time window
 * functions shift the FFT window so that it follows the trace window.
 */
#include "plomar/trace/stream_plot_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace plomar {

namespace {

// Shortest decimal text of a multiple of a binary or decimal step: no
// trailing zeros, no exponent.
std::string Shortest(double v) {
  // Six fixed decimals keep an exponent out of the text. Stripping zeros stops at the decimal
  // point, so "500.000000" ends as "500" and not "5", and "0.062500" as "0.0625".
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", v);
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// Zero gives minus infinity, which Finite later turns into "no position".
double Log10(double v) { return std::log(v) / std::numbers::ln10; }

// The check has to come before PixelOf, because an infinite or NaN value has no integer pixel.
std::optional<int64_t> Finite(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  return PixelOf(v);
}

// 0 dB lies on row 0 and -200 dB on row height. With a height of 400, -50 dB gives 400 - 400 * 150
// / 200 = row 100. Levels above 0 dB get negative rows.
double LevelRow(double dB, int64_t height) {
  const auto h = static_cast<double>(height);
  return h - h * (dB + 200.0) / 200.0;
}

// The linear axis runs from 0 Hz to half the rate, the log axis from 10 Hz to half the rate. At a
// rate of 20000 the log axis spans 1 to 4 in powers of ten, so 100 Hz lies a third of the way
// across.
double FrequencyColumn(double hz, double rate, int64_t width, bool log) {
  const auto w = static_cast<double>(width);
  if (!log) return w * hz / (rate / 2.0);
  return w * (Log10(hz) - 1.0) / (Log10(rate / 2.0) - 1.0);
}

}  // namespace

// Fixed decimals with no zero before the point: 0.5 with two decimals gives ".50". A value that is
// not finite gives an empty text.
std::string PatternText(double v, int decimals) {
  if (!std::isfinite(v)) return {};
  const double scale = std::pow(10.0, decimals);
  // Rounding before the split lets a carry reach the whole part: 1.999 with two decimals becomes
  // 200 and prints "2.00".
  const double rounded = std::round(std::fabs(v) * scale);
  const auto whole = static_cast<int64_t>(std::trunc(rounded / scale));
  const auto fraction = static_cast<int64_t>(rounded - static_cast<double>(whole) * scale);
  char text[64];
  // The sign depends on the rounded value, so -0.001 with two decimals prints ".00" without a
  // minus.
  std::snprintf(text, sizeof text, "%s%s.%0*lld", v < 0 && rounded > 0 ? "-" : "",
                whole == 0 ? "" : std::to_string(whole).c_str(), decimals, static_cast<long long>(fraction));
  return text;
}

// ---- Spectrum grid ----

int64_t FFTLevelStep(int64_t height) {
  // Each step divides 10, so the labelled levels at multiples of 10 dB are hit at any height.
  if (height <= 570) return 10;
  if (height <= 1000) return 5;
  if (height <= 1800) return 2;
  return 1;
}

double FFTFrequencyStep(double rate, int64_t width) {
  // Stays in force for rates from 16384000 up.
  double d = 500000.0;
  if (rate < 64000.0) d = 1000.0;
  else if (rate < 128000.0) d = 2000.0;
  else if (rate < 256000.0) d = 5000.0;
  else if (rate < 512000.0) d = 10000.0;
  else if (rate < 1024000.0) d = 20000.0;
  else if (rate < 2048000.0) d = 50000.0;
  else if (rate < 4096000.0) d = 100000.0;
  else if (rate < 16384000.0) d = 200000.0;
  return width > 1600 ? d / 2.0 : d;
}

std::optional<int64_t> FFTLevelY(double dB, int64_t height) { return Finite(LevelRow(dB, height)); }

// The shift is added before the conversion to a pixel, not to the finished pixel.
std::optional<int64_t> FFTFrequencyX(double hz, double rate, int64_t width, bool log, double shift) {
  return Finite(FrequencyColumn(hz, rate, width, log) + shift);
}

FFTGridLayout LayoutFFTGrid(int64_t mode, double rate, int64_t width, int64_t height) {
  FFTGridLayout g;
  const int64_t step = FFTLevelStep(height);
  for (int64_t level = -200; level <= 0; level += step) {
    const bool major = level % 10 == 0;
    GridLine line;
    // The optional holds a value here: level and height are integers, so the row is finite.
    line.pos = *FFTLevelY(static_cast<double>(level), height);
    line.color = major ? 0x808080 : 0x606060;
    // The levels on the top and bottom edge get a line but no label.
    if (major && level != -200 && level != 0) line.label = std::to_string(level);
    g.levels.push_back(line);
  }
  // Without a usable rate the level lines are still returned.
  if (!std::isfinite(rate) || !(rate > 0.0)) return g;
  if (mode == 0) {
    const double d = FFTFrequencyStep(rate, width);
    for (int64_t m = 1;; ++m) {
      // Multiplying instead of adding up d keeps rounding errors from piling up along the axis.
      const double f = static_cast<double>(m) * d;
      if (f > rate / 2.0) break;
      const auto x = FFTFrequencyX(f, rate, width, false);
      if (!x) continue;
      // Halved steps can fall between whole kHz: with a step of 500 the line at 1500 Hz is dimmer
      // and reads "1.5k".
      const bool major = static_cast<int64_t>(f) % 1000 == 0;
      g.frequencies.push_back({*x, major ? 0x808080U : 0x606060U, Shortest(f / 1000.0) + "k",
                               major ? 0xFFFFFFU : 0x808080U});
    }
    return g;
  }
  const double lmax = Log10(rate / 2.0);
  // A tiny rate can halve to zero, whose logarithm would make the loop bound meaningless.
  if (!std::isfinite(lmax)) return g;
  // The decades start at 10 Hz, so this bound runs past the end of the axis and the return inside
  // does the real stop. At a rate of 48000 the last line is 20000 Hz, as 30000 exceeds 24000.
  for (int64_t i = 0; static_cast<double>(i) <= std::floor(lmax); ++i) {
    for (int64_t j = 1; j <= 9; ++j) {
      const double f = 10.0 * std::pow(10.0, static_cast<double>(i)) * static_cast<double>(j);
      if (Log10(f) > lmax) return g;
      const auto x = FFTFrequencyX(f, rate, width, true);
      if (!x) continue;
      GridLine line{*x, 0x808080, {}, 0xFFFFFF};
      // Lines crowd together towards the end of a decade, so 4, 6, 8 and 9 stay without a label.
      if (j == 1 || j == 2 || j == 3 || j == 5 || j == 7)
        line.label = f <= 999.0 ? std::to_string(static_cast<int64_t>(f)) : Shortest(f / 1000.0) + "k";
      g.frequencies.push_back(line);
    }
  }
  return g;
}

// First picks a regular stride if even labels are wanted, then drops labels that cross an edge or
// come too close to the last one shown. Only that last label is compared, so the spans must come
// in order of rising start. The result has one entry per span, with false for those of size 0.
std::vector<bool> AxisLabelsShown(const std::vector<LabelSpan>& spans, int64_t limit, int64_t gap, bool even) {
  std::vector<bool> shown(spans.size(), false);
  std::vector<size_t> labelled;
  for (size_t i = 0; i < spans.size(); ++i)
    if (spans[i].size > 0) labelled.push_back(i);
  int64_t stride = 1;
  if (even && labelled.size() > 2) {
    // The pitch of the even steps; the last label may be pulled in to end
    // at the edge, so its distance does not count.
    int64_t pitch = std::numeric_limits<int64_t>::max(), widest = 0;
    for (size_t j = 0; j + 2 < labelled.size(); ++j)
      pitch = std::min(pitch, spans[labelled[j + 1]].start - spans[labelled[j]].start);
    for (size_t i : labelled) widest = std::max(widest, spans[i].size);
    // Rounds up to the number of steps the widest label needs: pitch 30, widest 50 and gap 5 give
    // (50 + 5 + 29) / 30 = 2, so the second, fourth and further even labels are candidates.
    if (pitch > 0) stride = std::max<int64_t>(1, (widest + gap + pitch - 1) / pitch);
  }
  bool any = false;
  int64_t end = 0;
  for (size_t j = 0; j < labelled.size(); ++j) {
    if ((static_cast<int64_t>(j) + 1) % stride != 0) continue;
    const LabelSpan& s = spans[labelled[j]];
    // A label dropped here leaves end alone, so it takes no room from the next one.
    if (s.start < 0 || s.start + s.size > limit) continue;
    if (any && s.start < end + gap) continue;
    shown[labelled[j]] = true;
    any = true;
    end = s.start + s.size;
  }
  return shown;
}

// Draws one joining line per pixel column that is entered, plus lines for the extremes when
// several bins shared a column. This bounds the number of segments by the picture's width rather
// than by the bin count, as long as the frequencies rise.
std::vector<Segment> FFTTraceSegments(int64_t mode, bool bold, const std::vector<double>& fraction,
                                      const std::vector<double>& level, double scale, int64_t count,
                                      double graphFreq, int64_t width, int64_t height) {
  std::vector<Segment> out;
  const bool log = mode != 0;
  const double shift = bold && log ? -1.0 : 0.0;
  // The shortest input sets the limit. With empty vectors last is -1 and the loop does not run.
  const auto last = std::min<int64_t>({count - 2, static_cast<int64_t>(fraction.size()) - 1,
                                       static_cast<int64_t>(level.size()) - 1});
  bool open = false;
  int64_t px = 0, py = 0, k = 0, yMax = 0, yMin = height;
  for (int64_t p = 0; p <= last; ++p) {
    const auto i = static_cast<size_t>(p);
    const auto x = FFTFrequencyX(fraction[i] * scale, graphFreq, width, log, shift);
    const auto y = Finite(LevelRow(level[i], height) + shift);
    if (!x || !y) {
      // No place for this point (0 Hz on the log axis, a bin of no power):
      // the line ends here and starts again at the next point that has one.
      open = false;
      continue;
    }
    // Further bins in the open column only widen the extremes; px and py stay at its first bin.
    if (open && *x == px) {
      yMax = std::max(yMax, *y);
      yMin = std::min(yMin, *y);
      ++k;
      continue;
    }
    if (open) {
      out.push_back({px, py, *x, *y});
      if (k > 0) {
        out.push_back({px, py, *x, yMax});
        out.push_back({*x, yMax, *x, yMin});
        out.push_back({*x, yMin, *x, *y});
      }
    }
    open = true;
    px = *x;
    py = *y;
    k = 0;
    yMax = 0;
    yMin = height;
  }
  return out;
}

// ---- Spectrum canvas ----

void ApplyOffsetRule(SpectrumGeometry& g, int64_t canvasW, int64_t canvasH, int64_t pictureW, int64_t pictureH) {
  // The zero test must come second. With a canvas of 645, a picture of 1200 may move between -600
  // and 0; a picture of 500 would give a lower limit of 100, and the second test puts it back to
  // 0.
  if (g.xOffset < canvasW - 45 - pictureW) g.xOffset = canvasW - 45 - pictureW;
  if (g.xOffset > 0) g.xOffset = 0;
  if (g.yOffset < canvasH - 45 - pictureH) g.yOffset = canvasH - 45 - pictureH;
  if (g.yOffset > 0) g.yOffset = 0;
}

// Keeps the picture point under the pointer in place by scaling its distance to the offset. With
// xp = 100 and an offset of -50, the distance 150 grows to 157.5 and the offset becomes about -57.
// Returns false when nothing was changed.
bool WheelZoom(SpectrumGeometry& g, int64_t x, int64_t y, int64_t deltaY, int64_t canvasW, int64_t canvasH) {
  constexpr double kStep = 1.05;
  const auto xp = static_cast<double>(x - 31);
  const auto yp = static_cast<double>(y - 17);
  if (deltaY < 0) {
    // Both sides grow, so the area grows by the step squared; at the limit the zoom is refused as
    // a whole.
    if (!(static_cast<double>(g.gridWidth * g.gridHeight) * kStep * kStep < kSpectrumPictureLimit)) return false;
    g.gridWidth = PixelOf(static_cast<double>(g.gridWidth) * kStep);
    g.gridHeight = PixelOf(static_cast<double>(g.gridHeight) * kStep);
    g.xOffset = PixelOf(xp - (xp - static_cast<double>(g.xOffset)) * kStep);
    g.yOffset = PixelOf(yp - (yp - static_cast<double>(g.yOffset)) * kStep);
    return true;
  }
  if (deltaY > 0) {
    g.xOffset = PixelOf(xp - (xp - static_cast<double>(g.xOffset)) / kStep);
    g.yOffset = PixelOf(yp - (yp - static_cast<double>(g.yOffset)) / kStep);
    g.gridWidth = PixelOf(static_cast<double>(g.gridWidth) / kStep);
    // The grid never gets smaller than the canvas less its margins; at that size the offset has no
    // room and goes back to 0.
    if (g.gridWidth < canvasW - 45) {
      g.gridWidth = canvasW - 45;
      g.xOffset = 0;
    }
    g.gridHeight = PixelOf(static_cast<double>(g.gridHeight) / kStep);
    if (g.gridHeight < canvasH - 45) {
      g.gridHeight = canvasH - 45;
      g.yOffset = 0;
    }
    return true;
  }
  return false;
}

bool RectangleZoom(SpectrumGeometry& g, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t canvasW,
                   int64_t canvasH, int64_t pictureW, int64_t pictureH) {
  const int64_t dx = std::llabs(x0 - x1);
  const int64_t dy = std::llabs(y0 - y1);
  // A rectangle without width or height has no zoom factor.
  if (dx == 0 || dy == 0 || pictureW < 1 || pictureH < 1) return false;
  double kx = static_cast<double>(canvasW - 45) / static_cast<double>(dx);
  double ky = static_cast<double>(canvasH - 45) / static_cast<double>(dy);
  const double area = static_cast<double>(g.gridWidth * g.gridHeight) * kx * ky;
  if (area > kSpectrumPictureLimit) {
    const double q = area / kSpectrumPictureLimit;
    kx /= q;
    ky /= q;
  }
  const int64_t wn = std::max<int64_t>(PixelOf(static_cast<double>(g.gridWidth) * kx), 1);
  const int64_t hn = std::max<int64_t>(PixelOf(static_cast<double>(g.gridHeight) * ky), 1);
  g.gridWidth = wn;
  g.gridHeight = hn;
  // Puts the corner x0, y0 at the top left of the view. With x0 = 131 and an offset of -100 the
  // corner is 200 pixels into the picture; growing from 600 to 1800 wide gives an offset of -600.
  // The old offset is needed here, so it must not be changed earlier.
  g.xOffset = PixelOf(-static_cast<double>(x0 - 31 - g.xOffset) * static_cast<double>(wn) /
                      static_cast<double>(pictureW));
  g.yOffset = PixelOf(-static_cast<double>(y0 - 17 - g.yOffset) * static_cast<double>(hn) /
                      static_cast<double>(pictureH));
  return true;
}

SpectrumReadOut ReadOutAt(int64_t x, int64_t y, int64_t canvasW, int64_t canvasH, const SpectrumGeometry& g,
                          int64_t pictureW, int64_t pictureH, bool log, double graphFreq) {
  SpectrumReadOut r;
  // Outside the plot area both texts stay empty.
  if (x < 30 || x > canvasW - 15 || y < 15 || y > canvasH - 30 || pictureW < 1 || pictureH < 1) return r;
  const auto c = static_cast<double>(x - 31 - g.xOffset);
  const auto row = static_cast<double>(y - 17 - g.yOffset);
  const auto wp = static_cast<double>(pictureW);
  if (log) {
    // Inverse of the log axis, in kHz, hence 0.01 for its 10 Hz start. At a graphFreq of 20000, a
    // third of the width gives 0.01 * 10 = 0.1 kHz, shown as "100.000 Hz".
    const double f = 0.01 * std::pow(10.0, c * (std::log(graphFreq / 2.0) / 2.302585092994046 - 1.0) / wp);
    if (std::isfinite(f))
      r.frequency = f >= 1.0 ? "Freq :  " + PatternText(f, 3) + " kHz" : "Freq :  " + PatternText(1000.0 * f, 3) + " Hz";
  } else {
    const double f = c / wp * (graphFreq / 2000.0);
    if (std::isfinite(f)) r.frequency = "Freq :  " + PatternText(f, 3) + " kHz";
  }
  r.level = "Level : " + PatternText(-row / static_cast<double>(pictureH) * 200.0, 2) + " dB";
  return r;
}

// ---- Time windows ----

int PanTraces(TimeWindows& w, int64_t d, int64_t width) {
  if (d == 0 || width == 60) return 0;
  int moves = 0;
  w.fTstartTrace -= static_cast<double>(d) * w.fTraceDuration / static_cast<double>(width - 60);
  if (w.fTstartTrace < 0.0) w.fTstartTrace = 0.0;
  if (w.fTstartTrace > w.fDuration - w.fTraceDuration) w.fTstartTrace = w.fDuration - w.fTraceDuration;
  if (w.fTstartFFT > w.fTstartTrace) {
    w.fTstartFFT = w.fTstartTrace;
    ++moves;
  }
  if (w.fTstartTrace + w.fTraceDuration > w.fTstartFFT + w.fFFTDuration) {
    w.fTstartFFT = w.fTstartTrace + w.fTraceDuration - w.fFFTDuration;
    ++moves;
  }
  return moves;
}

// Centres the FFT window on the clicked time and carries the trace window along at its old
// distance. At a width of 660, x = 340 is the middle: a 10 s recording with a 2 s FFT window then
// starts at 4 s.
void CentreWindowsAt(TimeWindows& w, int64_t x, int64_t width) {
  if (width == 60) return;
  // Must be taken before fTstartFFT changes.
  const double offset = w.fTstartTrace - w.fTstartFFT;
  const double start = static_cast<double>(x - 40) * w.fDuration / static_cast<double>(width - 60) - w.fFFTDuration / 2.0;
  if (!std::isfinite(start)) return;
  w.fTstartFFT = start;
  if (w.fTstartFFT < 0.0) w.fTstartFFT = 0.0;
  if (w.fTstartFFT > w.fDuration - w.fFFTDuration) w.fTstartFFT = w.fDuration - w.fFFTDuration;
  w.fTstartTrace = w.fTstartFFT + offset;
  if (w.fTstartTrace < w.fTstartFFT) w.fTstartTrace = w.fTstartFFT;
}

void ChangeTraceSpan(TimeWindows& w, double duration) {
  w.fTraceDuration = duration;
  if (w.fTstartTrace > w.fDuration - w.fTraceDuration) w.fTstartTrace = w.fDuration - w.fTraceDuration;
  // Comes after the end limit so that 0 wins when the span is longer than the recording: 1 s
  // recorded and a span of 2 s give -1, then 0.
  if (w.fTstartTrace < 0.0) w.fTstartTrace = 0.0;
  if (w.fTstartTrace < w.fTstartFFT) w.fTstartFFT = w.fTstartTrace;
  if (w.fTstartTrace + w.fTraceDuration > w.fTstartFFT + w.fFFTDuration)
    w.fTstartFFT = w.fTstartTrace + w.fTraceDuration - w.fFFTDuration;
}

double FFTWindowDuration(int64_t n, double graphFreq) {
  return static_cast<double>(n) / (graphFreq > 0.0 ? graphFreq : 48000.0);
}

// Spans in milliseconds, each double the one before, as long as they are shorter than the FFT
// window. For PCM and 0.003 s the rows are 0.25, 0.5, 1 and 2. TimeSpanSeconds reads such a row
// back.
std::vector<std::string> TimeSpanRows(double fftDuration, bool pcm) {
  std::vector<std::string> rows;
  const double s = pcm ? 0.25 : 0.0625;
  for (int i = 0; i <= 100; ++i) {
    const double v = std::ldexp(s, i);
    if (!(1000.0 * fftDuration > v)) break;
    rows.push_back(Shortest(v));
  }
  return rows;
}

// The fifth row is 4 ms for PCM and 1 ms otherwise; a shorter list gives its last row, an empty
// one -1.
int TimeSpanSelection(int rows, bool pcm, uint8_t pdmMode) {
  if (rows < 1) return -1;
  if (pcm || pdmMode != 0) return rows > 4 ? 4 : rows - 1;
  return 0;
}

double TimeSpanSeconds(const std::string& row) {
  char* end = nullptr;
  const double ms = std::strtod(row.c_str(), &end);
  // strtod leaves end at the start when the text begins with no number.
  if (end == row.c_str() || !std::isfinite(ms)) return 0.0;
  return ms / 1000.0;
}

// The lower limit is 2 to the power of -20, so halving from 2.0 lands on it exactly.
double ZoomYIn(double zoomY) { return std::max(zoomY / 2.0, 9.5367431640625e-7); }

double ZoomYOut(double zoomY) { return std::min(zoomY * 2.0, 2.0); }

TraceGrab GrabOnTraces(int64_t x, int64_t y, int64_t width, int64_t height, bool cursorsShown, int64_t cursorX1,
                       int64_t cursorX2, int64_t cursorY1) {
  TraceGrab g;
  if (30 < y && y < height - 30 && x < width - 25) g.pan = true;
  if (y < 30 && cursorsShown) {
    g.setXinit = true;
    if (cursorX1 - 5 < x && x < cursorX1 + 5) g.x1 = true;
    if (cursorX2 - 5 < x && x < cursorX2 + 5) {
      // Where both cursors are within reach, the second one wins, so a single cursor is grabbed.
      g.x1 = false;
      g.x2 = true;
    }
  }
  if (x > width - 25 && cursorsShown) {
    g.setYinit = true;
    if (cursorY1 - 5 < y && y < cursorY1 + 5) g.y1 = true;
  }
  return g;
}

// ---- Time traces ----

namespace {

void Dot(TraceLines& out, int64_t x, int64_t y) {
  // Only the latest dot is compared, which is enough to drop runs of samples on the same pixel.
  if (!out.dots.empty() && out.dots.back() == std::pair<int64_t, int64_t>{x, y}) return;
  out.dots.emplace_back(x, y);
}

}  // namespace

// Reduces the samples to at most two segments per pixel column: the vertical span of its values
// and the joint from the column before. TraceChannelSegments gives one segment per pair of samples
// instead. A range of fewer than two samples adds nothing.
void TraceChannelLines(const TraceMapping& m, const StreamSamples& samples, int64_t column, bool dots, bool thin,
                       TraceLines& out) {
  if (m.last <= m.first) return;
  int64_t x0 = m.X(m.first);
  int64_t y0 = m.Y(samples.Value(m.first, column));
  // The open pixel column: its x and the span of its samples; the column
  // before it and the segment that joins the two, not drawn yet.
  int64_t cx = x0, lo = y0, hi = y0;
  int64_t prevLo = 0, prevHi = 0;
  std::optional<Segment> joint;
  // The joint waits until the column it leads into is complete, since only then are both spans
  // known for the covered test.
  const auto closeColumn = [&] {
    if (lo != hi) out.segments.push_back({cx, lo, cx, hi});
    if (!joint) return;
    // A 1-pixel segment from one column to the next sets pixels of those two
    // columns only, in the rows between its ends: when both spans hold both
    // ends those pixels are set already.
    const auto inside = [](int64_t y, int64_t a, int64_t b) { return a < b && a <= y && y <= b; };
    // With spans 10 to 40 and 5 to 30, a joint from 20 to 25 adds no pixel and is dropped. A
    // column of one value has no vertical line of its own, so inside rejects it and the joint is
    // kept.
    const bool covered = thin && inside(joint->y1, prevLo, prevHi) && inside(joint->y2, prevLo, prevHi) &&
                         inside(joint->y1, lo, hi) && inside(joint->y2, lo, hi) && joint->x2 - joint->x1 == 1;
    if (!covered) out.segments.push_back(*joint);
    joint.reset();
  };
  for (int64_t l = m.first + 1; l <= m.last; ++l) {
    const int64_t x1 = m.X(l);
    const int64_t y1 = m.Y(samples.Value(l, column));
    if (dots) Dot(out, x0, y0);
    if (x1 == cx) {
      lo = std::min(lo, y1);
      hi = std::max(hi, y1);
    } else {
      // Has to run before joint, prevLo and prevHi are overwritten, as it still reads the values
      // of the column being left.
      closeColumn();
      joint = Segment{x0, y0, x1, y1};
      prevLo = lo;
      prevHi = hi;
      cx = x1;
      lo = hi = y1;
    }
    x0 = x1;
    y0 = y1;
  }
  // The last column has no successor to close it.
  closeColumn();
}

void TraceChannelSegments(const TraceMapping& m, const StreamSamples& samples, int64_t column, bool dots,
                          TraceLines& out) {
  if (m.last <= m.first) return;
  int64_t x0 = m.X(m.first);
  int64_t y0 = m.Y(samples.Value(m.first, column));
  for (int64_t l = m.first + 1; l <= m.last; ++l) {
    const int64_t x1 = m.X(l);
    const int64_t y1 = m.Y(samples.Value(l, column));
    out.segments.push_back({x0, y0, x1, y1});
    if (dots) out.dots.emplace_back(x0, y0);
    x0 = x1;
    y0 = y1;
  }
}

}  // namespace plomar
