#include <gtest/gtest.h>

#include "nelvo/backend/core/le_bytes.h"
#include "nelvo/backend/decode/register_history.h"
#include "nelvo/backend/views/lists/canvas_navigation.h"
#include "tests/nelvo/backend/views/views_support.h"
#include "tests/support/temp_base.h"

namespace nelvo::views {
namespace {

using test::Rec;
using test::WriteIndex;

TEST(CanvasNavigation, KeyTableForEveryViewAndKey) {
  using K = NavKey;
  // Per key: the start after the key from 7 in the views 1/3, 5, 7/8, 10 and
  // the rest; 'I'/'O' in view 10 mean zoom in/out with the start unchanged.
  struct Case {
    K key;
    int64_t lists, monitor, script, data;
    int dataZoom;
  } cases[] = {
      {K::kHome, 0, 0, 0, 0, 0},       {K::kLeft, 7, 6, 7, 6, 0},       {K::kRight, 7, 8, 7, 8, 0},
      {K::kUp, 6, 6, 6, 7, +1},        {K::kDown, 8, 8, 8, 7, -1},      {K::kPageUp, 0, 0, 0, 17, 0},
      {K::kPageDown, 17, 17, 17, 0, 0}, {K::kOther, 7, 7, 7, 7, 0},
  };
  for (const Case& c : cases) {
    const int k = static_cast<int>(c.key);
    for (int v : {1, 3}) EXPECT_EQ(ApplyKey(v, c.key, 7).listStart, c.lists) << "view " << v << " key " << k;
    EXPECT_EQ(ApplyKey(5, c.key, 7).listStart, c.monitor) << k;
    for (int v : {7, 8}) EXPECT_EQ(ApplyKey(v, c.key, 7).listStart, c.script) << "view " << v << " key " << k;
    EXPECT_EQ(ApplyKey(10, c.key, 7).listStart, c.data) << k;
    EXPECT_EQ(ApplyKey(10, c.key, 7).zoom, c.dataZoom) << k;
    for (int v : {2, 4, 6, 9}) {
      EXPECT_EQ(ApplyKey(v, c.key, 7).listStart, 7) << "view " << v << " key " << k;
      EXPECT_EQ(ApplyKey(v, c.key, 7).zoom, 0);
    }
    for (int v : {1, 3, 5, 7, 8}) EXPECT_EQ(ApplyKey(v, c.key, 7).zoom, 0);
  }
  // At the top nothing goes below 0; the start has no upper bound.
  for (K key : {K::kLeft, K::kUp, K::kPageUp}) EXPECT_EQ(ApplyKey(5, key, 0).listStart, 0);
  EXPECT_EQ(ApplyKey(10, K::kPageDown, 4).listStart, 0);
  EXPECT_EQ(ApplyKey(1, K::kPageDown, int64_t{1} << 40).listStart, (int64_t{1} << 40) + 10);
}

TEST(CanvasNavigation, ZoomStepsStopAtTheEnds) {
  EXPECT_EQ(ZoomInStep(10), 9);
  EXPECT_EQ(ZoomInStep(1), 1);
  EXPECT_EQ(ZoomOutStep(10), 11);
  EXPECT_EQ(ZoomOutStep(22), 22);
  EXPECT_EQ(ZoomOutStep(21), 22);
  EXPECT_EQ(ZoomInStep(2), 1);
}

TEST(CanvasNavigation, ViewStartSearchPerViewAndKind) {
  struct Case {
    int view, kind;
    StartSearch search;
    int searchedKind;
  } cases[] = {
      {1, 1, StartSearch::kNone, 0},       {1, 2, StartSearch::kKindList, 2},   {1, 3, StartSearch::kKindList, 3},
      {1, 4, StartSearch::kKindList, 4},   {1, 5, StartSearch::kKindList, 5},   {1, 6, StartSearch::kNone, 0},
      {1, 7, StartSearch::kKindList, 7},   {1, 8, StartSearch::kKindList, 8},   {1, 9, StartSearch::kKindList, 9},
      {1, 10, StartSearch::kKindList, 10}, {1, 11, StartSearch::kNone, 0},      {3, 8, StartSearch::kFrameIndex, 3},
      {10, 4, StartSearch::kDataHistory, 0}, {4, 4, StartSearch::kNone, 0},    {5, 4, StartSearch::kNone, 0},
      {6, 4, StartSearch::kNone, 0},       {7, 4, StartSearch::kNone, 0},       {8, 4, StartSearch::kNone, 0},
      {9, 4, StartSearch::kNone, 0},
  };
  for (const Case& c : cases) {
    const ViewStart vs = ViewStartSearch(c.view, c.kind, 0);
    EXPECT_EQ(vs.search, c.search) << c.view << "/" << c.kind;
    if (c.search == StartSearch::kKindList || c.search == StartSearch::kFrameIndex) {
      EXPECT_EQ(vs.kind, c.searchedKind) << c.view << "/" << c.kind;
    }
  }
}

TEST(CanvasNavigation, SearchOnlyOnAChangeAndShowTheCanvasFromMonitorViews) {
  EXPECT_FALSE(ViewChangeSearches(1, 1, 4, 4));
  EXPECT_TRUE(ViewChangeSearches(1, 1, 4, 8));  // the strip changed the kind
  EXPECT_TRUE(ViewChangeSearches(5, 1, 4, 4));
  EXPECT_TRUE(ViewChangeSearches(1, 1, 100, 4));  // reload forces a search
  EXPECT_TRUE(ShowsCanvasAgain(5, 1));
  EXPECT_TRUE(ShowsCanvasAgain(10, 8));
  EXPECT_TRUE(ShowsCanvasAgain(6, 3));
  EXPECT_FALSE(ShowsCanvasAgain(5, 4));
  EXPECT_FALSE(ShowsCanvasAgain(1, 3));
}

TEST(CanvasNavigation, BackgroundScrollBarPlaceLastPageAndStrip) {
  for (int m : {4, 6, 10}) EXPECT_EQ(CanvasBackground(m), (Rgb{200, 200, 255})) << m;
  for (int m : {0, 1, 3, 9, 11}) EXPECT_EQ(CanvasBackground(m), (Rgb{220, 220, 220})) << m;
  const ScrollBarPlace p = PlaceScrollBar(600, 800);
  EXPECT_EQ(p.x, 582);
  EXPECT_EQ(p.y, 0);
  EXPECT_EQ(p.width, 20);
  EXPECT_EQ(p.height, 800);
  EXPECT_EQ(LastPageStart(5, 20), 0);
  EXPECT_EQ(LastPageStart(20, 20), 0);
  EXPECT_EQ(LastPageStart(125.7, 20), 105);
  EXPECT_EQ(LastPageStart(0, 20), 0);
  EXPECT_EQ(StripPosition(0, 0, 0, 0), 0);
  EXPECT_EQ(StripPosition(5, 0, 10, 0), 50);
  EXPECT_EQ(StripPosition(0, 999999, 1, 0), 99);
  EXPECT_EQ(StripPosition(4000000000u, 0, 4000000000u, 0), 100);
}

TEST(CanvasNavigation, APaintDrawsOnlyItsBackgroundWithoutATraceAndShowsTheDuePageOfItsView) {
  for (int m = 0; m <= 11; ++m) EXPECT_EQ(PaintsBackgroundOnly(m), m == 0 || m == 11) << m;
  // view -> page shown, due page taken
  const std::pair<int, bool> table[] = {{0, false}, {0, false}, {0, false}, {3, true}, {0, true}, {5, true},
                                        {6, true},  {8, true},  {0, false}, {9, true}, {10, true}};
  for (int view = 1; view <= 10; ++view) {
    const PendingPage p = PendingStripPage(view);
    EXPECT_EQ(p.page, table[view].first) << view;
    EXPECT_EQ(p.takes, table[view].second) << view;
  }
}

TEST(CanvasNavigation, ReloadOpensTheLastPageOfTheFileShown) {
  ListCounts c;
  c.messages = 100;
  c.noPing = 30;
  c.noLost = 95;
  c.filter = 12;
  ListSettings s;
  s.kind = kListSynthetic;
  EXPECT_EQ(ReloadListStart(s, c, 20), 75);
  s.hidePing = true;  // sf_noping.bin: not the frame count less a page
  EXPECT_EQ(ReloadListStart(s, c, 20), 10);
  s.filterOn = true;  // filter.idx, shorter than a page
  EXPECT_EQ(ReloadListStart(s, c, 20), 0);
  ListCounts five;
  five.noLost = 5;
  s = {};
  EXPECT_EQ(ReloadListStart(s, five, 20), 0);
}

class ViewStartFiles : public ::testing::Test {
 protected:
  qvo::test::TempBase base;
  std::filesystem::path tmp = base.path() / "tmp";
  ListSettings Settings(int mode = 0) {
    ListSettings s;
    s.folder = tmp;
    s.analyzerMode = mode;
    return s;
  }
};

TEST_F(ViewStartFiles, AKindChangeOpensTheNewListAtTheTimeShown) {
  std::filesystem::create_directories(tmp);
  WriteIndex(tmp / "sf_nolost.idx", {Rec(2, 1, 1, 0), Rec(2, 2, 2, 0), Rec(2, 3, 3, 0), Rec(2, 4, 4, 0)});
  WriteIndex(tmp / "ssp.idx", {Rec(2, 1, 1, 0), Rec(2, 3, 3, 0), Rec(2, 4, 4, 0)});
  WriteIndex(tmp / "enum.idx", {Rec(2, 4, 4, 0)});
  StartTarget at3;
  at3.ms = 3;
  // Synthetic shows 3 ms at its top: Bank/SSP opens on its 3 ms record.
  EXPECT_EQ(FindViewStart(ViewStartSearch(1, kListBankSsp, 0), Settings(), at3, 0), 1u);
  EXPECT_EQ(FindViewStart(ViewStartSearch(1, kListSynthetic, 0), Settings(), at3, 0), 2u);
  EXPECT_EQ(FindViewStart(ViewStartSearch(1, kListEnumeration, 0), Settings(), at3, 0), 0u);
  // No search: the start stays.
  EXPECT_EQ(FindViewStart(ViewStartSearch(4, kListSynthetic, 0), Settings(), at3, 0), std::nullopt);
  // Live modes keep the message lists' start.
  EXPECT_EQ(FindViewStart(ViewStartSearch(1, kListSynthetic, 10), Settings(10), at3, 0), std::nullopt);
}

// The frame view steps through sf.idx: its start is an sf.idx record even
// while the lists read the filter file or the file without pings.
TEST_F(ViewStartFiles, TheFrameViewSearchesTheWholeMessageIndex) {
  std::filesystem::create_directories(tmp);
  WriteIndex(tmp / "sf.idx", {Rec(2, 1, 1, 0), Rec(2, 2, 2, 0, 1), Rec(2, 3, 3, 0), Rec(2, 4, 4, 0, 1)});
  WriteIndex(tmp / "filter.idx", {Rec(2, 2, 2, 0, 1), Rec(2, 4, 4, 0, 1)});
  WriteIndex(tmp / "sf_noping.bin", {Rec(2, 3, 3, 0)});
  StartTarget at3;
  at3.ms = 3;
  for (bool filter : {false, true}) {
    for (bool hidePing : {false, true}) {
      ListSettings s = Settings();
      s.filterOn = filter;
      s.filterMask = 1;
      s.hidePing = hidePing;
      s.kind = kListSynthetic;
      EXPECT_EQ(FindViewStart(ViewStartSearch(3, kListSynthetic, 0), s, at3, 0), 2u) << filter << hidePing;
    }
  }
  // After a recording the frame number decides.
  StartTarget frame4;
  frame4.byFrame = true;
  frame4.frame = 4;
  EXPECT_EQ(FindViewStart(ViewStartSearch(3, kListSynthetic, 3), Settings(3), frame4, 0), 3u);
}

// The search results open at the time shown, in every mode but the live
// ones; with no result at or after it, or no result file, the start stays.
TEST_F(ViewStartFiles, TheSearchListOpensAtTheTimeShown) {
  std::filesystem::create_directories(tmp);
  StartTarget at3;
  at3.ms = 3;
  const ViewStart search = ViewStartSearch(1, kListSearch, 0);
  EXPECT_EQ(FindViewStart(search, Settings(), at3, 0), std::nullopt);
  WriteIndex(tmp / "search_sfsmc.idx", {Rec(2, 1, 1, 0), Rec(2, 1, 1, 0), Rec(2, 5, 5, 0), Rec(2, 9, 9, 0)});
  EXPECT_EQ(FindViewStart(search, Settings(), at3, 0), 2u);
  StartTarget frame1 = at3;  // the frame number plays no part here
  frame1.byFrame = true;
  frame1.frame = 1;
  EXPECT_EQ(FindViewStart(search, Settings(3), frame1, 0), 2u);
  StartTarget late;
  late.ms = 10;
  EXPECT_EQ(FindViewStart(search, Settings(), late, 0), std::nullopt);
  for (int live : {4, 6, 10}) EXPECT_EQ(FindViewStart(search, Settings(live), at3, 0), std::nullopt) << live;
}

// The data view opens at the history entry of the time shown: entries are
// 800-byte snapshots whose time sits in words 6 and 7.
TEST_F(ViewStartFiles, TheDataViewOpensAtTheHistoryEntryOfTheTimeShown) {
  std::filesystem::create_directories(tmp);
  EXPECT_EQ(FindHistoryStart(tmp, 3, 0), 0u);  // no history
  const std::pair<uint32_t, uint32_t> times[] = {{0, 0}, {1, 500}, {3, 0}, {3, 0}, {3, 200}, {7, 0}};
  {
    std::FILE* idx = std::fopen((tmp / "history.idx").c_str(), "wb");
    for (const auto& [ms, ns] : times) {
      uint8_t b[kSnapshotSize] = {};
      PutLe32(b + 4 * kSnapTimeHigh, ms);
      PutLe32(b + 4 * kSnapTimeLow, ns);
      std::fwrite(b, 1, sizeof b, idx);
    }
    std::fclose(idx);
    std::fclose(std::fopen((tmp / "history.bin").c_str(), "wb"));
  }
  struct Case {
    uint32_t ms, ns;
    uint64_t entry;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {1, 500, 1}, {2, 0, 2}, {3, 0, 2}, {3, 1, 4}, {6, 0, 5}, {7, 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(FindHistoryStart(tmp, c.ms, c.ns), c.entry) << c.ms << "." << c.ns;
  StartTarget at3;
  at3.ms = 3;
  const ViewStart data = ViewStartSearch(10, kListSynthetic, 0);
  EXPECT_EQ(FindViewStart(data, Settings(), at3, 0), 2u);
  // Entry 0 leaves the start where it was.
  EXPECT_EQ(FindViewStart(data, Settings(), StartTarget{}, 0), std::nullopt);
}

}  // namespace
}  // namespace nelvo::views
