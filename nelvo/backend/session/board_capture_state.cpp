#include "nelvo/backend/session/board_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

#include "nelvo/backend/core/activity.h"
#include "nelvo/backend/core/tmp_names.h"
#include "nelvo/backend/unit/board_config.h"
#include "nelvo/backend/unit/board_pic.h"
#include "platform/base.h"
#include "platform/files.h"
#include "platform/services.h"

namespace nelvo {

std::atomic<uint32_t> MessageEndOffset{0};
std::atomic<uint32_t> MessageLastOffset{0};
std::atomic<uint32_t> WriteIdx{0};
std::atomic<uint32_t> ReadIdx{0};
std::atomic<uint64_t> FullReadIdx{0};
std::atomic<uint64_t> FullReadIdxAtClose{0};
std::atomic<uint32_t> FrameReadOffset{0};
std::atomic<uint8_t> TriggerSeen{0};
std::atomic<uint8_t> Saving{0};
std::atomic<uint8_t> NewLiveData{0};
std::atomic<uint8_t> RecordClosed{1};
std::atomic<uint32_t> FrameRingOverruns{0};
std::atomic<bool> RecordWriteFailed{false};
std::atomic<bool> RecordWriteFailureUnanswered{false};
std::atomic<int64_t> RecordFramesKept{-1};
std::atomic<bool> LiveViewWriteFailed{false};

std::filesystem::path RecordReservePath() { return platform::Folder("tmp") / ".grabdata.reserve"; }

void NoteRecordWriteFailure() {
  if (RecordWriteFailed.exchange(true)) return;
  RecordWriteFailureUnanswered.store(true);
  platform::DebugLog("Recording: a write failed (disk full), the recording stops\n");
}

void ClearRecordWriteFailure() {
  RecordWriteFailed.store(false);
  RecordWriteFailureUnanswered.store(false);
  RecordFramesKept.store(-1);
  SetRecordingNote("");
}

void NoteLiveViewWriteFailure() {
  if (LiveViewWriteFailed.exchange(true)) return;
  platform::DebugLog("Live view: a write failed (disk full), the live view stops\n");
  SetRecordingNote(kLiveViewDiskFullNote);
}

void ClearLiveViewWriteFailure() {
  LiveViewWriteFailed.store(false);
  if (RecordingNote() == kLiveViewDiskFullNote) SetRecordingNote("");
}

void KeepDiskReserve() {
  if (std::FILE* f = platform::OpenOwnFile(RecordReservePath(), "wb")) {
    const std::vector<char> room(kRecordReserveBytes, 0);
    const bool whole = std::fwrite(room.data(), 1, room.size(), f) == room.size();
    if (std::fclose(f) != 0 || !whole) platform::Remove(RecordReservePath());
  }
}

void GiveUpDiskReserve() { platform::Remove(RecordReservePath()); }

namespace {
std::mutex noteMutex;
std::string note;
}  // namespace

std::string RecordingNote() {
  std::lock_guard<std::mutex> lock(noteMutex);
  return note;
}

void SetRecordingNote(const std::string& text) {
  std::lock_guard<std::mutex> lock(noteMutex);
  // The note shows in the status bar's note field, beside the refusals'.
  if (!text.empty()) SetStatusNote(text);
  else if (!note.empty() && StatusNote() == note) SetStatusNote("");
  note = text;
}

void EndRecordDiskFullNote() {
  std::lock_guard<std::mutex> lock(noteMutex);
  if (note.rfind(kRecordDiskFullNote, 0) != 0) return;
  if (StatusNote() == note) SetStatusNote("");
  note.clear();
}

namespace {
std::mutex liveFileMutex;
bool liveFileStopped = false;
}  // namespace

void StopLiveFile() {
  std::lock_guard<std::mutex> lock(liveFileMutex);
  liveFileStopped = true;
  // The write thread holds the file: it is emptied in place, and anything
  // else standing at its name is left alone (a new file would go unread,
  // and a name removed while held open gives back no room).
  const int fd = platform::OpenOwnDescriptor(LiveFilePath(), O_WRONLY | O_TRUNC);
  if (fd >= 0) ::close(fd);
}

void ReopenLiveFile() {
  std::lock_guard<std::mutex> lock(liveFileMutex);
  liveFileStopped = false;
}

bool AppendLiveFile(const uint8_t* data, size_t n) {
  std::lock_guard<std::mutex> lock(liveFileMutex);
  if (liveFileStopped) return true;
  // Opened for each append so that the write thread reads it meanwhile;
  // only the file the start made, never what stands there instead.
  const int fd = platform::OpenOwnDescriptor(LiveFilePath(), O_WRONLY | O_APPEND);
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < n;) {
    const ssize_t w = ::write(fd, data + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    ok = w > 0;
    if (ok) done += static_cast<size_t>(w);
  }
  return ::close(fd) == 0 && ok;
}

std::filesystem::path RecordFilePath() { return platform::Folder("tmp") / tmpname::kRawCapture; }
std::filesystem::path RecordTracePath() { return platform::Folder("tmp") / tmpname::kCaptureTrace; }
std::filesystem::path LiveFilePath() { return platform::Folder("tmp") / tmpname::kLiveMessages; }

bool TriggerConditionHolds() {
  const TriggerConfig t = Config().Triggers();
  const uint32_t fired = TriggerFired.load();
  return (t.Trigger1Enabled != 0 && (fired & 1) != 0) || (t.Trigger2Enabled != 0 && (fired & 2) != 0);
}

}  // namespace nelvo
