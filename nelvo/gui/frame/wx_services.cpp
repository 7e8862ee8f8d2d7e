#include "nelvo/gui/frame/wx_services.h"

#include <wx/artprov.h>
#include <wx/statbmp.h>
#include <wx/wx.h>

#include <utility>

#include "nelvo/gui/frame/user_prompts.h"
#include "nelvo/gui/text/wx_text.h"

namespace nelvo::gui {

namespace {

// A box that stands beside the program's windows instead of taking their
// input: whoever waits for its answer is called back (OK, Enter, Escape or
// its close button). It goes with the window it stands over, unanswered.
class StandingBox : public wxDialog {
 public:
  StandingBox(wxWindow* parent, const std::string& text, const std::string& caption, std::function<void()> answered)
      : wxDialog(parent, wxID_ANY, WxText(caption)), answered_(std::move(answered)) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmapBundle(wxART_INFORMATION, wxART_MESSAGE_BOX)),
             0, wxALL, 12);
    row->Add(new wxStaticText(this, wxID_ANY, WxText(text)), 1,
             wxTOP | wxRIGHT | wxBOTTOM | wxALIGN_CENTER_VERTICAL, 12);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 1, wxEXPAND);
    column->Add(CreateSeparatedButtonSizer(wxOK), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(column);
    // On the screen's middle, which the main window covers at its default
    // size: its own place and size may not be known yet when the box comes,
    // and a box at its corner would stand over its menu bar.
    CentreOnScreen();
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Answer(); }, wxID_OK);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Answer(); });
    // A box that came before its window is shown comes with it, over it.
    if (parent->IsShown()) {
      Show();
    } else {
      parent->Bind(wxEVT_SHOW, &StandingBox::OnParentShown, this);
    }
  }

 private:
  void OnParentShown(wxShowEvent& event) {
    event.Skip();
    if (!event.IsShown()) return;
    GetParent()->Unbind(wxEVT_SHOW, &StandingBox::OnParentShown, this);
    Show();
  }
  void Answer() {
    if (answered_) std::exchange(answered_, nullptr)();
    Destroy();
  }
  std::function<void()> answered_;
};

// The program's main window, unless it is going.
wxWindow* MainWindow() {
  wxWindow* top = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
  if (top == nullptr || top->IsBeingDeleted() || wxPendingDelete.Member(top)) return nullptr;
  return top;
}

}  // namespace

void WxBeeper::Beep(int, int) {
  // The toolkit's bell has no pitch or length; worker threads marshal it.
  if (wxIsMainThread()) {
    wxBell();
  } else if (wxTheApp != nullptr) {
    wxTheApp->CallAfter([] { wxBell(); });
  }
}

void WxMessageSink::Message(const std::string& text, const std::string& caption) {
  MessageThen(text, caption, nullptr);
}

void WxMessageSink::MessageThen(const std::string& text, const std::string& caption,
                                std::function<void()> answered) {
  if (!wxIsMainThread() && wxTheApp == nullptr) {
    // No window to show it in: nothing stands.
    if (answered) answered();
    return;
  }
  auto box = [text, caption, answered = std::move(answered)]() mutable {
    if (!answered) {
      Prompts().Tell(nullptr, text, caption);
      return;
    }
    // Whoever waits for the answer does not hold the windows meanwhile.
    wxWindow* over = MainWindow();
    if (over == nullptr) {
      answered();
      return;
    }
    new StandingBox(over, text, caption, std::move(answered));
  };
  if (wxIsMainThread()) {
    box();
  } else {
    wxTheApp->CallAfter(std::move(box));
  }
}

void InstallWxServices() {
  static WxBeeper beeper;
  static WxMessageSink sink;
  platform::SetBeeper(&beeper);
  platform::SetMessageSink(&sink);
}

}  // namespace nelvo::gui
