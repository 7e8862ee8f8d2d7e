#pragma once
// The frame picture of the stream library editor as a list of drawing
// steps: the grid of rows by columns of bit slots, the test view's bands and
// sub-frame outline, and the owned slots of the frame shown with their
// first-bit and last-bit marks and conflict crosses. The window replays the
// steps into its picture.
#include <cstdint>
#include <string>
#include <vector>

#include "plomar/model/color.h"
#include "plomar/model/stream.h"
#include "plomar/model/stream_collection.h"
#include "plomar/tools/core/frame_slot_map.h"

namespace plomar::streameditor {

struct PictureStep {
  enum class Kind { kFill, kLine, kOutline, kText };
  Kind kind = Kind::kFill;
  int x = 0, y = 0;
  int x2 = 0, y2 = 0;  // end point of a line; width and height of a fill or outline
  Color color = 0;
  int pen = 1;
  std::string text;
};

struct FramePicture {
  int width = 0;
  int height = 0;
  int columnWidth = 14;  // HSize
  Color background = MakeColor(239, 239, 239);
  std::vector<PictureStep> steps;
};

// Height of the picture of a frame of `rows` rows: 13 pixels a row and 20.
inline int PictureHeight(int64_t rows) { return static_cast<int>(13 * rows + 20); }
// Column width for a canvas `canvasWidth` wide.
inline int ColumnWidth(int canvasWidth) { return (canvasWidth - 76) / 16; }

// The vertical scroll bar beside the canvas: hidden for 48 rows, else its
// maximum is what the picture is higher than the canvas.
struct VerticalScroll {
  bool visible = false;
  int maximum = 0;
  int pageStep = 13;
};
VerticalScroll FrameScroll(int64_t rows, int canvasHeight);

// The grid (DrawFrame). Mode 1 is the test view: bands where the sample
// intervals of the stream under edit start and its sub-frame outlined.
void DrawFrame(FramePicture& picture, int canvasWidth, int64_t rows, int64_t columns, int64_t frame, int64_t mode,
               const Stream& underEdit);

// The owned slots of the map over the grid (the second half of DrawStreams).
// Slot colours come from the set's streams by holder, the stream under edit
// for its own slots.
void DrawSlots(FramePicture& picture, const SlotMap& map, const StreamCollection& set, const Stream& underEdit);

// The darker shade of a slot colour for its first-bit and last-bit marks.
Color MarkColor(Color slot);

}  // namespace plomar::streameditor
