#pragma once
// Small traces for the frame view: frames of a chosen shape and streams
// whose slot maps are written cell by cell.
#include <cstdint>
#include <vector>

#include "plomar/model/device.h"
#include "plomar/model/stream.h"
#include "plomar/trace/trace_model.h"

namespace plomar::test {

// Slot code flags of a stream's map.
constexpr uint32_t kRunFirst = 0x40;
constexpr uint32_t kRunLast = 0x80;
inline uint32_t SlotCode(uint32_t channel, uint32_t group = 0, uint32_t block = 0, uint32_t flags = 0) {
  return (block << 16) | flags | ((group & 3U) << 4) | (channel & 0xFU) | 0x100U;
}

// Frames of one shape, lanes lanes deep, each a PING with no status.
inline void AddFrames(TraceModel& model, size_t count, uint16_t rows = 48, uint8_t cols = 2, size_t lanes = 1) {
  for (size_t i = 0; i < count; ++i) {
    FrameContent& f = model.Frames.PrepareNext();
    f.Rows = rows;
    f.Columns = cols;
    f.Bits.resize(rows * lanes);
    f.Command.emplace();
    model.Frames.Publish();
  }
}

// A stream of the shape rows x cols whose pattern frames hold the given
// cells (row, column, code) and nothing else.
struct Cell {
  uint16_t row;
  uint8_t column;
  uint32_t code;
};
inline Stream MakeStream(uint16_t rows, uint8_t cols, const std::vector<std::vector<Cell>>& pattern, Color color,
                         uint32_t start = 0, uint32_t end = 1000000, int64_t lane = 0) {
  Stream s;
  s.Enable = 1;
  s.iDataLane = lane;
  s.iStartFrame = start;
  s.iEndFrame = end;
  s.iFrameRows = rows;
  s.iFrameCols = cols;
  s.iNbrOfFrames = static_cast<uint16_t>(pattern.size());
  s.SlotColor = color;
  std::vector<uint32_t> bits(size_t{rows} * cols * pattern.size(), 0);
  for (size_t p = 0; p < pattern.size(); ++p)
    for (const Cell& c : pattern[p]) bits[p * rows * cols + size_t{c.row} * cols + c.column] = c.code;
  s.iFrameBits = FrameImage(bits);
  return s;
}

// Adds a device with one port holding the streams.
inline Device& AddDevice(TraceModel& model, uint8_t address, uint8_t port, std::vector<Stream> streams) {
  Device& d = model.CapturedDevices.emplace_back();
  d.Address = address;
  DataPort& p = d.Ports.emplace_back();
  p.Number = port;
  p.Streams = std::move(streams);
  return d;
}

}  // namespace plomar::test
