#pragma once
// Debug commands of the main frame that dump index and history files as
// text, and the reset of the grabber statistics shown on the statistics page.
#include <atomic>
#include <cstdint>
#include <filesystem>

namespace nelvo {

// Name of an index record type (1..19); 0 gives "[?? 0 ??]", above 19
// "illegal".
const char* IndexTypeName(uint32_t type);

// Grabber statistics of the statistics page. Written when a recording starts
// (board thread), read by the GUI.
struct RecordingCounters {
  std::atomic<uint32_t> grabGlobalTime{0};
  std::atomic<uint32_t> grabAvgTime{0};
  std::atomic<uint32_t> grabMinTime{0};
  std::atomic<uint32_t> boundaryConfigurations{0};
  std::atomic<uint32_t> grabSampleSizeEmpty{0};
  std::atomic<uint32_t> grabSampleSizeFull{0};
  std::atomic<uint32_t> reserved[3] = {};
  std::atomic<uint32_t> grabSamples{0};
};
extern RecordingCounters g_recordingCounters;

// Every value 0, "GrabSamples" 1.
void ResetRecordingCounters();

// Each dump reads its input as binary and writes its output as text (CR LF
// line ends). Nothing is written when either file cannot be opened (false).
// The index dumps read the fields at the positions of the 136-byte index
// record: trace offset 0x00, type 0x08, values 0x0C, 0x10, 0x14, 0x18,
// history index 0x30, time 0x38/0x3C; global.idx (120-byte records) also
// shows the words at 0x1C and 0x20 as its sf and smc indexes. A short last
// record is not dumped.
enum class IndexDumpFormat { kGlobal, kSfsmc, kSmc, kSmcOnly };
bool DumpIndexRecords(const std::filesystem::path& input, const std::filesystem::path& output,
                      IndexDumpFormat format);

// The 800-byte snapshots of history.idx: frame counter, time and the
// history.bin offsets of every device's SCP image and port images.
bool DumpHistoryIndexFile(const std::filesystem::path& input, const std::filesystem::path& output);
// history.idx with history.bin: every snapshot's offsets, and the images
// that changed from one snapshot to the next with their change flags.
bool DumpHistoryFiles(const std::filesystem::path& indexPath, const std::filesystem::path& binPath,
                      const std::filesystem::path& output, const std::filesystem::path& changesOutput);

// The commands, on their fixed files.
bool DumpIndexFile();     // c:\vmt\tmp\global.idx -> c:\vmt\z_global.txt
bool DumpSfsmcIndex();    // c:\vmt\tmp\sfsmc.idx -> c:\vmt\z_sfsmcidx.txt
bool DumpSmcIndex();      // c:\vmt\tmp\smc.idx -> c:\vmt\smcidx.txt
bool DumpSmcOnlyIndex();  // c:\vmt\tmp\smc.idx -> c:\vmt\smcOnlyidx.txt
bool DumpHistoryIndex();  // tmp\history.idx -> tmp\history_idx.txt
bool DumpHistory();       // tmp\history.idx, history.bin -> tmp\history.txt, history2.txt
// Reads the 3880-byte records of a data profile and writes nothing into
// c:\vmt\dataprop.txt.
bool DumpDataProp(const std::filesystem::path& input);

}  // namespace nelvo
