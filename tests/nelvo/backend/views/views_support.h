#pragma once
// Index files written record by record for the list tests.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "nelvo/backend/core/control_word.h"
#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/decode/register_history.h"
#include "tests/support/temp_base.h"

namespace nelvo::test {

// A port of interval 64 with one channel of two bits in column 1, a block
// per port.
inline ChannelDefinition SmallPort() {
  ChannelDefinition p;
  p.enable = 1;
  p.interval = 64;
  p.hStart = p.hStop = 1;
  p.sampleLength = 2;
  p.channelCount = 1;
  p.groupCount = 1;
  return p;
}

inline IndexRecord Rec(uint8_t type, uint32_t frame, uint32_t ms, uint32_t ns, uint32_t classBits = 0) {
  IndexRecord r;
  r.type = type;
  r.frameNumber = frame;
  r.timeHigh = ms;
  r.timeLow = ns;
  r.accessBits = classBits;
  return r;
}

// A well-formed, acknowledged command in the record's control bytes.
inline void SetCommand(IndexRecord& r, uint8_t op, uint8_t device, uint32_t reg, uint8_t ssp = 0, uint8_t data = 0) {
  DecodedControlWord w;
  w.opCode = op;
  w.deviceAddress = device;
  w.registerAddress = reg;
  w.ssp = ssp;
  w.data = data;
  w.staticSync = kStaticSyncValue;
  w.ack = 1;
  ControlWord::Encode(w);
  std::memcpy(r.controlBytes, w.raw, 6);
}

inline void WriteIndex(const std::filesystem::path& path, const std::vector<IndexRecord>& records) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  for (const IndexRecord& r : records) {
    uint8_t b[kIndexRecordSize];
    EncodeIndexRecord(r, b);
    std::fwrite(b, 1, sizeof b, f);
  }
  std::fclose(f);
}

// The frame numbers of an index file's records, in file order.
inline std::vector<uint32_t> FrameNumbers(const std::filesystem::path& path) {
  std::vector<uint32_t> out;
  IndexFileReader reader;
  if (!reader.Open(path)) return out;
  IndexRecord r;
  for (uint64_t n = 0; reader.Read(n, r); ++n) out.push_back(r.frameNumber);
  return out;
}

}  // namespace nelvo::test
