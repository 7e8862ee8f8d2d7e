#pragma once
// The "VCD Trace Viewer" window: the overview strip of the imported record,
// the name column and the waveform area with the frame rows, over the trace
// parser's model, which it reads in place. What it draws and how its handlers
// move the view lives in plomar/trace (vcd_view_model, vcd_view_drawing).
#include <cstdint>
#include <memory>

#include "plomar/trace/vcd_view_drawing.h"
#include "plomar/ui/controls.h"
#include "plomar/ui/graphics.h"
#include "plomar/ui/window.h"

namespace plomar::viewers {

class VCDView : public ui::Window {
 public:
  VCDView();

  ui::Canvas& CanvasScroll() { return *scroll_; }
  ui::Canvas& CanvasNames() { return *names_; }
  ui::Canvas& CanvasTraces() { return *traces_; }
  // Shown when the rows need more height than the screen has.
  ui::ScrollBar& ScrollRows() { return *rows_; }

  // The view and the trace list (iScrollPosition, iScrollSpan, the cursors,
  // iTraceOrder ...).
  vcdview::ViewState View;
  vcdview::TraceList Traces;
  std::shared_ptr<ui::Picture> pScrollBgnd;
  std::shared_ptr<ui::Picture> pScrollCursor;

  void Event_Open();
  void Event_Resized();
  bool Event_CancelClose();

  std::shared_ptr<ui::Picture> DrawScrollBackground();
  std::shared_ptr<ui::Picture> DrawScrollCursor(const ui::Picture& background, int64_t position, int64_t span);
  void DrawTraceNames();
  void DrawTraceBackground();
  // Strip marker and waveform, as after any change of the view.
  void RedrawView();
  // Shows frame i with 163 ns on either side (the trace parser's lists).
  void MoveToFrame(int64_t frame);

  // Height the rows ask for, and whether the screen cut it.
  int64_t WantedHeight() const { return wanted_height_; }
  bool HeightCapped() const { return capped_; }
  // The window has taken the height its last drawing asked for.
  bool HeightSettled() const { return !height_pending_ && ContentHeight() == (capped_ ? MaxContentHeight() : wanted_height_); }

 private:
  int CanvasWidth(ui::Canvas& c) const;
  int CanvasHeight(ui::Canvas& c) const;
  int64_t MaxContentHeight() const;
  void ApplyHeight(int64_t wanted);
  vcdview::StripScale Scale();

  ui::Canvas* scroll_ = nullptr;
  ui::Canvas* names_ = nullptr;
  ui::Canvas* traces_ = nullptr;
  ui::ScrollBar* rows_ = nullptr;
  int64_t names_width_ = 52;
  int64_t wanted_height_ = 0;
  bool capped_ = false;
  bool opened_ = false;
  bool height_pending_ = false;
  // Expires with the window: a queued height change then does nothing.
  std::shared_ptr<bool> alive_token_ = std::make_shared<bool>(true);
};

// The single viewer, built (and shown) when none is open.
VCDView& VCDViewWindow();
bool VCDViewOpen();
void CloseVCDView();
// Sets the trace parser's hooks that open, move and close the viewer (each
// only where no other is set).
void InstallVCDViewHooks();

}  // namespace plomar::viewers
