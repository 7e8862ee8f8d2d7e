#pragma once
// The main window as the finalized script window's saves and sends see it,
// and the messages they showed.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plomar/generation/generation_run.h"
#include "plomar/generation/script_view_send.h"
#include "plomar/ui/core/dialogs.h"
#include "tests/plomar/files/fake_script_file_host.h"
#include "tests/plomar/generation/taking_analyzer.h"

namespace plomar::test {

class FakeScriptViewMain : public generation::ScriptViewMain {
 public:
  bool RemoteCommandRunning() const override { return files.remote; }
  std::optional<std::filesystem::path> FileToSave() const override { return fileToSave; }
  scriptfile::ScriptFileHost& ScriptFiles() override { return files; }
  scriptfile::Date Today() const override { return {17, 12, 2026}; }
  void SetCommandFile(const std::filesystem::path& file) override { commandFile = file; }
  generation::GenerationSnapshot SendSnapshot() override {
    generation::GenerationSnapshot s = generation::TakeSnapshot(settings, pingTicked, scriptVar);
    const int64_t pcm = s.xml.iPCMFreq;
    s.xml = xml;
    s.xml.iPCMFreq = pcm;
    return s;
  }
  void StoreXml(const std::vector<std::string>& lines) override { strXML = lines; }
  // An analyzer that keeps an earlier command is given up on at once.
  generation::AnalyzerPolling HandOverPolling() const override {
    generation::AnalyzerPolling polling;
    polling.periodMs = 0;
    polling.handOverPolls = 3;
    if (analyzerTakes) polling.afterSleep = plomar::test::TakeHandedOverLine;
    return polling;
  }
  // Whether an analyzer takes what is handed over.
  bool analyzerTakes = true;

  scriptfile::test::FakeWindow files;  // remote: flgRemoteCommandRunning
  std::optional<std::filesystem::path> fileToSave;
  std::optional<std::filesystem::path> commandFile;
  generation::GenerationSettings settings;
  bool pingTicked = false;  // CB_PingInsert
  std::string scriptVar;
  generation::XmlSettings xml;  // the window's settings that the XML reads
  std::vector<std::string> strXML;
};

// The texts of the message boxes shown, in order.
inline std::vector<std::string> Shown(const ui::ScriptedDialogs& dialogs) {
  std::vector<std::string> texts;
  for (const auto& r : dialogs.requests())
    if (r.kind == "message") texts.push_back(r.text);
  return texts;
}

// Installs scripted dialogs for the scope.
class DialogScope {
 public:
  DialogScope() { ui::SetDialogs(&dialogs); }
  ~DialogScope() { ui::SetDialogs(nullptr); }
  DialogScope(const DialogScope&) = delete;
  DialogScope& operator=(const DialogScope&) = delete;
  ui::ScriptedDialogs dialogs;
};

}  // namespace plomar::test
