#pragma once
// The bit-usage chart of a PCM stream, worked out without drawing: for each
// of the eight channel slots the bits its sample words ever set and its peak
// level, and the geometry of the cells and of the level bars with their
// grid. The viewer paints what this gives.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plomar {

// A level in dB as the "-#.000" pattern writes it: a sign only when
// negative, no 0 before the point, three decimals (-6.021, 3.500, -.500).
std::string PeakLevelText(double dB);

struct BitUsageSlot {
  bool enabled = false;
  // The OR of the channel's sample words; bit 31 is the leftmost cell.
  uint32_t usage = 0;
  // Peak level in dBFS; none for a disabled slot or a channel whose peak is
  // 0 (no finite level: "n/a", no bar, not in the floor).
  std::optional<double> level;
  std::string levelText;  // the level, or "n/a"
  // Length of the level bar in pixels (bars only).
  int64_t bar = 0;
};

struct BitUsageChart {
  int64_t width = 0;
  int64_t height = 0;
  int64_t b = 15;  // column pitch
  int64_t c = 0;   // row pitch
  std::array<BitUsageSlot, 8> slots{};
  // The level bar area, drawn only on a canvas wider than 668 pixels.
  bool bars = false;
  int64_t x0 = 0;
  int64_t w = 0;
  int64_t h = 0;
  // Floor of the scale (a multiple of 10, below 0), its step, and the grid
  // lines: their x and their labels. No bars and no grid when no channel
  // has a level below 0 dBFS.
  int64_t floor = 0;
  int64_t step = 0;
  std::vector<int64_t> gridX;
  std::vector<int64_t> gridValue;
};

// The chart for a canvas of width x height. `usage` and `peak` hold the
// stream's channels in block order (the k-th enabled slot uses element k);
// missing elements count as 0.
BitUsageChart LayoutBitUsage(int64_t width, int64_t height, uint8_t enable, const std::vector<uint32_t>& usage,
                             const std::vector<double>& peak, int64_t channels);

}  // namespace plomar
