// Devices exported by the device editor into the library folder load in the
// analyzer's device description store with the same fields.
#include <gtest/gtest.h>

#include <memory>

#include "nelvo/backend/decode/component.h"
#include "tests/plomar/devices/core/device_editor_fixture.h"
#include "tests/plomar/devices/core/device_records.h"

namespace plomar::devices::test {
namespace {

// Builds two devices, has the editor logic export them, then loads each through the analyzer's
// component store and compares the result field by field. Described makes the input, so the
// expected values are the in-memory devices themselves, not the exported text. The export must
// come before any Load, and each device gets its own set of tables, so nothing from the first can
// satisfy checks on the second.
class ExportCrossCheck : public DeviceEditorTest {
 protected:
  static Device Described(const std::string& name, std::array<uint8_t, 6> id, int64_t first_port);
};

Device ExportCrossCheck::Described(const std::string& name, std::array<uint8_t, 6> id, int64_t first_port) {
  Device d = MakeDevice(name, id);
  d.Logo = "/icons/" + name + ".png";
  for (int64_t type = 0; type < 3; ++type) {
    DataPort p;
    p.ID = first_port + type;
    p.Type = type;
    p.Name = "Port " + std::to_string(p.ID);
    p.Logo = "/icons/port.png";
    for (int k = 0; k < kPortRegisterCount; ++k) {
      p.PortRegImpl[k] = PortTypeDefault(type, k).impl;
      p.PortRegPreset[k] = PortTypeDefault(type, k).preset;
    }
    // Set after the loop, which would otherwise overwrite it with the type's default.
    p.PortRegImpl[3] = 1;
    p.PortRegPreset[3] = 0x12;
    d.Ports.push_back(p);
  }
  // The second range starts above 16 bits and ends at the 32-bit maximum, so a narrower address
  // field would fail; its icon is empty.
  d.Ranges = {{0x2000, 0xFFFF, "Main", "/icons/range.png"}, {0x12345, 0xFFFFFFFF, "High", ""}};
  d.Registers = {MakeRegister(0x40, "RW", "CTRL", {{"GAIN", 0, 2}, {"MODE", 3, 7}})};
  return d;
}

TEST_F(ExportCrossCheck, AnalyzerStoreReadsWhatTheEditorExported) {
  // Port IDs run 1 to 3 on the first device and 4 to 6 on the second.
  devices = {Described("Amp", {0x31, 0x01, 0x2A, 0x00, 0x07, 0x05}, 1),
             Described("R&D <Mic>", {0x10, 0x01, 0x2A, 0x00, 0x08, 0x02}, 4)};
  // Icons picked from a folder "R&D": written as they are, read back as such.
  devices[1].Logo = "/home/lab/R&D/icons/mic.png";
  devices[1].Ports[0].Logo = "/home/lab/R&D/port<1>.png";
  devices[1].Ranges[0].Logo = "/home/lab/R&D/range & more.png";
  ASSERT_TRUE(logic.FileExportDevice());
  // The streamed part runs only when the assertion fails, so front() is never called on an empty
  // list.
  ASSERT_TRUE(Messages().empty()) << Messages().front();

  for (size_t i = 0; i < devices.size(); ++i) {
    const Device& ours = devices[i];
    auto tables = std::make_unique<nelvo::ComponentTables>();
    auto bus = std::make_unique<nelvo::BusTables>();
    const int slot = static_cast<int>(i) + 1;
    // The two ID bytes join high byte first: 0x01 and 0x2A give 0x012A. Both IDs are set before
    // Load.
    bus->devices[slot].manufacturerId = ours.SCP_DevID_1 * 256u + ours.SCP_DevID_2;
    bus->devices[slot].partId = ours.SCP_DevID_3 * 256u + ours.SCP_DevID_4;
    nelvo::Component store(*tables, *bus);
    store.Load(slot);

    const nelvo::DeviceEntry& dev = bus->devices[slot];
    EXPECT_EQ(std::string(dev.name), ours.Name);
    EXPECT_EQ(std::string(dev.partLogoFile), ours.Logo);
    // DevID_0 packs two values: 0x31 gives version 3 and unique ID 1.
    EXPECT_EQ(dev.version, ours.SCP_DevID_0 >> 4);
    EXPECT_EQ(dev.uniqueId, ours.SCP_DevID_0 & 0x0F);
    EXPECT_EQ(dev.deviceClass, ours.SCP_DevID_5);
    for (const DataPort& port : ours.Ports) {
      // Ports are looked up by ID, ranges below by their position.
      const nelvo::PortDescription& theirs = tables->ports[slot][port.ID];
      EXPECT_EQ(theirs.type, port.Type) << port.ID;
      EXPECT_EQ(std::string(theirs.name), port.Name);
      EXPECT_EQ(std::string(theirs.iconFile), port.Logo);
      for (int k = 0; k < kPortRegisterCount; ++k) {
        EXPECT_EQ(theirs.preset[k], port.PortRegPreset[k]) << port.ID << " " << k;
        EXPECT_EQ(theirs.implemented[k], port.PortRegImpl[k]) << port.ID << " " << k;
      }
    }
    for (size_t r = 0; r < ours.Ranges.size(); ++r) {
      const nelvo::RegisterRange& theirs = tables->ranges[slot][r];
      EXPECT_EQ(theirs.state, 0) << r;
      EXPECT_EQ(std::string(theirs.name), ours.Ranges[r].Name);
      EXPECT_EQ(std::string(theirs.iconFile), ours.Ranges[r].Logo);
      EXPECT_EQ(theirs.startAddress, ours.Ranges[r].StartAddress);
      EXPECT_EQ(theirs.endAddress, ours.Ranges[r].EndAddress);
    }
    ASSERT_EQ(store.registerCount(slot), ours.Registers.size());
    const nelvo::RegisterDescription& reg = tables->registers[slot][0];
    EXPECT_EQ(reg.address, 0x40u);
    EXPECT_EQ(std::string(reg.label), "CTRL");
    EXPECT_EQ(std::string(reg.bits[0].label), "GAIN");
    // Bit fields are indexed by start bit, and both ends count: 0 to 2 is 3 wide, 3 to 7 is 5.
    EXPECT_EQ(reg.bits[0].width, 3);
    EXPECT_EQ(std::string(reg.bits[3].label), "MODE");
    EXPECT_EQ(reg.bits[3].width, 5);
  }
}

}  // namespace
}  // namespace plomar::devices::test
