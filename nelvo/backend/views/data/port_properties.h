#pragma once
// Cell contents of the "Port Properties" page: one data port's configuration
// in both register banks at the shown frame, worked out without a window.
#include <cstdint>
#include <optional>
#include <string>

#include "nelvo/backend/decode/bus_state.h"

namespace nelvo {

inline constexpr int kPortPropertyRows = 16;
inline constexpr int kPortPropertyColumns = 4;  // "Common", "Bank 0", "Bank 1", "Comment"

enum class CellShade : uint8_t { kWhite, kGrey, kGreen };

struct PropertyCell {
  std::optional<std::string> text;  // empty optional: the cell keeps its text
  CellShade shade = CellShade::kWhite;
};

struct PortPropertyGrid {
  PropertyCell cells[kPortPropertyRows][kPortPropertyColumns];
};

struct PortBanks {
  int indicated = 0;
  int inverted = 0;
  int used = 0;
};

// The grid for data port `port` (0-14) of an image with its banks and word
// length.
PortPropertyGrid BuildPortProperties(const RegisterImage& image, int port, const PortBanks& banks, uint32_t wordLength);
// Every cell "-" on white: the user data configuration while it is disabled,
// or a pick that names no data port.
PortPropertyGrid DashPortProperties();

}  // namespace nelvo
