#include "nelvo/gui/frame/list_index_wiring.h"

#include "nelvo/backend/unit/board_config.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_panels.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/frame/right_panel_pages.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/views/my_canvas.h"

namespace nelvo::gui {

namespace {

// The canvas repaints itself; the monitor panel and the strip (its filter
// mark) show the new files too.
void RefreshLists(MyFrame& frame) {
  if (frame.top_labels() != nullptr) frame.top_labels()->Refresh();
  if (frame.monitor_panel() != nullptr) frame.monitor_panel()->Refresh();
}

}  // namespace

void ApplyListFilter(MyFrame& frame, const views::FilterState& state) {
  MyCanvas* canvas = frame.canvas();
  if (canvas == nullptr) return;
  if (state.mode != views::kFilterInclude && state.mode != views::kFilterExclude) {
    canvas->FilterOff();
    RefreshLists(frame);
    return;
  }
  canvas->BuildFilter({state.mode, state.deviceMask, state.kindMask}, [&frame] { RefreshLists(frame); });
}

void SearchLists(MyFrame& frame, const std::string& text) {
  if (MyCanvas* canvas = frame.canvas()) canvas->Search(text, [&frame] { RefreshLists(frame); });
}

void ListsAfterDecode(MyFrame& frame) {
  if (MyCanvas* canvas = frame.canvas()) {
    canvas->ForgetIndexJobs();
    canvas->MarkViewPagePending();
  }
  if (frame.right_labels() != nullptr) frame.right_labels()->filter_page().SwitchOff();
}

void FilterPage::SwitchOff() {
  state_.mode = views::kFilterOff;
  state_.deviceMask = 0;
  state_.active = 0;
  Colour();
  MessageFilterSettings filter = Config().MessageFilter();
  filter.FilterActive = 0;
  filter.FilterMode = 0;
  filter.FilterDeviceMask = 0;
  Config().SetMessageFilter(filter);
}

}  // namespace nelvo::gui
