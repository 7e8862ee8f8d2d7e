#include "plomar/viewers/stream_plots.h"

#include <wx/cursor.h>
#include <wx/graphics.h>
#include <wx/window.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "plomar/trace/fft.h"
#include "plomar/trace/spectrum.h"
#include "plomar/trace/trace_cursors.h"
#include "plomar/trace/trace_plot.h"
#include "plomar/ui/wx_text.h"
#include "plomar/viewers/data_stream_view.h"

namespace plomar::viewers {

namespace {

struct Size {
  int w = 1;
  int h = 1;
};

Size SizeOf(const ui::Control& c) {
  if (c.Widget() == nullptr) return {std::max(c.Width(), 1), std::max(c.Height(), 1)};
  const wxSize s = c.Widget()->GetSize();
  return {std::max(s.GetWidth(), 1), std::max(s.GetHeight(), 1)};
}

// The drawing context of a picture with every pixel either set or not: the
// plots place their lines pixel for pixel, and a line drawn twice must look
// like a line drawn once.
ui::Graphics& Pen(ui::Picture& p) {
  ui::Graphics& g = p.GetGraphics();
  if (wxGraphicsContext* gc = g.dc().GetGraphicsContext()) gc->SetAntialiasMode(wxANTIALIAS_NONE);
  return g;
}

std::shared_ptr<ui::Picture> Blank(int w, int h) {
  auto p = std::make_shared<ui::Picture>(w, h);
  ui::Graphics& g = Pen(*p);
  g.SetForeColor(ui::Color::RGB(0x000000));
  g.FillRect(0, 0, p->Width(), p->Height());
  return p;
}

std::shared_ptr<ui::Picture> CopyOf(const std::shared_ptr<ui::Picture>& from, int w, int h) {
  auto p = Blank(w, h);
  if (from) Pen(*p).DrawPicture(*from, 0, 0);
  return p;
}

int I(int64_t v) { return static_cast<int>(v); }

void AxisFont(ui::Graphics& g) {
  g.SetTextFont("Arial");
  g.SetBold(true);
  g.SetTextSize(10);
}

void Line(ui::Graphics& g, const Segment& s, int dx = 0, int dy = 0) {
  g.DrawLine(I(s.x1) + dx, I(s.y1) + dy, I(s.x2) + dx, I(s.y2) + dy);
}

}  // namespace

StreamPlots::StreamPlots(DataStreamView& view) : view_(view), resize_(std::make_unique<ui::Timer>()) {
  // GTK resizes live: the plots follow once the size has rested a moment.
  resize_->SetPeriod(40);
  resize_->Action = [this] { FlushResize(); };
  Bind();
}

StreamPlots::~StreamPlots() { resize_->SetMode(ui::Timer::Mode::Off); }

void StreamPlots::Bind() {
  DataStreamView& v = view_;
  v.CanvasWaveForm().MouseDown = [this](int x, int y) { return CanvasWaveForm_MouseDown(x, y); };
  v.CanvasWaveForm().MouseDrag = [this](int x, int y) { CanvasWaveForm_MouseDrag(x, y); };
  v.CanvasWaveForm().MouseUp = [this](int, int) { CanvasWaveForm_MouseUp(); };
  v.CanvasZoom().MouseDown = [this](int x, int) { return CanvasZoom_MouseDown(x); };
  v.CanvasZoom().MouseDrag = [this](int x, int) { CanvasZoom_MouseDrag(x); };
  v.CanvasZoom().MouseUp = [this](int, int) { CanvasZoom_MouseUp(); };
  ui::Canvas& fft = v.CanvasFFT();
  // Window managers often keep Alt+drag for themselves: Ctrl zooms as well.
  fft.MouseDown = [this, &fft](int x, int y) { return CanvasFFT_MouseDown(x, y, fft.AltPress() || fft.ControlPress()); };
  fft.MouseDrag = [this](int x, int y) { CanvasFFT_MouseDrag(x, y); };
  fft.MouseUp = [this](int, int) { CanvasFFT_MouseUp(); };
  fft.MouseMove = [this](int x, int y) { CanvasFFT_MouseMove(x, y); };
  fft.MouseWheel = [this](int x, int y, int, int dy) { return CanvasFFT_MouseWheel(x, y, dy); };
  v.popTimeSpan().Change = [this] { popTimeSpan_Change(); };
  if (auto* b = v.FindAs<ui::BevelButton>("B_ZoomPlus")) b->Action = [this] { B_ZoomPlus_Action(); };
  if (auto* b = v.FindAs<ui::BevelButton>("B_ZoomMinus")) b->Action = [this] { B_ZoomMinus_Action(); };
  if (auto* c = v.FindAs<ui::CheckBox>("CB_ShowCursors")) c->Action = [this] { CB_ShowCursors_Action(); };
  if (auto* c = v.FindAs<ui::CheckBox>("CB_ShowPoints")) c->Action = [this] { CB_ShowPoints_Action(); };
  if (auto* c = v.FindAs<ui::CheckBox>("CB_XScaleLog")) c->Action = [this] { CB_XScaleLog_Action(); };
  if (auto* c = v.FindAs<ui::CheckBox>("CB_Average")) c->Action = [this] { CB_Average_Action(); };
  for (int i = 0; i < 8; ++i) {
    v.RectChannel(i)->Press = [this, i](int, int) { return RectChannel_MouseDown(i); };
    v.CB_Channel(i)->Action = [this, i] { CB_Channel_Action(i); };
  }
}

bool StreamPlots::Ready() const { return !view_.Busy(); }

void StreamPlots::SyncDuration() { windows.fDuration = view_.Samples().fDuration; }

SpectrumGeometry StreamPlots::Geometry() const {
  return {view_.iFFTGridWidth, view_.iFFTGridHeight, iFFTXoffset, iFFTYoffset};
}

void StreamPlots::SetGeometry(const SpectrumGeometry& g) {
  view_.iFFTGridWidth = g.gridWidth;
  view_.iFFTGridHeight = g.gridHeight;
  iFFTXoffset = g.xOffset;
  iFFTYoffset = g.yOffset;
}

void StreamPlots::Show(ui::Canvas& canvas, const std::shared_ptr<ui::Picture>& picture) {
  canvas.SetBackdrop(picture);
  if (canvas.Widget() != nullptr) canvas.Widget()->Update();
}

// ---------------------------------------------------------------- Time traces

std::shared_ptr<ui::Picture> StreamPlots::DrawTraceGrid(double, double) {
  const Size s = SizeOf(view_.CanvasWaveForm());
  auto p = Blank(s.w, s.h);
  ui::Graphics& g = Pen(*p);
  g.SetForeColor(ui::Color::RGB(0xA0A0A0));
  g.DrawRect(40, 30, std::abs(s.w - 65) + 1, std::abs(s.h - 60) + 1);
  AxisFont(g);
  const int ym = 30 + I(TraceHalfHeight(s.h));
  g.SetForeColor(ui::Color::RGB(0xD0D0D0));
  g.DrawLine(40, ym, s.w - 25, ym);
  for (const LevelLine& line : TraceLevelLines(s.h, fZoomY)) {
    g.SetForeColor(ui::Color::RGB(0x808080));
    g.DrawLine(35, I(line.y), s.w - 25, I(line.y));
    g.SetForeColor(ui::Color::RGB(0xFFFFFF));
    g.DrawString(line.label, 5, I(line.y) + 5);
  }
  return p;
}

std::shared_ptr<ui::Picture> StreamPlots::DrawTraces(const std::shared_ptr<ui::Picture>& grid) {
  return DrawTracesWith(grid, true);
}

std::shared_ptr<ui::Picture> StreamPlots::DrawTracesBySegment(const std::shared_ptr<ui::Picture>& grid) {
  return DrawTracesWith(grid, false);
}

std::shared_ptr<ui::Picture> StreamPlots::DrawTracesWith(const std::shared_ptr<ui::Picture>& grid, bool merged) {
  const Size s = SizeOf(view_.CanvasWaveForm());
  auto p = CopyOf(grid, s.w, s.h);
  ui::Graphics& g = Pen(*p);
  const StreamSamples& samples = view_.Samples();
  const double start = windows.fTstartTrace;
  const double span = windows.fTraceDuration;
  view_.iShowBlockID = ShowBlockID(samples.fSampleRate, start);
  for (const TimeLine& line : TraceTimeLines(start, span, s.w)) {
    const int x = I(line.x);
    if (line.major) {
      g.SetForeColor(ui::Color::RGB(0x808080));
      g.DrawLine(x, s.h - 25, x, 31);
      g.SetForeColor(ui::Color::RGB(0xFFFFFF));
      g.DrawString(line.label, x - 10, s.h - 10);
    } else {
      g.SetForeColor(ui::Color::RGB(0x404040));
      g.DrawLine(x, s.h - 31, x, 31);
    }
  }
  if (flgShowTraceCursors == 0) {
    const FrameSpan frames = TraceFrameSpan(view_.iStartFrame, start, span, view_.fFrameDuration);
    g.SetForeColor(ui::Color::RGB(0xFFFFFF));
    g.DrawString("Frame", 38, 12);
    g.DrawString(std::to_string(frames.first), 38, 24);
    g.DrawString("Frame", s.w - 55, 12);
    const std::string last = std::to_string(frames.last);
    g.DrawString(last, s.w - 23 - g.StringWidth(last), 24);
  }
  const TraceMapping m =
      MapTraceWindow(start, span, samples.fGraphFreq, samples.iNbrOfValidSamples, s.w, s.h, fZoomY);
  g.PushClip(40, 30, s.w - 65, s.h - 60);
  TraceLines lines;
  int64_t column = 0;
  for (int k = 0; k < 8; ++k) {
    if (((samples.iPortEnable >> k) & 1) == 0) continue;
    const auto j = static_cast<size_t>(k);
    if (view_.iTraceEnable[j] != 1) {
      ++column;
      continue;
    }
    lines.segments.clear();
    lines.dots.clear();
    const bool dots = flgShowSamplePoints == 1;
    if (merged) TraceChannelLines(m, samples, column, dots, view_.TraceBold[j] != 1, lines);
    else TraceChannelSegments(m, samples, column, dots, lines);
    g.SetForeColor(ui::Color::RGB(view_.cChannelColor[j]));
    g.SetPenWidth(view_.TraceBold[j] == 1 ? 3 : 1);
    for (const Segment& seg : lines.segments) Line(g, seg, 40, 30);
    for (const auto& [x, y] : lines.dots) g.FillRect(I(x) + 40 - 1, I(y) + 30 - 1, 3, 3);
    ++column;
  }
  g.SetPenWidth(1);
  g.PopClip();
  return p;
}

void StreamPlots::DrawTraceCursors(const std::shared_ptr<ui::Picture>& traces) {
  const Size s = SizeOf(view_.CanvasWaveForm());
  auto p = CopyOf(traces, s.w, s.h);
  ui::Graphics& g = Pen(*p);
  const double start = windows.fTstartTrace;
  const double span = windows.fTraceDuration;
  iTraceCursorX1 = ClampTimeCursor(iTraceCursorX1, s.w);
  iTraceCursorX2 = ClampTimeCursor(iTraceCursorX2, s.w);
  iTraceCursorY1 = ClampLevelCursor(iTraceCursorY1, s.h);
  for (const auto& [pos, colour] : {std::pair{iTraceCursorX1, 0xFFA080U}, std::pair{iTraceCursorX2, 0x80A0FFU}}) {
    const int x = I(pos);
    g.SetForeColor(ui::Color::RGB(colour));
    g.DrawLine(x, 28, x, s.h - 29);
    g.FillPolygon({x, 28, x - 6, 20, x + 6, 20});
    const double ms = CursorTime(pos, s.w, start, span);
    g.DrawString(CursorTimeText(ms), x - 10, 15);
    const std::string frame = std::to_string(CursorFrame(view_.iStartFrame, ms, view_.fFrameDuration));
    g.SetForeColor(ui::Color::RGB(0x000000));
    g.FillRect(x - 10, s.h - 25, g.StringWidth(frame), 24);
    g.SetForeColor(ui::Color::RGB(colour));
    g.DrawString("Frame", x - 10, s.h - 15);
    g.DrawString(frame, x - 10, s.h - 3);
  }
  const int y = I(iTraceCursorY1);
  g.SetForeColor(ui::Color::RGB(0x80FFA0));
  g.DrawLine(40, y, s.w - 23, y);
  g.FillPolygon({s.w - 23, y, s.w - 15, y - 6, s.w - 15, y + 6});
  g.DrawString(CursorLevelText(iTraceCursorY1, s.h, fZoomY), s.w - 65, y - 2);
  const CursorDifference d = CursorDifferenceOf(iTraceCursorX1, iTraceCursorX2, s.w, start, span);
  const int xa = I(std::min(iTraceCursorX1, iTraceCursorX2));
  const int xb = I(std::max(iTraceCursorX1, iTraceCursorX2));
  g.SetForeColor(ui::Color::RGB(0xD0D0D0));
  if (d.arrow) {
    g.DrawLine(xa + 8, 21, xb - 8, 21);
    g.DrawLine(xa + 8, 21, xa + 14, 18);
    g.DrawLine(xa + 8, 21, xa + 14, 24);
    g.DrawLine(xb - 8, 21, xb - 14, 18);
    g.DrawLine(xb - 8, 21, xb - 14, 24);
  }
  const int xm = I(PixelOf(xa + (xb - xa) / 2.0 - 20.0));
  if (!d.time.empty()) g.DrawString(d.time, xm, 17);
  if (!d.frequency.empty()) g.DrawString(d.frequency, xm, 43);
  pTraceAll = p;
  Show(view_.CanvasWaveForm(), p);
}

void StreamPlots::Present() {
  if (flgShowTraceCursors == 1) {
    DrawTraceCursors(pTrace);
    return;
  }
  pTraceAll = pTrace;
  Show(view_.CanvasWaveForm(), pTraceAll);
}

void StreamPlots::RebuildTraces() {
  pTrace = DrawTraces(pTraceGrid);
  Present();
}

void StreamPlots::RebuildTraceGridAndTraces() {
  pTraceGrid = DrawTraceGrid(-1.0, 1.0);
  RebuildTraces();
}

// ---------------------------------------------------------------- Overview strip

std::shared_ptr<ui::Picture> StreamPlots::DrawZoomGrid() {
  const Size s = SizeOf(view_.CanvasZoom());
  auto p = Blank(s.w, s.h);
  ui::Graphics& g = Pen(*p);
  const double duration = view_.Samples().fDuration;
  const int ym = s.h / 2;
  g.SetForeColor(ui::Color::RGB(0xFFFFFF));
  g.DrawLine(40, ym, s.w - 20, ym);
  g.DrawString("Time (ms)", I(PixelOf((s.w - 60) / 2.0 - 15.0)), 12);
  if (!(duration > 0.0)) return p;
  for (const StripTick& tick : StripTicks(duration, s.w)) {
    g.DrawLine(I(tick.x), ym - 5, I(tick.x), ym + 5);
    g.DrawString(tick.label, I(tick.x) - 5, ym + 18);
  }
  g.DrawLine(s.w - 20, ym - 5, s.w - 20, ym + 5);
  // A long duration's end label moves left as far as it needs to stay whole.
  const std::string end = StripEndLabel(duration);
  g.DrawString(end, std::min(s.w - 25, s.w - 2 - g.StringWidth(end)), ym + 18);
  return p;
}

void StreamPlots::DrawZoomCursor(const std::shared_ptr<ui::Picture>& grid) {
  const Size s = SizeOf(view_.CanvasZoom());
  auto p = CopyOf(grid, s.w, s.h);
  ui::Graphics& g = Pen(*p);
  const double duration = view_.Samples().fDuration;
  g.SetPenWidth(2);
  const auto bracket = [&](double start, double length, uint32_t colour, int top) {
    const auto b = StripWindow(start, length, duration, s.w);
    if (!b) return;
    const int xl = I(b->left);
    const int xr = I(b->right);
    const int bottom = s.h - top;
    g.SetForeColor(ui::Color::RGB(colour));
    g.DrawLine(xl, top, xl, bottom);
    g.DrawLine(xr, top, xr, bottom);
    for (int y : {top, bottom}) {
      g.DrawLine(xl, y, xl + 3, y);
      g.DrawLine(xr, y, xr - 4, y);
    }
  };
  bracket(windows.fTstartFFT, windows.fFFTDuration, 0x00FF00, 10);
  bracket(windows.fTstartTrace, windows.fTraceDuration, 0xFFD000, 16);
  g.SetPenWidth(1);
  pZoom = p;
  Show(view_.CanvasZoom(), p);
}

// ---------------------------------------------------------------- Spectrum

std::shared_ptr<ui::Picture> StreamPlots::DrawFFTGrid(int64_t mode, double freq, int64_t width, int64_t height) {
  auto grid = Blank(I(std::max<int64_t>(width, 1)), I(std::max<int64_t>(height, 1)));
  // The picture may hold less than asked: the lines follow what it holds.
  const int w = grid->Width();
  const int h = grid->Height();
  pFFTXaxis = Blank(w, 29);
  pFFTYaxis = Blank(29, h);
  ui::Graphics& g = Pen(*grid);
  ui::Graphics& gx = Pen(*pFFTXaxis);
  ui::Graphics& gy = Pen(*pFFTYaxis);
  g.SetForeColor(ui::Color::RGB(0xA0A0A0));
  g.DrawRect(0, 0, w, h);
  AxisFont(gx);
  AxisFont(gy);
  gy.SetForeColor(ui::Color::RGB(0xFFFFFF));
  const FFTGridLayout layout = LayoutFFTGrid(mode, freq, w, h);
  // The level labels start at x = 5 of a 29-pixel strip: the font shrinks
  // until the widest ("-190") ends inside it.
  std::string widest;
  for (const GridLine& line : layout.levels)
    if (gy.StringWidth(line.label) > gy.StringWidth(widest)) widest = line.label;
  gy.FitTextSize(widest, pFFTYaxis->Width() - 5);
  // Labels that would run into each other or out of their strip are left
  // out: the levels top down, the frequencies left to right.
  const int ascent = gy.TextAscent(), line_height = gy.TextHeight();
  std::vector<LabelSpan> level_spans;
  for (auto it = layout.levels.rbegin(); it != layout.levels.rend(); ++it)
    level_spans.push_back(it->label.empty() ? LabelSpan{}
                                            : LabelSpan{it->pos + 5 - ascent, static_cast<int64_t>(line_height)});
  const std::vector<bool> level_shown = AxisLabelsShown(level_spans, h, 0, true);
  for (size_t i = 0; i < layout.levels.size(); ++i) {
    const GridLine& line = layout.levels[i];
    g.SetForeColor(ui::Color::RGB(line.color));
    g.DrawLine(0, I(line.pos), w, I(line.pos));
    if (level_shown[layout.levels.size() - 1 - i]) gy.DrawString(line.label, 5, I(line.pos) + 5);
  }
  // The label at the right end (half the sample rate) ends at the edge, the
  // first one starts at it.
  const auto label_x = [&](const GridLine& line) {
    return std::max(0, std::min(I(line.pos) - 6, w - gx.StringWidth(line.label)));
  };
  std::vector<LabelSpan> frequency_spans;
  for (const GridLine& line : layout.frequencies)
    frequency_spans.push_back(line.label.empty() ? LabelSpan{} : LabelSpan{label_x(line), gx.StringWidth(line.label)});
  const std::vector<bool> frequency_shown = AxisLabelsShown(frequency_spans, w, 4, mode == 0);
  for (size_t i = 0; i < layout.frequencies.size(); ++i) {
    const GridLine& line = layout.frequencies[i];
    g.SetForeColor(ui::Color::RGB(line.color));
    g.DrawLine(I(line.pos), h, I(line.pos), 0);
    if (!frequency_shown[i]) continue;
    gx.SetForeColor(ui::Color::RGB(line.labelColor));
    gx.DrawString(line.label, label_x(line), 15);
  }
  return grid;
}

void StreamPlots::DrawSpectrumLine(ui::Graphics& g, int channel, int64_t count, int64_t width, int64_t height) {
  const auto j = static_cast<size_t>(channel);
  const bool bold = view_.TraceBold[j] == 1;
  const double rate = view_.Samples().fGraphFreq;
  const std::vector<Segment> lines =
      FFTTraceSegments(iFFTGridMode, bold, FFT::FFT_X(), FFT::FFT_Amp(), rate, count, rate, width, height);
  g.SetForeColor(ui::Color::RGB(view_.cChannelColor[j]));
  g.SetPenWidth(bold ? 3 : 1);
  for (const Segment& s : lines) Line(g, s);
  g.SetPenWidth(1);
}

std::shared_ptr<ui::Picture> StreamPlots::CalcAllFFT(const std::shared_ptr<ui::Picture>& grid) {
  if (!grid) return nullptr;
  auto p = CopyOf(grid, grid->Width(), grid->Height());
  ui::Graphics& g = Pen(*p);
  SpectrumState state;
  state.fTstartFFT = windows.fTstartFFT;
  state.iAverage = view_.iAverage;
  for (int j = 0; j < 8; ++j) state.checked[static_cast<size_t>(j)] = view_.CB_Channel(j)->Value();
  std::string caption;
  const bool whole = CalcSpectra(view_.Samples(), state, caption, [&](int j, int64_t, int64_t count) {
    DrawSpectrumLine(g, j, count, p->Width(), p->Height());
  });
  if (whole) {
    view_.iAverage = state.iAverage;
    auto* box = view_.FindAs<ui::CheckBox>("CB_Average");
    if (!caption.empty() && box != nullptr && box->Widget() != nullptr)
      box->Widget()->SetLabel(ui::WxText(caption));
  }
  return p;
}

std::shared_ptr<ui::Picture> StreamPlots::DrawAllFFT(const std::shared_ptr<ui::Picture>& grid) {
  if (!grid) return nullptr;
  auto p = CopyOf(grid, grid->Width(), grid->Height());
  ui::Graphics& g = Pen(*p);
  SpectrumState state;
  for (int j = 0; j < 8; ++j) state.checked[static_cast<size_t>(j)] = view_.CB_Channel(j)->Value();
  StoredSpectra(view_.Samples(), state,
                [&](int j, int64_t, int64_t count) { DrawSpectrumLine(g, j, count, p->Width(), p->Height()); });
  return p;
}

void StreamPlots::DrawFFTCanvas(const std::shared_ptr<ui::Picture>& spectrum, int64_t xoffset, int64_t yoffset) {
  const Size s = SizeOf(view_.CanvasFFT());
  auto p = Blank(s.w, s.h);
  ui::Graphics& g = Pen(*p);
  g.PushClip(30, 15, s.w - 45, s.h - 45);
  if (spectrum) g.DrawPicture(*spectrum, 30 + I(xoffset), 15 + I(yoffset));
  g.SetForeColor(ui::Color::RGB(0xA0A0A0));
  g.DrawRect(30, 15, s.w - 45, s.h - 45);
  g.PopClip();
  g.PushClip(30, s.h - 30, s.w - 45, 29);
  if (pFFTXaxis) g.DrawPicture(*pFFTXaxis, 30 + I(xoffset), s.h - 30);
  g.PopClip();
  g.PushClip(0, 15, 29, s.h - 45);
  if (pFFTYaxis) g.DrawPicture(*pFFTYaxis, 0, 15 + I(yoffset));
  g.PopClip();
  if (flgFFTZoom == 1) {
    g.SetForeColor(ui::Color::RGB(0xA0A0A0));
    g.DrawRect(I(iXinit), I(iYinit), I(std::llabs(iFFTXRectZoom - iXinit)), I(std::llabs(iFFTYRectZoom - iYinit)));
  }
  PictFFT = p;
  Show(view_.CanvasFFT(), p);
}

void StreamPlots::RebuildSpectrumGrid() {
  pFFTGrid = DrawFFTGrid(iFFTGridMode, view_.Samples().fGraphFreq, view_.iFFTGridWidth, view_.iFFTGridHeight);
}

void StreamPlots::Recompute() {
  if (!pFFTGrid) RebuildSpectrumGrid();
  pFFTTraces = CalcAllFFT(pFFTGrid);
  Compose();
}

void StreamPlots::Redraw() {
  RebuildSpectrumGrid();
  pFFTTraces = DrawAllFFT(pFFTGrid);
}

void StreamPlots::Compose() { DrawFFTCanvas(pFFTTraces, iFFTXoffset, iFFTYoffset); }

void StreamPlots::OffsetRule() {
  if (!pFFTTraces) return;
  const Size s = SizeOf(view_.CanvasFFT());
  SpectrumGeometry g = Geometry();
  ApplyOffsetRule(g, s.w, s.h, pFFTTraces->Width(), pFFTTraces->Height());
  SetGeometry(g);
}

// ---------------------------------------------------------------- Resize

void StreamPlots::Resized() {
  resize_->SetMode(ui::Timer::Mode::Single);
  resize_->Reset();
}

void StreamPlots::FlushResize() {
  resize_->SetMode(ui::Timer::Mode::Off);
  if (!Ready()) return;
  SyncDuration();
  pZoomGrid = DrawZoomGrid();
  DrawZoomCursor(pZoomGrid);
  RebuildTraceGridAndTraces();
  const Size s = SizeOf(view_.CanvasFFT());
  SetGeometry({s.w - 45, s.h - 45, 0, 0});
  Redraw();
  Compose();
}

// ---------------------------------------------------------------- Trace canvas

bool StreamPlots::CanvasWaveForm_MouseDown(int x, int y) {
  const Size s = SizeOf(view_.CanvasWaveForm());
  const TraceGrab grab = GrabOnTraces(x, y, s.w, s.h, flgShowTraceCursors == 1, iTraceCursorX1, iTraceCursorX2,
                                      iTraceCursorY1);
  if (grab.pan) {
    flgTraceMove = 1;
    iXinit = x;
  }
  if (grab.setXinit) iXinit = x;
  if (grab.x1 || grab.x2) {
    flgX1CursorMove = grab.x1 ? 1 : 0;
    flgX2CursorMove = grab.x2 ? 1 : 0;
  }
  if (grab.setYinit) iYinit = y;
  if (grab.y1) flgY1CursorMove = 1;
  return true;
}

void StreamPlots::CanvasWaveForm_MouseDrag(int x, int y) {
  if (!Ready()) return;
  const Size s = SizeOf(view_.CanvasWaveForm());
  if (flgTraceMove == 1) {
    const int64_t d = x - iXinit;
    if (d != 0) {
      SyncDuration();
      const double before = windows.fTstartFFT;
      const int moves = PanTraces(windows, d, s.w);
      if (moves > 0 || windows.fTstartFFT != before) Recompute();
      DrawZoomCursor(pZoomGrid);
      RebuildTraces();
    }
    iXinit = x;
  }
  if (flgX1CursorMove == 1) {
    if (x != iXinit) {
      iTraceCursorX1 = x;
      DrawTraceCursors(pTrace);
    }
    iXinit = x;
  }
  if (flgX2CursorMove == 1) {
    if (x != iXinit) {
      iTraceCursorX2 = x;
      DrawTraceCursors(pTrace);
    }
    iXinit = x;
  }
  if (flgY1CursorMove == 1 && y != iYinit) {
    iTraceCursorY1 = y;
    DrawTraceCursors(pTrace);
  }
}

void StreamPlots::CanvasWaveForm_MouseUp() {
  flgTraceMove = 0;
  flgX1CursorMove = 0;
  flgX2CursorMove = 0;
  flgY1CursorMove = 0;
}

// ---------------------------------------------------------------- Strip

bool StreamPlots::CanvasZoom_MouseDown(int x) {
  iXinit = x;
  flgZoomMove = 1;
  if (!Ready()) return true;
  SyncDuration();
  CentreWindowsAt(windows, x, SizeOf(view_.CanvasZoom()).w);
  DrawZoomCursor(pZoomGrid);
  RebuildTraces();
  Recompute();
  return true;
}

void StreamPlots::CanvasZoom_MouseDrag(int x) {
  if (flgZoomMove != 1 || x == iXinit) return;
  CanvasZoom_MouseDown(x);
}

void StreamPlots::CanvasZoom_MouseUp() { flgZoomMove = 0; }

// ---------------------------------------------------------------- Trace controls

void StreamPlots::popTimeSpan_Change() {
  if (!Ready()) return;
  const double span = TimeSpanSeconds(view_.popTimeSpan().Text());
  // While the rows are rebuilt no row is selected: no window of 0 seconds.
  if (!(span > 0.0)) return;
  SyncDuration();
  ChangeTraceSpan(windows, span);
  pZoomGrid = DrawZoomGrid();
  DrawZoomCursor(pZoomGrid);
  RebuildTraceGridAndTraces();
}

void StreamPlots::B_ZoomPlus_Action() {
  fZoomY = ZoomYIn(fZoomY);
  if (Ready()) RebuildTraceGridAndTraces();
}

void StreamPlots::B_ZoomMinus_Action() {
  fZoomY = ZoomYOut(fZoomY);
  if (Ready()) RebuildTraceGridAndTraces();
}

void StreamPlots::CB_ShowCursors_Action() {
  auto* box = view_.FindAs<ui::CheckBox>("CB_ShowCursors");
  flgShowTraceCursors = box != nullptr && box->Value() ? 1 : 0;
  if (Ready()) RebuildTraces();
}

void StreamPlots::CB_ShowPoints_Action() {
  auto* box = view_.FindAs<ui::CheckBox>("CB_ShowPoints");
  flgShowSamplePoints = box != nullptr && box->Value() ? 1 : 0;
  if (Ready()) RebuildTraceGridAndTraces();
}

bool StreamPlots::RectChannel_MouseDown(int index) {
  const auto i = static_cast<size_t>(index);
  view_.TraceBold[i] = 1 - view_.TraceBold[i];
  view_.RectChannel(index)->SetBorderWidth(view_.TraceBold[i] == 1 ? 4 : 2);
  if (!Ready()) return false;
  RebuildTraceGridAndTraces();
  Redraw();
  Compose();
  return false;
}

void StreamPlots::CB_Channel_Action(int index) {
  view_.iTraceEnable[static_cast<size_t>(index)] = view_.CB_Channel(index)->Value() ? 1 : 0;
  if (!Ready()) return;
  RebuildTraceGridAndTraces();
  RebuildSpectrumGrid();
  Recompute();
}

// ---------------------------------------------------------------- Spectrum canvas

bool StreamPlots::CanvasFFT_MouseDown(int x, int y, bool zoomKey) {
  wxWindow* w = view_.CanvasFFT().Widget();
  flgFFTZoom = zoomKey ? 1 : 0;
  flgFFTDrag = zoomKey ? 0 : 1;
  if (w != nullptr) w->SetCursor(wxCursor(zoomKey ? wxCURSOR_MAGNIFIER : wxCURSOR_HAND));
  iXinit = x;
  iYinit = y;
  rectangle_drawn_ = false;
  return true;
}

void StreamPlots::CanvasFFT_MouseDrag(int x, int y) {
  if (flgFFTDrag == 1) {
    if (x == iXinit && y == iYinit) return;
    iFFTXoffset += x - iXinit;
    iFFTYoffset += y - iYinit;
    OffsetRule();
    Compose();
    iXinit = x;
    iYinit = y;
  } else if (flgFFTZoom == 1) {
    iFFTXRectZoom = x;
    iFFTYRectZoom = y;
    rectangle_drawn_ = true;
    Compose();
  }
}

void StreamPlots::CanvasFFT_MouseUp() {
  if (flgFFTZoom == 1) {
    flgFFTZoom = 0;
    const Size s = SizeOf(view_.CanvasFFT());
    SpectrumGeometry g = Geometry();
    const int pw = pFFTTraces ? pFFTTraces->Width() : 1;
    const int ph = pFFTTraces ? pFFTTraces->Height() : 1;
    // A click without a drag has no rectangle of its own: no zoom.
    if (rectangle_drawn_ && Ready() &&
        RectangleZoom(g, iXinit, iYinit, iFFTXRectZoom, iFFTYRectZoom, s.w, s.h, pw, ph)) {
      SetGeometry(g);
      Redraw();
      OffsetRule();
    }
    // The rectangle goes in any case.
    Compose();
  }
  flgFFTDrag = 0;
  if (wxWindow* w = view_.CanvasFFT().Widget()) w->SetCursor(wxCursor(wxCURSOR_ARROW));
}

bool StreamPlots::CanvasFFT_MouseWheel(int x, int y, int deltaY) {
  if (!Ready()) return false;
  const Size s = SizeOf(view_.CanvasFFT());
  SpectrumGeometry g = Geometry();
  if (!WheelZoom(g, x, y, deltaY, s.w, s.h)) return false;
  SetGeometry(g);
  Redraw();
  OffsetRule();
  Compose();
  return false;
}

void StreamPlots::CanvasFFT_MouseMove(int x, int y) {
  const Size s = SizeOf(view_.CanvasFFT());
  auto* log = view_.FindAs<ui::CheckBox>("CB_XScaleLog");
  const SpectrumReadOut r =
      ReadOutAt(x, y, s.w, s.h, Geometry(), pFFTTraces ? pFFTTraces->Width() : 0,
                pFFTTraces ? pFFTTraces->Height() : 0, log != nullptr && log->Value(), view_.Samples().fGraphFreq);
  view_.L_Freq().SetText(r.frequency);
  view_.L_Amplitude().SetText(r.level);
}

void StreamPlots::CB_XScaleLog_Action() {
  auto* log = view_.FindAs<ui::CheckBox>("CB_XScaleLog");
  iFFTGridMode = log != nullptr && log->Value() ? 1 : 0;
  if (!Ready()) return;
  Redraw();
  Compose();
}

void StreamPlots::PopFFTSize_Change() {
  if (!Ready()) return;
  StreamSamples& samples = view_.Samples();
  const bool pcm = samples.flgPCM == 1;
  view_.iAverage = 1;
  const int64_t n = ChosenFFTSize(view_.PopFFTSize().Text(), samples);
  samples.iNbrOfFFTPts = n;
  SyncDuration();
  windows.fFFTDuration = FFTWindowDuration(n, samples.fGraphFreq);
  ui::PopupMenu& spans = view_.popTimeSpan();
  spans.DeleteAllRows();
  spans.AddRows(TimeSpanRows(windows.fFFTDuration, pcm));
  const int row = TimeSpanSelection(spans.ListCount(), pcm, samples.iPdmMode);
  if (row >= 0) spans.SetListIndex(row);
  // No span is shorter than a tiny spectrum window: the trace shows it whole.
  windows.fTraceDuration = row >= 0 ? TimeSpanSeconds(spans.Text()) : windows.fFFTDuration;
  windows.fTstartTrace = windows.fTstartFFT;
  FFT::ComputeWindow(n, "Qvo");
  Recompute();
  RebuildTraceGridAndTraces();
}

void StreamPlots::CB_Average_Action() {
  auto* box = view_.FindAs<ui::CheckBox>("CB_Average");
  const bool on = box != nullptr && box->Value();
  view_.Samples().flgDoAverage = on ? 1 : 0;
  if (box != nullptr && box->Widget() != nullptr) box->Widget()->SetLabel(on ? "Average 1" : "Average");
  view_.iAverage = 1;
  if (!Ready()) return;
  RebuildSpectrumGrid();
  Recompute();
}

}  // namespace plomar::viewers
