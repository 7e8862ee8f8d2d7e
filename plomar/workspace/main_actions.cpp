#include "plomar/workspace/main_actions.h"

#include <map>

#include "platform/files.h"
#include "plomar/model/module1.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/workspace/command_line.h"
#include "plomar/workspace/file_commands.h"
#include "plomar/workspace/open_recent.h"

namespace plomar::workspace {
namespace fs = std::filesystem;

namespace {

std::map<OtherWindow, std::function<void()>>& OtherWindows() {
  static std::map<OtherWindow, std::function<void()>> windows;
  return windows;
}

}  // namespace

void RegisterOtherWindow(OtherWindow which, std::function<void()> close) { OtherWindows()[which] = std::move(close); }

void WithdrawOtherWindow(OtherWindow which) { OtherWindows().erase(which); }

std::vector<OtherWindow> CloseRegisteredWindows() {
  std::vector<OtherWindow> closed;
  for (int i = static_cast<int>(OtherWindow::About); i <= static_cast<int>(OtherWindow::Automator); ++i) {
    const auto which = static_cast<OtherWindow>(i);
    if (which == OtherWindow::EditBlockList && Module1::flgShowBlockOpen != 1) continue;
    if (which == OtherWindow::ShowScriptCriterions && Module1::flgShowCriterionOpen != 1) continue;
    if (which == OtherWindow::VCDLoad && Module1::flgVCDLoadOpen != 1) continue;
    auto it = OtherWindows().find(which);
    if (it == OtherWindows().end()) continue;
    // Closing may withdraw the entry; the action runs from a copy.
    const std::function<void()> close = it->second;
    if (close) close();
    closed.push_back(which);
  }
  return closed;
}

bool SaveBeforeLeaving(MainWindowHost& host, const std::string& question, bool name_in_title) {
  if (host.ScriptEdited() != 1) return true;
  ui::Dialogs& dialogs = ui::GetDialogs();
  if (dialogs.MessageBox(question, "", ui::MsgButtons::YesNo, ui::MsgIcon::Stop) != ui::MsgResult::Yes) return true;
  std::optional<fs::path> file = host.FileToSave();
  if (!file) {
    const std::string chosen = dialogs.SaveFile("", {{"Event List", {"lst", "txt"}}}, "EventList.lst", "");
    if (chosen.empty()) {
      host.SetFileToSave(std::nullopt);
      return false;
    }
    file = fs::path(chosen);
    host.SetFileToSave(file);
  }
  if (name_in_title) host.SetTitle(host.MainWindowTitle() + " - " + file->filename().string());
  // As File > Save refuses it: what is no writable regular file (a device,
  // a pipe, a read-only file) is not replaced, and the script stays.
  if (!platform::CanWriteFile(*file)) {
    ui::MsgBox(kUnavailableForWrite);
    return false;
  }
  return host.FileSave(&*file) == 0;
}

bool CloseMainWindow(MainWindowHost& host) {
  if (!SaveBeforeLeaving(host, kSaveBeforeClosing, false)) return false;
  host.EndTasks();
  const fs::path automator = LocateFixedFile(kAutomatorFile);
  FileDefinitionSave(&automator, host.Automator());
  // A settings file that cannot be written keeps its old content; the other
  // windows still close, since their models go with the main window.
  WriteSupportFileSettings(host.Support());
  host.CloseOtherWindows();
  return true;
}

void OpenRecentItemAction(MainWindowHost& host, const std::string& caption) {
  if (caption == kClearAllItems) {
    host.OpenRecentChanged(ClearOpenRecent());
    return;
  }
  const int64_t entry = OpenRecentEntry(caption);
  if (entry < 0) return;
  const fs::path path(Module1::OpenRecentFilePath[entry]);
  const int64_t kind = Module1::OpenRecentFileType[entry];
  int64_t result = 0;
  switch (kind) {
    case kRecentScript:
      if (!SaveBeforeLeaving(host, kSaveBeforeLoading, true)) return;
      result = host.FileLoad(path);
      break;
    case kRecentStreamLibrary:
      result = host.LoadStreamLibrary(path);
      break;
    case kRecentRegisterFile:
      // The import says itself what failed: a missing file or a bad line.
      host.ImportRegisterConfiguration(path);
      return;
    default:
      break;
  }
  if (auto message = LoadResultMessage(result)) ui::MsgBox(*message);
}

}  // namespace plomar::workspace
