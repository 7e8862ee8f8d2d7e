// The monitor panel's generator script view, laid out by the headless
// builder: rows, loop bars beside the loop bodies and the text lines.
#include <wx/dc.h>

#include <algorithm>
#include <climits>

#include "nelvo/backend/app/settings_startup.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/lists/script_view.h"
#include "nelvo/backend/views/lists/synthetic_list.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/text/wx_text.h"
#include "platform/base.h"
#include "nelvo/gui/views/scroll_bar_setter.h"

namespace views = nelvo::views;

namespace {

// Paints from back to front: background grid, rows, loop bars, text lines. It also writes the
// shown times into the shared list state, and returns the screen so that the caller can keep its
// rows and bars.
views::ScriptScreen PaintScriptView(wxDC& dc, const wxSize& size, int64_t listStart, nelvo::gui::TextWidthCache& widths,
                                    nelvo::gui::LogoCache& logos, uint64_t* recordCount) {
  const std::filesystem::path tmp = platform::Folder("tmp");
  views::ScriptViewInput in;
  in.idxPath = tmp / "script.idx";
  in.swsPath = tmp / "script.sws";
  // A negative start must become 0 before the cast, as -1 would turn into 4294967295.
  in.listStart = static_cast<uint32_t>(std::max<int64_t>(listStart, 0));
  in.width = size.x;
  in.height = size.y;
  in.listTextSize = nelvo::settings::ListText().text_size;
  if (recordCount != nullptr) *recordCount = views::ScriptRecordCount(in.idxPath);

  dc.SetPen(wxPen(wxColour(255, 255, 235), 1));
  dc.SetBrush(wxBrush(wxColour(255, 255, 235)));
  dc.DrawRectangle(0, 0, size.x, size.y);
  dc.SetPen(wxPen(wxColour(220, 220, 255), 1));
  // Grid lines start at 20, so none lies on the left or top edge; a width of 100 gives lines at
  // 20, 40, 60 and 80.
  for (int x = 20; x < size.x; x += 20) dc.DrawLine(x, 0, x, size.y);
  for (int y = 20; y < size.y; y += 20) dc.DrawLine(0, y, size.x, y);
  dc.SetPen(*wxBLACK_PEN);

  // Layout and painting share one width cache, so a text measured while building the rows need not
  // be measured again when drawn.
  nelvo::gui::WxMeasurer measure(dc, widths);
  views::ScriptScreen s = views::BuildScriptView(in, measure, views::ProgramDescribeContext());
  const views::TextMetrics m = views::MetricsForSize(in.listTextSize);
  nelvo::gui::PaintScreen(dc, s.rows, m.textOffset, m.lineHeight, logos, widths);
  dc.SetPen(wxPen(wxColour(180, 180, 10), 1));
  dc.SetBrush(wxBrush(wxColour(180, 180, 10)));
  for (const views::ScriptLoopBar& b : s.loopBars) dc.DrawRectangle(b.x, b.y, b.width, b.height);
  dc.SetFont(wxFont(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  dc.SetTextForeground(wxColour(0, 0, 180));
  // Without this the text lines could paint background boxes over the rows and bars beneath them.
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  for (const views::ScriptTextLine& t : s.texts) dc.DrawText(nelvo::gui::WxText(t.text), t.x, t.y);
  dc.SetPen(*wxBLACK_PEN);

  views::ListState& list = views::g_listState;
  // With no step shown the earlier times stay. A single step moves the start only; the end needs
  // at least two.
  if (s.stepsShown > 0) {
    list.topMs = list.viewStartMs = s.firstMs;
    list.topNs = list.viewStartNs = s.firstNs;
  }
  if (s.stepsShown > 1) {
    list.viewEndMs = s.lastMs;
    list.viewEndNs = s.lastNs;
  }
  return s;
}

}  // namespace

void MyMonitorPanel::DrawScriptView(wxDC& dc) {
  LayoutNotebook();
  const wxSize c = GetClientSize();
  // Integer division comes first: a height of 700 gives 10 * 70 / 100 = 7, and 699 gives 9 * 70 /
  // 100 = 6.
  views::g_listState.listPageRows = (c.y / 70) * 70 / 100;
  const int64_t start = ListStart();
  scriptListStart_ = start;
  uint64_t count = 0;
  views::ScriptScreen s = PaintScriptView(dc, c, start, widths_, logos_, &count);
  // Position and record count are wider than the int a scroll bar takes, so both are limited
  // before the cast.
  const int pos = static_cast<int>(std::clamp<int64_t>(start, 0, INT32_MAX));
  const int range = static_cast<int>(std::min<uint64_t>(count, INT32_MAX));
  nelvo::gui::SetScrollBarIfChanged(scrollBar_, pos, c.y / 200, range, 10);
  scrollThumb_ = scrollBar_->GetThumbPosition();
  scriptListActive_ = false;
  // Only the rows are moved out; the loop bars in s are still intact for the copy below.
  lastScreen_ = std::move(s.rows);
  lastScriptBars_.clear();
  for (const auto& b : s.loopBars) lastScriptBars_.push_back(wxRect(b.x, b.y, b.width, b.height));
}
