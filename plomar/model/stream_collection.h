#pragma once
// Stream library sets and the channel contents of the script's streams.
#include <array>
#include <cstdint>
#include <string>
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
