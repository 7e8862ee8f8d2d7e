// Canvas view 4: the ruled sheet of capture timing counters.
#include <wx/dcclient.h>

#include "nelvo/backend/app/debug_dump.h"
#include "nelvo/backend/views/lists/statistics_view.h"
#include "nelvo/gui/text/wx_text.h"
#include "nelvo/gui/views/my_canvas.h"

void MyCanvas::DrawStatistics(wxDC& dc) {
  const wxSize size = GetClientSize();
  const nelvo::RecordingCounters& c = nelvo::g_recordingCounters;
  nelvo::views::CaptureSheetValues v;
  // Every counter is loaded on its own, so while they are being updated the sheet can mix values
  // of slightly different moments. The layout then works on these plain copies.
  v.boundaryConfigurations = static_cast<int>(c.boundaryConfigurations.load());
  v.grabGlobalTime = static_cast<int>(c.grabGlobalTime.load());
  v.grabSamples = static_cast<int>(c.grabSamples.load());
  v.grabAvgTime = static_cast<int>(c.grabAvgTime.load());
  v.grabMinTime = static_cast<int>(c.grabMinTime.load());
  v.grabEmpty = static_cast<int>(c.grabSampleSizeEmpty.load());
  v.grabFull = static_cast<int>(c.grabSampleSizeFull.load());
  // The board layer keeps no raw-write timing: those rows read 0.
  const nelvo::views::CaptureSheet sheet = nelvo::views::LayoutCaptureSheet(v, size.y);
  dc.SetFont(wxFont(9, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  dc.SetPen(*wxBLACK_PEN);
  for (const auto& l : sheet.lines) dc.DrawLine(l.x0, l.y0, l.x1, l.y1);
  dc.SetTextBackground(wxColour(200, 240, 180));
  dc.SetTextForeground(*wxBLACK);
  // The text background colour shows only in solid mode. The texts come after the lines, so their
  // filled boxes cover any rule beneath them.
  dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
  for (const auto& t : sheet.texts) dc.DrawText(nelvo::gui::WxText(t.text), t.x, t.y);
  // The dc belongs to the caller: left solid, later text would get filled boxes too.
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
}
