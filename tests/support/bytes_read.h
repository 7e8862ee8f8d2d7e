#pragma once
// What the process has read so far through read calls (rchar of
// /proc/self/io): page-cache reads count too, so a second pass over a file
// shows even when the file is cached.
#include <cstdint>
#include <fstream>
#include <string>

namespace qvo::test {

inline uint64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

}  // namespace qvo::test
