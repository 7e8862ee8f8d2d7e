#pragma once
// The right-hand panel's data-configuration page: one user-defined data
// port layout in the terms of the port registers, plus the frame range the
// extraction considers.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "nelvo/backend/decode/register_history.h"

namespace nelvo::views {

inline constexpr int kDataConfigChannels = 8;

// The frames the user data configuration's extraction considers.
struct UserDataFrames {
  uint32_t begin = 1;
  uint32_t end = 10000000;
};

// The page's controls; a combo without a selection reads -1.
struct DataConfigControls {
  int groupCount = -1;  // combo index; the count is index + 1
  int packing = -1;
  int flow = -1;
  int hStart = -1;
  int hStop = -1;
  std::array<bool, kDataConfigChannels> channels{};
  bool enable = false;
  std::string sampleLength, interval, blockOffset, subBlockOffset, beginFrame, endFrame;
};

// Reads the whole page into the user entry and the frame range. A text that
// is not wholly an unsigned decimal number leaves its field as it was.
void ReadDataConfigControls(const DataConfigControls& controls, ChannelDefinition& entry, UserDataFrames& frames);
// The controls that show an entry and range.
DataConfigControls DataConfigControlsFor(const ChannelDefinition& entry, const UserDataFrames& frames);

// The program's user entry (the decoder's last channel definition), read
// and written under the lock the decoder's reset takes.
ChannelDefinition UserDataConfig();
void UpdateUserDataConfig(const DataConfigControls& controls, UserDataFrames& frames);

// What the page says after "Apply": empty when the extraction stored
// samples in `folder`'s datacfg.bin.
std::string ApplyResultNotice(const std::filesystem::path& folder);

}  // namespace nelvo::views
