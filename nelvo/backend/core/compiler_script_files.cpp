/*
 * Writes the two generator script files side by side, so that each record puts a head and its data
 * into one file and a fixed-size index entry into the other. Both write methods take the same
 * path: StartRecord reserves zeroed room, FillCommon sets the shared fields, the method adds its
 * own, and FinishRecord appends the data. The running offset moves on only in that last step, so
 * an index entry holds the place where its record's head begins.
 */
#include "nelvo/backend/core/compiler_script_files.h"

#include "nelvo/backend/core/le_bytes.h"

#include <cstring>

#include "platform/files.h"

namespace nelvo {
namespace {

// Needs both areas zeroed beforehand, since the bytes it leaves alone go to the files as they are.
void FillCommon(uint8_t kind, uint32_t length, uint32_t offset, const ScriptRecordContext& ctx,
                uint8_t* head, uint8_t* index) {
  head[0] = 1;
  head[1] = kind;
  PutLe32(head + 8, length);
  PutLe32(head + 12, ctx.timeMs);
  PutLe32(head + 16, ctx.timeNs);
  head[36] = ctx.inLoop;
  PutLe32(index + 0, offset);
  index[8] = kind;
  std::memcpy(index + 36, ctx.controlWord.data(), 4);
  std::memcpy(index + 40, ctx.controlWord.data() + 4, 2);
  PutLe32(index + 56, ctx.timeMs);
  PutLe32(index + 60, ctx.timeNs);
}

}  // namespace

ScriptFileWriter::~ScriptFileWriter() { Close(); }

// Offset and status are reset only once both files are open, so a failed open does not restore
// ok() to true.
bool ScriptFileWriter::Open(const std::filesystem::path& idxPath, const std::filesystem::path& swsPath) {
  Close();
  if (!idx_.Open(idxPath, "wb")) return false;
  if (!sws_.Open(swsPath, "wb")) {
    Close();
    return false;
  }
  offset_ = 0;
  ok_ = true;
  return true;
}

// The IsOpen tests let this run repeatedly, or after only one file was opened. A failing close
// also clears ok_.
void ScriptFileWriter::Close() {
  if (idx_.IsOpen() && !idx_.Close()) ok_ = false;
  if (sws_.IsOpen() && !sws_.Close()) ok_ = false;
}

bool ScriptFileWriter::StartRecord(uint8_t*& head, uint8_t*& index) {
  if (!IsOpen()) return false;
  // Built where they are written: a frame record comes with every frame.
  index = idx_.Extend(kScriptIndexBytes);
  head = sws_.Extend(kScriptHeadBytes);
  std::memset(index, 0, kScriptIndexBytes);
  std::memset(head, 0, kScriptHeadBytes);
  return true;
}

void ScriptFileWriter::FinishRecord(std::string_view data) {
  sws_.Put(data.data(), data.size());
  if (idx_.failed() || sws_.failed()) ok_ = false;
  // The next head starts behind this one and its data: after a first record with 10 data bytes the
  // offset is 0 + 44 + 10 = 54.
  offset_ += static_cast<uint32_t>(kScriptHeadBytes + data.size());
}

void ScriptFileWriter::Write(uint8_t kind, std::string_view data, const ScriptRecordContext& ctx,
                             bool setFrameField) {
  uint8_t* head;
  uint8_t* index;
  if (!StartRecord(head, index)) return;
  FillCommon(kind, static_cast<uint32_t>(data.size()), offset_, ctx, head, index);
  if (setFrameField) PutLe32(index + 16, 0);
  FinishRecord(data);
}

void ScriptFileWriter::WriteFrame(const ScriptFrameInfo& frame, std::string_view values,
                                  const ScriptRecordContext& ctx) {
  uint8_t* head;
  uint8_t* index;
  if (!StartRecord(head, index)) return;
  FillCommon(kScriptFrame, static_cast<uint32_t>(values.size()), offset_, ctx, head, index);
  head[2] = static_cast<uint8_t>(frame.cols);
  PutLe32(head + 4, frame.rows);
  PutLe32(head + 20, frame.frameNumber);
  PutLe32(head + 24, 0);
  PutLe32(head + 28, frame.repeat);
  PutLe32(head + 40, frame.generatorErrors);
  PutLe32(index + 16, frame.frameNumber);
  FinishRecord(values);
}

}  // namespace nelvo
