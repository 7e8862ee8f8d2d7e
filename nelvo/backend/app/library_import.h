#pragma once
// The library import command: the earlier product's library files (every
// "*.ie" and "*.val" of c:\vmt\libs) read into tables of their own. Nothing
// the analyzer shows or writes depends on them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace nelvo {

// A library file is read only up to this size; a larger one is left out.
inline constexpr uint64_t kLibraryFileMax = 16u << 20;

struct LibraryFile {
  std::filesystem::path path;
  std::string bytes;
};

struct LibraryTables {
  std::vector<LibraryFile> ie;
  std::vector<LibraryFile> val;
};

// Reads the library files of `folder` (c:\vmt\libs when empty) into the
// program's tables, replacing what an earlier import read. Extensions match
// in any letter case; a missing folder gives empty tables.
const LibraryTables& ImportLibraries(const std::filesystem::path& folder = {});
const LibraryTables& ImportedLibraries();

}  // namespace nelvo
