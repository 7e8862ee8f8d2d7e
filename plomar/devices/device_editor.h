#pragma once
// The device library editor window: the script's devices with their IDs,
// manufacturers and icons, the first device's ports, ranges, registers and
// bit fields, and the File commands of description files. One window at
// most; its logic is DeviceEditorLogic.
#include <functional>
#include <memory>
#include <string>

#include "plomar/devices/core/device_editor_logic.h"
#include "plomar/ui/controls.h"
#include "plomar/ui/image_well.h"
#include "plomar/ui/list_box.h"
#include "plomar/ui/menu_bar.h"
#include "plomar/ui/radio_button.h"
#include "plomar/ui/window.h"

namespace plomar::devices {

class DeviceEditor : public ui::Window, private DeviceEditorView {
 public:
  DeviceEditor();
  ~DeviceEditor() override;

  // The open window, or a new one, made, opened and shown.
  static DeviceEditor& Instance();
  static DeviceEditor* IfOpen();

  // Whether a command of the program's command file runs (set by the main
  // window; no message box then).
  static inline std::function<bool()> remote_command_running;

  DeviceEditorLogic& Logic() { return *logic_; }
  ui::MenuBar& MenuBar3() { return *menu_; }
  ui::ListBox& ListboxDevice() { return *lists_[0]; }
  ui::ListBox& ListboxPort() { return *lists_[1]; }
  ui::ListBox& ListboxPortReg() { return *lists_[2]; }
  ui::ListBox& ListboxRange() { return *lists_[3]; }
  ui::ListBox& ListboxRegister() { return *lists_[4]; }
  ui::ListBox& ListboxBitField() { return *lists_[5]; }
  ui::ImageWell& Well(devices::Well which);
  ui::PopupMenu& PopPortType() { return *pop_port_type_; }
  ui::Label& L_ManID() { return *l_man_id_; }
  ui::Label& L_PortType() { return *l_port_type_; }
  ui::TabPanel& TabPanel1() { return *tabs_; }

 private:
  void CreateControls();
  // Binds a list's cell clicks, edits and keys (no key handler when null).
  void Wire(ui::ListBox& list, bool (DeviceEditorLogic::*click)(int64_t, int64_t),
            void (DeviceEditorLogic::*action)(int64_t, int64_t), bool (DeviceEditorLogic::*key)(int));
  void CommitEdits(ui::ListBox* except = nullptr);
  void AddMenuHandlers();
  void Event_Open();

  // DeviceEditorView
  void SetManufacturerLabel(const std::string& caption, bool visible) override;
  void SetPortTypeLabel(const std::string& caption) override;
  void ShowPicture(devices::Well well, const std::string& file) override;
  void SetPortTypeRow(int64_t row) override;
  void ShowPortTypeRow(int64_t row) override;
  int64_t PortTypeRow() const override;
  void SetEnabled(const std::string& control, bool enabled) override;
  bool RemoteCommandRunning() const override;
  std::filesystem::path DocumentsFolder() const override;

  std::unique_ptr<ui::MenuBar> menu_;
  ui::ListBox* lists_[6] = {};
  ui::ImageWell* wells_[3] = {};
  ui::PopupMenu* pop_port_type_ = nullptr;
  ui::Label* l_man_id_ = nullptr;
  ui::Label* l_port_type_ = nullptr;
  ui::TabPanel* tabs_ = nullptr;
  std::unique_ptr<DeviceEditorLogic> logic_;
};

// The script reader replaced the devices: an open editor shows them and then
// closes; a closed one stays closed. From another thread the work is posted
// to the UI thread.
void DevicesReplaced();

}  // namespace plomar::devices
