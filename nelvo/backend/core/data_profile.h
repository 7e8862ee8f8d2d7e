#pragma once
// Data profiles (.sdp): the traffic compiler's stream table as it stands,
// 256 records of 3880 bytes, no header. The program keeps the table of the
// last compile, or of the last profile loaded, for saving.
#include <filesystem>

#include "nelvo/backend/core/compiler_streams.h"

namespace nelvo::data_profile {

inline constexpr size_t kProfileBytes = kStreamCount * kStreamRecordBytes;  // 993,280

// The file thread hands over the table a compile filled.
void Publish(const StreamTable& table);
// A copy of the program's table.
StreamTable Current();

// Writes the program's table; false (an older file stays whole) when it
// cannot be written.
bool Save(const std::filesystem::path& path);
// Reads whole records into the program's table, in order; a short file
// leaves the records after it as they were. A record whose stream was seen
// and started (bytes 12, 13) is marked running (bytes 14, 15). False when
// the file cannot be opened.
bool Load(const std::filesystem::path& path);

}  // namespace nelvo::data_profile
