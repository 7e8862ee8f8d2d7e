#pragma once
// The File menu's script and stream library commands, and a script file
// dropped on the event list, written against what they need of the main
// window so that they run without a display. Questions and file dialogs go
// through plomar::ui::GetDialogs().
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/files.h"
#include "plomar/files/script_file.h"
#include "plomar/workspace/main_properties.h"

namespace plomar::workspace {

inline constexpr const char* kUnavailableForWrite =
    "The file is unavailble for write transactions.  Check if it is not Read-Only or locked by another "
    "application.";

// What a loader's result gives in the File menu: -1, -2 and -4 one line each.
std::optional<std::string> FileMenuLoadMessage(int64_t result);

using platform::CanWriteFile;

class FileMenuServices {
 public:
  virtual ~FileMenuServices() = default;
  // The window's reader with the append flag; 0, -1, -2, -4 (or -5, which the
  // reader reported itself).
  virtual int64_t FileLoad(const std::filesystem::path& file, bool append) = 0;
  // Writers: without a file they write nothing; a failure after the file
  // was opened they report themselves.
  virtual int64_t FileSave(const std::filesystem::path* file) = 0;
  virtual int64_t FileExportCSVList(const std::filesystem::path* file) = 0;
  virtual int64_t LoadStreamLibrary(const std::filesystem::path& file) = 0;
  virtual int64_t SaveStreamLibrary(const std::filesystem::path* file) = 0;
  virtual void SetOpenRecent(const std::filesystem::path& file, int64_t kind) = 0;
  virtual void SetTitle(const std::string& title) = 0;
  virtual void SetMenuItemEnabled(const std::string& item, bool enabled) = 0;
  virtual scriptfile::Date Today() const = 0;
};

class FileMenuCommands {
 public:
  FileMenuCommands(MainProperties& props, FileMenuServices& services) : props_(props), services_(services) {}

  // The handlers of menuFileLoad, FileAppendEventList, menuFileSave,
  // menuFileSaveAs, FileExportEventListasCSV, FileOpenStreamLibrary,
  // FileSaveStreamLibrary and FileSaveAsStreamLibrary; each reports the
  // command as handled.
  bool OpenScript();
  bool AppendScript();
  bool SaveScript();
  bool SaveScriptAs();
  bool ExportScriptAsCsv();
  bool OpenStreamLibrary();
  bool SaveStreamLibrary();
  bool SaveStreamLibraryAs();

  // A file dropped on the event list: one whose upper-cased name holds
  // ".LST" replaces the script, after Open Script's question when the script
  // was edited; a cancelled save dialog or a failed save there loads
  // nothing. The load's result, or 0 when nothing was loaded.
  int64_t DropScriptFile(const std::filesystem::path& file);

 private:
  // Open Script's question. False when the command must end (the save
  // failed, or the dialog was cancelled and `cancel_ends`).
  bool SaveBeforeLoading(bool cancel_ends);
  // False (with the write-failure message) when the file cannot be written.
  bool Writable(const std::filesystem::path* file);
  void Show(const std::string& text);
  void ShowLoadResult(int64_t result);

  MainProperties& props_;
  FileMenuServices& services_;
};

}  // namespace plomar::workspace
