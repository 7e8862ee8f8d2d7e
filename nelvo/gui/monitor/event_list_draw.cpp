// The monitor panel's lists of the decoder's event files: Bank/SSP,
// Enumeration and Errors (the Interrupt list waits for the Application
// list's description).
#include "nelvo/backend/views/event_lists.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"

namespace views = nelvo::views;

void MyMonitorPanel::DrawEventList(wxDC& dc) {
  const views::SyntheticInput in = ListScreenInput();
  if (in.settings.kind == views::kListInterrupt) return;
  nelvo::gui::WxMeasurer measure(dc, widths_);
  views::SyntheticOutput out = views::BuildEventListScreen(in, measure);
  ShowListScreen(dc, in, out);
}
