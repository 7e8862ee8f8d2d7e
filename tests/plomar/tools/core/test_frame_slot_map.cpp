/*
 * Lays streams into the slot map of a single frame and compares the result with slot values worked
 * out by hand or with a whole pattern. Streams made by MonoStream go into a StreamCollection,
 * BuildFrames fills the map for one frame number, and LayStreamUnderEdit can then put a test
 * stream on top. A slot is numbered row * columns + column and has an entry in bits and one in
 * holder. The pattern length is tested apart from the laying, since it decides which frame numbers
 * exist.
 */
#include <gtest/gtest.h>

#include <vector>

#include "plomar/model/module1.h"
#include "plomar/tools/core/frame_slot_map.h"

namespace plomar::streameditor {
namespace {

// Start and stop at 1 keep the stream in column 1, so in a frame two columns wide it takes odd
// slots and leaves column 0 free.
Stream MonoStream(int64_t interval, uint8_t id) {
  Stream s;
  s.iSampleInterval = interval;
  s.iSampleLength = 4;
  s.iHStart = 1;
  s.iHStop = 1;
  s.ID = id;
  s.Enable = 1;
  return s;
}

TEST(FrameSlotMap, WorkedExampleOfOneStreamInA48By2Frame) {
  StreamCollection set;
  set.DataStream.push_back(MonoStream(32, 0));
  set.iNumberOfStream = 1;
  // An interval of 32 divides the 96 slots of the frame, so the pattern repeats after one frame
  // and holds 96 / 32 = 3 blocks.
  EXPECT_EQ(FindMaxNbrFrames(set, 48, 2), 1);
  SlotMap map;
  BuildFrames(set, 48, 2, 0, map);
  // The map holds 48 * 2 = 96 slots and one spare entry, which stays 0 here.
  ASSERT_EQ(map.bits.size(), 97u);
  std::vector<uint32_t> expected(97, 0);
  for (uint32_t block = 0; block < 3; ++block) {
    // A block starts every 32 slots, which is 16 rows at two columns: rows 0, 16 and 32.
    const size_t row = 16 * block;
    // The block number goes in from bit 16 up. The first row of a block adds 0x40 and its last row
    // 0x80; for block 1 that gives 0x10041 at slot 33 and 0x10081 at slot 39.
    expected[(row + 0) * 2 + 1] = 0x41 + 0x10000 * block;
    expected[(row + 1) * 2 + 1] = 0x1 + 0x10000 * block;
    expected[(row + 2) * 2 + 1] = 0x1 + 0x10000 * block;
    expected[(row + 3) * 2 + 1] = 0x81 + 0x10000 * block;
  }
  EXPECT_EQ(map.bits, expected);
}

TEST(FrameSlotMap, PatternLengthIsTheLargestOfTheSet) {
  struct Case {
    std::vector<int64_t> intervals;
    int64_t rows, columns, frames;
  };
  // A stream repeats after interval / gcd(interval, slots) frames. With 96 slots, 64 gives 64 / 32
  // = 2 and 40 gives 40 / 8 = 5.
  const Case cases[] = {
      {{}, 48, 2, 1},                      // no streams
      {{96, 48, 32}, 48, 2, 1},            // every interval divides the frame
      {{64, 40}, 48, 2, 5},                // 2 and 5: the largest, not the lcm
      {{0, 96}, 48, 2, 1},                 // interval 0 adds nothing
      {{-40}, 48, 2, 5},                   // a negative interval counts by its size
      {{65521}, 256, 16, 65521},           // no common factor with 4096 slots
      {{1000000000}, 256, 16, kMaxPatternFrames},  // from a file: bounded
  };
  for (const Case& k : cases) {
    StreamCollection set;
    for (int64_t interval : k.intervals) {
      set.DataStream.push_back(MonoStream(interval, 0));
      set.DataStream.back().Enable = 0;  // disabled streams count too
    }
    set.iNumberOfStream = static_cast<int64_t>(set.DataStream.size());
    EXPECT_EQ(FindMaxNbrFrames(set, k.rows, k.columns), k.frames) << k.intervals.size();
  }
}

// Every frame built on its own equals that frame of the whole pattern as
// BuildChannel lays it.
TEST(FrameSlotMap, OneFrameEqualsThatFrameOfTheWholePattern) {
  struct Case {
    const char* what;
    int64_t rows, columns;
    void (*shape)(Stream&);
  };
  const Case cases[] = {
      {"plain", 48, 2, [](Stream& s) { s.iSampleInterval = 40; }},
      {"offset and wide window", 50, 4,
       [](Stream& s) {
         s.iSampleInterval = 7 * 11;
         s.iBlockOffset = 3;
         s.iHStart = 0;
         s.iHStop = -3;
         s.iPortEnable = 5;
       }},
      {"flow control, groups", 60, 6,
       [](Stream& s) {
         s.iSampleInterval = 97;
         s.iPortFlowMode = 2;
         s.iBlockGroupCount = 3;
         s.iSampleLength = 2;
         s.iHStart = 2;
         s.iHStop = 5;
       }},
      {"per channel with gaps", 48, 8,
       [](Stream& s) {
         s.iSampleInterval = 250;
         s.iBlockPackingMode = 1;
         s.iSubBlockOffset = 3;
         s.iPortEnable = 0xFF;
         s.iHStart = 1;
         s.iHStop = 7;
       }},
      {"block cut by the next interval", 48, 2, [](Stream& s) { s.iSampleInterval = 5; }},
      {"interval 0", 48, 2, [](Stream& s) { s.iSampleInterval = 0; }},
      {"negative interval", 48, 2, [](Stream& s) { s.iSampleInterval = -40; }},
      {"window beyond the frame", 48, 2, [](Stream& s) { s.iHStart = 3; s.iHStop = 9; }},
  };
  for (const Case& k : cases) {
    Stream s = MonoStream(32, 3);
    k.shape(s);
    const int64_t slots = k.rows * k.columns;
    // At least two frames are compared, so that a frame other than the first is checked even when
    // the pattern is one frame long.
    const int64_t frames = std::max<int64_t>(PatternFrames(slots, s.iSampleInterval), 2);
    std::vector<uint32_t> whole(static_cast<size_t>(slots * frames), 0);
    Stream copy = s;
    // The whole pattern is laid as one tall frame of rows * frames rows. A copy is used, so the
    // stream laid frame by frame below is the one the case shaped.
    copy.BuildChannel(whole, k.columns, k.rows * frames);
    for (int64_t f = 0; f < frames; ++f) {
      SlotMap map;
      map.rows = k.rows;
      map.columns = k.columns;
      map.frame = f;
      map.bits.assign(static_cast<size_t>(slots) + 1, 0);
      map.holder.assign(static_cast<size_t>(slots), kNoHolder);
      LayStreamFrame(s, map, 0);
      const std::vector<uint32_t> frame(whole.begin() + f * slots, whole.begin() + (f + 1) * slots);
      // The spare last entry of the map is dropped, because the whole pattern has none.
      ASSERT_EQ(std::vector<uint32_t>(map.bits.begin(), map.bits.end() - 1), frame) << k.what << " frame " << f;
    }
  }
}

TEST(FrameSlotMap, LaterStreamWinsASharedSlotAndTheTestStreamIsLaidLast) {
  StreamCollection set;
  set.DataStream.push_back(MonoStream(32, 0));
  set.DataStream.push_back(MonoStream(32, 1));
  set.DataStream.push_back(MonoStream(32, 2));
  // The disabled stream comes last in the set and would win the slot if it were laid.
  set.DataStream[2].Enable = 0;
  set.iNumberOfStream = 3;
  SlotMap map;
  BuildFrames(set, 48, 2, 0, map);
  const uint32_t shared = map.bits[1];
  EXPECT_EQ(EntryOwner(shared), 1u);
  EXPECT_TRUE(EntryConflict(shared));
  EXPECT_TRUE(EntryFirst(shared));
  EXPECT_EQ(map.holder[1], 1);
  // Slot 0 is in column 0, which none of these streams uses.
  EXPECT_EQ(map.holder[0], kNoHolder);

  Stream test = set.DataStream[0];
  test.ID = static_cast<uint8_t>(kTestOwner);
  LayStreamUnderEdit(test, map);
  EXPECT_EQ(EntryOwner(map.bits[1]), kTestOwner);
  EXPECT_TRUE(EntryConflict(map.bits[1]));
  EXPECT_EQ(map.holder[1], kUnderEdit);
}

// Stream 127 of a set and the stream under edit share the owner code; the
// holders still tell them apart, and streams past 127 stay in range.
TEST(FrameSlotMap, HoldersTellStreamsAbove126FromTheTestStream) {
  StreamCollection set;
  for (int i = 0; i < 256; ++i) {
    Stream s = MonoStream(96, static_cast<uint8_t>(i));
    s.Enable = i == 127 || i == 255 ? 1 : 0;
    s.iHStart = i == 127 ? 0 : 1;
    s.iHStop = i == 127 ? 0 : 1;
    set.DataStream.push_back(s);
  }
  set.iNumberOfStream = 256;
  SlotMap map;
  BuildFrames(set, 48, 2, 0, map);
  EXPECT_EQ(map.holder[0], 127);
  EXPECT_EQ(map.holder[1], 255);
  // Stream 255 also reads as owner 127, so only the holder can tell which stream of the set has
  // the slot.
  EXPECT_EQ(EntryOwner(map.bits[1]), 127u);
  Stream test = MonoStream(96, static_cast<uint8_t>(kTestOwner));
  test.iHStart = 0;
  test.iHStop = 0;
  // The test stream covers column 0 only: it takes slot 0 from stream 127 and leaves slot 1 to
  // stream 255.
  LayStreamUnderEdit(test, map);
  EXPECT_EQ(map.holder[0], kUnderEdit);
  EXPECT_EQ(map.holder[1], 255);
}

// A huge interval or offsets far past the block only leave slots free: the
// map is one frame whatever the pattern length.
TEST(FrameSlotMap, HugeValuesStayWithinOneFrame) {
  StreamCollection set;
  Stream s = MonoStream(65521, 0);
  s.iHStart = 0;
  s.iHStop = 15;
  set.DataStream.push_back(s);
  Stream wide = MonoStream(1000000000, 1);
  wide.iBlockOffset = 70000;
  wide.iSubBlockOffset = 1 << 20;
  wide.iBlockPackingMode = 1;
  set.DataStream.push_back(wide);
  Stream far = MonoStream(-7, 2);
  far.iBlockOffset = -5;
  far.iSampleLength = -3;
  set.DataStream.push_back(far);
  set.iNumberOfStream = 3;
  const int64_t frames = FindMaxNbrFrames(set, 256, 16);
  // The interval of 1000000000 shares a factor of 512 with the 4096 slots and would need 1953125
  // frames, so the bound applies.
  EXPECT_EQ(frames, kMaxPatternFrames);
  SlotMap map;
  // The last frame of the pattern is the furthest from slot 0 that the counter can reach. The map
  // still has 256 * 16 + 1 entries.
  BuildFrames(set, 256, 16, frames - 1, map);
  EXPECT_EQ(map.bits.size(), 4097u);
  BuildFrames(set, 256, 16, 40000, map);
  EXPECT_EQ(map.bits.size(), 4097u);
}

// The range is 1 to 65536, both included; values outside it move to the nearer end.
TEST(FrameSlotMap, IntervalsAreClampedToTheGeneratorsRange) {
  EXPECT_EQ(ClampInterval(0), 1);
  EXPECT_EQ(ClampInterval(-3), 1);
  EXPECT_EQ(ClampInterval(65536), 65536);
  EXPECT_EQ(ClampInterval(1000000000), 65536);
}

}  // namespace
}  // namespace plomar::streameditor
