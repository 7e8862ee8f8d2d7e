#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nelvo/backend/views/monitor/monitor_items.h"

namespace nelvo::views {
namespace {

struct Log : ItemActions {
  std::vector<std::string> calls;
  void Leave(int row) override { calls.push_back("leave " + Hex(row)); }
  void Enter(int row) override { calls.push_back("enter " + Hex(row)); }
  static std::string Hex(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%x", v);
    return b;
  }
};

TEST(MonitorItems, SubItemMemoryAndActions) {
  MonitorItems items;
  Log log;
  EXPECT_EQ(items.SelectItem(0x100, &log), 0x100);  // constructor's step: nothing to run
  EXPECT_TRUE(log.calls.empty());
  // First "Registers": group 4 entered from elsewhere, remembered sub-item 0.
  EXPECT_EQ(items.SelectItem(0x400, &log), 0x400);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"enter 400"}));
  // "Total map": a move inside the group.
  EXPECT_EQ(items.SelectItem(0x401, &log), 0x401);
  // The list view, then the plain page again brings back 0x401.
  EXPECT_EQ(items.SelectItem(kItemList, &log), kItemList);
  EXPECT_EQ(items.SelectItem(items.plainItem(), &log), 0x401);
  // 0x400 right after the list view: the remembered sub-item wins.
  items.SelectItem(kItemList, &log);
  EXPECT_EQ(items.SelectItem(0x400, &log), 0x401);
  // "At Cursor" while 0x401 is current.
  log.calls.clear();
  EXPECT_EQ(items.SelectItem(0x10401, &log), 0x10401);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"leave 401", "enter 401"}));
  // The same code again: enter without leave.
  log.calls.clear();
  items.SelectItem(0x10401, &log);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"enter 401"}));
}

TEST(MonitorItems, ViewAndExtendedFamilies) {
  MonitorItems items;
  Log log;
  EXPECT_EQ(items.extendedItem(), kItemPlatform);
  items.SelectItem(kItemPcmMonitor, &log);
  items.SelectItem(kItemPcmMonitor, &log);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"enter 1000300", "enter 1000300"}));
  log.calls.clear();
  // A view code with extra bits stores the family but runs no action.
  EXPECT_EQ(items.SelectItem(kItemList | 5, &log), kItemList | 5);
  EXPECT_EQ(items.listItem(), kItemList | 5);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"leave 1000300"}));
  log.calls.clear();
  items.SelectItem(kItemPortDetail, &log);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"enter 2000000"}));
  // Group 7 (bits 8-10) has a memory slot of its own.
  EXPECT_EQ(items.SelectItem(0x703, &log), 0x700);
  EXPECT_EQ(items.SelectItem(0x705, &log), 0x705);
  EXPECT_EQ(ItemRow(0x403), 0);
  EXPECT_EQ(ItemRow(0x20402), 0x402);
  EXPECT_EQ(ItemRow(0x1000150), 0);
}

}  // namespace
}  // namespace nelvo::views
