#pragma once
// The monitor panel's item code and the switch from one item to the next:
// leave action of the old item, the sub-item each group remembers, enter
// action of the new one. The actions themselves belong to the window.
#include <cstdint>

namespace nelvo::views {

inline constexpr int kItemStatistics = 0x20000000;
inline constexpr int kItemScript = 0x10000000;
inline constexpr int kItemFrameView = 0x8000000;
inline constexpr int kItemList = 0x4000000;
inline constexpr int kItemPortDetail = 0x2000000;
inline constexpr int kItemExtended = 0x1000000;
inline constexpr int kItemHardware = 0x1000100;
inline constexpr int kItemTrigger = 0x1000200;
inline constexpr int kItemPcmMonitor = 0x1000300;
inline constexpr int kItemPlatform = 0x1000400;
inline constexpr int kItemGpiConfig = 0x1000500;
inline constexpr int kItemRegisterList = 0x400;
inline constexpr int kItemRegisterMap = 0x401;
inline constexpr int kItemOverviewGrid = 0x402;

// The row of the item table a code falls in (the code its actions are
// named by), or 0 when the code has no actions.
int ItemRow(int code);

class ItemActions {
 public:
  virtual ~ItemActions() = default;
  // Called with ItemRow of the code; never with 0.
  virtual void Leave(int row) = 0;
  virtual void Enter(int row) = 0;
};

class MonitorItems {
 public:
  // Selects the code and returns the code in force (with the group's
  // remembered sub-item). Actions may be null.
  int SelectItem(int code, ItemActions* actions);

  int current() const { return current_; }
  int previous() const { return previous_; }
  int plainItem() const { return plain_; }
  int extendedItem() const { return extended_; }
  int listItem() const { return list_; }
  int frameViewItem() const { return frame_; }
  int scriptViewItem() const { return script_; }
  int statisticsItem() const { return statistics_; }
  int portDetailItem() const { return kItemPortDetail; }

 private:
  int ApplyMemory(int code, int table[8]);

  int current_ = 0x100;
  int previous_ = 0;
  int plain_ = 0x100;
  int extended_ = kItemPlatform;
  int list_ = kItemList;
  int frame_ = kItemFrameView;
  int script_ = kItemScript;
  int statistics_ = kItemStatistics;
  // Indexed by bits 8-10 of the code, so group 7 has a slot too.
  int plainSub_[8] = {};
  int extendedSub_[8] = {};
};

}  // namespace nelvo::views
