#include "nelvo/backend/views/frame/filter_page.h"

#include <iterator>

namespace nelvo::views {

namespace {

constexpr uint32_t kAreaKindBits[] = {0, 0x20, 0x40, 0x80, 0x100, 0x200, 0x8000, 0x10000};
static_assert(std::size(kAreaKindBits) == std::size(kFilterAreas));

}  // namespace

void ApplyFilterEvent(FilterState& state, int id, const FilterControls& c) {
  state.deviceMask &= 0xFFFFu;
  state.active = 0;
  state.kindMask = 0;
  if (id >= kIdFilterDevice0 && id <= kIdFilterGroup12 + 3) {
    state.deviceMask ^= 1u << (id - kIdFilterDevice0);
  } else if (id == kIdFilterInclude) {
    state.mode = kFilterInclude;
  } else if (id == kIdFilterExclude) {
    state.mode = kFilterExclude;
  } else if (id == kIdFilterOff) {
    state.mode = kFilterOff;
  }
  if (c.pingAll) state.kindMask |= kKindPingAll;
  if (c.pingRelevant) state.kindMask |= kKindPingRelevant;
  if (c.pingSsp) state.kindMask |= kKindPingSsp;
  if (c.write) state.kindMask |= kKindWrite;
  if (c.read) state.kindMask |= kKindRead;
  for (size_t i = 0; i < std::size(kFilterAreas); ++i) {
    if (c.area == kFilterAreas[i]) state.kindMask |= kAreaKindBits[i];
  }
  if (c.port == "All") {
    state.deviceMask |= 0xFFFF0000u;
  } else {
    for (int i = 0; i < 15; ++i) {
      if (c.port == std::to_string(i)) state.deviceMask |= 1u << (16 + i);
    }
  }
  if (c.nak) state.kindMask |= kKindNak;
  if (c.noAck) state.kindMask |= kKindNoAck;
  if (c.ack) state.kindMask |= kKindAck;
  if (c.preq) state.kindMask |= kKindPreq;
  if (state.mode != kFilterOff) state.active = 1;
}

}  // namespace nelvo::views
