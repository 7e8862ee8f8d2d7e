/*
 * Paints a screen's items in their order, so a later one covers an earlier one; items that are
 * neither band nor banner are passed over, and only bands are counted.
 */
#include "nelvo/gui/text/wx_text.h"
#include "nelvo/gui/views/canvas_bands.h"

namespace nelvo::gui {

namespace {

// Red is the low byte: 0xFF8000 gives red 0, green 128, blue 255.
wxColour Of(uint32_t bgr) { return wxColour(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

}  // namespace

int PaintCanvasBands(wxDC& dc, const views::Screen& screen) {
  int bands = 0;
  for (const views::Item& i : screen.items) {
    if (i.shape == views::Shape::kBand) {
      dc.SetPen(wxPen(Of(i.colours[0])));
      dc.SetBrush(wxBrush(Of(i.colours[0])));
      dc.DrawRectangle(i.x, i.y, i.w, i.h);
      ++bands;
    } else if (i.shape == views::Shape::kBanner) {
      dc.SetFont(wxFont(i.points, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
      dc.SetTextForeground(Of(i.colours[0]));
      dc.SetTextBackground(Of(i.colours[2]));
      dc.DrawText(WxText(i.label), i.x, i.y);
    }
  }
  dc.SetPen(*wxBLACK_PEN);
  return bands;
}

}  // namespace nelvo::gui
