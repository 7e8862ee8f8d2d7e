/*
 * Draws laid-out list items shape by shape and holds what repeated paints can reuse: fonts, text
 * widths and scaled logos. ClearAndPaintScreen fills the background, derives the text offset and
 * line height from the list's text size and hands over to PaintScreen. PaintScreen takes its fonts
 * and widths from the TextWidthCache and its bitmaps from the LogoCache, both owned by the caller.
 * ApplyListScroll is separate and brings 64-bit list positions into the int range of a scroll bar.
 */
#include "nelvo/gui/monitor/screen_painter.h"
#include "nelvo/gui/text/wx_text.h"
#include "nelvo/gui/views/scroll_bar_setter.h"

#include <wx/image.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "platform/files.h"

namespace nelvo::gui {

namespace {

wxFont MakeFont(int points, bool bold) {
  return wxFont(wxFontInfo(points).Family(wxFONTFAMILY_DEFAULT).Weight(bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL));
}

}  // namespace

const wxFont& TextWidthCache::Font(int points, bool bold) {
  auto it = fonts_.find({points, bold});
  if (it == fonts_.end()) it = fonts_.emplace(std::make_pair(points, bold), MakeFont(points, bold)).first;
  return it->second;
}

int TextWidthCache::Get(wxDC& dc, std::string_view text, int points, bool bold) {
  // The key is one char for the size, 'b' or 'n' for the weight, then the text, so the same text
  // in two fonts has two entries. Using a member as the buffer lets a hit reuse its storage.
  key_.assign(1, static_cast<char>(points));
  key_ += bold ? 'b' : 'n';
  key_ += text;
  auto it = widths_.find(key_);
  if (it != widths_.end()) return it->second;
  if (widths_.size() > 50000) widths_.clear();  // bounded: values such as times rarely repeat
  // Only a miss selects the font in the context, and it stays selected. A caller that draws after
  // measuring must set its own font.
  dc.SetFont(Font(points, bold));
  const int w = dc.GetTextExtent(WxText(text)).x;
  widths_.emplace(key_, w);
  return w;
}

bool LoadImageFile(wxImage& image, const std::string& path, wxBitmapType type) {
  std::FILE* file = platform::OpenRegular(path, "rb");
  if (file == nullptr) return false;
  wxFFileInputStream in(file);  // closes the file
  return image.LoadFile(in, type) && image.IsOk();
}

// A failed load is stored too, as an invalid bitmap, so a missing logo is not read again at each
// paint; the caller gets null for it. The same path at another side is a separate entry.
const wxBitmap* LogoCache::Get(const std::string& path, int side) {
  auto key = std::make_pair(path, side);
  auto it = bitmaps_.find(key);
  if (it == bitmaps_.end()) {
    wxBitmap bitmap;
    // The GIF handler is registered once for the whole program, and wxImage takes ownership of it.
    if (wxImage::FindHandler(wxBITMAP_TYPE_GIF) == nullptr) wxImage::AddHandler(new wxGIFHandler);
    wxImage image;
    // Silences the toolkit's log messages until the end of this block, so an unreadable logo
    // raises no message during a paint.
    wxLogNull quiet;
    if (LoadImageFile(image, path, wxBITMAP_TYPE_GIF))
      bitmap = wxBitmap(image.Scale(side, side, wxIMAGE_QUALITY_HIGH));
    it = bitmaps_.emplace(key, bitmap).first;
  }
  return it->second.IsOk() ? &it->second : nullptr;
}

void PaintScreen(wxDC& dc, const views::Screen& screen, int textOffset, int lineHeight, LogoCache& logos,
                 TextWidthCache& widths) {
  using views::Shape;
  // Measures with the font currently in the context, so that font must be set first. With x 100
  // and w 60, a text 40 wide starts at 110; one 80 wide starts at 90 and runs over both sides.
  auto Centred = [&](wxDC& d, const std::string& text, int x, int w, int y) {
    const int tw = widths.Get(d, text, d.GetFont().GetPointSize(), d.GetFont().GetWeight() == wxFONTWEIGHT_BOLD);
    d.DrawText(WxText(text), x + (w - tw) / 2, y);
  };
  const int L = lineHeight, o = textOffset;
  for (const views::Item& i : screen.items) {
    // For most shapes these are the label's fill and text colours, then the value's fill and text
    // colours. The banner differs: it takes its text colour from the first and its text background
    // from the third.
    const wxColour lf = FromBgr(i.colours[0]), lt = FromBgr(i.colours[1]), vf = FromBgr(i.colours[2]),
                   vt = FromBgr(i.colours[3]);
    dc.SetFont(widths.Font(i.points, i.bold));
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
        // With L = 16 the label part covers rows 0 to 15 and the value part rows 16 to 32, so a
        // cell is 2 * L + 1 high.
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
        // The value strip is inset by 8 on both sides, so the tag's rounded body stays visible as
        // a frame around it.
        dc.DrawRectangle(i.x + 8, i.y + L, i.w - 16, L);
        dc.SetTextForeground(vt);
        Centred(dc, i.value, i.x, i.w, i.y + o + L - 1);
        break;
      case Shape::kPill:
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(wxBrush(lf));
        dc.DrawRoundedRectangle(i.x, i.y, i.w, i.h, 8);
        dc.SetTextForeground(lt);
        dc.DrawText(WxText(i.label), i.x + 8, i.y + L / 2 + o);
        break;
      case Shape::kPillPair:
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(wxBrush(lf));
        dc.DrawRoundedRectangle(i.x, i.y, i.w, L, 8);
        dc.SetBrush(wxBrush(vf));
        dc.DrawRoundedRectangle(i.x, i.y + L, i.w, L, 8);
        dc.SetTextForeground(lt);
        dc.DrawText(WxText(i.label), i.x + 8, i.y + o);
        dc.SetTextForeground(vt);
        dc.DrawText(WxText(i.value), i.x + 8, i.y + o + L - 1);
        break;
      case Shape::kBadge:
      case Shape::kBadge2: {
        dc.SetPen(wxPen(lf));
        dc.SetBrush(wxBrush(lf));
        dc.DrawEllipse(i.x - 1, i.y - 1, 2 * L + 2, 2 * L + 2);
        dc.SetTextForeground(lt);
        // The first badge kind has a single text near the middle of the circle; the other stacks
        // label and value 10 pixels apart.
        if (i.shape == Shape::kBadge) {
          dc.DrawText(WxText(i.label), i.x + 5 - o, i.y + L - 6);
        } else {
          dc.DrawText(WxText(i.label), i.x + 4, i.y + L - 9);
          dc.DrawText(WxText(i.value), i.x + 5, i.y + L + 1);
        }
        break;
      }
      case Shape::kBanner:
        // A banner is always drawn in normal weight, whatever the item's bold flag says.
        dc.SetFont(widths.Font(i.points, false));
        dc.SetTextForeground(lf);
        dc.SetBrush(wxBrush(lf));
        dc.SetTextBackground(vf);
        dc.DrawText(WxText(i.label), i.x, i.y);
        break;
      case Shape::kLogo:
        // A logo that could not be loaded leaves its place unpainted.
        if (const wxBitmap* b = logos.Get(i.label, i.w)) dc.DrawBitmap(*b, i.x, i.y, true);
        break;
    }
  }
}

void ClearAndPaintScreen(wxDC& dc, const views::Screen& screen, int listTextSize, LogoCache& logos,
                         TextWidthCache& widths) {
  dc.SetBackground(wxBrush(FromBgr(screen.background)));
  dc.Clear();
  const views::TextMetrics m = views::MetricsForSize(listTextSize);
  PaintScreen(dc, screen, m.textOffset, m.lineHeight, logos, widths);
}

int ApplyListScroll(wxScrollBar* bar, const views::ScrollSetting& setting) {
  // A negative position becomes 0. The range is unsigned, so it needs only the upper limit.
  const int pos = static_cast<int>(std::clamp<int64_t>(setting.position, 0, INT_MAX));
  const int range = static_cast<int>(std::min<uint64_t>(setting.range, INT_MAX));
  SetScrollBarIfChanged(bar, pos, setting.thumb, range, setting.page);
  // Read back from the bar, because the toolkit may limit the position to what range and thumb
  // allow.
  return bar->GetThumbPosition();
}

}  // namespace nelvo::gui
