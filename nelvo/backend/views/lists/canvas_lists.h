#pragma once
// The trace lists as canvas view 1 shows them: the records walked like the
// monitor lists, but the cells draw nothing, so a screen holds only bands,
// banners and the 33-pixel row spacing. Kinds 3 (Detailed), 4 (Synthetic)
// and 5 (Application); the Search list's twin is BuildSearchScreen.
#include <cstdint>

#include "nelvo/backend/views/lists/command_description.h"
#include "nelvo/backend/views/lists/list_files.h"
#include "nelvo/backend/views/lists/list_rows.h"
#include "nelvo/backend/views/lists/synthetic_list.h"

namespace nelvo::views {

struct CanvasListInput {
  ListSettings settings;  // kind 3, 4 or 5
  ListCounts counts;
  int64_t listStart = 0;
  int width = 0, height = 0;
  DescribeContext describe;
};

struct CanvasListOutput {
  Screen screen;
  // Thumb and page height / 200, the file's count as range; the position
  // is the list start once a record was read.
  ScrollSetting scroll;
  bool scrollPositionSet = false;
  int listPageRows = 0;
  int64_t firstFrame = -1;
  bool haveTop = false;
  uint32_t topMs = 0, topNs = 0, endMs = 0, endNs = 0;
  int recordsRead = 0;
};

// A status record on the canvas: three rows, the second banded when the
// record carries a status value.
void CanvasStatusRows(RowBuilder& row, const IndexRecord& record);

// The shared list start indexes the file the monitor list of the kind
// reads, so the canvas reads that file too.
CanvasListOutput BuildCanvasListScreen(const CanvasListInput& in);

}  // namespace nelvo::views
