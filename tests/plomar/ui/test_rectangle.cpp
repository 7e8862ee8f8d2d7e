// The rectangle control, control arrays and a virtual list whose columns
// change after it was made.
#include "plomar/ui/rectangle.h"

#include <gtest/gtest.h>

#include <string>

#include "gui_env.h"
#include "plomar/ui/virtual_list_box.h"

namespace plomar::ui {
namespace {

// Builds three rectangles at x 10, 50 and 90 and a ten-column list between BeginBuild and
// EndBuild. The handlers write the member's index to pressed, which starts at -1 so that a press
// on index 0 can be told from no press.
class RectWindow : public Window {
 public:
  RectWindow() : Window("Rectangles", 300, 200) {
    BeginBuild();
    for (int i = 0; i < 3; ++i) {
      Rectangle& r = Add<Rectangle>("RectChannel" + std::to_string(i), 10 + 40 * i, 10, 30, 20);
      // The loop index is captured by value, so a handler keeps its own number after the loop
      // ends.
      r.Press = [this, i](int, int) {
        pressed = i;
        return true;
      };
      rects.Add(r);
    }
    list = &Add<VirtualListBox>("ListboxData", 10, 50, 280, 140, 10);
    EndBuild();
  }
  ControlArray<Rectangle> rects;
  VirtualListBox* list = nullptr;
  int pressed = -1;
};

TEST(RectangleTest, FillAndTwoBorderColoursOfAGivenWidth) {
  RectWindow w;
  Rectangle& r = *w.rects.At(1);
  r.SetFillColor(Color::RGB(0x80FF80));
  r.SetBorderWidth(2);
  r.SetTopLeftColor(Color::RGB(0xC0C0C0));
  r.SetBottomRightColor(Color::RGB(0x616161));
  Picture pic(30, 20);
  r.Paint(pic.GetGraphics());
  EXPECT_EQ(pic.Pixel(0, 0), Color::RGB(0xC0C0C0));
  // With a border of 2 on a 30x20 picture, the top-left colour fills columns 0 and 1 and rows 0
  // and 1. The other colour starts at column 28 and row 18.
  EXPECT_EQ(pic.Pixel(1, 10), Color::RGB(0xC0C0C0));
  EXPECT_EQ(pic.Pixel(15, 1), Color::RGB(0xC0C0C0));
  EXPECT_EQ(pic.Pixel(29, 10), Color::RGB(0x616161));
  EXPECT_EQ(pic.Pixel(15, 18), Color::RGB(0x616161));
  EXPECT_EQ(pic.Pixel(2, 2), Color::RGB(0x80FF80));
  EXPECT_EQ(pic.Pixel(15, 10), Color::RGB(0x80FF80));

  // A wider border eats into the fill; none leaves it whole.
  r.SetBorderWidth(4);
  Picture wide(30, 20);
  r.Paint(wide.GetGraphics());
  EXPECT_EQ(wide.Pixel(3, 10), Color::RGB(0xC0C0C0));
  EXPECT_EQ(wide.Pixel(4, 10), Color::RGB(0x80FF80));
  // A new picture for each width keeps pixels of an earlier paint out of the check.
  r.SetBorderWidth(0);
  Picture none(30, 20);
  r.Paint(none.GetGraphics());
  EXPECT_EQ(none.Pixel(0, 0), Color::RGB(0x80FF80));
}

TEST(RectangleTest, PressReachesTheHandlerWithTheMembersIndex) {
  RectWindow w;
  w.rects.At(2)->MouseDown(5, 5);
  EXPECT_EQ(w.pressed, 2);
  // A press that got through to the disabled member would set pressed to 0, so the 2 left from
  // before shows that it was ignored.
  w.rects.At(0)->SetEnabled(false);
  w.rects.At(0)->MouseDown(5, 5);
  EXPECT_EQ(w.pressed, 2);
  EXPECT_EQ(w.rects.Count(), 3);
  EXPECT_EQ(w.rects.At(3), nullptr);
  EXPECT_EQ(w.rects.At(-1), nullptr);
  EXPECT_EQ(w.rects.IndexOf(w.rects.At(1)), 1);
}

TEST(RectangleTest, VirtualListColumnsFollowTheCountAndTabbedHeadings) {
  RectWindow w;
  // Ten widths are given but only four columns remain, so the widths in use must follow the column
  // count and not the length of this string.
  w.list->SetColumnWidths("80,30,74,74,74,74,74,74,74,74");
  w.list->SetColumnCount(4);
  w.list->SetHeadings("Block ID\tRT\tCh 1\tCh 3\t");
  EXPECT_EQ(w.list->ColumnCount(), 4);
  EXPECT_EQ(w.list->ColumnWidthsActual().size(), 4U);
  EXPECT_EQ(w.list->Heading(3), "Ch 3");
  EXPECT_EQ(w.list->Heading(4), "");
  // A count of zero is raised to one column.
  w.list->SetColumnCount(0);
  EXPECT_EQ(w.list->ColumnCount(), 1);
}

TEST(RectangleTest, VirtualListScrollsColumnsWiderThanItself) {
  RectWindow w;
  w.Show();
  test::PumpUntil([&w] { return w.IsVisible(); });
  w.list->SetHorizontalScrollBar(true);
  // The widths add up to 258, which is less than the list's 280.
  w.list->SetColumnWidths("80,30,74,74");
  EXPECT_TRUE(test::Drawn(w.list->Widget()));
  EXPECT_EQ(w.list->HorizontalPosition(), 0);
  w.list->SetHorizontalPosition(50);
  EXPECT_EQ(w.list->HorizontalPosition(), 0);  // the columns fit: no scrolling
  w.list->SetColumnCount(6);
  // Now 80 + 30 + 4 * 74 = 406, wider than the list, so a position other than 0 is possible.
  w.list->SetColumnWidths("80,30,74,74,74,74");
  EXPECT_TRUE(test::Drawn(w.list->Widget()));
  w.list->SetHorizontalPosition(100);
  EXPECT_EQ(w.list->HorizontalPosition(), 100);
  // x 5 of the list lies at 105 of the columns: the second column.
  EXPECT_EQ(w.list->ColumnFromXY(5, 30), 1);
  // Far past the end, the position stops where the last column touches the right edge. The page's
  // last pixel is then 405 of the columns, inside column 5, which covers 332 to 405.
  w.list->SetHorizontalPosition(100000);
  const int page = w.list->Body()->GetClientSize().GetWidth();
  EXPECT_EQ(w.list->HorizontalPosition(), 406 - page);
  EXPECT_EQ(w.list->ColumnFromXY(page - 1, 30), 5);
}

}  // namespace
}  // namespace plomar::ui
