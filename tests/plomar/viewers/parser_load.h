#pragma once
// A .ktr capture written from records and loaded into the trace parser
// through File > "Open KTR Capture File", waited for until the load has
// ended and its pages are refreshed.
#include <filesystem>
#include <vector>

#include "plomar/ui/core/dialogs.h"
#include "plomar/viewers/ktr_parser.h"
#include "tests/plomar/trace/ktr_fixture.h"
#include "tests/plomar/ui/gui_env.h"

namespace plomar::test {

// False when the menu refused or the load did not end with every record read.
inline bool LoadThroughMenu(viewers::KtrParser& w, ui::ScriptedDialogs& dialogs, const std::filesystem::path& path,
                            const std::vector<KtrRecord>& records) {
  WriteBytes(path, KtrBytes(records));
  dialogs.QueuePath(path.string());
  if (!w.Menu().Dispatch("FileOpenKTRCapture")) return false;
  const bool ended =
      ui::test::PumpUntil([&] {
        return w.TaskLoadKtr().GetState() == ui::Thread::State::NotRunning &&
               w.Model().Frames.size() == records.size() && w.Model().flgResultsPending == 0 &&
               !w.L_ProgressImport().Visible();
      });
  return ended;
}

}  // namespace plomar::test
