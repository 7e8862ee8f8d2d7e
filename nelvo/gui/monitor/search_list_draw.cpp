// The Search list in the monitor panel: the records of the last text
// search, laid out by the headless builder. The filter, the ping and GPI
// choices and the capture mode do not change it.
#include "nelvo/backend/app/settings_startup.h"
#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/lists/search_list.h"
#include "nelvo/backend/views/lists/synthetic_list.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/monitor/screen_painter.h"
#include "platform/base.h"

namespace views = nelvo::views;

void MyMonitorPanel::DrawSearchList(wxDC& dc) {
  views::ListState& s = views::g_listState;
  const wxSize c = GetClientSize();
  views::SearchListInput in;
  in.folder = platform::Folder("tmp");
  in.searchCount = nelvo::g_indexCounts.search.load();
  in.listStart = ListStart();
  in.width = c.x;
  in.height = c.y;
  in.listTextSize = nelvo::settings::ListText().text_size;
  in.describe = views::ProgramDescribeContext();

  nelvo::gui::WxMeasurer measure(dc, widths_);
  views::SearchListOutput out = views::BuildSearchScreen(in, measure);

  viewListStart_ = out.viewListStart;
  scrollThumb_ = nelvo::gui::ApplyListScroll(scrollBar_, out.scroll);
  s.listPageRows = out.listPageRows;
  if (out.haveTop) views::StoreShownTimes(s, out.topMs, out.topNs, out.endMs, out.endNs);
  nelvo::gui::ClearAndPaintScreen(dc, out.screen, in.listTextSize, logos_, widths_);
  lastScreen_ = std::move(out.screen);
}
