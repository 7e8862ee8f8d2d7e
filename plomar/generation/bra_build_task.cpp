/*
 * Builds the blocks of a chosen transaction on a worker and hands each result over on the UI
 * thread. Choose records the entry and, when no build is active, StartBuild takes the generation
 * claim, copies the inputs into a job and starts the task. RunBRABuild fills that job and posts a
 * key after each step, which reaches onKey together with the job; ApplyBRASelection and
 * ApplyBRABlocks then put its results in force. Ended runs when the task finishes or is killed,
 * and starts over if the wanted entry has changed.
 */
#include "plomar/generation/bra_build_task.h"

#include <system_error>

#include "platform/base.h"
#include "plomar/model/module1.h"

namespace plomar::generation {

BRABuildJob TakeBRABuildJob(const BRATransactionEntry& entry) {
  BRABuildJob job;
  job.entry = entry;
  job.source = FindBRAStream(entry.stream);
  job.slave = Module1::GetSlaveAddress(entry.stream);
  job.packets = Module1::BRAPacket;
  return job;
}

void RunBRABuild(BRABuildJob& job, const std::function<void(const char* key)>& post,
                 const std::function<void(int ms)>& sleep) {
  post("StartProcess");
  job.selection = SelectStream(job.source, job.choice, job.map);
  post("DrawFrame");
  const std::filesystem::path file =
      job.entry.path.empty() ? std::filesystem::path() : platform::NativePath(job.entry.path);
  std::error_code ec;
  if (!file.empty() && std::filesystem::exists(file, ec)) {
    job.packetsLoaded = Module1::ReadBRAPackets(file, job.packets) == 0;
    if (!job.packetsLoaded) {
      job.readFailed = true;
      // ReadBRAPackets leaves the list untouched on failure, so the packets copied at the start
      // must be cleared here.
      job.packets.clear();
    }
    post("LoadPackets");
  }
  if (job.readFailed) {
    job.blocks.clear();
    // Marked built although nothing was, so that ApplyBRABlocks empties the lists in force;
    // buildResult stays 0, and only readFailed tells this case.
    job.built = true;
  } else if (job.source.kind == BRAStreamSource::Kind::kStream) {
    const int64_t rows = Module1::GetRows(job.source.shape.iFrameRows);
    const int64_t columns = Module1::GetColumns(job.source.shape.iFrameColumns);
    if (columns > 0) Module1::StreamCapacity(job.source.definition, rows, columns, job.capacity);
    job.buildResult =
        Module1::BuildBlocks(job.packets, job.capacity, static_cast<uint8_t>(job.slave & 0xFF), job.blocks);
    if (job.buildResult < 0) job.blocks.clear();
    job.built = true;
  }
  post("BuildBlocks");
  // The build still counts as running during this wait, so a choice made now is queued.
  sleep(job.endDelayMs);
  post("EndProcess");
}

void ApplyBRASelection(BRABuildJob& job, BRAStreamChoice& choice) {
  if (job.selection == BRASelection::kUnchanged) return;
  choice = job.choice;
  if (job.selection == BRASelection::kSelected) InstallSlotMap(job.map);
}

// Swaps, so call it once per job: a second call would bring the old lists back.
void ApplyBRABlocks(BRABuildJob& job) {
  if (job.packetsLoaded || job.readFailed) Module1::BRAPacket.swap(job.packets);
  if (!job.built) return;
  Module1::BRABlocks.swap(job.blocks);
  Module1::iCapacity.swap(job.capacity);
}

BRABuildRunner::BRABuildRunner(int endDelayMs) : endDelayMs_(endDelayMs) {
  task_.OnUpdateUI = [this](const ui::Dictionary& args) {
    const auto key = args.find("key");
    if (key == args.end() || !job_ || !onKey) return;
    // The handler may choose again; the job stays alive through it.
    const std::shared_ptr<BRABuildJob> job = job_;
    onKey(ui::AsText(key->second), *job);
  };
  task_.OnFinished = [this] { Ended(); };
  task_.OnKilled = [this] { Ended(); };
}

BRABuildRunner::~BRABuildRunner() = default;

BRABuildRunner::Request BRABuildRunner::Choose(const BRATransactionEntry& entry) {
  // Only the latest choice is kept: while A builds, choosing B and then C builds C alone, and
  // choosing A again builds nothing more.
  wanted_ = entry;
  if (active_) return Request::kQueued;
  return StartBuild(entry);
}

BRABuildRunner::Request BRABuildRunner::StartBuild(const BRATransactionEntry& entry) {
  auto claim = std::make_unique<GenerationClaim>();
  if (!claim->held()) {
    if (onBusy) onBusy();
    return Request::kBusy;
  }
  claim_ = std::move(claim);
  job_ = std::make_shared<BRABuildJob>(TakeBRABuildJob(entry));
  job_->endDelayMs = endDelayMs_;
  building_ = entry;
  active_ = true;
  // The worker of the build before may still be on its way out.
  if (task_.GetState() != ui::Thread::State::NotRunning) task_.Join();
  std::shared_ptr<BRABuildJob> job = job_;
  task_.OnRun = [job](ui::Task& task) {
    RunBRABuild(
        *job,
        [&task](const char* key) {
          task.UpdateUI({{"key", std::string(key)}});
        },
        [&task](int ms) { task.Sleep(ms); });
  };
  task_.Start();
  return Request::kStarted;
}

void BRABuildRunner::Ended() {
  active_ = false;
  // Released before StartBuild, which takes a claim of its own.
  claim_.reset();
  if (wanted_ && building_ && !(*wanted_ == *building_)) StartBuild(*wanted_);
}

}  // namespace plomar::generation
