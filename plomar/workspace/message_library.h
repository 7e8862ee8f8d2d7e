#pragma once
// The debug-message libraries: the maker's "qvo.msg" and the user's library,
// read into the main window's message properties and into the tables the
// SEND MESSAGE expansion reads.
#include <array>
#include <filesystem>

#include "plomar/script/script_store_view.h"
#include "plomar/workspace/main_properties.h"

namespace plomar::workspace {

// Reads one library file into a new table that starts as a copy of `table`
// (texts the file does not name keep what they held) and replaces `table`
// whole once the file is read. Lines whose number lies outside 0-256 are
// skipped; the count stops at 257. False, table untouched, when the file is
// missing or cannot be read.
bool ReadMessageLibrary(const FileRef& file, DebugMessageLibrary& table);

// Reads one library into slot `library` (0 the default, 1 the user's) of the
// properties: device number, register address, count and texts.
bool LoadMessageLibrary(const FileRef& file, int library, MainProperties& p);

// The default library (fileQvoMsg), then the user's (fileUserMsg).
void LoadSupportFiles(MainProperties& p);

// The same, then the macro tables are rebuilt from the properties and
// swapped in whole, so the expansion sees the old or the new libraries.
void LoadSupportFiles(MainProperties& p, std::array<DebugMessageLibrary, 2>& tables);

// The macro tables as the properties hold them.
DebugMessageLibrary MessageTable(const MainProperties& p, int library);
std::array<DebugMessageLibrary, 2> MessageTables(const MainProperties& p);

}  // namespace plomar::workspace
