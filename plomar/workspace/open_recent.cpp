#include "plomar/workspace/open_recent.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/base.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "plomar/model/module1.h"
#include "plomar/workspace/workspace_files.h"

namespace plomar::workspace {
namespace fs = std::filesystem;
using Module1::OpenRecentFileName;
using Module1::OpenRecentFilePath;
using Module1::OpenRecentFileType;

namespace {

void EmptyLists() {
  OpenRecentFileName.clear();
  OpenRecentFilePath.clear();
  OpenRecentFileType.clear();
}

// The text with each byte that starts no valid UTF-8 sequence replaced by
// U+FFFD, so the menu shows the rest of the name.
std::string LossyUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    size_t n = 0;
    uint32_t min = 0;
    if (b < 0x80) n = 1;
    else if (b >= 0xC2 && b <= 0xDF) n = 2, min = 0x80;
    else if (b >= 0xE0 && b <= 0xEF) n = 3, min = 0x800;
    else if (b >= 0xF0 && b <= 0xF4) n = 4, min = 0x10000;
    bool ok = n > 0 && i + n <= text.size();
    uint32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (size_t k = 1; ok && k < n; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      ok = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (ok) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> OpenRecentCaptions() {
  std::vector<std::string> captions;
  if (OpenRecentFileName.empty()) return captions;
  for (size_t i = 0; i < OpenRecentFileName.size(); ++i)
    if (!OpenRecentFileName[i].empty())
      captions.push_back(std::to_string(i + 1) + ". " + LossyUtf8(OpenRecentFileName[i]));
  captions.push_back("-");
  captions.push_back(kClearAllItems);
  return captions;
}

std::vector<std::string> GetOpenRecent() {
  EmptyLists();
  const fs::path file = LocateFixedFile(kOpenRecentFile);
  if (!platform::Exists(file)) return {};
  std::vector<std::string> lines;
  if (!platform::ReadLines(file, lines)) return {};
  // Groups of three lines; a group cut short at the end still makes a whole
  // entry (missing lines read empty), so the lists stay of equal length.
  for (size_t i = 0; i < lines.size() && OpenRecentFileName.size() < kRecentLimit; i += 3) {
    OpenRecentFileName.push_back(lines[i]);
    OpenRecentFilePath.push_back(i + 1 < lines.size() ? lines[i + 1] : std::string());
    const std::string kind = i + 2 < lines.size() ? lines[i + 2] : std::string();
    OpenRecentFileType.push_back(platform::LeadingDecimal(kind, platform::Overflow::kWrap).value_or(0));
  }
  return OpenRecentCaptions();
}

bool SetOpenRecent(const fs::path& file, int64_t kind) {
  const std::string name = file.filename().string();
  const std::string path = file.string();
  size_t found = OpenRecentFileName.size();
  for (size_t i = 0; i < OpenRecentFileName.size(); ++i) {
    if (OpenRecentFileName[i] == name && OpenRecentFilePath[i] == path && OpenRecentFileType[i] == kind) {
      found = i;
      break;
    }
  }
  if (found < OpenRecentFileName.size()) {
    OpenRecentFileName.erase(OpenRecentFileName.begin() + found);
    OpenRecentFilePath.erase(OpenRecentFilePath.begin() + found);
    OpenRecentFileType.erase(OpenRecentFileType.begin() + found);
  } else if (OpenRecentFileName.size() >= kRecentLimit) {
    const size_t last = kRecentLimit - 1;
    OpenRecentFileName.erase(OpenRecentFileName.begin() + last, OpenRecentFileName.end());
    OpenRecentFilePath.erase(OpenRecentFilePath.begin() + last, OpenRecentFilePath.end());
    OpenRecentFileType.erase(OpenRecentFileType.begin() + last, OpenRecentFileType.end());
  }
  OpenRecentFileName.insert(OpenRecentFileName.begin(), name);
  OpenRecentFilePath.insert(OpenRecentFilePath.begin(), path);
  OpenRecentFileType.insert(OpenRecentFileType.begin(), kind);

  platform::TextWriter out;
  for (size_t i = 0; i < OpenRecentFileName.size(); ++i)
    out.Line(OpenRecentFileName[i]).Line(OpenRecentFilePath[i]).Line(std::to_string(OpenRecentFileType[i]));
  const bool written = platform::AtomicWrite(LocateFixedFile(kOpenRecentFile), out.str());
  GetOpenRecent();
  return written;
}

void RemoveStaleSaveFilesBesideRecentFiles() {
  std::vector<fs::path> folders = {platform::Folder("tmp"), platform::Folder("libs")};
  for (const std::string& path : OpenRecentFilePath) {
    if (path.empty()) continue;
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  for (const fs::path& folder : folders) platform::RemoveStaleSaveFiles(folder);
}

std::vector<std::string> ClearOpenRecent() {
  EmptyLists();
  platform::Remove(LocateFixedFile(kOpenRecentFile));
  return GetOpenRecent();
}

int64_t OpenRecentEntry(const std::string& caption) {
  const size_t dot = caption.find('.');
  if (dot == std::string::npos) return -1;
  int64_t number = 0;
  if (!platform::ParseInt(platform::Trim(std::string_view(caption).substr(0, dot)), number)) return -1;
  if (number < 1 || number > static_cast<int64_t>(OpenRecentFileName.size())) return -1;
  return number - 1;
}

}  // namespace plomar::workspace
