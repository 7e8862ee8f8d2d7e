// The Search list in the monitor panel: the records of the last text
// search, laid out by the headless builder. The filter, the ping and GPI
// choices and the capture mode do not change it.
#include <algorithm>
#include <climits>

#include "nelvo/backend/app/settings_startup.h"
#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/views/list_state.h"
#include "nelvo/backend/views/search_list.h"
#include "nelvo/backend/views/synthetic_list.h"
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
  const views::ScrollSetting& sc = out.scroll;
  const int pos = static_cast<int>(std::clamp<int64_t>(sc.position, 0, INT_MAX));
  const int range = static_cast<int>(std::min<uint64_t>(sc.range, INT_MAX));
  if (scrollBar_->GetThumbPosition() != pos || scrollBar_->GetThumbSize() != sc.thumb ||
      scrollBar_->GetRange() != range || scrollBar_->GetPageSize() != sc.page)
    scrollBar_->SetScrollbar(pos, sc.thumb, range, sc.page, true);
  scrollThumb_ = scrollBar_->GetThumbPosition();
  s.listPageRows = out.listPageRows;
  if (out.haveTop) {
    s.topMs = s.viewStartMs = out.topMs;
    s.topNs = s.viewStartNs = out.topNs;
    s.viewEndMs = out.endMs;
    s.viewEndNs = out.endNs;
  }

  dc.SetBackground(wxBrush(nelvo::gui::FromBgr(out.screen.background)));
  dc.Clear();
  const views::TextMetrics m = views::MetricsForSize(in.listTextSize);
  nelvo::gui::PaintScreen(dc, out.screen, m.textOffset, m.lineHeight, logos_, widths_);
  lastScreen_ = std::move(out.screen);
}
