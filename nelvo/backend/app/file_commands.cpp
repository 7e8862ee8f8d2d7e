#include "nelvo/backend/app/file_commands.h"

#include <cstdio>

#include "nelvo/backend/decode/decoder_globals.h"
#include "platform/base.h"

namespace nelvo {

std::filesystem::path SaveTargetName(const std::filesystem::path& chosen, const std::string& extension) {
  if (chosen.string().find(extension) != std::string::npos) return chosen;
  std::filesystem::path target = chosen;
  target += extension;
  return target;
}

bool ShowsLiveData(int analyzerMode) { return analyzerMode == 4 || analyzerMode == 6 || analyzerMode == 10; }

std::string ErrorListText(const DecoderStatistics& s) {
  const struct {
    const char* name;
    double value;
  } rows[] = {
      {"Frames", s.frameCount.load()},
      {"Lost static sync", s.lostStaticSyncCount.load()},
      {"Lost dynamic sync", s.lostDynamicSyncCount.load()},
      {"Parity errors", s.parityErrorCount.load()},
      {"Invalid opcodes", s.invalidOpcodeCount.load()},
      {"Lost records", s.lostRecordCount.load()},
  };
  std::string text;
  for (const auto& row : rows) {
    char line[96];
    std::snprintf(line, sizeof line, "%-20s %.0f\n", row.name, row.value);
    text += line;
  }
  return text;
}

std::filesystem::path ViewerImportTrace() { return platform::Folder("tmp") / "index.bin"; }

}  // namespace nelvo
