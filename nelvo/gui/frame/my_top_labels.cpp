/*
 * Joins the strip's model to real toolkit controls. User events arrive in OnButton, which picks a
 * model call by control id; the model changes its control states and reaches the canvas, the
 * monitor panel, the right-hand page and the frame through the host calls at the end. Sync then
 * carries changed states to the controls, so a change in the model is not seen until Sync has run.
 * Painting draws the headings and the time overview from global decoder counters, and puts off
 * changes to controls until the paint is over.
 */
#include "nelvo/gui/frame/my_top_labels.h"

#include <wx/tooltip.h>

#include <vector>

#include "nelvo/backend/app/canvas_backend.h"
#include "nelvo/backend/app/default_names.h"
#include "nelvo/backend/app/settings_startup.h"
#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/decode/register_history.h"
#include "nelvo/backend/session/board_capture.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/views/lists/list_files.h"
#include "nelvo/gui/text/wx_text.h"
#include "platform/base.h"
#include "nelvo/backend/unit/board_config.h"
#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/frame/top_strip_paint.h"
#include "nelvo/gui/frame/control_style.h"
#include "nelvo/gui/frame/list_index_wiring.h"
#include "nelvo/gui/frame/menu_ids.h"
#include "nelvo/gui/frame/my_panels.h"
#include "nelvo/gui/views/my_canvas.h"
#include "nelvo/gui/views/scroll_bar_setter.h"

namespace v = nelvo::views;

namespace {

wxColour ToWx(v::Rgb c) { return wxColour(c.r, c.g, c.b); }

// Both parts come from one Load, so they belong to the same reading. Inside the function the local
// v hides the namespace alias v.
v::StripTime Time(const nelvo::TraceTime& t) {
  const nelvo::TraceTime::Value v = t.Load();
  return {v.ms, v.ns};
}

}  // namespace

MyTopLabels::MyTopLabels(wxWindow* parent, nelvo::gui::FrameHost& frame, wxWindowID id, const wxPoint& pos,
                         const wxSize& size)
    : wxWindow(parent, id, pos, size, 0, "panel"), frame_(frame), model_(*this) {
  // This is global state shared with the views, so building a strip sets it for them too.
  nelvo::views::g_listState.listKind = 4;
  // The strip is as wide as the window lets it be, and 200 high.
  SetMinSize(wxSize(size.x, 200));
  SetMaxSize(wxSize(4000, 200));
  // Both calls are static and act on the tooltips of the whole application, not just the strip's.
  // The delay is in milliseconds.
  wxToolTip::Enable(true);
  wxToolTip::SetDelay(500);
  // The controls must exist before Sync can fill them. Events are bound last, so nothing sent
  // during creation and the first fill reaches OnButton.
  CreateControls();
  Sync();
  BindEvents();
}

// Gives null for an id that has no control. Callers that use the result untested rely on
// CreateControls having made that control.
wxWindow* MyTopLabels::control(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

wxString MyTopLabels::rec_label() const { return control(v::kIdRec)->GetLabel(); }
// The info text is the label of the kIdClear button. It is read from the toolkit control, so a
// text set in the model appears here only after Sync.
wxString MyTopLabels::info_text() const { return control(v::kIdClear)->GetLabel(); }

void MyTopLabels::CreateControls() {
  // The toolkit draws siblings in the order they were made: the REC and
  // LiveView indicators, which lie over their buttons, are made last.
  std::vector<v::StripControl> ordered;
  // Two passes over one table: the first takes the controls other than the two indicators, the
  // second takes just those. Within each group the table's order is kept.
  for (const v::StripControl& c : v::StripControls())
    if (c.id != v::kIdRecIndicator && c.id != v::kIdLiveIndicator) ordered.push_back(c);
  for (const v::StripControl& c : v::StripControls())
    if (c.id == v::kIdRecIndicator || c.id == v::kIdLiveIndicator) ordered.push_back(c);
  for (const v::StripControl& c : ordered) {
    const wxPoint at(c.x, c.y);
    const wxSize size(c.width, c.height);
    const wxString label = nelvo::gui::WxText(c.label);
    wxWindow* w = nullptr;
    switch (c.kind) {
      case v::ControlKind::kButton:
        w = new wxButton(this, c.id, label, at, size, 0, wxDefaultValidator, "button");
        break;
      case v::ControlKind::kCheckBox:
        w = new wxCheckBox(this, c.id, label, at, size, 0, wxDefaultValidator, "check");
        break;
      case v::ControlKind::kTextField:
        // Without wxTE_PROCESS_ENTER the field would send no wxEVT_TEXT_ENTER, and Enter could not
        // start a search or a jump to a frame.
        w = new wxTextCtrl(this, c.id, label, at, size, wxTE_PROCESS_ENTER, wxDefaultValidator, "text");
        break;
      case v::ControlKind::kComboBox:
        // Starts empty; the items come from the model at the first Sync.
        w = new wxComboBox(this, c.id, "", at, size, 0, nullptr, 0, wxDefaultValidator, "comboBox");
        break;
      case v::ControlKind::kReadOnlyComboBox: {
        // A read-only box can show nothing but one of its items, so the list is handed over at
        // creation along with the label to select.
        wxArrayString items;
        for (const std::string& name : v::ErrorKindNames()) items.Add(nelvo::gui::WxText(name));
        w = new wxComboBox(this, c.id, label, at, size, items, wxCB_READONLY, wxDefaultValidator, "comboBox");
        nelvo::gui::NarrowArrow(w);
        break;
      }
      case v::ControlKind::kScrollBar: {
        auto* bar = new wxScrollBar(this, c.id, at, size, wxSB_HORIZONTAL, wxDefaultValidator, "scrollBar");
        // Position 0, thumb 1, range 100, page 1: the thumb can stand at 0 to 99. UpdateTimeScroll
        // works with the same range.
        bar->SetScrollbar(0, 1, 100, 1, true);
        w = bar;
        break;
      }
    }
    // The strip, as parent window, deletes the control. The map is just an index from id to
    // window.
    controls_[c.id] = w;
  }
}

// Command events travel from a child up to its parent, so binding once on the strip covers its
// controls. Four kinds of event share OnButton, which tells them apart by id.
void MyTopLabels::BindEvents() {
  Bind(wxEVT_PAINT, &MyTopLabels::OnPaint, this);
  Bind(wxEVT_KEY_DOWN, &MyTopLabels::OnKeyDown, this);
  Bind(wxEVT_LEFT_DCLICK, &MyTopLabels::OnDoubleClick, this);
  Bind(wxEVT_BUTTON, &MyTopLabels::OnButton, this);
  Bind(wxEVT_TEXT_ENTER, &MyTopLabels::OnButton, this);
  Bind(wxEVT_CHECKBOX, &MyTopLabels::OnButton, this);
  Bind(wxEVT_COMBOBOX, &MyTopLabels::OnButton, this);
}

// Compares each model state with the copy kept in synced_ from the last run and applies just the
// differences. This avoids needless redraws, which matters because painting leads back here. A
// control met for the first time has no copy, so its state is applied in full, apart from the
// position, which creation has already set.
void MyTopLabels::Sync() {
  for (const auto& [id, state] : model_.controls()) {
    wxWindow* w = control(id);
    if (w == nullptr) continue;
    auto last = synced_.find(id);
    const bool first = last == synced_.end();
    const v::ControlState before = first ? v::ControlState{} : last->second;
    // Text fields and the scroll bar match none of the casts, so Sync leaves typed text and the
    // thumb position alone.
    auto* combo = dynamic_cast<wxComboBox*>(w);
    auto* check = dynamic_cast<wxCheckBox*>(w);
    if (combo != nullptr) {
      if (first || state.items != before.items) {
        wxArrayString items;
        for (const std::string& item : state.items) items.Add(nelvo::gui::WxText(item));
        combo->Set(items);
      }
      // Setting new items drops the selection, so it has to be applied again even when its number
      // is the same as before.
      if (first || state.items != before.items || state.selection != before.selection) {
        // A selection outside the list, such as -1, blanks an editable box. A read-only box cannot
        // take free text and is left as it is.
        if (state.selection >= 0 && state.selection < static_cast<int>(combo->GetCount())) {
          combo->SetSelection(state.selection);
        } else if (!combo->HasFlag(wxCB_READONLY)) {
          combo->SetValue("");
        }
      }
    } else if (check != nullptr) {
      if (first || state.checked != before.checked) check->SetValue(state.checked);
    } else if (dynamic_cast<wxButton*>(w) != nullptr && (first || state.label != before.label)) {
      w->SetLabel(nelvo::gui::WxText(state.label));
    }
    // At first an empty tooltip is not worth setting. Later on, a change to empty is applied, so
    // that the old tip goes away.
    if ((first && !state.tooltip.empty()) || (!first && state.tooltip != before.tooltip)) {
      w->SetToolTip(nelvo::gui::WxText(state.tooltip));
    }
    // A state without a colour means no wish: the control keeps the colour it has, even if an
    // earlier state set one.
    if (state.colour && (first || state.colour != before.colour)) {
      w->SetBackgroundColour(ToWx(*state.colour));
      w->Refresh();
    }
    // Compared with the model's last position, not the control's real one. A control that
    // PlaceTimeRow has moved therefore stays there while the model's position is unchanged.
    if (!first && (state.x != before.x || state.y != before.y)) w->Move(state.x, state.y);
    if (first || state.shown != before.shown) w->Show(state.shown);
    // While a file job runs only ABORT takes clicks.
    v::ControlState applied = state;
    // The stored copy holds the enabled value after the job lock, not the model's own. When a job
    // starts, an enabled button goes from true to false and is greyed; when it ends, false against
    // true enables it again, though the model never changed.
    applied.enabled = state.enabled && (!jobRunning_ || id == v::kIdClear);
    if (first || applied.enabled != before.enabled) w->Enable(applied.enabled);
    synced_[id] = applied;
  }
}

// For changes that concern the canvas as well. Update makes the canvas paint at once instead of
// waiting for the event loop.
void MyTopLabels::RefreshAround() {
  Sync();
  Refresh();
  if (MyCanvas* canvas = frame_.canvas()) {
    canvas->Refresh();
    canvas->Update();
  }
}

// ---------------------------------------------------------------- handlers

void MyTopLabels::OnButton(wxCommandEvent& event) {
  // The ranges are tested from top to bottom and the first match wins, so a new id must not fall
  // into an earlier range by accident. Branches that leave with return skip the common
  // RefreshAround at the end.
  const int id = event.GetId();
  // What the user typed lives in the toolkit control alone, so it is fetched here and given to the
  // model as UTF-8. An id that is not a text field gives an empty string.
  auto text = [&](int field) {
    auto* w = dynamic_cast<wxTextCtrl*>(control(field));
    return w != nullptr ? w->GetValue().utf8_string() : std::string();
  };
  if (id >= v::kIdChannelChoice0 && id < v::kIdChannelChoice0 + v::kSlots) {
    auto* combo = dynamic_cast<wxComboBox*>(control(id));
    // The model gets a slot number from 0, not the control id. The selection is -1 when nothing is
    // chosen.
    model_.ChooseChannel(id - v::kIdChannelChoice0, combo != nullptr ? combo->GetSelection() : -1);
    if (monitor_ != nullptr) monitor_->Refresh();
  } else if (id >= v::kIdChannel0 && id < v::kIdChannel0 + v::kSlots) {
    model_.SelectChannel(id - v::kIdChannel0);
    if (monitor_ != nullptr) monitor_->Refresh();
  } else if (id >= v::kIdHighlight0 && id < v::kIdHighlight0 + v::kSlots) {
    model_.ToggleHighlight(id - v::kIdHighlight0);
  } else if (id >= v::kIdErrors && id <= v::kIdSearch) {
    model_.SelectListKind(id);
  } else if (id >= v::kIdHwConfig && id <= v::kIdDebug) {
    model_.SelectConfigItem(id);
  } else if (id >= v::kIdItemGroup1 && id < v::kIdItemTime0 + 3) {
    model_.PressItemCodeButton(id);
  } else if (id >= v::kIdLane0 && id < v::kIdLane0 + v::kLanes) {
    model_.SelectLane(id);
  } else if (id == v::kIdStatistics) {
    model_.SelectStatistics();
  } else if (id >= v::kIdStatisticsMode1 && id < v::kIdStatisticsMode1 + 3) {
    model_.SetStatisticsMode(id);
  } else if (id >= v::kIdPresets && id <= v::kIdInjectPage) {
    // Right-hand pages count from 1: kIdPresets gives page 1, the id after it page 2.
    model_.ToggleRightPage(id - v::kIdPresets + 1);
    if (right_ != nullptr) right_->Refresh();
  } else {
    switch (id) {
      case v::kIdConfigure:
      case v::kIdMsg8:
      case v::kIdRaw3:
      case v::kIdMsg5:
      case v::kIdData: {
        // The view numbers do not follow the ids, so they are paired by hand. The last one, 10,
        // stands for kIdData, the one case label not tested.
        const int view = id == v::kIdConfigure ? 9
                         : id == v::kIdMsg8    ? 8
                         : id == v::kIdRaw3    ? 3
                         : id == v::kIdMsg5    ? 5
                                               : 10;
        frame_.ShowView(view);
        break;
      }
      // The two start methods sync and refresh the strip themselves and StopRecording calls
      // RefreshAround, so these cases return at once. The result of a start is not needed here.
      case v::kIdRec:
        StartFullRecording();
        return;
      case v::kIdClear:
        StopRecording();
        return;
      case v::kIdLiveView:
        StartMessageRecording();
        return;
      case v::kIdScript:
        OpenScript();
        break;
      case v::kIdPlay:
        // The model needs the generator and clock states, which come from the canvas's back end.
        // With no canvas the press does nothing but refresh.
        if (MyCanvas* canvas = frame_.canvas()) {
          auto& backend = canvas->backend();
          model_.OnPlay(backend.GeneratorPlaying(), backend.ClockStopped());
        }
        break;
      case v::kIdGenStop:
        model_.OnGeneratorStop(nelvo::canvas::AnalyzerMode.load());
        break;
      case v::kIdSearchField:
      // Enter in the field and a press of the button arrive as different events but do the same.
      // The frame number below works alike.
      case v::kIdSearchStart:
        model_.StartSearch(text(v::kIdSearchField));
        break;
      case v::kIdGoToFrame:
      case v::kIdFrameNumber:
        model_.GoToFrame(text(v::kIdFrameNumber));
        break;
      case v::kIdHidePing:
      case v::kIdShowGpi: {
        // These two boxes repaint the monitor panel and the strip and then return, so the canvas
        // is not redrawn for them.
        const bool on = event.IsChecked();
        if (id == v::kIdHidePing) model_.SetHidePing(on);
        if (id == v::kIdShowGpi) model_.SetShowGpi(on);
        if (monitor_ != nullptr) monitor_->Refresh();
        Sync();
        Refresh();
        return;
      }
      case v::kIdErrorKind: {
        auto* combo = dynamic_cast<wxComboBox*>(control(id));
        model_.ChooseErrorKind(combo != nullptr ? combo->GetValue().utf8_string() : std::string());
        break;
      }
      case v::kIdOverview:
        model_.ShowOverview();
        if (monitor_ != nullptr) monitor_->Refresh();
        break;
      default:
        // A bound handler uses up its event. Skip passes an id not known here on to the parent
        // windows.
        event.Skip();
        return;
    }
  }
  RefreshAround();
}

// Just flips the job flag; Sync joins it with each control's own state. A control that was
// disabled before the job is therefore still disabled after it.
void MyTopLabels::EnableControls(bool enable) {
  jobRunning_ = !enable;
  Sync();
}

// The model changes first, Sync carries that to the controls, and Refresh repaints what OnPaint
// draws. The setters that follow keep this order.
void MyTopLabels::Page(int page) {
  model_.ShowViewPage(page);
  Sync();
  Refresh();
}

void MyTopLabels::ApplyMode() {
  model_.ApplyMode(nelvo::canvas::AnalyzerMode.load());
  Sync();
  Refresh();
}

void MyTopLabels::ShowTraceButtons(bool show) {
  model_.ShowTraceButtons(show);
  Sync();
  Refresh();
}

void MyTopLabels::SetCheckAndEnable(bool enable) {
  model_.SetCheckAndEnable(enable);
  Sync();
}

void MyTopLabels::SetButtonColours(int view) {
  model_.SetButtonColours(view);
  Sync();
}

// Thumb and page are always 1. Called from other windows' paints: an
// unchanged bar is left alone, so it asks for no paint of its own.
void MyTopLabels::SetScrollPosition(int position, int, int range, int, bool refresh) {
  auto* bar = dynamic_cast<wxScrollBar*>(control(v::kIdTimeScroll));
  if (bar == nullptr) return;
  nelvo::gui::SetScrollBarIfChanged(bar, position, 1, range, 1, refresh);
}

// Sets the thumb from the time at the top of the list and the end of the trace. If no position can
// be given, the bar stays where it is.
void MyTopLabels::UpdateTimeScroll() {
  const auto& list = nelvo::views::g_listState;
  if (auto position = v::TimeScrollPosition({list.topMs, list.topNs}, Time(nelvo::TraceEndTime))) {
    SetScrollPosition(*position, 1, 100, 1, true);
  }
}

// The model decides whether a recording starts. On false nothing is synced or redrawn, and the
// caller learns that none was started.
bool MyTopLabels::StartFullRecording() {
  if (!model_.StartFullRecording()) return false;
  Sync();
  Refresh();
  return true;
}

bool MyTopLabels::StartMessageRecording() {
  if (!model_.StartMessageRecording()) return false;
  Sync();
  Refresh();
  return true;
}

void MyTopLabels::StopRecording() {
  model_.StopRecording();
  RefreshAround();
}

// Unlike StopRecording it redraws just when the model reports a stopped capture, and passes that
// answer on.
bool MyTopLabels::StopRunningCapture() {
  const bool stopped = model_.StopRunningCapture();
  if (stopped) RefreshAround();
  return stopped;
}

// The text goes through the model and not straight to the button, so that the copy Sync compares
// with stays in step with what is shown.
void MyTopLabels::SetInfoText(const wxString& text) {
  model_.SetInfoText(text.utf8_string());
  Sync();
}

void MyTopLabels::DisableHardwareButtons() {
  model_.DisableHardwareButtons();
  Sync();
}

void MyTopLabels::OnHardwareConnected() {
  model_.OnHardwareConnected();
  Sync();
}

void MyTopLabels::ShowClockRestart(bool stopped) {
  model_.ShowClockRestart(stopped);
  Sync();
  control(v::kIdPlay)->Refresh();
}

// One active limit, time or size, is enough. The limits are read afresh on each call, so a change
// made in the preferences counts from the next call on.
void MyTopLabels::UpdateRecIndicator() {
  const auto& limits = nelvo::settings::Limits();
  model_.UpdateRecIndicator(limits.time_limit_on || limits.size_limit_on);
  Sync();
}

void MyTopLabels::UpdateDataConfig() {
  // The table of devices and ports is flattened: port p of device d goes to d * kDevicePorts + p,
  // so port 0 of device 1 comes right after the last port of device 0. The product of kBusDevices
  // and kDevicePorts must not exceed 180.
  std::array<uint8_t, 180> seen{};
  for (int d = 0; d < nelvo::kBusDevices; ++d) {
    for (int p = 0; p < nelvo::kDevicePorts; ++p) seen[d * nelvo::kDevicePorts + p] = nelvo::g_busTables.portSeen[d][p];
  }
  model_.UpdateDataConfig(seen);
  if (MyCanvas* canvas = frame_.canvas()) {
    canvas->CollectActiveStreams();
    canvas->Refresh();
  }
  if (monitor_ != nullptr) monitor_->Refresh();
  Sync();
  Refresh();
}

// Keys pressed while the strip has the focus are offered to the canvas, so they act as they do
// there. A key it does not handle goes on to the default processing.
void MyTopLabels::OnKeyDown(wxKeyEvent& event) {
  MyCanvas* canvas = frame_.canvas();
  if (canvas == nullptr || !canvas->GetEventHandler()->ProcessEvent(event)) event.Skip();
}

void MyTopLabels::OnDoubleClick(wxMouseEvent& event) {
  MyCanvas* canvas = frame_.canvas();
  if (canvas == nullptr) return;
  wxClientDC dc(this);
  const wxPoint at = event.GetLogicalPosition(dc);
  // Turns the click into a time between the start and end of the trace. Without a result nothing
  // is changed.
  const auto t = v::TimeBarClick(at.x, at.y, GetClientSize().x - v::kTimeRowMargin, Time(nelvo::TraceStartTime),
                                 Time(nelvo::TraceEndTime));
  if (!t) return;
  auto& list = nelvo::views::g_listState;
  // Top and view start are set together, and before the repaints, so that the redrawn windows find
  // the same new time.
  list.topMs = list.viewStartMs = t->ms;
  list.topNs = list.viewStartNs = t->ns;
  // After a recording the lists look for a frame, not a time.
  if (const auto frame = v::FrameAtTime(platform::Folder("tmp"), t->ms, t->ns)) list.firstFrame = *frame;
  canvas->RestoreView();
  canvas->Refresh();
  Refresh();
  // The list beside the strip in view 5 is the monitor panel's.
  if (monitor_ != nullptr) monitor_->Refresh(true);
}

// ------------------------------------------------------------------- paint

void MyTopLabels::OnPaint(wxPaintEvent&) {
  // A paint handler must create a wxPaintDC: on Windows the area otherwise stays invalid and paint
  // events keep coming.
  wxPaintDC dc(this);
  const int w = GetClientSize().x;
  // The length of the time row. A strip 1000 wide gives 770; the row starts at 105, so the end
  // time stands at 875 with 125 left for it.
  const int span = w - 230;

  const nelvo::TriggerConfig triggers = nelvo::Config().Triggers();
  model_.FollowTriggers(triggers.Trigger1Enabled != 0 || triggers.Trigger2Enabled != 0);

  // A page that showed or hid the monitor panel lays the client window out.
  const bool listShown = model_.monitor_list_shown(), pageShown = model_.monitor_page_shown();
  const bool channelShown = false;
  for (auto [flag, copy] : {std::pair{listShown, &lastListShown_}, std::pair{pageShown, &lastPageShown_},
                            std::pair{channelShown, &lastChannelPageShown_}}) {
    // Just a change leads to a new layout. Refreshing the parent repaints the strip too, so
    // without this test each paint would ask for the next.
    if (flag == *copy) continue;
    *copy = flag;
    if (wxWindow* client = GetParent()) {
      client->Layout();
      client->Refresh(true);
    }
  }

  dc.SetPen(wxPen(wxColour(160, 160, 160)));
  dc.SetTextBackground(wxColour(128, 0, 0));
  dc.SetTextForeground(wxColour(90, 90, 90));
  dc.SetBrush(wxBrush(wxColour(128, 128, 0)));
  dc.SetFont(wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  // The headings are drawn at fixed places, while the controls take theirs from the strip's table.
  // Moving a control does not move its heading.
  dc.DrawLine(100, 15, 170, 15);
  dc.DrawText("Analyzer", 190, 7);
  dc.DrawLine(240, 15, 310, 15);
  dc.DrawLine(330, 15, 380, 15);
  dc.DrawText("Traffic Generator", 395, 7);
  dc.DrawLine(490, 15, 540, 15);
  dc.DrawLine(560, 15, 665, 15);
  dc.DrawText("Views", 685, 7);
  dc.DrawLine(735, 15, 840, 15);
  dc.DrawText("Script", 580, 27);
  dc.DrawText("Trace", 580, 48);

  dc.SetPen(wxPen(wxColour(255, 0, 0)));
  dc.SetBrush(wxBrush(wxColour(255, 0, 0)));
  dc.DrawEllipse(130, 50, 10, 10);
  dc.DrawEllipse(270, 50, 10, 10);
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(*wxBLACK_BRUSH);
  dc.DrawRectangle(200, 50, 10, 10);
  dc.DrawRectangle(500, 50, 10, 10);
  // The points are relative and DrawPolygon shifts them by 430 and 50, which puts the tip at 440,
  // 55.
  const wxPoint triangle[] = {{0, 0}, {10, 5}, {0, 10}};
  dc.DrawPolygon(3, triangle, 430, 50, wxODDEVEN_RULE);

  const bool valid = nelvo::g_decoderStats.slicesValid.load() != 0;
  if (valid) PaintOverviewBar(dc, span);
  // Changes the model alone. The box itself follows in the deferred PlaceTimeRow, whose Sync also
  // applies the enabled state set below.
  model_.control(v::kIdErrorKind).shown = valid;

  const bool filterActive = nelvo::Config().MessageFilter().FilterActive != 0;
  dc.SetPen(wxPen(wxColour(200, 200, 100)));
  dc.SetBrush(wxBrush(wxColour(200, 200, 100)));
  if (nelvo::UserDataConfigEnable.load() != 0) dc.DrawEllipse(65, 145, 10, 10);
  if (filterActive) dc.DrawEllipse(65, 165, 10, 10);
  v::ControlState& hidePing = model_.control(v::kIdHidePing);
  // The box is locked while the message filter is active and freed afterwards, but it is freed
  // only while it is shown.
  if (filterActive && hidePing.enabled) hidePing.enabled = false;
  if (!filterActive && hidePing.shown && !hidePing.enabled) hidePing.enabled = true;

  // The controls the paint changes are changed after it: the toolkit does
  // not show changes made while it draws.
  if (!placePending_) {
    // However many paints come before the deferred call runs, just one waits. The flag is cleared
    // first, so a paint caused by PlaceTimeRow can queue the next call.
    placePending_ = true;
    CallAfter([this, span] {
      placePending_ = false;
      PlaceTimeRow(span);
    });
  }
}

void MyTopLabels::PlaceTimeRow(int span) {
  if (wxWindow* bar = control(v::kIdTimeScroll)) {
    // Each change is made just when something differs. Moving or relabelling a control can bring
    // on a paint, which queues this method again; the tests let that come to rest.
    if (bar->GetRect() != wxRect(105, 75, span, 15)) bar->SetSize(105, 75, span, 15);
  }
  if (wxWindow* end = control(v::kIdEndTime)) {
    if (end->GetPosition() != wxPoint(span + 105, 70)) end->Move(span + 105, 70);
  }
  const std::pair<int, std::string> labels[] = {{v::kIdStartTime, v::TimeLabel(Time(nelvo::TraceStartTime))},
                                                {v::kIdEndTime, v::TimeLabel(Time(nelvo::TraceEndTime))}};
  // These labels are set past the model. Sync writes a button's label just when the model's own
  // one changes, so it does not undo them.
  for (const auto& [id, text] : labels) {
    wxWindow* w = control(id);
    const wxString label = nelvo::gui::WxText(text);
    if (w != nullptr && w->GetLabel() != label) w->SetLabel(label);
  }
  Sync();
}

// Draws two lines over the trace's time slices: the upper one for frames, commands and marks, the
// lower one for the chosen kind of error. Later drawing covers earlier, so the order inside the
// loop decides what is seen.
void MyTopLabels::PaintOverviewBar(wxDC& dc, int span) {
  const v::TimeRow row = v::TimeRowFor(GetClientSize().x);
  const auto& s = nelvo::g_decoderStats;
  auto pen = [&](wxColour c) {
    dc.SetPen(wxPen(c));
    dc.SetBrush(wxBrush(c));
  };
  pen(wxColour(170, 170, 170));
  dc.DrawLine(120, 102, span + 90, 102);
  dc.SetTextForeground(wxColour(0, 0, 255));
  dc.DrawText("Frames", span + 100, 88);
  pen(wxColour(0, 170, 0));
  dc.SetTextForeground(wxColour(0, 170, 0));
  dc.DrawText("R/W messages", span + 100, 99);
  pen(wxColour(170, 170, 170));
  dc.DrawLine(120, 114, span + 90, 114);
  // Here x is the middle of the disc: 300 gives a disc from 293 to 307 with its letter at 297. The
  // letter is white when outline and fill are the same colour, otherwise black.
  auto mark = [&](int x, wxColour line, wxColour fill, const char* text) {
    dc.SetPen(wxPen(line));
    dc.SetBrush(wxBrush(fill));
    dc.DrawEllipse(x - 7, 92, 14, 14);
    dc.SetTextBackground(fill);
    dc.SetTextForeground(line == fill ? *wxWHITE : *wxBLACK);
    dc.DrawText(text, x - 3, 92);
  };
  // The error kind picks one counter array and ErrorRow asks it for the values by slice. The
  // lambda has a single deduced return type, so the counters must load as double, like the 0.0 of
  // the default.
  const auto errors = v::ErrorRow(model_.error_kind(), [&](int b) {
    switch (model_.error_kind()) {
      case 0:
        return s.sliceAcks[b].load();
      case 1:
        return s.sliceNaks[b].load();
      case 2:
        return s.sliceNoReplies[b].load();
      case 3:
        return s.sliceLost[b].load();
      case 4:
        return s.sliceSyncErrors[b].load();
      case 5:
        return s.sliceDynSyncErrors[b].load();
      case 6:
        return s.sliceParityErrors[b].load();
      case 7:
        return s.sliceOpcodeErrors[b].load();
      default:
        return 0.0;  // no decoder counts boundary changes
    }
  });
  for (int b = 0; b < v::kStripSlices; ++b) {
    const int x = row.sliceX[b];
    if (s.sliceFrames[b].load() > 0) {
      pen(wxColour(0, 0, 255));
      dc.DrawRectangle(x, 97, row.sliceWidth, 5);
    }
    // Uses the same rectangle as the frames, so a slice with both shows green, not blue.
    if (s.sliceCommands[b].load() > 0) {
      pen(wxColour(0, 170, 0));
      dc.DrawRectangle(x, 97, row.sliceWidth, 5);
    }
    if (s.sliceResets[b].load() > 0) mark(x, wxColour(0, 0, 255), wxColour(0, 0, 255), "R");
    const uint8_t clock = s.sliceClockMarks[b].load();
    // The two bits are tested separately. With the value 3 both marks are drawn in the same place
    // and the R covers the S.
    if (clock & 1) mark(x, *wxBLACK, wxColour(255, 255, 100), "S");
    if (clock & 2) mark(x, *wxBLACK, wxColour(255, 255, 100), "R");
    // An empty entry draws nothing, which leaves the grey line visible there.
    if (errors[b]) {
      dc.SetPen(wxPen(ToWx(errors[b]->pen)));
      dc.SetBrush(wxBrush(ToWx(errors[b]->brush)));
      dc.DrawRectangle(x, 109, row.sliceWidth, 5);
    }
  }
  // Trigger marks come after the loop, so that no slice covers them. Unlike in mark, x is the left
  // edge of the disc here, and the digit stands 4 to its right.
  for (int n = 0; n < 2; ++n) {
    const auto x = v::TriggerMarkX(static_cast<double>(s.triggerTime[n].load()), Time(nelvo::TraceStartTime),
                                   Time(nelvo::TraceEndTime), span);
    if (!x) continue;
    pen(wxColour(255, 255, 0));
    dc.DrawEllipse(*x, 92, 14, 14);
    dc.SetTextBackground(wxColour(255, 255, 0));
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText(n == 0 ? "1" : "2", *x + 4, 92);
  }
}

// ------------------------------------------------------------- host calls

bool MyTopLabels::BoardIsOpen() { return nelvo::g_boardIsOpen.load() == 1; }

void MyTopLabels::SetAnalyzerMode(int mode) { nelvo::canvas::AnalyzerMode = mode; }

void MyTopLabels::SetCanvasView(int view) {
  // Without a canvas the request is dropped. The host calls below treat a missing monitor panel or
  // right-hand page the same way.
  if (MyCanvas* canvas = frame_.canvas()) canvas->SetView(view);
}

void MyTopLabels::ShowMonitor(bool show) {
  if (monitor_ != nullptr) monitor_->SetShown(show);
}

// The monitor panel's entry points for the strip's groups.
void MyTopLabels::SelectPortItem() {
  // The strip's item names and the panel's view names differ; these short calls are where the two
  // are paired.
  if (monitor_ != nullptr) monitor_->SelectListView();
}
void MyTopLabels::SelectStatisticsItem() {
  if (monitor_ != nullptr) monitor_->SelectExtendedItem();
}
void MyTopLabels::SelectRegisterItem() {
  if (monitor_ != nullptr) monitor_->SelectFrameView();
}
void MyTopLabels::SelectDeviceItem() {
  if (monitor_ != nullptr) monitor_->SelectPortDetailView();
}
void MyTopLabels::SelectListItem() {
  if (monitor_ != nullptr) monitor_->SelectScriptView();
}
void MyTopLabels::SelectMonitorItem(int code) {
  if (monitor_ != nullptr) monitor_->SelectItem(code);
}
// With no panel the code comes back unchanged, so the caller still gets a usable value.
int MyTopLabels::SelectItemCode(int code) { return monitor_ != nullptr ? monitor_->SelectItem(code) : code; }

void MyTopLabels::SetStatisticsMode(int mode) {
  if (monitor_ != nullptr) monitor_->SetStatisticsMode(mode);
}
void MyTopLabels::RepaintMonitor() {
  if (monitor_ != nullptr) monitor_->Refresh();
}

void MyTopLabels::SetMonitorPort(int device, int port) {
  if (monitor_ != nullptr) monitor_->SetPortValues(device, port);
}

void MyTopLabels::ReloadListKind() {
  if (monitor_ != nullptr) monitor_->ReloadListKind();
}

void MyTopLabels::ReadListIndex(uint32_t frame) {
  if (monitor_ != nullptr) monitor_->ReadListIndex(frame);
}

void MyTopLabels::ClearCaptureOffsets() {
  nelvo::RecordStartOffset.store(0);
  nelvo::MessageLastOffset.store(0);
}

void MyTopLabels::ResetCounters() {
  if (MyCanvas* canvas = frame_.canvas()) canvas->ResetCounters();
}

void MyTopLabels::ClearTempFiles() {
  MyCanvas* canvas = frame_.canvas();
  if (canvas == nullptr) return;
  // The files go first; the canvas is then painted at once, before the caller carries on.
  canvas->ClearTempFiles();
  canvas->Refresh();
  canvas->Update();
}

void MyTopLabels::StartRecording() {
  // The frame does the work, but it is asked just while there is a canvas. Live view and stop keep
  // the same condition.
  if (frame_.canvas() != nullptr) frame_.StartRecording();
}

void MyTopLabels::StartLiveView() {
  if (frame_.canvas() != nullptr) frame_.StartLiveView();
}

void MyTopLabels::StopCapture() {
  if (frame_.canvas() != nullptr) frame_.StopCapture();
}

void MyTopLabels::AbortFileJobs() {
  if (MyCanvas* canvas = frame_.canvas()) canvas->backend().AbortFileJobs();
}

void MyTopLabels::OpenScript() {
  // Sends the menu command itself, so the button takes the same path as the menu entry.
  // ProcessEvent runs the handler before it returns.
  wxCommandEvent open(wxEVT_MENU, kIdOpenTraffic);
  frame_.window().GetEventHandler()->ProcessEvent(open);
}

void MyTopLabels::Play() {
  frame_.PlayTraffic();
}

void MyTopLabels::RestartClock() {
  // Merely a request to the back end; there is no result to wait for here.
  if (MyCanvas* canvas = frame_.canvas()) canvas->backend().RequestRestartClock();
}

void MyTopLabels::StopGenerator() {
  frame_.StopGenerator();
}

void MyTopLabels::Search(const std::string& text) {
  nelvo::gui::SearchLists(frame_, text);
}

void MyTopLabels::SetRightPanelMode(int page) {
  if (right_ != nullptr) right_->SetPanelMode(page);
}

void MyTopLabels::SetRightPanelWidth(int page) {
  if (right_ != nullptr) right_->SetPanelWidth(page);
}

// Empties the path in the shared program names, so other users of that object see it gone too.
void MyTopLabels::ClearDataName() { nelvo::ProgramNames().current_data_path.clear(); }
