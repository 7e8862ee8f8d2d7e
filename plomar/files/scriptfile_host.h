#pragma once
// What the script file procedures need of the main window. The main window
// implements it; tests use a fake. The procedures below are the main
// window's FileSave, FileLoad, FileExportCSVList and the stream library's
// load and save, with the window's part behind this interface.
#include <cstdint>
#include <filesystem>
#include <string>

#include "plomar/files/script_file.h"
#include "plomar/files/stream_library.h"

namespace plomar::scriptfile {

inline constexpr const char* kFileAccessError = "File Access Error : ";
inline constexpr int64_t kOpenRecentScript = 0;
inline constexpr int64_t kOpenRecentLibrary = 1;

class ScriptFileHost {
 public:
  virtual ~ScriptFileHost() = default;
  virtual bool RemoteCommandRunning() const = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  virtual void SetOpenRecent(const std::filesystem::path& file, int64_t kind) = 0;
  virtual void SetScriptEdited(bool edited) = 0;

  // The script the window holds now, settings and controls included.
  virtual ScriptDocument CurrentScript() = 0;
  // A script that loaded whole: the window takes it over, rebuilds its rows,
  // refreshes its set-up controls (rounding values to their steps), brings
  // the device editor in line when devices were replaced and checks it.
  virtual void TakeLoadedScript(ScriptDocument&& script, const LoadResult& result, bool append) = 0;
  // Title and save target name the file.
  virtual void SetSaveTarget(const std::filesystem::path& file) = 0;
  // Automator tags, macro expansion, default ports and prototypes.
  virtual ReadOptions LoadOptions() = 0;

  virtual StreamSets& StreamLibrary() = 0;
  // The library editor's title names the file; after a load it shows the
  // new sets, after a save its edited flag is cleared.
  virtual void StreamLibraryLoaded(const std::filesystem::path& file) = 0;
  virtual void StreamLibrarySaved(const std::filesystem::path& file) = 0;
};

// 0, -4 without a file, else the error code after "File Access Error : ".
int64_t FileSave(ScriptFileHost& host, const std::filesystem::path* file);
// The finalized-script window's save: 0, -3 without a file, else the code.
int64_t FinalizedFileSave(ScriptFileHost& host, const std::filesystem::path* file, const Date& today);
int64_t FileExportCSVList(ScriptFileHost& host, const std::filesystem::path* file);
// 0, -1, -2, -4, or -5 when the file stopped part-way (message shown); the
// script held before stays whole unless the result is 0.
int64_t FileLoad(ScriptFileHost& host, const std::filesystem::path* file, bool append);

int64_t LoadStreamLibraryFile(ScriptFileHost& host, const std::filesystem::path* file);
int64_t SaveStreamLibraryFile(ScriptFileHost& host, const std::filesystem::path* file);

}  // namespace plomar::scriptfile
