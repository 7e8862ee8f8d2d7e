/*
 * Draws one trace frame as a grid of bit slots and keeps it in step with the parser window's
 * canvas, scroll bar, labels and lamps. Wire makes a view when a parser window is created and
 * gives it to the canvas handlers, which keep it alive. A request for a frame goes through Redraw,
 * which builds slots, channels and bits in that order, and then through RefreshFrameInfo for texts
 * and lamps. Column pitch, scroll offset and hover cell live in the parser's TraceModel, so
 * drawing and mouse handling share them, and DrawFrame has to set the pitch before Paint uses it.
 */
#include "plomar/viewers/frame_view.h"

#include <string>
#include <utility>

#include <wx/window.h>

#include "plomar/ui/core/dialogs.h"

namespace plomar::viewers {

namespace {

ui::Color Ui(Color c) { return ui::Color::RGB(c); }

// The view of the one parser window; expires with the window's controls,
// whose handlers hold it.
struct FrameViewRegistry {
  // Only compared with the address a caller passes in, never dereferenced.
  KtrParser* parser = nullptr;
  std::weak_ptr<FrameView> view;
};
FrameViewRegistry& TheFrameViewRegistry() {
  static FrameViewRegistry registry;
  return registry;
}

// Each handler captures the shared pointer, so the view lives as long as the handlers do. The
// registry keeps a weak pointer only and is overwritten by the next parser window.
void Wire(KtrParser& parser) {
  auto view = std::make_shared<FrameView>(parser);
  TheFrameViewRegistry() = {&parser, view};
  ui::Canvas& canvas = parser.C_FramePicture();
  canvas.Paint = [view](ui::Graphics& g) { view->Paint(g); };
  canvas.MouseDown = [view](int x, int y) { return view->MouseDown(x, y); };
  canvas.MouseDrag = [view](int x, int y) { view->MouseDrag(x, y); };
  canvas.MouseUp = [view](int x, int y) { view->MouseUp(x, y); };
  canvas.MouseMove = [view](int x, int y) { view->MouseMove(x, y); };
  canvas.MouseWheel = [view](int x, int y, int dx, int dy) { return view->MouseWheel(x, y, dx, dy); };
  canvas.ConstructContextualMenu = [view](ui::MenuItem& base, int x, int y) {
    return view->ConstructContextualMenu(base, x, y);
  };
  canvas.ContextualMenuAction = [view](ui::MenuItem& hit) { return view->ContextualMenuAction(hit); };
  parser.PopupLaneSelect().Change = [view] { view->PopupLaneSelect_Change(); };
  view->ShowDefaultGrid();
  // With no trace the window's resize step draws nothing: the default grid
  // follows the canvas's height here.
  if (wxWindow* area = canvas.Widget()) {
    // The weak pointer keeps this binding from prolonging the view's life, and Skip lets other
    // size handlers see the event too.
    area->Bind(wxEVT_SIZE, [weak = std::weak_ptr<FrameView>(view)](wxSizeEvent& e) {
      e.Skip();
      if (auto v = weak.lock(); v && v->Parser().Model().Frames.empty()) v->ShowDefaultGrid();
    });
  }
}

}  // namespace

// The pointer is borrowed: it stays valid only while the canvas handlers hold the view, so look it
// up again for each use instead of storing it. Another parser or an expired view gives nullptr.
FrameView* FrameViewOf(KtrParser& parser) {
  FrameViewRegistry& r = TheFrameViewRegistry();
  if (r.parser != &parser) return nullptr;
  return r.view.lock().get();
}

void InstallFrameView() {
  ParserHooks& hooks = Hooks();
  ChainHook(hooks.Created, [](KtrParser& p) { Wire(p); });
  ChainHook(hooks.ShowFrameView, [](KtrParser& p, uint32_t frame) {
    if (FrameView* v = FrameViewOf(p)) v->ShowFrameView(frame);
  });
  ChainHook(hooks.RefreshPages, [](KtrParser& p) {
    if (FrameView* v = FrameViewOf(p)) v->RefreshPages();
  });
}

FrameView::FrameView(KtrParser& parser) : parser_(parser) {}

// The client size of the native widget counts when there is one; without it the control's own
// stored width is used.
int FrameView::CanvasWidth() const {
  ui::Canvas& c = parser_.C_FramePicture();
  return c.Widget() ? c.Widget()->GetClientSize().GetWidth() : c.Width();
}

int FrameView::CanvasHeight() const {
  ui::Canvas& c = parser_.C_FramePicture();
  return c.Widget() ? c.Widget()->GetClientSize().GetHeight() : c.Height();
}

void FrameView::RepaintCanvas() { parser_.C_FramePicture().Invalidate(); }

// ---- Pictures ----

std::shared_ptr<ui::Picture> FrameView::DrawFrame(int64_t rows, int64_t columns, int64_t ssp, int64_t frame) {
  TraceModel& m = parser_.Model();
  const int width = CanvasWidth(), height = CanvasHeight();
  // The height follows the row count, not the canvas, so the picture can be taller than what is
  // visible. A picture of 900 pixels on a canvas of 500 gets the scroll range 0 to 400 and
  // flgFrameScrollable 1.
  const int64_t pictureHeight = FramePictureHeight(rows);
  auto picture = std::make_shared<ui::Picture>(width, static_cast<int>(pictureHeight));
  ui::Graphics& g = picture->GetGraphics();
  g.SetForeColor(Ui(frame_colors::kBackground));
  g.FillRect(0, 0, picture->Width(), picture->Height());
  // Kept in the model because Paint places the hover outline with the same pitch.
  m.HSize = FrameColumnPitch(width);
  ui::ScrollBar& bar = parser_.ScrollFrame();
  bar.SetVisible(true);
  bar.SetRange(0, static_cast<int>(pictureHeight - height));
  bar.SetSteps(1, static_cast<int>(kFrameRowPitch));
  m.flgFrameScrollable = height < pictureHeight ? 1 : 0;

  const int64_t h = m.HSize;
  const bool highlighted = InHighlightedBlock(m, frame);
  g.SetPenWidth(1);
  for (int64_t i = 0; i < rows; ++i) {
    // Every fifth row gets a tick on both sides and its number on the right: 48 rows are marked 0,
    // 5 and so on up to 45.
    if (i % 5 == 0) {
      const int y = static_cast<int>(17 + kFrameRowPitch * i);
      const int right = static_cast<int>(columns * h);
      g.SetForeColor(Ui(frame_colors::kBlack));
      g.DrawLine(5, y, 15, y);
      g.DrawLine(22 + right, y, 32 + right, y);
      g.SetBold(false);
      g.DrawString(std::to_string(i), 39 + right, static_cast<int>(21 + kFrameRowPitch * i));
    }
    for (int64_t j = 0; j < columns; ++j) {
      g.SetForeColor(Ui(GridSlotColor(i, j, m.iSelectedDataLane, highlighted)));
      // Two pixels less than the pitch leave a gap between neighbouring columns.
      g.FillRect(static_cast<int>(SlotLeft(j, h)), static_cast<int>(SlotTop(i)), static_cast<int>(h - 2), 15);
    }
  }
  // The marker is a triangle and a bar left of the top row. It is painted after the grid because
  // it covers the left tick of row 0.
  if (ssp > 0) {
    g.SetForeColor(Ui(frame_colors::kMarker));
    g.FillPolygon({4, 10, 15, 17, 4, 24});
    g.SetPenWidth(3);
    g.DrawLine(15, 9, 15, 23);
    g.SetPenWidth(1);
  }
  return picture;
}

// Paints on a copy, so the slots picture stays as it was. Each owned slot gets a fill, a bracket
// on the left where p.first is set and on the right where p.last is set, and a red frame on
// overlap.
std::shared_ptr<ui::Picture> FrameView::DrawChannels(const ui::Picture& slots, uint32_t frame) {
  TraceModel& m = parser_.Model();
  auto picture = std::make_shared<ui::Picture>(slots.Width(), slots.Height());
  ui::Graphics& g = picture->GetGraphics();
  g.DrawPicture(slots, 0, 0);
  m.HSize = FrameColumnPitch(picture->Width());
  const int h = static_cast<int>(m.HSize);
  // BuildOwnership reads this index, so it is brought up to date with the frames first.
  ssp_.Update(m.Frames);
  for (const SlotPaint& p : BuildOwnership(m, frame, ssp_)) {
    const int x = static_cast<int>(SlotLeft(p.column, h)), y = static_cast<int>(SlotTop(p.row));
    g.SetPenWidth(1);
    g.SetForeColor(Ui(p.fill));
    g.FillRect(x, y, h - 2, 15);
    g.SetPenWidth(2);
    g.SetForeColor(Ui(p.edge));
    if (p.first) {
      g.DrawLine(x, y, x + 3, y);
      g.DrawLine(x, y, x, y + 13);
      g.DrawLine(x, y + 13, x + 3, y + 13);
    }
    if (p.last) {
      // The right edge is where the next column begins: with a pitch of 20, column 2 ends at 16 +
      // 3 * 20 = 76.
      const int right = static_cast<int>(16 + (p.column + 1) * h);
      g.DrawLine(right - 3, y, right, y);
      g.DrawLine(right, y, right, y + 13);
      g.DrawLine(right - 3, y + 13, right, y + 13);
    }
    if (p.overlap) {
      g.SetForeColor(Ui(frame_colors::kRed));
      g.DrawRect(x + 1, y + 1, h - 3, 14);
    }
  }
  g.SetPenWidth(1);
  return picture;
}

// Writes the digits over a copy of the channels picture. With a pitch of 30 the digit of column 1
// starts at x 54.
std::shared_ptr<ui::Picture> FrameView::DrawFrameBits(const ui::Picture& channels, uint32_t frame) {
  auto picture = std::make_shared<ui::Picture>(channels.Width(), channels.Height());
  ui::Graphics& g = picture->GetGraphics();
  g.DrawPicture(channels, 0, 0);
  const int64_t w = FrameColumnPitch(picture->Width());
  g.SetBold(true);
  for (const SlotValue& v : FrameSlotValues(parser_.Model(), frame)) {
    g.SetForeColor(Ui(v.color));
    g.DrawString(v.one ? "1" : "0", static_cast<int>(24 + v.column * w), static_cast<int>(22 + kFrameRowPitch * v.row));
  }
  return picture;
}

void FrameView::Redraw(uint32_t frame) {
  TraceModel& m = parser_.Model();
  // A frame number left from an earlier trace is not drawn.
  if (frame >= m.Frames.size()) return;
  const FrameContent& f = m.Frames[frame];
  // Each layer needs the one before it. The pictures are replaced, not painted over, so nothing of
  // the previous frame remains.
  slots_ = DrawFrame(f.Rows, f.Columns, f.SSP, frame);
  channels_ = DrawChannels(*slots_, frame);
  frame_ = DrawFrameBits(*channels_, frame);
  rows_ = f.Rows;
  columns_ = f.Columns;
  parser_.C_FramePicture().SetBackdrop(frame_);
}

// Frame -1 keeps the highlight out and an SSP of 0 the marker. The channels layer is dropped
// because no frame stands behind this grid, and rows_ and columns_ keep the shape of the last real
// frame.
void FrameView::ShowDefaultGrid() {
  slots_ = DrawFrame(48, 2, 0, -1);
  channels_.reset();
  frame_ = DrawFrame(48, 2, 0, -1);
  parser_.C_FramePicture().SetBackdrop(frame_);
}

// For a frame outside the trace Redraw leaves the old picture standing, but the label step still
// runs.
void FrameView::ShowFrameView(uint32_t frame) {
  Redraw(frame);
  RefreshFrameInfo(frame);
}

// ---- Labels and lamps ----

void FrameView::RefreshFrameInfo(int64_t frame) {
  const FrameInfo info = FrameInfoTexts(parser_.Model(), frame);
  // Labels are looked up by name, and a name the window does not have is skipped. The texts are
  // applied before the failure test, so those already collected are still shown.
  for (const LabelText& l : info.labels) {
    ui::Label* label = parser_.FindAs<ui::Label>(l.name);
    if (!label) continue;
    if (l.color) label->SetTextColor(Ui(*l.color));
    label->SetText(l.text);
  }
  if (info.failed) {
    ui::MsgBox("Error in RefreshFrameInfo");
    return;
  }
  RefreshSlaveStatus(frame);
}

void FrameView::RefreshSlaveStatus(int64_t frame) {
  const TraceModel& m = parser_.Model();
  // The negative test comes first because the cast would turn -1 into a huge index.
  if (frame < 0 || static_cast<size_t>(frame) >= m.Frames.size()) {
    ui::MsgBox("Error in RefreshSlaveStatus");
    return;
  }
  const auto lamps = SlaveStatusLamps(m.Frames[static_cast<size_t>(frame)]);
  if (!lamps) return;
  for (int i = 0; i < kLampCount; ++i) {
    // A lamp without an entry keeps its present colours.
    if (const auto& c = (*lamps)[static_cast<size_t>(i)]) parser_.O_Dev(i).SetColors(c->fill, c->border);
  }
}

// ---- Loads and lanes ----

void FrameView::RefreshPages() {
  TraceModel& m = parser_.Model();
  // Rebuilt from scratch since the frames may belong to another trace. This and the lane check
  // also run for an empty trace, which then draws nothing.
  ssp_.Rebuild(m.Frames);
  // A lane of the previous trace that this one lacks is not shown.
  if (m.iSelectedDataLane < 0 || m.iSelectedDataLane >= m.iNbrOfLanes) m.iSelectedDataLane = 0;
  if (m.Frames.empty()) return;
  Redraw(0);
  RefreshFrameInfo(0);
}

void FrameView::PopupLaneSelect_Change() {
  TraceModel& m = parser_.Model();
  // The lane is stored before the drawing, because DrawFrame picks the slot colours by it. Labels
  // and lamps are left alone.
  m.iSelectedDataLane = LaneFromRowText(parser_.PopupLaneSelect().Text());
  if (m.Frames.empty()) return;
  Redraw(m.iFrameID);
}

// ---- Canvas ----

void FrameView::Paint(ui::Graphics& g) {
  const TraceModel& m = parser_.Model();
  if (!frame_) return;
  // YScroll is the negated scroll bar value: at -34 the picture moves up by 34 pixels while the
  // bar stands at 34.
  g.DrawPicture(*frame_, 0, static_cast<int>(m.YScroll));
  if (m.flgShowBitSlot == 1) {
    g.SetPenWidth(3);
    g.SetForeColor(Ui(frame_colors::kHoverOutline));
    // The outline moves with the picture. With YScroll -34, row 3, column 2 and pitch 20 its
    // corner is at x 19 + 40 = 59 and y -34 + 9 + 51 = 26.
    g.DrawRect(static_cast<int>(19 + m.iShowCol * m.HSize), static_cast<int>(m.YScroll + 9 + 17 * m.iShowRow),
               static_cast<int>(m.HSize), 17);
  }
}

bool FrameView::MouseDown(int, int y) {
  TraceModel& m = parser_.Model();
  // Only the press that starts a drag sets the origin; another one before MouseUp leaves it
  // unchanged.
  if (m.flgScrollFrame == 0) m.YScrollInit = y;
  m.flgScrollFrame = 1;
  return true;
}

void FrameView::MouseDrag(int, int y) {
  if (!frame_) return;
  // DragStep works on the model and may return no value, in which case the scroll bar is not
  // touched.
  if (const auto value = DragStep(parser_.Model(), y, frame_->Height(), CanvasHeight())) {
    parser_.ScrollFrame().SetValue(static_cast<int>(*value));
  }
}

void FrameView::MouseUp(int, int) {
  parser_.Model().flgScrollFrame = 0;
  RepaintCanvas();
}

void FrameView::MouseMove(int x, int y) {
  TraceModel& m = parser_.Model();
  if (m.Frames.empty()) return;
  const HoverStepResult r = HoverStep(m, x, y, CanvasWidth());
  if (r.text) parser_.FindAs<ui::Label>("L_BitSlot")->SetText(*r.text);
  if (r.repaint) RepaintCanvas();
}

bool FrameView::MouseWheel(int x, int y, int, int deltaY) {
  TraceModel& m = parser_.Model();
  if (m.flgFrameScrollable != 1 || !frame_) return false;
  // One notch is one row; turning towards the user shows lower rows, as in
  // the command lists.
  m.YScroll -= int64_t{deltaY} * kFrameRowPitch;
  // Clamping comes before the hover step and the scroll bar, since both use the new offset.
  ClampYScroll(m, frame_->Height(), CanvasHeight());
  if (m.Frames.empty()) return false;
  // The pointer rests while the rows move under it, so the hover cell is worked out again.
  MouseMove(x, y);
  parser_.ScrollFrame().SetValue(static_cast<int>(-m.YScroll));
  RepaintCanvas();
  return false;
}

bool FrameView::ConstructContextualMenu(ui::MenuItem& base, int, int) {
  const std::vector<std::string> items = OwnersMenuTexts(parser_.Model());
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i] == "-") {
      base.AppendSeparator();
    } else {
      // The number is the position in the whole list, separators included: an entry, a "-" and an
      // entry become Owner0 and Owner2.
      base.Append("Owner" + std::to_string(i), items[i]);
    }
  }
  return true;
}

// The menu only informs: picking an owner changes nothing here.
bool FrameView::ContextualMenuAction(ui::MenuItem&) { return false; }

}  // namespace plomar::viewers
