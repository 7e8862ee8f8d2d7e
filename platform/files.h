#pragma once
// File access with Windows-like letter-case rules and atomic saves.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The path as it exists on disk: when the exact path is missing, each
// component is matched without regard to letter case. A path with no match
// comes back unchanged (a new file keeps the spelling it was given, below
// the parent folders found on disk).
std::filesystem::path Resolve(const std::filesystem::path& path);

bool Exists(const std::filesystem::path& path);

// True when a file can be written there: an existing regular file that is
// not read-only (no write bit, whoever runs the program: a read-only file is
// never replaced), or a new file in an existing, writable folder.
bool CanWriteFile(const std::filesystem::path& file);

// Removes the file (resolved); true when it is gone afterwards.
bool Remove(const std::filesystem::path& path);

// True for an existing regular file (resolved), not a folder, device or pipe.
bool IsRegularFile(const std::filesystem::path& path);
// The same for what an open descriptor names (a file may change between a
// look at its name and its open).
bool IsRegularDescriptor(int fd);

// The one rule for every file the programs open by name.
//
// To read (mode "r" or "r+"): the open never blocks (O_NONBLOCK, cleared once
// open) and only a regular file is kept, links followed; a folder, FIFO,
// device or socket gives nullptr, as a missing file does.
std::FILE* OpenRegular(const std::filesystem::path& path, const char* mode = "rb");
// The same as a descriptor; `flags` is O_RDONLY or O_RDWR (plus O_CLOEXEC and
// the like). -1 for anything but a regular file.
int OpenRegularDescriptor(const std::filesystem::path& path, int flags);

// To write a file the programs keep under a fixed name of their own (in
// `tmp` or the base folder), mode "w", "w+", "a", "a+" or "r+": never
// through a link and never into a FIFO or a device. The name is opened with
// O_NOFOLLOW | O_NONBLOCK and used only when it is a regular file; anything
// else standing there (a link, dangling or not, a FIFO, a device node) is
// removed and the file created afresh. Only for names nobody else holds
// open while they are replaced. nullptr when that fails (a folder there, no
// room, no rights); for "r+" a missing file too.
std::FILE* OpenOwnFile(const std::filesystem::path& path, const char* mode);
// The same as a descriptor, `flags` as for ::open (O_WRONLY, O_RDWR, O_CREAT,
// O_TRUNC, O_APPEND, ...); -1 on failure.
int OpenOwnDescriptor(const std::filesystem::path& path, int flags, int perms = 0666);
// A scratch folder the programs keep under a fixed name of their own, made
// before anything is written into it: a real folder at the name is used as
// it is; anything else there (a link, dangling or not, even to a folder, a
// FIFO, a device, a file) is removed and the folder made afresh. The name is
// used as given; the folders above it are made when missing and followed
// through links. False when no folder can be made there.
bool MakeOwnFolder(const std::filesystem::path& path);
// True when something stands at the name that is no regular file (a link,
// FIFO, device, socket or folder); false for a regular file or nothing.
bool IsForeignAtName(const std::filesystem::path& path);

// To create a file only where nothing stands yet (O_CREAT | O_EXCL, mode
// "w" or "w+"): a link at the name, dangling or not, is never followed, and
// a FIFO, a device or an existing file of that name (letter case as Resolve
// finds it) is left as it is and never opened. nullptr then, or when the
// file cannot be created.
std::FILE* CreateNewFile(const std::filesystem::path& path, const char* mode = "wb");

// Whole file as bytes; nullopt when it cannot be read or is no regular file.
std::optional<std::string> ReadFile(const std::filesystem::path& path);

// Size in bytes, or -1.
long long FileSize(const std::filesystem::path& path);

// Writes the bytes under a temporary name in the same folder, then renames it
// over the target, so a failed save never leaves a truncated file.
bool AtomicWrite(const std::filesystem::path& path, std::string_view bytes);

// Copies `from` over `to` under a temporary name beside the target first, so
// a failed copy leaves the old target and no stub. Paths are used as given;
// only a regular file is copied, and the temporary name is written as an own
// file (OpenOwnDescriptor), never through what stands there.
bool CopyReplacing(const std::filesystem::path& from, const std::filesystem::path& to);
// A whole copy of the regular file `from` into `to`, written as an own file
// (OpenOwnFile's rule) in place, with no sync; false when `from` is no
// regular file or a read or write fails.
bool CopyIntoOwnFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes from `folder` the temporary files ".<name>.tmp<pid>_<n>" that
// saves of a process no longer running left there (a killed save). Files of
// a running process, and every other name, stay.
void RemoveStaleSaveFiles(const std::filesystem::path& folder);

// The same for writers that stream: write to file(), then Commit(). Without a
// successful Commit the temporary file is removed and the target is untouched.
class AtomicFile {
 public:
  explicit AtomicFile(const std::filesystem::path& target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool ok() const { return file_ != nullptr && !failed_; }
  std::FILE* file() { return file_; }
  bool Write(std::string_view bytes);
  // Flushes, syncs and renames; false (target untouched) on any failure.
  bool Commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

// A user-chosen output that may be a device or a pipe. A device or a FIFO at
// the name (links followed) is written as it is, never replaced by a file;
// anything else is written as an AtomicFile beside the name and renamed over
// it by Commit, so a failed write keeps the earlier file of that name. A
// FIFO's open waits for a reader when `waitForReader`; otherwise a FIFO that
// nobody reads is refused at once. A folder or a socket there is refused.
class ExportFile {
 public:
  explicit ExportFile(const std::filesystem::path& target, bool waitForReader = true);
  ~ExportFile();
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;

  bool ok() const { return file() != nullptr; }
  std::FILE* file() const;
  // True when the target is written as it is (a device or a FIFO).
  bool direct() const { return direct_ != nullptr; }
  // Closes the device or pipe, or puts the whole file in place; false on any
  // failure (a regular target then stays as it was).
  bool Commit();

 private:
  std::unique_ptr<AtomicFile> atomic_;
  std::FILE* direct_ = nullptr;
};

// An advisory lock on a file (created when missing) that every process and
// thread taking it shares: whoever holds it runs, the others wait. Released
// by the destructor. The lock and queue files are used only as regular
// files, never through a link.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // False when the lock file cannot be opened or is no regular file (a link,
  // even to one, included).
  bool ok() const { return fd_ >= 0; }
  // Takes the lock if nobody holds it; true when held.
  bool TryLock();
  // Takes the lock in the order its callers came: each draws a ticket from
  // the queue file beside the lock (QueueFile) and tries the lock only once
  // every earlier ticket is gone, so a holder's next call queues behind those
  // already waiting. A holder that only uses TryLock still excludes everyone
  // and is waited for. `pause` runs between tries and returns false to give
  // up (the lock is then not held). A ticket dies with its process. A queue
  // file that cannot be opened or is no regular file is not used: the lock
  // is then taken, only not in turn.
  bool LockInTurn(const std::function<bool()>& pause);
  bool held() const { return held_; }

  // "<lock file without extension>.queue".
  static std::filesystem::path QueueFile(const std::filesystem::path& lock);

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  int queue_fd_ = -1;
  bool held_ = false;
};

}  // namespace platform
