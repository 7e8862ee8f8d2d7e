/*
 * Shows one device's registers and lets the user pick the device, range and view. Each choice goes
 * into state_ first; the selectors are then refilled from the global decode tables and a repaint
 * is asked for. Draw has BuildMemoryScreen lay the screen out from state_, paints the result and
 * keeps it in lastScreen_ for the hover text. A new trace is noticed through a bit in
 * ViewReloadFlags, taken at the next paint.
 */
#include "nelvo/gui/monitor/my_data_memory_panel.h"

#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/decode/component.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/gui/monitor/register_screen_paint.h"
#include "nelvo/gui/monitor/screen_painter.h"
#include "nelvo/gui/text/wx_text.h"
#include "nelvo/gui/views/scroll_bar_setter.h"

namespace views = nelvo::views;

namespace {

constexpr int kTitleId = 5105;
constexpr int kDeviceSelectorId = 10001;
constexpr int kRangeSelectorId = 10002;
constexpr int kViewSelectorId = 10003;
constexpr int kScrollBarId = 10004;

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(MyDataMemoryPanel, wxWindow);

wxBEGIN_EVENT_TABLE(MyDataMemoryPanel, wxWindow)
  EVT_PAINT(MyDataMemoryPanel::OnPaint)
  EVT_COMBOBOX(kDeviceSelectorId, MyDataMemoryPanel::OnDeviceSelected)
  EVT_COMBOBOX(kRangeSelectorId, MyDataMemoryPanel::OnRangeSelected)
  EVT_COMBOBOX(kViewSelectorId, MyDataMemoryPanel::OnRangeSelected)
  EVT_COMMAND_SCROLL(kScrollBarId, MyDataMemoryPanel::OnScroll)
wxEND_EVENT_TABLE()

MyDataMemoryPanel::MyDataMemoryPanel() = default;

MyDataMemoryPanel::MyDataMemoryPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, 0, "panel") {
  auto* title = new wxStaticText(this, kTitleId, "Memory inspector", wxPoint(5, 0), wxDefaultSize,
                                 wxALIGN_CENTRE_HORIZONTAL);
  title->SetFont(wxFont(14, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  // In its own font, on one line.
  int textWidth = 0, textHeight = 0;
  const wxFont titleFont = title->GetFont();
  title->GetTextExtent(title->GetLabel(), &textWidth, &textHeight, nullptr, nullptr, &titleFont);
  title->SetSize(textWidth + 4, textHeight + 2);
  const long style = wxCB_READONLY | wxCB_DROPDOWN;
  wxArrayString viewNames;
  viewNames.Add("RAW");
  viewNames.Add("Decoded");
  views_ = new wxComboBox(this, kViewSelectorId, "RAW", wxPoint(230, 0), wxSize(70, 22), viewNames, style);
  views_->SetSelection(0);
  devices_ = new wxComboBox(this, kDeviceSelectorId, "", wxPoint(300, 0), wxSize(210, 22), 0, nullptr, style);
  ranges_ = new wxComboBox(this, kRangeSelectorId, "", wxPoint(510, 0), wxSize(210, 22), 0, nullptr, style);
  RefillSelectors();
  devices_->SetSelection(0);
  ranges_->SetSelection(0);
  SetMinSize(wxSize(0, 0));
  scroll_ = new wxScrollBar(this, kScrollBarId, wxPoint(880, 55), wxDefaultSize, wxSB_VERTICAL);
  // Hovering reads the layout of the last paint, so the text matches what is on screen. Skip lets
  // other motion handlers run too.
  Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
    nelvo::gui::ShowShortenedRegisterText(*this, lastScreen_, event.GetPosition());
    event.Skip();
  });
}

void MyDataMemoryPanel::RefillDeviceSelector() {
  devices_->Clear();
  for (const std::string& name : views::MemoryDeviceNames(nelvo::g_busTables))
    devices_->Append(nelvo::gui::WxText(name));
  devices_->SetSelection(0);
}

// Leaves the device selector on entry 0, so callers that keep a device must select state_.device()
// again afterwards. state_ is refilled before its items are listed, or the range list would show
// the previous tables.
void MyDataMemoryPanel::RefillSelectors() {
  RefillDeviceSelector();
  state_.Refill(nelvo::g_componentTables);
  ranges_->Clear();
  for (const views::MemoryRange& r : state_.items()) ranges_->Append(nelvo::gui::WxText(r.name));
  const int remembered = state_.remembered(state_.device());
  // A remembered range may no longer exist: index 5 in a list of 3 is passed over and leaves no
  // range selected.
  if (remembered >= 0 && remembered < int(ranges_->GetCount())) ranges_->SetSelection(remembered);
}

// Common end of both selector handlers: state_ must already hold the new choice, because the
// selectors and the callback take their values from it.
void MyDataMemoryPanel::ApplySelection() {
  RefillSelectors();
  devices_->SetSelection(state_.device());
  if (deviceChosen_) deviceChosen_(state_.device());
  if (state_.view() == views::kMemoryRaw) scroll_->Move(880, 55);
  Refresh(true);
}

void MyDataMemoryPanel::OnDeviceSelected(wxCommandEvent&) {
  state_.ChooseDevice(devices_->GetSelection(), nelvo::g_componentTables);
  ApplySelection();
}

// Does nothing for the device already shown or for an index outside the list; with 4 devices, 0 to
// 3 are accepted. It bypasses ApplySelection because that would call deviceChosen_ and send the
// change back to its source.
void MyDataMemoryPanel::ShowDevice(int device) {
  if (device == state_.device() || device < 0 || device >= int(devices_->GetCount())) return;
  state_.ChooseDevice(device, nelvo::g_componentTables);
  RefillSelectors();
  devices_->SetSelection(state_.device());
  Refresh(true);
}

void MyDataMemoryPanel::OnRangeSelected(wxCommandEvent&) {
  // Serves both the range and the view selector, so both values are read again each time. Only
  // entry 1 means decoded; entry 0 or no selection gives RAW.
  const int view = views_->GetSelection() == 1 ? views::kMemoryDecoded : views::kMemoryRaw;
  state_.ChooseRange(ranges_->GetSelection(), view, nelvo::g_componentTables);
  ApplySelection();
}

void MyDataMemoryPanel::OnScroll(wxScrollEvent&) {
  // Scroll's result decides whether to repaint, so scroll events that change nothing cost no
  // paint.
  if (state_.Scroll(scroll_->GetThumbPosition())) Refresh(true);
}

// Can be called before the controls exist or while the window has no area, and then leaves
// everything as it is. It asks for no repaint itself.
void MyDataMemoryPanel::UpdateSelectors() {
  if (scroll_ == nullptr) return;
  const wxSize c = GetClientSize();
  if (c.x == 0 || c.y == 0) return;
  RefillSelectors();
  devices_->SetSelection(state_.device());
}

void MyDataMemoryPanel::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  Draw(dc);
}

void MyDataMemoryPanel::Draw(wxDC& dc) {
  ++paints_;
  if (scroll_ == nullptr) return;  // made by name, not yet given its controls
  const wxSize c = GetClientSize();
  if (c.x == 0 || c.y == 0) return;
  // The first data panel to paint after a new trace takes the request.
  if ((nelvo::ViewReloadFlags.load() & 1u) != 0) {
    UpdateSelectors();
    // Clears bit 0 alone in one atomic step, so requests held in the other bits stay set.
    nelvo::ViewReloadFlags.fetch_and(~1u);
  }

  const std::string logo = nelvo::g_busTables.devices[state_.device()].partLogoFile;
  if (!logo.empty() && wxFileExists(nelvo::gui::WxText(logo))) {
    // Static, so loaded logos outlive this paint and are shared by all panels of this class. A
    // null result just leaves the logo out.
    static nelvo::gui::LogoCache logos;
    if (const wxBitmap* b = logos.Get(logo, 25)) dc.DrawBitmap(*b, 170, 0, false);
  }

  views::MemoryScreenRequest request;
  request.images = nelvo::ImageView(nelvo::g_busTables);
  request.store = &nelvo::g_componentTables;
  request.visibleTop = 0;
  request.visibleBottom = c.y;
  // Stored in the member, not a local, because the motion handler needs it after the paint has
  // ended.
  lastScreen_ = views::BuildMemoryScreen(state_, request);
  const views::RegisterScreen& s = lastScreen_;
  nelvo::gui::PaintRegisterScreen(dc, s);

  // Only changes reach the scroll bar: a resize or a reset asks for another
  // paint, and repeating them from every paint would never end.
  const views::RegisterScrollBar& bar = s.scroll;
  const wxRect place(bar.x, bar.y, bar.width, bar.height);
  if (scroll_->GetRect() != place) scroll_->SetSize(place);
  nelvo::gui::SetScrollBarIfChanged(scroll_, bar.position, bar.thumb, bar.range, bar.page);
  if (!scroll_->IsShown()) scroll_->Show();
}
