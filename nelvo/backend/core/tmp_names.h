#pragma once
// Names of the analyzer's files in the tmp folder, and the rule that names
// the files a compile writes beside its traffic XML. Writers and readers take
// them from here, so a name is spelt once.
#include <filesystem>

namespace nelvo::tmpname {

inline constexpr const char* kRawCapture = "grabdata.bin";
inline constexpr const char* kCaptureTrace = "grabdata.ktr";
inline constexpr const char* kLiveMessages = "lv.bin";
inline constexpr const char* kScriptIndex = "script.idx";
inline constexpr const char* kScriptStream = "script.sws";
inline constexpr const char* kMessageIndex = "sf.idx";
inline constexpr const char* kHistoryBin = "history.bin";
inline constexpr const char* kHistoryIndex = "history.idx";
inline constexpr const char* kDataConfigIndex = "datacfg.idx";
inline constexpr const char* kDataConfigBin = "datacfg.bin";

// The file a compile writes beside `xml` with extension `ext`: the extension
// replaced, or appended when there is none; never the XML path itself.
inline std::filesystem::path BesideXml(const std::filesystem::path& xml, const char* ext) {
  std::filesystem::path p = xml;
  p.replace_extension(ext);
  if (p == xml) p += std::string(".") + ext;
  return p;
}

}  // namespace nelvo::tmpname
