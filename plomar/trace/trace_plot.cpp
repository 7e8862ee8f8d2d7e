/*
 * Turns a time window, a zoom and a canvas size into pixel positions and label texts for a trace
 * plot. All functions are stateless and pass real positions through PixelOf, so a bad input moves
 * a point off the canvas. MapTraceWindow works out one TraceMapping per window, whose X and Y then
 * place single samples. Level and time lines are in canvas coordinates, while X and Y count from
 * the plot's corner.
 */
#include "plomar/trace/trace_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace plomar {

int64_t PixelOf(double v) {
  constexpr double kFar = 1.0e7;
  // std::clamp passes a NaN through and casting one to an integer is undefined, so this test comes
  // first.
  if (std::isnan(v)) return static_cast<int64_t>(kFar);
  return static_cast<int64_t>(std::trunc(std::clamp(v, -kFar, kFar)));
}

int64_t TraceHalfHeight(int64_t height) { return (height - 60) / 2; }

std::vector<LevelLine> TraceLevelLines(int64_t height, double zoomY) {
  const int64_t hh = TraceHalfHeight(height);
  const double ym = static_cast<double>(30 + hh);
  std::vector<LevelLine> lines;
  for (double s : {1.0, 0.707106, 0.5, 0.25}) {
    const double db = std::trunc(20.0 * std::log10(s * zoomY));
    // A zoom of 0 makes the logarithm infinite, which must not reach the integer cast. At zoom 1
    // the labels are 0, -3, -6 and -12 dB.
    const std::string label = (std::isfinite(db) ? std::to_string(static_cast<int64_t>(db)) : std::string("-inf")) + "dB";
    lines.push_back({PixelOf(s * static_cast<double>(hh) + ym), label});
    lines.push_back({PixelOf(ym - s * static_cast<double>(hh)), label});
  }
  return lines;
}

TimeSteps TraceTimeSteps(double d) {
  // Exact comparison matches only the very same literals; other spans get the default steps of
  // TimeSteps.
  if (d == 0.00025 || d == 0.0005) return {0.000025, 0.0001};
  if (d == 0.001) return {0.00005, 0.0002};
  if (d == 0.002) return {0.0001, 0.0005};
  if (d == 0.004) return {0.0002, 0.001};
  if (d == 0.008) return {0.0005, 0.002};
  if (d == 0.016) return {0.001, 0.005};
  if (d == 0.032) return {0.002, 0.01};
  return {};
}

std::string MillisecondText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", 1000.0 * seconds);
  return text;
}

std::vector<TimeLine> TraceTimeLines(double start, double duration, int64_t width) {
  std::vector<TimeLine> lines;
  if (!(duration > 0.0) || !std::isfinite(start)) return lines;
  const TimeSteps steps = TraceTimeSteps(duration);
  const auto from = static_cast<int64_t>(std::trunc(start / steps.minor));
  const auto to = static_cast<int64_t>(std::trunc((start + duration) / steps.minor + 1.0));
  const double span = static_cast<double>(width - 65);
  for (int64_t i = from; i <= to; ++i) {
    // Multiplying the index keeps rounding errors from adding up along the axis.
    const double t = static_cast<double>(i) * steps.minor;
    const int64_t x = PixelOf(40.0 + (t - start) * span / duration);
    if (x <= 40 || x >= width - 25) continue;
    const double q = t / steps.major;
    // The quotient is rarely a whole number in floating point; minor lines miss one by at least
    // 0.2, so the tolerance cannot promote them.
    const bool major = std::abs(q - std::round(q)) < 0.001;
    lines.push_back({x, major, major ? MillisecondText(t) : std::string()});
  }
  return lines;
}

FrameSpan TraceFrameSpan(int64_t startFrame, double start, double duration, double frameDuration) {
  if (!(frameDuration > 0.0)) return {startFrame, startFrame};
  const double base = static_cast<double>(startFrame);
  // With start frame 100, frames of 0.5 ms and a window from 1.1 to 3.1 ms, this gives 102 and
  // 106.
  return {PixelOf(base + start / frameDuration), PixelOf(base + (start + duration) / frameDuration)};
}

int64_t ShowBlockID(double sampleRateKHz, double start) { return PixelOf(sampleRateKHz * start * 1000.0); }

int64_t TraceMapping::X(int64_t sample) const {
  return PixelOf((static_cast<double>(sample - first) * period - offset) * rate);
}

int64_t TraceMapping::Y(double value) const { return PixelOf(static_cast<double>(hh) - value * scale); }

TraceMapping MapTraceWindow(double start, double duration, double graphFreq, int64_t validSamples, int64_t width,
                            int64_t height, double zoomY) {
  TraceMapping m;
  m.hh = TraceHalfHeight(height);
  m.period = std::trunc(graphFreq) > 0.0 ? 1.0 / graphFreq : 1.0 / 48000.0;
  // A value of zoomY / 2 reaches the top edge.
  m.scale = zoomY > 0.0 ? 2.0 * static_cast<double>(m.hh) / zoomY : 0.0;
  // A span of 0 (before the span list is filled) draws no samples.
  if (!(duration > 0.0) || !std::isfinite(start) || validSamples < 1) return m;
  m.rate = static_cast<double>(width - 65) / duration;
  const double first = std::trunc(start / m.period);
  const double last = std::trunc((start + duration) / m.period);
  // Capping at validSamples, one past the final index, leaves last below first when the window
  // starts after the data.
  m.first = first > 0.0 ? static_cast<int64_t>(std::min(first, static_cast<double>(validSamples))) : 0;
  m.last = static_cast<int64_t>(std::min(last, static_cast<double>(validSamples - 1)));
  // Uses the capped first, so a negative start gives a negative offset and sample 0 lands right of
  // the edge.
  m.offset = start - static_cast<double>(m.first) * m.period;
  return m;
}

}  // namespace plomar
