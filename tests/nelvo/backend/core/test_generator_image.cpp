#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "nelvo/backend/core/generator_file.h"
#include "nelvo/backend/core/generator_image.h"
#include "platform/files.h"
#include "tests/support/temp_base.h"

namespace nelvo {
namespace {

std::vector<uint8_t> Encode(const std::vector<uint8_t>& values, uint32_t rows, uint32_t cols, uint32_t gear,
                            bool wrongParity = false) {
  std::vector<uint8_t> out;
  EncodeFrame(values.data(), rows, cols, gear, wrongParity, out);
  return out;
}

TEST(GeneratorImage, FrameOf48RowsBy2Columns) {
  std::vector<uint8_t> values(kMaxFrameSlots, 0);
  values[0] = 1;  // row 0, column 0
  values[3] = 1;  // row 1, column 1
  const auto image = Encode(values, 48, 2, 1);
  ASSERT_EQ(image.size(), 48u);
  EXPECT_EQ(image[0], 0x21);  // slot 0 data 1, slot 1 clock high
  EXPECT_EQ(image[1], 0x30);  // slot 3: data 1 and clock high in the high nibble
  EXPECT_EQ(image[2], 0x20);
  // Row 44: slot 89 carries bit 3; row 45: slot 90 (the parity slot) bit 2.
  EXPECT_EQ(image[44], 0xA0);
  EXPECT_EQ(image[45], 0x24);
  EXPECT_EQ(image[47], 0x20);
}

TEST(GeneratorImage, WrongParitySetsBit2OnTheMarkerSlot) {
  std::vector<uint8_t> values(kMaxFrameSlots, 0);
  const auto image = Encode(values, 48, 2, 1, true);
  EXPECT_EQ(image[44], 0xE0);
  EXPECT_EQ(image[45], 0x24);
}

TEST(GeneratorImage, MarkersFollowTheColumnCount) {
  std::vector<uint8_t> values(kMaxFrameSlots, 0);
  const auto image = Encode(values, 48, 4, 1);
  ASSERT_EQ(image.size(), 96u);
  // cols 4: marker slot 177 (byte 88, high half), parity slot 180 (byte 90, low half).
  EXPECT_EQ(image[88], 0xA0);
  EXPECT_EQ(image[90], 0x24);
}

// Whole frames at clock gear 1 against the nibble of each slot, for shapes
// whose marker slots fall anywhere (one column puts both on slot 45) or past
// the frame, and for odd slot counts.
TEST(GeneratorImage, Gear1FramesMatchTheSlotNibbles) {
  std::vector<uint8_t> values(kMaxFrameSlots, 0);
  uint32_t seed = 12345;
  for (auto& v : values) {
    seed = seed * 1103515245u + 12345u;
    v = static_cast<uint8_t>(seed >> 16);  // bits above bit 0 must not show
  }
  for (uint32_t cols : {1u, 2u, 3u, 4u, 8u, 16u}) {
    for (uint32_t rows : {1u, 44u, 45u, 47u, 48u, 63u, 64u, 96u, 256u}) {
      for (bool wrong : {false, true}) {
        const size_t slots = static_cast<size_t>(rows) * cols;
        std::vector<uint8_t> want;
        for (size_t s = 0; s + 1 < slots; s += 2) {
          want.push_back(static_cast<uint8_t>(SlotNibble(values.data(), s, cols, wrong) |
                                              (SlotNibble(values.data(), s + 1, cols, wrong) << 4)));
        }
        std::vector<uint8_t> out = {0xEE};  // appended after what is there
        EXPECT_EQ(EncodeFrame(values.data(), rows, cols, 1, wrong, out), want.size());
        want.insert(want.begin(), 0xEE);
        EXPECT_EQ(out, want) << rows << " x " << cols << (wrong ? " wrong parity" : "");
      }
    }
  }
}

TEST(GeneratorImage, ClockGearRepeatsEverySlot) {
  std::vector<uint8_t> values(kMaxFrameSlots, 0);
  values[0] = 1;
  values[1] = 1;
  const auto g2 = Encode(values, 48, 2, 2);
  ASSERT_EQ(g2.size(), 96u);
  EXPECT_EQ(g2[0], 0x11);  // slot 0 twice: data 1, clock low
  EXPECT_EQ(g2[1], 0x33);  // slot 1 twice: data 1, clock high
  EXPECT_EQ(g2[2], 0x00);
  EXPECT_EQ(g2[3], 0x22);
  EXPECT_EQ(g2[89], 0xAA);
  EXPECT_EQ(g2[90], 0x44);

  // Gear 3: nibbles run across byte boundaries.
  const auto g3 = Encode(values, 48, 2, 3);
  ASSERT_EQ(g3.size(), 144u);
  EXPECT_EQ(g3[0], 0x11);  // slot 0, slot 0
  EXPECT_EQ(g3[1], 0x31);  // slot 0, slot 1
  EXPECT_EQ(g3[2], 0x33);  // slot 1, slot 1
  EXPECT_EQ(g3[3], 0x00);  // slot 2, slot 2
  EXPECT_EQ(g3[4], 0x20);  // slot 2, slot 3
  EXPECT_EQ(FrameImageBytes(48, 2, 3), 144u);
  EXPECT_EQ(FrameImageBytes(48, 2, 0), 48u);
}

TEST(GeneratorFile, HeaderFields) {
  GeneratorFileHeader h;
  h.flags = 0x01;  // the mode flag is always written as 0
  h.levelCode = 33;
  h.levelCodeCopy = 12;
  h.boardState = 7;
  h.busHold = 1;
  h.stateWord = 0x01020304;
  h.loops.count = 2;
  h.loops.entries[0] = {58, 10, 4};
  h.loops.entries[1] = {100, 60, kLoopForever};
  h.loops.entries[2] = {1, 2, 3};  // beyond the count: written as zero
  const auto b = BuildTgHeader(h);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 6), "hdrver");
  const uint8_t expectHead[] = {1, 0, 33, 12, 7, 1, 0x59, 0xC4, 0, 0, 4, 3, 2, 1, 2};
  EXPECT_EQ(0, std::memcmp(&b[6], expectHead, sizeof expectHead));
  const uint8_t entries[] = {58, 0, 0, 0, 10, 0, 0, 0, 4, 0, 0, 0, 100, 0, 0, 0, 60, 0, 0, 0, 1, 0, 0, 0x80};
  EXPECT_EQ(0, std::memcmp(&b[21], entries, sizeof entries));
  for (size_t i = 21 + 24; i < kTgHeaderBytes; ++i) ASSERT_EQ(b[i], 0) << i;
}

class GeneratorFileRead : public ::testing::Test {
 protected:
  qvo::test::TempBase base_;
  std::filesystem::path Write(const std::string& bytes) {
    const auto p = base_ / "t.tg";
    EXPECT_TRUE(platform::AtomicWrite(p, bytes));
    return p;
  }
};

TEST_F(GeneratorFileRead, RoundTripKeepsHeaderAndImage) {
  GeneratorFileHeader h;
  h.levelCode = 12;
  h.loops.count = 1;
  h.loops.entries[0] = {58, 10, 4};
  const auto tg = base_ / "out.tg";
  {
    // As the compiler writes it: room for the header, the image, then the header.
    platform::AtomicFile out(tg);
    ASSERT_TRUE(out.Write(std::string(kTgHeaderBytes, '\0') + std::string(10, '\x22') + "\x31\x31"));
    ASSERT_TRUE(FinishGeneratorFile(out, h));
  }
  EXPECT_EQ(platform::FileSize(tg), 405 + 12);
  GeneratorFileContents c;
  ASSERT_TRUE(ReadGeneratorFile(tg, c));
  EXPECT_TRUE(c.hasHeader);
  EXPECT_EQ(c.header.levelCode, 12);
  EXPECT_EQ(c.header.loops.count, 1);
  EXPECT_EQ(c.header.loops.entries[0].GoToAddress, 10u);
  EXPECT_EQ(c.header.loops.entries[0].CompareAddress, 58u);
  ASSERT_EQ(c.imageBytes, 12u);
  EXPECT_EQ(c.image[0], 0x22);
  EXPECT_EQ(c.image[11], 0x31);
  ASSERT_EQ(c.image.size(), 12u + kTgReadPadding);
  EXPECT_EQ(c.image.back(), 0);
}

TEST_F(GeneratorFileRead, FileWithoutMagicIsAllImage) {
  GeneratorFileContents c;
  ASSERT_TRUE(ReadGeneratorFile(Write("\x22\x22\x31"), c));
  EXPECT_FALSE(c.hasHeader);
  ASSERT_EQ(c.imageBytes, 3u);
  EXPECT_EQ(c.image[2], 0x31);
}

TEST_F(GeneratorFileRead, OtherHeaderVersionIsImageFromOffset7) {
  GeneratorFileContents c;
  ASSERT_TRUE(ReadGeneratorFile(Write(std::string("hdrver\x02") + "\x22\x31"), c));
  EXPECT_FALSE(c.hasHeader);
  ASSERT_EQ(c.imageBytes, 2u);
  EXPECT_EQ(c.image[0], 0x22);
}

TEST_F(GeneratorFileRead, RefusesLoopCountsTheUnitCannotHold) {
  GeneratorFileHeader h;
  auto bytes = BuildTgHeader(h);
  bytes[20] = 32;
  GeneratorFileContents c;
  ASSERT_TRUE(ReadGeneratorFile(Write(std::string(bytes.begin(), bytes.end())), c));
  EXPECT_TRUE(c.hasHeader);
  EXPECT_EQ(c.header.loops.count, 0);
  EXPECT_EQ(c.imageBytes, 0u);
}

// Image past 64 MiB is cut; a sparse file keeps the test quick.
TEST_F(GeneratorFileRead, ImageCutAt64MiB) {
  const auto p = Write("\x22");
  std::filesystem::resize_file(p, kMaxImageBytes + 1000);
  GeneratorFileContents c;
  ASSERT_TRUE(ReadGeneratorFile(p, c));
  EXPECT_EQ(c.imageBytes, kMaxImageBytes);
  EXPECT_EQ(c.image.size(), kMaxImageBytes + kTgReadPadding);
  EXPECT_EQ(c.image[0], 0x22);
}

// Loading only reads the file, so a read-only one plays like any other.
TEST_F(GeneratorFileRead, ReadOnlyFileLoads) {
  const auto p = Write("\x22\x31");
  std::filesystem::permissions(p, std::filesystem::perms::owner_read);
  GeneratorFileContents c;
  ASSERT_TRUE(ReadGeneratorFile(p, c));
  EXPECT_EQ(c.imageBytes, 2u);
}

TEST_F(GeneratorFileRead, MissingFileFails) {
  GeneratorFileContents c;
  EXPECT_FALSE(ReadGeneratorFile(base_ / "none.tg", c));
}

}  // namespace
}  // namespace nelvo
