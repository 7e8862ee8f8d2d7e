#pragma once
// The byte image that the unit's traffic generator plays, and its loop
// control table. Each image byte holds two nibbles (first slot in bits 0-3);
// a nibble carries data (bit 0), the bus clock level (bit 1) and the two
// parity markers of the control word (bits 2 and 3).
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nelvo {

inline constexpr size_t kImagePreambleBytes = 10;
inline constexpr uint8_t kPreambleByte = 0x22;   // data 0, clock high
inline constexpr uint8_t kBusResetByte = 0x31;   // data 1, clock toggling
inline constexpr uint8_t kPauseStopByte = 0x20;  // data 0, clock still toggling
inline constexpr uint8_t kPauseIdleByte = 0x00;  // data 0, clock held
inline constexpr uint32_t kDefaultNbc = 2048;
// One frame, reset or pause frame must fit the unit's burst buffer.
inline constexpr size_t kFrameBufferBytes = 40000;
// Slots per frame that the compiler's slot arrays hold.
inline constexpr size_t kMaxFrameSlots = 4096;
// Readers keep at most this much image; more could never be played.
inline constexpr size_t kMaxImageBytes = 0x4000000;

inline constexpr uint32_t kLoopForever = 0x80000001u;
inline constexpr size_t kLoopTableEntries = 32;
// The loader keeps five bits of the count, so a full table of 32 would read
// back as empty: the compiler stops at 31.
inline constexpr size_t kMaxLoops = 31;

struct LoopControlEntry {
  uint32_t CompareAddress = 0;  // image address at the end of the loop body
  uint32_t GoToAddress = 0;     // image address where the body starts
  uint32_t Loops = 0;           // repetitions; kLoopForever repeats for ever
};

struct LoopControlTable {
  int count = 0;
  std::array<LoopControlEntry, kLoopTableEntries> entries{};
  void Clear() { *this = LoopControlTable{}; }
};

// Nibble of slot s of a frame with `cols` columns (clock gear 1 form).
uint8_t SlotNibble(const uint8_t* values, size_t slot, uint32_t cols, bool wrongParity);

// Appends the image bytes of one frame of rows x cols slots (one value byte per
// slot, bit 0 used) with clock gear `gear` (0 counts as 1). Returns the number
// of bytes appended: rows x cols x gear / 2.
size_t EncodeFrame(const uint8_t* values, uint32_t rows, uint32_t cols, uint32_t gear,
                   bool wrongParity, std::vector<uint8_t>& out);
// The same into `out`, which has room for FrameImageBytes of the shape.
void EncodeFrame(const uint8_t* values, uint32_t rows, uint32_t cols, uint32_t gear, bool wrongParity,
                 uint8_t* out);

// Bytes a frame of that shape takes in the image.
inline uint64_t FrameImageBytes(uint64_t rows, uint64_t cols, uint64_t gear) {
  return rows * cols * (gear == 0 ? 1 : gear) / 2;
}

}  // namespace nelvo
