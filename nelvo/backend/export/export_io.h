#pragma once
// File access of the export writers: a buffered output with printf-style
// formatting (text outputs turn every "\n" into CR LF), a streaming reader of
// sf.idx records, and a reader of one data port's samples.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nelvo/backend/export/export_settings.h"
#include "nelvo/backend/core/index_files.h"
#include "platform/files.h"

namespace nelvo {

class ExportOutput {
 public:
  ExportOutput() = default;
  ~ExportOutput();
  ExportOutput(const ExportOutput&) = delete;
  ExportOutput& operator=(const ExportOutput&) = delete;

  // Starts the file beside the target; Close replaces the target with it.
  // False for an empty path or when the file cannot be created.
  bool Create(const std::string& path, bool text);
  void Text(std::string_view text);
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Bytes(const void* bytes, size_t size);
  // Overwrites bytes at the start of the file (binary outputs).
  void PatchStart(const void* bytes, size_t size);
  // Flushes, closes and puts the file in place; false (the target as it
  // was) when any write failed.
  bool Close();

 private:
  void Flush();
  std::unique_ptr<platform::ExportFile> target_;
  std::FILE* file_ = nullptr;
  bool text_ = true;
  bool failed_ = false;
  std::string buffer_;
};

// "All frames" or "From frame <first> to <last>" of the settings, between
// the prefix and the suffix.
void WriteFrameRangeText(ExportOutput& out, const ExportSettings& settings, const char* prefix, const char* suffix);

// Frames an export takes: with `all` every frame up to 0x7FFFFFFF, else
// first..last inclusive. Bounds are signed: a negative first frame counts as
// 0 and a negative last frame takes nothing.
struct FrameRange {
  bool all = true;
  int32_t first = 0;
  int32_t last = 0;
  static FrameRange Of(const ExportSettings& s) { return {s.allFrames != 0, s.firstFrame, s.lastFrame}; }
  bool Contains(uint32_t frame) const {
    if (all) return frame <= 0x7FFFFFFFu;
    const int64_t f = frame;
    return f >= first && f <= last;
  }
};

// Reads sf.idx record by record; a short record at the end is dropped.
class IndexRecordStream {
 public:
  ~IndexRecordStream();
  bool Open(const std::filesystem::path& path);
  bool Next(IndexRecord& record);

 private:
  std::FILE* file_ = nullptr;
  std::vector<uint8_t> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
};

// One sample of a data port file.
struct PortSample {
  uint32_t frame = 0;
  uint32_t slot = 0;      // bit-slot offset in the frame
  uint32_t flags = 0;     // the two flag bits of the extraction
  uint32_t channel = 0;   // 1-based
  uint32_t widthCode = 0; // 0..4
  uint32_t value = 0;     // masked to the width
};

// Walks the samples of data_dev_<d>_port_<p>.idx/.bin for the frames of a
// range. Blocks with a width code above 4 are skipped, and a block cut short
// by the end of the file gives only its whole samples.
class PortSampleReader {
 public:
  ~PortSampleReader();
  // False when either file is missing.
  bool Open(const std::filesystem::path& tmp, int device, int port, const FrameRange& range);
  bool Next(PortSample& sample);

 private:
  bool LoadBlock();
  bool NextEntry(uint32_t& frame, uint64_t& offset);

  std::FILE* idx_ = nullptr;
  std::FILE* bin_ = nullptr;
  FrameRange range_;
  // Index entries, read in chunks.
  std::vector<uint8_t> entries_;
  size_t entryAt_ = 0;
  size_t entryEnd_ = 0;
  uint64_t offsetHigh_ = 0;
  uint32_t lastLow_ = 0;
  bool anyOffset_ = false;
  uint64_t binSize_ = 0;
  // Position of the data file, so that consecutive blocks need no seek.
  uint64_t binPos_ = 0;
  bool binPosKnown_ = false;
  // The current block.
  std::vector<uint8_t> block_;
  uint32_t blockFrame_ = 0;
  uint32_t widthCode_ = 0;
  size_t sampleSize_ = 0;
  size_t samples_ = 0;
  size_t sampleAt_ = 0;
};

}  // namespace nelvo
