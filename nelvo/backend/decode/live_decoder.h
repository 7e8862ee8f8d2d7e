#pragma once
// Live view decoding: the 32-byte message records the board streams into
// lv.bin during live view, decoded one at a time by Bin2Message (ParseLive,
// AddMessage, Flush; see bin2message.h).
#include <cstddef>
#include <cstdint>

namespace nelvo {

inline constexpr size_t kLiveMessageSize = 32;

// Fields of a live message record that the decoder reads.
struct LiveMessage {
  uint8_t controlBytes[6] = {};  // bits 47..40 first (record bytes 17 down to 12)
  uint16_t shape = 0;            // columns in bits 0..4, rows in bits 5..14
  uint8_t flags = 0;             // bit 0 parity, 1 dynamic sync, 2 static sync, 7 bus reset before
  uint8_t gpi = 0;

  int columns() const { return shape & 0x1F; }
  int rows() const { return (shape >> 5) & 0x3FF; }
};

LiveMessage DecodeLiveMessageRecord(const uint8_t record[kLiveMessageSize]);
// The record bytes the decoder reads, the rest 0 (for tests and tools).
void EncodeLiveMessageRecord(const LiveMessage& message, uint8_t record[kLiveMessageSize]);

}  // namespace nelvo
