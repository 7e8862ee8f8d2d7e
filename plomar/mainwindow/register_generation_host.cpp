#include "plomar/mainwindow/register_generation_host.h"

#include <map>
#include <memory>
#include <stdexcept>

#include "plomar/mainwindow/stream_editor_host.h"
#include "plomar/mainwindow/window1.h"
#include "plomar/model/module1.h"
#include "plomar/tools/register_command.h"

namespace plomar::mainwindow {

using namespace plomar::ui;

namespace {

std::unique_ptr<MainGenerationHost> g_host;
Window1* g_host_window = nullptr;

[[noreturn]] void Missing(const std::string& control) {
  throw std::runtime_error("the main window has no control " + control);
}

// The value of an address text: hexadecimal after "0x", else decimal.
int64_t AddressValue(const std::string& text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    return static_cast<int64_t>(Module1::StringValue(text));
  return static_cast<int64_t>(Module1::LeadingDecimal(text));
}

}  // namespace

ScriptView& MainGenerationHost::Script() { return w_; }
// The editor shows the set that took the stream, then closes.
void MainGenerationHost::StreamFiled(int64_t set, int64_t sampleInterval) {
  StreamFiledInEditor(set, sampleInterval, true);
}
int64_t MainGenerationHost::BootRowCode() const { return w_.Props().iBootRows; }
int64_t MainGenerationHost::BootColumnCode() const { return w_.Props().iBootCols; }
int64_t MainGenerationHost::SpotErrorFlag() const { return w_.Props().flgSpotError; }
void MainGenerationHost::SetSpotErrorFlag(int64_t flag) { w_.Props().flgSpotError = flag; }
bool MainGenerationHost::RemoteCommandRunning() const { return w_.RemoteCommandRunning(); }
void MainGenerationHost::ShowMessage(const std::string& text) { w_.ShowMessage(text); }

std::vector<std::string> MainGenerationHost::ControlEntries(const std::string& control) const {
  std::vector<std::string> entries;
  if (auto* pop = w_.FindAs<PopupMenu>(control)) {
    for (int i = 0; i < pop->ListCount(); ++i) entries.push_back(pop->List(i));
  } else if (auto* combo = w_.FindAs<ComboBox>(control)) {
    for (int i = 0; i < combo->ListCount(); ++i) entries.push_back(combo->List(i));
  } else {
    Missing(control);
  }
  return entries;
}

void MainGenerationHost::SelectControlEntry(const std::string& control, int64_t index) {
  if (auto* pop = w_.FindAs<PopupMenu>(control)) {
    pop->SetListIndex(static_cast<int>(index));
  } else if (auto* combo = w_.FindAs<ComboBox>(control)) {
    combo->SetListIndex(static_cast<int>(index));
  } else {
    Missing(control);
  }
}

void MainGenerationHost::SetControlText(const std::string& control, const std::string& text) {
  if (auto* combo = w_.FindAs<ComboBox>(control)) {
    combo->SetText(text);
  } else if (auto* field = w_.FindAs<TextField>(control)) {
    field->SetText(text);
  } else {
    Missing(control);
  }
}

void MainGenerationHost::SetControlChecked(const std::string& control, bool checked) {
  auto* box = w_.FindAs<CheckBox>(control);
  if (box == nullptr) Missing(control);
  box->SetValue(checked);
}

void InstallGenerationHost(Window1& window) {
  g_host = std::make_unique<MainGenerationHost>(window);
  g_host_window = &window;
  tools::SetGenerationHost(g_host.get());
}

void RemoveGenerationHost(Window1& window) {
  if (g_host_window != &window) return;
  tools::SetGenerationHost(nullptr);
  g_host.reset();
  g_host_window = nullptr;
}

int64_t ImportAndGenerate(Window1& window, const std::string& file, const std::string& address) {
  if (file.empty()) return RegisterImport::kFailed;
  const int64_t imported = window.ImportRegisterConfiguration(std::filesystem::path(file));
  tools::RegisterCommand* list = tools::OpenRegisterCommand();
  if (list == nullptr) return imported == 0 ? RegisterImport::kFailed : imported;
  const int64_t slave = AddressValue(address);
  if (slave >= 0 && slave < list->PopDeviceAddr().ListCount()) list->PopDeviceAddr().SetListIndex(static_cast<int>(slave));
  if (imported != 0) return imported;
  // A failed generation answers its own failure, not the import's 0.
  return list->GenerateMessageList().result;
}

}  // namespace plomar::mainwindow
