#pragma once
// Which index file a trace list reads, and the searches that place the list
// start: on a kind change, "Go to frame" and leaving a port item. The
// searches binary-search the files (frame numbers never decrease; times do
// except at trigger records) and scan forward only for the filter mask, so
// none reads a whole large index.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "nelvo/backend/core/index_files.h"

namespace nelvo::views {

struct SyntheticInput;
class TextMeasurer;

// List kinds.
inline constexpr int kListExploded = 2;
inline constexpr int kListDetailed = 3;
inline constexpr int kListSynthetic = 4;
inline constexpr int kListApplication = 5;
inline constexpr int kListSearch = 7;
inline constexpr int kListBankSsp = 8;
inline constexpr int kListEnumeration = 9;
inline constexpr int kListInterrupt = 10;
inline constexpr int kListErrors = 11;

// What decides the file of a list, copied from the program's globals by the
// caller.
struct ListSettings {
  int kind = kListSynthetic;
  bool filterOn = false;
  uint32_t filterMask = 0;
  bool hidePing = false;
  int analyzerMode = 0;
  std::filesystem::path folder;  // the tmp folder
};

// Record counts used as scroll ranges.
struct ListCounts {
  uint64_t messages = 0;  // sf.idx
  uint64_t noPing = 0;
  uint64_t noLost = 0;
  uint64_t filter = 0;
  uint64_t ssp = 0, enumeration = 0, interrupt = 0, errors = 0;
  uint64_t filterSsp = 0, filterEnumeration = 0, filterInterrupt = 0, filterErrors = 0;
};
// The decoder's counts (the filter counts stay 0 until a filter is built).
ListCounts CurrentCounts();

struct ListFile {
  std::string name;     // empty: the kind reads no file here
  uint64_t count = 0;   // scroll range
  bool maskTest = false;  // records count only when classBits AND mask != 0
  std::filesystem::path path(const ListSettings& s) const { return s.folder / name; }
};

// The file the monitor panel's renderer of the kind reads.
ListFile MonitorListFile(const ListSettings& s, const ListCounts& counts);
// The file the list-start search of the kind reads (kinds 2-5 and 8-11).
ListFile SearchListFile(const ListSettings& s);

// The first record of a list start search.
struct StartTarget {
  bool byFrame = false;  // AnalyzerMode 3: match the frame number
  uint32_t frame = 0;
  uint32_t ms = 0, ns = 0;
};

// A record as the searches see it.
struct SearchRecord {
  uint8_t type = 0;
  uint32_t frame = 0;
  uint32_t ms = 0, ns = 0;
  uint32_t classBits = 0;
};

// Random access to the records of one file.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  virtual uint64_t Count() = 0;
  virtual bool Get(uint64_t n, SearchRecord& out) = 0;
};

// An index file of 136-byte records.
class IndexSource : public RecordSource {
 public:
  bool Open(const std::filesystem::path& path);
  uint64_t Count() override;
  bool Get(uint64_t n, SearchRecord& out) override;
 private:
  IndexFileReader reader_;
  uint64_t count_ = 0;
};

// totidx.bin (frame, offset, time per sf.idx record); the record types are
// read from sf.idx beside it when it is there.
class TotalIndexSource : public RecordSource {
 public:
  ~TotalIndexSource();
  bool Open(const std::filesystem::path& folder);
  uint64_t Count() override { return count_; }
  bool Get(uint64_t n, SearchRecord& out) override;
 private:
  std::FILE* file_ = nullptr;
  IndexFileReader types_;
  bool haveTypes_ = false;
  uint64_t count_ = 0;
};

// First record that matches the target (and the mask when maskTest), as a
// front-to-back scan finds it. The reference the fast searches are held to.
std::optional<uint64_t> LinearFindStart(RecordSource& src, const StartTarget& target, bool maskTest,
                                        uint32_t mask);
// The same result from a binary search and a short forward scan.
std::optional<uint64_t> FindStart(RecordSource& src, const StartTarget& target, bool maskTest,
                                  uint32_t mask);

// List start after a kind change (the kind of s), or nullopt to keep it.
// Kinds 2-5 search nothing in the live modes (4, 6, 10); kinds 8-11 fall
// back to `fallback` when their file is missing or nothing matches.
std::optional<uint64_t> FindKindStart(const ListSettings& s, const StartTarget& target,
                                      uint64_t fallback);

// totidx.bin: the record at the time (ms, ns), else the one before the first
// later record; 0 when none reaches it or the file is missing.
uint64_t FindStartByFrameTime(const std::filesystem::path& folder, uint32_t ms, uint32_t ns);
uint64_t LinearFindStartByFrameTime(const std::filesystem::path& folder, uint32_t ms, uint32_t ns);

// The frame number of the totidx.bin record FindStartByFrameTime finds, or
// none without the file.
std::optional<uint32_t> FrameAtTime(const std::filesystem::path& folder, uint32_t ms, uint32_t ns);

// "Go to frame": the record of the frame in the file the list shows.
std::optional<uint64_t> ReadListIndex(const ListSettings& s, uint32_t frame);
// "Go to frame" in the frame view: the frame's record in sf.idx of the
// folder, the start that view reads through totidx.bin whatever list kind,
// filter or Hide Ping the strip has chosen.
std::optional<uint64_t> ReadFrameViewIndex(const std::filesystem::path& folder, uint32_t frame);

// Whether the monitor list of the kind draws a row for a record of the type
// (GPI rows aside).
bool ListDrawsRow(int kind, uint8_t type);

// A list start at or past the last record the list draws a row for reads
// nothing but records without rows: it moves to the last page of the rows
// that draw (0 when they are fewer than a page). Files still being written
// are left alone, as is a start with a row at or below it.
// The page is pageRows records, or fewer where the list would not show the
// last row from there (its rows take more room than its page counts, or it
// draws one message a page): pageShowsEnd(start) tells, and without it the
// page counts as shown.
// ShownListRecords: the records of the file the list shows up to and with
// the last one that draws a row, read back from the file's end over at most
// kTailRecordsRead records (when none of those draws, the ones before them
// count as drawing); nullopt when the file cannot be read or a capture
// still writes it (analyzer modes 6, 9 and 10; a stopped live view's files
// are whole).
inline constexpr uint64_t kTailRecordsRead = 1024;
std::optional<uint64_t> ShownListRecords(const ListSettings& s);
int64_t ClampToLastPage(int64_t start, std::optional<uint64_t> records, int pageRows,
                        const std::function<bool(int64_t)>& pageShowsEnd = {});
// Whether the monitor panel's list (in.settings.kind, at in.width x
// in.height), drawn from `start`, shows the last of `records` records
// with rows, and every row whole above `visibleBottom`.
bool MonitorPageShowsEnd(const SyntheticInput& in, const TextMeasurer& measure, int64_t start, uint64_t records,
                         int visibleBottom);

// What the list area says when it shows no rows for a reason the user
// cannot see: the file of the list cannot be read (missing, cut short or
// not whole records), or an include filter has no message kind ticked.
struct ListNoticeInput {
  ListSettings settings;
  ListCounts counts;
  uint64_t searchCount = 0;   // records of the search result file
  uint8_t filterMode = 0;     // of the filter the filtered files were built with
  uint32_t filterOptions = 0;
  bool filesBeingWritten = false;  // a decode or conversion writes the index files
};
// Empty when there is nothing to say.
std::string ListNotice(const ListNoticeInput& in);

}  // namespace nelvo::views
