#pragma once
// The analyzer's export writers: messages, control words and the synthetic
// HTML view from sf.idx, data-port samples as CSV or binary, and the
// decoder's statistics. Each export is one synchronous pass that reads the
// export settings; results: 0 done, -3 output not created, -9 unknown kind,
// -2 not implemented (raw export).
#include <cstdint>
#include <filesystem>
#include <string>

#include "nelvo/backend/core/control_word.h"
#include "nelvo/backend/export/export_settings.h"

namespace nelvo {

class ExportOutput;
struct IndexRecord;

inline constexpr int kExportDone = 0;
inline constexpr int kExportNotServed = -2;
inline constexpr int kExportNotCreated = -3;
inline constexpr int kExportUnknownKind = -9;

class MyExport {
 public:
  // Reads `settings` and the decoder files in `tmp`; `header` gives the
  // program's lines at the head of each file.
  MyExport(const ExportSettings& settings, std::filesystem::path tmp, ExportHeader header = {});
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
  // The first lines of every CSV file: what it holds, the path, the version,
  // the web and e-mail addresses, and an empty comment.
  void WriteCsvHead(ExportOutput& out, const char* what) const;
  static DecodedControlWord DecodeControlWord(const uint8_t bytes[6]);

  // Boxes of the HTML view, written to out_.
  void WriteHtmlHeader(const std::string& title);
  void NextCell();
  void WriteTitleBox(int style, const char* caption);
  void WritePairBox(int style, const char* upper, const char* lower);
  void WriteInfoBox(int style, const char* caption, const char* value);
  void WriteTimestampBox(const IndexRecord& record);
  void WriteSyncCells(uint32_t flags);
  void WriteMessageCells(const DecodedControlWord& word);
  void WriteAccessRegion(const DecodedControlWord& word, bool write);

  const ExportSettings& settings_;
  std::filesystem::path tmp_;
  ExportHeader header_;
  ExportOutput* out_ = nullptr;  // the HTML writer's output while it runs
  std::string title_;
};

}  // namespace nelvo
