#pragma once
// What the VCD trace viewer draws, written against a small painter so that the
// pictures can be built and checked without a window: the overview strip, the
// name column and the waveform area with its frame rows, cursors, clock-edge
// marks, wire levels and end labels.
#include <cstdint>
#include <string>

#include "plomar/model/color.h"
#include "plomar/trace/vcd_view_model.h"

namespace plomar::vcdview {

// One drawing context: the colour, pen width and text size persist from one
// call to the next. Texts are placed by their left end and baseline.
class Painter {
 public:
  virtual ~Painter() = default;
  virtual void SetColor(Color c) = 0;
  virtual void SetPenWidth(int width) = 0;
  // 0: the toolkit's default size.
  virtual void SetTextSize(double size) = 0;
  virtual void FillRect(int64_t x, int64_t y, int64_t w, int64_t h) = 0;
  // Filled in colour c at transparency t (0 opaque, 255 invisible), over what
  // is there.
  virtual void FillRectTranslucent(int64_t x, int64_t y, int64_t w, int64_t h, Color c, uint8_t t) = 0;
  virtual void DrawLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2) = 0;
  virtual void FillTriangle(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t x2, int64_t y2) = 0;
  virtual void DrawText(const std::string& text, int64_t x, int64_t y) = 0;
  virtual double TextWidth(const std::string& text) = 0;
  virtual double TextHeight() = 0;
};

// ---- Overview strip ----

void DrawScrollBackground(Painter& p, int64_t w, int64_t h, const StripScale& scale, const FrameList& frames);
// The marker of the window (position, span) over a copy of the background.
void DrawScrollMarker(Painter& p, int64_t h, const StripScale& scale, int64_t position, int64_t span);

// ---- Name column ----

// Width of the column: the longest wire name with " (CLK)" and a margin.
int64_t NameColumnWidth(Painter& p, const std::vector<std::string>& names);
void DrawTraceNames(Painter& p, int64_t w, int64_t h, const TraceList& list);

// ---- Waveform area ----

struct WaveInput {
  const VcdSlots* record = nullptr;
  const FrameList* frames = nullptr;
  const TraceList* traces = nullptr;
  ViewState view;
  int64_t width = 0;
  int64_t height = 0;
};

// Which annotation routine a frame of the visible list gets.
enum class FrameCall { kNone, kInfo1, kInfo2, kInfo3, kInfo4 };
FrameCall ChooseFrameCall(int64_t s, int64_t e, int64_t p, int64_t span);

struct VisibleFrame {
  int64_t index;
  int64_t start;
};
// From one frame before the frame at the window's start to the first frame
// that starts at or after its end (or the last frame).
std::vector<VisibleFrame> CollectVisibleFrames(const FrameList& frames, int64_t p, int64_t span);

void DrawTraceBackground(Painter& p, const WaveInput& in);

}  // namespace plomar::vcdview
