/*
 * Turns the page's controls into PCM output registers, stores them and asks the board thread to
 * send them. Control events end in ApplyPcmClock, which copies a newly picked port into the
 * fields, reads the fields back into params_, lets PlanPcmOutput compute the registers and marks
 * the field it refused. FillStreamButtons has to run first, since it gives the stream buttons the
 * codes that a press looks up. pressed_ and copyPending_ carry a press from the event handler to
 * the copy step. Draw paints only boxes and captions.
 */
#include "nelvo/gui/monitor/monitor_pcm_page.h"

#include <algorithm>

#include "nelvo/backend/app/canvas_backend.h"
#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/unit/board_config.h"
#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/gui/monitor/monitor_strip.h"
#include "nelvo/gui/views/my_canvas.h"

namespace views = nelvo::views;

namespace nelvo::gui {

namespace {

// The constructor binds several of these as id ranges, from the first to the last of a run, so a
// control given an id inside a run is wired to OnControl as well.
constexpr int kTrackPort = 8802, kTrackParameters = 8804;
constexpr int kPortCombos = 8805;  // slave, port and MCLK divider share the id
constexpr int kRefBus = 8807, kRefPll = 8808, kRefMclk = 8809;
constexpr int kBusHz = 8810, kBusRate = 8811, kPllRate = 8812;
constexpr int kPacking = 9160, kGroupCount = 9159, kHStart = 9161, kHStop = 9162;
constexpr int kInterval = 9163, kBlockOffset = 9165, kSubBlockOffset = 9166, kWordLength = 9167;
// The eight channel boxes take 9169 to 9176, and the next id, 9177, is already the monitor button.
constexpr int kDataLane = 9168, kFirstChannel = 9169;

const wxColour kNotPicked(230, 230, 230);
const wxColour kMonitorOn(200, 200, 100);
const wxColour kMonitorOff(255, 255, 255);
const wxColour kRefused(255, 120, 120);

// Several controls may share an id, and n picks one by creation order. An index past the end and a
// control of another type both give null.
template <typename T>
T* Nth(const MonitorPageHost& panel, int id, size_t n = 0) {
  const std::vector<wxWindow*>& list = panel.controls(id);
  return n < list.size() ? dynamic_cast<T*>(list[n]) : nullptr;
}

}  // namespace

// The handlers keep a pointer to this page, so it has to live as long as the panel can send it
// events. The controls must exist before the page is built, or the loop at the end finds no
// monitor button to colour.
PcmPage::PcmPage(MonitorPageHost& panel) : panel_(panel) {
  panel_.window().Bind(wxEVT_RADIOBUTTON, &PcmPage::OnControl, this, kTrackPort, kTrackParameters);
  panel_.window().Bind(wxEVT_RADIOBUTTON, &PcmPage::OnControl, this, kRefBus, kRefMclk);
  panel_.window().Bind(wxEVT_COMBOBOX, &PcmPage::OnControl, this, kPortCombos);
  panel_.window().Bind(wxEVT_COMBOBOX, &PcmPage::OnControl, this, kGroupCount, kHStop);
  panel_.window().Bind(wxEVT_COMBOBOX, &PcmPage::OnControl, this, kDataLane);
  panel_.window().Bind(wxEVT_CHECKBOX, &PcmPage::OnControl, this, kFirstChannel, kFirstChannel + 7);
  panel_.window().Bind(wxEVT_TEXT_ENTER, &PcmPage::OnControl, this, kBusHz, kPllRate);
  panel_.window().Bind(wxEVT_TEXT_ENTER, &PcmPage::OnControl, this, kInterval, kWordLength);
  panel_.window().Bind(wxEVT_BUTTON, &PcmPage::OnControl, this, kFirstStreamButton, kFirstStreamButton + kStreamButtons - 1);
  panel_.window().Bind(wxEVT_BUTTON, &PcmPage::OnMonitor, this, kMonitorButton);
  for (wxWindow* w : panel_.controls(kMonitorButton)) w->SetBackgroundColour(kMonitorOff);
}

// Works on a fresh, zero-filled code array so that it can be compared with the one shown before.
// When the codes are the same, the pressed button and its colour survive entering the page again.
void PcmPage::FillStreamButtons() {
  const std::vector<int> active = nelvo::canvas::ActiveStreams();
  std::array<int, kStreamButtons> codes{};
  // More ports than buttons: the first sixteen get one.
  for (int i = 0; i < kStreamButtons && i < static_cast<int>(active.size()); ++i) codes[i] = active[i];
  if (codes != codes_) {
    // Another trace: no button stands for the port picked before.
    pressed_ = -1;
    for (int i = 0; i < kStreamButtons; ++i)
      for (wxWindow* w : panel_.controls(kFirstStreamButton + i)) w->SetBackgroundColour(kNotPicked);
  }
  codes_ = codes;
  for (int i = 0; i < kStreamButtons; ++i) {
    // The number of active streams decides, not the code, because unused slots hold 0 and 0 also
    // reads as device 0, port 0.
    const bool used = i < static_cast<int>(active.size());
    for (wxWindow* w : panel_.controls(kFirstStreamButton + i)) {
      // A code is the device times 15 plus the port: 47 shows as Dev 3 Port 2. An unused button
      // keeps its old label but is hidden.
      if (used) w->SetLabel(wxString::Format("Dev %d Port %d", codes_[i] / 15, codes_[i] % 15));
      w->Enable(used);
      w->Show(used);
    }
  }
}

// A stream button records the press, recolours the row and asks for a copy of that port. Any other
// control withdraws the request, so that values edited by hand are not overwritten by the port's
// own. The apply step comes before the repaints so that they show its result.
void PcmPage::OnControl(wxCommandEvent& event) {
  const int id = event.GetId();
  if (id >= kFirstStreamButton && id < kFirstStreamButton + kStreamButtons) {
    pressed_ = id - kFirstStreamButton;
    for (int i = 0; i < kStreamButtons; ++i) {
      // Colour slots are counted from 1 here, buttons from 0. Only the pressed button takes its
      // slot's colour.
      const views::Rgb c = views::SlotColour(i + 1);
      const wxColour colour = i == pressed_ ? wxColour(c.r, c.g, c.b) : kNotPicked;
      for (wxWindow* w : panel_.controls(kFirstStreamButton + i)) w->SetBackgroundColour(colour);
    }
    copyPending_ = true;
  } else {
    copyPending_ = false;
  }
  ApplyPcmClock();
  // MonitorStrip is not a window type itself. The cast reaches the window side of the object
  // behind it and gives null if there is none.
  if (auto* strip = dynamic_cast<wxWindow*>(panel_.strip())) strip->Refresh();
  if (MyCanvas* canvas = panel_.canvas()) canvas->Refresh();
  panel_.window().Refresh();
}

// Switching the monitor applies the whole page again, so edits still waiting in the text fields
// take effect too.
void PcmPage::OnMonitor(wxCommandEvent&) {
  monitorOn_ = !monitorOn_;
  for (wxWindow* w : panel_.controls(kMonitorButton)) w->SetBackgroundColour(monitorOn_ ? kMonitorOn : kMonitorOff);
  ApplyPcmClock();
  panel_.window().Refresh();
}

// Works once per press: the flag is cleared before the checks, so a press that cannot be copied is
// dropped and not tried again by a later apply.
void PcmPage::CopyPickedPort() {
  if (!copyPending_) return;
  copyPending_ = false;
  if (pressed_ < 0 || pressed_ >= kStreamButtons) return;
  const int code = codes_[pressed_];
  const int device = code / nelvo::kDevicePorts, port = code % nelvo::kDevicePorts;
  // A code beyond the known devices must not reach the port table. The port needs no test of its
  // own, being a remainder.
  if (device >= nelvo::kBusDevices) return;
  const views::DataPortBank bank = views::PortBankOfImage(nelvo::g_busTables.Port(device, port).bytes);
  params_ = views::PortParamsFromBank(bank, params_.dataLane);
  ShowPortFields();
  panel_.window().Refresh();
}

// Shows params_ in the controls, the counterpart of ReadPortFields. A value that a combo box has
// no entry for is skipped, and the box keeps its earlier selection.
void PcmPage::ShowPortFields() {
  auto select = [this](int id, int index) {
    if (auto* c = Nth<wxComboBox>(panel_, id); c != nullptr && index >= 0 && index < static_cast<int>(c->GetCount()))
      c->SetSelection(index);
  };
  auto text = [this](int id, int value) {
    if (auto* t = Nth<wxTextCtrl>(panel_, id)) t->ChangeValue(wxString::Format("%d", value));
  };
  select(kPacking, params_.packing);
  select(kGroupCount, params_.groupCount);
  // Bit i stands for channel i + 1: a mask of 5 ticks channels 1 and 3.
  for (int i = 0; i < 8; ++i)
    if (auto* box = Nth<wxCheckBox>(panel_, kFirstChannel + i)) box->SetValue((params_.channelMask >> i) & 1);
  text(kInterval, params_.interval);
  text(kBlockOffset, params_.blockOffset);
  text(kSubBlockOffset, params_.subBlockOffset);
  // The stored length is one less than the number shown: 15 appears as 16, and ReadPortFields
  // takes the one off again.
  text(kWordLength, params_.wordLength + 1);
  select(kDataLane, params_.dataLane);
  select(kHStart, params_.hStart);
  select(kHStop, params_.hStop);
}

// Rebuilds the port parameters from what the page shows. Combo boxes give their index, with no
// selection counted as 0, and text fields give their decimal number.
void PcmPage::ReadPortFields() {
  auto selection = [this](int id, size_t n = 0) {
    auto* c = Nth<wxComboBox>(panel_, id, n);
    return c != nullptr ? std::max(c->GetSelection(), 0) : 0;
  };
  auto number = [this](int id) {
    auto* t = Nth<wxTextCtrl>(panel_, id);
    return t != nullptr ? views::ParseDecimalField(t->GetValue().utf8_string()) : 0;
  };
  params_.packing = selection(kPacking);
  params_.groupCount = selection(kGroupCount);
  // The loop only sets bits, so the old mask has to go first or an unticked channel would stay in.
  params_.channelMask = 0;
  for (int i = 0; i < 8; ++i)
    if (auto* box = Nth<wxCheckBox>(panel_, kFirstChannel + i); box != nullptr && box->GetValue())
      params_.channelMask |= 1 << i;
  params_.wordLength = number(kWordLength) - 1;
  params_.dataLane = selection(kDataLane);
  params_.interval = number(kInterval);
  params_.hStart = selection(kHStart);
  params_.hStop = selection(kHStop);
  params_.blockOffset = number(kBlockOffset);
  params_.subBlockOffset = number(kSubBlockOffset);
}

// Visits all three fields each time, so marking one clears the others, and kNone clears them all.
// The null colour puts a control back to its default background.
void PcmPage::MarkField(views::PcmField field) {
  badField_ = field;
  const std::pair<int, views::PcmField> fields[] = {{kBusHz, views::PcmField::kBusFrequency},
                                                    {kBusRate, views::PcmField::kBusSampleRate},
                                                    {kPllRate, views::PcmField::kPllSampleRate}};
  for (const auto& [id, which] : fields)
    for (wxWindow* w : panel_.controls(id)) {
      const wxColour colour = which == field ? kRefused : wxNullColour;
      if (w->GetBackgroundColour() != colour) {
        w->SetBackgroundColour(colour);
        w->Refresh();
      }
    }
}

// Gathers the page into one input, plans the registers and stores them whether or not they are to
// be sent. The board is asked to act only when the plan says so.
void PcmPage::ApplyPcmClock() {
  auto checked = [this](int id) {
    auto* r = Nth<wxRadioButton>(panel_, id);
    return r != nullptr && r->GetValue();
  };
  // Reads the text of the nth combo box under the shared id, so the tracked slave and port are the
  // numbers shown and not list positions. The third box, the MCLK divider, is read by position
  // further down.
  auto shown = [this](size_t n) {
    auto* c = Nth<wxComboBox>(panel_, kPortCombos, n);
    return c != nullptr ? views::ParseDecimalField(c->GetValue().utf8_string()) : 0;
  };
  auto number = [this](int id) {
    auto* t = Nth<wxTextCtrl>(panel_, id);
    return t != nullptr ? views::ParseDecimalField(t->GetValue().utf8_string()) : 0;
  };

  views::PcmPageInput in;
  in.monitor = monitorOn_;
  in.trackPort = checked(kTrackPort);
  // The tracked slave and port go to the unit as the numbers shown.
  const int trackedSlave = shown(0), trackedPort = shown(1);
  // The copy writes the picked port into the fields and the read takes the fields back. The plan
  // is therefore made from what the page shows, even where a combo box could not show a copied
  // value.
  CopyPickedPort();
  ReadPortFields();
  in.port = params_;
  // With none of the three radio buttons on, the reference keeps the default of PcmPageInput.
  if (checked(kRefBus)) in.reference = views::PcmReference::kBusClock;
  else if (checked(kRefPll)) in.reference = views::PcmReference::kPll;
  else if (checked(kRefMclk)) in.reference = views::PcmReference::kMclk;
  in.busHz = number(kBusHz);
  in.busRate = number(kBusRate);
  in.pllRate = number(kPllRate);
  auto* divider = Nth<wxComboBox>(panel_, kPortCombos, 2);
  const int index = divider != nullptr ? divider->GetSelection() : 0;
  // No selection gives -1, and that, like any index outside 0 to 15, falls back to the first
  // divider.
  in.mclkDivider = views::kMclkDividers[index >= 0 && index < 16 ? index : 0];

  const nelvo::RegisterConfig rc = nelvo::Config().Registers();
  // The seven values collected here are the same seven that the store step writes back from the
  // plan.
  views::PcmOutputRegisters current;
  current.pcmCtrl = rc.PcmCtrl;
  current.pcmDcm = rc.PcmDcm;
  current.outputPort1 = rc.OutputPort1;
  current.outputPort2 = rc.OutputPort2;
  current.outputPort3 = rc.OutputPort3;
  current.gpiDirection = rc.GpiDirection;
  current.connectorMode = nelvo::Config().Hardware().Function;
  const views::PcmPlan plan = views::PlanPcmOutput(in, current);
  MarkField(plan.badField);

  // Shared by both ways out below, so a plan that is not sent still reaches the configuration. It
  // borrows locals by reference and must run before this method returns.
  auto store = [&](nelvo::HardwareConfig& hw, nelvo::RegisterConfig& r, nelvo::TriggerConfig&) {
    if (in.trackPort) {
      r.TrackSlave = static_cast<uint32_t>(trackedSlave);
      r.TrackPort = static_cast<uint32_t>(trackedPort);
      r.TrackSet = 1;
    } else {
      // Only the switch is cleared. The slave and port tracked last stay in the configuration.
      r.TrackSet = 0;
    }
    const views::PcmOutputRegisters& o = plan.registers;
    r.PcmCtrl = o.pcmCtrl;
    r.PcmDcm = o.pcmDcm;
    r.OutputPort1 = o.outputPort1;
    r.OutputPort2 = o.outputPort2;
    r.OutputPort3 = o.outputPort3;
    r.GpiDirection = o.gpiDirection;
    // The hardware page reads this same value to label and colour the connector pins.
    hw.Function = o.connectorMode;
  };
  if (!plan.send) {
    nelvo::Config().Update(store);
    return;
  }
  nelvo::Config().UpdateForPush(store);
  // A closed unit gets these values with its configuration when it opens.
  MyCanvas* canvas = panel_.canvas();
  nelvo::BoardThread* board = canvas != nullptr ? canvas->backend().board_thread() : nullptr;
  // The request goes out only if the thread and the global flag both report an open board.
  if (board != nullptr && board->BoardOpen() && nelvo::g_boardIsOpen.load() != 0) board->RequestConfigIO();
}

void PcmPage::Draw(wxDC& dc) {
  dc.SetPen(wxPen(wxColour(240, 240, 240)));
  dc.SetBrush(wxBrush(wxColour(210, 210, 210)));
  dc.DrawRoundedRectangle(20, 20, 260, 480, 10);
  dc.DrawRoundedRectangle(280, 20, 180, 480, 10);
  dc.DrawRoundedRectangle(460, 20, 160, 480, 10);
  dc.DrawRoundedRectangle(620, 20, 220, 480, 10);
  dc.DrawRoundedRectangle(840, 20, 220, 480, 10);
  dc.SetTextForeground(*wxBLACK);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  // The captions sit at fixed places in the boxes above, which touch each other: the first spans
  // 20 to 280 and the next starts at 280. Moving a box means moving its captions here as well.
  static const struct {
    int x, y;
    const char* text;
  } kTexts[] = {{650, 40, "PCM Clock configuration"},
                {40, 40, "Select a stream to transfer parameters -->"},
                {500, 40, "Track Port"},
                {320, 40, "Track via parameters"},
                {660, 70, "Reference is ZiravOvor Clock"},
                {660, 170, "Reference is internal PLL"},
                {660, 250, "Reference is MCLK on GPI0"},
                {480, 80, "Slave"},
                {480, 140, "Port"},
                {300, 80, "Block Packing Mode"},
                {300, 140, "Block Group Count"},
                {300, 205, "Channels"},
                {300, 220, "1   2   3   4   5   6   7   8"},
                {300, 270, "Data Lane"},
                {300, 300, "Sample Length"},
                {300, 320, "Interval"},
                {300, 350, "HStart"},
                {300, 380, "HStop"},
                {300, 410, "Block Offset"},
                {300, 430, "Sub Block Offset"},
                {640, 100, "Bus Frequency"},
                {800, 100, "Hz"},
                {640, 120, "Sample Rate"},
                {800, 120, "Hz"},
                {640, 200, "Sample Rate"},
                {800, 200, "Hz"},
                {640, 280, "MCLK divider"}};
  for (const auto& t : kTexts) dc.DrawText(t.text, t.x, t.y);
}

}  // namespace nelvo::gui
