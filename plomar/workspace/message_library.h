#pragma once
// The debug-message libraries: the maker's "qvo.msg" and the user's library,
// read into the main window's message properties.
#include <filesystem>

#include "plomar/workspace/main_properties.h"

namespace plomar::workspace {

// Reads one library into slot `library` (0 the default, 1 the user's):
// device number, register address, count and the texts by message number.
// A missing or unreadable file leaves the slot as it was; texts the file
// does not name keep what they held. False when nothing was read.
bool LoadMessageLibrary(const FileRef& file, int library, MainProperties& p);

// The default library (fileQvoMsg), then the user's (fileUserMsg).
void LoadSupportFiles(MainProperties& p);

}  // namespace plomar::workspace
