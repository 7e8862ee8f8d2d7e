/*
 * Checks the state behind the toolbar without a window: slider positions become powers of two,
 * clicks decide which channels are shown and selected, and a register name switches its row on or
 * off. ShowActiveStreams or Reset fills in the present channels first, and the clicks that follow
 * act on that set.
 */
#include "nelvo/backend/views/data/data_view_toolbar.h"

#include <gtest/gtest.h>

namespace nelvo {
namespace {

using Look = ChannelButtonLook;

TEST(DataViewToolbar, SlidersGiveGainsAndZoom) {
  DataViewToolbar t;
  t.ShowActiveStreams(0b101);
  t.SetZoomPosition(15);
  EXPECT_EQ(t.zoom, 32768);
  // Position 13 is 2^13 = 8192. Without the link it goes to the selected channel, here 0, the
  // lowest in the mask.
  EXPECT_TRUE(t.SetGainPosition(13));
  EXPECT_EQ(t.gain[0], 8192);
  EXPECT_EQ(t.gain[2], 1);
  EXPECT_EQ(t.GainPosition(0), 13);
  // No channel selected and no link: nothing changes, no repaint.
  t.channels.ShowNone();
  EXPECT_FALSE(t.SetGainPosition(3));
  EXPECT_EQ(t.gain[2], 1);
  // Linked: every gain, selected channel or not.
  t.linkAll = true;
  EXPECT_TRUE(t.SetGainPosition(2));
  for (int64_t g : t.gain) EXPECT_EQ(g, 4);
  // A new trace: zoom and gains back at 1; while recording the buttons stay.
  t.ShowActiveStreams(0b10, true);
  EXPECT_EQ(t.zoom, 1);
  EXPECT_EQ(t.gain[5], 1);
  EXPECT_EQ(t.channels.selected, kNoChannel);
  EXPECT_TRUE(t.channels.present[0]);
  t.ShowActiveStreams(0);
  EXPECT_EQ(t.channels.selected, kNoChannel);
  for (bool v : t.channels.visible) EXPECT_FALSE(v);
}

// A click on a present channel that is not selected shows and selects it; a click on the selected
// one hides it and passes the selection to the lowest channel still shown. With 0b1011, two clicks
// on 3 select it and then hide it, which leaves 0 selected.
TEST(DataViewToolbar, ChannelButtonCases) {
  struct Case {
    const char* name;
    uint32_t mask;
    std::vector<int> clicks;  // -1 "All", -2 "None"
    int selected;
    std::array<bool, 8> shown;
  } cases[] = {
      {"click the only shown channel", 0b1, {0}, kNoChannel, {}},
      {"second click hides and selects the lowest shown", 0b1011, {3, 3}, 0, {true, true}},
      {"click another present channel selects it", 0b11, {1}, 1, {true, true}},
      {"absent channel does nothing", 0b1, {4}, 0, {true}},
      {"None then a click shows that one again", 0b11, {-2, 1}, 1, {false, true}},
      {"All keeps the selection", 0b111, {1, 1, 2, -1}, 2, {true, true, true}},
      {"hidden then selected again", 0b11, {0, 0}, 0, {true, true}},
      {"beyond channel 7 does nothing", 0b1, {8}, 0, {true}},
  };
  for (const Case& c : cases) {
    ChannelButtons b;
    b.Reset(c.mask);
    for (int click : c.clicks) {
      if (click == -1) {
        b.ShowAll();
      } else if (click == -2) {
        b.ShowNone();
      } else {
        b.Click(click);
      }
    }
    EXPECT_EQ(b.selected, c.selected) << c.name;
    EXPECT_EQ(b.shown, c.shown) << c.name;
  }
}

TEST(DataViewToolbar, ButtonLooks) {
  ChannelButtons b;
  b.Reset(0b11);
  b.Click(0);
  EXPECT_EQ(b.look[0], Look::kOff);
  EXPECT_EQ(b.selected, 1);
  b.ShowNone();
  // Greyed look and visibility are separate: a present channel stays visible here, an absent one
  // such as 5 does not.
  EXPECT_EQ(b.look[1], Look::kGreyed);
  EXPECT_TRUE(b.visible[1]);
  b.ShowAll();
  EXPECT_EQ(b.look[0], Look::kStreamColour);
  EXPECT_EQ(b.look[5], Look::kGreyed);
  EXPECT_FALSE(b.visible[5]);
  EXPECT_EQ(b.shownCount(), 2);
}

TEST(DataViewToolbar, RegisterChoiceSwitchesItsRow) {
  DataViewToolbar t;
  t.ChooseRegister("LaneCtrl");
  EXPECT_EQ(t.registerIndex, 17);
  EXPECT_TRUE(t.rows[kRowRegister]);
  t.ChooseRegister("None");
  EXPECT_FALSE(t.rows[kRowRegister]);
  t.ChooseRegister("no such register");
  // An unknown name falls back to index 0.
  EXPECT_EQ(t.registerIndex, 0);
  EXPECT_EQ(PortRegisterChoiceIndex("Channel Ready"), 32);
  EXPECT_EQ(PortRegisterChoiceIndex("Sampling Interval"), 25);
}

}  // namespace
}  // namespace nelvo
