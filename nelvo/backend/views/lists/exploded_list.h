#pragma once
// One screen of the Exploded list: the first message at or after the list
// start, as its row of cells and its description, then its 48-bit control
// word as a diagram of named bit fields. Clock stop and restart records met
// before it show as rows. The canvas has no twin of this list.
#include <cstdint>
#include <string>
#include <vector>

#include "nelvo/backend/views/lists/synthetic_list.h"

namespace nelvo::views {

// A field box of the diagram: rounded rectangle `width` x 44 at (x, y),
// corner radius 6, filled with the style's label fill; the label at
// (x + 4, y + 1) in 8 points (less when it would leave the box) in the
// style's label text colour.
struct BitFieldBox {
  int x = 0, y = 0, width = 0;
  int style = 0;
  std::string label;
  int points = 8;
};

// Digits under a box at (x, y), 15 points (less when they would run past
// their box), (60, 60, 60) on white.
struct BitDigits {
  int x = 0, y = 0;
  std::string text;
  int points = 15;
};

inline constexpr int kBitBoxY = 160;
inline constexpr int kBitBoxHeight = 44;
inline constexpr int kBitDigitsY = 174;

struct BitDiagram {
  std::vector<BitFieldBox> boxes;
  std::vector<BitDigits> digits;
};

// The diagram of a control word (the six stored bytes, bit 47 first) laid
// out for its opcode.
BitDiagram LayOutBitDiagram(const uint8_t controlBytes[6]);

// Narrows the diagram, boxes and digit places alike, so that it ends at
// `right`; a diagram that ends there or before stays as laid out.
void NarrowBitDiagram(BitDiagram& diagram, int right);

// Lowers the font of each label and digit run that the measured font would
// carry past the right edge of its box.
void FitBitDiagram(BitDiagram& diagram, const TextMeasurer& measure);

// The monitor panel's list scroll bar takes the right 20 pixels.
inline constexpr int kListScrollBarWidth = 20;

struct ExplodedOutput {
  // The rows above the diagram, scroll bar, times and frame numbers. The
  // list keeps the panel's page rows and background: the caller leaves
  // its own in place of list.listPageRows and list.screen.background.
  SyntheticOutput list;
  bool exploded = false;  // a message was found
  BitDiagram diagram;
};

// Uses the Synthetic list's input; GPI rows are not shown here.
ExplodedOutput BuildExplodedScreen(const SyntheticInput& in, const TextMeasurer& measure);

}  // namespace nelvo::views
