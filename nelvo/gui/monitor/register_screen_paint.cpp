/*
 * Lays the boxes of a register screen down first and draws the value texts over them, so a value
 * covers the box it lies on. Every text goes through FitRegisterText, which shrinks it and then
 * cuts it with an ellipsis until it suits its room. The painter keeps those results in a cache
 * that lives for one paint, while the mouse lookup fits just the text under the pointer. That
 * lookup walks the screen in the reverse of the drawing order, so it must change together with the
 * painter.
 */
#include "nelvo/gui/monitor/register_screen_paint.h"
#include "nelvo/gui/text/wx_text.h"

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/tooltip.h>
#include <wx/window.h>
#include <wx/settings.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>

namespace nelvo::gui {

namespace {

wxColour RegisterScreenPaintWx(views::Rgb c) { return wxColour(c.r, c.g, c.b); }

// A screen holds a few thousand boxes in three or four sizes; making a font
// per box made one paint take seconds. Fitted texts are kept by what they
// were fitted for, for the same reason.
class Fonts {
 public:
  // try_emplace adds an empty font only for a new key, so each font is built once. The returned
  // reference stays valid while more fonts are added, because map nodes do not move.
  const wxFont& Get(double points, bool bold, bool condensed) {
    auto [it, added] = fonts_.try_emplace({points, bold, condensed});
    if (added) it->second = RegisterScreenFont(points, bold, condensed);
    return it->second;
  }
  const FittedRegisterText& Fit(wxDC& dc, const std::string& text, double points, bool bold, int room,
                                bool condensed) {
    // The key holds everything the fit depends on except the device context, so one cache must
    // serve one context only.
    auto [it, added] = fitted_.try_emplace(std::make_tuple(points, bold, condensed, room, text));
    if (added) it->second = FitRegisterText(dc, text, points, bold, room, condensed);
    return it->second;
  }

 private:
  std::map<std::tuple<double, bool, bool>, wxFont> fonts_;
  std::map<std::tuple<double, bool, bool, int, std::string>, FittedRegisterText> fitted_;
};

void DrawBox(wxDC& dc, Fonts& fonts, const views::RegisterBox& b) {
  // Border 0 outlines the box in its own fill colour, which hides the outline. A value other than
  // 0 or 1 keeps the pen already on the context.
  if (b.border == 0) dc.SetPen(wxPen(RegisterScreenPaintWx(b.fill), 1));
  else if (b.border == 1) dc.SetPen(wxPen(RegisterScreenPaintWx(views::kRegisterCellBorder), 1));
  dc.SetTextBackground(RegisterScreenPaintWx(b.fill));
  dc.SetBrush(wxBrush(RegisterScreenPaintWx(b.fill)));
  dc.DrawRectangle(b.x, b.y, b.width, b.height);
  dc.SetTextForeground(RegisterScreenPaintWx(views::kRegisterText));
  const int room = RegisterBoxTextRoom(b);
  int y = b.y;
  // The second text sits at b.y + 12 even when the first is empty, because y advances either way.
  // ShortenedRegisterTextAt divides by the same 12.
  for (const std::string* text : {&b.text, &b.second}) {
    if (!text->empty()) {
      const FittedRegisterText& fitted = fonts.Fit(dc, *text, 8 + b.fontOffset, false, room, false);
      dc.SetFont(fonts.Get(fitted.points, false, false));
      dc.DrawText(fitted.text, b.x + b.textInset, y);
    }
    y += 12;
  }
}

}  // namespace

wxFont RegisterScreenFont(double points, bool bold, bool condensed) {
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  if (condensed) {
    // The toolkit's font has no width of its own; its native description does.
    wxFont narrow;
    // SetNativeFontInfo returns false for a description it cannot parse, and the default font then
    // stays. The 8 does not matter, as the point size is set below.
    if (narrow.SetNativeFontInfo(font.GetFaceName() + " Condensed 8")) font = narrow;
  }
  font.SetFractionalPointSize(points);
  font.SetWeight(bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
  return font;
}

// A box 60 wide with an inset of 4 leaves 55: the last pixel column is kept for the border.
int RegisterBoxTextRoom(const views::RegisterBox& box) { return box.width - box.textInset - 1; }

FittedRegisterText FitRegisterText(wxDC& dc, const std::string& text, double points, bool bold, int room,
                                   bool condensed) {
  FittedRegisterText fitted{WxText(text), points};
  if (room <= 0) return fitted;
  wxFont font = RegisterScreenFont(points, bold, condensed);
  int w = 0, h = 0;
  dc.GetTextExtent(fitted.text, &w, &h, nullptr, nullptr, &font);
  // Starting at 8 points this tries 8, 7 and 6, then stops because 5 is below the minimum. A start
  // under 7 is never reduced.
  while (w > room && font.GetFractionalPointSize() - 1 >= kSmallestRegisterPoints) {
    font.SetFractionalPointSize(font.GetFractionalPointSize() - 1);
    dc.GetTextExtent(fitted.text, &w, &h, nullptr, nullptr, &font);
  }
  fitted.points = font.GetFractionalPointSize();
  if (w > room) {
    // Ellipsize measures with the font selected in the context, so the reduced font goes in for
    // the call and the caller's font comes back afterwards.
    const wxFont kept = dc.GetFont();
    dc.SetFont(font);
    fitted.text = wxControl::Ellipsize(fitted.text, dc, wxELLIPSIZE_END, room);
    dc.SetFont(kept);
  }
  return fitted;
}

wxString ShortenedRegisterTextAt(wxDC& dc, const views::RegisterScreen& s, int x, int y) {
  // A text that was only made smaller compares equal and gets no tooltip; only one cut with an
  // ellipsis counts as shortened.
  const auto shortened = [&](const std::string& text, int points, bool bold, int room) {
    return !text.empty() && FitRegisterText(dc, text, points, bold, room).text != WxText(text);
  };
  // Values lie over the boxes: the topmost first.
  for (auto v = s.values.rbegin(); v != s.values.rend(); ++v) {
    // A room of 0 or less gives an empty hit area, which agrees with FitRegisterText never
    // shortening such a text.
    const int room = v->room > 0 ? v->room : 0;
    if (x >= v->x && x < v->x + room && y >= v->y && y < v->y + 12 && shortened(v->text, v->pointSize, v->bold, room))
      return WxText(v->text);
  }
  for (auto b = s.boxes.rbegin(); b != s.boxes.rend(); ++b) {
    if (x < b->x || x >= b->x + b->width || y < b->y || y >= b->y + b->height) continue;
    const int room = RegisterBoxTextRoom(*b);
    const int line = (y - b->y) / 12;
    const std::string& text = line == 0 ? b->text : b->second;
    if (line <= 1 && shortened(text, 8 + b->fontOffset, false, room)) return WxText(text);
    // The topmost box ends the search even without a shortened text, so a box hidden beneath it
    // cannot supply the tooltip.
    return {};
  }
  return {};
}

void ShowShortenedRegisterText(wxWindow& window, const views::RegisterScreen& screen, const wxPoint& at) {
  wxClientDC dc(&window);
  const wxString whole = ShortenedRegisterTextAt(dc, screen, at.x, at.y);
  if (whole.empty()) {
    // The tooltip is touched only when it differs, since this runs on mouse moves.
    if (window.GetToolTip() != nullptr) window.UnsetToolTip();
  } else if (window.GetToolTipText() != whole) {
    window.SetToolTip(whole);
  }
}

void PaintRegisterScreen(wxDC& dc, const views::RegisterScreen& s) {
  Fonts fonts;
  for (const views::RegisterBox& b : s.boxes) DrawBox(dc, fonts, b);
  for (const views::RegisterValueText& v : s.values) {
    const FittedRegisterText& fitted = fonts.Fit(dc, v.text, v.pointSize, v.bold, v.room, v.condensed);
    dc.SetFont(fonts.Get(fitted.points, v.bold, v.condensed));
    dc.SetTextBackground(RegisterScreenPaintWx(v.background));
    dc.SetTextForeground(RegisterScreenPaintWx(v.colour));
    dc.DrawText(fitted.text, v.x, v.y);
  }
}

}  // namespace nelvo::gui
