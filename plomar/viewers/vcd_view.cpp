#include "plomar/viewers/vcd_view.h"

#include <algorithm>

#include <wx/display.h>
#include <wx/frame.h>

#include "plomar/model/module1.h"
#include "plomar/viewers/ktr_parser.h"

namespace plomar::viewers {

namespace {

constexpr int kStripHeight = 60;
constexpr int kRowsTop = 61;
constexpr int kBarWidth = 16;

// The drawing routines over a picture's graphics: 64-bit coordinates are
// brought into the toolkit's range (everything is clipped to the picture).
class GraphicsPainter : public vcdview::Painter {
 public:
  // The waveform is a window onto a longer trace: a name or value at its
  // right edge runs on out of sight, as the trace does.
  explicit GraphicsPainter(ui::Graphics& g) : g_(g) { g_.SetOpenEnd(true); }
  void SetColor(Color c) override { g_.SetForeColor(ui::Color::RGB(c)); }
  void SetPenWidth(int width) override { g_.SetPenWidth(width); }
  void SetTextSize(double size) override { g_.SetTextSize(size); }
  void FillRect(int64_t x, int64_t y, int64_t w, int64_t h) override {
    if (w <= 0 || h <= 0) return;
    const int x1 = C(x), x2 = C(x + w), y1 = C(y), y2 = C(y + h);
    g_.FillRect(x1, y1, x2 - x1, y2 - y1);
  }
  void FillRectTranslucent(int64_t x, int64_t y, int64_t w, int64_t h, Color c, uint8_t t) override {
    if (w <= 0 || h <= 0) return;
    const int x1 = C(x), x2 = C(x + w), y1 = C(y), y2 = C(y + h);
    g_.FillRectTranslucent(x1, y1, x2 - x1, y2 - y1, ui::Color::RGB(c), t);
  }
  void DrawLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2) override { g_.DrawLine(C(x1), C(y1), C(x2), C(y2)); }
  void FillTriangle(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t x2, int64_t y2) override {
    g_.FillPolygon({C(x0), C(y0), C(x1), C(y1), C(x2), C(y2)});
  }
  void DrawText(const std::string& text, int64_t x, int64_t y) override {
    if (x < -kFar || x > kFar) return;
    g_.DrawString(text, C(x), C(y));
  }
  double TextWidth(const std::string& text) override { return g_.StringWidth(text); }
  double TextHeight() override { return g_.TextHeight(); }

 private:
  static constexpr int64_t kFar = 1 << 20;
  static int C(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -kFar, kFar)); }
  ui::Graphics& g_;
};

KtrParser* ParserForView() { return ui::SingleInstance<KtrParser>::Peek(); }

// A picture of the canvas's visible part from one drawn at full height.
std::shared_ptr<ui::Picture> Visible(const std::shared_ptr<ui::Picture>& full, int width, int height, int offset) {
  if (offset == 0 && full->Height() == height) return full;
  auto shown = std::make_shared<ui::Picture>(width, height);
  shown->GetGraphics().DrawPicture(*full, 0, -offset);
  return shown;
}

}  // namespace

VCDView::VCDView() : ui::Window("VCD Trace Viewer", 800, 600, {.min = {800, 64}, .max = {32000, 32000}}) {
  BeginBuild();
  scroll_ = &Add<ui::Canvas>("CanvasScroll", 0, 0, 800, kStripHeight);
  scroll_->SetLocks(ui::kLockLeft | ui::kLockTop | ui::kLockRight);
  names_ = &Add<ui::Canvas>("CanvasNames", 0, kRowsTop, 52, 539);
  names_->SetLocks(ui::kLockLeft | ui::kLockTop | ui::kLockBottom);
  traces_ = &Add<ui::Canvas>("CanvasTraces", 54, kRowsTop, 746, 539);
  traces_->SetLocks(ui::kLockLeft | ui::kLockTop | ui::kLockRight | ui::kLockBottom);
  rows_ = &Add<ui::ScrollBar>("ScrollRows", 800 - kBarWidth, kRowsTop, kBarWidth, 539, true);
  rows_->SetLocks(ui::kLockTop | ui::kLockRight | ui::kLockBottom);
  rows_->SetVisible(false);
  EndBuild();

  // Waveform area: zoom, pan, cursors.
  traces_->MouseWheel = [this](int x, int, int, int dy) {
    if (vcdview::TracesWheel(View, x, dy, CanvasWidth(*traces_), vcdview::RecordEndNs()) == vcdview::Redraw::kFull) {
      RedrawView();
    }
    return false;
  };
  traces_->MouseDown = [this](int x, int) {
    vcdview::TracesDown(View, x);
    return true;
  };
  traces_->MouseDrag = [this](int x, int) {
    if (vcdview::TracesDrag(View, x, CanvasWidth(*traces_), vcdview::RecordEndNs()) == vcdview::Redraw::kFull) {
      RedrawView();
    }
  };
  traces_->MouseUp = [this](int x, int) {
    if (vcdview::TracesUp(View, x, CanvasWidth(*traces_), traces_->ShiftDown()) != vcdview::Redraw::kNone) {
      DrawTraceBackground();
    }
  };
  traces_->KeyDown = [this](int key) {
    if (vcdview::TracesKey(View, key) != vcdview::Redraw::kNone) DrawTraceBackground();
    return true;
  };

  // Overview strip: move, drag, widen.
  auto strip = [this](vcdview::StripRedraw r) {
    if (r == vcdview::StripRedraw::kNone) return;
    if (pScrollBgnd) {
      pScrollCursor = DrawScrollCursor(*pScrollBgnd, View.position, View.span);
      scroll_->SetBackdrop(pScrollCursor);
    }
    if (r == vcdview::StripRedraw::kBoth) DrawTraceBackground();
  };
  scroll_->MouseDown = [this, strip](int x, int) {
    KtrParser* parser = ParserForView();
    static const FrameList kNone;
    strip(vcdview::StripDown(View, Scale(), x, vcdview::RecordEndNs(), parser ? parser->Model().Frames : kNone));
    return true;
  };
  scroll_->MouseDrag = [this, strip](int x, int) {
    strip(vcdview::StripDrag(View, Scale(), x, vcdview::RecordEndNs()));
  };
  scroll_->MouseUp = [this](int, int) {
    vcdview::StripUp(View);
    DrawTraceBackground();
  };
  scroll_->MouseWheel = [this, strip](int, int, int, int dy) {
    strip(vcdview::StripWheel(View, dy, vcdview::RecordEndNs()));
    return false;
  };
  rows_->ValueChanged = [this] {
    if (!opened_) return;
    DrawTraceNames();
    DrawTraceBackground();
  };

  on_open = [this] { Event_Open(); };
  on_resized = [this] {
    if (opened_) Event_Resized();
  };
  on_cancel_close = [this] { return Event_CancelClose(); };
}

int VCDView::CanvasWidth(ui::Canvas& c) const { return c.Widget() ? c.Widget()->GetClientSize().GetWidth() : 0; }
int VCDView::CanvasHeight(ui::Canvas& c) const { return c.Widget() ? c.Widget()->GetClientSize().GetHeight() : 0; }

vcdview::StripScale VCDView::Scale() { return vcdview::MakeStripScale(vcdview::RecordEndNs(), CanvasWidth(*scroll_)); }

void VCDView::Event_Open() {
  KtrParserWindow().Model().flgShowVCD = 1;
  opened_ = true;
  Event_Resized();
}

void VCDView::Event_Resized() {
  pScrollBgnd = DrawScrollBackground();
  pScrollCursor = DrawScrollCursor(*pScrollBgnd, View.position, View.span);
  scroll_->SetBackdrop(pScrollCursor);
  DrawTraceNames();
  names_->Invalidate();
  DrawTraceBackground();
}

bool VCDView::Event_CancelClose() {
  if (KtrParser* parser = ParserForView()) parser->Model().flgShowVCD = 0;
  return false;
}

std::shared_ptr<ui::Picture> VCDView::DrawScrollBackground() {
  const int w = CanvasWidth(*scroll_), h = CanvasHeight(*scroll_);
  auto picture = std::make_shared<ui::Picture>(w, h);
  GraphicsPainter p(picture->GetGraphics());
  static const FrameList kNone;
  KtrParser* parser = ParserForView();
  vcdview::DrawScrollBackground(p, w, h, Scale(), parser ? parser->Model().Frames : kNone);
  return picture;
}

std::shared_ptr<ui::Picture> VCDView::DrawScrollCursor(const ui::Picture& background, int64_t position, int64_t span) {
  auto picture = std::make_shared<ui::Picture>(background.Width(), background.Height());
  ui::Graphics& g = picture->GetGraphics();
  g.DrawPicture(background, 0, 0);
  GraphicsPainter p(g);
  vcdview::DrawScrollMarker(p, CanvasHeight(*scroll_), Scale(), position, span);
  return picture;
}

int64_t VCDView::MaxContentHeight() const {
  const wxRect screen = wxDisplay(Frame() ? wxDisplay::GetFromWindow(Frame()) : 0).GetClientArea();
  int decoration = 0;
  if (Frame()) decoration = Frame()->GetSize().GetHeight() - Frame()->GetClientSize().GetHeight();
  return std::max<int64_t>(screen.GetHeight() - std::max(decoration, 0), 64);
}

void VCDView::DrawTraceNames() {
  vcdview::BuildTraceList(vcdview::CurrentTraceSource(), Traces);
  {
    ui::Picture probe(1, 1);
    GraphicsPainter measure(probe.GetGraphics());
    names_width_ = vcdview::NameColumnWidth(measure, vcdview::CurrentTraceSource().names);
  }
  const int64_t wanted = vcdview::ViewerHeight(kStripHeight, Traces.endY);
  wanted_height_ = wanted;
  capped_ = wanted > MaxContentHeight();
  const int width = ContentWidth();
  const int bar = capped_ ? kBarWidth : 0;
  const int visible = CanvasHeight(*names_);
  const int rows = std::max(ContentHeight() - kRowsTop, 0);
  names_->SetBounds(0, kRowsTop, static_cast<int>(names_width_), rows);
  traces_->SetBounds(static_cast<int>(names_width_) + 1, kRowsTop, width - static_cast<int>(names_width_) - 1 - bar,
                     rows);
  rows_->SetBounds(width - kBarWidth, kRowsTop, kBarWidth, rows);
  ApplyLocks();
  rows_->SetVisible(capped_);
  // The rows are drawn whole; a window the screen cut shows them from the
  // scroll bar's offset.
  const int full = capped_ ? static_cast<int>(wanted - kRowsTop) : visible;
  if (capped_) {
    rows_->SetRange(0, std::max(full - visible, 0));
    rows_->SetSteps(28, std::max(visible - 28, 28));
  }
  const int offset = capped_ ? std::min(rows_->Value(), std::max(full - visible, 0)) : 0;
  auto picture = std::make_shared<ui::Picture>(static_cast<int>(names_width_), std::max(full, 1));
  GraphicsPainter p(picture->GetGraphics());
  vcdview::DrawTraceNames(p, names_width_, full, Traces);
  names_->SetBackdrop(Visible(picture, static_cast<int>(names_width_), std::max(visible, 1), offset));
  // The height follows once this drawing is done, never inside it.
  const int64_t target = capped_ ? MaxContentHeight() : wanted;
  if (target != ContentHeight() && !height_pending_) {
    height_pending_ = true;
    std::weak_ptr<bool> alive = alive_token_;
    wxTheApp->CallAfter([this, alive, target] {
      if (!alive.lock()) return;
      height_pending_ = false;
      ApplyHeight(target);
    });
  }
}

void VCDView::ApplyHeight(int64_t height) {
  const int h = static_cast<int>(height);
  SetMinimumSize(800, 64);
  SetMaximumSize(32000, 32000);
  SetContentSize(ContentWidth(), h);
  SetMinimumSize(800, h);
  SetMaximumSize(32000, h);
}

void VCDView::DrawTraceBackground() {
  const int w = CanvasWidth(*traces_);
  const int visible = CanvasHeight(*traces_);
  const int full = capped_ ? static_cast<int>(wanted_height_ - kRowsTop) : visible;
  auto picture = std::make_shared<ui::Picture>(std::max(w, 1), std::max(full, 1));
  GraphicsPainter p(picture->GetGraphics());
  KtrParser* parser = ParserForView();
  vcdview::WaveInput in;
  in.record = parser ? parser->Model().VcdRecord.get() : nullptr;
  in.frames = parser ? &parser->Model().Frames : nullptr;
  in.traces = &Traces;
  in.view = View;
  in.width = w;
  in.height = full;
  vcdview::DrawTraceBackground(p, in);
  const int offset = capped_ ? std::min(rows_->Value(), std::max(full - visible, 0)) : 0;
  traces_->SetBackdrop(Visible(picture, std::max(w, 1), std::max(visible, 1), offset));
}

void VCDView::RedrawView() {
  if (pScrollBgnd) {
    pScrollCursor = DrawScrollCursor(*pScrollBgnd, View.position, View.span);
    scroll_->SetBackdrop(pScrollCursor);
  }
  DrawTraceBackground();
}

void VCDView::MoveToFrame(int64_t frame) {
  KtrParser* parser = ParserForView();
  if (parser == nullptr || !vcdview::MoveToFrame(View, parser->Model().Frames, frame)) return;
  RedrawView();
}

VCDView& VCDViewWindow() {
  VCDView& w = ui::SingleInstance<VCDView>::Get();
  if (!w.IsVisible()) w.Show();
  return w;
}

bool VCDViewOpen() { return ui::SingleInstance<VCDView>::IsOpen(); }

void CloseVCDView() {
  if (VCDView* w = ui::SingleInstance<VCDView>::Peek()) w->Close();
}

void InstallVCDViewHooks() {
  ParserHooks& h = Hooks();
  if (!h.ShowVCDView) h.ShowVCDView = [](KtrParser&) { VCDViewWindow(); };
  if (!h.CloseVCDView) h.CloseVCDView = [](KtrParser&) { CloseVCDView(); };
  if (!h.MoveVCDView) {
    h.MoveVCDView = [](KtrParser& parser, uint32_t frame) {
      if (parser.Model().flgShowVCD != 1 || !VCDViewOpen()) return;
      ui::SingleInstance<VCDView>::Peek()->MoveToFrame(frame);
    };
  }
}

}  // namespace plomar::viewers
