#pragma once
// The right-hand panel's message filter page: which devices, data ports,
// kinds of message, register areas and responses a filter selects, and
// whether it includes or excludes them.
#include <cstdint>
#include <string>

namespace nelvo::views {

// Controls of the page that raise a filter event.
inline constexpr int kIdFilterDevice0 = 6048;   // devices 0 to 11: 6048 to 6059
inline constexpr int kIdFilterGroup12 = 6060;   // then 6061 group 13, 6062 monitor, 6063 broadcast
inline constexpr int kIdFilterInclude = 6064;
inline constexpr int kIdFilterExclude = 6065;
inline constexpr int kIdFilterOff = 6066;

inline constexpr uint8_t kFilterOff = 0;
inline constexpr uint8_t kFilterInclude = 1;
inline constexpr uint8_t kFilterExclude = 2;

// Message kinds, register areas and responses of the kind mask.
inline constexpr uint32_t kKindNoAck = 0x1;
inline constexpr uint32_t kKindNak = 0x2;
inline constexpr uint32_t kKindPingAll = 0x4;
inline constexpr uint32_t kKindRead = 0x8;
inline constexpr uint32_t kKindWrite = 0x10;
inline constexpr uint32_t kKindAck = 0x400;
inline constexpr uint32_t kKindPingSsp = 0x800;
inline constexpr uint32_t kKindPreq = 0x1000;
inline constexpr uint32_t kKindPingRelevant = 0x2000;

// What the page's boxes and combos show when an event is handled.
struct FilterControls {
  bool pingAll = false, pingRelevant = false, pingSsp = false;
  bool write = false, read = false;
  bool nak = false, noAck = false, ack = false, preq = false;
  std::string area = "All";  // register area combo text
  std::string port = "0";    // data port combo text
};

struct FilterState {
  // Bits 0 to 11 devices, 12 and 13 group ids, 14 monitor, 15 broadcast;
  // bits 16 to 31 data ports.
  uint32_t deviceMask = 0;
  uint32_t kindMask = 0;
  uint8_t mode = kFilterOff;
  // Set once a filter was built in include or exclude mode.
  uint8_t active = 0;
};

// The register area choices in combo order; the first sets no bit.
inline constexpr const char* kFilterAreas[] = {"All",         "System Area",    "Control Port", "Data Port",
                                               "Enumeration", "Bank Selection", "Interrupt",    "User space"};

// Handles an event of control `id`: the device buttons toggle their bit and
// the mode buttons set the mode; everything else is read afresh from the
// controls.
void ApplyFilterEvent(FilterState& state, int id, const FilterControls& controls);

// Whether device button `bit` (0 to 15) shows as selected.
inline bool FilterButtonSelected(const FilterState& state, int bit) { return (state.deviceMask >> bit) & 1u; }

}  // namespace nelvo::views
