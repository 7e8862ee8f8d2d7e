// The monitor panel's frame view: the screen laid out by the headless
// builder, painted with each bit slot's own colours.
#include <wx/dc.h>

#include <algorithm>
#include <climits>

#include "nelvo/backend/app/settings_startup.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/session/current_trace.h"
#include "nelvo/backend/views/monitor/frame_view.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/monitor/port_detail_view.h"
#include "nelvo/gui/text/wx_text.h"
#include "platform/base.h"
#include "nelvo/gui/views/scroll_bar_setter.h"

namespace views = nelvo::views;

namespace {

wxColour Wx(views::Rgb c) { return wxColour(c.r, c.g, c.b); }

// The fill colour shows only in solid background mode, and the font is the one already on the DC;
// DrawFrameView() sets both before the grids.
void Texts(wxDC& dc, const std::vector<views::GridText>& texts) {
  for (const views::GridText& t : texts) {
    dc.SetTextBackground(Wx(t.fill));
    dc.SetTextForeground(Wx(t.text_colour));
    dc.DrawText(nelvo::gui::WxText(t.text), t.x, t.y);
  }
}

// The order matters: the rectangle goes under the texts, and the lines come last so that the
// texts' fills do not cover them.
void PaintGrid(wxDC& dc, const views::FrameGridScene& g) {
  if (g.haveRect) {
    dc.SetPen(wxPen(*wxBLACK, 1));
    dc.SetBrush(wxBrush(wxColour(180, 180, 255)));
    dc.DrawRectangle(g.rect.x, g.rect.y, g.rect.width, g.rect.height);
  }
  Texts(dc, g.names);
  Texts(dc, g.numbers);
  Texts(dc, g.slots);
  dc.SetPen(wxPen(*wxBLACK, 1));
  for (const views::GridLine& l : g.lines) dc.DrawLine(l.x0, l.y0, l.x1, l.y1);
}

void PaintDump(wxDC& dc, const views::LostFrameDumpBox& box) {
  dc.SetBrush(wxBrush(wxColour(255, 150, 150)));
  dc.DrawRectangle(box.x, box.y, box.width, box.height);
  dc.SetFont(wxFont(box.fontSize, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  dc.SetPen(*wxBLACK_PEN);
  dc.SetTextBackground(wxColour(255, 150, 150));
  dc.SetTextForeground(*wxBLACK);
  for (int line = 0; line < 2; ++line) {
    const std::string& digits = box.lines[line];
    // Characters are placed one by one at a fixed step, so columns line up in any font: with
    // digitStep 8, the third starts 18 pixels from the box's left edge.
    for (size_t i = 0; i < digits.size(); ++i)
      dc.DrawText(wxString(digits[i]), box.x + 2 + static_cast<int>(i) * box.digitStep, box.y + line * box.linePitch);
  }
}

}  // namespace

// Gathers panel and program state into one input, lets BuildFrameView() do the layout, then writes
// the results back to the shared list state before painting. The next draw and other users of that
// state rely on this write-back, so it is part of drawing.
void MyMonitorPanel::DrawFrameView(wxDC& dc) {
  LayoutNotebook();
  // A new decode changes which ports are active: the data toolbar follows
  // here as it does in the port detail view.
  if (portDetail_) portDetail_->TakeReload();
  views::ListState& s = views::g_listState;
  // These stand when the builder reports -1 for a frame.
  s.viewFirstFrame = 1;
  s.lastFrame = 2;
  ReloadListKind();
  const wxSize c = GetClientSize();
  const views::ChannelSlots& slots = views::g_channelSlots;
  views::Rgb colours[nelvo::kChannelDefinitionCount];
  for (int code = 0; code < nelvo::kChannelDefinitionCount; ++code) {
    const uint32_t p = slots.channelColour[code];
    // The lowest byte is red: 0x0080FF gives red 255, green 128, blue 0.
    colours[code] = {static_cast<int>(p & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>((p >> 16) & 0xFF)};
  }
  views::FrameViewInput in;
  in.folder = platform::Folder("tmp");
  in.tracePath = nelvo::CurrentTracePath();
  in.decoded = !in.tracePath.empty();
  in.listStart = ListStart();
  in.recordCount = nelvo::g_indexCounts.frameMessages.load();
  in.width = c.x;
  in.height = c.y;
  in.listTextSize = nelvo::settings::ListText().text_size;
  in.showGpi = s.showGpi;
  in.gpi = &gpi_;
  in.shownLane = slots.shownDataLane;
  in.selectedChannel = slots.selectedChannel;
  for (int k = 0; k < views::kSlots; ++k) {
    in.chosenChannels[k] = slots.slotChannel[k];
    // The second half of the array holds the highlight codes, kSlots places after the channel of
    // the same slot.
    in.chosenChannels[views::kSlots + k] = slots.slotHighlightCodeMonitor[k];
  }
  in.codeColours = colours;
  in.loadedHistory = nelvo::ShownHistoryIndex.load();
  in.describe = views::ProgramDescribeContext();
  nelvo::gui::WxMeasurer measure(dc, widths_);
  views::FrameViewOutput out = views::BuildFrameView(in, measure);
  // The index goes in with the input and comes back here, so the next draw starts from the history
  // now loaded.
  nelvo::ShownHistoryIndex = out.loadedHistory;

  if (out.scrollSet) {
    // The builder counts in 64 bits and the bar in int: a position of -5 becomes 0, and anything
    // too large becomes INT_MAX.
    const int pos = static_cast<int>(std::clamp<int64_t>(out.scroll.position, 0, INT_MAX));
    const int range = static_cast<int>(std::min<uint64_t>(out.scroll.range, INT_MAX));
    nelvo::gui::SetScrollBarIfChanged(scrollBar_, pos, 1, range, out.scroll.page);
    // Read back from the bar, which may have limited the position it was given.
    scrollThumb_ = scrollBar_->GetThumbPosition();
    viewListStart_ = out.viewListStart;
  }
  s.firstFrame = out.firstFrame;
  if (out.firstFrame != -1) s.viewFirstFrame = out.firstFrame;
  if (out.lastFrame != -1) s.lastFrame = out.lastFrame;
  // Without a top the times of the previous draw stay in place.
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
  dc.SetFont(wxFont(out.sizes.fontSize, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  // Needed for the fill behind each grid and dump text; set back below so that later drawing gets
  // transparent text.
  dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
  for (const views::FrameGridScene& g : out.grids) PaintGrid(dc, g);
  // Dumps come after all the grids because PaintDump() changes the font the grids use.
  for (const views::LostFrameDumpBox& box : out.dumps) PaintDump(dc, box);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  // The screen is moved out first, so the view stored next no longer holds it: read it from
  // lastScreen_.
  lastScreen_ = std::move(out.screen);
  lastFrameView_ = std::make_shared<views::FrameViewOutput>(std::move(out));
  // Comes last, when the stored screen and view are up to date; the flag is read from the stored
  // view because out has been moved from.
  if (lastFrameView_->refreshPage) RefreshVisiblePage();
}
