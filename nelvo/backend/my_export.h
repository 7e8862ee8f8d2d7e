#pragma once
// The analyzer's export writers: messages, control words and the synthetic
// HTML view from sf.idx, data-port samples as CSV or binary, and the
// decoder's statistics. Each export is one synchronous pass that reads the
// export settings; results: 0 done, -3 output not created, -9 unknown kind,
// -2 not implemented (raw export).
#include <cstdint>
#include <filesystem>
#include <string>

#include "nelvo/backend/export_settings.h"

namespace nelvo {

class MyExport {
 public:
  // Reads CurrentExportSettings() and the tmp folder below the base folder.
  MyExport();
  // Reads `settings` and the decoder files in `tmp`.
  MyExport(const ExportSettings& settings, std::filesystem::path tmp);
  virtual ~MyExport();

  // Kind 0 messages, 1 control words, 2 HTML, 3 nothing; else -9.
  int Dispatch();
  int ExportMessages();
  int ExportControlWords();
  int ExportHtml();

  // Kinds 4-7 data CSV, 8 binary; else -9.
  int ExportData();
  int ExportDataCsv();
  int ExportDataBinary();

  int ExportStatistics();
  int ExportStatisticsCsv();

  // Writes nothing: always -2.
  int ExportRaw(int format, uint32_t firstFrame, uint32_t lastFrame, uint8_t allFrames,
                uint8_t includeControlWord, const std::string& path);

 private:
  const ExportSettings& settings_;
  std::filesystem::path tmp_;
};

}  // namespace nelvo
