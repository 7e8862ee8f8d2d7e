/*
 * Turns trace times into labels and pixel places on the time row, and clicks on it back into
 * times. StripTime pairs become nanoseconds in double before places are worked out, and input that
 * gives no usable mark, position or time comes back as nullopt. Nothing here keeps state.
 */
#include "nelvo/backend/views/frame/top_strip_paint.h"

#include <cmath>
#include <cstdio>

namespace nelvo::views {

std::string TimeLabel(StripTime t) {
  char text[48];
  // ms 61234 with ns 567089 prints as 61.234.567.089.
  std::snprintf(text, sizeof text, "%u.%03u.%03u.%03u", t.ms / 1000, t.ms % 1000, t.ns / 1000, t.ns % 1000);
  return text;
}

TimeRow TimeRowFor(int clientWidth) {
  TimeRow row;
  row.span = clientWidth - 230;
  const int bar = row.span - 30;
  // The added pixel makes neighbouring marks meet or overlap instead of leaving gaps: a bar of 740
  // steps by 5 or 6 and draws 6 wide.
  row.sliceWidth = bar / kStripSlices + 1;
  for (int b = 0; b < kStripSlices; ++b) row.sliceX[b] = 120 + (b * bar) / kStripSlices;
  row.endLabelX = row.span + 105;
  return row;
}

std::optional<int> TriggerMarkX(double triggerNs, StripTime start, StripTime end, int span) {
  if (triggerNs == 0) return std::nullopt;
  const double length = end.Nanoseconds() - start.Nanoseconds();
  if (length == 0) return std::nullopt;
  const double p = (triggerNs - start.Nanoseconds()) * span / length;
  // Checked before the cast, since converting a double outside int's range is undefined.
  if (!std::isfinite(p) || std::fabs(p) > 1e9) return std::nullopt;
  return static_cast<int>(p) + 113;
}

std::optional<int> TimeScrollPosition(StripTime position, StripTime end) {
  const double e = end.Nanoseconds();
  if (e == 0) return std::nullopt;
  const double p = position.Nanoseconds() * 100 / e;
  if (!std::isfinite(p) || std::fabs(p) > 1e9) return std::nullopt;
  return static_cast<int>(p);
}

std::optional<StripTime> TimeBarClick(int x, int y, int timeRowWidth, StripTime start, StripTime end) {
  const int w = timeRowWidth;
  if (y < 6 || y > 79 || x <= 105 || w <= 0) return std::nullopt;
  const double s = start.Nanoseconds();
  const double t = s + (end.Nanoseconds() - s) / w * (x - 105);
  // The negated test also rejects NaN; the upper bound keeps ms within 32 bits.
  if (!(t >= 0) || t >= 4294967296.0 * 1e6) return std::nullopt;
  StripTime out;
  out.ms = static_cast<uint32_t>(t / 1e6);
  out.ns = static_cast<uint32_t>(t - static_cast<double>(out.ms) * 1e6);
  return out;
}

}  // namespace nelvo::views
