// Data-stream generators on a stream table of their own: generator bits and
// samples, slot placement, sample files.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "nelvo/backend/compiler/stream_generators.h"
#include "platform/random.h"
#include "tests/support/temp_base.h"

namespace nelvo::test {
namespace {

namespace sf = stream_field;
namespace cf = channel_field;

// Drives the stream generators directly, with records written by hand instead of by a compile, and
// compares the bits, samples and slots that come out. The fixture owns one stream table, binds the
// generators to it and collects their log and error text in strings. A test describes a stream
// with Structure and Content, adds SampleFile where a file feeds the channel, and calls Start,
// which must come last because it sets the run flags and the channel enables. Then it either pulls
// single bits and samples or lets FillFrame place a whole frame. Records keep their contents
// between these calls, so tests that loop over cases clear them or overwrite the fields that
// matter.
const std::filesystem::path kData = std::filesystem::path(QVO_TEST_DATA) / "nelvo_backend/streams";

// Turns a field of one channel into its position in the whole record, so channel fields go through
// the same typed accessors as stream fields.
size_t Ch(unsigned c, size_t field) { return StreamRecord::Channel(c, field); }

// The defaults fit FillFrame: an interval of 96 slots is exactly one frame of 48 rows by 2
// columns, and columns 0 to 1, both inclusive, open the whole row. A test names only the values it
// is about.
struct Shape {
  uint32_t interval = 96;
  uint8_t hstart = 0, hstop = 1;
  uint32_t offset = 0, length = 16;
  uint8_t protocol = 0, packing = 1, groups = 1;
  uint32_t subOffset = 0;
};

class StreamGen : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dither of the sine samples draws on this random source, so the expected sample table
    // holds only for a fixed seed.
    platform::SeedRand(1);
    Bind(1000000);
  }
  // Texts are appended, not replaced: a test that checks several cases sees the messages of all of
  // them unless it clears the strings itself. A test may bind again to change the bus clock.
  void Bind(uint32_t busClock) {
    gen_.Bind(
        &table_, busClock, [this](std::string_view t) { log_ += t; }, [this](std::string_view t) { errors_ += t; });
  }

  StreamRecord& Rec(unsigned s = 0) { return table_[s]; }

  // Writes the structure fields only. Run flags, channel mask and generator state such as the
  // phase stay as they were, so a second call on the same stream is not a fresh start.
  void Structure(const Shape& sh, unsigned s = 0) {
    StreamRecord& r = Rec(s);
    r.SetU8(sf::kStructureSeen, 1);
    r.SetU32(sf::kInterval, sh.interval);
    r.SetU8(sf::kHStart, sh.hstart);
    r.SetU8(sf::kHStop, sh.hstop);
    r.SetU32(sf::kOffset, sh.offset);
    r.SetU32(sf::kLength, sh.length);
    r.SetU8(sf::kProtocol, sh.protocol);
    r.SetU8(sf::kBlockPackingMode, sh.packing);
    r.SetU8(sf::kBlockGroupCount, sh.groups);
    r.SetU32(sf::kSubOffset, sh.subOffset);
  }

  // A content element as the compiler records it.
  void Content(unsigned c, std::string_view wave, double freq = 1000, double amplitude = 1.0, uint8_t format = 2,
               unsigned s = 0) {
    StreamRecord& r = Rec(s);
    // The mask is added to, so calls for channels 0 and 1 leave 0x3 and both take part in the
    // stream.
    r.SetU32(sf::kChannelMask, r.U32(sf::kChannelMask) | (1u << c));
    r.SetU8(Ch(c, cf::kEnabled), 1);
    r.SetText(Ch(c, cf::kWaveName), cf::kWaveNameBytes, wave);
    r.SetU8(Ch(c, cf::kWaveType), WaveTypeFromName(wave));
    r.SetF64(Ch(c, cf::kFreq), freq);
    r.SetF64(Ch(c, cf::kAmplitude), amplitude);
    r.SetU8(Ch(c, cf::kDataFormat), format);
    // The state belongs to the stream, not to the channel: any further content element puts the
    // sequence back to its start. Phase, bits left and integrators are not touched here.
    r.SetU8(sf::kPrbsState, 255);
  }

  // Only records the name and the kind: 'A' for text samples, 'B' for frame words, 'W' for WAV.
  // Call it before Start, which is where a WAV file is opened and its header read.
  void SampleFile(unsigned c, const std::filesystem::path& path, char kind, uint32_t sampleSize, unsigned s = 0) {
    StreamRecord& r = Rec(s);
    r.SetText(Ch(c, cf::kFileName), cf::kFileNameBytes, path.string());
    r.SetU8(Ch(c, cf::kFileKind), static_cast<uint8_t>(kind));
    r.SetU32(Ch(c, cf::kSampleSize), sampleSize);
  }

  // A start element with the given channel enables.
  void Start(uint32_t enable = 0xFF, unsigned s = 0) {
    StreamRecord& r = Rec(s);
    r.SetU8(sf::kStarted, 1);
    r.SetU8(sf::kRunning, 1);
    r.SetU8(sf::kStarted2, 1);
    // Replaces the enables that Content set: bit c of the mask decides for channel c, so Start(1)
    // leaves channel 0 alone enabled. The record must be complete before the generator's own Start
    // reads it.
    for (unsigned c = 0; c < kStreamChannels; ++c) r.SetU8(Ch(c, cf::kEnabled), (enable >> c) & 1);
    gen_.Start(s);
  }

  // Fills a frame of empty slots; returns the driven slot numbers.
  std::vector<size_t> FillFrame(uint32_t rows = 48, uint32_t cols = 2) {
    data_.assign(static_cast<size_t>(rows) * cols, 0);
    driven_.assign(data_.size(), 0);
    gen_.Fill(data_.data(), driven_.data(), rows, cols);
    std::vector<size_t> out;
    for (size_t s = 0; s < driven_.size(); ++s) {
      if (driven_[s]) out.push_back(s);
    }
    return out;
  }

  qvo::test::TempBase base_;
  StreamTable table_;
  StreamGenerators gen_;
  std::string log_, errors_;
  std::vector<uint8_t> data_, driven_;
};

// Bit sequences are compared as text, so a failure prints both sequences in full.
std::string Bits(const std::vector<int>& bits) {
  std::string s;
  for (int b : bits) s += static_cast<char>('0' + b);
  return s;
}

// ------------------------------------------------------------ pseudo-random

TEST_F(StreamGen, PrbsFromStateFfGivesTheKnownBitsAndStates) {
  // Content sets the state to 255, the starting point of the listed sequence. PrbsBit works on
  // that state directly, so no Start is needed.
  Content(0, "prbs");
  std::vector<int> bits;
  std::vector<uint8_t> states;
  for (int i = 0; i < 12; ++i) {
    bits.push_back(gen_.PrbsBit(0));
    states.push_back(Rec().U8(sf::kPrbsState));
  }
  EXPECT_EQ(Bits(bits), "110010001000");
  EXPECT_EQ(states[0], 0xB3);
  EXPECT_EQ(states[1], 0x2B);
  EXPECT_EQ(states[2], 0x56);
  EXPECT_EQ(states[3], 0xAC);
}

TEST_F(StreamGen, PrbsStreamPlacesItsBitsDrivenOnlyWhenOne) {
  Structure({.interval = 96, .hstart = 0, .hstop = 1, .length = 12});
  Content(0, "prbs");
  Start(1);
  FillFrame();
  std::vector<int> bits(data_.begin(), data_.begin() + 12);
  EXPECT_EQ(Bits(bits), "110010001000");
  // A zero bit is left undriven while a one is driven, so the two arrays agree over the 12 payload
  // slots.
  for (size_t s = 0; s < 12; ++s) EXPECT_EQ(driven_[s], data_[s]) << s;
  for (size_t s = 12; s < data_.size(); ++s) EXPECT_EQ(data_[s], 0) << s;
}

// ------------------------------------------------------------ sine samples

TEST_F(StreamGen, SampleRateFollowsIntervalPackingAndGroups) {
  // The rate is two slots per bus clock divided by the interval: 2 x 1000000 / 64 = 31250. Without
  // packing it is multiplied by the group count, 3 x 31250 = 93750; with packing the groups do not
  // count, as 12288000 with 5 groups shows. An interval or group count of zero gives 1, so the
  // rate can still be used as a divisor.
  struct Case {
    uint32_t busClock, interval;
    uint8_t packing, groups;
    uint32_t rate;
  } cases[] = {
      {1000000, 64, 1, 0, 31250},  {1000000, 64, 0, 3, 93750}, {1000000, 64, 0, 0, 1},
      {12288000, 256, 1, 5, 96000}, {1000000, 0, 1, 0, 1},
  };
  for (const auto& c : cases) {
    Bind(c.busClock);
    Structure({.interval = c.interval, .packing = c.packing, .groups = c.groups});
    EXPECT_EQ(gen_.SampleRate(0), c.rate) << c.busClock << " / " << c.interval;
  }
}

TEST_F(StreamGen, SineAdvancesItsPhaseBy1152HundredthsOfADegreeAndStaysWithin360) {
  Structure({.interval = 64, .length = 16, .packing = 1});
  Content(0, "sine", 1000);
  gen_.NextSample(0, 0);
  // The step is 360 x 1000 / 31250 = 11.52 degrees. The previous phase holds the value the sample
  // was taken at, here 0.
  EXPECT_NEAR(Rec().F64(Ch(0, cf::kPhase)), 11.52, 1e-12);
  EXPECT_EQ(Rec().F64(Ch(0, cf::kPrevPhase)), 0.0);
  for (int i = 0; i < 10000; ++i) {
    gen_.NextSample(0, 0);
    const double p = Rec().F64(Ch(0, cf::kPhase));
    ASSERT_GT(p, 0.0);
    // The upper bound is included and zero is not: after 125 steps the phase has covered 1440
    // degrees, exactly four turns, and must then stand at the top of the range instead of at 0.
    ASSERT_LE(p, 360.0);
  }
}

// 16-bit two's complement samples of a 1 kHz sine at amplitude 0.5, 31,250
// samples per second, with the dither of the generator seeded with 1,
// computed independently with numpy.
TEST_F(StreamGen, SineSamplesMatchIndependentlyComputedValues) {
  static const uint32_t kExpected[] = {
      0x0000, 0x0CC7, 0x190C, 0x244D, 0x2E19, 0x3609, 0x3BCB, 0x3F24, 0x3FF3, 0x3E2E, 0x39E8, 0x334B,
      0x2A9F, 0x203B, 0x148A, 0x0806, 0xFB2F, 0xEE89, 0xE298, 0xD7D5, 0xCEB0, 0xC78A, 0xC2A9, 0xC041,
  };
  Structure({.interval = 64, .length = 16, .packing = 1});
  Content(0, "sine", 1000, 0.5);
  for (size_t i = 0; i < std::size(kExpected); ++i) EXPECT_EQ(gen_.NextSample(0, 0), kExpected[i]) << i;

  // The same samples leave a sine channel most significant bit first.
  platform::SeedRand(1);
  Content(0, "sine", 1000, 0.5);
  Rec().SetF64(Ch(0, cf::kPhase), 0);
  Rec().SetU32(Ch(0, cf::kBitsLeft), 0);
  for (size_t i = 0; i < 4; ++i) {
    uint32_t v = 0;
    for (int b = 0; b < 16; ++b) v = (v << 1) | static_cast<uint32_t>(gen_.PcmBit(0, 0));
    EXPECT_EQ(v, kExpected[i]) << i;
  }
}

TEST_F(StreamGen, FullScaleSinePeaksInTwosComplementByWidth) {
  struct Case {
    uint32_t width, positive, negative;
  } cases[] = {
      {4, 7, 0x9},           {8, 127, 0x81},         {12, 2047, 0x801},
      {16, 0x7FFF, 0x8001},  {24, 0x7FFFFF, 0x800001}, {32, 0x7FFFFFFF, 0x80000001},
  };
  for (const auto& c : cases) {
    Structure({.interval = 64, .length = c.width});
    // Frequency 0 keeps the phase where the test puts it, so the 200 samples at 90 or 270 degrees
    // differ by their dither only.
    Content(0, "sine", 0, 1.0);
    for (const double phase : {90.0, 270.0}) {
      Rec().SetF64(Ch(0, cf::kPhase), phase);
      std::vector<uint32_t> seen;
      for (int i = 0; i < 200; ++i) seen.push_back(gen_.NextSample(0, 0));
      const uint32_t peak = phase == 90.0 ? c.positive : c.negative;
      // Dither moves single samples off the peak, so the peak has to appear somewhere among them,
      // not in each one.
      EXPECT_NE(std::find(seen.begin(), seen.end(), peak), seen.end()) << c.width << " at " << phase;
      for (uint32_t v : seen) {
        // Positive peak never passes M; the negative one never passes -M.
        if (phase == 90.0) { EXPECT_LE(v, c.positive) << c.width; }
        // In two's complement, values nearer to zero are larger as unsigned numbers, so a value
        // that passes -M shows up as a smaller one: at width 8 the limit is 0x81 and 0x80 would
        // fail.
        if (phase == 270.0 && c.width < 32) { EXPECT_GE(v, c.negative) << c.width; }
      }
    }
  }
}

TEST_F(StreamGen, SignAndMagnitudeFullScaleNeverTurnsIntoTheSignBit) {
  for (const uint8_t format : {0, 1}) {
    Structure({.interval = 64, .length = 16});
    Content(0, "sine", 0, 1.0, format);
    Rec().SetF64(Ch(0, cf::kPhase), 90);
    // Bit 15 is the sign here. A positive peak rounded up by the dither to 0x8000 would read as a
    // negative value, so the sample must stop at 0x7FFF.
    for (int i = 0; i < 2000; ++i) ASSERT_LE(gen_.NextSample(0, 0), 0x7FFFu) << i;
    Rec().SetF64(Ch(0, cf::kPhase), 270);
    for (int i = 0; i < 200; ++i) {
      // The limit is 0xFFF0: the sign bit must be set and the magnitude may fall short of 0x7FFF
      // by no more than 15.
      const uint32_t v = gen_.NextSample(0, 0);
      // Negative full scale: sign bit with M - 1 or the rounded magnitude - 1.
      ASSERT_GE(v, 0x8000u + 0x7FF0) << i;
    }
  }
}

TEST_F(StreamGen, BrokenFrequencyOrAmplitudeGivesNoHangAndNoGarbage) {
  Structure({.interval = 64, .length = 16});
  // The frequency is finite but huge. Bringing such a phase back by taking off 360 again and again
  // would never end, since the difference is lost in the precision of a double.
  Content(0, "sine", 1e308, 1.0);
  for (int i = 0; i < 10; ++i) gen_.NextSample(0, 0);
  const double p = Rec().F64(Ch(0, cf::kPhase));
  EXPECT_TRUE(std::isfinite(p));
  Content(0, "pdm_sine", std::numeric_limits<double>::infinity(), std::nan(""));
  for (int i = 0; i < 10; ++i) gen_.PdmBit(0, 0);
  // The integrators feed back into themselves, so one infinite or NaN input would stay in them for
  // the rest of the stream. They must be finite after ten bits.
  EXPECT_TRUE(std::isfinite(Rec().F64(Ch(0, cf::kPdmIntegrators))));
}

// ------------------------------------------------------------ PDM

// A PDM sine, low-pass filtered (mean of 64 bits) and transformed, shows its
// tone at the configured frequency with the configured amplitude.
TEST_F(StreamGen, PdmSineLowPassedShowsTheToneAtItsFrequency) {
  Bind(1000000);
  constexpr size_t kBits = 65536;
  constexpr size_t kDecimate = 64;
  constexpr size_t kN = kBits / kDecimate;
  const double rate = 2e6;  // interval 1: one PDM bit per slot
  for (const size_t bin : {8u, 32u, 100u}) {
    // Averaging 64 bits leaves 2000000 / 64 = 31250 values per second, and 1024 of them give bins
    // about 30.5 Hz wide. The tone lies exactly on a bin, bin 32 being 976.5625 Hz, so whole
    // periods fit and its energy does not spread to the neighbours.
    const double freq = static_cast<double>(bin) * rate / kDecimate / kN;
    Structure({.interval = 1, .length = 1, .packing = 1});
    Content(0, "pdm_sine", freq, 0.5);
    // Start clears integrators and phase, so each tone begins from the same state whatever the one
    // before left behind.
    Start(1);
    ASSERT_EQ(gen_.SampleRate(0), 2000000u);
    std::vector<double> low(kN, 0);
    for (size_t i = 0; i < kBits; ++i) low[i / kDecimate] += gen_.PdmBit(0, 0) ? 1.0 : -1.0;
    for (auto& v : low) v /= kDecimate;
    std::vector<double> mag(kN / 2, 0);
    for (size_t k = 1; k < kN / 2; ++k) {
      std::complex<double> sum = 0;
      for (size_t n = 0; n < kN; ++n) {
        sum += low[n] * std::polar(1.0, -2 * std::numbers::pi * static_cast<double>(k * n) / kN);
      }
      // Half of a real tone's energy sits in the mirrored upper bins, which are not computed. The
      // factor 2 makes up for that, and the result reads as amplitude: 0.5 for this tone.
      mag[k] = 2 * std::abs(sum) / kN;
    }
    const size_t peak = static_cast<size_t>(std::max_element(mag.begin() + 1, mag.end()) - mag.begin());
    EXPECT_EQ(peak, bin) << freq;
    EXPECT_NEAR(mag[bin], 0.5, 0.05) << freq;
    for (size_t k = 1; k < kN / 2; ++k) {
      if (k != bin) { EXPECT_LT(mag[k], 0.1) << "bin " << k << " of tone " << freq; }
    }
  }
}

TEST_F(StreamGen, PdmStartClearsIntegratorsAndSetsLastOutputLow) {
  Structure({.interval = 1, .length = 1});
  Content(0, "pdm_sine", 1000, 0.5);
  // Values that a fresh stream would not have, so the zeros checked below can only come from
  // Start.
  Rec().SetF64(Ch(0, cf::kPdmIntegrators), 1.5);
  Rec().SetF64(Ch(0, cf::kPhase), 45);
  Start(1);
  EXPECT_EQ(Rec().F64(Ch(0, cf::kPdmIntegrators)), 0.0);
  EXPECT_EQ(Rec().F64(Ch(0, cf::kPhase)), 0.0);
  EXPECT_EQ(Rec().F64(Ch(0, cf::kPdmLastOutput)), -1.0);
  // x1 = 1/4, x2 = 1/2, x3 = 1/4 > 0: the first bit is a one.
  EXPECT_EQ(gen_.PdmBit(0, 0), 1);
  // The integrators are doubles of 8 bytes stored one after another, so the third one lies 16
  // bytes in.
  EXPECT_EQ(Rec().F64(Ch(0, cf::kPdmIntegrators) + 16), 0.25);
}

// ------------------------------------------------------------ slot placement

TEST_F(StreamGen, ProtocolPrefixesBeforeThePayload) {
  // Only column 1 is open, so the 48-slot intervals carry their 4 payload bits in slots 1 to 7 and
  // 49 to 55. Protocols 1 and 3 put two driven prefix slots ahead of the second payload, which
  // then ends at slot 59 instead of 55: a prefix does not use up the length. Protocol 2 drives
  // slot 49 alone.
  struct Case {
    uint8_t protocol;
    std::vector<size_t> driven;
  } cases[] = {
      {0, {1, 3, 5, 7, 49, 51, 53, 55}},
      {1, {1, 3, 5, 7, 49, 51, 53, 55, 57, 59}},
      {2, {49}},
      {3, {1, 3, 5, 7, 49, 51, 53, 55, 57, 59}},
  };
  for (const auto& c : cases) {
    Rec().Clear();
    // A static stream starts without prefix; the second interval has one.
    Structure({.interval = 48, .hstart = 1, .hstop = 1, .length = 4, .protocol = c.protocol, .packing = 0,
               .groups = 1});
    Content(0, "static1");
    Start(1);
    EXPECT_EQ(FillFrame(), c.driven) << "protocol " << int(c.protocol);
    EXPECT_TRUE(errors_.empty());
  }
}

TEST_F(StreamGen, ProtocolTwoPlacesNoPayloadButTheGeneratorRunsOn) {
  Structure({.interval = 96, .hstart = 0, .hstop = 1, .length = 12, .protocol = 2});
  Content(0, "prbs");
  Start(1);
  FillFrame();
  EXPECT_EQ(std::count(driven_.begin(), driven_.end(), 1), 0);
  // The next interval starts with the prefix one; the sequence has moved on
  // by the 2 x 12 bits that were not placed.
  FillFrame();
  EXPECT_EQ(driven_[0], 1);
  EXPECT_EQ(Rec().U8(sf::kPrbsState), 0x98);  // the state after 24 steps
}

TEST_F(StreamGen, UnknownProtocolIsLoggedOnce) {
  Structure({.interval = 96, .length = 4, .protocol = 5});
  Content(0, "static1");
  Start(1);
  FillFrame();
  // The whole text is compared, so a message repeated for a later slot would fail the test.
  EXPECT_EQ(errors_, "ERROR This Protocol is not implemented in this Traffic generator!\n");
}

TEST_F(StreamGen, WindowOffsetAndIntervalCountOnEverySlot) {
  // Interval of 8 slots, window column 1 only, offset 1: of the four column-1
  // slots of each interval the first is skipped and the next two carry.
  Structure({.interval = 8, .hstart = 1, .hstop = 1, .offset = 1, .length = 2, .packing = 0, .groups = 1});
  Content(0, "static1");
  Start(1);
  const auto driven = FillFrame(8, 2);
  EXPECT_EQ(driven, (std::vector<size_t>{3, 5, 11, 13}));
}

TEST_F(StreamGen, IdleStreamsPlaceNothing) {
  struct Case {
    const char* what;
    uint32_t interval;
    bool start;
    bool stop;
  } cases[] = {
      {"interval 0", 0, true, false},
      {"never started", 96, false, false},
      {"stopped", 96, true, true},
  };
  for (const auto& c : cases) {
    // Only the record is cleared between the cases. The generator gets no Stop after the first
    // one, so the second also shows that an earlier start does not carry over into a cleared
    // record.
    Rec().Clear();
    Structure({.interval = c.interval, .length = 4, .packing = 0, .groups = 1});
    Content(0, "static1");
    if (c.start) Start(1);
    if (c.stop) {
      Rec().SetU8(sf::kRunning, 0);
      gen_.Stop(0);
    }
    EXPECT_TRUE(FillFrame().empty()) << c.what;
  }
}

TEST_F(StreamGen, ChannelsTakeTurnsWithPackingAndGroups) {
  // Two channels of 2 bits make 4 slots a group, so two groups drive 8. With channel 0 disabled
  // its slots 0, 1, 4 and 5 stay empty and channel 1 keeps 2, 3, 6 and 7; closing the gap would
  // shift the bits a receiver expects.
  struct Case {
    const char* what;
    uint8_t packing, groups;
    uint32_t subOffset, enable;
    std::vector<size_t> driven;
  } cases[] = {
      {"packing: two of every four slots", 1, 0, 2, 0x3, {0, 1, 4, 5}},
      {"one group", 0, 1, 0, 0x3, {0, 1, 2, 3}},
      {"two groups", 0, 2, 0, 0x3, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"disabled channel keeps its turn", 0, 2, 0, 0x2, {2, 3, 6, 7}},
  };
  for (const auto& c : cases) {
    Rec().Clear();
    Structure({.interval = 96, .length = 2, .packing = c.packing, .groups = c.groups, .subOffset = c.subOffset});
    Content(0, "static1");
    Content(1, "static1");
    Start(c.enable);
    EXPECT_EQ(FillFrame(), c.driven) << c.what;
  }
}

TEST_F(StreamGen, StreamsContinueAcrossFramesAndOnlyStartedOnesAreVisited) {
  Structure({.interval = 100, .length = 12}, 7);
  Content(0, "prbs", 0, 1, 2, 7);
  Start(1, 7);
  FillFrame(4, 2);  // 8 slots: bits 1..8
  FillFrame(4, 2);  // 4 more bits, then the window of the interval is over
  EXPECT_EQ(std::vector<int>(data_.begin(), data_.begin() + 4), (std::vector<int>{1, 0, 0, 0}));
  // Two frames of 8 slots take 16 off the interval of 100, although only 12 of them carried bits.
  // Stream 0 was not started, so its counter is still zero.
  EXPECT_EQ(gen_.runState(7).intervalLeft, 84u);
  EXPECT_EQ(gen_.runState(0).intervalLeft, 0u);
}

// ------------------------------------------------------------ sample files

TEST_F(StreamGen, TextSampleFileBits) {
  // The sample is 0x1A2B. The sample size takes its leading bits, 0x1A for 8 and 0x1A2 for 12, and
  // the length decides how many are sent: 20 appends four zeros to each sample, 8 cuts it after
  // 0x1A. A file that is missing or holds only comments yields zeros.
  struct Case {
    const char* file;
    uint32_t sampleSize, length;
    const char* bits;  // two samples
  } cases[] = {
      {"samples_1a2b.txt", 16, 16, "00011010001010110001101000101011"},
      {"samples_1a2b.txt", 16, 20, "0001101000101011000000011010001010110000"},
      {"samples_1a2b.txt", 16, 8, "0001101000011010"},
      {"samples_1a2b.txt", 8, 8, "0001101000011010"},
      {"samples_1a2b.txt", 12, 12, "000110100010000110100010"},
      {"comments_only.txt", 16, 4, "00000000"},
      {"missing.txt", 16, 4, "00000000"},
  };
  for (const auto& c : cases) {
    Rec().Clear();
    Structure({.interval = 96, .length = c.length});
    Content(0, "txt_file");
    SampleFile(0, kData / c.file, 'A', c.sampleSize);
    Start(1);
    std::string bits;
    for (uint32_t i = 0; i < 2 * c.length; ++i) bits += static_cast<char>('0' + gen_.TextSampleBit(0, 0));
    EXPECT_EQ(bits, c.bits) << c.file << " " << c.sampleSize << "/" << c.length;
    gen_.Stop(0);
  }
  EXPECT_NE(errors_.find("Error Opening file <"), std::string::npos);
  EXPECT_NE(errors_.find("missing.txt>!!!!!\nData will be filled with zero\n"), std::string::npos);
}

TEST_F(StreamGen, TextSampleStreamFillsItsWindow) {
  Structure({.interval = 96, .hstart = 0, .hstop = 1, .length = 16});
  Content(0, "txt_file");
  SampleFile(0, kData / "samples_1a2b.txt", 'A', 16);
  Start(1);
  FillFrame();
  std::string bits;
  for (size_t s = 0; s < 16; ++s) bits += static_cast<char>('0' + data_[s]);
  EXPECT_EQ(bits, "0001101000101011");
}

TEST_F(StreamGen, FrameWordFileSendsHighByteFirstThenZerosAfterItsEnd) {
  Structure({.interval = 96, .length = 16});
  Content(0, "bra_file");
  SampleFile(0, kData / "frames.bra", 'B', 16);
  Start(1);
  // Reads 18 columns of one row. The row number matters: each new row takes the next 16-bit word,
  // and columns 16 and 17 lie past it and read as zero.
  auto row = [this](uint32_t r) {
    std::string bits;
    for (uint32_t col = 0; col < 18; ++col) bits += static_cast<char>('0' + gen_.BraBit(0, r, col));
    return bits;
  };
  // Row 0 is 0xA50F and row 1 is 0x8001, each followed by the two zeros of the extra columns.
  EXPECT_EQ(row(0), "101001010000111100");
  EXPECT_EQ(row(1), "100000000000000100");
  EXPECT_EQ(row(2), std::string(18, '0'));  // one byte left: end of file
  EXPECT_EQ(row(3), std::string(18, '0'));
  // Running into the end of the file also gives up the handle, so later rows stay zero.
  EXPECT_EQ(Rec().U32(Ch(0, cf::kFileHandle)), 0u);
}

TEST_F(StreamGen, FrameWordStreamIgnoresTheWindow) {
  Structure({.interval = 96, .hstart = 1, .hstop = 1, .length = 16});
  Content(0, "bra_file");
  SampleFile(0, kData / "frames.bra", 'B', 16);
  Start(1);
  // The window is column 1, yet the driven slots are in column 0 of both rows. Bit 14 is zero in
  // both words, so column 1 stays undriven.
  EXPECT_EQ(FillFrame(2, 2), (std::vector<size_t>{0, 2}));  // bit 15 of 0xA50F and of 0x8001
}

TEST_F(StreamGen, WavHeaderIsReadIntoTheChannelRecord) {
  struct Case {
    const char* file;
    uint16_t channels;
    uint32_t rate, byteRate;
    uint16_t align, bits;
    uint32_t size;
  } cases[] = {
      {"tone_2ch_48k_16.wav", 2, 48000, 192000, 4, 16, 192},
      {"tone_1ch_8k_8.wav", 1, 8000, 8000, 1, 8, 16},
  };
  for (const auto& c : cases) {
    Rec().Clear();
    log_.clear();
    Structure({.interval = 96, .length = 16});
    Content(0, "txt_file");
    SampleFile(0, kData / c.file, 'W', 16);
    // The channel to be taken from the file, counted from 1 in the log line checked below.
    Rec().SetU8(Ch(0, cf::kWavChannel), 1);
    Start(1);
    const StreamRecord& r = Rec();
    EXPECT_EQ(r.U8(Ch(0, cf::kWavChannelCount)), c.channels) << c.file;
    EXPECT_EQ(r.U32(Ch(0, cf::kWavSampleRate)), c.rate) << c.file;
    EXPECT_EQ(r.U32(Ch(0, cf::kWavByteRate)), c.byteRate) << c.file;
    EXPECT_EQ(r.U8(Ch(0, cf::kWavBlockAlign)), c.align) << c.file;
    EXPECT_EQ(r.U8(Ch(0, cf::kWavBitsPerSample)), c.bits) << c.file;
    EXPECT_EQ(r.U32(Ch(0, cf::kWavDataSize)), c.size) << c.file;
    // The data size is logged in hexadecimal, so 192 bytes appear as 0xc0.
    char line[200];
    std::snprintf(line, sizeof line,
                  "PCM chan 1 NrCh = %u SampRate = %u ByteRate = %u BitsPerSample = %u data [data] len 0x%x\n",
                  c.channels, c.rate, c.byteRate, c.bits, c.size);
    EXPECT_NE(log_.find(line), std::string::npos) << log_;
    EXPECT_NE(log_.find("Wav File "), std::string::npos);
    EXPECT_TRUE(errors_.empty()) << errors_;
  }
}

TEST_F(StreamGen, WavFileThatIsNotPcmWaveIsRefused) {
  for (const char* file : {"samples_1a2b.txt", "frames.bra", "missing.wav"}) {
    errors_.clear();
    Rec().Clear();
    Structure({.interval = 96, .length = 16});
    Content(0, "txt_file");
    SampleFile(0, kData / file, 'W', 16);
    Start(1);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with the message. No handle may be kept after the refusal.
    EXPECT_EQ(errors_.rfind("Error Opening Wav file <", 0), 0u) << file;
    EXPECT_EQ(Rec().U32(Ch(0, cf::kFileHandle)), 0u);
  }
}

TEST_F(StreamGen, OverlongLengthsGiveZeroBitsNotUndefinedShifts) {
  // A sample is held in 32 bits, and shifting it by 32 or more is undefined in C++. A length of 40
  // and a sample size of 1000 would both ask for such shifts.
  Structure({.interval = 96, .length = 40});
  Content(0, "sine", 1000, 0.5);
  std::string bits;
  for (int i = 0; i < 8; ++i) bits += static_cast<char>('0' + gen_.PcmBit(0, 0));
  EXPECT_EQ(bits, "00000000");
  Content(1, "txt_file");
  SampleFile(1, kData / "samples_1a2b.txt", 'A', 1000);
  Start(3);
  // The bits are not compared: these calls only have to return for a sample size of 1000.
  for (int i = 0; i < 100; ++i) gen_.TextSampleBit(0, 1);
  EXPECT_EQ(gen_.PcmBit(0, 9), 0);  // channel past the table
  EXPECT_EQ(gen_.PrbsBit(300), 0);  // stream past the table
}

}  // namespace
}  // namespace nelvo::test
