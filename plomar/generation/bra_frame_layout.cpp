/*
 * Works out where a BRA block appears in the frame that carries it and which of its bits each slot
 * shows, as plain numbers and colours for a painter. BlockDigits joins the two halves:
 * ForEachStreamSlot walks the used slots of the block's frame, and BlockBit decodes one position
 * of the block for each. The geometry functions share the row pitch and the left margin of 20, so
 * cells, digits, ruler and brackets must change together. Results follow from the arguments,
 * except in CurrentSlotMapView, which reads Module1's globals.
 */
#include "plomar/generation/bra_frame_layout.h"

#include <algorithm>

#include "plomar/model/module1.h"

namespace plomar::generation {

BRAGrid BRAGridGeometry(int canvasWidth, int canvasHeight, int64_t rows) {
  BRAGrid g;
  g.columnWidth = BRAColumnWidth(canvasWidth);
  g.width = canvasWidth;
  // 48 rows give 17 * 48 + 20 = 836 pixels; a negative count is taken as 0.
  g.height = static_cast<int>(kBRARowPitch * std::max<int64_t>(rows, 0) + 20);
  g.scrollMaximum = g.height - canvasHeight;
  g.scrollable = canvasHeight < g.height;
  return g;
}

BRARect BRACell(int w, int64_t r, int64_t c) {
  // A column is w wide and a row 17 high; the cell stays 2 pixels short each way, which leaves the
  // gaps between cells.
  return {static_cast<int>(20 + c * w), static_cast<int>(10 + kBRARowPitch * r), w - 2, 15};
}

BRAPoint BRADigitPlace(int w, int64_t r, int64_t c) {
  return {static_cast<int>(23 + c * w), static_cast<int>(kBRARowPitch * r + 22)};
}

BRARuler BRARulerOf(int w, int64_t columns, int64_t r) {
  const int y = static_cast<int>(kBRARowPitch * r + 17);
  const int right = static_cast<int>(w * columns);
  return {{{5, y}, {15, y}}, {{right + 22, y}, {right + 32, y}}, {right + 39, static_cast<int>(kBRARowPitch * r + 21)}};
}

std::array<BRALine, 3> BRAOpeningBracket(int w, int64_t r, int64_t c) {
  const int x = static_cast<int>(20 + c * w);
  const int y = static_cast<int>(10 + kBRARowPitch * r);
  return {{{{x, y}, {x + 3, y}}, {{x, y}, {x, y + 13}}, {{x, y + 13}, {x + 3, y + 13}}}};
}

std::array<BRALine, 3> BRAClosingBracket(int w, int64_t r, int64_t c) {
  // Two pixels inside the cell's right edge, which lies at 18 + (c + 1) * w.
  const int x = static_cast<int>(16 + (c + 1) * w);
  const int y = static_cast<int>(10 + kBRARowPitch * r);
  return {{{{x - 3, y}, {x, y}}, {{x, y}, {x, y + 13}}, {{x - 3, y + 13}, {x, y + 13}}}};
}

Color BRACellColour(int64_t r, int64_t c) {
  if (c != 0 || r < 0 || r > 47) return kBRAFreeCell;
  return (r >= 24 && r <= 32) || (r >= 41 && r <= 44) ? kBRASync : kBRAControlWord;
}

Color BRABracketColour(Color slot) {
  const auto red = static_cast<uint32_t>(((slot >> 16) & 0xFF) / 1.1);
  const auto green = static_cast<uint32_t>(((slot >> 8) & 0xFF) / 1.2);
  const auto blue = static_cast<uint32_t>((slot & 0xFF) / 1.3);
  return MakeColor(red, green, blue);
}

int WheelScroll(int yScroll, int delta, int pictureHeight, int canvasHeight) {
  int64_t y = int64_t{yScroll} + delta;
  if (y > 0) y = 0;
  // A picture 836 high on a canvas of 600 stops at -236: from -200, a turn of -120 would reach
  // -320 and is held there.
  if (pictureHeight + y < canvasHeight) y = canvasHeight - pictureHeight;
  return static_cast<int>(y);
}

std::string BlockCounterText(int64_t blockID, size_t blocks) {
  return "Block " + std::to_string(blockID + 1) + " / " + std::to_string(blocks);
}

Color BRAFieldColour(BRAField field) {
  constexpr Color kBlue = 0x007FFF;
  constexpr Color kViolet = 0xC000FF;
  switch (field) {
    case BRAField::kHeaderType:
    case BRAField::kOpcode:
    case BRAField::kStartAddress:
    case BRAField::kFooterResponse:
      return kBlue;
    case BRAField::kTargetDevice:
    case BRAField::kNbrOfBytes:
    case BRAField::kHeaderCRC:
    case BRAField::kDataCRC:
      return kViolet;
    case BRAField::kDataBytes:
      return 0x000000;
    case BRAField::kHeaderResponse:
      break;
  }
  return kBRADigit;
}

namespace {

bool TypeThree(const BRABlockView& b) { return !b.Header.empty() && (b.Header[0] >> 6) == 3; }

int64_t DataCount(const BRABlockView& b) {
  if (b.Header.size() < 2) return 0;
  // Bit 8 comes from the first byte and the rest from the second: 0xD5, 0x2C reads as 256 + 44 =
  // 300.
  return int64_t{b.Header[0] & 1} << 8 | b.Header[1];
}

int BitOf(uint8_t byte, int64_t fromTop) { return (byte >> (7 - fromTop)) & 1; }

uint8_t HeaderByte(const BRABlockView& b, size_t k) { return k < b.Header.size() ? b.Header[k] : 0; }

}  // namespace

// The 80 positions beside the data are 48 of header and 8 each for header CRC, header response,
// data CRC and footer response.
int64_t BlockPositions(const BRABlockView& block) { return TypeThree(block) ? 8 * DataCount(block) + 80 : 2; }

// The tests run upwards, so each relies on the ones before it having taken the lower positions.
// With 2 data bytes, data fills 64 to 79, the data CRC 80 to 87 and the footer response 88 to 95.
BRABit BlockBit(const BRABlockView& b, int64_t p) {
  const uint8_t h0 = HeaderByte(b, 0);
  if (p < 2) return {BRAField::kHeaderType, BitOf(h0, p)};
  if (p < 6) return {BRAField::kTargetDevice, BitOf(h0, p)};
  if (p < 7) return {BRAField::kOpcode, BitOf(h0, p)};
  if (p < 16) return {BRAField::kNbrOfBytes, p == 7 ? (h0 & 1) : BitOf(HeaderByte(b, 1), p - 8)};
  // Header bytes 2 to 5, high byte first: position 30 is bit 6 of byte 3, counted from 0 at the
  // top.
  if (p < 48)
    return {BRAField::kStartAddress, BitOf(HeaderByte(b, static_cast<size_t>(2 + (p - 16) / 8)), (p - 16) % 8)};
  if (p < 56) return {BRAField::kHeaderCRC, BitOf(b.HeaderCRC, p - 48)};
  if (p < 64) return {BRAField::kHeaderResponse, 0};
  const int64_t n = DataCount(b);
  const int64_t data = p - 64;
  if (data < 8 * n) {
    const auto k = static_cast<size_t>(data / 8);
    return {BRAField::kDataBytes, k < b.DataBytes.size() ? BitOf(b.DataBytes[k], data % 8) : 0};
  }
  if (data < 8 * n + 8) return {BRAField::kDataCRC, BitOf(b.DataCRC, data - 8 * n)};
  return {BRAField::kFooterResponse, BitOf(b.FooterResponse, (data - 8 * n - 8) % 8)};
}

// Take a new view after PrepareSlotMap: it swaps iFrameBits, and the buffer an older view reads is
// freed on its return.
BRASlotMapView CurrentSlotMapView() {
  return {Module1::iFrameRows, Module1::iFrameCols, Module1::iMaxNbFrames, Module1::iFrameBits};
}

int64_t PatternFrame(int64_t block, int64_t frames) {
  if (frames <= 0 || block < 0) return 0;
  return block % frames;
}

namespace {

// Visits the non-zero slots of the pattern frame of block n in drawing order.
template <class Visit>
void ForEachStreamSlot(const BRASlotMapView& map, int64_t n, Visit visit) {
  if (map.rows <= 0 || map.columns <= 0) return;
  const int64_t slots = map.rows * map.columns;
  const int64_t first = PatternFrame(n, map.frames) * slots;
  // A map too short for the whole frame yields no slot at all, not part of a frame.
  if (first + slots > static_cast<int64_t>(map.bits.size())) return;
  for (int64_t k = 0; k < slots; ++k) {
    const uint32_t v = map.bits[static_cast<size_t>(first + k)];
    if (v != 0 && !visit(k / map.columns, k % map.columns, v)) return;
  }
}

}  // namespace

std::vector<BRASlot> StreamSlots(const BRASlotMapView& map, int64_t block) {
  std::vector<BRASlot> out;
  ForEachStreamSlot(map, block, [&](int64_t r, int64_t c, uint32_t v) {
    out.push_back({r, c, (v & 0x40) != 0, (v & 0x80) != 0});
    return true;
  });
  return out;
}

std::vector<BRADigit> BlockDigits(const BRASlotMapView& map, const BRABlockView& block, int64_t n) {
  std::vector<BRADigit> out;
  const int64_t positions = BlockPositions(block);
  int64_t p = 0;
  ForEachStreamSlot(map, n, [&](int64_t r, int64_t c, uint32_t) {
    const BRABit bit = BlockBit(block, p);
    out.push_back({r, c, static_cast<char>('0' + bit.value), bit.field});
    // Stops at the last position or the last slot, whichever comes first; a block not of type 3
    // shows at most 2 digits.
    return ++p < positions;
  });
  return out;
}

}  // namespace plomar::generation
