/*
 * Copies chosen records of sf.idx whole into smaller index files, so the lists read a filtered or
 * searched trace in the same record format as the full one. The filter pass reads sf.idx front to
 * back and appends each kept record to the main file and to those per-kind files its flags call
 * for. The search pass reads the text file instead, and uses the offset at the start of a hit line
 * to fetch the record. Both look at the cancel flag once per block read, and a cancelled run
 * leaves `complete` false. Counts stay in the result until the caller publishes them.
 */
#include "nelvo/backend/views/lists/filter_index.h"

#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "nelvo/backend/core/buffered_file.h"
#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/core/le_bytes.h"
#include "platform/files.h"

namespace nelvo::views {

namespace {

// Options that narrow a read or write by register area. With none of them ticked, the area is not
// tested at all.
constexpr uint32_t kAreaBits = kMsgLowRegister | kMsgScpRegister | kMsgPortRegister | kMsgEnumeration |
                               kMsgBankSwitch;
constexpr uint32_t kResponseBits = kMsgNoAck | kMsgNak | kMsgAck | kMsgPreq;

// Relaxed order is enough, because the flag only asks the loop to stop and no other data is read
// on the strength of it.
bool Cancelled(const std::atomic<bool>* cancel) { return cancel != nullptr && cancel->load(std::memory_order_relaxed); }

class FilterInput {
 public:
  ~FilterInput() {
    if (f_ != nullptr) std::fclose(f_);
  }
  bool Open(const std::filesystem::path& p) { return (f_ = platform::OpenRegular(p, "rb")) != nullptr; }
  std::FILE* get() const { return f_; }

 private:
  std::FILE* f_ = nullptr;
};

// Leading digits of `line` from `at` (at least `least`), then `end`; the
// position after `end`, or 0 when the field is not there.
size_t FilterIndexField(std::string_view line, size_t at, size_t least, char end, uint64_t* value) {
  size_t i = at;
  uint64_t v = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9' && i - at < 20) v = v * 10 + uint64_t(line[i++] - '0');
  // 0 can stand for failure because a field that was found ends at `at` + 1 or later. A run of
  // more than 20 digits fails here too: the loop stops with a digit, not `end`, at `i`.
  if (i - at < least || i >= line.size() || line[i] != end) return 0;
  if (value != nullptr) *value = v;
  return i + 1;
}

// "%08u-%06u;%08llu;" at the start of the line: the sf.idx offset and where
// the item text starts (column 25, later when a number outgrew its width,
// as offsets past 99,999,999 do).
bool ParseSearchLine(std::string_view line, uint64_t& offset, size_t& textAt) {
  // Each call starts where the field before it ended, and a 0 skips the rest.
  // "00000012-000345;00000272;" gives 9, 16 and then 25 with offset 272, which is record 2 of 136
  // bytes.
  size_t at = FilterIndexField(line, 0, 8, '-', nullptr);
  if (at != 0) at = FilterIndexField(line, at, 6, ';', nullptr);
  if (at != 0) at = FilterIndexField(line, at, 8, ';', &offset);
  textAt = at;
  return at != 0;
}

}  // namespace

// The device bits need one bit in common with the mask, but the port half is compared as a whole:
// 0xFFFF takes any port, while 0x0003 takes a record with exactly 0x0003 and not one with 0x0001.
// A port register passes on that test only if no other ticked area already matched.
bool FilterMatches(uint32_t options, uint32_t mask, uint32_t flags, uint32_t classBits) {
  bool match;
  // Ping has to be both ticked and set in the message. With neither stream sync nor slave status
  // ticked, each such ping passes; otherwise the message must carry at least one of the ticked
  // two.
  if (options & flags & kMsgPing) {
    match = (options & flags & (kMsgStreamSync | kMsgSlaveStatusChanged)) != 0 ||
            (options & (kMsgStreamSync | kMsgSlaveStatusChanged)) == 0;
  } else if ((mask & classBits & 0xFFFFu) != 0 && (options & flags & (kMsgRead | kMsgWrite)) != 0) {
    if ((options & kAreaBits) == 0)
      match = true;
    else if (options & flags & (kMsgLowRegister | kMsgScpRegister | kMsgEnumeration | kMsgBankSwitch))
      match = true;
    else if (options & flags & kMsgPortRegister)
      match = (mask >> 16) == 0xFFFFu || (mask >> 16) == (classBits >> 16);
    else
      match = false;
  } else {
    match = false;
  }
  // Ticked responses add up: ticking ACK and NAK asks for a message with both flags. The test
  // comes last, so it also turns down pings and accesses accepted above.
  if ((options & kResponseBits & ~flags) != 0) match = false;
  return match;
}

FilterCountsResult BuildFilterFiles(const std::filesystem::path& sfIdx, const std::filesystem::path& folder,
                                    const FilterSettings& settings, const std::atomic<bool>* cancel) {
  FilterCountsResult r;
  if (sfIdx.empty()) return r;
  FilterInput in;
  if (!in.Open(sfIdx)) return r;
  enum { kAll, kSsp, kEnum, kInt, kErrors, kCount };
  static constexpr const char* kNames[kCount] = {"filter.idx", "filter_ssp.idx", "filter_enum.idx", "filter_int.idx",
                                                 "filter_errors.idx"};
  BufferedWriter out[kCount];
  // All five files are created before a record is read, so a kind without records still leaves an
  // empty file, not one from an earlier build.
  for (int i = 0; i < kCount; ++i)
    if (!out[i].Open(folder / kNames[i], "wb")) return r;

  constexpr size_t kBlockRecords = 4096;
  std::vector<uint8_t> block(kBlockRecords * kIndexRecordSize);
  bool ended = true;
  for (;;) {
    if (Cancelled(cancel)) {
      ended = false;
      break;
    }
    const size_t got = std::fread(block.data(), kIndexRecordSize, kBlockRecords, in.get());
    for (size_t i = 0; i < got; ++i) {
      const uint8_t* rec = block.data() + i * kIndexRecordSize;
      if (rec[0x08] != kIdxFrame) continue;
      // Set before the match is tested, so a trace without frames can be told from a filter that
      // keeps none.
      r.anyFrame = true;
      const uint32_t flags = GetLe32(rec + 0x20);
      const bool match = FilterMatches(settings.options, settings.mask, flags, GetLe32(rec + 0x1C));
      // Exclude writes each frame that fails the match, including those that are neither a ping
      // nor a read or write.
      const bool write = (settings.mode == 1 && match) || (settings.mode == 2 && !match);
      if (!write) continue;
      out[kAll].Put(rec, kIndexRecordSize);
      ++r.filter;
      // The three tests are independent: a kept record with two of these flags goes into both
      // files and both counts, and is counted once in `filter`.
      if (flags & kMsgInterrupt) {
        out[kInt].Put(rec, kIndexRecordSize);
        ++r.interrupt;
      }
      if (flags & kMsgEnumeration) {
        out[kEnum].Put(rec, kIndexRecordSize);
        ++r.enumeration;
      }
      if (flags & kMsgStreamSync) {
        out[kSsp].Put(rec, kIndexRecordSize);
        ++r.ssp;
      }
    }
    // A short block ends the file. When the record count is an exact multiple of 4096, one more
    // read returns 0 and ends the loop here.
    if (got < kBlockRecords) break;
  }
  bool written = true;
  // Close stands first in the expression so that each writer is closed even after an earlier one
  // failed.
  for (BufferedWriter& w : out) written = w.Close() && written;
  r.complete = ended && written;
  return r;
}

SearchResult BuildSearchFile(const std::filesystem::path& searchTxt, const std::filesystem::path& sfIdx,
                             const std::filesystem::path& outPath, std::string_view text,
                             const std::atomic<bool>* cancel) {
  SearchResult r;
  FilterInput txt, sf;
  if (!txt.Open(searchTxt)) return r;
  BufferedWriter out;
  if (!out.Open(outPath, "wb")) return r;
  if (sfIdx.empty() || !sf.Open(sfIdx)) return r;
  const long long sfSize = platform::FileSize(sfIdx);

  auto take = [&](std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    uint64_t offset;
    size_t textAt;
    if (!ParseSearchLine(line, offset, textAt)) return;
    if (line.substr(textAt).find(text) == std::string_view::npos) return;
    // The offset must fall on a record start and leave room for a whole record: 272 is used, 280
    // is skipped.
    if (offset % kIndexRecordSize != 0 || sfSize < 0 || offset + kIndexRecordSize > uint64_t(sfSize)) return;
    uint8_t rec[kIndexRecordSize];
    if (fseeko(sf.get(), static_cast<off_t>(offset), SEEK_SET) != 0 ||
        std::fread(rec, 1, sizeof rec, sf.get()) != sizeof rec)
      return;
    out.Put(rec, sizeof rec);
    ++r.count;
  };

  // Whole chunks are searched for the text; only the lines around a hit are
  // looked at, so lines without it cost a pass of the searcher alone.
  constexpr size_t kChunk = 1 << 20;
  std::string buffer;
  bool eof = false, ended = true;
  while (!eof) {
    if (Cancelled(cancel)) {
      ended = false;
      break;
    }
    // What is kept is the unfinished last line of the chunk before, so a line split between two
    // reads is searched in one piece.
    const size_t keep = buffer.size();
    buffer.resize(keep + kChunk);
    const size_t got = std::fread(buffer.data() + keep, 1, kChunk, txt.get());
    buffer.resize(keep + got);
    eof = got < kChunk;
    size_t limit = buffer.size();  // end of the last complete line
    if (!eof) {
      const size_t nl = buffer.rfind('\n');
      if (nl == std::string::npos) continue;  // a line longer than a chunk: read on
      limit = nl + 1;
    }
    const std::string_view all(buffer.data(), limit);
    size_t pos = 0;
    while (pos < limit) {
      const size_t hit = all.find(text, pos);
      if (hit == std::string_view::npos) break;
      // A hit at 0 is handled apart because `hit - 1` would wrap round to the largest size_t.
      const size_t nlBefore = hit == 0 ? std::string_view::npos : all.rfind('\n', hit - 1);
      const size_t start = nlBefore == std::string_view::npos ? 0 : nlBefore + 1;
      const size_t nl = all.find('\n', std::max(hit, start));
      const size_t end = nl == std::string_view::npos ? limit : nl;
      take(all.substr(start, end - start));
      // Going on after the line's end takes a line once, however many hits it holds. A hit in the
      // number columns also leads here, and the check in `take` from the item text on turns it
      // down.
      pos = end + 1;
    }
    buffer.erase(0, limit);
  }
  r.complete = out.Close() && ended;
  return r;
}

void PublishFilterCounts(const FilterCountsResult& r) {
  g_indexCounts.filter = static_cast<uint32_t>(r.filter);
  g_indexCounts.filterInt = static_cast<uint32_t>(r.interrupt);
  g_indexCounts.filterEnum = static_cast<uint32_t>(r.enumeration);
  g_indexCounts.filterSsp = static_cast<uint32_t>(r.ssp);
  g_indexCounts.filterErrors = static_cast<uint32_t>(r.errors);
}

void PublishSearchCount(const SearchResult& r) { g_indexCounts.search = static_cast<uint32_t>(r.count); }

}  // namespace nelvo::views
