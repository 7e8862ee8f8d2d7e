// Colours of the event list's rows and texts.
#include <gtest/gtest.h>

#include "plomar/workspace/event_list_paint.h"
#include "tests/plomar/workspace/event_list_fixture.h"

namespace plomar::workspace::test {
namespace {

class EventListPaint : public EventListTest {
 protected:
  uint32_t Back(int row) const { return EventRowBackground(rows, row).value_or(0xDEAD); }
  uint32_t Text(int row, int column) const { return EventCellTextColour(rows, row, column).value_or(0xDEAD); }
  static constexpr uint32_t kDefault = 0xDEAD;
};

TEST_F(EventListPaint, BackgroundsAndTexts) {
  // 0 WRITE, 1 Block Begin, 2 WRITE, 3 Comment, 4 PING, 5 Block End, 6 Loop Begin, 7 Loop End,
  // 8 SET FRAME SHAPE
  Build({Messages::F_Write, Messages::F_BlockBegin, Messages::F_Write, Messages::F_AddComment, Messages::F_Ping,
         Messages::F_BlockEnd, Messages::F_LoopBegin, Messages::F_LoopEnd, Messages::F_SetFrameShape});
  for (size_t i = 2; i <= 4; ++i) Messages::EventList[i].InBlock = 1;  // as the checker numbers them
  Messages::EventList[4].TestCriterions.emplace_back();
  Messages::EventList[8].Frames[0].TestCriterions.emplace_back();
  rows.SetCell(6, 1, "E");
  rows.SetCell(7, 1, "E");
  rows.SetCell(0, 1, "W");
  struct Case {
    int row;
    uint32_t back, name_text, mark;
  };
  const Case cases[] = {
      {0, 0xFFFFFF, 0x000080, 0x0000FF}, {1, 0xFFEA6F, kDefault, kDefault}, {2, 0xFFF4BB, 0x000080, kDefault},
      {3, 0xA07814, 0xFFFFFF, kDefault}, {4, 0xF0F0F0, 0x006400, kDefault}, {5, 0xFFEA6F, kDefault, kDefault},
      {6, 0xA01478, 0xFFFFFF, 0xFFFFFF}, {7, 0xA01478, 0xFFFFFF, 0xFF0000}, {8, 0xF0F0F0, 0x800080, kDefault},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Back(c.row), c.back) << c.row;
    EXPECT_EQ(Text(c.row, 2), c.name_text) << c.row;
    EXPECT_EQ(Text(c.row, 3), c.name_text) << c.row;
    EXPECT_EQ(Text(c.row, 0), kDefault) << c.row;
    EXPECT_EQ(Text(c.row, 1), c.mark) << c.row;
  }
  rows.SetCell(6, 1, "W");
  EXPECT_EQ(Text(6, 1), 0xFF9036u);
  // Below the last row nothing is painted.
  EXPECT_FALSE(EventRowBackground(rows, rows.RowCount()));
}

TEST_F(EventListPaint, ExpandedRowsShowTheirOwnOperation) {
  Build({Messages::F_BlockBegin, Messages::F_SetFrameShape, Messages::F_BlockEnd});
  Messages::EventList[1].InBlock = 1;
  Messages::EventList[1].Frames[0].TestCriterions.emplace_back();
  rows.SetExpanded(1, true);  // 2-6 parameters, 7 WRITE frame, 8 Set SSP frame
  // Expanded, the macro's own row loses the grey to its frame row.
  EXPECT_EQ(Back(1), 0xFFF4BBu);
  EXPECT_EQ(Back(7), 0xF0F0F0u);
  // Child rows show the block of their own operation.
  EXPECT_EQ(Back(2), 0xFFF4BBu);
  EXPECT_EQ(Back(8), 0xFFF4BBu);
  EXPECT_EQ(Text(7, 2), 0x000080u);
  EXPECT_EQ(Text(8, 3), 0xCF00CFu);
  // The value icon: menu values only.
  rows.SetExpanded(1, false);
  Messages::F_FrameBegin();  // row 3 now
  rows.SetExpanded(3, true);
  EXPECT_TRUE(EventCellShowsListIcon(rows, 9, 3));   // "Select PHY (PHY)"
  EXPECT_FALSE(EventCellShowsListIcon(rows, 4, 3));  // "Repeat", typed
  EXPECT_FALSE(EventCellShowsListIcon(rows, 9, 2));
}

TEST_F(EventListPaint, SearchHitIsMarkedInColumnZero) {
  Build({Messages::F_Write, Messages::F_Ping});
  Messages::EventList[1].TestCriterions.emplace_back();
  rows.SetCellTag(0, 0, "s");
  rows.SetCellTag(1, 0, "s");
  EXPECT_EQ(Back(0), 0x000064u);
  EXPECT_EQ(Text(0, 2), 0xFFFFFFu);
  EXPECT_EQ(Text(0, 3), 0xFFFFFFu);
  EXPECT_EQ(Back(1), 0xF0F0F0u);  // the criteria grey still wins
  editor.CleanCellTag();
  EXPECT_EQ(Back(0), 0xFFFFFFu);
  EXPECT_EQ(Text(0, 2), 0x000080u);
}

}  // namespace
}  // namespace plomar::workspace::test
