// Device description files: writer, reader and the device library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/fakes.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "plomar/model/device_file.h"
#include "plomar/model/module1.h"
#include "tests/support/temp_base.h"

namespace plomar {
namespace {

namespace fs = std::filesystem;

// Root of the fixtures: the golden file lies directly in it and the library files in its "libs"
// subfolder. QVO_TEST_DATA has to be defined by the build as a string literal.
const fs::path kData = fs::path(QVO_TEST_DATA) / "plomar_model";

// An unreadable file gives an empty string instead of an error, so a comparison with non-empty
// expected text fails in the ordinary way.
std::string ReadAll(const fs::path& path) { return platform::ReadFile(path).value_or(std::string()); }

// The device of the golden file.
Device GoldenDevice() {
  // This device and the golden file have to change together, because the writer's output is
  // compared with that file byte by byte. Bytes 1 to 4 of the ID make the file name (01 2A and 00
  // 07 give Dev_012A_0007.xml), while bytes 0 and 5 do not appear in it. Tests that need a second
  // file therefore change SCP_DevID_4.
  Device d("Codec X1");
  d.Logo = "C:/Qvo/icons/Ports/codec.png";
  d.Manufacturer = "Some Maker";
  d.SCP_DevID_0 = 0x15;
  d.SCP_DevID_1 = 0x01;
  d.SCP_DevID_2 = 0x2A;
  d.SCP_DevID_3 = 0x00;
  d.SCP_DevID_4 = 0x07;
  d.SCP_DevID_5 = 0x03;
  DataPort mic;
  mic.ID = 1;
  mic.Type = 0;
  mic.Name = "Mic In";
  // The ten slots are indexed by port register; for example slot 0 is DPn_ChannelEn, slot 6
  // DPn_HCtrl and slot 8 DPn_LaneCtrl. The last slot stays zero in all three arrays, since a value
  // there would not be expected back from a file.
  mic.PortRegImpl = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0};
  mic.PortRegPreset = {0x03, 0x00, 0x3F, 0x00, 0x10, 0x01, 0xF0, 0x01, 0x0F, 0};
  mic.PortRegEdited = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
  DataPort spk;
  spk.ID = 2;
  spk.Type = 2;
  spk.Name = "Spk Out";
  spk.Logo = "C:/Qvo/icons/Port2.png";
  // The second port keeps default implemented and preset values but has its edited flags set. The
  // reader sets that flag for a register whose line carries the attributes, even when their values
  // are 0, so the round trip needs the flags here.
  spk.PortRegEdited = mic.PortRegEdited;
  d.Ports = {mic, spk};
  d.Ranges.push_back({0x0000, 0x00FF, "SCP", "c:/r.png"});
  // A start above 16 bits and the largest 32-bit end show that range addresses are not cut to four
  // hex digits.
  d.Ranges.push_back({0x12345, 0xFFFFFFFF, "Far", ""});
  Register stat;
  stat.Address = 0x40;
  stat.RW = "RW";
  stat.Name = "SCP_IntStat1";
  stat.BitFieldName = {"Parity", "Bus Clash", "Port Ready"};
  stat.BitFieldStartBit = {0, 1, 2};
  stat.BitFieldStopBit = {0, 1, 7};
  Register id;
  id.Address = 0x50;
  id.RW = "RO";
  id.Name = "SCP_DevId_0";
  // Edge cases in one register: no access text, an empty bit field name, and a start bit (255)
  // above the stop bit (0). All must come back as they are; an empty Attribute in particular must
  // not turn into the reader's "RW" default.
  Register odd;
  odd.Address = 0x123;
  odd.BitFieldName = {""};
  odd.BitFieldStartBit = {255};
  odd.BitFieldStopBit = {0};
  d.Registers = {stat, id, odd};
  return d;
}

DeviceFileStamp Stamp() {
  // A fixed date keeps the output repeatable. It is written day first and without padding, as
  // 5-3-2026, and the golden file has to hold the same date.
  DeviceFileStamp s;
  s.day = 5;
  s.month = 3;
  s.year = 2026;
  return s;
}

// Every description field a file carries (not the manufacturer comment).
void ExpectSameDescription(const Device& a, const Device& b) {
  EXPECT_EQ(a.Name, b.Name);
  EXPECT_EQ(a.Logo, b.Logo);
  // Comparing the six ID bytes as one vector makes a failure print the whole ID.
  EXPECT_EQ(std::vector<uint8_t>({a.SCP_DevID_0, a.SCP_DevID_1, a.SCP_DevID_2, a.SCP_DevID_3, a.SCP_DevID_4,
                                  a.SCP_DevID_5}),
            std::vector<uint8_t>({b.SCP_DevID_0, b.SCP_DevID_1, b.SCP_DevID_2, b.SCP_DevID_3, b.SCP_DevID_4,
                                  b.SCP_DevID_5}));
  // The sizes are asserted before the loops so that indexing b stays in range. A failed ASSERT
  // leaves only this helper; the calling test goes on.
  ASSERT_EQ(a.Ports.size(), b.Ports.size());
  for (size_t i = 0; i < a.Ports.size(); ++i) {
    EXPECT_EQ(a.Ports[i].ID, b.Ports[i].ID);
    EXPECT_EQ(a.Ports[i].Type, b.Ports[i].Type);
    EXPECT_EQ(a.Ports[i].Name, b.Ports[i].Name);
    EXPECT_EQ(a.Ports[i].Logo, b.Ports[i].Logo);
    EXPECT_EQ(a.Ports[i].PortRegImpl, b.Ports[i].PortRegImpl);
    EXPECT_EQ(a.Ports[i].PortRegPreset, b.Ports[i].PortRegPreset);
    EXPECT_EQ(a.Ports[i].PortRegEdited, b.Ports[i].PortRegEdited);
  }
  ASSERT_EQ(a.Ranges.size(), b.Ranges.size());
  for (size_t i = 0; i < a.Ranges.size(); ++i) {
    EXPECT_EQ(a.Ranges[i].StartAddress, b.Ranges[i].StartAddress);
    EXPECT_EQ(a.Ranges[i].EndAddress, b.Ranges[i].EndAddress);
    EXPECT_EQ(a.Ranges[i].Name, b.Ranges[i].Name);
    EXPECT_EQ(a.Ranges[i].Logo, b.Ranges[i].Logo);
  }
  ASSERT_EQ(a.Registers.size(), b.Registers.size());
  for (size_t i = 0; i < a.Registers.size(); ++i) {
    EXPECT_EQ(a.Registers[i].Address, b.Registers[i].Address);
    EXPECT_EQ(a.Registers[i].RW, b.Registers[i].RW);
    EXPECT_EQ(a.Registers[i].Name, b.Registers[i].Name);
    EXPECT_EQ(a.Registers[i].BitFieldName, b.Registers[i].BitFieldName);
    EXPECT_EQ(a.Registers[i].BitFieldStartBit, b.Registers[i].BitFieldStartBit);
    EXPECT_EQ(a.Registers[i].BitFieldStopBit, b.Registers[i].BitFieldStopBit);
  }
}

TEST(DeviceFileWriter, MatchesGoldenFile) {
  const Device d = GoldenDevice();
  EXPECT_EQ(DeviceFileName(d), "Dev_012A_0007.xml");
  // The text is checked first on its own and then again as saved on disk, so a difference that
  // arises only while writing shows up in the second check.
  EXPECT_EQ(DeviceDescriptionText(d, Stamp()), ReadAll(kData / "Dev_012A_0007.xml"));

  qvo::test::TempBase base;
  const fs::path libs = base.path() / "libs";
  ASSERT_EQ(SaveDeviceDescriptions({d}, libs, Stamp()), kDeviceFileDone);
  EXPECT_EQ(ReadAll(libs / "Dev_012A_0007.xml"), ReadAll(kData / "Dev_012A_0007.xml"));
}

TEST(DeviceFileWriter, BareDeviceAndForms) {
  Device bare;
  const std::string text = DeviceDescriptionText(bare, Stamp());
  // With no ports, ranges or registers the Device element holds nothing between its tags. The
  // manufacturer goes into a comment line, which is written even when empty, and lines end in CR
  // LF.
  EXPECT_EQ(text,
            "<!-- Device/Product Description -->\r\n"
            "<!-- Creation date : 5-3-2026 -->\r\n"
            "<!-- Creator : Plomar 1.2.36 -->\r\n"
            "\r\n"
            "<!-- Manufacturer :  -->\r\n"
            "<Device Name=\"\" DeviceID=\"0x000000000000\" IconFile=\"\">\r\n"
            "</Device>\r\n");
  EXPECT_EQ(DeviceFileName(bare), "Dev_0000_0000.xml");
  Device negative;
  negative.Ports.emplace_back();
  // Values are written as numbers without being checked for sense: a negative port ID keeps its
  // sign and an implemented value of 7 stays 7 rather than becoming 1. The preset 15 becomes two
  // hex digits, 0x0F.
  negative.Ports[0].ID = -3;
  negative.Ports[0].PortRegPreset[0] = 15;
  negative.Ports[0].PortRegImpl[1] = 7;
  negative.Registers.emplace_back();
  negative.Registers[0].Address = 0xFFFF;
  const std::string t = DeviceDescriptionText(negative, Stamp());
  EXPECT_NE(t.find("<Port ID=\"-3\" Type=\"0\" Name=\"\" IconFile=\"\" >\r\n"), std::string::npos);
  EXPECT_NE(t.find("<PortReg Name=\"DPn_ChannelEn\" Implemented=\"0\" PresetValue=\"0x0F\" />"), std::string::npos);
  EXPECT_NE(t.find("Implemented=\"7\""), std::string::npos);
  // A register without bit fields still gets its own closing tag, here directly followed by the
  // end of the device.
  EXPECT_NE(t.find("    <Register Address=\"0xFFFF\" Attribute=\"\" Name=\"\" >\r\n    </Register>\r\n</Device>\r\n"),
            std::string::npos);
}

TEST(DeviceFileWriter, RefusesTextsTheFormatCannotCarry) {
  EXPECT_TRUE(DeviceTextAllowed("Codec > 2 (v1.0) 'x'"));
  // A key word alone is harmless. It is refused only when "=" follows directly, so "ID 3" passes.
  EXPECT_TRUE(DeviceTextAllowed("Gain = 2, ID 3"));
  // Neither reader decodes anything: '&' and '<' are written as they are.
  for (const char* good : {"R&D", "<x", "C:\\R&D\\a<b>.png", "&amp;", "1 < 2 & 3"}) {
    EXPECT_TRUE(DeviceTextAllowed(good)) << good;
  }
  struct Bad {
    const char* text;
    const char* problem;
  };
  // The reader takes the first match of a key in a line, so key text inside a value could be
  // mistaken for the key itself. The check therefore ignores case and word limits: "valid=1" is
  // refused for its "id=". The problem text quotes the match in the spelling found, such as
  // "iconfile=" or "Name=".
  for (const Bad& bad : {Bad{"a\"b", "a double quote"}, Bad{"9 StartBit=", "the key text \"StartBit=\""},
                         Bad{"valid=1", "the key text \"id=\""}, Bad{"x iconfile=y", "the key text \"iconfile=\""},
                         Bad{"Name=", "the key text \"Name=\""}, Bad{"stopbit=", "the key text \"stopbit=\""},
                         Bad{"a\r\nb", "a line break"}, Bad{"x<Register y", "the tag text \"<Register\""},
                         Bad{"</port>", "the tag text \"</port\""},
                         Bad{"\xC3\x94", "the byte 0x94, read as a double quote"}}) {
    EXPECT_FALSE(DeviceTextAllowed(bad.text)) << bad.text;
    EXPECT_EQ(DeviceTextProblem(bad.text), bad.problem) << bad.text;
  }
  // A bit field named so would lose its start bit on every save and load.
  {
    qvo::test::TempBase keyBase;
    Device keyed = GoldenDevice();
    keyed.Registers[0].BitFieldName[0] = "9 StartBit=";
    EXPECT_EQ(SaveDeviceDescriptions({keyed}, keyBase.path() / "libs", Stamp()), kDeviceFileBadText);
  }
  // The refused device stays out, named with its field; the others are
  // written.
  qvo::test::TempBase base;
  Device good = GoldenDevice();
  good.Logo = "/home/lab/R&D/icons/<amp>.png";
  Device bad = GoldenDevice();
  // A different ID gives the refused device a file name of its own, so the check that this file
  // does not exist cannot be confused by the good device's file.
  bad.SCP_DevID_4 = 8;
  bad.Name = "Bad";
  bad.Registers[0].BitFieldName[1] = "Clash \"A\"";
  std::vector<DeviceTextRefusal> refused;
  // The bad device comes first, which shows that a refusal does not stop the save. The result is
  // still kDeviceFileBadText although the good device was written, so callers have to look at the
  // refusal list to learn what was left out.
  EXPECT_EQ(SaveDeviceDescriptions({bad, good}, base.path() / "libs", Stamp(), &refused), kDeviceFileBadText);
  EXPECT_FALSE(fs::exists(base.path() / "libs" / "Dev_012A_0008.xml"));
  ASSERT_EQ(refused.size(), 1u);
  // Bit fields are counted from 1 in the message: index 1 is reported as Bit Field 2. The register
  // is named by its address.
  EXPECT_EQ(DeviceTextRefusalText(refused),
            "Device \"Bad\", Register 0x" + Module1::CHex16(bad.Registers[0].Address) + " Bit Field 2: a double quote");
  std::vector<Device> read;
  ASSERT_EQ(ReadDeviceDescription(base.path() / "libs" / "Dev_012A_0007.xml", read), kDeviceFileDone);
  ASSERT_EQ(read.size(), 1u);
  // The path holds '&', '<' and '>' and comes back unchanged, since neither writing nor reading
  // converts them.
  EXPECT_EQ(read[0].Logo, good.Logo);
}

TEST(DeviceFileWriter, FailedWriteKeepsEarlierFile) {
  qvo::test::TempBase base;
  const fs::path libs = base.path() / "libs";
  Device first = GoldenDevice();
  Device second = GoldenDevice();
  second.SCP_DevID_4 = 8;
  second.Name = "Old";
  ASSERT_EQ(SaveDeviceDescriptions({second}, libs, Stamp()), kDeviceFileDone);
  const std::string before = ReadAll(libs / "Dev_012A_0008.xml");
  // A folder where the temporary file would go makes every write fail.
  second.Name = "New";
  ASSERT_EQ(SaveDeviceDescriptions({first, second}, base.path() / "missing", Stamp()), kDeviceFileWriteError);
  EXPECT_EQ(ReadAll(libs / "Dev_012A_0008.xml"), before);
  // The second of three devices cannot be written: the first file is
  // complete, the third is not written.
  const fs::path other = base.path() / "project";
  // A folder with the target's name blocks the second file. create_directory makes just the last
  // level, so "project" must already exist in the temporary base.
  fs::create_directory(other / "Dev_012A_0008.xml");
  Device third = GoldenDevice();
  third.SCP_DevID_4 = 9;
  // A write error ends the save at once, unlike a refused text, which is skipped. Devices before
  // the failing one are on disk and later ones are not tried.
  ASSERT_EQ(SaveDeviceDescriptions({first, second, third}, other, Stamp()), kDeviceFileWriteError);
  EXPECT_EQ(ReadAll(other / "Dev_012A_0007.xml"), ReadAll(kData / "Dev_012A_0007.xml"));
  EXPECT_FALSE(fs::exists(other / "Dev_012A_0009.xml"));
  // Same IDs: the later device's file replaces the earlier one's.
  Device twin = first;
  twin.Name = "Twin";
  // Both devices map to Dev_012A_0007.xml and are written in list order, so one file remains. The
  // save reports success and gives no sign of the replacement.
  ASSERT_EQ(SaveDeviceDescriptions({first, twin}, libs, Stamp()), kDeviceFileDone);
  std::vector<Device> read;
  ASSERT_EQ(ReadDeviceDescription(libs / "Dev_012A_0007.xml", read), kDeviceFileDone);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].Name, "Twin");
  // An empty list is a success, not an error.
  EXPECT_EQ(SaveDeviceDescriptions({}, libs, Stamp()), kDeviceFileDone);
}

TEST(DeviceFileWriter, PlainFileIsWellFormedXml) {
  // The shell returns 0 when the tool is found. Otherwise the test is skipped, so a machine
  // without xmllint does not report a failure.
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint not installed";
  qvo::test::TempBase base;
  const fs::path libs = base.path() / "libs";
  // Both devices have plain texts on purpose. The format writes '&' and '<' unescaped, so a device
  // using them can be saved and read back and yet not be well-formed XML.
  ASSERT_EQ(SaveDeviceDescriptions({GoldenDevice(), Device()}, libs, Stamp()), kDeviceFileDone);
  for (const char* name : {"Dev_012A_0007.xml", "Dev_0000_0000.xml"}) {
    const std::string command = "xmllint --noout '" + (libs / name).string() + "' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << name;
  }
}

TEST(DeviceFileRoundTrip, EveryField) {
  qvo::test::TempBase base;
  const fs::path libs = base.path() / "libs";
  const Device golden = GoldenDevice();
  Device bare("");
  // One non-zero ID byte in an otherwise empty device shows that the byte's position survives. It
  // also goes into the file name, which keeps the two files apart.
  bare.SCP_DevID_3 = 0xAB;
  ASSERT_EQ(SaveDeviceDescriptions({golden, bare}, libs, Stamp()), kDeviceFileDone);
  std::vector<Device> read;
  ASSERT_EQ(ReadDeviceDescription(libs / DeviceFileName(golden), read), kDeviceFileDone);
  // The reader appends to the vector it is given, so the second call leaves the golden device at
  // index 0 and adds the bare one at index 1.
  ASSERT_EQ(ReadDeviceDescription(libs / DeviceFileName(bare), read), kDeviceFileDone);
  ASSERT_EQ(read.size(), 2u);
  ExpectSameDescription(read[0], golden);
  ExpectSameDescription(read[1], bare);
  // The manufacturer stands in a comment line of the file, which the reader does not evaluate, so
  // it is lost on a round trip.
  EXPECT_TRUE(read[0].Manufacturer.empty());
}

// Reads lines written to a file of the temporary base.
class ReaderTest : public ::testing::Test {
 protected:
  // Writes the lines with CR LF ends and reads them into the shared devices list. The list is not
  // cleared here, so a test that calls this repeatedly and counts devices has to clear it first.
  // EXPECT is used because ASSERT cannot be used in a function that returns a value.
  int64_t Read(const std::vector<std::string>& lines, DeviceReaderHooks* hooks = nullptr) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    const fs::path file = base.path() / "tmp" / "in.xml";
    EXPECT_TRUE(platform::AtomicWrite(file, text));
    return ReadDeviceDescription(file, devices, hooks);
  }
  qvo::test::TempBase base;
  std::vector<Device> devices;
  const std::string header = std::string(kDeviceFileMarker);
};

TEST_F(ReaderTest, HeaderAndMissingFile) {
  EXPECT_EQ(ReadDeviceDescription(base.path() / "nope.xml", devices), kDeviceFileNotFound);
  EXPECT_EQ(ReadDeviceDescription(fs::path(), devices), kDeviceFileNotFound);
  // A missing file, an empty path and a folder all give the same "not found" result.
  EXPECT_EQ(ReadDeviceDescription(base.path() / "libs", devices), kDeviceFileNotFound);
  EXPECT_EQ(Read({}), kDeviceFileInvalidFormat);
  // The marker has to be in the first line; an empty line before it makes the file invalid, and
  // nothing is added to the list.
  EXPECT_EQ(Read({"", header, "<Device Name=\"A\">"}), kDeviceFileInvalidFormat);
  EXPECT_TRUE(devices.empty());
  // Within the first line the marker may stand anywhere and in any case. A file with nothing else
  // is valid and gives no device.
  EXPECT_EQ(Read({"xx " + platform::ToLower(header) + " yy"}), kDeviceFileDone);
  EXPECT_TRUE(devices.empty());
}

TEST_F(ReaderTest, DeviceLines) {
  // Five Device lines without closing tags give five devices. Keys match in any case while values
  // keep theirs, and a line without its final '>' is still taken.
  ASSERT_EQ(Read({header, "<device name=\"MiXed\" deviceid=\"0x0123456789AB\" iconfile=\"C:/a.png\">",
                  "<Device>", "<Device Name=\"\" DeviceID=\"0x0123\">", "<Device Name=\"cut\" DeviceID=\"0x0\"",
                  "<Device Name=\"q\"x\" DeviceID=\"0xZZ12\" >"}),
            kDeviceFileDone);
  ASSERT_EQ(devices.size(), 5u);
  EXPECT_EQ(devices[0].Name, "MiXed");
  EXPECT_EQ(devices[0].Logo, "C:/a.png");
  EXPECT_EQ(devices[0].SCP_DevID_0, 0x01);
  EXPECT_EQ(devices[0].SCP_DevID_5, 0xAB);
  EXPECT_EQ(devices[1].SCP_DevID_0 + devices[1].SCP_DevID_5, 0);
  // The ID is read in pairs of digits from the left: 0x0123 gives 01 and 23, and the remaining
  // bytes stay 0.
  EXPECT_EQ(devices[2].SCP_DevID_0, 0x01);
  EXPECT_EQ(devices[2].SCP_DevID_1, 0x23);
  EXPECT_EQ(devices[2].SCP_DevID_2, 0x00);
  EXPECT_EQ(devices[3].SCP_DevID_0, 0x0);
  EXPECT_EQ(devices[4].Name, "q");  // cut at the quote inside the value
  // A pair that is not hexadecimal counts as 0 and does not stop the rest: ZZ gives 0 and the
  // following 12 is still read.
  EXPECT_EQ(devices[4].SCP_DevID_0, 0);
  EXPECT_EQ(devices[4].SCP_DevID_1, 0x12);
}

TEST_F(ReaderTest, PortsAndPortRegisters) {
  ASSERT_EQ(Read({header, "<Device Name=\"D\">", "<Port Type=\"7\" Name=\"P\" IconFile=\"C:/x/Ports/p.png\" >",
                  "<PortReg Name=\"DPn_HCtrl\" Implemented=\"1\" PresetValue=\"0x1FF\" />",
                  "<PortReg Name=\"DPn_ChannelEn\" PresetValue=\"15\" />",
                  "<PortReg Name=\"DPn_LaneCtrl\" Implemented=\"256\" />",
                  "<PortReg Name=\"DPn_OffsetCtrl1\" Implemented=\"1\" PresetValue=\"2\" />",
                  "<PortReg Name=\"DPn_OffsetCtrl1\" />", "<PortReg Name=\"DPn_Unknown\" Implemented=\"1\" />",
                  "</Port>", "<PortReg Name=\"DPn_BlockCtrl2\" Implemented=\"1\" />",
                  "<Port ID=\"4\" ></Port>", "<PortReg Name=\"DPn_BlockCtrl2\" Implemented=\"1\" />"}),
            kDeviceFileDone);
  ASSERT_EQ(devices.size(), 1u);
  ASSERT_EQ(devices[0].Ports.size(), 2u);
  const DataPort& p = devices[0].Ports[0];
  // A missing ID leaves 0 and the port is added all the same.
  EXPECT_EQ(p.ID, 0);
  EXPECT_EQ(p.Type, 7);
  EXPECT_EQ(p.Logo, "C:/x/Ports/p.png");
  EXPECT_EQ(p.PortRegImpl[6], 1);
  // Values are cut to their low byte: 0x1FF is stored as 0xFF. In the same way Implemented="256"
  // becomes 0 in slot 8, but the register still counts as edited because the attribute was there.
  EXPECT_EQ(p.PortRegPreset[6], 0xFF);
  EXPECT_EQ(p.PortRegPreset[0], 15);
  EXPECT_EQ(p.PortRegImpl[0], 0);
  // One attribute is enough to mark the register as edited, here a preset without Implemented.
  EXPECT_EQ(p.PortRegEdited[0], 1);
  EXPECT_EQ(p.PortRegImpl[8], 0);
  EXPECT_EQ(p.PortRegEdited[8], 1);
  // Slot 4 is DPn_OffsetCtrl1, which appears twice. The later line, which has neither attribute,
  // resets all three values set by the earlier one.
  EXPECT_EQ(p.PortRegImpl[4] + p.PortRegPreset[4] + p.PortRegEdited[4], 0);
  EXPECT_EQ(p.PortRegImpl[1], 0);  // after </Port>
  // The unknown register name is skipped without an error and does not land in the spare last
  // slot.
  EXPECT_EQ(p.PortRegImpl[9] + p.PortRegPreset[9] + p.PortRegEdited[9], 0);
  EXPECT_EQ(devices[0].Ports[1].ID, 4);
  EXPECT_EQ(devices[0].Ports[1].PortRegImpl[1], 0);  // port closed on its own line
}

TEST_F(ReaderTest, RangesRegistersAndBitFields) {
  ASSERT_EQ(Read({header, "<Device Name=\"D\">", "<Range Name=\"Only name\" IconFile=\"C:/r.png\" />",
                  "<range startAddress=\"31\" EndAddress=\"0x1F\" />",
                  "<Range StartAddress=\"0x123456789\" EndAddress=\"0xFFFFFFFF\" Name=\"Wide\" />",
                  "<Register Address=\"0x0010\" Name=\"R\" >", "<BitField StartBit=\"300\" StopBit=\"2\" Name=\"B\" />",
                  "<BitField />", "</Register>", "<Register Attribute=\"\" Name=\"E\" >",
                  "<Range Name=\"Both\" /><Register Name=\"Both2\" >", "</Device>"}),
            kDeviceFileDone);
  const Device& d = devices[0];
  ASSERT_EQ(d.Ranges.size(), 4u);
  // A range without addresses gets the defaults 0x2000 to 0xFFFF.
  EXPECT_EQ(d.Ranges[0].StartAddress, 0x2000u);
  EXPECT_EQ(d.Ranges[0].EndAddress, 0xFFFFu);
  EXPECT_EQ(d.Ranges[0].Name, "Only name");
  EXPECT_EQ(d.Ranges[0].Logo, "C:/r.png");
  // Addresses may be decimal or hexadecimal: 31 and 0x1F give the same value.
  EXPECT_EQ(d.Ranges[1].StartAddress, 31u);
  EXPECT_EQ(d.Ranges[1].EndAddress, 31u);
  // Only the low 32 bits are kept, so 0x123456789 loses its leading 1.
  EXPECT_EQ(d.Ranges[2].StartAddress, 0x23456789u);
  EXPECT_EQ(d.Ranges[3].Name, "Both");
  ASSERT_EQ(d.Registers.size(), 3u);
  EXPECT_EQ(d.Registers[0].Address, 16u);
  // A missing Attribute means "RW", whereas an empty one, as in the next register, stays empty.
  EXPECT_EQ(d.Registers[0].RW, "RW");
  // 300 does not fit a byte and becomes 300 - 256 = 44. The empty BitField line still adds an
  // entry to all three lists, which have to stay equally long because they share an index.
  EXPECT_EQ(d.Registers[0].BitFieldStartBit, (std::vector<uint8_t>{44, 0}));
  EXPECT_EQ(d.Registers[0].BitFieldStopBit, (std::vector<uint8_t>{2, 0}));
  EXPECT_EQ(d.Registers[0].BitFieldName, (std::vector<std::string>{"B", ""}));
  EXPECT_EQ(d.Registers[1].RW, "");
  EXPECT_EQ(d.Registers[1].Address, 0u);
  EXPECT_EQ(d.Registers[2].Name, "Both");  // both take the line's first Name
}

TEST_F(ReaderTest, LinesBeforeTheDeviceAreIgnored) {
  // The list already holds a device from elsewhere. Lines ahead of this file's first Device line
  // must not be attached to it, nor be saved up for the device that follows.
  devices.emplace_back("Earlier");
  ASSERT_EQ(Read({header, "<Port ID=\"1\" >", "<PortReg Name=\"DPn_ChannelEn\" Implemented=\"1\" />", "</Port>",
                  "<Range Name=\"x\" />", "<BitField Name=\"x\" />", "<Device Name=\"New\">"}),
            kDeviceFileDone);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_TRUE(devices[0].Ports.empty() && devices[0].Ranges.empty());
  EXPECT_TRUE(devices[1].Ports.empty() && devices[1].Ranges.empty());
}

// Writes the callbacks into one string, a letter and an index for each, so that a single
// comparison covers their order. Ranges use N because R stands for registers.
struct Recorder : DeviceReaderHooks {
  void DeviceAdded(size_t i) override { log += "D" + std::to_string(i); }
  void PortAdded(size_t i) override { log += "P" + std::to_string(i); }
  void RangeAdded(size_t i) override { log += "N" + std::to_string(i); }
  void RegisterAdded(size_t i) override { log += "R" + std::to_string(i); }
  void BitFieldAdded(size_t i) override { log += "B" + std::to_string(i); }
  void Finished() override { log += "F"; }
  std::string log;
};

TEST_F(ReaderTest, FailuresReturnNegativeAndKeepWhatWasRead) {
  Recorder hooks;
  // A bit field before its device's first register.
  EXPECT_EQ(Read({header, "<Device Name=\"A\">", "<Port ID=\"1\" >", "<Device Name=\"B\">",
                  "<Register Name=\"R\" >", "<BitField Name=\"ok\" />", "<Device Name=\"C\">",
                  "<BitField Name=\"orphan\" />", "<Device Name=\"never\">"},
                 &hooks),
            kDeviceFileReadError);
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[1].Registers.size(), 1u);
  // The callbacks come in file order up to the failure. There is no final F, since Finished is not
  // called for a failed read.
  EXPECT_EQ(hooks.log, "D0P0D1R0B0D2");
  // A port register after a device line inside an open port.
  devices.clear();
  // The Device line does not close the port opened for A, so the register line is not ignored as
  // it would be outside a port. It looks for a port in B, which has none, and the read fails.
  EXPECT_EQ(Read({header, "<Device Name=\"A\">", "<Port ID=\"1\" >", "<Device Name=\"B\">",
                  "<PortReg Name=\"DPn_HCtrl\" Implemented=\"1\" />"}),
            kDeviceFileReadError);
  EXPECT_EQ(devices.size(), 2u);
  EXPECT_EQ(DeviceFileErrorMessage(kDeviceFileReadError), "File Access Error : -5");
  EXPECT_EQ(DeviceFileErrorMessage(kDeviceFileInvalidFormat), "Invalid File Format");
  EXPECT_EQ(DeviceFileErrorMessage(kDeviceFileNotFound), "File not found");

  Recorder done;
  devices.clear();
  EXPECT_EQ(Read({header}, &done), kDeviceFileDone);
  // A valid file without devices still calls Finished.
  EXPECT_EQ(done.log, "F");
}

TEST_F(ReaderTest, DecimalsOutsideSixtyFourBitsAreRefused) {
  struct Case {
    const char* line;  // after a device with one register
    int64_t result;
    int64_t value;  // port ID, or start bit, when read
  };
  const Case cases[] = {
      {"<Port ID=\"9223372036854775807\" >", kDeviceFileDone, INT64_MAX},
      {"<Port ID=\"-9223372036854775807\" >", kDeviceFileDone, -INT64_MAX},
      {"<Port ID=\"-9223372036854775808\" >", kDeviceFileReadError, 0},
      {"<Port ID=\"9223372036854775808\" >", kDeviceFileReadError, 0},
      {"<Port ID=\"1\" Type=\"-99999999999999999999\" >", kDeviceFileReadError, 0},
      {"<Port ID=\"&hFFFFFFFFFFFFFFFF\" >", kDeviceFileDone, -1},
      {"<BitField StartBit=\"300\" />", kDeviceFileDone, 44},
      {"<BitField StartBit=\"-9223372036854775808\" />", kDeviceFileReadError, 0},
      {"<BitField StopBit=\"18446744073709551616\" />", kDeviceFileReadError, 0},
  };
  for (const Case& c : cases) {
    devices.clear();
    // The trailing Device line shows whether reading went on: two devices after a good value, one
    // after a refused value.
    EXPECT_EQ(Read({header, "<Device Name=\"A\">", "<Register Name=\"R\" >", c.line, "<Device Name=\"after\">"}),
              c.result)
        << c.line;
    if (c.result != kDeviceFileDone) {
      EXPECT_EQ(devices.size(), 1u) << c.line;  // what came before stays, nothing after
      continue;
    }
    ASSERT_EQ(devices.size(), 2u);
    const Device& d = devices[0];
    // A case adds either a port or a bit field, so an empty port list means the start bit is the
    // value to compare. The conversion to int64_t gives both branches one type.
    EXPECT_EQ(d.Ports.empty() ? int64_t{d.Registers[0].BitFieldStartBit.at(0)} : d.Ports[0].ID, c.value) << c.line;
  }
}

TEST_F(ReaderTest, SameFileTwiceGivesTwoEqualDevices) {
  const fs::path golden = kData / "Dev_012A_0007.xml";
  ASSERT_EQ(ReadDeviceDescription(golden, devices), kDeviceFileDone);
  // Reading does not look for duplicates; the same file simply adds a second device.
  ASSERT_EQ(ReadDeviceDescription(golden, devices), kDeviceFileDone);
  ASSERT_EQ(devices.size(), 2u);
  ExpectSameDescription(devices[0], devices[1]);
}

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library list is static in Module1 and outlives a test, so it is reset before and after.
    // The fixtures are copied into the temporary base because tests delete and add files there,
    // and LoadDevices takes no path of its own.
    Module1::ResetGlobals();
    for (const auto& entry : fs::directory_iterator(kData / "libs")) {
      fs::copy_file(entry.path(), base.path() / "libs" / entry.path().filename());
    }
  }
  void TearDown() override { Module1::ResetGlobals(); }
  qvo::test::TempBase base;
  platform::ScopedServices services;
  std::vector<platform::RecordingMessageSink::Entry> Messages() const { return services.sink.messages(); }
};

TEST_F(LibraryTest, LoadsFixtureFolder) {
  // A folder whose name looks like a device file must be passed over, without a device and without
  // a message.
  fs::create_directory(base.path() / "libs" / "Dev_folder.xml");
  EXPECT_EQ(Module1::LoadDevices(), 0);
  ASSERT_EQ(Module1::LibDevices.size(), 2u);
  ExpectSameDescription(Module1::LibDevices[0], GoldenDevice());
  const Device& amp = Module1::LibDevices[1];
  EXPECT_EQ(amp.Name, "Amp Y");
  EXPECT_EQ(amp.Logo, "C:/Qvo/icons/Port/amp.png");
  EXPECT_EQ(amp.SCP_DevID_0, 0x21);
  EXPECT_EQ(amp.SCP_DevID_1, 0x0A);
  EXPECT_EQ(amp.SCP_DevID_2, 0xBC);
  EXPECT_EQ(amp.SCP_DevID_5, 0x02);
  EXPECT_TRUE(amp.Manufacturer.empty());
  EXPECT_TRUE(amp.Ranges.empty());  // the stray lines before the Device line
  ASSERT_EQ(amp.Ports.size(), 1u);
  EXPECT_EQ(amp.Ports[0].ID, 1);
  EXPECT_EQ(amp.Ports[0].Type, 1);
  EXPECT_EQ(amp.Ports[0].Logo, "C:/Qvo/Ports/out.png");
  EXPECT_EQ(amp.Ports[0].PortRegPreset[0], 0x01);
  EXPECT_EQ(amp.Ports[0].PortRegPreset[6], 0x12);
  EXPECT_EQ(amp.Ports[0].PortRegEdited[6], 1);
  ASSERT_EQ(amp.Registers.size(), 1u);
  EXPECT_EQ(amp.Registers[0].RW, "RW");
  EXPECT_EQ(amp.Registers[0].BitFieldName, (std::vector<std::string>{"Level"}));
  EXPECT_TRUE(Messages().empty());

  // A second load replaces the list; a deleted file's device is gone.
  fs::remove(base.path() / "libs" / "Dev_012A_0007.xml");
  Module1::LoadDevices();
  ASSERT_EQ(Module1::LibDevices.size(), 1u);
  EXPECT_EQ(Module1::LibDevices[0].Name, "Amp Y");
}

TEST_F(LibraryTest, FailedFileIsReportedAndLoadGoesOn) {
  // The capital letters and the .txt ending do not keep the file from being loaded. Its BitField
  // has no register, so the read fails after the device was added, and "Half" stays in the list
  // ahead of the two fixture devices.
  platform::AtomicWrite(base.path() / "libs" / "DEV_0000_0001.txt",
                        std::string(kDeviceFileMarker) + "\r\n<Device Name=\"Half\">\r\n<BitField Name=\"x\" />\r\n");
  Module1::LoadDevices();
  ASSERT_EQ(Module1::LibDevices.size(), 3u);
  EXPECT_EQ(Module1::LibDevices[0].Name, "Half");
  ASSERT_EQ(Messages().size(), 1u);
  // The message names the file, not a code.
  EXPECT_EQ(Messages()[0].text, "File Access Error : DEV_0000_0001.txt could not be read");
  // With true as argument the same failure adds no message; the count of 1 still comes from the
  // first load, as the sink collects across calls.
  Module1::LoadDevices(true);
  EXPECT_EQ(Messages().size(), 1u);
}

TEST(DeviceLibrary, MissingFolderGivesEmptyList) {
  qvo::test::TempBase base;
  fs::remove_all(base.path() / "libs");
  // The entry put in beforehand shows that the list is emptied even when there is no folder to
  // read. The call still returns 0.
  Module1::LibDevices.emplace_back("stale");
  EXPECT_EQ(Module1::LoadDevices(), 0);
  EXPECT_TRUE(Module1::LibDevices.empty());
}

}  // namespace
}  // namespace plomar
