#pragma once
// Paints a laid-out list screen on a device context, and measures texts in
// the fonts the cells use.
#include <wx/wx.h>

#include <map>
#include <string>

#include "nelvo/backend/views/lists/list_rows.h"
#include "nelvo/backend/views/lists/synthetic_list.h"

namespace nelvo::gui {

// Widths of texts per font, kept across paints: most cell texts repeat from
// row to row and screen to screen, and measuring is the slow part of a paint.
class TextWidthCache {
 public:
  int Get(wxDC& dc, std::string_view text, int points, bool bold);
  const wxFont& Font(int points, bool bold);

 private:
  std::map<std::pair<int, bool>, wxFont> fonts_;
  std::map<std::string, int, std::less<>> widths_;
  std::string key_;
};

class WxMeasurer : public views::TextMeasurer {
 public:
  WxMeasurer(wxDC& dc, TextWidthCache& cache) : dc_(dc), cache_(cache) {}
  int Width(std::string_view text, int points, bool bold) const override {
    return cache_.Get(dc_, text, points, bold);
  }

 private:
  wxDC& dc_;
  TextWidthCache& cache_;
};

// Reads an image only from a regular file: a FIFO or a device named by a
// device description is refused as a missing file, never waited on.
bool LoadImageFile(wxImage& image, const std::string& path, wxBitmapType type);

// Part logos, loaded once per path (an unreadable one stays empty).
class LogoCache {
 public:
  const wxBitmap* Get(const std::string& path, int side);

 private:
  std::map<std::pair<std::string, int>, wxBitmap> bitmaps_;
};

void PaintScreen(wxDC& dc, const views::Screen& screen, int textOffset, int lineHeight, LogoCache& logos,
                 TextWidthCache& widths);

// A list paint's end: the background of the screen, then its items in the
// list font.
void ClearAndPaintScreen(wxDC& dc, const views::Screen& screen, int listTextSize, LogoCache& logos,
                         TextWidthCache& widths);

// Sets a list's scroll bar, touching it only on a change (a change inside a
// paint asks for another paint); returns the thumb position.
int ApplyListScroll(wxScrollBar* bar, const views::ScrollSetting& setting);

inline wxColour FromBgr(uint32_t c) { return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace nelvo::gui
