// The logic of the stream list and the stream definition: descriptions,
// capacity and BRA figures, rates and span, filing, deleting and the library.
#include "plomar/trace/stream_definition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <locale>

#include "frame_view_fixture.h"
#include "plomar/model/module1.h"
#include "plomar/trace/frame_view.h"

namespace plomar {
namespace {

constexpr uint32_t kClock = 12288000;

// A data port 0 stream over 48 x 16 slots whose one channel fills `slots`
// slots of a block every `interval` slots.
Stream BraStream(int64_t slots, int64_t interval = 768, int64_t offset = 0) {
  Stream s;
  s.iFrameRows = 48;
  s.iFrameCols = 16;
  s.iSampleInterval = interval;
  s.iSampleLength = slots;
  s.iPortEnable = slots == 0 ? 0 : 1;
  s.iHStart = 0;
  s.iHStop = 15;
  s.iBlockOffset = offset;
  return s;
}

class StreamDefinitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetGlobals();
    for (int i = 0; i < 257; ++i) Module1::ColorSet[static_cast<size_t>(i)] = MakeColor(i, 100, 200);
  }
  void AddClockedFrames(size_t count, uint16_t rows = 48, uint8_t cols = 16, uint32_t clock = kClock) {
    test::AddFrames(m, count, rows, cols);
    for (size_t i = m.Frames.size() - count; i < m.Frames.size(); ++i) m.Frames[i].BusFrequency = clock;
  }
  TraceModel m;
};

// ---- Capacity and BRA figures ----

struct BraCase {
  const char* name;
  Stream stream;
  uint32_t packed;
  std::vector<uint16_t> counts;
  std::string bandwidth;
  std::string blockSize;
};

TEST_F(StreamDefinitionTest, CapacityAndBraFigures) {
  AddClockedFrames(1);
  const BraCase cases[] = {
      {"96 slots", BraStream(96), 96 + 96 * 65536u, {96}, "64 kBps", "12 bytes (2 Data bytes)"},
      {"88 slots usable", BraStream(88), 88 + 88 * 65536u, {88}, "32 kBps", "11 bytes (1 Data bytes)"},
      {"87 slots", BraStream(87), 87 + 87 * 65536u, {87}, "Not usable for BRA !!!", "10 bytes (0 Data bytes)"},
      {"no slots", BraStream(0), 0, {0}, "Not usable for BRA !!!", "0 bytes (-10 Data bytes)"},
  };
  for (const BraCase& c : cases) {
    SCOPED_TRACE(c.name);
    Stream s = c.stream;
    std::vector<uint16_t> counts;
    EXPECT_EQ(GetCapacity(s, counts), c.packed);
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(Module1::iCapacity, c.counts);
    const BraInfo info = ShowBRAInfo(s, m.Frames);
    EXPECT_EQ(info.bandwidth, c.bandwidth);
    EXPECT_EQ(info.blockSize, c.blockSize);
  }
}

TEST_F(StreamDefinitionTest, TwoFramePeriod) {
  AddClockedFrames(1);
  // One block of 190 slots every two frames, 100 of them in the first.
  Stream s = BraStream(190, 1536, 668);
  std::vector<uint16_t> counts;
  EXPECT_EQ(GetCapacity(s, counts), 6553690u);
  EXPECT_EQ(counts, (std::vector<uint16_t>{100, 90}));
  EXPECT_DOUBLE_EQ(*BraNetBytes(counts), 1.5);
  const BraInfo info = ShowBRAInfo(s, m.Frames);
  EXPECT_EQ(info.blockSize, "11 to 12 bytes");
  EXPECT_EQ(info.bandwidth, "48 kBps");
  EXPECT_EQ(StreamDescription(0, s), "BRA : 1.5 data bytes/frame");
}

struct ReferenceCase {
  int64_t rows, cols, interval, enable, length, group, packing, sub, flow, offset, hstart, hstop;
  std::vector<uint16_t> counts;
};

TEST_F(StreamDefinitionTest, CountsMatchASlotBySlotCount) {
  const ReferenceCase cases[] = {
#include "capacity_reference.inc"
  };
  for (const ReferenceCase& c : cases) {
    Stream s;
    s.iFrameRows = static_cast<uint16_t>(c.rows);
    s.iFrameCols = static_cast<uint8_t>(c.cols);
    s.iSampleInterval = c.interval;
    s.iPortEnable = c.enable;
    s.iSampleLength = c.length;
    s.iBlockGroupCount = c.group;
    s.iBlockPackingMode = c.packing;
    s.iSubBlockOffset = c.sub;
    s.iPortFlowMode = c.flow;
    s.iBlockOffset = c.offset;
    s.iHStart = c.hstart;
    s.iHStop = c.hstop;
    std::vector<uint16_t> counts;
    const uint32_t packed = GetCapacity(s, counts);
    ASSERT_EQ(counts, c.counts) << c.rows << "x" << c.cols << " interval " << c.interval;
    const auto [lo, hi] = std::minmax_element(c.counts.begin(), c.counts.end());
    EXPECT_EQ(packed, *lo + *hi * 65536u);
  }
}

TEST_F(StreamDefinitionTest, BraNetFigure) {
  EXPECT_DOUBLE_EQ(*BraNetBytes({7, 200}), 2.5);
  EXPECT_DOUBLE_EQ(*BraNetBytes({0}), -10);
  EXPECT_FALSE(BraNetBytes({}).has_value());
}

TEST_F(StreamDefinitionTest, NoPeriodOrNoFrameGivesNoFigure) {
  // A working definition whose start frame was never set, and intervals of
  // 0 and below: no period, no figure, no division.
  for (int64_t interval : {0, -768, 768}) {
    Stream s = BraStream(96, interval);
    if (interval == 768) s.iFrameRows = 0;
    std::vector<uint16_t> counts;
    EXPECT_EQ(GetCapacity(s, counts), 0u);
    EXPECT_TRUE(counts.empty());
    const BraInfo info = ShowBRAInfo(s, m.Frames);
    EXPECT_EQ(info.bandwidth, "-");
    EXPECT_EQ(info.blockSize, "-");
    EXPECT_EQ(StreamDescription(0, s), "BRA : - data bytes/frame");
  }
  // Usable, but the start frame lies past the trace: the block size only.
  Stream s = BraStream(96);
  s.iStartFrame = 3;
  AddClockedFrames(3);
  const BraInfo info = ShowBRAInfo(s, m.Frames);
  EXPECT_EQ(info.bandwidth, "-");
  EXPECT_EQ(info.blockSize, "12 bytes (2 Data bytes)");
}

TEST_F(StreamDefinitionTest, HugeIntervalNeedsNoSlotTable) {
  // Typed into the interval field: a period of 1,000,003 frames.
  Stream s = BraStream(96, 1000003);
  std::vector<uint16_t> counts;
  GetCapacity(s, counts);
  EXPECT_EQ(counts.size(), 1000003u);
  EXPECT_TRUE(s.iFrameBits.size() <= 2u);
}

// ---- Descriptions and rows ----

TEST_F(StreamDefinitionTest, DescriptionsUseAPeriodWhateverTheLocale) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  const std::string saved = previous ? previous : "C";
  const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  Stream s;
  s.iNbrOfChannels = 2;
  s.iSampleLength = 16;
  s.fSampleRate = 44.1;
  EXPECT_EQ(StreamDescription(1, s), "Audio : 2 channels, 16 bit / 44.1 kHz");
  EXPECT_EQ(RateText(47.5), "47.5 kHz");
  std::setlocale(LC_ALL, saved.c_str());
  if (!german) GTEST_SKIP() << "no German locale to check against";
}

TEST_F(StreamDefinitionTest, RowsNameTheirStreams) {
  Stream audio;
  audio.Enable = 1;
  audio.iNbrOfChannels = 2;
  audio.iSampleLength = 16;
  audio.fSampleRate = 48;
  Stream off = audio;
  off.Enable = 2;
  off.Mode = 2;
  off.iDataLane = 1;
  Stream manual = audio;
  manual.Mode = 1;
  test::AddDevice(m, 2, 1, {audio, off, manual});
  Device& d = test::AddDevice(m, 5, 0, {BraStream(96)});
  d.Ports.emplace_back().Number = 3;  // a port without streams
  const auto rows = StreamRows(m);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].mark, "A");
  EXPECT_TRUE(rows[0].enabled);
  EXPECT_EQ(rows[0].address + rows[0].port + rows[0].lane + rows[0].index, "2100");
  EXPECT_EQ(rows[0].description, "Audio : 2 channels, 16 bit / 48 kHz");
  EXPECT_FALSE(rows[1].enabled);
  EXPECT_EQ(rows[1].mark, "A");
  EXPECT_EQ(rows[1].lane, "1");
  EXPECT_EQ(rows[2].mark, "M");
  EXPECT_EQ(rows[2].index, "2");
  EXPECT_EQ(rows[3].description, "BRA : 2 data bytes/frame");
  EXPECT_EQ(m.CapturedDevices[1].Ports[0].Streams[0].Name, rows[3].description);
  EXPECT_EQ(Module1::iCapacity, std::vector<uint16_t>{96});
  // Rows name their streams by the cells.
  const auto ref = ResolveRow(m, rows[2].address, rows[2].port, rows[2].index);
  ASSERT_TRUE(ref);
  EXPECT_EQ(*ref, (StreamRef{0, 0, 2}));
  EXPECT_FALSE(ResolveRow(m, "2", "1", "3"));
  EXPECT_FALSE(ResolveRow(m, "7", "1", "0"));
  EXPECT_FALSE(ResolveRow(m, "", "1", "0"));
}

TEST_F(StreamDefinitionTest, PositionsPast127StayReachable) {
  std::vector<Stream> streams(200);
  test::AddDevice(m, 1, 1, streams);
  const auto rows = StreamRows(m);
  ASSERT_EQ(rows.size(), 200u);
  EXPECT_EQ(rows[150].index, "150");
  const auto ref = ResolveRow(m, "1", "1", "150");
  ASSERT_TRUE(ref);
  SelectStream(m, *ref);
  EXPECT_EQ(SelectedStream(m), (StreamRef{0, 0, 150}));
}

// ---- Page state ----

TEST_F(StreamDefinitionTest, ModesAndRowMenu) {
  EXPECT_EQ(ModeForMark("M"), PanelMode::Update);
  EXPECT_EQ(ModeForMark("A"), PanelMode::Create);
  EXPECT_STREQ(PanelCaption(PanelMode::Update), "Update Stream Definition");
  EXPECT_STREQ(PanelCaption(PanelMode::Create), "Create New Stream Definition");
  const std::vector<std::string> both{"Add definition to Stream Library", "Show Stream Content"};
  EXPECT_EQ(RowMenuItems("Audio : 2 channels, 16 bit / 48 kHz"), both);
  EXPECT_EQ(RowMenuItems("BRA : 2 data bytes/frame"), std::vector<std::string>{both[0]});
  EXPECT_EQ(RowMenuItems("bra"), std::vector<std::string>{both[0]});
  EXPECT_EQ(RowMenuItems(""), both);  // no row under the pointer
}

TEST_F(StreamDefinitionTest, PageStateFollowsTheListEvents) {
  AddClockedFrames(1, 48, 2);
  m.Open();
  test::AddDevice(m, 1, 1, {Stream{}});
  PanelValues v;
  v.deviceAddress = 1;
  FileStreamDefinition(m, v, false);
  const auto rows = StreamRows(m);
  ASSERT_EQ(rows.size(), 2u);
  StreamsPageState page;
  EXPECT_EQ(page.Mode(), PanelMode::Create);
  page.Click(m, rows[1]);  // "M"
  EXPECT_EQ(page.Mode(), PanelMode::Update);
  EXPECT_EQ(SelectedStream(m), rows[1].ref);
  page.Reset();  // Escape, a press below the rows or a new load
  EXPECT_EQ(page.Mode(), PanelMode::Create);
  page.Click(m, rows[0]);  // "A"
  EXPECT_EQ(page.Mode(), PanelMode::Create);
  EXPECT_EQ(SelectedStream(m), rows[0].ref);
  EXPECT_EQ(page.Delete(m, rows[0], false), DeleteResult::NotManual);
  page.Click(m, rows[1]);
  EXPECT_EQ(page.Delete(m, rows[1], true), DeleteResult::ExtractionRunning);
  EXPECT_EQ(page.Mode(), PanelMode::Update);
  EXPECT_EQ(page.Delete(m, rows[1], false), DeleteResult::Deleted);
  EXPECT_EQ(page.Mode(), PanelMode::Create);
  EXPECT_EQ(SelectedStream(m), StreamRef{});
  EXPECT_EQ(StreamRows(m).size(), 1u);
}

// ---- Figures of the definition ----

TEST_F(StreamDefinitionTest, SpanAndRates) {
  struct Case {
    int64_t rows, cols, interval;
    std::string blocks, frames;
  } cases[] = {
      {48, 2, 512, "3 blocks", "16 frames"},    {48, 2, 96, "1 blocks", "1 frames"},
      {48, 16, 100, "192 blocks", "25 frames"}, {48, 2, 0, "- blocks", "- frames"},
      {0, 2, 512, "- blocks", "- frames"},
  };
  for (const Case& c : cases) {
    const auto span = SpanOf(c.rows, c.cols, c.interval);
    EXPECT_EQ(BlocksText(span), c.blocks);
    EXPECT_EQ(FramesText(span), c.frames);
  }
  EXPECT_EQ(RateText(SampleRateKHz(kClock, 1, 512)), "48 kHz");
  EXPECT_EQ(RateText(SampleRateKHz(kClock, 2, 512)), "96 kHz");
  EXPECT_EQ(PayloadRateText(96, 2, 512), "48 kHz (interval=512)");
  EXPECT_EQ(RateText(SampleRateKHz(kClock, 1, 0)), "-");
  EXPECT_EQ(RateText(SampleRateKHz(kClock, 0, 512)), "-");
  EXPECT_EQ(PayloadRateText(96, 0, 512), "- kHz (interval=512)");
  EXPECT_EQ(IntervalField(513, 2), 256);
  EXPECT_EQ(IntervalField(512, 0), 512);
}

TEST_F(StreamDefinitionTest, FieldEdits) {
  struct Case {
    int64_t number, group, interval;
  } cases[] = {{0, 2, 2}, {-5, 2, 2}, {10, 2, 20}, {100, 3, 300}, {INT64_MAX, 4, INT64_MAX / 4 * 4}};
  for (const Case& c : cases) EXPECT_EQ(IntervalFromField(c.number, c.group), c.interval) << c.number;
  EXPECT_EQ(ChannelMask(4), 15);
  EXPECT_EQ(ChannelMask(8), 255);

  Stream w;
  w.iBlockOffset = 300;
  SetPackingMode(w, 1);
  EXPECT_EQ(w.iBlockOffset, 44);
  EXPECT_EQ(w.iSubBlockOffset, 1);
  SetPackingMode(w, 0);
  EXPECT_EQ(w.iBlockOffset, 300);
  EXPECT_EQ(w.iSubBlockOffset, 0);

  // Data port 0 resets the port parameters and keeps the rate.
  w.iPortFlowMode = 2;
  w.iNbrOfChannels = 4;
  w.iPortEnable = 15;
  w.iBlockGroupCount = 3;
  w.fSampleRate = 44.1;
  SetPackingMode(w, 1);
  ApplyPortZero(w, 100);
  EXPECT_EQ(w.iPortFlowMode, 0);
  EXPECT_EQ(w.iBlockPackingMode, 0);
  EXPECT_EQ(w.iBlockOffset, 300);
  EXPECT_EQ(w.iNbrOfChannels, 1);
  EXPECT_EQ(w.iPortEnable, 1);
  EXPECT_EQ(w.iBlockGroupCount, 1);
  EXPECT_EQ(w.iSampleInterval, 100);
  EXPECT_EQ(w.fSampleRate, 44.1);
}

TEST_F(StreamDefinitionTest, StartFrameOutsideTheTraceKeepsTheShape) {
  Stream w;
  w.iFrameRows = 50;
  w.iFrameCols = 8;
  w.fSampleRate = 12;
  w.iSampleInterval = 512;
  EXPECT_FALSE(SetStartFrame(m, w, 0));  // before any load
  EXPECT_EQ(StartShapeText(m.Frames, 0), "-");
  EXPECT_FALSE(RefreshSampleRate(m, w));
  AddClockedFrames(2, 48, 2);
  for (int64_t frame : {2, -1, 1000000}) {
    EXPECT_FALSE(SetStartFrame(m, w, frame));
    EXPECT_EQ(w.iFrameRows, 50);
    EXPECT_EQ(w.iFrameCols, 8);
    EXPECT_EQ(StartShapeText(m.Frames, frame), "-");
    EXPECT_FALSE(RefreshSampleRate(m, w));
    EXPECT_EQ(w.fSampleRate, 12);
  }
  EXPECT_TRUE(SetStartFrame(m, w, 1));
  EXPECT_EQ(StartShapeText(m.Frames, 1), "48 x 2");
  EXPECT_EQ(w.iFrameRows, 48);
  EXPECT_EQ(w.iFrameCols, 2);
  EXPECT_EQ(*RefreshSampleRate(m, w), 48);
  EXPECT_EQ(w.fSampleRate, 48);
}

// ---- Filing ----

TEST_F(StreamDefinitionTest, CreateMakesDeviceAndPort) {
  AddClockedFrames(4, 48, 2);
  m.Open();
  SetStartFrame(m, *m.dumManualStream, 0);
  PanelValues v;
  v.deviceAddress = 7;
  v.portNumber = 2;
  v.channels = 4;
  v.groupCount = 2;
  v.interval = 100;
  v.sampleSize = 16;
  const FileResult r = FileStreamDefinition(m, v, false);
  ASSERT_TRUE(r.filed);
  EXPECT_EQ(r.target, (StreamRef{0, 0, 0}));
  const Device& d = m.CapturedDevices[0];
  EXPECT_EQ(d.Address, 7);
  EXPECT_TRUE(d.Name.empty());
  EXPECT_EQ(d.Ports[0].Number, 2);
  const Stream& s = d.Ports[0].Streams[0];
  EXPECT_EQ(s.Mode, 1);
  EXPECT_EQ(s.Enable, 1);
  EXPECT_EQ(s.iPortEnable, 15);
  EXPECT_EQ(s.iSampleInterval, 200);
  EXPECT_EQ(s.iEndFrame, 4u);  // end frame 0: the whole trace
  EXPECT_EQ(s.SlotColor, Module1::ColorSet[0]);
  // Twice: a second stream with the next colour.
  const FileResult again = FileStreamDefinition(m, v, false);
  EXPECT_EQ(again.target, (StreamRef{0, 0, 1}));
  EXPECT_EQ(d.Ports[0].Streams[1].SlotColor, Module1::ColorSet[1]);
  EXPECT_EQ(d.Ports[0].Streams[1].iSampleInterval, 200);
  EXPECT_EQ(StreamRows(m)[1].mark, "M");
}

TEST_F(StreamDefinitionTest, PortZeroAndZeroFields) {
  AddClockedFrames(1, 48, 2);
  m.Open();
  SetStartFrame(m, *m.dumManualStream, 0);
  PanelValues v;
  v.portNumber = 0;
  v.flowMode = 2;
  v.packingMode = 1;
  v.groupCount = 3;
  v.channels = 5;
  v.interval = 0;
  v.sampleSize = 0;
  const FileResult r = FileStreamDefinition(m, v, false);
  EXPECT_TRUE(r.intervalReset);
  EXPECT_TRUE(r.sizeReset);
  const Stream& s = *StreamAt(m, r.target);
  EXPECT_EQ(s.iPortFlowMode, 0);
  EXPECT_EQ(s.iBlockPackingMode, 0);
  EXPECT_EQ(s.iBlockGroupCount, 1);
  EXPECT_EQ(s.iNbrOfChannels, 1);
  EXPECT_EQ(s.iPortEnable, 1);
  EXPECT_EQ(s.iSampleInterval, 1);
  EXPECT_EQ(s.iSampleLength, 1);
}

TEST_F(StreamDefinitionTest, FrameSpanOfFiledStreams) {
  AddClockedFrames(1, 48, 16);
  m.Open();
  SetStartFrame(m, *m.dumManualStream, 0);
  struct Case {
    int64_t interval;
    uint16_t span;
    size_t words;
  } cases[] = {{1000, 125, 96000}, {64, 1, 768}, {1000003, 0, 0}};
  for (const Case& c : cases) {
    PanelValues v;
    v.interval = c.interval;
    const FileResult r = FileStreamDefinition(m, v, false);
    const Stream& s = *StreamAt(m, r.target);
    EXPECT_EQ(s.iNbrOfFrames, c.span) << c.interval;
    EXPECT_EQ(s.iFrameBits.size(), c.words) << c.interval;
  }
  // Without a frame shape: no slot map and span 0.
  m.dumManualStream->iFrameRows = 0;
  const FileResult r = FileStreamDefinition(m, PanelValues{}, false);
  EXPECT_EQ(StreamAt(m, r.target)->iNbrOfFrames, 0);
  EXPECT_TRUE(StreamAt(m, r.target)->iFrameBits.empty());
}

TEST_F(StreamDefinitionTest, UpdateKeepsColourAndBlocksLosesSamples) {
  AddClockedFrames(1, 48, 2);
  m.Open();
  SetStartFrame(m, *m.dumManualStream, 0);
  PanelValues v;
  FileStreamDefinition(m, v, false);
  Stream& s = m.CapturedDevices[0].Ports[0].Streams[0];
  s.BRABlocks.resize(3);
  s.iSamplesPCM = {1, 2, 3};
  s.iSamplesPDM = {4};
  s.flgPCM = 1;
  s.flgPDM = 1;
  const Color colour = s.SlotColor;
  SelectStream(m, {0, 0, 0});
  m.flgShowDataStream = 1;
  v.interval = 48;
  v.deviceAddress = 9;  // ignored by an update
  const FileResult r = FileStreamDefinition(m, v, true);
  ASSERT_TRUE(r.filed);
  EXPECT_TRUE(r.closeViewer);
  EXPECT_EQ(m.CapturedDevices.size(), 1u);
  EXPECT_EQ(s.SlotColor, colour);
  EXPECT_EQ(s.BRABlocks.size(), 3u);
  EXPECT_EQ(s.iSampleInterval, 48);
  EXPECT_TRUE(s.iSamplesPCM.empty());
  EXPECT_TRUE(s.iSamplesPDM.empty());
  EXPECT_EQ(s.flgPCM + s.flgPDM, 0);
  EXPECT_EQ(Module1::ColorUsed[1], 0);  // an update uses no colour
  // An update without a selection changes nothing.
  SelectStream(m, {});
  EXPECT_FALSE(FileStreamDefinition(m, v, true).filed);
  EXPECT_EQ(m.CapturedDevices[0].Ports[0].Streams.size(), 1u);
}

TEST_F(StreamDefinitionTest, DeleteOnlyManualAndNotDuringExtraction) {
  AddClockedFrames(1, 48, 2);
  m.Open();
  Stream detected;
  test::AddDevice(m, 1, 1, {detected});
  PanelValues v;
  v.deviceAddress = 1;
  FileStreamDefinition(m, v, false);
  SelectStream(m, {0, 0, 1});
  EXPECT_EQ(DeleteManualStream(m, {0, 0, 0}, false), DeleteResult::NotManual);
  EXPECT_EQ(DeleteManualStream(m, {0, 0, 1}, true), DeleteResult::ExtractionRunning);
  EXPECT_EQ(m.CapturedDevices[0].Ports[0].Streams.size(), 2u);
  EXPECT_EQ(SelectedStream(m), (StreamRef{0, 0, 1}));
  EXPECT_EQ(DeleteManualStream(m, {0, 0, 1}, false), DeleteResult::Deleted);
  EXPECT_EQ(m.CapturedDevices[0].Ports[0].Streams.size(), 1u);
  EXPECT_EQ(SelectedStream(m), StreamRef{});
  EXPECT_EQ(DeleteManualStream(m, {0, 0, 1}, false), DeleteResult::NoStream);
}

TEST_F(StreamDefinitionTest, FiledStreamShowsInTheFrameView) {
  AddClockedFrames(2, 48, 2);
  m.Open();
  SetStartFrame(m, *m.dumManualStream, 0);
  m.dumManualStream->iPortEnable = 1;
  PanelValues v;
  v.deviceAddress = 3;
  v.portNumber = 2;
  v.interval = 96;
  v.sampleSize = 8;
  v.hStart = 1;
  v.hStop = 1;
  const FileResult r = FileStreamDefinition(m, v, false);
  ASSERT_TRUE(r.filed);
  SspIndex ssp;
  ssp.Rebuild(m.Frames);
  const auto paints = BuildOwnership(m, 1, ssp);
  ASSERT_EQ(paints.size(), 8u);
  for (const SlotPaint& p : paints) {
    EXPECT_EQ(p.column, 1);
    EXPECT_EQ(p.fill, Module1::ColorSet[0]);
  }
  EXPECT_TRUE(SlotOwned(m, paints[0].row, 1));
}

// ---- Stream library ----

class StreamLibraryTest : public StreamDefinitionTest {
 protected:
  void SetUp() override {
    StreamDefinitionTest::SetUp();
    for (int k = 0; k < 4; ++k) Module1::Streams[static_cast<size_t>(k)] = std::make_unique<StreamCollection>();
    captured.iFrameRows = 50;
    captured.iFrameCols = 8;
    captured.Name = "Audio : 2 channels, 16 bit / 48 kHz";
    captured.iSampleInterval = 256;
  }
  StreamCollection& Set(int k) { return *Module1::Streams[static_cast<size_t>(k)]; }
  void Occupy(int k, int64_t clock) {
    Set(k).iBusFrequency = clock;
    Set(k).DataStream.resize(1);
    Set(k).iNumberOfStream = 1;
  }
  Stream captured;
};

TEST_F(StreamLibraryTest, FirstMatchingSetEvenWhenEmpty) {
  Occupy(0, 24576000);
  Set(1).iBusFrequency = kClock;
  Set(1).iFrameRows = 1;
  Set(1).iFrameColumns = 3;
  Set(2) = Set(1);
  EXPECT_EQ(AddToStreamLibrary(captured, kClock), 1);
  ASSERT_EQ(Set(1).DataStream.size(), 1u);
  EXPECT_EQ(Set(1).DataStream[0].Name, captured.Name);
  EXPECT_TRUE(Set(2).DataStream.empty());
}

TEST_F(StreamLibraryTest, EmptySetTakenOver) {
  Occupy(1, 1);
  Occupy(3, 2);
  Set(2).iBusFrequency = 5;
  Set(2).iFrameRows = 7;
  EXPECT_EQ(AddToStreamLibrary(captured, kClock), 0);
  EXPECT_EQ(Set(0).iFrameRows, 1);
  EXPECT_EQ(Set(0).iFrameColumns, 3);
  EXPECT_EQ(Set(0).iBusFrequency, kClock);
  EXPECT_EQ(Set(2).iBusFrequency, 5);
  EXPECT_EQ(Set(2).iFrameRows, 7);
  // 48 rows file under row code 0 and match again.
  Occupy(0, 3);
  Set(2).DataStream.resize(1);
  captured.iFrameRows = 48;
  Set(1).DataStream.clear();
  EXPECT_EQ(AddToStreamLibrary(captured, kClock), 1);
  EXPECT_EQ(Set(1).iFrameRows, 0);
  EXPECT_EQ(AddToStreamLibrary(captured, kClock), 1);
  EXPECT_EQ(Set(1).DataStream.size(), 2u);
}

TEST_F(StreamLibraryTest, AllSetsTakenGivesNothing) {
  for (int k = 0; k < 4; ++k) Occupy(k, 1000 + k);
  EXPECT_EQ(AddToStreamLibrary(captured, kClock), -1);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Set(k).DataStream.size(), 1u);
}

TEST_F(StreamLibraryTest, FourthStreamGetsIdAndColourThree) {
  Set(2).iBusFrequency = kClock;
  Set(2).iFrameRows = 1;
  Set(2).iFrameColumns = 3;
  Set(2).DataStream.resize(3);
  Set(2).iNumberOfStream = 3;
  Occupy(0, 1);
  Occupy(1, 1);
  EXPECT_EQ(AddToStreamLibrary(captured, kClock), 2);
  ASSERT_EQ(Set(2).DataStream.size(), 4u);
  EXPECT_EQ(Set(2).DataStream[3].ID, 3);
  EXPECT_EQ(Set(2).DataStream[3].SlotColor, Module1::ColorSet[3]);
  EXPECT_EQ(Set(2).iNumberOfStream, 4);
  // A full set takes no more.
  Set(2).DataStream.resize(kMaxStreamsPerSet);
  EXPECT_EQ(AddToStreamLibrary(captured, kClock), -1);
}

}  // namespace
}  // namespace plomar
