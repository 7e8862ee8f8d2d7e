#pragma once
// The tests' own plain open of a file they set up or look into, where a
// test needs a stream the programs' rules would not give it (an append to a
// capture the program also writes, a filler file on a small disk).
#include <cstdio>
#include <filesystem>
#include <string>

namespace qvo::test {

// fopen of the path as given, always in binary mode.
inline std::FILE* OpenTestFile(const std::filesystem::path& path, const char* mode) {
  std::string m(mode);
  if (m.find('b') == std::string::npos) m += 'b';
  return std::fopen(path.c_str(), m.c_str());
}

}  // namespace qvo::test
