/*
 * Keeps what is sent to the services in memory, in call order, for a test to look at afterwards.
 * Each fake guards its list with its own mutex and hands out a copy, so reading is possible while
 * other threads still add entries.
 */
#pragma once
// Recording fakes of the service interfaces, for tests.
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/services.h"

namespace platform {

class RecordingBeeper : public Beeper {
 public:
  void Beep(int frequency_hz, int duration_ms) override {
    std::lock_guard<std::mutex> lock(mutex_);
    beeps_.emplace_back(frequency_hz, duration_ms);
  }
  std::vector<std::pair<int, int>> beeps() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return beeps_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<int, int>> beeps_;
};

class RecordingMessageSink : public MessageSink {
 public:
  struct Entry {
    std::string text;
    std::string caption;
  };
  void Message(const std::string& text, const std::string& caption) override {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back({text, caption});
  }
  std::vector<Entry> messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> messages_;
};

// ScopedServices does not install this one; a test that wants it has to do so itself.
class RecordingLogSink : public LogSink {
 public:
  void Line(std::string_view line) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Stores its own string, as the viewed characters need not outlive the call.
    lines_.emplace_back(line);
  }
  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Installs recording fakes for the lifetime of a scope.
class ScopedServices {
 public:
  ScopedServices() {
    SetBeeper(&beeper);
    SetMessageSink(&sink);
  }
  // Runs before the members are destroyed, so the registered pointers are withdrawn while the
  // fakes still exist. It sets null, not the earlier services: an inner scope does not bring back
  // an outer one's fakes.
  ~ScopedServices() {
    SetBeeper(nullptr);
    SetMessageSink(nullptr);
  }
  RecordingBeeper beeper;
  RecordingMessageSink sink;
};

}  // namespace platform
