#include "nelvo/gui/monitor/screen_painter.h"

#include <wx/image.h>

namespace nelvo::gui {

namespace {

wxFont CellFont(int points, bool bold) {
  return wxFont(wxFontInfo(points).Family(wxFONTFAMILY_DEFAULT).Weight(bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL));
}

void Centred(wxDC& dc, const std::string& text, int x, int w, int y) {
  const wxString s = wxString::FromUTF8(text);
  const int tw = dc.GetTextExtent(s).x;
  dc.DrawText(s, x + (w - tw) / 2, y);
}

}  // namespace

int WxMeasurer::Width(std::string_view text, int points, bool bold) const {
  dc_.SetFont(CellFont(points, bold));
  return dc_.GetTextExtent(wxString::FromUTF8(text.data(), text.size())).x;
}

const wxBitmap* LogoCache::Get(const std::string& path, int side) {
  auto key = std::make_pair(path, side);
  auto it = bitmaps_.find(key);
  if (it == bitmaps_.end()) {
    wxBitmap bitmap;
    if (wxImage::FindHandler(wxBITMAP_TYPE_GIF) == nullptr) wxImage::AddHandler(new wxGIFHandler);
    wxImage image;
    wxLogNull quiet;
    if (image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_GIF) && image.IsOk())
      bitmap = wxBitmap(image.Scale(side, side, wxIMAGE_QUALITY_HIGH));
    it = bitmaps_.emplace(key, bitmap).first;
  }
  return it->second.IsOk() ? &it->second : nullptr;
}

void PaintScreen(wxDC& dc, const views::Screen& screen, int textOffset, int lineHeight, LogoCache& logos) {
  using views::Shape;
  const int L = lineHeight, o = textOffset;
  for (const views::Item& i : screen.items) {
    const wxColour lf = FromBgr(i.colours[0]), lt = FromBgr(i.colours[1]), vf = FromBgr(i.colours[2]),
                   vt = FromBgr(i.colours[3]);
    dc.SetFont(CellFont(i.points, i.bold));
    switch (i.shape) {
      case Shape::kBand:
        dc.SetPen(wxPen(lf));
        dc.SetBrush(wxBrush(lf));
        dc.DrawRectangle(i.x, i.y, i.w, i.h);
        dc.SetPen(*wxBLACK_PEN);
        break;
      case Shape::kCell:
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(wxBrush(lf));
        dc.DrawRectangle(i.x, i.y, i.w, L);
        dc.SetBrush(wxBrush(vf));
        dc.DrawRectangle(i.x, i.y + L, i.w, L + 1);
        dc.SetTextForeground(lt);
        dc.SetTextBackground(lf);
        Centred(dc, i.label, i.x, i.w, i.y + o);
        dc.SetTextForeground(vt);
        dc.SetTextBackground(vf);
        Centred(dc, i.value, i.x, i.w, i.y + o + L);
        break;
      case Shape::kRowHead:
        dc.SetPen(wxPen(lf));
        dc.SetBrush(wxBrush(lf));
        dc.DrawRoundedRectangle(i.x, i.y, i.w, 2 * L, 10);
        dc.SetTextForeground(lt);
        Centred(dc, i.label, i.x, i.w, i.y + o);
        dc.SetTextForeground(vt);
        Centred(dc, i.value, i.x, i.w, i.y + o + L - 1);
        break;
      case Shape::kTag:
        dc.SetPen(wxPen(lf));
        dc.SetBrush(wxBrush(lf));
        dc.DrawRoundedRectangle(i.x, i.y, i.w, 2 * L + 1, 6);
        dc.SetTextForeground(lt);
        Centred(dc, i.label, i.x, i.w, i.y + o);
        dc.SetPen(wxPen(vf));
        dc.SetBrush(wxBrush(vf));
        dc.DrawRectangle(i.x + 8, i.y + L, i.w - 16, L);
        dc.SetTextForeground(vt);
        Centred(dc, i.value, i.x, i.w, i.y + o + L - 1);
        break;
      case Shape::kPill:
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(wxBrush(lf));
        dc.DrawRoundedRectangle(i.x, i.y, i.w, i.h, 8);
        dc.SetTextForeground(lt);
        dc.DrawText(wxString::FromUTF8(i.label), i.x + 8, i.y + L / 2 + o);
        break;
      case Shape::kPillPair:
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(wxBrush(lf));
        dc.DrawRoundedRectangle(i.x, i.y, i.w, L, 8);
        dc.SetBrush(wxBrush(vf));
        dc.DrawRoundedRectangle(i.x, i.y + L, i.w, L, 8);
        dc.SetTextForeground(lt);
        dc.DrawText(wxString::FromUTF8(i.label), i.x + 8, i.y + o);
        dc.SetTextForeground(vt);
        dc.DrawText(wxString::FromUTF8(i.value), i.x + 8, i.y + o + L - 1);
        break;
      case Shape::kBadge:
      case Shape::kBadge2: {
        dc.SetPen(wxPen(lf));
        dc.SetBrush(wxBrush(lf));
        dc.DrawEllipse(i.x - 1, i.y - 1, 2 * L + 2, 2 * L + 2);
        dc.SetTextForeground(lt);
        if (i.shape == Shape::kBadge) {
          dc.DrawText(wxString::FromUTF8(i.label), i.x + 5 - o, i.y + L - 6);
        } else {
          dc.DrawText(wxString::FromUTF8(i.label), i.x + 4, i.y + L - 9);
          dc.DrawText(wxString::FromUTF8(i.value), i.x + 5, i.y + L + 1);
        }
        break;
      }
      case Shape::kBanner:
        dc.SetFont(CellFont(i.points, false));
        dc.SetTextForeground(lf);
        dc.SetBrush(wxBrush(lf));
        dc.SetTextBackground(vf);
        dc.DrawText(wxString::FromUTF8(i.label), i.x, i.y);
        break;
      case Shape::kLogo:
        if (const wxBitmap* b = logos.Get(i.label, i.w)) dc.DrawBitmap(*b, i.x, i.y, true);
        break;
    }
  }
}

}  // namespace nelvo::gui
