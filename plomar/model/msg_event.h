#pragma once
// Script operations (MsgEvent) and the control-word steps of a macro (Frame).
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "plomar/model/criterion.h"

namespace plomar {

// One control-word step of a macro: WRITE, READ, PING, Set SSP, Clock Pause.
class Frame {
 public:
  static constexpr int kParameterSlots = 9;

  Frame() = default;
  explicit Frame(std::string name) : Name(std::move(name)) {}

  // One-line "KEY=value, ..." text of the parameters in use.
  std::string Summary() const;
  // Deep copy of source, every parameter slot included.
  void CopyFrom(const Frame& source);

  std::string Name;
  int64_t ParameterCount = 0;
  std::array<std::string, kParameterSlots> ParameterName{};
  std::array<std::string, kParameterSlots> ParameterValue{};
  std::array<int64_t, kParameterSlots> ParameterEdit{};
  int64_t Editable = 1;
  std::vector<Criterion> TestCriterions;
};

// One script operation.
class MsgEvent {
 public:
  static constexpr int kParameterSlots = 16;

  MsgEvent() = default;
  explicit MsgEvent(std::string name) : Name(std::move(name)) {}

  std::string Summary() const;
  // Deep copy of source, every parameter slot included; InBlock keeps its own
  // value (it is the row's place in a block, not part of the operation).
  void CopyFrom(const MsgEvent& source);
  // The 48-bit control word the operation stands for (0 for most operations).
  uint64_t GetCW() const;

  std::string Name;
  int64_t ParameterCount = 0;
  int64_t FrameCount = 0;
  std::vector<Frame> Frames;
  std::array<std::string, kParameterSlots> ParameterName{};
  std::array<std::string, kParameterSlots> ParameterValue{};
  std::string Code;
  std::array<int64_t, kParameterSlots> ParameterEdit{};
  std::vector<Criterion> TestCriterions;
  int64_t InBlock = 0;
  std::vector<std::string> strBlockData;
};

// The summary rule shared by operations, frames and channel contents: count
// parameters of the parallel name/value tables, from entry 0.
std::string ParameterSummary(int64_t count, const std::string* names, const std::string* values,
                             size_t slots);

}  // namespace plomar
