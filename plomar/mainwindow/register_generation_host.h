#pragma once
// The main window as the register configuration's generation reaches it:
// its lists, its check flag and the traffic page's controls, which are set
// as a user sets them so that their handlers store the settings. Also code
// 7 of the program's own command file: import a register file and generate.
#include <cstdint>
#include <string>
#include <vector>

#include "plomar/script/register_generation.h"

namespace plomar::mainwindow {

class Window1;

class MainGenerationHost final : public GenerationHost {
 public:
  explicit MainGenerationHost(Window1& window) : w_(window) {}

  ScriptView& Script() override;
  int64_t BootRowCode() const override;
  int64_t BootColumnCode() const override;
  int64_t SpotErrorFlag() const override;
  void SetSpotErrorFlag(int64_t flag) override;
  std::vector<std::string> ControlEntries(const std::string& control) const override;
  void SelectControlEntry(const std::string& control, int64_t index) override;
  void SetControlText(const std::string& control, const std::string& text) override;
  void SetControlChecked(const std::string& control, bool checked) override;
  void StreamFiled(int64_t set, int64_t sampleInterval) override;
  bool RemoteCommandRunning() const override;
  void ShowMessage(const std::string& text) override;

 private:
  Window1& w_;
};

// Makes the window the host of every generation while it lives.
void InstallGenerationHost(Window1& window);
void RemoveGenerationHost(Window1& window);

// Code 7: imports `file` into the register configuration list, takes the
// default slave address from `address` ("0x" and hexadecimal digits, else
// decimal) and, when the import read the file, generates at once. The
// import's failure (-4, also for an empty path) or the generation's.
int64_t ImportAndGenerate(Window1& window, const std::string& file, const std::string& address);

}  // namespace plomar::mainwindow
