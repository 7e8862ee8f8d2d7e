#pragma once
// One screen of the Search list: the records of the last text search
// (search_sfsmc.idx), one row per found message, its errors in place of the
// description when it has any. The canvas twin lays out only its bands at
// the canvas pitch. The filter, the ping and GPI choices do not change it.
#include <cstdint>
#include <filesystem>

#include "nelvo/backend/views/lists/command_description.h"
#include "nelvo/backend/views/lists/list_rows.h"
#include "nelvo/backend/views/lists/synthetic_list.h"

namespace nelvo::views {

inline constexpr const char* kSearchFileName = "search_sfsmc.idx";

struct SearchListInput {
  std::filesystem::path folder;  // the tmp folder
  uint64_t searchCount = 0;      // records of the last search: the scroll range
  int64_t listStart = 0;
  int width = 0, height = 0;
  int listTextSize = 0;
  bool canvas = false;  // the canvas twin: bands and row spacing only
  DescribeContext describe;
};

struct SearchListOutput {
  Screen screen;
  ScrollSetting scroll;
  bool scrollPositionSet = true;  // the canvas stores the position only at a first record
  int listPageRows = 0;
  int64_t viewListStart = 0;
  bool haveTop = false;
  uint32_t topMs = 0, topNs = 0, endMs = 0, endNs = 0;
  int recordsRead = 0;
};

SearchListOutput BuildSearchScreen(const SearchListInput& in, const TextMeasurer& measure);

}  // namespace nelvo::views
