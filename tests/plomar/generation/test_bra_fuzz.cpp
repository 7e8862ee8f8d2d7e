// Random, cut and mutated transaction and value files: the reader answers 0 or
// -4, and what it delivers builds and renders within bounds.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "plomar/generation/bra_file.h"
#include "plomar/model/module1.h"
#include "tests/support/line_mutator.h"
#include "tests/support/temp_base.h"

namespace plomar::Module1 {
namespace {

// Feeds damaged transaction files through the whole chain of loading packets, building blocks and
// rendering the image. Join turns the mutated lines back into file text, and the test writes that
// text to one path again and again. A file the reader refuses ends its round; an accepted one
// leaves its packets in BRAPacket, from which the later steps work.
std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

TEST(BraFuzz, MutatedFilesNeverCrashOrRunAway) {
  qvo::test::TempBase base;
  const std::string vbin = (base.path() / "v.bin").string();
  const std::string vtxt = (base.path() / "v.txt").string();
  {
    // The explicit length of 6 keeps the zero byte and the one after it; without it the string
    // would end after four bytes.
    std::ofstream(vbin, std::ios::binary) << std::string("\x01\x02\x03\xFF\x00\x7F", 6);
    std::ofstream(vtxt) << "// head\n&h1F\n12 // c\n\n&hZZ\n-5\n";
  }
  const std::vector<std::string> seed = {
      "<Transactions>",
      "<BRA CMD=\"Write\" SID=\"3\" START=\"0x100\" NB=\"12\" NV=\"2\" NI=\"1\" BPB=\"AUTO\">",
      "<ValueList>",
      "0x12",
      "7 // seven",
      "",
      "</ValueList>",
      "<ValueFile File=\"" + vbin + "\"/>",
      "<ValueFile File=\"" + vtxt + "\"/>",
      "</BRA>",
      "<BRA CMD=\"Idle\" NV=\"3\"></BRA>",
      "<BRA CMD=\"Read\" SID=\"255\" BPB=\"4\"><VALUELIST>",
      "</Transactions>",
  };
  // Fragments at the edges of what the reader parses: unclosed quotes, zero and negative counts,
  // and a START of 0xFFFFFFFF whose 600 bytes run past the 32-bit range.
  const std::vector<std::string> vocabulary = {
      "<BRA>",
      "</BRA>",
      "<ValueList>",
      "</ValueList>",
      "<BRA NB=\"4294967295\">",
      "<BRA NV=\"0\" CMD=\"write\">",
      "<BRA BPB=\"-7\">",
      "<BRA BPB=\"0\">",
      "<BRA SID=\"20\">",
      "<BRA CMD=\"IDLE\" NV=\"65535\">",
      "<ValueFile File=\"" + vbin + "\"/>",
      "<ValueFile File=\"nowhere.bin\"/>",
      "<ValueFile File=\"",
      "NB=\"",
      "\"",
      "//",
      "0xFFFFFFFFFFFFFFFFFF",
      "-1",
      "<BRA START=\"0xFFFFFFFF\" NB=\"600\">",
  };
  // Both generators start from a fixed seed, so a failing input comes up again on the next run.
  qvo::test::LineMutator mutate(47, vocabulary);
  std::mt19937 random(47);
  const int iterations = qvo::test::FuzzIterations(400);
  const auto path = base.path() / "t.xml";
  for (int i = 0; i < iterations; ++i) {
    std::string text;
    if (i % 10 == 9) {
      // Plain random bytes, tag characters favoured.
      const char alphabet[] = "<>/\"=BRAVLUEISTFNPDCM0123456789x \n\r";
      const size_t length = random() % 400;
      // The size less one leaves out the terminating zero of the literal.
      for (size_t k = 0; k < length; ++k) text += alphabet[random() % (sizeof alphabet - 1)];
    } else {
      std::vector<std::string> lines = seed;
      // One to four rounds, each on the result of the last: i = 7 gives 1 + 3 = 4.
      for (int round = 0; round < 1 + i % 4; ++round) lines = mutate(lines);
      text = Join(lines);
      // The added one allows the full length as a result and avoids a modulo by zero when the text
      // is empty.
      if (i % 7 == 3) text.resize(random() % (text.size() + 1));  // cut anywhere
    }
    { std::ofstream(path, std::ios::binary) << text; }
    const int64_t result = LoadBRAPackets(path);
    ASSERT_TRUE(result == 0 || result == -4) << text;
    if (result != 0) continue;
    BRABlockList blocks;
    const std::vector<uint16_t> capacity = {96, 130, 80, 4096};
    // The cast wraps, so round 256 passes 0 again. The limit of 2000 blocks keeps a huge NB from
    // filling the memory.
    const int64_t built = BuildBlocks(BRAPacket, capacity, static_cast<uint8_t>(i), blocks, 2000);
    // A build stopped at the limit is not skipped: the blocks it left are rendered as well.
    ASSERT_TRUE(built >= 0 || built == kBRATooManyBlocks) << text;
    std::vector<uint8_t> image;
    std::vector<uint32_t> map(48 * 16 * 4, 1);
    ASSERT_TRUE(RenderBRAImage(blocks, map, 48, 16, 4, image)) << text;
    // 96 bytes for each block, so ten blocks give 960 and an empty list gives an empty image.
    ASSERT_EQ(image.size(), blocks.size() * 96);
  }
  ResetGlobals();
}

}  // namespace
}  // namespace plomar::Module1
