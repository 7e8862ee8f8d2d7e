#pragma once
// The logic of the trace parser's frame view: the grid geometry and colours,
// the bit-slot ownership map of the shown frame, the stream synchronisation
// points that stream patterns count from, the texts of the frame labels,
// the device lamps, the control-word field names, the hover step and the
// owners menu. The window only paints what these give.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plomar/model/color.h"
#include "plomar/trace/trace_model.h"

namespace plomar {

// ---- Grid geometry ----
constexpr int64_t kFrameRowPitch = 17;
// Rows of column 0 that carry the control word on lane 0.
constexpr int64_t kControlRows = 48;

// Column pitch for a picture or canvas width, truncated toward zero.
int64_t FrameColumnPitch(int64_t width);
inline int64_t FramePictureHeight(int64_t rows) { return rows * kFrameRowPitch + 20; }
inline int64_t SlotLeft(int64_t column, int64_t pitch) { return 20 + column * pitch; }
inline int64_t SlotTop(int64_t row) { return 10 + kFrameRowPitch * row; }

namespace frame_colors {
constexpr Color kBackground = 0xEFEFEF;
constexpr Color kControlSync = 0x00BF00;
constexpr Color kControl = 0x00DF00;
constexpr Color kFree = 0xD8D8D8;
constexpr Color kFreeHighlighted = 0xF0F0F0;
constexpr Color kMarker = 0xCF00CF;
constexpr Color kBlack = 0x000000;
constexpr Color kWhite = 0xFFFFFF;
constexpr Color kRed = 0xFF0000;
constexpr Color kMaskedText = 0xB0B0B0;
constexpr Color kHoverOutline = 0x9090FF;
}  // namespace frame_colors

// Opacity of a faded stream slot, of 255.
constexpr uint32_t kFadedOpacity = 59;

// Column 0, rows 0-47, while lane 0 is shown.
bool IsControlSlot(int64_t row, int64_t column, int64_t lane);
// The frame lies in the data block that the stream viewer highlights.
bool InHighlightedBlock(const TraceModel& model, int64_t frame);
// Fill of a slot in the empty grid.
Color GridSlotColor(int64_t row, int64_t column, int64_t lane, bool highlighted);
// The darker edge of a stream colour (brackets).
Color EdgeColor(Color fill);
// over laid on under with the given opacity of 255.
Color Blend(Color over, Color under, uint32_t opacity);

// ---- Stream synchronisation points ----
// The frames in which each device number saw an SSP, in order, so the frame
// a stream's pattern counts from is found by a search, not a scan.
class SspIndex {
 public:
  // Indexes the trace from scratch (after a load or an import).
  void Rebuild(const FrameList& frames);
  // Indexes frames added since; rebuilds when the trace got shorter.
  void Update(const FrameList& frames);
  // The last frame i, first <= i <= start, whose SSP has the bit set; first
  // when there is none or start < first.
  int64_t GetSSPFrame(uint8_t bit, uint32_t first, uint32_t start) const;
  // The stopping frames a clock pause inserted (IsStoppingFrame), which
  // carry no stream and take no place in a pattern: whether a frame is one,
  // and how many lie in first..last - 1.
  bool IsStop(uint32_t frame) const { return std::binary_search(stops_.begin(), stops_.end(), frame); }
  int64_t StopsBetween(uint32_t first, uint32_t last) const;
  size_t Covered() const { return covered_; }

 private:
  std::array<std::vector<uint32_t>, 16> frames_;
  std::vector<uint32_t> stops_;
  size_t covered_ = 0;
};

// ---- Ownership map ----
// One stream slot to paint, in painting order; colours already blended for
// faded slots.
struct SlotPaint {
  int64_t row = 0;
  int64_t column = 0;
  Color fill = 0;
  Color edge = 0;
  bool first = false;    // opening bracket
  bool last = false;     // closing bracket
  bool overlap = false;  // red outline
};

uint16_t OwnerCode(uint8_t address, uint8_t port, size_t stream);

// Rebuilds iBitUsage, iBitOwner and iShowMask of the model for the frame and
// returns the stream slots to paint over its grid. Slots outside the frame
// are clipped; streams without a slot map are skipped; a frame outside the
// trace gives empty arrays.
std::vector<SlotPaint> BuildOwnership(TraceModel& model, uint32_t frame, const SspIndex& ssp);

// The slot is owned: the control word or a stream of the ownership map.
bool SlotOwned(const TraceModel& model, int64_t row, int64_t column);

// ---- Slot values ----
struct SlotValue {
  int64_t row = 0;
  int64_t column = 0;
  bool one = false;
  Color color = 0;
};
// The value texts of the frame on the shown lane, after BuildOwnership for
// the same frame. Empty when the frame or the lane is not in the trace.
std::vector<SlotValue> FrameSlotValues(const TraceModel& model, uint32_t frame);

// ---- Frame information labels ----
struct LabelText {
  std::string name;
  std::string text;
  std::optional<Color> color;  // set: the label's text colour changes
};
struct FrameInfo {
  std::vector<LabelText> labels;  // in writing order
  bool failed = false;            // the refresh stopped after these
};
FrameInfo FrameInfoTexts(const TraceModel& model, int64_t frame);
std::string TimeStampText(uint64_t nanoseconds);
std::string BusFrequencyText(uint32_t hertz);

// ---- Device lamps ----
struct LampColors {
  Color fill = 0;
  Color border = 0;
  bool operator==(const LampColors&) const = default;
};
constexpr int kLampCount = 12;
using LampStates = std::array<std::optional<LampColors>, kLampCount>;
// Lamp colours from a PING frame; an empty entry keeps its lamp (status 3).
// nullopt when the frame is no PING (no lamp changes).
std::optional<LampStates> SlaveStatusLamps(const FrameContent& frame);

// ---- Control-word field names ----
std::string GetBitSlotFunction(int64_t code, int64_t row);

// ---- Hover ----
struct HoverStepResult {
  bool evaluated = false;            // the pointer reached another cell
  std::optional<std::string> text;   // the label's new text
  bool repaint = false;              // the outline appears, moves or goes
};
// Maps the pointer to a slot with YScroll and the canvas width and updates
// iShowRow/iShowCol, the remembered pair and flgShowBitSlot.
HoverStepResult HoverStep(TraceModel& model, int64_t x, int64_t y, int64_t canvasWidth);
std::string SlotDescription(const TraceModel& model, int64_t row, int64_t column);

// ---- Scrolling ----
// Keeps YScroll within canvas height - picture height to 0.
void ClampYScroll(TraceModel& model, int64_t pictureHeight, int64_t canvasHeight);
// One drag step; the scroll bar's new value, or nullopt when ignored.
std::optional<int64_t> DragStep(TraceModel& model, int64_t y, int64_t pictureHeight, int64_t canvasHeight);

// ---- Owners menu ----
// The items of the canvas's menu: heading, "-" and one item per owner.
std::vector<std::string> OwnersMenuTexts(const TraceModel& model);

// ---- Lanes ----
// The lane a row text of the lane popup names; 0 for no number.
int64_t LaneFromRowText(const std::string& text);

}  // namespace plomar
