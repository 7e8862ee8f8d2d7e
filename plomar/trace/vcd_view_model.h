#pragma once
// The VCD trace viewer's logic without a window: the lookups of a time in the
// imported samples and frames, the names of the control-word bits, the list of
// shown traces, the overview strip's scale and the navigation state that the
// mouse and key handlers and the trace parser's frame lists change.
//
// Every time here counts nanoseconds: frame stamps, sample times, the record's
// length, the visible window and the cursors.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "plomar/model/color.h"
#include "plomar/trace/frame_list.h"
#include "plomar/trace/vcd_import.h"

namespace plomar::vcdview {

// ---- Samples ----

inline size_t SampleCount(const VcdSlots* record) { return record == nullptr ? 0 : record->sampleTimeNs.size(); }
inline int64_t SampleTime(const VcdSlots& record, int64_t n) {
  return static_cast<int64_t>(record.sampleTimeNs[static_cast<size_t>(n)]);
}
// Level (0 or 1) of wire w at sample n; 0 for a wire the record has no level of.
inline int Level(const VcdSlots& record, int64_t n, int64_t w) {
  if (w < 0 || static_cast<size_t>(w / 64) >= record.wordsPerSample) return 0;
  const uint64_t word =
      record.sampleLevels[static_cast<size_t>(n) * record.wordsPerSample + static_cast<size_t>(w / 64)];
  return static_cast<int>((word >> (w % 64)) & 1U);
}

// Index of the last sample whose time is below t, kept within 0 to U - 1
// (0 when there is a single sample); -1 when there are no samples.
int64_t TimePtrSearch(const VcdSlots* record, int64_t t);
// Index of the frame that holds t; -1 before the first frame, after the
// assumed end of the last one (as long as the frame before it), with fewer
// than two frames, or when stamps out of order keep the search from ending.
int64_t FramePtrSearch(const FrameList& frames, int64_t t);

// ---- Control-word bits ----

// "H" or "L" (the row's bit of the control word) and the name of the field bit
// that row r carries; "" outside rows 0 to 47, for a frame index outside the
// list and for the command-dependent rows of a reserved opcode.
std::string GetCWBitName(const FrameContent& frame, int64_t row);
std::string GetCWBitName(const FrameList& frames, int64_t frame, int64_t row);

// ---- Trace list ----

// What the import left: wire names, the clock, lanes 0 to 7 (a value outside
// the wire list: lane unused) and the option to show every other wire.
struct TraceSource {
  std::vector<std::string> names;
  int64_t clock = 0;
  std::array<int64_t, 8> data{};
  bool drawExtra = false;
};
TraceSource CurrentTraceSource();  // from the import's globals

inline constexpr int64_t kNamesFirstY = 138;
inline constexpr int64_t kTraceStep = 28;

struct TraceList {
  std::vector<int64_t> order;  // wire index of each shown trace
  std::vector<int64_t> pos;    // baseline of its name; its levels sit around it
  std::vector<Color> color;
  std::vector<std::string> label;  // name with its role, as the column shows it
  int64_t nbrOfSwData = 1;
  int64_t extraTraceID = -1;     // keeps the first value a build gave it
  int64_t extraSeparatorY = -1;  // y of the line above the other wires; -1 none
  int64_t endY = kNamesFirstY;   // the running y after the last trace
};
// Colour of trace k: the palette entry, the palette repeated past its end.
Color TraceColorOf(int64_t k);
void BuildTraceList(const TraceSource& source, TraceList& list);
// Height of the window for a strip of scrollHeight pixels above the rows.
inline int64_t ViewerHeight(int64_t scrollHeight, int64_t endY) { return scrollHeight + endY + 24 + 1; }

// ---- Time bases ----

// Waveform area: x of time t for the window (p, s) on w pixels.
inline int64_t TraceX(int64_t t, int64_t p, int64_t s, int64_t w) {
  if (s <= 0) return 0;
  return static_cast<int64_t>(static_cast<double>(w * (t - p)) / static_cast<double>(s));
}

// Overview strip: axis from x 16 to width - 16, in "us" (m 1000) or "ms"
// (m 1,000,000), n display units long.
struct StripScale {
  std::string unit;
  int64_t m = 1000;
  int64_t n = 0;
  int64_t width = 0;
  // False when the axis has no length (a record under one display unit or a
  // strip no wider than its margins): no time maps to a pixel then.
  bool Usable() const { return n > 0 && width > 32; }
  // Offset from x 16 of time t.
  int64_t X(int64_t t) const;
  // Time under pointer x (press and drag).
  int64_t T(int64_t px) const;
  // Inner ticks: divisions and their step in display units and pixels.
  int64_t Divisions() const { return width - 16 > 800 ? 10 : 5; }
  int64_t StepUnits() const;
  int64_t StepPixels() const;
};
StripScale MakeStripScale(int64_t maxTimeNs, int64_t width);

// The record's length: the last clock edge, in nanoseconds.
int64_t RecordEndNs();

// ---- Navigation ----

inline constexpr int64_t kSpanMax = 1'000'000;
inline constexpr int64_t kSpanMin = 21;
inline constexpr double kZoomStep = 1.0905;
inline constexpr int64_t kFrameMargin = 163;

struct ViewState {
  int64_t position = 0;  // iScrollPosition
  int64_t span = 1000;   // iScrollSpan
  int64_t scrollXinit = 0;
  int64_t flgScrollMove = 0;
  int64_t traceXinit = 0;
  int64_t flgTraceMove = 0;
  int64_t cursor1 = -1;
  int64_t cursor2 = -1;
};

// Span after one wheel step (only the sign of deltaY counts).
int64_t WheelSpan(int64_t span, int deltaY);

// Waveform area, w its width and end the record's end. Each returns what must
// be redrawn.
enum class Redraw { kNone, kTraces, kFull };
Redraw TracesWheel(ViewState& v, int64_t x, int deltaY, int64_t w, int64_t end);
void TracesDown(ViewState& v, int64_t x);
Redraw TracesDrag(ViewState& v, int64_t x, int64_t w, int64_t end);
Redraw TracesUp(ViewState& v, int64_t x, int64_t w, bool shift);
Redraw TracesKey(ViewState& v, int key);

// Overview strip. Down redraws only the strip marker (kFull means strip and
// waveform).
enum class StripRedraw { kNone, kMarker, kBoth };
StripRedraw StripDown(ViewState& v, const StripScale& scale, int64_t x, int64_t end, const FrameList& frames);
StripRedraw StripDrag(ViewState& v, const StripScale& scale, int64_t x, int64_t end);
StripRedraw StripUp(ViewState& v);
StripRedraw StripWheel(ViewState& v, int deltaY, int64_t end);

// The window that a selection of frame i in the trace parser's lists shows:
// 163 ns before its start to 163 ns after the next frame's start; the span
// is kept for the last frame. False (nothing changed) for no such frame.
bool MoveToFrame(ViewState& v, const FrameList& frames, int64_t i);

}  // namespace plomar::vcdview
