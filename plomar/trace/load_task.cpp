#include "plomar/trace/load_task.h"

#include "platform/files.h"
#include "plomar/trace/trace_model.h"
#include "plomar/ui/core/task.h"

namespace plomar {

void RunLoadTask(TraceModel& model, ui::Task& task, const std::filesystem::path& target, int64_t generation) {
  if (target.empty() || !platform::Exists(target)) return;
  model.flgResultsPending = 1;
  task.UpdateUI({{"LoadKtr", generation}});
  task.Sleep(50);
  // The passes give the UI a turn through the task; a kill ends them there.
  struct WorkerScope {
    TraceModel& m;
    ~WorkerScope() { m.Worker = nullptr; }
  } scope{model};
  model.Worker = &task;
  const int64_t r = model.FileLoadKtrRev2(target);
  if (r != 0) {
    // The previous trace stays, and so do its results.
    model.flgResultsPending = 0;
    task.UpdateUI({{"Hide", generation}});
    task.Sleep(50);
    return;
  }
  if (model.flgCheckParity == 1) model.ComputeParity();
  model.AnalyzeCmd();
  model.AnalyzeSSP();
  task.UpdateUI({{"Update", generation}});
  task.UpdateUI({{"Finished", generation}});
  task.Sleep(500);
  task.UpdateUI({{"Hide", generation}});
}

}  // namespace plomar
