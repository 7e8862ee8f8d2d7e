// A description file written by the script builder loads in the analyzer's
// device description store with the same fields.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "plomar/model/device_file.h"

#include "nelvo/backend/decode/component.h"

namespace {

namespace fs = std::filesystem;

TEST(DeviceFileCrossCheck, AnalyzerStoreReadsTheGoldenFile) {
  const fs::path folder = fs::path(QVO_TEST_DATA) / "plomar_model";
  std::vector<plomar::Device> read;
  ASSERT_EQ(plomar::ReadDeviceDescription(folder / "Dev_012A_0007.xml", read), plomar::kDeviceFileDone);
  ASSERT_EQ(read.size(), 1u);
  const plomar::Device& ours = read[0];

  auto tables = std::make_unique<nelvo::ComponentTables>();
  auto bus = std::make_unique<nelvo::BusTables>();
  constexpr int kSlot = 2;
  bus->devices[kSlot].manufacturerId = ours.SCP_DevID_1 * 256u + ours.SCP_DevID_2;
  bus->devices[kSlot].partId = ours.SCP_DevID_3 * 256u + ours.SCP_DevID_4;
  nelvo::Component store(*tables, *bus);
  // The analyzer names the file with lower-case digits.
  store.Load(kSlot, folder);

  const nelvo::DeviceEntry& dev = bus->devices[kSlot];
  EXPECT_EQ(std::string(dev.name), ours.Name);
  EXPECT_EQ(std::string(dev.partLogoFile), ours.Logo);
  EXPECT_EQ(dev.version, ours.SCP_DevID_0 >> 4);
  EXPECT_EQ(dev.uniqueId, ours.SCP_DevID_0 & 0x0F);
  EXPECT_EQ(dev.manufacturerId, ours.SCP_DevID_1 * 256u + ours.SCP_DevID_2);
  EXPECT_EQ(dev.partId, ours.SCP_DevID_3 * 256u + ours.SCP_DevID_4);
  EXPECT_EQ(dev.deviceClass, ours.SCP_DevID_5);

  for (const plomar::DataPort& port : ours.Ports) {
    const nelvo::PortDescription& theirs = tables->ports[kSlot][port.ID];
    EXPECT_EQ(theirs.type, port.Type) << port.ID;
    EXPECT_EQ(std::string(theirs.name), port.Name);
    EXPECT_EQ(std::string(theirs.iconFile), port.Logo);
    for (int k = 0; k < plomar::kPortRegisterCount; ++k) {
      EXPECT_EQ(theirs.preset[k], port.PortRegPreset[k]) << port.ID << " " << k;
      EXPECT_EQ(theirs.implemented[k], port.PortRegImpl[k]) << port.ID << " " << k;
    }
  }
  for (size_t i = 0; i < ours.Ranges.size(); ++i) {
    const nelvo::RegisterRange& theirs = tables->ranges[kSlot][i];
    EXPECT_EQ(theirs.state, 0) << i;
    EXPECT_EQ(std::string(theirs.name), ours.Ranges[i].Name);
    EXPECT_EQ(std::string(theirs.iconFile), ours.Ranges[i].Logo);
    EXPECT_EQ(theirs.startAddress, ours.Ranges[i].StartAddress);
    EXPECT_EQ(theirs.endAddress, ours.Ranges[i].EndAddress);
  }
  ASSERT_EQ(store.registerCount(kSlot), ours.Registers.size());
  for (size_t i = 0; i < ours.Registers.size(); ++i) {
    const nelvo::RegisterDescription& theirs = tables->registers[kSlot][i];
    const plomar::Register& reg = ours.Registers[i];
    EXPECT_EQ(theirs.address, reg.Address) << i;
    EXPECT_EQ(std::string(theirs.label), reg.Name) << i;
    for (size_t k = 0; k < reg.BitFieldName.size(); ++k) {
      const int start = reg.BitFieldStartBit[k];
      if (start > 7 || reg.BitFieldName[k].empty()) continue;  // outside the analyzer's eight slots
      EXPECT_EQ(std::string(theirs.bits[start].label), reg.BitFieldName[k]);
      EXPECT_EQ(theirs.bits[start].width, reg.BitFieldStopBit[k] - start + 1);
    }
  }
}

}  // namespace
