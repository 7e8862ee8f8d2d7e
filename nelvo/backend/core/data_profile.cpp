#include "nelvo/backend/core/data_profile.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/files.h"

namespace nelvo::data_profile {
namespace {

std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

// The compile runs on the file thread, the profile commands on the GUI
// thread: every access holds the lock.
StreamTable& Table() {
  static StreamTable table;
  return table;
}

}  // namespace

void Publish(const StreamTable& table) {
  std::lock_guard<std::mutex> hold(TableLock());
  Table() = table;
}

StreamTable Current() {
  std::lock_guard<std::mutex> hold(TableLock());
  return Table();
}

bool Save(const std::filesystem::path& path) {
  std::string bytes;
  bytes.reserve(kProfileBytes);
  {
    std::lock_guard<std::mutex> hold(TableLock());
    for (size_t i = 0; i < kStreamCount; ++i) {
      bytes.append(reinterpret_cast<const char*>(Table()[i].data()), kStreamRecordBytes);
    }
  }
  // The save renames over its target: a device or a pipe there stays.
  return platform::CanWriteFile(path) && platform::AtomicWrite(path, bytes);
}

bool Load(const std::filesystem::path& path) {
  std::FILE* f = platform::OpenRegular(path, "rb");
  if (f == nullptr) return false;
  std::lock_guard<std::mutex> hold(TableLock());
  StreamRecord record;
  for (size_t i = 0; i < kStreamCount; ++i) {
    // Only whole records are taken: a cut file must not leave a record half
    // old and half new.
    if (std::fread(record.data(), 1, kStreamRecordBytes, f) != kStreamRecordBytes) break;
    if (record.U8(stream_field::kStructureSeen) != 0 && record.U8(stream_field::kStarted) != 0) {
      record.SetU8(stream_field::kRunning, 1);
      record.SetU8(stream_field::kStarted2, 1);
    }
    Table()[i] = record;
  }
  std::fclose(f);
  return true;
}

}  // namespace nelvo::data_profile
