#pragma once
// The program's own command files served on DllComTimer: the main window as
// the command table reaches it. The table and the tick are headless
// (plomar/generation/own_command_file.h); this class only lends them the
// window's procedures and controls.
#include <array>
#include <filesystem>
#include <string>

#include "plomar/generation/own_command_file.h"

namespace plomar::mainwindow {

class Window1;

class OwnCommandHost final : public generation::RemoteCommandHost {
 public:
  explicit OwnCommandHost(Window1& window);
  // DllComTimer's tick serves the command file.
  void Bind();
  void Tick();

  // Code 10 runs on the UI thread: it waits at most 2 s for an analyzer that
  // still has a command, then answers kLinkBusy (the client may ask again),
  // and at most 2 s for the analyzer to take its line, else kLinkNoAnswer.
  generation::AnalyzerPolling handOver;

  void SetRemoteCommandRunning(bool running) override;
  int64_t VersionCode() const override;
  int64_t FileLoad(const std::filesystem::path& file, bool append) override;
  generation::FileRef FileToSave() const override;
  void SetFileToSave(const std::filesystem::path& file) override;
  int64_t FileSave(const std::filesystem::path& file) override;
  int64_t ImportAndGenerate(const std::string& file, const std::string& address) override;
  int64_t NewEventList() override;
  int64_t FileDefinitionLoad(const std::filesystem::path& file) override;
  void SetPingInsertion(bool on, const std::string& period, int64_t ssp) override;
  int64_t LoadStreamLibrary(const std::filesystem::path& file) override;
  void SetSupportFiles(const std::array<generation::FileRef, 4>& files) override;
  void SetScriptVariables(const std::string& text) override;
  std::string ScriptVariables() const override;
  std::string TakeScriptVariablesField() override;
  generation::GenerationSnapshot Snapshot(const std::string& scriptVar) override;
  generation::AnalyzerPolling HandOverPolling() const override { return handOver; }

 private:
  Window1& w_;
};

}  // namespace plomar::mainwindow
