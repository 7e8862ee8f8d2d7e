/*
 * Builds two right-panel pages from controls at fixed pixel positions and turns their use into
 * filter settings or injected words. Boxes and combos call OnApplyFilter themselves; the push
 * buttons are created without a handler, so their clicks have to be passed to the page. A filter
 * change runs one way: the controls are read, state_ is updated from them, the buttons are
 * coloured from state_, and the settings are stored before the lists and views are repainted. The
 * inject page keeps no state beyond its text fields, which are read at the moment of injecting.
 */
#include "nelvo/gui/frame/right_panel_pages.h"

#include <string>

#include "nelvo/backend/app/canvas_backend.h"
#include "nelvo/backend/app/command_program_backend.h"
#include "nelvo/backend/core/number_parse.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/unit/board_config.h"
#include "nelvo/gui/frame/control_style.h"
#include "nelvo/gui/frame/frame_host.h"
#include "nelvo/gui/frame/list_index_wiring.h"
#include "nelvo/gui/frame/user_prompts.h"
#include "nelvo/gui/text/wx_text.h"
#include "nelvo/gui/views/my_canvas.h"
#include "platform/base.h"
#include "platform/files.h"

namespace nelvo::gui {
namespace {

const wxColour kRightPanelPagesSelected(200, 200, 100);
const wxColour kUnselected(230, 230, 230);

constexpr int kIdPingAll = 6067, kIdWrite = 6068, kIdRead = 6069, kIdArea = 6070, kIdPort = 6071;
constexpr int kIdNoAck = 6072, kIdNak = 6073, kIdAck = 6074, kIdPingSsp = 6075, kIdPreq = 6076;
constexpr int kIdPingRelevant = 6077;

}  // namespace

// The controls are found again by id through the panel, so their ids must be unique on it. The
// event lambdas hold this, so the page must stay at its address as long as its boxes and combos
// can send events.
FilterPage::FilterPage(wxWindow* panel, FrameHost& frame) : panel_(panel), frame_(frame) {
  auto text = [&](const char* label, int x, int y, int w = -1) {
    auto* t = new wxStaticText(panel, wxID_ANY, label, wxPoint(x, y), wxSize(w, -1));
    FitLabel(t, w);
    controls_.push_back(t);
  };
  auto box = [&](int id, int x, int y) {
    auto* b = new wxCheckBox(panel, id, "", wxPoint(x, y));
    // The id is captured by value because the handler runs long after this helper has returned.
    b->Bind(wxEVT_CHECKBOX, [this, id](wxCommandEvent&) { OnApplyFilter(id); });
    controls_.push_back(b);
  };
  auto button = [&](int id, const wxString& label, int x, int y, int w, int h) {
    auto* b = new wxButton(panel, id, label, wxPoint(x, y), wxSize(w, h));
    b->SetBackgroundColour(kUnselected);
    controls_.push_back(b);
  };
  auto combo = [&](int id, const wxArrayString& choices, int x, int y, int w) {
    // The first choice is the starting text, so the list must not be empty. The read-only style
    // limits the value to one of the choices.
    auto* c = new wxComboBox(panel, id, choices[0], wxPoint(x, y), wxSize(w, -1), choices,
                             wxCB_DROPDOWN | wxCB_READONLY);
    c->Bind(wxEVT_COMBOBOX, [this, id](wxCommandEvent&) { OnApplyFilter(id); });
    controls_.push_back(c);
  };
  text("Ping All", 10, 10);
  box(kIdPingAll, 85, 10);
  text("Ping Relevant", 10, 25);
  box(kIdPingRelevant, 85, 25);
  text("Ping SSP", 10, 40, 70);
  box(kIdPingSsp, 85, 40);
  text("Write", 10, 70, 40);
  box(kIdWrite, 85, 70);
  text("Read", 10, 85, 40);
  box(kIdRead, 85, 85);
  text("Devices", 10, 104, 40);
  for (int n = 0; n < 12; ++n) {
    // Three buttons to a row: device 7 has column 1 and row 2, so it stands at x = 40, y = 180.
    button(views::kIdFilterDevice0 + n, wxString::Format("%d", n), 10 + 30 * (n % 3), 120 + 30 * (n / 3), 30, 30);
  }
  const char* groups[] = {"GroupId 12", "GroupId 13", "Monitor", "Broadcast"};
  // Colour() finds these four as bits 12 to 15, counted from kIdFilterDevice0, so their ids must
  // follow directly on those of the twelve device buttons.
  for (int i = 0; i < 4; ++i) button(views::kIdFilterGroup12 + i, groups[i], 10, 240 + 22 * i, 90, 22);
  text("Register Area", 10, 335);
  wxArrayString areas;
  for (const char* area : views::kFilterAreas) areas.Add(area);
  combo(kIdArea, areas, 10, 355, 90);
  text("Data\nport", 10, 385);
  wxArrayString ports;
  for (int i = 0; i < 15; ++i) ports.Add(wxString::Format("%d", i));
  // The combo's value is read as text, not as an index, so this entry reaches the filter as the
  // word itself.
  ports.Add("All");
  combo(kIdPort, ports, 50, 385, 50);
  text("NAK", 10, 425);
  box(kIdNak, 60, 425);
  text("No ACK", 10, 440);
  box(kIdNoAck, 60, 440);
  text("ACK", 10, 455);
  box(kIdAck, 60, 455);
  text("PREQ", 10, 470, 40);
  box(kIdPreq, 60, 470);
  button(views::kIdFilterInclude, "Include", 10, 500, 90, 22);
  button(views::kIdFilterExclude, "Exclude", 10, 522, 90, 22);
  button(views::kIdFilterOff, "Off", 10, 544, 90, 22);
  control(views::kIdFilterOff)->SetBackgroundColour(kRightPanelPagesSelected);
  Show(false);
}

// Enabling goes with showing: Show(true) enables all the page's controls again, including one that
// was disabled separately.
void FilterPage::Show(bool show) {
  for (wxWindow* c : controls_) {
    c->Show(show);
    c->Enable(show);
  }
}

bool FilterPage::Ticked(int id) const {
  // An id that is not on the panel, or is no check box, gives null here and counts as not ticked.
  auto* box = dynamic_cast<wxCheckBox*>(control(id));
  return box != nullptr && box->GetValue();
}

// Takes a snapshot of the boxes and combos only. The chosen mode and devices live in state_,
// because the push buttons hold no value to read. A combo that is not found leaves its field at
// the default.
views::FilterControls FilterPage::ReadControls() const {
  views::FilterControls c;
  c.pingAll = Ticked(kIdPingAll);
  c.pingRelevant = Ticked(kIdPingRelevant);
  c.pingSsp = Ticked(kIdPingSsp);
  c.write = Ticked(kIdWrite);
  c.read = Ticked(kIdRead);
  c.nak = Ticked(kIdNak);
  c.noAck = Ticked(kIdNoAck);
  c.ack = Ticked(kIdAck);
  c.preq = Ticked(kIdPreq);
  if (auto* area = dynamic_cast<wxComboBox*>(control(kIdArea))) c.area = area->GetValue().utf8_string();
  if (auto* port = dynamic_cast<wxComboBox*>(control(kIdPort))) c.port = port->GetValue().utf8_string();
  return c;
}

void FilterPage::Colour() {
  // The position in this array is the mode's number, 0 Off, 1 Include, 2 Exclude, and is compared
  // with state_.mode below. Reordering it would highlight the wrong button.
  const int modeIds[] = {views::kIdFilterOff, views::kIdFilterInclude, views::kIdFilterExclude};
  for (int m = 0; m < 3; ++m) {
    control(modeIds[m])->SetBackgroundColour(state_.mode == m ? kRightPanelPagesSelected : kUnselected);
  }
  for (int bit = 0; bit < 16; ++bit) {
    control(views::kIdFilterDevice0 + bit)
        ->SetBackgroundColour(views::FilterButtonSelected(state_, bit) ? kRightPanelPagesSelected : kUnselected);
  }
}

// Resets the state and the stored settings but leaves the ticks and combos as they are. It neither
// alerts the board thread nor repaints the lists, unlike OnApplyFilter().
void FilterPage::SwitchOff() {
  state_.mode = views::kFilterOff;
  state_.deviceMask = 0;
  state_.active = 0;
  Colour();
  // Starts from the stored settings so that the fields not reset here, such as FilterKindMask,
  // keep their values.
  MessageFilterSettings filter = Config().MessageFilter();
  filter.FilterActive = 0;
  filter.FilterMode = 0;
  filter.FilterDeviceMask = 0;
  Config().SetMessageFilter(filter);
}

// The id tells ApplyFilterEvent which control changed; the ticks and combo texts are read afresh
// each time, so state_ catches up with all of them on any event.
void FilterPage::OnApplyFilter(int id) {
  views::ApplyFilterEvent(state_, id, ReadControls());
  Colour();
  MessageFilterSettings filter;
  filter.FilterActive = state_.active;
  filter.FilterMode = state_.mode;
  filter.FilterDeviceMask = state_.deviceMask;
  filter.FilterKindMask = state_.kindMask;
  // Stored before the board thread is asked to grab the filter, so whoever reads the configuration
  // from then on finds the new values.
  Config().SetMessageFilter(filter);
  // Without a canvas the choice is still kept in state_ and the configuration; only the board
  // request, the list filter and the repaints are left out.
  if (MyCanvas* canvas = frame_.canvas()) {
    if (BoardThread* thread = canvas->backend().board_thread()) thread->RequestGrabFilter();
    ApplyListFilter(frame_, state_);
    canvas->Refresh();
    frame_.RepaintStrip();
    frame_.RepaintMonitor();
  }
  panel_->Refresh();
}

InjectPage::InjectPage(wxWindow* panel, FrameHost& frame) : panel_(panel), frame_(frame) {
  controls_.push_back(new wxStaticText(panel, wxID_ANY, "Msb", wxPoint(10, 290)));
  controls_.push_back(new wxTextCtrl(panel, kIdMsb, "0x00000000", wxPoint(10, 310), wxSize(80, 20)));
  controls_.push_back(new wxStaticText(panel, wxID_ANY, "Lsb", wxPoint(10, 350)));
  controls_.push_back(new wxTextCtrl(panel, kIdLsb, "0x00000000", wxPoint(10, 370), wxSize(80, 20)));
  controls_.push_back(new wxButton(panel, kIdInject, "Inject", wxPoint(10, 410), wxSize(90, 40)));
  controls_.push_back(new wxButton(panel, kIdInjectFile, "Inject File", wxPoint(10, 460), wxSize(90, 40)));
  Show(false);
}

void InjectPage::Show(bool show) {
  for (wxWindow* c : controls_) {
    c->Show(show);
    c->Enable(show);
  }
}


void InjectPage::OnInjectFile() {
  ProgramCommandBackend* commands = frame_.commands();
  if (commands == nullptr) return;
  // The file has a fixed name in the base folder and is looked for on each call, so it can be
  // added or replaced while the program runs.
  const auto file = platform::BaseFolder() / "inject.txt";
  if (!platform::IsRegularFile(file)) {
    const wxString name = WxText(file.string());
    Prompts().Tell(&frame_.window(), wxString::Format("The inject file %s is missing.", name).utf8_string(), "Inject File");
    return;
  }
  commands->InjectFile(file);
}

void InjectPage::OnInject() {
  ProgramCommandBackend* commands = frame_.commands();
  if (commands == nullptr) return;
  auto value = [&](int id) {
    auto* field = dynamic_cast<wxTextCtrl*>(panel_->FindWindow(id));
    // At most 255 bytes of the text are parsed; a field that is not found is parsed as empty text.
    return ParseNumber(field != nullptr ? field->GetValue().utf8_string().substr(0, 255) : std::string());
  };
  // The Msb field is the high word and must come first: Msb 0x1 and Lsb 0x2 inject high 1, low 2.
  commands->InjectWord(value(kIdMsb), value(kIdLsb));
}

}  // namespace nelvo::gui
