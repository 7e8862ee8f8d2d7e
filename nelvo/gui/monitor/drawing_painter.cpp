/*
 * Paints a drawing's steps in their order, so later ones cover earlier ones; each step sets the
 * pen, brush or font it uses and leaves it set on the DC.
 */
#include "nelvo/gui/monitor/drawing_painter.h"
#include "nelvo/gui/text/wx_text.h"

#include <algorithm>

namespace nelvo::gui {

void PaintDrawing(wxDC& dc, const views::Drawing& drawing, TextWidthCache& widths) {
  for (const views::DrawStep& st : drawing.steps) {
    const wxColour colour = FromBgr(st.colour);
    switch (st.kind) {
      case views::DrawStep::kLine:
      case views::DrawStep::kDotted:
        dc.SetPen(wxPen(colour, 1, st.kind == views::DrawStep::kDotted ? wxPENSTYLE_DOT : wxPENSTYLE_SOLID));
        // For lines, w and h are the end point, not a size: x 10 and w 50 end at x 50.
        dc.DrawLine(st.x, st.y, st.w, st.h);
        break;
      case views::DrawStep::kRect:
        dc.SetPen(wxPen(colour));
        dc.SetBrush(wxBrush(colour));
        // One-pixel bars become lines: x 5, y 10, w 1, h 4 runs from (5, 10) to (5, 13).
        if (st.w == 1 || st.h == 1) dc.DrawLine(st.x, st.y, st.x + st.w - 1, st.y + st.h - 1);
        else dc.DrawRectangle(st.x, st.y, st.w, st.h);
        break;
      case views::DrawStep::kEllipse:
        dc.SetPen(wxPen(colour));
        dc.SetBrush(wxBrush(colour));
        dc.DrawEllipse(st.x, st.y, st.w, st.h);
        break;
      case views::DrawStep::kRoundRect:
        dc.SetPen(wxPen(colour));
        dc.SetBrush(wxBrush(colour));
        dc.DrawRoundedRectangle(st.x, st.y, st.w, st.h, 8);
        break;
      case views::DrawStep::kText: {
        dc.SetFont(widths.Font(st.points, false));
        dc.SetTextForeground(colour);
        const wxString text = WxText(st.text);
        int x = st.x;
        // The shift is capped at 90: with x 200, a 60-wide text starts at 140, a 120-wide one at
        // 110 and runs past x.
        if (st.alignRight) x = st.x - std::min(dc.GetTextExtent(text).x, 90);
        if (st.hasBack) {
          dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
          dc.SetTextBackground(FromBgr(st.back));
        }
        dc.DrawText(text, x, st.y);
        if (st.hasBack) dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        break;
      }
    }
  }
}

}  // namespace nelvo::gui
