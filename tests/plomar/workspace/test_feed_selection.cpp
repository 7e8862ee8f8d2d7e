// The Channel Feed Selector's logic: every feed Finish writes is read back by
// the opening, under either decimal separator.
#include <gtest/gtest.h>

#include "plomar/model/module1.h"
#include "plomar/workspace/feed_selection.h"
#include "tests/plomar/script/library_streams.h"

namespace plomar::workspace::test {
namespace {

// Each test runs on one shared Content, c_. ParameterValue[0] holds the stream definition and the
// feed of channel c sits at index c + 2, as do its Frequency, N and M, so channel 0 is checked at
// [2] and channel 3 at [5].
class FeedSelection : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    Module1::ResetGlobals();
    // Set A at Ffr 48000 (12.288 MHz, 64 x 8), stream A0 with 4 channels.
    StreamCollection& a = plomar::test::LibrarySet(0);
    // With two bit slots per clock, 12288000 * 2 / (64 * 8) gives the 48000 frames per second that
    // the N and M values below are worked out from. The two 3s are not the row and column counts
    // themselves.
    a.iBusFrequency = 12288000;
    a.iFrameRows = 3;
    a.iFrameColumns = 3;
    Stream s;
    s.Name = "Quad";
    s.iNbrOfChannels = 4;
    plomar::test::AddLibraryStream(0, s);
    c_.Name = "Set TG Stream";
    // Six values cover indexes 0 to 5, so the last of the four channels still has its feed inside
    // the count.
    c_.ParameterCount = 6;
    c_.ParameterValue[0] = "A0 - Quad";
  }
  void TearDown() override { Module1::ResetGlobals(); }
  const std::string& sep() const { return GetParam(); }

  Content c_;
};

TEST_P(FeedSelection, InitialStateForNoFeed) {
  // An empty feed, "None" and unknown text must all lead to the same starting state.
  for (const char* text : {"", "None", "something"}) {
    c_.ParameterValue[3] = text;
    const FeedSelectorView v = OpenFeedSelector(c_, 1, sep());
    EXPECT_EQ(v.Title, "Stream A0 feed selector");
    EXPECT_EQ(v.Choice, kWaveform);
    EXPECT_EQ(v.Frequency, "1000");
    EXPECT_EQ(v.Amplitude, "-10");
    EXPECT_EQ(v.NText, "N=1");
    EXPECT_EQ(v.MText, "M=1");
    // The frame counts expected in these tests fit the least common multiple of N and 15: N=1
    // gives 15, N=48 gives 240 and N=9 gives 45.
    EXPECT_EQ(v.FramesText, "15");
    EXPECT_EQ(v.BraInfo, "-");
    EXPECT_EQ(c_.Frequency[3], 0) << "nothing written";
  }
  c_.ParameterValue[0] = "None";
  EXPECT_EQ(OpenFeedSelector(c_, 0, sep()).Title, "Stream No feed selector");
}

TEST_P(FeedSelection, DefaultFeedsOpenAsWaveforms) {
  c_.ParameterValue[2] = "Sine: 1kHz; -3dBFs";
  FeedSelectorView v = OpenFeedSelector(c_, 0, sep());
  EXPECT_EQ(v.Choice, kWaveform);
  EXPECT_EQ(v.Waveform, 0);
  EXPECT_EQ(v.Frequency, "1000");
  EXPECT_EQ(v.Amplitude, "-3");
  // Opening also writes the parsed numbers back into c_. At 48000 frames per second a 1000 Hz tone
  // takes 48 frames per period, hence N=48 and M=1.
  EXPECT_EQ(c_.Frequency[2], 1000);
  EXPECT_EQ(c_.N[2], 48u);
  EXPECT_EQ(c_.M[2], 1u);
  EXPECT_EQ(v.NText, "N=48");
  EXPECT_EQ(v.FramesText, "240");
  // No exact ratio: N and M 0, and the frames line says so without dividing.
  c_.ParameterValue[2] = "Triangle: 10.000000kHz; -6.5dBFs";
  v = OpenFeedSelector(c_, 0, sep());
  EXPECT_EQ(v.Waveform, 2);
  // The stored text has a point whatever the separator, and only the displayed field is converted.
  EXPECT_EQ(v.Amplitude, "-6" + sep() + "5");
  // 48000 / 10000 is 4.8, which is not taken as an N and M pair, so the 48 and 1 left by the first
  // feed must be overwritten with 0.
  EXPECT_EQ(c_.N[2], 0u);
  EXPECT_EQ(c_.M[2], 0u);
  EXPECT_EQ(v.NText, "N=0");
  EXPECT_EQ(v.FramesText, "-");
}

// Every form Finish writes, read back by the opening.
TEST_P(FeedSelection, FinishThenOpen) {
  // The initialisers give choice, file name, test mode, waveform, frequency, amplitude and
  // register file name, in that order.
  struct Case {
    FeedSelectorInput in;
    std::string text;
  };
  // The paths with "Sine" and "BRA" in them check that the kind is not picked by finding such a
  // word anywhere in the text. The waveform cases mix point and comma on purpose: both are
  // accepted under either separator, and 1500.5 Hz is stored as 1.500500kHz.
  const Case cases[] = {
      {{kFromFile, "C:\\Business\\Sine\\a.txt", 0, 0, "", "", ""}, "File: C:\\Business\\Sine\\a.txt"},
      {{kFromFile, "C:\\Library\\BRA\\x.txt", 0, 0, "", "", ""}, "File: C:\\Library\\BRA\\x.txt"},
      {{kFromFile, "", 0, 0, "", "", ""}, "File: "},
      {{kTestMode, "", 0, 0, "", "", ""}, "PRBS"},
      {{kTestMode, "", 1, 0, "", "", ""}, "Static0"},
      {{kTestMode, "", 2, 0, "", "", ""}, "Static1"},
      {{kWaveform, "", 0, 0, "1000", "-10", ""}, "Sine: 1.000000kHz; -10dBFs"},
      {{kWaveform, "", 0, 1, "1500.5", "-3,5", ""}, "Square: 1.500500kHz; -3.5dBFs"},
      {{kWaveform, "", 0, 2, "1500,5", "-3", ""}, "Triangle: 1.500500kHz; -3dBFs"},
      {{kWaveform, "", 0, 0, "1234567", "0", ""}, "Sine: 1234.567000kHz; 0dBFs"},
      {{kBraFile, "", 0, 0, "", "", "C:\\bra\\t.xml"}, "BRA: File=C:\\bra\\t.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Set again for each case, so that a 0 afterwards can only come from Finish, which clears it
    // for a BRA file alone.
    c_.flgFileIsGenerated = 1;
    const FinishResult r = FinishFeed(c_, 3, c.in, sep());
    ASSERT_TRUE(r.Written);
    EXPECT_EQ(r.Text, c.text);
    EXPECT_EQ(c_.ParameterValue[5], c.text);
    EXPECT_EQ(c_.flgFileIsGenerated, c.in.Choice == kBraFile ? 0 : 1);
    const FeedSelectorView v = OpenFeedSelector(c_, 3, sep());
    EXPECT_EQ(v.Choice, c.in.Choice);
    switch (c.in.Choice) {
      case kFromFile:
        EXPECT_EQ(v.FileName, c.in.FileName);
        break;
      case kTestMode:
        EXPECT_EQ(v.TestMode, c.in.TestMode);
        break;
      case kWaveform:
        EXPECT_EQ(v.Waveform, c.in.Waveform);
        // Compared with the result and not with the input, because Finish rewrites the separator:
        // "1500,5" comes back as "1500.5" when the separator is a point.
        EXPECT_EQ(v.Frequency, r.Frequency) << "the field as Finish left it";
        EXPECT_EQ(v.Amplitude, r.Amplitude);
        EXPECT_EQ(r.Frequency.find(sep() == "." ? ',' : '.'), std::string::npos);
        break;
      case kBraFile:
        EXPECT_EQ(v.RegFileName, c.in.RegFileName);
        break;
    }
  }
}

TEST_P(FeedSelection, LoopRatioKeptOrCleared) {
  // A suggestion's ratio survives Finish at its frequency.
  c_.ParameterValue[2] = "Sine: 1kHz; -3dBFs";
  const auto items = SuggestionItems(c_, "10000", sep());
  ASSERT_EQ(items.size(), 2u);
  // Nine frames hold two periods here: 48000 * 2 / 9 = 10666.6667 Hz.
  EXPECT_EQ(items[1], "10666" + sep() + "6667 (N=9; M=2)");
  SuggestionResult s;
  ASSERT_TRUE(ApplySuggestion(c_, 0, items[1], s));
  EXPECT_EQ(s.Frequency, "10666" + sep() + "6667");
  EXPECT_EQ(s.NText, "N=9");
  EXPECT_EQ(s.MText, "M=2");
  EXPECT_EQ(s.FramesText, "45");
  // The input has no field for N and M, so the ratio has to reach Finish through c_. The rounded
  // text is about 0.00003 Hz off the exact value and the ratio stays; 10666.7 below is about 0.033
  // Hz off.
  FinishFeed(c_, 0, {kWaveform, "", 0, 1, s.Frequency, "-10", ""}, sep());
  EXPECT_EQ(c_.N[2], 9u);
  EXPECT_EQ(c_.M[2], 2u);
  EXPECT_NEAR(c_.Frequency[2], 10666.6667, 1e-9);
  // Off by more than 0.01 Hz: cleared.
  FinishFeed(c_, 0, {kWaveform, "", 0, 1, "10666.7", "-10", ""}, sep());
  EXPECT_EQ(c_.N[2], 0u);
  EXPECT_EQ(c_.M[2], 0u);
  // Another kind leaves the waveform's numbers alone.
  c_.N[2] = 5;
  c_.M[2] = 1;
  c_.Frequency[2] = 9600;
  FinishFeed(c_, 0, {kTestMode, "", 2, 0, "", "", ""}, sep());
  EXPECT_EQ(c_.ParameterValue[2], "Static1");
  EXPECT_EQ(c_.N[2], 5u);
  EXPECT_EQ(c_.Frequency[2], 9600);
  // No stream named: no frame rate, so any frequency clears the ratio.
  c_.ParameterValue[0] = "None";
  // The ratio still stored is 5 to 1, which would match 9600 Hz exactly at 48000 frames per
  // second, so only the missing stream can be what clears it.
  FinishFeed(c_, 0, {kWaveform, "", 0, 0, "9600", "-10", ""}, sep());
  EXPECT_EQ(c_.N[2], 0u);
  EXPECT_TRUE(SuggestionItems(c_, "1000", sep()).empty());

  SuggestionResult none;
  EXPECT_FALSE(ApplySuggestion(c_, 0, "junk", none));
  EXPECT_FALSE(FinishFeed(c_, 14, {}, sep()).Written) << "no slot for a 15th channel";
  // Channel -1 would land on index 1, which exists in the array, so it needs a refusal of its own.
  EXPECT_FALSE(FinishFeed(c_, -1, {}, sep()).Written);
}

TEST_P(FeedSelection, SuggestionsForAnEmptyField) {
  // An empty field counts as 1000, the same default the selector shows for no feed, while "0" is a
  // usable input and a negative one yields no items.
  EXPECT_EQ(SuggestionItems(c_, "", sep()), SuggestionItems(c_, "1000", sep()));
  EXPECT_EQ(SuggestionItems(c_, "0", sep()).size(), 11u);
  EXPECT_TRUE(SuggestionItems(c_, "-5", sep()).empty());
}

TEST_P(FeedSelection, BraCapacityOfTheStream) {
  // One channel of `bits` bits in every 512-slot frame of set A.
  auto add = [](const std::string& name, int64_t bits) {
    Stream s;
    s.Name = name;
    s.iPortEnable = 1;
    s.iSampleLength = bits;
    // A frame has 64 * 8 = 512 slots, so this interval means one sample per frame and the capacity
    // equals the sample length.
    s.iSampleInterval = 512;
    s.iHStart = 0;
    s.iHStop = 7;
    plomar::test::AddLibraryStream(0, s);
  };
  // The order of these calls fixes the names: Quad from SetUp is A0, so the four become A1 to A4.
  add("B87", 87);
  add("B88", 88);
  add("B95", 95);
  add("B96", 96);
  // The capacity is in bits and is rounded down to whole bytes: 88 and 95 both give 11, 96 gives
  // 12. The cases 87 and 88 lie on either side of the limit for being suitable at all.
  const struct {
    const char* definition;
    std::string line;
    bool red;
    int64_t capacity;
  } cases[] = {{"A1 - B87", "A1 is not suitable for BRA transport.", true, 87},
               {"A2 - B88", "11 bytes in a BRA block will always work.", false, 88},
               {"A3 - B95", "11 bytes in a BRA block will always work.", false, 95},
               {"A4 - B96", "12 bytes in a BRA block will always work.", false, 96}};
  for (const auto& c : cases) {
    c_.ParameterValue[0] = c.definition;
    c_.ParameterValue[2] = "BRA: File=C:\\t.xml";
    const FeedSelectorView v = OpenFeedSelector(c_, 0, sep());
    EXPECT_EQ(v.Choice, kBraFile);
    EXPECT_EQ(v.RegFileName, "C:\\t.xml");
    EXPECT_EQ(v.MinCapacity, c.capacity) << c.definition;
    EXPECT_EQ(v.BraInfo, c.line);
    EXPECT_EQ(v.BraInfoRed, c.red);
  }
  // A definition that names no stream leaves the line as it was.
  c_.ParameterValue[0] = "None";
  const FeedSelectorView v = OpenFeedSelector(c_, 0, sep());
  // The feed text of the last case is still in place, so the choice stays BRA even though no
  // stream can be looked up.
  EXPECT_EQ(v.Choice, kBraFile);
  EXPECT_EQ(v.BraInfo, "-");
}

INSTANTIATE_TEST_SUITE_P(Separators, FeedSelection, ::testing::Values(".", ","));

TEST(FeedControls, ChoiceEnablesItsGroup) {
  // The values 4 and -1 lie just outside the known choices and must leave every group disabled.
  const struct {
    int choice;
    bool known, file, test, wave, bra;
  } cases[] = {{0, true, true, false, false, false},  {1, true, false, true, false, false},
               {2, true, false, false, true, false},  {3, true, false, false, false, true},
               {4, false, false, false, false, false}, {-1, false, false, false, false, false}};
  for (const auto& c : cases) {
    const FeedControls f = FeedControlsFor(c.choice);
    EXPECT_EQ(f.Known, c.known) << c.choice;
    EXPECT_EQ(f.File, c.file) << c.choice;
    EXPECT_EQ(f.TestMode, c.test) << c.choice;
    EXPECT_EQ(f.Waveform, c.wave) << c.choice;
    EXPECT_EQ(f.Bra, c.bra) << c.choice;
  }
}

}  // namespace
}  // namespace plomar::workspace::test
