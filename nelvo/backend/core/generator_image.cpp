/*
 * Turns the slot values of one frame into the packed nibbles of the image. Clock gear 0 or 1 takes
 * a quick path that packs two slots per byte and then redoes the bytes with markers; higher gears
 * repeat each slot's nibble. SlotNibble defines the nibble for both paths.
 */
#include "nelvo/backend/core/generator_image.h"

namespace nelvo {

uint8_t SlotNibble(const uint8_t* values, size_t slot, uint32_t cols, bool wrongParity) {
  uint8_t nibble = values[slot] & 1;
  if (slot & 1) nibble |= 2;
  // With 2 columns the parity slot is 90 and the marker slot 89, both counted from 0.
  const size_t paritySlot = static_cast<size_t>(cols) * 45;
  const size_t markerSlot = static_cast<size_t>(cols) * 44 + 1;
  if (slot == paritySlot) nibble |= 4;
  if (slot == markerSlot) {
    nibble |= 8;
    if (wrongParity) nibble |= 4;
  }
  return nibble;
}

void EncodeFrame(const uint8_t* values, uint32_t rows, uint32_t cols, uint32_t gear, bool wrongParity,
                 uint8_t* out) {
  const size_t slots = static_cast<size_t>(rows) * cols;
  if (gear <= 1) {
    // An odd slot count would take its last high nibble from beyond the frame.
    const size_t pairs = slots / 2;
    // Data and the clock high in the odd slot; the two marker slots' pairs
    // are then written again in full.
    for (size_t i = 0; i < pairs; ++i) {
      // 0x20 is the clock bit of the high nibble. Values 1 and 0 give 0x21, values 1 and 1 give
      // 0x31.
      out[i] = static_cast<uint8_t>((values[2 * i] & 1) | 0x20 | ((values[2 * i + 1] & 1) << 4));
    }
    for (const size_t marker : {static_cast<size_t>(cols) * 45, static_cast<size_t>(cols) * 44 + 1}) {
      const size_t i = marker / 2;
      // A frame too short to reach a marker slot has no byte for it in the output.
      if (i < pairs) {
        out[i] = static_cast<uint8_t>(SlotNibble(values, 2 * i, cols, wrongParity) |
                                      (SlotNibble(values, 2 * i + 1, cols, wrongParity) << 4));
      }
    }
    return;
  }
  uint8_t low = 0;
  size_t position = 0;
  for (size_t s = 0; s < slots; ++s) {
    const uint8_t nibble = SlotNibble(values, s, cols, wrongParity);
    // The position runs on across slots, since with an odd gear a slot can end in the middle of a
    // byte. With gear 3, slot 0 fills byte 0 and the low half of byte 1.
    for (uint32_t j = 0; j < gear; ++j, ++position) {
      if (position & 1) {
        *out++ = static_cast<uint8_t>(low | (nibble << 4));
        low = 0;
      } else {
        low = nibble;
      }
    }
  }
}

size_t EncodeFrame(const uint8_t* values, uint32_t rows, uint32_t cols, uint32_t gear,
                   bool wrongParity, std::vector<uint8_t>& out) {
  // The size is rounded down, which matches the loops: an unpaired last nibble is not written.
  const size_t bytes = static_cast<size_t>(FrameImageBytes(rows, cols, gear));
  const size_t before = out.size();
  out.resize(before + bytes);
  EncodeFrame(values, rows, cols, gear, wrongParity, out.data() + before);
  return bytes;
}

}  // namespace nelvo
