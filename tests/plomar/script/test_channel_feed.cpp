// Channel feed texts, the waveform loop ratio with its suggestions, the BRA
// capacity line and the frame shape of the PDM port.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "plomar/model/module1.h"
#include "plomar/script/channel_feed.h"
#include "plomar/script/macro_expansion.h"
#include "tests/plomar/script/library_streams.h"

namespace plomar::feeds {
namespace {

TEST(ChannelFeed, ReadsEveryForm) {
  struct Case {
    const char* text;
    FeedKind kind;
    std::string path;
    int choice;  // pattern or waveform
    double hertz;
    std::string amplitude;
  };
  const Case cases[] = {
      {"File: C:\\data\\a.txt", FeedKind::File, "C:\\data\\a.txt", 0, 0, ""},
      {"File:   /x/y.txt   ", FeedKind::File, "/x/y.txt", 0, 0, ""},
      // A path's letters decide nothing: BRA, SINE (Business), PRBS.
      {"File: C:\\Library\\BRA\\x.txt", FeedKind::File, "C:\\Library\\BRA\\x.txt", 0, 0, ""},
      {"File: C:\\Library\\x.txt", FeedKind::File, "C:\\Library\\x.txt", 0, 0, ""},
      {"File: C:\\data\\BRA: x.txt", FeedKind::File, "C:\\data\\BRA: x.txt", 0, 0, ""},
      {"File: C:\\Business\\PRBS.txt", FeedKind::File, "C:\\Business\\PRBS.txt", 0, 0, ""},
      {"  file:c.txt", FeedKind::File, "c.txt", 0, 0, ""},
      {"File: ", FeedKind::File, "", 0, 0, ""},
      {"BRA: File=C:\\bra\\t.xml", FeedKind::Bra, "C:\\bra\\t.xml", 0, 0, ""},
      {"bra: file= /home/Sine/t.xml ", FeedKind::Bra, "/home/Sine/t.xml", 0, 0, ""},
      {"BRA: C:\\t.xml", FeedKind::Bra, "C:\\t.xml", 0, 0, ""},
      {"BRA: File=", FeedKind::Bra, "", 0, 0, ""},
      {"PRBS", FeedKind::TestPattern, "", 0, 0, ""},
      {"Static0", FeedKind::TestPattern, "", 1, 0, ""},
      {"static1", FeedKind::TestPattern, "", 2, 0, ""},
      {"Sine: 1kHz; -3dBFs", FeedKind::Waveform, "", 0, 1000, "-3"},
      {"Sine: 1kHz; -10dBFs", FeedKind::Waveform, "", 0, 1000, "-10"},
      {"Square: 1.500500kHz; -6dBFs", FeedKind::Waveform, "", 1, 1500.5, "-6"},
      {"Square: 1,500500kHz; -6,5dBFs", FeedKind::Waveform, "", 1, 1500.5, "-6,5"},
      {"Triangle: 1234.567000kHz; -1dBFs", FeedKind::Waveform, "", 2, 1234567, "-1"},
      {"Sine: 440Hz; 0dBFs", FeedKind::Waveform, "", 0, 440, "0"},
      {"", FeedKind::None, "", 0, 0, ""},
      {"None", FeedKind::None, "", 0, 0, ""},
      {"Sine in a FILE", FeedKind::None, "", 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Feed f = ReadFeed(c.text);
    EXPECT_EQ(f.Kind, c.kind);
    EXPECT_EQ(ClassifyFeed(c.text), c.kind);
    EXPECT_EQ(f.Path, c.path);
    if (c.kind == FeedKind::TestPattern) { EXPECT_EQ(f.Pattern, c.choice); }
    if (c.kind == FeedKind::Waveform) {
      EXPECT_EQ(f.Waveform, c.choice);
      EXPECT_TRUE(f.HasFrequency);
      EXPECT_NEAR(f.FrequencyHz, c.hertz, 1e-6);
      EXPECT_EQ(f.Amplitude, c.amplitude);
      EXPECT_EQ(f.Name, kWaveformNames[c.choice]);
    }
  }
}

TEST(ChannelFeed, ComposesAndReadsBack) {
  EXPECT_EQ(FileFeed("C:\\Business\\a b.txt"), "File: C:\\Business\\a b.txt");
  EXPECT_EQ(FileFeed(""), "File: ");
  EXPECT_EQ(PatternFeed(0), "PRBS");
  EXPECT_EQ(PatternFeed(1), "Static0");
  EXPECT_EQ(PatternFeed(2), "Static1");
  EXPECT_EQ(BraFeed("C:\\bra\\t.xml"), "BRA: File=C:\\bra\\t.xml");
  EXPECT_EQ(BraFeed("C:\\bra\\t.xml").substr(10), "C:\\bra\\t.xml");
  EXPECT_EQ(WaveformFeed(0, 1000, "-10"), "Sine: 1.000000kHz; -10dBFs");
  EXPECT_EQ(WaveformFeed(1, 1500.5, "-6,5"), "Square: 1.500500kHz; -6.5dBFs");
  EXPECT_EQ(WaveformFeed(2, 0.5, "0"), "Triangle: 0.000500kHz; 0dBFs");
  EXPECT_EQ(WaveformFeed(0, 48000, "-3"), "Sine: 48.000000kHz; -3dBFs");
  EXPECT_EQ(WaveformFeed(0, 1234567, "-3"), "Sine: 1234.567000kHz; -3dBFs");
  for (double hz : {1000.0, 1500.5, 9600.0, 1116.2791, 0.5}) {
    const Feed f = ReadFeed(WaveformFeed(1, hz, "-3"));
    EXPECT_EQ(f.Kind, FeedKind::Waveform);
    EXPECT_NEAR(f.FrequencyHz, hz, 5e-4) << hz;
  }
}

TEST(ChannelFeed, NumbersTakeEitherSeparator) {
  double v = 0;
  EXPECT_TRUE(ReadDecimal("1,5", v));
  EXPECT_EQ(v, 1.5);
  EXPECT_TRUE(ReadDecimal(" 1.5 ", v));
  EXPECT_EQ(v, 1.5);
  EXPECT_FALSE(ReadDecimal("1.5.1", v));
  EXPECT_FALSE(ReadDecimal("abc", v));
  EXPECT_EQ(LeadingNumber("1,8V"), 1.8);
  EXPECT_EQ(LeadingNumber("-1"), -1);
  EXPECT_EQ(LeadingNumber("V"), 0);
  EXPECT_EQ(LeadingNumber(""), 0);
  EXPECT_EQ(DecimalText(1500.5, ","), "1500,5");
  EXPECT_EQ(DecimalText(1000, ","), "1000");
  EXPECT_EQ(DecimalText(9600, "."), "9600");
}

// Set A: 12.288 MHz, 64 rows x 8 columns: Ffr 48000.
class LoopRatio : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetGlobals();
    StreamCollection& a = test::LibrarySet(0);
    a.iBusFrequency = 12288000;
    a.iFrameRows = 3;
    a.iFrameColumns = 3;
    test::AddLibraryStream(0);
  }
  void TearDown() override { Module1::ResetGlobals(); }
};

uint32_t Packed(uint32_t n, uint32_t m) { return m * 65536 + n; }

TEST_F(LoopRatio, FrameRateOfTheNamedSet) {
  EXPECT_EQ(DefinitionFrameRate("A0 - Mic"), 48000);
  EXPECT_EQ(DefinitionFrameRate("A1 - Mic"), 0) << "one stream in set A";
  EXPECT_EQ(DefinitionFrameRate("None"), 0);
  EXPECT_EQ(DefinitionFrameRate("a0"), 0);
  EXPECT_EQ(DefinitionFrameRate("B0"), 0);
  EXPECT_EQ(DefinitionFrameRate(""), 0);
  // The full index counts: A10 is stream 10, not stream 1.
  for (int i = 0; i < 11; ++i) test::AddLibraryStream(0);
  EXPECT_EQ(DefinitionFrameRate("A10 - X"), 48000);
  EXPECT_EQ(DefinitionFrameRate("A12 - X"), 0);
  StreamCollection none;
  none.iFrameColumns = 9;
  EXPECT_EQ(SetFrameRate(none), 0);
}

TEST_F(LoopRatio, GetNMCases) {
  const double ffr = DefinitionFrameRate("A0");
  const struct {
    double fwf;
    uint32_t packed;
  } cases[] = {{1000, Packed(48, 1)}, {0, Packed(48, 1)},     {12000, Packed(4, 1)}, {28800, Packed(5, 3)},
               {32000, Packed(3, 2)}, {36000, Packed(4, 3)},  {10000, 0},            {1043.478, 0},
               {-1000, 0},            {48000, Packed(1, 1)},  {96000, Packed(1, 2)}, {NAN, 0}};
  for (const auto& c : cases) EXPECT_EQ(GetNM(c.fwf, ffr), c.packed) << c.fwf;
  EXPECT_EQ(GetNM(1000, 0), 0u);
  EXPECT_EQ(PackedN(Packed(48, 1)), 48u);
  EXPECT_EQ(PackedM(Packed(48, 1)), 1u);
}

std::vector<std::pair<uint32_t, uint32_t>> Pairs(const std::vector<Suggestion>& list) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  for (const auto& s : list) out.emplace_back(s.N, s.M);
  return out;
}

TEST_F(LoopRatio, Suggestions) {
  const double ffr = 48000;
  auto at1000 = FrequencySuggestions(1000, ffr);
  ASSERT_EQ(at1000.size(), 11u);
  for (uint32_t i = 0; i < 11; ++i) {
    EXPECT_EQ(at1000[i].N, 43 + i);
    EXPECT_EQ(at1000[i].M, 1u);
  }
  EXPECT_NEAR(at1000.front().Frequency, 1116.28, 0.01);
  EXPECT_NEAR(at1000.back().Frequency, 905.66, 0.01);
  EXPECT_EQ(at1000[5].Frequency, 1000);
  EXPECT_EQ(Pairs(FrequencySuggestions(0, ffr)), Pairs(at1000));

  EXPECT_EQ(Pairs(FrequencySuggestions(10000, ffr)), (std::vector<std::pair<uint32_t, uint32_t>>{{5, 1}, {9, 2}}));
  EXPECT_EQ(Pairs(FrequencySuggestions(32000, ffr)),
            (std::vector<std::pair<uint32_t, uint32_t>>{{3, 2}, {4, 3}, {5, 3}, {6, 4}}));
  EXPECT_EQ(Pairs(FrequencySuggestions(50000, ffr)),
            (std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {6, 7}}));
  EXPECT_TRUE(FrequencySuggestions(-1000, ffr).empty());
  EXPECT_TRUE(FrequencySuggestions(1000, 0).empty());
}

TEST_F(LoopRatio, SuggestionTextsReadBack) {
  for (const std::string sep : {".", ","}) {
    SCOPED_TRACE(sep);
    const auto list = FrequencySuggestions(10000, 48000);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(SuggestionText(list[0], sep), "9600 (N=5; M=1)");
    EXPECT_EQ(SuggestionText(list[1], sep), "10666" + sep + "6667 (N=9; M=2)");
    for (const auto& s : list) {
      std::string f;
      uint32_t n = 0, m = 0;
      ASSERT_TRUE(ReadSuggestion(SuggestionText(s, sep), f, n, m));
      EXPECT_EQ(n, s.N);
      EXPECT_EQ(m, s.M);
      // What the field then holds keeps the ratio at Finish.
      EXPECT_TRUE(LoopRatioFits(n, m, 48000, LeadingNumber(f)));
    }
  }
  std::string f;
  uint32_t n = 0, m = 0;
  EXPECT_FALSE(ReadSuggestion("9600", f, n, m));
}

TEST(LoopFrames, LeastCommonMultipleWithFifteen) {
  EXPECT_EQ(LoopFrames(5), 15);
  EXPECT_EQ(LoopFrames(9), 45);
  EXPECT_EQ(LoopFrames(48), 240);
  EXPECT_EQ(LoopFrames(4), 60);
  EXPECT_EQ(LoopFrames(6), 30);
  EXPECT_EQ(LoopFrames(0), 0) << "no ratio: no division by zero";
}

TEST(LoopRatioFits, KeptOrClearedAtAHundredthOfAHertz) {
  EXPECT_TRUE(LoopRatioFits(48, 1, 48000, 1000));
  EXPECT_TRUE(LoopRatioFits(48, 1, 48000, 1000.01));
  EXPECT_FALSE(LoopRatioFits(48, 1, 48000, 1000.02));
  EXPECT_TRUE(LoopRatioFits(0, 0, 48000, 1234)) << "0 / 0";
  EXPECT_FALSE(LoopRatioFits(0, 1, 48000, 1234)) << "infinite";
  EXPECT_FALSE(LoopRatioFits(48, 1, 0, 1000)) << "no frame rate";
}

struct Reference {
  int64_t clock;
  int64_t rows;
  int64_t columns;
  int found;
  uint64_t digest;
};
const Reference kReference[] = {
#include "loop_ratio_reference.inc"
};

// Every half-hertz tone up to 48 kHz at five set frame rates, against a
// brute-force search with exact fractions.
TEST(GetNM, MatchesABruteForceSearch) {
  for (const Reference& r : kReference) {
    StreamCollection set;
    set.iBusFrequency = r.clock;
    set.iFrameRows = Module1::GetRowCtrl(r.rows);
    set.iFrameColumns = r.columns / 2 - 1;
    const double ffr = SetFrameRate(set);
    uint64_t h = 0xCBF29CE484222325u;
    int found = 0;
    for (int k = 1; k <= 96000; ++k) {
      const uint32_t v = GetNM(k / 2.0, ffr);
      if (v != 0) ++found;
      for (int b = 0; b < 4; ++b) {
        h ^= (v >> (8 * b)) & 0xFF;
        h *= 0x100000001B3u;
      }
    }
    EXPECT_EQ(found, r.found) << r.clock << " " << r.rows << "x" << r.columns;
    EXPECT_EQ(h, r.digest) << r.clock << " " << r.rows << "x" << r.columns;
  }
}

TEST(BraCapacity, LinesByTheSmallestFrame) {
  const struct {
    int64_t bits;
    std::string text;
    bool red;
  } cases[] = {{87, "A1 is not suitable for BRA transport.", true},
               {88, "11 bytes in a BRA block will always work.", false},
               {95, "11 bytes in a BRA block will always work.", false},
               {96, "12 bytes in a BRA block will always work.", false},
               {0, "A1 is not suitable for BRA transport.", true}};
  for (const auto& c : cases) {
    bool red = !c.red;
    EXPECT_EQ(BraCapacityText("A1", c.bits, red), c.text);
    EXPECT_EQ(red, c.red) << c.bits;
  }
}

MsgEvent Write(const std::string& reg, const std::string& data) {
  MsgEvent e("WRITE");
  e.ParameterValue[0] = "1";
  e.ParameterValue[1] = reg;
  e.ParameterValue[2] = data;
  return e;
}

TEST(FrameShape, LastShapeBeforePdmEnable) {
  const MsgEvent pdm("PDM Enable");
  const MsgEvent other("PING");
  const struct {
    const char* what;
    std::vector<MsgEvent> list;
    int64_t shape;
  } cases[] = {
      {"empty", {}, 0},
      {"both banks before", {Write("0x0060", "0x1A"), Write("0x70", "0x0B"), pdm}, 0x0B},
      {"writes after", {pdm, Write("0x0060", "0x1A"), Write("0x70", "0x0B")}, 3 * 8 + 7},
      {"first without enable", {Write("0x60", "0x22"), other}, 0x22},
      {"second without enable", {other, Write("0x60", "0x22")}, 3 * 8 + 7},
      {"decimal address", {Write("96", "0x15"), pdm}, 0x15},
      {"decimal bank 1", {Write("112", "0x16"), pdm}, 0x16},
      {"other register", {Write("0x61", "0x16"), pdm}, 3 * 8 + 7},
  };
  for (const auto& c : cases) EXPECT_EQ(GetFrameShape(c.list, 3, 7), c.shape) << c.what;
  EXPECT_EQ(GetFrameShape({other}, 0, 0), 0);
}

TEST(ClockDividers, CodesOfTheDividerList) {
  const struct {
    const char* text;
    int64_t code;
  } cases[] = {{"1", 16}, {"2", 17}, {"4", 18}, {"64", 22}, {"3", 9},  {"96", 14}, {"25", 4},
               {"50", 5}, {"100", 6}, {"5", -1}, {"128", -1}, {"", -1}, {"04", -1}, {" 4", -1}};
  for (const auto& c : cases) EXPECT_EQ(GetClockDiv(c.text), c.code) << c.text;
}

}  // namespace
}  // namespace plomar::feeds
