#include "nelvo/backend/core/activity.h"

#include <mutex>

namespace nelvo {

std::atomic<int> ActivityState{0};
std::atomic<int> ProgressPercent{0};
std::atomic<int> ProgressDetail{0};
std::atomic<bool> AbortAll{false};

void SetJobActivity(Activity a) {
  int now = ActivityState.load();
  do {
    if (now == static_cast<int>(Activity::kRecording) || now == static_cast<int>(Activity::kLiveView)) return;
  } while (!ActivityState.compare_exchange_weak(now, static_cast<int>(a)));
}

namespace {
std::mutex noteMutex;
std::string note;
bool noteIsRefusal = false;
}  // namespace

void SetStatusNote(const std::string& text) {
  std::lock_guard lock(noteMutex);
  note = text;
  noteIsRefusal = false;
}

void SetRefusalNote(const std::string& text) {
  std::lock_guard lock(noteMutex);
  note = text;
  noteIsRefusal = !text.empty();
}

void EndRefusalNote() {
  std::lock_guard lock(noteMutex);
  if (!noteIsRefusal) return;
  note.clear();
  noteIsRefusal = false;
}

std::string StatusNote() {
  std::lock_guard lock(noteMutex);
  return note;
}

}  // namespace nelvo
