#pragma once
// A fresh base folder for one test: QVO_BASE points at a new temporary folder
// with the standard tree below it, removed again at the end.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/base.h"

namespace qvo::test {

class TempBase {
 public:
  TempBase() {
    const char* old = std::getenv("QVO_BASE");
    if (old != nullptr) {
      had_old_ = true;
      old_ = old;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "qvo_test_XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    path_ = made != nullptr ? std::filesystem::path(made) : std::filesystem::path(pattern);
    ::setenv("QVO_BASE", path_.c_str(), 1);
    platform::EnsureFolderTree();
  }
  ~TempBase() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    if (had_old_) {
      ::setenv("QVO_BASE", old_.c_str(), 1);
    } else {
      ::unsetenv("QVO_BASE");
    }
  }
  TempBase(const TempBase&) = delete;
  TempBase& operator=(const TempBase&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& sub) const { return path_ / sub; }

 private:
  std::filesystem::path path_;
  bool had_old_ = false;
  std::string old_;
};

}  // namespace qvo::test
