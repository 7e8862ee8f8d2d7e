#pragma once
// DIRECT PLAY's wait for the analyzer: watches its busy and command files on
// the main window's 50 ms timer and says how the injection went. The wait
// begins when the run has written its command line, not at the press, so it
// can neither time out during the run nor take a missing command file for a
// finished one; a run that failed ends it with no text.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace plomar::generation {

inline constexpr const char* kDirectPlayProcessing = "Processing ongoing...";
inline constexpr const char* kDirectPlayComplete = "Action complete...";
inline constexpr const char* kDirectPlayNoResponse = "Warning:  There is not response from the analyzer software...";

// The text for an analyzer result other than 0 in __status.txt.
std::string DirectPlayFailureText(int32_t result);

class DirectPlayWait {
 public:
  // The analyzer's result for the finished command, none when it left none.
  using StatusReader = std::function<std::optional<int32_t>()>;

  // The button was pressed: it stays disabled until the wait ends.
  void Press();
  // The run ended at its gate without writing a line: the button comes back.
  void RunFailed();
  // The run wrote its line: the timer starts and the ticks count from here.
  void LineWritten();

  // One timer tick with what exists now; returns the text to show, if any.
  std::optional<std::string> Tick(bool busyExists, bool commandExists, const StatusReader& status);

  bool ButtonEnabled() const { return !pressed_; }
  bool TimerOn() const { return timer_; }
  int flgCmdProcessed() const { return processed_; }
  int iCmdCheckCounter() const { return counter_; }

  static constexpr int kTickLimit = 20;

 private:
  void End();

  bool pressed_ = false;
  bool timer_ = false;
  int processed_ = 0;
  int counter_ = 0;
};

}  // namespace plomar::generation
