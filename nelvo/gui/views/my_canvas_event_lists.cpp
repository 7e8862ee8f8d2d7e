// Canvas view 1's Bank/SSP, Enumeration and Interrupt lists: the twins of
// the monitor panel's lists, where only the error bands, the reset band and
// its banner and the row spacing show. Each remembers where it stood, for
// the start search of its next showing.
#include <wx/dc.h>

#include "nelvo/backend/views/lists/canvas_navigation.h"
#include "nelvo/backend/views/lists/event_lists.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/gui/views/canvas_bands.h"
#include "nelvo/gui/views/my_canvas.h"
#include "platform/base.h"

namespace views = nelvo::views;

bool MyCanvas::DrawEventList(wxDC& dc, int kind) {
  views::ListState& s = views::g_listState;
  int64_t* kindStart = kind == views::kListBankSsp       ? &s.sspListStart
                       : kind == views::kListEnumeration ? &s.enumListStart
                       : kind == views::kListInterrupt   ? &s.intListStart
                                                         : nullptr;
  if (kindStart == nullptr) return false;
  const wxSize size = GetClientSize();
  views::SyntheticInput in;
  in.settings = views::SettingsOf(s, nelvo::canvas::AnalyzerMode, platform::Folder("tmp"));
  in.settings.kind = kind;
  in.counts = views::CurrentCounts();
  in.counts.filter = s.filterCount;
  in.listStart = list_start;
  in.previousListStart = list_start;
  in.width = size.x;
  in.height = size.y;
  in.describe = views::ProgramDescribeContext();
  const views::FixedMeasurer measure;  // the cells take no room here
  const views::SyntheticOutput out = views::BuildCanvasEventList(in, measure);

  list_bands_ = nelvo::gui::PaintCanvasBands(dc, out.screen);
  *kindStart = list_start;
  if (!out.scrollUpdates.empty()) {
    const views::ScrollSetting& sc = out.scrollUpdates.back();
    ScrollThumb = sc.thumb;
    ScrollPage = sc.page;
    ScrollRange = static_cast<int64_t>(sc.range);
  }
  s.listPageRows = out.listPageRows;
  s.firstFrame = out.firstFrame;  // each paint looks for its own first frame
  if (out.haveTop) {
    ScrollPosition = list_start;
    views::StoreShownTimes(s, out.topMs, out.topNs, out.endMs, out.endNs);
  }
  return true;
}
