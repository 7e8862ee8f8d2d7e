#pragma once
// One bulk-register-access block on a data port.
#include <cstdint>
#include <string>
#include <vector>

#include "plomar/model/byte_list.h"

namespace plomar {

struct BRABlock {
  // Byte 0: header type (7-6), target device (5-2), opcode (1, 1 = write),
  // byte-count bit 8 (0); byte 1: byte count bits 7-0; bytes 2-5: start
  // address, most significant byte first.
  ByteList Header = ByteList(6, 0);
  ByteList DataBytes;
  int64_t Frame = 0;
  // The one-byte fields last: a long list of blocks takes no padding.
  uint8_t HeaderCRC = 0xFF;
  // Bit 3 ACK, bit 4 NAK, bit 5 NotReady (header) or Result (footer).
  uint8_t HeaderResponse = 0;
  uint8_t DataCRC = 0xFF;
  uint8_t FooterResponse = 0;
};

// One packet of a BRA transaction file, as the reader delivers it.
struct BRA {
  std::vector<uint8_t> RegValue;  // the data bytes, in file order
  std::string Cmd = "W";          // "IDLE", "WRITE", anything else reads
  uint32_t NB = 1;                // data bytes of the transaction
  uint32_t NV = 1;                // data blocks in a row (idle blocks for IDLE)
  uint32_t NI = 0;                // idle blocks after each run of NV
  int64_t BytesPerBlock = 0;      // -1: as many as the frame offers
  uint8_t SID = 0;                // 255: the stream's slave address
  uint32_t iStartAddress = 0;
};

}  // namespace plomar
