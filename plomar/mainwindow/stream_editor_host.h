#pragma once
// The main window's side of the stream library editor: the script it brings
// up to date and the lists it refreshes.
namespace plomar::mainwindow {

// Opens the stream library editor (or brings it to the front) over the main
// window; its closing is registered with the main window's.
bool ShowStreamLibraryEditor();

}  // namespace plomar::mainwindow
