/*
 * Answers file queries and makes changes on a stored path, reporting failure through the result.
 * An empty path stands for no item: it does not exist, has no children and refuses changes.
 * Nothing read from the disk is cached.
 */
#include "plomar/ui/core/folder_item.h"

#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "platform/files.h"
#include "platform/numbers.h"

namespace plomar::ui {

namespace fs = std::filesystem;

fs::path FolderItem::Resolved() const { return path_.empty() ? path_ : platform::Resolve(path_); }

// Takes one plain path component: "a/b" and ".." both give the empty item.
FolderItem FolderItem::Child(const std::string& name) const {
  if (path_.empty() || name.empty() || name == "." || name == ".." ||
      name.find_first_of("/\\") != std::string::npos)
    return FolderItem();
  return FolderItem(Resolved() / name);
}

bool FolderItem::Exists() const { return !path_.empty() && platform::Exists(path_); }

bool FolderItem::IsFolder() const {
  std::error_code ec;
  return !path_.empty() && fs::is_directory(Resolved(), ec);
}

int64_t FolderItem::Length() const {
  std::error_code ec;
  fs::path p = Resolved();
  if (path_.empty() || !fs::is_regular_file(p, ec)) return -1;
  auto n = fs::file_size(p, ec);
  return ec ? -1 : static_cast<int64_t>(n);
}

std::vector<FolderItem> FolderItem::Children() const {
  std::vector<FolderItem> out;
  std::error_code ec;
  if (!IsFolder()) return out;
  for (fs::directory_iterator it(Resolved(), ec), end; !ec && it != end; it.increment(ec))
    out.emplace_back(it->path());
  // Names that differ only in case fall back to the exact spelling, so "B" precedes "b" whatever
  // order the directory lists them in.
  std::sort(out.begin(), out.end(), [](const FolderItem& a, const FolderItem& b) {
    std::string la = platform::ToLower(a.Name()), lb = platform::ToLower(b.Name());
    return la != lb ? la < lb : a.Name() < b.Name();
  });
  return out;
}

// Success means nothing is left there: a missing item counts as deleted, while a folder with
// content stays and gives false.
bool FolderItem::Delete() const {
  if (path_.empty()) return false;
  std::error_code ec;
  fs::remove(Resolved(), ec);
  return !Exists();
}

bool FolderItem::CreateAsFolder() const {
  if (path_.empty()) return false;
  std::error_code ec;
  fs::create_directory(Resolved(), ec);
  return IsFolder();
}

bool FolderItem::IsWriteable() const {
  if (path_.empty()) return false;
  fs::path p = Resolved();
  std::error_code ec;
  if (fs::exists(p, ec)) return ::access(p.c_str(), W_OK) == 0;
  // A file yet to be made depends on its folder; a bare "a.txt" has no parent part, so "." is
  // tested.
  fs::path parent = p.parent_path().empty() ? fs::path(".") : p.parent_path();
  return ::access(parent.c_str(), W_OK) == 0;
}

}  // namespace plomar::ui
