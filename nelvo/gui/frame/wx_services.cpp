#include "nelvo/gui/frame/wx_services.h"

#include <wx/wx.h>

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
  wxString wx_text = wxString::FromUTF8(text), wx_caption = wxString::FromUTF8(caption);
  if (wxIsMainThread()) {
    wxMessageBox(wx_text, wx_caption);
  } else if (wxTheApp != nullptr) {
    wxTheApp->CallAfter([wx_text, wx_caption] { wxMessageBox(wx_text, wx_caption); });
  }
}

void InstallWxServices() {
  static WxBeeper beeper;
  static WxMessageSink sink;
  platform::SetBeeper(&beeper);
  platform::SetMessageSink(&sink);
}

}  // namespace nelvo::gui
