#pragma once
// File references as the script builder's code uses them. Names are matched
// without regard to letter case when the exact spelling is missing.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace plomar::ui {

class FolderItem {
 public:
  FolderItem() = default;
  explicit FolderItem(std::filesystem::path path) : path_(std::move(path)) {}

  const std::filesystem::path& Path() const { return path_; }
  std::string NativePath() const { return path_.string(); }
  std::string Name() const { return path_.filename().string(); }
  FolderItem Parent() const { return FolderItem(path_.parent_path()); }
  // The item below this folder; a name with a separator or ".." gives an
  // invalid item, so outside names cannot leave the folder.
  FolderItem Child(const std::string& name) const;
  bool Valid() const { return !path_.empty(); }

  bool Exists() const;
  bool IsFolder() const;
  int64_t Length() const;  // -1 when absent
  // Items of a folder, sorted by name without regard to letter case.
  std::vector<FolderItem> Children() const;
  // Deletes a file or an empty folder; true when it is gone.
  bool Delete() const;
  bool CreateAsFolder() const;
  // True when a file can be written here (for a folder: inside it).
  bool IsWriteable() const;

 private:
  std::filesystem::path Resolved() const;
  std::filesystem::path path_;
};

}  // namespace plomar::ui
