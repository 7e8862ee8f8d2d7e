// The data stream viewer's texts and tables without a window: headings, stage
// texts, FFT size choices, sample table rows, browsing, the stream panel and
// the trace position of a list row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plomar/trace/stream_view.h"

namespace plomar {
namespace {

// Builds a PCM stream whose words are interleaved by channel, so with two channels words 0 and 1
// form block 0. The port mask gets one low bit per channel: 2 channels give (1 << 2) - 1 = 0b11.
Stream StreamViewPcm(int length, int channels, std::vector<uint32_t> words, std::vector<uint8_t> flow = {}) {
  Stream s;
  s.iSampleLength = length;
  s.iNbrOfChannels = channels;
  s.iPortEnable = (1 << channels) - 1;
  s.iSamplesPCM = std::move(words);
  s.iFlowPCM = std::move(flow);
  // The mode is taken from the member because the parameter has already been moved from. No flow
  // values means mode 0, and the rows are then expected to show a sample in each block.
  s.iPortFlowMode = s.iFlowPCM.empty() ? 0 : 1;
  s.fSampleRate = 48.0;
  s.flgPCM = 1;
  return s;
}

TEST(StreamView, HeadingsWidthsAndTestModeTexts) {
  // Bit n of the mask stands for channel n + 1, so 0b101 gives Ch 1 and Ch 3. A tab follows the
  // last heading too.
  EXPECT_EQ(StreamListHeadings(0b101), "Block ID\tRT\tCh 1\tCh 3\t");
  EXPECT_EQ(StreamListHeadings(0), "Block ID\tRT\t");
  EXPECT_EQ(StreamListHeadings(0x80), "Block ID\tRT\tCh 8\t");
  EXPECT_STREQ(StreamListColumnWidths(true), "80,30,74,74,74,74,74,74,74,74");
  EXPECT_STREQ(StreamListColumnWidths(false), "80,30,36,36,36,36,36,36,36,36");
  // Sized from the widest value at the font in use: kept where it fits with
  // its margins, widened where it would be cut (a large font's "0xFFFFFFFF").
  EXPECT_EQ(StreamListColumnWidths(true, 68), "80,30,74,74,74,74,74,74,74,74");
  // The widest value gets 6 added as margin: 82 + 6 = 88 replaces the default 74, while 68 + 6 =
  // 74 just fits above. The first two columns keep their widths.
  EXPECT_EQ(StreamListColumnWidths(true, 82), "80,30,88,88,88,88,88,88,88,88");
  EXPECT_EQ(StreamListColumnWidths(false, 8), "80,30,36,36,36,36,36,36,36,36");
  EXPECT_EQ(TestModeText(0), "");
  EXPECT_EQ(TestModeText(1), "PRBS Test Mode enabled");
  EXPECT_EQ(TestModeText(2), "Static0 Test Mode enabled");
  EXPECT_EQ(TestModeText(3), "Static1 Test Mode enabled");
  // Two bit slots pass per clock cycle, so 64 x 8 = 512 slots at 12.288 MHz last 512 / 24,576,000
  // s, about 20.8 microseconds. A clock of 0 gives 0 rather than a division by zero.
  EXPECT_NEAR(FrameDuration(64, 8, 12'288'000), 512.0 / 24'576'000.0, 1e-15);
  EXPECT_EQ(FrameDuration(64, 8, 0), 0.0);
}

TEST(StreamView, StreamReferenceNamesOnlyAnExistingStream) {
  TraceModel model;
  model.CapturedDevices.resize(2);
  model.CapturedDevices[1].Ports.resize(1);
  model.CapturedDevices[1].Ports[0].Streams.resize(3);
  // The three numbers are positions in the vectors, not bus addresses or port numbers. The result
  // points into the model, so it stays valid only while those vectors are not resized.
  const StreamPlace found = FindStream(model, {1, 0, 2});
  ASSERT_NE(found.stream, nullptr);
  EXPECT_EQ(found.stream, &model.CapturedDevices[1].Ports[0].Streams[2]);
  EXPECT_EQ(found.device, &model.CapturedDevices[1]);
  // Each index is tried below zero and one past its end; {0, 0, 0} names a device that exists but
  // has no ports.
  for (const StreamRef ref : {StreamRef{-1, 0, 0}, StreamRef{1, -1, 0}, StreamRef{1, 0, -1}, StreamRef{2, 0, 0},
                              StreamRef{0, 0, 0}, StreamRef{1, 1, 0}, StreamRef{1, 0, 3}}) {
    EXPECT_EQ(FindStream(model, ref).stream, nullptr) << ref.device << ref.port << ref.stream;
  }
  model.iAxSlaveID = 1;
  model.iAxPortID = 0;
  model.iAxStreamID = 2;
  EXPECT_EQ(SelectedStreamRef(model), (StreamRef{1, 0, 2}));
}

TEST(StreamView, StageTextsOfTheTwoTimers) {
  const std::vector<std::string> all = {"",
                                        "PCM Sample Processing...",
                                        "PDM Bits Extraction...",
                                        "PDM Sample Processing...",
                                        "PDM Sample Decimation...",
                                        "Verify PRBS pattern integrity...",
                                        "Verify Static0 pattern integrity...",
                                        "Verify Static1 pattern integrity...",
                                        ""};
  for (int stage = 0; stage <= 8; ++stage) {
    EXPECT_EQ(StageText(stage, false), all[static_cast<size_t>(stage)]) << stage;
    // With the second argument true, only stages 3 and 4 have a text; the other stages must give
    // an empty string, not the text of the first form.
    EXPECT_EQ(StageText(stage, true), stage == 3 || stage == 4 ? all[static_cast<size_t>(stage)] : "") << stage;
  }
}

TEST(StreamView, FFTSizeChoicesFollowTheSampleCountAndTheView) {
  struct Case {
    int64_t samples;
    bool pcm;
    uint8_t pdmMode;
    std::vector<std::string> sizes;
    int64_t automatic;
  };
  // The sizes are powers of two no larger than the sample count, from 256 to 16384 for PCM and
  // from 4096 to 262144 for PDM mode 0; PDM mode 1 starts at 256 like PCM. Below the smallest size
  // a single power of two remains: 199 gives 128 and 2000 PDM samples give 1024. The automatic
  // size is the largest one listed, or 0 without samples.
  const std::vector<Case> cases = {
      {99999, true, 0, {"256", "512", "1024", "2048", "4096", "8192", "16384"}, 16384},
      {999, true, 0, {"256", "512"}, 512},
      {199, true, 0, {"128"}, 128},
      {16384, true, 0, {"256", "512", "1024", "2048", "4096", "8192", "16384"}, 16384},
      {16383, true, 0, {"256", "512", "1024", "2048", "4096", "8192"}, 8192},
      {3'000'000, false, 0, {"4096", "8192", "16384", "32768", "65536", "131072", "262144"}, 262144},
      {2000, false, 0, {"1024"}, 1024},
      {15625, false, 1, {"256", "512", "1024", "2048", "4096", "8192"}, 8192},
      {1, true, 0, {"1"}, 1},
      {0, true, 0, {}, 0},
  };
  for (const Case& c : cases) {
    // "Auto" leads the list even when there are no samples and so no sizes to follow it.
    std::vector<std::string> expected{"Auto"};
    expected.insert(expected.end(), c.sizes.begin(), c.sizes.end());
    EXPECT_EQ(FFTSizeChoices(c.samples, c.pcm, c.pdmMode), expected) << c.samples;
    EXPECT_EQ(AutoFFTSize(c.samples, c.pcm, c.pdmMode), c.automatic) << c.samples;
  }
}

TEST(StreamView, ErrorReadOuts) {
  EXPECT_EQ(ErrorCountText(3), "Number of meaningful errors: 3");
  // An error index counts eight channels per block whatever the stream has enabled: 81 / 8 = 10 is
  // the block, and the remainder 1 plus one is channel 2.
  EXPECT_EQ(ErrorBlockText(10 * 8 + 1), "Data Block 10, Channel 2");
  EXPECT_EQ(ErrorBlockText(19), "Data Block 2, Channel 4");
  EXPECT_EQ(ErrorBlockText(7), "Data Block 0, Channel 8");
}

TEST(StreamView, TableRowCountFromListAndRowHeights) {
  // One row fewer than the height holds: 300 / 20 = 15 gives 14, and 473 gives 23 - 1 = 22. A list
  // taller than one row still shows one, so 30 gives 1 but 20 gives 0. A row height of 0 gives 0.
  const std::vector<std::tuple<int, int, int64_t>> cases = {
      {300, 20, 14}, {473, 20, 22}, {30, 20, 1}, {41, 20, 1}, {20, 20, 0}, {10, 20, 0}, {0, 20, 0}, {300, 0, 0}};
  for (const auto& [height, row, count] : cases) EXPECT_EQ(SampleTableRowCount(height, row), count) << height;
}

TEST(StreamView, PcmRowsShowWordsInHexWithTheirFlowFlags) {
  // In the flow values bit 0 shows as T and bit 1 as R, so 0 to 3 run through the four texts.
  // Eight words over two channels make four rows.
  const Stream s = StreamViewPcm(32, 2, {0x0, 0x7FFF0000, 0xFFFF8000, 0x00000010, 1, 2, 3, 4}, {0, 1, 2, 3});
  StreamSamples v;
  v.Open(s);
  v.ExtractPCMSamples(s);
  std::vector<std::string> cells;
  ASSERT_TRUE(SampleRowCells(v, 0, cells));
  EXPECT_EQ(cells, (std::vector<std::string>{"0", "--", "0x0", "0x7FFF0000"}));
  ASSERT_TRUE(SampleRowCells(v, 1, cells));
  EXPECT_EQ(cells, (std::vector<std::string>{"1", "-T", "0xFFFF8000", "0x10"}));
  ASSERT_TRUE(SampleRowCells(v, 2, cells));
  EXPECT_EQ(cells[1], "R-");
  ASSERT_TRUE(SampleRowCells(v, 3, cells));
  EXPECT_EQ(cells[1], "RT");
  EXPECT_EQ(LastSampleRow(v), 3);
  // A failed call must still blank the cells while keeping one per column, because the caller
  // reuses the vector and would otherwise show the previous row again.
  EXPECT_FALSE(SampleRowCells(v, 4, cells));
  EXPECT_EQ(cells, (std::vector<std::string>{"", "", "", ""}));
  EXPECT_FALSE(SampleRowCells(v, -1, cells));

  // An isochronous port: every block is a sample.
  const Stream iso = StreamViewPcm(16, 1, {0x12340000, 0x56780000});
  StreamSamples w;
  w.Open(iso);
  w.ExtractPCMSamples(iso);
  ASSERT_TRUE(SampleRowCells(w, 1, cells));
  EXPECT_EQ(cells, (std::vector<std::string>{"1", "RT", "0x56780000"}));
}

TEST(StreamView, PdmRowsShowBitsWithoutPrefixOrFlags) {
  Stream s;
  s.iSampleLength = 1;
  s.iNbrOfChannels = 2;
  s.iPortEnable = 3;
  // Each channel has its own 32-bit word here and the lowest bit comes first: 0b101 gives 1, 0 in
  // rows 0 and 1, and 0b010 gives 0, 1. One word per channel makes rows 0 to 31.
  s.iSamplesPDM = {0b101, 0b010};
  s.flgPDM = 1;
  StreamSamples v;
  v.Open(s);
  ProcessStreamSamples(v, s);
  EXPECT_EQ(LastSampleRow(v), 31);
  std::vector<std::string> cells;
  ASSERT_TRUE(SampleRowCells(v, 0, cells));
  EXPECT_EQ(cells, (std::vector<std::string>{"0", "", "1", "0"}));
  ASSERT_TRUE(SampleRowCells(v, 1, cells));
  EXPECT_EQ(cells, (std::vector<std::string>{"1", "", "0", "1"}));
}

TEST(StreamView, WheelClampsAndKeysStepTheSelection) {
  // The index moves by the step and is held within 0 and the last row: 97 + 5 = 102 becomes 99. A
  // last row of -1 means an empty table, which has no index to return.
  EXPECT_EQ(WheelSampleIndex(0, -3, 99), 0);
  EXPECT_EQ(WheelSampleIndex(97, 5, 99), 99);
  EXPECT_EQ(WheelSampleIndex(10, 3, 99), 13);
  EXPECT_EQ(WheelSampleIndex(0, 3, -1), std::nullopt);
  // Key 30 steps back and stops at row 0, and it leaves -1, no selection, as it is. Key 31 steps
  // forward, 27 clears the selection and other keys keep it.
  EXPECT_EQ(SelectionAfterKey(0, 30), 0);
  EXPECT_EQ(SelectionAfterKey(-1, 30), -1);
  EXPECT_EQ(SelectionAfterKey(5, 30), 4);
  EXPECT_EQ(SelectionAfterKey(5, 31), 6);
  EXPECT_EQ(SelectionAfterKey(5, 27), -1);
  EXPECT_EQ(SelectionAfterKey(5, 'a'), 5);
}

TEST(StreamView, TraceSampleMapsToTheBlockThatCarriesIt) {
  // Flow values 3, 0, 3, 1, 3: samples 0, 1 and 2 sit in blocks 0, 2 and 4.
  const Stream s = StreamViewPcm(16, 1, {1, 2, 3, 4, 5}, {3, 0, 3, 1, 3});
  StreamSamples v;
  v.Open(s);
  v.ExtractPCMSamples(s);
  EXPECT_EQ(BlockOfTraceSample(v, 0), 0);
  EXPECT_EQ(BlockOfTraceSample(v, 1), 2);
  EXPECT_EQ(BlockOfTraceSample(v, 2), 4);
  // A sample past the end maps to the block of the last sample, 4, instead of failing.
  EXPECT_EQ(BlockOfTraceSample(v, 9), 4);

  Stream pdm;
  pdm.iSampleLength = 1;
  pdm.iNbrOfChannels = 1;
  // 64 words of 32 bits make 2048 one-bit blocks, numbered 0 to 2047.
  pdm.iSamplesPDM.assign(64, 0x55555555U);
  StreamSamples p;
  p.Open(pdm);
  ProcessStreamSamples(p, pdm);
  // Until BuildSamples runs, a trace sample is a single bit, so sample and block numbers are the
  // same.
  EXPECT_EQ(BlockOfTraceSample(p, 100), 100);
  p.BuildSamples(1);
  // After BuildSamples(1) a sample spans 64 bits: sample 3 starts at 3 x 64 = 192. There are 2048
  // / 64 = 32 samples, so 40 is past the end and gives the last bit, 2047, not the start of sample
  // 31.
  EXPECT_EQ(BlockOfTraceSample(p, 3), 192);
  EXPECT_EQ(BlockOfTraceSample(p, 31), 1984);
  EXPECT_EQ(BlockOfTraceSample(p, 40), 2047);
}

TEST(StreamView, StreamPanelTexts) {
  Device d;
  d.Address = 11;
  // The ID text takes two hex digits from each of the six registers, register 0 first; the two not
  // set here show as 00.
  d.SCP_DevID_0 = 0x01;
  d.SCP_DevID_1 = 0x00;
  d.SCP_DevID_2 = 0xAB;
  d.SCP_DevID_5 = 0x0F;
  DataPort port;
  port.Number = 10;
  Stream s;
  s.iSampleLength = 16;
  s.iNbrOfChannels = 2;
  s.iBlockGroupCount = 1;
  s.fSampleRate = 48.0;
  s.SlotColor = 0x123456;

  // The rate shown is the last argument, not the stream's own 48 kHz, which appears as the channel
  // rate. Without flow control the field is read-only and a block is 16 x 2 x 1 = 32 bits.
  StreamInfoTexts t = StreamInfo(d, port, s, 0, 176.4);
  EXPECT_EQ(t.slave, "Slave : 11");
  EXPECT_EQ(t.deviceId, "(0x0100AB00000F)");
  EXPECT_EQ(t.port, "Data Port : 10");
  EXPECT_EQ(t.channelRate, "Channel Rate : 48 kHz");
  EXPECT_EQ(t.rateCaption, "Sample Rate :");
  EXPECT_EQ(t.rate, "176.4");
  EXPECT_TRUE(t.rateReadOnly);
  EXPECT_EQ(t.blockSize, "Block Size : 32 bits");
  EXPECT_EQ(t.sampleSize, "Sample Size : 16 bits");
  EXPECT_EQ(t.color, 0x123456U);

  // Any of the flow modes 1 to 3 adds two flow bits to the block, 32 + 2 = 34, and makes the rate
  // editable.
  for (int64_t flow : {1, 2, 3}) {
    t = StreamInfo(d, port, s, flow, 48.0);
    EXPECT_EQ(t.blockSize, "Block Size : 34 bits") << flow;
    EXPECT_FALSE(t.rateReadOnly);
    EXPECT_EQ(t.rate, "48");
  }

  // 1-bit samples are PDM even when the record says PCM; no flow bits.
  Stream pdm = s;
  // The sample length decides, not flgPCM. The rate then comes from the stream, so the 0.0 passed
  // in is ignored, and flow mode 2 adds nothing to 1 x 4 = 4 bits.
  pdm.iSampleLength = 1;
  pdm.iNbrOfChannels = 4;
  pdm.fSampleRate = 3072.0;
  pdm.flgPCM = 1;
  t = StreamInfo(d, port, pdm, 2, 0.0);
  EXPECT_EQ(t.rateCaption, "Bit Rate :");
  EXPECT_EQ(t.rate, "3072");
  EXPECT_EQ(t.blockSize, "Block Size : 4 bits");
  EXPECT_EQ(t.sampleSize, "Sample Size : 1 bit");

  Stream two = s;
  two.iSampleLength = 2;
  EXPECT_EQ(StreamInfo(d, port, two, 0, 0.0).rateCaption, "Sample Rate :");

  Stream big = s;
  big.iBlockGroupCount = 4;
  big.iNbrOfChannels = 8;
  big.iSampleLength = 32;
  // Block groups multiply the size: 32 bits x 8 channels x 4 groups = 1024.
  EXPECT_EQ(StreamInfo(d, port, big, 0, 0.0).blockSize, "Block Size : 1024 bits");
}

// A 50 x 2 frame (100 slots) with a data block every 256 slots: each block
// opens with two flow slots, then 16 bits of channel 2 and 16 of channel 4.
Stream Navigated(int64_t groups, bool skipBlockFive = false) {
  Stream s;
  s.iFrameRows = 50;
  s.iFrameCols = 2;
  s.iSampleInterval = 256;
  s.iBlockGroupCount = groups;
  // Bits 1 and 3 enable channels 2 and 4, matching the owners written into the map below.
  s.iPortEnable = 0x0A;
  s.iStartFrame = 1000;
  // The map covers one frame block of 64 frames at 100 slots each, plus one spare entry that stays
  // 0.
  std::vector<uint32_t> map(64 * 100 + 1, 0);
  for (uint32_t i = 0; i < 64 * 100; ++i) {
    const uint32_t block = i / 256;
    const uint32_t pos = i % 256;
    if (skipBlockFive && block == 5) continue;
    uint32_t owner = 0;
    if (pos < 2) owner = 9;
    else if (pos < 18) owner = 2;
    else if (pos < 34) owner = 4;
    // The upper 16 bits hold the data block and the lower 16 the owner. An entry of 0 means a free
    // slot, and since an owner is never 0 here, the slots of block 0 still differ from free ones.
    if (owner != 0) map[i] = (block << 16) | owner;
  }
  s.iFrameBits = FrameImage(std::move(map));
  return s;
}

TEST(StreamView, ListRowLeadsToItsFramesInTheTrace) {
  const Stream s = Navigated(1);
  // Row 30: data block 5 of the second frame block of 64 frames; its slots
  // 1280 to 1313 lie in frames 12 and 13 of that block.
  auto t = LocateBlock(s, 30, 0, 800, 5000);
  ASSERT_TRUE(t);
  // A frame block holds 6400 / 256 = 25 data blocks and the numbering starts again in each, so row
  // 30 = 25 + 5 is block 5.
  EXPECT_EQ(t->block, 5);
  EXPECT_EQ(t->group, 0);
  EXPECT_EQ(t->frame, 1000 + 64 + 12);
  EXPECT_EQ(t->endFrame, 1000 + 64 + 13);
  // -1 stands for the whole data block, unlike the empty value that the flow column gives further
  // down.
  EXPECT_EQ(t->channel, -1);
  // The first slot is in row 40 of its frame.
  EXPECT_EQ(t->scrollPos, 800 * 40 / 50);
  EXPECT_EQ(t->items, (std::vector<std::string>{"Go to Frame 1076.", "Show Data Block from Frame 1076 to frame 1077."}));

  // Channel columns name the enabled channels 2 and 4.
  t = LocateBlock(s, 30, 2, 800, 5000);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->channel, 2);
  // Channel 2's bits are slots 1282 to 1297, all in frame 12 of the block.
  EXPECT_EQ(t->items, (std::vector<std::string>{"Go to Frame 1076.", "Show Channel 2 in Frame 1076."}));
  t = LocateBlock(s, 30, 3, 800, 5000);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->channel, 4);
  // Channel 4's bits are slots 1298 to 1313, over frames 12 and 13.
  EXPECT_EQ(t->items,
            (std::vector<std::string>{"Go to Frame 1076.", "Show Channel 4 from Frame 1076 to frame 1077."}));
  // Columns 0 and 1 are the block and flow cells, so channels start at column 2; with two channels
  // enabled, column 4 has none to name.
  EXPECT_EQ(LocateBlock(s, 30, 4, 800, 5000), std::nullopt);

  // The flow column offers only the frame item and names no channel.
  t = LocateBlock(s, 30, 1, 800, 5000);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->channel, std::nullopt);
  EXPECT_EQ(t->items, (std::vector<std::string>{"Go to Frame 1076."}));

  // A block in a single frame: block 0 is slots 0 to 33 of frame 0.
  t = LocateBlock(s, 0, 0, 800, 5000);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->items, (std::vector<std::string>{"Go to Frame 1000.", "Show Data Block in Frame 1000."}));
  EXPECT_EQ(t->scrollPos, 0);
}

TEST(StreamView, BlockGroupsShareTheirDataBlockAndKeepTheirGroup) {
  const Stream s = Navigated(2);
  const auto a = LocateBlock(s, 6, 0, 800, 5000);
  const auto b = LocateBlock(s, 7, 0, 800, 5000);
  ASSERT_TRUE(a && b);
  // With two groups, two rows share a data block: 6 / 2 and 7 / 2 are both 3, and the remainder is
  // the group.
  EXPECT_EQ(a->block, 3);
  EXPECT_EQ(b->block, 3);
  EXPECT_EQ(a->group, 0);
  EXPECT_EQ(b->group, 1);
  EXPECT_EQ(a->frame, b->frame);
  EXPECT_EQ(a->endFrame, b->endFrame);
}

TEST(StreamView, NoItemWithoutASlotOrOutsideTheTrace) {
  // A block without slots would have named the frame before its frame block.
  EXPECT_EQ(LocateBlock(Navigated(1, true), 30, 0, 800, 5000), std::nullopt);
  EXPECT_EQ(LocateBlock(Navigated(1, true), 30, 1, 800, 5000), std::nullopt);
  // Frames past the end of the trace are not offered; a block that runs out
  // of the trace ends at its last frame.
  EXPECT_EQ(LocateBlock(Navigated(1), 30, 0, 800, 1076), std::nullopt);
  // With 1077 frames the last index is 1076, where the block starts, so its end is cut from 1077
  // to 1076. One frame fewer and the start itself is outside, which gives no result.
  const auto cut = LocateBlock(Navigated(1), 30, 0, 800, 1077);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->endFrame, 1076);
  // A stream without a frame shape or interval has no pattern.
  Stream empty = Navigated(1);
  empty.iSampleInterval = 0;
  EXPECT_EQ(LocateBlock(empty, 0, 0, 800, 5000), std::nullopt);
  // -1 is the row SelectionAfterKey leaves when nothing is selected, so it must lead nowhere.
  EXPECT_EQ(LocateBlock(Navigated(1), -1, 0, 800, 5000), std::nullopt);
}

}  // namespace
}  // namespace plomar
