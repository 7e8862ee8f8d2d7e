/*
 * Runs filter and search builds on worker threads and puts their files in place on the owner's
 * thread. A request replaces the waiting job and cancels the running one; the finished job hands
 * back a closure, which is posted and runs only if its generation is still the latest. That
 * closure renames the staged files, publishes the counts and then calls `done`, in this order, so
 * a list told of a result finds both files and counts ready. The mutex guards what owner and
 * worker share, while the generation numbers are touched on the owner's thread alone.
 */
#include "nelvo/backend/views/lists/index_jobs.h"

#include <system_error>
#include <utility>

#include "nelvo/backend/views/lists/list_files.h"
#include "nelvo/backend/views/lists/search_list.h"
#include "platform/files.h"
#include "platform/services.h"

namespace nelvo::views {

namespace {

constexpr const char* kFilterNames[] = {"filter.idx", "filter_ssp.idx", "filter_enum.idx", "filter_int.idx",
                                        "filter_errors.idx"};

void RemoveQuietly(const std::filesystem::path& p) {
  std::error_code ec;
  std::filesystem::remove(p, ec);
}

}  // namespace

// The thread is the last member, so all that Loop uses is built before it starts.
LatestJobWorker::LatestJobWorker(Post post) : post_(std::move(post)), thread_([this] {
  platform::NameThisThread("index jobs");
  Loop();
}) {}

LatestJobWorker::~LatestJobWorker() {
  // With the token gone, calls already posted find an expired weak pointer and do nothing, even if
  // they run after this object's end.
  token_.reset();
  {
    std::lock_guard<std::mutex> lock(shared_->m);
    shared_->stop = true;
    shared_->cancel = true;
  }
  shared_->cv.notify_all();
  thread_.join();
}

void LatestJobWorker::Request(Job job) {
  // Raising the number also outdates a result that is already posted but has not run yet.
  ++latest_;
  {
    std::lock_guard<std::mutex> lock(shared_->m);
    shared_->pending = std::move(job);
    shared_->pendingGeneration = latest_;
    shared_->cancel = true;  // the running job, if any; reset when the new one starts
  }
  shared_->cv.notify_all();
}

void LatestJobWorker::Cancel() {
  ++latest_;
  // Busy turns false at once, though the worker may still be finishing the cancelled job.
  delivered_ = latest_;
  std::lock_guard<std::mutex> lock(shared_->m);
  shared_->pending = nullptr;
  shared_->cancel = true;
}

void LatestJobWorker::Loop() {
  Shared& s = *shared_;
  for (;;) {
    Job job;
    uint64_t generation;
    {
      std::unique_lock<std::mutex> lock(s.m);
      s.cv.wait(lock, [&] { return s.stop || s.pending != nullptr; });
      if (s.stop) return;
      job = std::move(s.pending);
      // A moved-from std::function has no guaranteed state, and the wait tests it for null:
      // without this line the same job could seem to be waiting again.
      s.pending = nullptr;
      generation = s.pendingGeneration;
      // Cleared under the lock that takes the job, so a cancel that comes later cannot be wiped
      // out.
      s.cancel = false;
    }
    // Runs without the lock, so Request and Cancel need not wait for a build.
    Deliver deliver = job(s.cancel);
    {
      // A newer request or Cancel set the flag: nothing of this job is shown.
      std::lock_guard<std::mutex> lock(s.m);
      if (s.cancel || s.stop) continue;
    }
    // The call carries the token and not `this`, since it may run after the worker is destroyed.
    // The generation check catches a request made after the test above.
    post_([token = weakToken_, generation, deliver = std::move(deliver)] {
      const std::shared_ptr<LatestJobWorker*> alive = token.lock();
      if (!alive || (*alive)->latest_ != generation) return;
      (*alive)->delivered_ = generation;
      // Runs after `delivered_` is set: a Cancel made inside it moves that number on, and setting
      // it afterwards would turn it back and leave Busy true.
      if (deliver) deliver();
    });
  }
}

FilterCountsResult BuildStagedFilter(const IndexJobPaths& paths, const FilterSettings& settings,
                                     const std::atomic<bool>* cancel) {
  // Never written through whatever a user left at the name.
  platform::MakeOwnFolder(paths.filterStaging());
  return BuildFilterFiles(paths.sfIdx(), paths.filterStaging(), settings, cancel);
}

bool CommitFilterFiles(const IndexJobPaths& paths) {
  // The loop goes on after a failed rename, so false can mean that some files were moved;
  // RequestFilter then removes all five.
  bool ok = true;
  for (const char* name : kFilterNames) {
    std::error_code ec;
    std::filesystem::rename(paths.filterStaging() / name, paths.folder / name, ec);
    ok = ok && !ec;
  }
  return ok;
}

SearchResult BuildStagedSearch(const IndexJobPaths& paths, const std::string& text, const std::atomic<bool>* cancel) {
  return BuildSearchFile(paths.searchTxt(), paths.sfIdx(), paths.searchStaging(), text, cancel);
}

bool CommitSearchFile(const IndexJobPaths& paths) {
  std::error_code ec;
  std::filesystem::rename(paths.searchStaging(), paths.folder / kSearchFileName, ec);
  return !ec;
}

std::optional<uint64_t> FindSearchStart(const std::filesystem::path& folder, uint32_t ms, uint32_t ns) {
  IndexSource src;
  if (!src.Open(folder / kSearchFileName)) return std::nullopt;
  StartTarget t;
  t.ms = ms;
  t.ns = ns;
  return FindStart(src, t, false, 0);
}

// Two workers, so that a new search does not cancel a running filter, nor the other way round.
IndexJobs::IndexJobs(IndexJobPaths paths, LatestJobWorker::Post post)
    : paths_(std::move(paths)), filter_(post), search_(post) {}

void IndexJobs::RequestFilter(const FilterSettings& settings, std::function<void(const FilterCountsResult&)> done) {
  filter_.Request([paths = paths_, settings, done = std::move(done)](const std::atomic<bool>& cancel) {
    const FilterCountsResult r = BuildStagedFilter(paths, settings, &cancel);
    return LatestJobWorker::Deliver([paths, r, done] {
      // A build that could not read or write its files shows empty lists,
      // never the files of an older filter under the new choice.
      FilterCountsResult shown = r;
      // Commit is reached only for a complete build, so a cut-off one is not moved over the lists'
      // files.
      if (!r.complete || !CommitFilterFiles(paths)) {
        shown = FilterCountsResult{};
        for (const char* name : kFilterNames) RemoveQuietly(paths.folder / name);
      }
      PublishFilterCounts(shown);
      if (done) done(shown);
    });
  });
}

void IndexJobs::RequestSearch(const std::string& text, std::function<void(const SearchResult&)> done) {
  search_.Request([paths = paths_, text, done = std::move(done)](const std::atomic<bool>& cancel) {
    const SearchResult r = BuildStagedSearch(paths, text, &cancel);
    return LatestJobWorker::Deliver([paths, r, done] {
      SearchResult shown = r;
      if (!r.complete || !CommitSearchFile(paths)) {
        shown = SearchResult{};
        RemoveQuietly(paths.folder / kSearchFileName);
      }
      PublishSearchCount(shown);
      if (done) done(shown);
    });
  });
}

void IndexJobs::ForgetTrace() {
  // Cancel comes before the removal, since a result already posted would otherwise put the search
  // file and its count back.
  filter_.Cancel();
  search_.Cancel();
  RemoveQuietly(paths_.folder / kSearchFileName);
  PublishSearchCount(SearchResult{});
}

}  // namespace nelvo::views
