// Device model: stream detection from port registers, register accesses of
// BRA blocks and the read-back comparison.
#include <gtest/gtest.h>

#include <map>

#include "plomar/model/device.h"
#include "plomar/model/module1.h"

namespace plomar {
namespace {

class StreamDetection : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetGlobals();
    for (int i = 0; i < 256; ++i) Module1::ColorSet[i] = static_cast<Color>(0x010000 * i + 1);
    port.Register[0x20] = 0x03;
  }
  void TearDown() override { Module1::ResetGlobals(); }
  int64_t ColorsUsed() const {
    int64_t n = 0;
    for (int64_t used : Module1::ColorUsed) n += used != 0;
    return n;
  }
  void Create(uint32_t frame, uint8_t columns = 2, uint16_t rows = 48, uint32_t frequency = 12288000) {
    port.CreateStream(frame, columns, rows, frequency, 0);
  }
  DataPort port;
};

TEST_F(StreamDetection, Sequence) {
  DataPort silent;
  silent.CreateStream(50, 2, 48, 12288000, 0);
  EXPECT_TRUE(silent.Streams.empty());
  EXPECT_EQ(ColorsUsed(), 1);

  Create(100);
  ASSERT_EQ(port.Streams.size(), 1u);
  const Stream& first = port.Streams[0];
  EXPECT_EQ(first.iStartFrame, 100u);
  EXPECT_EQ(first.iEndFrame, 0u);
  EXPECT_EQ(first.iPortEnable, 3);
  EXPECT_EQ(first.iNbrOfChannels, 2);
  EXPECT_EQ(first.Enable, 1);
  EXPECT_EQ(first.SlotColor, Module1::ColorSet[1]);
  EXPECT_TRUE(first.Name.empty());

  Create(200);
  EXPECT_EQ(port.Streams.size(), 1u);
  port.Register[0x20] = 0x05;  // other channels, same count
  Create(250);
  EXPECT_EQ(port.Streams.size(), 1u);
  EXPECT_EQ(port.Streams[0].iPortEnable, 3);
  Create(260, 2, 50);  // another row count alone
  EXPECT_EQ(port.Streams.size(), 1u);

  port.Register[0x22] = 0x07;
  Create(300);
  ASSERT_EQ(port.Streams.size(), 2u);
  EXPECT_EQ(port.Streams[0].iEndFrame, 300u);
  EXPECT_EQ(port.Streams[1].iStartFrame, 300u);

  Create(350, 2, 48, 9600000);  // bus frequency alone changes the rate
  ASSERT_EQ(port.Streams.size(), 3u);
  EXPECT_EQ(port.Streams[1].iEndFrame, 350u);

  port.Register[0x20] = 0;
  Create(400, 2, 48, 9600000);
  ASSERT_EQ(port.Streams.size(), 3u);
  EXPECT_EQ(port.Streams[2].iEndFrame, 400u);

  port.TerminateStreams(1000);
  EXPECT_EQ(port.Streams[0].iEndFrame, 300u);
  EXPECT_EQ(port.Streams[2].iEndFrame, 400u);
  EXPECT_EQ(ColorsUsed(), 8);
}

TEST_F(StreamDetection, RestartAfterEndStartsNewStream) {
  Create(100);
  port.Register[0x20] = 0;
  Create(200);
  ASSERT_EQ(port.Streams.size(), 1u);
  EXPECT_EQ(port.Streams[0].iEndFrame, 200u);
  // The same configuration as the ended stream comes back.
  port.Register[0x20] = 0x03;
  Create(300);
  ASSERT_EQ(port.Streams.size(), 2u);
  EXPECT_EQ(port.Streams[1].iStartFrame, 300u);
  EXPECT_EQ(port.Streams[1].iEndFrame, 0u);
  port.TerminateStreams(500);
  EXPECT_EQ(port.Streams[0].iEndFrame, 200u);
  EXPECT_EQ(port.Streams[1].iEndFrame, 500u);
}

TEST_F(StreamDetection, BanksAndRegisterFields) {
  port.Bank = 1;
  port.Register[0x20] = 0;
  port.Register[0x30] = 0x01;
  port.Register[0x31] = 0x01;
  port.Register[0x32] = 0xC7;
  port.Register[0x33] = 0x00;
  port.Register[0x36] = 0xF0;
  port.Register[0x38] = 0x0D;
  port.Register[0x02] = 0x0E;
  port.Register[0x03] = 0x4F;
  Create(10, 2, 48, 9600000);
  ASSERT_EQ(port.Streams.size(), 1u);
  const Stream& s = port.Streams[0];
  EXPECT_EQ(s.iBlockGroupCount, 2);
  EXPECT_EQ(s.iSampleInterval, 400);
  EXPECT_DOUBLE_EQ(s.fSampleRate, 96.0);
  EXPECT_EQ(s.iHStart, 0);
  EXPECT_EQ(s.iHStop, 1);
  EXPECT_EQ(s.iSimplifiedPort, 1);
  EXPECT_EQ(s.iDataLane, 5);
  EXPECT_EQ(s.iPortFlowMode, 2);
  EXPECT_EQ(s.iPortDataMode, 3);
  EXPECT_EQ(s.iSampleLength, 16);

  struct Case {
    uint8_t hctrl, block3, off1, off2;
    int64_t start, stop, simplified, offset, sub;
  };
  const Case cases[] = {
      {0xF1, 0, 0x10, 0x01, 15, 1, 0, 272, 0},
      {0x12, 1, 0x10, 0x01, 1, 2, 0, 16, 1},
  };
  for (const Case& c : cases) {
    DataPort p;
    p.Register[0x20] = 1;
    p.Register[0x26] = c.hctrl;
    p.Register[0x27] = c.block3;
    p.Register[0x24] = c.off1;
    p.Register[0x25] = c.off2;
    p.CreateStream(0, 8, 48, 12288000, 0);
    ASSERT_EQ(p.Streams.size(), 1u);
    EXPECT_EQ(p.Streams[0].iHStart, c.start);
    EXPECT_EQ(p.Streams[0].iHStop, c.stop);
    EXPECT_EQ(p.Streams[0].iSimplifiedPort, c.simplified);
    EXPECT_EQ(p.Streams[0].iBlockOffset, c.offset);
    EXPECT_EQ(p.Streams[0].iSubBlockOffset, c.sub);
  }
}

TEST_F(StreamDetection, FrameImageSizes) {
  port.Register[0x22] = 63;  // interval 64
  Create(0, 8, 48);
  ASSERT_EQ(port.Streams.size(), 1u);
  EXPECT_EQ(port.Streams[0].iNbrOfFrames, 1);
  EXPECT_EQ(port.Streams[0].iFrameBits.size(), 385u);

  DataPort narrow;
  narrow.Register[0x20] = 1;
  narrow.Register[0x22] = 63;
  narrow.Register[0x26] = 0xF0;
  narrow.CreateStream(0, 2, 50, 12288000, 0);
  ASSERT_EQ(narrow.Streams.size(), 1u);
  const Stream& s = narrow.Streams[0];
  EXPECT_EQ(s.iNbrOfFrames, 16);
  ASSERT_EQ(s.iFrameBits.size(), 1601u);
  // One channel, one bit per interval: slot 0 of every interval of 64.
  EXPECT_EQ(s.iFrameBits[0], 1u + 64u + 128u);
  EXPECT_EQ(s.iFrameBits[64], 1u + 64u + 128u + 65536u);
  EXPECT_EQ(s.iFrameBits[1], 0u);
}

TEST_F(StreamDetection, HugeOrShapelessPatternsStayUnmapped) {
  // Interval 64 x 65,536 slots against a 147 x 16 frame: the pattern would
  // need billions of cells and more than 65,535 frames.
  port.Register[0x21] = 0x3F;
  port.Register[0x22] = 0xFF;
  port.Register[0x23] = 0xFF;
  Create(0, 16, 147);
  ASSERT_EQ(port.Streams.size(), 1u);
  EXPECT_EQ(port.Streams[0].iSampleInterval, 64 * 65536);
  EXPECT_EQ(port.Streams[0].iNbrOfFrames, 0);
  EXPECT_TRUE(port.Streams[0].iFrameBits.empty());
  EXPECT_EQ(port.Streams[0].iBitMapSize, 128);  // the block itself is still laid out

  // A repeat count that fits 16 bits but a map over the cell limit.
  DataPort wide;
  wide.Register[0x20] = 1;
  wide.Register[0x22] = 0xFE;
  wide.Register[0x23] = 0xFE;  // interval 65,279 against 4,096 slots
  wide.CreateStream(0, 16, 256, 12288000, 0);
  ASSERT_EQ(wide.Streams.size(), 1u);
  EXPECT_EQ(wide.Streams[0].iNbrOfFrames, 0);

  // No columns: no slots per frame.
  DataPort none;
  none.Register[0x20] = 1;
  none.CreateStream(0, 0, 48, 12288000, 0);
  ASSERT_EQ(none.Streams.size(), 1u);
  EXPECT_EQ(none.Streams[0].iNbrOfFrames, 0);
  EXPECT_TRUE(none.Streams[0].iFrameBits.empty());
}

// A 16 x 256 frame (4,096 slots) against odd sample intervals: the image of
// interval I covers I frames, 4,096 x I cells.
class ImageMemory : public StreamDetection {
 protected:
  void SetUp() override {
    StreamDetection::SetUp();
    port.Register[0x26] = 0xF0;  // every column
  }
  void TearDown() override {
    SetStreamImageBudget(kMaxStreamImageCellsTotal);
    StreamDetection::TearDown();
  }
  void Detect(uint32_t frame, int interval, uint8_t enable = 0x03) {
    port.Register[0x20] = enable;
    port.Register[0x22] = static_cast<uint8_t>(interval - 1);
    port.CreateStream(frame, 16, 256, 12288000, 0);
  }
  // Cells held by the port's images, each image counted once.
  static size_t DistinctCells(const DataPort& p) {
    std::map<const uint32_t*, size_t> images;
    for (const Stream& s : p.Streams)
      if (!s.iFrameBits.empty()) images[s.iFrameBits.data()] = s.iFrameBits.size();
    size_t total = 0;
    for (const auto& [data, cells] : images) total += cells;
    return total;
  }
};

TEST_F(ImageMemory, ReturningToALayoutSharesItsImage) {
  // A damaged trace flips between two intervals and drops its channels now
  // and then; every return starts a stream with a layout seen before.
  uint32_t frame = 0;
  for (int n = 0; n < 60; ++n) {
    Detect(frame += 10, n % 2 == 0 ? 17 : 19);
    if (n % 3 == 0) {
      Detect(frame += 10, n % 2 == 0 ? 17 : 19, 0x00);
      Detect(frame += 10, n % 2 == 0 ? 17 : 19);
    }
  }
  ASSERT_EQ(port.Streams.size(), 80u);
  for (const Stream& s : port.Streams) {
    ASSERT_EQ(s.iNbrOfFrames, s.iSampleInterval);
    ASSERT_EQ(s.iFrameBits.size(), 4096u * s.iSampleInterval + 1);
    ASSERT_EQ(s.iFrameBits[0], 1u + 64u + 128u);  // channel 1 opens each interval
  }
  EXPECT_EQ(DistinctCells(port), (4096u * 17 + 1) + (4096u * 19 + 1));
}

TEST_F(ImageMemory, TotalStaysWithinTheBudget) {
  EXPECT_EQ(StreamImageBudget(), kMaxStreamImageCellsTotal);
  // Twenty legal configurations of a sweep would hold 3.3 million cells;
  // the budget lets the first eight have their images.
  const int64_t before = FrameImage::LiveCells();
  const int64_t budget = 1'000'000;
  SetStreamImageBudget(before + budget);
  for (int n = 0; n < 20; ++n) Detect(100 * n, 21 + 2 * n);
  ASSERT_EQ(port.Streams.size(), 20u);
  EXPECT_LE(FrameImage::LiveCells() - before, budget);
  int with_image = 0;
  for (const Stream& s : port.Streams) {
    if (s.iNbrOfFrames == 0) {
      EXPECT_TRUE(s.iFrameBits.empty());
      continue;
    }
    ++with_image;
    EXPECT_EQ(s.iNbrOfFrames, s.iSampleInterval);
    EXPECT_EQ(s.iFrameBits.size(), 4096u * s.iSampleInterval + 1);
  }
  EXPECT_EQ(with_image, 8);
  EXPECT_EQ(port.Streams[7].iNbrOfFrames, 35);
  EXPECT_EQ(port.Streams[8].iNbrOfFrames, 0);
  // The stream is still detected whole; only its image is missing.
  EXPECT_EQ(port.Streams[8].iSampleInterval, 37);
  EXPECT_EQ(port.Streams[8].iStartFrame, 800u);

  // Images given up free their share: a later trace gets its images again.
  port.Streams.clear();
  EXPECT_EQ(FrameImage::LiveCells(), before);
  Detect(0, 59);
  EXPECT_EQ(port.Streams.back().iNbrOfFrames, 59);
}

TEST_F(StreamDetection, PaletteRunsOut) {
  for (int i = 0; i < 256; ++i) Module1::ColorUsed[i] = 1;
  Create(0);
  ASSERT_EQ(port.Streams.size(), 1u);
  EXPECT_EQ(port.Streams[0].SlotColor, 0xE7E7E7u);
  EXPECT_EQ(Module1::ColorUsed[256], 0);
}

TEST_F(StreamDetection, TerminateOnEmptyPort) {
  DataPort empty;
  empty.TerminateStreams(10);
  EXPECT_TRUE(empty.Streams.empty());
}

// ---- BRA register accesses ----

BRABlock Bra(uint8_t byte0, uint32_t address, std::vector<uint8_t> data, int64_t frame) {
  BRABlock b;
  b.Header = {byte0,
              static_cast<uint8_t>(data.size()),
              static_cast<uint8_t>(address >> 24),
              static_cast<uint8_t>(address >> 16),
              static_cast<uint8_t>(address >> 8),
              static_cast<uint8_t>(address)};
  b.HeaderCRC = Module1::GetCRC(b.Header);
  b.HeaderResponse = 8;
  b.DataBytes = std::move(data);
  b.DataCRC = Module1::GetCRC(b.DataBytes);
  b.FooterResponse = 8;
  b.Frame = frame;
  return b;
}

uint8_t Byte0(int target, bool write) { return static_cast<uint8_t>(0xC0 | (target << 2) | (write ? 2 : 0)); }

TEST(BRARegisters, Extraction) {
  Device d;
  d.Address = 3;
  d.Group = 1;
  d.CapturedRegisters.emplace_back();
  d.CapturedRegisters[0].Address = 0x41;
  d.CapturedRegisters[0].CWWriteValue = {7};
  d.CapturedRegisters[0].CWWriteFrame = {2};
  d.Ports.emplace_back();
  d.Ports[0].Number = 1;  // another port first
  d.Ports[0].Streams.emplace_back();
  d.Ports[0].Streams[0].BRABlocks = {Bra(Byte0(3, true), 0x90, {1}, 1)};
  d.Ports.emplace_back();
  DataPort& dp0 = d.Ports[1];
  dp0.Streams.resize(131);
  BRABlockList& blocks = dp0.Streams[0].BRABlocks;
  blocks.push_back(Bra(Byte0(3, true), 0x40, {0xA, 0xB, 0xC}, 100));  // 0 recorded
  blocks.push_back(Bra(0x0C | 0x02, 0x50, {1}, 110));                  // 1 idle
  blocks.push_back(Bra(Byte0(4, true), 0x50, {1}, 120));               // 2 other device
  blocks.push_back(Bra(Byte0(15, false), 0x60, {0x22}, 130));          // 3 broadcast read
  blocks.push_back(Bra(Byte0(12, true), 0x61, {0x33}, 140));           // 4 group 1
  blocks.push_back(Bra(Byte0(13, true), 0x62, {0x44}, 150));           // 5 group 2: not ours
  BRABlock bad_header = Bra(Byte0(3, true), 0x63, {0x55}, 160);
  bad_header.HeaderCRC ^= 1;
  blocks.push_back(bad_header);  // 6 dropped
  BRABlock nak = Bra(0x40 | (3 << 2) | 2, 0x64, {0x66}, 170);
  nak.HeaderResponse = 0x18;
  blocks.push_back(nak);  // 7 suspect, header type 1
  BRABlock bad_data = Bra(Byte0(3, false), 0x65, {0x77}, 180);
  bad_data.DataCRC ^= 1;
  blocks.push_back(bad_data);  // 8 suspect
  BRABlock bad_footer = Bra(Byte0(3, false), 0x66, {0x88}, 190);
  bad_footer.FooterResponse = 0;
  blocks.push_back(bad_footer);  // 9 clean
  blocks.push_back(Bra(Byte0(3, true), 0x67, {}, 195));  // 10 no data, nothing
  BRABlock short_header = Bra(Byte0(3, true), 0x68, {1}, 196);
  short_header.Header.resize(3);
  blocks.push_back(short_header);  // 11 cut short: skipped
  dp0.Streams[130].BRABlocks.resize(5);
  dp0.Streams[130].BRABlocks.push_back(Bra(Byte0(3, true), 0x41, {0x99}, 900));

  d.ExtractBRARegisters();
  EXPECT_EQ(d.flgBRAExtracted, 1);
  auto find = [&](uint32_t address) -> const KTRRegister* {
    for (const auto& r : d.CapturedRegisters)
      if (r.Address == address) return &r;
    return nullptr;
  };
  ASSERT_NE(find(0x40), nullptr);
  EXPECT_EQ(find(0x40)->BRAWriteValue, (std::vector<uint8_t>{0xA}));
  EXPECT_EQ(find(0x40)->BRAWriteFrame, (std::vector<uint32_t>{100}));
  EXPECT_EQ(find(0x40)->BRAWriteBlock, (std::vector<uint32_t>{0}));
  // 0x41 already held control-word accesses: same record, order kept.
  EXPECT_EQ(&d.CapturedRegisters[0], find(0x41));
  EXPECT_EQ(find(0x41)->CWWriteValue, (std::vector<uint8_t>{7}));
  EXPECT_EQ(find(0x41)->BRAWriteValue, (std::vector<uint8_t>{0xB, 0x99}));
  EXPECT_EQ(find(0x41)->BRAWriteBlock, (std::vector<uint32_t>{0, 2 + 5 * 256}));
  EXPECT_EQ(find(0x42)->BRAWriteValue, (std::vector<uint8_t>{0xC}));
  EXPECT_EQ(d.CapturedRegisters[1].Address, 0x40u);
  EXPECT_EQ(find(0x50), nullptr);
  EXPECT_EQ(find(0x60)->BRAReadValue, (std::vector<uint8_t>{0x22}));
  EXPECT_EQ(find(0x60)->BRAReadBlock, (std::vector<uint32_t>{3 * 256}));
  EXPECT_EQ(find(0x61)->BRAWriteValue, (std::vector<uint8_t>{0x33}));
  EXPECT_EQ(find(0x62), nullptr);
  EXPECT_EQ(find(0x63), nullptr);
  EXPECT_EQ(find(0x64)->BRAWriteBlock, (std::vector<uint32_t>{128 + 7 * 256}));
  EXPECT_EQ(find(0x65)->BRAReadBlock, (std::vector<uint32_t>{128 + 8 * 256}));
  EXPECT_EQ(find(0x66)->BRAReadBlock, (std::vector<uint32_t>{9 * 256}));
  EXPECT_EQ(find(0x67), nullptr);
  EXPECT_EQ(find(0x68), nullptr);
  EXPECT_EQ(find(0x90), nullptr);

  // Further runs do nothing.
  const size_t count = d.CapturedRegisters.size();
  blocks.push_back(Bra(Byte0(3, true), 0x70, {1}, 999));
  d.ExtractBRARegisters();
  EXPECT_EQ(d.CapturedRegisters.size(), count);
}

TEST(BRARegisters, GroupAndAddressRules) {
  struct Case {
    int target;
    uint8_t address;
    uint8_t group;
    bool recorded;
  };
  const Case cases[] = {{15, 1, 0, true},  {12, 1, 1, true},  {13, 1, 2, true}, {12, 1, 2, false},
                        {12, 1, 0, false}, {13, 1, 0, false}, {11, 11, 0, true}, {11, 1, 0, false}};
  for (const Case& c : cases) {
    Device d;
    d.Address = c.address;
    d.Group = c.group;
    d.Ports.emplace_back();
    d.Ports[0].Streams.emplace_back();
    d.Ports[0].Streams[0].BRABlocks = {Bra(Byte0(c.target, true), 0x10, {5}, 1)};
    d.ExtractBRARegisters();
    EXPECT_EQ(d.CapturedRegisters.size(), c.recorded ? 1u : 0u) << c.target << " " << int(c.group);
  }
  Device portless;
  portless.ExtractBRARegisters();
  EXPECT_EQ(portless.flgBRAExtracted, 1);
  EXPECT_TRUE(portless.CapturedRegisters.empty());

  // Addresses past 0xFFFFFFFF wrap.
  Device wrap;
  wrap.Address = 1;
  wrap.Ports.emplace_back();
  wrap.Ports[0].Streams.emplace_back();
  wrap.Ports[0].Streams[0].BRABlocks = {Bra(Byte0(1, true), 0xFFFFFFFF, {1, 2}, 1)};
  wrap.ExtractBRARegisters();
  ASSERT_EQ(wrap.CapturedRegisters.size(), 2u);
  EXPECT_EQ(wrap.CapturedRegisters[1].Address, 0u);
}

// ---- Read-back comparison ----

struct Access {
  char kind;  // 'W' CW write, 'R' CW read, 'w' BRA write, 'r' BRA read
  uint8_t value;
  uint32_t frame;
};

KTRRegister History(std::vector<Access> accesses) {
  KTRRegister reg;
  for (const Access& a : accesses) {
    switch (a.kind) {
      case 'W':
        reg.CWWriteValue.push_back(a.value);
        reg.CWWriteFrame.push_back(a.frame);
        break;
      case 'R':
        reg.CWReadValue.push_back(a.value);
        reg.CWReadFrame.push_back(a.frame);
        break;
      case 'w':
        reg.BRAWriteValue.push_back(a.value);
        reg.BRAWriteFrame.push_back(a.frame);
        break;
      default:
        reg.BRAReadValue.push_back(a.value);
        reg.BRAReadFrame.push_back(a.frame);
        break;
    }
  }
  return reg;
}

bool Listed(std::vector<Access> accesses, int64_t mode, uint32_t end) {
  Device d;
  d.CapturedRegisters.push_back(History(std::move(accesses)));
  d.iRegEndFrame = end;
  d.CompareRegValues(mode);
  const auto& list = mode == 1 ? d.iRegCW : mode == 2 ? d.iRegBRA : d.iRegAll;
  return !list.empty();
}

TEST(RegisterReadBack, Modes) {
  struct Case {
    std::vector<Access> accesses;
    int64_t mode;
    uint32_t end;
    bool listed;
  };
  const Case cases[] = {
      {{{'W', 5, 20}, {'R', 5, 30}}, 1, 25, false},
      {{{'W', 5, 20}, {'R', 5, 30}}, 1, 30, false},
      {{{'W', 5, 20}, {'R', 4, 30}}, 1, 29, false},
      {{{'W', 5, 20}, {'R', 4, 30}}, 1, 30, true},
      {{{'R', 0, 10}, {'W', 5, 20}}, 1, 20, true},
      {{{'R', 0, 10}, {'W', 5, 20}}, 1, 15, false},
      {{{'W', 1, 5}, {'W', 2, 8}, {'R', 1, 9}}, 1, 100, true},
      {{{'W', 1, 5}, {'W', 2, 8}}, 1, 100, false},
      {{{'R', 1, 5}}, 1, 100, false},
      {{{'w', 5, 20}, {'r', 4, 30}}, 2, 30, true},
      {{{'W', 5, 20}, {'R', 4, 30}}, 2, 30, false},
      {{{'w', 0x12, 1}, {'W', 0x34, 2}}, 3, 100, true},
      {{{'W', 0x12, 1}, {'R', 0x34, 2}}, 3, 100, true},
      {{{'w', 0x34, 1}, {'r', 0x34, 2}, {'R', 0x12, 3}}, 3, 100, true},
      {{{'w', 0x12, 1}, {'R', 0x12, 2}}, 3, 100, false},
      {{{'r', 0x01, 1}, {'R', 0x02, 2}}, 3, 100, true},
      {{{'R', 0x02, 2}}, 3, 100, false},
      {{{'w', 5, 100}, {'W', 7, 200}, {'R', 7, 210}}, 3, 1000, true},
      {{{'W', 5, 20}, {'R', 4, 30}}, 0, 100, false},
      {{{'W', 5, 20}, {'R', 4, 30}}, 4, 100, false},
      {{{'W', 5, 20}, {'R', 4, 30}}, -1, 100, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(Listed(c.accesses, c.mode, c.end), c.listed) << "case " << i;
  }
}

TEST(RegisterReadBack, DoneFlagsAndOrder) {
  Device d;
  d.CapturedRegisters.push_back(History({{'W', 1, 1}, {'R', 2, 2}}));
  d.CapturedRegisters.push_back(History({{'W', 1, 1}, {'R', 1, 2}}));
  d.CapturedRegisters.push_back(History({{'W', 3, 1}, {'R', 4, 50}}));
  d.iRegEndFrame = 100;
  d.CompareRegValues(1);
  EXPECT_EQ(d.iRegCW, (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(d.flgRegCWDone, 1);
  d.iRegEndFrame = 10;
  d.CompareRegValues(1);
  EXPECT_EQ(d.iRegCW, (std::vector<uint32_t>{0, 2}));
  d.flgRegCWDone = 0;
  d.CompareRegValues(1);
  EXPECT_EQ(d.iRegCW, (std::vector<uint32_t>{0}));

  d.CompareRegValues(2);
  EXPECT_TRUE(d.iRegBRA.empty());
  EXPECT_EQ(d.flgRegBRADone, 1);
  d.iRegAll = {7};
  d.CompareRegValues(3);
  EXPECT_EQ(d.iRegAll, (std::vector<uint32_t>{0}));
  EXPECT_EQ(d.flgRegAllDone, 1);
  d.CompareRegValues(0);
  d.CompareRegValues(5);
  EXPECT_EQ(d.iRegAll, (std::vector<uint32_t>{0}));

  Device empty;
  empty.iRegCW = {3};
  empty.CompareRegValues(1);
  EXPECT_TRUE(empty.iRegCW.empty());
  EXPECT_EQ(empty.flgRegCWDone, 1);
}

TEST(DeviceLookups, LibraryPreset) {
  std::vector<Device> library(2);
  library[0].SCP_DevID_1 = 1;
  library[0].SCP_DevID_4 = 9;
  library[0].Ports.emplace_back();
  library[0].Ports[0].ID = 2;
  library[0].Ports[0].PortRegPreset = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
  library[1] = library[0];
  library[1].Ports[0].ID = 3;
  library[1].Ports[0].PortRegPreset[0] = 0x77;
  Device captured;
  captured.SCP_DevID_0 = 0x15;  // takes no part
  captured.SCP_DevID_1 = 1;
  captured.SCP_DevID_4 = 9;
  EXPECT_EQ(FindLibraryDevice(library, captured), &library[0]);

  DataPort p2;
  p2.Number = 2;
  PresetPortRegisters(p2, captured, library);
  EXPECT_EQ(p2.Register[0x20], 1);
  EXPECT_EQ(p2.Register[0x38], 9);
  DataPort p3;
  p3.Number = 3;
  PresetPortRegisters(p3, captured, library);
  EXPECT_EQ(p3.Register[0x30], 0x77);
  DataPort p4;
  p4.Number = 4;
  PresetPortRegisters(p4, captured, library);
  EXPECT_EQ(p4.Register[0x26], 0xF0);
  EXPECT_EQ(p4.Register[0x36], 0xF0);
  EXPECT_EQ(p4.Register[0x20], 0);

  std::vector<Device> bus(2);
  bus[0].Address = 4;
  bus[1].Address = 4;
  EXPECT_EQ(FindDeviceByAddress(bus, 4), &bus[0]);
  EXPECT_EQ(FindDeviceByAddress(bus, 5), nullptr);
  EXPECT_EQ(&bus[0].CapturedRegister(0x10), &bus[0].CapturedRegister(0x10));
  EXPECT_EQ(bus[0].CapturedRegisters.size(), 1u);
}

}  // namespace
}  // namespace plomar
