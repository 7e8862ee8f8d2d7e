#pragma once
// How the statistics comparison draws its texts: a count too wide for its
// cell reads in the condensed face, else in its short form, whose whole
// count the cell gives as its tooltip.
#include <wx/dc.h>
#include <wx/window.h>

#include <vector>

#include "nelvo/backend/views/lists/statistics_view.h"

namespace nelvo::gui {

// The face of the cells' texts, or its condensed face.
wxFont StatisticsCellFont(bool condensed);

// The width a cell's text has: from its inset to the cell's right border.
int StatisticsCellTextRoom(const views::StatisticsCell& cell);

// The cell as it is drawn: its `shown` text and face chosen.
views::StatisticsCell FitStatisticsCell(wxDC& dc, views::StatisticsCell cell);

// Sets `window`'s tooltip to the whole count of the shortened cell at `at`,
// or takes it away; for mouse moves.
void ShowShortenedStatisticsCount(wxWindow& window, const std::vector<views::StatisticsCell>& drawn,
                                  const wxPoint& at);

}  // namespace nelvo::gui
