#include "nelvo/gui/frame/wx_services.h"

#include <wx/wx.h>

#include "nelvo/gui/frame/user_prompts.h"

namespace nelvo::gui {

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
  auto box = [text, caption, answered = std::move(answered)] {
    Prompts().Tell(nullptr, text, caption);
    if (answered) answered();
  };
  if (wxIsMainThread()) {
    box();
  } else {
    wxTheApp->CallAfter(box);
  }
}

void InstallWxServices() {
  static WxBeeper beeper;
  static WxMessageSink sink;
  platform::SetBeeper(&beeper);
  platform::SetMessageSink(&sink);
}

}  // namespace nelvo::gui
