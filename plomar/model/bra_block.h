#pragma once
// One bulk-register-access block on a data port.
#include <cstdint>
#include <vector>

namespace plomar {

struct BRABlock {
  // Byte 0: header type (7-6), target device (5-2), opcode (1, 1 = write),
  // byte-count bit 8 (0); byte 1: byte count bits 7-0; bytes 2-5: start
  // address, most significant byte first.
  std::vector<uint8_t> Header = std::vector<uint8_t>(6, 0);
  uint8_t HeaderCRC = 0xFF;
  // Bit 3 ACK, bit 4 NAK, bit 5 NotReady (header) or Result (footer).
  uint8_t HeaderResponse = 0;
  std::vector<uint8_t> DataBytes;
  uint8_t DataCRC = 0xFF;
  uint8_t FooterResponse = 0;
  int64_t Frame = 0;
};

}  // namespace plomar
