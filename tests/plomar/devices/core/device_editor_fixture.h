/*
 * Gives device editor tests a complete editor without a display. A test calls the logic's handlers
 * as the window would, then looks at the row models, the recording view, the scripted dialogs and
 * the device vector. The view points back to the logic, because setting the port type popup runs
 * the logic's change handler, as a user's choice does. The constructor joins these parts and
 * installs the dialogs, and the destructor takes the dialogs out again.
 */
#pragma once
// The device editor's logic over six row models and a recording view, with
// scripted dialogs, a recording beeper and a fresh base folder.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/fakes.h"
#include "plomar/devices/core/device_editor_logic.h"
#include "plomar/ui/core/dialogs.h"
#include "tests/support/temp_base.h"

namespace plomar::devices::test {

namespace fs = std::filesystem;

class RecordingView : public DeviceEditorView {
 public:
  void SetManufacturerLabel(const std::string& caption, bool visible) override {
    label = caption;
    label_visible = visible;
  }
  void SetPortTypeLabel(const std::string& caption) override { port_type_label = caption; }
  void ShowPicture(Well well, const std::string& file) override { pictures[well] = file; }
  // Acts like a user's choice: stores the row, counts the call and runs the change handler at
  // once, so the logic is entered again from inside a view call. ShowPortTypeRow only stores the
  // row, and popup_sets tells the two apart.
  void SetPortTypeRow(int64_t row) override {
    popup = row;
    ++popup_sets;
    if (logic != nullptr) logic->PopPortType_Change();
  }
  void ShowPortTypeRow(int64_t row) override { popup = row; }
  int64_t PortTypeRow() const override { return popup; }
  void SetEnabled(const std::string& control, bool on) override { enabled[control] = on; }
  bool RemoteCommandRunning() const override { return remote; }
  fs::path DocumentsFolder() const override { return documents; }

  DeviceEditorLogic* logic = nullptr;
  std::string label = "Manufacturer:";
  bool label_visible = false;
  std::string port_type_label = "Port 1 type";
  std::map<Well, std::string> pictures;
  int64_t popup = 0;
  int popup_sets = 0;
  // Looking up a control that was never set adds it as false.
  std::map<std::string, bool> enabled;
  bool remote = false;
  fs::path documents;
};

class DeviceEditorTest : public ::testing::Test {
 protected:
  DeviceEditorTest() {
    device.SetColumnCount(8);
    port.SetColumnCount(3);
    for (ui::RowModel* m : {&portReg, &range, &reg, &bitField}) m->SetColumnCount(4);
    // Members are built before this body runs, so the logic already exists and its address can be
    // taken.
    view.logic = &logic;
    view.documents = base_ / "Documents";
    fs::create_directories(view.documents);
    ui::SetDialogs(&dialogs);
  }
  // Runs before the members are destroyed, so the installed pointer never outlives the dialogs
  // object.
  ~DeviceEditorTest() override { ui::SetDialogs(nullptr); }

  static Device MakeDevice(const std::string& name, std::array<uint8_t, 6> id) {
    Device d(name);
    d.SCP_DevID_0 = id[0];
    d.SCP_DevID_1 = id[1];
    d.SCP_DevID_2 = id[2];
    d.SCP_DevID_3 = id[3];
    d.SCP_DevID_4 = id[4];
    d.SCP_DevID_5 = id[5];
    return d;
  }
  // Binary mode keeps the \r\n of device files as written.
  static void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& r : dialogs.requests())
      if (r.kind == "message") out.push_back(r.text);
    return out;
  }
  std::vector<std::string> Row(const ui::RowModel& m, int row) const {
    std::vector<std::string> out;
    for (int c = 0; c < m.ColumnCount(); ++c) out.push_back(m.Cell(row, c));
    return out;
  }
  // The body needs its own line ends; the closing tag follows it directly.
  std::string Description(const std::string& device_line, const std::string& body = "") const {
    return "<!-- Device/Product Description -->\r\n" + device_line + "\r\n" + body + "</Device>\r\n";
  }

  qvo::test::TempBase base_;
  platform::ScopedServices services;
  ui::ScriptedDialogs dialogs;
  ui::RowModel device, port, portReg, range, reg, bitField;
  RecordingView view;
  std::vector<Device> devices;
  // Stays last: it is built from the models, the view and the devices above, and members are
  // created in the order of declaration.
  DeviceEditorLogic logic{{device, port, portReg, range, reg, bitField}, view, devices};
};

}  // namespace plomar::devices::test
