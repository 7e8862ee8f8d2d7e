#pragma once
// The run handler of the trace parser's load task: read the trace, recompute
// the parity when asked, analyse, check the SSP placement, and tell the
// window through the task's queued events "LoadKtr", "Update", "Finished"
// and "Hide". A trace cut at the frame limit is reported once, after the
// analysis.
#include <cstdint>
#include <filesystem>
#include <string>

namespace plomar::ui {
class Task;
}

namespace plomar {

class TraceModel;

// The message shown after a load that stopped at the frame limit.
std::string TraceCutText(uint64_t framesKept);

// Runs on the task's worker. `target` is taken once, when the task starts; a
// missing or empty one ends the task without any event, a file the reader
// refuses before it drops the previous trace (one it cannot open or measure,
// or whose first record is no frame record) with "Hide" only, the previous
// trace and its results untouched. Each event carries
// `generation` as its value, so the window can drop the events of a load it
// stopped.
void RunLoadTask(TraceModel& model, ui::Task& task, const std::filesystem::path& target, int64_t generation = 0);

}  // namespace plomar
