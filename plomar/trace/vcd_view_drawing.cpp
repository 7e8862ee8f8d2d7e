#include "plomar/trace/vcd_view_drawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace plomar::vcdview {

namespace {

int64_t Trunc(double v) { return static_cast<int64_t>(v); }

std::string Hex(int64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
  return buf;
}

// ---- Frame annotations ----

constexpr Color kNumberColor = 0xE0E0E0;
constexpr Color kEvenRow = 0x404050;
constexpr Color kOddRow = 0x505070;
constexpr Color kHighName = 0xA0F0A0;
constexpr Color kLowName = 0x70A070;

class FrameAnnotator {
 public:
  FrameAnnotator(Painter& p, const WaveInput& in)
      : p_(p), in_(in), rec_(*in.record), frames_(*in.frames), u_(static_cast<int64_t>(SampleCount(in.record)) - 1) {
    w0_ = Trunc(p.TextWidth("0"));
    w255_ = Trunc(p.TextWidth("255"));
    clock_ = in.traces->order.empty() ? 0 : in.traces->order[0];
  }

  // Frames that start in the window: from s, walking forward to sample `end`.
  void Forward(int64_t f, int64_t s, int64_t end) {
    const int64_t i = TimePtrSearch(&rec_, s);
    if (i < 0 || i + 1 > u_) return;
    const Shape shape = ShapeOf(f);
    if (!shape.valid) return;
    const int64_t edge = AfterEdge(i, s);
    int64_t ref = Clk(edge);
    int64_t xPrev = X(s);
    int64_t xRow = xPrev;
    int64_t n = 0;
    int64_t current = 0;
    const int64_t last = std::min(end, u_);
    for (int64_t k = edge + 1; k <= last; ++k) {
      if (Clk(k) == ref) continue;
      const int64_t xk = X(SampleTime(rec_, k));
      const int64_t column = n % shape.k;
      const int64_t row = n / shape.k;
      if (Column(column, xPrev, xk) && row < 48 && column == 0) Name(f, row, xPrev, xk);
      if (row != current) {
        Band(current, xRow, xPrev);
        xRow = xPrev;
        current = row;
      }
      ++n;
      xPrev = xk;
      ref = Clk(k);
    }
  }

  // A frame that starts before the window and ends in it at e: slots are
  // counted back from its end, down to sample `first` - 20.
  void Backward(int64_t f, int64_t e, int64_t first) {
    const int64_t found = TimePtrSearch(&rec_, e);
    if (found < 0) return;
    const int64_t i = found + 1 > u_ ? found + 1 : AfterEdge(found, e);
    const Shape shape = ShapeOf(f);
    if (!shape.valid) return;
    int64_t ref = Clk(i);
    int64_t xPrev = X(e);
    int64_t xRowEnd = xPrev;
    int64_t q = shape.r * shape.k;
    for (int64_t k = i; k >= std::max<int64_t>(first - 20, 0); --k) {
      if (Clk(k) == ref) continue;
      // Seen from the right, the edge lies at the sample after k.
      const int64_t xk = X(SampleTime(rec_, k + 1));
      const int64_t column = ((q % shape.k) + shape.k) % shape.k;
      const int64_t row = q / shape.k;
      if (Column(column, xk, xPrev) && column == 0 && row >= 0 && row < 48 && xk > 0) Name(f, row, xk, xPrev);
      // The first slot of a row completes that row, row 0 included.
      if (q >= 0 && q % shape.k == 0 && q / shape.k <= shape.r - 1) {
        Band(q / shape.k, xk, xRowEnd);
        xRowEnd = xk;
      }
      --q;
      xPrev = xk;
      ref = Clk(k);
    }
  }

 private:
  struct Shape {
    int64_t r = 0, k = 0;
    bool valid = false;
  };
  Shape ShapeOf(int64_t f) const {
    const FrameContent& frame = frames_[static_cast<size_t>(f)];
    Shape s{frame.Rows, frame.Columns, frame.Rows > 0 && frame.Columns > 0};
    return s;
  }
  int64_t Clk(int64_t k) const { return Level(rec_, k, clock_); }
  // The sample just after the clock edge that opens a frame at time t: the
  // first after `before` whose clock level differs, among the samples stamped
  // t at most. A file that changes data and clock under one time mark (the
  // analyzer's, with no edge delay) holds two samples at t, the edge in the
  // second; so does the start of a record at t = 0. before + 1 otherwise.
  int64_t AfterEdge(int64_t before, int64_t t) const {
    for (int64_t k = before + 1; k <= u_ && SampleTime(rec_, k) <= t; ++k) {
      if (Clk(k) != Clk(before)) return k;
    }
    return before + 1;
  }
  int64_t X(int64_t t) const { return TraceX(t, in_.view.position, in_.view.span, in_.width); }

  // The column number of a slot when it fits; true when drawn.
  bool Column(int64_t column, int64_t left, int64_t right) {
    if (!(w0_ < right - left - 4)) return false;
    p_.SetColor(kNumberColor);
    p_.DrawText(Hex(column), Trunc(static_cast<double>(left + right - w0_) / 2.0), 40);
    return true;
  }
  void Name(int64_t f, int64_t row, int64_t left, int64_t right) {
    const std::string text = GetCWBitName(frames_, f, row);
    if (text.size() < 2) return;
    p_.SetColor(text[0] == 'H' ? kHighName : kLowName);
    for (size_t j = 1; j < text.size(); ++j) {
      const std::string letter(1, text[j]);
      const int64_t wj = Trunc(p_.TextWidth(letter));
      p_.DrawText(letter, Trunc(static_cast<double>(left + right - wj) / 2.0), 52 + 14 * static_cast<int64_t>(j));
    }
  }
  void Band(int64_t row, int64_t left, int64_t right) {
    p_.SetColor(row % 2 == 0 ? kEvenRow : kOddRow);
    if (right > left) p_.FillRect(left, 0, right - left, 26);
    p_.SetColor(kNumberColor);
    if (w255_ < right - left - 4) {
      const std::string label = std::to_string(row);
      const int64_t wl = Trunc(p_.TextWidth(label));
      p_.DrawText(label, Trunc(static_cast<double>(left + right - wl) / 2.0), 20);
    }
  }

  Painter& p_;
  const WaveInput& in_;
  const VcdSlots& rec_;
  const FrameList& frames_;
  int64_t u_;
  int64_t w0_ = 0, w255_ = 0;
  int64_t clock_ = 0;
};

void VcdViewDrawingDrawCursor(Painter& p, const WaveInput& in, int64_t cursor, Color color) {
  const ViewState& v = in.view;
  if (cursor == -1 || cursor < v.position || cursor > v.position + v.span) return;
  int64_t x = TraceX(cursor, v.position, v.span, in.width);
  p.SetPenWidth(3);
  p.SetColor(color);
  p.DrawLine(x - 1, 118, x - 1, in.height - 40);
  p.SetPenWidth(1);
  const std::string label = std::to_string(cursor) + " ns";
  const auto w = static_cast<double>(Trunc(p.TextWidth(label)));
  if (static_cast<double>(x) - w / 2 < 0) x = Trunc(w / 2);
  if (static_cast<double>(x) + w / 2 > static_cast<double>(in.width)) x = Trunc(static_cast<double>(in.width) - w / 2);
  p.DrawText(label, Trunc(static_cast<double>(x) - w / 2), in.height - 24);
}

// The step line of one trace: one horizontal per level run and at most one
// vertical per pixel column; neighbouring columns that each swing between
// both levels are filled as one block, as their verticals would cover it.
void DrawLevels(Painter& p, const VcdSlots& rec, const WaveInput& in, size_t trace, int64_t first, int64_t last) {
  const TraceList& list = *in.traces;
  const int64_t wire = list.order[trace];
  const int64_t base = list.pos[trace] + 6;
  p.SetColor(list.color[trace]);
  const ViewState& v = in.view;
  int64_t prevX = 0;
  int64_t prevY = base - 22 * Level(rec, first, wire);
  int64_t runX = 0;  // where the horizontal at prevY began
  int64_t colLo = prevY, colHi = prevY;
  bool busy = false;  // a block of swinging columns from busyFrom to busyTo
  int64_t busyFrom = 0, busyTo = 0;
  auto flushBusy = [&] {
    if (!busy) return;
    if (busyFrom == busyTo) {
      p.DrawLine(busyFrom, base - 22, busyFrom, base);
    } else {
      p.FillRect(busyFrom, base - 22, busyTo - busyFrom + 1, 22);
    }
    busy = false;
  };
  auto closeColumn = [&] {
    if (colLo == colHi) return;
    if (busy && prevX == busyTo + 1) {
      busyTo = prevX;
      return;
    }
    flushBusy();
    busy = true;
    busyFrom = busyTo = prevX;
  };
  // Sample times never decrease, so x does not either: a column is done once
  // a sample lies right of it.
  for (int64_t n = first + 1; n <= last; ++n) {
    const int64_t x = TraceX(SampleTime(rec, n), v.position, v.span, in.width);
    const int64_t y = base - 22 * Level(rec, n, wire);
    if (x != prevX) {
      closeColumn();
      colLo = colHi = prevY;
      prevX = x;
    }
    if (y != prevY) {
      // Between two neighbouring swinging columns the block covers the step.
      if (x != runX && !(busy && runX == busyTo && x == runX + 1)) {
        flushBusy();
        p.DrawLine(runX, prevY, x, prevY);
      }
      runX = x;
      colLo = std::min(colLo, y);
      colHi = std::max(colHi, y);
      prevY = y;
    }
  }
  closeColumn();
  flushBusy();
  if (prevX != runX) p.DrawLine(runX, prevY, prevX, prevY);
}

// Clock-edge marks with the lanes' bit values, then the step line of every
// shown trace.
void DrawWires(Painter& p, const WaveInput& in, int64_t first, int64_t last) {
  const VcdSlots& rec = *in.record;
  const TraceList& list = *in.traces;
  const ViewState& v = in.view;
  const int64_t w = in.width;
  const int64_t h = in.height;
  const int64_t gap = Trunc(p.TextWidth("0") + 4.0);
  const int64_t lanes = std::min<int64_t>(list.nbrOfSwData, static_cast<int64_t>(list.order.size()) - 1);
  const int64_t clock = list.order[0];
  const int64_t ref = first >= 1 ? first - 1 : first;
  int64_t lastEdgeX = TraceX(SampleTime(rec, ref), v.position, v.span, w);
  int lastClock = Level(rec, ref, clock);
  std::array<int, 9> lastLanes{};
  for (int64_t j = 0; j < lanes; ++j)
    lastLanes[static_cast<size_t>(j)] = Level(rec, ref, list.order[static_cast<size_t>(j + 1)]);
  for (int64_t n = first; n <= last; ++n) {
    const int clock_level = Level(rec, n, clock);
    if (clock_level == lastClock) continue;
    const int64_t x = TraceX(SampleTime(rec, n), v.position, v.span, w);
    const bool mark = x - lastEdgeX > gap;
    if (mark) {
      p.SetColor(0x606060);
      p.DrawLine(x, 26, x, h - 40);
    }
    for (int64_t j = 0; j < lanes; ++j) {
      const int level = Level(rec, n, list.order[static_cast<size_t>(j + 1)]);
      if (mark) {
        p.SetColor(list.color[static_cast<size_t>(j + 1)]);
        p.DrawText(level != lastLanes[static_cast<size_t>(j)] ? "1" : "0",
                   Trunc(static_cast<double>(x + 2) - static_cast<double>(gap) / 2.0),
                   list.pos[static_cast<size_t>(j)] + 28);
      }
      lastLanes[static_cast<size_t>(j)] = level;
    }
    lastEdgeX = x;
    lastClock = clock_level;
  }
  for (size_t i = 0; i < list.order.size(); ++i) DrawLevels(p, rec, in, i, first, last);
}

}  // namespace

// ---- Overview strip ----

void DrawScrollBackground(Painter& p, int64_t w, int64_t h, const StripScale& scale, const FrameList& frames) {
  p.SetColor(0x000000);
  p.FillRect(0, 0, w, h);
  p.SetColor(0xA0A0A0);
  p.DrawLine(16, h - 25, w - 16, h - 25);
  p.DrawLine(16, h - 25, 16, h - 20);
  p.DrawLine(w - 16, h - 25, w - 16, h - 20);
  p.SetColor(0xFFFFFF);
  const auto w0 = static_cast<double>(Trunc(p.TextWidth("0")));
  p.DrawText("0", Trunc(16 - w0 / 2), h - 7);
  p.DrawText(scale.unit, Trunc(16 + w0 / 2 + 4), h - 7);
  const std::string end = std::to_string(scale.n);
  const auto w1 = static_cast<double>(Trunc(p.TextWidth(end)));
  p.DrawText(end, Trunc(static_cast<double>(w - 16) - w1 / 2), h - 7);
  // An axis without length has no ticks and no frames to place.
  if (!scale.Usable()) return;
  const int64_t step = scale.StepUnits();
  const int64_t px = scale.StepPixels();
  if (step > 0) {
    for (int64_t j = 1; j < scale.Divisions(); ++j) {
      const int64_t xj = j * px + 16;
      p.SetColor(0xA0A0A0);
      p.DrawLine(xj, h - 25, xj, h - 22);
      p.SetColor(0xFFFFFF);
      const std::string label = std::to_string(j * step);
      const auto wl = static_cast<double>(Trunc(p.TextWidth(label)));
      p.DrawText(label, Trunc(static_cast<double>(xj) - wl / 2), h - 7);
    }
  }
  if (frames.empty()) return;
  auto stamp = [&](size_t i) { return static_cast<int64_t>(frames[i].TimeStamp); };
  int64_t a = scale.X(stamp(0));
  p.SetColor(0x707070);
  p.FillRect(16, 5, a, h - 32);
  int c = 0;
  const size_t count = frames.size();
  for (size_t i = 1; i < count; ++i) {
    const int64_t b = scale.X(stamp(i));
    // Bands narrower than a pixel are left to the band that covers it.
    if (b != a) {
      p.SetColor(c == 0 ? 0x70E070 : 0x70B070);
      p.FillRect(16 + a, 5, b - a, h - 32);
    }
    a = b;
    c = 1 - c;
  }
  p.SetColor(0x707070);
  p.FillRect(16 + a, 5, (w - 16) - a - 16, h - 32);
}

void DrawScrollMarker(Painter& p, int64_t h, const StripScale& scale, int64_t position, int64_t span) {
  const int64_t width = std::max<int64_t>(scale.X(span), 2);
  p.FillRectTranslucent(16 + scale.X(position), 3, width, h - 28, 0x00FFFF, 0x1F);
}

// ---- Name column ----

int64_t NameColumnWidth(Painter& p, const std::vector<std::string>& names) {
  p.SetTextSize(14);
  int64_t n = 0;
  for (const std::string& name : names) n = std::max(n, Trunc(p.TextWidth(name + " (CLK)")));
  return n + 28;
}

void DrawTraceNames(Painter& p, int64_t w, int64_t h, const TraceList& list) {
  p.SetColor(0x000000);
  p.FillRect(0, 0, w, h);
  p.SetTextSize(14);
  auto right = [&](const std::string& text, int64_t edge, int64_t y) {
    p.DrawText(text, edge - Trunc(p.TextWidth(text)), y);
  };
  p.SetColor(0xFFFFFF);
  right("Row", w - 10, 20);
  right("Column", w - 10, 40);
  p.SetColor(0x909090);
  p.DrawLine(0, 48, w, 48);
  p.SetColor(0xFFFFFF);
  right("CW", w - 10, 90);
  p.SetColor(0x909090);
  p.DrawLine(0, 118, w, 118);
  for (size_t k = 0; k < list.order.size(); ++k) {
    p.SetColor(list.color[k]);
    right(list.label[k], w - 18, list.pos[k]);
  }
  if (list.extraSeparatorY >= 0) {
    p.SetColor(0x909090);
    p.DrawLine(0, list.extraSeparatorY, w, list.extraSeparatorY);
  }
  const double th = p.TextHeight();
  const int64_t a = Trunc(3.0 - th / 2.0);
  const auto ih = Trunc(th);
  p.SetColor(0xA0A0A0);
  for (size_t k = 1; k < list.pos.size(); ++k) {
    const int64_t y = list.pos[k];
    p.FillTriangle(w - 12, y + 2, w - 6, y + 2 + a, w - 12, y + 8 - ih);
    p.FillTriangle(10, y + 2, 4, y + 2 + a, 10, y + 8 - ih);
  }
}

// ---- Waveform area ----

FrameCall ChooseFrameCall(int64_t s, int64_t e, int64_t p, int64_t span) {
  // A frame that starts exactly at the window's start is drawn as one that
  // starts before it, one that ends exactly at its end as one that ends after.
  if (s <= p && e > p) return e < p + span ? FrameCall::kInfo2 : FrameCall::kInfo4;
  if (p < s && e <= p + span) return FrameCall::kInfo3;
  if (p < s && e > p + span) return FrameCall::kInfo1;
  return FrameCall::kNone;
}

std::vector<VisibleFrame> CollectVisibleFrames(const FrameList& frames, int64_t p, int64_t span) {
  std::vector<VisibleFrame> out;
  if (frames.empty()) return out;
  const int64_t last = frames.LastIndex();
  int64_t k = FramePtrSearch(frames, p);
  if (k >= 1) {
    --k;
  } else if (k == -1) {
    // Past the record's frames nothing before the last frame can reach the
    // window; before them the collection starts at frame 0.
    k = p >= static_cast<int64_t>(frames[0].TimeStamp) && last >= 1 ? last : 0;
  }
  int64_t running = 0;
  while (running < p + span && k <= last) {
    running = static_cast<int64_t>(frames[static_cast<size_t>(k)].TimeStamp);
    out.push_back({k, running});
    ++k;
  }
  return out;
}

void DrawTraceBackground(Painter& p, const WaveInput& in) {
  const int64_t w = in.width;
  const int64_t h = in.height;
  const ViewState& v = in.view;
  p.SetTextSize(0);
  p.SetPenWidth(1);
  p.SetColor(0x000000);
  p.FillRect(0, 0, w, h);
  const int64_t u = static_cast<int64_t>(SampleCount(in.record)) - 1;
  const int64_t first = TimePtrSearch(in.record, v.position);
  int64_t last = TimePtrSearch(in.record, v.position + v.span);
  if (last >= 0) last = std::min(last + 20, u);

  // Frame rows.
  if (in.frames != nullptr && u >= 0 && v.span > 0) {
    const std::vector<VisibleFrame> list = CollectVisibleFrames(*in.frames, v.position, v.span);
    FrameAnnotator annotate(p, in);
    for (size_t i = 0; i + 1 < list.size(); ++i) {
      const int64_t s = list[i].start;
      const int64_t e = list[i + 1].start;
      const int64_t f = list[i].index;
      const FrameCall call = ChooseFrameCall(s, e, v.position, v.span);
      if (call == FrameCall::kNone) continue;
      const Color band = f % 2 == 0 ? 0x305020 : 0x204020;
      p.SetColor(band);
      switch (call) {
        case FrameCall::kInfo1:
          p.FillRect(TraceX(s, v.position, v.span, w), 26, w, 92);
          annotate.Forward(f, s, last + 20);
          break;
        case FrameCall::kInfo2:
          p.FillRect(0, 26, TraceX(e, v.position, v.span, w), 92);
          annotate.Backward(f, e, first);
          break;
        case FrameCall::kInfo3: {
          const int64_t xs = TraceX(s, v.position, v.span, w);
          p.FillRect(xs, 26, TraceX(e, v.position, v.span, w) - xs, 92);
          annotate.Forward(f, s, TimePtrSearch(in.record, e) + 20);
          break;
        }
        case FrameCall::kInfo4:
          p.FillRect(0, 26, w, 92);
          annotate.Forward(f, s, TimePtrSearch(in.record, e) + 3);
          break;
        case FrameCall::kNone:
          break;
      }
    }
  }
  p.SetColor(0x909090);
  p.DrawLine(0, 48, w, 48);
  VcdViewDrawingDrawCursor(p, in, v.cursor1, 0xFFA0A0);
  VcdViewDrawingDrawCursor(p, in, v.cursor2, 0x00FFFF);
  if (v.cursor1 != -1 && v.cursor2 != -1) {
    const int64_t d = v.cursor1 - v.cursor2;
    const std::string text = "Delta T: " + std::to_string(d < 0 ? -d : d) + " ns";
    const auto tw = static_cast<double>(Trunc(p.TextWidth(text)));
    p.SetColor(0xFFFFC0);
    p.DrawText(text, Trunc(static_cast<double>(w) / 2 - tw / 2), h - 4);
  }
  p.SetTextSize(12);
  // A record without samples shows no wires.
  if (first >= 0 && in.traces != nullptr && !in.traces->order.empty() && v.span > 0) {
    DrawWires(p, in, first, last);
  }

  p.SetColor(0xD0D0D0);
  p.SetTextSize(12);
  std::string left = "< " + std::to_string(v.position) + " ns";
  std::string right = std::to_string(v.position + v.span) + " ns";
  if (in.frames != nullptr) {
    if (const int64_t f = FramePtrSearch(*in.frames, v.position); f > -1) left += " - frame " + std::to_string(f);
    if (const int64_t f = FramePtrSearch(*in.frames, v.position + v.span); f > -1) {
      right += " - frame " + std::to_string(f);
    }
  }
  right += " >";
  p.DrawText(left, 2, h - 4);
  p.DrawText(right, w - Trunc(p.TextWidth(right) + 2.0), h - 4);
}

}  // namespace plomar::vcdview
