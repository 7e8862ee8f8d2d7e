#pragma once
// The filter and search builders run off the GUI thread. Each has one
// worker thread that keeps only the latest request: a newer one cancels the
// job running, whose result is dropped. The files are built beside the ones
// the lists read and moved in place only when the result is delivered on
// the owner's thread, so a list never reads a file half written or with
// the count of another build.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "nelvo/backend/views/lists/filter_index.h"

namespace nelvo::views {

// One worker thread running the latest request. A finished job returns
// what is to run on the owner's thread; `post` carries it there (a GUI
// posts it to its event loop). It runs only when no newer request or
// Cancel came since and the worker still exists. Request, Cancel, the
// destructor and the posted calls all belong to the owner's thread.
class LatestJobWorker {
 public:
  using Deliver = std::function<void()>;
  using Job = std::function<Deliver(const std::atomic<bool>& cancel)>;
  using Post = std::function<void(std::function<void()>)>;

  explicit LatestJobWorker(Post post);
  // Cancels the job running and waits for it; results already posted are
  // dropped.
  ~LatestJobWorker();
  LatestJobWorker(const LatestJobWorker&) = delete;
  LatestJobWorker& operator=(const LatestJobWorker&) = delete;

  void Request(Job job);
  // Drops the result of the running or waiting job.
  void Cancel();
  // A request whose result has not been delivered or dropped yet.
  bool Busy() const { return delivered_ != latest_; }

 private:
  struct Shared {
    std::mutex m;
    std::condition_variable cv;
    Job pending;
    uint64_t pendingGeneration = 0;
    bool stop = false;
    std::atomic<bool> cancel{false};
  };
  void Loop();

  Post post_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  // Owner's thread only; the token is what the posted calls check.
  uint64_t latest_ = 0, delivered_ = 0;
  std::shared_ptr<LatestJobWorker*> token_ = std::make_shared<LatestJobWorker*>(this);
  const std::weak_ptr<LatestJobWorker*> weakToken_ = token_;  // the worker thread's copy
  std::thread thread_;
};

// Paths of the files the filter and search read and write.
struct IndexJobPaths {
  std::filesystem::path folder;  // the tmp folder: sf.idx, search.txt and the lists' files
  std::filesystem::path sfIdx() const { return folder / "sf.idx"; }
  std::filesystem::path searchTxt() const { return folder / "search.txt"; }
  std::filesystem::path filterStaging() const { return folder / "filter_build"; }
  std::filesystem::path searchStaging() const { return folder / "search_sfsmc.idx.build"; }
};

// The five filter files built into the staging folder, and moved in place.
FilterCountsResult BuildStagedFilter(const IndexJobPaths& paths, const FilterSettings& settings,
                                     const std::atomic<bool>* cancel);
bool CommitFilterFiles(const IndexJobPaths& paths);
SearchResult BuildStagedSearch(const IndexJobPaths& paths, const std::string& text, const std::atomic<bool>* cancel);
bool CommitSearchFile(const IndexJobPaths& paths);

// The first found record at or after the time, as a kind change to the
// Search list places it; nullopt keeps the list start.
std::optional<uint64_t> FindSearchStart(const std::filesystem::path& folder, uint32_t ms, uint32_t ns);

// The filter and the search of one program: `done` runs on the owner's
// thread after the files are in place and their counts published.
class IndexJobs {
 public:
  IndexJobs(IndexJobPaths paths, LatestJobWorker::Post post);

  void RequestFilter(const FilterSettings& settings, std::function<void(const FilterCountsResult&)> done);
  void CancelFilter() { filter_.Cancel(); }
  void RequestSearch(const std::string& text, std::function<void(const SearchResult&)> done);
  // A new trace was decoded: what runs for the old one is dropped, and its
  // search result with it (the filter files are not read once it is off).
  void ForgetTrace();
  bool Busy() const { return filter_.Busy() || search_.Busy(); }

 private:
  IndexJobPaths paths_;
  LatestJobWorker filter_, search_;
};

}  // namespace nelvo::views
