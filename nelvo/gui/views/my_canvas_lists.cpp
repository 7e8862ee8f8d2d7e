// Canvas view 1: the trace list of the current kind as the canvas shows it,
// its bands and banners at the canvas row pitch (the cells draw nothing
// there). The Bank/SSP and event lists bring their own twins.
#include <wx/dc.h>

#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/views/lists/canvas_lists.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/lists/search_list.h"
#include "nelvo/backend/views/lists/synthetic_list.h"
#include "nelvo/gui/views/canvas_bands.h"
#include "nelvo/gui/views/my_canvas.h"
#include "platform/base.h"

namespace views = nelvo::views;

void MyCanvas::DrawCanvasList(wxDC& dc) {
  list_bands_ = 0;
  views::ListState& s = views::g_listState;
  if (DrawEventList(dc, s.listKind)) return;
  const wxSize size = GetClientSize();
  const views::ListSettings settings =
      views::SettingsOf(s, nelvo::canvas::AnalyzerMode, platform::Folder("tmp"));
  // Both kinds of screen hand back the same scroll and time values.
  auto show = [&](const auto& out) {
    list_bands_ = nelvo::gui::PaintCanvasBands(dc, out.screen);
    ScrollThumb = out.scroll.thumb;
    ScrollPage = out.scroll.page;
    ScrollRange = static_cast<int64_t>(out.scroll.range);
    if (out.scrollPositionSet) ScrollPosition = list_start;
    s.listPageRows = out.listPageRows;
    if (!out.haveTop) return;
    s.topMs = s.viewStartMs = out.topMs;
    s.topNs = s.viewStartNs = out.topNs;
    s.viewEndMs = out.endMs;
    s.viewEndNs = out.endNs;
  };
  if (s.listKind == views::kListSearch) {
    views::SearchListInput in;
    in.folder = settings.folder;
    in.searchCount = nelvo::g_indexCounts.search.load();
    in.listStart = list_start;
    in.width = size.x;
    in.height = size.y;
    in.canvas = true;
    const views::FixedMeasurer measure;  // the cells take no room here
    show(views::BuildSearchScreen(in, measure));
  } else if (s.listKind == views::kListDetailed || s.listKind == views::kListSynthetic ||
             s.listKind == views::kListApplication) {
    views::CanvasListInput in;
    in.settings = settings;
    in.counts = views::CurrentCounts();
    in.counts.filter = s.filterCount;
    in.listStart = list_start;
    in.width = size.x;
    in.height = size.y;
    in.describe = views::ProgramDescribeContext();
    const views::CanvasListOutput out = views::BuildCanvasListScreen(in);
    show(out);
    if (out.firstFrame != -1 && s.firstFrame == -1) s.firstFrame = out.firstFrame;
  }
}
