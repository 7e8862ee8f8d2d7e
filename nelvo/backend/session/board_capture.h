#pragma once
// Capture state shared by the board thread (which copies the unit's rings
// into tmp/grabdata.bin and tmp/lv.bin), the write thread (which reads them)
// and the status bar. All values are atomic.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "nelvo/backend/core/write_failure.h"

namespace nelvo {

// Message ring: end of the data and offset copied so far (relative to the
// ring base); host mirror write index and live reader index (mod 32 MiB).
extern std::atomic<uint32_t> MessageEndOffset;
extern std::atomic<uint32_t> MessageLastOffset;
extern std::atomic<uint32_t> WriteIdx;
extern std::atomic<uint32_t> ReadIdx;
// Bytes written to grabdata.bin so far, and its value when the recording
// was closed.
extern std::atomic<uint64_t> FullReadIdx;
extern std::atomic<uint64_t> FullReadIdxAtClose;
// Frame ring offset read so far.
extern std::atomic<uint32_t> FrameReadOffset;
// 1 when no trigger is armed or a trigger condition was met.
extern std::atomic<uint8_t> TriggerSeen;
// 1 once the recording saves (from the trigger on, when one is armed).
extern std::atomic<uint8_t> Saving;
extern std::atomic<uint8_t> NewLiveData;
// 0 while a recording file is open, 1 after CloseRecordWriteFile.
extern std::atomic<uint8_t> RecordClosed;
// Times the frame ring writer came within a chunk of lapping the reader:
// data may have been overwritten before it was copied.
extern std::atomic<uint32_t> FrameRingOverruns;

// A write of grabdata.bin, grabdata.ktr or the live lists failed (the disk
// is full, or the file could not be written): the recording keeps what was
// written, and the windows stop it as STOP does.
extern std::atomic<bool> RecordWriteFailed;
// Set with RecordWriteFailed, taken by the next stop command, which answers
// the failure once.
extern std::atomic<bool> RecordWriteFailureUnanswered;
// Frames the trace of a recording stopped by a failed write kept, once the
// trace is closed; -1 otherwise.
extern std::atomic<int64_t> RecordFramesKept;
// Room a recording keeps back on its disk (tmp/.grabdata.reserve): given up
// when the recording closes, or after a failed write once the conversion
// and decode are over, so the command files and their answers fit.
inline constexpr size_t kRecordReserveBytes = 1u << 20;
// Room the raw capture leaves beside the trace its unconverted part still
// takes: the end record, what lv.bin takes between two copies, and the
// histories' first images, written anew when the live files are emptied.
inline constexpr uint64_t kRecordRoomMarginBytes = 512u << 10;
std::filesystem::path RecordReservePath();
// Marks the failure with its cause (the first one counts); thread safe.
void NoteRecordWriteFailure(const WriteFailure& cause);
// Cleared for a new recording.
void ClearRecordWriteFailure();
// A write of a live view's files failed (the disk is full, or the file
// could not be written): the live view stops at once, and the windows stop
// it as STOP does.
extern std::atomic<bool> LiveViewWriteFailed;
inline constexpr const char* kLiveViewDiskFullNote = "disk full: live view stopped";
// Marks the failure and says so, naming its cause (the first one counts);
// thread safe.
void NoteLiveViewWriteFailure(const WriteFailure& cause);
// Cleared for a new live view, with its note.
void ClearLiveViewWriteFailure();
// Writes the room kept back (RecordReservePath) for a recording or a live
// view; GiveUpDiskReserve hands it back.
void KeepDiskReserve();
void GiveUpDiskReserve();
// How the note of a recording stopped by a failed write begins: "disk
// full" where the room ran out, else the file not written; both wordings
// go on with kRecordStoppedNote.
inline constexpr const char* kRecordStoppedNote = ": recording stopped after ";
std::string RecordStoppedNote(const WriteFailure& cause);
// The cause of the recording's first failed write.
WriteFailure RecordWriteFailure();
// The last recording's note, empty when it had none.
std::string RecordingNote();
// Puts what the status bar's second field says about the last recording (a
// disk that filled, one recovered at start) into the status note; empty
// takes an earlier recording's note back. Thread safe.
void SetRecordingNote(const std::string& text);
// Another trace shown (an open, an import, a raw file's conversion, a live
// view): a note of the last recording stopped by a failed write no longer
// speaks of the trace shown, and goes. Thread safe.
void EndRecordDiskFullNote();

// lv.bin of a recording whose live decode stopped while it waited for its
// trigger: nothing reads it from then on, so it is emptied and not written
// until the next recording or live view opens it. Thread safe.
void StopLiveFile();
void ReopenLiveFile();
// Appends to lv.bin, unless it is stopped; false when a write failed, with
// the errno of the failing call in `error` (0 where it gave none).
bool AppendLiveFile(const uint8_t* data, size_t n, int* error = nullptr);

std::filesystem::path RecordFilePath();  // tmp/grabdata.bin
std::filesystem::path RecordTracePath();  // tmp/grabdata.ktr
std::filesystem::path LiveFilePath();     // tmp/lv.bin

// Trigger condition: trigger 1 armed and fired, or trigger 2 armed and fired.
bool TriggerConditionHolds();

}  // namespace nelvo
