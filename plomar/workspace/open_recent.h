#pragma once
// The open-recent list: Module1's three parallel lists, kept in
// PLM_OpenRecent.txt (the master copy) and shown as the File menu's
// "Open Recent" submenu. Only the UI thread calls these.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace plomar::workspace {

inline constexpr int64_t kRecentScript = 0;
inline constexpr int64_t kRecentStreamLibrary = 1;
inline constexpr int64_t kRecentRegisterFile = 2;
// Entries shown and kept at most; a list file grown by other means is read
// no further, so the submenu stays shorter than the screen.
inline constexpr size_t kRecentLimit = 21;
inline constexpr const char* kClearAllItems = "Clear All Items";

// Reloads the lists (the first kRecentLimit entries) from the file;
// returns the submenu's captions ("1. name", "-", "Clear All Items"), or none
// when the file is missing. An entry with an empty name has no caption but
// keeps its number; a name that is no valid UTF-8 shows its bad bytes as
// U+FFFD, its path stays as read for reopening.
std::vector<std::string> GetOpenRecent();

// Puts the file first, writes the list file atomically and reads it back.
// False when the file could not be written: the lists then keep what the
// file holds, so the submenu's numbers still index them.
bool SetOpenRecent(const std::filesystem::path& file, int64_t kind);

// Empties the lists and deletes the list file (a failed deletion reads the
// old entries back). Returns the captions, as GetOpenRecent.
std::vector<std::string> ClearOpenRecent();

// At start: the temporary files that killed saves left in the base
// folder's tmp and libs and beside the files of the lists (see
// platform::RemoveStaleSaveFiles) are removed.
void RemoveStaleSaveFilesBesideRecentFiles();

// The captions the current lists give.
std::vector<std::string> OpenRecentCaptions();

// The entry an item caption stands for: the number before its first ".",
// minus 1; -1 when it names no entry of the list.
int64_t OpenRecentEntry(const std::string& caption);

}  // namespace plomar::workspace
