/*
 * Draws the data of the selected channel, or a timeline of the streams when the code names no
 * channel, and fills the notebook pages that go with it. Draw gathers the decoder's shared state
 * into one input, lets a builder lay it out into last_, then uses that result to place the
 * controls, set the scroll bar and paint. The control handlers change toolbar_ or the device and
 * port picks and leave the drawing to the next paint. The page fillers read the shared list state
 * and the shown history index, so Draw updates those before it asks the panel to refresh the
 * visible page. Much of this runs inside a paint, so grid cells and most control settings are
 * compared first and written only when they differ.
 */
#include "nelvo/gui/monitor/port_detail_view.h"

#include <wx/notebook.h>
#include <wx/slider.h>

#include <algorithm>
#include <climits>

#include "nelvo/backend/core/activity.h"
#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/decode/data_channel_files.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/views/frame/data_config_page.h"
#include "nelvo/backend/views/data/data_pages.h"
#include "nelvo/backend/views/data/data_panel_state.h"
#include "nelvo/backend/views/lists/list_files.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/data/port_properties.h"
#include "nelvo/backend/views/lists/synthetic_list.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/gui/monitor/drawing_painter.h"
#include "nelvo/gui/monitor/my_data_memory_panel.h"
#include "nelvo/gui/text/wx_text.h"
#include "platform/base.h"
#include "nelvo/gui/views/scroll_bar_setter.h"

namespace views = nelvo::views;

namespace nelvo::gui {

namespace {

// First of eight consecutive ids, one per channel slot: slot 3 has the button 9119.
constexpr int kChannelButton0 = 9116;
constexpr int kAllButton = 9146, kNoneButton = 9147;
// The -1 stands for a row without a button; Bind skips it, and no button event carries it.
constexpr int kRowButtons[] = {9148, 9149, 9150, 9151, -1, 9153};  // by DataViewRow
constexpr int kRegisterCombo = 9154, kZoomSlider = 9144, kGainSlider = 9145, kLinkAll = 9155;
// Page p has its device combo at 9293 + 2 * (p - 5) and its port combo one above, so page 6 uses
// 9295 and 9296.
constexpr int kPageCombo0 = 9293;  // device/port pairs of pages 5, 6, 7
constexpr int kDeviceButton0 = 8767, kPortButton0 = 8784;

const wxColour kOnColour(200, 200, 100);
const wxColour kOffColour(230, 230, 230);
const wxColour kHiddenColour(220, 220, 220);
const wxColour kCellWhite(245, 245, 245);
const wxColour kCellGrey(220, 220, 220);
const wxColour kCellGreen(150, 240, 150);
const wxColour kCellYellow(245, 245, 80);
const wxColour kCellLightYellow(255, 255, 200);

// The slot colours come from the backend, so a channel button and the cell of its stream on the
// streams page get the same colour.
wxColour PortDetailViewSlot(int i) {
  const views::Rgb c = views::SlotColour(i);
  return wxColour(c.r, c.g, c.b);
}

// Writes only the cells that change, in one batch begun at the first change.
// A grid repaints every cell it is given and all of itself at the end of a
// batch, changed or not; the panel's paint fills the page shown, so a batch
// on every paint painted the panel again without end.
class CellWriter {
 public:
  explicit CellWriter(wxGrid* grid) : grid_(grid) {}
  // The destructor ends the batch, so a copy would end it twice; BeginBatch and EndBatch must stay
  // paired.
  CellWriter(const CellWriter&) = delete;
  CellWriter& operator=(const CellWriter&) = delete;
  // A pass that changed no cell never began a batch, so nothing is ended and the grid is not
  // repainted.
  ~CellWriter() {
    if (begun_) grid_->EndBatch();
  }
  // Compares with the text the grid holds now, so the grid itself is the record of what was last
  // written and no second copy has to be kept in step.
  void Put(int r, int c, const wxString& text) {
    if (grid_->GetCellValue(r, c) == text) return;
    Begin();
    grid_->SetCellValue(r, c, text);
  }
  void Shade(int r, int c, const wxColour& colour) {
    if (grid_->GetCellBackgroundColour(r, c) == colour) return;
    Begin();
    grid_->SetCellBackgroundColour(r, c, colour);
  }

 private:
  void Begin() {
    if (begun_) return;
    grid_->BeginBatch();
    begun_ = true;
  }
  wxGrid* grid_;
  bool begun_ = false;
};

wxString PortDetailViewText(const char* fmt, auto... args) { return wxString::Format(fmt, args...); }

// Gives null both when no control was made with the id and when the first one is of another type,
// so callers need a single null test.
template <class T>
T* FirstInDetailView(const std::vector<wxWindow*>& list) {
  return list.empty() ? nullptr : dynamic_cast<T*>(list.front());
}

}  // namespace

// The panel must have made its data notebook with all its pages before this runs, because the
// grids and combos are looked up here once and kept as plain pointers.
PortDetailView::PortDetailView(MonitorPageHost& panel) : panel_(panel) {
  state_.ResetColours();
  FindPageControls();
  Bind();
}

// Finds the controls by page number, type and child order. Reordering the notebook's pages, or
// adding another grid ahead of the expected one, changes what is found here.
void PortDetailView::FindPageControls() {
  wxNotebook* nb = panel_.data_notebook();
  auto gridsOf = [](wxWindow* page) {
    std::vector<wxGrid*> out;
    for (wxWindow* w : page->GetChildren())
      if (auto* g = dynamic_cast<wxGrid*>(w)) out.push_back(g);
    return out;
  };
  const std::vector<wxGrid*> stats = gridsOf(nb->GetPage(1));
  // Taken only when page 1 holds exactly two grids, the first made being the left one; otherwise
  // both stay unset and FillStatistics does nothing.
  if (stats.size() == 2) statsLeft_ = stats[0], statsRight_ = stats[1];
  for (int page = 5; page <= 8; ++page) {
    const std::vector<wxGrid*> g = gridsOf(nb->GetPage(size_t(page)));
    if (!g.empty()) grids_[size_t(page)] = g.front();
    // Page 8 has a grid but no device and port pickers; the id formula below would give 9299 for
    // it, past the last picker id.
    if (page == 8) continue;
    const int id = kPageCombo0 + 2 * (page - 5);
    deviceCombos_[size_t(page)] = dynamic_cast<wxComboBox*>(nb->GetPage(size_t(page))->FindWindow(id));
    portCombos_[size_t(page)] = dynamic_cast<wxComboBox*>(nb->GetPage(size_t(page))->FindWindow(id + 1));
  }
}

// Page 1 has two grids; this gives the right one, with the counts in five columns. The left one is
// not reachable here.
wxGrid* PortDetailView::grid(int page) const { return page == 1 ? statsRight_ : grids_[size_t(page)]; }
wxComboBox* PortDetailView::device_combo(int page) const { return deviceCombos_[size_t(page)]; }
wxComboBox* PortDetailView::port_combo(int page) const { return portCombos_[size_t(page)]; }

// Command events travel up from a control to its parent windows, so binding on the panel's window
// also catches the combos that sit inside notebook pages. Ranges include their last id: the eight
// channel buttons are 9116 to 9123.
void PortDetailView::Bind() {
  panel_.window().Bind(wxEVT_BUTTON, &PortDetailView::OnChannelButton, this, kChannelButton0, kChannelButton0 + 7);
  panel_.window().Bind(wxEVT_BUTTON, &PortDetailView::OnAllChannels, this, kAllButton);
  panel_.window().Bind(wxEVT_BUTTON, &PortDetailView::OnNoChannels, this, kNoneButton);
  for (int id : kRowButtons)
    if (id > 0) panel_.window().Bind(wxEVT_BUTTON, &PortDetailView::OnRowToggle, this, id);
  panel_.window().Bind(wxEVT_COMBOBOX, &PortDetailView::OnPortRegisterChosen, this, kRegisterCombo);
  panel_.window().Bind(wxEVT_SLIDER, &PortDetailView::OnZoomSlider, this, kZoomSlider);
  panel_.window().Bind(wxEVT_SLIDER, &PortDetailView::OnGainSlider, this, kGainSlider);
  panel_.window().Bind(wxEVT_CHECKBOX, &PortDetailView::OnLinkAll, this, kLinkAll);
  panel_.window().Bind(wxEVT_COMBOBOX, &PortDetailView::OnPageComboChosen, this, kPageCombo0, kPageCombo0 + 5);
  panel_.window().Bind(wxEVT_BUTTON, &PortDetailView::OnDeviceButton, this, kDeviceButton0, kDeviceButton0 + 16);
  panel_.window().Bind(wxEVT_BUTTON, &PortDetailView::OnPortButton, this, kPortButton0, kPortButton0 + 16);
}

// The sixteen buttons act as a radio group: all are recoloured on each click so that one stays
// lit. Id 8770 picks device 3. PickDevice sets the panel's own selection, while the notebook pages
// keep their pair in pageDevice_ and pagePort_.
void PortDetailView::OnDeviceButton(wxCommandEvent& event) {
  const int n = event.GetId() - kDeviceButton0;
  if (n < 0 || n >= 16) return;  // 8783 carries no button
  for (int k = 0; k < 16; ++k)
    for (wxWindow* w : panel_.controls(kDeviceButton0 + k)) w->SetBackgroundColour(k == n ? kOnColour : kOffColour);
  panel_.PickDevice(n);
  panel_.RefreshItem();
  panel_.window().Refresh(true);
}

void PortDetailView::OnPortButton(wxCommandEvent& event) {
  const int n = event.GetId() - kPortButton0;
  if (n < 0 || n >= 16) return;  // 8800 carries no button
  for (int k = 0; k < 16; ++k)
    for (wxWindow* w : panel_.controls(kPortButton0 + k)) w->SetBackgroundColour(k == n ? kOnColour : kOffColour);
  panel_.PickPort(n);
  panel_.RefreshItem();
  panel_.window().Refresh(true);
}

// --- toolbar ---

void PortDetailView::ApplyChannelButtons() {
  // Later tests override earlier ones: the slot colour is the default, the off and greyed looks
  // replace it, and an invisible slot gets the hidden colour whatever its look.
  for (int i = 0; i < 8; ++i) {
    auto* b = FirstInDetailView<wxWindow>(panel_.controls(kChannelButton0 + i));
    if (b == nullptr) continue;
    wxColour c = PortDetailViewSlot(i);
    if (toolbar_.channels.look[size_t(i)] == ChannelButtonLook::kOff) c = kHiddenColour;
    if (toolbar_.channels.look[size_t(i)] == ChannelButtonLook::kGreyed) c = kOffColour;
    if (!toolbar_.channels.visible[size_t(i)]) c = kHiddenColour;
    // Draw calls this during a paint, so a button already in the right state is left untouched.
    if (b->GetBackgroundColour() != c) b->SetBackgroundColour(c);
    if (b->IsShown() != toolbar_.channels.visible[size_t(i)]) b->Show(toolbar_.channels.visible[size_t(i)]);
  }
}

// Covers the all, none, row and register controls. The channel buttons follow their own visibility
// in ApplyChannelButtons, and Draw shows or hides the gain slider and the link box itself.
void PortDetailView::ShowToolbar(bool show) {
  for (int id : {kAllButton, kNoneButton, 9148, 9149, 9150, 9151, 9153, kRegisterCombo})
    for (wxWindow* w : panel_.controls(id))
      if (w->IsShown() != show) w->Show(show);
}

// The slider shows the gain of the selected channel, so this has to follow any change of
// selection. SetValue sends no slider event, so OnGainSlider is not called back from here.
void PortDetailView::PutGainSlider() {
  if (auto* s = FirstInDetailView<wxSlider>(panel_.controls(kGainSlider))) s->SetValue(toolbar_.GainPosition(toolbar_.channels.selected));
}

void PortDetailView::SyncAndRepaint() { panel_.SyncAndRepaint(); }

// When Click returns false, nothing is recoloured or repainted. Otherwise the gain slider is set
// after the click, since the selected channel may be another one now.
void PortDetailView::OnChannelButton(wxCommandEvent& event) {
  if (!toolbar_.channels.Click(event.GetId() - kChannelButton0)) return;
  ApplyChannelButtons();
  PutGainSlider();
  SyncAndRepaint();
}

void PortDetailView::OnAllChannels(wxCommandEvent&) {
  toolbar_.channels.ShowAll();
  ApplyChannelButtons();
  SyncAndRepaint();
}

void PortDetailView::OnNoChannels(wxCommandEvent&) {
  toolbar_.channels.ShowNone();
  ApplyChannelButtons();
  PutGainSlider();
  SyncAndRepaint();
}

// Row ids are looked up in the table because they are not consecutive: 9153 is row 5, and 9152
// belongs to no row.
void PortDetailView::OnRowToggle(wxCommandEvent& event) {
  for (int row = 0; row < kDataViewRows; ++row) {
    if (kRowButtons[row] != event.GetId()) continue;
    toolbar_.ToggleRow(static_cast<DataViewRow>(row));
    if (auto* b = FirstInDetailView<wxWindow>(panel_.controls(event.GetId())))
      b->SetBackgroundColour(toolbar_.rows[size_t(row)] ? kOnColour : kOffColour);
  }
  SyncAndRepaint();
}

// The register is chosen by the combo's text, not by its position. Index 0 counts as no register
// and gives the combo its off colour.
void PortDetailView::OnPortRegisterChosen(wxCommandEvent&) {
  auto* combo = FirstInDetailView<wxComboBox>(panel_.controls(kRegisterCombo));
  if (combo == nullptr) return;
  toolbar_.ChooseRegister(combo->GetValue().utf8_string());
  combo->SetBackgroundColour(toolbar_.registerIndex != 0 ? kOnColour : kOffColour);
  SyncAndRepaint();
}

void PortDetailView::OnZoomSlider(wxCommandEvent&) {
  if (auto* s = FirstInDetailView<wxSlider>(panel_.controls(kZoomSlider))) toolbar_.SetZoomPosition(s->GetValue());
  SyncAndRepaint();
}

// The repaint is skipped when SetGainPosition returns false.
void PortDetailView::OnGainSlider(wxCommandEvent&) {
  auto* s = FirstInDetailView<wxSlider>(panel_.controls(kGainSlider));
  if (s == nullptr || !toolbar_.SetGainPosition(s->GetValue())) return;
  SyncAndRepaint();
}

// Stores the flag and asks for no repaint, unlike the other toolbar handlers.
void PortDetailView::OnLinkAll(wxCommandEvent&) {
  if (auto* c = FirstInDetailView<wxCheckBox>(panel_.controls(kLinkAll))) toolbar_.linkAll = c->GetValue();
}

// --- enter, leave, new traces ---

void PortDetailView::Enter() {
  toolbar_.channels.selected = 0;
  nelvo::DataPanelSource& source = nelvo::SharedDataPanelSource();
  source.samples.Begin(source.requestCount);
  source.samples.End();
}

// Channel codes start at 0, so -1 leaves the state naming no channel once the view is left.
void PortDetailView::Leave() {
  state_.dataViewChannel = -1;
  state_.dataViewHeight = 0;
}

// Resets the view to the streams of the selected channel. A negative code, or one above the user
// channel, leaves the mask at 0; the mask table is indexed only below kUserChannel, since the user
// channel's mask comes from its own configuration.
void PortDetailView::ShowActiveStreams() {
  const int code = views::g_channelSlots.selectedChannel;
  uint32_t mask = 0;
  if (code >= 0 && code < views::kUserChannel) mask = nelvo::PortChannelMask[code].load();
  if (code == views::kUserChannel) mask = views::UserDataConfig().channelMask;
  const int activity = nelvo::ActivityState.load();
  const bool busy = activity == 3 || activity == 8;
  toolbar_.ShowActiveStreams(mask, busy);
  panel_.RestartViewLists();
  if (auto* s = FirstInDetailView<wxSlider>(panel_.controls(kZoomSlider))) s->SetValue(0);
  // While busy, only the toolbar state, the list starts and the zoom slider are reset; the
  // colours, the buttons and the device names stay as they are.
  if (busy) return;
  state_.ResetColours();
  ApplyChannelButtons();
  PutGainSlider();
  for (int page = 5; page <= 7; ++page) {
    wxComboBox* combo = deviceCombos_[size_t(page)];
    if (combo == nullptr) continue;
    // Names a device by its number and its name once the name has been read, else by number alone:
    // an unnamed device 3 reads "3. Device 3". Entries that already match are not set again.
    for (int dev = 0; dev < nelvo::kBusDevices; ++dev) {
      const nelvo::DeviceEntry& e = nelvo::g_busTables.devices[dev];
      const wxString text = e.idReadMask != 0 && e.name[0] != '\0'
                                ? PortDetailViewText("%d. %s", dev, WxText(e.name))
                                : PortDetailViewText("%d. Device %d", dev, dev);
      if (combo->GetString(unsigned(dev)) != text) combo->SetString(unsigned(dev), text);
    }
  }
  if (panel_.memory_panel() != nullptr) panel_.memory_panel()->UpdateSelectors();
  panel_.window().Refresh(true);
}

// Acts on the two lowest flag bits and clears just those, so a value of 7 becomes 4 and the
// remaining bit is left for its own reader. The atomic fetch_and keeps other bits that are set
// meanwhile.
void PortDetailView::TakeReload() {
  if ((nelvo::ViewReloadFlags.load() & 3) == 0) return;
  ShowActiveStreams();
  nelvo::ViewReloadFlags.fetch_and(~3u);
}

// --- the view ---

void PortDetailView::Draw(wxDC& dc) {
  panel_.LayoutNotebook();
  dc.SetBackground(wxBrush(wxColour(220, 220, 220)));
  dc.Clear();
  dc.SetPen(wxPen(wxColour(140, 140, 140), 1, wxPENSTYLE_SOLID));
  dc.SetBrush(wxBrush(wxColour(220, 220, 220)));
  dc.SetTextBackground(wxColour(220, 220, 220));
  dc.SetTextForeground(wxColour(20, 20, 85));
  // Runs before the input is gathered, because a reload changes the toolbar and colour state that
  // the builder receives below.
  TakeReload();

  views::DataViewInput in;
  in.folder = platform::Folder("tmp");
  // A negative start would become a huge number when made unsigned, so it is raised to 0 first.
  in.listStart = static_cast<uint64_t>(std::max<int64_t>(panel_.ListStart(), 0));
  in.messageCount = views::CurrentCounts().messages;
  const wxSize c = panel_.window().GetClientSize();
  in.width = c.x;
  in.height = c.y;
  in.listAreaHeight = panel_.list_area_height();
  in.channel = views::g_channelSlots.selectedChannel;
  in.userConfigEnabled = nelvo::UserDataConfigEnable.load() != 0;
  if (in.channel == views::kUserChannel) in.userDefinition = views::UserDataConfig();
  // The per-channel tables are read only for codes below kUserChannel. The user channel takes both
  // values from its definition, and other codes leave the input's defaults.
  if (in.channel >= 0 && in.channel < views::kUserChannel) {
    in.channelMask = nelvo::PortChannelMask[in.channel].load();
    in.flowControlled = nelvo::PortFlowModes[in.channel].load() != 0;
  } else if (in.channel == views::kUserChannel) {
    in.channelMask = in.userDefinition.channelMask;
    in.flowControlled = in.userDefinition.flowMode != 0;
  }
  in.toolbar = &toolbar_;
  in.gpi = &panel_.gpi_tables();
  const views::ChannelSlots& slots = views::g_channelSlots;
  // At most 256 codes are taken, whatever the count says, and the user channel is left out while
  // its configuration is off.
  for (int i = 0; i < std::min(slots.dataConfigCount, 256); ++i) {
    const int code = slots.dataConfigCode[size_t(i)];
    if (code == views::kUserChannel && !in.userConfigEnabled) continue;
    in.activeChannels.push_back(code);
  }
  nelvo::DataPanelSource& source = nelvo::SharedDataPanelSource();
  in.samples = &source.samples;
  in.requestedSamples = source.requestCount;
  for (int i = 0; i < 8; ++i) in.channelColours[size_t(i)] = views::PackedColour(views::SlotColour(i));

  WxMeasurer measure(dc, widths_);
  // The user channel itself still gets the data view; only codes below 0 or above it give the
  // timeline.
  const bool overview = in.channel < 0 || in.channel > views::kUserChannel;
  last_ = overview ? views::BuildStreamTimeline(in, state_) : views::BuildDataView(in, state_, measure);
  // While the timeline is shown, the sample source keeps the mask of the last data view.
  if (!overview) source.channelMask = in.channelMask;

  // Controls of the toolbar.
  if (overview) {
    for (int i = 0; i < 8; ++i)
      for (wxWindow* w : panel_.controls(kChannelButton0 + i))
        if (w->IsShown()) w->Hide();
    ShowToolbar(false);
    for (int id : {kGainSlider, kLinkAll})
      for (wxWindow* w : panel_.controls(id))
        if (w->IsShown()) w->Hide();
  } else if (last_.relaid) {
    // The gain slider and the link box come back after any relaying, but the rest of the toolbar
    // stays as it was when the layout reports the channel as not enabled.
    for (int id : {kGainSlider, kLinkAll})
      for (wxWindow* w : panel_.controls(id))
        if (!w->IsShown()) w->Show();
    if (!last_.notEnabled) {
      ApplyChannelButtons();
      PutGainSlider();
      ShowToolbar(true);
    }
  }
  if (!overview && last_.rowsShown) {
    if (auto* box = FirstInDetailView<wxWindow>(panel_.controls(kLinkAll))) {
      // Both controls follow the badges: with a badgeBase of 200 the link box sits at y 315 and
      // the gain slider at y 205. They are moved only when out of place, because this runs inside
      // a paint.
      if (box->GetPosition() != wxPoint(10, last_.badgeBase + 115)) box->Move(10, last_.badgeBase + 115);
    }
    if (auto* s = FirstInDetailView<wxWindow>(panel_.controls(kGainSlider))) {
      if (s->GetPosition() != wxPoint(10, last_.badgeBase + 5)) s->Move(10, last_.badgeBase + 5);
    }
  }
  wxScrollBar* bar = panel_.scroll_bar();
  // The scroll bar takes int values while the layout counts in 64 bits, so large values stop at
  // INT_MAX: a range of 3000000000 becomes 2147483647.
  const int pos = static_cast<int>(std::clamp<int64_t>(last_.scrollPosition, 0, INT_MAX));
  const int range = static_cast<int>(std::min<uint64_t>(last_.scrollRange, INT_MAX));
  SetScrollBarIfChanged(bar, pos, last_.scrollThumb, range, last_.scrollPage);
  // Read back from the bar, which can limit the position it was given, so the kept thumb is the
  // one really shown.
  panel_.KeepScrollThumb(bar->GetThumbPosition());

  // The list globals, so that the pages follow this view.
  views::ListState& s = views::g_listState;
  // A first frame of -1 means that the layout has none. It is passed on here, but the other fields
  // then keep their last values. FillSamples takes its frame range from firstFrame and lastFrame,
  // so this must come before the page refresh at the end.
  s.firstFrame = last_.firstFrame;
  if (last_.firstFrame != -1) s.viewFirstFrame = last_.firstFrame;
  if (last_.lastFrame != -1) s.lastFrame = last_.lastFrame;
  if (last_.firstFrame != -1) {
    s.topMs = s.viewStartMs = last_.firstMs;
    s.topNs = s.viewStartNs = last_.firstNs;
    s.viewEndMs = last_.lastMs;
    s.viewEndNs = last_.lastNs;
  }
  // Skipped for the user channel, for a negative index (no history) and when that history is
  // already the shown one, so repainting the same place restores nothing. It precedes the page
  // refresh because LoadShown loads by the shown index.
  if (in.channel != views::kUserChannel && last_.firstHistory >= 0 &&
      last_.firstHistory != nelvo::ShownHistoryIndex.load())
    views::RestoreShownHistory(in.folder, static_cast<int>(last_.firstHistory));

  PaintDrawing(dc, last_.drawing, widths_);
  panel_.RefreshVisiblePage();
}

// --- notebook pages ---

void PortDetailView::SetPageValues(int device, int port) {
  pageDevice_ = device;
  pagePort_ = port;
  for (int page = 5; page <= 7; ++page) {
    if (wxComboBox* d = deviceCombos_[size_t(page)]; d != nullptr && d->GetSelection() != device) d->SetSelection(device);
    if (wxComboBox* p = portCombos_[size_t(page)]; p != nullptr && p->GetSelection() != port) p->SetSelection(port);
  }
}

void PortDetailView::SetPageDevice(int device) { SetPageValues(device, pagePort_); }

void PortDetailView::OnPageComboChosen(wxCommandEvent& event) {
  // The integer division maps both combos of a page to that page: 9295 and 9296 give 5 + 2 / 2 and
  // 5 + 3 / 2, both 6.
  const int page = 5 + (event.GetId() - kPageCombo0) / 2;
  if (page < 5 || page > 7 || deviceCombos_[size_t(page)] == nullptr || portCombos_[size_t(page)] == nullptr) return;
  // GetSelection gives -1 when nothing is picked; the fillers test the pair with IsDataPortPick
  // before they use it.
  SetPageValues(deviceCombos_[size_t(page)]->GetSelection(), portCombos_[size_t(page)]->GetSelection());
  panel_.window().Refresh(true);
}

// Must run before a filler uses shown(). The previous object is destroyed, so a reference taken
// from it must not be kept across this call. If Open fails, the new object stays in place
// unloaded, so no values of an earlier trace remain.
void PortDetailView::LoadShown() {
  // A new trace writes new history files: read them afresh each time.
  shownPtr_ = std::make_unique<views::ShownHistory>();
  if (shownPtr_->Open(platform::Folder("tmp"))) shownPtr_->Load(nelvo::ShownHistoryIndex.load());
}

// Pages without a case here are left alone.
void PortDetailView::FillPage(int page) {
  switch (page) {
    case 1: FillStatistics(); break;
    case 5: FillPortProperties(); break;
    case 6: FillSamples(); break;
    case 7: FillRegisters(); break;
    case 8: FillStreams(); break;
    default: break;
  }
}

void PortDetailView::FillPortProperties() {
  wxGrid* g = grids_[5];
  if (g == nullptr) return;
  nelvo::PortPropertyGrid grid;
  // With the user channel selected but its configuration off, the page shows dashes, just as it
  // does for a pair that is no data port.
  const bool userOff = views::g_channelSlots.selectedChannel == views::kUserChannel && nelvo::UserDataConfigEnable.load() == 0;
  if (userOff || !nelvo::IsDataPortPick(pageDevice_, pagePort_)) {
    grid = nelvo::DashPortProperties();
  } else {
    LoadShown();
    // Definitions are numbered by device first: the index is the device times kDevicePorts, plus
    // the port.
    const nelvo::ChannelDefinition& def = shown().def(pageDevice_ * nelvo::kDevicePorts + pagePort_);
    const nelvo::PortBanks banks{def.bankBits[0], def.bankBits[1], def.bankBits[2]};
    grid = nelvo::BuildPortProperties(shown().image(pageDevice_, pagePort_), pagePort_, banks, def.sampleLength);
  }
  CellWriter cells(g);
  for (int r = 0; r < nelvo::kPortPropertyRows; ++r)
    for (int c = 0; c < nelvo::kPortPropertyColumns; ++c) {
      const nelvo::PropertyCell& cell = grid.cells[r][c];
      // A cell without a text keeps what the grid already holds and still gets its shade.
      if (cell.text) cells.Put(r, c, WxText(*cell.text));
      cells.Shade(r, c, cell.shade == nelvo::CellShade::kGrey    ? kCellGrey
                     : cell.shade == nelvo::CellShade::kGreen ? kCellGreen
                                                              : kCellWhite);
    }
}

void PortDetailView::FillSamples() {
  wxGrid* g = grids_[6];
  if (g == nullptr) return;
  std::vector<nelvo::SampleRow> rows;
  const int activity = nelvo::ActivityState.load();
  // In activities 1 and 13 no files are read; rows stays empty, so the loop below clears the page.
  if (activity != 1 && activity != 13 && nelvo::IsDataPortPick(pageDevice_, pagePort_)) {
    LoadShown();
    const std::filesystem::path folder = platform::Folder("tmp");
    const views::ListState& s = views::g_listState;
    // ListState uses -1 for no frame, which becomes 0 here, and larger numbers are limited to what
    // 32 bits hold.
    const uint32_t first = s.firstFrame < 1 ? 0 : static_cast<uint32_t>(std::min<int64_t>(s.firstFrame, UINT32_MAX));
    const uint32_t last = static_cast<uint32_t>(std::clamp<int64_t>(s.lastFrame, 0, UINT32_MAX));
    rows = nelvo::BuildSampleRows(folder / nelvo::PortFileName(pageDevice_, pagePort_, ".idx"),
                                  folder / nelvo::PortFileName(pageDevice_, pagePort_, ".bin"), first, last,
                                  shown().def(pageDevice_ * nelvo::kDevicePorts + pagePort_).sampleLength);
  }
  CellWriter cells(g);
  const int limit = std::min(g->GetNumberRows(), nelvo::kSampleRowLimit);
  for (int r = 0; r < limit; ++r) {
    if (size_t(r) < rows.size()) {
      for (int c = 0; c < nelvo::kSampleColumns; ++c) cells.Put(r, c, WxText(rows[size_t(r)][size_t(c)]));
    } else {
      // Rows are filled from the top, so the first one with an empty first column ends the old
      // contents. Going from 40 rows to 25 clears rows 25 to 39 and stops at row 40. This relies
      // on each filled row having text in its first column.
      if (g->GetCellValue(r, 0).empty()) break;
      for (int c = 0; c < nelvo::kSampleColumns; ++c) cells.Put(r, c, wxString());
    }
  }
}

void PortDetailView::FillRegisters() {
  wxGrid* g = grids_[7];
  if (g == nullptr) return;
  nelvo::RegisterGrid grid;
  if (nelvo::IsDataPortPick(pageDevice_, pagePort_)) {
    LoadShown();
    const nelvo::ChannelDefinition& def = shown().def(pageDevice_ * nelvo::kDevicePorts + pagePort_);
    grid = nelvo::BuildRegisterGrid(shown().image(pageDevice_, pagePort_), def.activeBank());
  } else {
    grid = nelvo::EmptyRegisterGrid();
  }
  CellWriter cells(g);
  for (int r = 0; r < nelvo::kRegisterRows; ++r)
    for (int c = 0; c < 4; ++c) {
      const nelvo::RegisterCell& cell = grid.cells[r][c];
      cells.Put(r, c, WxText(cell.text));
      // Yellow wins when a cell is marked both yellow and green.
      cells.Shade(r, c, cell.yellow ? kCellYellow : cell.green ? kCellGreen : kCellWhite);
    }
}

// Row n - 1 stands for device n, with its name in column 0 and port p in column p + 1: device 2,
// port 3 is row 1, column 4. Device 0 has no row.
void PortDetailView::FillStreams() {
  wxGrid* g = grids_[8];
  if (g == nullptr) return;
  LoadShown();
  CellWriter cells(g);
  // The whole page is composed here before any cell is written. Clearing the grid and then filling
  // it would make CellWriter see changes on every paint and repaint the panel without end.
  std::array<std::array<wxString, 16>, 11> text;
  std::array<std::array<wxColour, 16>, 11> colour;
  for (auto& row : colour) row.fill(kCellWhite);
  // There are eleven rows, so kBusDevices must not exceed 12. A device that is not present keeps
  // an empty name.
  for (int n = 1; n < nelvo::kBusDevices; ++n) {
    const nelvo::DeviceEntry& e = nelvo::g_busTables.devices[n];
    if (e.present == 0) continue;
    text[size_t(n - 1)][0] = e.name[0] != '\0' ? WxText(e.name)
                                               : PortDetailViewText("MI: %04x PI: %04x UI: %02x", e.manufacturerId, e.partId, unsigned(e.uniqueId));
  }
  const views::ChannelSlots& slots = views::g_channelSlots;
  std::vector<nelvo::StreamPort> ports;
  for (int i = 0; i < std::min(slots.dataConfigCount, 256); ++i) {
    const int code = slots.dataConfigCode[size_t(i)];
    // All codes go in, the user channel too, so that an index in ports is also the slot index that
    // gives the stream its colour. The user channel has no definition in the history and uses its
    // configuration.
    ports.push_back(nelvo::StreamPortFrom(code, code < views::kUserChannel ? shown().def(code) : views::UserDataConfig()));
  }
  const std::vector<int> numbers = nelvo::NumberStreams(ports);
  for (size_t i = 0; i < ports.size(); ++i) {
    const int code = ports[i].code;
    // The user channel belongs to no device row, so it takes part in the numbering but gets no
    // cell.
    if (code >= views::kUserChannel) continue;
    const int n = code / nelvo::kDevicePorts, port = code % nelvo::kDevicePorts;
    if (n < 1 || n > 11) continue;
    if (ports[i].active) {
      text[size_t(n - 1)][size_t(port + 1)] = PortDetailViewText("%d", numbers[i]);
      colour[size_t(n - 1)][size_t(port + 1)] = PortDetailViewSlot(int(i));
    } else {
      // A configured port that is not active shows no number, only the light yellow shade.
      text[size_t(n - 1)][size_t(port + 1)] = wxString();
      colour[size_t(n - 1)][size_t(port + 1)] = kCellLightYellow;
    }
  }
  for (int r = 0; r < 11; ++r)
    for (int c = 0; c < 16; ++c) {
      cells.Put(r, c, text[size_t(r)][size_t(c)]);
      cells.Shade(r, c, colour[size_t(r)][size_t(c)]);
    }
}

// Row 0 of the right grid holds the totals and rows 1 to 16 the sixteen single counts, one column
// per kind.
void PortDetailView::FillStatistics() {
  if (statsLeft_ == nullptr || statsRight_ == nullptr) return;
  const nelvo::DecoderStatistics& st = nelvo::g_decoderStats;
  CellWriter left(statsLeft_);
  left.Put(0, 0, PortDetailViewText("%.0f", st.lostRecordCount.load()));
  left.Put(1, 0, PortDetailViewText("%.0f", st.frameCount.load()));
  left.Put(4, 0, PortDetailViewText("%.0f", st.pingCount.load()));
  const std::atomic<double>* columns[5] = {st.writeCount, st.readCount, st.nakCount, st.ackCount, st.noReplyCount};
  CellWriter right(statsRight_);
  for (int k = 0; k < 5; ++k) {
    double sum = 0;
    for (int n = 0; n < 16; ++n) {
      // Loaded once, so the cell and the sum use the same value even if the counter moves on while
      // the page is filled.
      const double v = columns[k][n].load();
      sum += v;
      right.Put(1 + n, k, PortDetailViewText("%.0f", v));
    }
    // The no-response total is the decoder's own count.
    right.Put(0, k, PortDetailViewText("%.0f", k == 4 ? st.noReplyTotal.load() : sum));
  }
}

}  // namespace nelvo::gui
