// The device editor's description file commands: drops on the device list,
// Import Device, Export Devices, New Device List; and the port-type defaults
// that the refresh applies.
#include <gtest/gtest.h>

#include "plomar/model/device_file.h"
#include "plomar/model/module1.h"
#include "tests/plomar/devices/core/device_editor_fixture.h"

namespace plomar::devices::test {
namespace {

using DeviceFilesStrings = std::vector<std::string>;

std::vector<std::string> FileNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class FilesTest : public DeviceEditorTest {
 protected:
  void SetUp() override {
    logic.LoadManID("1234;Maker 1234\n");
    logic.SetPortRegList();
  }
  void TearDown() override { Module1::LibDevices.clear(); }
  fs::path Libs() const { return platform::Folder("libs"); }
};

TEST_F(FilesTest, DropsOnTheDeviceList) {
  const std::string good = Description(
      "<Device Name=\"Dropped\" DeviceID=\"0x301234567800\" IconFile=\"\">",
      "    <Port ID=\"3\" Type=\"1\" Name=\"P\" IconFile=\"\" >\r\n    </Port>\r\n");
  Write(base_ / "Dev_1234_5678.XML", good);
  Write(base_ / "a.xml.bak", good);
  Write(base_ / "notes.txt", good);
  Write(base_ / "bad.xml", "<Device Name=\"x\">\r\n");

  logic.ListboxDevice_DropObject({(base_ / "notes.txt").string()});
  EXPECT_TRUE(devices.empty());
  logic.ListboxDevice_DropObject({(base_ / "Dev_1234_5678.XML").string(), (base_ / "a.xml.bak").string()});
  ASSERT_EQ(devices.size(), 1u) << "only the first dropped file is read";
  logic.ListboxDevice_DropObject({(base_ / "a.xml.bak").string()});
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_TRUE(Messages().empty());
  // Read, refreshed, manufacturer looked up, element buttons on.
  EXPECT_EQ(device.RowCount(), 2);
  EXPECT_EQ(Row(device, 1), (DeviceFilesStrings{"", "Dropped", "0x30", "0x12", "0x34", "0x56", "0x78", "0x00"}));
  EXPECT_EQ(devices[1].Manufacturer, "Maker 1234");
  EXPECT_EQ(logic.iCurrentDevice, 0);
  EXPECT_EQ(Row(port, 0), (DeviceFilesStrings{"", "3", "P"}));
  for (const char* b : kElementButtons) EXPECT_TRUE(view.enabled[b]) << b;
  EXPECT_EQ(view.popup, 1);
  EXPECT_EQ(view.port_type_label, "Port 3 type");

  logic.ListboxDevice_DropObject({(base_ / "bad.xml").string()});
  EXPECT_EQ(devices.size(), 2u);
  EXPECT_EQ(Messages(), DeviceFilesStrings{"Invalid File Format"});
  logic.ListboxDevice_DropObject({(base_ / "gone.xml").string()});
  EXPECT_EQ(Messages(), (DeviceFilesStrings{"Invalid File Format", "File not found"}));
  view.remote = true;
  logic.ListboxDevice_DropObject({(base_ / "bad.xml").string()});
  logic.ListboxDevice_DropObject({(base_ / "gone.xml").string()});
  EXPECT_EQ(Messages().size(), 2u) << "no message while a remote command runs";
  logic.ListboxDevice_DropObject({});
  EXPECT_EQ(devices.size(), 2u);
}

TEST_F(FilesTest, ReadFailingPartWayShowsItsCodeAndKeepsTheRowsInLine) {
  // A bit field of a device without registers stops the read.
  Write(base_ / "broken.xml", Description("<Device Name=\"Half\" DeviceID=\"0x100000000000\">",
                                          "    <BitField Name=\"orphan\" StartBit=\"0\" StopBit=\"1\" />\r\n"));
  EXPECT_EQ(logic.LoadDeviceXML(base_ / "broken.xml"), kDeviceFileReadError);
  EXPECT_EQ(Messages(), DeviceFilesStrings{"File Access Error : -5"});
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(device.RowCount(), 1) << "the list shows what was read";
  EXPECT_EQ(logic.iCurrentDevice, 0);
  view.remote = true;
  logic.LoadDeviceXML(base_ / "broken.xml");
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(device.RowCount(), 2);
}

TEST_F(FilesTest, ImportDevice) {
  // Cancelled: nothing.
  EXPECT_TRUE(logic.FileImportDevice());
  EXPECT_TRUE(devices.empty());
  ASSERT_EQ(dialogs.requests().size(), 1u);
  ASSERT_EQ(dialogs.requests()[0].types.size(), 1u);
  EXPECT_EQ(dialogs.requests()[0].types[0].name, "Device Descriptor");
  EXPECT_EQ(dialogs.requests()[0].types[0].extensions, DeviceFilesStrings{"xml"});

  dialogs.QueuePath((base_ / "missing.xml").string());
  EXPECT_TRUE(logic.FileImportDevice());
  EXPECT_EQ(Messages(), DeviceFilesStrings{"File not found"});

  Write(base_ / "one.xml", Description("<Device Name=\"One\" DeviceID=\"0x101234000100\">"));
  dialogs.QueuePath((base_ / "one.xml").string());
  EXPECT_TRUE(logic.FileImportDevice());
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].Name, "One");
  EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(FilesTest, ExportIntoTheLibraryFolderAndReload) {
  devices = {MakeDevice("A", {0x10, 0x12, 0x34, 0x00, 0x01, 0}), MakeDevice("B", {0x10, 0x12, 0x34, 0x00, 0x02, 0})};
  Write(Libs() / "Dev_9999_0001.xml", Description("<Device Name=\"Already\" DeviceID=\"0x109999000100\">"));
  EXPECT_TRUE(logic.FileExportDevice());
  EXPECT_TRUE(dialogs.requests().empty()) << "no dialog while the library folder exists";
  EXPECT_EQ(FileNames(Libs()), (DeviceFilesStrings{"Dev_1234_0001.xml", "Dev_1234_0002.xml", "Dev_9999_0001.xml"}));
  ASSERT_EQ(Module1::LibDevices.size(), 3u);
  EXPECT_EQ(Module1::LibDevices[0].Name, "A");
  EXPECT_EQ(Module1::LibDevices[1].Name, "B");
  EXPECT_EQ(Module1::LibDevices[2].Name, "Already");
}

TEST_F(FilesTest, DevicesSharingAFileNameAreNamedInOneMessage) {
  // Bytes 0 and 5 are not part of the file name.
  devices = {MakeDevice("Early", {0x10, 0x12, 0x34, 0x56, 0x78, 0x00}),
             MakeDevice("Other", {0x10, 0x00, 0x01, 0x00, 0x02, 0x00}),
             MakeDevice("Late", {0x31, 0x12, 0x34, 0x56, 0x78, 0x07})};
  EXPECT_TRUE(logic.FileExportDevice());
  EXPECT_EQ(FileNames(Libs()), (DeviceFilesStrings{"Dev_0001_0002.xml", "Dev_1234_5678.xml"}));
  std::vector<Device> read;
  ASSERT_EQ(ReadDeviceDescription(Libs() / "Dev_1234_5678.xml", read), kDeviceFileDone);
  EXPECT_EQ(read.at(0).Name, "Late");
  EXPECT_EQ(read.at(0).SCP_DevID_5, 0x07);
  const DeviceFilesStrings shown = Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("Dev_1234_5678.xml: Early, Late"), std::string::npos) << shown[0];
  EXPECT_EQ(shown[0].find("Other"), std::string::npos);
  EXPECT_EQ(Module1::LibDevices.size(), 2u);

  view.remote = true;
  EXPECT_TRUE(logic.FileExportDevice());
  EXPECT_EQ(Messages().size(), 1u) << "no message while a remote command runs";
}

// Of devices sharing a file name, the last one the file can carry is
// written; the one refused and the merge are named in one message.
TEST_F(FilesTest, ASharedFileNameKeepsTheLastDeviceThatCanBeWritten) {
  Device late = MakeDevice("Late", {0x31, 0x12, 0x34, 0x56, 0x78, 0x07});
  late.Logo = "C:\\icons\\\"amp\".png";
  devices = {MakeDevice("Early", {0x10, 0x12, 0x34, 0x56, 0x78, 0x00}),
             MakeDevice("Other", {0x10, 0x00, 0x01, 0x00, 0x02, 0x00}), late};
  EXPECT_TRUE(logic.FileExportDevice());
  EXPECT_EQ(FileNames(Libs()), (DeviceFilesStrings{"Dev_0001_0002.xml", "Dev_1234_5678.xml"}));
  std::vector<Device> read;
  ASSERT_EQ(ReadDeviceDescription(Libs() / "Dev_1234_5678.xml", read), kDeviceFileDone);
  EXPECT_EQ(read.at(0).Name, "Early");
  const DeviceFilesStrings shown = Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("Dev_1234_5678.xml: Early, Late"), std::string::npos) << shown[0];
  EXPECT_NE(shown[0].find("Early was exported"), std::string::npos) << shown[0];
  EXPECT_NE(shown[0].find("Device \"Late\", Icon: a double quote"), std::string::npos) << shown[0];
  EXPECT_EQ(shown[0].find("Other"), std::string::npos) << shown[0];

  // No device of the group can be written: no file, and no word of one.
  fs::remove_all(Libs());
  fs::create_directories(Libs());
  devices = {late, late};
  devices[0].Name = "First";
  EXPECT_TRUE(logic.FileExportDevice());
  EXPECT_TRUE(FileNames(Libs()).empty());
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_NE(Messages()[1].find("none was exported"), std::string::npos) << Messages()[1];
  EXPECT_EQ(Messages()[1].find("the others were"), std::string::npos) << Messages()[1];
}

TEST_F(FilesTest, ExportWithoutTheLibraryFolderAsksForOne) {
  fs::remove_all(Libs());
  devices = {MakeDevice("A", {0x10, 0x12, 0x34, 0x00, 0x01, 0})};
  // Cancelled: nothing written, handled.
  EXPECT_TRUE(logic.FileExportDevice());
  ASSERT_EQ(dialogs.requests().size(), 1u);
  EXPECT_EQ(dialogs.requests()[0].kind, "folder");
  EXPECT_EQ(dialogs.requests()[0].text, "Save Device XML files");
  // A folder that does not exist: nothing written.
  dialogs.QueuePath((base_ / "nowhere").string());
  EXPECT_TRUE(logic.FileExportDevice());
  EXPECT_FALSE(fs::exists(base_ / "nowhere"));
  // A chosen folder: written there; the library reloads from the missing
  // library folder and ends empty.
  Module1::LibDevices.push_back(Device("old"));
  const fs::path chosen = base_ / "chosen";
  fs::create_directories(chosen);
  dialogs.QueuePath(chosen.string());
  EXPECT_TRUE(logic.FileExportDevice());
  EXPECT_EQ(FileNames(chosen), DeviceFilesStrings{"Dev_1234_0001.xml"});
  EXPECT_TRUE(Module1::LibDevices.empty());
  EXPECT_TRUE(Messages().empty());
}

// A device holding a text the file cannot carry stays out and is named with
// the field and the reason; the other devices are exported, '&' and all.
TEST_F(FilesTest, ExportOfATextTheFormatCannotCarryIsReported) {
  Device quoted = MakeDevice("Amp", {0x10, 0x12, 0x34, 0x00, 0x02, 0});
  DataPort port;
  port.ID = 3;
  port.Name = "Out \"L\"";
  quoted.Ports.push_back(port);
  devices = {MakeDevice("R&D", {0x10, 0x12, 0x34, 0x00, 0x01, 0}), quoted};
  EXPECT_TRUE(logic.FileExportDevice());
  EXPECT_EQ(FileNames(Libs()), DeviceFilesStrings{"Dev_1234_0001.xml"});
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("Device \"Amp\", Port 3 Name: a double quote"), std::string::npos) << Messages()[0];
  EXPECT_EQ(Messages()[0].find("R&D"), std::string::npos);
}

TEST_F(FilesTest, NewDeviceList) {
  Device d = MakeDevice("A", {0x10, 0x12, 0x34, 0, 1, 0});
  DataPort p;
  p.ID = 4;
  p.Type = 1;
  d.Ports = {p};
  d.Ranges = {{0x2000, 0xFFFF, "R", ""}};
  d.Registers = {Register{}};
  devices = {d};
  const std::vector<Device>* same = &devices;
  logic.RefreshListBoxes();
  view.port_type_label = "Port 4 type";
  EXPECT_TRUE(logic.FileNewDeviceLibrary());
  EXPECT_TRUE(devices.empty());
  EXPECT_EQ(same, &devices);
  for (ui::RowModel* m : {&device, &port, &range, &reg, &bitField}) EXPECT_EQ(m->RowCount(), 0);
  for (int64_t i : {logic.iCurrentDevice, logic.iCurrentPort, logic.iCurrentRange, logic.iCurrentRegister,
                    logic.iCurrentBitField})
    EXPECT_EQ(i, -1);
  EXPECT_EQ(view.popup, 0);
  EXPECT_EQ(view.port_type_label, "Port 4 type");
  for (Well w : {Well::Device, Well::Port, Well::Range}) EXPECT_EQ(view.pictures[w], "");
  EXPECT_EQ(portReg.RowCount(), kPortRegisterCount);
}

// ---- Port-type defaults

TEST_F(FilesTest, PortTypeDefaultsAndEditedRegisters) {
  struct Case {
    int64_t type;
    std::vector<int> cleared;
  };
  const Case cases[] = {{0, {}}, {1, {3, 6, 8}}, {2, {3, 5, 6, 7, 8}}};
  for (const Case& c : cases) {
    Device d("D");
    DataPort p;
    p.ID = 7;
    p.Type = c.type;
    d.Ports = {p};
    devices = {d};
    logic.RefreshListBoxes();
    const DataPort& port_now = devices[0].Ports[0];
    for (int k = 0; k < kPortRegisterCount; ++k) {
      const bool cleared = std::find(c.cleared.begin(), c.cleared.end(), k) != c.cleared.end();
      EXPECT_EQ(port_now.PortRegImpl[k], cleared ? 0 : 1) << c.type << " " << k;
      EXPECT_EQ(portReg.CellCheck(k, 2), !cleared) << c.type << " " << k;
      const int preset = k == 6 && c.type != 0 ? 0x0F : 0;
      EXPECT_EQ(port_now.PortRegPreset[k], preset) << c.type << " " << k;
      EXPECT_EQ(portReg.Cell(k, 3), preset == 0x0F ? "0x0F" : "0x00") << c.type << " " << k;
    }
    EXPECT_EQ(view.port_type_label, "Port 7 type");
  }
  // An edited register keeps its values through a change of type.
  DataPort& p = devices[0].Ports[0];
  p.PortRegEdited[3] = 1;
  p.PortRegImpl[3] = 1;
  p.PortRegPreset[3] = 0x12;
  view.SetPortTypeRow(0);
  view.SetPortTypeRow(2);
  EXPECT_EQ(p.Type, 2);
  EXPECT_EQ(p.PortRegImpl[3], 1);
  EXPECT_EQ(p.PortRegPreset[3], 0x12);
  EXPECT_EQ(portReg.Cell(3, 3), "0x12");
  EXPECT_TRUE(portReg.CellCheck(3, 2));
  // With no port current the popup changes no port and blanks the rows.
  logic.iCurrentPort = -1;
  view.SetPortTypeRow(1);
  EXPECT_EQ(p.Type, 2);
  EXPECT_EQ(portReg.Cell(3, 3), "0x00");
  EXPECT_FALSE(portReg.CellCheck(0, 2));
  // An index naming no port is the same as none.
  logic.iCurrentPort = 5;
  view.SetPortTypeRow(0);
  EXPECT_EQ(p.Type, 2);
}

TEST_F(FilesTest, PortRegisterRowsOfTheOpening) {
  ASSERT_EQ(portReg.RowCount(), kPortRegisterCount);
  EXPECT_EQ(Row(portReg, 0), (DeviceFilesStrings{"DPn_ChannelEn", "Enable Channel x", "", "0"}));
  EXPECT_EQ(Row(portReg, 6), (DeviceFilesStrings{"DPn_HCtrl", "HStart, HStop", "", "0x0F"}));
  EXPECT_EQ(Row(portReg, 8), (DeviceFilesStrings{"DPn_LaneCtrl", "LaneControl", "", "0"}));
  EXPECT_EQ(portReg.CellTypeOf(4, 2), ui::CellType::CheckBox);
}

}  // namespace
}  // namespace plomar::devices::test
