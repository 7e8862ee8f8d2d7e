#pragma once
// Test criteria of commands and scripts, and the channel windows of a script
// that are logged and compared.
#include <cstdint>
#include <string>

namespace plomar {

// One expectation on a response (step criterion) or on a run-wide count
// (script criterion). Codes are those of the criterion vocabulary in module1.h.
struct Criterion {
  int64_t Type = 0;
  int64_t Parameter = 0;
  int64_t Operation = 0;
  int64_t Data = 0;
  int64_t Mask = 255;

  bool operator==(const Criterion&) const = default;
};

// A "Log Begin" / "Log End" window of the flattened script.
struct ChannelLog {
  int64_t StartFrame = 1;
  int64_t EndFrame = 1;
  int64_t DataPort = 0;
  int64_t DeviceAddress = 0;
  std::string Compare;
};

}  // namespace plomar
