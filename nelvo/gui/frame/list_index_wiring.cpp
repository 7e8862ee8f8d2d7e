#include "nelvo/gui/frame/list_index_wiring.h"

#include "nelvo/gui/frame/frame_host.h"
#include "nelvo/gui/views/my_canvas.h"

namespace nelvo::gui {

namespace {

// The canvas repaints itself; the monitor panel and the strip (its filter
// mark) show the new files too.
void RefreshLists(FrameHost& frame) {
  frame.RepaintStrip();
  frame.RepaintMonitor();
}

}  // namespace

void ApplyListFilter(FrameHost& frame, const views::FilterState& state) {
  MyCanvas* canvas = frame.canvas();
  if (canvas == nullptr) return;
  if (state.mode != views::kFilterInclude && state.mode != views::kFilterExclude) {
    canvas->FilterOff();
    RefreshLists(frame);
    return;
  }
  canvas->BuildFilter({state.mode, state.deviceMask, state.kindMask}, [&frame] { RefreshLists(frame); });
}

void SearchLists(FrameHost& frame, const std::string& text) {
  if (MyCanvas* canvas = frame.canvas()) canvas->Search(text, [&frame] { RefreshLists(frame); });
}

}  // namespace nelvo::gui
