#include "plomar/workspace/file_commands.h"

#include "plomar/ui/core/dialogs.h"
#include "platform/files.h"
#include "platform/numbers.h"

namespace plomar::workspace {
namespace fs = std::filesystem;

namespace {

constexpr int64_t kRecentScriptKind = 0;

const std::vector<ui::FileType> kScriptType = {{"Event List", {"lst", "txt"}}};
const std::vector<ui::FileType> kCsvType = {{"Event List", {"csv", "txt"}}};
const std::vector<ui::FileType> kLibraryType = {{"Stream Library", {"ssl", "txt"}}};

std::optional<fs::path> OpenDialog(const std::vector<ui::FileType>& type) {
  const std::string chosen = ui::GetDialogs().OpenFile("", type, "");
  if (chosen.empty()) return std::nullopt;
  return fs::path(chosen);
}

std::optional<fs::path> SaveDialog(const std::vector<ui::FileType>& type, const std::string& name) {
  const std::string chosen = ui::GetDialogs().SaveFile("", type, name, "");
  if (chosen.empty()) return std::nullopt;
  return fs::path(chosen);
}

}  // namespace

std::optional<std::string> FileMenuLoadMessage(int64_t result) {
  switch (result) {
    case -1:
      return "File Format revision not supported.";
    case -2:
      return "Invalid File Format";
    case -4:
      return "File not found";
    default:
      return std::nullopt;
  }
}

void FileMenuCommands::Show(const std::string& text) {
  if (props_.flgRemoteCommandRunning != 1) ui::MsgBox(text);
}

void FileMenuCommands::ShowLoadResult(int64_t result) {
  if (auto message = FileMenuLoadMessage(result)) Show(*message);
}

bool FileMenuCommands::Writable(const fs::path* file) {
  if (file == nullptr || CanWriteFile(*file)) return true;
  Show(kUnavailableForWrite);
  return false;
}

bool FileMenuCommands::SaveBeforeLoading(bool cancel_ends) {
  if (props_.flgScriptWasEdited != 1) return true;
  if (ui::GetDialogs().MessageBox("Do you want save your script before loading a new one?", "", ui::MsgButtons::YesNo,
                                  ui::MsgIcon::Stop) != ui::MsgResult::Yes)
    return true;
  if (!props_.FileToSave) {
    props_.FileToSave = SaveDialog(kScriptType, "EventList.lst");
    if (!props_.FileToSave && cancel_ends) return false;
  }
  if (!props_.FileToSave) {
    services_.FileSave(nullptr);  // writes nothing
    return true;
  }
  const fs::path file = *props_.FileToSave;
  services_.SetOpenRecent(file, kRecentScriptKind);
  if (!Writable(&file)) return false;
  // A save that failed after opening was reported by the writer; loading
  // over the script now would lose the edits it could not keep.
  return services_.FileSave(&file) == 0;
}

bool FileMenuCommands::OpenScript() {
  if (!SaveBeforeLoading(false)) return true;
  const std::optional<fs::path> file = OpenDialog(kScriptType);
  if (!file) return true;
  services_.SetMenuItemEnabled("menuFileSave", CanWriteFile(*file));
  // The reader makes the file the save target only once it loaded whole, so
  // a refused file never becomes the place the next Save writes to.
  ShowLoadResult(services_.FileLoad(*file, false));
  return true;
}

bool FileMenuCommands::AppendScript() {
  const std::optional<fs::path> file = OpenDialog(kScriptType);
  if (!file) return true;
  ShowLoadResult(services_.FileLoad(*file, true));
  return true;
}

bool FileMenuCommands::SaveScript() {
  if (props_.FileToSave) {
    props_.dModificationDate = services_.Today();
    const fs::path file = *props_.FileToSave;
    if (Writable(&file)) services_.FileSave(&file);
    return true;
  }
  const std::optional<fs::path> file = SaveDialog(kScriptType, "EventList.lst");
  if (!file) return true;
  props_.FileToSave = file;
  props_.dModificationDate = services_.Today();
  props_.dCreationDate = services_.Today();
  services_.SetTitle(props_.MainWindowTitle + " - " + file->filename().string());
  if (Writable(&*file)) services_.FileSave(&*file);
  return true;
}

bool FileMenuCommands::SaveScriptAs() {
  const std::optional<fs::path> file = SaveDialog(kScriptType, "EventList.lst");
  if (!file) {
    services_.FileSave(nullptr);
    return true;
  }
  if (!Writable(&*file)) return true;
  // The file carries the dates the script had; the new ones reach the next save.
  services_.FileSave(&*file);
  props_.FileToSave = file;
  props_.dModificationDate = services_.Today();
  props_.dCreationDate = services_.Today();
  services_.SetTitle(props_.MainWindowTitle + " - " + file->filename().string());
  return true;
}

bool FileMenuCommands::ExportScriptAsCsv() {
  const std::optional<fs::path> file = SaveDialog(kCsvType, "EventList.csv");
  const fs::path* target = file ? &*file : nullptr;
  if (Writable(target)) services_.FileExportCSVList(target);
  return true;
}

bool FileMenuCommands::OpenStreamLibrary() {
  const std::optional<fs::path> file = OpenDialog(kLibraryType);
  if (!file) return true;
  services_.SetMenuItemEnabled("FileSaveStreamLibrary", CanWriteFile(*file));
  // As with scripts: only a library that loaded becomes the save target
  // (the reader sets it), so a refused file is never overwritten.
  ShowLoadResult(services_.LoadStreamLibrary(*file));
  return true;
}

bool FileMenuCommands::SaveStreamLibrary() {
  if (props_.StreamLibFileToSave) {
    const fs::path file = *props_.StreamLibFileToSave;
    if (Writable(&file)) services_.SaveStreamLibrary(&file);
    return true;
  }
  return SaveStreamLibraryAs();
}

bool FileMenuCommands::SaveStreamLibraryAs() {
  const std::optional<fs::path> file = SaveDialog(kLibraryType, "StreamLib.ssl");
  if (file) props_.StreamLibFileToSave = file;
  const fs::path* target = file ? &*file : nullptr;
  if (Writable(target)) services_.SaveStreamLibrary(target);
  return true;
}

int64_t FileMenuCommands::DropScriptFile(const fs::path& file) {
  if (platform::ToUpper(file.filename().string()).find(".LST") == std::string::npos) return 0;
  if (!SaveBeforeLoading(true)) return 0;
  const int64_t result = services_.FileLoad(file, false);
  ShowLoadResult(result);
  return result;
}

}  // namespace plomar::workspace
