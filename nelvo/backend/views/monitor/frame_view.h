#pragma once
// One screen of the frame view: every record from the list start drawn as
// its head rows and the grid of its bit slots, each slot coloured by the
// data port that owns it on the shown lane. Reads only the records that fit
// on the screen; the port configuration is loaded per frame from the
// register history, so a change shows from the frame where it takes effect.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "nelvo/backend/decode/register_history.h"
#include "nelvo/backend/views/lists/command_description.h"
#include "nelvo/backend/views/monitor/frame_grid.h"
#include "nelvo/backend/views/lists/list_rows.h"
#include "nelvo/backend/views/lists/synthetic_list.h"

namespace nelvo::views {

struct FrameViewInput {
  std::filesystem::path folder;     // sf.idx, totidx.bin and the history files
  std::filesystem::path tracePath;  // the current trace
  bool decoded = true;              // false until a trace was decoded
  int64_t listStart = 0;
  uint64_t recordCount = 0;  // the scroll range
  int width = 0, height = 0;
  int listTextSize = 0;
  int leftMargin = 5;
  bool showGpi = false;
  const GpiColumns* gpi = nullptr;
  int shownLane = 0;
  int selectedChannel = kNoSelectedChannel;
  std::array<int32_t, 16> chosenChannels{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  const Rgb* codeColours = nullptr;  // kChannelDefinitionCount entries
  // Loaded per frame from the history; the program's own table by default.
  ChannelDefinition (*definitions)[kChannelDefinitionCount] = &g_channelDefinitions;
  int loadedHistory = -1;  // the history entry loaded last (kept between paints)
  DescribeContext describe;
};

// A lost frame's bytes in hexadecimal on a pink box: one digit per slot
// width, the second line one dump pitch below the first.
struct LostFrameDumpBox {
  int x = 0, y = 0, width = 805, height = 31;
  std::array<std::string, 2> lines;
  int digitStep = 8;
  int linePitch = 16;
  int fontSize = 8;
};

struct FrameViewOutput {
  Screen screen;  // head, field and event rows
  std::vector<FrameGridScene> grids;
  std::vector<LostFrameDumpBox> dumps;
  bool scrollSet = false;  // false: no trace decoded, the scroll bar is left alone
  ScrollSetting scroll;
  bool refreshPage = false;  // the notebook page is refreshed after the paint
  int64_t viewListStart = 0;
  int64_t firstFrame = -1, lastFrame = -1;
  bool haveTop = false;
  uint32_t topMs = 0, topNs = 0, endMs = 0, endNs = 0;
  int loadedHistory = -1;
  int recordsRead = 0;
  FrameViewSizes sizes{};
};

FrameViewOutput BuildFrameView(const FrameViewInput& in, const TextMeasurer& measure);

}  // namespace nelvo::views
