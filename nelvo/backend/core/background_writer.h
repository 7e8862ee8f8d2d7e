#pragma once
// A buffered writer to a stdio file whose full buffers are written by a
// thread of its own, so that a decode writing hundreds of megabytes goes on
// decoding while the system takes the bytes. Puts come from one thread.
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace nelvo {

class BackgroundWriter {
 public:
  explicit BackgroundWriter(size_t capacity = 256 * 1024) : capacity_(capacity) {}
  ~BackgroundWriter() { Close(); }
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // Writes into `file`, which the caller keeps and must not write to until
  // Detach; null: every Put is skipped.
  void Attach(std::FILE* file);
  // Writes what was put, waits for the thread to end and leaves the file to
  // its owner, flushed. False when any write failed.
  bool Detach();
  bool IsAttached() const { return file_ != nullptr; }
  // Creates (truncates, or with "ab" appends to) a file of its own; false
  // when it cannot be opened, and every Put is then skipped.
  bool Open(const std::filesystem::path& path, const char* mode = "w+b");
  bool IsOpen() const { return file_ != nullptr; }
  // Writes what was put and closes a file of its own (an attached one is
  // left to its owner); false when any write failed.
  bool Close();
  // Runs on each writer's thread before it writes a piece into a file it
  // opened by name, with that name; tests hold a writer there. Empty: none.
  static void SetWriteGate(std::function<void(const std::filesystem::path&)> gate);

  void Put(const void* data, size_t size) {
    if (file_ == nullptr || size == 0) return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
      if (used_ == capacity_) HandOver();
      const size_t n = size < capacity_ - used_ ? size : capacity_ - used_;
      std::memcpy(filling_.get() + used_, bytes, n);
      used_ += n;
      bytes += n;
      size -= n;
    }
  }
  // Everything put so far is in the file, visible to its readers.
  bool Flush() {
    BeginFlush();
    return EndFlush();
  }
  // Flush in two steps, so that several writers write at the same time:
  // Begin hands over what was put, End waits until it is written. Begin's
  // ticket tells Written, which never waits, when what was put before it is
  // in the file (a failed write counts as done: failed() tells it).
  uint64_t BeginFlush() {
    if (file_ == nullptr) return 0;
    HandOver();
    return handed_;
  }
  bool EndFlush();
  bool Written(uint64_t ticket);
  bool failed();
  // errno of the first failed write or flush, taken on the thread that
  // made it; 0 where it gave none.
  int error();

 private:
  // Starts the thread on `file`; `path` is its name when it is one of its own.
  void Start(std::FILE* file, bool owned, const std::filesystem::path& path);
  // Gives the filled buffer to the thread, once it has written the last one.
  void HandOver();
  void WaitIdle(std::unique_lock<std::mutex>& lock);
  void Run();

  // Filled buffers wait in a ring, so that the thread's turns, late on a
  // busy machine, seldom hold the puts up. Buffers are made when first needed.
  static constexpr size_t kRing = 4;
  struct Piece {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
  };

  size_t capacity_;
  std::FILE* file_ = nullptr;
  bool owned_ = false;
  std::filesystem::path path_;  // of a file of its own
  std::unique_ptr<uint8_t[]> filling_;
  size_t used_ = 0;
  Piece ring_[kRing];
  size_t first_ = 0;   // the piece the thread writes next
  size_t queued_ = 0;  // pieces handed over and not yet written
  uint64_t handed_ = 0;   // pieces handed over since Attach
  uint64_t written_ = 0;  // of those, pieces the thread is done with
  bool stop_ = false;
  bool failed_ = false;
  int error_ = 0;
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable idle_;
  std::thread thread_;
};

}  // namespace nelvo
