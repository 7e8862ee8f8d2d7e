// Data streams: block bit maps, frame bit images, comparison, copies, BRA
// classification; frame shapes, stream capacity and slot colours.
#include <gtest/gtest.h>

#include <random>

#include "plomar/model/module1.h"
#include "plomar/model/stream.h"

namespace plomar {
namespace {

// Checks how a stream's definition becomes a block map, how that map is painted into a frame
// image, and how the image relates to the capacity figures. BuildPayloadDataBlock lays out one
// block as an owner number per slot, and BuildChannel repeats that block over the rows and columns
// inside the stream's window. The capacity tests use such painted images as the reference for
// Module1's faster count. Further tests cover comparing and copying streams, sorting BRA blocks,
// frame shape codes and slot colours. Tests that touch Module1's globals reset them, because those
// are shared by the whole process.
std::vector<uint8_t> Map(const Stream& s) {
  // iBitMapSize is the length of the block, whereas iBitMap.size() reports 65537 whatever the
  // block, so the copy has to be bounded by the former.
  std::vector<uint8_t> out(static_cast<size_t>(s.iBitMapSize));
  for (size_t i = 0; i < out.size(); ++i) out[i] = s.iBitMap[i];
  return out;
}

// Streams of one layout hold one map between them (a trace toggling a port's
// channels creates thousands), and a map stores only its block.
TEST(StreamBitMap, EqualMapsAreShared) {
  Stream a, b, c;
  for (Stream* s : {&a, &b, &c}) {
    s->iPortEnable = 3;
    s->iSampleLength = 16;
  }
  // One channel instead of two gives a 16-slot map, so c must not share with the other two.
  c.iPortEnable = 1;
  for (Stream* s : {&a, &b, &c}) ASSERT_TRUE(s->BuildPayloadDataBlock());
  EXPECT_TRUE(a.iBitMap.SharesWith(b.iBitMap));
  EXPECT_FALSE(a.iBitMap.SharesWith(c.iBitMap));
  // Two channels of 16 bits make 32 stored entries. Index 31 is the last bit of channel 2, and
  // reads beyond the stored part give 0, up to the highest index 65536.
  EXPECT_EQ(a.iBitMap.StoredSize(), 32u);
  EXPECT_EQ(a.iBitMap[31], 2);
  EXPECT_EQ(a.iBitMap[32], 0);
  EXPECT_EQ(a.OwnerAt(65536), 0);
  Stream copy;
  copy.CopyFrom(a);
  EXPECT_TRUE(copy.iBitMap.SharesWith(a.iBitMap));
  EXPECT_EQ(Map(copy), Map(a));
  // A new definition of one stream leaves the other's map as it was.
  b.iPortEnable = 1;
  ASSERT_TRUE(b.BuildPayloadDataBlock());
  EXPECT_EQ(Map(a).size(), 32u);
  EXPECT_EQ(a.iBitMap[20], 2);
  // Sharing goes by content, not by order of building: b now has the same 16-slot layout as c and
  // joins its map.
  EXPECT_TRUE(b.iBitMap.SharesWith(c.iBitMap));
}

TEST(StreamBitMap, Examples) {
  Stream s;
  s.iPortEnable = 3;
  s.iSampleLength = 3;
  s.iBlockGroupCount = 2;
  EXPECT_TRUE(s.BuildPayloadDataBlock());
  EXPECT_EQ(s.iNbrOfChannels, 2);
  // Each owner is the channel number plus 16 times the group index. Two channels of 3 bits in two
  // groups give 12 slots, with 17 and 18 being channels 1 and 2 in group 1.
  EXPECT_EQ(Map(s), (std::vector<uint8_t>{1, 1, 1, 2, 2, 2, 17, 17, 17, 18, 18, 18}));
  s.iPortFlowMode = 1;
  s.BuildPayloadDataBlock();
  // Flow mode 1 puts two slots of owner 9 ahead of the 12 payload slots, once per block and not
  // once per group.
  EXPECT_EQ(Map(s), (std::vector<uint8_t>{9, 9, 1, 1, 1, 2, 2, 2, 17, 17, 17, 18, 18, 18}));

  Stream c;
  c.iPortEnable = 5;
  c.iSampleLength = 2;
  c.iBlockPackingMode = 1;
  c.iSubBlockOffset = 1;
  c.BuildPayloadDataBlock();
  // Mask 5 selects channels 1 and 3. In packing mode 1 the sub-block offset of 1 leaves an idle 0
  // after each channel's two bits.
  EXPECT_EQ(Map(c), (std::vector<uint8_t>{1, 1, 0, 3, 3, 0}));
  // iChannels packs the enabled channel numbers from index 0, so channel 3 sits at index 1.
  EXPECT_EQ(c.iChannels[0], 1);
  EXPECT_EQ(c.iChannels[1], 3);
}

TEST(StreamBitMap, ChannelMasks) {
  Stream s;
  s.iPortEnable = 0;
  s.BuildPayloadDataBlock();
  EXPECT_EQ(s.iNbrOfChannels, 0);
  EXPECT_EQ(s.iBitMapSize, 0);
  s.iPortFlowMode = 2;
  s.BuildPayloadDataBlock();
  EXPECT_EQ(Map(s), (std::vector<uint8_t>{9, 9}));
  s.iPortFlowMode = 0;
  // Nine mask bits are set, but only the lower eight count as channels.
  s.iPortEnable = 0x1FF;
  s.BuildPayloadDataBlock();
  EXPECT_EQ(s.iNbrOfChannels, 8);
  EXPECT_EQ(s.iChannels[7], 8);
}

TEST(StreamBitMap, OversizedBlockIsRefused) {
  // A hand-edited definition whose block would not fit the map.
  Stream s;
  // Eight channels of 64 bits in 200 groups need 102400 slots, more than the 65537 the map can
  // address.
  s.iPortEnable = 0xFF;
  s.iSampleLength = 64;
  s.iBlockGroupCount = 200;
  EXPECT_FALSE(s.BuildPayloadDataBlock());
  EXPECT_EQ(s.iBitMapSize, 0);
  s.iSampleLength = -3;
  EXPECT_FALSE(s.BuildPayloadDataBlock());
  // The product of these two is 2 to the power 80, beyond 64 bits, so a size check that simply
  // multiplied them would overflow before it could refuse.
  s.iSampleLength = int64_t{1} << 40;
  s.iBlockGroupCount = int64_t{1} << 40;
  EXPECT_FALSE(s.BuildPayloadDataBlock());
  std::vector<uint32_t> image(64, 0);
  // BuildChannel works from the same refused definition and must leave the image as it found it.
  s.BuildChannel(image, 8, 8);
  EXPECT_EQ(image, std::vector<uint32_t>(64, 0));
  // The largest block that fits.
  s.iPortEnable = 1;
  s.iSampleLength = 65537;
  s.iBlockGroupCount = 1;
  EXPECT_TRUE(s.BuildPayloadDataBlock());
  EXPECT_EQ(s.iBitMapSize, 65537);
}

TEST(StreamChannel, Example) {
  Stream s;
  s.iHStart = 1;
  s.iHStop = 6;
  s.iSampleInterval = 16;
  s.iPortEnable = 1;
  s.iSampleLength = 4;
  s.ID = 5;
  std::vector<uint32_t> image(16, 0);
  s.BuildChannel(image, 8, 2);
  std::vector<uint32_t> expected(16, 0);
  // With ID 5 shifted up by 8 bits, each cell starts from 1280. The first bit adds owner 1 and
  // flag 64 (1345), middle bits add only the owner (1281), and the last bit adds 1 and 128 (1409).
  // The window begins at column 1, so cell 0 stays empty.
  expected[1] = 1345;
  expected[2] = 1281;
  expected[3] = 1281;
  expected[4] = 1409;
  EXPECT_EQ(image, expected);
}

TEST(StreamChannel, WindowIntervalCollisionAndBlockIndex) {
  Stream s;
  s.iHStart = 0;
  s.iHStop = -1;  // absolute value: columns 0 and 1
  s.iSampleInterval = 0;
  s.iSampleLength = 2;
  std::vector<uint32_t> image(8, 0);
  // The cell is already taken when the stream is painted. The new owner replaces the 7, and 32768
  // is added to mark the collision.
  image[1] = 7;
  s.BuildChannel(image, 4, 2);
  // Interval 0: one block from slot 0; a 2-bit sample in columns 0 and 1.
  EXPECT_EQ(image[0], 1u + 64u);
  EXPECT_EQ(image[1], 1u + 128u + 32768u);
  EXPECT_EQ(image[4], 0u);

  Stream empty_window;
  // A window whose start lies after its stop holds no column, so nothing is painted.
  empty_window.iHStart = 3;
  empty_window.iHStop = 2;
  std::vector<uint32_t> none(8, 0);
  empty_window.BuildChannel(none, 4, 2);
  EXPECT_EQ(none, std::vector<uint32_t>(8, 0));

  // One slot per block: the block index sits in bits 16-31 and wraps.
  Stream every;
  every.iHStart = 0;
  every.iHStop = 0;
  every.iSampleInterval = 1;
  std::vector<uint32_t> many(65538, 0);
  every.BuildChannel(many, 1, 65538);
  EXPECT_EQ(many[0] >> 16, 0u);
  EXPECT_EQ(many[65535] >> 16, 65535u);
  EXPECT_EQ(many[65536] >> 16, 0u);
  EXPECT_EQ(many[65537] >> 16, 1u);
}

TEST(StreamChannel, GroupCountAboveFourCarriesIntoFlagBits) {
  Stream s;
  s.iHStart = 0;
  s.iHStop = 15;
  s.iSampleLength = 1;
  s.iBlockGroupCount = 5;
  s.iSampleInterval = 16;
  std::vector<uint32_t> image(16, 0);
  s.BuildChannel(image, 16, 1);
  // Group 4 of channel 1: owner 65, a single bit so first and last: 65 + 192.
  EXPECT_EQ(image[4], 65u + 64u + 128u);
}

TEST(StreamChannel, IntervalLongerThanMapReadsIdle) {
  // One window slot per row over 70,000 rows with a single block: positions
  // run past the end of the map and must read as idle.
  Stream s;
  s.iHStart = 0;
  s.iHStop = 0;
  s.iSampleInterval = 0;
  s.iPortEnable = 1;
  s.iSampleLength = 65537;
  std::vector<uint32_t> image(70000, 0);
  s.BuildChannel(image, 1, 70000);
  // The mask keeps the owner and the two flags and drops the ID and block index above them.
  EXPECT_EQ(image[0] & 0xFF, 1u + 64u);
  EXPECT_EQ(image[65535] & 0xFF, 1u);
  EXPECT_EQ(image[65536] & 0xFF, 1u);
  EXPECT_EQ(image[65537], 0u);
  EXPECT_EQ(image[69999], 0u);
  // An image smaller than the rows x columns asked for is not overrun.
  std::vector<uint32_t> small(10, 0);
  // The call asks for 400 cells while the image has 10, so painting must be limited by the image's
  // own size.
  s.BuildChannel(small, 4, 100);
  EXPECT_EQ(small.size(), 10u);
}

TEST(StreamCompare, CountsTheFourteenParameters) {
  Stream a;
  a.iPortEnable = 3;
  a.BuildPayloadDataBlock();
  Stream b;
  b.CopyFrom(a);
  EXPECT_EQ(a.Compare(b), 0);
  b.fSampleRate = 48.0;
  EXPECT_EQ(a.Compare(b), 1);
  b.fSampleRate = a.fSampleRate;
  // Compare looks at the stored iNbrOfChannels, not at the mask: 3 and 5 both enable two channels,
  // and the copied count is unchanged here.
  b.iPortEnable = 5;  // same count of channels
  b.iFrameRows = 99;
  b.ID = 3;
  b.Name = "other";
  EXPECT_EQ(a.Compare(b), 0);
  b.iPortFlowMode = 1;
  b.iPortDataMode = 1;
  b.iSampleLength = 9;
  b.iBlockPackingMode = 1;
  b.iBlockGroupCount = 9;
  b.iNbrOfChannels = 9;
  b.iSampleInterval = 9;
  b.iBlockOffset = 9;
  b.iSubBlockOffset = 9;
  b.iHStart = 9;
  b.iHStop = 9;
  b.fSampleRate = 9;
  b.iFrameCols = 9;
  b.iDataLane = 9;
  EXPECT_EQ(a.Compare(b), 14);
}

TEST(StreamCopy, CopiesDefinitionNotCaches) {
  Stream source;
  source.iPortEnable = 3;
  source.iSampleLength = 2;
  source.BuildPayloadDataBlock();
  source.Name = "S1";
  source.iStartFrame = 10;
  source.iEndFrame = 20;
  source.flgWasModified = 1;
  source.PortNbr = 2;
  source.iNbrOfFrames = 7;
  source.iFrameBits = {1, 2, 3};
  source.BRABlocks.resize(2);
  source.BRAIdle = {0};
  source.flgBRA = 1;
  source.flgPCM = 1;
  source.iSamplesPCM = {5};

  Stream copy;
  // The target starts with samples of its own, which shows that CopyFrom neither copies nor clears
  // iSamplesPCM, while it resets the other caches to their start values.
  copy.iSamplesPCM = {9, 9};
  copy.CopyFrom(source);
  EXPECT_EQ(copy.Compare(source), 0);
  EXPECT_EQ(copy.Name, "S1");
  EXPECT_EQ(copy.iStartFrame, 10u);
  EXPECT_EQ(copy.iEndFrame, 20u);
  EXPECT_EQ(Map(copy), Map(source));
  EXPECT_EQ(copy.iChannels[1], 2);
  EXPECT_EQ(copy.flgWasModified, 0);
  EXPECT_EQ(copy.PortNbr, 0);
  EXPECT_EQ(copy.iNbrOfFrames, 0);
  EXPECT_EQ(copy.iFrameBits, std::vector<uint32_t>(2, 0));
  EXPECT_TRUE(copy.BRABlocks.empty());
  EXPECT_TRUE(copy.BRAIdle.empty());
  EXPECT_EQ(copy.flgBRA, 0);
  EXPECT_EQ(copy.flgPCM, 0);
  EXPECT_EQ(copy.iSamplesPCM, (std::vector<uint32_t>{9, 9}));

  // A hand-edited size past the map does not read past it.
  source.iBitMapSize = 1 << 20;
  copy.CopyFrom(source);
  EXPECT_EQ(copy.iBitMap.size(), 65537u);
}

BRABlock StreamBlock(uint8_t byte0, bool good_header_crc, uint8_t header_response, bool good_data_crc,
               uint8_t footer_response) {
  BRABlock b;
  b.Header = {byte0, 2, 0, 0, 0x10, 0};
  b.DataBytes = {0x12, 0x34};
  // Flipping the lowest bit of the right CRC guarantees a mismatch, whatever the header bytes are.
  b.HeaderCRC = static_cast<uint8_t>(Module1::GetCRC(b.Header) ^ (good_header_crc ? 0 : 1));
  b.DataCRC = static_cast<uint8_t>(Module1::GetCRC(b.DataBytes) ^ (good_data_crc ? 0 : 1));
  b.HeaderResponse = header_response;
  b.FooterResponse = footer_response;
  return b;
}

TEST(StreamBRA, ResponseTable) {
  struct Case {
    uint8_t response;
    bool good;
  };
  // In these cases the top two bits make no difference and the lower six must equal 8: 0x48 and
  // 0xC8 pass, while 0x18 and 0x09 fail.
  const Case cases[] = {{0x08, true},  {0x48, true},  {0x88, true},  {0xC8, true}, {0x18, false},
                        {0x28, false}, {0x00, false}, {0x09, false}, {0x0C, false}};
  for (const Case& c : cases) EXPECT_EQ(BRAResponseGood(c.response), c.good) << int(c.response);
}

TEST(StreamBRA, Classification) {
  Stream s;
  s.AnalyzeBRA();
  EXPECT_TRUE(s.BRAIdle.empty() && s.BRARead.empty() && s.BRAWrite.empty());

  s.BRABlocks = {
      StreamBlock(0x00, false, 0, false, 0),      // 0 idle whatever it holds
      StreamBlock(0x3F, true, 8, true, 8),        // 1 idle
      StreamBlock(0xC0, true, 8, true, 8),        // 2 good read
      StreamBlock(0xC2, true, 8, true, 8),        // 3 good write
      StreamBlock(0xC0, false, 8, true, 8),       // 4 read, bad header CRC
      StreamBlock(0x42, true, 8, true, 8),        // 5 reserved type 1, write
      StreamBlock(0x80, true, 0x18, true, 8),     // 6 reserved type 2, read, NAK
      StreamBlock(0xC2, true, 8, false, 8),       // 7 write, bad data CRC
      StreamBlock(0xC2, true, 8, true, 0x28),     // 8 write, bad footer
  };
  BRABlock no_data = StreamBlock(0xC0, true, 8, true, 8);
  no_data.DataBytes.clear();
  // A block without data is good with 0xFF and bad with 0x00, so 0xFF is the CRC of an empty
  // buffer.
  no_data.DataCRC = 0xFF;
  s.BRABlocks.push_back(no_data);  // 9 good read without data
  no_data.DataCRC = 0x00;
  s.BRABlocks.push_back(no_data);  // 10 bad read without data
  BRABlock headless;
  headless.Header.clear();
  s.BRABlocks.push_back(headless);  // 11 no header byte: idle, no crash

  s.AnalyzeBRA();
  // The top two bits of the first header byte decide first: 0x00 and 0x3F have both clear and are
  // idle. Otherwise bit 1 separates writes (0xC2, 0x42) from reads (0xC0, 0x80). Bad blocks stay
  // in the read or write list and are listed again in the bad one.
  EXPECT_EQ(s.BRAIdle, (std::vector<uint32_t>{0, 1, 11}));
  EXPECT_EQ(s.BRARead, (std::vector<uint32_t>{2, 4, 6, 9, 10}));
  EXPECT_EQ(s.BRAReadBad, (std::vector<uint32_t>{4, 6, 10}));
  EXPECT_EQ(s.BRAWrite, (std::vector<uint32_t>{3, 5, 7, 8}));
  EXPECT_EQ(s.BRAWriteBad, (std::vector<uint32_t>{7, 8}));
  s.AnalyzeBRA();
  // A second run must rebuild the lists, not append to them. The 3 idle, 5 read and 4 write
  // entries still add up to 12 blocks.
  EXPECT_EQ(s.BRAIdle.size() + s.BRARead.size() + s.BRAWrite.size(), s.BRABlocks.size());
}

TEST(FrameShapes, RowsAndColumns) {
  const std::pair<int64_t, int64_t> rows[] = {{0, 48},   {15, 48},  {24, 48},  {-1, 48},  {1, 50},  {7, 147},
                                              {8, 96},   {14, 250}, {16, 192}, {19, 256}, {23, 180}, {31, 48}};
  for (auto [code, count] : rows) EXPECT_EQ(Module1::GetRows(code), count) << code;
  for (int64_t code = 1; code < 24; ++code) {
    // Code 15 yields 48 rows, which maps back to code 0, so it cannot make the round trip.
    if (code == 15) continue;
    EXPECT_EQ(Module1::GetRowCtrl(Module1::GetRows(code)), code);
  }
  EXPECT_EQ(Module1::GetRowCtrl(48), 0);
  EXPECT_EQ(Module1::GetRowCtrl(250), 14);
  EXPECT_EQ(Module1::GetRowCtrl(49), 0);
  EXPECT_EQ(Module1::GetColumns(0), 2);
  EXPECT_EQ(Module1::GetColumns(7), 16);
  EXPECT_EQ(Module1::GetColumns(8), 0);
  EXPECT_EQ(Module1::GetColumns(-1), 0);
}

// The capacity by the plain method: a frame image over the whole period.
std::vector<uint16_t> CountByImage(Stream s, int64_t rows, int64_t columns) {
  const int64_t slots = rows * columns;
  // The pattern repeats after the least common multiple of frame size and interval. For 96 slots
  // and interval 64 the divisor is 32, giving 2 frames or 192 slots. The interval must be at least
  // 1, or no frame is counted.
  const int64_t frames = s.iSampleInterval / Module1::PGCD(slots, s.iSampleInterval);
  std::vector<uint32_t> image(static_cast<size_t>(slots * frames), 0);
  s.BuildChannel(image, columns, rows * frames);
  std::vector<uint16_t> counts;
  for (int64_t j = 0; j < frames; ++j) {
    uint16_t n = 0;
    for (int64_t k = 0; k < slots; ++k) n += image[static_cast<size_t>(j * slots + k)] != 0;
    counts.push_back(n);
  }
  return counts;
}

class CapacityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetGlobals();
    Module1::Streams[0] = std::make_unique<StreamCollection>();
  }
  void TearDown() override { Module1::ResetGlobals(); }
  // Returns the stored stream itself, so a test edits set 0 in place before asking for its
  // capacity. The window 0 to 15 spans every column of a 16-column frame.
  Stream& AddStream(int64_t rowCode, int64_t columnCode) {
    Module1::Streams[0]->iFrameRows = rowCode;
    Module1::Streams[0]->iFrameColumns = columnCode;
    Module1::Streams[0]->DataStream.emplace_back();
    Stream& s = Module1::Streams[0]->DataStream.back();
    s.iHStart = 0;
    s.iHStop = 15;
    return s;
  }
};

TEST_F(CapacityTest, Example) {
  Stream& s = AddStream(0, 0);  // 48 x 2
  s.iSampleInterval = 64;
  s.iSampleLength = 16;
  const uint32_t result = Module1::GetStreamCapacity(0, 0);
  ASSERT_EQ(Module1::iCapacity.size(), 2u);
  EXPECT_EQ(Module1::iCapacity, CountByImage(s, 48, 2));
  // 192 slots: blocks at 0, 64, 128 in frame 0 (16 bits each, the third one
  // spills into frame 1 by 0 bits), block 2 at 128-143 in frame 1.
  EXPECT_EQ(Module1::iCapacity[0], 32);
  EXPECT_EQ(Module1::iCapacity[1], 16);
  // The result carries the largest frame count in the upper 16 bits and the smallest in the lower
  // 16.
  EXPECT_EQ(result, 32u * 65536u + 16u);

  // An interval equal to the 96 slots of a frame repeats after one frame, so largest and smallest
  // coincide.
  s.iSampleInterval = 96;
  const uint32_t one = Module1::GetStreamCapacity(0, 0);
  ASSERT_EQ(Module1::iCapacity.size(), 1u);
  EXPECT_EQ(one >> 16, one & 0xFFFF);
}

TEST_F(CapacityTest, NoChannelNoFlowIsZero) {
  Stream& s = AddStream(0, 1);
  s.iPortEnable = 0;
  s.iSampleInterval = 40;
  EXPECT_EQ(Module1::GetStreamCapacity(0, 0), 0u);
  for (uint16_t n : Module1::iCapacity) EXPECT_EQ(n, 0);
}

TEST_F(CapacityTest, BadInputsAreRejected) {
  Stream& s = AddStream(0, 8);  // no such column code
  s.iSampleInterval = 64;
  EXPECT_EQ(Module1::GetStreamCapacity(0, 0), 0u);
  EXPECT_TRUE(Module1::iCapacity.empty());
  Module1::Streams[0]->iFrameColumns = 0;
  s.iSampleInterval = 0;
  EXPECT_EQ(Module1::GetStreamCapacity(0, 0), 0u);
  s.iSampleInterval = -5;
  EXPECT_EQ(Module1::GetStreamCapacity(0, 0), 0u);
  // Set 0 has a single stream, so index 1 is out of range. Set 4 exists but is null, and 9 and -1
  // lie outside the five sets.
  EXPECT_EQ(Module1::GetStreamCapacity(0, 1), 0u);
  EXPECT_EQ(Module1::GetStreamCapacity(4, 0), 0u);
  EXPECT_EQ(Module1::GetStreamCapacity(9, 0), 0u);
  EXPECT_EQ(Module1::GetStreamCapacity(-1, 0), 0u);
}

TEST_F(CapacityTest, LongPeriodNeedsNoFrameImage) {
  // 256 x 16 slots and an interval prime to 4,096: a period of 4,194,303
  // frames. A frame image of it would hold 17 billion cells.
  Stream& s = AddStream(19, 7);
  s.iSampleInterval = 4194303;
  s.iSampleLength = 24;
  const uint32_t result = Module1::GetStreamCapacity(0, 0);
  ASSERT_EQ(Module1::iCapacity.size(), 4194303u);
  // A block every 1,024 frames or so: most frames carry nothing, some 24.
  EXPECT_EQ(result & 0xFFFF, 0u);
  EXPECT_EQ(result >> 16, 24u);
  // The odd interval 4194305 gives a period of as many frames, and this one is refused with an
  // empty list.
  s.iSampleInterval = (int64_t{1} << 22) + 1;
  EXPECT_EQ(Module1::GetStreamCapacity(0, 0), 0u);
  EXPECT_TRUE(Module1::iCapacity.empty());
}

TEST(StreamCapacityVsImage, RandomLayouts) {
  std::mt19937 rng(1234);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 300; ++round) {
    Stream s;
    s.iPortEnable = pick(0, 255);
    s.iSampleLength = pick(1, 6);
    s.iBlockGroupCount = pick(1, 3);
    s.iBlockPackingMode = pick(0, 1);
    s.iSubBlockOffset = pick(0, 2);
    s.iPortFlowMode = pick(0, 3) == 0 ? 1 : 0;
    s.iBlockOffset = pick(0, 5);
    s.iHStart = pick(0, 5);
    // A negative stop counts by its absolute value, and a start beyond it gives an empty window,
    // so both edge cases occur among the rounds.
    s.iHStop = pick(-6, 7);
    s.iSampleInterval = pick(1, 300);
    const int64_t rows = pick(1, 12);
    const int64_t columns = pick(1, 8);
    std::vector<uint16_t> counts;
    const uint32_t result = Module1::StreamCapacity(s, rows, columns, counts);
    const auto expected = CountByImage(s, rows, columns);
    ASSERT_EQ(counts, expected) << "round " << round;
    const uint16_t lo = *std::min_element(expected.begin(), expected.end());
    const uint16_t hi = *std::max_element(expected.begin(), expected.end());
    EXPECT_EQ(result, hi * 65536u + lo);
  }
}

TEST(SlotColors, PaletteThenGrey) {
  Module1::ResetGlobals();
  for (int i = 0; i < 256; ++i) Module1::ColorSet[i] = MakeColor(i, 255 - i, 7);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(Module1::GetSlotColor(), MakeColor(i, 255 - i, 7)) << i;
  EXPECT_EQ(Module1::GetSlotColor(), 0xE7E7E7u);
  // The grey handed out once all 256 colours are taken marks no entry as used, so freeing entry 10
  // makes that colour the next answer.
  EXPECT_EQ(Module1::ColorUsed[256], 0);
  Module1::ColorUsed[10] = 0;
  EXPECT_EQ(Module1::GetSlotColor(), MakeColor(10, 245, 7));
  Module1::ResetGlobals();
}

}  // namespace
}  // namespace plomar
