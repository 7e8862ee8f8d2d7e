#include <gtest/gtest.h>

#include <set>

#include "nelvo/backend/views/lists/canvas_lists.h"
#include "tests/nelvo/backend/views/views_support.h"
#include "tests/support/temp_base.h"

namespace nelvo::views {
namespace {

using test::Rec;
using test::WriteIndex;

class CanvasLists : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(tmp); }
  CanvasListOutput Build(int kind, int64_t start = 0, int height = 800) {
    CanvasListInput in;
    in.settings.kind = kind;
    in.settings.folder = tmp;
    in.counts.messages = 6;
    in.counts.noLost = 6;
    in.listStart = start;
    in.width = 600;
    in.height = height;
    return BuildCanvasListScreen(in);
  }
  // Band tops, in order, with their colours.
  static std::vector<std::pair<int, uint32_t>> Bands(const CanvasListOutput& out) {
    std::vector<std::pair<int, uint32_t>> b;
    for (const Item& i : out.screen.items)
      if (i.shape == Shape::kBand) b.push_back({i.y, i.colours[0]});
    return b;
  }
  qvo::test::TempBase base;
  std::filesystem::path tmp = base.path() / "tmp";
};

IndexRecord WithFlags(IndexRecord r, uint32_t flags) {
  r.captureFlags = flags;
  return r;
}

// Every list kind draws only bands and banners, full width, 34 high, on the
// 33-pixel rows that start at y 10.
TEST_F(CanvasLists, OnlyBandsAndBannersAtTheCanvasPitch) {
  const std::vector<IndexRecord> records = {Rec(5, 0, 1, 0),  Rec(2, 1, 1, 5), WithFlags(Rec(2, 2, 1, 9), 0x10),
                                            Rec(11, 0, 2, 0), Rec(6, 0, 2, 5), Rec(33, 0, 3, 0)};
  WriteIndex(tmp / "sf.idx", records);
  WriteIndex(tmp / "sf_nolost.idx", records);
  for (int kind : {kListDetailed, kListSynthetic, kListApplication}) {
    const CanvasListOutput out = Build(kind);
    EXPECT_EQ(out.recordsRead, 6) << kind;
    int bands = 0;
    for (const Item& i : out.screen.items) {
      ASSERT_TRUE(i.shape == Shape::kBand || i.shape == Shape::kBanner) << kind;
      if (i.shape == Shape::kBanner) {
        EXPECT_EQ(i.label, "BUS RESET");
        continue;
      }
      ++bands;
      EXPECT_EQ((i.y + 2 - 10) % 33, 0) << kind << " y " << i.y;
      EXPECT_EQ(i.x, 0);
      EXPECT_EQ(i.w, 600);
      EXPECT_EQ(i.h, 34);
    }
    EXPECT_GE(bands, 2) << kind;
  }
}

TEST_F(CanvasLists, RowsPerRecordTypeInEachKind) {
  // Boot (one row), an error frame, a lost frame, a reset, a trigger.
  WriteIndex(tmp / "sf.idx", {Rec(5, 0, 1, 0), WithFlags(Rec(2, 2, 1, 9), 0x10), Rec(11, 0, 2, 0),
                              Rec(6, 0, 2, 5), Rec(33, 0, 3, 0)});
  const uint32_t red = Bgr(255, 100, 100), yellow = Bgr(255, 255, 100);
  // Detailed: the error frame is red on both its rows, the lost frame red.
  const std::vector<std::pair<int, uint32_t>> detailed = {
      {41, red}, {74, red}, {107, red}, {140, yellow}, {173, yellow}};
  EXPECT_EQ(Bands(Build(kListDetailed)), detailed);
  // Synthetic and Application: the error frame takes one row, a lost frame
  // none; the Application list draws no trigger.
  const std::vector<std::pair<int, uint32_t>> synthetic = {{41, red}, {74, yellow}, {107, yellow}};
  WriteIndex(tmp / "sf_nolost.idx", {Rec(5, 0, 1, 0), WithFlags(Rec(2, 2, 1, 9), 0x10), Rec(11, 0, 2, 0),
                                     Rec(6, 0, 2, 5), Rec(33, 0, 3, 0)});
  EXPECT_EQ(Bands(Build(kListSynthetic)), synthetic);
  const std::vector<std::pair<int, uint32_t>> application = {{41, red}, {74, yellow}};
  EXPECT_EQ(Bands(Build(kListApplication)), application);
}

TEST_F(CanvasLists, ScrollValuesTopTimeAndTheFileOfTheMonitorList) {
  WriteIndex(tmp / "sf.idx", {Rec(2, 1, 1, 0), Rec(2, 2, 2, 0), Rec(2, 3, 3, 0)});
  WriteIndex(tmp / "sf_nolost.idx", {Rec(2, 1, 1, 0), Rec(2, 3, 3, 0)});
  CanvasListOutput out = Build(kListDetailed, 1, 400);
  EXPECT_TRUE(out.scrollPositionSet);
  EXPECT_EQ(out.scroll.position, 1);
  EXPECT_EQ(out.scroll.thumb, 2);
  EXPECT_EQ(out.scroll.page, 2);
  EXPECT_EQ(out.scroll.range, 6u);  // the count given for sf.idx
  EXPECT_EQ(out.firstFrame, 2);
  EXPECT_EQ(out.topMs, 2u);
  EXPECT_EQ(out.endMs, 3u);
  EXPECT_EQ(out.listPageRows, (400 / 70) * 70 / 100);
  // The Synthetic list's start indexes sf_nolost.idx, as in the monitor.
  out = Build(kListSynthetic, 1);
  EXPECT_EQ(out.firstFrame, 3);
  // Past the end nothing is read and the position stays unset.
  out = Build(kListDetailed, 9);
  EXPECT_EQ(out.recordsRead, 0);
  EXPECT_FALSE(out.scrollPositionSet);
  EXPECT_TRUE(out.screen.items.empty());
  // Kinds without a canvas list here draw nothing.
  for (int kind : {kListExploded, kListErrors}) EXPECT_EQ(Build(kind).recordsRead, 0) << kind;
}

}  // namespace
}  // namespace nelvo::views
