#pragma once
// The state the trace lists share on the GUI thread: kind shown, the kind
// whose start was searched last, filter and check-box choices, and what the
// last paint showed (read by the next search and the data views).
#include <cstdint>

namespace nelvo::views {

struct ListState {
  int listKind = 4;
  int loadedListKind = 0;  // 0 or 100 force a new start search
  bool filterOn = false;
  uint32_t filterMask = 0;
  // Mode and options of the filter the filtered files were built with.
  uint8_t filterMode = 0;
  uint32_t filterOptions = 0;
  bool hidePing = false;
  bool showGpi = false;
  uint32_t topMs = 0, topNs = 0;
  uint32_t viewStartMs = 0, viewStartNs = 0;
  uint32_t viewEndMs = 0, viewEndNs = 0;
  int64_t firstFrame = -1;
  int64_t viewFirstFrame = 1;
  int64_t lastFrame = 2;
  int listPageRows = 0;
  // Starts last used by the canvas's event lists: the fallbacks of their
  // searches.
  int64_t enumListStart = 0, sspListStart = 0, intListStart = 0;
  uint64_t filterCount = 0;
};
extern ListState g_listState;

// The times of the first and last records a paint showed.
inline void StoreShownTimes(ListState& s, uint32_t topMs, uint32_t topNs, uint32_t endMs, uint32_t endNs) {
  s.topMs = s.viewStartMs = topMs;
  s.topNs = s.viewStartNs = topNs;
  s.viewEndMs = endMs;
  s.viewEndNs = endNs;
}

}  // namespace nelvo::views
