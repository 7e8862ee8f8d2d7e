/*
 * Runs the window's script and stream library loads, saves and the CSV export: it takes the state
 * from the host, lets the file code work on it and hands the outcome back. A load works on a copy
 * that reaches the host only after a good result, so a failed load leaves the window's data alone.
 * Edited flag, save target and recent list change only after that check.
 */
#include "plomar/files/scriptfile_host.h"

#include "platform/files.h"
#include "platform/text.h"

namespace plomar::scriptfile {

namespace {

// A remote command waits for no click: its result says it all.
void Report(ScriptFileHost& host, int64_t code) {
  if (!host.RemoteCommandRunning()) host.ShowMessage(kFileAccessError + std::to_string(code));
}

// A load that stopped part-way: the line it stopped at, in the file's name.
void ReportLine(ScriptFileHost& host, int64_t line, const std::filesystem::path& file) {
  if (!host.RemoteCommandRunning())
    host.ShowMessage(std::string(kFileAccessError) + "line " + std::to_string(line) + " of " + file.filename().string());
}

// A null file still goes down to SaveScriptFile, because its code depends on the form: -4 for
// FileSave, -3 for FinalizedFileSave. It comes back without a message.
int64_t Save(ScriptFileHost& host, const std::filesystem::path* file, const WriteOptions& options) {
  const ScriptDocument script = host.CurrentScript();
  const int64_t result = SaveScriptFile(file, script, options);
  if (file == nullptr) return result;
  if (result != 0) {
    Report(host, result);
    return result;
  }
  host.SetScriptEdited(false);
  if (options.Form == SaveForm::Full) host.SetOpenRecent(*file, kOpenRecentScript);
  return 0;
}

}  // namespace

int64_t FileSave(ScriptFileHost& host, const std::filesystem::path* file) { return Save(host, file, {}); }

int64_t FinalizedFileSave(ScriptFileHost& host, const std::filesystem::path* file, const Date& today) {
  WriteOptions options;
  options.Form = SaveForm::Finalized;
  options.SaveDate = today;
  return Save(host, file, options);
}

// An export leaves the edited flag and the recent list alone, since the script itself has not been
// saved.
int64_t FileExportCSVList(ScriptFileHost& host, const std::filesystem::path* file) {
  if (file == nullptr) return kSaveNoFile;
  const int64_t result = ExportCsvFile(file, host.CurrentScript());
  if (result != 0) Report(host, result);
  return result;
}

int64_t FileLoad(ScriptFileHost& host, const std::filesystem::path* file, bool append) {
  ScriptDocument script = host.CurrentScript();
  ReadOptions options = host.LoadOptions();
  options.Append = append;
  const LoadResult result = LoadScriptFile(file, script, options);
  if (result.Result == kLoadDamaged) {
    ReportLine(host, result.FailedLine, *file);
    return result.Result;
  }
  if (result.Result != kLoadOk) return result.Result;
  // A header alone brings no script: the file is listed as recent, but the script, save target and
  // edited flag stay as they were.
  if (result.HeaderOnly) {
    host.SetOpenRecent(*file, kOpenRecentScript);
    return kLoadOk;
  }
  // Only a file that loaded whole becomes the save target.
  if (!append) host.SetSaveTarget(*file);
  host.TakeLoadedScript(std::move(script), result, append);
  // After an append the window holds more than the file does, so the script counts as edited. Set
  // after the take-over, so this value stands.
  host.SetScriptEdited(append);
  host.SetOpenRecent(*file, kOpenRecentScript);
  return kLoadOk;
}

int64_t LoadStreamLibraryFile(ScriptFileHost& host, const std::filesystem::path* file) {
  StreamSets sets = host.StreamLibrary();
  const LibraryLoad load = LoadStreamLibrary(file, sets);
  // This result arises only once lines were read, so file is not null here.
  if (load.Result == kLibraryDamaged) {
    ReportLine(host, static_cast<int64_t>(load.FailedLine), *file);
    return load.Result;
  }
  if (load.Result != kLibraryOk) return load.Result;
  if (!load.HeaderOnly) {
    // The sets must be in place before the next call, which shows them.
    host.StreamLibrary() = std::move(sets);
    host.StreamLibraryLoaded(*file);
  }
  host.SetOpenRecent(*file, kOpenRecentLibrary);
  return kLibraryOk;
}

int64_t SaveStreamLibraryFile(ScriptFileHost& host, const std::filesystem::path* file) {
  const int64_t result = SaveStreamLibrary(file, host.StreamLibrary());
  if (file == nullptr) return result;
  if (result != 0) {
    Report(host, result);
    return result;
  }
  host.StreamLibrarySaved(*file);
  host.SetOpenRecent(*file, kOpenRecentLibrary);
  return 0;
}

}  // namespace plomar::scriptfile
