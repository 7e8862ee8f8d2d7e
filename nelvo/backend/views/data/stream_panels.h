#pragma once
// The stream property panel and the signal and value panels without a
// window: their globals and their views laid out as drawing steps. A zero
// segment interval, sub-frame length or rate draws nothing of what it would
// divide.
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "nelvo/backend/views/data/data_view.h"

namespace nelvo::views {

struct StreamPropertyRecord {
  uint8_t inUse = 0;
  uint8_t slotMap = 0;
  uint8_t active = 0;
  uint32_t interval = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
  uint8_t protocol = 0;
  uint8_t contentType = 0;
};

inline constexpr int kStreamRecords = 256;
inline constexpr int kNoStream = 256;
// The program's stream property records (GUI thread).
std::array<StreamPropertyRecord, kStreamRecords>& StreamPropertyTable();
extern std::atomic<uint32_t> PropRootFrequency;  // Hz
extern std::atomic<int32_t> PropClockGear;
// The property panels draw only while this is set.
extern std::atomic<bool> PanelsEnabled;
// Written by the signal panel's paint.
extern std::atomic<int32_t> SignalPanelHeight;

const char* ProtocolName(int protocol);
const char* ContentTypeName(int contentType);

// Root frequency / 2^(10 - gear); none for a gear outside 0..10.
std::optional<uint32_t> BusFrequency(uint32_t root, int32_t gear);
// The bus frequency / (4 x interval); none for a zero interval.
std::optional<uint32_t> StreamRate(uint32_t root, int32_t gear, uint32_t interval);

struct StreamPropertyInput {
  int selected = kNoStream;
  const std::array<StreamPropertyRecord, kStreamRecords>* table = nullptr;
  uint32_t rootFrequency = 0;
  int32_t clockGear = 0;
  std::array<uint32_t, 181> streamColours{};  // MyCanvas's table, by stream
  // The frame-shape members.
  int32_t frameNumber = 0, controlWidth = 0, subframeLength = 0, markedBit = 1536;
  // The strip's two stream-slot lists (-1: empty) and the per-stream colours.
  std::array<int, 8> slotList1{-1, -1, -1, -1, -1, -1, -1, -1};
  std::array<int, 8> slotList2{-1, -1, -1, -1, -1, -1, -1, -1};
};
Drawing BuildStreamProperties(const StreamPropertyInput& in);
Drawing BuildFrameShape(const StreamPropertyInput& in);

// Signal panel.
struct SignalViewInput {
  int width = 0, height = 0;  // client size
  bool active = false;        // the selected stream's record
  uint32_t colour = 0;
  int32_t sampleCount = 0;
  double presenceRate = 0;
  const double* samples = nullptr;  // 512 values of channel 0
  const int32_t* levels = nullptr;  // 512 dB values
};
Drawing BuildAmplitudeView(const SignalViewInput& in);
Drawing BuildSpectrumView(const SignalViewInput& in);

}  // namespace nelvo::views
