#include "plomar/workspace/main_actions.h"

#include "plomar/model/module1.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/workspace/command_line.h"
#include "plomar/workspace/open_recent.h"

namespace plomar::workspace {
namespace fs = std::filesystem;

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
      result = host.ImportRegisterConfiguration(path);
      break;
    default:
      break;
  }
  if (auto message = LoadResultMessage(result)) ui::MsgBox(*message);
}

}  // namespace plomar::workspace
