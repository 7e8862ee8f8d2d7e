/*
 * Checks the way from channel definitions to the drawn frame grid. SlotWalk steps through a frame
 * slot by slot and tells which slots a channel owns, BuildSlotOwners turns definitions into a map
 * with one owner per slot, and LayoutFrameGrid turns bits, owners and colours into positions,
 * texts and fills. The layout tests fill the owner map by hand or with MarkControlWord, so they do
 * not depend on the walk. Hex dumps of lost frames and the reading of frame entries from a trace
 * file are tested at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "nelvo/backend/core/trace_file.h"
#include "nelvo/backend/views/monitor/frame_grid.h"
#include "nelvo/backend/views/monitor/slot_walk.h"
#include "tests/nelvo/backend/views/views_support.h"

using namespace nelvo;
using namespace nelvo::views;

namespace {

using nelvo::test::SmallPort;

// The slot counter says how many slots have gone by for the device when the frame starts; 0 puts
// the frame at the start of a window.
IndexRecord Frame16(uint32_t slotCounter = 0, int device = 0) {
  IndexRecord r;
  r.type = 2;
  r.columns = 16;
  r.slotCounters[device] = slotCounter;
  return r;
}

// Results of the walk over rows x 16 slots, row-major.
std::vector<int> Walk(const ChannelDefinition& p, const IndexRecord& r, int rows) {
  SlotWalk w;
  w.Start(p, r);
  std::vector<int> out;
  // The walk keeps state between calls, so Step has to be called for every slot in order, also in
  // columns the channel does not own.
  for (int s = 0; s < rows * 16; ++s) out.push_back(w.Step(s % 16));
  return out;
}

}  // namespace

TEST(SlotWalk, OwnedSlotsPerWindow) {
  auto flow = SmallPort();
  flow.flowMode = 1;
  auto perChannel = SmallPort();
  // With one block per channel, column 1 holds 8 bits, a gap of 2 for the sub-block offset, 8 bits
  // of the second channel, then 14 unused rows. That fills the 512 / 16 = 32 rows of the window.
  perChannel.packingMode = 1;
  perChannel.channelCount = 2;
  perChannel.sampleLength = 8;
  perChannel.subBlockOffset = 2;
  perChannel.interval = 512;
  auto offset3 = SmallPort();
  // Three owned slots are skipped, which leaves one of the four rows for data. The bit that no
  // longer fits is not carried over into the next window.
  offset3.blockOffset = 3;
  auto reversed = SmallPort();
  // A start column beyond the stop column is accepted, but the channel then owns nothing.
  reversed.hStart = 2;
  reversed.hStop = 1;
  struct Case {
    const char* name;
    ChannelDefinition port;
    int rowsPerWindow;
    // Expected result in column 1 of a window's row; other columns are 0.
    std::vector<int> column1;
  };
  const Case cases[] = {
      {"isochronous", SmallPort(), 4, {1, 1, 0, 0}},
      {"flow control", flow, 4, {2, 3, 1, 1}},
      {"block per channel", perChannel, 32,
       {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"offset 3", offset3, 4, {0, 0, 0, 1}},
      {"hstop below hstart", reversed, 4, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Two windows, to see that the pattern starts over and nothing is left from the first.
    const int rows = 2 * c.rowsPerWindow;
    const auto got = Walk(c.port, Frame16(), rows);
    for (int r = 0; r < rows; ++r)
      for (int col = 0; col < 16; ++col) {
        const int want = col == 1 ? c.column1[r % c.rowsPerWindow] : 0;
        ASSERT_EQ(got[r * 16 + col], want) << c.name << " row " << r << " column " << col;
      }
  }
}

TEST(SlotWalk, PhaseContinuesTheWalkOfThePreviousSlots) {
  auto p = SmallPort();
  p.flowMode = 1;
  p.blockOffset = 1;
  p.interval = 80;  // five rows per window
  // Three rows into the window: the walk of a frame starting there equals a
  // walk from the window start that has already gone those three rows.
  const auto whole = Walk(p, Frame16(0), 12);
  // 80 * 5 + 48 = 448 slots: five whole windows, which must not matter, plus three rows of 16. So
  // late[i] has to equal whole[i + 48].
  const auto late = Walk(p, Frame16(80 * 5 + 48), 8);
  EXPECT_EQ(late[1], kSlotData);  // offset and flow slots were in rows 0-2
  for (size_t i = 0; i < late.size(); ++i) ASSERT_EQ(late[i], whole[i + 48]) << i;
}

// Compares two ways to start in the middle of a window: by calculation, and by stepping there when
// the third argument of Start is true. The slow way is the reference, so a change to the stepping
// rules has to be made in both.
TEST(SlotWalk, ComputedPhaseMatchesSteppedPhase) {
  // The fixed seed repeats the same definitions on each run, so the index printed on failure leads
  // back to the same case.
  std::mt19937 rng(1234);
  auto pick = [&](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(rng); };
  for (int i = 0; i < 3000; ++i) {
    ChannelDefinition p;
    p.enable = 1;
    // Both bounds are included. The interval starts at 1 because a window of no slots has no phase
    // to compare.
    p.interval = pick(1, 700);
    // Start and stop are drawn independently, so reversed column ranges occur as well.
    p.hStart = static_cast<uint8_t>(pick(0, 15));
    p.hStop = static_cast<uint8_t>(pick(0, 15));
    p.sampleLength = pick(1, 24);
    p.channelCount = pick(0, 4);
    p.groupCount = static_cast<uint8_t>(pick(1, 4));
    p.packingMode = static_cast<uint8_t>(pick(0, 1));
    p.subBlockOffset = pick(0, 5);
    p.blockOffset = pick(0, 40);
    p.flowMode = static_cast<uint8_t>(pick(0, 3));
    p.device = static_cast<uint8_t>(pick(0, 11));
    IndexRecord r;
    r.columns = pick(0, 16);
    // The device has to be drawn before this, because the counter is stored under it.
    r.slotCounters[p.device] = pick(0, 100000);
    SlotWalk computed, stepped;
    computed.Start(p, r);
    stepped.Start(p, r, true);
    ASSERT_EQ(computed.windowLeft(), stepped.windowLeft()) << i;
    ASSERT_EQ(computed.dataLeft(), stepped.dataLeft()) << i;
    ASSERT_EQ(computed.offsetLeft(), stepped.offsetLeft()) << i;
    ASSERT_EQ(computed.flowLeft(), stepped.flowLeft()) << i;
    // Zero columns is among the drawn values; one column is used then, as s % 0 is undefined.
    const int cols = r.columns == 0 ? 1 : static_cast<int>(r.columns);
    // Stepping on compares the state that the four counters above do not show.
    for (int s = 0; s < 200; ++s) ASSERT_EQ(computed.Step(s % cols), stepped.Step(s % cols)) << i << " " << s;
  }
}

class SlotOwners : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& p : ports) p = ChannelDefinition{};
  }
  // The index in this array is the channel code that ends up in the map.
  ChannelDefinition ports[kChannelDefinitionCount];
  SlotOwnerMap map;
};

TEST_F(SlotOwners, LowerCodeKeepsASharedSlotUnlessTheOtherIsSelected) {
  ports[3] = SmallPort();
  ports[40] = SmallPort();
  ports[40].sampleLength = 3;  // also owns row 2
  // Both ports own rows 0 and 1 of column 1. Code 3 keeps them, and 40 gets row 2 alone, which 3
  // does not use.
  BuildSlotOwners(map, ports, Frame16(), 4, 16, 0, kNoSelectedChannel);
  EXPECT_EQ(map.entries[0 * 16 + 1], 3);
  EXPECT_EQ(map.entries[1 * 16 + 1], 3);
  EXPECT_EQ(map.entries[2 * 16 + 1], 40);
  EXPECT_EQ(map.entries[3 * 16 + 1], kSlotFree);
  EXPECT_EQ(map.entries[0], kSlotFree);

  // Building again on the same map must also overwrite the owners of the first build.
  BuildSlotOwners(map, ports, Frame16(), 4, 16, 0, 40);
  EXPECT_EQ(map.entries[0 * 16 + 1], 40);
  EXPECT_EQ(map.entries[1 * 16 + 1], 40);
}

TEST_F(SlotOwners, OnlyPortsOfTheShownLaneAndUsableDefinitionsOwnSlots) {
  ports[7] = SmallPort();
  ports[7].lane = 5;
  ports[7].flowMode = 2;
  ports[8] = SmallPort();
  ports[8].sampleLength = 0;
  ports[9] = SmallPort();
  ports[9].enable = 0;
  // Each port is left out for a different reason: 7 is on lane 5, 8 has no sample bits and 9 is
  // not enabled.
  BuildSlotOwners(map, ports, Frame16(), 4, 16, 0, kNoSelectedChannel);
  for (int s = 0; s < 64; ++s) ASSERT_EQ(map.entries[s], kSlotFree) << s;
  BuildSlotOwners(map, ports, Frame16(), 4, 16, 5, kNoSelectedChannel);
  // Entries 1, 17 and 33 are rows 0, 1 and 2 of column 1. A flow slot holds the code plus a flag
  // value, while a data slot holds the bare code.
  EXPECT_EQ(map.entries[1], 7 + kSlotFlowFirstBit);
  EXPECT_EQ(map.entries[17], 7 + kSlotFlowSecondBit);
  EXPECT_EQ(map.entries[33], 7);
}

namespace {

// A frame of free slots with all bits 0, which a test then changes. The input points into this
// object's own arrays, so a copy would still refer to the original, and resizing bits would leave
// a dangling pointer.
struct GridFixture {
  GridFixture(int rows, int lane = 0) {
    std::fill(std::begin(owners.entries), std::end(owners.entries), kSlotFree);
    bits.assign(static_cast<size_t>(rows) * 16, 0);
    // The red part equals the channel code, so an expected fill of {3, 100, 50} shows which
    // channel's colour was taken.
    for (int i = 0; i < kChannelDefinitionCount; ++i) colours[i] = {i, 100, 50};
    in.bits = bits.data();
    in.columns = 16;
    in.rows = rows;
    in.owners = &owners;
    in.shownLane = lane;
    in.codeColours = colours;
    in.leftMargin = 10;
    in.top = 100;
    in.sizes = FrameViewSizesFor(0);
    in.chosenChannels.fill(-1);
  }
  SlotOwnerMap owners;
  std::vector<uint8_t> bits;
  Rgb colours[kChannelDefinitionCount];
  FrameGridInput in;
};

// Slots are stored row by row for the whole frame, even when a tall frame is drawn as two blocks.
const GridText& SlotAt(const FrameGridScene& s, int row, int col) { return s.slots[row * 16 + col]; }

// Text and position must both match exactly, so a label in the wrong row counts as absent.
bool HasName(const FrameGridScene& s, const std::string& text, int x, int y) {
  for (const auto& t : s.names)
    if (t.text == text && t.x == x && t.y == y) return true;
  return false;
}

}  // namespace

TEST(FrameGrid, OneBlockFrameWithControlWordColumn) {
  GridFixture f(48);
  f.in.word.opCode = kOpWrite;
  f.in.word.deviceAddress = 3;
  f.in.word.registerAddress = 0x123;
  f.in.word.data = 0x5A;
  const auto s = LayoutFrameGrid(f.in);
  ASSERT_TRUE(s.haveRect);
  // The frame around the column starts 2 pixels left of the first slot, at 103 against 105.
  EXPECT_EQ(s.rect.x, 10 + 93);
  EXPECT_EQ(s.rect.y, 99);
  EXPECT_EQ(s.rect.width, 9);
  EXPECT_EQ(s.rect.height, 48 * 12 + 5);
  EXPECT_TRUE(HasName(s, "PREQ", 35, 100));
  EXPECT_TRUE(HasName(s, "(write)", 35, 100 + 3 * 12));
  // This label is centred on the eight rows 24 to 31, hence row 27 plus half of the 12-pixel row
  // height.
  EXPECT_TRUE(HasName(s, "Stat Sync", 35, 100 + 27 * 12 + 6));
  EXPECT_TRUE(HasName(s, "(0x0123)", 35, 100 + 16 * 12));
  EXPECT_TRUE(HasName(s, "(0x5a)", 35, 100 + 37 * 12));
  EXPECT_TRUE(HasName(s, "ACK", 35, 100 + 47 * 12));
  ASSERT_EQ(s.slots.size(), 48u * 16);
  EXPECT_EQ(SlotAt(s, 0, 0).x, 10 + 95);
  EXPECT_EQ(SlotAt(s, 0, 1).x, 10 + 95 + 8);
  EXPECT_EQ(SlotAt(s, 47, 0).y, 100 + 47 * 12);
  EXPECT_EQ(SlotAt(s, 0, 0).fill, (Rgb{180, 180, 180}));
  EXPECT_EQ(SlotAt(s, 1, 0).fill, (Rgb{210, 210, 210}));
  EXPECT_TRUE(s.lines.empty());
  // "0" over the first line and "767" below the last.
  ASSERT_EQ(s.numbers.size(), 4u);
  EXPECT_EQ(s.numbers[0].text, "0");
  EXPECT_EQ(s.numbers[0].y, 85);
  EXPECT_EQ(s.numbers[3].text, "767");
  EXPECT_EQ(s.numbers[3].y, 100 + 47 * 12 + 12 + 4);
  EXPECT_EQ(s.endY, 100 + 48 * 12 + 27);
}

TEST(FrameGrid, TallFrameHasTwoJoinedBlocks) {
  GridFixture f(96);
  const auto s = LayoutFrameGrid(f.in);
  // The second block starts after the margin of 10, the 95 pixels for the labels, 16 slots of 8
  // and a gap of 40, so at 273.
  const int secondX = 10 + 95 + 16 * 8 + 40;
  EXPECT_EQ(SlotAt(s, 48, 0).x, secondX);
  EXPECT_EQ(SlotAt(s, 48, 0).y, 100);
  ASSERT_EQ(s.lines.size(), 1u);
  // The joining line runs from the bottom right corner of the first block up to the top of the
  // second, 5 pixels before it.
  EXPECT_EQ(s.lines[0].x0, 10 + 95 + 16 * 8);
  EXPECT_EQ(s.lines[0].y0, 100 + 48 * 12);
  EXPECT_EQ(s.lines[0].x1, secondX - 5);
  EXPECT_EQ(s.lines[0].y1, 100);
  ASSERT_EQ(s.numbers.size(), 8u);
  EXPECT_EQ(s.numbers[4].text, "768");
  EXPECT_EQ(s.numbers[4].x, secondX - 10);
  // The same end as for 48 rows, since the blocks stand side by side.
  EXPECT_EQ(s.endY, 100 + 48 * 12 + 27);
}

TEST(FrameGrid, OtherLanesHaveNoControlWordColumn) {
  GridFixture f(48, 1);
  f.owners.entries[47 * 16] = kSlotAckMark;  // a mark left over is not shown
  f.bits[47 * 16] = 1;
  const auto s = LayoutFrameGrid(f.in);
  EXPECT_FALSE(s.haveRect);
  EXPECT_TRUE(s.names.empty());
  EXPECT_EQ(SlotAt(s, 0, 0).fill, (Rgb{235, 235, 235}));
  // Column 0 is treated like any other on this lane: the mark is ignored, and a 1 without an owner
  // turns red.
  EXPECT_EQ(SlotAt(s, 47, 0).fill, (Rgb{220, 0, 0}));
}

TEST(FrameGrid, AckAndSyncErrorMarks) {
  GridFixture f(48);
  MarkControlWord(f.owners, 48, 16, true, false, kErrStaticSync);
  const auto s = LayoutFrameGrid(f.in);
  EXPECT_EQ(SlotAt(s, 47, 0).fill, (Rgb{255, 255, 255}));
  EXPECT_EQ(SlotAt(s, 47, 0).text_colour, (Rgb{0, 0, 0}));
  for (int r = 24; r <= 31; ++r) {
    EXPECT_EQ(SlotAt(s, r, 0).fill, (Rgb{255, 0, 0})) << r;
    EXPECT_EQ(SlotAt(s, r, 0).text_colour, (Rgb{255, 255, 255})) << r;
  }
  // The row just above the sync rows keeps its normal grey, so the error colour does not spill
  // over.
  EXPECT_EQ(SlotAt(s, 23, 0).fill, (Rgb{180, 180, 180}));
}

TEST(FrameGrid, SlotColoursByOwner) {
  GridFixture f(4);
  f.owners.entries[1] = 3 + kSlotFlowFirstBit;
  f.owners.entries[17] = 3 + kSlotFlowSecondBit;
  f.bits[1] = 1;
  f.owners.entries[33] = 3;
  f.bits[33] = 1;
  f.owners.entries[34] = 9;
  f.bits[5] = 1;  // a free slot with a 1
  auto s = LayoutFrameGrid(f.in);
  // Flow slots show a letter instead of their bit; the bit decides between the strong fill for 1
  // and the pale one for 0.
  EXPECT_EQ(s.slots[1].text, "R");
  EXPECT_EQ(s.slots[1].fill, (Rgb{0, 0, 176}));
  EXPECT_EQ(s.slots[1].text_colour, (Rgb{255, 255, 255}));
  EXPECT_EQ(s.slots[17].text, "T");
  EXPECT_EQ(s.slots[17].fill, (Rgb{235, 235, 235}));
  EXPECT_EQ(s.slots[17].text_colour, (Rgb{144, 144, 144}));
  EXPECT_EQ(s.slots[33].text, "1");
  EXPECT_EQ(s.slots[33].fill, (Rgb{3, 100, 50}));
  EXPECT_EQ(s.slots[5].fill, (Rgb{220, 0, 0}));
  EXPECT_EQ(s.slots[6].fill, (Rgb{235, 235, 235}));
  EXPECT_EQ(s.slots[6].text_colour, (Rgb{255, 255, 255}));

  // With a channel selected, only the chosen channels keep their colour and
  // a stray 1 is no longer red.
  f.in.selectedChannel = 3;
  // The value 3 is the chosen channel, while 9 is just a place in the list. Slot 34 belongs to
  // channel 9 and loses its colour below, so the place does not count.
  f.in.chosenChannels[9] = 3;
  s = LayoutFrameGrid(f.in);
  EXPECT_EQ(s.slots[33].fill, (Rgb{3, 100, 50}));
  EXPECT_EQ(s.slots[34].fill, (Rgb{235, 235, 235}));
  EXPECT_EQ(s.slots[34].text_colour, (Rgb{0, 0, 0}));
  EXPECT_EQ(s.slots[5].fill, (Rgb{235, 235, 235}));
}

TEST(FrameGrid, SizesByTextSize) {
  EXPECT_EQ(FrameViewSizesFor(3).slotWidth, 5);
  EXPECT_EQ(FrameViewSizesFor(3).slotPitch, 8);
  EXPECT_EQ(FrameViewSizesFor(9).slotWidth, 8);
  EXPECT_EQ(FrameViewSizesFor(1).dumpPitch, 14);
}

TEST(FrameGrid, LostFrameDumpHasTwoLinesOfFiftyBytes) {
  std::vector<uint8_t> bytes(120);
  // The pattern wraps at 256: byte 50 is 50 * 7 + 160 = 510, which becomes 254, or FE.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 0xA0);
  auto d = LostFrameDump(bytes.data(), 120);
  EXPECT_EQ(d[0].size(), 100u);
  // Two lines show 100 bytes, so the last 20 of the 120 are left out.
  EXPECT_EQ(d[1].size(), 100u);
  EXPECT_EQ(d[0].substr(0, 4), "A0A7");
  EXPECT_EQ(d[1].substr(0, 2), "FE");  // byte 50
  d = LostFrameDump(bytes.data(), 3);
  EXPECT_EQ(d[0], "A0A7AE");
  EXPECT_TRUE(d[1].empty());
  // The claimed length is far beyond the buffer, so it has to be rejected before any byte is read.
  d = LostFrameDump(bytes.data(), 5000);
  EXPECT_TRUE(d[0].empty());
}

TEST(FrameGrid, FrameEntriesFromTheTraceFile) {
  char name[] = "/tmp/frame_entry_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  std::FILE* f = fdopen(fd, "w+b");
  // Appends one record and returns the offset of its head. The payload length in the head and the
  // bytes really written are separate, so that a cut record can be made.
  auto put = [&](uint8_t columns, uint32_t rows, uint32_t count, size_t written) {
    TraceRecordHead h;
    h.kind = kKindFrame;
    h.columns = columns;
    h.rows = rows;
    h.payloadLength = count;
    uint8_t head[kTraceHeadSize];
    EncodeTraceHead(h, head);
    const long at = std::ftell(f);
    std::fwrite(head, 1, sizeof head, f);
    std::vector<uint8_t> bits(written, 1);
    if (written != 0) std::fwrite(bits.data(), 1, bits.size(), f);
    return static_cast<uint64_t>(at);
  };
  const uint64_t good = put(16, 48, 768, 768);
  const uint64_t empty = put(16, 48, 0, 0);
  const uint64_t tooMany = put(16, 48, 5000, 5000);
  // The payload is small, but 300 rows of 16 columns are 4800 slots, so the size of the frame has
  // to be checked as well as the payload length.
  const uint64_t tooManySlots = put(16, 300, 100, 100);
  // This must stay the last record, as the bytes of a following one would fill up the missing part
  // of the payload.
  const uint64_t cut = put(16, 48, 768, 10);
  // The stream changes from writing to reading here, which C allows only after a flush or a seek.
  std::fflush(f);
  FrameEntry e;
  EXPECT_EQ(ReadFrameEntry(f, good, e), FrameEntryStatus::kRead);
  EXPECT_EQ(e.columns, 16);
  EXPECT_EQ(e.rows, 48);
  EXPECT_EQ(e.bits[767], 1);
  EXPECT_EQ(ReadFrameEntry(f, empty, e), FrameEntryStatus::kUnreadable);
  EXPECT_EQ(ReadFrameEntry(f, tooMany, e), FrameEntryStatus::kTooLarge);
  EXPECT_EQ(ReadFrameEntry(f, tooManySlots, e), FrameEntryStatus::kTooLarge);
  EXPECT_EQ(ReadFrameEntry(f, cut, e), FrameEntryStatus::kUnreadable);
  // An offset far past the end of the file is reported like a cut record.
  EXPECT_EQ(ReadFrameEntry(f, 1u << 30, e), FrameEntryStatus::kUnreadable);
  std::fclose(f);
  std::remove(name);
}
