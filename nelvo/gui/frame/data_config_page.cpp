/*
 * Lays out the data-configuration controls and moves values between them, the program's user entry
 * and the page's frame range. A change in a combo, box or field leads to OnPortSetup, which reads
 * the whole page through ReadControls into the entry; LoadPortSettings goes the other way. Apply
 * works on the stored entry and frames_, disables the panel when the job was accepted, and
 * ApplyFinished later fills in the notice. Controls are found by their window ids, so the ids and
 * the control classes have to match between building, reading and loading.
 */
#include "nelvo/gui/frame/data_config_page.h"

#include <string>

#include "nelvo/backend/app/command_program_backend.h"
#include "nelvo/gui/frame/control_style.h"
#include "nelvo/gui/frame/frame_host.h"
#include "nelvo/gui/frame/user_prompts.h"
#include "nelvo/gui/text/wx_text.h"
#include "nelvo/gui/views/my_canvas.h"
#include "platform/base.h"

namespace nelvo::gui {
namespace {

// Results of ExtractUserDataConfig that OnApplyDataConfig answers with a message of their own; 0
// means the job was accepted.
constexpr int kConfigBusy = -8;
constexpr int kNoTrace = -4;

// The order matters: LoadPortSettings pairs entry i with entry i of its list of texts, so a new
// field has to be put at the same place in both.
const int kTextIds[] = {DataConfigPage::kIdSampleLength, DataConfigPage::kIdInterval,
                        DataConfigPage::kIdBlockOffset,  DataConfigPage::kIdSubBlockOffset,
                        DataConfigPage::kIdBeginFrame,   DataConfigPage::kIdEndFrame};

wxArrayString Choices(std::initializer_list<const char*> texts) {
  wxArrayString a;
  for (const char* t : texts) a.Add(t);
  return a;
}

// The numbers from 0 to count - 1, so that an item's index equals its value: Numbers(16) gives "0"
// to "15", and item 7 reads "7".
wxArrayString Numbers(int count) {
  wxArrayString a;
  for (int i = 0; i < count; ++i) a.Add(wxString::Format("%d", i));
  return a;
}

}  // namespace

// The four lambdas create a control, bind its event and add it to controls_, which Show needs to
// reach it. The handlers capture this, so the page must live as long as its controls can send
// events.
DataConfigPage::DataConfigPage(wxWindow* panel, FrameHost& frame) : panel_(panel), frame_(frame) {
  auto text = [&](const char* label, int x, int y, int w = -1) {
    auto* t = new wxStaticText(panel, wxID_ANY, label, wxPoint(x, y), wxSize(w, -1));
    // A width of -1 makes FitLabel size the label to its text; with a positive width it may choose
    // a smaller font to stay within it.
    FitLabel(t, w);
    controls_.push_back(t);
  };
  auto combo = [&](int id, const wxArrayString& choices, int x, int y, int w) {
    // The first choice is the initial text, so the list passed in must not be empty.
    auto* c = new wxComboBox(panel, id, choices[0], wxPoint(x, y), wxSize(w, -1), choices,
                             wxCB_DROPDOWN | wxCB_READONLY);
    c->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnPortSetup(); });
    controls_.push_back(c);
  };
  auto field = [&](int id, int x, int y, int w) {
    auto* f = new wxTextCtrl(panel, id, "0", wxPoint(x, y), wxSize(w, 20), wxTE_PROCESS_ENTER);
    // A field reports only on Enter. Text typed without it is still picked up by the next change
    // elsewhere on the page, since OnPortSetup reads every control.
    f->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnPortSetup(); });
    controls_.push_back(f);
  };
  auto box = [&](int id, const char* label, int x, int y, long style = 0) {
    // Without text a box is as wide as its place in the row of them.
    const wxSize size(*label == '\0' ? 14 : -1, -1);
    auto* b = new wxCheckBox(panel, id, label, wxPoint(x, y), size, style);
    b->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnPortSetup(); });
    controls_.push_back(b);
  };
  text("Block Packing Mode", 10, 10);
  combo(kIdPacking, Choices({"Block per Port", "Block per Channel"}), 10, 30, 110);
  text("Block Group Count", 10, 60);
  combo(kIdGroupCount, Choices({"1", "2", "3", "4"}), 10, 80, 110);
  text("Port Flow Mode", 10, 110, 120);
  combo(kIdFlow, Choices({"Isochronous", "Pushed", "Pulled", "Asynchronous"}), 10, 130, 110);
  text("Channels", 10, 155, 120);
  text("1   2   3   4   5   6   7   8", 10, 170, 120);
  // Boxes are 14 px apart, the width that box gives one without a label: channel 1 stands at x 10
  // and channel 8 (k = 7) at 10 + 98 = 108. Their ids have to stay consecutive from kIdChannel1.
  for (int k = 0; k < views::kDataConfigChannels; ++k) box(kIdChannel1 + k, "", 10 + 14 * k, 185);
  text("Sample Len", 10, 210, 70);
  field(kIdSampleLength, 80, 210, 40);
  text("Interval", 10, 230, 70);
  field(kIdInterval, 80, 230, 40);
  text("HStart", 10, 260);
  combo(kIdHStart, Numbers(16), 80, 257, 40);
  text("HStop", 10, 280);
  combo(kIdHStop, Numbers(16), 80, 287, 40);
  text("Block Offset", 10, 320, 70);
  field(kIdBlockOffset, 80, 320, 40);
  text("Sub Block Offset", 10, 340, 70);
  field(kIdSubBlockOffset, 80, 340, 40);
  box(kIdEnable, "Enable ", 3, 370, wxALIGN_RIGHT);
  text("Begin frm", 10, 390, 50);  // its field starts at x 60
  field(kIdBeginFrame, 60, 390, 60);
  text("End frm", 10, 410, 50);
  field(kIdEndFrame, 60, 410, 60);
  controls_.push_back(new wxButton(panel, kIdApply, "Apply", wxPoint(10, 430), wxSize(110, 40)));
  notice_ = new wxStaticText(panel, wxID_ANY, "", wxPoint(10, 475));
  notice_->SetForegroundColour(wxColour(160, 0, 0));
  controls_.push_back(notice_);
  // Comes after all controls are made, because loading looks them up by id. Passing false skips
  // the repaint of the other windows while the page is still being built.
  LoadPortSettings(false);
  Show(false);
}

void DataConfigPage::Show(bool show) {
  for (wxWindow* c : controls_) {
    // Hidden controls are disabled as well, so both states change together for the whole page.
    c->Show(show);
    c->Enable(show);
  }
}

// A control that is missing or of another class reads as -1, an empty string or not ticked instead
// of being dereferenced. Combos give the index of the selected item, not its text.
views::DataConfigControls DataConfigPage::ReadControls() const {
  views::DataConfigControls c;
  auto selection = [&](int id) {
    auto* combo = dynamic_cast<wxComboBox*>(control(id));
    return combo != nullptr ? combo->GetSelection() : -1;
  };
  auto value = [&](int id) {
    auto* field = dynamic_cast<wxTextCtrl*>(control(id));
    return field != nullptr ? field->GetValue().utf8_string() : std::string();
  };
  auto ticked = [&](int id) {
    auto* box = dynamic_cast<wxCheckBox*>(control(id));
    return box != nullptr && box->GetValue();
  };
  c.groupCount = selection(kIdGroupCount);
  c.packing = selection(kIdPacking);
  c.flow = selection(kIdFlow);
  c.hStart = selection(kIdHStart);
  c.hStop = selection(kIdHStop);
  for (int k = 0; k < views::kDataConfigChannels; ++k) c.channels[static_cast<size_t>(k)] = ticked(kIdChannel1 + k);
  c.enable = ticked(kIdEnable);
  c.sampleLength = value(kIdSampleLength);
  c.interval = value(kIdInterval);
  c.blockOffset = value(kIdBlockOffset);
  c.subBlockOffset = value(kIdSubBlockOffset);
  c.beginFrame = value(kIdBeginFrame);
  c.endFrame = value(kIdEndFrame);
  return c;
}

void DataConfigPage::LoadPortSettings(bool refresh) {
  const views::DataConfigControls c = views::DataConfigControlsFor(views::UserDataConfig(), frames_);
  auto select = [&](int id, int index) {
    auto* combo = dynamic_cast<wxComboBox*>(control(id));
    if (combo == nullptr) return;
    if (index >= 0 && index < static_cast<int>(combo->GetCount())) {
      combo->SetSelection(index);
    } else {
      // Nothing selected shows nothing: the entry would keep the old text,
      // and the page would show a value the user entry does not hold.
      combo->SetSelection(wxNOT_FOUND);
      // The call is qualified to reach the text entry's own ChangeValue, which changes the shown
      // text without sending a text event.
      combo->wxTextEntry::ChangeValue(wxString());
    }
  };
  select(kIdGroupCount, c.groupCount);
  select(kIdPacking, c.packing);
  select(kIdFlow, c.flow);
  select(kIdHStart, c.hStart);
  select(kIdHStop, c.hStop);
  for (int k = 0; k < views::kDataConfigChannels; ++k) {
    if (auto* box = dynamic_cast<wxCheckBox*>(control(kIdChannel1 + k))) box->SetValue(c.channels[static_cast<size_t>(k)]);
  }
  if (auto* box = dynamic_cast<wxCheckBox*>(control(kIdEnable))) box->SetValue(c.enable);
  const std::string* texts[] = {&c.sampleLength, &c.interval, &c.blockOffset, &c.subBlockOffset, &c.beginFrame,
                                &c.endFrame};
  for (size_t i = 0; i < std::size(kTextIds); ++i) {
    if (auto* field = dynamic_cast<wxTextCtrl*>(control(kTextIds[i]))) {
      // ChangeValue, unlike SetValue, sends no text event, so loading the page is not taken for an
      // edit by the user.
      field->ChangeValue(WxText(*texts[i]));
    }
  }
  if (refresh) RefreshWindows();
}

void DataConfigPage::OnPortSetup() {
  // Both the user entry and frames_ are brought up to date here; the repaint follows so that the
  // windows draw the new values.
  views::UpdateUserDataConfig(ReadControls(), frames_);
  RefreshWindows();
}

void DataConfigPage::RefreshWindows() {
  frame_.RepaintStrip();
  if (MyCanvas* canvas = frame_.canvas()) canvas->Refresh();
  panel_->Refresh();
}

void DataConfigPage::OnApplyDataConfig() {
  ProgramCommandBackend* commands = frame_.commands();
  if (commands == nullptr) return;
  // The extraction reads the entry as OnPortSetup left it, not the controls.
  const int result = commands->ExtractUserDataConfig(frames_.begin, frames_.end);
  if (result == kConfigBusy) {
    Prompts().Tell(&frame_.window(), kBusyMessage, "Apply");
  } else if (result == kNoTrace) {
    Prompts().Tell(&frame_.window(), "There is no trace to extract the data configuration from.", "Apply");
  } else if (result == 0) {
    // Enabled again when the job has ended.
    if (notice_ != nullptr) notice_->SetLabel(wxString());
    panel_->Disable();
  }
}

void DataConfigPage::ApplyFinished() {
  if (notice_ == nullptr) return;
  notice_->SetLabel(WxText(views::ApplyResultNotice(platform::Folder("tmp"))));
}

}  // namespace nelvo::gui
