/*
 * Routes message boxes and file requests through one process-wide pointer; with nothing installed,
 * a silent object refuses at once. The scripted object logs a request first, then takes the next
 * queued answer. Message results wait in one queue, while open, save and folder requests share
 * another, so paths must be queued in the order of those calls.
 */
#include "plomar/ui/core/dialogs.h"

#include <atomic>

namespace plomar::ui {

namespace {
// YesNo offers no Cancel, so its refusal is No; OkCancel and YesNoCancel both reach the default.
MsgResult Refusal(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::Ok:
      return MsgResult::Ok;
    case MsgButtons::YesNo:
      return MsgResult::No;
    default:
      return MsgResult::Cancel;
  }
}

class SilentDialogs : public Dialogs {
 public:
  MsgResult MessageBox(const std::string&, const std::string&, MsgButtons buttons, MsgIcon) override {
    return Refusal(buttons);
  }
  std::string OpenFile(const std::string&, const std::vector<FileType>&, const std::string&) override { return {}; }
  std::string SaveFile(const std::string&, const std::vector<FileType>&, const std::string&,
                       const std::string&) override {
    return {};
  }
  std::string SelectFolder(const std::string&, const std::string&) override { return {}; }
};

// The atomic guards the pointer alone: an installed object must stay alive until it is replaced
// and no caller still uses it.
std::atomic<Dialogs*> g_dialogs{nullptr};
}  // namespace

void SetDialogs(Dialogs* dialogs) { g_dialogs.store(dialogs); }

Dialogs& GetDialogs() {
  static SilentDialogs silent;
  // One load serves both the test and the dereference, so a SetDialogs(nullptr) in between cannot
  // yield a null reference.
  Dialogs* d = g_dialogs.load();
  return d ? *d : silent;
}

void MsgBox(const std::string& text, const std::string& caption) {
  GetDialogs().MessageBox(text, caption, MsgButtons::Ok, MsgIcon::None);
}

MsgResult ScriptedDialogs::MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                                      MsgIcon icon) {
  Request r;
  r.kind = "message";
  r.text = text;
  r.caption = caption;
  r.buttons = buttons;
  r.icon = icon;
  requests_.push_back(std::move(r));
  if (results_.empty()) return Refusal(buttons);
  MsgResult result = results_.front();
  results_.pop_front();
  return result;
}

// An empty path queued on purpose scripts a cancel in mid-sequence: with "" then "/a" queued, the
// first request is cancelled and the second gets "/a".
std::string ScriptedDialogs::NextPath() {
  if (paths_.empty()) return {};
  std::string p = std::move(paths_.front());
  paths_.pop_front();
  return p;
}

std::string ScriptedDialogs::OpenFile(const std::string& title, const std::vector<FileType>& types,
                                      const std::string&) {
  Request r;
  r.kind = "open";
  r.text = title;
  r.types = types;
  requests_.push_back(std::move(r));
  return NextPath();
}

std::string ScriptedDialogs::SaveFile(const std::string& title, const std::vector<FileType>& types,
                                      const std::string& proposed_name, const std::string&) {
  Request r;
  r.kind = "save";
  r.text = title;
  r.types = types;
  r.proposed_name = proposed_name;
  requests_.push_back(std::move(r));
  return NextPath();
}

std::string ScriptedDialogs::SelectFolder(const std::string& title, const std::string&) {
  Request r;
  r.kind = "folder";
  r.text = title;
  requests_.push_back(std::move(r));
  return NextPath();
}

}  // namespace plomar::ui
