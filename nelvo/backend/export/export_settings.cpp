/*
 * Keeps the single settings record as a function-local static; a reset assigns into it, so
 * references taken earlier stay valid.
 */
#include "nelvo/backend/export/export_settings.h"

namespace nelvo {

ExportSettings& CurrentExportSettings() {
  static ExportSettings settings;
  return settings;
}

void ResetExportSettings(const std::filesystem::path& base) {
  ExportSettings& s = CurrentExportSettings();
  s = ExportSettings{};
  s.path = (base / "test.csv").string();
}

}  // namespace nelvo
