// Transaction file to .bra file through the library stream, checked by an
// independent decoder and against XML written by other tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "plomar/generation/bra_file.h"
#include "tests/plomar/generation/bra_fixture.h"
#include "tests/support/temp_base.h"

namespace plomar::Module1 {
namespace {

using plomar::test::AddConfigureDataPort;
using plomar::test::SetUpBraStream;

constexpr char kPython[] = "/usr/bin/python3";

bool HavePython(const char* modules) {
  const std::string command = std::string(kPython) + " -c 'import " + modules + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

class BraPipeline : public ::testing::Test {
 protected:
  void TearDown() override {
    ResetGlobals();
    Messages::EventList.clear();
  }
  qvo::test::TempBase base_;
};

TEST_F(BraPipeline, SlaveAddressComparesParsedStreamReferences) {
  SetUpBraStream();
  AddConfigureDataPort("7 - Device 7", "A12 - Far");
  AddConfigureDataPort("4 - Device 4", "A1 - Near");
  AddConfigureDataPort("5 - Device 5", "A1 - Again");
  EXPECT_EQ(GetSlaveAddress("A1"), 4);
  EXPECT_EQ(GetSlaveAddress("A12"), 7);
  EXPECT_EQ(GetSlaveAddress("A0"), 0);
  EXPECT_EQ(GetSlaveAddress("E0"), 0);
}

TEST_F(BraPipeline, InvalidStreamChangesNothingAndIntervalZeroGivesNoMap) {
  SetUpBraStream();
  BRAPacket = {BRA{}};
  BRAPacket[0].Cmd = "IDLE";
  BRAPacket[0].NV = 2;
  ASSERT_EQ(BuildBRABlocks("A0", 0), 0);
  ASSERT_EQ(BRABlocks.size(), 2u);
  for (const char* name : {"E0", "A1", "A12", ""}) {
    EXPECT_EQ(BuildBRABlocks(name, 0), kBRAInvalidStream) << name;
    EXPECT_EQ(BRABlocks.size(), 2u) << name;
    EXPECT_FALSE(PrepareSlotMap(name)) << name;
  }
  Streams[0]->DataStream[0].iSampleInterval = 0;
  EXPECT_EQ(BuildBRABlocks("A0", 0), kBRANoCapacity);
  EXPECT_TRUE(BRABlocks.empty());
  EXPECT_FALSE(PrepareSlotMap("A0"));
  // Longer than any map may be: 48 x 16 slots and a prime interval.
  Streams[0]->iFrameColumns = 7;
  Streams[0]->DataStream[0].iSampleInterval = 1000003;
  EXPECT_FALSE(PrepareSlotMap("A0"));
}

TEST_F(BraPipeline, SlotMapAgreesWithTheCapacityTable) {
  for (int64_t interval : {64, 100, 250}) {
    SetUpBraStream(interval, 1, 1, 3, 20);
    BRAPacket.clear();
    ASSERT_EQ(BuildBRABlocks("A0", 0), 0);
    ASSERT_TRUE(PrepareSlotMap("A0"));
    ASSERT_EQ(static_cast<int64_t>(iCapacity.size()), iMaxNbFrames);
    EXPECT_EQ(iFrameRows, 48);
    EXPECT_EQ(iFrameCols, 4);
    const int64_t e = iFrameRows * iFrameCols;
    for (int64_t m = 0; m < iMaxNbFrames; ++m) {
      int64_t owned = 0;
      for (int64_t k = 0; k < e; ++k) owned += iFrameBits[static_cast<size_t>(m * e + k)] != 0;
      EXPECT_EQ(owned, iCapacity[static_cast<size_t>(m)]) << interval << " frame " << m;
    }
  }
}

// An independent decoder: reads the slot map and the .bra file with numpy,
// gathers each frame's stream bits and checks both CRCs with crcmod.
constexpr char kDecoder[] = R"PY(
import sys, json, numpy as np, crcmod
rows, cols, frames = (int(v) for v in sys.argv[1:4])
owned = np.fromfile(sys.argv[4], dtype='<u4') != 0
words = np.fromfile(sys.argv[5], dtype='>u2')
crc8 = crcmod.mkCrcFun(0x14D, initCrc=0xFF, rev=False, xorOut=0)
count = len(words) // rows
out = []
for i in range(count):
    m = i % frames
    word = words[i * rows:(i + 1) * rows]
    slots = owned[m * rows * cols:(m + 1) * rows * cols].reshape(rows, cols)
    bits = [int(word[r]) >> (15 - c) & 1 for r in range(rows) for c in range(cols) if slots[r, c]]
    def byte(k):
        return int(''.join(str(b) for b in bits[8 * k:8 * k + 8]).ljust(8, '0'), 2)
    if bits[0] == 0 and bits[1] == 0:
        out.append({'idle': True, 'rest': sum(bits)})
        continue
    header = bytes(byte(k) for k in range(6))
    n = (header[0] & 1) << 8 | header[1]
    data = bytes(byte(8 + k) for k in range(n))
    out.append({'idle': False, 'header': list(header), 'hcrc_ok': crc8(header) == byte(6),
                'hresp': byte(7), 'data': list(data), 'dcrc_ok': crc8(data) == byte(8 + n),
                'dcrc': byte(8 + n), 'footer': byte(9 + n)})
print(json.dumps(out))
)PY";

TEST_F(BraPipeline, IndependentDecoderReassemblesEveryBlock) {
  if (!HavePython("numpy, crcmod")) GTEST_SKIP() << "numpy or crcmod missing";
  // Interval 100: the capacities vary from frame to frame.
  SetUpBraStream(100, 3, 1, 7, 60);
  AddConfigureDataPort("3 - Device 3", "A0 - BRA");
  std::string xml = "<Transactions>\n<BRA CMD=\"Write\" SID=\"255\" START=\"0x1000\" NV=\"2\" NI=\"1\">\n<ValueList>\n";
  for (int i = 0; i < 40; ++i) xml += std::to_string(i * 7 % 256) + "\n";
  xml +=
      "</ValueList>\n</BRA>\n<BRA CMD=\"Idle\" NV=\"2\"></BRA>\n<BRA CMD=\"read\" SID=\"2\" NB=\"9\" BPB=\"4\"></BRA>\n"
      "</Transactions>\n";
  const auto txn = base_.path() / "regs.xml";
  WriteText(txn, xml);
  ASSERT_EQ(LoadBRAPackets(txn), 0);
  ASSERT_EQ(BuildBRABlocks("A0", static_cast<uint8_t>(GetSlaveAddress("A0"))), 0);
  ASSERT_TRUE(PrepareSlotMap("A0"));
  ASSERT_GT(iMaxNbFrames, 1);
  const std::filesystem::path bra = BRAFileName(txn.string(), "A0");
  EXPECT_EQ(bra, base_.path() / "regs-A0.bra");
  ASSERT_EQ(SaveBRAFile(bra), 0);
  EXPECT_EQ(std::filesystem::file_size(bra), BRABlocks.size() * 48 * 2);

  const auto map = base_.path() / "map.u32";
  {
    std::ofstream out(map, std::ios::binary);
    out.write(reinterpret_cast<const char*>(iFrameBits.data()),
              static_cast<std::streamsize>(iFrameBits.size() * sizeof(uint32_t)));
  }
  const auto script = base_.path() / "decode.py";
  WriteText(script, kDecoder);
  const auto json = base_.path() / "out.json";
  const std::string command = std::string(kPython) + " " + script.string() + " 48 " + std::to_string(iFrameCols) + " " +
                              std::to_string(iMaxNbFrames) + " " + map.string() + " " + bra.string() + " > " +
                              json.string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string decoded = ReadText(json);

  // The expected decoding, in the decoder's own words.
  std::string expected = "[";
  for (size_t i = 0; i < BRABlocks.size(); ++i) {
    const BRABlockView b = BRABlocks[i];
    if (i != 0) expected += ", ";
    if (b.Header[0] == 0) {
      expected += "{\"idle\": true, \"rest\": 0}";
      continue;
    }
    auto list = [](std::span<const uint8_t> v) {
      std::string s = "[";
      for (size_t k = 0; k < v.size(); ++k) s += (k ? ", " : "") + std::to_string(v[k]);
      return s + "]";
    };
    const bool write = (b.Header[0] & 2) != 0;
    expected += "{\"idle\": false, \"header\": " + list(b.Header) +
                ", \"hcrc_ok\": true, \"hresp\": 0, \"data\": " + list(b.DataBytes) +
                ", \"dcrc_ok\": " + (write ? "true" : "false") + ", \"dcrc\": " + std::to_string(b.DataCRC) +
                ", \"footer\": " + std::to_string(b.FooterResponse) + "}";
  }
  expected += "]\n";
  EXPECT_EQ(decoded, expected);
  // Slave 3 for SID 255, device 2 for the read.
  const auto active =
      std::find_if(BRABlocks.begin(), BRABlocks.end(), [](const BRABlockView& b) { return b.Header[0]; });
  ASSERT_NE(active, BRABlocks.end());
  EXPECT_EQ(active->Header[0] >> 2 & 15, 3);
  EXPECT_EQ(BRABlocks.back().Header[0], 0xC0 + 4 * 2);
}

TEST_F(BraPipeline, ElementTreeAndXmllintFixturesGiveTheSamePackets) {
  if (!HavePython("xml.etree.ElementTree") || std::system("command -v xmllint >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3 or xmllint missing";
  }
  const auto dir = base_.path();
  WriteText(dir / "v.bin", std::string("\x05\x06\x07", 3));
  WriteText(dir / "v.txt", "// values\n&h10\n17\n");
  const std::string script =
      "import sys, xml.etree.ElementTree as ET\n"
      "d = sys.argv[1]\n"
      "root = ET.Element('Transactions')\n"
      "ET.SubElement(root, 'BRA', {'CMD': 'write', 'SID': '3', 'START': '0x100', 'NV': '2', 'NI': '1'})\n"
      "p = root[0]\n"
      "vl = ET.SubElement(p, 'ValueList'); vl.text = '\\n1\\n0x22\\n// c\\n3\\n'\n"
      "ET.SubElement(p, 'ValueFile', {'File': d + '/v.bin'})\n"
      "ET.SubElement(p, 'ValueFile', {'File': d + '/v.txt'})\n"
      "ET.SubElement(root, 'BRA', {'CMD': 'Idle', 'NV': '3'})\n"
      "q = ET.SubElement(root, 'BRA', {'CMD': 'Read', 'NB': '6', 'BPB': 'auto'})\n"
      "vq = ET.SubElement(q, 'ValueList'); vq.text = '\\n9\\n'\n"
      "root.append(ET.Comment(' a <BRA in a comment line '))\n"
      "ET.indent(root)\n"
      "ET.ElementTree(root).write(d + '/et.xml', encoding='utf-8', xml_declaration=True)\n";
  WriteText(dir / "make.py", script);
  ASSERT_EQ(std::system((std::string(kPython) + " " + (dir / "make.py").string() + " " + dir.string()).c_str()), 0);
  ASSERT_EQ(std::system(("xmllint --format " + (dir / "et.xml").string() + " > " + (dir / "fmt.xml").string()).c_str()),
            0);
  ASSERT_EQ(LoadBRAPackets(dir / "et.xml"), 0);
  const std::vector<BRA> et = BRAPacket;
  ASSERT_EQ(LoadBRAPackets(dir / "fmt.xml"), 0);
  ASSERT_EQ(et.size(), 4u);  // the comment line opens a packet too, by the line rules
  ASSERT_EQ(BRAPacket.size(), et.size());
  for (size_t i = 0; i < et.size(); ++i) {
    EXPECT_EQ(BRAPacket[i].RegValue, et[i].RegValue) << i;
    EXPECT_EQ(BRAPacket[i].Cmd, et[i].Cmd) << i;
    EXPECT_EQ(BRAPacket[i].NB, et[i].NB) << i;
    EXPECT_EQ(BRAPacket[i].NV, et[i].NV) << i;
    EXPECT_EQ(BRAPacket[i].SID, et[i].SID) << i;
  }
  EXPECT_EQ(et[0].RegValue, (std::vector<uint8_t>{1, 0x22, 0, 3, 5, 6, 7, 0x10, 17}));
  EXPECT_EQ(et[0].Cmd, "WRITE");
  EXPECT_EQ(et[0].iStartAddress, 0x100u);
  EXPECT_EQ(et[1].Cmd, "IDLE");
  EXPECT_EQ(et[1].NV, 3u);
  EXPECT_EQ(et[2].RegValue, (std::vector<uint8_t>{9, 0, 0, 0, 0, 0}));
  EXPECT_EQ(et[2].BytesPerBlock, -1);
}

}  // namespace
}  // namespace plomar::Module1
