#include "plomar/trace/spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "plomar/trace/fft.h"

namespace plomar {
namespace {

// A viewer state with `channels` columns of samples made by `value(row, k)`.
struct SpectrumFixture : ::testing::Test {
  StreamSamples samples;
  SpectrumState state;
  std::string caption;
  std::vector<int> drawn;  // channel numbers in drawing order
  std::vector<int64_t> ordinals;

  template <typename Value>
  void Load(uint8_t enable, int64_t rows, int64_t n, Value value) {
    int64_t channels = 0;
    for (int j = 0; j < 8; ++j) channels += enable >> j & 1;
    SampleTable<double> t;
    t.Resize(rows, channels);
    for (int64_t r = 0; r < rows; ++r)
      for (int64_t k = 0; k < channels; ++k) t(r, k) = value(r, k);
    samples.LoadValues(std::move(t), 32768);
    samples.iPortEnable = enable;
    samples.iNbrOfFFTPts = n;
    samples.fGraphFreq = 48000.0;
    FFT::ComputeWindow(n, "Qvo");
    for (int j = 0; j < 8; ++j) state.checked[static_cast<size_t>(j)] = (enable >> j & 1) != 0;
  }
  bool Calc() {
    drawn.clear();
    ordinals.clear();
    return CalcSpectra(samples, state, caption, [this](int j, int64_t k, int64_t) {
      drawn.push_back(j);
      ordinals.push_back(k);
    });
  }
  double stored_ = 0.0;
  double Amp(int64_t i) const { return FFT::FFT_Amp()[static_cast<size_t>(i)]; }
};

double Sine(int64_t row, double amplitude, int64_t bin, int64_t n) {
  return amplitude * std::sin(2.0 * std::numbers::pi * static_cast<double>(bin * row) / static_cast<double>(n));
}

TEST_F(SpectrumFixture, FullScaleSineAndDcReadTheirLevels) {
  Load(0x01, 1024, 1024, [](int64_t r, int64_t) { return Sine(r, 0.5, 64, 1024); });
  ASSERT_TRUE(Calc());
  EXPECT_NEAR(Amp(64), -0.732, 5e-4);
  EXPECT_DOUBLE_EQ(FFT::FFT_X()[64], 0.5 * 64 / 512);
  Load(0x01, 1024, 1024, [](int64_t, int64_t) { return 0.5; });
  ASSERT_TRUE(Calc());
  EXPECT_NEAR(Amp(0), 5.29, 5e-3);
}

TEST(SpectrumLevels, OffsetBinsAndSilence) {
  EXPECT_EQ(SpectrumBinCount(16384), 8192);
  EXPECT_EQ(SpectrumBinCount(1), 0);
  EXPECT_NEAR(SpectrumLevelOffset(4), 20 * std::log10(4.0) - 12.0412, 1e-12);
  EXPECT_DOUBLE_EQ(SpectrumBinFraction(1, 8192) * 48000.0, 2.9296875);
  EXPECT_EQ(SpectrumLevel(0.0, 0.0), -INFINITY);
  EXPECT_NEAR(SpectrumLevel(100.0, 1.0), 19.0, 1e-12);
}

TEST(SpectrumBlocks, SlideBackAtTheEndAndStartAtZero) {
  struct Case {
    double tStart;
    int64_t valid;
    int64_t n;
    int64_t start;
    int64_t end;
  };
  const double period = 1.0 / 48000.0;
  const Case cases[] = {
      {0.0, 1000, 256, 0, 255},
      {100.5 * period, 1000, 256, 100, 355},
      {-1.0, 1000, 256, 0, 255},
      {900 * period, 1000, 256, 744, 999},
      {1e30, 1000, 256, 744, 999},
      {NAN, 1000, 256, 0, 255},
      {0.0, 100, 256, 0, 99},  // fewer samples than N
  };
  for (const Case& c : cases) {
    const SpectrumBlock b = SpectrumBlockAt(c.tStart, period, c.valid, c.n);
    EXPECT_EQ(b.start, c.start) << c.tStart;
    EXPECT_EQ(b.end, c.end) << c.tStart;
  }
}

TEST_F(SpectrumFixture, ChannelsTakeTheirOrdinalAndUncheckedOnesKeepTheirStore) {
  Load(0x05, 512, 256, [](int64_t r, int64_t k) { return Sine(r, 0.5, k == 0 ? 8 : 16, 256); });
  samples.fTracesFFT(0, 1) = 123.0;
  state.checked[2] = false;
  ASSERT_TRUE(Calc());
  EXPECT_EQ(drawn, (std::vector<int>{0}));
  EXPECT_EQ(samples.fTracesFFT(0, 1), 123.0);
  state.checked[2] = true;
  ASSERT_TRUE(Calc());
  EXPECT_EQ(drawn, (std::vector<int>{0, 2}));
  EXPECT_EQ(ordinals, (std::vector<int64_t>{0, 1}));
  // Channel 2 is column 1: its sine sits in bin 16.
  EXPECT_GT(Amp(16), -1.0);
  EXPECT_LT(Amp(8), -100.0);
}

TEST_F(SpectrumFixture, AveragingKeepsTheMeanPowerAndCountsToThirtyTwo) {
  double level = 0.1;
  Load(0x01, 256, 256, [&](int64_t, int64_t) { return level; });
  samples.flgDoAverage = 1;
  std::vector<double> powers;
  for (double v : {0.1, 0.2, 0.4}) {
    level = v;
    Load(0x01, 256, 256, [&](int64_t, int64_t) { return level; });
    samples.flgDoAverage = 1;
    // Reloading resized the store; keep the running mean across calls.
    if (!powers.empty()) samples.fTracesFFT(0, 0) = stored_;
    ASSERT_TRUE(Calc());
    stored_ = samples.fTracesFFT(0, 0);
    const auto& w = FFT::Window_Vect();
    double sum = 0.0;
    for (int i = 0; i < 256; ++i) sum += w[static_cast<size_t>(i)] * v;
    powers.push_back(sum * sum);
  }
  EXPECT_NEAR(stored_, (powers[0] + powers[1] + powers[2]) / 3.0, 1e-9 * powers[2]);
  EXPECT_EQ(samples.fTracesFFT(1, 0), 0.0);
  EXPECT_EQ(caption, "Average 3");
  for (int i = 0; i < 40; ++i) Calc();
  EXPECT_EQ(caption, "Average 32");
  EXPECT_EQ(state.iAverage, 32);
}

TEST_F(SpectrumFixture, AverageCaptionsRunFromOne) {
  Load(0x01, 256, 256, [](int64_t r, int64_t) { return Sine(r, 0.5, 4, 256); });
  samples.flgDoAverage = 1;
  for (int i = 1; i <= 33; ++i) {
    ASSERT_TRUE(Calc());
    EXPECT_EQ(caption, "Average " + std::to_string(std::min(i, 32)));
  }
}

TEST_F(SpectrumFixture, NoSamplesChangesNothingAndARateOfZeroBecomes48k) {
  Load(0x01, 0, 256, [](int64_t, int64_t) { return 0.0; });
  samples.flgDoAverage = 1;
  samples.fGraphFreq = 0.0;
  ASSERT_TRUE(Calc());
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(caption, "");
  EXPECT_EQ(state.iAverage, 1);
  EXPECT_EQ(samples.fGraphFreq, 0.0);
  Load(0x01, 300, 256, [](int64_t, int64_t) { return 0.0; });
  samples.fGraphFreq = 0.0;
  ASSERT_TRUE(Calc());
  EXPECT_EQ(samples.fGraphFreq, 48000.0);
  EXPECT_EQ(Amp(3), -INFINITY);  // all-zero samples
}

TEST_F(SpectrumFixture, AShortBlockIsPaddedWithZerosNotLastCallsData) {
  // A long loud block first, then a stream shorter than N: the tail of the
  // transform input must not hold the earlier samples.
  Load(0x01, 1024, 1024, [](int64_t, int64_t) { return 0.5; });
  ASSERT_TRUE(Calc());
  Load(0x01, 10, 1024, [](int64_t r, int64_t) { return r == 0 ? 1.0 : 0.0; });
  ASSERT_TRUE(Calc());
  const double first = FFT::Window_Vect()[0];
  // One windowed impulse at sample 0: every bin has its power.
  for (int64_t i : {0, 1, 100, 511}) EXPECT_NEAR(Amp(i), SpectrumLevel(first * first, SpectrumLevelOffset(1024)), 1e-9) << i;
}

TEST_F(SpectrumFixture, StoredSpectraRedrawWithoutATransform) {
  Load(0x03, 256, 256, [](int64_t r, int64_t k) { return Sine(r, 0.5, k == 0 ? 4 : 9, 256); });
  ASSERT_TRUE(Calc());
  const double level = Amp(9);
  FFT::FFT_Amp()[9] = 0.0;
  std::vector<int> redrawn;
  StoredSpectra(samples, state, [&](int j, int64_t, int64_t) { redrawn.push_back(j); });
  EXPECT_EQ(redrawn, (std::vector<int>{0, 1}));
  EXPECT_EQ(Amp(9), level);
}

TEST_F(SpectrumFixture, AStoreTooSmallStopsWithoutCounting) {
  Load(0x01, 512, 512, [](int64_t, int64_t) { return 0.1; });
  samples.LoadValues(SampleTable<double>{}, 0);
  SampleTable<double> t;
  t.Resize(512, 1);
  samples.LoadValues(std::move(t), 100);
  samples.flgDoAverage = 1;
  EXPECT_FALSE(Calc());
  EXPECT_EQ(state.iAverage, 1);
  EXPECT_TRUE(drawn.empty());
}

TEST(SpectrumSizes, AutoFollowsTheValidSamples) {
  StreamSamples s;
  s.flgPCM = 1;
  s.iNbrOfSamples = 5000;      // blocks, some without a valid sample
  s.iNbrOfValidSamples = 3000;
  EXPECT_EQ(ChosenFFTSize("Auto", s), 2048);
  EXPECT_EQ(ChosenFFTSize("", s), 2048);
  EXPECT_EQ(ChosenFFTSize("1024", s), 1024);
  EXPECT_EQ(ChosenFFTSize("x", s), 0);
}

}  // namespace
}  // namespace plomar
