// The "BRA Blocks" page's build: the job's steps and keys, its own lists, and
// the runner's one-at-a-time rule, its rebuild after a choice made during a
// build and its silence once gone.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plomar/generation/bra_build_task.h"
#include "plomar/generation/generation_busy.h"
#include "plomar/model/module1.h"
#include "plomar/ui/core/ui_dispatch.h"
#include "tests/plomar/generation/bra_fixture.h"
#include "tests/support/temp_base.h"
#include "tests/support/wait.h"

namespace plomar::generation {
namespace {

// Exercises the page build at two levels over one temporary regs.xml. The BraBuild tests take a
// job, run it to its end on the test thread and then apply selection and blocks by hand, checking
// the Module1 globals between the steps. The BraRunner tests leave the run to a BRABuildRunner and
// drain a queue dispatcher, through which the keys reach onKey. Both kinds share the global
// Module1 state, which SetUp fills and TearDown resets, so a build has to be over before TearDown
// clears it.
class BraBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    test::SetUpBraStream();
    // A second stream of set A on the columns the first leaves.
    Stream second = Module1::Streams[0]->DataStream[0];
    second.iHStart = 1;
    second.iHStop = 1;
    Module1::Streams[0]->DataStream.push_back(second);
    // The stream count is a field of its own beside the vector and is raised with it, so that A1
    // counts as a stream as well as A0.
    Module1::Streams[0]->iNumberOfStream = 2;
    txn_ = (base_.path() / "regs.xml").string();
    // The unnamed ofstream is destroyed at the end of the statement, which closes the file, so it
    // is complete before a job reads it. NB=30 matches the thirty values listed, 0 to 29.
    std::ofstream(txn_) << "<Transactions>\n<BRA CMD=\"Write\" SID=\"3\" START=\"0x40\" NB=\"30\" BPB=\"-1\">\n"
                           "<ValueList>\n"
                        << Values(30) << "</ValueList>\n</BRA>\n<BRA CMD=\"Idle\" NV=\"2\"></BRA>\n</Transactions>\n";
  }
  // Streams, blocks and packets are globals and would otherwise carry over into the next test of
  // the process. EventList belongs to Messages and gets its own clear.
  void TearDown() override {
    Module1::ResetGlobals();
    Messages::EventList.clear();
  }
  static std::string Values(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::to_string(i) + "\n";
    return s;
  }
  // The first field is the text of the list entry: for stream A0 it reads "A0 - BRA && " followed
  // by the path.
  BRATransactionEntry Entry(const std::string& stream, const std::string& path) const {
    return {stream + " - BRA && " + path, stream, path};
  }
  // Runs a job on this thread; the keys in order.
  std::vector<std::string> RunJob(BRABuildJob& job) {
    std::vector<std::string> keys;
    // The sleep callback just records its argument, so the test does not wait out the 1000 ms. The
    // start value -1 would show that it was never called.
    int slept = -1;
    RunBRABuild(
        job, [&](const char* key) { keys.emplace_back(key); }, [&](int ms) { slept = ms; });
    EXPECT_EQ(slept, 1000);
    return keys;
  }

  qvo::test::TempBase base_;
  std::string txn_;
};

TEST_F(BraBuild, JobBuildsIntoItsOwnListsUntilTheUiSwapsThemIn) {
  // A single placeholder block makes an early swap visible, because the build itself yields more
  // than two.
  Module1::BRABlocks = {BRABlock{}};
  const auto before = Module1::iFrameBits;
  BRABuildJob job = TakeBRABuildJob(Entry("A0", txn_));
  EXPECT_EQ(RunJob(job),
            (std::vector<std::string>{"StartProcess", "DrawFrame", "LoadPackets", "BuildBlocks", "EndProcess"}));
  // Nothing the page reads changed on the worker.
  EXPECT_EQ(Module1::BRABlocks.size(), 1u);
  EXPECT_TRUE(Module1::BRAPacket.empty());
  EXPECT_EQ(Module1::iFrameBits, before);
  ASSERT_EQ(job.selection, BRASelection::kSelected);
  ASSERT_TRUE(job.built);
  EXPECT_EQ(job.buildResult, 0);
  EXPECT_GT(job.blocks.size(), 2u);

  BRAStreamChoice choice;
  ApplyBRASelection(job, choice);
  EXPECT_EQ(choice, (BRAStreamChoice{0, 0}));
  EXPECT_EQ(Module1::iFrameRows, 48);
  EXPECT_EQ(Module1::iFrameCols, 4);
  // 48 rows times 4 columns give 192 entries.
  EXPECT_EQ(Module1::iFrameBits.size(), 192u);
  // The count is taken before the blocks are applied, since the job's list need not keep its
  // contents once they are swapped in.
  const size_t built = job.blocks.size();
  ApplyBRABlocks(job);
  EXPECT_EQ(Module1::BRABlocks.size(), built);
  EXPECT_EQ(Module1::BRAPacket.size(), 2u);
  // The shift binds tighter than the mask, so this reads bits 2 to 5 of the first header byte. SID
  // 3 from regs.xml sits there as 0x0C, and 0x0C >> 2 is 3.
  EXPECT_EQ(Module1::BRABlocks[0].Header[0] >> 2 & 0x0F, 3);

  // The same as the finalize run's builder gives.
  Module1::BRABlocks.clear();
  // This build reads the packets that ApplyBRABlocks has just put into Module1, so it has to come
  // after that call.
  ASSERT_EQ(Module1::BuildBRABlocks("A0", 0), 0);
  EXPECT_EQ(Module1::BRABlocks.size(), built);
}

TEST_F(BraBuild, MissingFileSkipsLoadPacketsAndBuildsFromThePacketsInMemory) {
  // Fills the packets in memory from the good file before the job is taken; the job's own path
  // leads nowhere.
  ASSERT_EQ(Module1::LoadBRAPackets(txn_), 0);
  BRABuildJob job = TakeBRABuildJob(Entry("A0", (base_.path() / "gone.xml").string()));
  const std::vector<std::string> keys = RunJob(job);
  EXPECT_EQ(keys, (std::vector<std::string>{"StartProcess", "DrawFrame", "BuildBlocks", "EndProcess"}));
  // The progress jumps from 0 to 2.
  std::vector<int> values;
  for (const std::string& k : keys) {
    BRAProgress p;
    // Of the four keys just two yield a visible progress value; the others either have no progress
    // or hide it.
    if (BRAProgressFor(k, p) && p.visible) values.push_back(p.value);
  }
  EXPECT_EQ(values, (std::vector<int>{0, 2}));
  EXPECT_FALSE(job.packetsLoaded);
  ASSERT_TRUE(job.built);
  EXPECT_GT(job.blocks.size(), 2u);
  ApplyBRABlocks(job);
  EXPECT_EQ(Module1::BRAPacket.size(), 2u);
}

TEST_F(BraBuild, StreamOfNoSetChangesNothing) {
  Module1::BRABlocks = {BRABlock{}, BRABlock{}};
  BRABuildJob job = TakeBRABuildJob(Entry("E0", txn_));
  RunJob(job);
  EXPECT_EQ(job.selection, BRASelection::kUnchanged);
  EXPECT_FALSE(job.built);
  // A choice other than the default, so that a selection wrongly applied would show.
  BRAStreamChoice choice{0, 1};
  ApplyBRASelection(job, choice);
  // Applying a job that was not built still hands over its packets but leaves the two placeholder
  // blocks alone.
  ApplyBRABlocks(job);
  EXPECT_EQ(choice, (BRAStreamChoice{0, 1}));
  EXPECT_EQ(Module1::BRABlocks.size(), 2u);
  EXPECT_EQ(Module1::BRAPacket.size(), 2u);  // the file was read all the same
}

// The test thread plays the UI thread.
class BraRunner : public BraBuild {
 protected:
  void SetUp() override {
    BraBuild::SetUp();
    ui::SetUiDispatcher(&ui_);
  }
  // The order matters: the runner goes first, while its dispatcher is still installed, then what
  // it had posted is drained. The dispatcher pointer is cleared before ui_ is destroyed with the
  // fixture, and the globals are reset last, when no build uses them.
  void TearDown() override {
    runner_.reset();
    ui_.RunPending();
    ui::SetUiDispatcher(nullptr);
    BraBuild::TearDown();
  }
  void MakeRunner(int delayMs) {
    runner_ = std::make_unique<BRABuildRunner>(delayMs);
    // Called while the test thread drains the queue, so log_ and choice_ need no lock. The job's
    // results are applied at the key that announces them: the selection at DrawFrame, the blocks
    // at BuildBlocks.
    runner_->onKey = [this](const std::string& key, BRABuildJob& job) {
      log_.push_back(key + " " + job.entry.stream);
      if (key == "DrawFrame") ApplyBRASelection(job, choice_);
      if (key == "BuildBlocks") ApplyBRABlocks(job);
    };
  }
  // Drains the UI side until `done` holds (bounded by kPatience).
  template <class Done>
  bool DrainUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + qvo::test::kPatience;
    while (std::chrono::steady_clock::now() < end) {
      ui_.RunPending();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // Compares whole lines, key and stream together, so builds of A0 and A1 are counted apart.
  size_t Count(const std::string& line) const {
    return static_cast<size_t>(std::count(log_.begin(), log_.end(), line));
  }

  ui::QueueDispatcher ui_;
  std::unique_ptr<BRABuildRunner> runner_;
  std::vector<std::string> log_;
  BRAStreamChoice choice_;
};

TEST_F(BraRunner, ChoiceDuringABuildStartsNoSecondTaskAndIsBuiltAfterwards) {
  MakeRunner(50);
  ASSERT_EQ(runner_->Choose(Entry("A0", txn_)), BRABuildRunner::Request::kStarted);
  EXPECT_TRUE(runner_->Running());
  EXPECT_TRUE(GenerationActive());
  EXPECT_EQ(runner_->Choose(Entry("A1", txn_)), BRABuildRunner::Request::kQueued);
  // While the first runs, no key of a second build arrives.
  ASSERT_TRUE(DrainUntil([&] { return Count("EndProcess A0") == 1; }));
  // Checked straight after the drain that delivered the end of A0, before the queue is drained
  // again.
  EXPECT_EQ(Count("StartProcess A1"), 0u);
  // Waits for the runner to stop as well as for the last key, because GenerationActive is checked
  // below.
  ASSERT_TRUE(DrainUntil([&] { return Count("EndProcess A1") == 1 && !runner_->Running(); }));
  EXPECT_EQ(Count("StartProcess A0"), 1u);
  EXPECT_EQ(Count("StartProcess A1"), 1u);
  // The page ends on the blocks of the transaction chosen last.
  EXPECT_EQ(choice_, (BRAStreamChoice{0, 1}));
  EXPECT_FALSE(GenerationActive());
}

TEST_F(BraRunner, SameChoiceDuringABuildIsNotBuiltTwice) {
  MakeRunner(20);
  ASSERT_EQ(runner_->Choose(Entry("A0", txn_)), BRABuildRunner::Request::kStarted);
  // The answer is kQueued for the same entry too; that no second build follows shows only in the
  // count of StartProcess.
  EXPECT_EQ(runner_->Choose(Entry("A0", txn_)), BRABuildRunner::Request::kQueued);
  ASSERT_TRUE(DrainUntil([&] { return Count("EndProcess A0") == 1 && !runner_->Running(); }));
  // One more drain, to catch a key posted late by a second build.
  ui_.RunPending();
  EXPECT_EQ(Count("StartProcess A0"), 1u);
}

TEST_F(BraRunner, NeverRunsWhileAnotherGenerationIsActive) {
  MakeRunner(0);
  int busy = 0;
  runner_->onBusy = [&] { ++busy; };
  {
    // Holds the generation for this scope, as another run would; the runner has to refuse instead
    // of waiting for it.
    GenerationClaim finalize;
    ASSERT_TRUE(finalize.held());
    EXPECT_EQ(runner_->Choose(Entry("A0", txn_)), BRABuildRunner::Request::kBusy);
    EXPECT_FALSE(runner_->Running());
  }
  ui_.RunPending();
  EXPECT_EQ(busy, 1);
  EXPECT_TRUE(log_.empty());
}

TEST_F(BraRunner, NothingArrivesOnceTheRunnerIsGone) {
  // A longer delay than in the other tests, so that the build is still under way when DrawFrame
  // has been seen.
  MakeRunner(200);
  ASSERT_EQ(runner_->Choose(Entry("A0", txn_)), BRABuildRunner::Request::kStarted);
  ASSERT_TRUE(DrainUntil([&] { return Count("DrawFrame A0") == 1; }));
  const size_t seen = log_.size();
  runner_.reset();  // the window closes during the build
  // Delivers whatever was still queued when the runner went; none of it may reach the log.
  ui_.RunPending();
  EXPECT_EQ(log_.size(), seen);
  EXPECT_FALSE(GenerationActive());
}

}  // namespace
}  // namespace plomar::generation
