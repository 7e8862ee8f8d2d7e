#include "plomar/mainwindow/own_command_host.h"

#include "plomar/files/scriptfile_host.h"
#include "plomar/generation/automator_definition.h"
#include "plomar/mainwindow/finalize_host.h"
#include "plomar/mainwindow/register_generation_host.h"
#include "plomar/mainwindow/window1.h"
#include "plomar/tools/about.h"
#include "plomar/ui/controls.h"
#include "plomar/workspace/event_list.h"
#include "plomar/workspace/traffic_settings.h"

namespace plomar::mainwindow {

namespace fs = std::filesystem;

// The hand-over runs inside the UI thread's tick: two seconds each for the
// analyzer's previous command and for it to take this one.
OwnCommandHost::OwnCommandHost(Window1& window) : w_(window) {
  handOver = generation::WindowThreadHandOver(handOver);
}

void OwnCommandHost::Bind() {
  if (ui::Timer* timer = w_.FindTimer("DllComTimer")) timer->Action = [this] { Tick(); };
}

void OwnCommandHost::Tick() {
  generation::OwnCommandTick([this](const std::string& line) { return generation::ExecRemoteCommand(*this, line); });
}

void OwnCommandHost::SetRemoteCommandRunning(bool running) { w_.Props().flgRemoteCommandRunning = running ? 1 : 0; }

int64_t OwnCommandHost::VersionCode() const {
  const workspace::Version v = tools::InstalledVersion();
  return v.major * 65536 + v.minor * 256 + v.bug;
}

int64_t OwnCommandHost::FileLoad(const fs::path& file, bool append) { return scriptfile::FileLoad(w_, &file, append); }

generation::FileRef OwnCommandHost::FileToSave() const { return w_.Props().FileToSave; }

void OwnCommandHost::SetFileToSave(const fs::path& file) { w_.SetSaveTarget(file); }

int64_t OwnCommandHost::FileSave(const fs::path& file) { return w_.FileSave(&file); }

int64_t OwnCommandHost::ImportAndGenerate(const std::string& file, const std::string& address) {
  return mainwindow::ImportAndGenerate(w_, file, address);
}

int64_t OwnCommandHost::NewEventList() { return w_.EventEditor().NewEventList(); }

int64_t OwnCommandHost::FileDefinitionLoad(const fs::path& file) {
  workspace::MainProperties& p = w_.Props();
  generation::AutomatorOptions options = p.Automator();
  const int64_t result = generation::FileDefinitionLoad(&file, options);
  p.SetAutomator(options);
  return result;
}

void OwnCommandHost::SetPingInsertion(bool on, const std::string& period, int64_t ssp) {
  // Set as a user sets them: their handlers keep iInsertPing.
  if (auto* box = w_.FindAs<ui::CheckBox>("CB_PingInsert")) box->SetValue(on);
  if (auto* field = w_.FindAs<ui::TextField>("T_PingFrame")) {
    field->SetText(period);
    // As the field's losing the focus has it: "1" reads "2".
    if (workspace::PingRule(on, period).FieldBecomesTwo) field->SetText("2");
  }
  w_.Props().iInsertSSP = ssp;
}

int64_t OwnCommandHost::LoadStreamLibrary(const fs::path& file) { return w_.LoadStreamLibrary(file); }

void OwnCommandHost::SetSupportFiles(const std::array<generation::FileRef, 4>& files) {
  workspace::MainProperties& p = w_.Props();
  p.fileUserMsg = files[0];
  p.fileI2CScript = files[1];
  p.fileUserDLL = files[2];
  p.fileUserRegister = files[3];
  w_.LoadSupportFiles();
}

void OwnCommandHost::SetScriptVariables(const std::string& text) {
  w_.Props().strScriptVar = text;
  if (auto* field = w_.FindAs<ui::TextField>("T_ScriptVar")) field->SetText(text);
}

std::string OwnCommandHost::ScriptVariables() const { return w_.Props().strScriptVar; }

std::string OwnCommandHost::TakeScriptVariablesField() {
  workspace::MainProperties& p = w_.Props();
  if (auto* field = w_.FindAs<ui::TextField>("T_ScriptVar")) p.strScriptVar = field->Text();
  return p.strScriptVar;
}

generation::GenerationSnapshot OwnCommandHost::Snapshot(const std::string& scriptVar) {
  return WindowSnapshot(w_, scriptVar);
}

}  // namespace plomar::mainwindow
