#pragma once
// What a user may leave at a name the programs keep for their own files: a
// dangling link, a link to a file outside the base folder, a FIFO. The
// outside folder is compared whole at the end, and every FIFO placed is
// opened from its other end once the test's wait is over, so a program
// that waits on it goes on instead of holding the suite.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "tests/support/sha256.h"

namespace qvo::test {

enum class Foreign { kDanglingLink, kLinkOutside, kFifo };

inline const char* ForeignName(Foreign kind) {
  switch (kind) {
    case Foreign::kDanglingLink: return "dangling link";
    case Foreign::kLinkOutside: return "link to a file outside";
    case Foreign::kFifo: return "FIFO";
  }
  return "?";
}

inline void PrintTo(Foreign kind, std::ostream* os) { *os << ForeignName(kind); }

inline constexpr Foreign kForeignInputs[] = {Foreign::kDanglingLink, Foreign::kLinkOutside, Foreign::kFifo};

// A folder outside the base folder, removed at the end.
struct OutsideFolder {
  OutsideFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qvo_outside_XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~OutsideFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  OutsideFolder(const OutsideFolder&) = delete;
  OutsideFolder& operator=(const OutsideFolder&) = delete;
  std::filesystem::path path;
};

class ForeignNames {
 public:
  ForeignNames() = default;
  ~ForeignNames() {
    ReleaseFifos();
    for (const auto& [name, fd] : held_) ::close(fd);
  }
  ForeignNames(const ForeignNames&) = delete;
  ForeignNames& operator=(const ForeignNames&) = delete;

  static std::string Digest(const std::string& bytes) {
    return std::to_string(bytes.size()) + " bytes, sha256 " + Sha256(bytes);
  }

  bool ok() const { return !outside_.path.empty(); }
  const std::filesystem::path& outside() const { return outside_.path; }

  // Puts `kind` at `name`, whatever stood there before. Each link gets a
  // target of its own: a dangling link names a file that must never come to
  // be, a link outside names a file of known bytes.
  bool Place(const std::filesystem::path& name, Foreign kind) {
    std::error_code ec;
    std::filesystem::remove(name, ec);
    const std::string tag = std::to_string(placed_++);
    switch (kind) {
      case Foreign::kDanglingLink:
        std::filesystem::create_symlink(outside_.path / ("nowhere_" + tag), name, ec);
        return !ec;
      case Foreign::kLinkOutside: {
        const std::filesystem::path target = outside_.path / ("kept_" + tag + ".bin");
        std::string bytes;
        for (int i = 0; i < 50; ++i) bytes += static_cast<char>(0xA0 + i);
        if (!platform::AtomicWrite(target, bytes)) return false;
        expected_[target.filename().string()] = Digest(bytes);
        std::filesystem::create_symlink(target, name, ec);
        return !ec;
      }
      case Foreign::kFifo:
        if (::mkfifo(name.c_str(), 0600) != 0) return false;
        fifos_.push_back(name);
        return true;
    }
    return false;
  }

  // The outside folder holds what the links were given, byte for byte, and
  // nothing where a dangling link points: each name with its size and hash.
  std::map<std::string, std::string> Outside() const {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(outside_.path, ec)) {
      const std::optional<std::string> bytes = platform::ReadFile(e.path());
      files[e.path().filename().string()] = bytes ? Digest(*bytes) : "not a file";
    }
    return files;
  }
  const std::map<std::string, std::string>& expected() const { return expected_; }

  // Opens each FIFO from the other end, kept open to the end, and takes
  // what was written into it: a program that waits in an open or a write of
  // one goes on, and a write after the open finds a reader.
  void ReleaseFifos() {
    for (const std::filesystem::path& fifo : fifos_) {
      struct stat st {};
      if (::lstat(fifo.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) continue;
      auto held = held_.find(fifo.string());
      if (held == held_.end()) {
        const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        if (fd < 0) continue;
        held = held_.emplace(fifo.string(), fd).first;
      }
      char buffer[65536];
      while (::read(held->second, buffer, sizeof buffer) > 0) {
      }
    }
  }

 private:
  OutsideFolder outside_;
  std::vector<std::filesystem::path> fifos_;
  std::map<std::string, std::string> expected_;
  std::map<std::string, int> held_;  // FIFO, the descriptor of its other end
  int placed_ = 0;
};

}  // namespace qvo::test
