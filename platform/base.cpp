/*
 * Works out the base folder from the environment and hangs the other folders and the mapped
 * Windows paths below it. Nothing is cached: each call reads the environment again, so a changed
 * variable moves all later results.
 */
#include "platform/base.h"

#include <cstdlib>
#include <system_error>

#include "platform/numbers.h"

namespace platform {
namespace fs = std::filesystem;

fs::path BaseFolder() {
  // An empty variable counts as unset; taken as it is, it would make the folders relative to the
  // working directory.
  if (const char* base = std::getenv("QVO_BASE"); base != nullptr && *base != '\0') {
    return fs::path(base);
  }
  const char* home = std::getenv("HOME");
  fs::path root = (home != nullptr && *home != '\0') ? fs::path(home) : fs::temp_directory_path();
  return root / "Qvo" / "ZiravOvor";
}

fs::path Folder(std::string_view name) { return BaseFolder() / fs::path(std::string(name)); }

bool EnsureFolderTree() {
  bool ok = true;
  std::error_code ec;
  fs::create_directories(BaseFolder(), ec);
  // A failure is only noted, so the remaining folders are still tried. A folder that already
  // exists is no failure.
  if (ec) ok = false;
  for (const char* sub : {"tmp", "libs", "presets", "scripts", "project"}) {
    fs::create_directories(Folder(sub), ec);
    if (ec) ok = false;
  }
  return ok;
}

namespace {

// Length of the Windows prefix `prefix` at the start of `path` when it is
// followed by the end or a separator; 0 when it does not match.
size_t MatchPrefix(std::string_view path, std::string_view prefix) {
  if (path.size() < prefix.size()) return 0;
  if (!EqualsNoCase(path.substr(0, prefix.size()), prefix)) return 0;
  if (path.size() == prefix.size()) return prefix.size();
  char next = path[prefix.size()];
  // The separator test keeps longer names out: "c:\vmt\a" matches with 6, "c:\vmtx" gives 0.
  return (next == '/' || next == '\\') ? prefix.size() : 0;
}

}  // namespace

fs::path NativePath(std::string_view path) {
  std::string_view rest;
  fs::path root;
  if (size_t n = MatchPrefix(path, "c:\\Qvo\\ZiravOvor"); n != 0) {
    root = BaseFolder();
    rest = path.substr(n);
  } else if (size_t n2 = MatchPrefix(path, "c:/Qvo/ZiravOvor"); n2 != 0) {
    root = BaseFolder();
    rest = path.substr(n2);
  } else if (size_t n3 = MatchPrefix(path, "c:\\vmt"); n3 != 0) {
    root = BaseFolder() / "vmt";
    rest = path.substr(n3);
  } else if (size_t n4 = MatchPrefix(path, "c:/vmt"); n4 != 0) {
    root = BaseFolder() / "vmt";
    rest = path.substr(n4);
  } else {
    // Only the separators change here, a drive letter stays: "d:\x\y" becomes "d:/x/y".
    std::string native(path);
    for (char& c : native) {
      if (c == '\\') c = '/';
    }
    return fs::path(native);
  }
  // For "c:\vmt\a\b" the rest "\a\b" turns into "/a/b" and then "a/b". The leading slash has to
  // go, since joining an absolute path would discard the root.
  std::string tail(rest);
  for (char& c : tail) {
    if (c == '\\') c = '/';
  }
  while (!tail.empty() && tail.front() == '/') tail.erase(tail.begin());
  return tail.empty() ? root : root / tail;
}

}  // namespace platform
