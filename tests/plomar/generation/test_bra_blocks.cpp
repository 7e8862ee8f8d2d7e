// The BRA block builder and the .bra frame image writer.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "plomar/generation/bra_file.h"
#include "plomar/model/module1.h"
#include "plomar/script/script_store.h"
#include "tests/support/temp_base.h"

namespace plomar::Module1 {
namespace {

// A packet whose value i is 0x10 + i, so a block's data shows where in the packet it came from;
// the values wrap after 240. By default the block size follows the room in the frame (-1), and no
// idle blocks are put between data blocks. For "IDLE", nv is the number of idle blocks.
BRA Packet(const std::string& cmd, uint32_t nb, int64_t bpb = -1, uint32_t nv = 1, uint32_t ni = 0, uint8_t sid = 0,
           uint32_t start = 0) {
  BRA p;
  p.Cmd = cmd;
  p.NB = nb;
  p.BytesPerBlock = bpb;
  p.NV = nv;
  p.NI = ni;
  p.SID = sid;
  p.iStartAddress = start;
  for (uint32_t i = 0; i < nb; ++i) p.RegValue.push_back(static_cast<uint8_t>(0x10 + i));
  return p;
}

// The count has nine bits: bit 0 of header byte 0 is the highest, byte 1 holds the rest. 0x01 and
// 0x00 give 256.
uint32_t Count(const BRABlockView& b) { return static_cast<uint32_t>((b.Header[0] & 1) << 8 | b.Header[1]); }
// Four bytes, highest first: 00 00 01 06 is 0x106.
uint32_t Address(const BRABlockView& b) {
  return static_cast<uint32_t>(b.Header[2]) << 24 | b.Header[3] << 16 | b.Header[4] << 8 | b.Header[5];
}
// A data block's header starts with the type bits 0xC0, so a zero first byte occurs only in idle
// blocks.
bool Idle(const BRABlockView& b) { return b.Header[0] == 0; }
// std::span has no ==, so the bytes are copied into a vector for comparison.
std::vector<uint8_t> Bytes(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// 128 bits are 16 bytes. Header (6), header CRC, header response, data CRC and footer response
// take 10, which leaves 6 for data. The 14 bytes become 6, 6 and 2, and after a group of NV = 2
// data blocks comes NI = 1 idle block.
TEST(BraBuilder, WorkedExampleGivesFourBlocks) {
  BRABlockList blocks;
  ASSERT_EQ(BuildBlocks({Packet("WRITE", 14, -1, 2, 1, 3, 0x100)}, {128}, 0, blocks), 0);
  ASSERT_EQ(blocks.size(), 4u);
  // 0xCE is type bits 0xC0, device 3 shifted left by two (0x0C) and the write bit 0x02.
  EXPECT_EQ(Bytes(blocks[0].Header), (std::vector<uint8_t>{0xCE, 0x06, 0x00, 0x00, 0x01, 0x00}));
  EXPECT_EQ(blocks[0].HeaderCRC, 0x10);
  EXPECT_EQ(blocks[0].HeaderCRC, GetCRC(blocks[0].Header));
  EXPECT_EQ(Count(blocks[1]), 6u);
  EXPECT_EQ(Address(blocks[1]), 0x106u);
  EXPECT_TRUE(Idle(blocks[2]));
  EXPECT_EQ(Count(blocks[3]), 2u);
  // The idle block does not move the address: 0x100 + 6 + 6 = 0x10C.
  EXPECT_EQ(Address(blocks[3]), 0x10Cu);
  EXPECT_EQ(Bytes(blocks[3].DataBytes), (std::vector<uint8_t>{0x1C, 0x1D}));
}

// Room is the frame's bits / 8 - 10. A positive BytesPerBlock is an upper limit that a narrow
// frame lowers for the rest of the packet; -1 takes each frame's room as it comes.
TEST(BraBuilder, BlockSizesFollowRoomAndBytesPerBlock) {
  struct Case {
    int64_t bpb;
    std::vector<uint16_t> capacity;  // bits per frame
    uint32_t nb;
    std::vector<int> sizes;  // -1: idle block
  };
  // In the last case the rooms are 2, 3 and 4 bytes; the third block holds 1 because only 1 of the
  // 6 is left. With {80, 88}, the frames without room for data get an idle block and the bytes
  // wait for the next frame.
  const std::vector<Case> cases = {
      {4, {128}, 10, {4, 4, 2}},
      {8, {128}, 14, {6, 6, 2}},
      // Once cut to 6, the size stays 6 where a later frame has more room.
      {8, {128, 256}, 20, {6, 6, 6, 2}},
      // 11 bytes carry one data byte; 10 bytes carry none.
      {-1, {88}, 2, {1, 1}},
      {-1, {80, 88}, 2, {-1, 1, -1, 1}},
      // Entry k mod P across the whole list.
      {-1, {96, 104, 112}, 6, {2, 3, 1}},
  };
  for (const Case& c : cases) {
    BRABlockList blocks;
    ASSERT_EQ(BuildBlocks({Packet("WRITE", c.nb, c.bpb)}, c.capacity, 0, blocks), 0);
    std::vector<int> sizes;
    for (const BRABlockView b : blocks) sizes.push_back(Idle(b) ? -1 : static_cast<int>(Count(b)));
    EXPECT_EQ(sizes, c.sizes) << c.bpb << " " << c.nb;
  }
}

// The rooms are 2, 3 and 4. A block's frame is its index in the whole list mod 3, idle blocks
// included, so the READ starts at index 4 in frame 1.
TEST(BraBuilder, FramePositionRunsOnAcrossPackets) {
  BRABlockList blocks;
  ASSERT_EQ(BuildBlocks({Packet("WRITE", 3), Packet("IDLE", 0, 0, 2), Packet("READ", 5)}, {96, 104, 112}, 0, blocks),
            0);
  std::vector<int> sizes;
  for (const BRABlockView b : blocks) sizes.push_back(Idle(b) ? -1 : static_cast<int>(Count(b)));
  // Blocks 0, 1: 2 + 1 bytes; idle at 2 and 3; then frames 1 (3 bytes) and 2.
  EXPECT_EQ(sizes, (std::vector<int>{2, 1, -1, -1, 3, 2}));
}

TEST(BraBuilder, ReadAndWriteCrcAndFooter) {
  BRABlockList blocks;
  // The command's letter case does not matter. SID 255 takes the device from the third argument,
  // here 5.
  ASSERT_EQ(BuildBlocks({Packet("write", 2, -1, 1, 0, 2), Packet("Read", 2, -1, 1, 0, 255)}, {256}, 5, blocks), 0);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].Header[0], 0xC0 + 4 * 2 + 2);
  EXPECT_EQ(blocks[0].DataCRC, GetCRC(blocks[0].DataBytes));
  EXPECT_EQ(blocks[0].FooterResponse, 0);
  // A read header lacks the write bit: 0xC0 + 20, nothing more.
  EXPECT_EQ(blocks[1].Header[0], 0xC0 + 4 * 5);
  EXPECT_EQ(Bytes(blocks[1].DataBytes), (std::vector<uint8_t>{0x10, 0x11}));
  // A read block keeps its data bytes but gets data CRC 0 and footer response 8, the reverse of a
  // write block's computed CRC and footer 0.
  EXPECT_EQ(blocks[1].DataCRC, 0);
  EXPECT_EQ(blocks[1].FooterResponse, 8);
  EXPECT_EQ(blocks[1].HeaderResponse, 0);
}

// 256 is 0x100, so byte 1 is 0 and the ninth bit lands in byte 0: 0xC0 + 0x02 + 0x01 = 0xC3.
TEST(BraBuilder, CountOf256SetsTheNinthBit) {
  BRABlockList blocks;
  // 256 rows x 16 columns: 512 bytes, room 502.
  ASSERT_EQ(BuildBlocks({Packet("WRITE", 256)}, {4096}, 0, blocks), 0);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].Header[0], 0xC3);
  EXPECT_EQ(blocks[0].Header[1], 0);
  EXPECT_EQ(blocks[0].DataBytes.size(), 256u);
}

TEST(BraBuilder, IdlePacketsAndGroups) {
  BRABlockList blocks;
  // NB and BytesPerBlock play no part for idle packets: NV alone gives 3 blocks and then none.
  ASSERT_EQ(BuildBlocks({Packet("IDLE", 5, 4, 3), Packet("IDLE", 0, 0, 0)}, {128}, 0, blocks), 0);
  EXPECT_EQ(blocks.size(), 3u);
  ASSERT_EQ(BuildBlocks({Packet("WRITE", 24, -1, 2, 0)}, {128}, 0, blocks), 0);
  // 24 bytes at 6 a block. The list still held the three idle blocks from before, so BuildBlocks
  // must replace its contents.
  EXPECT_EQ(blocks.size(), 4u);
  for (const BRABlockView b : blocks) EXPECT_FALSE(Idle(b));
}

// In order: no groups (NV 0), block size 0, a negative size other than -1, and two device numbers
// above 15 that are not the marker 255.
TEST(BraBuilder, PacketsWithoutProgressAreSkippedAndCounted) {
  const std::vector<BRA> bad = {Packet("WRITE", 4, -1, 0), Packet("READ", 4, 0), Packet("WRITE", 4, -2),
                                Packet("WRITE", 4, -1, 1, 0, 16), Packet("WRITE", 4, -1, 1, 0, 254)};
  for (const BRA& p : bad) {
    BRABlockList blocks;
    // The result counts the skipped packets, and the good packet behind a bad one is still built.
    EXPECT_EQ(BuildBlocks({p, Packet("WRITE", 1)}, {128}, 0, blocks), 1);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(Count(blocks[0]), 1u);
  }
  BRABlockList blocks;
  // Frames of 10 and 8 bytes have no room for data, so the WRITE could not advance and is skipped.
  // Idle blocks need no room and both appear.
  EXPECT_EQ(BuildBlocks({Packet("WRITE", 4), Packet("IDLE", 0, 0, 2)}, {80, 64}, 0, blocks), 1);
  EXPECT_EQ(blocks.size(), 2u);
  // Without frames there is nothing to take the index modulo of; the result is an error code, not
  // a count.
  EXPECT_EQ(BuildBlocks({Packet("WRITE", 4)}, {}, 0, blocks), kBRANoCapacity);
  // 255 is replaced by 16, and the range check applies to that value too.
  EXPECT_EQ(BuildBlocks({Packet("WRITE", 4, -1, 1, 0, 255)}, {128}, 16, blocks), 1);
}

// NB says 5 but only one value is stored; the four missing ones come out as 0.
TEST(BraBuilder, NeverReadsPastThePacketsValues) {
  BRA p = Packet("WRITE", 1);
  p.NB = 5;  // a packet whose closing line was missing
  BRABlockList blocks;
  ASSERT_EQ(BuildBlocks({p}, {256}, 0, blocks), 0);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(Bytes(blocks[0].DataBytes), (std::vector<uint8_t>{0x10, 0, 0, 0, 0}));
}

// The last argument is the largest number of blocks still accepted. It holds over the sum of the
// packets (10 + 7 is refused, 10 + 6 passes) and for data too: 100 bytes at 6 a block need 17
// blocks, 96 need 16.
TEST(BraBuilder, TooManyBlocksIsRefused) {
  BRABlockList blocks;
  EXPECT_EQ(BuildBlocks({Packet("IDLE", 0, 0, 10), Packet("IDLE", 0, 0, 7)}, {128}, 0, blocks, 16), kBRATooManyBlocks);
  EXPECT_EQ(BuildBlocks({Packet("IDLE", 0, 0, 10), Packet("IDLE", 0, 0, 6)}, {128}, 0, blocks, 16), 0);
  EXPECT_EQ(BuildBlocks({Packet("WRITE", 100)}, {128}, 0, blocks, 16), kBRATooManyBlocks);
  EXPECT_EQ(BuildBlocks({Packet("WRITE", 96)}, {128}, 0, blocks, 16), 0);
  EXPECT_EQ(blocks.size(), 16u);
}

// ---- Writer ----

// Four columns, a stream owning columns 2 and 3 of every row of 48.
std::vector<uint32_t> ColumnsTwoAndThree(int64_t frames) {
  std::vector<uint32_t> map(static_cast<size_t>(48 * 4 * frames), 0);
  // Slots run row by row, so k % 4 is the column.
  for (size_t k = 0; k < map.size(); ++k) map[k] = (k % 4) >= 2 ? 1 : 0;
  return map;
}

// One word per row, high byte first. Column 0 is the top bit 0x8000, column 1 is 0x4000, and so
// on. An odd last byte would be left out.
std::vector<uint16_t> Words(const std::vector<uint8_t>& image) {
  std::vector<uint16_t> words;
  for (size_t i = 0; i + 1 < image.size(); i += 2) words.push_back(static_cast<uint16_t>(image[i] << 8 | image[i + 1]));
  return words;
}

// The stream has two slots a row. Its first byte 0xC6 is 11 00 01 10, so rows 0 to 3 are 0x3000,
// 0x0000, 0x1000 and 0x2000: column 2 carries the earlier bit of a pair.
TEST(BraWriter, FourColumnExample) {
  BRABlock b;
  b.Header = {0xC6, 0x01, 0, 0, 0, 0};
  b.HeaderCRC = GetCRC(b.Header);
  // Set to all ones so that a writer which sent it would be caught by the check of rows 28 to 31.
  b.HeaderResponse = 0xFF;  // never sent
  b.DataBytes = {0x5A};
  b.DataCRC = GetCRC(b.DataBytes);
  b.FooterResponse = 8;
  std::vector<uint8_t> image;
  ASSERT_TRUE(RenderBRAImage({b}, ColumnsTwoAndThree(1), 48, 4, 1, image));
  ASSERT_EQ(image.size(), 96u);
  EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 8),
            (std::vector<uint8_t>{0x30, 0x00, 0x00, 0x00, 0x10, 0x00, 0x20, 0x00}));
  const auto words = Words(image);
  // 88 bits fill rows 0 to 43; the header response (rows 28-31) is 0.
  for (size_t r = 28; r < 32; ++r) EXPECT_EQ(words[r], 0) << r;
  for (size_t r = 44; r < 48; ++r) EXPECT_EQ(words[r], 0) << r;
  // Footer 8 = 00001000: bit 4 of the last byte, row 40 + 2 column 2.
  EXPECT_EQ(words[42], 0x2000);
}

// Four blocks in one image, 48 words apart, so block k starts at word 48 * k.
TEST(BraWriter, IdleTypeOneCutAndPeriod) {
  BRABlock idle;
  BRABlock type1;
  // Header type bits 01: only these two bits are sent, and the second falls into column 3
  // (0x1000).
  type1.Header[0] = 0x40;
  BRABlock full;
  full.Header = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};  // 511 bytes: far more than a frame
  full.DataBytes.assign(511, 0xFF);
  full.HeaderCRC = full.DataCRC = full.FooterResponse = 0xFF;
  std::vector<uint8_t> image;
  ASSERT_TRUE(RenderBRAImage({idle, type1, full, type1}, ColumnsTwoAndThree(1), 48, 4, 1, image));
  ASSERT_EQ(image.size(), 4u * 96);
  const auto w = Words(image);
  for (size_t r = 0; r < 48; ++r) EXPECT_EQ(w[r], 0);
  EXPECT_EQ(w[48], 0x1000);  // second stream slot only
  for (size_t r = 1; r < 48; ++r) EXPECT_EQ(w[48 + r], 0);
  // The full block is cut at its frame's end except for the header response
  // (rows 28-31), and the next block starts in the first slot again.
  for (size_t r = 0; r < 48; ++r) EXPECT_EQ(w[96 + r], r >= 28 && r < 32 ? 0 : 0x3000) << r;
  // The bits that did not fit into the frame before are dropped, not carried into this one.
  EXPECT_EQ(w[144], 0x1000);

  // Three map frames: frame m owns column m only; blocks 0, 3 use frame 0.
  std::vector<uint32_t> map(48 * 4 * 3, 0);
  // Slot index = frame * 192 + row * 4 + column; a frame has 48 x 4 = 192 slots.
  for (size_t m = 0; m < 3; ++m) {
    for (size_t r = 0; r < 48; ++r) map[m * 192 + r * 4 + m] = 1;
  }
  BRABlock one;
  one.Header[0] = 0xC0;  // header type 3: the first two bits are 1
  one.Header[1] = 0;
  one.DataBytes = {};
  // Block k uses map frame k % 3, so the first bit moves from column 0 to 1 to 2 and back to 0
  // with block 3.
  ASSERT_TRUE(RenderBRAImage({one, one, one, one}, map, 48, 4, 3, image));
  const auto v = Words(image);
  EXPECT_EQ(v[0], 0x8000);
  EXPECT_EQ(v[48], 0x4000);
  EXPECT_EQ(v[96], 0x2000);
  EXPECT_EQ(v[144], 0x8000);
}

TEST(BraWriter, FailuresAndSizes) {
  std::vector<uint8_t> image;
  // No blocks is a success with an empty image, even with an empty map.
  EXPECT_TRUE(RenderBRAImage({}, {}, 48, 2, 1, image));
  EXPECT_TRUE(image.empty());
  BRABlock shortData;
  // The header counts 3 data bytes and only one is there: refused rather than padded.
  shortData.Header = {0xC0, 0x03, 0, 0, 0, 0};
  shortData.DataBytes = {1};
  EXPECT_FALSE(RenderBRAImage({shortData}, std::vector<uint32_t>(96, 1), 48, 2, 1, image));
  BRABlock shortHeader;
  // One header byte instead of six is refused.
  shortHeader.Header = {0};
  EXPECT_FALSE(RenderBRAImage({shortHeader}, std::vector<uint32_t>(96, 1), 48, 2, 1, image));
  // 96 slots are one frame of 48 x 2, while two frames are claimed.
  EXPECT_FALSE(RenderBRAImage({BRABlock{}, BRABlock{}}, std::vector<uint32_t>(96, 1), 48, 2, 2, image));
  // 2 columns: every word is one of four values; 48 rows: 96 bytes a block.
  BRABlock b;
  b.Header = {0xC4, 5, 1, 2, 3, 4};
  b.DataBytes = {1, 2, 3, 4, 5};
  ASSERT_TRUE(RenderBRAImage({b, BRABlock{}, b}, std::vector<uint32_t>(96, 1), 48, 2, 1, image));
  EXPECT_EQ(image.size(), 3u * 96);
  // Two columns use only the top two bits of a word. Block b has 15 bytes, 120 bits, and is cut at
  // the 96 slots of its frame.
  for (uint16_t w : Words(image)) EXPECT_TRUE(w == 0 || w == 0x4000 || w == 0x8000 || w == 0xC000) << w;
}

// SaveBRAFile takes its blocks, frame size and slot map from the Module1 globals, so these are
// reset before and after each test.
class BraSave : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobals(); }
  void TearDown() override {
    ResetGlobals();
    Messages::EventList.clear();
  }
  qvo::test::TempBase base_;
};

TEST_F(BraSave, WritesAndReplacesThroughATemporaryFile) {
  const auto path = base_.path() / "t-A0.bra";
  // An empty path gives the same -4 as a failed write.
  EXPECT_EQ(SaveBRAFile({}), -4);
  { std::ofstream(path) << "old content that is longer than nothing"; }
  iFrameRows = 48;
  iFrameCols = 2;
  iMaxNbFrames = 1;
  // One entry per slot: 48 rows x 2 columns x 1 frame. The sizes and this map have to agree, or
  // rendering fails.
  iFrameBits.assign(96, 1);
  BRABlocks.clear();
  EXPECT_EQ(SaveBRAFile(path), 0);
  // An empty block list is written as an empty file, so the old content must be gone.
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  BRABlock second;
  second.Header = {0xC0, 0x02, 0, 0, 0, 0};
  second.DataBytes = {1, 2};
  BRABlocks = {BRABlock{}, second};
  EXPECT_EQ(SaveBRAFile(path), 0);
  EXPECT_EQ(std::filesystem::file_size(path), 2u * 96);
  // A failing write leaves the last good file in place, and no leftovers.
  second.DataBytes = {1};
  BRABlocks = {BRABlock{}, second};
  EXPECT_EQ(SaveBRAFile(path), -4);
  EXPECT_EQ(std::filesystem::file_size(path), 2u * 96);
  for (const auto& e : std::filesystem::directory_iterator(base_.path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  // The folder is not created; the call just fails.
  EXPECT_EQ(SaveBRAFile(base_.path() / "no" / "such" / "x.bra"), -4);
}

}  // namespace
}  // namespace plomar::Module1
