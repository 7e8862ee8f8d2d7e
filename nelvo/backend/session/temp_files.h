#pragma once
// The temporary trace files of the tmp folder: what a new capture, the start
// of the program and the end of a live display throw away.
#include <filesystem>
#include <string>
#include <vector>

namespace nelvo::temp_files {

// Every file ClearTempFiles deletes, in order, as names inside tmp.
std::vector<std::string> TraceFileNames();

// Deletes the data-channel index files dataIdx_000.bin..dataIdx_179.bin and
// the decoder's files of the previous trace. Missing files are skipped, and
// so are files this program holds open (a capture still writing them).
void ClearTempFiles(const std::filesystem::path& tmp);

// The mark of a recording whose stop's decode has not ended: set when the
// recording starts, taken away when that decode ends or the program closes.
// A run killed while it stands leaves a recording the user never saw.
void MarkRecordingUndecoded(const std::filesystem::path& tmp);
void MarkRecordingDecoded(const std::filesystem::path& tmp);

// A recording that a killed run left, kept under its own names.
struct KeptRecording {
  std::filesystem::path raw;  // empty when nothing was kept
  bool traceWhole = false;    // its trace ends in its end record
};

// At start-up, after a run that ended without closing its recording or
// without decoding it (a killed program): when grabdata.bin holds more than
// its 16 leading bytes and grabdata.ktr has no end record, or the recording
// was marked undecoded, both move to kept names,
// recovered_<yyyymmdd>_<hhmmss>.bin and .ktr, which ClearTempFiles leaves.
// The mark goes in any case.
KeptRecording RecoverInterruptedRecording(const std::filesystem::path& tmp);

// The kept raw captures of earlier starts whose conversion was cut short:
// their trace has no end record, or the conversion's .part file lies beside
// it. The .part files go. Oldest first.
std::vector<std::filesystem::path> RecoveredToConvertAgain(const std::filesystem::path& tmp);

// True when the trace's last whole record is its end record.
bool TraceClosed(const std::filesystem::path& trace);

// Zeroes the decoder tables that describe the trace of those files: the
// register images and access flags, the ports with data and their channel
// masks. Call it only while no decode runs.
void ClearTraceTables();

// Deletes the generator script files script.idx and script.sws.
void ClearScriptFiles(const std::filesystem::path& tmp);

}  // namespace nelvo::temp_files
