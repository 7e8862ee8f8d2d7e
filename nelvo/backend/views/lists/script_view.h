#pragma once
// The generator script view: the steps of script.idx / script.sws (written
// by the traffic compiler) laid out as list rows, loop bars and text lines.
// script.sws is opened once per screen, not per row.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "nelvo/backend/views/lists/command_description.h"
#include "nelvo/backend/views/lists/list_rows.h"

namespace nelvo::views {

struct ScriptStreamChannel {
  bool present = false;
  std::string textFile;
  std::string wave;
  uint8_t sourceKind = 0;
  double frequency = 0;
  double amplitude = 0;
};

struct ScriptStream {
  uint32_t id = 0, channels = 0, interval = 0;
  uint8_t hStart = 0, hStop = 0;
  uint32_t offset = 0, length = 0;
  uint8_t protocol = 0, packingMode = 0, groupCount = 0;
  uint32_t subOffset = 0;
  std::array<ScriptStreamChannel, 8> channel;
};

// One step: the index record's fields, the record head and, when it could be
// read, the payload of its kind. Texts are taken only from within their
// fields, terminated or not.
struct ScriptStep {
  uint32_t recordOffset = 0;
  std::array<uint8_t, 6> controlWord{};
  uint8_t recordType = 0;
  uint8_t columns = 0;
  uint32_t rows = 0;
  uint32_t timeMs = 0, timeNs = 0;
  uint32_t frameNumber = 0;
  uint32_t repeatIndex = 0, repeatCount = 0;
  uint8_t inLoop = 0;
  uint32_t generatorErrors = 0;

  bool payloadRead = false;
  uint32_t pauseStop = 0, pauseEmpty = 0;
  uint32_t busFrequency = 0, busMillivolts = 0;
  uint8_t busHold = 0, vcdFlag = 0;
  std::string vcdFile;
  ScriptStream stream;
  std::string text;
  uint32_t loopValue = 0;
};

inline constexpr uint32_t kEndlessLoop = 0x80000001u;

class ScriptFileReader {
 public:
  ScriptFileReader() = default;
  ~ScriptFileReader() { Close(); }
  ScriptFileReader(const ScriptFileReader&) = delete;
  ScriptFileReader& operator=(const ScriptFileReader&) = delete;

  // False when script.idx cannot be opened; script.sws may be missing.
  bool Open(const std::filesystem::path& idxPath, const std::filesystem::path& swsPath);
  void Close();
  // Positions at index record n; false when the seek fails.
  bool Seek(uint32_t n);
  // Reads the next step; false on a short read of script.idx.
  bool Next(ScriptStep& step);

 private:
  bool ReadSws(uint8_t* buffer, size_t length, uint64_t offset);
  std::FILE* idx_ = nullptr;
  std::FILE* sws_ = nullptr;
};

// Payload bytes the view reads for a record type (0: none).
size_t ScriptPayloadSize(uint8_t recordType);
// Decodes a payload of ScriptPayloadSize(step.recordType) bytes into step.
void DecodeScriptPayload(ScriptStep& step, const uint8_t* payload);

struct ScriptTextLine {
  int x = 0, y = 0;
  std::string text;
};
struct ScriptLoopBar {
  int x = 0, y = 0, width = 0, height = 0;
};

struct ScriptScreen {
  Screen rows;
  std::vector<ScriptTextLine> texts;
  std::vector<ScriptLoopBar> loopBars;
  bool opened = false;   // script.idx could be opened
  int stepsShown = 0;
  uint32_t firstMs = 0, firstNs = 0, lastMs = 0, lastNs = 0;
};

struct ScriptViewInput {
  std::filesystem::path idxPath, swsPath;
  uint32_t listStart = 0;
  int width = 0, height = 0;
  int listTextSize = 0;
  // The canvas twin: cells draw nothing, no indentation or loop bar, a
  // failed seek ends the screen.
  bool canvas = false;
};

ScriptScreen BuildScriptView(const ScriptViewInput& in, const TextMeasurer& measure, const DescribeContext& ctx);

// Records in script.idx: the scroll range of both script views.
uint64_t ScriptRecordCount(const std::filesystem::path& idx);

}  // namespace nelvo::views
