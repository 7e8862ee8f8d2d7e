#include <gtest/gtest.h>

#include <random>

#include "nelvo/backend/views/lists/application_list.h"
#include "nelvo/backend/views/lists/detailed_list.h"
#include "nelvo/backend/views/lists/event_lists.h"
#include "nelvo/backend/views/lists/exploded_list.h"
#include "nelvo/backend/views/lists/list_files.h"
#include "nelvo/backend/views/lists/search_list.h"
#include "nelvo/backend/views/lists/synthetic_list.h"
#include "platform/files.h"
#include "tests/nelvo/backend/views/views_support.h"

namespace nelvo::views {
namespace {

using test::Rec;
using test::WriteIndex;

TEST(ListFiles, FileAndCountPerKind) {
  ListCounts c;
  c.messages = 1, c.noPing = 2, c.noLost = 3, c.filter = 4, c.ssp = 5, c.enumeration = 6, c.interrupt = 7,
  c.errors = 8, c.filterSsp = 9;
  struct Case {
    int kind;
    bool filter, hidePing;
    int mode;
    const char* name;
    uint64_t count;
  } cases[] = {
      {2, false, false, 0, "sf.idx", 1},          {3, false, true, 0, "sf_noping.bin", 2},
      {4, false, false, 0, "sf_nolost.idx", 3},   {5, false, true, 0, "sf_noping.bin", 2},
      {4, true, true, 0, "filter.idx", 4},        {2, true, false, 0, "filter.idx", 4},
      {4, true, true, 6, "sf.idx", 1},            {5, false, false, 6, "sf.idx", 1},
      {8, false, false, 0, "ssp.idx", 5},         {8, true, false, 0, "filter_ssp.idx", 9},
      {9, false, true, 0, "enum.idx", 6},         {10, false, false, 0, "int.idx", 7},
      {11, false, false, 0, "errors.idx", 8},     {11, true, false, 0, "filter_errors.idx", 0},
      {6, false, false, 0, "", 0},
  };
  for (const Case& k : cases) {
    ListSettings s;
    s.kind = k.kind;
    s.filterOn = k.filter;
    s.hidePing = k.hidePing;
    s.analyzerMode = k.mode;
    const ListFile f = MonitorListFile(s, c);
    EXPECT_EQ(f.name, k.name) << k.kind;
    EXPECT_EQ(f.count, k.count) << k.kind;
    EXPECT_EQ(f.maskTest, k.filter && k.kind <= 5 && k.mode != 6) << k.kind;
  }
}

class ListSearch : public ::testing::Test {
 protected:
  qvo::test::TempBase base;
  std::filesystem::path tmp = base.path() / "tmp";
  ListSettings Settings(int kind) {
    ListSettings s;
    s.kind = kind;
    s.folder = tmp;
    return s;
  }
};

TEST_F(ListSearch, KindChangeMatchesTimeFrameMaskAndFallbacks) {
  // errors.idx: a record later in ms but smaller in ns still matches.
  WriteIndex(tmp / "errors.idx", {Rec(2, 1, 5, 900), Rec(2, 2, 6, 100), Rec(2, 3, 7, 0)});
  StartTarget t;
  t.ms = 5;
  t.ns = 950;
  EXPECT_EQ(FindKindStart(Settings(kListErrors), t, 99), 1u);
  t.ns = 900;
  EXPECT_EQ(FindKindStart(Settings(kListErrors), t, 99), 0u);
  // Past the end: the fallback start of the kind.
  t.ms = 100;
  EXPECT_EQ(FindKindStart(Settings(kListErrors), t, 42), 42u);
  // Missing file: fallback for the event lists, unchanged for message lists.
  EXPECT_EQ(FindKindStart(Settings(kListInterrupt), t, 7), 7u);
  EXPECT_EQ(FindKindStart(Settings(kListSynthetic), t, 7), std::nullopt);

  // Mode 3 matches the frame number.
  WriteIndex(tmp / "sf_nolost.idx", {Rec(2, 10, 1, 0), Rec(2, 11, 0, 0), Rec(2, 12, 9, 0)});
  ListSettings s = Settings(kListSynthetic);
  s.analyzerMode = 3;
  StartTarget f;
  f.byFrame = true;
  f.frame = 11;
  EXPECT_EQ(FindKindStart(s, f, 0), 1u);
  // Live modes keep the start for kinds 2-5.
  for (int mode : {4, 6, 10}) {
    s.analyzerMode = mode;
    EXPECT_EQ(FindKindStart(s, f, 0), std::nullopt) << mode;
  }
  // The filter mask: only records of the filtered class count.
  WriteIndex(tmp / "filter.idx", {Rec(2, 11, 1, 0, 0x1), Rec(2, 11, 1, 0, 0x4), Rec(2, 12, 1, 0, 0x4)});
  s.analyzerMode = 3;
  s.filterOn = true;
  s.filterMask = 0x4;
  EXPECT_EQ(FindKindStart(s, f, 0), 1u);
  // "Hide Ping" searches sf_noping.bin.
  WriteIndex(tmp / "sf_noping.bin", {Rec(2, 5, 1, 0), Rec(2, 11, 2, 0)});
  s.filterOn = false;
  s.hidePing = true;
  EXPECT_EQ(FindKindStart(s, f, 0), 1u);
}

TEST_F(ListSearch, GoToFrameSearchesTheFileTheListShows) {
  WriteIndex(tmp / "sf.idx", {Rec(2, 1, 0, 0), Rec(2, 2, 0, 0), Rec(2, 3, 0, 0), Rec(2, 4, 0, 0)});
  WriteIndex(tmp / "ssp.idx", {Rec(2, 2, 0, 0), Rec(2, 4, 0, 0)});
  WriteIndex(tmp / "sf_nolost.idx", {Rec(2, 1, 0, 0), Rec(2, 3, 0, 0), Rec(2, 4, 0, 0)});
  EXPECT_EQ(ReadListIndex(Settings(kListBankSsp), 4), 1u);
  EXPECT_EQ(ReadListIndex(Settings(kListDetailed), 4), 3u);
  EXPECT_EQ(ReadListIndex(Settings(kListSynthetic), 4), 2u);
  EXPECT_EQ(ReadListIndex(Settings(kListSynthetic), 2), std::nullopt);
  EXPECT_EQ(ReadListIndex(Settings(kListErrors), 2), std::nullopt);  // no file
}

TEST_F(ListSearch, FrameTimeSearchOnTotalIndex) {
  // totidx.bin: frame, offset, ms, ns.
  std::FILE* f = std::fopen((tmp / "totidx.bin").c_str(), "wb");
  for (uint32_t v : {1u, 0u, 1u, 500u, 2u, 136u, 1u, 700u, 3u, 272u, 2u, 0u}) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
  }
  std::fclose(f);
  EXPECT_EQ(FindStartByFrameTime(tmp, 1, 700), 1u);  // equal time: its own index
  EXPECT_EQ(FindStartByFrameTime(tmp, 1, 800), 1u);  // the one before the later record
  EXPECT_EQ(FindStartByFrameTime(tmp, 0, 1), 0u);    // before the first
  EXPECT_EQ(FindStartByFrameTime(tmp, 9, 0), 0u);    // never reached
  EXPECT_EQ(FindStartByFrameTime(tmp / "none", 1, 0), 0u);
}

// The fast searches give what the front-to-back scan gives, on files whose
// trigger records carry times older than the frame before them.
TEST_F(ListSearch, BinarySearchesEqualTheLinearScan) {
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    std::vector<IndexRecord> recs;
    uint32_t frame = 0, ms = 0, ns = 0;
    const int n = 1 + static_cast<int>(rng() % 300);
    for (int i = 0; i < n; ++i) {
      if (rng() % 3 == 0) ++frame;
      ns += rng() % 400;
      if (ns >= 1000) ms += ns / 1000, ns %= 1000;
      if (rng() % 7 == 0 && !recs.empty()) {
        // A trigger stamped before the records around it.
        const uint32_t back = rng() % 3000;
        const uint64_t t = uint64_t(ms) * 1000 + ns;
        const uint64_t tt = t > back ? t - back : 0;
        recs.push_back(Rec(kIdxTrigger, frame, uint32_t(tt / 1000), uint32_t(tt % 1000), rng() % 4));
      } else {
        recs.push_back(Rec(rng() % 5 == 0 ? kIdxReset : kIdxFrame, frame, ms, ns, rng() % 4));
      }
    }
    WriteIndex(tmp / "x.idx", recs);
    IndexSource src;
    ASSERT_TRUE(src.Open(tmp / "x.idx"));
    for (int q = 0; q < 60; ++q) {
      StartTarget t;
      t.byFrame = rng() % 2 == 0;
      t.frame = rng() % (frame + 3);
      const uint64_t tt = rng() % (uint64_t(ms) * 1000 + ns + 500);
      t.ms = uint32_t(tt / 1000);
      t.ns = uint32_t(tt % 1000);
      const bool mask = rng() % 2 == 0;
      const uint32_t m = 1u << (rng() % 2);
      EXPECT_EQ(FindStart(src, t, mask, m), LinearFindStart(src, t, mask, m))
          << "round " << round << " query " << q;
    }
  }
}

}  // namespace
}  // namespace nelvo::views

namespace nelvo::views {
namespace {

// What an empty list says: a file that holds fewer or broken records than
// the list expects, or an include filter with no message kind.
TEST_F(ListSearch, NoticeForAFileThatCannotBeReadOrAnIncludeWithoutKinds) {
  std::filesystem::create_directories(tmp);
  auto put = [&](const char* name, size_t bytes) {
    ASSERT_TRUE(platform::AtomicWrite(tmp / name, std::string(bytes, '\0')));
  };
  ListNoticeInput in;
  in.settings = Settings(kListEnumeration);
  in.counts.enumeration = 2;
  put("enum.idx", 2 * kIndexRecordSize);
  EXPECT_EQ(ListNotice(in), "");
  put("enum.idx", 2 * kIndexRecordSize - 1);
  EXPECT_EQ(ListNotice(in), "The list file enum.idx could not be read");
  put("enum.idx", kIndexRecordSize);
  EXPECT_EQ(ListNotice(in), "The list file enum.idx could not be read");
  std::filesystem::remove(tmp / "enum.idx");
  EXPECT_EQ(ListNotice(in), "The list file enum.idx could not be read");
  in.counts.enumeration = 0;  // nothing to show: nothing to say
  EXPECT_EQ(ListNotice(in), "");
  in.counts.enumeration = 2;
  in.settings.analyzerMode = 10;  // still being written
  EXPECT_EQ(ListNotice(in), "");
  in.settings.analyzerMode = 0;
  in.filesBeingWritten = true;  // a decode writing them: rows are still to come
  EXPECT_EQ(ListNotice(in), "");
  in.filesBeingWritten = false;

  in = {};
  in.settings = Settings(kListSearch);
  in.searchCount = 1;
  put("search_sfsmc.idx", kIndexRecordSize + 3);
  EXPECT_EQ(ListNotice(in), "The list file search_sfsmc.idx could not be read");

  in = {};
  in.settings = Settings(kListSynthetic);
  in.settings.filterOn = true;
  in.filterMode = 1;
  in.filterOptions = 0x400 | 0x20;  // "ACK" and an area, no kind
  EXPECT_EQ(ListNotice(in), "no message kind selected");
  in.counts.filter = 3;
  put("filter.idx", 3 * kIndexRecordSize);
  for (uint32_t kind : {kMsgPing, kMsgRead, kMsgWrite}) {
    in.filterOptions = kind;
    EXPECT_EQ(ListNotice(in), "") << kind;
  }
  in.filterOptions = 0;
  in.filterMode = 2;  // exclude keeps everything
  EXPECT_EQ(ListNotice(in), "");

  // A filter that kept no frame says so; with "NAK" in include mode, why.
  in.counts.filter = 0;
  EXPECT_EQ(ListNotice(in), "the filter keeps no frame");
  in.filterOptions = kMsgWrite | kMsgNak;
  EXPECT_EQ(ListNotice(in), "the filter keeps no frame");
  in.filterMode = 1;
  EXPECT_EQ(ListNotice(in), "the filter keeps no frame: NAK'd accesses carry no device");
  in.settings.kind = kListBankSsp;  // the event lists' filtered files are often empty
  EXPECT_EQ(ListNotice(in), "");
}

// A start at or past the end of the shown file moves to its last page.
TEST_F(ListSearch, StartPastTheEndMovesToTheLastPage) {
  struct Case {
    int64_t start;
    std::optional<uint64_t> records;
    int pageRows;
    int64_t clamped;
  } cases[] = {{2100, 526, 20, 506}, {526, 526, 20, 506}, {525, 526, 20, 525}, {2100, 10, 20, 0},
               {2100, 0, 20, 0},     {2100, std::nullopt, 20, 2100},            {30, 526, 0, 30},
               {600, 526, 0, 525},   {-1, 526, 20, -1}};
  for (const Case& c : cases) EXPECT_EQ(ClampToLastPage(c.start, c.records, c.pageRows), c.clamped) << c.start;

  std::filesystem::create_directories(tmp);
  std::vector<IndexRecord> frames;
  for (uint32_t n = 1; n <= 7; ++n) frames.push_back(Rec(kIdxFrame, n, n, 0));
  WriteIndex(tmp / "sf_nolost.idx", frames);
  ASSERT_TRUE(platform::AtomicWrite(tmp / "sf_nolost.idx",
                                    *platform::ReadFile(tmp / "sf_nolost.idx") + std::string(5, '\0')));
  EXPECT_EQ(ShownListRecords(Settings(kListSynthetic)), std::optional<uint64_t>(7));
  EXPECT_EQ(ShownListRecords(Settings(kListSearch)), std::nullopt);  // no file
  // A capture still writes the files while it starts and runs (6) and
  // around the live display (10, and 9, when a recording starts again); a
  // stopped live view (4) has closed them whole.
  const struct {
    int mode;
    std::optional<uint64_t> shown;
  } modes[] = {{6, std::nullopt}, {9, std::nullopt}, {10, std::nullopt}, {4, 7}};
  for (const auto& m : modes) {
    ListSettings capture = Settings(kListSynthetic);
    capture.analyzerMode = m.mode;
    EXPECT_EQ(ShownListRecords(capture), m.shown) << m.mode;
  }
}

// A decoded trace's files end with records no list draws a row for (the
// trace's end record and the decoder's): the rows end before them, and a
// start on them moves to the last page of frames.
TEST_F(ListSearch, RecordsWithoutRowsAtTheEndDoNotCountAsShown) {
  std::filesystem::create_directories(tmp);
  std::vector<IndexRecord> records;
  for (uint32_t n = 1; n <= 300; ++n) records.push_back(Rec(kIdxFrame, n, n, 0));
  records.push_back(Rec(kIdxEnd, 0, 300, 0));
  records.push_back(Rec(kIdxEnd, 0, 300, 0));
  WriteIndex(tmp / "sf_nolost.idx", records);
  WriteIndex(tmp / "sf.idx", records);
  for (int kind : {kListExploded, kListDetailed, kListSynthetic, kListApplication}) {
    const std::optional<uint64_t> shown = ShownListRecords(Settings(kind));
    EXPECT_EQ(shown, std::optional<uint64_t>(300)) << kind;
    for (int64_t start : {300, 301, 302, 5000}) EXPECT_EQ(ClampToLastPage(start, shown, 6), 294) << start;
    EXPECT_EQ(ClampToLastPage(299, shown, 6), 299);  // frame 300 has its row
  }
  // The Exploded list draws no pause row, the Synthetic list one.
  records.back() = Rec(kIdxPause, 0, 300, 0);
  WriteIndex(tmp / "sf.idx", records);
  WriteIndex(tmp / "sf_nolost.idx", records);
  EXPECT_EQ(ShownListRecords(Settings(kListExploded)), std::optional<uint64_t>(300));
  EXPECT_EQ(ShownListRecords(Settings(kListSynthetic)), std::optional<uint64_t>(302));

  // A file of nothing but records without rows: the list stays at 0.
  WriteIndex(tmp / "sf_nolost.idx", {Rec(kIdxEnd, 0, 1, 0)});
  EXPECT_EQ(ShownListRecords(Settings(kListSynthetic)), std::optional<uint64_t>(0));
  EXPECT_EQ(ClampToLastPage(0, ShownListRecords(Settings(kListSynthetic)), 6), 0);
  // Only the tail is read: past it the records count as shown.
  records.assign(10, Rec(kIdxFrame, 1, 1, 0));
  records.insert(records.end(), kTailRecordsRead + 5, Rec(kIdxGap, 0, 1, 0));
  WriteIndex(tmp / "sf_nolost.idx", records);
  EXPECT_EQ(ShownListRecords(Settings(kListSynthetic)), std::optional<uint64_t>(15));
  records.resize(10 + kTailRecordsRead - 1);
  records.push_back(Rec(kIdxFrame, 2, 2, 0));
  records.insert(records.end(), 3, Rec(kIdxGap, 0, 2, 0));
  WriteIndex(tmp / "sf_nolost.idx", records);
  EXPECT_EQ(ShownListRecords(Settings(kListSynthetic)), std::optional<uint64_t>(10 + kTailRecordsRead));
}

// The last page ends on the list's last row in sight: the page counted
// back from the end when it shows that row, else the first later start
// that does, else the last row alone.
TEST_F(ListSearch, TheLastPageEndsOnTheLastRowInSight) {
  EXPECT_EQ(ClampToLastPage(600, 526, 20, [](int64_t) { return true; }), 506);
  EXPECT_EQ(ClampToLastPage(600, 526, 20, [](int64_t s) { return s >= 515; }), 515);
  EXPECT_EQ(ClampToLastPage(526, 526, 20, [](int64_t) { return false; }), 525);
  EXPECT_EQ(ClampToLastPage(525, 526, 20, [](int64_t) { return false; }), 525);  // its row is there
  EXPECT_EQ(ClampToLastPage(9, 0, 20, [](int64_t) { return false; }), 0);

  std::filesystem::create_directories(tmp);
  FixedMeasurer measure;
  SyntheticInput in;
  in.width = 1600;
  in.height = 1000;
  // The Exploded list: one message a page, with the clock rows before it.
  std::vector<IndexRecord> records;
  for (uint32_t n = 1; n <= 10; ++n) records.push_back(Rec(kIdxFrame, n, n, 0));
  records.push_back(Rec(kIdxClockStop, 0, 11, 0));
  records.push_back(Rec(kIdxClockRestart, 0, 12, 0));
  records.push_back(Rec(kIdxFrame, 11, 13, 0));
  records.push_back(Rec(kIdxEnd, 0, 13, 0));
  WriteIndex(tmp / "sf.idx", records);
  in.settings = Settings(kListExploded);
  std::optional<uint64_t> shown = ShownListRecords(in.settings);
  ASSERT_EQ(shown, std::optional<uint64_t>(13));
  auto showsEnd = [&](int bottom) {
    return [&, bottom](int64_t from) { return MonitorPageShowsEnd(in, measure, from, *shown, bottom); };
  };
  EXPECT_EQ(ClampToLastPage(14, shown, 7, showsEnd(970)), 10);

  // The Bank/SSP list counts a page of more rows than the list area holds
  // below a tall data notebook.
  records.clear();
  for (uint32_t n = 1; n <= 40; ++n) {
    records.push_back(Rec(kIdxFrame, n, n, 0));
    test::SetCommand(records.back(), kOpWrite, 1, n % 2 ? 0x60 : 0x70);
  }
  WriteIndex(tmp / "ssp.idx", records);
  in.settings = Settings(kListBankSsp);
  shown = ShownListRecords(in.settings);
  ASSERT_EQ(shown, std::optional<uint64_t>(40));
  const int pageRows = in.height / 30 * 70 / 100;
  const int64_t start = ClampToLastPage(40, shown, pageRows, showsEnd(300));
  EXPECT_GT(start, 40 - pageRows);
  EXPECT_TRUE(showsEnd(300)(start));
  EXPECT_FALSE(showsEnd(300)(start - 1));
  // With the notebook folded the whole page has room.
  EXPECT_EQ(ClampToLastPage(40, shown, pageRows, showsEnd(970)), 40 - pageRows);
}

// Which records draw a row is what each list's own screen draws for a
// record of that type alone.
TEST_F(ListSearch, RowRecordsAreThoseTheListsDraw) {
  std::filesystem::create_directories(tmp);
  FixedMeasurer measure;
  const uint8_t types[] = {kIdxFrame, kIdxData,  kIdxBoot, kIdxReset, kIdxPause,     kIdxFrameEvent,   kIdxGuide,
                           kIdxLostFrame, kIdxUnknown, kIdxEnd, kIdxGap, kIdxTrigger, kIdxClockStop, kIdxClockRestart};
  const int kinds[] = {kListExploded, kListDetailed,    kListSynthetic,  kListApplication, kListSearch,
                       kListBankSsp,  kListEnumeration, kListInterrupt, kListErrors};
  for (int kind : kinds) {
    for (uint8_t type : types) {
      IndexRecord r = Rec(type, 1, 1, 0);
      test::SetCommand(r, kOpWrite, 1, 0x10);
      bool drawn = false;
      if (kind == kListSearch) {
        WriteIndex(tmp / kSearchFileName, {r});
        SearchListInput in;
        in.folder = tmp;
        in.searchCount = 1;
        in.width = 1600;
        in.height = 1000;
        drawn = !BuildSearchScreen(in, measure).screen.items.empty();
      } else {
        WriteIndex(tmp / MonitorListFile(Settings(kind), ListCounts{}).name, {r});
        SyntheticInput in;
        in.settings = Settings(kind);
        in.counts.messages = in.counts.noLost = in.counts.ssp = in.counts.enumeration = in.counts.interrupt =
            in.counts.errors = 1;
        in.width = 1600;
        in.height = 1000;
        const Screen screen = kind == kListExploded      ? BuildExplodedScreen(in, measure).list.screen
                              : kind == kListDetailed    ? BuildDetailedScreen(in, measure).screen
                              : kind == kListSynthetic   ? BuildSyntheticScreen(in, measure).screen
                              : kind == kListApplication ? BuildApplicationScreen(in, measure).screen
                                                         : BuildEventListScreen(in, measure).screen;
        drawn = !screen.items.empty();
      }
      EXPECT_EQ(ListDrawsRow(kind, type), drawn) << "kind " << kind << " type " << int(type);
    }
  }
}

}  // namespace
}  // namespace nelvo::views
