#pragma once
// Capture state shared by the board thread (which copies the unit's rings
// into tmp/grabdata.bin and tmp/lv.bin), the write thread (which reads them)
// and the status bar. All values are atomic.
#include <atomic>
#include <cstdint>
#include <filesystem>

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

std::filesystem::path RecordFilePath();  // tmp/grabdata.bin
std::filesystem::path RecordTracePath();  // tmp/grabdata.ktr
std::filesystem::path LiveFilePath();     // tmp/lv.bin

// Trigger condition: trigger 1 armed and fired, or trigger 2 armed and fired.
bool TriggerConditionHolds();

}  // namespace nelvo
