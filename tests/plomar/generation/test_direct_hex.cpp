// The direct-injection file of DIRECT PLAY and the byte-list text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plomar/generation/direct_hex.h"
#include "tests/support/temp_base.h"

namespace plomar::test {
namespace {

using generation::BuildHexList;
using generation::GenerateHEX;

MsgEvent DirectHexOp(const char* name, const char* code) {
  MsgEvent e(name);
  e.Code = code;
  return e;
}

MsgEvent Access(const char* name, const char* device, const char* reg, const char* data) {
  MsgEvent e = DirectHexOp(name, "1");
  e.ParameterCount = 3;
  e.ParameterValue[0] = device;
  e.ParameterValue[1] = reg;
  e.ParameterValue[2] = data;
  return e;
}

// Frame Start with the static sync at its default; bits 47, 1 and 0 as given.
MsgEvent FrameStart(bool bit47, bool bit1, bool bit0) {
  MsgEvent e = DirectHexOp("FRAME START", "2");
  e.ParameterCount = 10;
  e.ParameterValue[3] = bit47 ? "1" : "0";
  e.ParameterValue[4] = "0xB1";
  e.ParameterValue[8] = bit1 ? "1" : "0";
  e.ParameterValue[9] = bit0 ? "1" : "0";
  return e;
}

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<MsgEvent> Script() {
  std::vector<MsgEvent> s;
  s.push_back(DirectHexOp("MY COMMAND", "1"));                          // own word 0, no frame yet: "0"
  s.push_back(Access("WRITE", "1 - Dev", "0x0010", "0x1B"));   // before any Frame Start
  s.push_back(FrameStart(true, true, false));                  // replaced by the next one
  s.push_back(FrameStart(false, true, true));                  // frame part 0x3
  s.push_back(Access("WRITE", "1 - Dev", "0x0010", "0x1B"));
  s.push_back(DirectHexOp("Comment", "0"));
  s.push_back(Access("READ", "2", "0x0034", "0"));
  s.push_back(Access("WRITE", "3", "0x0001", "0x01"));         // past the count
  return s;
}

TEST(DirectHex, OneLinePerCommandWithTheLastFrameStartsBits) {
  qvo::test::TempBase base;
  const auto file = base / "tmp/DirectHEX.txt";
  ASSERT_EQ(GenerateHEX(file, Script(), 7), 0);
  EXPECT_EQ(ReadAll(file), "0\r\n310010000D80\r\n310010000D83\r\n220034000003\r\n");
  // A second write replaces the file whole; an empty script leaves 0 bytes.
  ASSERT_EQ(GenerateHEX(file, Script(), 0), 0);
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
  // A count past the list's end writes the whole list.
  EXPECT_EQ(generation::DirectHexText(Script(), 99),
            "0\r\n310010000D80\r\n310010000D83\r\n220034000003\r\n330001000083\r\n");
}

TEST(DirectHex, NoFileAndAnUnwritablePath) {
  qvo::test::TempBase base;
  EXPECT_EQ(GenerateHEX(std::nullopt, Script(), 7), generation::kHexNoFile);
  // A folder in the path that is a file: nothing can be written there.
  const auto blocker = base / "tmp/blocker";
  { std::ofstream(blocker, std::ios::binary) << "old"; }
  EXPECT_EQ(GenerateHEX(blocker / "DirectHEX.txt", Script(), 7), generation::kHexWriteFailed);
  EXPECT_EQ(ReadAll(blocker), "old");
}

TEST(DirectHex, ByteListTexts) {
  struct Case {
    const char* s;
    int kind;
    const char* out;
  };
  const Case cases[] = {
      {"300", 1, "0x2C 0x01"},
      {"0x123", 3, "0x23 0x01 0x00 0x00"},
      {"0x1a2B", -1, "0x2B 0x1a"},  // typed case kept
      {"0x123", -1, "0x23 0x01"},   // odd digit count: the leftmost digit is a pair
      {"0xABCDEF", 0, "0xEF"},      // at most n pairs
      {"0", -1, "0x00"},
      {"65536", -1, "0x00 0x00 0x01"},
      {"5", 0, "0x05"},
      {"300", 0, "0x2C"},
      {"1", 4, "0x01 0x00 0x00 0x00 0x00 0x00"},
      {"255", 7, "0xFF 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00"},
      {"0x12 - Name", -1, "0x12"},  // text after the digits is not a digit
      {"0x", 1, "0x00 0x00"},
      {"", 1, ""},
      {"12", 8, ""},
      {"12", -2, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildHexList(c.s, c.kind), c.out) << c.s << " kind " << c.kind;
}

}  // namespace
}  // namespace plomar::test
