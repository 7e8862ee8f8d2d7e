#pragma once
// Base folder and path mapping. Every fixed folder of the tool set hangs below
// one base folder; paths that arrive from files and commands are spelt the
// Windows way and are mapped here.
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// QVO_BASE when set, else $HOME/Qvo/ZiravOvor.
std::filesystem::path BaseFolder();

// BaseFolder()/name, e.g. Folder("tmp").
std::filesystem::path Folder(std::string_view name);

// Creates the base folder and tmp, libs, presets, scripts and project below
// it. Returns false when a folder could not be made.
bool EnsureFolderTree();

// Maps a path read from a command, batch, XML, preset file or script:
// backslashes become '/', a leading c:\Qvo\ZiravOvor (any letter case) becomes
// the base folder and c:\vmt becomes <base>/vmt. Other paths pass unchanged.
std::filesystem::path NativePath(std::string_view path);

}  // namespace platform
