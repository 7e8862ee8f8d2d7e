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

// At start-up, after a run that ended without closing its recording (a
// killed program): when grabdata.bin holds more than its 16 leading bytes
// and grabdata.ktr has no end record, both move to kept names,
// recovered_<yyyymmdd>_<hhmmss>.bin and .ktr, which ClearTempFiles leaves.
// Returns the raw file's new path; empty when nothing was to be kept.
std::filesystem::path RecoverInterruptedRecording(const std::filesystem::path& tmp);

// Zeroes the decoder tables that describe the trace of those files: the
// register images and access flags, the ports with data and their channel
// masks. Call it only while no decode runs.
void ClearTraceTables();

// Deletes the generator script files script.idx and script.sws.
void ClearScriptFiles(const std::filesystem::path& tmp);

}  // namespace nelvo::temp_files
