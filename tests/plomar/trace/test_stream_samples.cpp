// The data stream viewer's samples: PCM rows and rates, PDM bits, raw and
// decimated traces, and the test-pattern checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "plomar/trace/stream_samples.h"
#include "plomar/ui/core/task.h"
#include "tests/support/temp_base.h"

namespace plomar {
namespace {

#include "tests/plomar/trace/lpf6_reference.inc"

Stream Pcm(int length, int channels, std::vector<uint32_t> words, double rate = 48.0) {
  Stream s;
  s.iSampleLength = length;
  s.iNbrOfChannels = channels;
  s.iSamplesPCM = std::move(words);
  s.fSampleRate = rate;
  s.flgPCM = 1;
  return s;
}

std::unique_ptr<StreamSamples> Processed(const Stream& s) {
  auto v = std::make_unique<StreamSamples>();
  v->Open(s);
  v->ExtractPCMSamples(s);
  return v;
}

TEST(StreamSamples, SampleRateSnapsToTheStandardRateWithinHalfAPercent) {
  const std::vector<std::pair<double, double>> cases = {
      {47.9, 48.0}, {44.0, 44.1}, {47.7, 47.7}, {3.0, 3.0}, {705.0, 705.6}, {5.5, 5.5125}, {-1.0, -1.0}};
  for (const auto& [in, out] : cases) EXPECT_DOUBLE_EQ(StreamSamples::GetSampleRate(in), out) << in;
}

TEST(StreamSamples, PcmRowsHoldEveryBlockAndValuesOnlyTheValidOnesPacked) {
  Stream s = Pcm(16, 2, {0x80000000U, 0x7FFF0000U, 0x11110000U, 0x22220000U, 0x7FFFFFFFU, 0x00010000U, 0x40000000U});
  s.iPortFlowMode = 1;
  s.iFlowPCM = {3, 1, 3, 3};
  s.fSampleRate = 64.0;
  auto v = Processed(s);
  // Counts: four blocks (the last one short), three of them valid.
  EXPECT_EQ(v->iNbrOfSamples, 4);
  EXPECT_EQ(v->iNbrOfValidSamples, 3);
  EXPECT_EQ(v->iFlowBit, (std::vector<int64_t>{3, 1, 3, 3}));
  EXPECT_EQ(v->Trace(3, 1), 0);  // the short block's missing channel
  EXPECT_DOUBLE_EQ(v->Value(0, 0), -0.5);
  EXPECT_NEAR(v->Value(0, 1), 0.49998, 1e-5);
  EXPECT_NEAR(v->Value(1, 0), 0.4999999998, 1e-10);  // block 2 is the second valid row
  EXPECT_DOUBLE_EQ(v->Value(2, 0), 0.25);
  EXPECT_EQ(v->iSampleBitUsage[1], 0x7FFF0000U | 0x22220000U | 0x00010000U);
  // 64 kHz x 3/4 valid = 48 kHz.
  EXPECT_DOUBLE_EQ(v->fSampleRate, 48.0);
  EXPECT_DOUBLE_EQ(v->fGraphFreq, 48000.0);
  EXPECT_DOUBLE_EQ(v->fDuration, 2.0 / 48000.0);
  EXPECT_EQ(v->flgActivity.load(), 0);
}

TEST(StreamSamples, RateFallsBackToTheStreamsWhenNoBlockOrNoValidBlock) {
  struct Case {
    Stream stream;
    int64_t samples;
    int64_t valid;
  };
  Stream none = Pcm(16, 2, {});
  Stream one = Pcm(16, 1, {0x40000000U});
  Stream invalid = Pcm(16, 1, {1U << 16, 2U << 16});
  invalid.iPortFlowMode = 3;
  invalid.iFlowPCM = {0, 2};
  for (const Case& c : std::vector<Case>{{none, 0, 0}, {one, 1, 1}, {invalid, 2, 0}}) {
    auto v = Processed(c.stream);
    EXPECT_EQ(v->iNbrOfSamples, c.samples);
    EXPECT_EQ(v->iNbrOfValidSamples, c.valid);
    EXPECT_DOUBLE_EQ(v->fSampleRate, 48.0);
    EXPECT_TRUE(std::isfinite(v->fDuration));
  }
}

TEST(StreamSamples, PeakBetweenSamplesIsFittedThroughItsValidNeighbours) {
  auto word = [](double value) { return static_cast<uint32_t>(static_cast<int32_t>(value * 4294967296.0)); };
  // -0.5 with -0.25 before and -0.375 after: the vertex lies a sixth after it.
  auto v = Processed(Pcm(32, 1, {word(-0.1), word(-0.25), word(-0.5), word(-0.375)}));
  EXPECT_NEAR(v->fValMax[0], 1.0104, 1e-4);
  // Equal neighbours give exactly twice the peak; a peak in the first row is
  // not fitted; at the last valid row the missing neighbour counts as 0.
  EXPECT_NEAR(Processed(Pcm(32, 1, {word(0.1), word(0.4), word(0.1)}))->fValMax[0], 0.8, 1e-8);
  EXPECT_NEAR(Processed(Pcm(32, 1, {word(-0.3), word(0.1)}))->fValMax[0], 0.6, 1e-8);
  Stream flow = Pcm(32, 1, {word(0.1), word(0.2), word(0.4), word(0.45)});
  flow.iPortFlowMode = 1;
  flow.iFlowPCM = {3, 3, 3, 0};  // the 0.45 block carries no sample
  const double y0 = 0.2, y1 = 0.4, y2 = 0.0;
  const double top = y1 - (y2 - y0) * (y2 - y0) / (8.0 * (y0 - 2 * y1 + y2));
  EXPECT_NEAR(Processed(flow)->fValMax[0], 2 * top, 1e-9);
  EXPECT_EQ(Processed(Pcm(16, 1, {0, 0}))->fValMax[0], 0.0);
}

Stream Pdm(int channels, std::vector<uint32_t> words, double rate = 3072.0) {
  Stream s;
  s.iSampleLength = 1;
  s.iNbrOfChannels = channels;
  s.iSamplesPDM = std::move(words);
  s.fSampleRate = rate;
  s.flgPDM = 1;
  return s;
}

std::unique_ptr<StreamSamples> PdmView(const Stream& s, int64_t mode) {
  auto v = std::make_unique<StreamSamples>();
  v->Open(s);
  v->ExtractPDMSamples(s);
  v->BuildSamples(mode);
  return v;
}

TEST(StreamSamples, PdmBitsUnpackPerChannelEarliestFirstAndRawTracesAreHalfScale) {
  auto one = PdmView(Pdm(1, {1U}), 0);
  EXPECT_EQ(one->iNbrOfPDMSamples, 32);
  EXPECT_EQ(one->Trace(0, 0), 1);
  for (int n = 1; n < 32; ++n) EXPECT_EQ(one->Trace(n, 0), 0);
  EXPECT_DOUBLE_EQ(one->Value(0, 0), 0.5);
  EXPECT_DOUBLE_EQ(one->Value(1, 0), -0.5);
  EXPECT_DOUBLE_EQ(one->fSampleRate, 3072.0);

  // A0 B0 A1 B1: channel 0 from A0 then A1, channel 1 from B0 then B1.
  auto two = PdmView(Pdm(2, {0x1U, 0x2U, 0x80000000U, 0x0U}, 0.0), 0);
  EXPECT_EQ(two->iNbrOfPDMSamples, 64);
  EXPECT_EQ(two->Trace(0, 0), 1);
  EXPECT_EQ(two->Trace(1, 1), 1);
  EXPECT_EQ(two->Trace(63, 0), 1);
  EXPECT_EQ(two->Trace(63, 1), 0);
  EXPECT_DOUBLE_EQ(two->fDuration, 64.0 / 3072000.0);
}

TEST(StreamSamples, DecimationGivesOneOutputPer64BitsAndASpareRowForAnOddGroup) {
  struct Case {
    size_t words;
    int64_t rows;
    int64_t outputs;  // rows written, the spare one included
  };
  for (const Case& c : std::vector<Case>{{1, 0, 1}, {2, 1, 1}, {4, 2, 2}, {5, 2, 3}}) {
    auto v = PdmView(Pdm(1, std::vector<uint32_t>(c.words, 0xFFFFFFFFU)), 1);
    EXPECT_EQ(v->iNbrOfSamples, c.rows);
    EXPECT_DOUBLE_EQ(v->fSampleRate, 48.0);
    EXPECT_DOUBLE_EQ(v->fGraphFreq, 48000.0);
    for (int64_t m = 0; m < c.outputs; ++m) EXPECT_NE(v->Value(m, 0), 0.0) << c.words << " row " << m;
  }
  // All ones settle at +0.5 times the square of the DC gain (0.499997061627
  // exactly; the recursion keeps it to about 1e-10).
  auto ones = PdmView(Pdm(1, std::vector<uint32_t>(3200, 0xFFFFFFFFU)), 1);
  EXPECT_NEAR(ones->Value(ones->iNbrOfSamples - 1, 0), 0.499997061627, 1e-9);
  // Raw, decimated, raw again gives the first raw traces back.
  Stream mixed = Pdm(2, {0x12345678U, 0x9ABCDEF0U, 0x0F0F0F0FU, 0xFFFF0000U});
  auto v = PdmView(mixed, 0);
  std::vector<double> before;
  for (int n = 0; n < 64; ++n) before.push_back(v->Value(n, 1));
  v->BuildSamples(1);
  v->BuildSamples(0);
  for (int n = 0; n < 64; ++n) EXPECT_EQ(v->Value(n, 1), before[static_cast<size_t>(n)]);
}

// A kill that ends the decimation at a yield of channel 0 waits for the
// other channels' filters, which write the same traces.
TEST(StreamSamples, KilledDecimationEndsWithAllItsChannelFilters) {
  auto v = PdmView(Pdm(4, std::vector<uint32_t>(4 * 2000, 0xA5A5A5A5U)), 0);
  ui::Task task;
  bool ended = false;
  task.OnRun = [&](ui::Task& t) {
    v->Worker = &t;
    t.Kill();
    try {
      v->BuildSamples(1);
    } catch (const ui::ThreadKilled&) {
      ended = true;
      throw;
    }
  };
  task.Start();
  task.Join();
  EXPECT_TRUE(ended);
  EXPECT_EQ(task.GetState(), ui::Thread::State::NotRunning);
}

// The bits the reference script draws, from the same generator.
std::vector<uint32_t> LcgPdmWords(int bits, int channels) {
  uint64_t state = 0x9E3779B97F4A7C15ULL;
  std::vector<uint32_t> words(static_cast<size_t>((bits / 32) * channels), 0);
  for (int n = 0; n < bits; ++n) {
    for (int c = 0; c < channels; ++c) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      if ((state >> 63) != 0) words[static_cast<size_t>((n / 32) * channels + c)] |= 1U << (n % 32);
    }
  }
  return words;
}

TEST(StreamSamples, DecimationFilterMatchesTheReferenceFilterRun) {
  auto v = PdmView(Pdm(kLpf6Channels, LcgPdmWords(kLpf6Bits, kLpf6Channels)), 1);
  // The filter starts at rest: no output of random bits leaves full scale.
  for (int64_t m = 0; m < v->iNbrOfSamples; ++m) {
    for (int c = 0; c < kLpf6Channels; ++c) ASSERT_LE(std::abs(v->Value(m, c)), 0.5) << "output " << m << " channel " << c;
  }
  const int rows = static_cast<int>(sizeof kLpf6Reference / sizeof kLpf6Reference[0]);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < kLpf6Channels; ++c) {
      ASSERT_NEAR(v->Value(static_cast<int64_t>(r) * kLpf6KeepEvery, c), kLpf6Reference[r][c], 1e-9)
          << "output " << r * kLpf6KeepEvery << " channel " << c;
    }
  }
}

TEST(StreamSamples, SigmaDeltaToneDecimatesToTheSameLevel) {
  qvo::test::TempBase base;
  const auto bits_file = base.path() / "tone.bin";
  const std::string command = "/usr/bin/python3 \"" QVO_TRACE_TEST_DIR "/sigma_delta.py\" \"" + bits_file.string() + "\"";
  if (std::system(("/usr/bin/python3 -c 'import numpy' 2>/dev/null")) != 0) GTEST_SKIP() << "numpy missing";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(bits_file, std::ios::binary);
  std::vector<uint32_t> words;
  uint32_t w = 0;
  while (in.read(reinterpret_cast<char*>(&w), 4)) words.push_back(w);
  ASSERT_GT(words.size(), 1000U);
  auto v = PdmView(Pdm(1, words), 1);
  ASSERT_DOUBLE_EQ(v->fGraphFreq, 48000.0);
  // Every output, the first ones included, stays within full scale: the plot
  // opens on them and the time export writes them.
  for (int64_t m = 0; m < v->iNbrOfSamples; ++m) ASSERT_LE(std::abs(v->Value(m, 0)), 0.5) << "output " << m;
  // Least-squares fit of a 1 kHz sine after the filter has settled.
  double cc = 0, ss = 0, cs = 0, yc = 0, ys = 0;
  for (int64_t m = 200; m < v->iNbrOfSamples; ++m) {
    const double t = 2.0 * M_PI * 1000.0 * static_cast<double>(m) / 48000.0;
    const double c = std::cos(t), s = std::sin(t), y = v->Value(m, 0);
    cc += c * c, ss += s * s, cs += c * s, yc += y * c, ys += y * s;
  }
  const double det = cc * ss - cs * cs;
  const double a = (yc * ss - ys * cs) / det, b = (ys * cc - yc * cs) / det;
  const double level_db = 20.0 * std::log10(std::hypot(a, b) / 0.5);
  EXPECT_NEAR(level_db, 20.0 * std::log10(0.5), 0.1);
}

// ---- Checks ----

// The sequence the PRBS checks expect, from the all-ones preset.
std::vector<uint32_t> Prbs(size_t count, size_t skip = 0) {
  uint8_t reg = 0xFF;
  std::vector<uint32_t> out;
  for (size_t i = 0; i < count + skip; ++i) {
    const uint32_t bit = (reg >> 7) & 1U;
    reg = static_cast<uint8_t>((reg << 1) | bit) ^ (bit != 0 ? 0x4C : 0x00);
    if (i >= skip) out.push_back(bit);
  }
  return out;
}

// One PDM channel carrying the given bits.
std::unique_ptr<StreamSamples> PdmCheck(const std::vector<uint32_t>& bits, int mode) {
  std::vector<uint32_t> words((bits.size() + 31) / 32, 0);
  for (size_t i = 0; i < bits.size(); ++i) words[i / 32] |= bits[i] << (i % 32);
  Stream s = Pdm(1, words);
  s.iPortDataMode = static_cast<uint8_t>(mode);
  auto v = std::make_unique<StreamSamples>();
  v->Open(s);
  v->ExtractPDMSamples(s);
  v->BuildSamples(0);
  v->RunCheck();
  return v;
}

TEST(StreamSamples, PrbsCheckCountsOnlyMeaningfulErrors) {
  struct Case {
    std::vector<size_t> flipped;
    std::vector<uint64_t> entries;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{20}, {20 * 8}},
      {{20, 29}, {20 * 8, 29 * 8}},
      {{8}, {10 * 8}},  // its echo at 10 is the first recorded
      {{3}, {9 * 8}},
      {{0}, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> bits = Prbs(256, 37);  // any start of the period
    for (size_t f : c.flipped) bits[f] ^= 1U;
    auto v = PdmCheck(bits, 1);
    EXPECT_EQ(v->TestErrors, c.entries) << (c.flipped.empty() ? 0 : c.flipped[0]);
    EXPECT_EQ(v->flgActivity.load(), 0);
  }
  // Constant ones mismatch every ninth bit; a line stuck at 0 lets the
  // predictor settle, and counts as one error at its first row.
  std::vector<uint64_t> ninths;
  for (uint64_t p = 9; p < 64; p += 9) ninths.push_back(p * 8);
  EXPECT_EQ(PdmCheck(std::vector<uint32_t>(64, 1), 1)->TestErrors, ninths);
  EXPECT_EQ(PdmCheck(std::vector<uint32_t>(64, 0), 1)->TestErrors, (std::vector<uint64_t>{0}));
}

TEST(StreamSamples, PcmChecksSkipInvalidBlocksAndReadOnlyTheSampleBits) {
  // PRBS through 8-bit samples of two channels, one invalid block between.
  const std::vector<uint32_t> seq = Prbs(64);
  std::vector<uint32_t> words;
  std::vector<uint8_t> flows;
  for (size_t i = 0; i + 8 <= seq.size(); i += 8) {
    uint32_t w = 0;
    for (size_t k = 0; k < 8; ++k) w |= seq[i + k] << (31 - k);
    words.push_back(w);
    if (words.size() % 2 == 0) flows.push_back(3);
    if (words.size() == 4) {
      words.insert(words.end(), {0xFFFFFFFFU, 0});
      flows.push_back(1);
    }
  }
  Stream s = Pcm(8, 2, words);
  s.iPortFlowMode = 1;
  s.iFlowPCM = flows;
  s.iPortDataMode = 1;
  auto v = Processed(s);
  v->RunCheck();
  EXPECT_TRUE(v->TestErrors.empty());

  // Static 1 on 24- and 16-bit samples; an error in row 5 on channel 2 is
  // entry 42 (data block 5, channel 3).
  struct Case {
    int length;
    uint32_t good;
    uint32_t bad;
  };
  for (const Case& c : std::vector<Case>{{24, 0xFFFFFF00U, 0xFFFFFE00U}, {16, 0xFFFF0000U, 0xFFFE0000U}}) {
    std::vector<uint32_t> ws(18, c.good);
    ws[5 * 3 + 2] = c.bad;
    Stream st = Pcm(c.length, 3, ws);
    st.iPortDataMode = 3;
    auto sv = Processed(st);
    sv->RunCheck();
    EXPECT_EQ(sv->TestErrors, (std::vector<uint64_t>{42})) << c.length;
  }
  Stream zero = Pcm(16, 1, {0, 0x00010000U, 0});
  zero.iPortDataMode = 2;
  auto zv = Processed(zero);
  zv->RunCheck();
  EXPECT_EQ(zv->TestErrors, (std::vector<uint64_t>{8}));
}

TEST(StreamSamples, WideSamplesAreNotPrbsCheckedAndStaticChecksUseTheirFirst32Bits) {
  Stream s = Pcm(40, 1, {0xFFFFFFFFU, 0x12345678U});
  s.iPortDataMode = 1;
  auto v = Processed(s);
  v->RunCheck();
  EXPECT_TRUE(v->flgPatternNotChecked);
  EXPECT_TRUE(v->TestErrors.empty());
  v->iDataMode = 3;
  v->RunCheck();
  EXPECT_FALSE(v->flgPatternNotChecked);
  EXPECT_EQ(v->TestErrors, (std::vector<uint64_t>{8}));
}

TEST(StreamSamples, ErrorListKeepsAMillionEntriesAndTheTrueCount) {
  // Static 1 over 1,000,064 zero bits of one channel.
  Stream s = Pdm(1, std::vector<uint32_t>(31'252, 0));
  s.iPortDataMode = 3;
  auto v = std::make_unique<StreamSamples>();
  v->Open(s);
  v->ExtractPDMSamples(s);
  v->RunCheck();
  EXPECT_EQ(v->TestErrors.size(), StreamSamples::kMaxStoredErrors);
  EXPECT_EQ(v->iTestErrorCount, 1'000'064U);
  EXPECT_EQ(v->TestErrors.back(), (StreamSamples::kMaxStoredErrors - 1) * 8);
}

}  // namespace
}  // namespace plomar
