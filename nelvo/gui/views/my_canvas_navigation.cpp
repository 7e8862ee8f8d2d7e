// The canvas's view switching, keys, zoom, its own scroll bar and the
// strip's time position after each paint. The tables live in the back end.
#include <wx/dc.h>

#include <algorithm>
#include <climits>

#include "nelvo/backend/app/canvas_backend.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/views/lists/canvas_navigation.h"
#include "nelvo/backend/views/lists/list_files.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/gui/views/my_canvas.h"
#include "platform/base.h"
#include "nelvo/gui/views/scroll_bar_setter.h"

namespace views = nelvo::views;

namespace {

views::NavKey KeyOf(int code) {
  switch (code) {
    case WXK_HOME: case WXK_NUMPAD_HOME: return views::NavKey::kHome;
    case WXK_LEFT: case WXK_NUMPAD_LEFT: return views::NavKey::kLeft;
    case WXK_RIGHT: case WXK_NUMPAD_RIGHT: return views::NavKey::kRight;
    case WXK_UP: case WXK_NUMPAD_UP: return views::NavKey::kUp;
    case WXK_DOWN: case WXK_NUMPAD_DOWN: return views::NavKey::kDown;
    case WXK_PAGEUP: case WXK_NUMPAD_PAGEUP: return views::NavKey::kPageUp;
    case WXK_PAGEDOWN: case WXK_NUMPAD_PAGEDOWN: return views::NavKey::kPageDown;
    default: return views::NavKey::kOther;
  }
}

views::ListSettings CurrentSettings() {
  return views::SettingsOf(views::g_listState, nelvo::canvas::AnalyzerMode, platform::Folder("tmp"));
}

}  // namespace

void MyCanvas::BindNavigation() {
  Bind(wxEVT_KEY_DOWN, &MyCanvas::OnKeyDown, this);
  // The scroll bar takes the panel's focus: its keys are the canvas's.
  scroll_bar_->Bind(wxEVT_KEY_DOWN, &MyCanvas::OnKeyDown, this);
  for (auto type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                    wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
                    wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED}) {
    scroll_bar_->Bind(type, &MyCanvas::OnScroll, this);
  }
}

void MyCanvas::SetView(int view) {
  previous_view_ = current_view_;
  current_view_ = view;
  // The board thread reads it: view 9 keeps it from querying the unit.
  nelvo::CanvasView = view;
  const views::Rgb bg = views::CanvasBackground(nelvo::canvas::AnalyzerMode);
  SetBackgroundColour(wxColour(bg.r, bg.g, bg.b));
  views::ListState& s = views::g_listState;
  if (views::ViewChangeSearches(previous_view_, current_view_, s.loadedListKind, s.listKind)) {
    if (views::ShowsCanvasAgain(previous_view_, view)) Show();
    const views::ViewStart vs = views::ViewStartSearch(view, s.listKind, nelvo::canvas::AnalyzerMode);
    if (vs.search != views::StartSearch::kNone) {
      ++start_searches_;
      SearchViewStart(vs);
      s.loadedListKind = s.listKind;
    } else {
      // The monitor panel searches the start of its list when it paints
      // next: a view change there keeps the time too.
      s.loadedListKind = 0;
    }
  }
  if (top_labels_ != nullptr) top_labels_->SetButtonColours(view);
  Refresh();
}

void MyCanvas::SearchViewStart(const views::ViewStart& vs) {
  const views::ListState& s = views::g_listState;
  views::StartTarget target;
  target.byFrame = nelvo::canvas::AnalyzerMode == 3;
  target.frame = static_cast<uint32_t>(std::max<int64_t>(s.firstFrame, 0));
  target.ms = s.topMs;
  target.ns = s.topNs;
  // The event lists fall back to where they stood last.
  int64_t fallback = list_start;
  if (vs.kind == views::kListBankSsp) fallback = s.sspListStart;
  if (vs.kind == views::kListEnumeration) fallback = s.enumListStart;
  if (vs.kind == views::kListInterrupt) fallback = s.intListStart;
  if (const auto start =
          views::FindViewStart(vs, CurrentSettings(), target, static_cast<uint64_t>(std::max<int64_t>(fallback, 0))))
    list_start = static_cast<int64_t>(*start);
}

void MyCanvas::RestoreView() {
  const int shown = current_view_;
  current_view_ = 100;
  views::g_listState.loadedListKind = 100;
  SetView(previous_view_);
  previous_view_ = current_view_ = shown;
  nelvo::CanvasView = shown;
}

void MyCanvas::ReloadView() {
  views::ListState& s = views::g_listState;
  s.loadedListKind = 100;
  SetView(current_view_);
  // The list opens on the last page of the file it shows (without pings or
  // filtered it holds fewer records than the trace has frames), and that is
  // the start of the current kind: no search on the next paint moves it.
  // Before any list was drawn there is no page yet: the canvas's height
  // gives one, or the list would open past its end.
  const int rows = s.listPageRows > 0 ? s.listPageRows : (GetClientSize().y / 70) * 70 / 100;
  list_start = views::ReloadListStart(CurrentSettings(), views::CurrentCounts(), rows);
  if (list_views_ != nullptr) list_views_->KeepListStart(list_start);
  s.loadedListKind = s.listKind;
}

void MyCanvas::ZoomIn() {
  zoom_step_ = views::ZoomInStep(zoom_step_);
  Refresh();
}

void MyCanvas::ZoomOut() {
  zoom_step_ = views::ZoomOutStep(zoom_step_);
  Refresh();
}

bool MyCanvas::IsNavigationKey(const wxKeyEvent& event) {
  return !event.AltDown() && KeyOf(event.GetKeyCode()) != views::NavKey::kOther;
}

void MyCanvas::OnKeyDown(wxKeyEvent& event) {
  OnKey(event.GetKeyCode());
  if (!IsNavigationKey(event)) event.Skip();
}

void MyCanvas::OnKey(int code) {
  const views::KeyResult r = views::ApplyKey(current_view_, KeyOf(code), list_start);
  list_start = r.listStart;
  if (r.zoom < 0) ZoomIn();
  if (r.zoom > 0) ZoomOut();
  // Handled or not, the windows around show the position again.
  if (auto* top = dynamic_cast<wxWindow*>(top_labels_)) top->Refresh(true);
  if (auto* right = dynamic_cast<wxWindow*>(right_labels_)) right->Refresh(true);
  Refresh(true);
}

void MyCanvas::OnScroll(wxScrollEvent&) {
  const int thumb = scroll_bar_->GetThumbPosition();
  if (thumb == list_start) return;
  list_start = thumb;
  Refresh();
}

void MyCanvas::ShowPendingStripPage() {
  if (!view_page_pending_) return;
  const views::PendingPage p = views::PendingStripPage(current_view_);
  if (!p.takes) return;
  view_page_pending_ = false;
  if (p.page == 0 || top_labels_ == nullptr) return;
  // The page shows and hides windows around the canvas: not inside its
  // paint, where the new layout would start the paints over.
  CallAfter([this, page = p.page] { top_labels_->ShowViewPage(page); });
}

// Runs in the paint: each change of the bar or of its place makes the
// toolkit lay it out and draw it again, which paints the canvas once more.
void MyCanvas::PlaceScrollBars() {
  const wxSize size = GetClientSize();
  const views::ScrollBarPlace p = views::PlaceScrollBar(size.x, size.y);
  const wxRect place(p.x, p.y, p.width, p.height);
  if (scroll_bar_->GetRect() != place) scroll_bar_->SetSize(place);
  const int position = static_cast<int>(std::clamp<int64_t>(ScrollPosition, 0, INT_MAX));
  const int range = static_cast<int>(std::clamp<int64_t>(ScrollRange, 0, INT_MAX));
  nelvo::gui::SetScrollBarIfChanged(scroll_bar_, position, ScrollThumb, range, ScrollPage);
  const views::ListState& list = views::g_listState;
  const nelvo::TraceTime::Value end = nelvo::TraceEndTime.Load();
  const int strip = views::StripPosition(list.topMs, list.topNs, end.ms, end.ns);
  if (top_labels_ != nullptr) top_labels_->SetScrollPosition(strip, 1, 100, 1, true);
}
