#include "plomar/mainwindow/feed_selector.h"

#include <wx/textctrl.h>

#include "plomar/mainwindow/traffic_page.h"
#include "plomar/mainwindow/window1.h"
#include "plomar/model/module1.h"
#include "plomar/script/script_store.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/program_lock.h"
#include "plomar/workspace/feed_selection.h"

namespace plomar::mainwindow {

using namespace plomar::ui;
using namespace plomar::workspace;

namespace {

using Instance = SingleInstance<FeedSelector>;

std::string Decimal() { return Module1::strDecimalSeparator.empty() ? std::string(".") : Module1::strDecimalSeparator; }

plomar::Content* BoundContent(int64_t stream) {
  if (stream < 0 || stream >= static_cast<int64_t>(Messages::ChannelContent.size())) return nullptr;
  return &Messages::ChannelContent[static_cast<size_t>(stream)];
}

}  // namespace

FeedSelector::FeedSelector()
    : ui::Window("Channel Feed Selector", 568, 507,
                 {.style = wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX),
                  .min = {568, 507},
                  .max = {568, 507}}) {
  BeginBuild();
  CreateControls();
  EndBuild();
}

void FeedSelector::CreateControls() {
  auto label = [this](const char* name, const std::string& text, int x, int y, int w, int h) -> Label& {
    return Add<Label>(name, x, y, w, h, text);
  };
  auto radio = [this](int index, const std::string& caption, int x, int y, int w) -> RadioButton& {
    return Add<RadioButton>("RB_FeedSelection" + std::to_string(index), x, y, w, 20, caption, set_, index);
  };
  auto button = [this](const char* name, const std::string& caption, int x, int y, int w, int h) -> BevelButton& {
    BevelButton& b = Add<BevelButton>(name, x, y, w, h, caption);
    b.SetAcceptFocus(false);
    return b;
  };
  // Creation order is the focus order.
  radio(0, "From File", 20, 10, 200);
  radio(2, "Waveform Generator", 20, 148, 200).SetValue(true);
  radio(1, "Test Mode", 20, 78, 200);
  button("B_FileBrowse", "Browse", 470, 36, 80, 26).SetEnabled(false);
  Add<TextField>("T_FileName", 40, 36, 420, 26).SetEnabled(false);
  Add<Separator>("Separator1", 10, 70, 548, 2);
  Add<Separator>("Separator2", 10, 140, 548, 2);
  label("StaticText1", "Frequency (Hz)", 40, 210, 120, 22);
  TextField& frequency = Add<TextField>("T_Frequency", 162, 208, 120, 26);
  frequency.SetText("1000");
  label("StaticText2", "Amplitude (dBFs)", 40, 242, 120, 22);
  TextField& amplitude = Add<TextField>("T_Amplitude", 162, 240, 120, 26);
  amplitude.SetText("-10");
  if (auto* t = dynamic_cast<wxTextCtrl*>(amplitude.Widget())) t->SetHint("0");
  Add<Separator>("Separator3", 10, 318, 548, 2);
  button("B_Finish", "Finish", 234, 462, 100, 30);
  label("StaticText11", "Waveform", 40, 178, 120, 22);
  // The three explanations wrap within their areas, whole.
  label("Label1", "To have a distortion free waveform using loops, the frequency must obey a rule:", 300, 146, 258,
        52)
      .SetMultiline(true);
  label("Label2", "Fwf=Ffr x M / N", 300, 200, 110, 20);
  label("Label3",
        "Ffr is the frame rate and N is the number of frames required to complete M times the waveform.  Right "
        "click for suggestions",
        300, 222, 258, 68)
      .SetMultiline(true);
  label("L_SFN", "Number of frames in HW Loops :", 300, 292, 210, 20);
  label("L_N", "N=1", 415, 200, 65, 20);
  label("L_M", "M=1", 485, 200, 65, 20);
  PopupMenu& test = Add<PopupMenu>("PopTestMode", 40, 102, 260, 26);
  test.AddRows({"PRBS (X8+X6+X3+X2+1)", "Static 0 Logical value", "Static 1 Logical value"});
  test.SetListIndex(0);
  test.SetEnabled(false);
  label("Label4", "Must be common to all channels of a data port", 310, 98, 240, 36).SetMultiline(true);
  label("L_NbFr", "15", 512, 292, 46, 20);
  radio(3, "BTP /BRA", 20, 326, 200);
  button("B_RegFileBrowse", "Browse", 470, 372, 80, 26).SetEnabled(false);
  Add<TextField>("T_RegFileName", 40, 372, 420, 26).SetEnabled(false);
  label("Label6", "BRA Transaction File", 40, 350, 200, 20);
  Add<Separator>("Separator4", 10, 448, 548, 2);
  label("L_BRAInfo", "-", 40, 404, 510, 40).SetEnabled(false);
  PopupMenu& wf = Add<PopupMenu>("PopWF", 162, 176, 120, 26);
  wf.AddRows({"Sine", "Square", "Triangle"});
  wf.SetListIndex(0);

  set_->Action = [this](int index) { RB_FeedSelection_Action(index); };
  FindAs<BevelButton>("B_FileBrowse")->Action = [this] { B_FileBrowse_Action(); };
  FindAs<BevelButton>("B_RegFileBrowse")->Action = [this] { B_RegFileBrowse_Action(); };
  FindAs<BevelButton>("B_Finish")->Action = [this] { B_Finish_Action(); };
  frequency.KeyDown = [](int) { return false; };
  frequency.Widget()->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& e) {
    wxWindow* field = Find("T_Frequency")->Widget();
    wxPoint at = e.GetPosition() == wxDefaultPosition ? wxPoint(0, 0) : field->ScreenToClient(e.GetPosition());
    ShowSuggestions(at.x, at.y);
  });
}

void FeedSelector::ResetControls() {
  RB_FeedSelection(kWaveform).SetValue(true);
  FindAs<TextField>("T_FileName")->SetText("");
  FindAs<PopupMenu>("PopTestMode")->SetListIndex(0);
  FindAs<PopupMenu>("PopWF")->SetListIndex(0);
  FindAs<TextField>("T_Frequency")->SetText("1000");
  FindAs<TextField>("T_Amplitude")->SetText("-10");
  FindAs<Label>("L_N")->SetText("N=1");
  FindAs<Label>("L_M")->SetText("M=1");
  FindAs<Label>("L_NbFr")->SetText("15");
  FindAs<TextField>("T_RegFileName")->SetText("");
  Label* info = FindAs<Label>("L_BRAInfo");
  info->SetText("-");
  info->SetTextColor(ui::Color::RGB(0x000000));
}

void FeedSelector::OpenOn(int64_t stream, int64_t channel) {
  SetIconFile(ResourcePath("Plomar.ico").string());
  decimal_ = Decimal();
  stream_ = stream;
  channel_ = channel;
  ResetControls();
  plomar::Content* c = BoundContent(stream);
  if (c == nullptr) return;
  const FeedSelectorView v = OpenFeedSelector(*c, channel, decimal_);
  SetTitle(v.Title);
  FindAs<TextField>("T_FileName")->SetText(v.FileName);
  FindAs<PopupMenu>("PopTestMode")->SetListIndex(v.TestMode);
  FindAs<PopupMenu>("PopWF")->SetListIndex(v.Waveform);
  FindAs<TextField>("T_Frequency")->SetText(v.Frequency);
  FindAs<TextField>("T_Amplitude")->SetText(v.Amplitude);
  FindAs<Label>("L_N")->SetText(v.NText);
  FindAs<Label>("L_M")->SetText(v.MText);
  FindAs<Label>("L_NbFr")->SetText(v.FramesText);
  FindAs<TextField>("T_RegFileName")->SetText(v.RegFileName);
  Label* info = FindAs<Label>("L_BRAInfo");
  info->SetText(v.BraInfo);
  info->SetTextColor(ui::Color::RGB(v.BraInfoRed ? 0xFF0000 : 0x000000));
  min_capacity_ = v.MinCapacity;
  RB_FeedSelection(v.Choice).SetValue(true);
  RB_FeedSelection_Action(v.Choice);
}

void FeedSelector::RB_FeedSelection_Action(int index) {
  const FeedControls c = FeedControlsFor(index);
  if (!c.Known) return;
  for (const char* name : {"T_FileName", "B_FileBrowse"}) Find(name)->SetEnabled(c.File);
  Find("PopTestMode")->SetEnabled(c.TestMode);
  for (const char* name : {"T_Frequency", "T_Amplitude"}) Find(name)->SetEnabled(c.Waveform);
  for (const char* name : {"T_RegFileName", "B_RegFileBrowse", "L_BRAInfo"}) Find(name)->SetEnabled(c.Bra);
}

void FeedSelector::B_FileBrowse_Action() {
  const std::string path = GetDialogs().OpenFile("", {}, "");
  if (!path.empty()) FindAs<TextField>("T_FileName")->SetText(path);
}

void FeedSelector::B_RegFileBrowse_Action() {
  const std::string path = GetDialogs().OpenFile("", {}, "");
  if (!path.empty()) FindAs<TextField>("T_RegFileName")->SetText(path);
}

bool FeedSelector::T_Frequency_ConstructContextualMenu(MenuItem& base) {
  decimal_ = Decimal();
  const plomar::Content* c = BoundContent(stream_);
  if (c == nullptr) return true;
  for (const std::string& item : SuggestionItems(*c, FindAs<TextField>("T_Frequency")->Text(), decimal_))
    base.Append(item, item);
  return true;
}

bool FeedSelector::T_Frequency_ContextualMenuAction(MenuItem& hit) {
  plomar::Content* c = BoundContent(stream_);
  SuggestionResult r;
  if (c == nullptr || !ApplySuggestion(*c, channel_, hit.name, r)) return true;
  FindAs<TextField>("T_Frequency")->SetText(r.Frequency);
  FindAs<Label>("L_N")->SetText(r.NText);
  FindAs<Label>("L_M")->SetText(r.MText);
  FindAs<Label>("L_NbFr")->SetText(r.FramesText);
  return true;
}

void FeedSelector::ShowSuggestions(int x, int y) {
  MenuItem base;
  {
    ProgramLockGuard hold;
    T_Frequency_ConstructContextualMenu(base);
  }
  MenuPresenter* presenter = GetMenuPresenter();
  if (base.children.empty() || presenter == nullptr) return;
  MenuItem* hit = presenter->Popup(Find("T_Frequency")->Widget(), base, x, y);
  if (hit == nullptr) return;
  ProgramLockGuard hold;
  T_Frequency_ContextualMenuAction(*hit);
}

void FeedSelector::B_Finish_Action() {
  plomar::Content* c = BoundContent(stream_);
  if (c != nullptr) {
    decimal_ = Decimal();
    FeedSelectorInput in;
    in.Choice = set_->Selected();
    in.FileName = FindAs<TextField>("T_FileName")->Text();
    in.TestMode = FindAs<PopupMenu>("PopTestMode")->ListIndex();
    in.Waveform = FindAs<PopupMenu>("PopWF")->ListIndex();
    in.Frequency = FindAs<TextField>("T_Frequency")->Text();
    in.Amplitude = FindAs<TextField>("T_Amplitude")->Text();
    in.RegFileName = FindAs<TextField>("T_RegFileName")->Text();
    const FinishResult r = FinishFeed(*c, channel_, in, decimal_);
    if (r.Written) {
      FindAs<TextField>("T_Frequency")->SetText(r.Frequency);
      FindAs<TextField>("T_Amplitude")->SetText(r.Amplitude);
      if (MainWindowExists()) MainWindow().Page().FeedWritten(stream_, channel_ + 2);
    }
  }
  Close();
}

FeedSelector& ShowFeedSelector(int64_t stream, int64_t channel) {
  const bool existed = Instance::IsOpen();
  FeedSelector& w = Instance::Get();
  if (!existed || w.Stream() != stream || w.Channel() != channel) w.OpenOn(stream, channel);
  w.Show();
  if (w.Frame()) w.Frame()->Raise();
  return w;
}

FeedSelector* FeedSelectorWindow() {
  FeedSelector* w = Instance::Peek();
  return w != nullptr && w->Frame() != nullptr ? w : nullptr;
}

}  // namespace plomar::mainwindow
