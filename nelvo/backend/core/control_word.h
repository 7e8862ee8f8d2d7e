#pragma once
// The 48-bit control word of a bus frame: its decoded form, the conversion
// between the 6 stored bytes and the fields, and the transfer of the 48 bits
// between the 6 bytes and a frame's bit-slot buffer (column 0, rows 0..47).
#include <cstddef>
#include <cstdint>

namespace nelvo {

// Opcodes (bits 46..44); 1 and 4..7 are invalid.
inline constexpr uint8_t kOpPing = 0;
inline constexpr uint8_t kOpRead = 2;
inline constexpr uint8_t kOpWrite = 3;

inline constexpr uint32_t kStaticSyncValue = 0xB1;

// The dynamic sync sequence that frames carry in rows 41..44, one entry after
// the other; entries 1..15 are used.
inline constexpr uint8_t g_DynamicSyncTable[16] = {0, 15, 14, 12, 8, 1, 2, 4, 9, 3, 6, 13, 10, 5, 11, 7};
// Place of `value` in the sequence (1..15), 0 when it is none of it.
inline int DynamicSyncIndexOf(int value) {
  for (int i = 1; i <= 15; ++i) {
    if (g_DynamicSyncTable[i] == value) return i;
  }
  return 0;
}
// The place after `index`: 15 wraps to 1.
inline int NextDynamicSyncIndex(int index) { return index >= 15 ? 1 : index + 1; }

// Error flags of DecodedControlWord::errors, one meaning for the whole
// analyzer. Parse sets the static sync, NAK and opcode flags; the decoders OR
// in the others.
inline constexpr uint32_t kErrStaticSync = 0x01;
inline constexpr uint32_t kErrDynamicSync = 0x02;
inline constexpr uint32_t kErrLostSyncOnce = 0x04;
inline constexpr uint32_t kErrNak = 0x08;
inline constexpr uint32_t kErrParity = 0x10;
inline constexpr uint32_t kErrOpcode = 0x20;

// Size of each per-slot frame buffer: 16 columns x 256 rows.
inline constexpr size_t kFrameSlots = 4096;
inline constexpr int kControlWordBits = 48;

struct DecodedControlWord {
  uint8_t raw[6] = {};
  uint8_t preq = 0;
  uint8_t opCode = 0;
  uint32_t staticSync = 0;
  uint8_t phySync = 0;
  uint8_t dynamicSync = 0;
  uint8_t parity = 0;
  uint8_t nak = 0;
  uint8_t ack = 0;
  // PING only.
  uint8_t breq = 0;
  uint8_t ssp = 0;
  uint8_t brel = 0;
  uint8_t pingReserved = 0;
  uint8_t slaveStatus[12] = {};
  // READ/WRITE only.
  uint8_t deviceAddress = 0;
  uint32_t registerAddress = 0;
  uint8_t data = 0;
  uint32_t errors = 0;
  // Invalid opcodes only: the bits where READ/WRITE carry address and data.
  uint32_t invalidAddress = 0;
  uint32_t invalidData = 0;
};

// Frame state of the traffic compiler's frame builder; the compiler owns its
// meaning, the codec only resets it with the buffers.
struct CompilerFrameState {
  uint32_t counter = 0;
  uint8_t block[32] = {};
  uint32_t mode = 3;
  uint32_t value1 = 0;
  uint32_t value2 = 0;
};

class ControlWord {
 public:
  ControlWord() { Clear(); }

  // Drops the buffer references and zeroes the compiler counters.
  void Clear();
  // Any of the three may be null. Each must hold kFrameSlots bytes.
  void SetBuffers(uint8_t* values, uint8_t* marks, uint8_t* third);
  // Zeroes every buffer that is set and resets the compiler frame state.
  void ClearBuffers();

  // Decodes 6 bytes. Fields of the other opcode groups keep what they held.
  static void Parse(DecodedControlWord& word, const uint8_t bytes[6]);
  // Rebuilds word.raw from the fields; errors becomes 0.
  static void Encode(DecodedControlWord& word);

  // Reads column 0 of rows 0..47 out of the value buffer, bit 47 first.
  // Returns 0 (out untouched) when no value buffer is set or the column count
  // would reach past the buffer, else 1.
  int GatherBits(uint8_t out[6], int columns) const;
  // Writes the word into column 0 of rows 0..47 and marks those slots.
  // Does nothing for a column count that would reach past the buffers.
  void PlaceBits(const uint8_t bytes[6], int columns);

  uint8_t* slotValues() const { return values_; }
  uint8_t* slotMarks() const { return marks_; }
  uint8_t* slotThird() const { return third_; }

  CompilerFrameState compilerState;

 private:
  uint8_t* values_ = nullptr;
  uint8_t* marks_ = nullptr;
  uint8_t* third_ = nullptr;
};

}  // namespace nelvo
