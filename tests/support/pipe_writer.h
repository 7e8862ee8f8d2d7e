#pragma once
// Lets go a reader held in its open of a FIFO: once the test's own bound has
// passed, the writing end is opened and closed again every 100 ms while a
// reader has the FIFO open, so code that waits for a writer fails its test
// (with an empty pipe) instead of holding the suite for ever.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>

namespace qvo::test {

class PipeWriter {
 public:
  PipeWriter(std::filesystem::path pipe, std::chrono::milliseconds bound)
      : pipe_(std::move(pipe)), thread_([this, bound] {
          const auto deadline = std::chrono::steady_clock::now() + bound;
          std::unique_lock lock(mutex_);
          while (!done_) {
            if (std::chrono::steady_clock::now() >= deadline) {
              // Without a reader this open fails at once (ENXIO).
              const int fd = ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK);
              if (fd >= 0) {
                ::close(fd);
                wrote_ = true;
              }
            }
            changed_.wait_for(lock, std::chrono::milliseconds(100));
          }
        }) {}
  ~PipeWriter() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  PipeWriter(const PipeWriter&) = delete;
  PipeWriter& operator=(const PipeWriter&) = delete;

  // True once a reader was found waiting on the FIFO after the bound.
  bool Wrote() {
    std::lock_guard lock(mutex_);
    return wrote_;
  }

 private:
  std::filesystem::path pipe_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  bool wrote_ = false;
  std::thread thread_;
};

}  // namespace qvo::test
