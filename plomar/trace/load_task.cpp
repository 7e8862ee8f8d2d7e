#include "plomar/trace/load_task.h"

#include "platform/files.h"
#include "plomar/trace/trace_model.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/task.h"
#include "plomar/ui/core/ui_dispatch.h"

namespace plomar {

std::string TraceCutText(uint64_t framesKept) {
  std::string digits = std::to_string(framesKept);
  for (size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
  return "The trace holds more frames than the parser can keep: only its first " + digits + " frames were loaded.";
}

void RunLoadTask(TraceModel& model, ui::Task& task, const std::filesystem::path& target, int64_t generation) {
  if (target.empty() || !platform::Exists(target)) return;
  // The passes give the UI a turn through the task; a kill ends them there.
  struct WorkerScope {
    TraceModel& m;
    ~WorkerScope() { m.Worker = nullptr; }
  } scope{model};
  model.Worker = &task;
  // The views are cleared only for a file the reader takes: one refused
  // before the previous trace is dropped keeps that trace, its lists and
  // its analysis as they were, and is not analysed again.
  bool accepted = false;
  const int64_t r = model.FileLoadKtrRev2(target, [&] {
    accepted = true;
    model.flgResultsPending = 1;
    task.UpdateUI({{"LoadKtr", generation}});
    task.Sleep(50);
  });
  if (r != 0 || !accepted) {
    // The previous trace stays, and so do its results.
    model.flgResultsPending = 0;
    task.UpdateUI({{"Hide", generation}});
    task.Sleep(50);
    return;
  }
  if (model.flgCheckParity == 1) model.ComputeParity();
  model.AnalyzeCmd();
  model.AnalyzeSSP();
  // Frames dropped at the limit are never dropped without a word.
  if (model.flgTraceCut == 1) {
    const std::string text = TraceCutText(model.Frames.size());
    ui::GetUiDispatcher().Post([text] { ui::MsgBox(text); });
  }
  task.UpdateUI({{"Update", generation}});
  task.UpdateUI({{"Finished", generation}});
  task.Sleep(500);
  if (model.Probe) model.Probe("LoadTask", 0);
  task.UpdateUI({{"Hide", generation}});
}

}  // namespace plomar
