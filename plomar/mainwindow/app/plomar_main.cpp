// The script builder program: the application object, then the main window,
// then the script named on the command line, then the event loop.
#include <wx/app.h>
#include <wx/image.h>

#include <filesystem>

#include "plomar/mainwindow/stream_editor_host.h"
#include "plomar/mainwindow/window1.h"
#include "plomar/model/module1.h"
#include "plomar/ui/app.h"
#include "plomar/viewers/bra_page.h"
#include "plomar/viewers/frame_view.h"
#include "plomar/viewers/slaves_page.h"
#include "plomar/viewers/register_page.h"
#include "plomar/viewers/streams_page.h"
#include "plomar/workspace/workspace_files.h"

namespace {

class App : public plomar::ui::Application {
 public:
  App() {
    MajorVersion = 1;
    MinorVersion = 2;
    BugVersion = 36;
    NonReleaseVersion = 0;
    on_open = [this] {
      wxInitAllImageHandlers();
      plomar::viewers::InstallFrameView();
      plomar::viewers::InstallStreamsPage();
      plomar::viewers::InstallBraPage();
      plomar::viewers::InstallSlavesPage();
      plomar::viewers::InstallRegisterPage();
      plomar::mainwindow::InstallStreamEditorHooks();
      const std::filesystem::path executable(ExecutableFile());
      plomar::workspace::SetProgramFolder(executable.parent_path());
      plomar::Module1::SetResourcesFolder(plomar::workspace::ResourcesFolder(executable));
      // On a fresh base folder the command files have nowhere to go otherwise.
      plomar::workspace::PrepareBaseFolder();
      plomar::mainwindow::MainWindow().OpenCommandLineScript(CommandLine());
      return true;
    };
  }
};

}  // namespace

wxIMPLEMENT_APP(App);
