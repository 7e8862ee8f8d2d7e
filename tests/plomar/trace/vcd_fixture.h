#pragma once
// Bus captures made from known frames: the logical bit slots of a run of
// frames, their NRZI levels and a VCD file of them (clock toggling once per
// slot, data changing half a slot before each edge).
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/plomar/trace/ktr_fixture.h"

namespace plomar::test {

struct BusFrame {
  uint64_t cw = 0;
  int rows = 48;
  int columns = 2;
  // Extra ones: lane l of (row, column) for each entry.
  struct Dot {
    int lane, row, column;
  };
  std::vector<Dot> dots;
};

inline constexpr uint8_t kDynamicSyncs[] = {15, 14, 12, 8, 1, 2, 4, 9, 3, 6, 13, 10, 5, 11, 7};

// n frames of one shape, control words of writes to register `reg` with the
// dynamic sync sequence from its start.
inline std::vector<BusFrame> PlainFrames(int n, int rows = 48, int columns = 2) {
  std::vector<BusFrame> out;
  for (int i = 0; i < n; ++i) {
    BusFrame f;
    f.cw = Cw{.code = 3, .dev = 1, .reg = static_cast<uint64_t>(0x100 + i), .dsync = kDynamicSyncs[i % 15]}.Word();
    f.rows = rows;
    f.columns = columns;
    out.push_back(f);
  }
  return out;
}

// Logical slots, lane n in bit n; the control word on lane 0, column 0.
inline std::vector<uint8_t> LogicalSlots(const std::vector<BusFrame>& frames) {
  std::vector<uint8_t> out;
  for (const BusFrame& f : frames) {
    const size_t base = out.size();
    out.resize(base + static_cast<size_t>(f.rows * f.columns), 0);
    for (int r = 0; r < 48 && r < f.rows; ++r) {
      out[base + static_cast<size_t>(r * f.columns)] = static_cast<uint8_t>((f.cw >> (47 - r)) & 1U);
    }
    for (const auto& d : f.dots) {
      uint8_t& s = out[base + static_cast<size_t>(d.row * f.columns + d.column)];
      s = static_cast<uint8_t>(s | (1U << d.lane));
    }
  }
  return out;
}

// NRZI: a logical one toggles the level; every lane starts low.
inline std::vector<uint8_t> NrziLevels(const std::vector<uint8_t>& logical) {
  std::vector<uint8_t> out;
  uint8_t level = 0;
  for (const uint8_t b : logical) {
    level ^= b;
    out.push_back(level);
  }
  return out;
}

struct VcdOptions {
  std::string timescale = "1ns";
  uint64_t halfSlot = 10;  // time units between a data change and the next edge
  uint64_t offset = 100;   // time of the first edge
  int lanes = 1;
  std::string newline = "\n";
  std::vector<std::string> names;  // clock, then lanes; default SW_CLK, SW_DATA0...
};

// A VCD text of the levels: "!" is the clock, '"' + n data lane n.
inline std::string VcdText(const std::vector<uint8_t>& levels, const VcdOptions& o = {}) {
  const std::string& nl = o.newline;
  std::string s = "$date today $end" + nl + "$timescale " + o.timescale + " $end" + nl + "$scope module bus $end" + nl;
  auto name = [&o](size_t i) {
    if (i < o.names.size()) return o.names[i];
    return i == 0 ? std::string("SW_CLK") : "SW_DATA" + std::to_string(i - 1);
  };
  s += "$var wire 1 ! " + name(0) + " $end" + nl;
  for (int l = 0; l < o.lanes; ++l) {
    s += "$var wire 1 " + std::string(1, static_cast<char>('"' + l)) + " " + name(static_cast<size_t>(l) + 1) + " $end" + nl;
  }
  s += "$upscope $end" + nl + "$enddefinitions $end" + nl + "#0" + nl + "$dumpvars" + nl + "0!" + nl;
  for (int l = 0; l < o.lanes; ++l) s += "0" + std::string(1, static_cast<char>('"' + l)) + nl;
  s += "$end" + nl;
  uint8_t previous = 0;
  for (size_t k = 0; k < levels.size(); ++k) {
    const uint64_t edge = o.offset + 2 * o.halfSlot * k;
    if (levels[k] != previous) {
      s += "#" + std::to_string(edge - o.halfSlot) + nl;
      for (int l = 0; l < o.lanes; ++l) {
        const uint8_t bit = static_cast<uint8_t>((levels[k] >> l) & 1U);
        if (bit != ((previous >> l) & 1U)) s += std::to_string(bit) + std::string(1, static_cast<char>('"' + l)) + nl;
      }
      previous = levels[k];
    }
    s += "#" + std::to_string(edge) + nl + (k % 2 == 0 ? "1!" : "0!") + nl;
  }
  return s;
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

}  // namespace plomar::test
