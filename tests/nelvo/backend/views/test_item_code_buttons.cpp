// The strip's item-code buttons against the monitor panel's item switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/monitor/monitor_items.h"
#include "nelvo/backend/views/frame/top_strip.h"

using namespace nelvo::views;

namespace {

// Answers with the code the monitor panel's item switch puts in force.
struct ItemHost : TopStripHost {
  MonitorItems items;
  std::vector<int> asked;
  int SelectItemCode(int code) override {
    asked.push_back(code);
    // The answer can differ from the code asked for: a request for 0x400 may come back as 0x401
    // when the group remembers sub-item 1.
    return items.SelectItem(code, nullptr);
  }
};

class ItemCodeButtons : public ::testing::Test {
 protected:
  // These globals outlive a test, so each fixture puts them back to their defaults.
  ItemCodeButtons() {
    g_listState = ListState{};
    g_channelSlots = ChannelSlots{};
  }
  const ControlState& C(int id) const { return strip.control(id); }

  // Declared before the strip because members are built in declaration order and the strip is
  // given the host.
  ItemHost host;
  TopStrip strip{host};
};

constexpr int kRegisters = kIdItemGroup1 + 3;
constexpr int kSystemMap = kIdItemSub0, kTotalMap = kIdItemSub0 + 1, kThird = kIdItemSub0 + 2;

TEST_F(ItemCodeButtons, MadeInTheConfigurationGroupAndShownWithIt) {
  EXPECT_EQ(C(kRegisters).label, "Registers");
  EXPECT_EQ(C(kIdItemTime0).label, "History");
  EXPECT_EQ(C(kIdItemTime0 + 1).label, "At Cursor");
  EXPECT_EQ(C(kIdItemTime0 + 2).label, "Last Position");
  // Group 1 is in force at start: its sub-items have no labels.
  EXPECT_EQ(C(kSystemMap).label, "");
  for (int id : {kRegisters, kSystemMap, kThird, kIdItemTime0}) EXPECT_FALSE(C(id).shown) << id;

  strip.ShowViewPage(9);
  for (int id : {kRegisters, kSystemMap, kTotalMap, kThird, kIdItemTime0 + 2}) {
    EXPECT_TRUE(C(id).shown) << id;
    EXPECT_TRUE(C(id).enabled) << id;  // labelled or not
  }
  strip.ShowViewPage(5);
  for (int id : {kRegisters, kSystemMap, kIdItemTime0 + 1}) EXPECT_FALSE(C(id).shown) << id;
}

TEST_F(ItemCodeButtons, ReachTheRegisterListMapAndOverviewGrid) {
  strip.ShowViewPage(9);
  struct Step {
    int button;
    int asked, inForce;
    const char* sub0;
    bool thirdEnabled;
  };
  // The rows run in order on one strip, so each starts from the code the row before left. From
  // 0x401, "At Cursor" adds 0x10000 and gives 0x10401; "History" takes it away again and keeps
  // group 4, sub-item 1.
  const Step steps[] = {
      {kRegisters, 0x400, 0x400, "System map", true},  // remembered sub-item 0
      {kTotalMap, 0x401, 0x401, "System map", true},
      {kIdItemTime0 + 1, 0x10401, 0x10401, "System map", true},
      {kIdItemTime0, 0x401, 0x401, "System map", true},
      {kThird, 0x402, 0x402, "System map", true},
      {kSystemMap, 0x400, 0x400, "System map", true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.button);
    strip.PressItemCodeButton(s.button);
    EXPECT_EQ(host.asked.back(), s.asked);
    EXPECT_EQ(strip.item_code(), s.inForce);
    EXPECT_EQ(host.items.current(), s.inForce);
    EXPECT_EQ(C(kSystemMap).label, s.sub0);
    EXPECT_EQ(C(kTotalMap).label, "Total map");
    // Group 4 is current: the overview grid's button can be clicked.
    EXPECT_EQ(C(kThird).label, "Overview");
    EXPECT_EQ(C(kThird).enabled, s.thirdEnabled);
    // The low byte is the sub-item: 0x10401 gives 1, so only the "Total map" button is coloured
    // among the three.
    const int sub = s.inForce & 0xFF;
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(C(kIdItemSub0 + k).colour, k == sub ? kSelectedColour : kWhiteColour) << k;
    EXPECT_EQ(C(kRegisters).colour, kSelectedColour);
  }
}

TEST_F(ItemCodeButtons, TheGroupRemembersItsSubItem) {
  strip.ShowViewPage(9);
  strip.PressItemCodeButton(kRegisters);
  strip.PressItemCodeButton(kTotalMap);
  // This goes straight to the panel's switch, so the strip is not told and still holds 0x401.
  host.items.SelectItem(kItemList, nullptr);  // the list view between
  // The strip asks for group 4, sub-item 0, but the switch is coming back from the list and
  // restores the remembered sub-item 1. The strip must take its code and colours from the answer,
  // not from the button pressed.
  strip.PressItemCodeButton(kSystemMap);
  EXPECT_EQ(host.asked.back(), 0x400);
  EXPECT_EQ(strip.item_code(), 0x401);
  EXPECT_EQ(C(kTotalMap).colour, kSelectedColour);
}

TEST_F(ItemCodeButtons, OtherIdsAskNothing) {
  // Ids just outside both ends: one past "Last Position", one before the first group button.
  strip.PressItemCodeButton(kIdItemTime0 + 3);
  strip.PressItemCodeButton(kIdItemGroup1 - 1);
  EXPECT_TRUE(host.asked.empty());
  // Still the starting code, group 1 with sub-item 0.
  EXPECT_EQ(strip.item_code(), 0x100);
}

}  // namespace
