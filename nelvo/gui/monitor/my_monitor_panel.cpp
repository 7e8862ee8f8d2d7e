/*
 * Shows one item at a time, such as a message list, a register view, statistics or a trigger page,
 * in a single window. Selecting an item changes the current code in items_; Leave and Enter hide
 * and show the controls of a row, and OnPaint lets Draw pick the drawing from that code. The list
 * views share one scroll bar and one list start, so a view must put its position on the bar before
 * the thumb is read back. Drawing a synthetic list stores its frames, times and page size in
 * g_listState, where later searches and clamping find them.
 */
#include "nelvo/gui/monitor/my_monitor_panel.h"

#include <algorithm>
#include <climits>

#include "nelvo/backend/app/canvas_backend.h"
#include "nelvo/backend/app/settings_startup.h"
#include "nelvo/backend/core/activity.h"
#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/lists/list_files.h"
#include "nelvo/gui/monitor/monitor_pcm_page.h"
#include "nelvo/gui/monitor/monitor_trigger_page.h"
#include "nelvo/gui/monitor/my_data_component_panel.h"
#include "nelvo/gui/monitor/my_data_memory_panel.h"
#include "nelvo/gui/monitor/my_data_panels.h"
#include "nelvo/gui/monitor/my_data_ports_panel.h"
#include "nelvo/gui/monitor/port_detail_view.h"
#include "nelvo/gui/monitor/register_screen_paint.h"
#include "nelvo/gui/monitor/statistics_cell_fit.h"
#include "nelvo/gui/text/wx_text.h"
#include "nelvo/gui/views/my_canvas.h"
#include "nelvo/gui/views/scroll_bar_setter.h"
#include "platform/base.h"

namespace views = nelvo::views;

namespace {

// Lets controls() return a reference for an unknown id as well. Loops over it do nothing, but
// front() needs an id that has a control.
const std::vector<wxWindow*> kNoControls;

// Moves a child only when its place changes: a resize inside a paint asks
// for another paint.
void Place(wxWindow* w, int x, int y, int width, int height) {
  // A width or height of 0 or less becomes 1 before the comparison, so a collapsed area still gets
  // a valid rectangle and compares equal the next time.
  const wxRect r(x, y, std::max(width, 1), std::max(height, 1));
  if (w->GetRect() != r) w->SetSize(r);
}

// Takes the settings afresh from the shared list state and the analyzer mode. Searching, clamping
// and drawing all start from this, so they agree on the list kind, filter and folder.
views::ListSettings MyMonitorPanelCurrentSettings() {
  const views::ListState& s = views::g_listState;
  views::ListSettings out;
  out.kind = s.listKind;
  out.filterOn = s.filterOn;
  out.filterMask = s.filterMask;
  out.hidePing = s.hidePing;
  out.analyzerMode = nelvo::canvas::AnalyzerMode.load();
  out.folder = platform::Folder("tmp");
  return out;
}

}  // namespace

MyMonitorPanel::MyMonitorPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, 0, "panel") {
  // Starting values until DrawSyntheticList stores the frames of a real list.
  views::g_listState.viewFirstFrame = 1;
  views::g_listState.lastFrame = 2;
  // The id 9064 is also the one the scroll events are bound to below.
  scrollBar_ = Keep(9064, new wxScrollBar(this, 9064, wxPoint(300, 0), wxDefaultSize, wxSB_VERTICAL));
  // No frame of its own: its columns take its full width.
  infoGrid_ = Keep(0, new wxGrid(this, wxID_ANY, wxPoint(30, 100), wxSize(1, 1), wxWANTS_CHARS | wxBORDER_NONE));
  infoGrid_->CreateGrid(1, 1);
  // Its columns and rows fill it exactly (ShowOverviewGrid); the grid would
  // still round its area up to its 15 px scroll steps and put bars over the
  // last ones.
  infoGrid_->ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_NEVER);
  infoGrid_->SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
  SetMinSize(wxSize(5000, 3000));
  SetBackgroundColour(wxColour(220, 220, 220));
  CreateControls();
  BindHardwarePages();
  BindGpiPage();
  // The three page objects have to exist before the first SelectItem, because Enter, Leave and
  // Draw use them without a null test.
  triggerPage_ = std::make_unique<nelvo::gui::TriggerPage>(host());
  pcmPage_ = std::make_unique<nelvo::gui::PcmPage>(host());
  portDetail_ = std::make_unique<nelvo::gui::PortDetailView>(host());

  Bind(wxEVT_PAINT, &MyMonitorPanel::OnPaint, this);
  // A click on the lists gives the panel the keys; they move the list as
  // they do on the canvas, which keeps the list start.
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
    if (!HasFocus()) SetFocus();
    // Skipping the event lets the normal click handling go on after the focus change.
    event.Skip();
  });
  // A register box too narrow for its field's name names it whole, and so
  // does a statistics cell showing a count's short form.
  Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
    const int row = views::ItemRow(items_.current());
    if (row == views::kItemRegisterList || row == views::kItemRegisterMap)
      nelvo::gui::ShowShortenedRegisterText(*this, lastRegisterScreen_, event.GetPosition());
    else if (row == views::kItemStatistics)
      nelvo::gui::ShowShortenedStatisticsCount(*this, lastStatistics_, event.GetPosition());
    else if (GetToolTip() != nullptr)
      UnsetToolTip();
    event.Skip();
  });
  Bind(wxEVT_KEY_DOWN, &MyMonitorPanel::OnKeyDown, this);
  // The scroll events all reach one handler, which compares thumb positions, so several events for
  // a single move do the work once.
  for (const auto& tag :
       {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,
        wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
    Bind(tag, &MyMonitorPanel::OnScroll, this, 9064);
  Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &MyMonitorPanel::OnPageChanged, this, 8896);
  Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &MyMonitorPanel::OnOverviewPageChanged, this, 8897);

  // Comes last, when the controls, pages and bindings that a selection relies on are in place.
  SelectItem(0x100);
}

MyMonitorPanel::~MyMonitorPanel() {
  // Made before the canvas, the panel goes before it: the canvas's reloads
  // must not reach it from then on.
  if (canvas_ != nullptr) canvas_->SetListViews(nullptr);
}

// From here on ListStart and SetListStart work on the canvas's list_start, and OnKeyDown passes
// keys to the canvas. An empty shownWidth makes ApplyShownSize use the parent's client width. The
// canvas is told about the panel here, and the destructor takes that back.
void MyMonitorPanel::Attach(MyCanvas* canvas, std::function<int()> shownWidth) {
  canvas_ = canvas;
  if (canvas_ != nullptr) canvas_->SetListViews(this);
  shownWidth_ = std::move(shownWidth);
}

// One id can name several windows, such as a label and its second half, so callers loop over the
// list. The result refers into byId_ and is not a copy.
const std::vector<wxWindow*>& MyMonitorPanel::controls(int id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? kNoControls : it->second;
}

// An id is listed once as soon as one of its controls is shown; the break keeps a second shown
// control from adding it again.
std::vector<int> MyMonitorPanel::ShownControlIds() const {
  std::vector<int> ids;
  for (const auto& [id, list] : byId_)
    for (wxWindow* w : list)
      if (w->IsShown()) {
        ids.push_back(id);
        break;
      }
  return ids;
}

// With enable set, the controls are enabled or disabled along with being shown or hidden. Without
// it only their visibility changes, so a control greyed out earlier stays grey. EnablePortControls
// and DisablePortControls read the enabled state back, which makes the choice matter.
void MyMonitorPanel::ShowIds(std::initializer_list<int> ids, bool show, bool enable) {
  for (int id : ids)
    for (wxWindow* w : controls(id)) {
      if (enable) w->Enable(show);
      w->Show(show);
    }
}

// Both ends are included, so 8784 to 8784 + 15 covers sixteen ids.
void MyMonitorPanel::ShowRange(int first, int last, bool show, bool enable) {
  for (int id = first; id <= last; ++id) ShowIds({id}, show, enable);
}

// --- showing and item selection ---

bool MyMonitorPanel::ApplyShownSize() {
  // Hiding works by size: a panel that is not shown gets 0 by 0, a shown one the given width by
  // 3000. Minimum and maximum are set alike so that the layout has no freedom. The result tells
  // whether anything changed, which keeps OnPaint from asking for a layout after each paint.
  const int w = shownWidth_ ? shownWidth_() : GetParent()->GetClientSize().x;
  const wxSize size = shown_ ? wxSize(std::max(w, 0), 3000) : wxSize(0, 0);
  if (GetMaxSize() == size && GetMinSize() == size) return false;
  SetMaxSize(size);
  SetMinSize(size);
  return true;
}

void MyMonitorPanel::SetShown(bool show) {
  shown_ = show;
  ApplyShownSize();
  if (GetParent() != nullptr) GetParent()->Layout();
}

// Repaints whatever the result, since the drawing depends on items_.current().
int MyMonitorPanel::SelectItem(int code) {
  const int result = items_.SelectItem(code, this);
  Refresh(true);
  return result;
}

int MyMonitorPanel::SelectPlainItem() { return SelectItem(items_.plainItem()); }
int MyMonitorPanel::SelectExtendedItem() { return SelectItem(items_.extendedItem()); }
// viewListStart_ holds the start that the last synthetic list reported. It is put back before the
// selection because Enter copies the list start to the scroll bar. The list, frame and statistics
// views below do the same.
int MyMonitorPanel::SelectPortDetailView() {
  SetListStart(viewListStart_);
  return SelectItem(items_.portDetailItem());
}
int MyMonitorPanel::SelectListView() {
  SetListStart(viewListStart_);
  return SelectItem(items_.listItem());
}
int MyMonitorPanel::SelectFrameView() {
  SetListStart(viewListStart_);
  return SelectItem(items_.frameViewItem());
}
int MyMonitorPanel::SelectStatisticsView() {
  SetListStart(viewListStart_);
  return SelectItem(items_.statisticsItem());
}
// The flag is set before the selection: Enter and OnScroll then leave the script list's start
// alone instead of replacing it with the bar's thumb position.
int MyMonitorPanel::SelectScriptView() {
  SetListStart(scriptListStart_);
  scriptListActive_ = true;
  return SelectItem(items_.scriptViewItem());
}

// The page pickers only: the register views keep the device and port of
// their own buttons, so the list always matches the highlighted button.
void MyMonitorPanel::SetPortValues(int device, int port) {
  // One value out of range drops the whole call, so a valid device is not taken over with an
  // invalid port.
  if (device < 0 || device >= nelvo::kBusDevices || port < 0 || port >= nelvo::kDevicePorts) return;
  portDetail_->SetPageValues(device, port);
  memoryPanel_->ShowDevice(device);
  Refresh();
}

void MyMonitorPanel::SetPortValue(int device) {
  // Changes the device of the port detail pages alone; the memory panel is left as it is and no
  // repaint is asked for.
  if (device < 0 || device >= nelvo::kBusDevices) return;
  portDetail_->SetPageDevice(device);
}

// Brings the controls of the register views and the overview grid up to date. On other rows it
// does nothing.
void MyMonitorPanel::RefreshItem() {
  const int row = views::ItemRow(items_.current());
  if (row == views::kItemRegisterList)
    HighlightPortControls();
  else if (row == views::kItemRegisterMap)
    EnablePortControls();
  else if (row == views::kItemOverviewGrid)
    ShowOverviewGrid();
}

// The third "Registers" sub-item: an empty, labelled grid of the data ports
// of every device address.
void MyMonitorPanel::ShowOverviewGrid() {
  infoGrid_->Show();
  for (wxWindow* w : controls(8767 + selectedDevice_)) w->SetBackgroundColour(wxColour(200, 200, 100));
  // Batching holds back the grid's repaints while its columns and rows are taken out and put back.
  infoGrid_->BeginBatch();
  // Emptying the grid first gives 16 columns and 17 rows on each call, whether it held the
  // constructor's single cell or an earlier full grid.
  if (infoGrid_->GetNumberCols() > 0) infoGrid_->DeleteCols(0, infoGrid_->GetNumberCols());
  infoGrid_->AppendCols(16);
  if (infoGrid_->GetNumberRows() > 0) infoGrid_->DeleteRows(0, infoGrid_->GetNumberRows());
  infoGrid_->AppendRows(17);
  infoGrid_->SetRowLabelSize(100);
  infoGrid_->SetColLabelSize(30);
  for (int c = 0; c < 16; ++c) infoGrid_->SetColSize(c, 70);
  infoGrid_->SetRowLabelValue(0, "Control Port");
  // Row 0 is the control port, so data port p stands in row p + 1 and port 15 in row 16, the last
  // one.
  for (int p = 0; p < 16; ++p) infoGrid_->SetRowLabelValue(p + 1, wxString::Format("Data port %d", p));
  for (int d = 0; d < 12; ++d) infoGrid_->SetColLabelValue(d, wxString::Format("Device %d", d));
  infoGrid_->SetColLabelValue(12, "Group 12");
  infoGrid_->SetColLabelValue(13, "Group 13");
  infoGrid_->SetColLabelValue(14, "Monitor");
  infoGrid_->SetColLabelValue(15, "Broadcast");
  infoGrid_->EndBatch();
  infoGrid_->SetSize(1220, 353);
  // The control font's rows are taller than the window's 353 px hold for
  // seventeen: share its height out, so that every row shows unscrolled.
  const int pitch = (infoGrid_->GetClientSize().y - infoGrid_->GetColLabelSize()) / 17;
  // With no height left to share, the rows keep their default size.
  if (pitch > 0) {
    for (int r = 0; r < 17; ++r) infoGrid_->SetRowSize(r, pitch);
  }
}

// Only device buttons 0 to 11 are ever shown: 12 to 15 are the group, monitor
// and broadcast addresses.
void MyMonitorPanel::HighlightPortControls() {
  for (wxWindow* w : controls(8767 + selectedDevice_)) w->SetBackgroundColour(wxColour(200, 200, 100));
  // Shown without touching the enabled state, unlike the button rows below.
  ShowIds({5105}, true, false);
  ShowRange(8767, 8767 + 11, true, true);
  // Enabling the port row also marks it as in use: EnablePortControls and DisablePortControls look
  // at its first button to decide whether to hide it.
  ShowRange(8784, 8784 + 15, true, true);
}

// The register map is per device: the "Port" label and row go.
void MyMonitorPanel::EnablePortControls() {
  const std::vector<wxWindow*>& labels = controls(5105);
  // The two controls under this id are told apart by their order in the list, so they must be
  // registered in that order.
  if (labels.size() == 2) labels[0]->Show(), labels[1]->Hide();
  ShowRange(8767, 8767 + 11, true, true);
  // The first button stands for the whole row. Hiding also disables, so a second call finds the
  // row already off and skips it.
  if (controls(8784).front()->IsEnabled()) ShowRange(8784, 8784 + 15, false, true);
}

void MyMonitorPanel::DisablePortControls() {
  ShowIds({5105}, false, false);
  scrollBar_->Hide();
  ShowRange(8767, 8767 + 11, false, true);
  if (controls(8784).front()->IsEnabled()) ShowRange(8784, 8784 + 15, false, true);
}

void MyMonitorPanel::LeaveListItem() {
  dataNotebook_->Hide();
  scrollBar_->Hide();
}

// Counterpart of Enter. A control that Enter shows must be hidden here, or it stays on top of the
// next item. Hiding an id that is already hidden does no harm, so some ranges are wider than those
// Enter shows.
void MyMonitorPanel::Leave(int row) {
  switch (row) {
    case views::kItemStatistics:
      dataNotebook_->Hide();
      scrollBar_->Hide();
      ShowRange(9303, 9347, false, false);
      break;
    case views::kItemScript:
    case views::kItemFrameView:
    case views::kItemList:
      LeaveListItem();
      break;
    case views::kItemPortDetail:
      portDetail_->Leave();
      LeaveListItem();
      ShowRange(9116, 9123, false, false);
      ShowIds({9144, 9145, 9146, 9147, 9148, 9149, 9150, 9151, 9153, 9154, 9155}, false, false);
      break;
    case views::kItemHardware:
      ShowIds({8898, 8899, 8900, 9156, 9157, 9158, 8915, 8916, 8914, 8920}, false, true);
      break;
    case views::kItemTrigger:
      // Covers both blocks that Enter fills, 9234 to 9259 and 9260 to 9285, including the ids it
      // leaves out.
      ShowRange(9234, 9285, false, true);
      ShowRange(9181, 9198, false, true);
      ShowRange(9200, 9217, false, true);
      ShowIds({9287, 9288}, false, true);
      ShowRange(9219, 9226, false, true);
      ShowRange(9227, 9233, false, false);
      ShowIds({9289, 9291, 9290, 9292, 9286}, false, true);
      break;
    case views::kItemPcmMonitor:
      ShowIds({8802, 8804, 8805, 8807, 8808, 8809, 9160, 9159, 9167, 9168, 9163, 9161, 9162, 9165, 9166, 9177}, false,
              true);
      ShowRange(9169, 9176, false, true);
      ShowRange(8814, 8829, false, true);
      ShowIds({8810, 8811, 8812}, false, false);
      if (strip_ != nullptr) strip_->ShowTraceButtons(false);
      break;
    case views::kItemPlatform:
      overviewNotebook_->Hide();
      break;
    case views::kItemGpiConfig:
      // The eight blocks start 8 ids apart and seven ids of each are used: the block at 8831 ends
      // at 8837, and 8838 is left alone.
      for (int n = 0; n < 7; ++n)
        ShowIds({8831 + n, 8839 + n, 8871 + n, 8879 + n, 8887 + n, 8863 + n, 8847 + n, 8855 + n}, false, true);
      break;
    case views::kItemRegisterList:
    case views::kItemRegisterMap:
      DisablePortControls();
      break;
    case views::kItemOverviewGrid:
      infoGrid_->Hide();
      break;
    default:
      break;
  }
}

void MyMonitorPanel::Enter(int row) {
  switch (row) {
    case views::kItemStatistics:
      EnterStatisticsItem();
      Refresh(true);
      break;
    case views::kItemScript:
      if (canvas_ != nullptr) canvas_->Hide();
      dataNotebook_->Hide();
      scrollBar_->Show();
      // Without an active script list the view takes its start from wherever the shared bar
      // stands.
      if (!scriptListActive_ && scrollBar_->GetThumbPosition() != ListStart())
        SetListStart(scrollBar_->GetThumbPosition());
      Refresh(true);
      break;
    case views::kItemFrameView:
    case views::kItemList:
    case views::kItemPortDetail:
      if (canvas_ != nullptr) canvas_->Hide();
      dataNotebook_->Show();
      scrollBar_->Show();
      if (row == views::kItemPortDetail) {
        ShowIds({9144, 9145, 9155}, true, true);
        portDetail_->Enter();
      }
      // Has to come before SyncAndRepaint, which takes the thumb as the list start. If the
      // register map left the bar at 500 and the list start is 20, the other order would move the
      // list to 500.
      ShowListStartOnBar();
      SyncAndRepaint();
      break;
    case views::kItemHardware:
      ShowIds({8898, 8899, 8900, 9156, 9157, 9158, 8915, 8916, 8914, 8920}, true, true);
      break;
    case views::kItemTrigger:
      for (int k = 0; k < 26; ++k) {
        // Skips 9237 and 9244 to 9247 in the first block, and 9263 and 9270 to 9273 in the second;
        // they stay hidden.
        if (k == 3 || (k >= 10 && k <= 13)) continue;
        ShowIds({9234 + k, 9260 + k}, true, true);
      }
      // Shown but greyed out. This must follow the loop, which enables these ids with the others.
      for (int id : {9257, 9258, 9283, 9284})
        for (wxWindow* w : controls(id)) w->Disable();
      ShowRange(9181, 9198, true, true);
      ShowRange(9200, 9217, true, true);
      ShowIds({9287, 9288}, true, true);
      ShowRange(9219, 9226, true, true);
      ShowRange(9227, 9232, true, false);
      // ShowRange was told not to touch the enabled state, so these are disabled one by one.
      for (int id = 9227; id <= 9232; ++id)
        for (wxWindow* w : controls(id)) w->Disable();
      ShowIds({9233}, true, false);
      ShowIds({9289, 9291, 9290, 9292, 9286}, true, true);
      break;
    case views::kItemPcmMonitor:
      ShowIds({8802, 8804, 8805, 8807, 8808, 8809, 9160, 9159, 9167, 9168, 9163, 9161, 9162, 9165, 9166, 9177}, true,
              true);
      ShowRange(9169, 9176, true, true);
      ShowIds({8810, 8811, 8812}, true, false);
      pcmPage_->FillStreamButtons();
      if (strip_ != nullptr) strip_->ShowTraceButtons(true);
      break;
    case views::kItemPlatform: {
      const wxSize c = GetClientSize();
      // Leaves a margin of 10 px on each side: a client area of 1000 by 700 gives a notebook of
      // 980 by 680.
      overviewNotebook_->SetSize(10, 10, c.x - 20, c.y - 20);
      overviewNotebook_->Show();
      break;
    }
    case views::kItemGpiConfig:
      RebuildGpiTables();
      FillGpiTables();
      break;
    case views::kItemRegisterList:
    case views::kItemRegisterMap:
      RefreshItem();
      RefreshItem();
      break;
    case views::kItemOverviewGrid:
      RefreshItem();
      break;
    default:
      break;
  }
}

// --- paint and scroll ---

void MyMonitorPanel::OnPaint(wxPaintEvent&) {
  // Made ahead of the early returns: a paint handler without a paint DC leaves the window invalid,
  // and the paint would be asked for again.
  wxPaintDC dc(this);
  if (!shown_) return;
  // The scroll bar redrawn on its own (a new range while a list grows)
  // exposes only its own rectangle, which it covers: building the list again
  // for it would set the bar again, and paint again, frame after frame.
  wxRegion exposed = GetUpdateRegion();
  if (scrollBar_ != nullptr && scrollBar_->IsShown() && exposed.Subtract(scrollBar_->GetRect()) && exposed.IsEmpty()) {
    return;
  }
  // Counts the paints that really draw, not the ones skipped above.
  ++paints_;
  Draw(dc);
  // A width learnt here is laid out after the paint, not inside it.
  if (ApplyShownSize() && GetParent() != nullptr) CallAfter([this] { GetParent()->Layout(); });
  if (strip_ != nullptr) strip_->UpdateTimeScroll();
}

// The first four tests compare the row of the current code, the others the whole code. There, a
// code that differs from the constant in a single bit draws nothing, even if its row is the same.
// Items made up of child windows alone have no branch here.
void MyMonitorPanel::Draw(wxDC& dc) {
  const int row = views::ItemRow(items_.current());
  if (row == views::kItemList) DrawList(dc);
  if (row == views::kItemFrameView) DrawFrameView(dc);
  if (row == views::kItemScript) DrawScriptView(dc);
  if (row == views::kItemRegisterList || row == views::kItemRegisterMap) DrawRegisterView(dc);
  if (items_.current() == views::kItemStatistics) DrawStatistics(dc);
  if (items_.current() == views::kItemHardware) DrawHardwarePage(dc);
  if (items_.current() == views::kItemTrigger) triggerPage_->Draw(dc);
  if (items_.current() == views::kItemPcmMonitor) pcmPage_->Draw(dc);
  if (items_.current() == views::kItemPortDetail) portDetail_->Draw(dc);
}

void MyMonitorPanel::OnKeyDown(wxKeyEvent& event) {
  if (canvas_ == nullptr) {
    event.Skip();
    return;
  }
  // The canvas moves the shared list start, so the panel has to repaint afterwards. Navigation
  // keys end here; other keys are skipped on to the default handling.
  canvas_->OnKey(event.GetKeyCode());
  Refresh(true);
  if (!MyCanvas::IsNavigationKey(event)) event.Skip();
}

void MyMonitorPanel::OnScroll(wxScrollEvent&) {
  const wxSize c = GetClientSize();
  Place(scrollBar_, c.x - 20, 0, 20, c.y);
  const int t = scrollBar_->GetThumbPosition();
  // scrollThumb_ is also updated when the panel sets the bar itself, so neither that position nor
  // a repeated event counts as a move by the user.
  if (t == scrollThumb_) return;
  const int row = views::ItemRow(items_.current());
  if (row == views::kItemScript) {
    if (!scriptListActive_) SetListStart(t);
    Refresh(true);
  } else if (row == views::kItemFrameView || row == views::kItemList || row == views::kItemPortDetail) {
    SyncAndRepaint();
  } else if ((items_.current() & 0xFFFF) == views::kItemRegisterList && (items_.current() & 0x3F000000) == 0) {
    // The register views keep their own top rows. Here the bar's position must not reach the list
    // start, which the list views share.
    if (t != registerListTop_) registerListTop_ = t, Refresh(true);
  } else if ((items_.current() & 0xFFFF) == views::kItemRegisterMap && (items_.current() & 0x3F000000) == 0) {
    if (t != memoryMapTop_) memoryMapTop_ = t, Refresh(true);
  } else if (items_.current() & views::kItemStatistics) {
    if (items_.current() == views::kItemStatistics) Refresh(true);
  }
  scrollThumb_ = t;
}

// The shared bar may still hold another view's row (the register map's
// address): the view entered puts its own position there before its thumb
// is read back as the list start.
void MyMonitorPanel::ShowListStartOnBar() {
  // Capped at INT_MAX - 1 so that a thumb of at least 1 still fits: position plus thumb then comes
  // to INT_MAX at most and cannot overflow.
  const int position = static_cast<int>(std::clamp<int64_t>(ListStart(), 0, INT_MAX - 1));
  const int thumb = std::clamp(scrollBar_->GetThumbSize(), 1, INT_MAX - position);
  // The range is widened if needed but not reduced: with a range of 100, a position of 500 and a
  // thumb of 40 it becomes 540. A smaller range would make the bar cut the position down.
  const int range = std::max(scrollBar_->GetRange(), position + thumb);
  nelvo::gui::SetScrollBarIfChanged(scrollBar_, position, thumb, range, scrollBar_->GetPageSize());
  scrollThumb_ = scrollBar_->GetThumbPosition();
}

void MyMonitorPanel::SyncAndRepaint() {
  const int t = scrollBar_->GetThumbPosition();
  // Here the bar leads and the list start follows, so the bar must already hold the position of
  // the view being shown.
  if (t != ListStart()) SetListStart(t);
  Refresh(true);
}

void MyMonitorPanel::OnPageChanged(wxBookCtrlEvent& event) {
  const wxSize c = GetClientSize();
  notebookPage_ = event.GetSelection();
  int top;
  // Page 0 is the collapsed state; any other page opens the notebook at the size and place worked
  // out by the last LayoutNotebook.
  if (notebookPage_ == 0) {
    notebookCollapsed_ = true;
    dataNotebook_->SetSize(notebookWidth_, 20);
    top = c.y - 30;
  } else {
    notebookCollapsed_ = false;
    dataNotebook_->SetSize(notebookWidth_, notebookExpandedHeight_);
    top = notebookExpandedTop_;
  }
  dataNotebook_->Move(10, top);
  // The list gains or loses visible rows when the notebook changes height, so it is drawn again.
  SyncAndRepaint();
}

void MyMonitorPanel::OnOverviewPageChanged(wxBookCtrlEvent& event) {
  overviewPage_ = event.GetSelection();
  const wxSize c = GetClientSize();
  overviewNotebook_->SetSize(10, 10, c.x - 20, c.y - 20);
}

// With a client height of 900 the list area gets 870 when the notebook is collapsed and 550 when
// it is open. It is held to at least 350, so at a height of 600 the open notebook gives 350, not
// 250.
void MyMonitorPanel::LayoutNotebook() {
  const wxSize c = GetClientSize();
  notebookWidth_ = c.x - 20;
  notebookExpandedHeight_ = 350;
  notebookExpandedTop_ = c.y - 350;
  if (notebookCollapsed_) {
    listAreaHeight_ = c.y - 30;
    Place(dataNotebook_, 0, c.y - 30, notebookWidth_, 30);
  } else {
    listAreaHeight_ = c.y - 350;
    Place(dataNotebook_, 0, c.y - 350, notebookWidth_, 350);
  }
  listAreaHeight_ = std::max(listAreaHeight_, 350);
  Place(scrollBar_, c.x - 20, 0, 20, c.y);
}

void MyMonitorPanel::RefreshVisiblePage() {
  switch (notebookPage_) {
    case 2:
      // Only for a new trace, which its paint takes: a repaint of the page
      // asked for from every list paint brings the list's paint back, without end.
      if ((nelvo::ViewReloadFlags.load() & 1u) != 0) {
        memoryPanel_->Refresh(true);
        // Update paints the page at once instead of waiting for the next round of events.
        memoryPanel_->Update();
      }
      break;
    case 3:
      // This page and the next decide for themselves whether a repaint is due, so calling them
      // from each list paint is cheap when nothing changed.
      componentPanel_->RefreshIfChanged();
      break;
    case 4:
      portsPanel_->RefreshIfChanged();
      break;
    default:
      portDetail_->FillPage(notebookPage_);
      break;
  }
}

// --- lists ---

int64_t MyMonitorPanel::ListStart() const { return canvas_ != nullptr ? canvas_->list_start : ownListStart_; }

// Must choose the same place as ListStart: the canvas's field while one is attached, the panel's
// own otherwise. Going through this pair keeps keys on the canvas and scrolling in the panel on
// one position.
void MyMonitorPanel::SetListStart(int64_t v) {
  if (canvas_ != nullptr)
    canvas_->list_start = v;
  else
    ownListStart_ = v;
}

// After a change of list kind, record numbers of the old kind mean nothing in the new one. The
// start is therefore looked up from the frame or time of the top row that was last drawn.
void MyMonitorPanel::ReloadListKind() {
  views::ListState& s = views::g_listState;
  if (s.listKind == s.loadedListKind) return;
  const views::ListSettings settings = MyMonitorPanelCurrentSettings();
  views::StartTarget target;
  // Analyzer mode 3 searches by frame number, other modes by time; the target carries both.
  target.byFrame = settings.analyzerMode == 3;
  target.frame = static_cast<uint32_t>(s.firstFrame);
  target.ms = s.topMs;
  target.ns = s.topNs;
  int64_t fallback = ListStart();
  // These kinds remember a start of their own to fall back on; the others use the current list
  // start.
  if (s.listKind == views::kListBankSsp) fallback = s.sspListStart;
  if (s.listKind == views::kListEnumeration || s.listKind == views::kListErrors) fallback = s.enumListStart;
  if (s.listKind == views::kListInterrupt) fallback = s.intListStart;
  if (const auto start = views::FindKindStart(settings, target, static_cast<uint64_t>(fallback)))
    SetListStart(static_cast<int64_t>(*start));
  // Marked as loaded even when no start was found, so the search runs once per change and not on
  // each paint.
  s.loadedListKind = s.listKind;
}

void MyMonitorPanel::ClampListStart() {
  // The clamp lays out the list of the current kind: the frame view and the
  // port detail view share the start but read other files, and keep it.
  if (views::ItemRow(items_.current()) != views::kItemList) return;
  // For calls from outside a paint. DrawList uses the overload below with its own paint DC.
  wxClientDC dc(this);
  ClampListStart(dc);
}

void MyMonitorPanel::ClampListStart(wxDC& dc) {
  const views::SyntheticInput in = ListInput();
  const int64_t start = ListStart();
  // May be empty when the number of records is not known. The callback below reads the value, so
  // it may only be called when there is one.
  const std::optional<uint64_t> records = views::ShownListRecords(in.settings);
  // The data notebook covers the bottom of the list area.
  const int visibleBottom = dataNotebook_->IsShown() ? dataNotebook_->GetPosition().y : in.height;
  nelvo::gui::WxMeasurer measure(dc, widths_);
  const int64_t clamped = views::ClampToLastPage(start, records, views::g_listState.listPageRows, [&](int64_t from) {
    return views::MonitorPageShowsEnd(in, measure, from, *records, visibleBottom);
  });
  // An unchanged start is not written again.
  if (clamped != start) SetListStart(clamped);
}

void MyMonitorPanel::ReadListIndex(uint32_t frame) {
  // Only the shown view's file is searched: the views share the start, and
  // a record number of one file names another row in the other.
  const views::ListSettings settings = MyMonitorPanelCurrentSettings();
  const auto start = views::ItemRow(items_.current()) == views::kItemFrameView
                         ? views::ReadFrameViewIndex(settings.folder, frame)
                         : views::ReadListIndex(settings, frame);
  // If the index has no entry for the frame, the list stays where it is.
  if (start) SetListStart(static_cast<int64_t>(*start));
  Refresh(true);
}

// Uses the top time that the last drawn list stored, and leaves the repaint to the caller.
void MyMonitorPanel::FindStartByFrameTime() {
  const views::ListState& s = views::g_listState;
  SetListStart(static_cast<int64_t>(views::FindStartByFrameTime(platform::Folder("tmp"), s.topMs, s.topNs)));
}

void MyMonitorPanel::DrawList(wxDC& dc) {
  // Laid out first, because ClampListStart takes the notebook's top edge as the bottom of the
  // visible rows.
  LayoutNotebook();
  dc.SetPen(wxPen(wxColour(140, 140, 140), 1, wxPENSTYLE_SOLID));
  dc.SetBrush(wxBrush(wxColour(220, 220, 220)));
  dc.SetTextBackground(wxColour(220, 220, 220));
  dc.SetTextForeground(wxColour(20, 20, 85));
  portDetail_->TakeReload();
  // Comes before the clamp, which has to check the start belonging to the new kind's file.
  ReloadListKind();
  // A start searched in a shorter new file, or moved past its last row (by
  // the wheel, a key or the scroll bar), would show nothing.
  ClampListStart(dc);
  if (views::g_listState.listKind == views::kListSynthetic) DrawSyntheticList(dc, false);
  DrawMessageListKinds(dc);
  DrawListNotice(dc);
  // Done last, after the list has stored its new top row and times.
  RefreshVisiblePage();
}

// An empty list says why when the user could not tell.
void MyMonitorPanel::DrawListNotice(wxDC& dc) {
  const views::ListState& s = views::g_listState;
  views::ListNoticeInput in;
  in.settings = MyMonitorPanelCurrentSettings();
  in.counts = views::CurrentCounts();
  // The filter count comes from the list state, replacing the one in the current counts. ListInput
  // does the same, so the notice and the list judge by one number.
  in.counts.filter = s.filterCount;
  in.searchCount = nelvo::g_indexCounts.search.load();
  in.filterMode = s.filterMode;
  in.filterOptions = s.filterOptions;
  const auto activity = static_cast<nelvo::Activity>(nelvo::ActivityState.load());
  // During these five activities an empty list may only mean that its files are still being
  // written.
  in.filesBeingWritten = activity == nelvo::Activity::kReadingTrace || activity == nelvo::Activity::kDecoding ||
                         activity == nelvo::Activity::kProcessing || activity == nelvo::Activity::kConverting ||
                         activity == nelvo::Activity::kConvertingCapture;
  listNotice_ = views::ListNotice(in);
  // The text is stored before this test, so a notice from an earlier paint does not linger.
  if (listNotice_.empty()) return;
  dc.SetFont(GetFont());
  // A solid background keeps the text readable over the rows. It is set back to transparent at the
  // end, because the same DC may still be drawn on.
  dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
  dc.SetTextBackground(wxColour(255, 255, 220));
  dc.SetTextForeground(wxColour(160, 0, 0));
  dc.DrawText(nelvo::gui::WxText(listNotice_), kListNoticeX, kListNoticeY);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
}

// Clamping and drawing both build their input here, so the page measured by the clamp is the page
// that gets drawn. The struct points to the panel's gpi_ and must not outlive the panel.
views::SyntheticInput MyMonitorPanel::ListInput() const {
  const views::ListState& s = views::g_listState;
  const wxSize c = GetClientSize();
  views::SyntheticInput in;
  in.settings = MyMonitorPanelCurrentSettings();
  in.counts = views::CurrentCounts();
  in.counts.filter = s.filterCount;
  in.listStart = ListStart();
  in.previousListStart = previousListStart_;
  in.width = c.x;
  in.height = c.y;
  in.listTextSize = nelvo::settings::ListText().text_size;
  in.showGpi = s.showGpi;
  in.gpi = &gpi_;
  in.shownHistoryIndex = nelvo::ShownHistoryIndex.load();
  in.describe = views::ProgramDescribeContext();
  return in;
}

void MyMonitorPanel::DrawSyntheticList(wxDC& dc, bool /*searchList*/, ListBuilder build) {
  views::ListState& s = views::g_listState;
  const views::SyntheticInput in = ListInput();
  nelvo::gui::WxMeasurer measure(dc, widths_);
  views::SyntheticOutput out = build(in, measure);

  // The builder may settle on another start than it was given, so its result replaces the old one.
  // viewListStart_ is what the Select functions put back later.
  SetListStart(out.listStart);
  previousListStart_ = out.previousListStart;
  viewListStart_ = out.viewListStart;
  if (!out.scrollUpdates.empty()) {
    // If the builder moved the bar several times, just the final setting counts. Positions and
    // ranges are 64-bit there, while the bar takes int, so larger values are cut to INT_MAX.
    const views::ScrollSetting& sc = out.scrollUpdates.back();
    const int pos = static_cast<int>(std::clamp<int64_t>(sc.position, 0, INT_MAX));
    const int range = static_cast<int>(std::min<uint64_t>(sc.range, INT_MAX));
    nelvo::gui::SetScrollBarIfChanged(scrollBar_, pos, sc.thumb, range, sc.page);
    // Read back so that OnScroll does not take this change for a move by the user.
    scrollThumb_ = scrollBar_->GetThumbPosition();
  }
  s.firstFrame = out.firstFrame;
  // -1 means that no frame is shown. firstFrame takes it over, while viewFirstFrame and lastFrame
  // keep their last real values.
  if (out.firstFrame != -1) s.viewFirstFrame = out.firstFrame;
  if (out.lastFrame != -1) s.lastFrame = out.lastFrame;
  // The next ClampListStart uses this as its page size.
  s.listPageRows = out.listPageRows;
  // Without a top row the earlier times stay, so a search by time still has a place to start from.
  if (out.haveTop) {
    s.topMs = s.viewStartMs = out.topMs;
    s.topNs = s.viewStartNs = out.topNs;
    s.viewEndMs = out.endMs;
    s.viewEndNs = out.endNs;
  }
  views::RestoreShownHistory(in.settings.folder, out.historyToRestore);

  dc.SetBackground(wxBrush(nelvo::gui::FromBgr(out.screen.background)));
  dc.Clear();
  const views::TextMetrics m = views::MetricsForSize(in.listTextSize);
  nelvo::gui::PaintScreen(dc, out.screen, m.textOffset, m.lineHeight, logos_, widths_);
  // Moved only after painting, because PaintScreen still reads the screen; out.screen must not be
  // used past this line.
  lastScreen_ = std::move(out.screen);
}
