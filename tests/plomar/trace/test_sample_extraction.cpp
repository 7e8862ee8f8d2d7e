// Extraction of a detected stream's PCM words and flow values, or its PDM
// bits, from captured frames by the stream's slot map.
#include <gtest/gtest.h>

#include <vector>

#include "plomar/trace/sample_extraction.h"
#include "tests/plomar/trace/control_words.h"
#include "tests/plomar/trace/sample_fixture.h"

namespace plomar {
namespace {

using test::AddFrames;
using test::BitsOf;
using test::FrameFill;
using test::Join;
using test::SampleStream;

constexpr uint8_t kAddress = 3;
constexpr uint16_t kSsp = 1U << kAddress;

uint32_t Used(int64_t, int64_t) { return 1; }

struct SampleExtractionCapture {
  FrameList frames;
  ExtractionProgress progress;
};

TEST(SampleExtraction, PcmTakesSlotsInOrderChannelAfterChannelMostSignificantFirst) {
  struct Case {
    int length;
    int channels;
    std::vector<int> bits;
    std::vector<uint32_t> words;
  };
  const std::vector<Case> cases = {
      {16, 2, Join({BitsOf(0x8000, 16), BitsOf(0x0001, 16)}), {0x80000000U, 0x00010000U}},
      {24, 1, BitsOf(0xFFFFFF, 24), {0xFFFFFF00U}},
      // A 40-bit sample keeps its first 32 bits.
      {40, 1, Join({BitsOf(0x12345678, 32), BitsOf(0xFF, 8)}), {0x12345678U}},
  };
  for (const Case& c : cases) {
    SampleExtractionCapture cap;
    Stream s = SampleStream(1, 16, 1, Used);
    s.iSampleLength = c.length;
    s.iNbrOfChannels = c.channels;
    const auto frames = static_cast<int64_t>((c.bits.size() + 15) / 16);
    AddFrames(cap.frames, frames, c.bits, FrameFill{});
    s.iEndFrame = static_cast<uint32_t>(frames);
    ExtractPCM(cap.frames, kAddress, s, cap.progress);
    EXPECT_EQ(s.flgPCM, 1);
    EXPECT_EQ(s.iSamplesPCM, c.words) << "length " << c.length;
    EXPECT_TRUE(s.iFlowPCM.empty());
  }
}

// Block map of two flow bits (owner 9), then G groups of M channels of L bits.
uint32_t BlockOwner(int64_t pos, int length, int channels) {
  if (pos < 2) return kFlowOwnerCode;
  const int64_t sample = (pos - 2) / length;
  return static_cast<uint32_t>(1 + sample % channels + 16 * (sample / channels));
}

TEST(SampleExtraction, PcmFlowBitsGiveOneValuePerRowOfChannelWords) {
  // Two blocks of 2 channels x 4 bits; with two block groups the flow bits
  // come once per block and both of its rows carry them.
  for (const int groups : {1, 2}) {
    const int block = 2 + groups * 2 * 4;
    SampleExtractionCapture cap;
    Stream s = SampleStream(1, static_cast<uint8_t>(block), 1,
                            [](int64_t, int64_t pos) { return BlockOwner(pos, 4, 2); });
    s.iSampleLength = 4;
    s.iNbrOfChannels = 2;
    s.iPortFlowMode = 1;
    s.iBlockGroupCount = groups;
    std::vector<int> bits = Join({{1, 0}, BitsOf(0xA, 4), BitsOf(0x5, 4)});
    if (groups == 2) bits = Join({bits, BitsOf(0x3, 4), BitsOf(0xC, 4)});
    const std::vector<int> second = Join({{1, 1}, std::vector<int>(static_cast<size_t>(block - 2), 1)});
    bits = Join({bits, second});
    AddFrames(cap.frames, 2, bits, FrameFill{.cols = static_cast<uint8_t>(block)});
    s.iEndFrame = 2;
    ExtractPCM(cap.frames, kAddress, s, cap.progress);
    ASSERT_EQ(s.flgPCM, 1);
    if (groups == 1) {
      EXPECT_EQ(s.iSamplesPCM, (std::vector<uint32_t>{0xA0000000U, 0x50000000U, 0xF0000000U, 0xF0000000U}));
      EXPECT_EQ(s.iFlowPCM, (std::vector<uint8_t>{2, 3}));
    } else {
      EXPECT_EQ(s.iSamplesPCM.size(), 8U);
      EXPECT_EQ(s.iSamplesPCM[2], 0x30000000U);
      EXPECT_EQ(s.iFlowPCM, (std::vector<uint8_t>{2, 2, 3, 3}));
    }
  }
}

TEST(SampleExtraction, PcmSspCompletesTheCutBlockSoLaterSamplesKeepTheirChannels) {
  // Block: 2 flow bits, then 2 channels of 4 bits. Frame 0 gives the first
  // `cut` bits of block A; frame 1 carries the SSP and starts block B again
  // from its first bit; frame 2 gives the rest of B.
  const std::vector<int> a = {1, 1, 1, 0, 1, 1, 0, 1, 1, 0};
  const std::vector<int> b = {1, 0, 0, 1, 1, 1, 1, 1, 0, 0};
  struct Case {
    int cut;
    std::vector<uint32_t> words;
    std::vector<uint8_t> flows;
  };
  const std::vector<Case> cases = {
      // Cut inside the flow bits: nothing of A was stored.
      {1, {0x70000000U, 0xC0000000U}, {2}},
      // Cut right after the flow bits: A keeps its flow value and two 0 words.
      {2, {0, 0, 0x70000000U, 0xC0000000U}, {3, 2}},
      // Cut inside channel 0: the partial sample, then 0 for channel 1.
      {4, {0x80000000U, 0, 0x70000000U, 0xC0000000U}, {3, 2}},
      // Cut on the sample boundary: channel 1 gets a 0 word, no second flow.
      {6, {0xB0000000U, 0, 0x70000000U, 0xC0000000U}, {3, 2}},
  };
  for (const Case& c : cases) {
    SampleExtractionCapture cap;
    Stream s = SampleStream(1, 10, 2, [&](int64_t phase, int64_t pos) {
      const bool used = phase == 0 ? pos < c.cut : pos >= c.cut;
      return used ? BlockOwner(pos, 4, 2) : 0U;
    });
    s.iSampleLength = 4;
    s.iNbrOfChannels = 2;
    s.iPortFlowMode = 2;
    std::vector<int> bits(a.begin(), a.begin() + c.cut);
    bits.insert(bits.end(), b.begin(), b.end());
    FrameFill fill{.cols = 10};
    fill.used = [&](int64_t frame, int64_t slot) { return frame == 2 ? slot >= c.cut : slot < c.cut; };
    fill.ssp = [](int64_t frame) { return frame == 1 ? kSsp : uint16_t{0}; };
    AddFrames(cap.frames, 3, bits, fill);
    s.iEndFrame = 3;
    ExtractPCM(cap.frames, kAddress, s, cap.progress);
    EXPECT_EQ(s.flgPCM, 1);
    EXPECT_EQ(s.iSamplesPCM, c.words) << "cut " << c.cut;
    EXPECT_EQ(s.iFlowPCM, c.flows) << "cut " << c.cut;
  }
}

TEST(SampleExtraction, PatternPhaseFollowsTheDevicesSsp) {
  // P = 100 frames of 48 x 16 slots; only pattern frame 99 (map entries
  // 76,032 to 76,799) holds the stream, in its first row. An SSP of another
  // device and one in the first frame change nothing.
  SampleExtractionCapture cap;
  Stream s = SampleStream(48, 16, 100, [](int64_t phase, int64_t slot) { return phase == 99 && slot < 16 ? 1U : 0U; });
  ASSERT_EQ(s.iFrameBits.size(), 76'801U);
  s.iSampleLength = 16;
  s.iNbrOfChannels = 1;
  FrameFill fill{.rows = 48};
  fill.ssp = [](int64_t frame) { return frame == 0 ? kSsp : static_cast<uint16_t>(frame == 50 ? 1U << 5 : 0U); };
  std::vector<int> bits;
  for (int f = 0; f < 100; ++f) {
    const std::vector<int> row = f == 99 ? BitsOf(0x5AC3, 16) : std::vector<int>(16, 1);
    bits.insert(bits.end(), row.begin(), row.end());
    bits.insert(bits.end(), 47 * 16, 1);
  }
  AddFrames(cap.frames, 100, bits, fill);
  s.iEndFrame = 100;
  ExtractPCM(cap.frames, kAddress, s, cap.progress);
  EXPECT_EQ(s.flgPCM, 1);
  EXPECT_EQ(s.iSamplesPCM, (std::vector<uint32_t>{0x5AC30000U}));

  // P = 0: every frame reads pattern frame 0.
  SampleExtractionCapture zero;
  Stream z = SampleStream(1, 16, 0, [](int64_t, int64_t slot) { return slot < 8 ? 1U : 0U; });
  z.iSampleLength = 16;
  z.iNbrOfChannels = 1;
  AddFrames(zero.frames, 2, Join({BitsOf(0xAB, 8), std::vector<int>(8, 0), BitsOf(0xCD, 8)}), FrameFill{});
  z.iEndFrame = 2;
  ExtractPCM(zero.frames, kAddress, z, zero.progress);
  EXPECT_EQ(z.iSamplesPCM, (std::vector<uint32_t>{0xABCD0000U}));
}

TEST(SampleExtraction, MissingRowsFailTheWalkAndARetryStartsAfresh) {
  SampleExtractionCapture cap;
  Stream s = SampleStream(2, 16, 1, Used);
  s.iSampleLength = 16;
  s.iNbrOfChannels = 1;
  AddFrames(cap.frames, 3, std::vector<int>(96, 1), FrameFill{.rows = 2});
  cap.frames[1].Bits.resize(1);  // a frame with fewer rows than the stream's shape
  s.iEndFrame = 3;
  ExtractPCM(cap.frames, kAddress, s, cap.progress);
  EXPECT_EQ(s.flgPCM, 0);
  EXPECT_EQ(s.iSamplesPCM.size(), 2U);  // what frame 0 gave stays

  cap.frames[1].Bits.resize(2);
  ExtractPCM(cap.frames, kAddress, s, cap.progress);
  EXPECT_EQ(s.flgPCM, 1);
  EXPECT_EQ(s.iSamplesPCM.size(), 6U);

  // Frames past the capture and a map too short for the phase fail too.
  s.iEndFrame = 4;
  ExtractPCM(cap.frames, kAddress, s, cap.progress);
  EXPECT_EQ(s.flgPCM, 0);
  Stream short_map = SampleStream(2, 16, 1, Used);
  short_map.iNbrOfFrames = 2;
  short_map.iSampleLength = 16;
  short_map.iNbrOfChannels = 1;
  short_map.iEndFrame = 3;
  ExtractPCM(cap.frames, kAddress, short_map, cap.progress);
  EXPECT_EQ(short_map.flgPCM, 0);
}

TEST(SampleExtraction, EmptyRangeSucceedsWithNothingAndProgressCountsIn512Frames) {
  SampleExtractionCapture cap;
  Stream s = SampleStream(1, 16, 1, Used);
  s.iSampleLength = 16;
  s.iNbrOfChannels = 1;
  s.iStartFrame = s.iEndFrame = 5;
  ExtractPCM(cap.frames, kAddress, s, cap.progress);
  EXPECT_EQ(s.flgPCM, 1);
  EXPECT_TRUE(s.iSamplesPCM.empty());
  EXPECT_EQ(cap.progress.iFrameMaximum.load(), 0);

  AddFrames(cap.frames, 1100, {}, FrameFill{});
  s.iStartFrame = 10;
  s.iEndFrame = 1100;
  ExtractPCM(cap.frames, kAddress, s, cap.progress);
  EXPECT_EQ(cap.progress.iFrameMaximum.load(), 2);
  EXPECT_EQ(cap.progress.iFrameUpdate.load(), 1089 >> 9);
}

Stream PdmStream(int channels, uint8_t cols, const test::OwnerOf& owner) {
  Stream s = SampleStream(1, cols, 1, owner);
  s.iSampleLength = 1;
  s.iNbrOfChannels = channels;
  return s;
}

TEST(SampleExtraction, PdmDealsBitsToChannelsInTurnAndPacksWholeGroups) {
  // One channel: 100 bits give 3 words, the first bit in bit 0.
  {
    SampleExtractionCapture cap;
    Stream s = PdmStream(1, 10, Used);
    std::vector<int> bits(100, 0);
    bits[0] = bits[33] = bits[95] = bits[99] = 1;
    AddFrames(cap.frames, 10, bits, FrameFill{.cols = 10});
    s.iEndFrame = 10;
    ExtractPDM(cap.frames, kAddress, s, cap.progress);
    EXPECT_EQ(s.flgPDM, 1);
    EXPECT_EQ(s.iSamplesPDM, (std::vector<uint32_t>{1U, 2U, 0x80000000U}));
  }
  // Two channels: even bits to channel 0, odd ones to channel 1; flow-control
  // slots (owner 9) are skipped.
  {
    SampleExtractionCapture cap;
    Stream s = PdmStream(2, 16, [](int64_t, int64_t slot) { return slot < 2 ? kFlowOwnerCode : 1U; });
    std::vector<int> bits;
    for (int f = 0; f < 5; ++f) {
      bits.insert(bits.end(), {1, 1});  // flow bits
      for (int i = 0; i < 14; ++i) bits.push_back((f * 14 + i) % 2 == 0 ? 1 : 0);
    }
    AddFrames(cap.frames, 5, bits, FrameFill{});
    s.iEndFrame = 5;
    ExtractPDM(cap.frames, kAddress, s, cap.progress);
    EXPECT_EQ(s.iSamplesPDM, (std::vector<uint32_t>{0xFFFFFFFFU, 0U}));
  }
}

TEST(SampleExtraction, PdmSspInMidCycleGivesTheOtherChannelsAZeroBit) {
  // Two channels, three bits per frame: frame 0 deals ch0, ch1, ch0; the
  // SSP in frame 1 gives ch1 a 0 for that cycle and restarts at ch0.
  SampleExtractionCapture cap;
  Stream s = PdmStream(2, 3, Used);
  FrameFill fill{.cols = 3};
  fill.ssp = [](int64_t frame) { return frame == 1 ? kSsp : uint16_t{0}; };
  std::vector<int> bits(3 * 22, 1);
  AddFrames(cap.frames, 22, bits, fill);
  s.iEndFrame = 22;
  ExtractPDM(cap.frames, kAddress, s, cap.progress);
  ASSERT_EQ(s.iSamplesPDM.size(), 2U);
  EXPECT_EQ(s.iSamplesPDM[0], 0xFFFFFFFFU);
  EXPECT_EQ(s.iSamplesPDM[1], 0xFFFFFFFDU);  // bit 1 of channel 1 is the 0
}

TEST(SampleExtraction, PdmReadsItsOwnLaneAndRefusesChannelCountsOutsideOneToNine) {
  SampleExtractionCapture cap;
  Stream s = SampleStream(48, 2, 1, [](int64_t, int64_t slot) { return slot % 2 == 0 ? 1U : 0U; });
  s.iSampleLength = 1;
  s.iNbrOfChannels = 1;
  s.iDataLane = 1;
  std::vector<int> bits(96, 0);
  bits[0] = 1;  // row 0 of lane 1: entry 48 of the frame's row words
  FrameFill fill{.rows = 48, .cols = 2, .lanes = 2, .lane = 1};
  AddFrames(cap.frames, 1, bits, fill);
  for (size_t r = 0; r < 48; ++r) cap.frames[0].Bits.Set(r, 3);  // lane 0 is all ones
  s.iEndFrame = 1;
  ExtractPDM(cap.frames, kAddress, s, cap.progress);
  EXPECT_EQ(s.flgPDM, 1);
  EXPECT_EQ(s.iSamplesPDM, (std::vector<uint32_t>{1U}));
  EXPECT_EQ(cap.progress.iStreamLane.load(), 1);

  for (const int channels : {0, 10}) {
    s.iNbrOfChannels = channels;
    ExtractPDM(cap.frames, kAddress, s, cap.progress);
    EXPECT_EQ(s.flgPDM, 0) << channels;
    EXPECT_TRUE(s.iSamplesPDM.empty());
  }
}

// Frames of one row of 16 slots, each with its own row word and control word.
struct ClockStopFrame {
  uint16_t word;
  uint64_t cmd;
};
void AddClockStopFrames(FrameList& frames, const std::vector<ClockStopFrame>& list) {
  for (size_t f = 0; f < list.size(); ++f) {
    FrameContent& frame = frames.PrepareNext();
    frame.Rows = 1;
    frame.Columns = 16;
    frame.Bits.resize(1);
    frame.Bits.Set(0, list[f].word);
    frame.SSP = f == 0 ? kSsp : 0;
    frame.iCmd = list[f].cmd;
    frame.Command.emplace();
    frames.Publish();
  }
}

using test::AccessWord;
constexpr uint64_t kPing = test::kPingWord, kWrite = test::kWriteCode, kRead = test::kReadCode;

// A row word whose slots 8h to 8h + 7 carry v, first bit first; the other
// eight slots are 1.
uint16_t Half(uint8_t v, int h) {
  uint16_t word = 0;
  for (int i = 0; i < 8; ++i) word = static_cast<uint16_t>(word | (((v >> (7 - i)) & 1U) << (8 * h + i)));
  return static_cast<uint16_t>(word | (0xFFU << (8 * (1 - h))));
}

TEST(SampleExtraction, TheStoppingFrameAfterAClockStopIsNoFrameOfTheStream) {
  // A 16-bit stream of a two-frame pattern: pattern frame 0 takes slots 0-7,
  // frame 1 slots 8-15. Frame 2 writes SCP_Ctrl; frame 3 is all zero.
  Stream s = SampleStream(1, 16, 2, [](int64_t phase, int64_t slot) { return slot / 8 == phase ? 1U : 0U; });
  s.iSampleLength = 16;
  s.iNbrOfChannels = 1;
  struct Case {
    const char* what;
    uint64_t write;
    ClockStopFrame third;
    bool skipped;
    std::vector<uint32_t> words;
  };
  const std::vector<uint32_t> walked = {0x12340000U, 0x56000000U, 0x9ABC0000U};
  const std::vector<Case> cases = {
      // The pause's stopping frame is passed over: the pattern runs on after it.
      {"stopping frame", AccessWord(kWrite, 0x44, 0x02), {0, 0}, true, {0x12340000U, 0x56780000U, 0x9ABC0000U}},
      // A frame of the script after the write is walked as any.
      {"script frame",
       AccessWord(kWrite, 0x44, 0x02),
       {Half(0x78, 1), kPing},
       false,
       {0x12340000U, 0x56780000U, 0x9ABC0000U}},
      // No clock stop: the zero frame is walked.
      {"refused write", AccessWord(kWrite, 0x44, 0x02, true), {0, 0}, false, walked},
      {"clock-stop prepare", AccessWord(kWrite, 0x45, 0x02), {0, 0}, false, walked},
      {"bit 1 clear", AccessWord(kWrite, 0x44, 0xFD), {0, 0}, false, walked},
      {"read", AccessWord(kRead, 0x44, 0x02), {0, 0}, false, walked},
      {"write to the master", AccessWord(kWrite, 0x44, 0x02, false, 14), {0, 0}, false, walked},
      {"a slot set", AccessWord(kWrite, 0x44, 0x02), {Half(0x01, 1), 0}, false, {0x12340000U, 0x56010000U, 0x9ABC0000U}},
  };
  for (const Case& c : cases) {
    SampleExtractionCapture cap;
    std::vector<ClockStopFrame> list = {
        {Half(0x12, 0), kPing}, {Half(0x34, 1), kPing}, {Half(0x56, 0), c.write}, c.third};
    // After the third frame the pattern goes on at frame 1, or at frame 0
    // when that frame was walked as frame 1 of the pattern.
    if (c.skipped) list.push_back({Half(0x78, 1), kPing});
    list.push_back({Half(0x9A, 0), kPing});
    list.push_back({Half(0xBC, 1), kPing});
    AddClockStopFrames(cap.frames, list);
    s.iEndFrame = static_cast<uint32_t>(list.size());
    EXPECT_EQ(IsStoppingFrame(cap.frames, 3), c.skipped) << c.what;
    ExtractPCM(cap.frames, kAddress, s, cap.progress);
    EXPECT_EQ(s.flgPCM, 1) << c.what;
    EXPECT_EQ(s.iSamplesPCM, c.words) << c.what;
  }

  // A one-bit stream gets no bits from the stopping frame.
  SampleExtractionCapture pdm;
  Stream p = PdmStream(1, 16, Used);
  AddClockStopFrames(pdm.frames,
                     {{0x0001, kPing}, {0x8000, AccessWord(kWrite, 0x44, 0x02)}, {0, 0}, {0x00F0, kPing}, {0x0F00, kPing}});
  p.iEndFrame = 5;
  ExtractPDM(pdm.frames, kAddress, p, pdm.progress);
  EXPECT_EQ(p.flgPDM, 1);
  EXPECT_EQ(p.iSamplesPDM, (std::vector<uint32_t>{0x80000001U, 0x0F0000F0U}));
  // The first frame has none before it.
  EXPECT_FALSE(IsStoppingFrame(pdm.frames, 0));
}

TEST(SampleExtraction, TheTaskPicksPcmOrPdmAndReusesHeldSamples) {
  SampleExtractionCapture cap;
  AddFrames(cap.frames, 2, std::vector<int>(32, 1), FrameFill{});
  for (const int length : {0, 1, 2}) {
    Stream s = SampleStream(1, 16, 1, Used);
    s.iSampleLength = length;
    s.iNbrOfChannels = 1;
    s.iEndFrame = 2;
    EXPECT_TRUE(ExtractStreamSamples(cap.frames, kAddress, s, cap.progress));
    EXPECT_EQ(s.flgPCM, length > 1 ? 1 : 0) << length;
    EXPECT_EQ(s.flgPDM, length > 1 ? 0 : 1) << length;
  }
  // An extracted stream is not walked again.
  Stream s = SampleStream(1, 16, 1, Used);
  s.iSampleLength = 16;
  s.iNbrOfChannels = 1;
  s.flgPCM = 1;
  s.iSamplesPCM = {42};
  s.iEndFrame = 2;
  EXPECT_TRUE(ExtractStreamSamples(cap.frames, kAddress, s, cap.progress));
  EXPECT_EQ(s.iSamplesPCM, (std::vector<uint32_t>{42}));
}

}  // namespace
}  // namespace plomar
