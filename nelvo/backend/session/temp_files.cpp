#include "nelvo/backend/session/temp_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <utility>

#ifdef __linux__
#include <sys/stat.h>
#endif

#include "nelvo/backend/core/raw_record.h"
#include "nelvo/backend/core/tmp_names.h"
#include "nelvo/backend/core/trace_file.h"
#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/decode/decoder_globals.h"

#include "platform/files.h"

namespace nelvo::temp_files {

std::vector<std::string> TraceFileNames() {
  std::vector<std::string> names;
  names.reserve(210);
  for (int code = 0; code < 180; ++code) {
    char name[32];
    std::snprintf(name, sizeof name, "dataIdx_%03d.bin", code);
    names.emplace_back(name);
  }
  // sf_nolost.idx goes too: a list reading it would show the previous trace.
  for (const char* name :
       {tmpname::kRawCapture, tmpname::kCaptureTrace, "data.bin", "datahist.bin", "dataidx.bin", "dataprop.bin",
        "global.idx", "in.sig", tmpname::kMessageIndex, "sffr.idx", "sfsmc.idx", "enum.idx", "smc.bin", "smc.idx",
        "errors.idx", "filter.idx", "filter_enum.idx", "filter_int.idx", "filter_ssp.idx",
        tmpname::kHistoryBin, tmpname::kHistoryIndex, "int.idx", "ssp.idx", "sf_noping.idx", "sf_noping.bin",
        "component.idx", "totidx.bin", "search.txt", "sf_nolost.idx"}) {
    names.emplace_back(name);
  }
  return names;
}

namespace {

using FileId = std::pair<unsigned long long, unsigned long long>;  // device, inode

// The files this program holds open. Where deleting an open file fails (as
// on Windows) nothing needs listing; elsewhere the unlink would succeed and
// a running capture would write on into a file nobody can open again.
std::set<FileId> OpenFiles() {
  std::set<FileId> ids;
#ifdef __linux__
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    struct stat st {};
    if (::stat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) ids.emplace(st.st_dev, st.st_ino);
  }
#endif
  return ids;
}

bool HeldOpen(const std::set<FileId>& open, const std::filesystem::path& path) {
  if (open.empty()) return false;
#ifdef __linux__
  struct stat st {};
  if (::stat(platform::Resolve(path).c_str(), &st) != 0) return false;
  return open.count({st.st_dev, st.st_ino}) != 0;
#else
  (void)path;
  return false;
#endif
}

}  // namespace

void ClearTempFiles(const std::filesystem::path& tmp) {
  const std::set<FileId> open = OpenFiles();
  for (const std::string& name : TraceFileNames()) {
    const std::filesystem::path file = tmp / name;
    if (!HeldOpen(open, file)) platform::Remove(file);
  }
}

namespace {

constexpr const char* kUndecodedMark = "grabdata.undecoded";
constexpr const char* kKeptPrefix = "recovered_";

}  // namespace

void MarkRecordingUndecoded(const std::filesystem::path& tmp) {
  if (std::FILE* f = platform::OpenOwnFile(tmp / kUndecodedMark, "wb")) std::fclose(f);
}

void MarkRecordingDecoded(const std::filesystem::path& tmp) { platform::Remove(tmp / kUndecodedMark); }

bool TraceClosed(const std::filesystem::path& trace) {
  // Only a trace of the program's own stands at its names: a link or a FIFO
  // there is no trace (and a FIFO would hold the start for good).
  if (platform::IsForeignAtName(trace)) return false;
  TraceReader reader;
  if (!reader.Open(trace)) return false;
  TraceRecordHead head;
  uint8_t last = 0;
  while (reader.NextHead(head) == TraceReadStatus::kRecord) last = head.kind;
  return last == kKindEnd;
}

KeptRecording RecoverInterruptedRecording(const std::filesystem::path& tmp) {
  const std::filesystem::path raw = tmp / tmpname::kRawCapture;
  const std::filesystem::path trace = tmp / tmpname::kCaptureTrace;
  const bool undecoded = platform::Exists(tmp / kUndecodedMark);
  MarkRecordingDecoded(tmp);
  KeptRecording kept;
  kept.traceWhole = TraceClosed(trace);
  if (platform::FileSize(raw) <= static_cast<long long>(kRawHeaderBytes) || (kept.traceWhole && !undecoded)) {
    return {};
  }
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
  std::string base = std::string(kKeptPrefix) + stamp;
  // A second recovery within the same second keeps the first.
  for (int n = 2; platform::Exists(tmp / (base + ".bin")) || platform::Exists(tmp / (base + ".ktr")); ++n) {
    base = std::string(kKeptPrefix) + stamp + "_" + std::to_string(n);
  }
  std::error_code ec;
  std::filesystem::rename(raw, tmp / (base + ".bin"), ec);
  if (ec) return {};
  // Whatever else stands at the trace's name is left out: the kept capture
  // is converted again into a trace of its own.
  if (platform::Exists(trace) && !platform::IsForeignAtName(trace)) {
    std::filesystem::rename(trace, tmp / (base + ".ktr"), ec);
  }
  kept.raw = tmp / (base + ".bin");
  return kept;
}

std::vector<std::filesystem::path> RecoveredToConvertAgain(const std::filesystem::path& tmp) {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(platform::Resolve(tmp), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kKeptPrefix, 0) != 0 || entry.path().extension() != ".bin") continue;
    std::filesystem::path trace = tmp / name;
    trace.replace_extension(".ktr");
    std::filesystem::path part = trace;
    part += ".part";
    const bool cut = platform::Exists(part);
    if (cut) platform::Remove(part);
    if (cut || !TraceClosed(trace)) found.push_back(tmp / name);
  }
  // The stamp in the names orders them by age.
  std::sort(found.begin(), found.end());
  return found;
}

void ClearTraceTables() {
  BusTables& t = g_busTables;
  std::memset(t.registerWriteImage, 0, sizeof t.registerWriteImage);
  std::memset(t.registerReadImage, 0, sizeof t.registerReadImage);
  std::memset(t.registerAccessFlags, 0, sizeof t.registerAccessFlags);
  std::memset(t.portSeen, 0, sizeof t.portSeen);
  for (auto& mask : PortChannelMask) mask.store(0);
}

void ClearScriptFiles(const std::filesystem::path& tmp) {
  platform::Remove(tmp / tmpname::kScriptIndex);
  platform::Remove(tmp / tmpname::kScriptStream);
}

}  // namespace nelvo::temp_files
