#pragma once
// The memory inspector without its window: the ranges its selector offers
// for a device (the device's described ranges first, then the built-in
// ones), the choices it keeps per device, and the RAW grid and the decoded
// rows laid out as boxes and value texts over the decoder's register images.
#include <cstdint>
#include <string>
#include <vector>

#include "nelvo/backend/decode/component.h"
#include "nelvo/backend/views/monitor/register_views.h"

namespace nelvo::views {

inline constexpr int kMemoryRaw = 0;
inline constexpr int kMemoryDecoded = 1;
// The tables are laid out for this height, whatever the window's.
inline constexpr int kMemoryDrawHeight = 280;

inline constexpr Rgb kMemoryCaptionColour{0, 0, 0};

struct MemoryRange {
  std::string name;
  uint32_t start = 0;
  uint32_t end = 0xFFFF;  // inclusive
  friend bool operator==(const MemoryRange&, const MemoryRange&) = default;
};

// "General map", "Control - Data 0 port", "Data port 1" .. "Data port 14".
const std::vector<MemoryRange>& BuiltInMemoryRanges();

// The selector's items for device 0-11: its described ranges up to the
// first unused entry, then the built-in ones. The store is only read.
std::vector<MemoryRange> MemoryRangeItems(const ComponentTables& store, int device);

// What the panel's selectors and scroll bar have chosen. The item list is the
// panel's own copy, so the store the decoder fills is never written.
class MemoryPanelState {
 public:
  MemoryPanelState();

  // Rebuilds the item list of the current device.
  void Refill(const ComponentTables& store);
  // The selectors' changes; each makes the remembered item of the (new)
  // device the current range and restarts the view at its start.
  void ChooseDevice(int device, const ComponentTables& store);
  void ChooseRange(int item, int view, const ComponentTables& store);
  // The scroll bar's thumb; true when the first row moved.
  bool Scroll(int thumb);

  const std::vector<MemoryRange>& items() const { return items_; }
  int device() const { return device_; }
  int view() const { return view_; }
  int remembered(int device) const { return remembered_[device]; }
  const MemoryRange& range() const { return range_; }
  uint32_t first_raw() const { return firstRaw_; }
  uint32_t first_decoded() const { return firstDecoded_; }

 private:
  void Apply(const ComponentTables& store);

  std::vector<MemoryRange> items_;
  int device_ = 0;
  int view_ = kMemoryRaw;
  int remembered_[kBusDevices] = {};
  MemoryRange range_{"General map", 0x0000, 0xFFFF};
  uint32_t firstRaw_ = 0;
  uint32_t firstDecoded_ = 0;
};

// Names of devices 0-11 for the device selector: "%d. %s" for a device the
// trace showed and its description named, else "%d. Device %d".
std::vector<std::string> MemoryDeviceNames(const BusTables& bus);

// "Address range [0x%04X - 0x%04X]".
std::string MemoryRangeCaption(const MemoryRange& range);

// The table of the state's view. Rows are built only where they meet
// [visibleTop, visibleBottom); the scroll bar counts every row the height
// holds. Decoded rows past 0xFFFF show no values.
struct MemoryScreenRequest {
  RegisterImageView images;
  const ComponentTables* store = nullptr;
  int height = kMemoryDrawHeight;
  int visibleTop = 0;
  int visibleBottom = 1 << 30;
};
RegisterScreen BuildMemoryScreen(const MemoryPanelState& state, const MemoryScreenRequest& request);

}  // namespace nelvo::views
