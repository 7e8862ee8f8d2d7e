// The bus's parity bit computed from hand-made line levels, frame by frame.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "nelvo/backend/core/bus_parity.h"

namespace nelvo::test {
namespace {

using Par = BusParity::Par;

struct FrameSpec {
  uint32_t rows = 48, cols = 2;
  // Slots at which the line is high, as [from, to) ranges; the line is low
  // elsewhere in the frame.
  std::vector<std::pair<size_t, size_t>> high;
  bool resetBefore = false;  // a bus reset between this frame and the one before
  Par par = Par::kAsGiven;
};

struct Case {
  const char* what;
  std::vector<FrameSpec> frames;
  std::string expected;  // computed PAR of each frame
};

// Turns the line levels into the logical data that codes them (a 1 toggles
// the line) and walks the frames; the level before the first slot is low.
std::string Walk(const std::vector<FrameSpec>& frames) {
  BusParity parity;
  uint8_t line = 0;
  std::string got;
  for (const FrameSpec& f : frames) {
    if (f.resetBefore) parity.Between(2 * 2048);
    std::vector<uint8_t> levels(size_t{f.rows} * f.cols, 0);
    for (const auto& [from, to] : f.high) {
      for (size_t s = from; s < to; ++s) levels[s] = 1;
    }
    std::vector<uint8_t> data(levels.size());
    for (size_t s = 0; s < levels.size(); ++s) {
      data[s] = levels[s] ^ line;
      line = levels[s];
    }
    const uint8_t ahead = parity.Compute(data.data(), f.cols);
    const uint8_t par = parity.Frame(data.data(), f.rows, f.cols, f.par);
    EXPECT_EQ(ahead, par);
    got += static_cast<char>('0' + par);
    // A placed PAR moves the line from its slot on, as the bus carries it.
    if (f.par != Par::kAsGiven && f.rows > 45) {
      const uint8_t placed = f.par == Par::kComputed ? par : par ^ 1;
      if (placed != data[BusParity::ParSlot(f.cols)]) line ^= 1;
    }
  }
  return got;
}

TEST(BusParity, TableOfLineLevels) {
  const FrameSpec quiet;  // 48 x 2, line low throughout
  const Case cases[] = {
      {"an all-zero 48 x 2 frame", {quiet}, "0"},
      {"one high slot in the window", {{48, 2, {{10, 11}}}}, "1"},
      {"two high slots", {{48, 2, {{10, 12}}}}, "0"},
      {"many high slots: 89, then 88", {{48, 2, {{0, 89}}}, {48, 2, {{0, 88}}}}, "10"},
      {"split at 2 columns: row 44 column 0 is in the window", {{48, 2, {{88, 89}}}}, "1"},
      {"split at 2 columns: row 44 column 1 opens the next window", {{48, 2, {{89, 90}}}, quiet}, "01"},
      {"split at 16 columns: slot 704 in", {{48, 16, {{704, 705}}}}, "1"},
      {"split at 16 columns: slot 705 to the next frame", {{48, 16, {{705, 706}}}, {48, 16, {}}}, "01"},
      // The last slot's 1 raises the line for the whole next frame.
      {"a 1 in the last slot of the previous frame", {{48, 2, {{95, 96}}}, {48, 2, {{0, 96}}}}, "00"},
      {"the line running on high through a frame", {{48, 2, {{0, 96}}}, {48, 2, {{0, 96}}}}, "10"},
      {"a window crossing a shape change",
       {{48, 2, {{95, 96}}}, {48, 4, {{176, 177}}}, {48, 4, {{177, 178}}}, {48, 2, {}}},
       "0001"},
      {"a window crossing 48 x 16 into 48 x 2", {{48, 16, {{705, 768}}}, {48, 2, {{0, 10}}}}, "01"},
      // The reset leaves the line high and the window open: 7 late slots of
      // the first frame and 10 early ones of the next.
      {"the first frame after a bus reset", {{48, 2, {{89, 96}}}, {48, 2, {{0, 10}}, true}, {48, 2, {}, true}}, "010"},
      {"a frame carrying its computed bit", {{48, 2, {}, false, Par::kComputed}, quiet}, "00"},
      // The inverted bit raises the line from row 45 on: 6 late slots.
      {"a wrong-parity frame carries the inverse", {{48, 2, {}, false, Par::kInverted}, {48, 2, {{0, 96}}}}, "01"},
  };
  for (const Case& c : cases) EXPECT_EQ(Walk(c.frames), c.expected) << c.what;
}

TEST(BusParity, PlacedBitDecidesTheNextWindowNotTheSlotValue) {
  // The PAR slot holds 1 in the frame's values; taken as the computed 0, the
  // line stays low and the next frame's window stays empty.
  std::vector<uint8_t> frame(96, 0);
  frame[BusParity::ParSlot(2)] = 1;
  const std::vector<uint8_t> quiet(96, 0);
  for (const Par mode : {Par::kAsGiven, Par::kComputed, Par::kInverted}) {
    BusParity p;
    EXPECT_EQ(p.Frame(frame.data(), 48, 2, mode), 0);
    // As given and inverted put a 1 on the line: slots 90 to 95 high, and
    // the next frame (data 0) stays high for its 89 early slots: 95.
    const uint8_t want = mode == Par::kComputed ? 0 : 1;
    EXPECT_EQ(p.level(), want);
    EXPECT_EQ(p.Frame(quiet.data(), 48, 2), want) << static_cast<int>(mode);
  }
}

TEST(BusParity, ShortFrameLeavesItsWindowOpen) {
  BusParity p;
  const std::vector<uint8_t> one(4, 1);  // four toggles: high in slots 0 and 2
  EXPECT_EQ(p.Frame(one.data(), 2, 2), 0);
  std::vector<uint8_t> frame(96, 0);
  frame[0] = 1;  // high from slot 0: 89 early slots, and the 2 above
  EXPECT_EQ(p.Frame(frame.data(), 48, 2), 1);
}

}  // namespace
}  // namespace nelvo::test
