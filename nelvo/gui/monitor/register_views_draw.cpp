// The register list and register map of the monitor panel: the boxes and
// values the headless builders lay out, for the rows the window shows, and
// the scroll bar at the view's place.
#include <wx/dc.h>

#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/views/monitor_items.h"
#include "nelvo/backend/views/register_views.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"

namespace views = nelvo::views;

namespace {

wxColour Wx(views::Rgb c) { return wxColour(c.r, c.g, c.b); }

void DrawBox(wxDC& dc, const views::RegisterBox& b) {
  dc.SetFont(wxFont(8 + b.fontOffset, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  if (b.border == 0) dc.SetPen(wxPen(Wx(b.fill), 1));
  else if (b.border == 1) dc.SetPen(wxPen(Wx(views::kRegisterCellBorder), 1));
  dc.SetTextBackground(Wx(b.fill));
  dc.SetBrush(wxBrush(Wx(b.fill)));
  dc.DrawRectangle(b.x, b.y, b.width, b.height);
  dc.SetTextForeground(Wx(views::kRegisterText));
  if (!b.text.empty()) dc.DrawText(wxString::FromUTF8(b.text), b.x + 10, b.y);
  if (!b.second.empty()) dc.DrawText(wxString::FromUTF8(b.second), b.x + 10, b.y + 12);
}

}  // namespace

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
  const views::RegisterScreen s = map ? views::BuildRegisterMap(request) : views::BuildRegisterList(request);

  for (const views::RegisterBox& b : s.boxes) DrawBox(dc, b);
  for (const views::RegisterValueText& v : s.values) {
    dc.SetFont(wxFont(v.pointSize, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL,
                      v.bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL));
    dc.SetTextBackground(Wx(v.background));
    dc.SetTextForeground(Wx(v.colour));
    dc.DrawText(wxString::FromUTF8(v.text), v.x, v.y);
  }

  const views::RegisterScrollBar& bar = s.scroll;
  scrollBar_->SetSize(bar.x, bar.y, bar.width, bar.height);
  scrollBar_->SetScrollbar(bar.position, bar.thumb, bar.range, bar.page);
  scrollBar_->Show();
  scrollThumb_ = bar.position;
}
