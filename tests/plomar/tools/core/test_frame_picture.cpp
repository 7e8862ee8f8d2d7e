#include <gtest/gtest.h>

#include <algorithm>

#include "plomar/tools/core/frame_picture.h"

namespace plomar::streameditor {
namespace {

// Colour of the fill step drawn last at (x, y), as the picture would show it.
Color FillAt(const FramePicture& p, int x, int y) {
  Color c = p.background;
  for (const PictureStep& s : p.steps) {
    if (s.kind == PictureStep::Kind::kFill && x >= s.x && x < s.x + s.x2 && y >= s.y && y < s.y + s.y2) c = s.color;
  }
  return c;
}

int Count(const FramePicture& p, PictureStep::Kind kind, Color color) {
  return static_cast<int>(
      std::count_if(p.steps.begin(), p.steps.end(), [&](const PictureStep& s) { return s.kind == kind && s.color == color; }));
}

TEST(FramePicture, GeometryAndScrollBar) {
  EXPECT_EQ(PictureHeight(48), 644);
  EXPECT_EQ(ColumnWidth(300), 14);
  EXPECT_FALSE(FrameScroll(48, 644).visible);
  const VerticalScroll tall = FrameScroll(50, 644);
  EXPECT_TRUE(tall.visible);
  EXPECT_EQ(tall.maximum, 26);
  EXPECT_EQ(tall.pageStep, 13);
  EXPECT_EQ(FrameScroll(48 * 0 + 20, 644).maximum, 0);
}

TEST(FramePicture, GridOfTheNormalView) {
  FramePicture p;
  DrawFrame(p, 300, 48, 2, 0, 0, Stream());
  EXPECT_EQ(p.width, 300);
  EXPECT_EQ(p.height, 644);
  EXPECT_EQ(FillAt(p, 20, 10), MakeColor(0, 223, 0));           // control column
  EXPECT_EQ(FillAt(p, 20, 10 + 13 * 24), MakeColor(0, 191, 0));  // its darker rows
  EXPECT_EQ(FillAt(p, 20, 10 + 13 * 44), MakeColor(0, 191, 0));
  EXPECT_EQ(FillAt(p, 20, 10 + 13 * 45), MakeColor(0, 223, 0));
  EXPECT_EQ(FillAt(p, 34, 10), MakeColor(200, 200, 200));
  EXPECT_EQ(FillAt(p, 46, 10), p.background);  // the 2-pixel gap between columns
  EXPECT_EQ(Count(p, PictureStep::Kind::kText, 0), 10);  // rows 0, 5, ... 45
  EXPECT_EQ(Count(p, PictureStep::Kind::kOutline, MakeColor(16, 16, 255)), 0);
}

// 48 x 2 with an interval of 40: in frame 1 the bands change at slots 24
// and 64 of the frame.
TEST(FramePicture, TestViewBandsFollowTheIntervalsOfTheStreamUnderEdit) {
  Stream s;
  s.iSampleInterval = 40;
  s.iHStart = 1;
  s.iHStop = 1;
  FramePicture p;
  DrawFrame(p, 300, 48, 2, 1, 1, s);
  auto column1 = [&](int slot) { return FillAt(p, 34, 10 + 13 * (slot / 2)); };
  EXPECT_EQ(column1(23), MakeColor(216, 216, 248));
  EXPECT_EQ(column1(25), MakeColor(184, 184, 216));
  EXPECT_EQ(column1(63), MakeColor(184, 184, 216));
  EXPECT_EQ(column1(65), MakeColor(216, 216, 248));
  EXPECT_EQ(Count(p, PictureStep::Kind::kOutline, MakeColor(16, 16, 255)), 1);
  // From row 48 on column 0 is an ordinary slot.
  DrawFrame(p, 300, 50, 2, 0, 1, s);
  EXPECT_EQ(FillAt(p, 20, 10 + 13 * 48), MakeColor(184, 184, 184));  // slot 96: the band from 80
}

TEST(FramePicture, SlotsWithMarksAndAConflictCross) {
  StreamCollection set;
  for (int i = 0; i < 2; ++i) {
    Stream s;
    s.iSampleInterval = 96;
    s.iSampleLength = 3 + i;
    s.ID = static_cast<uint8_t>(i);
    s.Enable = 1;
    s.SlotColor = i == 0 ? MakeColor(166, 237, 167) : MakeColor(255, 255, 135);
    set.DataStream.push_back(s);
  }
  set.iNumberOfStream = 2;
  SlotMap map;
  BuildFrames(set, 48, 2, 0, map);
  FramePicture p;
  DrawFrame(p, 300, 48, 2, 0, 0, Stream());
  DrawSlots(p, map, set, Stream());
  EXPECT_EQ(FillAt(p, 34, 10), MakeColor(255, 255, 135));  // the later stream owns the shared slot
  EXPECT_EQ(FillAt(p, 34, 10 + 13 * 3), MakeColor(255, 255, 135));
  EXPECT_EQ(Count(p, PictureStep::Kind::kLine, MakeColor(255, 0, 0)), 2 * 3);  // three crosses
  EXPECT_EQ(MarkColor(MakeColor(255, 160, 160)), MakeColor(182, 114, 114));
  EXPECT_EQ(Count(p, PictureStep::Kind::kLine, MarkColor(MakeColor(255, 255, 135))), 6);  // one first, one last
}

// Holders that name no stream of the set (a map kept from a longer set) are
// drawn grey instead of reading past the list.
TEST(FramePicture, AHolderOutsideTheSetIsNeverLookedUp) {
  StreamCollection set;
  SlotMap map;
  map.rows = 48;
  map.columns = 2;
  map.bits.assign(97, 0);
  map.holder.assign(96, kNoHolder);
  map.bits[1] = 0x41 | (100 << 8);
  map.holder[1] = 300;
  FramePicture p;
  DrawFrame(p, 300, 48, 2, 0, 0, Stream());
  DrawSlots(p, map, set, Stream());
  EXPECT_EQ(FillAt(p, 34, 10), MakeColor(200, 200, 200));
}

}  // namespace
}  // namespace plomar::streameditor
