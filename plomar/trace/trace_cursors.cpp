/*
 * Converts between times and pixel positions for a time strip and for the cursors of a trace plot,
 * and formats the read-outs. All functions are stateless and take the widget's size on each call.
 * Both scales start at pixel 40, but the strip spreads its duration over width - 60 pixels and the
 * cursors over width - 65, so positions from one do not fit the other.
 */
#include "plomar/trace/trace_cursors.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "plomar/trace/trace_plot.h"

namespace plomar {

namespace {

std::string Fixed(double v, int decimals, const char* unit) {
  // snprintf cuts a longer result to the buffer and still terminates it.
  char text[64];
  std::snprintf(text, sizeof text, "%.*f%s", decimals, v, unit);
  return text;
}

}  // namespace

double StripTickStep(double d) {
  if (d < 0.005) return 0.0005;
  if (d < 0.01) return 0.001;
  if (d < 0.05) return 0.005;
  if (d < 0.15) return 0.01;
  if (d < 0.5) return 0.02;
  if (d < 1.0) return 0.05;
  if (d < 2.0) return 0.1;
  if (d < 4.0) return 0.2;
  if (d < 8.0) return 0.5;
  // From 8 s on: 1, 2, 5, 10, 20, 50 ... s, the first that gives few enough
  // steps for labels of the duration's digits (milliseconds) to stand a
  // label's width apart: ten steps for five digits, fewer for more.
  const auto digits = static_cast<double>(std::to_string(static_cast<int64_t>(std::min(d, 1e15) * 1000.0)).size());
  // 100 s is 100000 ms, six digits, so at most 60 / 7 = 8.6 steps; the loop passes 1, 2, 5 and 10
  // and stops at 20 s.
  const double most = 60.0 / (digits + 1.0);
  double step = 1.0;
  // The factor 2.5 makes the move from 2 to 5 in each decade. The bound on k ends the loop even
  // for an infinite duration.
  for (int k = 0; d / step > most && k < 60; ++k) step *= k % 3 == 1 ? 2.5 : 2.0;
  return step;
}

std::vector<StripTick> StripTicks(double duration, int64_t width) {
  std::vector<StripTick> ticks;
  // Written as a negation so that NaN is turned away too.
  if (!(duration > 0.0) || !std::isfinite(duration)) return ticks;
  const double s = StripTickStep(duration);
  const auto n = static_cast<int64_t>(std::trunc(duration / s));
  const double a = static_cast<double>(width - 60);
  // A tick's label that would reach the end label (drawn from width - 25,
  // or further left to stay whole), or run into the label drawn before it,
  // is left out, its tick kept.
  const int64_t endLabelX =
      std::min<int64_t>(width - 25, width - 2 - kStripDigitPx * static_cast<int64_t>(StripEndLabel(duration).size()));
  int64_t previousEnd = std::numeric_limits<int64_t>::min();
  for (int64_t i = 0; i <= n; ++i) {
    const double t = static_cast<double>(i) * s;
    char label[32];
    // In milliseconds; ten significant digits hide the rounding noise of the product.
    std::snprintf(label, sizeof label, "%.10g", (static_cast<double>(i) * 1000.0) * s);
    StripTick tick{PixelOf(40.0 + (t * a) / duration), label};
    const int64_t left = tick.x - 5;
    const int64_t end = left + kStripDigitPx * static_cast<int64_t>(tick.label.size()) + kStripDigitPx;
    if (end > endLabelX || left < previousEnd) {
      // previousEnd stays put, so the next label is measured against the last one really drawn.
      tick.label.clear();
    } else {
      previousEnd = end;
    }
    ticks.push_back(std::move(tick));
  }
  return ticks;
}

std::string StripEndLabel(double duration) { return std::to_string(PixelOf(1000.0 * duration)); }

std::optional<StripBrackets> StripWindow(double start, double length, double duration, int64_t width) {
  if (!(duration > 0.0)) return std::nullopt;
  const double a = static_cast<double>(width - 60);
  // With width 660 and a duration of 10 s, a window from 2 s lasting 3 s gives 159 and 339.
  return StripBrackets{PixelOf(40.0 + start * a / duration - 1.0),
                       PixelOf(40.0 + (start + length) * a / duration - 1.0)};
}

int64_t ClampTimeCursor(int64_t x, int64_t width) {
  if (x < 40) x = 40;
  // Applied last, so the right limit wins when the width is under 65.
  if (x > width - 25) x = width - 25;
  return x;
}

int64_t ClampLevelCursor(int64_t y, int64_t height) {
  if (y > height - 30) y = height - 30;
  // Here the top limit wins when the height is under 60.
  if (y < 30) y = 30;
  return y;
}

double CursorTime(int64_t x, int64_t width, double start, double duration) {
  // The distance between ClampTimeCursor's limits: x = 40 reads start, x = width - 25 reads start
  // + duration.
  const double span = static_cast<double>(width - 65);
  const double into = span > 0.0 ? static_cast<double>(x - 40) * duration / span : 0.0;
  return (into + start) * 1000.0;
}

std::string CursorTimeText(double ms) { return Fixed(ms, 4, ""); }

int64_t CursorFrame(int64_t startFrame, double ms, double frameDuration) {
  if (!(frameDuration > 0.0)) return startFrame;
  // 5 ms at 0.5 ms per frame is 10 frames on from startFrame.
  return PixelOf(static_cast<double>(startFrame) + ms / (1000.0 * frameDuration));
}

std::string CursorLevelText(int64_t y, int64_t height, double zoomY) {
  const int64_t hh = TraceHalfHeight(height);
  const int64_t ym = 30 + hh;
  const double ratio = hh > 0 ? static_cast<double>(std::llabs(ym - y)) / static_cast<double>(hh) : 0.0;
  const double level = 20.0 * std::log10(ratio * zoomY);
  // On the centre line the ratio is 0 and its logarithm minus infinity. Halfway to the edge at
  // zoom 1 reads -6.021 dB.
  if (!std::isfinite(level)) return "-inf dB";
  return Fixed(level, 3, " dB");
}

CursorDifference CursorDifferenceOf(int64_t x1, int64_t x2, int64_t width, double start, double duration) {
  CursorDifference d;
  const int64_t apart = std::llabs(x1 - x2);
  d.arrow = apart > 50;
  // From 51 to 90 pixels apart there is an arrow but no text.
  if (apart > 90) {
    const double ms = std::abs(CursorTime(x1, width, start, duration) - CursorTime(x2, width, start, duration));
    d.time = Fixed(ms, 3, " ms");
    // The inverse of milliseconds is kilohertz: 2 ms gives 0.500. A zero difference, as with a
    // zero duration, leaves the frequency empty.
    if (ms != 0.0) d.frequency = Fixed(1.0 / ms, 3, " KHz");
  }
  return d;
}

}  // namespace plomar
