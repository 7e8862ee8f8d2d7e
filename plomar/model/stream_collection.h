#pragma once
// Stream library sets and the channel contents of the script's streams.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plomar/model/stream.h"

namespace plomar {

// One stream library set: a bus frequency and frame shape with its streams.
struct StreamCollection {
  std::vector<Stream> DataStream;
  int64_t iNumberOfStream = 0;
  int64_t iBusFrequency = 0;
  int64_t iFrameRows = 0;     // row-control code
  int64_t iFrameColumns = 0;  // column-control code
  double fFrameRate = 0.0;
};

// The most streams one library set holds: one slot colour of the palette
// each. Filing refuses a stream past it and the readers refuse a set
// claiming more, so whatever is filed saves and loads again.
inline constexpr int64_t kMaxStreamsPerSet = 257;

// A stream reference as the event list and the filing write it, "A12 - Mic":
// the set letter and the stream's index within the set, every digit of it.
struct StreamReference {
  int64_t Set = -1;       // first character minus 'A' (0-3 name sets A-D); -1 for an empty text
  int64_t Stream = 0;     // the digits after the letter; 0 when none follow
  size_t Length = 0;      // characters of the letter and its digits
  bool HasIndex = false;  // at least one digit follows the letter
};
// Every reader of stream references goes through here, so a reference means
// the same stream to the macros, the stream list and the files. An index too
// large for any set saturates instead of wrapping.
StreamReference ReadStreamReference(std::string_view text);

// Channel content of one generator stream or PDM port of the script.
class Content {
 public:
  static constexpr int kParameterSlots = 16;

  std::string Summary() const;

  std::string Name;
  std::array<std::string, kParameterSlots> ParameterName{};
  std::array<std::string, kParameterSlots> ParameterValue{};
  std::array<uint8_t, kParameterSlots> ParameterEdit{};
  int64_t ParameterCount = 0;
  std::array<uint32_t, kParameterSlots> N{};
  std::array<uint32_t, kParameterSlots> M{};
  std::array<double, kParameterSlots> Frequency{};
  int64_t flgFileIsGenerated = 0;
};

}  // namespace plomar
