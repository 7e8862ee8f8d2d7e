#include "nelvo/gui/monitor/map_panel.h"

#include <wx/image.h>
#include <wx/stattext.h>

#include "nelvo/gui/monitor/screen_painter.h"
#include "nelvo/gui/text/wx_text.h"

namespace nelvo::gui {

const wxBitmap* MapPictureCache::Get(const std::string& path, bool png, int w, int h) {
  auto key = std::make_tuple(path, png, w, h);
  auto it = bitmaps_.find(key);
  if (it == bitmaps_.end()) {
    wxBitmap bitmap;
    const wxBitmapType type = png ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_GIF;
    if (png && wxImage::FindHandler(type) == nullptr) wxImage::AddHandler(new wxPNGHandler);
    if (!png && wxImage::FindHandler(type) == nullptr) wxImage::AddHandler(new wxGIFHandler);
    wxImage image;
    wxLogNull quiet;
    if (LoadImageFile(image, path, type)) bitmap = wxBitmap(image.Scale(w, h));
    it = bitmaps_.emplace(key, bitmap).first;
  }
  return it->second.IsOk() ? &it->second : nullptr;
}

void PaintMap(wxDC& dc, const views::MapPicture& picture, TextWidthCache& widths, MapPictureCache& pictures) {
  using views::MapStep;
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  for (const MapStep& s : picture.steps) {
    if (s.kind == MapStep::kText) {
      dc.SetFont(widths.Font(s.points, s.bold));
      dc.SetTextForeground(FromBgr(s.pen));
      dc.DrawText(WxText(s.text), s.x, s.y);
      continue;
    }
    if (s.kind == MapStep::kGif || s.kind == MapStep::kPng) {
      if (const wxBitmap* b = pictures.Get(s.text, s.kind == MapStep::kPng, s.w, s.h)) dc.DrawBitmap(*b, s.x, s.y, true);
      continue;
    }
    dc.SetPen(wxPen(FromBgr(s.pen), s.penWidth, s.dotted ? wxPENSTYLE_DOT : wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(FromBgr(s.brush)));
    switch (s.kind) {
      case MapStep::kLine:
        dc.DrawLine(s.x, s.y, s.w, s.h);
        break;
      case MapStep::kRect:
        dc.DrawRectangle(s.x, s.y, s.w, s.h);
        break;
      case MapStep::kRoundRect:
        dc.DrawRoundedRectangle(s.x, s.y, s.w, s.h, s.radius);
        break;
      case MapStep::kEllipse:
        dc.DrawEllipse(s.x, s.y, s.w, s.h);
        break;
      default:
        break;
    }
  }
}

}  // namespace nelvo::gui

bool MyDataMapPanel::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
  if (!wxWindow::Create(parent, id, pos, size, 0, "panel")) return false;
  auto* title = new wxStaticText(this, 5105, Title(), wxPoint(5, 0), wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
  title->SetFont(wxFont(wxFontInfo(14).Family(wxFONTFAMILY_DEFAULT)));
  // GTK keeps the size of the label in the default font, and wraps it.
  int w = 0, h = 0;
  const wxFont font = title->GetFont();
  title->GetTextExtent(Title(), &w, &h, nullptr, nullptr, &font);
  title->SetSize(w + 4, h + 2);
  SetMinSize(wxSize(0, 0));
  Bind(wxEVT_PAINT, &MyDataMapPanel::OnPaint, this);
  return true;
}

void MyDataMapPanel::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  ++paints_;
  shown_ = nelvo::views::CurrentDataPanelTables();
  const wxSize client = GetClientSize();
  if (client.x == 0 || client.y == 0) return;
  last_ = Build(shown_, dc);
  nelvo::views::FitMapTexts(last_, nelvo::gui::WxMeasurer(dc, widths_));
  nelvo::gui::PaintMap(dc, last_, widths_, pictures_);
}
