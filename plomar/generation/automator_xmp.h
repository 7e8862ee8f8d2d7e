#pragma once
// Automator.xmp: the preset-button file of the traffic XML files of a
// folder, as the analyzer shows it in pages of buttons. One page per family
// of files whose names differ only in their digits, or, when that gives too
// many pages or too full ones, all files one after another on pages of 20.
#include <filesystem>
#include <string>
#include <vector>

namespace plomar::generation {

inline constexpr const char* kAutomatorXmpName = "Automator.xmp";

// The folder's items in name order, so that the buttons do not depend on
// the order in which the file system lists them.
std::vector<std::filesystem::path> FolderItemsByName(const std::filesystem::path& folder);

// The lines of the file for the folder as it is now.
std::vector<std::string> AutomatorXmpLines(const std::filesystem::path& folder);

// Writes the lines to <folder>/Automator.xmp (CR LF, replacing an old file);
// false when it could not be written or what stands there is no writable
// regular file (a device, a pipe: left as it is).
bool WriteAutomatorXmp(const std::filesystem::path& folder);

}  // namespace plomar::generation
