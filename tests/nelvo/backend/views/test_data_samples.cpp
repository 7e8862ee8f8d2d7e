/*
 * Checks the way from stored bytes to drawn numbers one stage at a time. A block is read into
 * entries, an entry's value is scaled by its size code, CollectBlockSamples sorts the results by
 * channel, and SpectrumLevels turns samples into decibels. The transform is checked on its own
 * against reference values and against its defining sum.
 */
#include "nelvo/backend/views/data/data_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "tests/support/temp_base.h"

namespace nelvo {
namespace {

using cd = std::complex<double>;

TEST(FftRadix2, RefusesBadSizesAndLeavesDataAlone) {
  cd data[3] = {{1, 2}, {3, 4}, {5, 6}};
  EXPECT_FALSE(FftRadix2(nullptr, 8));
  EXPECT_FALSE(FftRadix2(data, 0));
  EXPECT_FALSE(FftRadix2(data, 3));
  EXPECT_EQ(data[0], cd(1, 2));
  EXPECT_EQ(data[2], cd(5, 6));
  EXPECT_TRUE(FftRadix2(data, 1));
  EXPECT_EQ(data[0], cd(1, 2));
}

TEST(FftRadix2, MatchesReferenceValues) {
  // Values as numpy.fft.fft gives them for this input.
  cd x[8];
  for (int j = 0; j < 8; ++j) x[j] = {j * 0.5 - 1, double(j % 3) - 1};
  ASSERT_TRUE(FftRadix2(x, 8));
  const cd want[8] = {{6, -1},  {-1.41421356, 3.82842712}, {0, 1},   {-5.41421356, -0.17157288},
                      {-2, -1}, {1.41421356, -1.82842712}, {-4, -3}, {-2.58578644, -5.82842712}};
  for (int k = 0; k < 8; ++k) {
    EXPECT_NEAR(x[k].real(), want[k].real(), 1e-7) << k;
    EXPECT_NEAR(x[k].imag(), want[k].imag(), 1e-7) << k;
  }
}

TEST(FftRadix2, EqualsTheDefiningSumForEveryPowerOfTwo) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1, 1);
  for (size_t n = 2; n <= 2048; n *= 2) {
    std::vector<cd> x(n);
    for (cd& v : x) v = {u(rng), u(rng)};
    std::vector<cd> y = x;
    ASSERT_TRUE(FftRadix2(y.data(), n));
    double worst = 0;
    // The sum costs n steps for each bin, so above 64 points only every 37th bin is checked; 37 is
    // odd, so both even and odd bins are met.
    for (size_t k = 0; k < n; k += (n > 64 ? 37 : 1)) {
      std::complex<long double> s = 0;
      for (size_t j = 0; j < n; ++j) {
        // Reducing j * k modulo n gives the same root of unity but keeps the angle within one
        // turn, so cos and sin lose no digits to a large argument.
        const long double a = -2 * std::numbers::pi_v<long double> * (long double)((j * k) % n) / n;
        s += std::complex<long double>(x[j].real(), x[j].imag()) * std::complex<long double>(std::cos(a), std::sin(a));
      }
      worst = std::max(worst, double(std::abs(std::complex<long double>(y[k].real(), y[k].imag()) - s)));
    }
    EXPECT_LT(worst, 1e-9) << n;
  }
}

SampleEntry Entry(int sizeCode, uint32_t value) {
  SampleEntry e;
  e.sizeCode = sizeCode;
  e.value = value;
  return e;
}

// The value's sign bit is moved up to bit 31 and the low bits are filled with zeros: 0xFF in one
// byte becomes 0xFF000000, which is -0x1000000. The fraction is that number over 2^32, so full
// scale runs from -0.5 to just under 0.5.
TEST(SampleScaling, SignsAndScalesEachWidth) {
  struct Case {
    int sizeCode;
    uint32_t value;
    // A one-bit value wraps modulo 2^32: 0x80000001 + 0x7FFFFFFF is 0x100000000, which leaves 0.
    int32_t scaled;
    double fraction;
  } cases[] = {
      {0, 0x7F, 0x7F000000, 127 / 256.0},
      {0, 0x80, INT32_MIN, -0.5},
      {0, 0xFF, -0x1000000, -1 / 256.0},
      {1, 0x8000, INT32_MIN, -0.5},
      {1, 0x1234, 0x12340000, 0x1234 / 65536.0},
      {2, 0xFFFFFF, -0x100, -1 / 16777216.0},
      {2, 0x400000, 0x40000000, 0.25},
      {3, 0x80000000, INT32_MIN, -0.5},
      {3, 1, 1, 1 / 4294967296.0},
      // One-bit ports: value + 0x7FFFFFFF as a signed number.
      {kOneBitSizeCode, 0x80000001, 0, 0},
      {kOneBitSizeCode, 0, 0x7FFFFFFF, 0x7FFFFFFF / 4294967296.0},
      {kOneBitSizeCode, 0x00000001, INT32_MIN, -0.5},
  };
  for (const Case& c : cases) {
    const SampleEntry e = Entry(c.sizeCode, c.value);
    EXPECT_EQ(ScaleSampleTo32(e), c.scaled) << c.sizeCode << " " << c.value;
    EXPECT_DOUBLE_EQ(SampleFraction(e), c.fraction) << c.sizeCode << " " << c.value;
  }
}

TEST(SampleScaling, DisplacementDoesNotOverflow) {
  // A full-scale value at gain 64 on a 200-pixel row: 32-bit products wrap.
  EXPECT_EQ(TraceDisplacement(INT32_MAX, 64, 200), 6399);
  // -2^31 * 64 * 200 / 2^32 is exactly -6400, while the positive limit falls a hair short of 6400
  // and is cut to 6399.
  EXPECT_EQ(TraceDisplacement(INT32_MIN, 64, 200), -6400);
  EXPECT_EQ(TraceDisplacement(0x40000000, 1, 100), 25);
  // The exact quotient lies slightly below -25; an arithmetic right shift would round it down to
  // -26.
  EXPECT_EQ(TraceDisplacement(-0x40000001, 1, 100), -25);  // towards zero
}

TEST(ChannelSamples, KthSampleAtEntryKMinusOneAndStopsPastTheRequest) {
  ChannelSamples s;
  s.Begin(3);
  s.Add(0, 0.1);
  s.Add(1, 0.2);
  s.Add(0, 0.3);
  s.Add(0, 0.4);
  s.Add(0, 0.5);  // count 4 passes the request: kept, then collecting stops
  // The stop holds for all channels, so this sample is dropped although channel 1 has just one.
  s.Add(1, 0.6);
  s.Add(9, 1.0);  // no such channel
  s.End();
  EXPECT_EQ(s.count(0), 4u);
  EXPECT_EQ(s.count(1), 1u);
  EXPECT_EQ(s.available(), 4u);
  EXPECT_DOUBLE_EQ(s.real(0, 0), 0.1);
  EXPECT_DOUBLE_EQ(s.real(0, 3), 0.5);
  EXPECT_DOUBLE_EQ(s.real(1, 0), 0.2);
  s.Begin(100000);
  for (int i = 0; i < 70000; ++i) s.Add(2, i);
  s.End();
  // available() goes on counting past the storage, while count() is held at what real() can index.
  // The earliest samples are the ones kept.
  EXPECT_EQ(s.count(2), ChannelSamples::kCapacity);
  EXPECT_EQ(s.available(), 70000u);
  EXPECT_DOUBLE_EQ(s.real(2, 65535), 65535.0);
}

TEST(ChannelSamples, CollectsBlocksAndSkipsWideValues) {
  SampleBlock block;
  auto entry = [](int channel, int sizeCode, uint32_t value) {
    SampleEntry e = Entry(sizeCode, value);
    e.descriptor = uint32_t(channel) << 12;
    return e;
  };
  block.entries = {entry(0, 1, 0x4000), entry(1, 1, 0xC000), entry(2, 6, 0), entry(0, kOneBitSizeCode, 0x80000001),
                   entry(9, 1, 1)};
  ChannelSamples s;
  s.Begin(10);
  CollectBlockSamples(block, s);
  s.End();
  EXPECT_EQ(s.count(0), 2u);
  EXPECT_EQ(s.count(1), 1u);
  EXPECT_EQ(s.count(2), 0u);
  EXPECT_DOUBLE_EQ(s.real(0, 0), 0.25);
  EXPECT_DOUBLE_EQ(s.real(1, 0), -0.25);
  EXPECT_DOUBLE_EQ(s.real(0, 1), 0.0);
}

TEST(SpectrumLevels, SilenceAndNoSamplesGiveTheFloor) {
  std::vector<cd> zero(2048);
  for (const std::vector<int32_t>& levels :
       {SpectrumLevels(zero.data(), 2048), SpectrumLevels(zero.data(), 0), SpectrumLevels(nullptr, 100)}) {
    ASSERT_EQ(levels.size(), 2048u);
    for (int32_t l : levels) ASSERT_EQ(l, -192);
  }
  EXPECT_TRUE(SpectrumLevels(zero.data(), 10, 1000).empty());
}

TEST(SpectrumLevels, SinePeaksAtItsBin) {
  // 1 kHz at 48 kHz over 2048 points: bin 42.67; a unit sine peaks near 0 dB.
  std::vector<cd> x(2048);
  for (size_t j = 0; j < x.size(); ++j) x[j] = {std::sin(2 * std::numbers::pi * 1000.0 * double(j) / 48000.0), 0};
  const std::vector<int32_t> levels = SpectrumLevels(x.data(), x.size());
  const size_t peak = size_t(std::max_element(levels.begin(), levels.begin() + 1024) - levels.begin());
  EXPECT_TRUE(peak == 42 || peak == 43) << peak;
  EXPECT_GE(levels[peak], -2);
  EXPECT_LE(levels[peak], 0);
  // Cutting the sine off without a window would leak to roughly -56 dB this far from the peak, so
  // this bound fails if the samples are not windowed.
  EXPECT_LT(levels[200], -60);
  // Half as many samples, zero-padded: still the same bin.
  const std::vector<int32_t> half = SpectrumLevels(x.data(), 1024);
  // Halving lets the peak fall on either side of 42.67: 42 / 2 and 43 / 2 are both 21.
  EXPECT_EQ(size_t(std::max_element(half.begin(), half.begin() + 1024) - half.begin()) / 2, peak / 2);
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A block is a little-endian 16-bit header followed by its entries. 0x1002 means two entries with
// size code 1, and each entry is a 32-bit descriptor plus the value: 2 + 2 * (4 + 2) = 14 bytes,
// where the next block starts.
TEST(ReadSampleBlock, ReadsEachWidthAndStopsOnShortBlocks) {
  qvo::test::TempBase base;
  const auto path = base / "b.bin";
  // At 0: two 2-byte entries; at 14: a 6-byte entry (wide); at 26: cut short.
  WriteBytes(path, {0x02, 0x10, 0x05, 0x10, 0x02, 0x00, 0x34, 0x12, 0x07, 0x00, 0x00, 0x00, 0xFF,
                    0xFF, 0x01, 0x50, 0x01, 0x20, 0x00, 0x00, 1,    2,    3,    4,    5,    6,  //
                    0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x11});
  std::FILE* f = std::fopen(path.c_str(), "rb");
  SampleBlock b;
  ASSERT_TRUE(ReadSampleBlock(f, 0, b));
  ASSERT_EQ(b.entries.size(), 2u);
  EXPECT_EQ(b.entries[0].bitOffset(), 5u);
  EXPECT_EQ(b.entries[0].channel(), 1);
  // Descriptor 0x00021005 holds offset 5 in its low bits, channel 1 from bit 12 on and the receive
  // flag at bit 17.
  EXPECT_TRUE(b.entries[0].rxReady());
  EXPECT_FALSE(b.entries[0].txReady());
  EXPECT_EQ(b.entries[0].value, 0x1234u);
  EXPECT_EQ(b.entries[1].value, 0xFFFFu);
  ASSERT_TRUE(ReadSampleBlock(f, 14, b));
  ASSERT_EQ(b.entries.size(), 1u);
  EXPECT_TRUE(b.entries[0].wide());
  EXPECT_EQ(b.entries[0].channel(), 2);
  EXPECT_FALSE(ReadSampleBlock(f, 26, b));
  EXPECT_EQ(b.entries.size(), 1u);
  EXPECT_FALSE(ReadSampleBlock(f, 1000, b));
  std::fclose(f);
}

}  // namespace
}  // namespace nelvo
