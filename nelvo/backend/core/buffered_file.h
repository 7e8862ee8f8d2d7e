#pragma once
// An output file written through a large buffer of its own. Decodes write a
// few hundred bytes per frame into each of several files; stdio keeps its
// 4 KiB buffer whatever size setvbuf names when it is given no buffer, which
// costs a system call every few records.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/files.h"

namespace nelvo {

class BufferedWriter {
 public:
  static constexpr size_t kDefaultCapacity = 256 * 1024;

  explicit BufferedWriter(size_t capacity = kDefaultCapacity) : capacity_(capacity) {}
  ~BufferedWriter() { Close(); }
  BufferedWriter(const BufferedWriter&) = delete;
  BufferedWriter& operator=(const BufferedWriter&) = delete;

  // Creates (truncates) the file; false when it cannot be opened, and every
  // Put is then skipped. Every file written here is one of the program's own
  // (the trace and the lists in tmp): never written through a link or into
  // a FIFO (platform::OpenOwnFile).
  bool Open(const std::filesystem::path& path, const char* mode = "w+b") {
    Close();
    errno = 0;
    const bool opened = Take(platform::OpenOwnFile(path, mode));
    error_ = opened ? 0 : errno;
    return opened;
  }
  // Writes into `file`, opened by the caller and not yet written to, which
  // keeps it: Close flushes but does not close it. Null: every Put is skipped.
  void Attach(std::FILE* file) {
    Close();
    file_ = file;
    owned_ = false;
    failed_ = false;
    error_ = 0;
    if (file_ == nullptr) return;
    std::setvbuf(file_, nullptr, _IONBF, 0);
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<uint8_t[]>(capacity_);
  }
  bool IsOpen() const { return file_ != nullptr; }

  void Put(const void* data, size_t size) {
    if (file_ == nullptr || size == 0) return;
    if (size > capacity_ - used_) {
      Drain();
      if (size >= capacity_) {
        Write(data, size);
        return;
      }
    }
    std::memcpy(buffer_.get() + used_, data, size);
    used_ += size;
  }

  // Room for `size` more bytes, which the caller fills before the next call:
  // a record built straight in the buffer needs no copy of its own. Null when
  // the file is not open or the size is not below the buffer's capacity.
  uint8_t* Extend(size_t size) {
    if (file_ == nullptr || size >= capacity_) return nullptr;
    if (size > capacity_ - used_) Drain();
    uint8_t* at = buffer_.get() + used_;
    used_ += size;
    return at;
  }

  // Hands everything put so far to the file, visible to its readers.
  bool Flush() {
    if (file_ == nullptr) return false;
    Drain();
    if (std::fflush(file_) != 0) Fail();
    return !failed_;
  }
  // Flushes and closes (an attached file is only flushed); false when any
  // write failed.
  bool Close() {
    if (file_ == nullptr) return !failed_;
    Flush();
    if (owned_ && std::fclose(file_) != 0) Fail();
    file_ = nullptr;
    return !failed_;
  }
  bool failed() const { return failed_; }
  // errno of the first failed write, open or flush; 0 where it gave none.
  int error() const { return error_; }

 private:
  void Fail() {
    if (!failed_) error_ = errno;
    failed_ = true;
  }
  // Owns the file just opened; false for none.
  bool Take(std::FILE* file) {
    file_ = file;
    if (file_ == nullptr) return false;
    owned_ = true;
    // Full buffers go straight to the system, with no second copy in stdio.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    // The buffer's pages are written before they are read: no need to clear.
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<uint8_t[]>(capacity_);
    failed_ = false;
    error_ = 0;
    return true;
  }
  void Drain() {
    Write(buffer_.get(), used_);
    used_ = 0;
  }
  void Write(const void* data, size_t size) {
    // After a failed write (a full disk) the file keeps what it holds: a
    // later piece behind the gap would not follow on from it.
    if (failed_) return;
    if (size != 0 && std::fwrite(data, 1, size, file_) != size) Fail();
  }

  size_t capacity_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t used_ = 0;
  std::FILE* file_ = nullptr;
  bool owned_ = true;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace nelvo
