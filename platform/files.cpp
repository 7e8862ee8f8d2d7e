#include "platform/files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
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

bool IsRegularDescriptor(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

// Access-mode flags of an fopen mode ("r", "r+", "w", "w+", "a", "a+",
// each with or without 'b').
bool ModeFlags(const char* mode, int& flags) {
  const std::string m(mode);
  if (m.empty()) return false;
  const bool plus = m.find('+') != std::string::npos;
  switch (m[0]) {
    case 'r': flags = plus ? O_RDWR : O_RDONLY; return true;
    case 'w': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; return true;
    case 'a': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; return true;
    default: return false;
  }
}

std::string BinaryMode(const char* mode) {
  std::string m(mode);
  if (m.find('b') == std::string::npos) m += 'b';
  return m;
}

// fdopen, closing the descriptor when that fails.
std::FILE* StreamOf(int fd, const char* mode) {
  if (fd < 0) return nullptr;
  // fdopen must not truncate again or create: the open did that.
  std::string m = BinaryMode(mode);
  if (m[0] == 'w') m[0] = m.find('+') != std::string::npos ? 'r' : 'w';
  std::FILE* f = ::fdopen(fd, m.c_str());
  if (f == nullptr) ::close(fd);
  return f;
}

void ClearNonBlocking(int fd) {
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
}

}  // namespace

int OpenRegularDescriptor(const fs::path& path, int flags) {
  // A FIFO without a writer would block a plain open for good.
  const int fd = ::open(Resolve(path).c_str(), (flags & ~(O_CREAT | O_TRUNC)) | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (!IsRegularDescriptor(fd)) {
    ::close(fd);
    return -1;
  }
  ClearNonBlocking(fd);
  return fd;
}

std::FILE* OpenRegular(const fs::path& path, const char* mode) {
  int flags = 0;
  if (!ModeFlags(mode, flags) || (flags & O_CREAT) != 0) return nullptr;
  return StreamOf(OpenRegularDescriptor(path, flags), mode);
}

bool IsForeignAtName(const fs::path& path) {
  struct stat st {};
  if (::lstat(Resolve(path).c_str(), &st) != 0) return false;
  return !S_ISREG(st.st_mode);
}

int OpenOwnDescriptor(const fs::path& path, int flags, int perms) {
  const fs::path name = Resolve(path);
  const bool truncate = (flags & O_TRUNC) != 0;
  // What is not a regular file is never opened (a device may act on an
  // open), only its name removed; the check after the open covers a swap.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (IsForeignAtName(name)) {
      if ((flags & O_CREAT) == 0) return -1;
      struct stat st {};
      if (::lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return -1;
      if (::unlink(name.c_str()) != 0 && errno != ENOENT) return -1;
    }
    // Truncated only once it is known to be a regular file.
    const int fd = ::open(name.c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, perms);
    if (fd < 0) {
      if (errno == ELOOP || errno == ENXIO || errno == EEXIST) continue;
      return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      continue;
    }
    ClearNonBlocking(fd);
    // A file that holds no bytes (the one the open just made) is left alone:
    // on ext4 a truncation to 0 makes the close allocate and write out all
    // that follows, where a new file's pages would stay in memory.
    if (truncate && st.st_size > 0 && ::ftruncate(fd, 0) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  return -1;
}

bool MakeOwnFolder(const fs::path& path) {
  // The folders above are the user's and followed as they stand.
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  for (int attempt = 0; attempt < 2; ++attempt) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) return true;
      // A link (dangling or not), a FIFO, a device or a file: only the name goes.
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) return false;
    }
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    if (errno != EEXIST) return false;
  }
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::FILE* OpenOwnFile(const fs::path& path, const char* mode) {
  int flags = 0;
  if (!ModeFlags(mode, flags)) return nullptr;
  return StreamOf(OpenOwnDescriptor(path, flags), mode);
}

std::FILE* CreateNewFile(const fs::path& path, const char* mode) {
  int flags = 0;
  if (!ModeFlags(mode, flags) || std::string_view(mode).find('w') != 0) return nullptr;
  // With O_EXCL a link at the name is never followed, nor is a FIFO opened.
  const int fd = ::open(Resolve(path).c_str(), (flags & ~O_TRUNC) | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  return StreamOf(fd, mode);
}

std::optional<std::string> ReadFile(const fs::path& path) {
  // A device or a pipe never ends (or blocks the open): only regular files.
  std::FILE* f = OpenRegular(path, "rb");
  if (f == nullptr) return std::nullopt;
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
  // A fresh name of our own: whatever stands there (a killed save's
  // leftover of a reused process id, a link) is replaced, never followed.
  file_ = OpenOwnFile(temp_, "wb");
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

namespace {

// Opens `from` only as a regular file, as given (no letter-case lookup).
int OpenCopySource(const fs::path& from) {
  const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return -1;
  if (!IsRegularDescriptor(in)) {
    ::close(in);
    return -1;
  }
  ClearNonBlocking(in);
  return in;
}

// Copies everything `in` holds into `out`; false on a failed read or write.
bool CopyBytes(int in, int out) {
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

}  // namespace

bool CopyIntoOwnFile(const fs::path& from, const fs::path& to) {
  const int in = OpenCopySource(from);
  if (in < 0) return false;
  const int out = OpenOwnDescriptor(to, O_WRONLY | O_CREAT | O_TRUNC);
  bool good = out >= 0 && CopyBytes(in, out);
  ::close(in);
  if (out >= 0) good = ::close(out) == 0 && good;
  return good;
}

bool CopyReplacing(const fs::path& from, const fs::path& to) {
  // Read only as a regular file; the copy's temporary name is our own, so a
  // link or a FIFO standing there is replaced, never written through.
  const int in = OpenCopySource(from);
  if (in < 0) return false;
  const fs::path part = TempBeside(to);
  const int out = OpenOwnDescriptor(part, O_WRONLY | O_CREAT | O_TRUNC);
  bool good = out >= 0 && CopyBytes(in, out);
  ::close(in);
  if (out >= 0) {
    // The source's permission bits, as the copy kept them.
    struct stat st {};
    if (good && ::stat(from.c_str(), &st) == 0) ::fchmod(out, st.st_mode & 07777);
    good = ::fsync(out) == 0 && good;
    good = ::close(out) == 0 && good;
  }
  std::error_code ec;
  if (good) fs::rename(part, to, ec);
  if (!good || ec) {
    fs::remove(part, ec);
    return false;
  }
  return true;
}

ExportFile::ExportFile(const fs::path& target, bool waitForReader) {
  const fs::path name = Resolve(target);
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (!S_ISCHR(st.st_mode) && !S_ISBLK(st.st_mode) && !S_ISFIFO(st.st_mode)) return;
    // Neither created nor truncated: only what stands there is opened.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC | (waitForReader ? 0 : O_NONBLOCK));
    if (fd < 0) return;
    if (!::fstat(fd, &st) && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode))) {
      ClearNonBlocking(fd);
      direct_ = StreamOf(fd, "wb");
    } else {
      ::close(fd);
    }
    return;
  }
  atomic_ = std::make_unique<AtomicFile>(name);
  if (!atomic_->ok()) atomic_.reset();
}

ExportFile::~ExportFile() {
  if (direct_ != nullptr) std::fclose(direct_);
}

std::FILE* ExportFile::file() const {
  if (direct_ != nullptr) return direct_;
  return atomic_ != nullptr ? atomic_->file() : nullptr;
}

bool ExportFile::Commit() {
  if (direct_ != nullptr) {
    const bool good = std::fflush(direct_) == 0 && std::ferror(direct_) == 0;
    const bool closed = std::fclose(direct_) == 0;
    direct_ = nullptr;
    return good && closed;
  }
  if (atomic_ == nullptr) return false;
  const bool good = atomic_->Commit();
  atomic_.reset();
  return good;
}

namespace {

// The queue file: its first eight bytes count the tickets drawn, and ticket
// t is a lock on byte kTicketBase + t. Open-file-description locks belong to
// one open of the file, so threads of one process queue too, and the kernel
// drops them when their process ends.
constexpr off_t kTicketBase = 4096;
constexpr uint64_t kTicketLimit = uint64_t{1} << 60;

bool QueueLock(int fd, short type, off_t start, off_t len, bool wait) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  for (;;) {
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// True while another open of the queue holds a ticket in [start, start + len).
bool TicketsAhead(int fd, off_t start, off_t len) {
  if (len <= 0) return false;
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

// Draws the next ticket and holds it; -1 when the queue cannot be used.
int64_t DrawTicket(int fd) {
  // Held only for the read and write of the count.
  if (!QueueLock(fd, F_WRLCK, 0, 8, true)) return -1;
  uint64_t next = 0;
  if (::pread(fd, &next, sizeof next, 0) != static_cast<ssize_t>(sizeof next) || next >= kTicketLimit) next = 0;
  const uint64_t after = next + 1;
  int64_t ticket = -1;
  if (::pwrite(fd, &after, sizeof after, 0) == static_cast<ssize_t>(sizeof after) &&
      QueueLock(fd, F_WRLCK, kTicketBase + static_cast<off_t>(next), 1, false)) {
    ticket = static_cast<int64_t>(next);
  }
  QueueLock(fd, F_UNLCK, 0, 8, false);
  return ticket;
}

// Opens a lock or queue file read-write, created when missing, but never
// through a link: -1 for anything that is no regular file, so nothing is
// created or written where a link points. A pipe never blocks the open.
int OpenLockFile(const fs::path& path) {
  const int fd = ::open(Resolve(path).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  if (!IsRegularDescriptor(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

FileLock::FileLock(const fs::path& path) : path_(path) { fd_ = OpenLockFile(path); }

FileLock::~FileLock() {
  // Closing the descriptor lets the lock go; the ticket goes after it, so
  // the next in turn finds the lock free.
  if (fd_ >= 0) ::close(fd_);
  if (queue_fd_ >= 0) ::close(queue_fd_);
}

bool FileLock::TryLock() {
  if (fd_ < 0) return false;
  if (!held_) held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  return held_;
}

fs::path FileLock::QueueFile(const fs::path& lock) {
  fs::path queue = lock;
  return queue.replace_extension(".queue");
}

bool FileLock::LockInTurn(const std::function<bool()>& pause) {
  if (fd_ < 0) return false;
  if (held_) return true;
  if (queue_fd_ < 0) queue_fd_ = OpenLockFile(QueueFile(path_));
  // Without a queue the lock is still taken, only not in turn.
  const int64_t ticket = queue_fd_ >= 0 ? DrawTicket(queue_fd_) : -1;
  const auto give_up = [&] {
    if (ticket >= 0) QueueLock(queue_fd_, F_UNLCK, kTicketBase + static_cast<off_t>(ticket), 1, false);
    return false;
  };
  if (ticket > 0) {
    while (TicketsAhead(queue_fd_, kTicketBase, static_cast<off_t>(ticket))) {
      if (!pause()) return give_up();
    }
  }
  while (!TryLock()) {
    if (!pause()) return give_up();
  }
  return true;
}

}  // namespace platform
