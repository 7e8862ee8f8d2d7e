// The device editor's manufacturer table, list refresh, device selection,
// device list editing and device icon, on row models without a display.
#include <gtest/gtest.h>

#include "tests/plomar/devices/core/device_editor_fixture.h"
#include "tests/plomar/devices/core/device_records.h"

namespace plomar::devices::test {
namespace {

using DeviceListsStrings = std::vector<std::string>;

// ---- Manufacturer table

TEST(ManufacturerTable, LinesAndLookups) {
  struct Case {
    const char* what;
    const char* text;
    size_t rows;
    uint16_t id;
    const char* name;
  };
  const Case cases[] = {
      {"CR LF", "0102;Maker A\r\n0203;Maker B\r\n", 2, 0x0203, "Maker B"},
      {"LF", "0102;Maker A\n0203;Maker B\n", 2, 0x0203, "Maker B"},
      {"CR", "0102;Maker A\r0203;Maker B\r", 2, 0x0203, "Maker B"},
      {"blank lines", "\r\n\r\n0102;Maker A\n\n\r0203;Maker B\n\n", 2, 0x0102, "Maker A"},
      {"five characters", "0102X;Five Char\n", 1, 0x0102, "Five Char"},
      {"lower case", "0a0b;Lower\n", 1, 0x0A0B, "Lower"},
      {"repeated ID", "0102;First\n0102;Second\n", 2, 0x0102, "First"},
      {"unterminated last", "0102;Maker A\n0203;Cut Off", 1, 0x0203, ""},
      {"blanks and a third field", "0102;  Spaced Out ;ignored\n", 1, 0x0102, "  Spaced Out "},
      {"empty text", "", 0, 0x0102, ""},
      {"missing ID", "0102;Maker A\n", 1, 0x0999, ""},
  };
  for (const Case& c : cases) {
    RecordingView view;
    ui::RowModel m[6];
    std::vector<Device> devices;
    DeviceEditorLogic logic({m[0], m[1], m[2], m[3], m[4], m[5]}, view, devices);
    logic.LoadManID(c.text);
    EXPECT_EQ(logic.ManufacturerID.size(), c.rows) << c.what;
    EXPECT_EQ(logic.ManufacturerName.size(), c.rows) << c.what;
    EXPECT_EQ(logic.GetManufacturerName(c.id), c.name) << c.what;
  }
}

// ---- List refresh

class RefreshTest : public DeviceEditorTest {
 protected:
  void SetUp() override {
    logic.LoadManID("0102;Maker of 0102\r\n");
    logic.SetPortRegList();
    Device first = MakeDevice("First", {0x30, 0x01, 0x02, 0xAB, 0x0C, 0x00});
    first.Manufacturer = "stale";
    DataPort p1;
    p1.ID = 1;
    p1.Name = "In";
    p1.Type = 2;
    DataPort p12;
    p12.ID = 12;
    p12.Name = "Out";
    first.Ports = {p1, p12};
    first.Ranges = {{0x2000, 0xFFFF, "Range Name", ""}, {0x12345, 0xFFFFFFFF, "Top", ""}};
    const Register r0 = MakeRegister(0, "RW", "Register", {{"Bit Field", 0, 7}, {"MODE", 3, 15}});
    const Register r1 = MakeRegister(1, "R", "Second", {{"ONLY", 1, 1}});
    first.Registers = {r0, r1};
    Device second = MakeDevice("Second", {0x10, 0x99, 0x99, 0, 0, 0});
    second.Manufacturer = "also stale";
    DataPort other;
    other.ID = 5;
    second.Ports = {other};
    devices = {first, second};
  }
};

TEST_F(RefreshTest, DevicesPortsRangesRegistersAndBitFields) {
  logic.RefreshListBoxes();
  ASSERT_EQ(device.RowCount(), 2);
  EXPECT_EQ(Row(device, 0), (DeviceListsStrings{"", "First", "0x30", "0x01", "0x02", "0xAB", "0x0C", "0x00"}));
  EXPECT_EQ(Row(device, 1), (DeviceListsStrings{"", "Second", "0x10", "0x99", "0x99", "0x00", "0x00", "0x00"}));
  // The manufacturer of 0x0102 is looked up; an unknown one empties the field.
  EXPECT_EQ(devices[0].Manufacturer, "Maker of 0102");
  EXPECT_EQ(devices[1].Manufacturer, "");
  EXPECT_EQ(view.label, "Manufacturer: Maker of 0102");
  EXPECT_TRUE(view.label_visible);
  EXPECT_EQ(device.ListIndex(), 0);
  EXPECT_EQ(logic.iCurrentDevice, 0);

  // Only the first device's ports.
  ASSERT_EQ(port.RowCount(), 2);
  EXPECT_EQ(Row(port, 0), (DeviceListsStrings{"", "1", "In"}));
  EXPECT_EQ(Row(port, 1), (DeviceListsStrings{"", "12", "Out"}));
  EXPECT_EQ(logic.iCurrentPort, 0);
  EXPECT_EQ(port.ListIndex(), 0);
  // The popup shows the first port's type, and its handler ran for that port.
  EXPECT_EQ(view.popup, 2);
  EXPECT_EQ(view.port_type_label, "Port 1 type");

  ASSERT_EQ(range.RowCount(), 2);
  EXPECT_EQ(Row(range, 0), (DeviceListsStrings{"", "0x2000", "0xFFFF", "Range Name"}));
  EXPECT_EQ(Row(range, 1), (DeviceListsStrings{"", "0x012345", "0xFFFFFFFF", "Top"}));
  EXPECT_EQ(logic.iCurrentRange, 0);
  ASSERT_EQ(reg.RowCount(), 2);
  EXPECT_EQ(Row(reg, 0), (DeviceListsStrings{"", "0x0000", "RW", "Register"}));
  EXPECT_EQ(Row(reg, 1), (DeviceListsStrings{"", "0x0001", "R", "Second"}));
  EXPECT_EQ(logic.iCurrentRegister, 0);
  ASSERT_EQ(bitField.RowCount(), 2);
  EXPECT_EQ(Row(bitField, 0), (DeviceListsStrings{"", "0", "7", "Bit Field"}));
  EXPECT_EQ(Row(bitField, 1), (DeviceListsStrings{"", "3", "15", "MODE"}));
  EXPECT_EQ(bitField.ListIndex(), -1);
  EXPECT_EQ(logic.iCurrentBitField, -1);

  // A second refresh repeats no row; a changed current selection goes back
  // to the first elements.
  logic.iCurrentDevice = 1;
  logic.iCurrentRange = 1;
  logic.iCurrentRegister = 1;
  logic.RefreshListBoxes();
  EXPECT_EQ(device.RowCount(), 2);
  EXPECT_EQ(port.RowCount(), 2);
  EXPECT_EQ(range.RowCount(), 2);
  EXPECT_EQ(reg.RowCount(), 2);
  EXPECT_EQ(bitField.RowCount(), 2);
  EXPECT_EQ(portReg.RowCount(), kPortRegisterCount);
  EXPECT_EQ(logic.iCurrentDevice, 0);
  EXPECT_EQ(logic.iCurrentRange, 0);
  EXPECT_EQ(logic.iCurrentRegister, 0);
}

TEST_F(RefreshTest, FirstDeviceWithoutElementsAndUnknownManufacturer) {
  std::swap(devices[0], devices[1]);
  devices[0].Ports.clear();
  view.popup = 1;
  logic.RefreshListBoxes();
  EXPECT_EQ(device.RowCount(), 2);
  EXPECT_EQ(view.label, "");
  EXPECT_FALSE(view.label_visible);
  EXPECT_EQ(port.RowCount(), 0);
  EXPECT_EQ(range.RowCount(), 0);
  EXPECT_EQ(reg.RowCount(), 0);
  EXPECT_EQ(bitField.RowCount(), 0);
  EXPECT_EQ(logic.iCurrentPort, -1);
  EXPECT_EQ(logic.iCurrentRange, -1);
  EXPECT_EQ(logic.iCurrentRegister, -1);
  EXPECT_EQ(view.popup, 1) << "the popup keeps its row";
  EXPECT_EQ(view.pictures[Well::Port], "");
}

TEST_F(RefreshTest, EmptyDeviceListClearsEverythingButLabelAndPopup) {
  logic.RefreshListBoxes();
  const int sets = view.popup_sets;
  devices.clear();
  logic.RefreshListBoxes();
  for (ui::RowModel* m : {&device, &port, &range, &reg, &bitField}) EXPECT_EQ(m->RowCount(), 0);
  for (int64_t i : {logic.iCurrentDevice, logic.iCurrentPort, logic.iCurrentRange, logic.iCurrentRegister,
                    logic.iCurrentBitField})
    EXPECT_EQ(i, -1);
  EXPECT_EQ(view.label, "Manufacturer: Maker of 0102");
  EXPECT_EQ(view.popup_sets, sets);
  for (Well w : {Well::Device, Well::Port, Well::Range}) EXPECT_EQ(view.pictures[w], "");
}

TEST_F(RefreshTest, IconsShowExistingFilesOnly) {
  const fs::path picture = base_ / "dev.png";
  Write(picture, "not really a picture");
  devices[0].Logo = picture.string();
  devices[0].Ports[0].Logo = (base_ / "gone.png").string();
  devices[0].Ranges[0].Logo = picture.string();
  logic.RefreshListBoxes();
  EXPECT_EQ(view.pictures[Well::Device], picture.string());
  EXPECT_EQ(view.pictures[Well::Port], "");
  EXPECT_EQ(view.pictures[Well::Range], picture.string());
  EXPECT_EQ(devices[0].Ports[0].Logo, (base_ / "gone.png").string()) << "the stored path stays";
}

// ---- Device selection

TEST_F(RefreshTest, DeviceClickRefillsItsListsAndClearsTheOthers) {
  logic.RefreshListBoxes();
  view.enabled.clear();
  EXPECT_FALSE(logic.ListboxDevice_CellClick(1, 0));
  EXPECT_EQ(logic.iCurrentDevice, 1);
  for (int64_t i : {logic.iCurrentPort, logic.iCurrentRange, logic.iCurrentRegister, logic.iCurrentBitField})
    EXPECT_EQ(i, -1);
  EXPECT_EQ(device.CellTypeOf(1, 0), ui::CellType::Default) << "column 0 opens no editor";
  ASSERT_EQ(port.RowCount(), 1);
  EXPECT_EQ(Row(port, 0), (DeviceListsStrings{"", "5", ""}));
  EXPECT_EQ(port.ListIndex(), -1);
  EXPECT_EQ(range.RowCount(), 0);
  EXPECT_EQ(reg.RowCount(), 0);
  EXPECT_EQ(bitField.RowCount(), 0);
  for (const char* b : kElementButtons) EXPECT_TRUE(view.enabled[b]) << b;
  for (const char* c : {"PopPortType", "B_Reset", "ListboxPortReg"}) EXPECT_FALSE(view.enabled[c]) << c;
  EXPECT_FALSE(view.label_visible);
  EXPECT_EQ(view.label, "") << "the stored (empty) manufacturer is shown";

  // The current row again: the same rebuild; a name or ID click opens an editor.
  EXPECT_FALSE(logic.ListboxDevice_CellClick(0, 3));
  EXPECT_EQ(device.CellTypeOf(0, 3), ui::CellType::Editable);
  EXPECT_EQ(port.RowCount(), 2);
  EXPECT_EQ(range.RowCount(), 2);
  EXPECT_EQ(Row(range, 1), (DeviceListsStrings{"", "0x012345", "0xFFFFFFFF", "Top"}));
  EXPECT_EQ(reg.RowCount(), 2);
  EXPECT_EQ(bitField.RowCount(), 0) << "filled when a register is picked";
  EXPECT_EQ(view.pictures[Well::Port], "");
  EXPECT_EQ(view.pictures[Well::Range], "");
  EXPECT_TRUE(view.label_visible);
}

TEST_F(RefreshTest, ClickOutsideTheRowsIsIgnored) {
  logic.RefreshListBoxes();
  for (int64_t row : {int64_t{2}, int64_t{-1}, int64_t{99}}) {
    EXPECT_FALSE(logic.ListboxDevice_CellClick(row, 1));
    EXPECT_EQ(logic.iCurrentDevice, 0) << row;
    EXPECT_EQ(logic.iCurrentPort, 0) << row;
    EXPECT_EQ(port.RowCount(), 2) << row;
  }
}

// ---- Device list editing

TEST_F(RefreshTest, IdByteEditsKeepTheLowEightBits) {
  logic.RefreshListBoxes();
  struct Case {
    const char* typed;
    uint8_t stored;
  };
  const Case cases[] = {{"0x1FF", 0xFF}, {"300", 44}, {"16", 16}, {"0x10", 16}, {"0X10", 16},
                        {"256", 0},      {"", 0},     {"abc", 0}, {"0xab", 0xAB}};
  for (const Case& c : cases) {
    logic.ListboxDevice_CellClick(0, 2);
    device.SetCell(0, 2, c.typed);
    logic.ListboxDevice_CellAction(0, 2);
    EXPECT_EQ(devices[0].SCP_DevID_0, c.stored) << c.typed;
    EXPECT_EQ(device.Cell(0, 2), c.typed) << "the cell keeps the typed text";
  }
  // Columns 3 to 7 go to bytes 1 to 5; the manufacturer follows bytes 1 and 2.
  const uint8_t Device::*bytes[] = {&Device::SCP_DevID_1, &Device::SCP_DevID_2, &Device::SCP_DevID_3,
                                    &Device::SCP_DevID_4, &Device::SCP_DevID_5};
  for (int column = 3; column <= 7; ++column) {
    device.SetCell(1, column, std::to_string(column));
    logic.ListboxDevice_CellAction(1, column);
    EXPECT_EQ(devices[1].*bytes[column - 3], column);
  }
  device.SetCell(1, 3, "0x01");
  logic.ListboxDevice_CellAction(1, 3);
  device.SetCell(1, 4, "2");
  logic.ListboxDevice_CellAction(1, 4);
  EXPECT_EQ(devices[1].Manufacturer, "Maker of 0102");
  device.SetCell(0, 3, "0x07");
  logic.ListboxDevice_CellAction(0, 3);
  EXPECT_EQ(devices[0].Manufacturer, "");
  EXPECT_FALSE(view.label_visible);
  EXPECT_EQ(view.label, "");
}

TEST_F(RefreshTest, AnEditEndingLateLandsInTheEditedRow) {
  logic.RefreshListBoxes();
  logic.ListboxDevice_CellClick(0, 1);
  device.SetCell(0, 1, "Renamed");
  // The click on the other row came before the edit ended.
  logic.ListboxDevice_CellClick(1, 0);
  logic.ListboxDevice_CellAction(0, 1);
  EXPECT_EQ(devices[0].Name, "Renamed");
  EXPECT_EQ(devices[1].Name, "Second");
  EXPECT_EQ(logic.iCurrentDevice, 1);
  // The label shows the current device, not the edited one.
  EXPECT_FALSE(view.label_visible);
  // A row that is gone by the time its edit ends changes nothing.
  logic.ListboxDevice_CellAction(5, 1);
  EXPECT_EQ(devices.size(), 2u);
}

TEST_F(RefreshTest, NamesTheDescriptionFileCannotCarryAreRefused) {
  logic.RefreshListBoxes();
  // Refused with a message naming what the file cannot carry.
  struct Bad {
    const char* text;
    const char* named;
  };
  for (const Bad& bad : {Bad{"a\"b", "a double quote"}, Bad{"Name=y", "the key text \"Name=\""},
                         Bad{"x <Port y", "the tag text \"<Port\""}}) {
    device.SetCell(0, 1, bad.text);
    logic.ListboxDevice_CellAction(0, 1);
    EXPECT_EQ(devices[0].Name, "First") << bad.text;
    EXPECT_EQ(device.Cell(0, 1), "First") << bad.text;
    ASSERT_FALSE(Messages().empty()) << bad.text;
    EXPECT_EQ(Messages().back(), TextRefusedMessage(bad.named)) << bad.text;
  }
  EXPECT_EQ(services.beeper.beeps().size(), 3u);
  // '&' and '<' break neither reader: kept as typed.
  for (const char* good : {"R&D", "a<b"}) {
    device.SetCell(0, 1, good);
    logic.ListboxDevice_CellAction(0, 1);
    EXPECT_EQ(devices[0].Name, good);
  }
  EXPECT_EQ(Messages().size(), 3u);
  device.SetCell(0, 1, "");
  logic.ListboxDevice_CellAction(0, 1);
  EXPECT_EQ(devices[0].Name, "") << "an empty name is accepted";
}

TEST_F(RefreshTest, RemoveByDeleteKeyAndButton) {
  logic.RefreshListBoxes();
  device.SetListIndex(1);
  EXPECT_FALSE(logic.ListboxDevice_KeyDown(8)) << "Backspace";
  EXPECT_EQ(devices.size(), 2u);
  EXPECT_FALSE(logic.ListboxDevice_KeyDown(127));
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].Name, "First");
  EXPECT_EQ(device.RowCount(), 1);
  EXPECT_EQ(device.ListIndex(), -1);
  EXPECT_EQ(logic.iCurrentDevice, -1);
  for (ui::RowModel* m : {&port, &range, &reg, &bitField}) EXPECT_EQ(m->RowCount(), 0);
  for (int64_t i : {logic.iCurrentPort, logic.iCurrentRange, logic.iCurrentRegister, logic.iCurrentBitField})
    EXPECT_EQ(i, -1);

  // "-" with no selection removes nothing but empties the element lists.
  logic.ListboxDevice_CellClick(0, 0);
  ASSERT_EQ(port.RowCount(), 2);
  logic.B_RemoveDevice_Action();
  EXPECT_EQ(devices.size(), 1u);
  EXPECT_EQ(port.RowCount(), 0);
  EXPECT_EQ(logic.iCurrentDevice, 0);

  // The last device: the six element buttons go off; "-" empties the icon.
  view.pictures[Well::Device] = "shown.png";
  device.SetListIndex(0);
  logic.B_RemoveDevice_Action();
  EXPECT_TRUE(devices.empty());
  EXPECT_EQ(logic.iCurrentDevice, -1);
  EXPECT_EQ(view.pictures[Well::Device], "");
  for (const char* b : kElementButtons) EXPECT_FALSE(view.enabled[b]) << b;
}

TEST_F(RefreshTest, DeleteKeyOnTheLastDeviceKeepsItsIcon) {
  devices.pop_back();
  logic.RefreshListBoxes();
  view.pictures[Well::Device] = "shown.png";
  device.SetListIndex(0);
  logic.ListboxDevice_KeyDown(127);
  EXPECT_TRUE(devices.empty());
  EXPECT_EQ(view.pictures[Well::Device], "shown.png");
  for (const char* b : kElementButtons) EXPECT_FALSE(view.enabled[b]) << b;
}

TEST_F(DeviceEditorTest, AddDevice) {
  logic.B_AddDevice_Action();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].Name, "Device_0");
  EXPECT_EQ(devices[0].SCP_DevID_0, 0x10);
  EXPECT_EQ(Row(device, 0), (DeviceListsStrings{"", "Device_0", "0x10", "0x00", "0x00", "0x00", "0x00", "0x00"}));
  EXPECT_EQ(logic.iCurrentDevice, 0);
  EXPECT_EQ(device.ListIndex(), -1) << "the new row is not selected";
  for (const char* b : kElementButtons) EXPECT_TRUE(view.enabled[b]) << b;
  for (const char* c : {"PopPortType", "B_Reset", "ListboxPortReg"}) EXPECT_FALSE(view.enabled[c]) << c;

  logic.B_AddDevice_Action();
  EXPECT_EQ(devices[1].Name, "Device_1");
  // Removing Device_0 and adding again gives a second Device_1.
  device.SetListIndex(0);
  logic.B_RemoveDevice_Action();
  logic.B_AddDevice_Action();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].Name, "Device_1");
  EXPECT_EQ(devices[1].Name, "Device_1");
  EXPECT_EQ(device.RowCount(), 2);
  EXPECT_EQ(logic.iCurrentDevice, 1);
}

// ---- Device icon

TEST_F(RefreshTest, IconDropsAndTheContextualMenu) {
  devices.push_back(MakeDevice("Third", {}));
  logic.RefreshListBoxes();
  const std::string file = (base_ / "icon.png").string();
  Write(file, "x");
  // A selected row takes the drop.
  device.SetListIndex(1);
  logic.ImageWellDevLogo_DropObject({file, (base_ / "other.png").string()});
  EXPECT_EQ(devices[1].Logo, file);
  EXPECT_EQ(view.pictures[Well::Device], file);
  EXPECT_EQ(devices[0].Logo, "");
  // No row selected: the last device, whatever is current.
  device.ClearSelection();
  const std::string text_file = (base_ / "notes.txt").string();
  Write(text_file, "text");
  logic.ImageWellDevLogo_DropObject({text_file});
  EXPECT_EQ(devices[2].Logo, text_file);
  EXPECT_EQ(logic.iCurrentDevice, 0);
  // A drop without a file changes nothing.
  logic.ImageWellDevLogo_DropObject({});
  EXPECT_EQ(view.pictures[Well::Device], text_file);

  ui::MenuItem menu;
  EXPECT_TRUE(logic.ImageWellDevLogo_ConstructContextualMenu(menu));
  ASSERT_EQ(menu.children.size(), 2u);
  EXPECT_EQ(menu.children[0]->caption, "Load Icon");
  EXPECT_EQ(menu.children[1]->caption, "Delete Icon");

  // Load Icon: cancelled changes nothing; chosen goes to the current device.
  EXPECT_FALSE(logic.ImageWellDevLogo_ContextualMenuAction(*menu.children[0]));
  EXPECT_EQ(devices[0].Logo, "");
  EXPECT_EQ(view.pictures[Well::Device], text_file);
  dialogs.QueuePath(file);
  logic.ImageWellDevLogo_ContextualMenuAction(*menu.children[0]);
  EXPECT_EQ(devices[0].Logo, file);
  EXPECT_EQ(view.pictures[Well::Device], file);
  ASSERT_EQ(dialogs.requests().size(), 2u);
  EXPECT_EQ(dialogs.requests()[0].kind, "open");
  EXPECT_EQ(dialogs.requests()[0].text, "Load Icon File");
  ASSERT_EQ(dialogs.requests()[0].types.size(), 1u);
  EXPECT_EQ(dialogs.requests()[0].types[0].name, "image");
  EXPECT_EQ(dialogs.requests()[0].types[0].extensions, (DeviceListsStrings{"png", "gif", "jpg", "bmp"}));

  // Delete Icon empties the well and the path, the file stays.
  logic.ImageWellDevLogo_ContextualMenuAction(*menu.children[1]);
  EXPECT_EQ(devices[0].Logo, "");
  EXPECT_EQ(view.pictures[Well::Device], "");
  EXPECT_TRUE(fs::exists(file));

  // With no current device the menu is empty and the items change nothing.
  device.SetListIndex(0);
  logic.B_RemoveDevice_Action();
  ui::MenuItem empty;
  EXPECT_TRUE(logic.ImageWellDevLogo_ConstructContextualMenu(empty));
  EXPECT_TRUE(empty.children.empty());
  DeviceListsStrings before;
  for (const Device& d : devices) before.push_back(d.Logo);
  dialogs.QueuePath((base_ / "new.png").string());
  logic.ImageWellDevLogo_ContextualMenuAction(*menu.children[0]);
  logic.ImageWellDevLogo_ContextualMenuAction(*menu.children[1]);
  DeviceListsStrings after;
  for (const Device& d : devices) after.push_back(d.Logo);
  EXPECT_EQ(after, before);
}

TEST_F(DeviceEditorTest, IconDropWithoutDevicesAndTheDialogFolder) {
  view.pictures[Well::Device] = "kept";
  logic.ImageWellDevLogo_DropObject({(base_ / "a.png").string()});
  EXPECT_EQ(view.pictures[Well::Device], "kept");
  EXPECT_EQ(logic.IconDialogFolder(), platform::Folder("libs"));
  fs::remove_all(platform::Folder("libs"));
  EXPECT_EQ(logic.IconDialogFolder(), view.documents);
}

}  // namespace
}  // namespace plomar::devices::test
