#pragma once
// FINALIZE, SEND TO TG and DIRECT PLAY (and the two File menu items that do
// what the first two do): the finalize run on the window's TaskFinalize, the
// progress window it drives, the XML progress timer and DIRECT PLAY's wait
// for the analyzer on TimerCMD.
#include <functional>
#include <memory>
#include <string>

#include "plomar/generation/direct_play_wait.h"
#include "plomar/generation/finalize_run.h"
#include "plomar/ui/core/task.h"

namespace plomar::mainwindow {

class Window1;

// The window's script, contents, streams and settings for one generation run.
generation::GenerationSnapshot WindowSnapshot(Window1& w, const std::string& scriptVar);

class FinalizeHost {
 public:
  explicit FinalizeHost(Window1& window) : w_(window) {}
  // Binds the buttons, the menu items, the task and the two timers.
  void Bind();
  // A button or menu press: the progress window, then a run when none is
  // active. True when a run started.
  bool Press(generation::FinalizeTarget target);

  const generation::DirectPlayWait& Wait() const { return wait_; }
  // How the analyzer is waited for before a hand-over (tests shorten it).
  generation::AnalyzerPolling handOver;
  // "OpenScriptView": the finalized script window, once it exists.
  static inline std::function<void()> open_script_view;

 private:
  void RunOnWorker(ui::Task& task);
  void UpdateUI(const ui::Dictionary& args);
  void Finished();
  void XmlProgressTick();
  void CommandTick();
  void LockEdits(bool locked);

  Window1& w_;
  std::unique_ptr<generation::FinalizeJob> job_;  // made on the UI thread, run on the worker
  generation::FinalizeOutcome outcome_;           // written by the worker, read when it has ended
  generation::DirectPlayWait wait_;
  bool running_ = false;
};

}  // namespace plomar::mainwindow
