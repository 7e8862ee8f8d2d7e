// SET PCMO CLOCK: the master's PCM output clock registers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library_streams.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/macro_expansion.h"
#include "recording_view.h"

namespace plomar::test {
namespace {

using MacroPcmClockTexts = std::vector<std::string>;

// Sample rate (kHz), bus frequency (Hz) and rate x 64 / (2 x bus) in lowest
// terms, computed independently with Python's fractions.Fraction.
struct Ratio {
  double rateKHz;
  int64_t bus;
  int64_t num;
  int64_t den;
};
constexpr Ratio kRatios[] = {
    {48, 12288000, 1, 8},     {32, 12288000, 1, 12},    {44.1, 12288000, 147, 1280}, {48, 9600000, 4, 25},
    {48, 7680000, 1, 5},      {192, 6144000, 1, 1},     {96, 1536000, 2, 1},         {8, 49152000, 1, 192},
    {8, 12288000, 1, 48},     {384, 12288000, 1, 1},    {60, 9600000, 1, 5},         {1.92, 12288000, 1, 200},
    {11.025, 24576000, 147, 10240}, {22.05, 11289600, 1, 16},
};

class PcmoClockMacro : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    settings.iPDMSetup = 4;
  }
  // Set A holds one stream of the rate; the operation names it.
  MsgEvent Make(double rateKHz, int64_t bus, const char* bank = "0 - Bank 0") {
    Module1::Streams[0].reset();
    Stream s;
    s.fSampleRate = rateKHz;
    AddLibraryStream(0, s);
    LibrarySet(0).iBusFrequency = bus;
    Messages::F_SetPcmoClock();
    MsgEvent e = Messages::EventList.back();
    e.ParameterValue[0] = "A0 - Stream";
    e.ParameterValue[1] = bank;
    return e;
  }
  static MacroPcmClockTexts Column(const MsgEvent& e, size_t j) {
    MacroPcmClockTexts out;
    for (const Frame& f : e.Frames) out.push_back(f.ParameterValue[j]);
    return out;
  }

  MacroSettings settings;
};

TEST_F(PcmoClockMacro, RatiosAgreeWithExactFractions) {
  for (const Ratio& r : kRatios) {
    PcmoClock clock;
    ASSERT_TRUE(BusClockRatio(PcmBitRate(r.rateKHz), r.bus, clock)) << r.rateKHz;
    EXPECT_EQ(clock.RatioN, r.num) << r.rateKHz << " " << r.bus;
    EXPECT_EQ(clock.RatioD, r.den) << r.rateKHz << " " << r.bus;
  }
}

TEST_F(PcmoClockMacro, BusClockReference) {
  struct Case {
    double rate;
    int64_t bus;
    MacroPcmClockTexts data;
  };
  const Case cases[] = {
      {48, 12288000, {"0xB3", "0x00", "0x00", "0x00"}},   {32, 12288000, {"0xAB", "0x00", "0x00", "0x00"}},
      {44.1, 12288000, {"0x00", "0x00", "0x00", "0x00"}}, {48, 9600000, {"0x00", "0x03", "0x18", "0x03"}},
      {48, 7680000, {"0x00", "0x01", "0x09", "0x03"}},    {192, 6144000, {"0x00", "0x01", "0x01", "0x03"}},
      {96, 1536000, {"0x00", "0x01", "0x00", "0x03"}},    {8, 49152000, {"0x00", "0x00", "0x00", "0x00"}},
      {8, 12288000, {"0xAD", "0x00", "0x00", "0x00"}},    {384, 12288000, {"0x00", "0x01", "0x01", "0x03"}},
      {60, 9600000, {"0x00", "0x01", "0x09", "0x03"}},    {1.92, 12288000, {"0x00", "0x00", "0x00", "0x00"}},
  };
  for (const Case& c : cases) {
    MsgEvent e = Make(c.rate, c.bus);
    ASSERT_EQ(SetMacroParameters(e, settings), MacroResult::kDone);
    EXPECT_EQ(Column(e, 2), c.data) << c.rate << " kHz at " << c.bus;
    EXPECT_EQ(Column(e, 0), MacroPcmClockTexts(4, "14"));
    EXPECT_EQ(Column(e, 1), (MacroPcmClockTexts{"0x01E0", "0x01C1", "0x01C2", "0x01C3"}));
  }
}

TEST_F(PcmoClockMacro, PllAndMclkReferences) {
  const std::pair<int64_t, const char*> pll[] = {{3072000, "0x31"}, {4096000, "0x30"}, {6144000, "0x30"}, {1024000, "0x32"},
                                                 {1536000, "0x32"}, {512000, "0x33"},  {768000, "0x33"},  {0, "0x3F"}};
  settings.iPCMClockMode = 1;
  for (const auto& [freq, data] : pll) {
    Module1::iPCMFreq = freq;
    MsgEvent e = Make(48, 12288000);
    SetMacroParameters(e, settings);
    EXPECT_EQ(Column(e, 2), (MacroPcmClockTexts{data, "0x00", "0x00", "0x00"})) << freq;
  }
  EXPECT_EQ(PllMultiplier(3072000), 2);
  EXPECT_EQ(PllMultiplier(512000), 8);
  EXPECT_EQ(PllMultiplier(4000000), 1);
  EXPECT_EQ(PllMultiplier(0), 0);

  const std::pair<int64_t, const char*> mclk[] = {{12, "0x6B"}, {1, "0x70"}, {100, "0x66"}, {5, "0x7F"}, {4, "0x72"}, {3, "0x69"}};
  settings.iPCMClockMode = 2;
  for (const auto& [divider, data] : mclk) {
    settings.iPCMDivider = divider;
    MsgEvent e = Make(48, 12288000);
    SetMacroParameters(e, settings);
    EXPECT_EQ(Column(e, 2), (MacroPcmClockTexts{data, "0x00", "0x00", "0x00"})) << divider;
  }
}

TEST_F(PcmoClockMacro, NoPcmSetupOrUnknownReferenceWritesZeros) {
  for (int64_t setup : {0, 1, 3}) {
    for (int64_t mode : {0, 1, 2}) {
      settings.iPDMSetup = setup;
      settings.iPCMClockMode = mode;
      MsgEvent e = Make(48, 12288000, "1 - Bank 1");
      SetMacroParameters(e, settings);
      EXPECT_EQ(Column(e, 2), MacroPcmClockTexts(4, "0x00"));
      EXPECT_EQ(Column(e, 1), (MacroPcmClockTexts{"0x01F0", "0x01C1", "0x01C2", "0x01C3"}));
      EXPECT_EQ(Column(e, 0), MacroPcmClockTexts(4, "14"));
    }
  }
  settings.iPDMSetup = 6;
  settings.iPCMClockMode = 3;
  MsgEvent e = Make(48, 12288000, "2");
  SetMacroParameters(e, settings);
  EXPECT_EQ(Column(e, 2), MacroPcmClockTexts(4, "0x00"));
  EXPECT_EQ(e.Frames[0].ParameterValue[1], "0x0200");
}

TEST_F(PcmoClockMacro, DefinitionNamingNoStream) {
  MsgEvent fresh = Make(48, 12288000);
  fresh.ParameterValue[0] = "None";
  EXPECT_EQ(SetMacroParameters(fresh, settings), MacroResult::kDone);
  EXPECT_EQ(fresh.ParameterValue[0], "None");
  AddLibraryStream(0);
  AddLibraryStream(0);  // set A now holds three streams
  for (const char* definition : {"a0 - x", "E0 - x", "", "A3 - x", "B0 - x"}) {
    MsgEvent e = Make(48, 12288000);
    AddLibraryStream(0);
    AddLibraryStream(0);
    e.ParameterValue[0] = definition;
    e.Frames.resize(6, e.Frames[0]);
    for (Frame& f : e.Frames) f.ParameterValue[1] = "stale";
    EXPECT_EQ(SetMacroParameters(e, settings), MacroResult::kDone);
    EXPECT_EQ(e.ParameterValue[0], "None") << definition;
    EXPECT_EQ(Column(e, 1), MacroPcmClockTexts(6, "0x0000"));
    EXPECT_EQ(Column(e, 0), MacroPcmClockTexts(6, "0"));
    EXPECT_EQ(Column(e, 2), MacroPcmClockTexts(6, "0x00"));
  }
  // A12 names stream 12 of set A, which a set of two streams does not hold.
  MsgEvent e = Make(48, 12288000);
  Stream fast;
  fast.fSampleRate = 32;
  AddLibraryStream(0, fast);
  e.ParameterValue[0] = "A12 - Twelve";
  SetMacroParameters(e, settings);
  EXPECT_EQ(e.ParameterValue[0], "None");
  EXPECT_EQ(e.Frames[0].ParameterValue[2], "0x00");
  e.ParameterValue[0] = "A1 - One";
  SetMacroParameters(e, settings);
  EXPECT_EQ(e.Frames[0].ParameterValue[2], "0xAB");
}

TEST_F(PcmoClockMacro, NoSampleRateWritesNoSetting) {
  for (const auto& [rate, bus] : {std::pair{0.0, int64_t{12288000}}, std::pair{48.0, int64_t{0}}, std::pair{-48.0, int64_t{12288000}}}) {
    SCOPED_TRACE(testing::Message() << rate << " " << bus);
    // Stream 1 has the rate (or the set the bus frequency) missing; the
    // operation named stream 0 before, a 48 kHz stream on 9.6 MHz.
    MsgEvent e = Make(48, 9600000);
    ASSERT_EQ(SetMacroParameters(e, settings), MacroResult::kDone);
    ASSERT_EQ(Column(e, 2), (MacroPcmClockTexts{"0x00", "0x03", "0x18", "0x03"}));
    Stream other;
    other.fSampleRate = rate;
    AddLibraryStream(0, other);
    LibrarySet(0).iBusFrequency = bus;
    e.ParameterValue[0] = "A1 - Stream";
    EXPECT_EQ(SetMacroParameters(e, settings), MacroResult::kDone);
    EXPECT_EQ(Column(e, 2), MacroPcmClockTexts(4, "0x00"));
    EXPECT_EQ(Column(e, 0), MacroPcmClockTexts(4, "14"));
    EXPECT_EQ(Column(e, 1), (MacroPcmClockTexts{"0x01E0", "0x01C1", "0x01C2", "0x01C3"}));
    EXPECT_EQ(e.ParameterValue[0], "A1 - Stream");
  }
  // The other references need no rate.
  settings.iPCMClockMode = 1;
  Module1::iPCMFreq = 3072000;
  MsgEvent e = Make(0.0, 12288000);
  EXPECT_EQ(SetMacroParameters(e, settings), MacroResult::kDone);
  EXPECT_EQ(e.Frames[0].ParameterValue[2], "0x31");
}

TEST_F(PcmoClockMacro, MissingFrameStopsAfterTheFramesItHas) {
  MsgEvent e = Make(48, 9600000);
  e.Frames.resize(3);
  EXPECT_EQ(SetMacroParameters(e, settings), MacroResult::kMissingFrame);
  EXPECT_EQ(Column(e, 2), (MacroPcmClockTexts{"0x00", "0x03", "0x18"}));
  // Expanding twice gives the same texts.
  MsgEvent twice = Make(48, 9600000);
  SetMacroParameters(twice, settings);
  const MacroPcmClockTexts once = Column(twice, 2);
  SetMacroParameters(twice, settings);
  EXPECT_EQ(Column(twice, 2), once);
}

}  // namespace
}  // namespace plomar::test
