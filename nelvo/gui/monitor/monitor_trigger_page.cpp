/*
 * Edits two triggers, stores their registers in the configuration and has the board thread load
 * them. OnControl first puts a device button or checkbox into setups_, then Compose reads the
 * remaining fields and stores the registers, and SendToUnit raises the request. That order matters
 * because the request is only a flag and carries no values. Draw reads the same setups_ and
 * outCount_ to show which paths are active, with trigger 1 before trigger 2 because the first
 * one's output feeds the second diagram.
 */
#include "nelvo/gui/monitor/monitor_trigger_page.h"

#include "nelvo/backend/core/number_parse.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/unit/board_config.h"
#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/unit/board_pic.h"
#include "nelvo/backend/views/monitor/trigger_page.h"
#include "nelvo/gui/monitor/monitor_strip.h"
#include "nelvo/gui/views/my_canvas.h"
#include "platform/services.h"

namespace views = nelvo::views;

namespace nelvo::gui {

namespace {

// Window ids of trigger 1 and trigger 2.
constexpr int kDeviceButtons[2] = {9181, 9200};
// Each trigger has 26 boxes in a row, 9234 to 9259 and 9260 to 9285, and the offset within the row
// tells which setting a box stands for.
constexpr int kCheckBoxes[2] = {9234, 9260};
constexpr int kAddressMask[2] = {9219, 9223};  // mask, value, data mask, data value
constexpr int kAreaCombo[2] = {9287, 9288};
// GPI and edge ids alternate: 9289 and 9290 belong to trigger 1, 9291 and 9292 to trigger 2.
constexpr int kGpiCombo[2] = {9289, 9291};
constexpr int kEdgeCombo[2] = {9290, 9292};
constexpr int kFrameStartPulse = 9286;
constexpr int kOutCounter = 9233;

const wxColour kActiveLine(0, 200, 0);
const wxColour kInactiveLine(140, 140, 140);
const wxColour kMonitorTriggerPageBoxBorder(240, 240, 240);
const wxColour kMonitorTriggerPageBoxFill(210, 210, 210);
const wxColour kMonitorTriggerPageText(20, 20, 85);
const wxColour kChosen(200, 200, 100);
const wxColour kNotChosen(230, 230, 230);

template <typename T>
T* First(const MonitorPageHost& panel, int id) {
  const std::vector<wxWindow*>& list = panel.controls(id);
  return list.empty() ? nullptr : dynamic_cast<T*>(list.front());
}

// Positions are those of trigger 1. Draw adds the vertical shift for trigger 2, so one table
// serves both.
struct Label {
  int x, y;
  const char* text;
};

const Label kBoldLabels[] = {{95, 12, "Device address"}, {230, 12, "Register address"}, {230, 120, "Data"},
                             {425, 53, "Opcode"},        {390, 120, "Response"},         {508, 69, "GPI"},
                             {600, 103, "Ext Trig in"},  {110, 189, "Events"},           {270, 190, "Errors"},
                             {419, 192, "Ping"}};
// Entries at y 202 are the upper lines of two-line captions. Draw finds them by that exact number
// to paint them a second time, so the two places have to change together.
const Label kSmallLabels[] = {{67, 202, "Frame Sync"},
                              {59, 212, "Found"},
                              {110, 212, "Lost"},
                              {165, 212, "PREQ"},
                              {229, 202, "Lost"},
                              {227, 212, "static"},
                              {269, 202, "Lost"},
                              {262, 212, "dynamic"},
                              {307, 202, "Parity"},
                              {309, 212, "error"},
                              {384, 212, "All"},
                              {419, 212, "SSP"},
                              {459, 202, "Relevant changes"},
                              {459, 212, "(Slave Status, BREQ, BREL and Phy changes)"},
                              {379, 138, "ACK"},
                              {419, 138, "NAK"},
                              {457, 138, "No ACK"},
                              {419, 70, "Read"},
                              {457, 70, "Write"},
                              {250, 60, "Mask"},
                              {250, 80, "Value"},
                              {275, 112, "Mask"},
                              {275, 132, "Value"},
                              {520, 136, "AND"}};

}  // namespace

// One handler takes the four id ranges and sorts the ids out itself. It is bound with a pointer to
// this page, which must therefore outlive the panel's events.
TriggerPage::TriggerPage(MonitorPageHost& panel) : panel_(panel) {
  // The pulse-output boxes start checked.
  setups_[0].pulseOutput = setups_[1].pulseOutput = true;
  panel_.window().Bind(wxEVT_BUTTON, &TriggerPage::OnControl, this, 9181, 9218);
  panel_.window().Bind(wxEVT_TEXT_ENTER, &TriggerPage::OnControl, this, 9219, 9233);
  panel_.window().Bind(wxEVT_CHECKBOX, &TriggerPage::OnControl, this, 9234, 9286);
  panel_.window().Bind(wxEVT_COMBOBOX, &TriggerPage::OnControl, this, 9287, 9292);
}

// Even an id that matches no setting here, such as a text field or combo box, leads to Compose and
// SendToUnit, because Compose reads those controls itself.
void TriggerPage::OnControl(wxCommandEvent& event) {
  const int id = event.GetId();
  for (int t = 0; t < 2; ++t) {
    // Eighteen offsets, 0 to 17, are passed on, while ColourDeviceButtons colours only the first
    // sixteen, one for each bit of the device mask.
    if (id >= kDeviceButtons[t] && id <= kDeviceButtons[t] + 17) views::PressDeviceButton(setups_[t], id - kDeviceButtons[t]);
    // Id 9265 gives offset 31 for trigger 1, which is skipped, and offset 5 for trigger 2.
    const int offset = id - kCheckBoxes[t];
    if (offset < 0 || offset > 25) continue;
    bool* field = views::TriggerCheckField(setups_[t], offset);
    auto* box = First<wxCheckBox>(panel_, id);
    if (field == nullptr || box == nullptr) continue;
    *field = box->GetValue();
    if (offset == views::kTriggerStartRecordingBox) {
      // The strip shows whether REC waits for a trigger.
      if (auto* strip = dynamic_cast<wxWindow*>(panel_.strip())) strip->Refresh();
    }
    // Ticking the box plays a sample, one tone for trigger 1 and two higher ones for trigger 2.
    // Clearing it stays silent.
    if (offset == views::kTriggerBeepBox && *field) {
      platform::Beeper& beeper = platform::GetBeeper();
      if (t == 0) {
        beeper.Beep(1000, 400);
      } else {
        beeper.Beep(3000, 300);
        beeper.Beep(3000, 300);
      }
    }
  }
  // This id lies just past the second row of boxes, at offset 26, so the loop passes it over. The
  // setting exists for trigger 2 only.
  if (id == kFrameStartPulse) {
    if (auto* box = First<wxCheckBox>(panel_, id)) setups_[1].pulseAtFrameStart = box->GetValue();
  }
  Compose();
  SendToUnit();
  panel_.window().Refresh();
}

// Combo boxes and text fields are read afresh on each event, so a number typed without Enter is
// taken along by the next click. Checkbox and device settings are already in setups_.
void TriggerPage::Compose() {
  auto selection = [this](int id) {
    auto* c = First<wxComboBox>(panel_, id);
    return c != nullptr && c->GetSelection() > 0 ? c->GetSelection() : 0;
  };
  auto number = [this](int id) -> uint32_t {
    auto* t = First<wxTextCtrl>(panel_, id);
    return t != nullptr ? nelvo::ParseNumber(t->GetValue().utf8_string()) : 0;
  };
  for (int t = 0; t < 2; ++t) {
    views::TriggerSetup& s = setups_[t];
    s.externalGpi = selection(kGpiCombo[t]);
    s.externalEdge = selection(kEdgeCombo[t]);
    s.registerArea = selection(kAreaCombo[t]);
    s.addressMask = number(kAddressMask[t]);
    s.addressValue = number(kAddressMask[t] + 1);
    // The cast keeps the low eight bits: 0x1FF is stored as 0xFF.
    s.dataMask = static_cast<uint8_t>(number(kAddressMask[t] + 2));
    s.dataValue = static_cast<uint8_t>(number(kAddressMask[t] + 3));
  }
  outCount_ = number(kOutCounter);
  const views::TriggerRegisters r = views::ComposeTriggerRegisters(setups_[0], setups_[1], outCount_);
  // This only records the registers. SendToUnit asks for their delivery afterwards.
  nelvo::Config().Update([&](nelvo::HardwareConfig&, nelvo::RegisterConfig&, nelvo::TriggerConfig& tc) {
    tc.Control = r.control;
    tc.Count1 = r.count1;
    tc.Filter1 = r.filter1;
    tc.Address1 = r.address1;
    tc.Data1 = r.data1;
    tc.Gpi1 = r.gpi1;
    tc.Filter2 = r.filter2;
    tc.Address2 = r.address2;
    tc.Data2 = r.data2;
    tc.Gpi2 = r.gpi2;
    tc.Trigger1Enabled = setups_[0].startRecording ? 1 : 0;
    tc.Trigger2Enabled = setups_[1].startRecording ? 1 : 0;
    tc.Trigger1Option = setups_[0].pulseOutput ? 1 : 0;
    tc.Trigger2Option = setups_[1].pulseOutput ? 1 : 0;
  });
}

// Clears both beep flags, raises the request and only then wakes the board loop, so that the loop
// finds the request already set when it looks.
void TriggerPage::SendToUnit() {
  nelvo::Trigger1Beep.store(0);
  nelvo::Trigger2Beep.store(0);
  nelvo::TriggerConfigRequest.store(1);
  nelvo::BoardLoopWakeup.Wake();
  // Without an open unit nobody takes the request: the registers go with
  // the configuration the unit gets when it opens.
  MyCanvas* canvas = panel_.canvas();
  nelvo::BoardThread* board = canvas != nullptr ? canvas->backend().board_thread() : nullptr;
  auto open = [board] { return board != nullptr && board->BoardOpen() && nelvo::g_boardIsOpen.load() != 0; };
  // Blocks the caller for about two seconds at most, 200 turns of 10 ms. It ends sooner once the
  // request is taken or the board closes, which is tested anew on each turn. After a timeout the
  // request stays set.
  for (int i = 0; i < 200 && nelvo::TriggerConfigRequest.load() != 0 && open(); ++i) platform::SleepMs(10);
}

// Bit n of the mask belongs to button n: a mask of 5 marks buttons 0 and 2. This runs on each
// paint, so a colour is set only where it differs.
void TriggerPage::ColourDeviceButtons() {
  for (int t = 0; t < 2; ++t) {
    for (int n = 0; n < 16; ++n) {
      const wxColour& colour = (setups_[t].deviceMask >> n) & 1 ? kChosen : kNotChosen;
      for (wxWindow* w : panel_.controls(kDeviceButtons[t] + n))
        if (w->GetBackgroundColour() != colour) w->SetBackgroundColour(colour);
    }
  }
}

void TriggerPage::Draw(wxDC& dc) {
  ColourDeviceButtons();
  dc.SetPen(wxPen(kMonitorTriggerPageBoxBorder));
  dc.SetBrush(wxBrush(kMonitorTriggerPageBoxFill));
  dc.DrawRoundedRectangle(10, 10, 920, 260, 10);
  dc.DrawRoundedRectangle(10, 290, 920, 300, 10);

  bool trigger1Output = false;
  // Trigger 1 has to be built first: its output state is an input to trigger 2's diagram.
  for (int t = 0; t < 2; ++t) {
    const views::TriggerDiagram diagram = views::BuildTriggerDiagram(setups_[t], t == 1, trigger1Output, outCount_);
    if (t == 0) trigger1Output = diagram.outputActive;
    // Equals the distance between the two boxes, whose tops are at 10 and 290.
    const int dy = 280 * t;
    dc.SetPen(wxPen(kInactiveLine, 1));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(510, 100 + dy, 50, 90);
    // These lines are drawn as delivered, without the shift that the texts get, so trigger 2's
    // coordinates must already include it.
    for (const views::DiagramLine& l : diagram.lines) {
      dc.SetPen(l.active ? wxPen(kActiveLine, 2) : wxPen(kInactiveLine, 1));
      dc.DrawLine(l.x1, l.y1, l.x2, l.y2);
    }

    dc.SetTextForeground(kMonitorTriggerPageText);
    dc.SetTextBackground(kMonitorTriggerPageBoxFill);
    dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
    dc.SetFont(wxFont(wxFontInfo(11).Bold()));
    dc.DrawText(t == 0 ? "Trigger 1" : "Trigger 2", 445, 25 + dy);
    dc.SetFont(wxFont(wxFontInfo(9).Bold()));
    for (const Label& l : kBoldLabels) dc.DrawText(l.text, l.x, l.y + dy);
    dc.SetFont(wxFont(wxFontInfo(8)));
    for (const Label& l : kSmallLabels) dc.DrawText(l.text, l.x, l.y + dy);
    // A caption's second line, 10 pixels down, paints its background over
    // the first line's descenders: those lines are drawn again, ink only.
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    for (const Label& l : kSmallLabels)
      if (l.y == 202) dc.DrawText(l.text, l.x, l.y + dy);
    dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
  }
  // Drawn once, below the loop, in the small font and solid background that the last pass left
  // set.
  dc.DrawText("Trig 1 out counter", 620, 300);
  // Puts the dc's original font back, so that later drawing does not inherit the small one.
  dc.SetFont(wxNullFont);
}

}  // namespace nelvo::gui
