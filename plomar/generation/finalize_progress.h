#pragma once
// What the "Finalization Steps" window shows of a finalize run: its three
// step marks, its log and its progress bar, driven by the run's keys on the
// UI thread. The window only draws this state.
#include <cstdint>
#include <string>

#include "plomar/generation/finalize_run.h"

namespace plomar::generation {

inline constexpr const char* kFinalizeCongratulations = "Generation finished.  Congratulations.";

class FinalizeProgress {
 public:
  enum class Action { kNone, kCloseWindow, kOpenScriptView };

  // One key of the run. scriptListCount is read when "EventListOK" comes:
  // the bar's maximum.
  Action Handle(const std::string& key, const FinalizeValue& value, int64_t scriptListCount);
  // Appends `text` and a line break; a log left by an earlier run on its
  // closing line gets the break first, so each run starts a line of its own.
  void AppendLine(const std::string& text);
  // The XML progress timer's tick: the operation the writer is at.
  void Tick(int64_t currentEvent);
  // The run's task ended (also at its gate): the progress timer stops, so it
  // cannot bring back a window the user has closed.
  void TaskFinished() { timer_on = false; }

  bool eventListMark = false;
  bool xmlMark = false;
  bool braMark = false;
  std::string log;
  // The form's bar until the first step resets it: visible, half way.
  bool bar_visible = true;
  int64_t bar_maximum = 100;
  int64_t bar_value = 50;
  bool timer_on = false;
};

}  // namespace plomar::generation
