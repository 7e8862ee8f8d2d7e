// The rows of a virtual list: texts through callbacks, selection as ranges.
#include <gtest/gtest.h>

#include "plomar/ui/core/virtual_rows.h"

namespace plomar::ui {
namespace {

TEST(VirtualRows, TextsComeFromTheCallbacks) {
  VirtualRows rows;
  EXPECT_EQ(rows.RowCount(), 0);
  EXPECT_EQ(rows.Cell(0, 0), "");
  rows.count = [] { return int64_t{2'000'000}; };
  // This callback would give text for any row, so the empty results for 2,000,000 and -1 come from
  // the check against count, whose last valid row is 1,999,999.
  rows.texts = [](int64_t row, std::vector<std::string>& cells) { cells.assign({std::to_string(row), "x"}); };
  EXPECT_EQ(rows.RowCount(), 2'000'000);
  EXPECT_EQ(rows.Cell(1'999'999, 0), "1999999");
  EXPECT_EQ(rows.Cell(3, 1), "x");
  EXPECT_EQ(rows.Cell(3, 2), "");
  EXPECT_EQ(rows.Cell(2'000'000, 0), "");
  EXPECT_EQ(rows.Cell(-1, 0), "");
}

TEST(VirtualRows, SelectionRanges) {
  VirtualRows rows;
  rows.count = [] { return int64_t{100}; };
  EXPECT_EQ(rows.ListIndex(), -1);
  rows.SetListIndex(5);
  EXPECT_TRUE(rows.Selected(5));
  EXPECT_FALSE(rows.Selected(4));
  // The ends may come in either order and both are included, so this selects 11 rows.
  rows.SelectRange(20, 10);
  rows.SetSelected(6, true);  // joins 5
  EXPECT_EQ(rows.SelectedRows(), (std::vector<int64_t>{5, 6, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
  rows.SetSelected(15, false);  // splits
  rows.SetSelected(10, false);
  rows.SetSelected(20, false);
  EXPECT_EQ(rows.SelectedRows(), (std::vector<int64_t>{5, 6, 11, 12, 13, 14, 16, 17, 18, 19}));
  // 5-6, 11-14 and 16-19 make 2 + 4 + 4 rows.
  EXPECT_EQ(rows.SelCount(), 10);
  EXPECT_EQ(rows.ListIndex(), 5);
  rows.SelectRange(0, 99);
  EXPECT_EQ(rows.SelCount(), 100);
  // Rows 0 to 99 swallow the earlier pieces and leave one range, hence the small size.
  EXPECT_LE(rows.SelectionBytes(), 64u);
  rows.count = [] { return int64_t{8}; };
  // With 8 rows left, only 0 to 7 survive the clip.
  rows.ClipSelection();
  EXPECT_EQ(rows.SelCount(), 8);
  rows.SetListIndex(-1);
  EXPECT_EQ(rows.SelCount(), 0);
  rows.SelectRange(3, 7);
  rows.ClearSelection();
  EXPECT_FALSE(rows.Selected(3));
}

// A long selection costs one range, whatever its length.
TEST(VirtualRows, LongSelectionStaysSmall) {
  VirtualRows rows;
  rows.count = [] { return int64_t{2'000'000}; };
  rows.SelectRange(0, 1'999'999);
  EXPECT_EQ(rows.SelCount(), 2'000'000);
  EXPECT_LE(rows.SelectionBytes(), 64u);
  // The argument caps the list, so the caller gets three rows out of two million.
  EXPECT_EQ(rows.SelectedRows(3), (std::vector<int64_t>{0, 1, 2}));
}

}  // namespace
}  // namespace plomar::ui
