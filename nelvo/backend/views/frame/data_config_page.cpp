#include "nelvo/backend/views/frame/data_config_page.h"

#include <limits>
#include <mutex>

#include "nelvo/backend/core/tmp_names.h"
#include "platform/numbers.h"

namespace nelvo::views {
namespace {

void ParseField(const std::string& text, uint32_t& field) {
  int64_t value = 0;
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return;
  if (!platform::ParseInt(text, value) || value < 0 || value > std::numeric_limits<uint32_t>::max()) return;
  field = static_cast<uint32_t>(value);
}

}  // namespace

void ReadDataConfigControls(const DataConfigControls& c, ChannelDefinition& e, UserDataFrames& frames) {
  e.groupCount = static_cast<uint8_t>(c.groupCount + 1);
  e.packingMode = static_cast<uint8_t>(c.packing);
  e.flowMode = static_cast<uint8_t>(c.flow);
  e.channelCount = 0;
  e.channelMask = 0;
  for (int k = 0; k < kDataConfigChannels; ++k) {
    if (!c.channels[static_cast<size_t>(k)]) continue;
    e.channelMask |= 1u << k;
    ++e.channelCount;
  }
  ParseField(c.sampleLength, e.sampleLength);
  ParseField(c.interval, e.interval);
  e.hStart = static_cast<uint8_t>(c.hStart);
  e.hStop = static_cast<uint8_t>(c.hStop);
  ParseField(c.blockOffset, e.blockOffset);
  ParseField(c.subBlockOffset, e.subBlockOffset);
  ParseField(c.beginFrame, frames.begin);
  ParseField(c.endFrame, frames.end);
  e.enable = c.enable ? 1 : 0;
}

DataConfigControls DataConfigControlsFor(const ChannelDefinition& e, const UserDataFrames& frames) {
  DataConfigControls c;
  auto selection = [](uint8_t v) { return v == 255 ? -1 : static_cast<int>(v); };
  c.groupCount = static_cast<int>(e.groupCount) - 1;
  c.packing = selection(e.packingMode);
  c.flow = selection(e.flowMode);
  c.hStart = selection(e.hStart);
  c.hStop = selection(e.hStop);
  for (int k = 0; k < kDataConfigChannels; ++k) c.channels[static_cast<size_t>(k)] = (e.channelMask >> k) & 1u;
  c.sampleLength = std::to_string(e.sampleLength);
  c.interval = std::to_string(e.interval);
  c.blockOffset = std::to_string(e.blockOffset);
  c.subBlockOffset = std::to_string(e.subBlockOffset);
  c.beginFrame = std::to_string(frames.begin);
  c.endFrame = std::to_string(frames.end);
  c.enable = e.enable != 0;
  return c;
}

ChannelDefinition UserDataConfig() {
  std::lock_guard<std::mutex> lock(ChannelDefinitionsMutex);
  return g_channelDefinitions[kUserChannel];
}

void UpdateUserDataConfig(const DataConfigControls& controls, UserDataFrames& frames) {
  std::lock_guard<std::mutex> lock(ChannelDefinitionsMutex);
  ChannelDefinition& entry = g_channelDefinitions[kUserChannel];
  ReadDataConfigControls(controls, entry, frames);
  UserDataConfigEnable.store(entry.enable);
}

std::string ApplyResultNotice(const std::filesystem::path& folder) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(folder / tmpname::kDataConfigBin, ec);
  return !ec && size > 0 ? std::string() : std::string("No sample extracted");
}

}  // namespace nelvo::views
