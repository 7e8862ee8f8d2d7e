#include "nelvo/backend/session/temp_files.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#ifdef __linux__
#include <sys/stat.h>
#endif

#include "nelvo/backend/core/tmp_names.h"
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
