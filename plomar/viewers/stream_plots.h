#pragma once
// The plots on the data stream viewer's Waveforms page: the time traces with
// their cursors, the overview strip with the two time windows, and the
// spectrum with its zoom, pan and read-out. Each plot is kept in layers of
// off-screen pictures (grid, content, overlay) and a handler rebuilds only
// the layers whose inputs it changed. The arithmetic is in
// plomar/trace (trace_plot, trace_cursors, spectrum, stream_plot_view).
#include <cstdint>
#include <memory>

#include "plomar/trace/stream_plot_view.h"
#include "plomar/ui/controls.h"
#include "plomar/ui/graphics.h"

namespace plomar::viewers {

class DataStreamView;

class StreamPlots {
 public:
  explicit StreamPlots(DataStreamView& view);
  ~StreamPlots();
  StreamPlots(const StreamPlots&) = delete;
  StreamPlots& operator=(const StreamPlots&) = delete;

  // ---- Drawing ----
  std::shared_ptr<ui::Picture> DrawTraceGrid(double low, double high);
  std::shared_ptr<ui::Picture> DrawTraces(const std::shared_ptr<ui::Picture>& grid);
  // Every segment drawn on its own, not merged per pixel column.
  std::shared_ptr<ui::Picture> DrawTracesBySegment(const std::shared_ptr<ui::Picture>& grid);
  void DrawTraceCursors(const std::shared_ptr<ui::Picture>& traces);
  std::shared_ptr<ui::Picture> DrawZoomGrid();
  void DrawZoomCursor(const std::shared_ptr<ui::Picture>& grid);
  std::shared_ptr<ui::Picture> DrawFFTGrid(int64_t mode, double freq, int64_t width, int64_t height);
  std::shared_ptr<ui::Picture> CalcAllFFT(const std::shared_ptr<ui::Picture>& grid);
  std::shared_ptr<ui::Picture> DrawAllFFT(const std::shared_ptr<ui::Picture>& grid);
  void DrawFFTCanvas(const std::shared_ptr<ui::Picture>& spectrum, int64_t xoffset, int64_t yoffset);

  // The spectrum grid for the current axis, rate and size (end of processing).
  void RebuildSpectrumGrid();
  // The window was resized: every plot again for the new canvas sizes, once
  // the resizing has come to rest.
  void Resized();
  // Runs a pending resize redraw now.
  void FlushResize();

  // ---- Events ----
  bool CanvasWaveForm_MouseDown(int x, int y);
  void CanvasWaveForm_MouseDrag(int x, int y);
  void CanvasWaveForm_MouseUp();
  bool CanvasZoom_MouseDown(int x);
  void CanvasZoom_MouseDrag(int x);
  void CanvasZoom_MouseUp();
  void popTimeSpan_Change();
  void B_ZoomPlus_Action();
  void B_ZoomMinus_Action();
  void CB_ShowCursors_Action();
  void CB_ShowPoints_Action();
  bool RectChannel_MouseDown(int index);
  void CB_Channel_Action(int index);
  bool CanvasFFT_MouseDown(int x, int y, bool zoomKey);
  void CanvasFFT_MouseDrag(int x, int y);
  void CanvasFFT_MouseUp();
  bool CanvasFFT_MouseWheel(int x, int y, int deltaY);
  void CanvasFFT_MouseMove(int x, int y);
  void CB_XScaleLog_Action();
  void PopFFTSize_Change();
  void CB_Average_Action();

  // ---- State ----
  TimeWindows windows;
  double fZoomY = 1.0;
  int64_t flgShowSamplePoints = 0;
  int64_t flgShowTraceCursors = 0;
  int64_t iTraceCursorX1 = 0;
  int64_t iTraceCursorX2 = 0;
  int64_t iTraceCursorY1 = 0;
  int64_t flgTraceMove = 0;
  int64_t flgX1CursorMove = 0;
  int64_t flgX2CursorMove = 0;
  int64_t flgY1CursorMove = 0;
  int64_t flgZoomMove = 0;
  int64_t iXinit = 0;
  int64_t iYinit = 0;
  int64_t iFFTGridMode = 0;
  int64_t iFFTXoffset = 0;
  int64_t iFFTYoffset = 0;
  int64_t flgFFTZoom = 0;
  int64_t flgFFTDrag = 0;
  int64_t iFFTXRectZoom = 0;
  int64_t iFFTYRectZoom = 0;

  std::shared_ptr<ui::Picture> pTraceGrid, pTrace, pTraceAll;
  std::shared_ptr<ui::Picture> pZoomGrid, pZoom;
  std::shared_ptr<ui::Picture> pFFTGrid, pFFTTraces, pFFTXaxis, pFFTYaxis, PictFFT;

 private:
  void Bind();
  // The trace view's last step: cursors over the traces, or the traces.
  void Present();
  void RebuildTraces();
  void RebuildTraceGridAndTraces();
  // Spectrum work levels: new spectra, stored spectra on a new grid, and
  // the picture placed anew.
  void Recompute();
  void Redraw();
  void Compose();
  void OffsetRule();
  void DrawSpectrumLine(ui::Graphics& g, int channel, int64_t count, int64_t width, int64_t height);
  std::shared_ptr<ui::Picture> DrawTracesWith(const std::shared_ptr<ui::Picture>& grid, bool merged);
  void SyncDuration();
  SpectrumGeometry Geometry() const;
  void SetGeometry(const SpectrumGeometry& g);
  void Show(ui::Canvas& canvas, const std::shared_ptr<ui::Picture>& picture);
  bool Ready() const;

  DataStreamView& view_;
  std::unique_ptr<ui::Timer> resize_;
  // A zoom press zooms only once a drag has drawn its rectangle.
  bool rectangle_drawn_ = false;
};

}  // namespace plomar::viewers
