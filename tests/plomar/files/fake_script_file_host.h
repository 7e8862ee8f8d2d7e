/*
 * Stands in for the main window in tests by answering the procedures' questions from public fields
 * and noting their reports in others. A test sets the fields, runs a save or load, then reads them
 * back. The stream library is handed out by reference, so a load changes it in place, while a
 * script comes in through a move.
 */
#pragma once
// A main window for the script file procedures: records what they tell it
// and holds a script to save.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "plomar/files/scriptfile_host.h"
#include "tests/plomar/script/test_script_file_fixtures.h"

namespace plomar::scriptfile::test {

class FakeWindow : public ScriptFileHost {
 public:
  bool RemoteCommandRunning() const override { return remote; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void SetOpenRecent(const std::filesystem::path& file, int64_t kind) override { recent.emplace_back(file, kind); }
  void SetScriptEdited(bool value) override { edited = value; }
  ScriptDocument CurrentScript() override { return script; }
  void TakeLoadedScript(ScriptDocument&& loaded, const LoadResult&, bool) override {
    script = std::move(loaded);
    ++taken;
  }
  void SetSaveTarget(const std::filesystem::path& file) override { target = file; }
  ReadOptions LoadOptions() override { return {}; }
  StreamSets& StreamLibrary() override { return library; }
  void StreamLibraryLoaded(const std::filesystem::path& file) override { libraryTitle = file; }
  void StreamLibrarySaved(const std::filesystem::path& file) override {
    libraryTitle = file;
    libraryEdited = false;
  }

  bool remote = false;
  std::vector<std::string> messages;
  std::vector<std::pair<std::filesystem::path, int64_t>> recent;
  // Both edited flags start true, so a test can see a successful save clear them.
  bool edited = true;
  ScriptDocument script = RichScript();
  // Counts hand-overs, so zero proves that a failed load never delivered a script.
  int taken = 0;
  std::filesystem::path target;
  StreamSets library;
  std::filesystem::path libraryTitle;
  bool libraryEdited = true;
};

}  // namespace plomar::scriptfile::test
