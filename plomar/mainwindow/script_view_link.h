#pragma once
// The finalized-script window as the main window opens it: at the end of a
// finalize-only run it replaces an open one by a fresh window on that run's
// result, and the main window's flag and XML lines follow.
namespace plomar::mainwindow {

class Window1;

void BindScriptView(Window1& window);

}  // namespace plomar::mainwindow
