/*
 * Checks that background jobs deliver only the latest request's result, and only when the owner's
 * loop runs it. The worker thread queues calls through the function from Posted::post(), and the
 * test thread stands in for the loop and runs them with RunAll(), so a test can look at work that
 * is finished but not yet delivered. The later tests put IndexJobs on the same kind of loop with a
 * four-frame trace and check the filter and search files. The loop and whatever jobs capture are
 * declared before the worker, since locals are destroyed in reverse order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "nelvo/backend/views/frame/filter_page.h"
#include "nelvo/backend/views/lists/index_jobs.h"
#include "nelvo/backend/views/lists/search_list.h"
#include "platform/files.h"
#include "tests/nelvo/backend/views/views_support.h"
#include "tests/support/wait.h"

namespace nelvo::views {
namespace {

using test::Rec;
using test::WriteIndex;

// The owner's event loop: the worker posts here, the test runs the calls.
class Posted {
 public:
  // The returned function holds this, so the Posted object must outlive the worker it is given to.
  // It is called on the worker's thread, hence the lock.
  LatestJobWorker::Post post() {
    return [this](std::function<void()> f) {
      std::lock_guard<std::mutex> lock(m_);
      calls_.push_back(std::move(f));
      ++posted_;
    };
  }
  size_t size() {
    std::lock_guard<std::mutex> lock(m_);
    return calls_.size();
  }
  // Calls posted since the start, run or not.
  size_t posted() {
    std::lock_guard<std::mutex> lock(m_);
    return posted_;
  }
  // Runs what was posted so far.
  void RunAll() {
    // The queue is swapped out under the lock and run without it, so a call may post again or ask
    // size() without locking the same mutex twice. What arrives meanwhile waits for the next
    // RunAll().
    std::deque<std::function<void()>> calls;
    {
      std::lock_guard<std::mutex> lock(m_);
      calls.swap(calls_);
    }
    for (auto& f : calls) f();
  }

 private:
  std::mutex m_;
  std::deque<std::function<void()>> calls_;
  size_t posted_ = 0;
};

// Waits for a condition the worker thread brings about; the cap only
// guards against a hang.
bool WaitFor(const std::function<bool()>& cond) {
  // Gives false when the patience runs out, so callers that build on the condition assert the
  // result.
  return qvo::test::WaitUntil(cond, qvo::test::kPatience, std::chrono::milliseconds(5));
}

// Runs the posted calls until the worker has nothing left to deliver.
template <typename W>
bool Settle(W& worker, Posted& loop) {
  // Busy() stays true while a result waits in the loop, so the posted calls have to run inside the
  // wait; watching Busy() alone would time out.
  return WaitFor([&] {
    loop.RunAll();
    return !worker.Busy();
  });
}

// A job that holds until it is cancelled (or times out), then yields `tag`.
LatestJobWorker::Job Holding(std::atomic<bool>& started, std::vector<std::string>& got, std::string tag) {
  // started tells the test that the job runs and is not merely queued. started and got are held by
  // reference and must outlive the job and its delivery; the tag is copied. The job hands back a
  // delivery even after a cancel, so dropping it is up to the worker.
  return [&started, &got, tag](const std::atomic<bool>& cancel) {
    started = true;
    WaitFor([&] { return cancel.load(); });
    return LatestJobWorker::Deliver([&got, tag] { got.push_back(tag); });
  };
}

LatestJobWorker::Job Quick(std::vector<std::string>& got, std::string tag) {
  return
      [&got, tag](const std::atomic<bool>&) { return LatestJobWorker::Deliver([&got, tag] { got.push_back(tag); }); };
}

TEST(LatestJobWorker, ANewRequestSupersedesTheRunningOne) {
  Posted loop;
  std::vector<std::string> got;
  std::atomic<bool> started{false};
  LatestJobWorker worker(loop.post());
  worker.Request(Holding(started, got, "old"));
  ASSERT_TRUE(WaitFor([&] { return started.load(); }));
  // Sent only once the first job is running, so it has to cancel that job and not just replace a
  // queued one.
  worker.Request(Quick(got, "new"));
  ASSERT_TRUE(Settle(worker, loop));
  EXPECT_EQ(got, std::vector<std::string>{"new"});
}

TEST(LatestJobWorker, AResultIsDeliveredOnceAndOnlyOnTheOwnersLoop) {
  Posted loop;
  std::vector<std::string> got;
  LatestJobWorker worker(loop.post());
  worker.Request(Quick(got, "one"));
  ASSERT_TRUE(WaitFor([&] { return loop.size() == 1; }));
  EXPECT_TRUE(got.empty());  // nothing runs on the worker's thread
  EXPECT_TRUE(worker.Busy());
  ASSERT_TRUE(Settle(worker, loop));
  EXPECT_EQ(got, std::vector<std::string>{"one"});
  EXPECT_EQ(loop.size(), 0u);
  // A later request is delivered in its turn. The worker runs one job after
  // the other, so a second post of the first result came before it.
  worker.Request(Quick(got, "two"));
  ASSERT_TRUE(Settle(worker, loop));
  EXPECT_EQ(got, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(loop.posted(), 2u);
}

TEST(LatestJobWorker, AResultPostedBeforeANewerRequestIsDropped) {
  Posted loop;
  std::vector<std::string> got;
  LatestJobWorker worker(loop.post());
  worker.Request(Quick(got, "first"));
  ASSERT_TRUE(WaitFor([&] { return loop.size() == 1; }));
  // The first result already waits in the loop, so it can only be dropped when its posted call
  // runs.
  worker.Request(Quick(got, "second"));
  ASSERT_TRUE(Settle(worker, loop));
  EXPECT_EQ(got, std::vector<std::string>{"second"});
}

TEST(LatestJobWorker, CancelDropsTheResult) {
  Posted loop;
  std::vector<std::string> got;
  std::atomic<bool> started{false};
  LatestJobWorker worker(loop.post());
  worker.Request(Holding(started, got, "held"));
  ASSERT_TRUE(WaitFor([&] { return started.load(); }));
  worker.Cancel();
  // Busy() falls at once, although the held job may still be on its way out.
  EXPECT_FALSE(worker.Busy());
  // Once a later request is delivered, the cancelled job has ended and
  // whatever it posted has run before.
  worker.Request(Quick(got, "later"));
  ASSERT_TRUE(Settle(worker, loop));
  EXPECT_EQ(got, std::vector<std::string>{"later"});
}

TEST(LatestJobWorker, NoResultAfterTheOwnerIsGone) {
  Posted loop;
  std::vector<std::string> got;
  {
    // The worker goes while its result is still queued, so the posted call must do nothing when it
    // runs after its owner's end.
    LatestJobWorker worker(loop.post());
    worker.Request(Quick(got, "posted"));
    ASSERT_TRUE(WaitFor([&] { return loop.size() == 1; }));
  }
  loop.RunAll();
  EXPECT_TRUE(got.empty());
  // Gone while a job runs: the job is cancelled, joined, and posts nothing.
  std::atomic<bool> started{false};
  {
    LatestJobWorker worker(loop.post());
    worker.Request(Holding(started, got, "running"));
    ASSERT_TRUE(WaitFor([&] { return started.load(); }));
  }
  EXPECT_EQ(loop.size(), 0u);
  loop.RunAll();
  EXPECT_TRUE(got.empty());
}

// The frame number is also the high time word, and the low one is 1000 times it: frame 3 is at (3,
// 3000). The tests give device n bit n of classBits.
IndexRecord IndexJobsFrame(uint32_t frame, uint32_t flags, uint32_t classBits) {
  IndexRecord r = Rec(kIdxFrame, frame, frame, 1000 * frame, classBits);
  r.messageFlags = flags;
  return r;
}

std::vector<uint32_t> IndexJobsFrames(const std::filesystem::path& p) { return test::FrameNumbers(p); }

class IndexJobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    paths.folder = base_.path();
    // Frames 1-4: device 1 writes 1 and 3, device 2 writes 2, a ping 4.
    WriteIndex(paths.sfIdx(), {IndexJobsFrame(1, kMsgWrite | kMsgAck, 1u << 1), IndexJobsFrame(2, kMsgWrite | kMsgAck, 1u << 2),
                               IndexJobsFrame(3, kMsgWrite | kMsgAck, 1u << 1), IndexJobsFrame(4, kMsgPing, 0)});
    // One line per index record, in the same order. The temporary stream is closed at the end of
    // the statement, so the text is written out before a job reads it.
    std::ofstream(paths.searchTxt()) << "00000001-001000;00000000;write dev 1\n"
                                        "00000002-002000;00000136;write dev 2\n"
                                        "00000003-003000;00000272;write dev 1\n"
                                        "00000004-004000;00000408;ping\n";
  }
  qvo::test::TempBase base_;
  IndexJobPaths paths;
  Posted loop;
};

TEST_F(IndexJobsTest, TheListsFilesChangeOnlyWhenTheResultIsDelivered) {
  IndexJobs jobs(paths, loop.post());
  std::vector<uint64_t> counts;
  jobs.RequestFilter({kFilterInclude, 1u << 1, kKindWrite},
                     [&](const FilterCountsResult& r) { counts.push_back(r.filter); });
  ASSERT_TRUE(WaitFor([&] { return loop.size() == 1; }));
  EXPECT_FALSE(platform::Exists(paths.folder / "filter.idx"));  // built aside until delivered
  ASSERT_TRUE(Settle(jobs, loop));
  EXPECT_EQ(counts, std::vector<uint64_t>{2});
  EXPECT_EQ(IndexJobsFrames(paths.folder / "filter.idx"), (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(g_indexCounts.filter.load(), 2u);
  for (const char* name : {"filter_ssp.idx", "filter_enum.idx", "filter_int.idx", "filter_errors.idx"})
    EXPECT_TRUE(platform::Exists(paths.folder / name)) << name;

  // Two requests in a row: the files in place are the second one's.
  counts.clear();
  jobs.RequestFilter({kFilterInclude, 1u << 1, kKindWrite},
                     [&](const FilterCountsResult& r) { counts.push_back(r.filter); });
  jobs.RequestFilter({kFilterExclude, 1u << 1, kKindWrite},
                     [&](const FilterCountsResult& r) { counts.push_back(r.filter); });
  ASSERT_TRUE(Settle(jobs, loop));
  // Both choices count 2 frames, so the number cannot tell them apart. The single entry shows that
  // the first callback never ran, and frames 2 and 4 in the file show which choice is in place.
  EXPECT_EQ(counts, std::vector<uint64_t>{2});
  EXPECT_EQ(IndexJobsFrames(paths.folder / "filter.idx"), (std::vector<uint32_t>{2, 4}));
}

TEST_F(IndexJobsTest, SearchWritesTheHitsAndPlacesTheListAtTheTopTime) {
  IndexJobs jobs(paths, loop.post());
  std::vector<uint64_t> counts;
  jobs.RequestSearch("dev 1", [&](const SearchResult& r) { counts.push_back(r.count); });
  ASSERT_TRUE(Settle(jobs, loop));
  EXPECT_EQ(counts, std::vector<uint64_t>{2});
  EXPECT_EQ(g_indexCounts.search.load(), 2u);
  EXPECT_EQ(IndexJobsFrames(paths.folder / kSearchFileName), (std::vector<uint32_t>{1, 3}));
  // The result is the position of the first hit at or after the time. (2, 0) lies between the hits
  // on frames 1 and 3 and gives 1; (3, 3001) is past the last hit at (3, 3000) and gives nothing,
  // as does a folder that has no search file.
  EXPECT_EQ(FindSearchStart(paths.folder, 1, 1000), 0u);
  EXPECT_EQ(FindSearchStart(paths.folder, 2, 0), 1u);
  EXPECT_EQ(FindSearchStart(paths.folder, 3, 3001), std::nullopt);
  EXPECT_EQ(FindSearchStart(paths.folder / "none", 0, 0), std::nullopt);
}

TEST_F(IndexJobsTest, AFailedBuildLeavesNoOlderFilesUnderTheNewChoice) {
  IndexJobs jobs(paths, loop.post());
  // Excluding nothing keeps all four frames. The callback may be null.
  jobs.RequestFilter({kFilterExclude, 0, 0}, nullptr);
  jobs.RequestSearch("write", nullptr);
  ASSERT_TRUE(Settle(jobs, loop));
  ASSERT_EQ(IndexJobsFrames(paths.folder / "filter.idx").size(), 4u);
  ASSERT_EQ(IndexJobsFrames(paths.folder / kSearchFileName).size(), 3u);

  // The search text stays, but filter and search both need the index, so both builds fail. Each
  // still calls back, with a count of 0, and the files of the earlier requests are taken away.
  platform::Remove(paths.sfIdx());
  bool filterDone = false, searchDone = false;
  jobs.RequestFilter({kFilterExclude, 0, 0}, [&](const FilterCountsResult& r) {
    filterDone = true;
    EXPECT_EQ(r.filter, 0u);
  });
  jobs.RequestSearch("write", [&](const SearchResult& r) {
    searchDone = true;
    EXPECT_EQ(r.count, 0u);
  });
  ASSERT_TRUE(Settle(jobs, loop));
  EXPECT_TRUE(filterDone);
  EXPECT_TRUE(searchDone);
  EXPECT_FALSE(platform::Exists(paths.folder / "filter.idx"));
  EXPECT_FALSE(platform::Exists(paths.folder / kSearchFileName));
  EXPECT_EQ(g_indexCounts.filter.load(), 0u);
  EXPECT_EQ(g_indexCounts.search.load(), 0u);
}

TEST_F(IndexJobsTest, ANewTraceDropsTheOldSearchAndWhatStillRuns) {
  IndexJobs jobs(paths, loop.post());
  jobs.RequestSearch("write", nullptr);
  ASSERT_TRUE(Settle(jobs, loop));
  ASSERT_TRUE(platform::Exists(paths.folder / kSearchFileName));
  int delivered = 0;
  jobs.RequestFilter({kFilterExclude, 0, 0}, [&](const FilterCountsResult&) { ++delivered; });
  jobs.RequestSearch("write", [&](const SearchResult&) { ++delivered; });
  // The loop has not run since the requests, so whether their jobs are waiting, running or already
  // posted, neither may deliver.
  jobs.ForgetTrace();
  EXPECT_FALSE(jobs.Busy());
  loop.RunAll();
  EXPECT_FALSE(platform::Exists(paths.folder / kSearchFileName));
  EXPECT_EQ(g_indexCounts.search.load(), 0u);
  // Once the new trace's filter and search are delivered, the dropped jobs
  // have ended and whatever they posted has run before.
  int fresh = 0;
  jobs.RequestFilter({kFilterExclude, 0, 0}, [&](const FilterCountsResult&) { ++fresh; });
  jobs.RequestSearch("ping", [&](const SearchResult&) { ++fresh; });
  ASSERT_TRUE(Settle(jobs, loop));
  // Both arrive: a filter and a search do not supersede each other, as two filters would.
  EXPECT_EQ(fresh, 2);
  EXPECT_EQ(delivered, 0);
  EXPECT_EQ(IndexJobsFrames(paths.folder / kSearchFileName), (std::vector<uint32_t>{4}));
}

}  // namespace
}  // namespace nelvo::views
