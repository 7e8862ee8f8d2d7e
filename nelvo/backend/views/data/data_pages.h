#pragma once
// Cell contents of the data notebook's Samples, Registers and Streams pages,
// worked out without a window: the page fills copy them into their grids.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/decode/register_history.h"

namespace nelvo {

// Whether a device/port pick of a page's combo boxes names a data port the
// decoder keeps state for (devices 0-11, ports 0-14); other picks show "-".
inline bool IsDataPortPick(int device, int port) {
  return device >= 0 && device < kBusDevices && port >= 0 && port < kDevicePorts;
}

// Samples page: 12 columns ("Frame", "Bit Offset", "Sample Length", "Flow
// Control", "Chan 1".."Chan 8"), at most 255 rows.
inline constexpr int kSampleColumns = 12;
inline constexpr int kSampleRowLimit = 255;
using SampleRow = std::array<std::string, kSampleColumns>;

// Rows for the frames firstFrame..(the first frame past lastFrame) from a
// port's .idx/.bin pair. A new row starts whenever the channel index does not
// increase. Empty when either file is missing or firstFrame is 0 (the list
// drew no frame); filling stops at the first index record that cannot be
// read; a value wider than 4 bytes shows "?".
std::vector<SampleRow> BuildSampleRows(const std::filesystem::path& idx, const std::filesystem::path& bin,
                                       uint32_t firstFrame, uint32_t lastFrame, uint32_t wordLength);

// Registers page: 17 rows, 4 columns ("Common", "Bank 0", "Bank 1",
// "Comment").
inline constexpr int kRegisterRows = 17;
struct RegisterCell {
  std::string text;
  bool green = false;   // the column of the bank in use
  bool yellow = false;  // written at the shown step
};
struct RegisterGrid {
  RegisterCell cells[kRegisterRows][4];
};
// The image's cells; usedBank picks the green column of the banked rows.
RegisterGrid BuildRegisterGrid(const RegisterImage& image, int usedBank);
// The grid of a pick that names no data port: every value cell "-".
RegisterGrid EmptyRegisterGrid();

// Streams page: a port's transport parameters as far as they decide which
// ports carry one stream.
struct StreamPort {
  int code = 0;  // device * 15 + port; 180 the user data configuration
  bool active = false;
  uint32_t interval = 0;
  uint32_t offset = 0;
  uint32_t hStart = 0;
  uint32_t hStop = 0;
  uint32_t wordLength = 0;
  uint32_t groupCount = 0;
  uint32_t lane = 0;  // the 3-bit Lane Control field
};
StreamPort StreamPortFrom(int code, const ChannelDefinition& def);
// Stream number of each list position: a channel without a number takes its
// own position, and every later active channel with equal parameters takes
// the same number.
std::vector<int> NumberStreams(const std::vector<StreamPort>& channels);

}  // namespace nelvo
