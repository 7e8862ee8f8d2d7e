/*
 * Checks how XML device descriptions are loaded into per-device tables: names and versions, port
 * presets, address ranges, and registers with their bit fields. A test puts a description into the
 * libs folder of its temporary base, sets the device's two IDs, from which the file name is
 * formed, and calls Load with the device index. The results are then read straight from the tables
 * the component was built on. Small parsing helpers are tested directly, followed by a well-formed
 * file, a missing one, a malformed one and random text.
 */
#include "nelvo/backend/decode/component.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "tests/support/temp_base.h"

namespace nelvo {
namespace {

const std::filesystem::path kFixture = std::filesystem::path(QVO_TEST_DATA) / "nelvo_backend/core/Dev_025D_0711.xml";

// Member order matters: component is built from *tables and *bus, so both must be declared, and
// thus constructed, before it.
struct ComponentFixture {
  qvo::test::TempBase base;
  std::unique_ptr<BusTables> bus = std::make_unique<BusTables>();
  std::unique_ptr<ComponentTables> tables = std::make_unique<ComponentTables>();
  Component component{*tables, *bus};

  void SetIds(int device, uint32_t manufacturer, uint32_t part) {
    bus->devices[device].manufacturerId = manufacturer;
    bus->devices[device].partId = part;
  }
  // Binary mode keeps the line endings of the test texts as written. The temporary stream closes
  // at the end of the statement, so the file is complete before a following Load, and a second
  // write under the same name replaces the first.
  void WriteLib(const std::string& name, const std::string& text) {
    std::ofstream(base / "libs" / name, std::ios::binary) << text;
  }
};

TEST(Component, ParseValueAndHexDigit) {
  struct Case {
    const char* text;
    uint32_t value;
  };
  // Without a 0x prefix the base is ten, yet hex letters still count as digits: "1a" gives 1 * 10
  // + 10 = 20, while "12z" stops at the z. Values past 32 bits keep their low bits, so
  // "0x100000001" gives 1.
  for (const Case& c : {Case{"0x1F", 31}, Case{"12z", 12}, Case{"1a", 20}, Case{"0X10", 16}, Case{"", 0},
                        Case{"-3", 0}, Case{"0xFFFFFFFF", 0xFFFFFFFFu}, Case{"0x100000001", 1}}) {
    EXPECT_EQ(Component::ParseValue(c.text), c.value) << c.text;
  }
  EXPECT_EQ(Component::HexDigit('7'), 7);
  EXPECT_EQ(Component::HexDigit('b'), 11);
  EXPECT_EQ(Component::HexDigit('F'), 15);
  // A character that is no hex digit gives the same 0 as '0', so the result alone can't tell the
  // two apart.
  EXPECT_EQ(Component::HexDigit('g'), 0);
  EXPECT_EQ(Component::FileName(0x025D, 0x0711), "Dev_025d_0711.xml");
}

TEST(Component, GetTextAttrCutsToTheField) {
  const std::string line = R"(<Port ID="1" Name="A very long port name" IconFile="">)";
  std::string lower = line;
  // The key is matched in the lower-cased copy but the value keeps the original's capitals, so
  // both strings must have the same offsets. The cast to unsigned char is needed because tolower
  // is undefined for negative values other than EOF.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  char small[7];
  EXPECT_EQ(Component::GetTextAttr(lower, line, "name=", small, sizeof small), 1);
  EXPECT_STREQ(small, "A very");
  // Starts non-empty, so the check for "" proves that an empty attribute overwrites the buffer.
  char icon[8] = "x";
  EXPECT_EQ(Component::GetTextAttr(lower, line, "iconfile=", icon, sizeof icon), 1);
  EXPECT_STREQ(icon, "");
  EXPECT_EQ(Component::GetTextAttr(lower, line, "type=", icon, sizeof icon), -1);
}

TEST(Component, LoadsTheScriptBuildersFileWithEveryField) {
  ComponentFixture f;
  std::filesystem::copy_file(kFixture, f.base / "libs/Dev_025D_0711.xml");
  f.SetIds(5, 0x025D, 0x0711);
  f.component.ClearDevices();
  f.component.Load(5);  // opens Dev_025d_0711.xml: letter case of the digits differs

  const DeviceEntry& dev = f.bus->devices[5];
  EXPECT_STREQ(dev.name, "Codec X");
  EXPECT_STREQ(dev.partLogoFile, "codec.png");
  EXPECT_EQ(dev.version, 3);
  EXPECT_EQ(dev.uniqueId, 0);
  EXPECT_EQ(dev.manufacturerId, 0x025Du);
  EXPECT_EQ(dev.partId, 0x0711u);
  EXPECT_EQ(dev.deviceClass, 0x0A);
  EXPECT_EQ(std::filesystem::path(dev.logoPath), f.base / "libs/025d.png");

  const auto& ports = f.tables->ports[5];
  for (int p = 0; p < kDescribedPorts; ++p) {
    if (p != 1 && p != 3) {
      EXPECT_EQ(ports[p].type, kPortNotDescribed) << p;
    }
  }
  EXPECT_EQ(ports[1].type, 0);
  EXPECT_STREQ(ports[1].name, "Mic");
  EXPECT_STREQ(ports[1].iconFile, "mic.png");
  const uint8_t preset1[9] = {0x03, 0x01, 0x1F, 0, 0x02, 0, 0x1F, 0, 0};
  const uint8_t impl1[9] = {1, 1, 1, 0, 1, 0, 1, 0, 0};
  for (int c = 0; c < 9; ++c) {
    EXPECT_EQ(ports[1].preset[c], preset1[c]) << c;
    EXPECT_EQ(ports[1].implemented[c], impl1[c]) << c;
    // Port 3's presets run from 0x10 to 0x18, all different, so a value stored under the wrong
    // register is noticed.
    EXPECT_EQ(ports[3].preset[c], 0x10 + c) << c;
  }
  EXPECT_EQ(ports[3].type, 2);
  EXPECT_STREQ(ports[3].name, "Speaker & Out");
  EXPECT_STREQ(ports[3].iconFile, "");

  const auto& ranges = f.tables->ranges[5];
  EXPECT_EQ(ranges[0].state, 0);
  EXPECT_STREQ(ranges[0].name, "Core");
  EXPECT_EQ(ranges[0].startAddress, 0u);
  EXPECT_EQ(ranges[0].endAddress, 0xFFu);
  EXPECT_EQ(ranges[1].state, 0);
  EXPECT_STREQ(ranges[1].name, "Far");
  EXPECT_STREQ(ranges[1].iconFile, "far.png");
  EXPECT_EQ(ranges[1].startAddress, 0x12345u);
  EXPECT_EQ(ranges[1].endAddress, 0xFFFFFFFFu);
  EXPECT_EQ(ranges[2].state, -1);
  EXPECT_STREQ(ranges[2].name, "dev 5 range 2");

  EXPECT_EQ(f.component.registerCount(5), 2u);
  const auto& reg = f.tables->registers[5][0];
  EXPECT_EQ(reg.defined, 1);
  EXPECT_EQ(reg.address, 0x40u);
  EXPECT_STREQ(reg.label, "SCP_IntStat");
  EXPECT_STREQ(reg.bits[0].label, "Parity");  // start bit 0 has its own slot
  EXPECT_EQ(reg.bits[0].width, 1);
  EXPECT_EQ(reg.bits[0].kind, 4u);
  EXPECT_STREQ(reg.bits[1].label, "Bus");
  // Slots are indexed by start bit, not by position in the file: width 3 in slot 3 covers bits 3
  // to 5, and the unused slot 2 stays at kind 0.
  EXPECT_STREQ(reg.bits[3].label, "Mode");
  EXPECT_EQ(reg.bits[3].width, 3);
  EXPECT_EQ(reg.bits[2].kind, 0u);
  const auto& empty = f.tables->registers[5][1];
  EXPECT_EQ(empty.address, 0x1000u);
  EXPECT_STREQ(empty.label, "");
  EXPECT_EQ(empty.bits[0].kind, 0u);
}

TEST(Component, LoadingADeviceKeepsTheOtherDevicesPorts) {
  ComponentFixture f;
  std::filesystem::copy_file(kFixture, f.base / "libs/Dev_025D_0711.xml");
  f.SetIds(2, 0x025D, 0x0711);
  f.SetIds(4, 0x1111, 0x2222);  // no file
  f.component.Load(2);
  // Loading a device without a file still makes it the current one and marks its ports as not
  // described; device 2's entries must survive that.
  f.component.Load(4);
  EXPECT_EQ(f.tables->ports[2][1].type, 0);
  EXPECT_EQ(f.tables->ports[2][3].preset[0], 0x10);
  EXPECT_EQ(f.tables->ports[4][1].type, kPortNotDescribed);
  EXPECT_EQ(f.component.currentDevice(), 4);
}

TEST(Component, OddFilesLoadWithoutOverrun) {
  ComponentFixture f;
  std::string text = "junk before the device\r\n<Port ID=\"2\" Type=\"1\" Name=\"Early\" >\r\n";
  text += "<PortReg Name=\"DPN_HCTRL\" Implemented=\"1\" PresetValue=\"0x42\" />\r\n";
  text += "<PortReg Name=\"dpn_unknown\" Implemented=\"1\" PresetValue=\"0x99\" />\r\n";
  // A refused ID must also detach the registers that follow it: 0x77 may land neither in port 15
  // nor in port 2, the last one accepted.
  text += "<Port ID=\"16\" Type=\"1\" Name=\"Too high\" >\r\n";
  text += "<PortReg Name=\"DPn_ChannelEn\" Implemented=\"1\" PresetValue=\"0x77\" />\r\n";
  text += "<Device Name=\"" + std::string(600, 'N') + "\" DeviceID=\"0x3\">\r\n";  // over-long, short ID
  text += "<Range StartAddress=\"0x0\"\r\n EndAddress=\"0x10\" Name=\"split\" />\r\n";  // element over two lines
  // The split range takes slot 0, so R0 goes to slot 1, R29 to slot 30 and R30 to slot 31. R31 to
  // R39 find no further slot and each replaces the one before, which leaves R39.
  for (int r = 0; r < 40; ++r) {
    text += "<Range StartAddress=\"" + std::to_string(r) + "\" EndAddress=\"" + std::to_string(r + 100) +
            "\" Name=\"R" + std::to_string(r) + "\" IconFile=\"" + std::string(300, 'i') + "\" />\r\n";
  }
  for (int r = 0; r < 300; ++r) {
    text += "<Register Address=\"" + std::to_string(r) + "\" Name=\"" + std::string(60, 'L') + "\" >\r\n";
    text += "<BitField Name=\"B\" StartBit=\"9\" StopBit=\"40\" />\r\n";
    text += "</Register>\r\n";
  }
  text += std::string(2000, '<');
  f.WriteLib("Dev_0001_0002.xml", text);
  f.SetIds(7, 1, 2);
  f.component.ClearDevices();
  f.component.Load(7);

  const auto& ports = f.tables->ports[7];
  EXPECT_EQ(ports[2].type, 1);
  EXPECT_EQ(ports[2].preset[6], 0x42);  // DPN_HCTRL in capitals is register 7
  for (int c = 0; c < 9; ++c) {
    if (c != 6) {
      EXPECT_EQ(ports[2].preset[c], 0) << c;
    }
  }
  EXPECT_EQ(ports[15].preset[0], 0);  // port 16 and its registers are skipped
  EXPECT_EQ(std::string(f.bus->devices[7].name).size(), 127u);
  // The ID stands beyond the first 511 characters of that line: not read.
  EXPECT_EQ(f.bus->devices[7].version, 0);
  EXPECT_EQ(f.bus->devices[7].manufacturerId, 1u);

  const auto& ranges = f.tables->ranges[7];
  EXPECT_STREQ(ranges[0].name, "split");
  EXPECT_EQ(ranges[0].endAddress, 0x10u);
  EXPECT_STREQ(ranges[30].name, "R29");
  EXPECT_STREQ(ranges[31].name, "R39");  // later ranges overwrite range 31
  EXPECT_EQ(std::string(ranges[31].iconFile).size(), 129u);

  // Registers 0 to 254 get entries of their own; 255 to 299 all go to entry 255, which the count
  // leaves out.
  EXPECT_EQ(f.component.registerCount(7), 255u);
  EXPECT_EQ(f.tables->registers[7][254].address, 254u);
  EXPECT_EQ(f.tables->registers[7][255].address, 299u);  // the last entry is reused
  EXPECT_EQ(std::string(f.tables->registers[7][0].label).size(), 39u);
  EXPECT_EQ(f.tables->registers[7][0].bits[0].width, 0);  // start 9 refused, width 32 refused

  f.component.Load(-1);
  f.component.Load(12);
  f.component.ClearDevices();
  EXPECT_EQ(f.component.registerCount(7), 0u);
  EXPECT_EQ(f.tables->ranges[7][0].state, -1);
  EXPECT_EQ(f.tables->registers[7][0].defined, 0);
}

}  // namespace
}  // namespace nelvo

namespace nelvo {
namespace {

TEST(ComponentFuzz, RandomDescriptionFilesLoadWithoutOverrun) {
  ComponentFixture f;
  f.SetIds(3, 0xABCD, 0x0001);
  // Tags, attribute keys, quotes and line ends are separate pieces, so elements come out unclosed,
  // nested or cut. "\x94" is negative where char is signed, and "99999999999" does not fit 32
  // bits.
  const char* pieces[] = {"<Device ", "<Port ", "<PortReg ", "<Range ", "<Register ", "</Register>", "<BitField ",
                          "name=\"", "id=\"", "type=\"", "deviceid=\"0x", "startbit=\"", "stopbit=\"",
                          "endaddress=\"", "address=\"", "presetvalue=\"", "dpn_hctrl", "\"", ">", "/>", "<",
                          "\r\n", "\n", "\r", "\x94", "0x", "7", "99999999999", "-1", "ABCDEF", " "};
  // The fixed seed repeats the same sequence of files on each run of a build, so a failing round
  // can be reproduced.
  std::mt19937 rng(7);
  for (int i = 0; i < 300; ++i) {
    std::string text;
    const int n = static_cast<int>(rng() % 400);
    for (int k = 0; k < n; ++k) {
      // About one piece in ten is a run of up to 699 equal letters, enough to pass the
      // 511-character line limit and the name field.
      if (rng() % 10 == 0) {
        text.append(rng() % 700, static_cast<char>('a' + rng() % 26));
      } else {
        text += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
      }
    }
    // The tables are not cleared between rounds, so each load also has to cope with what the
    // previous file left behind.
    f.WriteLib("Dev_abcd_0001.xml", text);
    f.component.Load(3);
    ASSERT_LE(f.component.registerCount(3), 255u);
    ASSERT_LT(std::strlen(f.bus->devices[3].name), sizeof f.bus->devices[3].name);
  }
}

}  // namespace
}  // namespace nelvo
