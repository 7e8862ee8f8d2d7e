#include "plomar/ui/core/message_sink.h"

#include <cstdio>

#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/task.h"
#include "plomar/ui/core/ui_dispatch.h"

namespace plomar::ui {

void DialogMessageSink::Message(const std::string& text, const std::string& caption) {
  if (quiet_ && quiet_()) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return;
  }
  // A worker never touches a window, nor waits for a click: its box comes
  // up on the UI thread while it goes on.
  if (Thread::Current() != nullptr) {
    GetUiDispatcher().Post([text, caption] { GetDialogs().MessageBox(text, caption, MsgButtons::Ok, MsgIcon::None); });
    return;
  }
  GetDialogs().MessageBox(text, caption, MsgButtons::Ok, MsgIcon::None);
}

}  // namespace plomar::ui
