#pragma once
// Parameters of the next export: written by the export dialogs, the start-up
// defaults and the export commands, read by the export writers. Lives in
// memory only; every start begins from the defaults. GUI thread only.
#include <cstdint>
#include <filesystem>
#include <string>

namespace nelvo {

// The program's lines at the head of every export: its version line and
// the web and e-mail addresses from the settings file.
struct ExportHeader {
  std::string versionLine;
  std::string webAddress;
  std::string mailAddress;
};

struct ExportSettings {
  std::string path;           // output file, at most 255 characters
  uint8_t allDevices = 1;     // 1: every device; 0: deviceMask
  uint8_t allFrames = 1;      // 1: every frame; 0: firstFrame..lastFrame
  uint32_t deviceMask = 0;    // bit n: device address n (15 broadcast)
  int32_t firstFrame = 0;
  int32_t lastFrame = 1000;
  int32_t kind = 0;           // 0-3 messages, 4-8 data
  uint32_t messageTypes = 7;  // 1 ping, 2 write, 4 read
  uint8_t dataPort = 0;       // device * 15 + port
  uint8_t channel = 0;        // 0 all channels, n channel n
};

// The one record of the program.
ExportSettings& CurrentExportSettings();

// The start-up values: base/test.csv, all devices and frames, every message
// type, frames 0 to 1000, kind 0.
void ResetExportSettings(const std::filesystem::path& base);

}  // namespace nelvo
