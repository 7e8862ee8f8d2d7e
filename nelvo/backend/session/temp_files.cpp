#include "nelvo/backend/session/temp_files.h"

#include <cstdio>
#include <cstring>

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

void ClearTempFiles(const std::filesystem::path& tmp) {
  for (const std::string& name : TraceFileNames()) platform::Remove(tmp / name);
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
