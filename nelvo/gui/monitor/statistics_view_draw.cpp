// The monitor panel's statistics comparison: the decoder's counters against
// their references, in display mode 1; modes 2 and 3 show nothing.
#include <wx/dc.h>

#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/views/lists/statistics_view.h"
#include "nelvo/backend/views/monitor/monitor_items.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/monitor/statistics_cell_fit.h"
#include "nelvo/gui/text/wx_text.h"
#include "nelvo/gui/views/my_canvas.h"

namespace views = nelvo::views;

namespace {

wxColour StatisticsViewDrawWx(views::Rgb c) { return wxColour(c.r, c.g, c.b); }

// A box with a light grey border and its text 10 pixels in.
void DrawCellBox(wxDC& dc, const views::StatisticsCell& c) {
  dc.SetFont(nelvo::gui::StatisticsCellFont(c.condensed));
  dc.SetPen(wxPen(wxColour(200, 200, 200), 1));
  dc.SetTextBackground(StatisticsViewDrawWx(c.fill));
  dc.SetBrush(wxBrush(StatisticsViewDrawWx(c.fill)));
  dc.DrawRectangle(c.x, c.y, c.width, c.height);
  dc.SetTextForeground(StatisticsViewDrawWx(c.textColour));
  // A cell whose `shown` text is empty draws its whole `text` instead.
  dc.DrawText(nelvo::gui::WxText(c.shown.empty() ? c.text : c.shown), c.x + 10, c.y);
}

}  // namespace

void MyMonitorPanel::SetStatisticsMode(int mode) {
  // A mode outside 1 to 3 is ignored and the present one stays. A valid mode is kept even while
  // another item is selected, and the next drawing lays the table out by it.
  if (mode < 1 || mode > 3) return;
  statisticsMode_ = mode;
  // The criteria stand on the table's cells: none without the table.
  if (views::ItemRow(items_.current()) == views::kItemStatistics) EnterStatisticsItem();
  Refresh(true);
}

void MyMonitorPanel::EnterStatisticsItem() {
  if (canvas_ != nullptr) canvas_->Hide();
  // Three id ranges of 15 rows each are hidden first, so a mode that places fewer rows leaves no
  // control of the former one standing.
  for (int row = 0; row < 15; ++row)
    for (int id : {9319 + row, 9303 + row, 9335 + row})
      for (wxWindow* w : this->controls(id)) w->Hide();
  for (const views::CriteriaPlace& p : views::CriteriaPlaces(statisticsMode_)) {
    // The row picks one id from each range: row 2 gives 9321, 9305 and 9337, set side by side at
    // the same y.
    const struct {
      int id, x;
    } controls[] = {{9319 + p.row, p.firstX}, {9303 + p.row, p.choiceX}, {9335 + p.row, p.secondX}};
    for (const auto& c : controls)
      for (wxWindow* w : this->controls(c.id)) {
        w->Move(c.x, p.y);
        w->Show();
        w->Enable();
      }
  }
}

void MyMonitorPanel::DrawStatistics(wxDC& dc) {
  std::vector<views::StatisticsCell> cells = views::LayoutStatisticsCompare(
      views::CurrentStatistics(nelvo::g_decoderStats), views::StatisticsReference{}, statisticsMode_,
      GetClientSize().x);
  // With a solid background the text is drawn on the fill colour DrawCellBox sets; the transparent
  // mode is set again after the last cell.
  dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
  for (views::StatisticsCell& c : cells) {
    c = nelvo::gui::FitStatisticsCell(dc, std::move(c));
    DrawCellBox(dc, c);
  }
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  // Kept after the fitting, so these cells carry the text and face they were drawn with, not the
  // bare layout.
  lastStatistics_ = cells;
}
