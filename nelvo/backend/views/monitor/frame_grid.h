#pragma once
// The frame view's grid of one frame as plain data: every bit slot's text
// and colours, the control-word column's field names and frame, the slot
// numbers at block ends and the lines joining blocks. The panel only paints
// what is laid out here.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "nelvo/backend/core/control_word.h"
#include "nelvo/backend/views/monitor/slot_walk.h"
#include "nelvo/backend/views/frame/top_strip.h"

namespace nelvo::views {

// Sizes of the view by text size (0-3; other values as 0).
struct FrameViewSizes {
  int fontSize;
  int lineHeight;
  int slotWidth;
  int slotPitch;
  int dumpPitch;
};
FrameViewSizes FrameViewSizesFor(int listTextSize);

// Shade of control-word row r (0-47).
int ControlWordRowShade(int row);

struct GridText {
  int x = 0, y = 0;
  std::string text;
  Rgb text_colour;
  Rgb fill;
};
struct GridLine {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
struct GridRect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct FrameGridScene {
  std::vector<GridText> names;   // control-word field names
  std::vector<GridText> numbers; // first and last slot numbers of block lines
  std::vector<GridText> slots;   // one per slot, row order
  std::vector<GridLine> lines;
  bool haveRect = false;
  GridRect rect;
  int endY = 0;  // row y after the grid
};

struct FrameGridInput {
  const uint8_t* bits = nullptr;  // rows * columns slot values
  int columns = 0;
  int rows = 0;
  const SlotOwnerMap* owners = nullptr;
  int shownLane = 0;
  int selectedChannel = kNoSelectedChannel;
  // The strip's two lists of eight chosen channel codes (-1 unset).
  std::array<int32_t, 16> chosenChannels{};
  // Colour of a channel code (0-180).
  const Rgb* codeColours = nullptr;
  DecodedControlWord word;
  int leftMargin = 0;
  int top = 0;
  FrameViewSizes sizes{};
};

// A frame's entry in the trace file: the 40-byte head and the bit block,
// one byte per slot in row order.
struct FrameEntry {
  int columns = 0;
  int rows = 0;
  uint32_t bitCount = 0;
  std::vector<uint8_t> bits;
};
enum class FrameEntryStatus {
  kUnreadable,  // the head or the bytes could not be read, or the block is empty
  kTooLarge,    // more than 4096 bytes or slots: no grid
  kRead,
};
FrameEntryStatus ReadFrameEntry(std::FILE* trace, uint64_t offset, FrameEntry& entry);

// Lays out the grid; rows * columns must be at most 4096.
FrameGridScene LayoutFrameGrid(const FrameGridInput& in);

// The hexadecimal dump of a lost frame's bytes: at most two lines of 100
// digits (50 bytes), high nibble first. Empty when count exceeds 4096.
std::array<std::string, 2> LostFrameDump(const uint8_t* bytes, uint32_t count);

}  // namespace nelvo::views
