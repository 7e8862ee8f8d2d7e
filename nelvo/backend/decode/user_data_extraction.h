#pragma once
// The data-configuration page's "Apply": the user's data port layout
// extracted from the decoded trace into datacfg.idx/.bin.
#include <cstdint>
#include <filesystem>

#include "nelvo/backend/decode/data_channel_files.h"

namespace nelvo {

// Extracts the program's user entry, as it stands when the extraction
// starts, for the frames numbered beginFrame..endFrame of `trace`, walking
// the message index of `folder` (the tmp folder when empty). The entry is
// read under the lock the decoder's reset takes, so a reset never hands over
// half a definition. 0, or -4 when the index or the trace cannot be opened
// (both files are then recreated empty).
int ExtractUserDataConfig(const std::filesystem::path& trace, uint32_t beginFrame, uint32_t endFrame,
                          const DataChannelProgress& progress = {}, const std::filesystem::path& folder = {});

}  // namespace nelvo
