/*
 * Holds the installed beeper, message sink and log sink as atomic pointers, and wraps the logging,
 * clock, thread and process calls. The getters fall back to the built-in objects while nothing is
 * installed, so callers need no null check. An installed object must outlive its use, as only its
 * address is kept.
 */
#include "platform/services.h"

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace platform {

namespace {

class SilentBeeper : public Beeper {
 public:
  void Beep(int, int) override {}
};

class StderrSink : public MessageSink {
 public:
  void Message(const std::string& text, const std::string& caption) override {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  }
};

SilentBeeper g_silent;
StderrSink g_stderr;
std::atomic<Beeper*> g_beeper{nullptr};
std::atomic<MessageSink*> g_sink{nullptr};
std::atomic<LogSink*> g_log_sink{nullptr};

}  // namespace

void SetBeeper(Beeper* beeper) { g_beeper.store(beeper); }
Beeper& GetBeeper() {
  // Loaded once, so the test and the use see the same pointer even if another thread replaces it.
  Beeper* b = g_beeper.load();
  return b != nullptr ? *b : g_silent;
}
void SetMessageSink(MessageSink* sink) { g_sink.store(sink); }
MessageSink& GetMessageSink() {
  MessageSink* s = g_sink.load();
  return s != nullptr ? *s : g_stderr;
}

void SetLogSink(LogSink* sink) { g_log_sink.store(sink); }

void NameThisThread(const char* name) { pthread_setname_np(pthread_self(), name); }

void DebugLog(std::string_view line) {
  if (LogSink* sink = g_log_sink.load()) sink->Line(line);
  // Read once, on the first call; a later change of the variable has no effect.
  static const char* target = std::getenv("QVO_DEBUG_LOG");
  if (target == nullptr || *target == '\0') return;
  static std::mutex mutex;
  // Keeps the appends of this process's threads apart; closing the file after each one hands the
  // bytes to the system at once.
  std::lock_guard<std::mutex> lock(mutex);
  if (std::FILE* f = std::fopen(target, "ab")) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
}

void SleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int64_t MonotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t MonotonicUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

bool LaunchDocument(const std::string& path) {
  // No shell: the path goes to the opener as one argument.
  // The opener runs in a grandchild, so nothing is left to reap.
  pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // execlp returns only on failure. _exit then ends the process without running the parent's
    // exit handlers or flushing copies of its stdio buffers.
    if (::fork() == 0) {
      ::execlp("xdg-open", "xdg-open", path.c_str(), static_cast<char*>(nullptr));
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return true;
}

}  // namespace platform
