#pragma once
// Paints a laid-out list screen on a device context, and measures texts in
// the fonts the cells use.
#include <wx/wx.h>

#include <map>
#include <string>

#include "nelvo/backend/views/list_rows.h"

namespace nelvo::gui {

class WxMeasurer : public views::TextMeasurer {
 public:
  explicit WxMeasurer(wxDC& dc) : dc_(dc) {}
  int Width(std::string_view text, int points, bool bold) const override;

 private:
  wxDC& dc_;
};

// Part logos, loaded once per path (an unreadable one stays empty).
class LogoCache {
 public:
  const wxBitmap* Get(const std::string& path, int side);

 private:
  std::map<std::pair<std::string, int>, wxBitmap> bitmaps_;
};

void PaintScreen(wxDC& dc, const views::Screen& screen, int textOffset, int lineHeight, LogoCache& logos);

inline wxColour FromBgr(uint32_t c) { return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace nelvo::gui
