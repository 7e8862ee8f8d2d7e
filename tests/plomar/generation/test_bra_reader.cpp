// The BRA transaction file reader: packets, attributes, value lines and files.
#include <gtest/gtest.h>

#include <fstream>

#include "plomar/generation/bra_file.h"
#include "plomar/model/module1.h"
#include "tests/support/temp_base.h"

namespace plomar::Module1 {
namespace {

std::vector<BRA> Parse(const std::string& text, int64_t expected = 0) {
  std::vector<BRA> packets;
  EXPECT_EQ(ParseBRAPackets(text, packets), expected) << text;
  return packets;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

TEST(BraReader, AttributesTakeTheirValuesOrDefaults) {
  const auto p = Parse(
      "<BRA cmd=\"write\" SID=\"257\" START=\"0x100000010\" NB=\"2\" NV=\"65537\" NI=\"3\" BPB=\"4\">\n"
      "</BRA>\n"
      "<bra>\n"
      "</bra>\n"
      "<BRA SID=\"-1\" BPB=\"auto\" CMD=\"Idle\"></BRA>\n");
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].Cmd, "WRITE");
  EXPECT_EQ(p[0].SID, 1);
  EXPECT_EQ(p[0].iStartAddress, 0x10u);  // the low 32 bits
  EXPECT_EQ(p[0].NV, 1u);
  EXPECT_EQ(p[0].NI, 3u);
  EXPECT_EQ(p[0].BytesPerBlock, 4);
  EXPECT_EQ(p[0].RegValue, (std::vector<uint8_t>{0, 0}));
  // Missing keys: "Write", SID carried, AUTO, NB from the bytes read.
  EXPECT_EQ(p[1].Cmd, "Write");
  EXPECT_EQ(p[1].SID, 1);
  EXPECT_EQ(p[1].NV, 1u);
  EXPECT_EQ(p[1].NI, 0u);
  EXPECT_EQ(p[1].BytesPerBlock, -1);
  EXPECT_EQ(p[1].NB, 0u);
  EXPECT_EQ(p[1].iStartAddress, 0u);
  EXPECT_EQ(p[2].SID, 255);
  EXPECT_EQ(p[2].Cmd, "IDLE");
  EXPECT_EQ(p[2].BytesPerBlock, -1);
}

TEST(BraReader, FirstPacketWithoutSidHasZero) {
  const auto p = Parse("<BRA></BRA>\n<BRA SID=\"5\"></BRA>\n<BRA></BRA>\n");
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].SID, 0);
  EXPECT_EQ(p[2].SID, 5);
}

TEST(BraReader, CountModeAndValueLines) {
  struct Case {
    std::string text;
    std::vector<uint8_t> values;
    uint32_t nb;
  };
  const std::vector<Case> cases = {
      {"<BRA NB=\"4\">\n<VALUELIST>\n1\n2\n3\n4\n5\n6\n</VALUELIST>\n</BRA>", {1, 2, 3, 4}, 4},
      {"<BRA NB=\"4\">\n<VALUELIST>\n1\n2\n</VALUELIST>\n</BRA>", {1, 2, 0, 0}, 4},
      {"<BRA NB=\"4\">\n</BRA>", {0, 0, 0, 0}, 4},
      {"<BRA NB=\"0\">\n<VALUELIST>\n1\n</VALUELIST>\n</BRA>", {}, 0},
      {"<BRA>\n<VALUELIST>\n0x1FF\n256\n 7\n\n// note\n9 // nine\n</VALUELIST>\n</BRA>", {0xFF, 0, 7, 0, 0, 9}, 6},
      // "<" anywhere, a comment too, is not a value line.
      {"<BRA>\n<VALUELIST>\n5 // <five>\n6\n</VALUELIST></BRA>", {6}, 1},
      // A value list opened on the opening line is closed by the opening.
      {"<BRA><VALUELIST>\n5\n6\n</BRA>", {}, 0},
      // Without a closing line NB stays 1 whatever was read.
      {"<BRA>\n<VALUELIST>\n1\n2\n3\n4\n5\n", {1, 2, 3, 4, 5}, 1},
      // A closing line inside the list: later values still go to the packet.
      {"<BRA>\n<VALUELIST>\n1\n</BRA>\n2\n", {1, 2}, 1},
  };
  for (const Case& c : cases) {
    const auto p = Parse(c.text);
    ASSERT_EQ(p.size(), 1u) << c.text;
    EXPECT_EQ(p[0].RegValue, c.values) << c.text;
    EXPECT_EQ(p[0].NB, c.nb) << c.text;
  }
}

TEST(BraReader, ClosingLineBeforeAnyPacketIsIgnored) {
  const auto p = Parse("</BRA>\n</VALUELIST>\n<BRA NV=\"2\">\n</BRA>\n");
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].NV, 2u);
  EXPECT_TRUE(Parse("no packets here\n").empty());
}

TEST(BraReader, UnclosedPacketKeepsItsBytesWhenTheNextOpens) {
  const auto p = Parse("<BRA NB=\"4\">\n<VALUELIST>\n1\n<BRA>\n<VALUELIST>\n2\n</VALUELIST>\n</BRA>\n");
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].RegValue, (std::vector<uint8_t>{1}));
  EXPECT_EQ(p[0].NB, 4u);
  EXPECT_EQ(p[1].RegValue, (std::vector<uint8_t>{2}));
}

// Packets the file never closes, and writes short of their NB values, are
// marked for the builder to skip and count instead of sending zeros.
TEST(BraReader, UnclosedAndShortPacketsAreUnbuildable) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<bool> unbuildable;
  };
  const Case cases[] = {
      {"complete write", "<BRA CMD=\"Write\" NB=\"2\">\n<VALUELIST>\n1\n2\n</VALUELIST>\n</BRA>\n", {false}},
      {"write without NB", "<BRA CMD=\"Write\">\n<VALUELIST>\n1\n</VALUELIST>\n</BRA>\n", {false}},
      {"short write", "<BRA CMD=\"Write\" NB=\"2\">\n<VALUELIST>\n1\n</VALUELIST>\n</BRA>\n", {true}},
      {"short default write", "<BRA NB=\"4\">\n</BRA>\n", {true}},
      {"read without values", "<BRA CMD=\"Read\" NB=\"4\">\n</BRA>\n", {false}},
      {"idle", "<BRA CMD=\"Idle\" NV=\"3\"></BRA>\n", {false}},
      {"no closing line, no values", "<BRA>\n", {true}},
      {"no closing line, values", "<BRA>\n<VALUELIST>\n1\n2\n", {true}},
      {"closed by the next opening", "<BRA NB=\"1\">\n<VALUELIST>\n1\n<BRA NB=\"1\">\n<VALUELIST>\n2\n</VALUELIST>\n</BRA>\n",
       {true, false}},
      {"root element",
       "<BRATransactions>\n<BRA CMD=\"Write\" NB=\"1\">\n<VALUELIST>\n7\n</VALUELIST>\n</BRA>\n</BRATransactions>\n",
       {true, false}},
  };
  for (const Case& c : cases) {
    const auto p = Parse(c.text);
    std::vector<bool> got;
    for (const BRA& b : p) got.push_back(b.Unbuildable);
    EXPECT_EQ(got, c.unbuildable) << c.what;
  }
  // The builder skips and counts them with the packets no block can carry.
  const auto p = Parse("<BRATransactions>\n<BRA CMD=\"Write\" NB=\"1\">\n<VALUELIST>\n7\n</VALUELIST>\n</BRA>\n");
  BRABlockList blocks;
  EXPECT_EQ(BuildBlocks(p, std::vector<uint16_t>(4, 256), 1, blocks), 1);
  EXPECT_EQ(blocks.size(), 1u);
}

TEST(BraReader, MorePacketsThanA16BitIndexDoNotWrap) {
  std::string text;
  for (int i = 0; i < 65537; ++i) text += "<BRA NB=\"1\"></BRA>\n";
  text += "<BRA START=\"9\">\n<VALUELIST>\n7\n</VALUELIST></BRA>\n";
  const auto p = Parse(text);
  ASSERT_EQ(p.size(), 65538u);
  EXPECT_EQ(p.back().iStartAddress, 9u);
  EXPECT_EQ(p.back().RegValue, (std::vector<uint8_t>{7}));
  EXPECT_EQ(p.front().RegValue, (std::vector<uint8_t>{0}));
}

TEST(BraReader, ValueFileKindByExtension) {
  EXPECT_TRUE(IsBinaryValueFile("data.bin"));
  EXPECT_TRUE(IsBinaryValueFile("DATA.Bin"));
  EXPECT_TRUE(IsBinaryValueFile("/x.y/data.BIN"));
  EXPECT_FALSE(IsBinaryValueFile("data.txt"));
  EXPECT_FALSE(IsBinaryValueFile("data.binary"));
  EXPECT_FALSE(IsBinaryValueFile("a.b.bin"));
  EXPECT_TRUE(IsBinaryValueFile("bin"));
}

class BraFiles : public ::testing::Test {
 protected:
  qvo::test::TempBase base_;
  std::string Path(const std::string& name) { return (base_.path() / name).string(); }
};

TEST_F(BraFiles, ValueListsAndFilesInLineOrder) {
  WriteFile(Path("v.bin"), std::string("\x01\x02\xFF", 3));
  WriteFile(Path("v.txt"), "// head\n&h1F\n 12 // twelve\n\n  // blank\n&H1ff\n0x10\n0X1f\n");
  WriteFile(Path("a.b.bin"), "3\n");
  const std::string text = "<BRA SID=\"1\">\n<VALUELIST>\n9\n</VALUELIST>\n<VALUEFILE FILE=\"" + Path("v.bin") +
                           "\"/>\n<VALUEFILE file=\"" + Path("v.txt") + "\" />\n<ValueFile File=\"" + Path("a.b.bin") +
                           "\"/>\n</BRA>\n";
  const auto p = Parse(text);
  ASSERT_EQ(p.size(), 1u);
  // "0x10" reads as in a value list, not as 0.
  EXPECT_EQ(p[0].RegValue, (std::vector<uint8_t>{9, 1, 2, 0xFF, 0x1F, 12, 0, 0, 0xFF, 0x10, 0x1F, 3}));
  EXPECT_EQ(p[0].NB, 12u);
}

TEST_F(BraFiles, MissingValueFileFailsTheLoadAndKeepsThePackets) {
  WriteFile(Path("good.xml"), "<BRA NV=\"3\"></BRA>\n");
  ASSERT_EQ(LoadBRAPackets(Path("good.xml")), 0);
  ASSERT_EQ(BRAPacket.size(), 1u);
  WriteFile(Path("bad.xml"), "<BRA NB=\"2\">\n<VALUEFILE FILE=\"" + Path("missing.bin") + "\"/>\n</BRA>\n");
  EXPECT_EQ(LoadBRAPackets(Path("bad.xml")), -4);
  ASSERT_EQ(BRAPacket.size(), 1u);
  EXPECT_EQ(BRAPacket[0].NV, 3u);
  EXPECT_EQ(LoadBRAPackets(Path("nothing.xml")), -4);
  EXPECT_EQ(LoadBRAPackets(std::filesystem::path()), -4);
  EXPECT_EQ(BRAPacket.size(), 1u);
}

TEST_F(BraFiles, RelativeValuePathIsReadAsWrittenNotBesideTheTransactionFile) {
  std::filesystem::create_directories(base_.path() / "sub");
  WriteFile(Path("sub/v.txt"), "5\n");
  WriteFile(Path("sub/t.xml"), "<BRA>\n<VALUEFILE FILE=\"v.txt\"/>\n</BRA>\n");
  // From the transaction file's folder the name would resolve; as written it
  // names a file of the working folder, which is not there.
  EXPECT_EQ(LoadBRAPackets(Path("sub/t.xml")), -4);
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(base_.path() / "sub");
  EXPECT_EQ(LoadBRAPackets(Path("sub/t.xml")), 0);
  std::filesystem::current_path(cwd);
  ASSERT_EQ(BRAPacket.size(), 1u);
  EXPECT_EQ(BRAPacket[0].RegValue, (std::vector<uint8_t>{5}));
}

// The fields of a packet list as one text, to compare two lists at once.
std::string Describe(const std::vector<BRA>& packets) {
  std::string out;
  for (const BRA& p : packets) {
    out += p.Cmd + " " + std::to_string(p.NB) + " " + std::to_string(p.NV) + " " + std::to_string(p.NI) + " " +
           std::to_string(p.BytesPerBlock) + " " + std::to_string(p.SID) + " " + std::to_string(p.iStartAddress) + ":";
    for (uint8_t b : p.RegValue) out += " " + std::to_string(b);
    out += "\n";
  }
  return out;
}

TEST_F(BraFiles, FileReadInPiecesGivesThePacketsOfItsWholeText) {
  // The file is read 64 KB at a time. CR LF lines: one whose CR ends the
  // first piece, one longer than a piece, packets across every boundary and
  // a last line without an end.
  std::string text;
  int value = 0;
  const auto packet = [&] {
    text += "<BRA SID=\"2\" START=\"" + std::to_string(value) + "\" NV=\"3\">\r\n<ValueList>\r\n";
    for (int k = 0; k < 37; ++k) text += std::to_string(value++ % 251) + " // v\r\n";
    text += "</ValueList>\r\n</BRA>\r\n";
  };
  while (text.size() < 65000) packet();
  text += "//" + std::string(65533 - text.size(), 'x') + "\r\n";
  ASSERT_EQ(text.substr(65535, 2), "\r\n");
  packet();
  text += "//" + std::string(70000, 'y') + "\r\n";
  while (text.size() < 300000) packet();
  text += "<BRA CMD=\"Read\" START=\"7\">\r\n<ValueList>\r\n5\r\n</ValueList>\r\n</BRA>";
  WriteFile(Path("pieces.xml"), text);
  ASSERT_EQ(LoadBRAPackets(Path("pieces.xml")), 0);
  const std::vector<BRA> whole = Parse(text);
  ASSERT_GT(whole.size(), 500u);
  EXPECT_EQ(whole.back().RegValue, (std::vector<uint8_t>{5}));
  EXPECT_EQ(Describe(BRAPacket), Describe(whole));
}

TEST_F(BraFiles, HugeCountIsRefusedNotAllocated) {
  WriteFile(Path("big.xml"), "<BRA NB=\"4294967295\"></BRA>\n");
  EXPECT_EQ(LoadBRAPackets(Path("big.xml")), -4);
}

TEST(BraNames, FileNameDropsOnlyATrailingXml) {
  struct Case {
    std::string path;
    std::string stream;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"regs.xml", "A0", "regs-A0.bra"},
      {"D:\\a.xml.d\\T.XML", "B3", "D:\\a.xml.d\\T-B3.bra"},
      {"/t/regs.txt", "C12", "/t/regs.txt-C12.bra"},
      {"regs.xml", "A12 - Name", "regs-A12.bra"},
      {"regs.xml", "E0", ""},
      {"regs.xml", "A", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(BRAFileName(c.path, c.stream), c.name) << c.path << " " << c.stream;
}

}  // namespace
}  // namespace plomar::Module1
