#include "nelvo/backend/core/background_writer.h"

#include <cerrno>

#include "platform/files.h"
#include "platform/services.h"

namespace nelvo {

namespace {
std::mutex g_gateMutex;
std::function<void(const std::filesystem::path&)> g_gate;

void PassGate(const std::filesystem::path& path) {
  std::function<void(const std::filesystem::path&)> gate;
  {
    std::lock_guard lock(g_gateMutex);
    gate = g_gate;
  }
  if (gate && !path.empty()) gate(path);
}
}  // namespace

void BackgroundWriter::SetWriteGate(std::function<void(const std::filesystem::path&)> gate) {
  std::lock_guard lock(g_gateMutex);
  g_gate = std::move(gate);
}

void BackgroundWriter::Attach(std::FILE* file) {
  Close();
  Start(file, false, {});
}

void BackgroundWriter::Start(std::FILE* file, bool owned, const std::filesystem::path& path) {
  if (file == nullptr) return;
  file_ = file;
  owned_ = owned;
  path_ = path;
  if (!filling_) filling_ = std::make_unique_for_overwrite<uint8_t[]>(capacity_);
  used_ = 0;
  first_ = 0;
  queued_ = 0;
  handed_ = 0;
  written_ = 0;
  stop_ = false;
  failed_ = false;
  error_ = 0;
  thread_ = std::thread([this] { Run(); });
}

void BackgroundWriter::Run() {
  platform::NameThisThread("file writer");
  std::unique_lock lock(mutex_);
  while (true) {
    work_.wait(lock, [this] { return queued_ != 0 || stop_; });
    if (queued_ == 0) return;
    // The owner hands pieces over into other slots meanwhile, never this one.
    const Piece& piece = ring_[first_];
    // After a failed write the file keeps what it holds: a later piece
    // behind the gap would not follow on from it.
    const bool skip = failed_;
    lock.unlock();
    PassGate(path_);
    // Flushed here too, so that a piece counted as written is in the file
    // whatever the file's own buffering.
    errno = 0;
    const bool ok =
        skip || (std::fwrite(piece.bytes.get(), 1, piece.size, file_) == piece.size && std::fflush(file_) == 0);
    const int error = ok ? 0 : errno;
    lock.lock();
    if (!ok && !failed_) error_ = error;
    if (!ok) failed_ = true;
    first_ = (first_ + 1) % kRing;
    --queued_;
    ++written_;
    idle_.notify_all();
  }
}

void BackgroundWriter::WaitIdle(std::unique_lock<std::mutex>& lock) {
  idle_.wait(lock, [this] { return queued_ == 0; });
}

void BackgroundWriter::HandOver() {
  if (used_ == 0) return;
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queued_ < kRing; });
  Piece& piece = ring_[(first_ + queued_) % kRing];
  if (!piece.bytes) piece.bytes = std::make_unique_for_overwrite<uint8_t[]>(capacity_);
  piece.bytes.swap(filling_);
  piece.size = used_;
  ++queued_;
  ++handed_;
  used_ = 0;
  work_.notify_one();
}

bool BackgroundWriter::EndFlush() {
  if (file_ == nullptr) return false;
  std::unique_lock lock(mutex_);
  WaitIdle(lock);
  errno = 0;
  if (std::fflush(file_) != 0) {
    if (!failed_) error_ = errno;
    failed_ = true;
  }
  return !failed_;
}

bool BackgroundWriter::Written(uint64_t ticket) {
  if (file_ == nullptr) return true;
  std::lock_guard lock(mutex_);
  return written_ >= ticket;
}

bool BackgroundWriter::failed() {
  std::lock_guard lock(mutex_);
  return failed_;
}

int BackgroundWriter::error() {
  std::lock_guard lock(mutex_);
  return error_;
}

bool BackgroundWriter::Open(const std::filesystem::path& path, const char* mode) {
  Close();
  std::FILE* file = platform::OpenOwnFile(path, mode);
  if (file == nullptr) return false;
  // Full buffers go straight to the system, with no second copy in stdio.
  std::setvbuf(file, nullptr, _IONBF, 0);
  Start(file, true, path);
  return true;
}

bool BackgroundWriter::Close() {
  std::FILE* file = file_;
  const bool owned = owned_;
  bool ok = Detach();
  if (file != nullptr && owned && std::fclose(file) != 0) ok = false;
  owned_ = false;
  path_.clear();
  return ok;
}

bool BackgroundWriter::Detach() {
  if (file_ == nullptr) return true;
  const bool ok = Flush();
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  work_.notify_one();
  thread_.join();
  file_ = nullptr;
  return ok;
}

}  // namespace nelvo
