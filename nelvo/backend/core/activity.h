#pragma once
// What the back end is doing, and the progress and abort flags that every
// long job (recording, conversion, decoding, extraction) publishes or obeys.
// Each value is atomic: a worker thread writes while the GUI thread reads.
#include <atomic>
#include <string>

namespace nelvo {

// The values ActivityState holds.
enum class Activity : int {
  kIdle = 0,
  kReadingTrace = 1,
  kRecording = 3,
  kLiveView = 4,
  kDecoding = 6,
  kMonitorRefresh = 8,
  kOpeningUnit = 9,
  kProcessing = 13,
  kConvertingCapture = 14,
  kConverting = 15,
};

extern std::atomic<int> ActivityState;
inline void SetActivity(Activity a) { ActivityState.store(static_cast<int>(a)); }
// What a file job sets, at its start, its steps and its end (kIdle). A
// capture that runs (a recording, its trigger wait, a live view) keeps the
// activity through a job beside it: the status tick stops a recording at its
// limits and shows its display only while the activity is the capture's.
// The capture's own start and stop set theirs with SetActivity.
void SetJobActivity(Activity a);

extern std::atomic<int> ProgressPercent;
// Second progress value beside ProgressPercent; -1 when an extraction has
// ended.
extern std::atomic<int> ProgressDetail;

// Set while the file job that the top strip's ABORT marked runs: its raw
// conversion, decode or extraction stops at its next check. The file thread
// sets and clears it (FileThread::Abort).
extern std::atomic<bool> AbortAll;

// The status bar's second field: why the last job or command was cut short
// or refused. Any thread may set it; the status tick shows it and never
// rewrites it by itself.
void SetStatusNote(const std::string& text);
std::string StatusNote();
// A refused command's note. It speaks of what was shown when the command
// came: it stands until another note replaces it or EndRefusalNote runs,
// which the start of a recording, a trace open or a decode calls.
void SetRefusalNote(const std::string& text);
void EndRefusalNote();

}  // namespace nelvo
