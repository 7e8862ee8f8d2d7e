/*
 * Runs the data channel extraction for a frame range with a private copy of the user's channel
 * definition.
 */
#include "nelvo/backend/decode/user_data_extraction.h"

#include <mutex>

#include "nelvo/backend/decode/register_history.h"

namespace nelvo {

int ExtractUserDataConfig(const std::filesystem::path& trace, uint32_t beginFrame, uint32_t endFrame,
                          const DataChannelProgress& progress, const std::filesystem::path& folder) {
  ChannelDefinition def;
  {
    // The lock covers only the copy, so a long extraction does not hold up other users of the
    // definitions.
    std::lock_guard<std::mutex> lock(ChannelDefinitionsMutex);
    def = g_channelDefinitions[kUserChannel];
  }
  DataChannelFiles files;
  files.Open(folder);
  const int result = files.ProcessUserCfgDataChannel(trace, def, beginFrame, endFrame, progress);
  files.Close();
  return result;
}

}  // namespace nelvo
