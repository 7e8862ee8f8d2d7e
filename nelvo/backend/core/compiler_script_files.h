#pragma once
// The generator script files that the list views show: script.sws (a 44-byte
// head plus data per record) and script.idx (one 136-byte index record per
// script.sws record, in the same order).
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "nelvo/backend/core/buffered_file.h"

namespace nelvo {

inline constexpr size_t kScriptHeadBytes = 44;
inline constexpr size_t kScriptIndexBytes = 136;

enum ScriptRecordKind : uint8_t {
  kScriptFrame = 2,
  kScriptBusReset = 6,
  kScriptClockPause = 7,
  kScriptEnd = 17,
  kScriptInitSummary = 20,
  kScriptStreamStart = 21,
  kScriptStreamStop = 22,
  kScriptStreamDefined = 23,
  kScriptStreamDefinedCopy = 24,
  kScriptCreator = 26,
  kScriptCreationDate = 27,
  kScriptModificationDate = 28,
  kScriptDescription = 29,
  kScriptLoopStart = 30,
  kScriptLoopEnd = 31,
  kScriptComment = 32,
};

// Values that travel with every record.
struct ScriptRecordContext {
  uint32_t timeMs = 0;
  uint32_t timeNs = 0;
  uint8_t inLoop = 0;
  std::array<uint8_t, 6> controlWord{};  // as last encoded
};

// Bits of a frame record's generator errors: what the generator puts wrong
// into the frame.
inline constexpr uint32_t kGeneratorParityError = 1u << 4;
inline constexpr uint32_t kGeneratorDynamicSync1 = 1u << 9;   // one bit off
inline constexpr uint32_t kGeneratorDynamicSync2 = 1u << 10;  // two bits off

// Frame fields of a kind 2 record.
struct ScriptFrameInfo {
  uint32_t rows = 0;
  uint32_t cols = 0;
  uint32_t frameNumber = 0;
  uint32_t repeat = 0;
  uint32_t generatorErrors = 0;
};

class ScriptFileWriter {
 public:
  ScriptFileWriter() = default;
  ~ScriptFileWriter();
  ScriptFileWriter(const ScriptFileWriter&) = delete;
  ScriptFileWriter& operator=(const ScriptFileWriter&) = delete;

  // Creates script.idx, then script.sws; false (nothing left open) on failure.
  bool Open(const std::filesystem::path& idxPath, const std::filesystem::path& swsPath);
  void Close();
  bool IsOpen() const { return idx_.IsOpen() && sws_.IsOpen(); }
  // False once a write has failed.
  bool ok() const { return ok_; }

  // A record of any kind but 2; `frame` fills the index record's frame field
  // (0 for these kinds, none for the end record).
  void Write(uint8_t kind, std::string_view data, const ScriptRecordContext& ctx, bool setFrameField = true);
  // Kind 2: the frame's slot values.
  void WriteFrame(const ScriptFrameInfo& frame, std::string_view values, const ScriptRecordContext& ctx);

  uint32_t offset() const { return offset_; }

 private:
  // Cleared room for a record's head and index entry in the two buffers,
  // filled by the caller before FinishRecord puts the data behind the head.
  // False when the files are not open.
  bool StartRecord(uint8_t*& head, uint8_t*& index);
  void FinishRecord(std::string_view data);

  BufferedWriter idx_;
  BufferedWriter sws_;
  uint32_t offset_ = 0;
  bool ok_ = true;
};

}  // namespace nelvo
