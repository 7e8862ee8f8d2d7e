#include "nelvo/backend/decode/data_channel_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "nelvo/backend/decode/bin2message.h"
#include "platform/base.h"
#include "tests/nelvo/backend/decode/test_decoder_support.h"
#include "tests/nelvo/backend/decode/test_user_port_trace.h"
#include "tests/support/temp_base.h"

namespace nelvo {
namespace {

using test::Access;
using test::Ping;
using test::TraceBuilder;

constexpr int kColumns = 8;
constexpr int kRows = 48;

// Second-order Butterworth low-pass, cut-off 1/64 of the Nyquist rate (1/128
// of the sample rate), by the bilinear transform with pre-warping; computed
// independently (scipy.signal.butter(2, 1/64)).
constexpr double kB0 = 0.00058207613423605;
constexpr double kB1 = 0.0011641522684721;
constexpr double kA1 = -1.9306064272196681;
constexpr double kA2 = 0.9329347317566122;

// Bit of the one-bit port in each row.
int OneBitPattern(int row) { return (row % 3 == 0) || (row % 7 == 1); }

void Set(std::vector<uint8_t>& bits, int row, int column, int bit) { bits[row * kColumns + column] = bit & 1; }

// Bits of one data frame: port 1 carries 0xA5C3 in columns 1..2 of rows 0..7;
// port 3 two flow-control bits (1, 0) in columns 4..5 of row 0, then 0x5A and
// 0x3C; port 2 one bit per row in column 3.
std::vector<uint8_t> DataFrameBits() {
  std::vector<uint8_t> bits(kColumns * kRows);
  for (int i = 0; i < 16; ++i) Set(bits, i / 2, 1 + i % 2, (0xA5C3 >> (15 - i)) & 1);
  Set(bits, 0, 4, 1);
  Set(bits, 0, 5, 0);
  const uint16_t words = 0x5A3C;
  for (int i = 0; i < 16; ++i) Set(bits, 1 + i / 2, 4 + i % 2, (words >> (15 - i)) & 1);
  for (int row = 0; row < kRows; ++row) Set(bits, row, 3, OneBitPattern(row));
  return bits;
}

struct Extract {
  qvo::test::TempBase base;
  std::filesystem::path tmp = platform::Folder("tmp");
  std::filesystem::path trace = tmp / "data.ktr";
  std::unique_ptr<Bin2Message> decoder = std::make_unique<Bin2Message>();
  std::atomic<int> percent{0}, detail{0};
  std::atomic<bool> abort{false};
  static constexpr int kDataFrames = 3;
  uint32_t firstDataFrame = 0;

  Extract() {
    decoder->SetControl({&percent, &detail, &abort});
    TraceBuilder t(trace, kColumns, kRows);
    uint32_t frame = 0;
    auto write = [&](uint32_t reg, uint8_t data) {
      t.Frame(Access(kOpWrite, 1, reg, data));
      ++frame;
    };
    // Port 3: two 8-bit channels with flow control, one window per frame.
    write(0x0302, 0x01);
    write(0x0303, 7);
    write(0x0322, 0x7F);
    write(0x0323, 0x01);
    write(0x0326, 0x45);
    write(0x0320, 0x03);
    // Port 1: one 16-bit channel in columns 1..2, one window per frame.
    write(0x0103, 15);
    write(0x0122, 0x7F);
    write(0x0123, 0x01);
    write(0x0126, 0x12);
    write(0x0120, 0x01);
    // Port 4: seen, but no channel enabled.
    write(0x0403, 7);
    // Port 2: one-bit, a window every row in column 3.
    write(0x0203, 0);
    write(0x0222, 7);
    write(0x0226, 0x33);
    write(0x0220, 0x01);
    t.Frame(Ping({}, true));
    ++frame;
    firstDataFrame = frame + 1;
    for (int i = 0; i < kDataFrames; ++i) t.Frame(Ping(), DataFrameBits());
    t.End();
    t.Close();
  }
  int Run() {
    const int r = decoder->ParseRec(trace);
    return r != 0 ? r : decoder->ProcessDataChannels(trace);
  }
  std::vector<uint8_t> Bin(int port) {
    auto bytes = platform::ReadFile(tmp / ("data_dev_1_port_" + std::to_string(port) + ".bin"));
    return bytes ? std::vector<uint8_t>(bytes->begin(), bytes->end()) : std::vector<uint8_t>{};
  }
  std::vector<DataBlockRef> Idx(int port) {
    return ReadDataChannelIndex(tmp / ("data_dev_1_port_" + std::to_string(port) + ".idx"));
  }
};

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) | (uint32_t{b[at + 3]} << 24);
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

TEST(DataChannel, LowPassCoefficientsAreButterworth) {
  const LowPassCoefficients c = OneBitLowPass();
  EXPECT_NEAR(c.b0, kB0, 1e-15);
  EXPECT_NEAR(c.b1, kB1, 1e-15);
  EXPECT_NEAR(c.b2, kB0, 1e-15);
  EXPECT_NEAR(c.a1, kA1, 1e-14);
  EXPECT_NEAR(c.a2, kA2, 1e-14);
}

TEST(DataChannel, PcmPortsAreExtractedBitExact) {
  Extract e;
  ViewReloadFlags = 0;
  ASSERT_EQ(e.Run(), 0);
  EXPECT_EQ(ActivePortCount.load(), 4);
  // The views learn of the new trace; port 3 used a flow mode, port 1 did not.
  EXPECT_EQ(ViewReloadFlags.load(), ~0u);
  EXPECT_NE(PortFlowModes[1 * 15 + 3].load(), 0);
  EXPECT_EQ(PortFlowModes[1 * 15 + 1].load(), 0);
  EXPECT_EQ(e.percent.load(), 100);
  EXPECT_EQ(e.detail.load(), -1);
  EXPECT_EQ(ShownHistoryIndex.load(), -1);

  // Port 1: one 16-bit sample per data frame, completed in row 7 column 2.
  const auto idx1 = e.Idx(1);
  const auto bin1 = e.Bin(1);
  ASSERT_EQ(idx1.size(), e.firstDataFrame + Extract::kDataFrames - 1);
  for (int f = 0; f < Extract::kDataFrames; ++f) {
    const DataBlockRef& ref = idx1[e.firstDataFrame - 1 + f];
    EXPECT_EQ(ref.frameNumber, e.firstDataFrame + f);
    ASSERT_TRUE(ref.hasData);
    ASSERT_LE(ref.offset + 8, bin1.size());
    EXPECT_EQ(Le16(bin1, ref.offset), 0x1001);  // value size 2, one sample
    EXPECT_EQ(Le32(bin1, ref.offset + 2), 7u * kColumns + 2);
    EXPECT_EQ(Le16(bin1, ref.offset + 6), 0xA5C3);
  }
  // Before its configuration the port carries nothing.
  EXPECT_FALSE(idx1[0].hasData);
  // From frame 12, after its last register write, the port carries a sample
  // in every frame.
  EXPECT_TRUE(idx1[11].hasData);
  EXPECT_FALSE(idx1[10].hasData);
  EXPECT_EQ(ChannelSampleCount[1 * 15 + 1].load(), e.firstDataFrame + Extract::kDataFrames - 12);

  // Port 3: flow-control bits 1 (first slot) and 0 (second) in tag bits 17
  // and 16; two 8-bit channels.
  const auto idx3 = e.Idx(3);
  const auto bin3 = e.Bin(3);
  const DataBlockRef& ref = idx3[e.firstDataFrame - 1];
  ASSERT_TRUE(ref.hasData);
  ASSERT_LE(ref.offset + 12, bin3.size());
  EXPECT_EQ(Le16(bin3, ref.offset), 0x0002);
  EXPECT_EQ(Le32(bin3, ref.offset + 2), 0x20000u | (0u << 12) | (4 * kColumns + 5));
  EXPECT_EQ(bin3[ref.offset + 6], 0x5A);
  EXPECT_EQ(Le32(bin3, ref.offset + 7), 0x20000u | (1u << 12) | (8 * kColumns + 5));
  EXPECT_EQ(bin3[ref.offset + 11], 0x3C);

  // Port 4: no channel enabled, only empty records.
  const auto idx4 = e.Idx(4);
  ASSERT_FALSE(idx4.empty());
  for (const auto& r : idx4) EXPECT_FALSE(r.hasData);
  EXPECT_TRUE(e.Bin(4).empty());
  // Ports never written have no files.
  EXPECT_FALSE(platform::Exists(e.tmp / "data_dev_1_port_5.idx"));
}

TEST(DataChannel, OneBitPortIsFilteredPerSample) {
  Extract e;
  ASSERT_EQ(e.Run(), 0);
  const auto idx = e.Idx(2);
  const auto bin = e.Bin(2);
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (int f = 0; f < Extract::kDataFrames; ++f) {
    const DataBlockRef& ref = idx[e.firstDataFrame - 1 + f];
    ASSERT_TRUE(ref.hasData);
    ASSERT_LE(ref.offset + 2 + kRows * 8, bin.size());
    EXPECT_EQ(Le16(bin, ref.offset), (4 << 12) | kRows);  // size field 4 for one-bit ports
    for (int row = 0; row < kRows; ++row) {
      const int bit = OneBitPattern(row);
      const double y = kB0 * bit + kB1 * x1 + kB0 * x2 - kA1 * y1 - kA2 * y2;
      x2 = x1;
      x1 = bit;
      y2 = y1;
      y1 = y;
      const auto whole = static_cast<int64_t>(std::trunc(y * 2147483648.0 - 2147483648.0));
      const uint32_t expected = static_cast<uint32_t>(static_cast<uint64_t>(whole) * 2u) | bit;
      const size_t at = ref.offset + 2 + row * 8;
      EXPECT_EQ(Le32(bin, at), uint32_t(row * kColumns + 3)) << row;
      EXPECT_EQ(Le32(bin, at + 4), expected) << "frame " << f << " row " << row;
    }
  }
}

// The user configuration's files for frames first..last of the fixture; the
// run's result.
struct UserFiles {
  std::vector<DataBlockRef> idx;
  std::vector<uint8_t> bin;
};
int RunUserConfiguration(Extract& e, const ChannelDefinition& def, uint32_t first, uint32_t last, UserFiles& out) {
  DataChannelFiles files;
  const int result = files.ProcessUserCfgDataChannel(e.trace, def, first, last);
  const std::string raw = platform::ReadFile(e.tmp / "datacfg.bin").value_or(std::string());
  out = {ReadDataChannelIndex(e.tmp / "datacfg.idx"), std::vector<uint8_t>(raw.begin(), raw.end())};
  return result;
}

// After a clock-stop write the clock stops behind the next frame. When a
// clock pause inserted it, that frame is all zero (control word 0, static
// sync lost) and carries no stream: it gets no record. A frame of the script
// there carries the stream like any frame. Both in the decode's own pass and
// in the pass after it.
TEST(DataChannel, AfterAClockStopWriteOnlyThePausesStoppingFrameIsLeftOut) {
  for (const bool stoppingFrame : {true, false}) {
    for (const bool onePass : {true, false}) {
      SCOPED_TRACE(std::string(stoppingFrame ? "stopping frame" : "script frame") + (onePass ? ", one pass" : ""));
      qvo::test::TempBase base;
      test::ResetBusTables();
      const std::filesystem::path tmp = platform::Folder("tmp");
      const std::filesystem::path trace = tmp / "stop.ktr";
      {
        TraceBuilder t(trace, kColumns, kRows);
        // Port 1: one 16-bit channel in columns 1..2, one window per frame.
        for (const auto& [reg, data] : std::vector<std::pair<uint32_t, uint8_t>>{
                 {0x0103, 15}, {0x0122, 0x7F}, {0x0123, 0x01}, {0x0126, 0x12}, {0x0120, 0x01}}) {
          t.Frame(Access(kOpWrite, 1, reg, data));
        }
        t.Frame(Ping({}, true));                                       // frame 6
        t.Frame(Ping(), DataFrameBits());                              // 7
        t.Frame(Access(kOpWrite, 15, 0x0044, 0x02), DataFrameBits());  // 8
        if (stoppingFrame) {
          t.Frame(DecodedControlWord{}, {}, kTraceFlagStaticSyncLost);  // 9
        } else {
          t.Frame(Ping(), DataFrameBits());
        }
        t.Frame(Ping(), DataFrameBits());  // 10, after the restart
        t.End();
        t.Close();
      }
      int result = 0;
      if (onePass) {
        result = DecodeTraceFile(trace);
      } else {
        Bin2Message decoder;
        result = decoder.ParseRec(trace);
        if (result == 0) result = decoder.ProcessDataChannels(trace);
      }
      ASSERT_EQ(result, 0);
      const std::vector<DataBlockRef> idx = ReadDataChannelIndex(tmp / "data_dev_1_port_1.idx");
      const std::string raw = platform::ReadFile(tmp / "data_dev_1_port_1.bin").value_or("");
      const std::vector<uint8_t> bin(raw.begin(), raw.end());
      std::vector<uint32_t> frames, values;
      double blocks = 0;
      for (const DataBlockRef& ref : idx) {
        blocks += ref.hasData ? 1 : 0;
        if (ref.frameNumber < 7) continue;
        frames.push_back(ref.frameNumber);
        if (!ref.hasData) continue;
        ASSERT_LE(ref.offset + 8, bin.size());
        EXPECT_EQ(Le16(bin, ref.offset), 0x1001) << "frame " << ref.frameNumber;
        values.push_back(Le16(bin, ref.offset + 6));
      }
      const std::vector<uint32_t> want =
          stoppingFrame ? std::vector<uint32_t>{7, 8, 10} : std::vector<uint32_t>{7, 8, 9, 10};
      EXPECT_EQ(frames, want);
      EXPECT_EQ(values, std::vector<uint32_t>(frames.size(), 0xA5C3));
      EXPECT_EQ(ChannelSampleCount[1 * kDevicePorts + 1].load(), blocks);
      // The slot counters that place a port's window in the frame views pass
      // over the stopping frame as the extraction does: frame 10 starts two
      // or three frames of 384 slots after the SSP.
      for (const IndexRecord& r : test::ReadIndex(tmp / "sf.idx")) {
        if (r.frameNumber == 10 && r.type == kIdxFrame) {
          EXPECT_EQ(r.slotCounters[1], (stoppingFrame ? 2u : 3u) * 384);
        }
      }
    }
  }
}

// A frame record carries one payload byte per slot, and the largest frame,
// 256 rows x 16 columns, has 4096: every pass extracts it like a smaller one.
// A record without payload, or with more than that frame holds, carries no
// sample.
TEST(DataChannel, EveryPassTakesPayloadsUpToTheLargestFrame) {
  constexpr int kWide = 16, kTall = 256;
  constexpr uint32_t kDataFrame = 7;
  struct Case {
    int payload;
    bool extracted;
  };
  const Case cases[] = {{4095, true}, {4096, true}, {4097, false}, {0, false}};
  enum class Pass { kOne, kSeparate, kUser };
  for (const Case& c : cases) {
    for (const Pass pass : {Pass::kOne, Pass::kSeparate, Pass::kUser}) {
      SCOPED_TRACE(std::to_string(c.payload) + " bytes, " +
                   (pass == Pass::kOne        ? "one pass"
                    : pass == Pass::kSeparate ? "separate pass"
                                              : "user configuration"));
      qvo::test::TempBase base;
      test::ResetBusTables();
      const std::filesystem::path tmp = platform::Folder("tmp");
      const std::filesystem::path trace = tmp / "largest.ktr";
      {
        TraceBuilder t(trace, kWide, kTall);
        // Port 1: one 16-bit channel in column 1, a window every 4096 slots.
        for (const auto& [reg, data] : std::vector<std::pair<uint32_t, uint8_t>>{
                 {0x0103, 15}, {0x0122, 0xFF}, {0x0123, 0x0F}, {0x0126, 0x11}, {0x0120, 0x01}}) {
          t.Frame(Access(kOpWrite, 1, reg, data));
        }
        t.Frame(Ping({}, true));
        // Column 1 of rows 0..15 holds 0xA5C3, the word ending in row 15.
        std::vector<uint8_t> bits(kWide * kTall);
        for (int row = 0; row < 16; ++row) bits[row * kWide + 1] = (0xA5C3 >> (15 - row)) & 1;
        t.Frame(Ping(), bits, 0, c.payload);  // kDataFrame
        t.End();
        t.Close();
      }
      std::filesystem::path idxPath = tmp / "data_dev_1_port_1.idx", binPath = tmp / "data_dev_1_port_1.bin";
      if (pass == Pass::kOne) {
        ASSERT_EQ(DecodeTraceFile(trace), 0);
      } else {
        Bin2Message decoder;
        ASSERT_EQ(decoder.ParseRec(trace), 0);
        if (pass == Pass::kSeparate) {
          ASSERT_EQ(decoder.ProcessDataChannels(trace), 0);
        } else {
          ChannelDefinition def = test::UserPortEntry();
          def.interval = kWide * kTall;
          DataChannelFiles files;
          ASSERT_EQ(files.ProcessUserCfgDataChannel(trace, def, kDataFrame, kDataFrame), 0);
          idxPath = tmp / "datacfg.idx";
          binPath = tmp / "datacfg.bin";
        }
      }
      const std::string raw = platform::ReadFile(binPath).value_or("");
      const std::vector<uint8_t> bin(raw.begin(), raw.end());
      std::vector<uint32_t> frames;
      for (const DataBlockRef& ref : ReadDataChannelIndex(idxPath)) {
        if (!ref.hasData || ref.frameNumber < kDataFrame) continue;
        frames.push_back(ref.frameNumber);
        ASSERT_LE(ref.offset + 8, bin.size());
        EXPECT_EQ(Le16(bin, ref.offset), 0x1001);
        EXPECT_EQ(Le32(bin, ref.offset + 2), 15u * kWide + 1);
        EXPECT_EQ(Le16(bin, ref.offset + 6), 0xA5C3);
      }
      EXPECT_EQ(frames, c.extracted ? std::vector<uint32_t>{kDataFrame} : std::vector<uint32_t>{});
    }
  }
}

TEST(DataChannel, UserConfigurationPacksPerChannelAndKeepsItsFrameRange) {
  Extract e;
  ASSERT_EQ(e.Run(), 0);
  // Block per channel: 4 data slots and 2 gap slots per channel, in column 1.
  ChannelDefinition def;
  def.enable = 1;
  def.channelMask = 0x03;
  def.channelCount = 2;
  def.sampleLength = 4;
  def.subBlockOffset = 2;
  def.packingMode = 1;
  def.groupCount = 1;
  def.interval = kColumns * kRows;
  def.hStart = 1;
  def.hStop = 1;
  def.flowMode = 1;  // flow bits are not tagged in the user file
  UserFiles out;
  ASSERT_EQ(RunUserConfiguration(e, def, e.firstDataFrame, e.firstDataFrame + 1, out), 0);
  const auto& [idx, bin] = out;
  ASSERT_EQ(idx.size(), e.firstDataFrame + 2u);
  EXPECT_FALSE(idx[e.firstDataFrame - 2].hasData);
  EXPECT_FALSE(idx[e.firstDataFrame + 1].hasData);  // past EndFrame
  const DataBlockRef& ref = idx[e.firstDataFrame - 1];
  ASSERT_TRUE(ref.hasData);
  // Column 1 of rows 0..11 holds bits 15, 13, .. 1 of 0xA5C3, then 0. Flow
  // control takes rows 0 and 1; channel 0 is rows 2..5, gap rows 6..7,
  // channel 1 rows 8..11.
  auto col1 = [](int row) { return row < 8 ? (0xA5C3 >> (15 - 2 * row)) & 1 : 0; };
  uint32_t ch0 = 0, ch1 = 0;
  for (int row = 2; row < 6; ++row) ch0 = (ch0 << 1) | col1(row);
  for (int row = 8; row < 12; ++row) ch1 = (ch1 << 1) | col1(row);
  EXPECT_EQ(Le16(bin, ref.offset), 0x0002);
  EXPECT_EQ(Le32(bin, ref.offset + 2), 5u * kColumns + 1);
  EXPECT_EQ(bin[ref.offset + 6], ch0);
  EXPECT_EQ(Le32(bin, ref.offset + 7), (1u << 12) | (11 * kColumns + 1));
  EXPECT_EQ(bin[ref.offset + 11], ch1);
}

TEST(DataChannel, UnusableConfigurationsStoreNothing) {
  Extract e;
  ASSERT_EQ(e.Run(), 0);
  struct Case {
    const char* name;
    uint32_t length, sub, interval, mask;
    uint8_t packing;
  };
  const Case cases[] = {
      {"no word length", 0, 0, 384, 1, 1},  // period 0 would divide by zero
      {"no word length, mode 0", 0, 0, 384, 1, 0},
      {"no interval", 8, 0, 0, 1, 0},
      {"no channel", 8, 0, 384, 0, 0},
  };
  for (const Case& c : cases) {
    ChannelDefinition def;
    def.enable = 1;
    def.channelMask = c.mask;
    def.sampleLength = c.length;
    def.subBlockOffset = c.sub;
    def.interval = c.interval;
    def.packingMode = c.packing;
    def.groupCount = 1;
    def.hStop = 15;
    EXPECT_FALSE(IsExtractable(def)) << c.name;
    DataChannelFiles files;
    ASSERT_EQ(files.ProcessUserCfgDataChannel(e.trace, def, 0, 0xFFFFFFFF), 0);
    for (const auto& r : ReadDataChannelIndex(e.tmp / "datacfg.idx")) EXPECT_FALSE(r.hasData) << c.name;
  }
}

TEST(DataChannel, LongWordsKeepTheirFirst32Bits) {
  Extract e;
  ASSERT_EQ(e.Run(), 0);
  // A 40-bit word over columns 1..2: 0xA5C3 then zeros; only its first 32
  // bits are stored, in 4 bytes.
  ChannelDefinition def;
  def.enable = 1;
  def.channelMask = 1;
  def.sampleLength = 40;
  def.interval = kColumns * kRows;
  def.groupCount = 1;
  def.hStart = 1;
  def.hStop = 2;
  UserFiles out;
  ASSERT_EQ(RunUserConfiguration(e, def, e.firstDataFrame, e.firstDataFrame, out), 0);
  const auto& [idx, bin] = out;
  const DataBlockRef& ref = idx[e.firstDataFrame - 1];
  ASSERT_TRUE(ref.hasData);
  EXPECT_EQ(Le16(bin, ref.offset), 0x3001);
  EXPECT_EQ(Le32(bin, ref.offset + 6), 0xA5C30000u);
}

TEST(DataChannel, WindowReachesIntoTheNextFrame) {
  Extract e;
  ASSERT_EQ(e.Run(), 0);
  // One 8-bit word in column 3, a window every two frames: the block offset
  // passes rows 0..43, so the word takes rows 44..47 of one frame and rows
  // 0..3 of the next.
  ChannelDefinition def;
  def.enable = 1;
  def.channelMask = 1;
  def.sampleLength = 8;
  def.interval = 2 * kColumns * kRows;
  def.groupCount = 1;
  def.blockOffset = 44;
  def.hStart = 3;
  def.hStop = 3;
  const uint32_t first = e.firstDataFrame;
  UserFiles out;
  ASSERT_EQ(RunUserConfiguration(e, def, first, first + Extract::kDataFrames - 1, out), 0);
  ASSERT_EQ(out.idx.size(), first + Extract::kDataFrames - 1u);
  EXPECT_FALSE(out.idx[first - 1].hasData);
  EXPECT_FALSE(out.idx[first + 1].hasData);  // the next window's word is not complete
  const DataBlockRef& ref = out.idx[first];
  ASSERT_TRUE(ref.hasData);
  uint32_t word = 0;
  for (int row : {44, 45, 46, 47, 0, 1, 2, 3}) word = (word << 1) | OneBitPattern(row);
  EXPECT_EQ(Le16(out.bin, ref.offset), 0x0001);
  EXPECT_EQ(Le32(out.bin, ref.offset + 2), 3u * kColumns + 3);
  EXPECT_EQ(out.bin[ref.offset + 6], word);
}

TEST(DataChannel, WindowEveryRowTakesOnlyTheFramesColumns) {
  Extract e;
  ASSERT_EQ(e.Run(), 0);
  // A window every row over columns 5..20 of an 8-column frame: one 3-bit
  // word from columns 5..7 of each row.
  ChannelDefinition def;
  def.enable = 1;
  def.channelMask = 1;
  def.sampleLength = 3;
  def.interval = kColumns;
  def.groupCount = 1;
  def.hStart = 5;
  def.hStop = 20;
  UserFiles out;
  ASSERT_EQ(RunUserConfiguration(e, def, e.firstDataFrame, e.firstDataFrame, out), 0);
  const DataBlockRef& ref = out.idx[e.firstDataFrame - 1];
  ASSERT_TRUE(ref.hasData);
  ASSERT_EQ(Le16(out.bin, ref.offset), kRows);
  const std::vector<uint8_t> bits = DataFrameBits();
  for (int row = 0; row < kRows; ++row) {
    const uint8_t* at = bits.data() + row * kColumns;
    const size_t sample = ref.offset + 2 + row * 5;
    EXPECT_EQ(Le32(out.bin, sample), uint32_t(row * kColumns + 7)) << row;
    EXPECT_EQ(out.bin[sample + 4], (at[5] << 2) | (at[6] << 1) | at[7]) << row;
  }
}

// A broadcast channel enable reaches port 2 of every device; the ports never
// set up keep their window at column 0, the control word's in rows 0..47.
// Of 64-row frames they take rows 48..63 of column 0 only, each still
// active.
TEST(DataChannel, ColumnZeroGivesAPortOnlyTheRowsPastTheControlWord) {
  qvo::test::TempBase base;
  const std::filesystem::path tmp = platform::Folder("tmp");
  const std::filesystem::path trace = tmp / "broadcast.ktr";
  constexpr int kTall = 64;
  const auto bit = [](int row) { return (row * 5 + 1) % 3 == 0 ? 1 : 0; };
  {
    TraceBuilder t(trace, 2, kTall);
    t.Frame(Access(kOpWrite, 15, 0x0220, 0x01));
    t.Frame(Ping({}, true));
    std::vector<uint8_t> bits(2 * kTall);
    for (int row = 0; row < kTall; ++row) bits[row * 2] = static_cast<uint8_t>(bit(row));
    for (int i = 0; i < 2; ++i) t.Frame(Ping(), bits);
    t.End();
    t.Close();
  }
  auto decoder = std::make_unique<Bin2Message>();
  decoder->SetControl({});
  ASSERT_EQ(decoder->ParseRec(trace), 0);
  ASSERT_EQ(decoder->ProcessDataChannels(trace), 0);
  for (int device : {0, 5, 11}) {
    SCOPED_TRACE(device);
    EXPECT_NE(g_busTables.portSeen[device][2], 0);
    const auto idx = ReadDataChannelIndex(tmp / PortFileName(device, 2, ".idx"));
    const auto raw = platform::ReadFile(tmp / PortFileName(device, 2, ".bin")).value_or("");
    const std::vector<uint8_t> bin(raw.begin(), raw.end());
    ASSERT_EQ(idx.size(), 4u);
    // From the frame after the write on.
    EXPECT_FALSE(idx[0].hasData);
    for (const DataBlockRef& ref : std::span(idx).subspan(1)) {
      ASSERT_TRUE(ref.hasData) << ref.frameNumber;
      ASSERT_LE(ref.offset + 2 + 16 * 8, bin.size());
      ASSERT_EQ(Le16(bin, ref.offset), 0x4000 | 16) << ref.frameNumber;
      for (int k = 0; k < 16; ++k) {
        const size_t at = ref.offset + 2 + k * 8;
        EXPECT_EQ(Le32(bin, at) & 0xFFF, uint32_t(48 + k) * 2) << k;
        if (ref.frameNumber > 2) EXPECT_EQ(Le32(bin, at + 4) & 1, uint32_t(bit(48 + k))) << k;
      }
    }
    EXPECT_EQ(ChannelSampleCount[device * 15 + 2].load(), 3 * 16);
  }
}

TEST(DataChannel, IndexOffsetsPast4GiBGetTheirHighHalf) {
  qvo::test::TempBase base;
  const auto path = base / "x.idx";
  std::string bytes;
  auto put = [&](uint32_t frame, uint32_t offset) {
    for (uint32_t v : {frame, offset}) {
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
    }
  };
  put(1, 0xFFFFFF00u);
  put(2, kNoDataBlock);
  put(3, 0x00000010u);
  put(4, 0x00000020u);
  ASSERT_TRUE(platform::AtomicWrite(path, bytes));
  const auto refs = ReadDataChannelIndex(path);
  ASSERT_EQ(refs.size(), 4u);
  EXPECT_EQ(refs[0].offset, 0xFFFFFF00u);
  EXPECT_FALSE(refs[1].hasData);
  EXPECT_EQ(refs[2].offset, 0x100000010ull);
  EXPECT_EQ(refs[3].offset, 0x100000020ull);
}

TEST(DataChannel, DataIndexLookUp) {
  qvo::test::TempBase base;
  std::string bytes;
  for (uint32_t i = 0; i < 4; ++i) {
    std::string rec(28, '\0');
    rec[20] = static_cast<char>(i * 3);  // word at 20
    rec[24] = static_cast<char>(i * 2);  // word at 24
    bytes += rec;
  }
  ASSERT_TRUE(platform::AtomicWrite(platform::Folder("tmp") / "dataidx_007.bin", bytes));
  DataChannelFiles files;
  EXPECT_EQ(files.DataIndexCount(7), 4u);
  EXPECT_EQ(files.ReadValue(5, 3, 7), 2u);
  EXPECT_EQ(files.ReadValue(50, 0, 7), 0u);
  EXPECT_EQ(files.DataIndexCount(), 0u);
}

TEST(DataChannel, HistoryStopsRecordingBeforeItsOffsetsOverflow) {
  qvo::test::TempBase base;
  RegisterHistory h;
  ASSERT_TRUE(h.Create(base.path()));
  h.SetImageByteLimit(3 * 32);
  RegisterImage image;
  for (int i = 0; i < 5; ++i) {
    h.RecordPort(0, 1, image);
    h.Commit();
  }
  EXPECT_TRUE(h.full());
  EXPECT_EQ(h.count(), 3u);
  EXPECT_EQ(h.imageBytes(), 96u);
}

TEST(DataChannel, BankSelectReloadsThePortsOfItsDevice) {
  qvo::test::TempBase base;
  Bin2Message decoder;
  {
    TraceBuilder t(platform::Folder("tmp") / "b.ktr");
    t.Frame(Access(kOpWrite, 2, 0x0320, 0x01));  // bank 0 channel enable of port 3
    t.Frame(Access(kOpWrite, 2, 0x0330, 0x07));  // bank 1
    t.Frame(Access(kOpWrite, 2, 0x70, 0x00));    // bank 1 select
    t.End();
    t.Close();
    ASSERT_EQ(decoder.ParseRec(platform::Folder("tmp") / "b.ktr"), 0);
  }
  const auto sf = test::ReadIndex(platform::Folder("tmp") / "sf.idx");
  ASSERT_GE(sf.size(), 4u);
  DataChannelFiles files;
  ASSERT_TRUE(files.ReadRecord(sf[2].historyIndex));
  EXPECT_EQ(g_channelDefinitions[2 * 15 + 3].channelMask, 0x01u);
  ASSERT_TRUE(files.ReadRecord(sf[3].historyIndex));
  EXPECT_EQ(g_channelDefinitions[2 * 15 + 3].activeBank(), 1);
  EXPECT_EQ(g_channelDefinitions[2 * 15 + 3].channelMask, 0x07u);
  EXPECT_EQ(g_channelDefinitions[2 * 15 + 3].channelCount, 3u);
  EXPECT_TRUE(files.view().portReloaded[2][3]);
  EXPECT_TRUE(files.view().ports[2][3].Flags() & kImageLoaded);
  EXPECT_FALSE(files.view().portReloaded[3][3]);
}

// A decode's reset clears the user configuration, whose enable flag the
// windows read from their own copy.
TEST(DataChannel, ResetClearsTheUserConfigurationsEnableFlag) {
  qvo::test::TempBase base;
  g_channelDefinitions[kUserChannel].enable = 1;
  UserDataConfigEnable = 1;
  DataChannelFiles files;
  files.Open();
  files.Reset();
  EXPECT_EQ(g_channelDefinitions[kUserChannel].enable, 0);
  EXPECT_EQ(UserDataConfigEnable.load(), 0);
}

}  // namespace
}  // namespace nelvo

TEST(DataChannel, PortLaneIsTheThreeBitLaneField) {
  struct Case {
    uint8_t bankState, laneBank0, laneBank1;
    int lane;
  };
  const Case cases[] = {
      {0, 0x05, 0x00, 5},  // lanes 2-6 keep their number
      {0, 0x02, 0x00, 2},
      {0, 0xFE, 0x00, 6},  // bits above the field are not the lane
      {4, 0x01, 0x03, 3},  // the active bank's field
  };
  for (const Case& c : cases) {
    nelvo::RegisterImage image;
    image.bytes[nelvo::kPortBankState] = c.bankState;
    image.bytes[24] = c.laneBank0;
    image.bytes[25] = c.laneBank1;
    EXPECT_EQ(nelvo::DeriveChannelDefinition(image, 1).lane, c.lane) << int(c.laneBank0);
  }
}
