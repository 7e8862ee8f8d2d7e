#pragma once
// The data stream viewer's six exports: data blocks and samples as text and
// binary, time traces and spectra as text. Each writes the whole file under a
// temporary name and renames it, so a failure keeps the file that was there.
#include <cstdint>
#include <filesystem>

#include "plomar/trace/stream_samples.h"

namespace plomar {

// No file given (the save dialog was cancelled): nothing is created.
inline constexpr int64_t kExportNoFile = -4;
// The file could not be created or written, or the target is no writable
// regular file (a device, a pipe: never replaced); the caller shows its
// message.
inline constexpr int64_t kExportWriteFailed = -1;

int64_t FileSaveDataBlocks(const StreamSamples& view, const std::filesystem::path& file);
int64_t FileSaveSamples(const StreamSamples& view, const std::filesystem::path& file);
int64_t FileSaveTraces(const StreamSamples& view, const std::filesystem::path& file);
int64_t FileSaveFFT(const StreamSamples& view, const std::filesystem::path& file);
int64_t FileSaveSamplesBin(const StreamSamples& view, const std::filesystem::path& file);
int64_t FileSaveDataBlocksBin(const StreamSamples& view, const std::filesystem::path& file);

}  // namespace plomar
