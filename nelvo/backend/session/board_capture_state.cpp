#include "nelvo/backend/session/board_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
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

namespace {
std::mutex causeMutex;
WriteFailure recordCause;

// What a note says of the cause: the disk, or the file.
std::string CauseText(const WriteFailure& cause) {
  return cause.DiskFull() ? std::string("disk full") : cause.file + " not written";
}
}  // namespace

void NoteRecordWriteFailure(const WriteFailure& cause) {
  {
    std::lock_guard<std::mutex> lock(causeMutex);
    if (RecordWriteFailed.exchange(true)) return;
    recordCause = cause;
  }
  RecordWriteFailureUnanswered.store(true);
  platform::DebugLog("Recording: a write failed (" + CauseText(cause) + "), the recording stops\n");
}

WriteFailure RecordWriteFailure() {
  std::lock_guard<std::mutex> lock(causeMutex);
  return recordCause;
}

std::string RecordStoppedNote(const WriteFailure& cause) { return CauseText(cause) + kRecordStoppedNote; }

void ClearRecordWriteFailure() {
  {
    std::lock_guard<std::mutex> lock(causeMutex);
    recordCause = {};
  }
  RecordWriteFailed.store(false);
  RecordWriteFailureUnanswered.store(false);
  RecordFramesKept.store(-1);
  SetRecordingNote("");
}

namespace {
constexpr std::string_view kLiveViewStopped = ": live view stopped";

bool IsLiveViewNote(const std::string& note) {
  return note.size() >= kLiveViewStopped.size() &&
         note.compare(note.size() - kLiveViewStopped.size(), kLiveViewStopped.size(), kLiveViewStopped) == 0;
}
}  // namespace

void NoteLiveViewWriteFailure(const WriteFailure& cause) {
  if (LiveViewWriteFailed.exchange(true)) return;
  platform::DebugLog("Live view: a write failed (" + CauseText(cause) + "), the live view stops\n");
  SetRecordingNote(CauseText(cause) + std::string(kLiveViewStopped));
}

void ClearLiveViewWriteFailure() {
  LiveViewWriteFailed.store(false);
  if (IsLiveViewNote(RecordingNote())) SetRecordingNote("");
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
  if (note.find(kRecordStoppedNote) == std::string::npos) return;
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

bool AppendLiveFile(const uint8_t* data, size_t n, int* error) {
  std::lock_guard<std::mutex> lock(liveFileMutex);
  if (liveFileStopped) return true;
  // Opened for each append so that the write thread reads it meanwhile;
  // only the file the start made, never what stands there instead.
  // A refused name (a link, a FIFO) gives no errno of its own.
  errno = 0;
  const int fd = platform::OpenOwnDescriptor(LiveFilePath(), O_WRONLY | O_APPEND);
  if (fd < 0) {
    if (error != nullptr) *error = errno;
    return false;
  }
  bool ok = true;
  int failed = 0;
  for (size_t done = 0; ok && done < n;) {
    errno = 0;
    const ssize_t w = ::write(fd, data + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    ok = w > 0;
    if (ok) done += static_cast<size_t>(w);
    else failed = errno;
  }
  errno = 0;
  if (::close(fd) != 0 && ok) {
    ok = false;
    failed = errno;
  }
  if (!ok && error != nullptr) *error = failed;
  return ok;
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
