/*
 * Puts the process into its start state. InitDefaults resets the shared flags and settings, makes
 * the folders and hands back their paths, while Limits and ListText give out one process-wide
 * object each.
 */
#include "nelvo/backend/app/settings_startup.h"

#include "nelvo/backend/core/tmp_names.h"
#include "nelvo/backend/export/export_settings.h"

#include <system_error>

#include "nelvo/backend/unit/board_generator.h"
#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/app/settings_file.h"
#include "platform/base.h"
#include "platform/files.h"

namespace nelvo::settings {
namespace fs = std::filesystem;

// Built on the first call and kept until exit; InitDefaults assigns into it, so references taken
// earlier stay valid.
RecordingLimits& Limits() {
  static RecordingLimits limits;
  return limits;
}

ListTextMetrics& ListText() {
  static ListTextMetrics metrics;
  return metrics;
}

StartupPaths InitDefaults() {
  // Start-up begins idle, whatever an earlier frame of this process left.
  SetActivity(Activity::kIdle);
  ExitRequest = false;
  BoardLoopExit = false;
  AbortAll = false;
  GeneratorPlaying = 0;
  GeneratorStopped = 0;
  ClockStopped = 0;
  Limits() = RecordingLimits{};
  ListText() = ListTextMetrics{};

  StartupPaths paths;
  paths.base = platform::BaseFolder();
  paths.scripts = paths.base / "scripts";
  paths.tmp = paths.base / "tmp";
  paths.libs = paths.base / "libs";
  paths.debug_log = paths.base / "__log.txt";

  // The base must exist first, as create_directory makes a single level. The error code is not
  // read, so a failure does not stop start-up.
  std::error_code ec;
  fs::create_directories(paths.base, ec);
  for (const fs::path& folder : {paths.tmp, paths.libs, paths.scripts}) {
    fs::create_directory(folder, ec);
  }
  // Opening with "wb" truncates, so closing at once leaves an empty log.
  if (std::FILE* log = platform::OpenOwnFile(paths.debug_log, "wb")) std::fclose(log);
  platform::Remove(paths.tmp / tmpname::kScriptIndex);
  platform::Remove(paths.tmp / tmpname::kScriptStream);

  Program() = Defaults(paths.base);
  ResetExportSettings(paths.base);
  return paths;
}

}  // namespace nelvo::settings
