#pragma once
// The run handler of the trace parser's load task: read the trace, recompute
// the parity when asked, analyse, check the SSP placement, and tell the
// window through the task's queued events "LoadKtr", "Update", "Finished"
// and "Hide".
#include <filesystem>

namespace plomar::ui {
class Task;
}

namespace plomar {

class TraceModel;

// Runs on the task's worker. `target` is taken once, when the task starts; a
// missing or empty one ends the task without any event.
void RunLoadTask(TraceModel& model, ui::Task& task, const std::filesystem::path& target);

}  // namespace plomar
