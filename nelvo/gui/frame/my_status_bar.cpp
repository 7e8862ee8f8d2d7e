#include "nelvo/gui/frame/my_status_bar.h"

#include <algorithm>
#include <ctime>

#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/server/command_files.h"
#include "nelvo/backend/app/settings_startup.h"
#include "nelvo/gui/text/wx_text.h"

namespace {

constexpr int kTextSizeButtonsWidth = 70;  // "S" at width - 64 to "L" ending at width - 10

wxButton* MakeButton(wxWindow* parent, wxWindowID id, const wxString& label, wxPoint pos,
                     wxSize size, const wxString& tip) {
  auto* button = new wxButton(parent, id, label, pos, size, wxBU_EXACTFIT);
  if (!tip.empty()) button->SetToolTip(tip);
  return button;
}

// The 5 x 5 toggles: smaller than the toolkit's buttons can be, so a plain
// window that sends a button event when clicked.
void MakeToggle(wxWindow* parent, wxWindowID id, wxPoint pos) {
  auto* toggle = new wxWindow(parent, id, pos, wxSize(5, 5), wxBORDER_SIMPLE);
  toggle->SetBackgroundColour(wxColour(160, 160, 160));
  toggle->Bind(wxEVT_LEFT_DOWN, [toggle](wxMouseEvent&) {
    wxCommandEvent click(wxEVT_BUTTON, toggle->GetId());
    click.SetEventObject(toggle);
    toggle->GetParent()->GetEventHandler()->ProcessEvent(click);
  });
}

void ShowIf(wxWindow* window, bool shown) {
  if (window->IsShown() != shown) window->Show(shown);
}

}  // namespace

MyStatusBar::MyStatusBar(wxWindow* parent, StatusBarHost& host)
    : wxStatusBar(parent, wxID_ANY,
                  // A note too long for the room left keeps its end (the record, the file) in sight.
                  (wxSTB_DEFAULT_STYLE & ~wxSTB_ELLIPSIZE_END) | wxSTB_ELLIPSIZE_MIDDLE, "statusBar"),
      host_(host), timer_(this) {
  // A fifth field, never written, lies under the text size buttons, which
  // would otherwise cover the end of field 3's text.
  const int widths[5] = {-1, kNoteFieldWidth, 200, 300, kTextSizeButtonsWidth};
  SetFieldsCount(5, widths);
  // A percentage left over from an earlier bar must not show as "Done".
  nelvo::ProgressPercent = 0;

  progress_ = new wxGauge(this, wxID_ANY, 100, wxPoint(200, 12), wxSize(100, 10),
                          wxGA_HORIZONTAL | wxGA_SMOOTH | wxBORDER_NONE);
  sub_progress_ = new wxGauge(this, wxID_ANY, 100, wxPoint(200, 2), wxSize(100, 10),
                              wxGA_HORIZONTAL | wxGA_SMOOTH | wxBORDER_NONE);
  for (wxGauge* gauge : {progress_, sub_progress_}) {
    gauge->SetBackgroundColour(wxColour(100, 100, 100));
    gauge->SetForegroundColour(wxColour(0, 0, 255));
    gauge->Hide();
  }
  record_display_ = MakeButton(this, 3008, "1m23s", wxPoint(125, 2), wxSize(75, 20),
                               "35Mbytes - 1m23s recording");
  record_display_->Hide();
  timer_.Start(200);

  hardware_ = MakeButton(this, wxID_ANY, "HW", wxPoint(330, 0), wxSize(36, 24),
                         "Hardware Capture Unit connected");
  hardware_->SetForegroundColour(wxColour(0, 0, 0));
  hardware_->SetBackgroundColour(wxColour(200, 200, 200));
  hardware_->Disable();
  generator_ = MakeButton(this, wxID_ANY, "TG", wxPoint(370, 0), wxSize(26, 24),
                          "Traffic Generator in streaming");
  generator_->SetForegroundColour(wxColour(0, 0, 0));
  generator_->SetBackgroundColour(wxColour(180, 180, 0));
  generator_->Disable();
  generator_->Hide();
  bus_clock_ = MakeButton(this, wxID_ANY, "xx.x MHz", wxPoint(410, 0), wxSize(135, 24),
                          "Measured bus clock frequency");
  bus_clock_->SetForegroundColour(wxColour(0, 0, 0));
  bus_clock_->SetBackgroundColour(wxColour(20, 200, 200));
  bus_clock_->Disable();
  clock_state_ = MakeButton(this, 3012, "Restart Clock", wxPoint(545, 0), wxSize(100, 24),
                            "Clock Restart");
  clock_state_->SetForegroundColour(wxColour(0, 0, 0));
  clock_state_->SetBackgroundColour(wxColour(20, 200, 200));
  clock_state_->Disable();
  clock_state_->Hide();

  const char* activity_labels[5] = {"Clk", "Data", "Frm", "Sfrm", "Mes"};
  const char* activity_tips[5] = {"Clock Activity", "Data Activity", "Frame sync",
                                  "Super Frame Sync", "Message Activity"};
  for (int i = 0; i < 5; ++i) {
    activity_[i] = MakeButton(this, wxID_ANY, activity_labels[i], wxPoint(645 + 35 * i, 2),
                              wxSize(35, 20), activity_tips[i]);
    activity_[i]->Disable();
    activity_[i]->Hide();
  }
  const char* info_labels[4] = {"SFM", "RF", "CG", "Bus"};
  const char* info_tips[4] = {"Sub Frame Mode", "Root Frequency", "Clock Gear", "Bus frequency"};
  const int info_x[4] = {845, 895, 935, 975};
  const int info_w[4] = {50, 40, 40, 100};
  for (int i = 0; i < 4; ++i) {
    bus_info_[i] = MakeButton(this, wxID_ANY, info_labels[i], wxPoint(info_x[i], 2),
                              wxSize(info_w[i], 20), info_tips[i]);
    bus_info_[i]->Hide();
  }
  MakeToggle(this, 3005, wxPoint(320, 2));
  MakeToggle(this, 3007, wxPoint(320, 14));
  text_size_[0] = MakeButton(this, 3009, "S", wxPoint(806, 2), wxSize(16, 16), "");
  text_size_[1] = MakeButton(this, 3010, "M", wxPoint(822, 2), wxSize(18, 18), "");
  text_size_[2] = MakeButton(this, 3011, "L", wxPoint(840, 2), wxSize(20, 20), "");
  text_size_[0]->SetBackgroundColour(*wxWHITE);
  text_size_[1]->SetBackgroundColour(*wxWHITE);
  text_size_[2]->SetBackgroundColour(wxColour(200, 200, 100));

  SetMinHeight(30);
  nelvo::CommandFilesClear();

  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTick(); });
  Bind(wxEVT_SIZE, &MyStatusBar::OnSize, this);
  Bind(wxEVT_BUTTON, &MyStatusBar::OnToggleActivity, this, 3005);
  Bind(wxEVT_BUTTON, &MyStatusBar::OnToggleBusInfo, this, 3007);
  Bind(wxEVT_BUTTON, &MyStatusBar::OnRecordDisplay, this, 3008);
  Bind(wxEVT_BUTTON, &MyStatusBar::OnTextSize, this, 3009, 3011);
}

MyStatusBar::~MyStatusBar() {
  if (timer_.IsRunning()) timer_.Stop();
}

void MyStatusBar::OnTick() {
  nelvo::tick::TickBackend* backend = host_.tick_backend();
  if (backend == nullptr) return;
  tick_.Tick(*backend, host_, nelvo::settings::Limits(),
             static_cast<int64_t>(std::time(nullptr)));
  Apply(tick_.view());
}

void MyStatusBar::Apply(const nelvo::tick::StatusView& v) {
  using nelvo::tick::Indicator;
  // A gauge set again to the value it shows is redrawn all the same.
  for (auto [gauge, value] : {std::pair{progress_, v.progress}, std::pair{sub_progress_, v.sub_progress}}) {
    value = std::clamp(value, 0, 100);
    if (gauge->GetValue() != value) gauge->SetValue(value);
  }
  ShowIf(progress_, v.progress_shown);
  ShowIf(sub_progress_, v.sub_progress_shown);
  ShowIf(record_display_, v.record_display_shown);
  const auto setLabel = [](wxButton* button, const std::string& label) {
    const wxString text = nelvo::gui::WxText(label);
    if (button->GetLabel() != text) button->SetLabel(text);
  };
  if (v.record_display_shown) setLabel(record_display_, v.record_display);
  setLabel(bus_clock_, v.bus_clock);
  ShowIf(bus_clock_, v.bus_clock_shown);
  if (v.generator_shown) generator_->Enable();
  ShowIf(generator_, v.generator_shown);
  if (!v.generator_shown) generator_->Disable();
  setLabel(clock_state_, v.clock_state);
  if (v.clock_state_stopped_colour && clock_state_->GetBackgroundColour() != wxColour(255, 255, 20)) {
    clock_state_->SetBackgroundColour(wxColour(255, 255, 20));
  }
  ShowIf(clock_state_, v.clock_state_shown);

  if (v.hardware != shown_hardware_) {
    shown_hardware_ = v.hardware;
    switch (v.hardware) {
      case Indicator::kNone:
        hardware_->SetForegroundColour(wxColour(0, 0, 0));
        hardware_->SetBackgroundColour(wxColour(200, 200, 200));
        hardware_->Disable();
        break;
      case Indicator::kAttached:
        hardware_->Enable();
        hardware_->SetBackgroundColour(wxColour(0, 100, 200));
        hardware_->SetForegroundColour(wxColour(240, 240, 240));
        break;
      case Indicator::kOpened:
        hardware_->Enable();
        hardware_->SetBackgroundColour(wxColour(0, 170, 0));
        hardware_->SetForegroundColour(wxColour(240, 240, 240));
        break;
    }
  }
  for (wxButton* button : activity_) {
    if (button->IsEnabled() != v.activity_enabled) button->Enable(v.activity_enabled);
  }
  const std::string* fields[] = {&v.field0, &v.field1, &v.field2, &v.field3};
  for (int i = 0; i < 4; ++i) {
    const wxString text = nelvo::gui::WxText(*fields[i]);
    if (GetStatusText(i) != text) SetStatusText(text, i);
  }
  FitNoteField();
}

void MyStatusBar::FitNoteField() {
  int buttons_end = 0;
  for (wxWindow* w : {static_cast<wxWindow*>(progress_), static_cast<wxWindow*>(sub_progress_),
                      static_cast<wxWindow*>(record_display_), static_cast<wxWindow*>(hardware_),
                      static_cast<wxWindow*>(generator_), static_cast<wxWindow*>(bus_clock_),
                      static_cast<wxWindow*>(clock_state_)}) {
    if (w->IsShown()) buttons_end = std::max(buttons_end, w->GetRect().GetRight() + 1);
  }
  for (wxButton* b : activity_) {
    if (b->IsShown()) buttons_end = std::max(buttons_end, b->GetRect().GetRight() + 1);
  }
  // What a field's text needs: the field's bevel and the text's margins; the
  // bar draws a tab as six blanks.
  const auto needed = [this](int field) {
    wxString text = GetStatusText(field);
    if (text.empty()) return 0;
    const int raw = GetTextExtent(text).x;
    text.Replace("\t", "      ");
    return std::max(raw, GetTextExtent(text).x) + 16;
  };
  // Fields 1 to 3 lie right of the last shown indicator, so nothing shown
  // covers their texts. The note takes the width it needs. Where the room
  // there is short, an empty note field gives its width first, then fields
  // 3 and 2 down to their own texts; a note that still does not fit takes
  // the whole width of fields 3 and 2 while it stands, and only then is it
  // shortened, in its middle, with the whole note as its tooltip. A field
  // never shows part of its text.
  const int room = std::max(0, FieldsWidth() - kTextSizeButtonsWidth - buttons_end);
  const bool note = !GetStatusText(1).empty();
  int w[4] = {-1, std::max(kNoteFieldWidth, needed(1)), 200, 300};
  const int least[4] = {0, needed(1), needed(2), needed(3)};
  int over = w[1] + w[2] + w[3] - room;
  const auto give = [&](int field, int down_to) {
    const int given = std::clamp(over, 0, std::max(0, w[field] - down_to));
    w[field] -= given;
    over -= given;
  };
  const auto yield = [&](int field) {
    if (over <= 0) return;
    over -= w[field];
    w[field] = 0;
  };
  give(1, least[1]);
  give(3, least[3]);
  give(2, least[2]);
  if (note) {
    yield(3);
    yield(2);
  }
  give(1, 0);
  yield(3);
  yield(2);
  if (w[1] == widths_[1] && w[2] == widths_[2] && w[3] == widths_[3]) return;
  widths_ = {w[0], w[1], w[2], w[3]};
  const int widths[5] = {-1, w[1], w[2], w[3], kTextSizeButtonsWidth};
  SetStatusWidths(5, widths);
}

int MyStatusBar::FieldsWidth() {
  const int border = GetBorderX();
  wxRect first, end;
  if (!GetFieldRect(0, first) || !GetFieldRect(4, end)) return GetClientSize().x;
  // Field 0 takes what the others leave; while they take more than there
  // is, it gets nothing and the fields' end tells nothing of the width: laid
  // out without them for a moment, field 0 shows all of it.
  if (first.width + 2 * border > 0) return end.GetRight() + 1 + border;
  const int bare[5] = {-1, 0, 0, 0, 0};
  SetStatusWidths(5, bare);
  GetFieldRect(0, first);
  const int widths[5] = {-1, widths_[1], widths_[2], widths_[3], kTextSizeButtonsWidth};
  SetStatusWidths(5, widths);
  return first.width + 2 * border;
}

void MyStatusBar::OnSize(wxSizeEvent& event) {
  FitNoteField();
  int width = GetClientSize().x;
  text_size_[0]->Move(width - 64, 6);
  text_size_[1]->Move(width - 48, 4);
  text_size_[2]->Move(width - 30, 2);
  event.Skip();
}

void MyStatusBar::OnToggleActivity(wxCommandEvent&) {
  activity_hidden_ = !activity_hidden_;
  for (wxButton* button : activity_) button->Show(!activity_hidden_);
  FitNoteField();
}

void MyStatusBar::OnToggleBusInfo(wxCommandEvent&) {
  if (bus_info_hidden_) {
    bus_info_hidden_ = false;
  } else {
    bus_info_hidden_ = true;
    for (wxButton* button : bus_info_) button->Hide();
  }
}

void MyStatusBar::OnRecordDisplay(wxCommandEvent&) { tick_.CycleRecordDisplayMode(); }

void MyStatusBar::OnTextSize(wxCommandEvent& event) {
  int chosen = event.GetId() - 3009;  // 0 small, 1 medium, 2 large
  auto& text = nelvo::settings::ListText();
  text.text_size = 2 - chosen;
  text.text_offset = chosen;
  for (int i = 0; i < 3; ++i) {
    text_size_[i]->SetBackgroundColour(i == chosen ? wxColour(200, 200, 100) : *wxWHITE);
  }
  host_.RefreshMonitor();
}
