#pragma once
// Frames that carry BRA blocks for the trace parser's page tests: the bytes
// of an active block, written into the slots of a 48 x 2 frame, and a stream
// of that shape that owns every slot (or none).
#include <cstdint>
#include <vector>

#include "plomar/model/module1.h"
#include "tests/plomar/trace/frame_view_fixture.h"

namespace plomar::test {

// Header (address 0x000001xx), header CRC (XORed with crcError), header
// response ACK, the data, their CRC and the footer response.
inline std::vector<uint8_t> ActiveBlockBytes(uint8_t device, bool write, uint8_t addressLow,
                                             const std::vector<uint8_t>& data, uint8_t crcError = 0,
                                             uint8_t footer = 0x08) {
  std::vector<uint8_t> out = {static_cast<uint8_t>(0xC0 | (device << 2) | (write ? 2 : 0)), 0x02, 0x00, 0x00, 0x01,
                              addressLow};
  out.push_back(static_cast<uint8_t>(Module1::GetCRC(out) ^ crcError));
  out.push_back(0x08);
  out.insert(out.end(), data.begin(), data.end());
  out.push_back(Module1::GetCRC(data));
  out.push_back(footer);
  return out;
}

// Slot k of a 48 x 2 frame is row k / 2, column k % 2.
inline void PutBits(FrameContent& frame, const std::vector<uint8_t>& bytes) {
  for (size_t k = 0; k < bytes.size() * 8 && k < 96; ++k) {
    if (((bytes[k / 8] >> (7 - k % 8)) & 1) == 0) continue;
    frame.Bits.Set(k / 2, static_cast<uint16_t>(frame.Bits.Get(k / 2) | (1U << (k % 2))));
  }
}

inline Stream Owning(bool all, uint32_t start, uint32_t end) {
  std::vector<Cell> cells;
  for (uint16_t r = 0; r < 48 && all; ++r)
    for (uint8_t c = 0; c < 2; ++c) cells.push_back({r, c, SlotCode(0)});
  return MakeStream(48, 2, {cells}, MakeColor(40, 160, 40), start, end);
}

}  // namespace plomar::test
