#include "nelvo/backend/app/library_import.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "platform/base.h"
#include "platform/files.h"

namespace nelvo {
namespace {

namespace fs = std::filesystem;

LibraryTables g_tables;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

const LibraryTables& ImportLibraries(const fs::path& folder) {
  const fs::path from = folder.empty() ? platform::NativePath("c:\\vmt\\libs") : folder;
  LibraryTables tables;
  std::error_code ec;
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string ext = Lower(it->path().extension().string());
    std::vector<LibraryFile>* table = ext == ".ie" ? &tables.ie : ext == ".val" ? &tables.val : nullptr;
    if (table == nullptr) continue;
    const long long size = platform::FileSize(it->path());
    if (size < 0 || static_cast<uint64_t>(size) > kLibraryFileMax) continue;
    if (auto bytes = platform::ReadFile(it->path())) table->push_back({it->path(), std::move(*bytes)});
  }
  // Directory order differs between systems; the tables do not.
  for (auto* table : {&tables.ie, &tables.val}) {
    std::sort(table->begin(), table->end(), [](const LibraryFile& a, const LibraryFile& b) { return a.path < b.path; });
  }
  g_tables = std::move(tables);
  return g_tables;
}

const LibraryTables& ImportedLibraries() { return g_tables; }

}  // namespace nelvo
