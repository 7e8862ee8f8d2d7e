/*
 * Checks the statistics comparison, the criteria positions, the capture sheet and the short count
 * format, mostly by looking up laid-out items at fixed pixel positions. The first test takes the
 * whole path: it writes a small trace, the decoder parses it into the global g_decoderStats, and
 * the layout is built from that, so the parse has to come first. The other tests pass values
 * straight to the functions they check.
 */
#include <gtest/gtest.h>

#include <string>

#include "nelvo/backend/decode/bin2message.h"
#include "nelvo/backend/views/lists/statistics_view.h"
#include "tests/nelvo/backend/decode/test_decoder_support.h"
#include "tests/support/temp_base.h"

namespace nelvo::test {
namespace {

using views::StatisticsCell;

// Matches x and y exactly and takes the first hit, so a cell shifted by one pixel gives null. The
// pointer leads into the caller's vector, which has to outlive it.
const StatisticsCell* At(const std::vector<StatisticsCell>& cells, int x, int y) {
  for (const auto& c : cells)
    if (c.x == x && c.y == y) return &c;
  return nullptr;
}

TEST(StatisticsView, LostFramesOfADecodedTraceReadNok) {
  qvo::test::TempBase base;
  const auto path = platform::Folder("tmp") / "lost.ktr";
  {
    TraceBuilder t(path);
    t.Frame(Access(kOpWrite, 2, 0x0320, 0x01));
    t.Event(kIdxLostFrame, 7);
    t.Frame(Access(kOpRead, 2, 0x0320, 0x01));
    t.End();
    t.Close();
  }
  Bin2Message decoder;
  ASSERT_EQ(decoder.ParseRec(path), 0);
  const auto cells = views::LayoutStatisticsCompare(views::CurrentStatistics(g_decoderStats), {}, 1);
  // Rows are 22 pixels apart from y 50, which puts row 3 at 116 and the parity row, 6, at 182.
  const int lostRow = 50 + 22 * 3;
  ASSERT_NE(At(cells, 10, lostRow), nullptr);
  EXPECT_EQ(At(cells, 10, lostRow)->text, "LostFrameCounter");
  EXPECT_EQ(At(cells, 160, lostRow)->text, "1");
  EXPECT_EQ(At(cells, 310, lostRow)->text, "0");
  EXPECT_EQ(At(cells, 650, lostRow)->text, "NOK");
  EXPECT_EQ(At(cells, 650, lostRow)->fill, (views::Rgb{255, 0, 0}));
  // No parity errors: OK in green.
  EXPECT_EQ(At(cells, 650, 50 + 22 * 6)->text, "OK");
  EXPECT_EQ(At(cells, 650, 50 + 22 * 6)->fill, (views::Rgb{0, 140, 0}));
  // The acknowledged write and read of device 2 in the PACK block.
  EXPECT_EQ(At(cells, 200 + 60 * 2, 290 - 42)->text, "2");
  // Device columns are 60 pixels apart: device 2, at x 320, had both frames and fails; device 3,
  // at x 380, had none and passes.
  EXPECT_EQ(At(cells, 200 + 60 * 2, 290)->text, "NOK");
  EXPECT_EQ(At(cells, 200 + 60 * 3, 290)->text, "OK");
  EXPECT_EQ(At(cells, 200 + 60 * 15, 230)->text, "15");
}

TEST(StatisticsView, ModesTwoAndThreeDrawNothingAndShowNoCriteria) {
  views::StatisticsValues zero;
  for (int mode : {2, 3}) {
    EXPECT_TRUE(views::LayoutStatisticsCompare(zero, {}, mode).empty()) << mode;
    EXPECT_TRUE(views::CriteriaPlaces(mode).empty()) << mode;
  }
  const auto places = views::CriteriaPlaces(1);
  ASSERT_EQ(places.size(), 13u);
  EXPECT_EQ(places[0].y, 50);
  EXPECT_EQ(places[0].firstX, 460);
  EXPECT_EQ(places[12].row, 12);
  EXPECT_EQ(places[12].y, 268 + 66 * 4);
  EXPECT_EQ(places[12].choiceX, 60);
  // With nothing decoded every result reads OK.
  for (const auto& c : views::LayoutStatisticsCompare(zero, {}, 1)) EXPECT_NE(c.text, "NOK");
}

TEST(StatisticsView, CaptureSheetAfterARecordingStart) {
  views::CaptureSheetValues v;
  v.grabSamples = 1;
  const auto sheet = views::LayoutCaptureSheet(v, 800);
  int values = 0;
  for (const auto& t : sheet.texts) {
    // The values stand at x 230 under a QTY heading, which must not be counted with them. The
    // grabSamples of 1 shows at y 330, and the expected texts end in a space.
    if (t.x != 230 || t.text == "QTY") continue;
    ++values;
    EXPECT_EQ(t.text, t.y == 330 ? "1 " : "0 ") << t.y;
  }
  EXPECT_EQ(values, 17);
  EXPECT_EQ(sheet.lines.size(), 3u + 30u);
  EXPECT_EQ(sheet.lines[0].y1, 770);
}

// A count's short form keeps its leading digits and its magnitude, the
// exponent without sign or leading zeros.
TEST(StatisticsView, ShortCountsKeepTheirMagnitude) {
  // Rounding can carry into the exponent: 999999999 is 9.99999999e8, whose digits round to 10.00
  // at two decimals, so it has to read 1.00e9.
  const struct {
    double value;
    int decimals;
    const char* shown;
  } cases[] = {
      {1e9, 2, "1.00e9"},        {999999999, 2, "1.00e9"}, {12345678, 2, "1.23e7"}, {12345678, 1, "1.2e7"},
      {9999999999, 1, "1.0e10"}, {1e10, 0, "1e10"},        {0, 2, "0.00e0"},
  };
  for (const auto& c : cases) EXPECT_EQ(views::ShortCount(c.value, c.decimals), c.shown) << c.value;
}

}  // namespace
}  // namespace nelvo::test
