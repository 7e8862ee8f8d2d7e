#include "nelvo/gui/monitor/register_screen_paint.h"

#include <map>
#include <utility>

namespace nelvo::gui {

namespace {

wxColour RegisterScreenPaintWx(views::Rgb c) { return wxColour(c.r, c.g, c.b); }

// A screen holds a few thousand boxes in three or four sizes; making a font
// per box made one paint take seconds.
class Fonts {
 public:
  const wxFont& Get(int points, bool bold) {
    auto [it, added] = fonts_.try_emplace({points, bold});
    if (added)
      it->second = wxFont(points, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL,
                          bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    return it->second;
  }

 private:
  std::map<std::pair<int, bool>, wxFont> fonts_;
};

void DrawBox(wxDC& dc, Fonts& fonts, const views::RegisterBox& b) {
  dc.SetFont(fonts.Get(8 + b.fontOffset, false));
  if (b.border == 0) dc.SetPen(wxPen(RegisterScreenPaintWx(b.fill), 1));
  else if (b.border == 1) dc.SetPen(wxPen(RegisterScreenPaintWx(views::kRegisterCellBorder), 1));
  dc.SetTextBackground(RegisterScreenPaintWx(b.fill));
  dc.SetBrush(wxBrush(RegisterScreenPaintWx(b.fill)));
  dc.DrawRectangle(b.x, b.y, b.width, b.height);
  dc.SetTextForeground(RegisterScreenPaintWx(views::kRegisterText));
  if (!b.text.empty()) dc.DrawText(wxString::FromUTF8(b.text), b.x + b.textInset, b.y);
  if (!b.second.empty()) dc.DrawText(wxString::FromUTF8(b.second), b.x + b.textInset, b.y + 12);
}

}  // namespace

void PaintRegisterScreen(wxDC& dc, const views::RegisterScreen& s) {
  Fonts fonts;
  for (const views::RegisterBox& b : s.boxes) DrawBox(dc, fonts, b);
  for (const views::RegisterValueText& v : s.values) {
    dc.SetFont(fonts.Get(v.pointSize, v.bold));
    dc.SetTextBackground(RegisterScreenPaintWx(v.background));
    dc.SetTextForeground(RegisterScreenPaintWx(v.colour));
    dc.DrawText(wxString::FromUTF8(v.text), v.x, v.y);
  }
}

}  // namespace nelvo::gui
