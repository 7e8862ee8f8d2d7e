#pragma once
// The bus's parity bit PAR (row 45, column 0 of a frame). PAR is 1 when the
// data line, NRZI coded, is high in an odd number of slots of the frame's
// window: from row 44, column 1 of the previous frame up to and including
// row 44, column 0 of this frame. The line level runs on from one frame to
// the next; slots between frames (bus resets, pauses) belong to no window.
// Header only: the unit side uses it as well as the compiler.
#include <cstddef>
#include <cstdint>

namespace nelvo {

class BusParity {
 public:
  // What a frame's PAR slot is taken to carry while the frame is walked.
  enum class Par { kAsGiven, kComputed, kInverted };

  static constexpr size_t ParSlot(uint32_t cols) { return size_t{cols} * 45; }
  // First slot of the next frame's window.
  static constexpr size_t WindowStart(uint32_t cols) { return size_t{cols} * 44 + 1; }

  // PAR of the next frame from its slots up to row 44, column 0 (bit 0 of
  // each slot value is the logical data). Changes nothing.
  uint8_t Compute(const uint8_t* slots, uint32_t cols) const {
    uint8_t level = level_, window = window_;
    const size_t end = WindowStart(cols);
    for (size_t n = 0; n < end; ++n) {
      level ^= slots[n] & 1;
      window ^= level;
    }
    return window;
  }

  // Walks a frame of rows x cols slots as it went on the bus, carries the
  // level and the open window on to the next frame, and returns the frame's
  // computed PAR. With kComputed or kInverted its PAR slot is taken to carry
  // that bit instead of its own value; the slots are not changed. A frame
  // too short to reach row 44, column 1 leaves its window open.
  uint8_t Frame(const uint8_t* slots, uint32_t rows, uint32_t cols, Par par = Par::kAsGiven) {
    const size_t count = size_t{rows} * cols;
    const size_t start = WindowStart(cols);
    const size_t parSlot = ParSlot(cols);
    uint8_t computed = window_;
    for (size_t n = 0; n < count; ++n) {
      if (n == start) {
        computed = window_;
        window_ = 0;
      }
      uint8_t bit = slots[n] & 1;
      if (n == parSlot && par != Par::kAsGiven) bit = par == Par::kComputed ? computed : computed ^ 1;
      level_ ^= bit;
      window_ ^= level_;
    }
    if (count <= start) computed = window_;
    return computed;
  }

  // Slots between frames that toggle the line `toggles` times: the level
  // follows them, no window counts them.
  void Between(uint64_t toggles) { level_ ^= static_cast<uint8_t>(toggles & 1); }

  void Reset() { level_ = window_ = 0; }
  uint8_t level() const { return level_; }

 private:
  uint8_t level_ = 0;   // line level after the last slot walked
  uint8_t window_ = 0;  // parity of the high slots of the open window
};

}  // namespace nelvo
