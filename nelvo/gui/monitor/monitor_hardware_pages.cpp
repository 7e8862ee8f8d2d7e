// The unit's hardware settings page of the monitor panel: the nine controls
// that edit the unit configuration and the picture of its interfaces.
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/unit/board_config.h"
#include "nelvo/backend/unit/board_pic.h"
#include "nelvo/backend/views/monitor/hardware_pages.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/text/wx_text.h"
#include "nelvo/gui/views/my_canvas.h"

namespace views = nelvo::views;

namespace {

// Gives null both when no control has the id and when the first one is of another type, so callers
// need a single null test before use.
template <typename T>
T* FirstOnHardwarePage(const std::vector<wxWindow*>& list) {
  return list.empty() ? nullptr : dynamic_cast<T*>(list.front());
}

const wxColour kBoxBorder(240, 240, 240);
const wxColour kBoxFill(210, 210, 210);
const wxColour kText(20, 20, 85);
const wxColour kPinActive(200, 200, 0);
const wxColour kPinInactive(140, 140, 140);
const wxColour kPinInput(0, 170, 0);
const wxColour kPinOutput(170, 0, 0);

// x and y are the top left corner of a 10 pixel circle, not its centre. The pen takes the fill
// colour so that no outline shows, and both pen and brush stay changed in the dc afterwards.
void Pin(wxDC& dc, int x, int y, const wxColour& colour) {
  dc.SetPen(wxPen(colour));
  dc.SetBrush(wxBrush(colour));
  dc.DrawEllipse(x, y, 10, 10);
}

}  // namespace

// Command events climb from a control to its parent windows, so the panel can catch them by id.
// Text fields apply on Enter, which wxWidgets reports only for controls made with
// wxTE_PROCESS_ENTER. Whichever control fires, the handler reads all nine, so text typed without
// Enter is taken along by the next checkbox or combo change.
void MyMonitorPanel::BindHardwarePages() {
  for (int id : {8898, 8899, 8900}) Bind(wxEVT_TEXT_ENTER, &MyMonitorPanel::OnHardwareControl, this, id);
  for (int id : {8914, 8915, 8916}) Bind(wxEVT_CHECKBOX, &MyMonitorPanel::OnHardwareControl, this, id);
  for (int id : {9156, 9157, 9158}) Bind(wxEVT_COMBOBOX, &MyMonitorPanel::OnHardwareControl, this, id);
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        if (nelvo::BoardThread* board = BoardThreadOrNull()) board->RequestClose();
      },
      8920);
}

// Null without a canvas or when the backend gives no board thread. Callers ask again at each use
// instead of keeping the pointer.
nelvo::BoardThread* MyMonitorPanel::BoardThreadOrNull() const {
  return canvas_ != nullptr ? canvas_->backend().board_thread() : nullptr;
}

void MyMonitorPanel::OnHardwareControl(wxCommandEvent&) { ApplyHardwareSettings(); }

// Copies the nine controls into the stored configuration in one update, then tells the board
// thread. A control that is not found counts as empty text, selection 0 or unchecked, and that
// value overwrites the stored one.
void MyMonitorPanel::ApplyHardwareSettings() {
  auto text = [this](int id) {
    auto* t = FirstOnHardwarePage<wxTextCtrl>(controls(id));
    return t != nullptr ? t->GetValue().utf8_string() : std::string();
  };
  // GetSelection is -1 when nothing is chosen. The test turns that into 0, the first entry, where
  // a bare cast to uint8_t would store 255.
  auto selection = [this](int id) -> uint8_t {
    auto* c = FirstOnHardwarePage<wxComboBox>(controls(id));
    return c != nullptr && c->GetSelection() > 0 ? static_cast<uint8_t>(c->GetSelection()) : 0;
  };
  auto checked = [this](int id) -> uint8_t {
    auto* c = FirstOnHardwarePage<wxCheckBox>(controls(id));
    return c != nullptr && c->GetValue() ? 1 : 0;
  };
  // This combo box is read by its text, not by its list position, because the configuration holds
  // a frequency and not an index.
  auto* aux = FirstOnHardwarePage<wxComboBox>(controls(9157));
  const std::string auxText = aux != nullptr ? aux->GetValue().utf8_string() : std::string();
  // The callback borrows this method's locals by reference, so it may run only while the method
  // does. It writes the hardware section and leaves the register and trigger sections alone.
  nelvo::Config().UpdateForPush([&](nelvo::HardwareConfig& hw, nelvo::RegisterConfig&, nelvo::TriggerConfig&) {
    hw.PhyLevel = static_cast<uint32_t>(views::ParseVolts(text(8898)));
    hw.TrigLevel = static_cast<uint32_t>(views::ParseVolts(text(8900)));
    hw.ExtClockLevel = static_cast<uint32_t>(views::ParseVolts(text(8899)));
    hw.ClockSourceExternal = selection(9156);
    hw.ClockOutSelect = selection(9158);
    hw.AuxClock = static_cast<uint32_t>(views::ParseMegahertz(auxText));
    hw.BusHold = checked(8914);
    hw.ClockInput50Ohm = checked(8915);
    hw.Bypass = checked(8916);
  });
  // Returns at once while no unit is open; the unit then gets its defaults.
  if (nelvo::BoardThread* board = BoardThreadOrNull()) board->WaitIdleConfig();
}

// The reverse of ApplyHardwareSettings: one copy of the stored configuration is taken and shown in
// the controls. Text that was typed but not yet entered is replaced by the stored value.
void MyMonitorPanel::RefreshHardwareControls() {
  const nelvo::HardwareConfig hw = nelvo::Config().Hardware();
  // ChangeValue and SetValue of these controls send no events.
  auto setText = [this](int id, const std::string& value) {
    if (auto* t = FirstOnHardwarePage<wxTextCtrl>(controls(id))) t->ChangeValue(nelvo::gui::WxText(value));
  };
  setText(8898, views::FormatVolts(static_cast<int>(hw.PhyLevel)));
  setText(8900, views::FormatVolts(static_cast<int>(hw.TrigLevel)));
  setText(8899, views::FormatVolts(static_cast<int>(hw.ExtClockLevel)));
  if (auto* aux = FirstOnHardwarePage<wxComboBox>(controls(9157)))
    aux->ChangeValue(nelvo::gui::WxText(views::FormatMegahertz(static_cast<int>(hw.AuxClock))));
  auto setCheck = [this](int id, uint8_t value) {
    if (auto* c = FirstOnHardwarePage<wxCheckBox>(controls(id))) c->SetValue(value != 0);
  };
  setCheck(8915, hw.ClockInput50Ohm);
  setCheck(8914, hw.BusHold);
  setCheck(8916, hw.Bypass);
  // A value beyond the list leaves the old selection standing: with three entries, 2 selects the
  // last one and 3 changes nothing.
  auto setSelection = [this](int id, uint8_t value) {
    if (auto* c = FirstOnHardwarePage<wxComboBox>(controls(id)); c != nullptr && value < c->GetCount()) c->SetSelection(value);
  };
  setSelection(9158, hw.ClockOutSelect);
  setSelection(9156, hw.ClockSourceExternal);
  // The unit reports its settings every second or so: only the hardware page
  // draws them, and a repaint of any other page would redraw its list.
  if (items_.current() == views::kItemHardware) Refresh();
}

// Paints in fixed pixel positions. The boxes come first because the texts and pins lie on top of
// them. Only the version line and the connector pins depend on the unit's data.
void MyMonitorPanel::DrawHardwarePage(wxDC& dc) {
  dc.SetPen(wxPen(kBoxBorder));
  dc.SetBrush(wxBrush(kBoxFill));
  dc.DrawRoundedRectangle(80, 20, 240, 240, 10);
  dc.DrawRoundedRectangle(340, 20, 200, 240, 10);
  dc.DrawRoundedRectangle(560, 20, 200, 240, 10);
  dc.DrawRoundedRectangle(80, 280, 680, 80, 10);
  dc.SetTextForeground(kText);
  dc.SetTextBackground(kBoxFill);
  // With a solid background each text paints its own rectangle in the text background colour,
  // which is set to the box fill so that it blends in.
  dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
  dc.DrawText("Clock configuration - Information ", 100, 25);
  dc.DrawText("(V) Clock Level", 170, 72);
  dc.DrawText("Clock Source", 100, 160);
  dc.DrawText("Auxilary Clock", 100, 190);
  dc.DrawText("MHz", 285, 190);
  dc.DrawText("Clock Output", 100, 220);
  dc.DrawText("Phy interface", 360, 25);
  dc.DrawText("GPI - PDM -Trigger interface", 580, 25);
  dc.DrawText("(V)  Phy Level", 430, 72);
  dc.DrawText("(V)  GPI Level", 650, 72);
  // Three numbers are packed in one word: the low byte, the next byte and the upper 16 bits.
  // 0x00050C07 shows as Grabber 7, Analyzer 12, Global version 5.
  const uint32_t version = nelvo::GetPicInfo().FpgaVersion;
  dc.DrawText(wxString::Format("IP version:  Grabber %d, Analyzer %d, Global version %d", int(version & 0xFF),
                               int((version >> 8) & 0xFF), int(version >> 16)),
              250, 313);

  dc.DrawText("Clock", 380, 128);
  for (int j = 0; j < 7; ++j) dc.DrawText(wxString::Format("Data %d", j), 380, 143 + 15 * j);
  // Pin 0 belongs to the Clock text and pin k to Data k-1. Both columns step by 15 pixels with the
  // pin 2 lower than its text, such as Data 0 at 143 and its pin at 145.
  for (int k = 0; k < 8; ++k) Pin(dc, 360, 130 + 15 * k, k < 2 ? kPinActive : kPinInactive);

  const uint32_t mode = nelvo::Config().Hardware().Function;
  // The last branch of the loop below takes whatever is left as mode 5, so larger values must
  // leave here. The connector box then shows its heading without pins.
  if (mode > 5) return;
  // The order of the tests matters. Mode 0 claims all six rows, then rows 4 and 5 go to the bit
  // clocks in the other modes, and only rows 0 to 3 depend on the mode. Mode 2 splits them: row 1
  // is PDM IN 2 as an input, row 2 is PDM OUT 3 as an output.
  for (int j = 0; j < 6; ++j) {
    wxString label;
    // Branches that set no colour of their own keep the output colour.
    wxColour colour = kPinOutput;
    if (mode == 0) {
      label = wxString::Format("GPI %d - input", j);
      colour = kPinInactive;
    } else if (j >= 4) {
      label = j == 4 ? "BCKO" : "BCKI";
    } else if (mode == 1 || (mode == 2 && j < 2)) {
      label = wxString::Format("PDM IN %d", j + 1);
      colour = kPinInput;
    } else if (mode == 2 || mode == 3) {
      label = wxString::Format("PDM OUT %d", j + 1);
    } else if (mode == 4) {
      label = wxString::Format("PCM IN %d", j + 1);
      colour = kPinInput;
    } else {
      label = wxString::Format("PCM OUT %d", j + 1);
    }
    dc.SetTextForeground(kText);
    dc.DrawText(label, 600, 128 + 15 * j);
    Pin(dc, 580, 130 + 15 * j, colour);
  }
}
