/*
 * Picks the index file a list reads, finds the record it should start on and keeps that start from
 * lying past its last row. The searches go through a record source, so one binary search serves
 * both the index files and totidx.bin; it relies on frame numbers, and times outside trigger
 * records, that do not decrease. For the end of a list, the tail of the file tells how many
 * records count as shown, and trial builds of a page then find a start that still shows the last
 * of them. Sources are opened for each call, so no search state outlives it.
 */
#include "nelvo/backend/views/lists/list_files.h"

#include <sys/types.h>

#include <algorithm>
#include <cstdio>

#include "nelvo/backend/core/le_bytes.h"
#include "nelvo/backend/views/lists/application_list.h"
#include "nelvo/backend/views/lists/detailed_list.h"
#include "nelvo/backend/views/lists/event_lists.h"
#include "nelvo/backend/views/lists/exploded_list.h"
#include "nelvo/backend/views/lists/search_list.h"
#include "nelvo/backend/views/lists/synthetic_list.h"
#include "platform/files.h"

namespace nelvo::views {

namespace {

bool LiveMode(int mode) { return mode == 4 || mode == 6 || mode == 10; }

// A capture writes the list files: while one starts and runs (6), while the
// live display runs (10) and once it ended, when a recording starts again
// (9). A stopped live view (4) has decoded every message and closed them.
bool FilesGrow(int mode) { return mode == 6 || mode == 10 || mode == 9; }

bool AtOrAfter(const SearchRecord& r, uint32_t ms, uint32_t ns) {
  return r.ms > ms || (r.ms == ms && r.ns >= ns);
}

// A frame target needs the exact number, a time target takes the first record at or after it. The
// mask test passes on one common bit, so a mask of 0 lets nothing through.
bool Matches(const SearchRecord& r, const StartTarget& t, bool maskTest, uint32_t mask) {
  if (maskTest && (r.classBits & mask) == 0) return false;
  return t.byFrame ? r.frame == t.frame : AtOrAfter(r, t.ms, t.ns);
}

// First index >= n whose record is not a trigger record (count when none).
uint64_t NextNonTrigger(RecordSource& src, uint64_t n, uint64_t end, SearchRecord& r) {
  for (; n < end; ++n) {
    // A failed read gives the same answer as no record found. `r` holds the found record only when
    // the result is below `end`.
    if (!src.Get(n, r)) return end;
    if (r.type != kIdxTrigger) return n;
  }
  return end;
}

}  // namespace

// The counters are loaded one after another, so a count published in between can leave old and new
// values side by side.
ListCounts CurrentCounts() {
  ListCounts c;
  c.messages = g_indexCounts.messages.load();
  c.noPing = g_indexCounts.sfNoPing.load();
  c.noLost = g_indexCounts.sfNoLost.load();
  c.ssp = g_indexCounts.ssp.load();
  c.enumeration = g_indexCounts.enumeration.load();
  c.interrupt = g_indexCounts.interrupt.load();
  c.errors = g_indexCounts.errors.load();
  c.filter = g_indexCounts.filter.load();
  c.filterInterrupt = g_indexCounts.filterInt.load();
  c.filterEnumeration = g_indexCounts.filterEnum.load();
  c.filterSsp = g_indexCounts.filterSsp.load();
  c.filterErrors = g_indexCounts.filterErrors.load();
  return c;
}

// The order of the tests is the order of precedence for the message lists: capture start, filter,
// hidden pings, then the kind. A Synthetic list with both the filter on and pings hidden reads
// filter.idx. Only that file asks for the mask test in searches.
ListFile MonitorListFile(const ListSettings& s, const ListCounts& c) {
  ListFile f;
  switch (s.kind) {
    case kListExploded:
    case kListDetailed:
    case kListSynthetic:
    case kListApplication:
      if (s.analyzerMode == 6) return {"sf.idx", c.messages, false};
      if (s.filterOn) return {"filter.idx", c.filter, true};
      if (s.hidePing) return {"sf_noping.bin", c.noPing, false};
      if (s.kind == kListSynthetic || s.kind == kListApplication) return {"sf_nolost.idx", c.noLost, false};
      return {"sf.idx", c.messages, false};
    case kListBankSsp:
      return s.filterOn ? ListFile{"filter_ssp.idx", c.filterSsp, false} : ListFile{"ssp.idx", c.ssp, false};
    case kListEnumeration:
      return s.filterOn ? ListFile{"filter_enum.idx", c.filterEnumeration, false}
                        : ListFile{"enum.idx", c.enumeration, false};
    case kListInterrupt:
      return s.filterOn ? ListFile{"filter_int.idx", c.filterInterrupt, false}
                        : ListFile{"int.idx", c.interrupt, false};
    case kListErrors:
      return s.filterOn ? ListFile{"filter_errors.idx", c.filterErrors, false}
                        : ListFile{"errors.idx", c.errors, false};
    default:
      // Kinds without a file here, the Search list among them, get an empty name, which callers
      // must test before building a path.
      return f;
  }
}

ListFile SearchListFile(const ListSettings& s) {
  ListSettings t = s;
  // Only the name and the mask test of the result are of use, as the counts passed in are all 0.
  t.analyzerMode = 0;  // the searches ignore the capture-start choice
  return MonitorListFile(t, ListCounts{});
}

bool IndexSource::Open(const std::filesystem::path& path) {
  if (!reader_.Open(path)) return false;
  // The count is taken once, so the bounds of a search stay fixed even if the file grows
  // meanwhile.
  count_ = reader_.Count();
  return true;
}

uint64_t IndexSource::Count() { return count_; }

bool IndexSource::Get(uint64_t n, SearchRecord& out) {
  IndexRecord r;
  if (n >= count_ || !reader_.Read(n, r)) return false;
  out.type = r.type;
  out.frame = r.frameNumber;
  out.ms = r.timeHigh;
  out.ns = r.timeLow;
  out.classBits = r.accessBits;
  return true;
}

TotalIndexSource::~TotalIndexSource() {
  if (file_ != nullptr) std::fclose(file_);
}

bool TotalIndexSource::Open(const std::filesystem::path& folder) {
  file_ = platform::OpenRegular(folder / "totidx.bin", "rb");
  if (file_ == nullptr) return false;
  if (fseeko(file_, 0, SEEK_END) == 0) {
    const off_t size = ftello(file_);
    // Whole division leaves out a last record that is only partly written.
    count_ = size > 0 ? static_cast<uint64_t>(size) / kTotIndexRecordSize : 0;
  }
  haveTypes_ = types_.Open(folder / "sf.idx");
  return true;
}

bool TotalIndexSource::Get(uint64_t n, SearchRecord& out) {
  uint8_t b[kTotIndexRecordSize];
  if (n >= count_ || fseeko(file_, static_cast<off_t>(n * kTotIndexRecordSize), SEEK_SET) != 0 ||
      std::fread(b, 1, sizeof b, file_) != sizeof b)
    return false;
  out.frame = GetLe32(b);
  out.ms = GetLe32(b + 8);
  out.ns = GetLe32(b + 12);
  out.type = 0;
  IndexRecord r;
  // These records carry no type, so it is taken from the record with the same number in sf.idx. It
  // stays 0 when that file did not open or the read fails. FindStart needs the type to step over
  // triggers.
  if (haveTypes_ && types_.Read(n, r)) out.type = r.type;
  return true;
}

std::optional<uint64_t> LinearFindStart(RecordSource& src, const StartTarget& target, bool maskTest,
                                        uint32_t mask) {
  const uint64_t count = src.Count();
  SearchRecord r;
  for (uint64_t n = 0; n < count; ++n) {
    if (!src.Get(n, r)) break;
    if (Matches(r, target, maskTest, mask)) return n;
  }
  return std::nullopt;
}

// Both branches halve the range first and then walk forward, because the mask is no sorted key and
// cannot steer the halving. The result should equal that of LinearFindStart as long as the order
// described below holds.
std::optional<uint64_t> FindStart(RecordSource& src, const StartTarget& target, bool maskTest,
                                  uint32_t mask) {
  const uint64_t count = src.Count();
  SearchRecord r;
  uint64_t lo = 0, hi = count;
  if (target.byFrame) {
    // First record whose frame number reaches the target.
    while (lo < hi) {
      // Adding half the gap cannot overflow, as `lo + hi` could.
      const uint64_t mid = lo + (hi - lo) / 2;
      if (!src.Get(mid, r)) return std::nullopt;
      if (r.frame < target.frame) lo = mid + 1; else hi = mid;
    }
    // Several records may share a frame number. The walk stays within that run and returns the
    // first one the mask lets through.
    for (uint64_t n = lo; n < count; ++n) {
      if (!src.Get(n, r) || r.frame != target.frame) break;
      if (!maskTest || (r.classBits & mask) != 0) return n;
    }
    return std::nullopt;
  }
  // Times of the other records never decrease: find the first of them at or
  // after the target, probing past trigger records.
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo) / 2;
    // The record probed stands for the triggers before it. With the range 0 to 8, `mid` is 4; if 4
    // and 5 are triggers, record 6 is tested. When it is late enough, or no such record lies below
    // `hi`, `hi` becomes 4; when it is too early, `lo` becomes 7.
    const uint64_t j = NextNonTrigger(src, mid, hi, r);
    if (j >= hi || AtOrAfter(r, target.ms, target.ns)) hi = mid;
    else lo = j + 1;
  }
  // Records lo up to the next non-trigger record are triggers, which may
  // carry any older time; they are the only earlier candidates. After the
  // hit every non-trigger record matches the time, a trigger may not.
  for (uint64_t n = lo; n < count; ++n) {
    if (!src.Get(n, r)) break;
    if (Matches(r, target, maskTest, mask)) return n;
  }
  return std::nullopt;
}

std::optional<uint64_t> FindKindStart(const ListSettings& s, const StartTarget& target, uint64_t fallback) {
  const bool messageKind = s.kind >= kListExploded && s.kind <= kListApplication;
  const bool eventKind = s.kind >= kListBankSsp && s.kind <= kListErrors;
  // nullopt tells the caller there is no start to move to, and is also what a message list gets
  // when nothing matches. An event list gets `fallback` instead, even when its file cannot be
  // opened.
  if (!messageKind && !eventKind) return std::nullopt;
  if (messageKind && LiveMode(s.analyzerMode)) return std::nullopt;
  const ListFile f = SearchListFile(s);
  IndexSource src;
  std::optional<uint64_t> hit;
  if (src.Open(f.path(s))) hit = FindStart(src, target, f.maskTest, s.filterMask);
  if (!hit && eventKind) return fallback;
  return hit;
}

uint64_t LinearFindStartByFrameTime(const std::filesystem::path& folder, uint32_t ms, uint32_t ns) {
  TotalIndexSource src;
  if (!src.Open(folder)) return 0;
  // Both parts become one number of nanoseconds. The largest, about 4.3e15, is below 2^53 (about
  // 9.0e15), so a double holds it exactly and the test for equality below is sound.
  const double target = double(ms) * 1000000.0 + double(ns);
  SearchRecord r;
  for (uint64_t n = 0; n < src.Count(); ++n) {
    if (!src.Get(n, r)) break;
    const double t = double(r.ms) * 1000000.0 + double(r.ns);
    if (t == target) return n;
    // Without an exact match the record before the time is chosen: a target of 5 ms between
    // records at 3 and 8 ms gives the one at 3. A time before the first record gives 0, and so
    // does one after the last.
    if (t > target) return n == 0 ? 0 : n - 1;
  }
  return 0;
}

// The same answer by binary search: FindStart gives the first record at or after the time, and one
// step back is taken unless the times are equal.
uint64_t FindStartByFrameTime(const std::filesystem::path& folder, uint32_t ms, uint32_t ns) {
  TotalIndexSource src;
  if (!src.Open(folder)) return 0;
  StartTarget t;
  t.ms = ms;
  t.ns = ns;
  const std::optional<uint64_t> hit = FindStart(src, t, false, 0);
  if (!hit) return 0;
  SearchRecord r;
  if (!src.Get(*hit, r)) return 0;
  if (r.ms == ms && r.ns == ns) return *hit;
  return *hit == 0 ? 0 : *hit - 1;
}

std::optional<uint32_t> FrameAtTime(const std::filesystem::path& folder, uint32_t ms, uint32_t ns) {
  const uint64_t n = FindStartByFrameTime(folder, ms, ns);
  TotalIndexSource src;
  SearchRecord r;
  // A missing file shows only here, since the search above answers 0 for it as well.
  if (!src.Open(folder) || !src.Get(n, r)) return std::nullopt;
  return r.frame;
}

std::optional<uint64_t> ReadListIndex(const ListSettings& s, uint32_t frame) {
  // The file the list shows, whatever its kind: a frame number found in
  // another file would name a different row here.
  const ListFile f = MonitorListFile(s, ListCounts{});
  if (f.name.empty()) return std::nullopt;
  IndexSource src;
  if (!src.Open(f.path(s))) return std::nullopt;
  StartTarget t;
  t.byFrame = true;
  t.frame = frame;
  return FindStart(src, t, f.maskTest, s.filterMask);
}

std::optional<uint64_t> ReadFrameViewIndex(const std::filesystem::path& folder, uint32_t frame) {
  IndexSource src;
  if (!src.Open(folder / "sf.idx")) return std::nullopt;
  StartTarget t;
  t.byFrame = true;
  t.frame = frame;
  return FindStart(src, t, false, 0);
}

// Tells which records take up a row in a list of this kind. ShownListRecords uses it to find the
// last visible one, so it has to agree with what the list builders draw: a type wrongly refused
// here would cut real rows off the end.
bool ListDrawsRow(int kind, uint8_t type) {
  const bool messageList = kind == kListDetailed || kind == kListSynthetic || kind == kListApplication;
  switch (type) {
    case kIdxFrame:
      return true;
    case kIdxReset:
    case kIdxPause:
      return kind != kListExploded;
    case kIdxBoot:
      return messageList || kind == kListSearch;
    case kIdxTrigger:
      return messageList || kind == kListBankSsp;
    case kIdxClockStop:
    case kIdxClockRestart:
      return messageList || kind == kListExploded;
    case kIdxLostFrame:
      return kind == kListDetailed || kind == kListSearch;
    default:
      return false;
  }
}

std::optional<uint64_t> ShownListRecords(const ListSettings& s) {
  // While a capture writes, the end keeps moving and any count would be out of date, so no limit
  // is given.
  if (FilesGrow(s.analyzerMode)) return std::nullopt;
  const std::string name = s.kind == kListSearch ? std::string(kSearchFileName) : MonitorListFile(s, ListCounts{}).name;
  if (name.empty()) return std::nullopt;
  std::FILE* f = platform::OpenRegular(s.folder / name, "rb");
  if (f == nullptr) return std::nullopt;
  std::optional<uint64_t> shown;
  if (fseeko(f, 0, SEEK_END) == 0) {
    const off_t size = ftello(f);
    const uint64_t records = size > 0 ? static_cast<uint64_t>(size) / kIndexRecordSize : 0;
    // The decoder ends its files with records no list draws a row for (the
    // end records): a start on them shows an empty list. Only the file's
    // tail is read, a block at a time from its end, however long the trace.
    const uint64_t oldest = records > kTailRecordsRead ? records - kTailRecordsRead : 0;
    constexpr uint64_t kBlock = 64;
    uint8_t block[kBlock * kIndexRecordSize];
    uint64_t end = records;
    // The answer when no record of the tail draws a row: the unread records before it are taken as
    // shown. For a file no longer than the tail this is 0, an empty list.
    shown = oldest;
    while (end > oldest) {
      // With 150 records and `oldest` 0, the blocks are records 86 to 149, 22 to 85 and 0 to 21.
      // The last one is cut short so as not to pass `oldest`.
      const uint64_t first = end - std::min(kBlock, end - oldest);
      const size_t bytes = static_cast<size_t>(end - first) * kIndexRecordSize;
      if (fseeko(f, static_cast<off_t>(first * kIndexRecordSize), SEEK_SET) != 0 ||
          std::fread(block, 1, bytes, f) != bytes) {
        shown = records;  // unreadable: the whole file counts
        break;
      }
      // `n` is one more than the record tested, so where the loop stops it is already the count up
      // to and including the last drawn row: if record 96 is the last, 97.
      uint64_t n = end;
      for (; n > first; --n)
        if (ListDrawsRow(s.kind, DecodeIndexRecord(block + (n - 1 - first) * kIndexRecordSize).type)) break;
      if (n > first) {
        shown = n;
        break;
      }
      end = first;
    }
  }
  std::fclose(f);
  return shown;
}

int64_t ClampToLastPage(int64_t start, std::optional<uint64_t> records, int pageRows,
                        const std::function<bool(int64_t)>& pageShowsEnd) {
  // A start that lies within the records is left alone, even if its page is not full. A negative
  // one passes through unchanged.
  if (!records || start < 0 || static_cast<uint64_t>(start) < *records) return start;
  if (*records == 0) return 0;
  const uint64_t page = pageRows > 0 ? static_cast<uint64_t>(pageRows) : 1;
  // With 100 records and 20 rows a page, a start past the end becomes 80; with fewer records than
  // a page it becomes 0.
  int64_t shortOf = *records > page ? static_cast<int64_t>(*records - page) : 0;
  if (!pageShowsEnd || pageShowsEnd(shortOf)) return shortOf;
  // A later start shows fewer rows: the first one whose page still ends on
  // the last row. Its own row alone is the last resort.
  auto shows = static_cast<int64_t>(*records - 1);
  // `shortOf` is known to miss the end, and `shows` is taken to reach it. From 80 and 99 the first
  // probe is 89, and each probe halves the gap, so few pages are built. This relies on a later
  // start not losing the end once an earlier one shows it.
  while (shows - shortOf > 1) {
    const int64_t mid = shortOf + (shows - shortOf) / 2;
    if (pageShowsEnd(mid)) shows = mid;
    else shortOf = mid;
  }
  return shows;
}

// Builds the page as the list would and judges the outcome, because row heights vary and cannot be
// worked out from the page's row count.
bool MonitorPageShowsEnd(const SyntheticInput& in, const TextMeasurer& measure, int64_t start, uint64_t records,
                         int visibleBottom) {
  SyntheticInput from = in;
  // Both starts are set on a copy, so the caller's input keeps its own.
  from.listStart = from.previousListStart = start;  // no lost-frame skip either way
  Screen screen;
  int read = 0;
  auto take = [&](SyntheticOutput out) {
    screen = std::move(out.screen);
    read = out.recordsRead;
  };
  switch (in.settings.kind) {
    case kListSynthetic: take(BuildSyntheticScreen(from, measure)); break;
    case kListDetailed: take(BuildDetailedScreen(from, measure)); break;
    case kListApplication: take(BuildApplicationScreen(from, measure)); break;
    case kListExploded: take(BuildExplodedScreen(from, measure).list); break;
    case kListSearch: {
      SearchListInput search;
      // The Search list has its own input type, so only the fields it shares with the others are
      // carried over.
      search.folder = in.settings.folder;
      search.listStart = start;
      search.width = in.width;
      search.height = in.height;
      search.listTextSize = in.listTextSize;
      search.describe = in.describe;
      SearchListOutput out = BuildSearchScreen(search, measure);
      screen = std::move(out.screen);
      read = out.recordsRead;
      break;
    }
    default:
      // A kind without a builder counts as showing its end, so ClampToLastPage keeps its first
      // estimate.
      if (in.settings.kind < kListBankSsp || in.settings.kind > kListErrors) return true;
      take(BuildEventListScreen(from, measure));
      break;
  }
  // The page must have read up to the last record: a start of 90 with 8 records read reaches 98,
  // which is short of 100.
  if (static_cast<uint64_t>(start) + static_cast<uint64_t>(read) < records) return false;
  // Reading a record is not enough, as its row may lie below the visible area. One item past
  // `visibleBottom` fails the page.
  return std::all_of(screen.items.begin(), screen.items.end(),
                     [visibleBottom](const Item& i) { return i.y + i.h <= visibleBottom; });
}

// The first notice that applies wins, and an empty string means there is nothing to tell. The
// order matters: a filter with no kind ticked is reported even while files are being written, as
// it follows from the settings alone.
std::string ListNotice(const ListNoticeInput& in) {
  const ListSettings& s = in.settings;
  const bool filtered = s.filterOn && s.kind != kListSearch;
  // Include keeps a message only for a ticked kind: with none, none is kept.
  if (filtered && in.filterMode == 1 && (in.filterOptions & (kMsgPing | kMsgRead | kMsgWrite)) == 0)
    return "no message kind selected";
  // Files still being written are not judged.
  if (in.filesBeingWritten || LiveMode(s.analyzerMode) || s.analyzerMode == 9) return {};
  // An empty filtered message list would read as a bus without traffic.
  if (filtered && s.kind >= kListExploded && s.kind <= kListApplication && in.counts.filter == 0) {
    if (in.filterMode == 1 && (in.filterOptions & kMsgNak) != 0)
      return "the filter keeps no frame: NAK'd accesses carry no device";
    return "the filter keeps no frame";
  }
  ListFile file;
  if (s.kind == kListSearch) file = {kSearchFileName, in.searchCount, false};
  else file = MonitorListFile(s, in.counts);
  // With a count of 0 nothing is expected of the file, so a missing one is not reported.
  if (file.name.empty() || file.count == 0) return {};
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(file.path(s), ec);
  // The file may hold more records than the count but not fewer, and must end on a whole record: a
  // count of 10 needs at least 1360 bytes. A failed size query sets `ec` and leads to the notice.
  if (!ec && size % kIndexRecordSize == 0 && size / kIndexRecordSize >= file.count) return {};
  return "The list file " + file.name + " could not be read";
}

}  // namespace nelvo::views
