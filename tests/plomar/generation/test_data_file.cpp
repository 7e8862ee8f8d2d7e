// The data file generator without its window: stream timing and the lines
// of the data file.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "plomar/generation/data_file.h"
#include "tests/support/temp_base.h"

namespace plomar {
namespace {

#include "tests/plomar/generation/tone_reference.inc"

TimingInputs Opening() { return TimingInputs{}; }

TEST(DataFileTiming, FiguresOfTheTimingTable) {
  struct Case {
    const char* what;
    TimingInputs in;
    int64_t frameCycle, blockCycle, repeat, valid, framesInLoop, dataBlocks, validSamples;
    double channelRate;
    double sspMax;
  };
  auto with = [](auto change) {
    TimingInputs in = Opening();
    change(in);
    return in;
  };
  const std::vector<Case> cases = {
      {"opening", Opening(), 16, 3, 1, 1, 3840, 720, 720, 48000, 240},
      {"push 44.1", with([](TimingInputs& i) { i.flowMode = 1, i.sampleRateKHz = 44.1; }), 16, 3, 160, 147, 7680,
       1440, 1323, 48000, 480},
      {"push 96", with([](TimingInputs& i) { i.flowMode = 1, i.sampleRateKHz = 96; }), 16, 3, 1, 2, 3840, 720, 1440,
       48000, 240},
      {"interval 0", with([](TimingInputs& i) { i.sampleInterval = 0; }), 1, 96, 1, 1, 3840, 368640, 368640,
       24576000, 3840},
      {"interval 70000", with([](TimingInputs& i) { i.sampleInterval = 70000; }), 2048, 3, 1, 1, 30720, 45, 45, 375,
       15},
      {"rows 15 reserved", with([](TimingInputs& i) { i.rowCode = 15; }), 16, 3, 1, 1, 3840, 720, 720, 48000, 240},
      {"997 Hz", with([](TimingInputs& i) { i.toneHz = 997; }), 16, 3, 1, 1, 768000, 144000, 144000, 48000, 48000},
      {"147 rows", with([](TimingInputs& i) { i.rowCode = 7; }), 256, 147, 1, 1, 80248162560, 46079999595,
       46079999595, 48000, 80248162560.0 / 256},
      {"9.6 MHz 50 x 4", with([](TimingInputs& i) { i.busMHz = 9.6, i.rowCode = 1, i.columnCode = 1,
                                                   i.sampleInterval = 200, i.sampleSize = 16; }),
       1, 1, 1, 1, 480, 480, 480, 96000, 480},
  };
  for (const Case& c : cases) {
    const Timing t = ComputeTiming(c.in);
    EXPECT_TRUE(t.computed) << c.what;
    EXPECT_EQ(t.iFrameCycle, c.frameCycle) << c.what;
    EXPECT_EQ(t.iBlockCycle, c.blockCycle) << c.what;
    EXPECT_EQ(t.iRepeatPeriod, c.repeat) << c.what;
    EXPECT_EQ(t.iNbrValid, c.valid) << c.what;
    EXPECT_EQ(t.iNbrOfFramesInLoop, c.framesInLoop) << c.what;
    EXPECT_EQ(t.iNbrOfDataBlocks, c.dataBlocks) << c.what;
    EXPECT_EQ(t.iNbrOfValidSamples, c.validSamples) << c.what;
    EXPECT_DOUBLE_EQ(t.fChannelRate, c.channelRate) << c.what;
    EXPECT_DOUBLE_EQ(t.sspMaximum, c.sspMax) << c.what;
  }
  const Timing open = ComputeTiming(Opening());
  EXPECT_EQ(open.iBusFrequency, 12'288'000);
  EXPECT_EQ(open.iFrameSize, 96);
  EXPECT_DOUBLE_EQ(open.fFrameRate, 256000.0);
  EXPECT_DOUBLE_EQ(open.fSampleRate, 48000.0);
  const TimingTexts texts = TimingCaptions(open);
  EXPECT_EQ(texts.framesInLoop, "block(s) of 3840 frames");
  EXPECT_EQ(texts.emptyFrames, "Add an extra 3 nil data block(s) at the beginning");
  EXPECT_EQ(texts.ssp, "SSP can be set every 16 (max 240) frames");
  EXPECT_EQ(texts.frameRate, "Frame Rate : 256 kHz");
  EXPECT_TRUE(ComputeTiming(with([](TimingInputs& i) { i.sampleInterval = 0; })).intervalClamped);
}

TEST(DataFileTiming, ChannelLimitBusClockRoundingAndRatesThatCannotBeComputed) {
  struct Channels {
    int64_t size, flow, chosen, limit, kept;
  };
  for (const Channels& c : std::vector<Channels>{
           {8, 0, 8, 8, 8}, {8, 1, 8, 7, 7}, {32, 0, 3, 2, 2}, {32, 2, 3, 1, 1}, {63, 1, 1, 0, 0}, {64, 2, 2, 0, 0},
           {24, 0, 0, 2, 0}}) {
    TimingInputs in = Opening();
    in.sampleSize = c.size;
    in.flowMode = c.flow;
    in.channels = c.chosen;
    const Timing t = ComputeTiming(in);
    EXPECT_EQ(t.channelLimit, c.limit) << c.size << "/" << c.flow;
    EXPECT_EQ(t.iNbrOfChannels, c.kept) << c.size << "/" << c.flow;
  }
  TimingInputs mhz = Opening();
  mhz.busMHz = 1.001;
  EXPECT_EQ(ComputeTiming(mhz).iBusFrequency, 1'001'000);
  mhz.busMHz = 9.6;
  EXPECT_EQ(ComputeTiming(mhz).iBusFrequency, 9'600'000);

  // Rates of zero or below leave the frame block undefined: "-", no file.
  for (auto change : std::vector<void (*)(TimingInputs&)>{
           [](TimingInputs& i) { i.busMHz = 0; }, [](TimingInputs& i) { i.busMHz = -5; },
           [](TimingInputs& i) { i.flowMode = 1, i.sampleRateKHz = 0; },
           [](TimingInputs& i) { i.flowMode = 1, i.sampleRateKHz = -3; }, [](TimingInputs& i) { i.toneHz = 1e300; },
           [](TimingInputs& i) { i.toneHz = 0.0001; }, [](TimingInputs& i) { i.columnCode = 9; }}) {
    TimingInputs in = Opening();
    change(in);
    const Timing t = ComputeTiming(in);
    EXPECT_FALSE(t.computed);
    EXPECT_EQ(TimingCaptions(t).framesInLoop, "block(s) of - frames");
  }

  // A tone of 0 Hz or below repeats every frame: the block is that of the
  // other cycles alone, so PRBS, static and DC data still get a file.
  for (double hz : {0.0, -5.0}) {
    TimingInputs in = Opening();
    in.toneHz = hz;
    in.dataMode = 1;
    const Timing t = ComputeTiming(in);
    EXPECT_TRUE(t.computed) << hz;
    TimingInputs none = Opening();
    none.toneHz = t.fFrameRate;  // one period per frame
    EXPECT_EQ(t.iNbrOfFramesInLoop, ComputeTiming(none).iNbrOfFramesInLoop) << hz;
    EXPECT_EQ(t.iNbrOfDataBlocks, ComputeTiming(none).iNbrOfDataBlocks) << hz;
  }
}

TEST(DataFileFields, RealAndIntegerReadingsOfHalfTypedTexts) {
  struct Real {
    const char* text;
    double value;
  };
  for (const Real& c : std::vector<Real>{{"12.288", 12.288}, {"12,288", 12.288}, {"", 0}, {"abc", 0}, {"-", 0},
                                         {"12,", 12}, {"12.", 12}, {",5", 0.5}, {"-6", -6}, {" 44.1kHz", 44.1},
                                         {"1e3", 1000}, {"1e", 1}, {"2E-1", 0.2}, {"1.2.3", 1.2}, {"+7", 7}}) {
    EXPECT_DOUBLE_EQ(FieldReal(c.text), c.value) << c.text;
  }
  EXPECT_TRUE(std::isinf(FieldReal("1e999")));
  struct Integer {
    const char* text;
    int64_t value;
  };
  for (const Integer& c : std::vector<Integer>{
           {"512", 512}, {"15 - Reserved", 15}, {"7 - 147 rows", 7}, {"-3", -3}, {"", 0}, {"x", 0}, {"12.9", 12}}) {
    EXPECT_EQ(FieldInteger(c.text), c.value) << c.text;
  }
}

TEST(DataFileFields, OpeningFieldsGiveTheOpeningFiguresWhicheverDecimalPoint) {
  TimingFields fields;
  const TimingInputs in = ReadTimingFields(fields);
  EXPECT_EQ(in.rowCode, 0);
  EXPECT_EQ(in.sampleInterval, 512);
  EXPECT_DOUBLE_EQ(in.toneDbfs, -6);
  const Timing open = ComputeTiming(in);
  EXPECT_EQ(open.iBusFrequency, 12'288'000);
  EXPECT_EQ(open.iNbrOfFramesInLoop, 3840);
  fields.busMHz = "12,288";
  EXPECT_EQ(ComputeTiming(ReadTimingFields(fields)).iBusFrequency, 12'288'000);
  fields.busMHz = "1,001";  // the nearest Hz, not 1,000,999
  EXPECT_EQ(ComputeTiming(ReadTimingFields(fields)).iBusFrequency, 1'001'000);
  fields.busMHz = "";
  EXPECT_FALSE(ComputeTiming(ReadTimingFields(fields)).computed);
  fields = TimingFields{};
  fields.rowItem = "15 - Reserved";
  EXPECT_EQ(ComputeTiming(ReadTimingFields(fields)).iFrameRows, 48);
}

TEST(DataFileFields, FrameBlockCountDcWordAndTheLargeFileQuestion) {
  const Timing open = ComputeTiming(Opening());
  struct Count {
    const char* text;
    int64_t blocks;
    bool corrected;
  };
  for (const Count& c : std::vector<Count>{{"1", 1, false}, {"3", 3, false}, {"0", 1, true}, {"-4", 1, true},
                                           {"", 1, true}, {"2 blocks", 2, false}}) {
    bool corrected = false;
    DataFileFields f;
    f.frameBlocks = c.text;
    EXPECT_EQ(ReadDataFileFields(open, f, corrected).frameBlocks, c.blocks) << c.text;
    EXPECT_EQ(corrected, c.corrected) << c.text;
  }
  bool corrected = false;
  DataFileFields f;
  f.dcValue = "0x12345678";
  f.nilBlocks = false;
  f.toneSource = false;
  const DataFileRun run = ReadDataFileFields(open, f, corrected);
  EXPECT_EQ(run.dcWord, 0x12345678U);
  EXPECT_FALSE(run.nilBlocks);
  EXPECT_FALSE(run.toneSource);
  EXPECT_TRUE(run.dither);
  EXPECT_EQ(run.timing.iNbrOfDataBlocks, 720);

  EXPECT_EQ(LargeDataFileQuestion(80'248'162'560, 1'444'466'926'080),
            "The data file will hold 80248162560 lines (1.4 TB). Do you want to write it?");
  EXPECT_EQ(LargeDataFileQuestion(7'200'003, 129'600'054),
            "The data file will hold 7200003 lines (129.6 MB). Do you want to write it?");
  EXPECT_EQ(LargeDataFileQuestion(72'000'000, 1'296'000'000),
            "The data file will hold 72000000 lines (1.3 GB). Do you want to write it?");
}

// The data lines of a run with the given timing changes.
std::vector<std::string> WrittenLines(DataFileRun run, int64_t count = -1) {
  std::vector<std::string> out;
  WriteDataLines(run, [&](std::string_view line) {
    if (count < 0 || static_cast<int64_t>(out.size()) < count) out.emplace_back(line);
  });
  return out;
}

DataFileRun Writer(int64_t size, int64_t channels, int64_t dataMode, int64_t flow = 0) {
  TimingInputs in = Opening();
  in.sampleSize = size;
  in.channels = 8;
  in.flowMode = flow;
  in.dataMode = dataMode;
  DataFileRun run;
  run.timing = ComputeTiming(in);
  run.timing.iNbrOfChannels = channels;
  run.normal = [] { return 0.0; };
  return run;
}

TEST(DataFileWriter, PrbsStaticDcAndToneLines) {
  const auto prbs24 = WrittenLines(Writer(24, 1, 1), 170);
  EXPECT_EQ(std::vector<std::string>(prbs24.begin(), prbs24.begin() + 4),
            (std::vector<std::string>{"C88DB80000000000", "B32D930000000000", "AAED690000000000", "FE6F740000000000"}));
  EXPECT_EQ(prbs24[85], prbs24[0]);
  EXPECT_NE(prbs24[84], prbs24[0]);
  EXPECT_EQ(WrittenLines(Writer(1, 1, 1), 16), (std::vector<std::string>{"1", "1", "0", "0", "1", "0", "0", "0", "1", "0", "0",
                                                                "0", "1", "1", "0", "1"}));
  // Only channel 0 carries the pattern.
  EXPECT_EQ(WrittenLines(Writer(8, 3, 1), 1)[0], "C800000000000000");

  EXPECT_EQ(WrittenLines(Writer(24, 2, 3), 1)[0], "FFFFFFFFFFFF0000");
  DataFileRun push = Writer(16, 3, 3, 1);
  push.timing.iNbrValid = 1, push.timing.iRepeatPeriod = 2;
  EXPECT_EQ(WrittenLines(push, 2), (std::vector<std::string>{"0000000000000000", "7FFFFFFFFFFFC000"}));
  DataFileRun pull = Writer(16, 3, 3, 2);
  pull.timing.iNbrValid = 1, pull.timing.iRepeatPeriod = 1;
  EXPECT_EQ(WrittenLines(pull, 1)[0], "BFFFFFFFFFFFC000");

  for (const bool dither : {false, true}) {
    DataFileRun dc = Writer(24, 2, 0);
    dc.toneSource = false;
    dc.dcWord = 0x12345678;
    dc.dither = dither;
    dc.normal = [] { return 3.0; };
    EXPECT_EQ(WrittenLines(dc, 1)[0], "1234561234560000");
  }

  DataFileRun tone = Writer(16, 1, 0);
  tone.timing.fToneAmplitude = -6;
  EXPECT_EQ(WrittenLines(tone, 6), (std::vector<std::string>{"0000000000000000", "085F000000000000", "109A000000000000",
                                                       "188C000000000000", "2013000000000000", "270D000000000000"}));
  DataFileRun pdm = Writer(1, 1, 0);
  pdm.timing.fToneAmplitude = -6;
  pdm.timing.fSampleRate = 3'072'000;
  EXPECT_EQ(WrittenLines(pdm, 16), (std::vector<std::string>{"1", "1", "0", "1", "0", "0", "1", "1", "0", "0", "1", "0", "1",
                                                       "1", "0", "1"}));
  DataFileRun silent = Writer(1, 1, 0);
  silent.timing.fToneFrequency = 0;
  const auto zeros = WrittenLines(silent, 20);
  EXPECT_EQ(std::vector<std::string>(zeros.begin(), zeros.begin() + 7),
            (std::vector<std::string>{"1", "1", "0", "1", "0", "0", "1"}));
  for (size_t i = 7; i < zeros.size(); ++i) EXPECT_EQ(zeros[i], "0") << i;
}

TEST(DataFileWriter, ToneMatchesTheNumpyReference) {
  DataFileRun run = Writer(24, 1, 0);
  run.timing.fToneAmplitude = -3;
  run.frameBlocks = 2;  // 720 data blocks a frame block
  const auto lines = WrittenLines(run, 1000);
  ASSERT_EQ(lines.size(), 1000U);
  for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(lines[i], kToneReference[i]) << i;
}

TEST(DataFileWriter, PrbsFollowsTheLfsrOfItsPolynomial) {
  // x^8 + x^6 + x^3 + x^2 + 1: each bit the XOR of those 2, 5, 6 and 8 before.
  const auto lines = WrittenLines(Writer(1, 1, 1), 600);
  std::vector<int> bits;
  for (const auto& l : lines) bits.push_back(l == "1" ? 1 : 0);
  for (size_t n = 8; n < bits.size(); ++n) {
    ASSERT_EQ(bits[n], bits[n - 2] ^ bits[n - 5] ^ bits[n - 6] ^ bits[n - 8]) << n;
  }
  for (size_t n = 0; n + 255 < bits.size(); ++n) ASSERT_EQ(bits[n], bits[n + 255]);
}

TEST(DataFileWriter, FlowPatternNilLinesAndCounts) {
  DataFileRun run = Writer(24, 1, 3, 1);
  run.timing.iNbrValid = 147;
  run.timing.iRepeatPeriod = 160;
  run.timing.iNbrOfDataBlocks = 320;
  const auto lines = WrittenLines(run);
  ASSERT_EQ(lines.size(), 320U);
  EXPECT_EQ(lines[0], "0000000000000000");
  EXPECT_EQ(std::count(lines.begin(), lines.begin() + 160, "7FFFFFC000000000"), 147);

  // No channel: only the flow flag; three nil lines lead, also for 1-bit samples.
  DataFileRun none = Writer(24, 0, 3, 2);
  none.timing.iNbrValid = none.timing.iRepeatPeriod = 1;
  EXPECT_EQ(WrittenLines(none, 1)[0], "8000000000000000");
  DataFileRun nil = Writer(1, 1, 3);
  nil.nilBlocks = true;
  nil.timing.iBlockCycle = 3;
  EXPECT_EQ(WrittenLines(nil, 4), (std::vector<std::string>{"0000000000000000", "0000000000000000", "0000000000000000",
                                                      "1"}));
  DataFileRun blocks = Writer(24, 1, 2);
  blocks.frameBlocks = 0;
  EXPECT_EQ(static_cast<int64_t>(WrittenLines(blocks).size()), blocks.timing.iNbrOfDataBlocks);
  blocks.frameBlocks = 3;
  EXPECT_EQ(DataFileLines(blocks), 3 * blocks.timing.iNbrOfDataBlocks);
  EXPECT_EQ(DataFileBytes(blocks), 18 * 3 * blocks.timing.iNbrOfDataBlocks);
}

TEST(DataFileWriter, WideSamplesKeepAllTheirBitsAndPeaksAreClipped) {
  // 48-bit Static_1 and PRBS fill 48 bits of the word.
  EXPECT_EQ(WrittenLines(Writer(48, 1, 3), 1)[0], "FFFFFFFFFFFF0000");
  const auto prbs48 = WrittenLines(Writer(48, 1, 1), 1)[0];
  EXPECT_EQ(prbs48.substr(0, 6), "C88DB8");  // the sequence continues through all 48 bits
  EXPECT_NE(prbs48.substr(6, 6), "000000");
  EXPECT_EQ(prbs48.substr(12), "0000");
  // A full-scale 64-bit tone is scaled by 2^63; 0 dBFS and above clip.
  DataFileRun peak = Writer(32, 1, 0);
  peak.timing.fToneAmplitude = 6;
  peak.timing.fToneFrequency = 12000;  // the second sample is the peak
  EXPECT_EQ(WrittenLines(peak, 2)[1], "7FFFFFFF00000000");
  DataFileRun wide = Writer(64, 1, 0);
  wide.timing.fToneAmplitude = 0;
  wide.timing.fToneFrequency = 12000;
  EXPECT_EQ(WrittenLines(wide, 2)[1], "7FFFFFFFFFFFFFFF");
}

TEST(DataFileWriter, DitherIsScaledToHalfAnLsbAndItsSourceIsNormal) {
  DataFileRun run = Writer(32, 1, 0);
  run.timing.fToneAmplitude = -1000;  // silence
  run.dither = true;
  run.normal = [] { return 4.0; };
  EXPECT_EQ(WrittenLines(run, 1)[0], "0000000200000000");  // 4 x 2^-32 x 2^31
  auto source = DitherSource();
  double sum = 0, squares = 0;
  constexpr int kDraws = 200'000;
  for (int i = 0; i < kDraws; ++i) {
    const double g = source();
    sum += g, squares += g * g;
  }
  EXPECT_NEAR(sum / kDraws, 0.0, 0.02);
  EXPECT_NEAR(std::sqrt(squares / kDraws), 1.0, 0.02);
}

TEST(DataFileWriter, FileIsReplacedOnlyWhenEveryLineWasWritten) {
  qvo::test::TempBase base;
  const auto file = base.path() / "DataFile.txt";
  ASSERT_TRUE(platform::AtomicWrite(file, "old"));
  DataFileRun run = Writer(24, 1, 2);
  std::atomic<bool> cancel{true};
  EXPECT_EQ(WriteDataFile(run, file, &cancel), DataFileResult::kCancelled);
  EXPECT_EQ(platform::ReadFile(file).value_or(""), "old");
  EXPECT_EQ(WriteDataFile(run, base.path() / "missing" / "DataFile.txt"), DataFileResult::kWriteFailed);
  std::atomic<int64_t> done{0};
  EXPECT_EQ(WriteDataFile(run, file, nullptr, &done), DataFileResult::kWritten);
  const std::string text = platform::ReadFile(file).value_or("");
  EXPECT_EQ(text.size(), 18U * 720);
  EXPECT_EQ(text.substr(0, 18), "0000000000000000\r\n");
  EXPECT_EQ(done.load(), 720);
}

}  // namespace
}  // namespace plomar
