#pragma once
// The main window's side of the stream library editor: the script it brings
// up to date and the lists it refreshes, and what the program's other
// callers (library files, filed streams) do to the editor.
#include <cstdint>
#include <filesystem>

namespace plomar::mainwindow {

// Opens the stream library editor (or brings it to the front) over the main
// window; its closing is registered with the main window's.
bool ShowStreamLibraryEditor();

// A stream library file was read / written without error: the editor (opened
// when closed) names the file; a load shows the new sets, a save clears the
// edited flag.
void StreamLibraryLoadedInEditor(const std::filesystem::path& file);
void StreamLibrarySavedInEditor(const std::filesystem::path& file);

// A stream was filed into `set` (sample interval `interval`): the editor
// shows that set. A stream made from a register configuration then closes
// the editor (`close`); one detected in a trace leaves it open.
void StreamFiledInEditor(int64_t set, int64_t interval, bool close);

// The trace parser's "Add definition to Stream Library" shows the editor on
// the set that took the stream; chains any hook set before. Installed once,
// with the parser's pages.
void InstallStreamEditorHooks();

}  // namespace plomar::mainwindow
