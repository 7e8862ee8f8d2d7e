#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/views/data/data_view.h"
#include "nelvo/backend/views/lists/application_list.h"
#include "nelvo/backend/views/lists/detailed_list.h"
#include "nelvo/backend/views/lists/event_lists.h"
#include "nelvo/backend/views/lists/exploded_list.h"
#include "nelvo/backend/views/lists/synthetic_list.h"
#include "tests/nelvo/backend/views/data_trace.h"
#include "tests/nelvo/backend/views/views_support.h"

namespace nelvo::views {
namespace {

using test::Rec;
using test::WriteIndex;

IndexRecord SyntheticListFrame(uint32_t frame, uint32_t kHz = 0, uint32_t flags = 0, uint8_t op = kOpWrite) {
  IndexRecord r = Rec(kIdxFrame, frame, frame, 0);
  test::SetCommand(r, op, 1, 0x10);
  r.busClock = kHz;
  r.captureFlags = flags;
  return r;
}

class SyntheticList : public ::testing::Test {
 protected:
  qvo::test::TempBase base;
  std::filesystem::path tmp = base.path() / "tmp";
  FixedMeasurer measure;

  SyntheticInput Input(int64_t start = 0, int64_t previous = 0) {
    SyntheticInput in;
    in.settings.folder = tmp;
    in.listStart = start;
    in.previousListStart = previous;
    in.width = 1600;
    in.height = 1000;
    return in;
  }
  static int Count(const SyntheticOutput& o, const std::string& label) {
    int n = 0;
    for (const Item& i : o.screen.items) n += i.label == label;
    return n;
  }
};

TEST_F(SyntheticList, BusFrequencyRowsAndFrameHeads) {
  WriteIndex(tmp / "sf_nolost.idx", {SyntheticListFrame(1, 9600), SyntheticListFrame(2, 9600),
                                     SyntheticListFrame(3, 12288), Rec(kIdxBoot, 3, 4, 0), SyntheticListFrame(4, 0)});
  const SyntheticOutput o = BuildSyntheticScreen(Input(), measure);
  std::vector<std::string> freq;
  for (const Item& i : o.screen.items)
    if (i.label == "Bus Frequency") freq.push_back(i.value);
  EXPECT_EQ(freq, (std::vector<std::string>{"9.600 MHz", "12.288 MHz"}));
  EXPECT_EQ(Count(o, "Frame"), 4);
  EXPECT_EQ(Count(o, "BOOT"), 1);
  EXPECT_EQ(o.firstFrame, 1);
  EXPECT_EQ(o.lastFrame, 4);
  EXPECT_EQ(o.topMs, 1u);
  EXPECT_EQ(o.endMs, 4u);
  // The first row is the frequency line at y 10, the frame head one pitch down.
  EXPECT_EQ(o.screen.FindLabel("Bus Frequency")->y, 10);
  EXPECT_EQ(o.screen.FindLabel("Frame")->y, 43);
  EXPECT_EQ(o.screen.FindLabel("Frame")->value, "1");
  EXPECT_EQ(o.screen.FindLabel("Frame")->shape, Shape::kRowHead);
  ASSERT_EQ(o.scrollUpdates.size(), 1u);
  EXPECT_EQ(o.scrollUpdates[0].thumb, 5);
  EXPECT_EQ(o.listPageRows, 9);
}

TEST_F(SyntheticList, ErrorBandsNakOnlyAndFrameOnly) {
  WriteIndex(tmp / "sf_nolost.idx", {SyntheticListFrame(1, 0, kErrNak), SyntheticListFrame(2, 0, 0x100 | kErrParity),
                                     SyntheticListFrame(3, 0, kErrParity)});
  const SyntheticOutput o = BuildSyntheticScreen(Input(), measure);
  std::vector<int> bandYs;
  for (const Item& i : o.screen.items)
    if (i.shape == Shape::kBand) bandYs.push_back(i.y);
  // Frame 1 (NAK only) and frame 3 (parity) are red; "[Frame]" is not.
  ASSERT_EQ(bandYs.size(), 2u);
  EXPECT_EQ(Count(o, "[Frame]"), 1);
  EXPECT_EQ(Count(o, "Parity Error"), 1);
  EXPECT_EQ(Count(o, "Static Sync"), 3);  // only the control-word field cells
  const Item* parity = o.screen.FindLabel("Parity Error");
  EXPECT_EQ(parity->y, bandYs[1] + 2);
  EXPECT_EQ(parity->style, 54);
}

TEST_F(SyntheticList, LostFramesAtTheTopFollowTheScroll) {
  std::vector<IndexRecord> recs = {SyntheticListFrame(1), Rec(kIdxLostFrame, 1, 1, 0), Rec(kIdxLostFrame, 1, 1, 0),
                                   SyntheticListFrame(2), SyntheticListFrame(3)};
  WriteIndex(tmp / "sf_nolost.idx", recs);
  // Scrolled down by one onto a lost-frame record: on past both.
  SyntheticOutput o = BuildSyntheticScreen(Input(1, 0), measure);
  EXPECT_EQ(o.listStart, 3);
  EXPECT_EQ(o.firstFrame, 2);
  ASSERT_EQ(o.scrollUpdates.size(), 2u);
  EXPECT_EQ(o.scrollUpdates[1].position, 3);
  // Scrolled up onto one: back to the frame before it.
  recs.insert(recs.begin(), SyntheticListFrame(0));
  WriteIndex(tmp / "sf_nolost.idx", recs);
  o = BuildSyntheticScreen(Input(3, 4), measure);
  EXPECT_EQ(o.listStart, 1);
  EXPECT_EQ(o.firstFrame, 1);
  ASSERT_EQ(o.scrollUpdates.size(), 2u);
  EXPECT_EQ(o.scrollUpdates[1].position, 1);
  // Never below 1.
  WriteIndex(tmp / "sf_nolost.idx", {Rec(kIdxLostFrame, 1, 1, 0), Rec(kIdxLostFrame, 1, 1, 0), SyntheticListFrame(2)});
  o = BuildSyntheticScreen(Input(1, 2), measure);
  EXPECT_EQ(o.listStart, 1);
  EXPECT_EQ(o.firstFrame, 2);
  // Unmoved: the record passes and draws nothing.
  o = BuildSyntheticScreen(Input(1, 1), measure);
  EXPECT_EQ(o.listStart, 1);
  EXPECT_EQ(o.scrollUpdates.size(), 1u);
}

TEST_F(SyntheticList, GpiRowsAndTheReset) {
  IndexRecord a = SyntheticListFrame(1), reset = Rec(kIdxReset, 1, 2, 0), b = SyntheticListFrame(2);
  a.gpi = 1;
  reset.gpi = 3;
  b.gpi = 1;
  WriteIndex(tmp / "sf_nolost.idx", {a, reset, b});
  SyntheticInput in = Input();
  in.showGpi = true;
  GpiColumns gpi;
  in.gpi = &gpi;
  const SyntheticOutput o = BuildSyntheticScreen(in, measure);
  std::vector<std::string> rows;
  for (const Item& i : o.screen.items)
    if (i.label == "GPI" || i.label == "RESET" || i.label == "Frame") rows.push_back(i.label + " " + i.value);
  // A GPI row first, one before the reset (its GPI differs), none after it:
  // the reset keeps the value from before it.
  EXPECT_EQ(rows, (std::vector<std::string>{"GPI 0x01", "Frame 1", "GPI 0x03", "RESET ----", "Frame 2"}));
  EXPECT_EQ(Count(o, "BUS RESET"), 1);
}

TEST_F(SyntheticList, EventRowsAndMissingFile) {
  IndexRecord trig = Rec(kIdxTrigger, 0, 0, 5);
  trig.columns = 2;
  WriteIndex(tmp / "sf_nolost.idx",
             {trig, Rec(kIdxPause, 0, 0, 6), Rec(kIdxClockStop, 0, 0, 7), Rec(kIdxClockRestart, 0, 0, 8)});
  const SyntheticOutput o = BuildSyntheticScreen(Input(), measure);
  EXPECT_EQ(o.screen.FindLabel("TRIG")->value, "   2");
  EXPECT_EQ(Count(o, "PAUSE"), 1);
  EXPECT_EQ(o.screen.FindLabel("CLOCK")->value, "STOPPED ");
  EXPECT_EQ(Count(o, "BUS CLOCK STOP EVENT"), 1);
  EXPECT_EQ(Count(o, "BUS CLOCK RESTART"), 1);
  EXPECT_EQ(o.screen.FindLabel("Timestamp")->value, "0.000.000.005 ns");

  SyntheticInput in = Input();
  in.settings.hidePing = true;  // sf_noping.bin is missing
  const SyntheticOutput none = BuildSyntheticScreen(in, measure);
  EXPECT_TRUE(none.screen.items.empty());
  EXPECT_EQ(none.scrollUpdates.size(), 1u);
}

// The panel's paints of one list position, each taking the entry the one
// before loaded as the panel does: a page whose rows span two history
// entries loads its top row's and then nothing more. The other one loaded
// on every paint flipped the port pages below with each paint, and they
// asked for the next.
TEST_F(SyntheticList, AnUnmovedListRestoresItsHistoryOnce) {
  std::vector<IndexRecord> recs;
  for (uint32_t f = 1; f <= 6; ++f) {
    recs.push_back(SyntheticListFrame(f));
    recs.back().historyIndex = f <= 3 ? 13 : 0;
  }
  WriteIndex(tmp / "sf_nolost.idx", recs);
  int shown = -1;
  const auto paint = [&](int64_t position) {
    SyntheticInput in = Input(position, position);
    in.shownHistoryIndex = shown;
    const SyntheticOutput o = BuildSyntheticScreen(in, measure);
    if (o.historyToRestore >= 0) shown = o.historyToRestore;
    return o.historyToRestore;
  };
  struct Step {
    int64_t position;
    int restored;  // -1: none
  };
  const std::vector<Step> steps = {
      {0, 13}, {0, -1}, {0, -1}, {0, -1},  // the top row's entry, then rest
      {3, 0},  {3, -1},                    // scrolled into the second entry
      {0, 13}, {0, -1},                    // and back
      {2, -1}, {2, -1},                    // the top row's entry is shown already
  };
  for (size_t i = 0; i < steps.size(); ++i)
    EXPECT_EQ(paint(steps[i].position), steps[i].restored) << "paint " << i << " at " << steps[i].position;
  // A new trace forgets the entry shown: the position loads again.
  shown = -1;
  EXPECT_EQ(paint(2), 13);
  EXPECT_EQ(paint(2), -1);
  // Another view loaded an entry: the rule takes over again.
  shown = 5;
  EXPECT_EQ(paint(2), 13);
  EXPECT_EQ(paint(2), -1);
}

// A 48 x 2 trace whose port switches to bank 1 at frame 49, walked as a
// user walks it, each position painted as the panel paints it (twice, each
// paint loading what it asks for): the port pages show the state the top
// row names, whichever way the list came. A paint reads the rows below the
// top too; the first of them naming the other state was loaded when the
// top's was loaded already, so frame 45 showed bank 1 after 44, 46 and 47.
TEST_F(SyntheticList, ThePortPagesShowTheTopRowsStateWhicheverWayTheListCame) {
  test::DataTraceSpec spec;
  spec.frames = 141;
  spec.columns = 2;
  spec.rows = 48;
  spec.ports = {{.device = 7, .port = 14}};
  spec.bankSwitchFrame = 49;
  test::WriteDataTrace(tmp, spec);
  // No lost frames: the Synthetic and Application lists' file holds the
  // same records; the Bank/SSP list's own file stands in with them too.
  for (const char* name : {"sf_nolost.idx", "ssp.idx"}) std::filesystem::copy_file(tmp / "sf.idx", tmp / name);
  std::vector<uint32_t> entries{0};  // by frame number
  {
    IndexRecordFile file;
    ASSERT_TRUE(file.Open(tmp / "sf.idx"));
    for (IndexRecord r; file.Read(r);) entries.push_back(r.historyIndex);
  }
  ASSERT_EQ(entries.size(), size_t{spec.frames + 1});

  std::vector<uint32_t> walk = {40, 45, 44, 45, 46, 45, 47, 45, 48};
  for (uint32_t f = 40; f <= 55; ++f) walk.push_back(f);
  for (uint32_t f = 54; f >= 40; --f) walk.push_back(f);
  using Build = SyntheticOutput (*)(const SyntheticInput&, const TextMeasurer&);
  struct Kind {
    const char* name;
    int kind;
    Build build;
  };
  const Kind kinds[] = {
      {"Synthetic", kListSynthetic, BuildSyntheticScreen},
      {"Detailed", kListDetailed, BuildDetailedScreen},
      {"Application", kListApplication, BuildApplicationScreen},
      {"Bank/SSP", kListBankSsp, BuildEventListScreen},
      {"Exploded", kListExploded,
       [](const SyntheticInput& in, const TextMeasurer& m) { return BuildExplodedScreen(in, m).list; }},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    ShownHistoryIndex = -1;
    int64_t previous = 0;
    for (size_t step = 0; step < walk.size(); ++step) {
      const uint32_t top = walk[step];
      SCOPED_TRACE(testing::Message() << "step " << step << ", frame " << top << " at the top");
      for (int paint = 0; paint < 2; ++paint) {
        SyntheticInput in = Input(top - 1, previous);
        in.settings.kind = k.kind;
        in.height = 600;
        in.shownHistoryIndex = ShownHistoryIndex;
        const SyntheticOutput o = k.build(in, measure);
        ASSERT_EQ(o.listStart, top - 1);
        if (k.kind != kListExploded) ASSERT_GE(o.recordsRead, 5) << "the paint ends above frame 49";
        RestoreShownHistory(tmp, o.historyToRestore);
        previous = o.previousListStart;
        // The next paint at rest loads nothing.
        if (paint == 1) EXPECT_EQ(o.historyToRestore, -1);
      }
      EXPECT_EQ(ShownHistoryIndex.load(), static_cast<int>(entries[top]));
      ShownHistory shown;
      ASSERT_TRUE(shown.Open(tmp));
      shown.Load(ShownHistoryIndex.load());
      EXPECT_EQ(shown.def(7 * kDevicePorts + 14).activeBank(), top >= 49 ? 1 : 0);
    }
  }
  ShownHistoryIndex = -1;
}

// A list start past 2^32 bytes reads the record there, not record 0.
TEST_F(SyntheticList, ListStartPastFourGigabytes) {
  const int64_t start = 31600000;  // x 136 > 2^32
  const std::filesystem::path path = tmp / "sf_nolost.idx";
  WriteIndex(path, {SyntheticListFrame(1)});
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(fseeko(f, static_cast<off_t>(start) * 136, SEEK_SET), 0);
  uint8_t b[kIndexRecordSize];
  EncodeIndexRecord(SyntheticListFrame(777), b);
  const bool wrote = std::fwrite(b, 1, sizeof b, f) == sizeof b;
  std::fclose(f);
  if (!wrote) GTEST_SKIP() << "no sparse file here";
  const SyntheticOutput o = BuildSyntheticScreen(Input(start, start), measure);
  EXPECT_EQ(o.firstFrame, 777);
  EXPECT_EQ(o.recordsRead, 1);
}

// A runaway start, whose byte offset would overflow, fails like a negative
// one and reads from the start; a start past the last whole record reads
// nothing.
TEST_F(SyntheticList, RunawayListStartFailsTheSeek) {
  const std::filesystem::path path = tmp / "sf_nolost.idx";
  WriteIndex(path, {SyntheticListFrame(1), SyntheticListFrame(2), SyntheticListFrame(3)});
  {
    std::FILE* f = std::fopen(path.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    const uint8_t partial[50] = {};
    ASSERT_EQ(std::fwrite(partial, 1, sizeof partial, f), sizeof partial);
    std::fclose(f);
  }
  struct Case {
    int64_t start;
    bool seeks;
    uint32_t frame;  // of the record read next; 0 when none is read
  };
  for (const Case& c : {Case{0, true, 1}, Case{2, true, 3}, Case{3, true, 0}, Case{4, true, 0}, Case{-1, false, 1},
                        Case{68000000000000000, false, 1}, Case{INT64_MAX / 136 + 1, false, 1},
                        Case{INT64_MAX, false, 1}, Case{INT64_MIN, false, 1}}) {
    SCOPED_TRACE(c.start);
    IndexRecordFile file;
    ASSERT_TRUE(file.Open(path));
    IndexRecord r;
    ASSERT_TRUE(file.Read(r));  // a failed seek goes back to the start from anywhere
    EXPECT_EQ(file.SeekRecord(c.start), c.seeks);
    EXPECT_EQ(file.Read(r), c.frame != 0);
    if (c.frame != 0) {
      EXPECT_EQ(r.frameNumber, c.frame);
    }
  }
  // The same through a screen: a runaway start shows the list from its start.
  const SyntheticOutput o = BuildSyntheticScreen(Input(INT64_MAX / 100), measure);
  EXPECT_EQ(o.firstFrame, 1);
}

}  // namespace
}  // namespace nelvo::views
