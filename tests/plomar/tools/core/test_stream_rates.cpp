#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plomar/tools/core/stream_rates.h"

namespace plomar::streameditor {
namespace {

TEST(StreamRates, ClockTypedInMegahertzUnderEitherSeparator) {
  struct Case {
    const char* text;
    const char* decimal;
    int64_t hz;
  };
  const Case cases[] = {
      {"12,288", ".", 12288000}, {"12.288", ".", 12288000}, {"12,288", ",", 12288000}, {"12.288", ",", 12288000},
      {"1.001", ".", 1001000},   {"1,001", ",", 1001000},   {"12.345678", ".", 12345678}, {"24.576", ".", 24576000},
      {"", ".", 0},              {"abc", ".", 0},           {"-3", ".", -3000000},      {"5 MHz", ".", 5000000},
      {"1e300", ".", 1000000},
  };
  for (const Case& k : cases) {
    const std::string thousand = std::string(k.decimal) == "," ? "." : ",";
    EXPECT_EQ(ClockHzFromText(k.text, k.decimal, thousand), k.hz) << k.text << " under " << k.decimal;
  }
}

TEST(StreamRates, AClockShownAndReadBackKeepsItsValue) {
  for (const char* decimal : {".", ","}) {
    const std::string thousand = std::string(decimal) == "," ? "." : ",";
    for (int64_t hz : {int64_t{12288000}, int64_t{1001000}, int64_t{12345678}, int64_t{999999999}, int64_t{1},
                       int64_t{-24576001}}) {
      EXPECT_EQ(ClockHzFromText(ClockText(hz, decimal), decimal, thousand), hz) << hz << " " << decimal;
    }
  }
  EXPECT_EQ(ClockText(12288000, "."), "12.288");
  EXPECT_EQ(ClockText(12288000, ","), "12,288");
}

TEST(StreamRates, FrameRateAndSamplingTexts) {
  EXPECT_EQ(NumberText(FrameRate(12288000, 48, 2), "."), "256");
  EXPECT_EQ(NumberText(FrameRate(24576000, 50, 4), "."), "245.76");
  EXPECT_EQ(NumberText(FrameRate(24576000, 50, 4), ","), "245,76");
  EXPECT_EQ(FrameRate(12288000, 0, 2), 0.0);

  const double rate = SampleRateFromClock(12288000, 1, 512);
  EXPECT_EQ(SampleRateText(rate, "."), "48 KHz");
  EXPECT_EQ(PayloadRateText(rate, 1, 512, "."), "48 KHz (interval=512)");
  EXPECT_EQ(FrameSpanText(96, 512), "3 DataBlocks span over 16 frames");
  // Group count 2 with a typed 256: stored 512, sampling 96, payload 48.
  EXPECT_EQ(PayloadRateText(SampleRateFromClock(12288000, 2, 512), 2, 512, "."), "48 KHz (interval=512)");
  EXPECT_EQ(FrameSpanText(96, 1), "96 DataBlocks span over 1 frames");
  // Zero divisors from hand-edited streams show 0 instead of failing.
  EXPECT_EQ(FrameSpanText(96, 0), "0 DataBlocks span over 0 frames");
  EXPECT_EQ(PayloadRateText(48.0, 0, 512, "."), "0 KHz (interval=512)");
  EXPECT_EQ(SampleRateFromClock(12288000, 1, 0), 0.0);
  // A rate that is not whole: three decimals at most, fewer where the text
  // would pass 25 characters; the number texts read back keep theirs.
  EXPECT_EQ(PayloadRateText(SampleRateFromClock(12288000, 1, 704), 1, 704, "."), "34.909 KHz (interval=704)");
  EXPECT_EQ(PayloadRateText(SampleRateFromClock(12288000, 1, 704), 1, 704, ","), "34,909 KHz (interval=704)");
  EXPECT_EQ(PayloadRateText(SampleRateFromClock(12288000, 1, 1300), 1, 1300, "."), "18.9 KHz (interval=1300)");
  EXPECT_EQ(PayloadRateText(SampleRateFromClock(24576000, 4, 65536), 4, 65536, "."), "0.75 KHz (interval=65536)");
  EXPECT_EQ(PayloadRateText(SampleRateFromClock(12288000, 1, 7), 1, 7, "."), "3510.857 KHz (interval=7)");
  EXPECT_EQ(PayloadRateText(1.0 / 3.0 / 1000.0, 1, 65536, "."), "0 KHz (interval=65536)");
  EXPECT_EQ(NumberText(SampleRateFromClock(12288000, 1, 704), "."), "34.9090909090909");
}

TEST(StreamRates, BraBandwidthAndBlockSize) {
  struct Case {
    std::vector<uint16_t> counts;
    const char* bandwidth;
    const char* block;
  };
  const Case cases[] = {
      {{120, 128}, "1408 kBps", "15 to 16 bytes"},
      {{120, 127}, "1280 kBps", "15 bytes (5 Data bytes)"},
      {{88, 88}, "256 kBps", "11 bytes (1 Data bytes)"},
      {{87}, "Not usable for BRA !!!", "10 bytes (0 Data bytes)"},
      {{0}, "Not usable for BRA !!!", "0 bytes (-10 Data bytes)"},
      {{}, "Not usable for BRA !!!", "0 bytes (-10 Data bytes)"},
  };
  for (const Case& k : cases) {
    uint32_t least = k.counts.empty() ? 0 : 0xFFFF;
    uint32_t most = 0;
    for (uint16_t n : k.counts) least = std::min<uint32_t>(least, n), most = std::max<uint32_t>(most, n);
    const BraTexts texts = BraInfo(k.counts, most * 65536 + least, 256.0, ".");
    EXPECT_EQ(texts.bandwidth, k.bandwidth) << k.block;
    EXPECT_EQ(texts.blockSize, k.block);
  }
}

// 120 and 127 slots average 15 whole bytes, which nets 5: usable.
TEST(StreamRates, ByteCountsAreTruncatedPerFrame) {
  EXPECT_EQ(BraInfo({120, 127}, 127 * 65536 + 120, 256.0, ".").bandwidth, "1280 kBps");
  EXPECT_EQ(BraInfo({87, 95}, 95 * 65536 + 87, 256.0, ".").bandwidth, "Not usable for BRA !!!");
  EXPECT_EQ(BraInfo({128, 128}, 128 * 65536 + 128, 256.0, ".").bandwidth, "1536 kBps");
}

TEST(StreamRates, CapacityOfAStreamCountsItsSlotsPerFrame) {
  Stream s;
  s.iSampleInterval = 96;
  s.iSampleLength = 88;
  s.iHStart = 0;
  s.iHStop = 1;
  std::vector<uint16_t> perFrame;
  EXPECT_EQ(DumCapacity(s, 48, 2, perFrame), 88u * 65536 + 88);
  EXPECT_EQ(perFrame, std::vector<uint16_t>{88});
  s.iSampleInterval = 0;
  EXPECT_EQ(DumCapacity(s, 48, 2, perFrame), 0u);
  EXPECT_TRUE(perFrame.empty());
}

}  // namespace
}  // namespace plomar::streameditor
