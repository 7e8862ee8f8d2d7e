#pragma once
// Operating-system services behind interfaces: back-end code beeps, shows
// messages and writes debug lines through these; the GUI installs wx-based
// implementations, tests install the recording fakes of fakes.h.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

class Beeper {
 public:
  virtual ~Beeper() = default;
  virtual void Beep(int frequency_hz, int duration_ms) = 0;
};

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // A message box (GUI) or a line on stderr (headless).
  virtual void Message(const std::string& text, const std::string& caption) = 0;
  // As Message; `answered` runs once the message is answered, on the thread
  // that answers it. A worker's box may still stand when this returns.
  virtual void MessageThen(const std::string& text, const std::string& caption, std::function<void()> answered) {
    Message(text, caption);
    if (answered) answered();
  }
};

// Installed services; the defaults are silent (beeper) and stderr (messages).
// The pointers are not owned; pass nullptr to restore the default.
void SetBeeper(Beeper* beeper);
Beeper& GetBeeper();
void SetMessageSink(MessageSink* sink);
MessageSink& GetMessageSink();

// Names the calling thread, as tools that list a process's threads show it
// (at most 15 characters).
void NameThisThread(const char* name);

// Debug lines of every layer go here; discarded unless QVO_DEBUG_LOG names a
// file to append them to, or a log sink is installed (tests).
void DebugLog(std::string_view line);

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Line(std::string_view line) = 0;
};
// Not owned; nullptr removes it.
void SetLogSink(LogSink* sink);

// Sleeping and a monotonic clock.
void SleepMs(int ms);
int64_t MonotonicMs();
int64_t MonotonicUs();

// Starts a shell-free launch of a document with the desktop's default
// application; false when no launcher is available.
bool LaunchDocument(const std::string& path);

}  // namespace platform
