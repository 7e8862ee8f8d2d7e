/*
 * Turns a recorded trace into what the viewer needs to draw and to respond to input. Bisections
 * map a time to a sample or a frame, and StripScale converts between nanoseconds and overview
 * pixels. BuildTraceList lays out rows from the snapshot CurrentTraceSource takes of the Module1
 * globals. The mouse, wheel and key handlers change one shared ViewState and return which part has
 * to be redrawn. A press must come before its drags and release, because it stores the x they
 * compare against.
 */
#include "plomar/trace/vcd_view_model.h"

#include <cmath>

#include "plomar/model/module1.h"

namespace plomar::vcdview {

namespace {

// Adding as doubles avoids integer overflow. Truncation gives the lower of two neighbours, 3 for 3
// and 4, which is what lets the loop in TimePtrSearch end.
int64_t Mid(int64_t lo, int64_t hi) {
  return static_cast<int64_t>((static_cast<double>(lo) + static_cast<double>(hi)) / 2.0);
}

int64_t Stamp(const FrameList& frames, int64_t i) {
  return static_cast<int64_t>(frames[static_cast<size_t>(i)].TimeStamp);
}

// Clamp of a window start against the record's end, then against 0.
int64_t ClampStart(int64_t position, int64_t span, int64_t end) {
  // The order matters: when the record is shorter than the window, end - span is negative and the
  // second test brings the start back to 0.
  if (position > end - span) position = end - span;
  if (position < 0) position = 0;
  return position;
}

}  // namespace

// Returns the last sample strictly before t, or 0 when there is none, and -1 for an empty record.
// With times 0, 0, 10, 20 and t = 10 the result is 1, so the sample at t is the next one. The last
// index is never returned when there are two or more samples; callers that need the end add to the
// result.
int64_t TimePtrSearch(const VcdSlots* record, int64_t t) {
  const int64_t u = static_cast<int64_t>(SampleCount(record)) - 1;
  if (u < 0) return -1;
  int64_t lo = 0;
  int64_t hi = u;
  int64_t mid = Mid(lo, hi);
  while (mid != lo) {
    if (SampleTime(*record, mid) < t) {
      lo = mid;
    } else {
      hi = mid;
    }
    mid = Mid(lo, hi);
  }
  return mid;
}

// Returns -1 with fewer than two frames, since a frame's length comes from the distance between
// two stamps.
int64_t FramePtrSearch(const FrameList& frames, int64_t t) {
  const int64_t n = frames.LastIndex();
  if (n < 1) return -1;
  if (t < Stamp(frames, 0)) return -1;
  // The last frame has no successor, so it borrows the length of the one before it: with final
  // stamps 900 and 1000, times after 1000 up to 1100 still belong to it.
  const int64_t length = Stamp(frames, n) - Stamp(frames, n - 1);
  if (Stamp(frames, n) < t && t <= Stamp(frames, n) + length) return n;
  if (Stamp(frames, n) + length < t) return -1;
  int64_t hi = n;
  int64_t lo = 0;
  int64_t mid = Mid(lo, hi);
  // In order, a bisection ends within about log2(n) rounds; stamps out of
  // order may keep it going, so the rounds are bounded.
  for (int round = 0; round < 130; ++round) {
    // The round reads mid + 1 as well, so mid may be at most n - 1.
    if (mid < 0 || mid >= n) return -1;
    int64_t s = Stamp(frames, mid);
    if (t <= s) hi = mid;
    s = Stamp(frames, mid + 1);
    if (s < t) lo = mid;
    mid = Mid(lo, hi);
    if (mid < 0 || mid >= n) return -1;
    if (s == t) return mid;
    if (Stamp(frames, mid) <= t && t < Stamp(frames, mid + 1)) return mid;
  }
  return -1;
}

// ---- Control-word bits ----

std::string GetCWBitName(const FrameContent& frame, int64_t row) {
  // Row 0 is the highest of the 48 bits, row 47 bit 0. The result is the bit's level, H or L,
  // followed by its name; the drawing code picks the colour from that first letter and skips an
  // empty result.
  if (row < 0 || row > 47) return "";
  static constexpr const char* kCommon[48] = {
      "PREQ",  "CMD2",  "CMD1",  "CMD0",  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      "STA7",  "STA6",  "STA5",  "STA4",  "STA3",  "STA2",  "STA1",  "STA0",  "PHY",   nullptr, nullptr, nullptr,
      nullptr, nullptr, nullptr, nullptr, nullptr, "DYN3",  "DYN2",  "DYN1",  "DYN0",  "PAR",   "NAK",   "ACK"};
  // Rows 4 to 23, then 33 to 40.
  static constexpr const char* kPing[28] = {"RSVD", "SSP", "BREQ", "BREL", "SL11", "SL11", "SL10", "SL10", "SL9", "SL9",
                                            "SL8",  "SL8", "SL7",  "SL7",  "SL6",  "SL6",  "SL5",  "SL5",  "SL4", "SL4",
                                            "SL3",  "SL3", "SL2",  "SL2",  "SL1",  "SL1",  "SL0",  "SL0"};
  static constexpr const char* kAccess[28] = {
      "DEV3", "DEV2", "DEV1", "DEV0", "REGF", "REGE", "REGD", "REGC", "REGB", "REGA", "REG9", "REG8", "REG7", "REG6",
      "REG5", "REG4", "REG3", "REG2", "REG1", "REG0", "DAT7", "DAT6", "DAT5", "DAT4", "DAT3", "DAT2", "DAT1", "DAT0"};
  const std::string level = Module1::Bit_Test(frame.iCmd, 47 - row) == 1 ? "H" : "L";
  if (const char* name = kCommon[row]) return level + name;
  // Joins the two row ranges into one index: row 4 gives 0, row 23 gives 19, row 33 gives 20 and
  // row 40 gives 27.
  const size_t k = static_cast<size_t>(row <= 23 ? row - 4 : row - 33 + 20);
  // Without a command these rows stay unnamed, while the rows in kCommon have already been
  // answered above.
  const int code = frame.Command ? frame.Command->Code : -1;
  if (code == 0) return level + kPing[k];
  if (code == 2 || code == 3) return level + kAccess[k];
  return "";
}

std::string GetCWBitName(const FrameList& frames, int64_t frame, int64_t row) {
  if (row < 0 || row > 47 || frame < 0 || frame > frames.LastIndex()) return "";
  return GetCWBitName(frames[static_cast<size_t>(frame)], row);
}

// ---- Trace list ----

TraceSource CurrentTraceSource() {
  TraceSource s;
  s.names = Module1::strVcdName;
  s.clock = Module1::iVCDClockID;
  // Lanes without an ID become -1, which BuildTraceList skips.
  for (size_t n = 0; n < 8; ++n) s.data[n] = n < Module1::iVCDDataID.size() ? Module1::iVCDDataID[n] : -1;
  s.drawExtra = Module1::flgDrawExtraTraces == 1;
  return s;
}

// k is the row's place in the list, not the wire's ID. Colours repeat when the palette runs out:
// with 4 colours, row 5 gets colour 1.
Color TraceColorOf(int64_t k) {
  const auto& set = Module1::ColorSet;
  if (k < 0 || set.empty()) return 0;
  const size_t palette = std::min<size_t>(set.size(), 256);
  return set[static_cast<size_t>(k) % palette];
}

void BuildTraceList(const TraceSource& source, TraceList& list) {
  list.order.clear();
  list.pos.clear();
  list.color.clear();
  list.label.clear();
  list.extraSeparatorY = -1;
  const auto wires = static_cast<int64_t>(source.names.size());
  std::vector<uint8_t> shown(source.names.size(), 0);
  int64_t y = kNamesFirstY;
  auto add = [&](int64_t wire, std::string label) {
    list.order.push_back(wire);
    list.pos.push_back(y);
    list.color.push_back(TraceColorOf(static_cast<int64_t>(list.order.size()) - 1));
    list.label.push_back(std::move(label));
    y += kTraceStep;
  };
  auto name = [&](int64_t wire) -> std::string {
    return wire >= 0 && wire < wires ? source.names[static_cast<size_t>(wire)] : std::string();
  };
  if (source.clock >= 0 && source.clock < wires) shown[static_cast<size_t>(source.clock)] = 1;
  // The clock row is added even when its ID is invalid, because the drawing code takes order[0] as
  // the clock and the entries after it as data lanes.
  add(source.clock, name(source.clock) + " (CLK)");
  list.nbrOfSwData = 0;
  for (size_t n = 0; n < 8; ++n) {
    const int64_t d = source.data[n];
    if (d < 0 || d >= wires) continue;
    shown[static_cast<size_t>(d)] = 1;
    // The label keeps the lane number, so a skipped lane leaves a gap, such as D0 followed by D2.
    // A wire assigned to two lanes gets a row for each.
    add(d, name(d) + " (D" + std::to_string(n) + ")");
    ++list.nbrOfSwData;
  }
  if (source.drawExtra) {
    list.extraSeparatorY = y - 14;
    y += 10;
    for (int64_t i = 0; i < wires; ++i) {
      if (shown[static_cast<size_t>(i)] != 0) continue;
      if (list.extraTraceID == -1) list.extraTraceID = static_cast<int64_t>(list.order.size());
      add(i, name(i));
    }
  }
  list.endY = y;
}

// ---- Time bases ----

int64_t StripScale::X(int64_t t) const {
  if (!Usable()) return 0;
  const double x =
      static_cast<double>(t) / static_cast<double>(m) * static_cast<double>(width - 32) / static_cast<double>(n);
  // Far outside the strip a time still maps to a pixel the picture clips.
  if (x > 1e9) return 1'000'000'000;
  if (x < -1e9) return -1'000'000'000;
  return static_cast<int64_t>(x);
}

// Inverse of X, except that px includes the 16-pixel left margin while X leaves it out. With width
// 1032, n = 20 and m = 1000, time 5000 gives X = 250, and pixel 266 gives 5000 again.
int64_t StripScale::T(int64_t px) const {
  if (!Usable()) return 0;
  return static_cast<int64_t>(static_cast<double>((px - 16) * n) / static_cast<double>(width - 32) *
                              static_cast<double>(m));
}

int64_t StripScale::StepUnits() const {
  const int64_t d = Divisions();
  // Rounds the step down to a multiple of the division count: for 10 divisions, n = 250 gives 20.
  // When n is below d * d the step is 0 and the strip draws no ticks.
  return d * static_cast<int64_t>(static_cast<double>(n) / static_cast<double>(d * d));
}

int64_t StripScale::StepPixels() const {
  if (!Usable()) return 0;
  return static_cast<int64_t>(static_cast<double>(StepUnits() * (width - 32)) / static_cast<double>(n));
}

StripScale MakeStripScale(int64_t maxTimeNs, int64_t width) {
  StripScale s;
  // Exactly 10,000,000 ns still uses microseconds. The division below drops the fraction, so
  // 12,500,000 ns becomes an axis of 12 ms.
  if (static_cast<double>(maxTimeNs) > 10'000'000.0) {
    s.unit = "ms";
    s.m = 1'000'000;
  } else {
    s.unit = "us";
    s.m = 1000;
  }
  s.n = maxTimeNs / s.m;
  s.width = width;
  return s;
}

int64_t RecordEndNs() {
  const double ns = static_cast<double>(Module1::iVCDMaxTime) * Module1::fVCDTimeScale;
  // Written as a negation so that NaN also ends up as 0. The cap at half the integer range leaves
  // room for sums such as position + span.
  if (!(ns > 0)) return 0;
  return ns >= 9.2e18 ? INT64_MAX / 2 : static_cast<int64_t>(ns);
}

// ---- Navigation ----

int64_t WheelSpan(int64_t span, int deltaY) {
  // The limits are tested before the step is applied; the result itself is not clamped.
  if (deltaY > 0 && span < kSpanMax) return static_cast<int64_t>(static_cast<double>(span) * kZoomStep);
  if (deltaY < 0 && span > kSpanMin) return static_cast<int64_t>(static_cast<double>(span) / kZoomStep);
  return span;
}

Redraw TracesWheel(ViewState& v, int64_t x, int deltaY, int64_t w, int64_t end) {
  if (w <= 0) return Redraw::kNone;
  // Time under the pointer, taken before the span changes so that it can stay at the same pixel.
  // With position 1000, span 1000, w = 500 and x = 250 it is 1500; if the span becomes 2000, xp is
  // 125, d is -500, and the new start 500 puts 1500 back at x = 250.
  const auto tp =
      static_cast<int64_t>(static_cast<double>(v.position) + static_cast<double>(v.span * x) / static_cast<double>(w));
  v.span = WheelSpan(v.span, deltaY);
  const int64_t s = v.span;
  const auto xp = static_cast<int64_t>(static_cast<double>((tp - v.position) * w) / static_cast<double>(s));
  const auto d = static_cast<int64_t>(static_cast<double>(s * (xp - x)) / static_cast<double>(w));
  v.position += d;
  if (v.position + s > end) v.position = end - s;
  if (v.position < 0) v.position = 0;
  return Redraw::kFull;
}

void TracesDown(ViewState& v, int64_t x) { v.traceXinit = x; }

Redraw TracesDrag(ViewState& v, int64_t x, int64_t w, int64_t end) {
  if (x == v.traceXinit || w <= 0) return Redraw::kNone;
  // Marks the gesture as a drag, so a release back at the same x does not set a cursor.
  v.flgTraceMove = 1;
  const auto d = static_cast<int64_t>(static_cast<double>(x - v.traceXinit) / static_cast<double>(w) *
                                      static_cast<double>(v.span));
  v.traceXinit = x;
  // Dragging right shows earlier times: 50 of 500 pixels at span 1000 moves the start back by 100.
  v.position = ClampStart(v.position - d, v.span, end);
  return Redraw::kFull;
}

Redraw TracesUp(ViewState& v, int64_t x, int64_t w, bool shift) {
  Redraw r = Redraw::kNone;
  if (v.flgTraceMove == 0 && x == v.traceXinit && w > 0) {
    const auto c = static_cast<int64_t>(static_cast<double>(v.position) +
                                        static_cast<double>(x) / static_cast<double>(w) * static_cast<double>(v.span));
    (shift ? v.cursor2 : v.cursor1) = c;
    r = Redraw::kTraces;
  }
  v.flgTraceMove = 0;
  return r;
}

Redraw TracesKey(ViewState& v, int key) {
  if (key != 27) return Redraw::kNone;
  // -1 means not set; the drawing code skips such a cursor.
  v.cursor1 = -1;
  v.cursor2 = -1;
  return Redraw::kTraces;
}

StripRedraw StripDown(ViewState& v, const StripScale& scale, int64_t x, int64_t end, const FrameList& frames) {
  v.scrollXinit = x;
  v.flgScrollMove = 1;
  v.position = ClampStart(scale.T(x), v.span, end);
  const auto count = static_cast<int64_t>(frames.size());
  for (int64_t i = 0; i < count; ++i) {
    const int64_t ts = Stamp(frames, i);
    // Snaps to a nearby frame, leaving a little lead-in: with a single stamp at 50000, a start of
    // 51000 becomes 49835. StripDrag does not snap.
    if (std::fabs(static_cast<double>(v.position - ts)) < 1800.0) v.position = ts - 165;
  }
  return StripRedraw::kMarker;
}

StripRedraw StripDrag(ViewState& v, const StripScale& scale, int64_t x, int64_t end) {
  if (v.flgScrollMove != 1 || x == v.scrollXinit) return StripRedraw::kNone;
  v.scrollXinit = x;
  v.position = ClampStart(scale.T(x), v.span, end);
  return StripRedraw::kBoth;
}

StripRedraw StripUp(ViewState& v) {
  v.flgScrollMove = 0;
  // The press asked for the marker alone, so the release requests both even when no drag happened.
  return StripRedraw::kBoth;
}

StripRedraw StripWheel(ViewState& v, int deltaY, int64_t end) {
  v.span = WheelSpan(v.span, deltaY);
  // Unlike TracesWheel, the start stays fixed while zooming unless the window would pass the
  // record's end.
  if (v.position + v.span > end) v.position = end - v.span;
  return StripRedraw::kBoth;
}

bool MoveToFrame(ViewState& v, const FrameList& frames, int64_t i) {
  if (i < 0 || i > frames.LastIndex()) return false;
  v.position = Stamp(frames, i) - kFrameMargin;
  // The window spans the frame plus a margin on both sides. The last frame has no next stamp, so
  // the current span is kept.
  if (i < frames.LastIndex()) v.span = Stamp(frames, i + 1) - Stamp(frames, i) + 2 * kFrameMargin;
  // Stamps never decrease; a list that breaks that still gets a window.
  if (v.span < 1) v.span = 1;
  return true;
}

}  // namespace plomar::vcdview
