#pragma once
// A trace with a known user port pattern, and what a user data
// configuration extracted from it: the data frames carry kUserPortWord in
// column 1, rows 0 to 15 (first bit in row 0), behind an SSP ping, so one
// 16-bit channel in column 1 with an interval of one frame extracts it once
// per frame.
#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

#include "nelvo/backend/core/tmp_names.h"
#include "nelvo/backend/decode/data_channel_files.h"
#include "platform/files.h"
#include "tests/nelvo/backend/decode/test_decoder_support.h"

namespace nelvo::test {

inline constexpr int kUserPortColumns = 8;
inline constexpr int kUserPortRows = 48;
inline constexpr uint16_t kUserPortWord = 0xA5C3;

// Writes the trace; the number of its first data frame.
inline uint32_t WriteUserPortTrace(const std::filesystem::path& path, int dataFrames) {
  TraceBuilder t(path, kUserPortColumns, kUserPortRows);
  t.Frame(Ping());
  t.Frame(Ping({}, true));
  std::vector<uint8_t> bits(kUserPortColumns * kUserPortRows);
  for (int row = 0; row < 16; ++row) bits[row * kUserPortColumns + 1] = (kUserPortWord >> (15 - row)) & 1;
  for (int i = 0; i < dataFrames; ++i) t.Frame(Ping(), bits);
  t.End();
  t.Close();
  return 3;
}

// (frame number, first sample value) of every frame that has a block in
// datacfg.idx/.bin of `folder`.
inline std::vector<std::pair<uint32_t, uint32_t>> UserPortSamples(const std::filesystem::path& folder) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  const auto bin = platform::ReadFile(folder / tmpname::kDataConfigBin).value_or("");
  for (const DataBlockRef& ref : ReadDataChannelIndex(folder / tmpname::kDataConfigIndex)) {
    if (!ref.hasData || ref.offset + 2 > bin.size()) continue;
    const auto byte = [&](uint64_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(bin[at])); };
    const uint32_t header = byte(ref.offset) | (byte(ref.offset + 1) << 8);
    const uint32_t size = (header >> 12) + 1;
    if ((header & 0xFFF) == 0 || ref.offset + 6 + size > bin.size()) continue;
    uint32_t value = 0;
    for (uint32_t i = 0; i < size; ++i) value |= byte(ref.offset + 6 + i) << (8 * i);
    out.emplace_back(ref.frameNumber, value);
  }
  return out;
}

// The user data configuration that extracts the pattern.
inline ChannelDefinition UserPortEntry() {
  ChannelDefinition def;
  def.enable = 1;
  def.channelMask = 1;
  def.channelCount = 1;
  def.sampleLength = 16;
  def.interval = kUserPortColumns * kUserPortRows;
  def.groupCount = 1;
  def.hStart = 1;
  def.hStop = 1;
  return def;
}

}  // namespace nelvo::test
