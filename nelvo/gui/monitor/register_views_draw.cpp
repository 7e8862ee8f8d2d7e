// The register list and register map of the monitor panel: the boxes and
// values the headless builders lay out, for the rows the window shows, and
// the scroll bar at the view's place.
#include <wx/dc.h>

#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/views/monitor/monitor_items.h"
#include "nelvo/backend/views/monitor/register_views.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/monitor/register_screen_paint.h"
#include "nelvo/gui/views/scroll_bar_setter.h"

namespace views = nelvo::views;

void MyMonitorPanel::DrawRegisterView(wxDC& dc) {
  const bool map = views::ItemRow(items_.current()) == views::kItemRegisterMap;
  views::RegisterViewRequest request;
  request.images = nelvo::ImageView(nelvo::g_busTables);
  request.device = selectedDevice_;
  request.port = selectedPort_;
  request.top = uint32_t(map ? memoryMapTop_ : registerListTop_);
  request.height = 3000;
  request.visibleTop = 0;
  request.visibleBottom = GetClientSize().y;
  request.width = GetClientSize().x;
  lastRegisterScreen_ = map ? views::BuildRegisterMap(request) : views::BuildRegisterList(request);
  const views::RegisterScreen& s = lastRegisterScreen_;

  nelvo::gui::PaintRegisterScreen(dc, s);

  const views::RegisterScrollBar& bar = s.scroll;
  // Each of these, done when nothing changed, asks for another paint: the
  // view would repaint for as long as it is shown.
  const wxRect place(bar.x, bar.y, bar.width, bar.height);
  if (scrollBar_->GetRect() != place) scrollBar_->SetSize(place);
  nelvo::gui::SetScrollBarIfChanged(scrollBar_, bar.position, bar.thumb, bar.range, bar.page);
  if (!scrollBar_->IsShown()) scrollBar_->Show();
  scrollThumb_ = bar.position;
}
