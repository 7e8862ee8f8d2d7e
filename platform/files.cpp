#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <system_error>

#include "platform/numbers.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

// Finds `name` inside `dir`, exactly first, then without regard to case.
bool FindEntry(const fs::path& dir, const fs::path& name, fs::path& found) {
  std::error_code ec;
  fs::path exact = dir / name;
  if (fs::exists(fs::symlink_status(exact, ec))) {
    found = exact;
    return true;
  }
  const std::string wanted = name.string();
  fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
  if (ec) return false;
  // Sorted choice keeps the result stable when several spellings exist.
  std::string best;
  for (const auto& entry : it) {
    std::string candidate = entry.path().filename().string();
    if (EqualsNoCase(candidate, wanted) && (best.empty() || candidate < best)) best = candidate;
  }
  if (best.empty()) return false;
  found = dir / best;
  return true;
}

}  // namespace

fs::path Resolve(const fs::path& path) {
  std::error_code ec;
  if (path.empty() || fs::exists(fs::symlink_status(path, ec))) return path;
  fs::path current = path.root_path();
  const fs::path relative = path.relative_path();
  auto it = relative.begin();
  auto end = relative.end();
  for (; it != end; ++it) {
    const fs::path& part = *it;
    if (part == "." || part == ".." || part.empty()) {
      current /= part;
      continue;
    }
    fs::path found;
    if (!FindEntry(current, part, found)) break;
    current = found;
  }
  // Whatever could not be matched keeps the spelling it was given.
  for (; it != end; ++it) current /= *it;
  return current;
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(Resolve(path), ec);
}

std::FILE* Open(const fs::path& path, const char* mode) {
  std::string m(mode);
  if (m.find('b') == std::string::npos) m += 'b';
  return std::fopen(Resolve(path).c_str(), m.c_str());
}

bool Remove(const fs::path& path) {
  std::error_code ec;
  fs::path real = Resolve(path);
  fs::remove(real, ec);
  return !fs::exists(real, ec);
}

bool IsRegularFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(Resolve(path), ec);
}

std::optional<std::string> ReadFile(const fs::path& path) {
  // A device or a pipe never ends (or blocks the open): only regular files
  // are read, checked before the open and again on what was opened.
  if (!IsRegularFile(path)) return std::nullopt;
  std::FILE* f = Open(path, "rb");
  if (f == nullptr) return std::nullopt;
  struct stat st {};
  if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(f);
    return std::nullopt;
  }
  std::string data;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.append(buffer, n);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  return data;
}

long long FileSize(const fs::path& path) {
  std::error_code ec;
  auto size = fs::file_size(Resolve(path), ec);
  return ec ? -1 : static_cast<long long>(size);
}

bool CanWriteFile(const fs::path& file) {
  std::error_code ec;
  const fs::path target = Resolve(file);
  const fs::file_status status = fs::status(target, ec);
  if (fs::exists(status)) {
    if (!fs::is_regular_file(status)) return false;
    // The write bits say read-only even to a user the system lets write.
    const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if ((status.permissions() & write) == fs::perms::none) return false;
    return ::access(target.c_str(), W_OK) == 0;
  }
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  return fs::is_directory(folder, ec) && ::access(folder.c_str(), W_OK) == 0;
}

bool AtomicWrite(const fs::path& path, std::string_view bytes) {
  AtomicFile file(path);
  return file.Write(bytes) && file.Commit();
}

namespace {

// ".<name>.tmp<pid>_<n>" beside the target: the process id lets a later
// start tell the leftovers of a killed process from a running one's.
fs::path TempBeside(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  return target.parent_path() / ("." + target.filename().string() + ".tmp" + std::to_string(::getpid()) + "_" +
                                 std::to_string(counter++));
}

}  // namespace

void RemoveStaleSaveFiles(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() < 2 || name[0] != '.') continue;
    const size_t at = name.rfind(".tmp");
    if (at == std::string::npos || at == 0) continue;
    // ".tmp" <pid> "_" <n>, digits only.
    const std::string rest = name.substr(at + 4);
    const size_t underscore = rest.find('_');
    if (underscore == 0 || underscore == std::string::npos || underscore + 1 == rest.size()) continue;
    if (rest.find_first_not_of("0123456789_") != std::string::npos || rest.find('_', underscore + 1) != std::string::npos)
      continue;
    const long pid = std::strtol(rest.substr(0, underscore).c_str(), nullptr, 10);
    if (pid <= 0) continue;
    std::error_code type;
    if (!it->is_regular_file(type)) continue;
    // A process of that id that runs (or that we may not signal) keeps its file.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    Remove(it->path());
  }
}

AtomicFile::AtomicFile(const fs::path& target) : target_(Resolve(target)) {
  temp_ = TempBeside(target_);
  file_ = std::fopen(temp_.c_str(), "wb");
}

AtomicFile::~AtomicFile() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  std::error_code ec;
  fs::remove(temp_, ec);
}

bool AtomicFile::Write(std::string_view bytes) {
  if (!ok()) return false;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  return !failed_;
}

bool AtomicFile::Commit() {
  if (file_ == nullptr) return false;
  bool good = !failed_ && std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
  good = (std::fclose(file_) == 0) && good;
  file_ = nullptr;
  if (!good) return false;
  std::error_code ec;
  fs::rename(temp_, target_, ec);
  return !ec;
}

bool CopyReplacing(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  const fs::path part = TempBeside(to);
  if (!fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec)) {
    fs::remove(part, ec);
    return false;
  }
  fs::rename(part, to, ec);
  if (ec) {
    fs::remove(part, ec);
    return false;
  }
  return true;
}

FileLock::FileLock(const fs::path& path) {
  fd_ = ::open(Resolve(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

FileLock::~FileLock() {
  // Closing the descriptor lets the lock go.
  if (fd_ >= 0) ::close(fd_);
}

bool FileLock::TryLock() {
  if (fd_ < 0) return false;
  if (!held_) held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  return held_;
}

}  // namespace platform
