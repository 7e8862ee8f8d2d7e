#pragma once
// The "BRA Blocks" page's build of one transaction: the job that reads the
// transaction file and builds the blocks of its stream on a worker, into its
// own lists and slot map, and the runner that starts it, hands each step to
// the page on the UI thread and builds again when the user chose another
// transaction meanwhile.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plomar/generation/bra_page_model.h"
#include "plomar/generation/bra_file.h"
#include "plomar/generation/generation_busy.h"
#include "plomar/model/bra_block.h"
#include "plomar/ui/core/task.h"

namespace plomar::generation {

struct BRABuildJob {
  // Taken on the UI thread when the build starts.
  BRATransactionEntry entry;
  BRAStreamSource source;
  int64_t slave = 0;
  std::vector<BRA> packets;  // BRAPacket then: a missing file builds from these
  int endDelayMs = 1000;     // the finished label stays this long

  // Each result is complete before the key that hands it over.
  // "DrawFrame":
  BRASelection selection = BRASelection::kUnchanged;
  BRAStreamChoice choice;
  Module1::BRASlotMap map;
  // "LoadPackets": the file was read into `packets`; or it exists and could
  // not be read, which leaves no packets and no blocks (never those of
  // another stream).
  bool packetsLoaded = false;
  bool readFailed = false;
  // "BuildBlocks": false when the stream names none of the library.
  bool built = false;
  int64_t buildResult = 0;  // as BuildBRABlocks answers
  BRABlockList blocks;
  std::vector<uint16_t> capacity;
};

// UI thread: a copy of the entry, the stream and the packets.
BRABuildJob TakeBRABuildJob(const BRATransactionEntry& entry);

// The worker's steps; posts "StartProcess", "DrawFrame", "LoadPackets"
// (only when a file exists at the path), "BuildBlocks" and "EndProcess".
void RunBRABuild(BRABuildJob& job, const std::function<void(const char* key)>& post,
                 const std::function<void(int ms)>& sleep);

// UI thread, on "DrawFrame": the new choice and slot map in force.
void ApplyBRASelection(BRABuildJob& job, BRAStreamChoice& choice);
// UI thread, on "BuildBlocks": the packets and blocks in force.
void ApplyBRABlocks(BRABuildJob& job);

// Runs builds one at a time on a task of its own. Handlers run on the UI
// thread; none runs once the runner is gone.
class BRABuildRunner {
 public:
  explicit BRABuildRunner(int endDelayMs = 1000);
  ~BRABuildRunner();
  BRABuildRunner(const BRABuildRunner&) = delete;
  BRABuildRunner& operator=(const BRABuildRunner&) = delete;

  // A build key and the job it belongs to.
  std::function<void(const std::string& key, BRABuildJob& job)> onKey;
  // A build could not start because another generation holds the models.
  std::function<void()> onBusy;

  enum class Request { kStarted, kQueued, kBusy };
  // The user chose `entry`. While a build runs nothing more starts; when it
  // has ended, the latest choice is built if it is not the one just built.
  Request Choose(const BRATransactionEntry& entry);
  bool Running() const { return active_; }
  // The entry of the build running or last run.
  const std::optional<BRATransactionEntry>& Building() const { return building_; }

 private:
  Request StartBuild(const BRATransactionEntry& entry);
  void Ended();

  int endDelayMs_;
  bool active_ = false;
  std::optional<BRATransactionEntry> building_;
  std::optional<BRATransactionEntry> wanted_;
  std::shared_ptr<BRABuildJob> job_;
  // Declared before the task: released only after the task has been joined.
  std::unique_ptr<GenerationClaim> claim_;
  ui::Task task_;
};

}  // namespace plomar::generation
