// Canvas views 7 and 8: the generator script view's twin. Its cells draw
// nothing: the grid, the red bands of frames with errors and the text lines
// remain, every other step taking up its rows.
#include <wx/dc.h>

#include <algorithm>

#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/lists/script_view.h"
#include "nelvo/gui/text/wx_text.h"
#include "nelvo/gui/views/my_canvas.h"
#include "platform/base.h"

namespace views = nelvo::views;

// Paints back to front: the ground, a grid line every 20 pixels, the bands, then the text.
// Afterwards it hands the scroll numbers and the times of the shown steps to the members and the
// shared list state.
void MyCanvas::DrawScriptView(wxDC& dc) {
  const wxSize size = GetClientSize();
  dc.SetPen(wxPen(wxColour(255, 255, 235), 1));
  dc.SetBrush(wxBrush(wxColour(255, 255, 235)));
  dc.DrawRectangle(0, 0, size.x, size.y);
  dc.SetPen(wxPen(wxColour(220, 220, 255), 1));
  for (int y = 20; y < size.y; y += 20) dc.DrawLine(0, y, size.x, y);
  dc.SetPen(*wxBLACK_PEN);

  const std::filesystem::path tmp = platform::Folder("tmp");
  views::ScriptViewInput in;
  in.idxPath = tmp / "script.idx";
  in.swsPath = tmp / "script.sws";
  // A negative start must become 0 before the cast, as it would otherwise wrap to a huge unsigned
  // record number.
  in.listStart = static_cast<uint32_t>(std::max<int64_t>(list_start, 0));
  in.width = size.x;
  in.height = size.y;
  in.canvas = true;
  // The cells take no room here: any measure does.
  const views::FixedMeasurer measure;
  const views::ScriptScreen s = views::BuildScriptView(in, measure, {});
  for (const views::Item& i : s.rows.items) {
    if (i.shape != views::Shape::kBand) continue;
    // Red sits in the lowest byte, then green, then blue: 0x0000FF gives (255, 0, 0).
    const wxColour c(i.colours[0] & 0xFF, (i.colours[0] >> 8) & 0xFF, (i.colours[0] >> 16) & 0xFF);
    dc.SetPen(wxPen(c));
    dc.SetBrush(wxBrush(c));
    dc.DrawRectangle(i.x, i.y, i.w, i.h);
  }
  dc.SetFont(wxFont(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  dc.SetTextForeground(wxColour(0, 0, 180));
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  for (const views::ScriptTextLine& t : s.texts) dc.DrawText(nelvo::gui::WxText(t.text), t.x, t.y);
  dc.SetPen(*wxBLACK_PEN);

  // The range counts the records of the index file, not just the steps on screen.
  ScrollRange = static_cast<int64_t>(views::ScriptRecordCount(in.idxPath));
  // Integer division: a height of 650 gives 3, one under 200 gives 0.
  ScrollThumb = ScrollPage = size.y / 200;
  if (s.stepsShown > 0) ScrollPosition = list_start;

  views::ListState& list = views::g_listState;
  // An empty view leaves the last known times standing.
  if (s.stepsShown > 0) {
    list.topMs = list.viewStartMs = s.firstMs;
    list.topNs = list.viewStartNs = s.firstNs;
  }
  // With a single step the end time stays as it was.
  if (s.stepsShown > 1) {
    list.viewEndMs = s.lastMs;
    list.viewEndNs = s.lastNs;
  }
  script_bands_ = 0;
  for (const views::Item& i : s.rows.items) script_bands_ += i.shape == views::Shape::kBand;
  script_texts_ = static_cast<int>(s.texts.size());
}
