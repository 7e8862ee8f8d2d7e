#pragma once
// The update check's transfers over HTTPS: the version text and the release
// archive. Only https addresses are requested and followed, the server's
// certificate and name are verified, and sizes and time are capped. The
// archive goes to a temporary file beside the chosen one and takes its name
// only when it is complete and, when a hash is given, matches it; it is never
// opened or run. Both calls block: run them off the UI thread.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace plomar::workspace {

struct TransferOptions {
  std::string caFile;  // trust only this CA bundle (tests); empty: the system's
  long connectTimeoutS = 10;
  long lowSpeedBytes = 1;   // slower than this many bytes a second ...
  long lowSpeedTimeS = 30;  // ... for this many seconds ends the transfer
  long textTimeoutS = 60;   // the whole version text
  uint64_t maxText = 64 * 1024;
  uint64_t maxArchive = uint64_t{1} << 30;
};

enum class TransferStatus {
  kOk,
  kRefused,           // not an https address: nothing was requested
  kUnreachable,       // no connection, or the certificate did not pass
  kInsecureRedirect,  // redirected to an address that is not https
  kHttpStatus,        // an answer other than 200
  kTooLarge,
  kTimedOut,
  kIncomplete,
  kHashMismatch,
  kCancelled,
  kWriteFailed,
};

struct TransferResult {
  TransferStatus status = TransferStatus::kUnreachable;
  long httpStatus = 0;
  std::string body;  // the version text
};

// The text the window shows for the end of an archive download.
std::string DownloadMessage(const TransferResult& result);

TransferResult FetchUpdateText(const std::string& address, const TransferOptions& options,
                               const std::atomic<bool>* cancel = nullptr);

// progress(received, expected or 0) runs on the calling thread.
TransferResult DownloadArchive(const std::string& address, const std::filesystem::path& target,
                               const std::string& sha256, const TransferOptions& options,
                               const std::atomic<bool>* cancel = nullptr,
                               const std::function<void(uint64_t, uint64_t)>& progress = {});

// Lower-case hex SHA-256 of a file; empty when it cannot be read.
std::string FileSha256(const std::filesystem::path& file);

// One transfer on a thread of its own. Its result reaches `done` on the UI
// thread through the UI dispatcher; the progress counters may be read from
// any thread. Destroying the job cancels it and waits for its thread; a
// result not yet delivered is then dropped.
class TransferJob {
 public:
  using Work = std::function<TransferResult(const std::atomic<bool>& cancel, TransferJob& job)>;
  TransferJob() = default;
  ~TransferJob();
  TransferJob(const TransferJob&) = delete;
  TransferJob& operator=(const TransferJob&) = delete;

  void Start(Work work, std::function<void(const TransferResult&)> done);
  void Cancel() { cancel_->store(true); }
  bool Running() const { return running_->load(); }
  // Set by the work while it runs.
  std::atomic<uint64_t> received{0};
  std::atomic<uint64_t> expected{0};

 private:
  std::thread thread_;
  std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> running_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace plomar::workspace
