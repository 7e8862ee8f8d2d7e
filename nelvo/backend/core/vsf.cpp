#include "nelvo/backend/core/vsf.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "nelvo/backend/core/trace_file.h"
#include "platform/base.h"
#include "platform/files.h"
#include "platform/random.h"

namespace nelvo {

namespace {

constexpr unsigned char kKey[Vsf::kKeySize] = {
    0x5A, 0xC3, 0x17, 0x8E, 0x41, 0xB6, 0x2D, 0xF0, 0x93, 0x0C, 0x7B, 0xE4, 0x36, 0xA9, 0x58, 0x1F,
    0xD2, 0x65, 0x9C, 0x03, 0xBE, 0x47, 0x2A, 0xF9, 0x70, 0x8B, 0x14, 0xCD, 0x62, 0x35, 0xEA, 0x9F,
    0x06, 0x51, 0xAC, 0x7E, 0xC8, 0x23, 0xB4, 0x4F, 0x1A, 0xE7, 0x88, 0x3D, 0xD5, 0x60, 0x0B, 0x96,
    0xFB, 0x2E, 0x43, 0xBA, 0x79, 0xC4, 0x11, 0x6C, 0xA3, 0x58, 0xE1, 0x3A, 0x87, 0xD0};

constexpr size_t kBlock = 1 << 16;

// Combines the block with the key, continuing at key index `k`.
void Scramble(std::vector<unsigned char>& data, size_t n, int& k) {
  for (size_t i = 0; i < n; ++i) {
    data[i] ^= kKey[k];
    if (++k == Vsf::kKeySize) k = 0;
  }
}

// Scrambles the rest of `in` into `out` (the table undoes itself) and closes
// `in`; false when `ok` was already false or any read or write failed.
bool ScrambleRest(std::FILE* in, std::FILE* out, std::vector<unsigned char>& block, bool ok) {
  int k = 0;
  size_t got = 0;
  while (ok && (got = std::fread(block.data(), 1, kBlock, in)) > 0) {
    Scramble(block, got, k);
    ok = std::fwrite(block.data(), 1, got, out) == got;
  }
  if (std::ferror(in)) ok = false;
  std::fclose(in);
  return ok;
}

// A damaged viewer file decodes to bytes that are not whole trace records.
bool IsWholeTrace(const std::filesystem::path& trace) {
  TraceReader reader;
  if (!reader.Open(trace, true)) return false;
  TraceRecordHead head;
  TraceReadStatus status;
  while ((status = reader.NextHead(head)) == TraceReadStatus::kRecord) {
    if (reader.format() == TraceHeadFormat::kCurrent && head.type != kTraceHeadType) return false;
  }
  return status == TraceReadStatus::kEnd;
}

}  // namespace

int Vsf::Save(const std::filesystem::path& trace, const std::filesystem::path& viewer) {
  // The save renames over its target: a device or a pipe there stays.
  if (!platform::CanWriteFile(viewer)) return 0;
  std::FILE* in = platform::OpenRegular(trace, "rb");
  if (in == nullptr) return 0;
  // An earlier viewer file of that name stays until this one is whole.
  platform::AtomicFile out(viewer);
  if (!out.ok()) {
    std::fclose(in);
    return 0;
  }
  std::vector<unsigned char> block(kBlock);
  for (long i = 0; i < kFillerSize; ++i) block[static_cast<size_t>(i)] = static_cast<unsigned char>(platform::Rand15());
  bool ok = std::fwrite(block.data(), 1, kFillerSize, out.file()) == static_cast<size_t>(kFillerSize);
  ok = ScrambleRest(in, out.file(), block, ok);
  return ok && out.Commit() ? 1 : 0;
}

int Vsf::Load(const std::filesystem::path& viewer, const std::filesystem::path& trace) {
  std::FILE* in = platform::OpenRegular(viewer, "rb");
  if (in == nullptr) return 0;
  // Decoded beside the trace, which it replaces only when it is whole: a
  // rejected file leaves the trace on screen as it was.
  std::filesystem::path part = platform::Resolve(trace);
  part += ".part";
  std::FILE* out = platform::OpenOwnFile(part, "w+b");
  if (out == nullptr) {
    std::fclose(in);
    return 0;
  }
  std::vector<unsigned char> block(kBlock);
  bool ok = std::fread(block.data(), 1, kFillerSize, in) == static_cast<size_t>(kFillerSize);
  ok = ScrambleRest(in, out, block, ok);
  if (std::fclose(out) != 0) ok = false;
  if (ok && !IsWholeTrace(part)) ok = false;
  std::error_code ec;
  if (ok) {
    std::filesystem::rename(part, platform::Resolve(trace), ec);
    if (ec) ok = false;
  }
  if (!ok) std::filesystem::remove(part, ec);
  return ok ? 1 : 0;
}

}  // namespace nelvo
