// The BRA Blocks page without its window: cutting data-port-0 streams into
// blocks, the class rows, the block texts and the CSV export.
#include "plomar/trace/bra_blocks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "plomar/model/module1.h"
#include "tests/plomar/trace/control_words.h"
#include "tests/support/temp_base.h"

namespace plomar {
namespace {

std::vector<int> BitsOf(const std::vector<uint8_t>& bytes) {
  std::vector<int> bits;
  for (uint8_t b : bytes)
    for (int i = 7; i >= 0; --i) bits.push_back((b >> i) & 1);
  return bits;
}

// A frame of rows x cols slots on `lanes` lanes; bits[k] goes to slot k of
// the lane in slot order (rows down, columns upward).
void AddFrame(TraceModel& model, uint16_t rows, uint8_t cols, const std::vector<int>& bits, size_t lane = 0,
              size_t lanes = 1, uint16_t ssp = 0) {
  FrameContent& f = model.Frames.PrepareNext();
  f.Rows = rows;
  f.Columns = cols;
  f.SSP = ssp;
  f.Bits.resize(size_t{rows} * lanes);
  for (size_t k = 0; k < bits.size() && k < size_t{rows} * cols; ++k) {
    if (bits[k] == 0) continue;
    const size_t i = lane * rows + k / cols;
    f.Bits.Set(i, static_cast<uint16_t>(f.Bits.Get(i) | (1U << (k % cols))));
  }
  model.Frames.Publish();
}

// A stream of one pattern frame that owns the first `owned` slots.
Stream OwningStream(uint16_t rows, uint8_t cols, size_t owned, uint32_t start, uint32_t end, int64_t lane = 0) {
  Stream s;
  s.iStartFrame = start;
  s.iEndFrame = end;
  s.iFrameRows = rows;
  s.iFrameCols = cols;
  s.iNbrOfFrames = 1;
  s.iDataLane = lane;
  std::vector<uint32_t> map(size_t{rows} * cols, 0);
  for (size_t i = 0; i < owned && i < map.size(); ++i) map[i] = 0x101;
  s.iFrameBits = FrameImage(map);
  return s;
}

struct Expected {
  std::vector<uint8_t> header;
  uint8_t headerCRC = 0xFF;
  uint8_t headerResponse = 0;
  std::vector<uint8_t> data{};  // none unless a case gives it
  uint8_t dataCRC = 0xFF;
  uint8_t footer = 0;
};

void ExpectBlock(const BRABlockView& b, const Expected& e, const std::string& name) {
  SCOPED_TRACE(name);
  EXPECT_EQ(std::vector<uint8_t>(b.Header.begin(), b.Header.end()), e.header);
  EXPECT_EQ(b.HeaderCRC, e.headerCRC);
  EXPECT_EQ(b.HeaderResponse, e.headerResponse);
  EXPECT_EQ(std::vector<uint8_t>(b.DataBytes.begin(), b.DataBytes.end()), e.data);
  EXPECT_EQ(b.DataCRC, e.dataCRC);
  EXPECT_EQ(b.FooterResponse, e.footer);
}

std::vector<uint8_t> Counting(size_t n, uint8_t from = 1) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(from + i);
  return v;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// One frame of one stream: the stream's bits and what the block holds.
struct CutCase {
  std::string name;
  uint16_t rows;
  uint8_t cols;
  size_t owned;  // slots of the stream, the first ones of the frame
  std::vector<int> bits;
  Expected expected;
};

std::vector<CutCase> CutCases() {
  std::vector<CutCase> cases;
  // Bits 1,1,0,0,0,0,0,1 make C1 (MSB first), then 02: 258 bytes; data CRC
  // at positions 2,128-2,135, footer at 2,136-2,143.
  {
    auto data = Counting(258, 3);
    cases.push_back({"bit order and 258 bytes", 256, 16, 4096,
                     BitsOf(Concat({{0xC1, 0x02, 0, 0, 0, 0, 0x96, 0x08}, data, {0x5A, 0x28}})),
                     {{0xC1, 0x02, 0, 0, 0, 0}, 0x96, 0x08, data, 0x5A, 0x28}});
  }
  // An idle header keeps the created values whatever follows it.
  cases.push_back({"idle header 3F", 48, 2, 96, BitsOf({0x3F, 0x01, 2, 3, 4, 5, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}),
                   {{0x3F, 0x01, 2, 3, 4, 5}}});
  cases.push_back({"reserved type 1 read in full", 48, 2, 96, BitsOf({0x40, 0x01, 0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x55}),
                   {{0x40, 0x01, 0, 0, 0, 0}, 0x11, 0x22, {0x33}, 0x44, 0x55}});
  cases.push_back({"NB 0", 48, 2, 96, BitsOf({0xC0, 0x00, 0, 0, 0, 0, 0x77, 0x08, 0xFF, 0x20}),
                   {{0xC0, 0x00, 0, 0, 0, 0}, 0x77, 0x08, {}, 0xFF, 0x20}});
  {
    auto data = Counting(502, 9);
    cases.push_back({"NB 502 ends at 4095", 256, 16, 4096,
                     BitsOf(Concat({{0xC1, 0xF6, 0, 0, 0, 0, 0x01, 0x02}, data, {0xA5, 0x5A}})),
                     {{0xC1, 0xF6, 0, 0, 0, 0}, 0x01, 0x02, data, 0xA5, 0x5A}});
  }
  // 511 bytes reach past the buffer: positions past 4,095 read 0.
  {
    std::vector<uint8_t> frameBytes(512, 0xFF);
    frameBytes[0] = 0xC1;
    frameBytes[1] = 0xFF;
    std::vector<uint8_t> data(511, 0xFF);
    for (size_t i = 504; i < 511; ++i) data[i] = 0;
    cases.push_back({"NB 511 past the buffer", 256, 16, 4096, BitsOf(frameBytes),
                     {{0xC1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFF, 0xFF, data, 0x00, 0x00}});
  }
  // 100 bits of a header announcing 10 bytes: byte 4 holds bits 96-99 and
  // four zero bits, the rest is 0.
  {
    std::vector<uint8_t> frameBytes = {0xC0, 0x0A, 0, 0, 0, 0, 0x33, 0x08, 1, 2, 3, 4, 0xFF};
    cases.push_back({"100 bits announcing 10 bytes", 50, 2, 100, BitsOf(frameBytes),
                     {{0xC0, 0x0A, 0, 0, 0, 0}, 0x33, 0x08, {1, 2, 3, 4, 0xF0, 0, 0, 0, 0, 0}, 0, 0}});
  }
  cases.push_back({"no bit of the stream", 48, 2, 0, BitsOf({0xC0, 0x00, 1, 2, 3, 4}), {{0, 0, 0, 0, 0, 0}}});
  return cases;
}

TEST(BraExtraction, FieldsFromFixedPositions) {
  for (const CutCase& c : CutCases()) {
    TraceModel model;
    AddFrame(model, c.rows, c.cols, c.bits);
    Stream s = OwningStream(c.rows, c.cols, c.owned, 0, 1);
    ExtractBRABlocks(model.Frames, 1, s);
    ASSERT_EQ(s.BRABlocks.size(), 1U) << c.name;
    EXPECT_EQ(s.flgBRA, 1);
    ExpectBlock(s.BRABlocks[0], c.expected, c.name);
  }
}

TEST(BraExtraction, OneBlockPerFrameOfTheRange) {
  TraceModel model;
  // Frame 3 announces more bytes than it carries; frame 4 starts anew.
  for (int f = 0; f < 8; ++f) {
    AddFrame(model, 48, 2, f == 3 ? BitsOf({0xC0, 0x20, 0, 0, 0, 0, 1, 8}) : BitsOf({0xC2, 0x00, 0, 0, 0, 0, 9, 8}));
  }
  Stream s = OwningStream(48, 2, 96, 2, 7);
  s.BRABlocks.emplace_back();  // blocks already there stay in front
  ExtractBRABlocks(model.Frames, 1, s);
  ASSERT_EQ(s.BRABlocks.size(), 6U);
  for (size_t k = 1; k < 6; ++k) EXPECT_EQ(s.BRABlocks[k].Frame, static_cast<int64_t>(k + 1));
  EXPECT_EQ(s.BRABlocks[2].DataBytes.size(), 32U);
  EXPECT_EQ(s.BRABlocks[3].Header[0], 0xC2);
  EXPECT_EQ(s.BRABlocks[3].HeaderCRC, 9);

  for (uint32_t end : {0U, 2U, 1U}) {
    Stream empty = OwningStream(48, 2, 96, 2, end);
    ExtractBRABlocks(model.Frames, 1, empty);
    EXPECT_TRUE(empty.BRABlocks.empty());
    EXPECT_EQ(empty.flgBRA, 1);
  }
}

TEST(BraExtraction, SlotOrderRowsThenColumns) {
  TraceModel model;
  // Column 1 of every row carries the header C3 followed by zeros; column 0
  // carries ones that a column-1 stream must not see.
  std::vector<int> bits(96, 0);
  const auto header = BitsOf({0xC3});
  for (size_t r = 0; r < 48; ++r) {
    bits[r * 2] = 1;
    bits[r * 2 + 1] = r < 8 ? header[r] : 0;
  }
  AddFrame(model, 48, 2, bits);
  Stream s = OwningStream(48, 2, 0, 0, 1);
  std::vector<uint32_t> map(96, 0);
  for (size_t r = 0; r < 48; ++r) map[r * 2 + 1] = 0x101;
  s.iFrameBits = FrameImage(map);
  ExtractBRABlocks(model.Frames, 1, s);
  EXPECT_EQ(s.BRABlocks[0].Header[0], 0xC3);
  EXPECT_EQ(s.BRABlocks[0].Header[1], 0x00);

  // Both columns of a row: column 0 before column 1.
  Stream both = OwningStream(48, 2, 96, 0, 1);
  ExtractBRABlocks(model.Frames, 1, both);
  EXPECT_EQ(both.BRABlocks[0].Header[0], 0xFA);  // 1,1, 1,1, 1,0, 1,0
}

// A 48 x 2 stream of frames [start, end) whose pattern of `period` frames
// takes one byte in pattern frame p, from column 0 of row 8p on.
Stream BytePerPatternFrame(uint32_t start, uint32_t end, uint16_t period) {
  Stream s;
  s.iStartFrame = start;
  s.iEndFrame = end;
  s.iFrameRows = 48;
  s.iFrameCols = 2;
  s.iNbrOfFrames = period;
  std::vector<uint32_t> map(size_t{period} * 96, 0);
  for (size_t p = 0; p < period; ++p)
    for (size_t q = 0; q < 8; ++q) map[p * 96 + (8 * p + q) * 2] = 0x101;
  s.iFrameBits = FrameImage(map);
  return s;
}

// Pattern frame p owns column 0 of rows 8p to 8p + 7, where every frame
// carries the byte 0x10 x (p + 1): the first header byte names the phase.
TEST(BraExtraction, PhaseCountsFromTheDevicesLastSsp) {
  constexpr uint8_t kDevice = 5;
  TraceModel model;
  for (uint32_t f = 0; f < 16; ++f) {
    std::vector<int> bits(96, 0);
    for (size_t p = 0; p < 4; ++p) {
      const auto byte = BitsOf({static_cast<uint8_t>(0x10 * (p + 1))});
      for (size_t q = 0; q < 8; ++q) bits[(8 * p + q) * 2] = byte[q];
    }
    // An SSP of the device before the range never counts; one of another
    // device inside it neither.
    uint16_t ssp = 0;
    if (f == 4 || f == 10) ssp = 1U << kDevice;
    if (f == 12) ssp = 1U << 6;
    AddFrame(model, 48, 2, bits, 0, 1, ssp);
  }
  Stream s = BytePerPatternFrame(7, 15, 4);
  ExtractBRABlocks(model.Frames, kDevice, s);
  // Frames 7-9 count from the first frame; 10 is an SSP.
  const std::vector<int> phases = {0, 1, 2, 0, 1, 2, 3, 0};
  ASSERT_EQ(s.BRABlocks.size(), phases.size());
  for (size_t k = 0; k < phases.size(); ++k) {
    EXPECT_EQ(s.BRABlocks[k].Header[0], 0x10 * (phases[k] + 1)) << "frame " << 7 + k;
  }
}

// The stopping frame a clock pause inserts after a clock-stop write gives no
// block and takes no pattern frame; the frames after it go on with the
// pattern where the frame before it left off.
TEST(BraExtraction, TheStoppingFrameAfterAClockStopGivesNoBlock) {
  TraceModel model;
  for (uint32_t f = 0; f < 6; ++f) {
    std::vector<int> bits(96, 0);
    if (f != 2) {
      for (size_t p = 0; p < 2; ++p) {
        const auto byte = BitsOf({static_cast<uint8_t>(0x10 * (p + 1))});
        for (size_t q = 0; q < 8; ++q) bits[(8 * p + q) * 2] = byte[q];
      }
    }
    AddFrame(model, 48, 2, bits);
    model.Frames[f].iCmd = f == 2 ? 0 : test::kPingWord;
  }
  // Frame 1 writes SCP_Ctrl = 0x02; frame 2 is all zero.
  model.Frames[1].iCmd = test::kClockStopWriteWord;
  Stream s = BytePerPatternFrame(0, 6, 2);
  ExtractBRABlocks(model.Frames, 5, s);
  const std::vector<std::pair<int64_t, int>> blocks = {{0, 0}, {1, 1}, {3, 0}, {4, 1}, {5, 0}};
  ASSERT_EQ(s.BRABlocks.size(), blocks.size());
  for (size_t k = 0; k < blocks.size(); ++k) {
    EXPECT_EQ(s.BRABlocks[k].Frame, blocks[k].first);
    EXPECT_EQ(s.BRABlocks[k].Header[0], 0x10 * (blocks[k].second + 1)) << "frame " << blocks[k].first;
  }
}

// A 48 x 2 pattern of 1,000 frames has 96,000 map entries: pattern frame 700
// starts at entry 67,200, past 65,536.
TEST(BraExtraction, LongPatternReadsItsOwnSlots) {
  TraceModel model;
  std::vector<int> bits(96, 0);
  const auto header = BitsOf({0xC0, 0x00, 0, 0, 0, 0x12});
  for (size_t k = 0; k < header.size(); ++k) bits[k * 2 + 1] = header[k];
  for (int f = 0; f < 1000; ++f) AddFrame(model, 48, 2, bits);
  Stream s;
  s.iEndFrame = 1000;
  s.iFrameRows = 48;
  s.iFrameCols = 2;
  s.iNbrOfFrames = 1000;
  std::vector<uint32_t> map(96'000, 0);
  for (size_t r = 0; r < 48; ++r) map[700 * 96 + r * 2 + 1] = 0x101;
  s.iFrameBits = FrameImage(map);
  ExtractBRABlocks(model.Frames, 1, s);
  ASSERT_EQ(s.BRABlocks.size(), 1000U);
  EXPECT_EQ(s.BRABlocks[700].Header[0], 0xC0);
  EXPECT_EQ(s.BRABlocks[700].Header[5], 0x12);
  EXPECT_EQ(s.BRABlocks[17].Header[0], 0x00);
  s.AnalyzeBRA();
  EXPECT_EQ(s.BRARead, std::vector<uint32_t>{700});
}

TEST(BraExtraction, LanesRowsAndMapsTheFramesLack) {
  TraceModel model;
  const auto header = BitsOf({0xC0, 0x00, 0, 0, 0, 0, 0x44, 0x08});
  AddFrame(model, 48, 2, header, 1, 2);  // lane 1 of two
  AddFrame(model, 48, 2, BitsOf({0xFF, 0xFF}), 0, 1);
  AddFrame(model, 48, 2, BitsOf({0xFF, 0xFF}), 0, 1);

  Stream lane1 = OwningStream(48, 2, 96, 0, 1, 1);
  ExtractBRABlocks(model.Frames, 1, lane1);
  EXPECT_EQ(lane1.BRABlocks[0].Header[0], 0xC0);
  EXPECT_EQ(lane1.BRABlocks[0].HeaderCRC, 0x44);
  Stream lane0 = OwningStream(48, 2, 96, 0, 1, 0);
  ExtractBRABlocks(model.Frames, 1, lane0);
  EXPECT_EQ(lane0.BRABlocks[0].Header[0], 0x00);
  // Only the low 8 bits of the lane count: 257 is lane 1.
  Stream lane257 = OwningStream(48, 2, 96, 0, 1, 257);
  ExtractBRABlocks(model.Frames, 1, lane257);
  EXPECT_EQ(lane257.BRABlocks[0].Header[0], 0xC0);

  // A lane, rows or columns the frame does not have read 0.
  Stream lane7 = OwningStream(48, 2, 96, 1, 2, 7);
  Stream tall = OwningStream(256, 16, 4096, 1, 2);
  tall.iFrameBits = [] {
    std::vector<uint32_t> map(4096, 0);
    for (size_t r = 100; r < 256; ++r) map[r * 16] = 0x101;  // rows past 48 only
    return FrameImage(map);
  }();
  Stream noMap = OwningStream(48, 2, 96, 0, 2);
  noMap.iNbrOfFrames = 0;
  noMap.iFrameBits = FrameImage();
  Stream shortMap = OwningStream(48, 2, 0, 1, 3);
  shortMap.iNbrOfFrames = 3;
  shortMap.iFrameBits = FrameImage(std::vector<uint32_t>(96, 0x101));  // pattern frames 1-2 missing
  Stream pastTrace = OwningStream(48, 2, 96, 1, 5);  // frames 3-4 not captured
  for (Stream* s : {&lane7, &tall, &noMap, &shortMap, &pastTrace}) ExtractBRABlocks(model.Frames, 1, *s);
  EXPECT_EQ(lane7.BRABlocks[0].Header[0], 0x00);
  EXPECT_EQ(tall.BRABlocks[0].Header[0], 0x00);
  ASSERT_EQ(noMap.BRABlocks.size(), 2U);
  EXPECT_EQ(noMap.BRABlocks[0].Header[0], 0x00);
  ASSERT_EQ(shortMap.BRABlocks.size(), 2U);
  EXPECT_EQ(shortMap.BRABlocks[0].Header[0], 0xFF);
  EXPECT_EQ(shortMap.BRABlocks[1].Header[0], 0x00);
  ASSERT_EQ(pastTrace.BRABlocks.size(), 4U);
  EXPECT_EQ(pastTrace.BRABlocks[1].Header[0], 0xFF);
  EXPECT_EQ(pastTrace.BRABlocks[3].Frame, 4);
  EXPECT_EQ(pastTrace.BRABlocks[3].Header[0], 0x00);
}

TEST(BraExtraction, CutOnceThroughThePageIndexes) {
  TraceModel model;
  AddFrame(model, 48, 2, BitsOf({0xC2, 0x00, 0, 0, 0, 0, 0x2E, 0x08, 0xFF, 0x08}));
  Device& d = model.CapturedDevices.emplace_back();
  d.Address = 3;
  d.Ports.emplace_back().Streams.push_back(OwningStream(48, 2, 96, 0, 1));
  EXPECT_TRUE(CutBRAStream(model, 0, 0, 0));
  EXPECT_TRUE(CutBRAStream(model, 0, 0, 0));
  const Stream& s = d.Ports[0].Streams[0];
  EXPECT_EQ(s.BRABlocks.size(), 1U);
  EXPECT_EQ(s.BRAWrite.size(), 1U);
  // A row that names nothing (a stale selection) changes nothing.
  for (auto [slave, port, stream] : std::vector<std::array<int64_t, 3>>{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}}) {
    EXPECT_FALSE(CutBRAStream(model, slave, port, stream));
  }
}

TEST(BraStreamChoice, RowsOfPortZeroStreamsAndTheirIndexes) {
  TraceModel model;
  Device& other = model.CapturedDevices.emplace_back();
  other.Address = 4;
  other.Ports.emplace_back().Number = 1;
  other.Ports.back().Streams.resize(2);
  Device& d = model.CapturedDevices.emplace_back();
  d.Address = 11;
  d.SCP_DevID_0 = 0x10;
  d.SCP_DevID_1 = 0x02;
  d.SCP_DevID_2 = 0x05;
  d.SCP_DevID_3 = 0xAB;
  d.SCP_DevID_4 = 0x00;
  d.SCP_DevID_5 = 0x01;
  d.Ports.emplace_back().Number = 2;
  d.Ports.emplace_back().Number = 0;
  d.Ports.back().Streams.resize(3);
  const auto rows = DP0StreamRows(model);
  EXPECT_EQ(rows, (std::vector<std::string>{"Slave 11 (Ea=0x100205AB0001), Stream 0",
                                            "Slave 11 (Ea=0x100205AB0001), Stream 1",
                                            "Slave 11 (Ea=0x100205AB0001), Stream 2"}));
  const auto choice = ResolveDP0Row(model, rows[2]);
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->slave, 1);
  EXPECT_EQ(choice->port, 1);
  EXPECT_EQ(choice->stream, 2);
  // Rows that name no stream of this trace are ignored.
  for (const char* text : {"Slave 11 (Ea=0x100205AB0001), Stream 3", "Slave 5 (Ea=0x00), Stream 0",
                           "Slave 4 (Ea=0x00), Stream 0", "Stream 0", "", "Slave 11 (Ea=0x), Stream 255"}) {
    EXPECT_FALSE(ResolveDP0Row(model, text).has_value()) << text;
  }
}

// A port of more than 127 streams: each row names its own stream, the
// last one and those whose number's low byte is 128 to 255 too.
TEST(BraStreamChoice, EveryRowOfALongPortNamesItsOwnStream) {
  TraceModel model;
  Device& d = model.CapturedDevices.emplace_back();
  d.Address = 2;
  d.Ports.emplace_back().Number = 0;
  d.Ports.back().Streams.resize(50000);
  const auto rows = DP0StreamRows(model);
  ASSERT_EQ(rows.size(), 50000U);
  for (const size_t k : {size_t{0}, size_t{127}, size_t{128}, size_t{200}, size_t{255}, size_t{256}, size_t{49999}}) {
    const auto choice = ResolveDP0Row(model, rows[k]);
    ASSERT_TRUE(choice.has_value()) << rows[k];
    EXPECT_EQ(choice->stream, static_cast<int64_t>(k)) << rows[k];
  }
  EXPECT_FALSE(ResolveDP0Row(model, "Slave 2 (Ea=0x000000000000), Stream 50000").has_value());
  EXPECT_FALSE(ResolveDP0Row(model, "Slave 2 (Ea=0x000000000000), Stream 18446744073709551615").has_value());
}

// The pop-up holds a short list whole; a long one as ranges of 256 rows,
// each range opening its rows after "All streams", which goes back.
TEST(BraStreamChoice, LongListsAreOfferedAsRangesOfRows) {
  auto rows_of = [](size_t n) {
    std::vector<std::string> rows;
    for (size_t k = 0; k < n; ++k) rows.push_back("Slave 2 (Ea=0x000000000000), Stream " + std::to_string(k));
    return rows;
  };
  DP0RowPager pager;
  pager.Reset(rows_of(256));
  EXPECT_EQ(pager.Shown(), rows_of(256));
  EXPECT_FALSE(pager.Open(pager.Shown().back()));
  EXPECT_FALSE(pager.Open(kDP0AllStreamsRow));

  pager.Reset(rows_of(50000));
  ASSERT_EQ(pager.Shown().size(), 196U);
  EXPECT_EQ(pager.Shown().front(), "Slave 2 (Ea=0x000000000000), Streams 0 to 255");
  EXPECT_EQ(pager.Shown().back(), "Slave 2 (Ea=0x000000000000), Streams 49920 to 49999");
  ASSERT_TRUE(pager.Open(pager.Shown().back()));
  ASSERT_EQ(pager.Shown().size(), 81U);
  EXPECT_EQ(pager.Shown().front(), kDP0AllStreamsRow);
  EXPECT_EQ(pager.Shown()[1], "Slave 2 (Ea=0x000000000000), Stream 49920");
  EXPECT_EQ(pager.Shown().back(), "Slave 2 (Ea=0x000000000000), Stream 49999");
  // A stream row opens nothing; the pager keeps its rows.
  EXPECT_FALSE(pager.Open(pager.Shown().back()));
  EXPECT_EQ(pager.Shown().size(), 81U);
  ASSERT_TRUE(pager.Open(kDP0AllStreamsRow));
  EXPECT_EQ(pager.Shown().size(), 196U);

  // Ranges of ranges past 65,536 rows; a range across devices names both ends.
  std::vector<std::string> many = rows_of(70000);
  many.push_back("Slave 5 (Ea=0x000000000000), Stream 0");
  pager.Reset(many);
  ASSERT_EQ(pager.Shown().size(), 2U);
  EXPECT_EQ(pager.Shown()[1], "Slave 2 (Ea=0x000000000000), Stream 65536 to Slave 5 (Ea=0x000000000000), Stream 0");
  ASSERT_TRUE(pager.Open(pager.Shown()[0]));
  ASSERT_EQ(pager.Shown().size(), 257U);
  ASSERT_TRUE(pager.Open(pager.Shown()[256]));
  EXPECT_EQ(pager.Shown().back(), "Slave 2 (Ea=0x000000000000), Stream 65535");
}

// ---- CRC ----

struct CrcCase {
  const char* name;
  std::vector<uint8_t> bytes;
  uint8_t crc;
};

TEST(BraCrc, EqualsTheReferenceValues) {
  const std::vector<CrcCase> cases = {
#include "bra_crc_reference.inc"
  };
  for (const CrcCase& c : cases) EXPECT_EQ(Module1::GetCRC(c.bytes), c.crc) << c.name;
}

// ---- Class rows ----

BRABlock Block(std::vector<uint8_t> header, uint8_t headerResponse = 0x08, bool goodCrc = true) {
  BRABlock b;
  b.Header = header;
  b.HeaderCRC = goodCrc ? Module1::GetCRC(b.Header) : static_cast<uint8_t>(Module1::GetCRC(b.Header) ^ 1);
  b.HeaderResponse = headerResponse;
  b.DataCRC = 0xFF;
  b.FooterResponse = 0x08;
  return b;
}

TEST(BraClasses, RowsOfTheNonEmptyClasses) {
  const BRABlock idle = Block({0, 0, 0, 0, 0, 0});
  const BRABlock write = Block({0xC2, 0, 0, 0, 0, 0});
  const BRABlock badWrite = Block({0xC2, 0, 0, 0, 0, 0}, 0x10);
  const BRABlock read = Block({0xC0, 0, 0, 0, 0, 0});
  const BRABlock badRead = Block({0xC0, 0, 0, 0, 0, 0}, 0x08, false);
  struct Case {
    std::string name;
    std::vector<BRABlock> blocks;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {"none", {}, {"All (0)"}},
      {"idle only", std::vector<BRABlock>(12, idle), {"All (12)", "Idle (12)"}},
      {"good writes", {write, write}, {"All (2)", "Active, Write (2)"}},
      {"one bad read", {badRead}, {"All (1)", "Active, Read (1)", "Active, bad Read (1)"}},
      {"bad writes only", {badWrite, badWrite}, {"All (2)", "Active, Write (2)", "Active, bad Write (2)"}},
      {"all classes",
       {idle, write, read, badWrite, badRead, idle},
       {"All (6)", "Idle (2)", "Active, Write (2)", "Active, Read (2)", "Active, bad Write (1)",
        "Active, bad Read (1)"}},
  };
  for (const Case& c : cases) {
    Stream s;
    s.BRABlocks = c.blocks;
    s.AnalyzeBRA();
    const auto rows = BRAStatsRows(s);
    EXPECT_EQ(rows, c.rows) << c.name;
    // Every row names its own class, whose size is the row's count.
    for (const auto& row : rows) {
      const int64_t code = BRAClassOfRow(row);
      ASSERT_GE(code, 0) << row;
      EXPECT_EQ(std::to_string(BRAClassSize(s, code)), row.substr(row.find('(') + 1, row.size() - row.find('(') - 2));
    }
  }
}

TEST(BraClasses, RowTextsAndPositions) {
  const std::vector<std::pair<std::string, int64_t>> rows = {
      {"All (3)", 0},          {"Idle (1)", 1},          {"Active, Write (4)", 2}, {"Active, Read (3)", 3},
      {"Active, bad Write (1)", 4}, {"Active, bad Read (2)", 5}, {"active, read (3)", 3}, {"Nothing", -1},
      // A text of two keys ends with the later class of the two.
      {"All Idle", 1}, {"Active, bad Read, Active, bad Write", 5}};
  for (const auto& [text, code] : rows) EXPECT_EQ(BRAClassOfRow(text), code) << text;

  Stream s;
  s.BRABlocks.resize(20);
  s.BRARead = {4, 9, 17};
  EXPECT_EQ(BRAClassSize(s, 3), 3U);
  EXPECT_EQ(BRAClassBlock(s, 3, 0), 4);
  EXPECT_EQ(BRAClassBlock(s, 3, 2), 17);
  EXPECT_EQ(BRAClassBlock(s, 3, 3), -1);
  EXPECT_EQ(BRAClassBlock(s, 3, -1), -1);
  EXPECT_EQ(BRAClassBlock(s, 0, 19), 19);
  EXPECT_EQ(BRAClassBlock(s, 0, 20), -1);
  EXPECT_EQ(BRAClassSize(s, 9), 0U);
  EXPECT_EQ(BRAClassBlock(s, 9, 0), -1);
  // A list entry past the blocks is never handed out.
  s.BRAIdle = {25};
  EXPECT_EQ(BRAClassBlock(s, 1, 0), -1);
}

// ---- Texts of one block ----

TEST(BraTexts, HeaderFieldsAndCrcVerdicts) {
  BRABlock b;
  b.Header = {0xC6, 0x10, 0x00, 0x00, 0x01, 0x2C};
  b.HeaderCRC = 0x9D;
  b.HeaderResponse = 0x18;
  b.DataBytes = {0x05, 0xAB};
  b.DataCRC = 0x3A;
  b.FooterResponse = 0x20;
  b.Frame = 1234;
  BRABlockTexts t = DescribeBRABlock(b, 0);
  EXPECT_EQ(t.FrameID, "Block 1 in frame 1234");
  EXPECT_EQ(t.HeaderType, "Header Type : Active");
  EXPECT_EQ(t.TargetDevice, "Target Device : 1");
  EXPECT_EQ(t.OpCode, "BRA OpCode : Write");
  EXPECT_EQ(t.NbrOfBytes, "Number of bytes : 16");
  EXPECT_EQ(t.StartAddress, "Start Address : 0x12C");
  EXPECT_EQ(t.HeaderCRC, "Header CRC : 0x9D");
  EXPECT_EQ(t.HeaderResponse, "Header Response : 0x18 (ACK + NAK)");
  EXPECT_EQ(t.DataCRC, "Data CRC : 0x3A (Error: should be 0x18)");
  EXPECT_EQ(t.FooterResponse, "Footer Response : 0x20 (Result)");

  b.Header = {0xFD, 0xFF, 0x12, 0x34, 0x56, 0x78};
  b.HeaderCRC = 0x3A;
  t = DescribeBRABlock(b, 0xFFFFFFFFU);
  EXPECT_EQ(t.FrameID, "Block 4294967296 in frame 1234");
  EXPECT_EQ(t.TargetDevice, "Target Device : 15");
  EXPECT_EQ(t.OpCode, "BRA OpCode : Read");
  EXPECT_EQ(t.NbrOfBytes, "Number of bytes : 511");
  EXPECT_EQ(t.StartAddress, "Start Address : 0x12345678");
  EXPECT_EQ(t.HeaderCRC, "Header CRC : 0x3A (Error: should be 0x00)");
  b.Header = {0xC0, 0, 0, 0, 0, 0};
  EXPECT_EQ(DescribeBRABlock(b, 0).StartAddress, "Start Address : 0x0");
}

TEST(BraTexts, ResponseSuffixes) {
  const std::vector<std::tuple<uint8_t, std::string, std::string>> cases = {
      {0x18, " (ACK + NAK)", " (ACK + NAK)"},
      {0x20, " (NotReady)", " (Result)"},
      {0xC7, " ", " "},
      {0x00, " ", " "},
      {0x38, " (ACK + NAK + NotReady)", " (ACK + NAK + Result)"},
      {0x28, " (ACK + NotReady)", " (ACK + Result)"},
      {0x30, " (NAK + NotReady)", " (NAK + Result)"},
      {0x08, " (ACK)", " (ACK)"},
      {0x10, " (NAK)", " (NAK)"},
  };
  for (const auto& [byte, header, footer] : cases) {
    EXPECT_EQ(BRAResponseSuffix(byte, false), header) << int{byte};
    EXPECT_EQ(BRAResponseSuffix(byte, true), footer) << int{byte};
  }
  BRABlock b;
  b.Header = {0xC0, 0, 0, 0, 0, 0};
  b.HeaderResponse = 0xC7;
  b.FooterResponse = 0x38;
  const BRABlockTexts t = DescribeBRABlock(b, 0);
  EXPECT_EQ(t.HeaderResponse, "Header Response : 0xC7 ");
  EXPECT_EQ(t.FooterResponse, "Footer Response : 0x38 (ACK + NAK + Result)");
}

TEST(BraTexts, DataBytesEightToARow) {
  for (size_t n : {0U, 8U, 9U, 16U}) {
    BRABlock b;
    b.Header = {0xC0, static_cast<uint8_t>(n), 0, 0, 0, 0};
    b.DataBytes = Counting(n);
    const BRABlockTexts t = DescribeBRABlock(b, 0);
    const size_t rows = n == 0 ? 1 : (n + 7) / 8;
    ASSERT_EQ(t.DataRows.size(), rows) << n;
    for (size_t j = 0; j < rows * 8; ++j) {
      const std::string cell = t.DataRows[j / 8][j % 8];
      EXPECT_EQ(cell, j < n ? "0x" + Module1::CHex(static_cast<int64_t>(j + 1)) : "") << n << " " << j;
    }
    // The data CRC checks against the reference values.
    const uint8_t reference = n == 0 ? 0xFF : n == 8 ? 0xD5 : n == 9 ? 0x60 : 0x18;
    EXPECT_EQ(t.DataCRC, "Data CRC : 0xFF" + (reference == 0xFF ? std::string() :
                                                 " (Error: should be 0x" + Module1::CHex(reference) + ")"));
  }
}

TEST(BraTexts, NotDecodedHeaderTypes) {
  for (uint8_t byte0 : {0x00, 0x3F, 0x40, 0x80, 0xBF}) {
    BRABlock b;
    b.Header = {byte0, 0x10, 1, 2, 3, 4};
    b.DataBytes = {1, 2, 3};
    b.Frame = 7;
    const BRABlockTexts t = DescribeBRABlock(b, 2);
    EXPECT_EQ(t.FrameID, "Block 3 in frame 7");
    EXPECT_EQ(t.HeaderType, byte0 < 0x40 ? "Header Type : Idle" : "Header Type : Active");
    EXPECT_EQ(t.TargetDevice, "Target Device : n/a");
    EXPECT_EQ(t.OpCode, "BRA OpCode : n/a");
    EXPECT_EQ(t.NbrOfBytes, "Number of bytes : n/a");
    EXPECT_EQ(t.StartAddress, "Start Address : n/a");
    EXPECT_EQ(t.HeaderCRC, "Header CRC n/a");
    EXPECT_EQ(t.HeaderResponse, "Header Response : n/a");
    EXPECT_EQ(t.DataCRC, "Data CRC : n/a");
    EXPECT_EQ(t.FooterResponse, "Footer Response : n/a");
    EXPECT_TRUE(t.DataRows.empty());
  }
}

// ---- CSV export ----

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class BraExport : public ::testing::Test {
 protected:
  BraExport() {
    Device& d = model.CapturedDevices.emplace_back();
    DataPort& p = d.Ports.emplace_back();
    Stream& s = p.Streams.emplace_back();
    BRABlock idle;
    idle.Frame = 100;
    idle.DataBytes = {1, 2};  // never written for an idle block
    BRABlock reserved;
    reserved.Header = {0x40, 0x10, 0, 0, 0, 0};
    reserved.Frame = 101;
    BRABlock active;
    active.Header = {0xC6, 0x10, 0x00, 0x00, 0x01, 0x2C};
    active.HeaderCRC = 0x3A;  // 0x9D is computed
    active.HeaderResponse = 0x18;
    active.DataBytes = {0x05, 0xAB};
    active.DataCRC = 0x18;
    active.FooterResponse = 0x20;
    active.Frame = 102;
    s.BRABlocks = {idle, reserved, active};
    p.Streams.emplace_back();  // a stream without blocks
  }
  static std::filesystem::path Golden() { return std::filesystem::path(QVO_COMMAND_CSV_GOLDEN) / "bra_blocks.csv"; }

  TraceModel model;
  qvo::test::TempBase base;
};

TEST_F(BraExport, ThreeBlocksEqualTheGoldenFile) {
  const auto file = base / "BRA_Blocks.csv";
  EXPECT_EQ(FileSaveBRABlocks(model, 0, 0, 0, file), 0);
  EXPECT_EQ(ReadAll(file), ReadAll(Golden()));
}

TEST_F(BraExport, HeaderFieldsOfActiveBlocks) {
  Stream s;
  BRABlock b;
  b.Header = {0xFD, 0xFF, 0x80, 0x00, 0x00, 0x00};
  b.HeaderCRC = Module1::GetCRC(b.Header);
  b.HeaderResponse = 0xC7;
  s.BRABlocks = {b};
  const auto file = base / "one.csv";
  ASSERT_EQ(FileSaveBRABlocks(s, file), 0);
  const std::string text = ReadAll(file);
  for (const char* line : {"Target Device,15\r\n", "BRA OpCode,0,Read\r\n", "Number of Bytes,511\r\n",
                           "Start Address,0x80000000\r\n", "Header Response,0xC7,0,0,0\r\n",
                           "Data CRC,0xFF,Valid\r\nFooter", "End of Block\r\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(text.find("Data Byte"), std::string::npos);
}

TEST_F(BraExport, EmptyStreamAndFailures) {
  const auto file = base / "BRA_Blocks.csv";
  EXPECT_EQ(FileSaveBRABlocks(model, 0, 0, 1, file), 0);
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::file_size(file), 0U);

  EXPECT_EQ(FileSaveBRABlocks(model, 0, 0, 0, std::filesystem::path()), -1);

  // An existing file survives every failure: a selection that names no
  // stream, a folder that is gone, a target that cannot be replaced.
  {
    std::ofstream(file, std::ios::binary) << "keep me";
  }
  for (auto [slave, port, stream] : std::vector<std::array<int64_t, 3>>{{-1, -1, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}}) {
    EXPECT_EQ(FileSaveBRABlocks(model, slave, port, stream, file), -2);
    EXPECT_EQ(ReadAll(file), "keep me");
  }
  EXPECT_EQ(FileSaveBRABlocks(model, 0, 0, 0, base / "gone" / "x.csv"), -2);
  EXPECT_FALSE(std::filesystem::exists(base / "gone"));
  const auto folder = base / "folder.csv";
  std::filesystem::create_directories(folder / "inside");
  EXPECT_EQ(FileSaveBRABlocks(model, 0, 0, 0, folder), -2);
  EXPECT_TRUE(std::filesystem::exists(folder / "inside"));
  EXPECT_EQ(ReadAll(file), "keep me");
}

}  // namespace
}  // namespace plomar
