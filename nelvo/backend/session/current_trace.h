#pragma once
// The trace Save As, the viewer file and the raw export work on: the one a
// file job opened or converted, an import made, or a live view kept, which
// ever came last. Set and read from any thread.
#include <filesystem>

namespace nelvo {

void SetCurrentTracePath(const std::filesystem::path& path);
// Empty when no trace has been opened, converted or kept.
std::filesystem::path CurrentTracePath();

}  // namespace nelvo
