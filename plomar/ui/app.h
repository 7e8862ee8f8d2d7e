#pragma once
// The application object and the wx side of the toolkit's services: the UI
// dispatcher that workers post to, the real message and file dialogs, and the
// pop-up menu presenter.
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>

#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/ui/core/ui_dispatch.h"

namespace plomar::ui {

class Application : public wxApp {
 public:
  int MajorVersion = 0;
  int MinorVersion = 0;
  int BugVersion = 0;
  int NonReleaseVersion = 0;

  // The process command line as one text: every argument, the program's
  // path first, in double quotes, separated by blanks.
  std::string CommandLine() const;
  std::string ExecutableFile() const;
  std::string VersionText() const;

  bool OnInit() override;
  int OnExit() override;
  void CleanUp() override;
  bool OnExceptionInMainLoop() override;

  // Runs once the toolkit's services are installed, before the event loop.
  std::function<bool()> on_open;
};

// Quotes each argument and joins them with blanks.
std::string JoinCommandLine(const std::vector<std::string>& args);

// Loads the control style (once) and installs the wx dispatcher, dialogs and
// menu presenter (done by Application::OnInit; GUI tests that make their own
// wxApp call it, so they see the windows as the program shows them).
void InstallToolkitServices();
void RemoveToolkitServices();

// The window a dialog shown now belongs to, so that it comes up over the
// window the user works in: the window whose menu command runs (innermost
// first), else the one that last had a click, a key or a menu command (a
// box a command's worker shows when it is done), else the active
// window, else the application's top window. Only shown windows count.
class ActingWindow {
 public:
  explicit ActingWindow(wxWindow* window);
  ~ActingWindow();
  ActingWindow(const ActingWindow&) = delete;
  ActingWindow& operator=(const ActingWindow&) = delete;
};
wxWindow* DialogParent();

class WxDispatcher : public UiDispatcher {
 public:
  void Post(std::function<void()> work) override;
};

class WxDialogs : public Dialogs {
 public:
  MsgResult MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                       MsgIcon icon) override;
  std::string OpenFile(const std::string& title, const std::vector<FileType>& types,
                       const std::string& initial_folder) override;
  std::string SaveFile(const std::string& title, const std::vector<FileType>& types,
                       const std::string& proposed_name, const std::string& initial_folder) override;
  std::string SelectFolder(const std::string& title, const std::string& initial_folder) override;
};

class WxMenuPresenter : public MenuPresenter {
 public:
  MenuItem* Popup(void* window, MenuItem& menu, int x, int y) override;
};

// Shows a pop-up menu at a point of the screen and waits for the choice;
// nullptr when nothing was chosen (or no presenter is installed).
MenuItem* ShowPopupMenu(MenuItem& menu, int screen_x, int screen_y);

// The wildcard text of a file dialog: "Script (*.plm)|*.plm".
std::string FileDialogWildcard(const std::vector<FileType>& types);

}  // namespace plomar::ui
