/*
 * Decides where a canvas list starts after a key, a view change or a load, without touching a
 * window. For a view change, ViewStartSearch names the search and FindViewStart runs it, with
 * HistorySource presenting the register history as searchable records. ReloadListStart gives the
 * last page of the file the settings select. Results are returned rather than stored, so applying
 * them is up to the caller.
 */
#include "nelvo/backend/views/lists/canvas_navigation.h"

#include <algorithm>

#include "nelvo/backend/decode/register_history.h"
#include "nelvo/backend/views/lists/search_list.h"
#include "nelvo/backend/views/frame/top_strip_paint.h"

namespace nelvo::views {

int ZoomInStep(int step) { return step > kZoomStepMin ? step - 1 : step; }
int ZoomOutStep(int step) { return step < kZoomStepMax ? step + 1 : step; }

namespace {
// Stops at entry 0, so the start never turns negative: ten back from 5 gives 0.
int64_t Back(int64_t start, int64_t n) { return std::max<int64_t>(0, start - n); }
}  // namespace

KeyResult ApplyKey(int view, NavKey key, int64_t start) {
  KeyResult r{start, 0};
  const bool lists = view == 1 || view == 3;
  const bool monitor = view == 5;
  const bool script = view == 7 || view == 8;
  const bool data = view == 10;
  // In other views the keys move nothing: start and zoom come back unchanged.
  if (!lists && !monitor && !script && !data) return r;
  switch (key) {
    case NavKey::kHome: r.listStart = 0; break;
    case NavKey::kLeft:
      if (monitor || data) r.listStart = Back(start, 1);
      break;
    case NavKey::kRight:
      if (monitor || data) r.listStart = start + 1;
      break;
    case NavKey::kUp:
      if (data) r.zoom = 1;
      else r.listStart = Back(start, 1);
      break;
    case NavKey::kDown:
      if (data) r.zoom = -1;
      else r.listStart = start + 1;
      break;
    // The data channel history runs the other way round.
    case NavKey::kPageUp: r.listStart = data ? start + 10 : Back(start, 10); break;
    case NavKey::kPageDown: r.listStart = data ? Back(start, 10) : start + 10; break;
    case NavKey::kOther: break;
  }
  return r;
}

bool IsLiveMode(int mode) { return mode == 4 || mode == 6 || mode == 10; }

Rgb CanvasBackground(int mode) { return IsLiveMode(mode) ? Rgb{200, 200, 255} : Rgb{220, 220, 220}; }

// View 3 is fixed to the Detailed kind, while view 1 takes the chosen one; a kind missing from the
// switch searches nothing, which keeps the current start.
ViewStart ViewStartSearch(int view, int kind, int /*analyzerMode*/) {
  if (view == 10) return {StartSearch::kDataHistory, 0};
  if (view == 3) return {StartSearch::kFrameIndex, kListDetailed};
  if (view != 1) return {};
  switch (kind) {
    case kListExploded:
    case kListDetailed:
    case kListSynthetic:
    case kListApplication:
    case kListSearch:
    case kListBankSsp:
    case kListEnumeration:
    case kListInterrupt:
      return {StartSearch::kKindList, kind};
    default:
      return {};
  }
}

bool PaintsBackgroundOnly(int mode) { return mode == 0 || mode == 11; }

PendingPage PendingStripPage(int view) {
  switch (view) {
    case 3:
    case 5:
    case 6:
    case 9:
    case 10:
      return {view, true};
    case 7:  // the generator script view's page is view 8's
      return {8, true};
    case 4:
      return {0, true};
    default:
      return {};
  }
}

bool ViewChangeSearches(int previousView, int currentView, int loadedListKind, int listKind) {
  // Setting loadedListKind to 0, as the list options do, makes this true without a view change
  // while a kind is selected.
  return previousView != currentView || loadedListKind != listKind;
}

bool ShowsCanvasAgain(int previousView, int newView) {
  const bool fromMonitor = previousView == 5 || previousView == 6 || previousView == 10;
  const bool toCanvas = newView == 1 || newView == 3 || newView == 8;
  return fromMonitor && toCanvas;
}

namespace {

// history.idx as the start searches see it: one time per snapshot.
class HistorySource : public RecordSource {
 public:
  bool Open(const std::filesystem::path& folder) {
    if (!history_.OpenRead(folder)) return false;
    // The count is taken once at opening and bounds the later reads, so a search sees a fixed
    // range.
    count_ = history_.SnapshotCountOnDisk();
    return true;
  }
  uint64_t Count() override { return count_; }
  bool Get(uint64_t n, SearchRecord& out) override {
    HistorySnapshot snap;
    // The range test comes first, so n is compared at 64 bits before the cast narrows it.
    if (n >= count_ || !history_.ReadSnapshot(static_cast<uint32_t>(n), snap)) return false;
    out = {};
    out.ms = snap.words[kSnapTimeHigh];
    out.ns = snap.words[kSnapTimeLow];
    return true;
  }

 private:
  RegisterHistory history_;
  uint64_t count_ = 0;
};

}  // namespace

uint64_t FindHistoryStart(const std::filesystem::path& folder, uint32_t ms, uint32_t ns) {
  HistorySource src;
  // 0 stands alike for an unreadable history, no match and a match at entry 0; FindViewStart
  // treats the three the same.
  return src.Open(folder) ? FindStart(src, StartTarget{false, 0, ms, ns}, false, 0).value_or(0) : 0;
}

std::optional<uint64_t> FindViewStart(const ViewStart& vs, ListSettings settings, const StartTarget& target,
                                      uint64_t fallback) {
  switch (vs.search) {
    case StartSearch::kNone:
      return std::nullopt;
    case StartSearch::kDataHistory: {
      // Entry 0 is where the history starts anyway: the start stays.
      const uint64_t n = FindHistoryStart(settings.folder, target.ms, target.ns);
      return n == 0 ? std::nullopt : std::optional<uint64_t>(n);
    }
    case StartSearch::kFrameIndex:
      // settings is a copy, so switching these off affects this search and leaves the caller's
      // filter as it was.
      settings.filterOn = false;
      settings.hidePing = false;
      break;
    case StartSearch::kKindList:
      break;
  }
  settings.kind = vs.kind;
  if (vs.kind == kListSearch) {
    // The search results: by time in every mode; the live modes show the
    // live list, which has no file to search.
    if (IsLiveMode(settings.analyzerMode)) return std::nullopt;
    IndexSource src;
    if (!src.Open(settings.folder / kSearchFileName)) return std::nullopt;
    StartTarget byTime = target;
    byTime.byFrame = false;
    return FindStart(src, byTime, false, 0);
  }
  return FindKindStart(settings, target, fallback);
}

int64_t LastPageStart(double recordCount, int pageRows) {
  // A negative count or NaN becomes 0 before the unsigned cast.
  const auto n = static_cast<uint64_t>(recordCount > 0 ? recordCount : 0);
  const auto rows = static_cast<uint64_t>(std::max(pageRows, 0));
  // Compared before subtracting, as unsigned values would wrap: with 30 rows, 100 records start at
  // 70 and 20 records at 0.
  return n < rows ? 0 : static_cast<int64_t>(n - rows);
}

int64_t ReloadListStart(const ListSettings& settings, const ListCounts& counts, int pageRows) {
  return LastPageStart(static_cast<double>(MonitorListFile(settings, counts).count), pageRows);
}

ListSettings SettingsOf(const ListState& state, int analyzerMode, const std::filesystem::path& folder) {
  ListSettings out;
  out.kind = state.listKind;
  out.filterOn = state.filterOn;
  out.filterMask = state.filterMask;
  out.hidePing = state.hidePing;
  out.analyzerMode = analyzerMode;
  out.folder = folder;
  return out;
}

ScrollBarPlace PlaceScrollBar(int w, int h) { return {w - 18, 0, 20, h}; }

int StripPosition(uint32_t topMs, uint32_t topNs, uint32_t endMs, uint32_t endNs) {
  // An end time of 0 gives nullopt, which becomes 0 here; a top of 500 ms with an end of 2000 ms
  // gives 25.
  return TimeScrollPosition({topMs, topNs}, {endMs, endNs}).value_or(0);
}

}  // namespace nelvo::views
