#pragma once
// A small file system of its own (tmpfs) for tests of a full disk. Mounting
// needs the right to mount; without it ok() is false and the test skips.
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace qvo::test {

class SmallFileSystem {
 public:
  SmallFileSystem(const std::filesystem::path& at, const std::string& size = "64k") : at_(at) {
    std::error_code ec;
    std::filesystem::create_directories(at_, ec);
    mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool ok() const { return mounted_; }
  const std::filesystem::path& path() const { return at_; }

  // Fills what is left with one file, so the next write fails.
  void Fill() {
    std::ofstream filler(at_ / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size())) {
    }
    const std::string byte(1, 'f');
    filler.clear();
    while (filler.write(byte.data(), 1) && filler.flush()) {
    }
  }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
};

}  // namespace qvo::test
