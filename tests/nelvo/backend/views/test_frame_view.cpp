/*
 * Runs BuildFrameView over a small index and trace written to a temporary folder and checks the
 * drawn rows, grids, hex dumps and scroll state. A test first adds records, which appends payloads
 * to the open trace and keeps the index records in memory. Close() then writes both index files
 * from those records, and Build() hands folder, port definitions and colours to the view. The
 * order matters: entries need the trace still open, and the view needs the files Close() leaves.
 * The last test uses no files and describes a single control word.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "nelvo/backend/core/le_bytes.h"
#include "nelvo/backend/core/trace_file.h"
#include "nelvo/backend/views/monitor/frame_view.h"
#include "tests/nelvo/backend/decode/test_decoder_support.h"
#include "tests/nelvo/backend/views/views_support.h"

namespace nelvo::test {
namespace {

using views::BuildFrameView;
using views::FrameViewInput;
using views::FrameViewOutput;
using views::Rgb;

// Index files and trace entries written by hand: every record type the view
// draws, with port definitions given directly (no history files).
class FrameView : public ::testing::Test {
 protected:
  // The folder has to exist before fopen, which creates the file but no directories. With the
  // index as first colour component, definition 16 is {16, 100, 200} and 17 is {17, 100, 200}, so
  // a slot's fill tells which port owns it.
  FrameView() {
    std::filesystem::create_directories(dir_);
    trace_ = std::fopen((dir_ / "t.ktr").c_str(), "wb");
    for (int c = 0; c < kChannelDefinitionCount; ++c) colours_[c] = {c, 100, 200};
  }
  ~FrameView() override {
    if (trace_ != nullptr) std::fclose(trace_);
  }

  // Appends one head and its payload and returns the byte offset of the head, which the caller
  // stores in traceOffset to tie an index record to its entry. Empty bits write a head alone.
  uint64_t Entry(int columns, uint32_t rows, std::vector<uint8_t> bits) {
    TraceRecordHead h;
    h.kind = kKindFrame;
    h.columns = static_cast<uint8_t>(columns);
    h.rows = rows;
    h.payloadLength = static_cast<uint32_t>(bits.size());
    uint8_t head[kTraceHeadSize];
    EncodeTraceHead(h, head);
    // Read before the head is written, so it is 0 for the first entry and kTraceHeadSize + 768 for
    // one that follows a single 48 x 16 frame.
    const uint64_t at = static_cast<uint64_t>(std::ftell(trace_));
    std::fwrite(head, 1, sizeof head, trace_);
    if (!bits.empty()) std::fwrite(bits.data(), 1, bits.size(), trace_);
    return at;
  }
  // A frame of rows x 16 with its control word in the record; slot bytes
  // from fill(slot).
  void AddFrame(uint32_t number, const DecodedControlWord& w, uint32_t rows = 48, uint8_t fill = 0) {
    IndexRecord r = Rec(kIdxFrame, number, 1, number * 1000);
    r.columns = 16;
    r.rows = rows;
    std::memcpy(r.controlBytes, w.raw, 6);
    r.traceOffset = Entry(16, rows, std::vector<uint8_t>(16 * rows, fill));
    records_.push_back(r);
  }
  void Add(IndexRecord r) { records_.push_back(r); }
  // The trace is closed first so that its buffered bytes are written out before the view reads
  // them. totidx.bin then gets one entry per index record in the same order: frame number, byte
  // offset in sf.idx, time high, time low.
  void Close() {
    std::fclose(trace_);
    trace_ = nullptr;
    WriteIndex(dir_ / "sf.idx", records_);
    std::FILE* f = std::fopen((dir_ / "totidx.bin").c_str(), "wb");
    for (size_t n = 0; n < records_.size(); ++n) {
      uint8_t t[kTotIndexRecordSize];
      PutLe32(t, records_[n].type == kIdxEnd ? 0xFFFFFFFFu : records_[n].frameNumber);
      PutLe32(t + 4, static_cast<uint32_t>(n * kIndexRecordSize));
      PutLe32(t + 8, records_[n].timeHigh);
      PutLe32(t + 12, records_[n].timeLow);
      std::fwrite(t, 1, sizeof t, f);
    }
    std::fclose(f);
  }
  // Device 1, port 1: column 1 of rows 0 and 1 of every 4.
  ChannelDefinition& ColumnOnePort() {
    ChannelDefinition& port = defs_[16];
    port = test::SmallPort();
    port.device = 1;
    return port;
  }
  // start counts records from 0 and is not a frame number: with only frames in the list, start 5
  // begins at frame 6. The default height leaves room for the short lists here; the test about
  // bounds passes its own.
  FrameViewOutput Build(int64_t start = 0, int lane = 0, int height = 100000) {
    FrameViewInput in;
    in.folder = dir_;
    in.tracePath = dir_ / "t.ktr";
    in.listStart = start;
    in.recordCount = records_.size();
    in.width = 1400;
    in.height = height;
    in.shownLane = lane;
    in.codeColours = colours_;
    in.definitions = &defs_;
    return BuildFrameView(in, measure_);
  }

  // Declared before dir_, whose initialiser calls base_.path(); members are initialised in
  // declaration order.
  qvo::test::TempBase base_;
  std::filesystem::path dir_ = base_.path() / "fv";
  std::FILE* trace_ = nullptr;
  std::vector<IndexRecord> records_;
  ChannelDefinition defs_[kChannelDefinitionCount] = {};
  Rgb colours_[kChannelDefinitionCount];
  views::FixedMeasurer measure_;
};

// Slots lie row by row, so row 2, column 1 is slot 33. This holds only for grids of 16 columns,
// and the reference is good only while the scene lives.
const views::GridText& FrameViewSlotAt(const views::FrameGridScene& g, int row, int column) {
  return g.slots[row * 16 + column];
}

// Each frame gets its head, control-word and command rows, then its grid;
// a port owns its slots on its own lane only.
TEST_F(FrameView, FramesShowRowsAndTheGridOfThePortsOnTheShownLane) {
  ChannelDefinition& port = ColumnOnePort();
  ChannelDefinition& other = defs_[17];  // the same on lane 5, column 3
  other = port;
  other.hStart = other.hStop = 3;
  other.lane = 5;
  // Every slot holds a 1 here, so a slot's colour depends only on whether a port of the shown lane
  // owns it.
  AddFrame(1, Access(kOpWrite, 1, 0x0046, 0x55), 48, 1);
  AddFrame(2, Ping(), 96, 0);
  Close();

  const FrameViewOutput lane0 = Build();
  ASSERT_EQ(lane0.grids.size(), 2u);
  EXPECT_TRUE(lane0.refreshPage);
  EXPECT_EQ(lane0.firstFrame, 1);
  EXPECT_EQ(lane0.lastFrame, 2);
  EXPECT_EQ(lane0.scroll.range, 2u);
  const auto texts = lane0.screen.Texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Frame|1"), 1) << ::testing::PrintToString(texts);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "col / row| cols 16  rows 48"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "RegisterAddress|0x0046"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Slave 11|Not_Present"), texts.end());
  const views::FrameGridScene& g = lane0.grids[0];
  EXPECT_EQ(FrameViewSlotAt(g, 0, 1).fill, colours_[16]);
  EXPECT_EQ(FrameViewSlotAt(g, 1, 1).fill, colours_[16]);
  EXPECT_EQ(FrameViewSlotAt(g, 2, 1).fill, (Rgb{220, 0, 0}));  // a 1 no port owns
  EXPECT_EQ(FrameViewSlotAt(g, 0, 3).fill, (Rgb{220, 0, 0}));
  EXPECT_FALSE(g.names.empty());
  // The second frame's grid stands below the first, in two blocks.
  EXPECT_GT(lane0.grids[1].slots[0].y, g.endY);
  EXPECT_EQ(lane0.grids[1].lines.size(), 1u);

  // The same files shown for lane 5 swap the roles: column 3 takes the colour of definition 17 and
  // column 1 turns to the unowned red.
  const FrameViewOutput lane5 = Build(0, 5);
  const views::FrameGridScene& g5 = lane5.grids[0];
  EXPECT_EQ(FrameViewSlotAt(g5, 0, 3).fill, colours_[17]);
  EXPECT_EQ(FrameViewSlotAt(g5, 0, 1).fill, (Rgb{220, 0, 0}));
  EXPECT_TRUE(g5.names.empty());
}

// The frame after a clock-stop write: the stopping frame a clock pause
// inserts (all zero, static sync lost) shows no port's slots; a frame of the
// script there shows them as any frame.
TEST_F(FrameView, AClockPausesStoppingFrameShowsNoPortSlots) {
  ColumnOnePort();
  // The payload is all zero, yet slot (0, 1) of this frame must carry the port colour: ownership
  // decides the fill, not the bit value.
  AddFrame(1, Access(kOpWrite, 15, 0x0044, 0x02));
  IndexRecord stop = Rec(kIdxClockStop, 2, 1, 2000);
  stop.columns = 16;
  stop.rows = 48;
  stop.captureFlags = kTraceFlagStaticSyncLost;
  stop.traceOffset = Entry(16, 48, std::vector<uint8_t>(16 * 48, 0));
  Add(stop);
  // Record type, size and time stay those of the stopping frame; the missing lost-sync flag and
  // the ping as control word set the two apart.
  IndexRecord script = stop;
  script.frameNumber = 3;
  script.captureFlags = 0;
  std::memcpy(script.controlBytes, Ping().raw, 6);
  script.traceOffset = Entry(16, 48, std::vector<uint8_t>(16 * 48, 0));
  Add(script);
  Close();
  const FrameViewOutput out = Build();
  ASSERT_EQ(out.grids.size(), 3u);
  EXPECT_EQ(FrameViewSlotAt(out.grids[0], 0, 1).fill, colours_[16]);
  EXPECT_NE(FrameViewSlotAt(out.grids[1], 0, 1).fill, colours_[16]);
  // Column 2 has no port, so an equal fill shows that column 1 is drawn like an unowned zero.
  EXPECT_EQ(FrameViewSlotAt(out.grids[1], 0, 1).fill, FrameViewSlotAt(out.grids[1], 0, 2).fill);
  EXPECT_EQ(FrameViewSlotAt(out.grids[2], 0, 1).fill, colours_[16]);
}

// List positions, which the starts given to Build() refer to: 0 frame 1, 1 lost frame, 2 unknown,
// 3 clock stop, 4 guide, 5 frame 2, 6 end.
TEST_F(FrameView, EventRowsLostFrameDumpAndGap) {
  AddFrame(1, Ping());
  IndexRecord lost = Rec(kIdxLostFrame, 7, 2, 5);
  lost.messageFlags = 3;
  std::vector<uint8_t> bytes(120);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  // With no columns or rows the payload forms no grid and is shown as hex text. At two digits a
  // byte, 100 characters are 50 bytes, so 120 bytes fill two lines and leave 20 bytes over.
  lost.traceOffset = Entry(0, 0, bytes);
  Add(lost);
  Add(Rec(kIdxUnknown, 0, 3, 6));
  IndexRecord clock = Rec(kIdxClockStop, 0, 4, 0);
  clock.traceOffset = Entry(0, 0, {});
  Add(clock);
  Add(Rec(kIdxGuide, 0, 4, 1));
  AddFrame(2, Ping());
  Add(Rec(kIdxEnd, 0, 5, 0));
  Close();

  const FrameViewOutput all = Build();
  const auto texts = all.screen.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "FRAME|Lost 7, 3"), texts.end()) << ::testing::PrintToString(texts);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "LOST|GAP"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Timestamp   -->|" + views::TimeText(3, 6)), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "CLOCK|STOPPED "), texts.end());
  ASSERT_EQ(all.dumps.size(), 1u);
  EXPECT_EQ(all.dumps[0].lines[0].size(), 100u);
  EXPECT_EQ(all.dumps[0].lines[1].size(), 100u);
  EXPECT_EQ(all.dumps[0].lines[0].substr(0, 6), "000102");
  // Only the two frames have entries with bits (the clock record has none).
  EXPECT_EQ(all.grids.size(), 2u);
  EXPECT_EQ(all.lastFrame, 2);

  // A list start on the lost frame begins with it.
  const FrameViewOutput fromLost = Build(1);
  ASSERT_FALSE(fromLost.screen.items.empty());
  EXPECT_EQ(fromLost.screen.items[0].label, "FRAME");
  // The lost frame's number 7 does not count as the first frame; the next real frame does.
  EXPECT_EQ(fromLost.firstFrame, 2);
  // A list start on the end record, or past the end, draws nothing and
  // leaves the notebook page alone.
  const FrameViewOutput onEnd = Build(6);
  EXPECT_TRUE(onEnd.screen.items.empty());
  EXPECT_FALSE(onEnd.refreshPage);
  EXPECT_TRUE(Build(99).screen.items.empty());
}

TEST_F(FrameView, ScreenHeightBoundsTheRecordsRead) {
  for (uint32_t n = 1; n <= 20; ++n) AddFrame(n, Ping());
  Close();
  const FrameViewOutput small = Build(0, 0, 300);
  const FrameViewOutput tall = Build(0, 0, 3000);
  EXPECT_LT(small.recordsRead, tall.recordsRead);
  EXPECT_EQ(small.grids.size(), static_cast<size_t>(small.recordsRead));
  EXPECT_EQ(Build(5, 0, 300).firstFrame, 6);
}

TEST_F(FrameView, NothingDecodedOrMissingFiles) {
  AddFrame(1, Ping());
  Close();
  FrameViewInput in;
  // No folder or path is set: with nothing decoded the view leaves the scroll state and the page
  // alone.
  in.decoded = false;
  const FrameViewOutput none = BuildFrameView(in, measure_);
  EXPECT_FALSE(none.scrollSet);
  EXPECT_FALSE(none.refreshPage);
  // The index files remain, so the scroll state is still set and the page refreshed although
  // nothing is drawn.
  std::filesystem::remove(dir_ / "t.ktr");
  const FrameViewOutput noTrace = Build();
  EXPECT_TRUE(noTrace.scrollSet);
  EXPECT_TRUE(noTrace.refreshPage);
  EXPECT_TRUE(noTrace.screen.items.empty());
}

TEST(FrameCommand, ReadAndWriteEndWithTheRegisterCells) {
  views::Screen screen;
  views::FixedMeasurer measure;
  views::RowBuilder row(screen, measure, 2000, 0);
  DecodedControlWord w = Access(kOpWrite, 2, 0x0026, 0xA5);
  ControlWord::Parse(w, w.raw);
  views::DescribeFrameCommand(row, w, {});
  const auto texts = screen.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Data|0xa5"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Data Port 0|Bank 0"), texts.end())
      << ::testing::PrintToString(texts);
  EXPECT_EQ(screen.FindLabel("DATA"), nullptr);  // no data-port meaning tag here
  EXPECT_EQ(row.y, 10 + views::MetricsForSize(0).rowPitch());
}

}  // namespace
}  // namespace nelvo::test
