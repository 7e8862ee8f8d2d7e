#pragma once
// What the analyzer sets up before its main window exists: the folder tree
// below the base folder, the emptied debug log, the generator script files
// of the previous run removed, and the program-wide defaults.
#include <atomic>
#include <cstdint>
#include <filesystem>

namespace nelvo::settings {

struct StartupPaths {
  std::filesystem::path base;
  std::filesystem::path scripts;
  std::filesystem::path tmp;
  std::filesystem::path libs;
  std::filesystem::path debug_log;
};

// Creates the base, tmp, libs and scripts folders (not presets), empties
// __log.txt, deletes tmp/script.idx and tmp/script.sws, resets the shared
// activity, exit, abort and generator flags, the program's settings, the
// export settings and the limits below. Reports nothing: a folder
// or file that cannot be made or removed is passed over.
StartupPaths InitDefaults();

// Limits that stop a running recording (preferences dialog); not saved.
// Set on the GUI thread, read by the status tick.
struct RecordingLimits {
  bool time_limit_on = false;
  int time_limit_seconds = 0;
  bool size_limit_on = false;
  int size_limit_mb = 0;
  uint32_t max_recording_bytes = 500'000'000;
};
RecordingLimits& Limits();

// Text metrics of the lists: ListTextSize 0 large, 1 medium, 2 small.
struct ListTextMetrics {
  int text_size = 0;
  int text_offset = 2;
  int char_width = 8;
  int row_height = 15;
};
ListTextMetrics& ListText();

}  // namespace nelvo::settings
