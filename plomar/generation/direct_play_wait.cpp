/*
 * Follows one injection from the button press to its final text. LineWritten arms the timer, Tick
 * first waits for the busy file to appear and then for it to go, and each way out passes through
 * End, which enables the button again.
 */
#include "plomar/generation/direct_play_wait.h"

namespace plomar::generation {

std::string DirectPlayFailureText(int32_t result) {
  std::string text = "Action failed: the analyzer answered " + std::to_string(result);
  if (result == -1) text += " (no hardware unit open)";
  if (result == -4) text += " (file not found)";
  return text + ".";
}

void DirectPlayWait::Press() {
  pressed_ = true;
  timer_ = false;
  processed_ = 0;
  counter_ = 0;
}

void DirectPlayWait::RunFailed() { End(); }

void DirectPlayWait::LineWritten() {
  processed_ = 0;
  counter_ = 0;
  timer_ = true;
}

void DirectPlayWait::End() {
  timer_ = false;
  pressed_ = false;
  processed_ = 0;
  counter_ = 0;
}

std::optional<std::string> DirectPlayWait::Tick(bool busyExists, bool commandExists, const StatusReader& status) {
  if (!timer_) return std::nullopt;
  std::optional<std::string> text;
  // Twenty ticks without a busy file are tolerated; the twenty-first ends the wait, about one
  // second in.
  if (processed_ == 0) {
    if (busyExists) {
      processed_ = 1;
      counter_ = 0;
      text = kDirectPlayProcessing;
    } else if (++counter_ > kTickLimit) {
      End();
      return kDirectPlayNoResponse;
    }
  }
  // A vanished command file also counts as finished, so a command whose busy file came and went
  // between two ticks is still noticed.
  if ((processed_ == 1 && !busyExists) || !commandExists) {
    End();
    // No reader, or no result from it, is reported as complete.
    const std::optional<int32_t> result = status ? status() : std::nullopt;
    return result && *result != 0 ? DirectPlayFailureText(*result) : std::string(kDirectPlayComplete);
  }
  return text;
}

}  // namespace plomar::generation
