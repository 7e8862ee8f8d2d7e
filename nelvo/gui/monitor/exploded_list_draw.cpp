// The Exploded list in the monitor panel: the rows are painted like the
// Synthetic list's, then the control word's bit-field diagram over them.
#include "nelvo/backend/views/lists/exploded_list.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/text/wx_text.h"

namespace views = nelvo::views;

namespace {

void PaintBitDiagram(wxDC& dc, const views::BitDiagram& diagram, nelvo::gui::TextWidthCache& widths) {
  dc.SetPen(*wxBLACK_PEN);
  for (const views::BitFieldBox& b : diagram.boxes) {
    const views::CellStyle& style = views::CellStyleTable(b.style);
    dc.SetBrush(wxBrush(nelvo::gui::FromBgr(style.labelFill)));
    dc.DrawRoundedRectangle(b.x, b.y, b.width, views::kBitBoxHeight, 6);
    dc.SetFont(widths.Font(b.points, false));
    dc.SetTextForeground(nelvo::gui::FromBgr(style.labelText));
    dc.DrawText(nelvo::gui::WxText(b.label), b.x + 4, b.y + 1);
  }
  const wxColour digits(60, 60, 60);
  dc.SetTextForeground(digits);
  dc.SetBrush(wxBrush(digits));
  dc.SetTextBackground(*wxWHITE);
  for (const views::BitDigits& t : diagram.digits) {
    dc.SetFont(widths.Font(t.points, false));
    dc.DrawText(nelvo::gui::WxText(t.text), t.x, t.y);
  }
}

}  // namespace

void MyMonitorPanel::DrawExplodedList(wxDC& dc) {
  // This list keeps the page size and the background the panel had.
  views::ListState& s = views::g_listState;
  const int pageRows = s.listPageRows;
  const uint32_t background = lastScreen_.background;
  views::BitDiagram diagram;
  DrawSyntheticList(dc, false, [&](const views::SyntheticInput& in, const views::TextMeasurer& measure) {
    views::ExplodedOutput out = views::BuildExplodedScreen(in, measure);
    diagram = std::move(out.diagram);
    out.list.screen.background = background;
    return std::move(out.list);
  });
  s.listPageRows = pageRows;
  PaintBitDiagram(dc, diagram, widths_);
  lastBitDiagram_ = std::move(diagram);
}
