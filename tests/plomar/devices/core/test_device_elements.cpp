// The device editor's ports, port registers, port types, ranges, registers,
// bit fields and their icons, on row models without a display.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "plomar/model/device_file.h"
#include "plomar/model/module1.h"
#include "tests/plomar/devices/core/device_editor_fixture.h"
#include "tests/plomar/devices/core/device_records.h"

namespace plomar::devices::test {
namespace {

using Strings = std::vector<std::string>;

// Starts each test with one device, "Dev", listed and selected, so that the add buttons have a
// device to work on.
class ElementsTest : public DeviceEditorTest {
 protected:
  void SetUp() override {
    logic.SetPortRegList();
    devices = {MakeDevice("Dev", {0x10, 0x01, 0x2A, 0x00, 0x07, 0x00})};
    // The device was put straight into the vector, so the lists must be refreshed before row 0
    // exists to be clicked.
    logic.RefreshListBoxes();
    logic.ListboxDevice_CellClick(0, 0);
  }
  // Looked up anew on each call, because clearing or importing devices replaces the vector's
  // elements.
  Device& Dev() { return devices[0]; }
  // Types text into a cell and ends the edit, as the list does.
  void Type(ui::RowModel& list, int row, int column, const std::string& text,
            void (DeviceEditorLogic::*action)(int64_t, int64_t)) {
    // Setting the cell changes the row model only; the action handler then carries the text into
    // the device, or refuses it and restores the cell.
    list.SetCell(row, column, text);
    (logic.*action)(row, column);
  }
};

// ---- Ports

TEST_F(ElementsTest, PortListAddEditRemove) {
  // Adding a port also makes it current, which is why its controls are enabled before any click.
  logic.B_AddPort_Action();
  ASSERT_EQ(Dev().Ports.size(), 1u);
  EXPECT_EQ(Row(port, 0), (Strings{"", "1", "Port Function"}));
  EXPECT_EQ(Dev().Ports[0].ID, 1);
  EXPECT_EQ(logic.iCurrentPort, 0);
  for (const char* c : {"PopPortType", "B_Reset", "ListboxPortReg"}) EXPECT_TRUE(view.enabled[c]) << c;

  logic.ListboxPort_CellClick(0, 1);
  EXPECT_EQ(port.CellTypeOf(0, 1), ui::CellType::Editable);
  Type(port, 0, 1, "12", &DeviceEditorLogic::ListboxPort_CellAction);
  EXPECT_EQ(Dev().Ports[0].ID, 12);
  EXPECT_EQ(view.port_type_label, "Port 12 type");
  EXPECT_EQ(port.Cell(0, 1), "12");
  Type(port, 0, 2, "Speaker out", &DeviceEditorLogic::ListboxPort_CellAction);
  EXPECT_EQ(Dev().Ports[0].Name, "Speaker out");
  // A refused name must leave three traces: the record keeps the old name, the cell shows it again
  // and the user gets a message.
  Type(port, 0, 2, "Out \"L\"", &DeviceEditorLogic::ListboxPort_CellAction);
  EXPECT_EQ(Dev().Ports[0].Name, "Speaker out");
  EXPECT_EQ(port.Cell(0, 2), "Speaker out");
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(Messages().back(), TextRefusedMessage("a double quote"));
  // '&' is carried as it is.
  Type(port, 0, 2, "L&R", &DeviceEditorLogic::ListboxPort_CellAction);
  EXPECT_EQ(Dev().Ports[0].Name, "L&R");
  Type(port, 0, 2, "Speaker out", &DeviceEditorLogic::ListboxPort_CellAction);

  logic.B_AddPort_Action();
  logic.B_AddPort_Action();
  ASSERT_EQ(Dev().Ports.size(), 3u);
  // The ports present were numbered 12 and 2, yet the new one gets 3, so a new ID does not
  // continue from the highest ID in use.
  EXPECT_EQ(Dev().Ports[2].ID, 3);
  // Delete removes the selected row; Backspace nothing.
  port.SetListIndex(1);
  logic.ListboxPort_KeyDown(8);
  EXPECT_EQ(Dev().Ports.size(), 3u);
  logic.ListboxPort_KeyDown(127);
  ASSERT_EQ(Dev().Ports.size(), 2u);
  // The port with ID 2 was at index 1; its removal moves the port with ID 3 up from index 2 to 1.
  EXPECT_EQ(Dev().Ports[1].ID, 3);
  EXPECT_EQ(logic.iCurrentPort, -1) << "nothing current after a removal";
  for (const char* c : {"PopPortType", "B_Reset", "ListboxPortReg", "L_PortType"}) EXPECT_FALSE(view.enabled[c]) << c;
  // With no port current the popup, Reset and the register list change nothing.
  const DataPort before = Dev().Ports[0];
  // This runs the popup's change handler while iCurrentPort is -1, so the handlers have to test
  // the index before they use it. The comparison below works because the port was copied by value
  // beforehand.
  view.SetPortTypeRow(2);
  logic.B_Reset_Action();
  portReg.SetCellCheck(0, 2, true);
  logic.ListboxPortReg_CellAction(0, 2);
  EXPECT_EQ(Dev().Ports[0].Type, before.Type);
  EXPECT_EQ(Dev().Ports[0].PortRegEdited, before.PortRegEdited);

  // The button; the last port leaves nothing current and the controls off.
  view.pictures[Well::Port] = "shown.png";
  // The button acts on the selected row, so the selection is set again before each removal.
  port.SetListIndex(0);
  logic.B_RemovePort_Action();
  port.SetListIndex(0);
  logic.B_RemovePort_Action();
  EXPECT_TRUE(Dev().Ports.empty());
  EXPECT_EQ(port.RowCount(), 0);
  EXPECT_EQ(logic.iCurrentPort, -1);
  EXPECT_EQ(view.pictures[Well::Port], "");
  for (const char* c : {"PopPortType", "B_Reset", "ListboxPortReg"}) EXPECT_FALSE(view.enabled[c]) << c;
}

// The row handed to the action decides which port is written, not iCurrentPort. By the time the
// edit of row 0 ends, the click has already moved the current port to row 1, and following it
// would rename the wrong port.
TEST_F(ElementsTest, AnEditLandsInTheEditedPortRow) {
  logic.B_AddPort_Action();
  logic.B_AddPort_Action();
  logic.ListboxPort_CellClick(0, 2);
  port.SetCell(0, 2, "first");
  logic.ListboxPort_CellClick(1, 0);  // the click came before the edit ended
  logic.ListboxPort_CellAction(0, 2);
  EXPECT_EQ(Dev().Ports[0].Name, "first");
  EXPECT_EQ(Dev().Ports[1].Name, "Port Function");
}

// "+" on the port list: the page shows the new port, the one its edits go
// to, as it is (no type applied), whether the port shown before belongs to
// the same device or to the one before a new device.
class NewPortTest : public DeviceEditorTest {
 protected:
  // Adds no device, since each case builds its own through the add buttons.
  void SetUp() override { logic.SetPortRegList(); }
  // LibDevices is static and outlives the fixture, so it is emptied here to keep one test's
  // devices out of the next.
  void TearDown() override { Module1::LibDevices.clear(); }
  // Adds a device with port 1, shows port 1 (Full: nine boxes checked, a
  // preset typed, an icon); then, on a new device if asked, adds a port.
  void ShowPort1ThenAdd(bool on_new_device) {
    // Returns void because the ASSERT macros can only be used in such a function. Port 1 is given
    // checked boxes, a typed preset and an icon on purpose: whatever the page fails to replace
    // when the new port appears will then differ from the empty values the test expects.
    logic.B_AddDevice_Action();
    logic.B_AddPort_Action();
    port.SetListIndex(0);  // the list selects the clicked row
    logic.ListboxPort_CellClick(0, 0);
    // The click on the port applied the defaults of type Full, which is what checked these boxes.
    for (int k = 0; k < kPortRegisterCount; ++k) ASSERT_TRUE(portReg.CellCheck(k, 2)) << k;
    portReg.SetCell(2, 3, "0x1F");
    logic.ListboxPortReg_CellAction(2, 3);
    icon_ = (base_ / "port1.png").string();
    Write(icon_, "x");
    logic.IconDrop(Well::Port, {icon_});
    ASSERT_EQ(devices[0].Ports[0].Logo, icon_);
    ASSERT_EQ(view.pictures[Well::Port], icon_);
    if (on_new_device) {
      logic.B_AddDevice_Action();
      // Its own file name, apart from the first device's.
      devices[1].SCP_DevID_4 = 0x01;
    }
    // Taken right before the add, so a later difference can only come from adding the port and not
    // from the setup.
    popup_sets_ = view.popup_sets;
    logic.B_AddPort_Action();
  }
  // The new port is the last one of the last device in both cases.
  DataPort& Added() { return devices.back().Ports.back(); }
  // The Implemented values of the nine registers of the port with this ID in
  // the exported file of the current device.
  std::vector<std::string> ExportedImplemented(int64_t id) {
    // EXPECT is used here because ASSERT cannot stand in a function that returns a value. The name
    // of the file is built from the last device, so that device must be the current one when the
    // export runs.
    EXPECT_TRUE(logic.FileExportDevice());
    std::ifstream in(platform::Folder("libs") / DeviceFileName(devices.back()), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> values;
    // The closing quote is part of the search text, so ID 1 does not match a port with ID 12. A
    // port that is not found gives an empty list, which the callers' size or value checks report.
    size_t at = text.find("<Port ID=\"" + std::to_string(id) + "\"");
    if (at == std::string::npos) return values;
    const size_t end = text.find("</Port>", at);
    const std::string marker = "Implemented=\"";
    // Stops at the port's closing tag, so values of the ports after it are left out.
    while ((at = text.find(marker, at)) != std::string::npos && at < end) {
      // Moves past the marker to the first character of the value; the text up to the next quote
      // is the value, and the next search goes on from there.
      at += marker.size();
      values.push_back(text.substr(at, text.find('"', at) - at));
    }
    return values;
  }

  std::string icon_;
  int popup_sets_ = 0;
};

TEST_F(NewPortTest, ThePageShowsTheAddedPortAsItIs) {
  // Both cases run in one fixture, so the end of the loop body has to bring back the starting
  // state.
  for (const bool on_new_device : {false, true}) {
    SCOPED_TRACE(on_new_device ? "first port of a new device" : "second port");
    ShowPort1ThenAdd(on_new_device);
    const std::string id = on_new_device ? "1" : "2";
    ASSERT_EQ(logic.iCurrentPort, on_new_device ? 0 : 1);
    EXPECT_EQ(port.ListIndex(), logic.iCurrentPort) << "the new row is selected";
    // Port 1 was selected before the add; its row must lose the selection and not stay selected
    // beside the new one.
    EXPECT_EQ(port.SelCount(), 1);
    EXPECT_EQ(view.port_type_label, "Port " + id + " type");
    EXPECT_EQ(view.popup, 0);
    for (int k = 0; k < kPortRegisterCount; ++k) {
      EXPECT_FALSE(portReg.CellCheck(k, 2)) << k;
      EXPECT_EQ(portReg.Cell(k, 3), "0x00") << k;
    }
    EXPECT_EQ(view.pictures[Well::Port], "") << "the new port has no icon";
    // Shown, not typed: the popup's handler did not run, no defaults applied.
    EXPECT_EQ(view.popup_sets, popup_sets_);
    const DataPort& added = Added();
    EXPECT_EQ(added.ID, on_new_device ? 1 : 2);
    EXPECT_EQ(added.Name, "Port Function");
    EXPECT_EQ(added.Type, 0);
    // Compared with a value-initialised object of the member's own type, so the check holds
    // whatever that type is.
    EXPECT_EQ(added.PortRegImpl, decltype(added.PortRegImpl){});
    EXPECT_EQ(added.PortRegPreset, decltype(added.PortRegPreset){});
    EXPECT_EQ(added.PortRegEdited, decltype(added.PortRegEdited){});
    // Type 0 is the row for Full, but its defaults are not applied by the add alone, so the file
    // has to show nine zeros.
    EXPECT_EQ(ExportedImplemented(added.ID), std::vector<std::string>(kPortRegisterCount, "0"));

    // The user toggles row 0: the box the page shows is the value stored in
    // the port the label names.
    portReg.SetCellCheck(0, 2, !portReg.CellCheck(0, 2));
    logic.ListboxPortReg_CellAction(0, 2);
    const std::string shown = portReg.CellCheck(0, 2) ? "1" : "0";
    const std::string label = view.port_type_label;
    // Cuts the number out of the label: "Port 2 type" has 11 characters, and leaving out the 5 of
    // "Port " and the 5 of " type" leaves one, "2". Reading the ID from the label ties what the
    // user sees to the port that is really changed.
    const int64_t named = std::stoll(label.substr(5, label.size() - 10));
    const std::vector<std::string> in_file = ExportedImplemented(named);
    ASSERT_EQ(in_file.size(), static_cast<size_t>(kPortRegisterCount)) << label;
    EXPECT_EQ(in_file[0], shown) << label;
    if (!on_new_device) {
      EXPECT_EQ(devices[0].Ports[0].PortRegImpl[0], 1) << "port 1 keeps its value";
      EXPECT_EQ(devices[0].Ports[0].Logo, icon_);
    }
    // Drops the devices and the exported files, so in the second round devices[0] is again the
    // device with port 1.
    ASSERT_TRUE(logic.FileNewDeviceLibrary());
    for (const auto& e : fs::directory_iterator(platform::Folder("libs"))) fs::remove(e.path());
  }
}

// ---- Port registers and port types

TEST_F(ElementsTest, PortRegisterEdits) {
  logic.B_AddPort_Action();
  logic.ListboxPort_CellClick(0, 0);
  // A reference into the port vector, usable because no port is added or removed below.
  DataPort& p = Dev().Ports[0];
  EXPECT_EQ(p.PortRegImpl[6], 1) << "Full applied on selection";
  portReg.SetCellCheck(6, 2, false);
  logic.ListboxPortReg_CellAction(6, 2);
  EXPECT_EQ(p.PortRegImpl[6], 0);
  EXPECT_EQ(p.PortRegEdited[6], 1);
  portReg.SetCellCheck(6, 2, true);
  logic.ListboxPortReg_CellAction(6, 2);
  EXPECT_EQ(p.PortRegImpl[6], 1);
  EXPECT_EQ(p.PortRegEdited[6], 1) << "unchecking or checking keeps it edited";

  // Presets are stored in one byte and keep the low eight bits: 0x1FF is 511 and leaves 255, 256
  // leaves 0. Text without the 0x prefix is read as decimal, and empty text stores 0.
  struct Case {
    const char* typed;
    uint8_t stored;
  };
  for (const Case& c : {Case{"0x1F", 31}, Case{"31", 31}, Case{"0x1FF", 255}, Case{"256", 0}, Case{"", 0}}) {
    EXPECT_FALSE(logic.ListboxPortReg_CellClick(2, 3));
    EXPECT_EQ(portReg.CellTypeOf(2, 3), ui::CellType::Editable);
    Type(portReg, 2, 3, c.typed, &DeviceEditorLogic::ListboxPortReg_CellAction);
    EXPECT_EQ(p.PortRegPreset[2], c.stored) << c.typed;
    // Also true for the empty text: ending an edit marks the register as edited, whatever was
    // typed.
    EXPECT_EQ(p.PortRegEdited[2], 1) << c.typed;
  }
  // Clicks on the name and parameter columns open no editor.
  logic.ListboxPortReg_CellClick(4, 1);
  EXPECT_EQ(portReg.CellTypeOf(4, 1), ui::CellType::Default);
}

TEST_F(ElementsTest, EditedRegistersSurviveTypeChangesUntilReset) {
  logic.B_AddPort_Action();
  logic.ListboxPort_CellClick(0, 0);
  DataPort& p = Dev().Ports[0];
  // Register 3 is touched in both columns, so the type change below has a checked box and a preset
  // to preserve.
  portReg.SetCellCheck(3, 2, true);
  logic.ListboxPortReg_CellAction(3, 2);
  Type(portReg, 3, 3, "0x12", &DeviceEditorLogic::ListboxPortReg_CellAction);
  // The change handler fills in the defaults of type 2 but passes over registers marked as edited.
  // Register 3 keeps 1 and 0x12, while register 6, which was not edited, takes 0x0F.
  view.SetPortTypeRow(2);
  EXPECT_EQ(p.Type, 2);
  EXPECT_EQ(p.PortRegImpl[3], 1);
  EXPECT_EQ(p.PortRegPreset[3], 0x12);
  EXPECT_EQ(p.PortRegImpl[5], 0) << "the others follow Simplified";
  EXPECT_EQ(p.PortRegPreset[6], 0x0F);
  // Reset clears the edited marks and applies the defaults of the current type, here still 2, to
  // all registers. That is why register 3 falls back to 0 and 0x00.
  logic.B_Reset_Action();
  EXPECT_EQ(p.PortRegImpl[3], 0);
  EXPECT_EQ(p.PortRegPreset[3], 0);
  EXPECT_EQ(p.PortRegEdited[3], 0);
  EXPECT_EQ(portReg.Cell(3, 3), "0x00");
  EXPECT_FALSE(portReg.CellCheck(3, 2));
}

// Values that come from a file are protected like edits made by hand, even where they differ from
// the defaults of the port's type.
TEST_F(ElementsTest, APortReadFromAFileKeepsItsValuesUntilReset) {
  Write(base_ / "port.xml",
        Description("<Device Name=\"Read\" DeviceID=\"0x100000000000\">",
                    "    <Port ID=\"2\" Type=\"0\" Name=\"P\" IconFile=\"\" >\r\n"
                    "        <PortReg Name=\"DPn_HCtrl\" Implemented=\"0\" PresetValue=\"0x33\" />\r\n"
                    "        <PortReg Name=\"DPn_LaneCtrl\" Implemented=\"1\" PresetValue=\"0x05\" />\r\n"
                    "    </Port>\r\n"));
  // Without this the fixture's own device would stay at index 0, where the loaded one is expected.
  devices.clear();
  ASSERT_EQ(logic.LoadDeviceXML(base_ / "port.xml"), kDeviceFileDone);
  DataPort& p = devices[0].Ports[0];
  // Goes through the other two types and ends on 0, the type given in the file. The reset below
  // therefore applies the defaults of Full: register 6 goes from 0 and 0x33 to 1 and 0x00.
  for (int64_t type : {1, 2, 0}) {
    view.SetPortTypeRow(type);
    EXPECT_EQ(p.PortRegImpl[6], 0) << type;
    EXPECT_EQ(p.PortRegPreset[6], 0x33) << type;
    EXPECT_EQ(p.PortRegPreset[8], 0x05) << type;
  }
  EXPECT_EQ(portReg.Cell(6, 3), "0x33");
  logic.B_Reset_Action();
  EXPECT_EQ(p.PortRegImpl[6], 1);
  EXPECT_EQ(p.PortRegPreset[6], 0x00);
}

// ---- Registers and bit fields

TEST_F(ElementsTest, RegistersAndTheirBitFields) {
  logic.B_AddRegister_Action();
  ASSERT_EQ(Dev().Registers.size(), 1u);
  EXPECT_EQ(Row(reg, 0), (Strings{"", "0x0000", "RW", "Register"}));
  EXPECT_EQ(logic.iCurrentRegister, 0);
  EXPECT_TRUE(view.enabled["B_AddBitField"]);
  // Three spellings of the same address: hexadecimal, decimal, and 2^32 + 31, of which the low 32
  // bits are 31.
  for (const char* typed : {"0x1F", "31", "4294967327"}) {
    logic.ListboxRegister_CellClick(0, 1);
    Type(reg, 0, 1, typed, &DeviceEditorLogic::ListboxRegister_CellAction);
    EXPECT_EQ(Dev().Registers[0].Address, 31u) << typed;
  }
  Type(reg, 0, 2, "R", &DeviceEditorLogic::ListboxRegister_CellAction);
  Type(reg, 0, 3, "CTRL", &DeviceEditorLogic::ListboxRegister_CellAction);
  EXPECT_EQ(Dev().Registers[0].RW, "R");
  EXPECT_EQ(Dev().Registers[0].Name, "CTRL");

  // Bit fields: a new one is named "Bit Field"; 300 stores 44; 7 to 0 is accepted.
  logic.B_AddBitField_Action();
  logic.B_AddBitField_Action();
  EXPECT_EQ(Row(bitField, 0), (Strings{"", "0", "0", "Bit Field"}));
  logic.ListboxBitField_CellClick(0, 3);
  Type(bitField, 0, 3, "MODE", &DeviceEditorLogic::ListboxBitField_CellAction);
  Type(bitField, 0, 1, "3", &DeviceEditorLogic::ListboxBitField_CellAction);
  Type(bitField, 0, 2, "7", &DeviceEditorLogic::ListboxBitField_CellAction);
  Type(bitField, 1, 3, "GAIN", &DeviceEditorLogic::ListboxBitField_CellAction);
  Type(bitField, 1, 2, "2", &DeviceEditorLogic::ListboxBitField_CellAction);
  // Holds only until the next register is added, which may move the vector's elements. The checks
  // after that point go through Dev() again.
  const Register& r = Dev().Registers[0];
  EXPECT_EQ(r.BitFieldName, (Strings{"MODE", "GAIN"}));
  EXPECT_EQ(r.BitFieldStartBit, (std::vector<uint8_t>{3, 0}));
  EXPECT_EQ(r.BitFieldStopBit, (std::vector<uint8_t>{7, 2}));
  Type(bitField, 1, 1, "300", &DeviceEditorLogic::ListboxBitField_CellAction);
  // A bit number is stored in one byte: 300 - 256 = 44.
  EXPECT_EQ(r.BitFieldStartBit[1], 44);
  Type(bitField, 1, 1, "7", &DeviceEditorLogic::ListboxBitField_CellAction);
  Type(bitField, 1, 2, "0", &DeviceEditorLogic::ListboxBitField_CellAction);
  EXPECT_EQ(r.BitFieldStartBit[1], 7);
  EXPECT_EQ(r.BitFieldStopBit[1], 0);

  // A second register; clicking the first lists its bit fields again.
  logic.B_AddRegister_Action();
  EXPECT_EQ(bitField.RowCount(), 0) << "the new register has none";
  Type(reg, 1, 1, "0x12345", &DeviceEditorLogic::ListboxRegister_CellAction);
  // The list of bit fields was emptied for the new register, so this click has to fill it from the
  // first register's record.
  logic.ListboxRegister_CellClick(0, 0);
  ASSERT_EQ(bitField.RowCount(), 2);
  EXPECT_EQ(Row(bitField, 0), (Strings{"", "3", "7", "MODE"}));
  EXPECT_EQ(Row(bitField, 1), (Strings{"", "7", "0", "GAIN"}));
  logic.ListboxDevice_CellClick(0, 0);
  // Addresses are padded to an even number of digits with at least four: 0 shows as 0x0000, and
  // the five digits of 0x12345 become six.
  EXPECT_EQ(Row(reg, 1), (Strings{"", "0x012345", "RW", "Register"}));

  // Delete of a bit field by key and by button.
  logic.ListboxRegister_CellClick(0, 0);
  bitField.SetListIndex(0);
  logic.ListboxBitField_KeyDown(127);
  EXPECT_EQ(Dev().Registers[0].BitFieldName, Strings{"GAIN"});
  bitField.SetListIndex(0);
  logic.B_RemoveBitField_Action();
  // The three vectors of a register's bit fields must shrink together, or names and bit numbers
  // would no longer match by index.
  EXPECT_TRUE(Dev().Registers[0].BitFieldName.empty());
  EXPECT_TRUE(Dev().Registers[0].BitFieldStartBit.empty());
  EXPECT_EQ(logic.iCurrentBitField, -1);
}

TEST_F(ElementsTest, RemovingARegisterLeavesNoForeignBitFieldReachable) {
  // Written straight into the device, so the device must be clicked again before the register list
  // shows them.
  Dev().Registers = {MakeRegister(0, "RW", "A", {{"A0", 0, 0}, {"A1", 1, 1}}),
                     MakeRegister(1, "RW", "B", {{"B0", 0, 0}, {"B1", 1, 1}})};
  logic.ListboxDevice_CellClick(0, 0);
  logic.ListboxRegister_CellClick(0, 0);
  // Makes bit field 1 current as well, so the removal has both a register index and a bit field
  // index to invalidate.
  logic.ListboxBitField_CellClick(1, 0);
  // "-" on the selected (current) register: its bit fields go from the list.
  reg.SetListIndex(0);
  logic.B_RemoveRegister_Action();
  ASSERT_EQ(Dev().Registers.size(), 1u);
  // Register B has moved to index 0, the place A had. A kept index 0 would now point at B, so both
  // current indexes must become -1.
  EXPECT_EQ(bitField.RowCount(), 0);
  EXPECT_EQ(logic.iCurrentRegister, -1);
  EXPECT_EQ(logic.iCurrentBitField, -1);
  // Nothing a stale index could reach changes the remaining register.
  bitField.AddRow("");
  // Builds a list row with no record behind it, to drive the edit, both ways of removing and the
  // add button while no register is current. Each of them has to leave B0 and B1 alone.
  bitField.SetCell(0, 3, "changed");
  bitField.SetListIndex(0);
  logic.ListboxBitField_CellAction(0, 3);
  logic.B_RemoveBitField_Action();
  logic.ListboxBitField_KeyDown(127);
  logic.B_AddBitField_Action();
  EXPECT_EQ(Dev().Registers[0].BitFieldName, (Strings{"B0", "B1"}));
  EXPECT_FALSE(view.enabled["B_AddBitField"]);
  // Delete on a register also empties the bit-field list.
  logic.ListboxRegister_CellClick(0, 0);
  ASSERT_EQ(bitField.RowCount(), 2);
  reg.SetListIndex(0);
  logic.ListboxRegister_KeyDown(127);
  EXPECT_TRUE(Dev().Registers.empty());
  EXPECT_EQ(bitField.RowCount(), 0);
}

// ---- Ranges

TEST_F(ElementsTest, RangesAddEditRemove) {
  logic.B_AddRange_Action();
  logic.B_AddRange_Action();
  ASSERT_EQ(Dev().Ranges.size(), 2u);
  // The second range starts at 0x2000; the name and the end are given too, so a new range is
  // complete before any edit.
  EXPECT_EQ(Row(range, 1), (Strings{"", "0x2000", "0xFFFF", "Range Name"}));
  EXPECT_EQ(logic.iCurrentRange, 1);
  struct Case {
    const char* typed;
    uint32_t stored;
  };
  // Addresses follow the same reading rule as registers: "1234" is decimal and gives 0x4D2, and
  // 0x123456789 keeps its low 32 bits, 0x23456789.
  for (const Case& c : {Case{"0x1234", 0x1234}, Case{"1234", 0x4D2}, Case{"0x123456789", 0x23456789}}) {
    logic.ListboxRange_CellClick(0, 1);
    Type(range, 0, 1, c.typed, &DeviceEditorLogic::ListboxRange_CellAction);
    Type(range, 0, 2, c.typed, &DeviceEditorLogic::ListboxRange_CellAction);
    EXPECT_EQ(Dev().Ranges[0].StartAddress, c.stored) << c.typed;
    EXPECT_EQ(Dev().Ranges[0].EndAddress, c.stored) << c.typed;
  }
  // An edit of row 1 must not touch row 0, which still has the name it was added with.
  Type(range, 1, 3, "Bank B", &DeviceEditorLogic::ListboxRange_CellAction);
  EXPECT_EQ(Dev().Ranges[1].Name, "Bank B");
  EXPECT_EQ(Dev().Ranges[0].Name, "Range Name");

  range.SetListIndex(0);
  logic.ListboxRange_KeyDown(127);
  ASSERT_EQ(Dev().Ranges.size(), 1u);
  EXPECT_EQ(Dev().Ranges[0].Name, "Bank B");
  EXPECT_EQ(logic.iCurrentRange, -1);
  // A picture is put there by hand, because an entry that was never set would read as empty anyway
  // and prove nothing.
  view.pictures[Well::Range] = "shown.png";
  range.SetListIndex(0);
  logic.B_RemoveRange_Action();
  EXPECT_TRUE(Dev().Ranges.empty());
  EXPECT_EQ(view.pictures[Well::Range], "");
}

// ---- Port and range icons

TEST_F(ElementsTest, PortAndRangeIcons) {
  logic.B_AddPort_Action();
  logic.B_AddPort_Action();
  logic.B_AddRange_Action();
  logic.B_AddRange_Action();
  const std::string file = (base_ / "p.png").string();
  Write(file, "x");
  // No row selected: the last port and the last range.
  logic.IconDrop(Well::Port, {file});
  logic.IconDrop(Well::Range, {file});
  EXPECT_EQ(Dev().Ports[1].Logo, file);
  EXPECT_EQ(Dev().Ranges[1].Logo, file);
  EXPECT_EQ(Dev().Ports[0].Logo, "");
  EXPECT_EQ(view.pictures[Well::Port], file);

  // Load Icon goes to the current one; Delete Icon clears the path only.
  logic.ListboxPort_CellClick(0, 0);
  ui::MenuItem menu;
  logic.IconMenu(Well::Port, menu);
  ASSERT_EQ(menu.children.size(), 2u);
  // The answer has to be queued before the action runs, because the scripted dialog takes it from
  // the queue when Load Icon asks for a file.
  dialogs.QueuePath(file);
  logic.IconMenuAction(Well::Port, *menu.children[0]);
  EXPECT_EQ(Dev().Ports[0].Logo, file);
  logic.IconMenuAction(Well::Port, *menu.children[1]);
  EXPECT_EQ(Dev().Ports[0].Logo, "");
  EXPECT_EQ(Dev().Ports[1].Logo, file);
  // Deleting an icon must not delete the image, which the other port still uses.
  EXPECT_TRUE(fs::exists(file));

  // Without a current range the menu is empty.
  logic.ListboxDevice_CellClick(0, 0);
  ui::MenuItem none;
  logic.IconMenu(Well::Range, none);
  EXPECT_TRUE(none.children.empty());
}

// ---- Round trip through the File commands

TEST_F(ElementsTest, ExportAndImportGiveTheSameDevice) {
  // The port added in round n sits in row n, so the same number serves as row and as type. The
  // click comes before the popup, because the popup changes the current port.
  for (int64_t type = 0; type < 3; ++type) {
    logic.B_AddPort_Action();
    logic.ListboxPort_CellClick(type, 0);
    view.SetPortTypeRow(type);
  }
  // An edited register of the Reduced port.
  logic.ListboxPort_CellClick(1, 0);
  Type(portReg, 3, 3, "0x12", &DeviceEditorLogic::ListboxPortReg_CellAction);
  portReg.SetCellCheck(3, 2, true);
  logic.ListboxPortReg_CellAction(3, 2);
  logic.B_AddRange_Action();
  Type(range, 0, 3, "Main", &DeviceEditorLogic::ListboxRange_CellAction);
  logic.B_AddRegister_Action();
  Type(reg, 0, 1, "0x40", &DeviceEditorLogic::ListboxRegister_CellAction);
  logic.B_AddBitField_Action();
  Type(bitField, 0, 2, "7", &DeviceEditorLogic::ListboxBitField_CellAction);
  // A copy, not a reference: the new library below empties the vector that Dev() looks into.
  const Device original = Dev();

  ASSERT_TRUE(logic.FileExportDevice());
  ASSERT_TRUE(logic.FileNewDeviceLibrary());
  // The name joins the device name, bytes 1 and 2 of its ID (01 2A) and bytes 3 and 4 (00 07). The
  // path is queued as the answer to the import's file dialog.
  dialogs.QueuePath((platform::Folder("libs") / "Dev_012A_0007.xml").string());
  ASSERT_TRUE(logic.FileImportDevice());
  // Exactly one device shows that the new library had emptied the list and the import added a
  // single record.
  ASSERT_EQ(devices.size(), 1u);
  const Device& back = devices[0];
  EXPECT_EQ(back.Name, original.Name);
  EXPECT_EQ(back.SCP_DevID_0, original.SCP_DevID_0);
  EXPECT_EQ(back.SCP_DevID_4, original.SCP_DevID_4);
  ASSERT_EQ(back.Ports.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back.Ports[i].ID, original.Ports[i].ID) << i;
    EXPECT_EQ(back.Ports[i].Type, original.Ports[i].Type) << i;
    EXPECT_EQ(back.Ports[i].Name, original.Ports[i].Name) << i;
    EXPECT_EQ(back.Ports[i].PortRegImpl, original.Ports[i].PortRegImpl) << i;
    EXPECT_EQ(back.Ports[i].PortRegPreset, original.Ports[i].PortRegPreset) << i;
  }
  // Checked against the typed number as well, since comparing with the original alone would also
  // pass if the edit had never been stored.
  EXPECT_EQ(back.Ports[1].PortRegPreset[3], 0x12);
  ASSERT_EQ(back.Ranges.size(), 1u);
  EXPECT_EQ(back.Ranges[0].Name, "Main");
  EXPECT_EQ(back.Ranges[0].StartAddress, original.Ranges[0].StartAddress);
  EXPECT_EQ(back.Ranges[0].EndAddress, original.Ranges[0].EndAddress);
  ASSERT_EQ(back.Registers.size(), 1u);
  EXPECT_EQ(back.Registers[0].Address, 0x40u);
  EXPECT_EQ(back.Registers[0].RW, "RW");
  // The three parallel vectors are compared one by one, so a field lost or shifted in only one of
  // them is noticed.
  EXPECT_EQ(back.Registers[0].BitFieldName, original.Registers[0].BitFieldName);
  EXPECT_EQ(back.Registers[0].BitFieldStartBit, original.Registers[0].BitFieldStartBit);
  EXPECT_EQ(back.Registers[0].BitFieldStopBit, original.Registers[0].BitFieldStopBit);
}

}  // namespace
}  // namespace plomar::devices::test
