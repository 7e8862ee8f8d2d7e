/*
 * Fits a count into its grid cell by trying the normal font, then the condensed one, then a short
 * form in the condensed font. An empty `shown` means the full text is drawn, and the tooltip
 * lookup relies on that to tell which cells were shortened.
 */
#include "nelvo/gui/monitor/statistics_cell_fit.h"

#include <wx/tooltip.h>

#include <cstdlib>

#include "nelvo/gui/monitor/register_screen_paint.h"
#include "nelvo/gui/text/wx_text.h"

namespace views = nelvo::views;

namespace nelvo::gui {

wxFont StatisticsCellFont(bool condensed) {
  if (condensed) return RegisterScreenFont(8, false, true);
  return wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
}

// A cell 80 wide leaves 69 for its text.
int StatisticsCellTextRoom(const views::StatisticsCell& cell) { return cell.width - 10 - 1; }

views::StatisticsCell FitStatisticsCell(wxDC& dc, views::StatisticsCell cell) {
  cell.shown.clear();
  cell.condensed = false;
  // Cells that hold no count leave unfitted, with both results reset.
  if (!cell.count) return cell;
  const int room = StatisticsCellTextRoom(cell);
  const auto fits = [&](const std::string& text, bool condensed) {
    const wxFont font = StatisticsCellFont(condensed);
    int w = 0, h = 0;
    dc.GetTextExtent(WxText(text), &w, &h, nullptr, nullptr, &font);
    return w <= room;
  };
  if (fits(cell.text, false)) return cell;
  cell.condensed = true;
  if (fits(cell.text, true)) return cell;
  // Never a count cut short unseen: its short form, marked by its exponent.
  const double value = std::strtod(cell.text.c_str(), nullptr);
  // Tries 2, 1 and then 0 decimals. If none fits, the form without decimals stays.
  for (int decimals = 2; decimals >= 0; --decimals) {
    cell.shown = views::ShortCount(value, decimals);
    if (fits(cell.shown, true)) break;
  }
  return cell;
}

void ShowShortenedStatisticsCount(wxWindow& window, const std::vector<views::StatisticsCell>& drawn,
                                  const wxPoint& at) {
  wxString whole;
  // There is no early exit, so where cells overlap the last shortened one drawn wins.
  for (const views::StatisticsCell& c : drawn) {
    if (at.x >= c.x && at.x < c.x + c.width && at.y >= c.y && at.y < c.y + c.height && !c.shown.empty())
      whole = WxText(c.text);
  }
  if (whole.empty()) {
    if (window.GetToolTip() != nullptr) window.UnsetToolTip();
  } else if (window.GetToolTipText() != whole) {
    window.SetToolTip(whole);
  }
}

}  // namespace nelvo::gui
