#include "nelvo/backend/app/debug_dump.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "nelvo/backend/core/tmp_names.h"
#include "nelvo/backend/core/index_files.h"
#include "platform/base.h"
#include "platform/files.h"

namespace nelvo {

RecordingCounters g_recordingCounters;

namespace {

constexpr const char* kTypeNames[20] = {
    "[?? 0 ??]",        "TYPE_PF",        "TYPE_SF",         "TYPE_SMC",         "TYPE_DATA",
    "TYPE_BOOT",        "TYPE_RESET",     "TYPE_PAUSE",      "TYPE_FRAME",       "TYPE_GUIDE",
    "TYPE_SMC_SPLIT",   "TYPE_LOSTFRAME", "TYPE_UNKNOWN",    "TYPE_BOOKMARK",    "TYPE_LIVE_SMC",
    "TYPE_LIVE_FRAMING", "TYPE_SMC_INVALID", "TYPE_END",     "TYPE_SPLIT_PART1", "TYPE_GAP"};

constexpr size_t kGlobalRecordSize = 120;
constexpr size_t kDumpSnapshotSize = 800;
constexpr size_t kImageSize = 32;
constexpr size_t kDataPropRecordSize = 3880;

uint32_t Word(const uint8_t* p, size_t offset) {
  return uint32_t{p[offset]} | (uint32_t{p[offset + 1]} << 8) | (uint32_t{p[offset + 2]} << 16) |
         (uint32_t{p[offset + 3]} << 24);
}

int Int(const uint8_t* p, size_t offset) { return static_cast<int>(Word(p, offset)); }

// Text output with CR LF line ends; '\n' in a format becomes CR LF.
class TextOut {
 public:
  explicit TextOut(const std::filesystem::path& path) : file_(platform::OpenOwnFile(path, "wb")) {}
  ~TextOut() {
    if (file_ != nullptr) std::fclose(file_);
  }
  bool ok() const { return file_ != nullptr; }
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
      std::string text(static_cast<size_t>(n) + 1, '\0');
      std::vsnprintf(text.data(), text.size(), format, args);
      text.resize(static_cast<size_t>(n));
      for (char c : text) {
        if (c == '\n') std::fputc('\r', file_);
        std::fputc(c, file_);
      }
    }
    va_end(args);
  }

 private:
  std::FILE* file_;
};

class BinaryIn {
 public:
  explicit BinaryIn(const std::filesystem::path& path) : file_(platform::OpenRegular(path, "rb")) {}
  ~BinaryIn() {
    if (file_ != nullptr) std::fclose(file_);
  }
  bool ok() const { return file_ != nullptr; }
  bool Read(std::vector<uint8_t>& buffer) {
    return std::fread(buffer.data(), 1, buffer.size(), file_) == buffer.size();
  }
  // 32 bytes at an offset; false when the file does not hold them.
  bool ReadAt(uint64_t offset, uint8_t* out, size_t size) {
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, size, file_) == size;
  }
  std::FILE* file() { return file_; }

 private:
  std::FILE* file_;
};

std::filesystem::path Fixed(const char* windowsPath) { return platform::NativePath(windowsPath); }

}  // namespace

const char* IndexTypeName(uint32_t type) { return type < 20 ? kTypeNames[type] : "illegal"; }

void ResetRecordingCounters() {
  auto& c = g_recordingCounters;
  c.grabGlobalTime = 0;
  c.grabAvgTime = 0;
  c.grabMinTime = 0;
  c.boundaryConfigurations = 0;
  c.grabSampleSizeEmpty = 0;
  c.grabSampleSizeFull = 0;
  for (auto& r : c.reserved) r = 0;
  c.grabSamples = 1;
}

bool DumpIndexRecords(const std::filesystem::path& input, const std::filesystem::path& output,
                      IndexDumpFormat format) {
  BinaryIn in(input);
  if (!in.ok()) return false;
  TextOut out(output);
  if (!out.ok()) return false;
  std::vector<uint8_t> rec(format == IndexDumpFormat::kGlobal ? kGlobalRecordSize : kIndexRecordSize);
  for (int n = 0; in.Read(rec); ++n) {
    const uint8_t* p = rec.data();
    const uint32_t type = p[0x08];
    const uint32_t ms = Word(p, 0x38), ns = Word(p, 0x3C);
    const int ts[4] = {static_cast<int>(ms / 1000), static_cast<int>(ms % 1000), static_cast<int>(ns / 1000),
                       static_cast<int>(ns % 1000)};
    switch (format) {
      case IndexDumpFormat::kGlobal:
        out.Printf(
            "%5d, Off %5d, Val %8d 0x%08x,sfidx %5d,smcidx %5d, Type %2d %-14.14s Val2 %4d, Val3 %4d,Val4 %8d "
            "0x%08x,h:%d, ts %4d.%03d.%03d.%03d\n",
            n, Int(p, 0x00), Int(p, 0x0C), Word(p, 0x0C), Int(p, 0x1C), Int(p, 0x20), static_cast<int>(type),
            IndexTypeName(type), Int(p, 0x10), Int(p, 0x14), Int(p, 0x18), Word(p, 0x18), Int(p, 0x30), ts[0],
            ts[1], ts[2], ts[3]);
        break;
      case IndexDumpFormat::kSfsmc:
        out.Printf(
            "%5d, Off %5d, Val %8d 0x%08x, Type %2d %-14.14s Val2 %4d, Val3 %4d,Val4 %8d 0x%08x,h:5d,ts "
            "%4d.%03d.%03d.%03d\n",
            n, Int(p, 0x00), Int(p, 0x0C), Word(p, 0x0C), static_cast<int>(type), IndexTypeName(type), Int(p, 0x10),
            Int(p, 0x14), Int(p, 0x18), Word(p, 0x18), ts[0], ts[1], ts[2], ts[3]);
        break;
      case IndexDumpFormat::kSmc:
      case IndexDumpFormat::kSmcOnly:
        out.Printf(format == IndexDumpFormat::kSmc
                       ? "%5d, Offset %8d,  type %d value %2d 0x%08x, value2 %8d 0x%08x, value3 %8d 0x%08x, value4 "
                         "%8d 0x%08x, His:%d,TimeStamp_ms %8d TimeStamp_ns  %8d\n"
                       : "%5d, Offset %8d,type %d value %2d 0x%08x, value2 %8d 0x%08x, value3 %8d 0x%08x, value4 "
                         "%8d 0x%08x, His:%d,TimeStamp_ms %8d TimeStamp_ns  %8d\n",
                   n, Int(p, 0x00), static_cast<int>(type), Int(p, 0x0C), Word(p, 0x0C), Int(p, 0x10), Word(p, 0x10),
                   Int(p, 0x14), Word(p, 0x14), Int(p, 0x18), Word(p, 0x18), Int(p, 0x30), Int(p, 0x38),
                   Int(p, 0x3C));
        break;
    }
  }
  return true;
}

namespace {

// Snapshot words: 1 frame counter, 6/7 time, 8 + d x 15 + p port image
// offsets, 188 + d SCP image offsets.
uint32_t PortOffset(const uint8_t* s, int d, int p) { return Word(s, 4 * (8 + d * 15 + p)); }
uint32_t ScpOffset(const uint8_t* s, int d) { return Word(s, 4 * (188 + d)); }

const char kDashes[] = "----------------------------------------------------------------------------\n";

}  // namespace

bool DumpHistoryIndexFile(const std::filesystem::path& input, const std::filesystem::path& output) {
  BinaryIn in(input);
  if (!in.ok()) return false;
  TextOut out(output);
  if (!out.ok()) return false;
  std::vector<uint8_t> snap(kDumpSnapshotSize);
  for (int n = 0; in.Read(snap); ++n) {
    const uint8_t* s = snap.data();
    out.Printf("History Index %d  -- Idx %d -- FrameId %d -- Timestamp %06d:%06d\n", n, Int(s, 0), Int(s, 4),
               Int(s, 24), Int(s, 28));
    out.Printf("%s", kDashes);
    for (int d = 0; d < 12; ++d) {
      out.Printf("dev %2d c %6d ", d, static_cast<int>(ScpOffset(s, d)));
      for (int p = 0; p < 15; ++p) out.Printf(" d%d %6d", p, static_cast<int>(PortOffset(s, d, p)));
      out.Printf("\n");
    }
  }
  return true;
}

bool DumpHistoryFiles(const std::filesystem::path& indexPath, const std::filesystem::path& binPath,
                      const std::filesystem::path& output, const std::filesystem::path& changesOutput) {
  BinaryIn index(indexPath);
  BinaryIn bin(binPath);
  if (!index.ok() || !bin.ok()) return false;
  TextOut out(output);
  TextOut changes(changesOutput);
  if (!out.ok() || !changes.ok()) return false;

  // Change flags of the image at an offset of history.bin; 0 when the file
  // does not hold it.
  auto flagsAt = [&bin](uint32_t offset) -> uint32_t {
    uint8_t image[kImageSize];
    return bin.ReadAt(offset, image, sizeof image) ? Word(image, 28) : 0;
  };

  std::vector<uint8_t> snap(kDumpSnapshotSize), previous(kDumpSnapshotSize);
  for (int n = 0; index.Read(snap); ++n) {
    const uint8_t* s = snap.data();
    out.Printf("cnt %d idx %5d, FrameId %d \n", n, Int(s, 0), Int(s, 4));
    out.Printf("%s", kDashes);
    for (int d = 0; d < 12; ++d) {
      out.Printf("Dev %2d  CTRL offset %6d  ", d, static_cast<int>(ScpOffset(s, d)));
      for (int p = 0; p < 15; ++p) out.Printf("P%d  %6d ", p, static_cast<int>(PortOffset(s, d, p)));
      out.Printf("\n");
    }

    // The first snapshot lists every image.
    changes.Printf("cnt %d FrameId %d -\n", n, Int(s, 4));
    for (int d = 0; d < 12; ++d) {
      const uint32_t scp = ScpOffset(s, d);
      if (n == 0 || scp != ScpOffset(previous.data(), d)) {
        changes.Printf("Dev %2d  CTRL offset %6d  RegTouched 0x%08x \n", d, static_cast<int>(scp), flagsAt(scp));
      }
      for (int p = 0; p < 15; ++p) {
        const uint32_t port = PortOffset(s, d, p);
        if (n == 0 || port != PortOffset(previous.data(), d, p)) {
          changes.Printf("Dev %2d  P%d  %6d RegTouched 0x%08x\n", d, p, static_cast<int>(port), flagsAt(port));
        }
      }
    }
    previous.swap(snap);
  }
  return true;
}

bool DumpIndexFile() {
  return DumpIndexRecords(Fixed("c:\\vmt\\tmp\\global.idx"), Fixed("c:\\vmt\\z_global.txt"), IndexDumpFormat::kGlobal);
}

bool DumpSfsmcIndex() {
  return DumpIndexRecords(Fixed("c:\\vmt\\tmp\\sfsmc.idx"), Fixed("c:\\vmt\\z_sfsmcidx.txt"), IndexDumpFormat::kSfsmc);
}

bool DumpSmcIndex() {
  return DumpIndexRecords(Fixed("c:\\vmt\\tmp\\smc.idx"), Fixed("c:\\vmt\\smcidx.txt"), IndexDumpFormat::kSmc);
}

bool DumpSmcOnlyIndex() {
  return DumpIndexRecords(Fixed("c:\\vmt\\tmp\\smc.idx"), Fixed("c:\\vmt\\smcOnlyidx.txt"),
                          IndexDumpFormat::kSmcOnly);
}

bool DumpHistoryIndex() {
  const auto tmp = platform::Folder("tmp");
  return DumpHistoryIndexFile(tmp / tmpname::kHistoryIndex, tmp / "history_idx.txt");
}

bool DumpHistory() {
  const auto tmp = Fixed("c:\\qvo\\ziravovor\\tmp");
  return DumpHistoryFiles(tmp / tmpname::kHistoryIndex, tmp / tmpname::kHistoryBin, tmp / "history.txt", tmp / "history2.txt");
}

bool DumpDataProp(const std::filesystem::path& input) {
  BinaryIn in(input);
  if (!in.ok()) return false;
  TextOut out(Fixed("c:\\vmt\\dataprop.txt"));
  if (!out.ok()) return false;
  std::vector<uint8_t> rec(kDataPropRecordSize);
  while (in.Read(rec)) {
  }
  return true;
}

}  // namespace nelvo
