#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "nelvo/backend/views/lists/search_list.h"
#include "tests/nelvo/backend/views/views_support.h"

namespace nelvo::views {
namespace {

using test::Rec;
using test::WriteIndex;

// A write to device 1 with its acknowledge; `corrupt` breaks the dynamic
// sync, `nak` answers it with NAK.
IndexRecord SearchListMessage(uint32_t frame, bool corrupt = false, bool nak = false, uint32_t captureFlags = 0) {
  IndexRecord r = Rec(kIdxFrame, frame, frame, 250, 1u << 1);
  DecodedControlWord w;
  w.opCode = kOpWrite;
  w.deviceAddress = 1;
  w.registerAddress = 0x10;
  w.staticSync = kStaticSyncValue;
  w.ack = nak ? 0 : 1;
  w.nak = nak ? 1 : 0;
  ControlWord::Encode(w);
  std::memcpy(r.controlBytes, w.raw, 6);
  r.captureFlags = captureFlags | (corrupt ? 0x2u : 0u);
  return r;
}

class SearchList : public ::testing::Test {
 protected:
  qvo::test::TempBase base;
  std::filesystem::path tmp = base.path() / "tmp";
  FixedMeasurer measure;
  SearchListInput Input(bool canvas = false, int64_t start = 0) {
    SearchListInput in;
    in.folder = tmp;
    in.searchCount = 42;
    in.listStart = start;
    in.width = 1600;
    in.height = 1000;
    in.canvas = canvas;
    return in;
  }
  static int Count(const Screen& s, const std::string& label) {
    int n = 0;
    for (const Item& i : s.items) n += i.label == label;
    return n;
  }
  static std::vector<uint32_t> Bands(const Screen& s) {
    std::vector<uint32_t> v;
    for (const Item& i : s.items)
      if (i.shape == Shape::kBand) v.push_back(i.colours[0]);
    return v;
  }
  static std::vector<int> BandRows(const Screen& s) {
    std::vector<int> v;
    for (const Item& i : s.items)
      if (i.shape == Shape::kBand) v.push_back(i.y);
    return v;
  }
};

TEST_F(SearchList, RowsByRecordType) {
  WriteIndex(tmp / kSearchFileName, {SearchListMessage(1), Rec(kIdxLostFrame, 2, 3, 4), Rec(kIdxBoot, 0, 4, 0),
                                     Rec(kIdxReset, 0, 5, 0), Rec(kIdxPause, 0, 6, 0), Rec(kIdxTrigger, 0, 7, 0),
                                     SearchListMessage(9, false, false, kCaptureRecovered | 0x10)});
  const SearchListOutput o = BuildSearchScreen(Input(), measure);
  EXPECT_EQ(o.screen.background, Bgr(200, 200, 190));
  EXPECT_EQ(o.recordsRead, 7);
  const Screen& s = o.screen;
  // The lost frame: red band, its tag and its time.
  const Item* lost = s.FindLabel("FRAME");
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->value, "Lost");
  EXPECT_EQ(lost->shape, Shape::kTag);
  EXPECT_EQ(Bands(s), (std::vector<uint32_t>{Bgr(255, 100, 100), Bgr(255, 255, 100)}));
  const std::vector<std::string> texts = s.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Timestamp|0.003.000.004 ns"), texts.end());
  EXPECT_EQ(Count(s, "BOOT") + Count(s, "RESET") + Count(s, "PAUSE"), 3);
  EXPECT_EQ(Count(s, "BUS RESET"), 1);
  EXPECT_EQ(Count(s, "TRIG"), 0);  // triggers have no row here
  // A rebuilt frame is "[Frame]" with no error cells whatever its flags.
  const Item* rebuilt = s.FindLabel("[Frame]");
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->value, "9");
  EXPECT_EQ(Count(s, "Parity Error"), 0);
  EXPECT_TRUE(o.haveTop);
  EXPECT_EQ(o.topMs, 1u);
  EXPECT_EQ(o.endMs, 9u);
  EXPECT_EQ(o.scroll.position, 0);
  EXPECT_EQ(o.scroll.range, 42u);
  EXPECT_EQ(o.scroll.thumb, 5);
  EXPECT_EQ(o.scroll.page, 10);
  EXPECT_EQ(o.listPageRows, 9);
}

TEST_F(SearchList, ErrorRowsShowErrorCellsInsteadOfTheDescription) {
  struct Case {
    const char* what;
    IndexRecord record;
    bool band;
    std::vector<std::string> errorCells;
  } cases[] = {
      {"clean", SearchListMessage(1), false, {}},
      {"dynamic sync", SearchListMessage(2, true), true, {"Dynamic Sync"}},
      {"nak only", SearchListMessage(3, false, true), true, {}},
      {"parity and static sync once", SearchListMessage(4, false, false, 0x10 | 0x4 | 0x1), true,
       {"Static Sync lost once", "Parity Error"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteIndex(tmp / kSearchFileName, {c.record});
    const Screen s = BuildSearchScreen(Input(), measure).screen;
    EXPECT_EQ(!Bands(s).empty(), c.band);
    std::vector<std::string> cells;
    for (const Item& i : s.items)
      if (i.style == 54 && i.value.empty()) cells.push_back(i.label);
    EXPECT_EQ(cells, c.errorCells);
    // The control-word fields ("PREQ") take the description's place only in
    // a row with error cells.
    EXPECT_EQ(Count(s, "PREQ") > 0, !c.errorCells.empty());
  }
}

TEST_F(SearchList, StartsAtTheListStartAndMissingFileDrawsNoRows) {
  WriteIndex(tmp / kSearchFileName, {SearchListMessage(1), SearchListMessage(2), SearchListMessage(3)});
  SearchListOutput o = BuildSearchScreen(Input(false, 2), measure);
  EXPECT_EQ(o.recordsRead, 1);
  EXPECT_EQ(o.screen.FindLabel("Frame")->value, "3");
  EXPECT_EQ(o.scroll.position, 2);
  // A start past the end reads nothing; a negative one reads from the top.
  EXPECT_EQ(BuildSearchScreen(Input(false, 7), measure).recordsRead, 0);
  EXPECT_EQ(BuildSearchScreen(Input(false, -1), measure).recordsRead, 3);
  std::filesystem::remove(tmp / kSearchFileName);
  o = BuildSearchScreen(Input(), measure);
  EXPECT_TRUE(o.screen.items.empty());
  EXPECT_EQ(o.screen.background, Bgr(200, 200, 190));
  EXPECT_EQ(o.scroll.range, 42u);
}

TEST_F(SearchList, CanvasTwinDrawsBandsAtTheCanvasPitch) {
  IndexRecord status = Rec(kIdxGap, 0, 8, 0);
  status.columns = 3;
  // The canvas bands follow the decoded word alone: the NAK bands, the
  // capture's sync flag does not.
  WriteIndex(tmp / kSearchFileName, {SearchListMessage(1, false, true), SearchListMessage(2, true), Rec(kIdxReset, 0, 3, 0), status,
                                     Rec(kIdxLostFrame, 0, 9, 0)});
  const SearchListOutput o = BuildSearchScreen(Input(true), measure);
  const Screen& s = o.screen;
  // Messages take two rows; the status record three, banded on its second.
  // Bands sit 2 pixels above their row.
  EXPECT_EQ(BandRows(s), (std::vector<int>{8, 8 + 4 * 33, 8 + 6 * 33, 8 + 8 * 33}));
  for (const Item& i : s.items)
    if (i.shape == Shape::kBand) {
      EXPECT_EQ(i.h, 34);
    }
  EXPECT_EQ(Count(s, "BUS RESET"), 1);
  EXPECT_EQ(s.CountShape(Shape::kCell), 0);
  EXPECT_EQ(o.scroll.range, 42u);
  EXPECT_EQ(o.scroll.thumb, 5);
  EXPECT_EQ(o.scroll.page, 5);
  EXPECT_TRUE(o.scrollPositionSet);
  // A failing seek ends the canvas paint; no record leaves the position alone.
  const SearchListOutput none = BuildSearchScreen(Input(true, -1), measure);
  EXPECT_EQ(none.recordsRead, 0);
  EXPECT_FALSE(none.scrollPositionSet);
}

}  // namespace
}  // namespace nelvo::views
