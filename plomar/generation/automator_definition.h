#pragma once
// The automator's settings as a definition file: 51 tag rows of three lines,
// the replace option, the template and target folders and the XML option.
// The table and folders are Module1 globals; the options belong to the main
// window and are passed in.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace plomar::generation {

inline constexpr int kAutomatorRows = 51;
inline constexpr int kAutomatorFixedRows = 14;
inline constexpr int kAutomatorFileLines = kAutomatorRows * 3 + 4;

// Results besides 0.
inline constexpr int64_t kDefinitionMissing = -4;     // no file given, or none there
inline constexpr int64_t kDefinitionUnreadable = -1;  // load: nothing changed; save: old file kept

// The main window's automator options.
struct AutomatorOptions {
  int64_t flgAutomatorReplace = 0;
  int64_t flgAutomatorXML = 0;
};

using AutomatorTable = std::vector<std::array<std::string, 4>>;

// The 14 fixed rows a first run starts with, rows 14-50 empty.
AutomatorTable DefaultAutomatorTable();
void SetDefaultAutomatorTable();

// True when a cell text can stand in the file: a line break would shift
// every later line.
bool AutomatorCellTextFits(std::string_view text);

// Two folders are the same when their canonical paths are.
bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b);

// Items directly in a folder, 0 when it cannot be listed.
int64_t FolderItemCount(const std::filesystem::path& folder);

// kDefinitionMissing when f is none or missing, kDefinitionUnreadable when
// it cannot be read; nothing is changed then. Otherwise 0: the table is
// replaced, the options and folders change only for the lines present;
// folders that no longer exist become none, and a target that is the
// template folder too.
int64_t FileDefinitionLoad(const std::filesystem::path* f, AutomatorOptions& options);
// Writes the 157 lines atomically: 0, or kDefinitionUnreadable when the
// file could not be written (the old one is kept). Without a file nothing is
// written and the result is 0.
int64_t FileDefinitionSave(const std::filesystem::path* f, const AutomatorOptions& options);

}  // namespace plomar::generation
