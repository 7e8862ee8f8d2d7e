#pragma once
// The canvas's view switching, keys, zoom steps and scroll bar placement,
// kept apart from the window so the tables can be checked without one.
#include <cstdint>
#include <optional>

#include "nelvo/backend/views/lists/list_files.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/frame/top_strip.h"

namespace nelvo::views {

// Zoom steps run from 1 (closest) to 22; a step at the end stays.
inline constexpr int kZoomStepMin = 1;
inline constexpr int kZoomStepMax = 22;
int ZoomInStep(int step);
int ZoomOutStep(int step);

// The keys the canvas acts on; the keypad variants map to the same key.
enum class NavKey { kOther, kHome, kLeft, kRight, kUp, kDown, kPageUp, kPageDown };

struct KeyResult {
  int64_t listStart = 0;
  int zoom = 0;  // -1 zoom in, +1 zoom out, 0 none
};
// What a key does to the list start (or the zoom) in a view. The start has
// no upper bound: the renderers clamp what they draw.
KeyResult ApplyKey(int view, NavKey key, int64_t listStart);

// The canvas background: blue-grey in the live modes, grey otherwise.
Rgb CanvasBackground(int analyzerMode);
bool IsLiveMode(int analyzerMode);

// The list start search a view change runs. kFrameIndex is the frame
// view's: it steps through sf.idx whatever the filter and the check boxes.
enum class StartSearch { kNone, kKindList, kFrameIndex, kDataHistory };
struct ViewStart {
  StartSearch search = StartSearch::kNone;
  int kind = 0;  // the list kind searched for kKindList
};
ViewStart ViewStartSearch(int view, int listKind, int analyzerMode);

// SetView searches a new start only when the view or the list kind changed.
bool ViewChangeSearches(int previousView, int currentView, int loadedListKind, int listKind);
// Leaving a monitor-panel view (5, 6, 10) for a canvas list (1, 3, 8) shows
// the canvas window again.
bool ShowsCanvasAgain(int previousView, int newView);

// The start of the list after a view change, searched at the time the
// previous list showed; nullopt keeps the current start.
std::optional<uint64_t> FindViewStart(const ViewStart& vs, ListSettings settings,
                                      const StartTarget& target, uint64_t fallback);

// The first data-channel history entry (history.idx) at or after the time;
// 0 when none reaches it or the history cannot be read.
uint64_t FindHistoryStart(const std::filesystem::path& folder, uint32_t ms, uint32_t ns);

// After a load the list opens on its last page (entry 0 when shorter).
int64_t LastPageStart(double recordCount, int pageRows);
// The same for the file the list of the settings shows: with "Hide Ping" or
// a filter it holds fewer records than the trace has frames.
int64_t ReloadListStart(const ListSettings& settings, const ListCounts& counts, int pageRows);

// The list settings of the shared list state.
ListSettings SettingsOf(const ListState& state, int analyzerMode, const std::filesystem::path& folder);

// Before a trace is there to show (modes 0 and 11) a canvas paint draws only
// its background, whatever the view.
bool PaintsBackgroundOnly(int analyzerMode);

// After a load the first canvas paint of a view with a strip page shows
// that page once. What the paint of a view does while a page is due: the
// page to show (0 none), and whether the paint takes the due page (view 4
// takes it without a page of its own; views 1 and 8 leave it due).
struct PendingPage {
  int page = 0;
  bool takes = false;
};
PendingPage PendingStripPage(int view);

// The canvas's own scroll bar: at the right edge, 20 wide, full height.
struct ScrollBarPlace {
  int x = 0, y = 0, width = 0, height = 0;
};
ScrollBarPlace PlaceScrollBar(int clientWidth, int clientHeight);

// The top strip's position (0-100) of the top time in the trace; 0 when
// the trace has no length.
int StripPosition(uint32_t topMs, uint32_t topNs, uint32_t endMs, uint32_t endNs);

}  // namespace nelvo::views
