#include "nelvo/gui/monitor/register_screen_paint.h"

namespace nelvo::gui {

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
  if (!b.text.empty()) dc.DrawText(wxString::FromUTF8(b.text), b.x + b.textInset, b.y);
  if (!b.second.empty()) dc.DrawText(wxString::FromUTF8(b.second), b.x + b.textInset, b.y + 12);
}

}  // namespace

void PaintRegisterScreen(wxDC& dc, const views::RegisterScreen& s) {
  for (const views::RegisterBox& b : s.boxes) DrawBox(dc, b);
  for (const views::RegisterValueText& v : s.values) {
    dc.SetFont(wxFont(v.pointSize, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL,
                      v.bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL));
    dc.SetTextBackground(Wx(v.background));
    dc.SetTextForeground(Wx(v.colour));
    dc.DrawText(wxString::FromUTF8(v.text), v.x, v.y);
  }
}

}  // namespace nelvo::gui
