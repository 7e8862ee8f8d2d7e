#pragma once
// Small captures for the sample extraction tests: a stream's slot map and
// frames whose used slots carry a given bit sequence in slot order.
#include <cstdint>
#include <functional>
#include <vector>

#include "plomar/model/stream.h"
#include "plomar/trace/frame_list.h"

namespace plomar::test {

// Owner code of slot `slot` (row-major over rows x cols) of pattern frame
// `phase`; 0 leaves the slot unused.
using OwnerOf = std::function<uint32_t(int64_t phase, int64_t slot)>;

inline Stream SampleStream(uint16_t rows, uint8_t cols, uint16_t period, const OwnerOf& owner) {
  Stream s;
  s.iFrameRows = rows;
  s.iFrameCols = cols;
  s.iNbrOfFrames = period;
  std::vector<uint32_t> map(static_cast<size_t>(rows) * cols * (period == 0 ? 1 : period) + 1, 0);
  for (size_t i = 0; i + 1 < map.size(); ++i) {
    const int64_t per = int64_t{rows} * cols;
    map[i] = owner(static_cast<int64_t>(i) / per, static_cast<int64_t>(i) % per);
  }
  s.iFrameBits = FrameImage(std::move(map));
  return s;
}

// Appends frames of `rows` rows and `lanes` lanes. The bits fill the slots
// that `used(frame, slot)` names on lane `lane`, in slot order, frame after
// frame; `ssp(frame)` gives the frame's SSP bits.
struct FrameFill {
  uint16_t rows = 1;
  uint8_t cols = 16;
  int64_t lanes = 1;
  int64_t lane = 0;
  std::function<bool(int64_t frame, int64_t slot)> used = [](int64_t, int64_t) { return true; };
  std::function<uint16_t(int64_t frame)> ssp = [](int64_t) { return uint16_t{0}; };
};

inline void AddFrames(FrameList& frames, int64_t count, const std::vector<int>& bits, const FrameFill& fill) {
  size_t next = 0;
  for (int64_t f = 0; f < count; ++f) {
    FrameContent& frame = frames.PrepareNext();
    frame.Rows = fill.rows;
    frame.Columns = fill.cols;
    frame.Bits.resize(static_cast<size_t>(fill.rows * fill.lanes));
    frame.SSP = fill.ssp(f);
    for (int64_t slot = 0; slot < int64_t{fill.rows} * fill.cols; ++slot) {
      if (!fill.used(f, slot) || next >= bits.size()) continue;
      if (bits[next++] == 0) continue;
      const auto index = static_cast<size_t>(fill.lane * fill.rows + slot / fill.cols);
      frame.Bits.Set(index, static_cast<uint16_t>(frame.Bits.Get(index) | (1U << (slot % fill.cols))));
    }
    frames.Publish();
  }
}

// The bits of a value, most significant first.
inline std::vector<int> BitsOf(uint64_t value, int width) {
  std::vector<int> out;
  for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<int>((value >> i) & 1U));
  return out;
}

inline std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace plomar::test
