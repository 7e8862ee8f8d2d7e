#pragma once
// The filtered index files and the search result file: copies of the
// decoder's 136-byte index records, written into the tmp folder for the
// lists to read instead of the decoder's own files. Both read whole files,
// so the program runs them off the GUI thread; `cancel` lets a newer
// request stop an older one early.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace nelvo::views {

// The filter page's choices as the builder uses them.
struct FilterSettings {
  uint8_t mode = 0;      // 1 include, 2 exclude, anything else writes nothing
  uint32_t mask = 0;     // bits 0-15 devices, 16-31 data ports
  uint32_t options = 0;  // kinds, register areas and responses
};

// Whether a frame record with these message flags and access bits matches
// the filter's mask and options.
bool FilterMatches(uint32_t options, uint32_t mask, uint32_t flags, uint32_t classBits);

struct FilterCountsResult {
  uint64_t filter = 0, interrupt = 0, enumeration = 0, ssp = 0, errors = 0;
  bool anyFrame = false;  // sf.idx held at least one frame record
  bool complete = false;  // every file written and sf.idx read to its end
};

// Writes filter.idx, filter_ssp.idx, filter_enum.idx, filter_int.idx and
// filter_errors.idx (always empty) into `folder` from `sfIdx`. A missing
// sf.idx or a file that cannot be created leaves the counts 0.
FilterCountsResult BuildFilterFiles(const std::filesystem::path& sfIdx, const std::filesystem::path& folder,
                                    const FilterSettings& settings, const std::atomic<bool>* cancel = nullptr);

struct SearchResult {
  uint64_t count = 0;
  bool complete = false;
};

// Writes `out` (search_sfsmc.idx) with one copy of the sf.idx record per
// line of `searchTxt` whose item text (from column 25) holds `text`. Only
// whole lines of the decoder's form count, and only when their offset names
// a whole record of sf.idx; an offset wider than its 8 columns (sf.idx past
// 100 MB) still counts, its text starting that much later.
SearchResult BuildSearchFile(const std::filesystem::path& searchTxt, const std::filesystem::path& sfIdx,
                             const std::filesystem::path& out, std::string_view text,
                             const std::atomic<bool>* cancel = nullptr);

// Publishes the counts where the lists read them (the decoder clears them
// with its own at the start of every parse).
void PublishFilterCounts(const FilterCountsResult& r);
void PublishSearchCount(const SearchResult& r);

}  // namespace nelvo::views
