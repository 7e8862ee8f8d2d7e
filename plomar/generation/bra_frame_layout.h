#pragma once
// A BRA block drawn in the frame that carries it: the grid of bit slots of
// the "BRA Blocks" page (sizes, places and colours), the stream's slots of
// the frame a block travels in, and which bit of the block each of those
// slots shows. The window only paints what these give.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "plomar/generation/bra_file.h"
#include "plomar/model/bra_block.h"
#include "plomar/model/color.h"

namespace plomar::generation {

// ---- Grid geometry ----
inline constexpr int kBRARowPitch = 17;

struct BRAGrid {
  int columnWidth = 0;      // w: (canvas width - 76) / 16 whatever the columns
  int width = 0;            // the picture: as wide as the canvas
  int height = 0;           // 17 x rows + 20
  int scrollMaximum = 0;    // picture height - canvas height (negative when shorter)
  bool scrollable = false;  // the picture is taller than the canvas
};
BRAGrid BRAGridGeometry(int canvasWidth, int canvasHeight, int64_t rows);
// w from a picture's width.
inline int BRAColumnWidth(int width) { return (width - 76) / 16; }

struct BRARect {
  int x = 0, y = 0, width = 0, height = 0;
};
struct BRAPoint {
  int x = 0, y = 0;
};
struct BRALine {
  BRAPoint from, to;
};

// The filled cell of row r, column c.
BRARect BRACell(int w, int64_t r, int64_t c);
// Left end of the baseline of the digit of (r, c).
BRAPoint BRADigitPlace(int w, int64_t r, int64_t c);
// The row ruler of every fifth row: two ticks and the row number's place.
struct BRARuler {
  BRALine left, right;
  BRAPoint number;
};
BRARuler BRARulerOf(int w, int64_t columns, int64_t r);
// The two brackets of a channel run, three lines each, drawn with a 2-pixel pen.
std::array<BRALine, 3> BRAOpeningBracket(int w, int64_t r, int64_t c);
std::array<BRALine, 3> BRAClosingBracket(int w, int64_t r, int64_t c);

inline constexpr Color kBRABackground = 0xEFEFEF;
inline constexpr Color kBRAControlWord = 0x00DF00;
inline constexpr Color kBRASync = 0x00BF00;
inline constexpr Color kBRAFreeCell = 0xC8C8C8;
inline constexpr Color kBRADigit = 0x808080;
// Column 0 of rows 0-47 is the control word (darker in the sync rows 24-32
// and 41-44); every other cell grey.
Color BRACellColour(int64_t r, int64_t c);
// A slot colour darkened for its run brackets.
Color BRABracketColour(Color slot);

// ---- Scrolling and the block counter ----
// The picture's offset after a wheel turn of `delta`: never above 0, and
// never past the picture's bottom edge on the canvas's bottom edge.
int WheelScroll(int yScroll, int delta, int pictureHeight, int canvasHeight);
// "Block 3 / 12".
std::string BlockCounterText(int64_t blockID, size_t blocks);
// True when `index` names a block of `blocks`.
inline bool HasBlock(const BRABlockList& blocks, int64_t index) {
  return index >= 0 && static_cast<uint64_t>(index) < blocks.size();
}

// ---- Fields of a block ----
enum class BRAField : int {
  kHeaderType = 0,
  kTargetDevice,
  kOpcode,
  kNbrOfBytes,
  kStartAddress,
  kHeaderCRC,
  kHeaderResponse,
  kDataBytes,
  kDataCRC,
  kFooterResponse,
};
inline constexpr size_t kBRAFields = 10;
// The highlight colour of a field, as the window sets it when it opens.
Color BRAFieldColour(BRAField field);

// Which fields are highlighted; the header response never is.
struct BRAHighlights {
  std::array<bool, kBRAFields> on{};
  bool Shows(BRAField f) const { return f != BRAField::kHeaderResponse && on[static_cast<size_t>(f)]; }
};

// Positions of a block in its stream's slots: 8 x N + 80 for header type 3,
// else only the two header-type bits.
int64_t BlockPositions(const BRABlockView& block);
struct BRABit {
  BRAField field = BRAField::kHeaderType;
  int value = 0;  // 0 or 1
};
// The bit of position p (0 <= p < BlockPositions); data past the bytes the
// block holds reads 0.
BRABit BlockBit(const BRABlockView& block, int64_t p);

// ---- The stream's slots of a frame ----
// A slot map read where it is (a BRASlotMap, or the globals the .bra writer
// reads); valid while that map is left unchanged.
struct BRASlotMapView {
  BRASlotMapView(const Module1::BRASlotMap& map)  // NOLINT: reads the map in place
      : rows(map.rows), columns(map.columns), frames(map.frames), bits(map.bits) {}
  BRASlotMapView(int64_t r, int64_t c, int64_t f, std::span<const uint32_t> b)
      : rows(r), columns(c), frames(f), bits(b) {}
  int64_t rows;
  int64_t columns;
  int64_t frames;
  std::span<const uint32_t> bits;
};
// The map of Module1's globals.
BRASlotMapView CurrentSlotMapView();

// The pattern frame that carries block n: n mod frames (0 for no frames).
int64_t PatternFrame(int64_t block, int64_t frames);

struct BRASlot {
  int64_t row = 0;
  int64_t column = 0;
  bool first = false;  // opens a channel run
  bool last = false;   // closes one
};
// The stream's slots of the frame that carries block n, row after row and
// column after column; none when the map holds no such frame.
std::vector<BRASlot> StreamSlots(const BRASlotMapView& map, int64_t block);

struct BRADigit {
  int64_t row = 0;
  int64_t column = 0;
  char digit = '0';
  BRAField field = BRAField::kHeaderType;
};
// The digits of block n in its frame: position p in the p-th stream slot,
// while the block has positions and the frame has slots.
std::vector<BRADigit> BlockDigits(const BRASlotMapView& map, const BRABlockView& block, int64_t n);

}  // namespace plomar::generation
