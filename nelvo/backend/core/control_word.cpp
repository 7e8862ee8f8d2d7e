/*
 * Converts a control word between 6 bytes and named fields, and moves those bytes to and from
 * column 0 of a frame's slot buffers. Parse and Encode are static and touch no buffer, while
 * GatherBits and PlaceBits work on the buffers given to SetBuffers. The caller owns those buffers
 * and must keep them alive until they are replaced or cleared. On the receiving path GatherBits
 * comes before Parse, on the building path Encode comes before PlaceBits.
 */
#include "nelvo/backend/core/control_word.h"

#include <cstring>
#include <initializer_list>

namespace nelvo {

namespace {

// True when column 0 of rows 0..47 lies inside a kFrameSlots buffer.
bool ColumnsFit(int columns) {
  // Row 47 is the last one touched, at slot 47 * columns: 87 columns reach slot 4089 and fit, 88
  // would reach 4136. Testing for 1 first keeps a negative count from turning into a huge size_t.
  return columns >= 1 && static_cast<size_t>(columns) * (kControlWordBits - 1) < kFrameSlots;
}

}  // namespace

void ControlWord::Clear() {
  values_ = nullptr;
  marks_ = nullptr;
  third_ = nullptr;
  compilerState = CompilerFrameState{};
}

void ControlWord::SetBuffers(uint8_t* values, uint8_t* marks, uint8_t* third) {
  values_ = values;
  marks_ = marks;
  third_ = third;
}

void ControlWord::ClearBuffers() {
  for (uint8_t* buffer : {values_, marks_, third_}) {
    if (buffer != nullptr) std::memset(buffer, 0, kFrameSlots);
  }
  compilerState = CompilerFrameState{};
}

// Error flags start afresh here, so flags from other decoders must be ORed in after this call. A
// wrong static sync or opcode is flagged, but the remaining fields are still decoded.
void ControlWord::Parse(DecodedControlWord& w, const uint8_t b[6]) {
  std::memcpy(w.raw, b, 6);
  w.errors = 0;
  w.preq = (b[0] >> 7) & 1;
  w.opCode = (b[0] >> 4) & 7;
  w.staticSync = b[3];
  w.phySync = (b[4] >> 7) & 1;
  w.dynamicSync = (b[5] >> 3) & 15;
  w.parity = (b[5] >> 2) & 1;
  w.nak = (b[5] >> 1) & 1;
  w.ack = b[5] & 1;
  if (w.staticSync != kStaticSyncValue) w.errors |= kErrStaticSync;
  if (w.nak) w.errors |= kErrNak;

  switch (w.opCode) {
    case kOpPing:
      w.pingReserved = 0;
      w.breq = (b[0] >> 1) & 1;
      w.ssp = (b[0] >> 2) & 1;
      w.brel = b[0] & 1;
      // This status straddles two bytes: its high bit is bit 0 of b[4], its low bit is bit 7 of
      // b[5].
      w.slaveStatus[0] = static_cast<uint8_t>(((b[4] & 1) << 1) | (b[5] >> 7));
      w.slaveStatus[1] = (b[4] >> 1) & 3;
      w.slaveStatus[2] = (b[4] >> 3) & 3;
      w.slaveStatus[3] = (b[4] >> 5) & 3;
      // The lowest bit pair belongs to the lowest index: b[2] = 0xE4 gives statuses 4 to 7 the
      // values 0, 1, 2, 3.
      for (int i = 0; i < 4; ++i) {
        w.slaveStatus[4 + i] = (b[2] >> (2 * i)) & 3;
        w.slaveStatus[8 + i] = (b[1] >> (2 * i)) & 3;
      }
      break;
    case kOpRead:
    case kOpWrite:
      w.deviceAddress = b[0] & 15;
      w.registerAddress = static_cast<uint32_t>(b[1]) * 256 + b[2];
      // The cast to 8 bits drops the PHY sync bit that the shift pushes out: b[4] = 0xD2 and b[5]
      // = 0x80 give 0x1A5, stored as 0xA5.
      w.data = static_cast<uint8_t>((b[4] << 1) | (b[5] >> 7));
      break;
    default:
      w.errors |= kErrOpcode;
      w.invalidAddress = (static_cast<uint32_t>(b[0] & 15) << 16) | (static_cast<uint32_t>(b[1]) << 8) | b[2];
      // The target is 32 bits wide, so the PHY sync bit has to be masked off before the shift or
      // it would land in bit 8.
      w.invalidData = (static_cast<uint32_t>(b[4] & 0x7F) << 1) | (b[5] >> 7);
      break;
  }
}

void ControlWord::Encode(DecodedControlWord& w) {
  uint8_t b[6] = {};
  w.errors = 0;
  b[0] = static_cast<uint8_t>((w.preq ? 0x80 : 0) | ((w.opCode & 7) << 4));
  switch (w.opCode & 7) {
    case kOpPing: {
      b[0] |= (w.brel ? 1 : 0) | (w.breq ? 2 : 0) | (w.ssp ? 4 : 0) | (w.pingReserved ? 8 : 0);
      auto s = [&w](int i) { return static_cast<uint8_t>(w.slaveStatus[i] & 3); };
      b[1] = static_cast<uint8_t>(s(11) << 6 | s(10) << 4 | s(9) << 2 | s(8));
      b[2] = static_cast<uint8_t>(s(7) << 6 | s(6) << 4 | s(5) << 2 | s(4));
      b[4] = static_cast<uint8_t>(s(3) << 5 | s(2) << 3 | s(1) << 1 | (s(0) >> 1));
      b[5] = static_cast<uint8_t>((s(0) & 1) << 7);
      break;
    }
    case kOpRead:
    case kOpWrite:
      b[0] |= w.deviceAddress & 15;
      b[1] = (w.registerAddress >> 8) & 0xFF;
      b[2] = w.registerAddress & 0xFF;
      b[4] = static_cast<uint8_t>(w.data >> 1);
      b[5] = static_cast<uint8_t>((w.data & 1) << 7);
      break;
    default:
      b[0] |= (w.invalidAddress >> 16) & 15;
      b[1] = (w.invalidAddress >> 8) & 0xFF;
      b[2] = w.invalidAddress & 0xFF;
      b[4] = (w.invalidData >> 1) & 0x7F;
      b[5] = static_cast<uint8_t>((w.invalidData & 1) << 7);
      break;
  }
  b[3] = w.staticSync & 0xFF;
  // The opcode cases assign b[4] and b[5] outright, so the shared bits can only be ORed in after
  // the switch.
  if (w.phySync) b[4] |= 0x80;
  b[5] |= static_cast<uint8_t>((w.dynamicSync & 15) << 3);
  if (w.parity) b[5] |= 4;
  if (w.nak) b[5] |= 2;
  if (w.ack) b[5] |= 1;
  std::memcpy(w.raw, b, 6);
}

// Only bit 0 of a slot counts. The first row read ends up as the highest bit of out[0].
int ControlWord::GatherBits(uint8_t out[6], int columns) const {
  if (values_ == nullptr || !ColumnsFit(columns)) return 0;
  // A byte at a time in a register: stores through out could alias values_.
  static_assert(kControlWordBits == 48);
  const uint8_t* values = values_;
  const size_t step = static_cast<size_t>(columns);
  for (int i = 0; i < 6; ++i) {
    uint32_t byte = 0;
#pragma GCC unroll 8
    for (int bit = 0; bit < 8; ++bit, values += step) byte = (byte << 1) | (*values & 1u);
    out[i] = static_cast<uint8_t>(byte);
  }
  return 1;
}

// Values and marks are written independently, so either buffer may be missing. The third buffer is
// not touched.
void ControlWord::PlaceBits(const uint8_t bytes[6], int columns) {
  if (!ColumnsFit(columns)) return;
  // Local copies: stores through a byte pointer would otherwise make the
  // compiler reload the members after each one.
  uint8_t* values = values_;
  uint8_t* marks = marks_;
  const size_t step = static_cast<size_t>(columns);
  // Eight slots a byte, its highest bit first: the inner loop is unrolled.
  if (values != nullptr) {
    for (size_t i = 0; i < 6; ++i) {
      // A byte 0xB1 puts 1, 0, 1, 1, 0, 0, 0, 1 into eight successive rows.
      for (int bit = 7; bit >= 0; --bit, values += step) *values = (bytes[i] >> bit) & 1;
    }
  }
  if (marks != nullptr) {
#pragma GCC unroll 8
    for (int k = 0; k < kControlWordBits; ++k, marks += step) *marks = 1;
  }
}

}  // namespace nelvo
