#pragma once
// The script builder's main window: the two tab pages with their controls,
// the menu bar, opening, the command-line script, Open Recent and closing.
// Its logic lives in plomar/workspace; this class wires it to the controls.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "plomar/files/scriptfile_host.h"
#include "plomar/mainwindow/list_box_rows.h"
#include "plomar/mainwindow/traffic_page.h"
#include "plomar/script/script_store_view.h"
#include "plomar/ui/controls.h"
#include "plomar/ui/core/message_sink.h"
#include "plomar/ui/core/task.h"
#include "plomar/ui/list_box.h"
#include "plomar/ui/menu_bar.h"
#include "plomar/ui/window.h"
#include "plomar/workspace/main_actions.h"
#include "plomar/workspace/main_properties.h"

namespace plomar::workspace {
class EventListEditor;
}

namespace plomar::mainwindow {

class EventListBinding;
class FileEditMenus;
class FinalizeHost;
class OwnCommandHost;

// What a control of the window is, for the window's own table and its tests.
struct ControlInfo {
  std::string name;
  std::string kind;
  std::string parent;  // "window", "page 1", "page 2" or a group box
  int focus = -1;      // place in the Tab-key order among its parent's children
};

class Window1 : public ui::Window,
                public scriptfile::ScriptFileHost,
                public workspace::MainWindowHost,
                public ScriptView {
 public:
  Window1();
  ~Window1() override;

  workspace::MainProperties& Props() { return props_; }
  TrafficPage& Page() { return *page_; }
  ui::MenuBar& MenuBar1() { return *menu_; }
  const std::vector<ControlInfo>& Controls() const { return infos_; }
  // Names of controls and menu items left disabled until their handlers come.
  const std::set<std::string>& PendingControls() const { return pending_controls_; }
  static const std::set<std::string>& PendingMenuItems();

  // Start-up: loads the script the command line names, reports a refused
  // one, and shows the window in every case.
  void OpenCommandLineScript(const std::string& command_line);
  // The window's FileLoad with append 0, for Open Recent and the command line.
  int64_t LoadScript(const std::filesystem::path& file);
  void GetOpenRecent();
  void RefreshInitControls();
  // Stream references take the library's names; the rows follow the script;
  // both, after every operation's frames are rebuilt for a clock change.
  void UpdateEventList();
  void EventListRefresh();
  void RefreshPcmoClock();
  void EnableMenuItems();
  // Reads the default and the user's debug-message libraries.
  void LoadSupportFiles();
  // The event list's handlers.
  workspace::EventListEditor& EventEditor();

  // Every control and menu handler of the window runs through Handler(name)
  // ("CB_BH_Enable_Action", "_menuFileLoad_Action"), which tells this
  // observer first; set before the window is made, it sees building too.
  static inline std::function<void(const std::string& handler)> on_handler;
  ui::Timer* FindTimer(const std::string& name) const;
  ui::Task& TaskFinalize() { return *task_finalize_; }
  // The test-criteria window's refresh, set by that window: a check started
  // elsewhere while it is open refreshes it once at the end.
  std::function<void()> refresh_criterions;

  // ScriptFileHost
  bool RemoteCommandRunning() const override { return props_.flgRemoteCommandRunning == 1; }
  void ShowMessage(const std::string& text) override;
  void SetOpenRecent(const std::filesystem::path& file, int64_t kind) override;
  void SetScriptEdited(bool edited) override;
  scriptfile::ScriptDocument CurrentScript() override;
  void TakeLoadedScript(scriptfile::ScriptDocument&& script, const scriptfile::LoadResult& result,
                        bool append) override;
  void SetSaveTarget(const std::filesystem::path& file) override;
  scriptfile::ReadOptions LoadOptions() override;
  scriptfile::StreamSets& StreamLibrary() override { return library_; }
  void StreamLibraryLoaded(const std::filesystem::path& file) override;
  void StreamLibrarySaved(const std::filesystem::path& file) override;

  // MainWindowHost
  int64_t ScriptEdited() const override { return props_.flgScriptWasEdited; }
  std::optional<std::filesystem::path> FileToSave() const override { return props_.FileToSave; }
  void SetFileToSave(const std::optional<std::filesystem::path>& file) override { props_.FileToSave = file; }
  std::string MainWindowTitle() const override { return props_.MainWindowTitle; }
  void SetTitle(const std::string& title) override { ui::Window::SetTitle(title); }
  int64_t FileSave(const std::filesystem::path* file) override;
  int64_t FileLoad(const std::filesystem::path& file) override { return LoadScript(file); }
  int64_t LoadStreamLibrary(const std::filesystem::path& file) override;
  int64_t SaveStreamLibrary(const std::filesystem::path* file);
  int64_t ImportRegisterConfiguration(const std::filesystem::path& file) override;
  void OpenRecentChanged(const std::vector<std::string>& captions) override;
  workspace::AutomatorOptions Automator() const override { return props_.Automator(); }
  workspace::SupportFiles Support() const override { return props_.Support(); }
  void EndTasks() override;
  void CloseOtherWindows() override;

  // ScriptView
  ListRows& EventRows() override { return event_rows_; }
  ListRows& StreamRows() override { return stream_rows_; }
  void SetScriptEdited() override { SetScriptEdited(true); }
  bool SpotErrorsOn() const override { return props_.flgSpotError == 1; }
  // Checks the whole script: the marks in the event list's column 1, the
  // messages in strEventError and iEventErrorID.
  void SpotErrors() override;
  const MacroSettings& Settings() const override;

 private:
  friend class TrafficPage;
  friend class FileEditMenus;
  friend class FinalizeHost;
  void CreateControls();
  void CreateMenuBar();
  void BindEventList();
  void BindControlHandlers();
  void BindMenuHandlers();
  // A menu item's body, bound over its placeholder: it reports through
  // Handler as the placeholder did.
  void BindMenuBody(const std::string& item, std::function<bool()> body);
  // The menu entries of the tool and viewer windows that exist.
  void BindToolWindows();
  void ApplyFocusOrder();
  void Handler(const std::string& name);
  void Open();
  void RebuildEventRows();
  void RebuildStreamRows();
  template <class C, class... A>
  C& Make(const std::string& parent, const std::string& kind, const std::string& name, int x, int y, int w, int h,
          unsigned locks, A&&... args);
  ui::BevelButton& Button(const std::string& parent, const std::string& name, const std::string& caption,
                          const std::string& icon, int x, int y, int w, int h, unsigned locks);

  workspace::MainProperties props_;
  std::unique_ptr<ui::MenuBar> menu_;
  ui::TabPanel* tabs_ = nullptr;
  ui::ListBox* event_list_ = nullptr;
  ui::ListBox* stream_list_ = nullptr;
  ListBoxRows event_rows_{event_list_};
  ListBoxRows stream_rows_{stream_list_};
  scriptfile::StreamSets library_{};
  void TakeModelLibrary();
  mutable MacroSettings settings_;
  std::vector<ControlInfo> infos_;
  std::set<std::string> pending_controls_;
  std::unique_ptr<ui::Timer> dll_com_timer_, xml_progress_timer_, cmd_timer_;
  std::unique_ptr<TrafficPage> page_;
  std::unique_ptr<ui::Task> task_finalize_;
  std::unique_ptr<EventListBinding> event_binding_;
  std::unique_ptr<FileEditMenus> file_edit_menus_;
  std::unique_ptr<FinalizeHost> finalize_host_;
  std::unique_ptr<OwnCommandHost> own_command_host_;
  // The program's message sink while the window lives: boxes, but not while
  // a remote command runs.
  ui::DialogMessageSink message_sink_{[this] { return props_.flgRemoteCommandRunning != 0; }};

 public:
  FinalizeHost& Finalizer() { return *finalize_host_; }
  OwnCommandHost& OwnCommands() { return *own_command_host_; }
};

// The single main window: made (and opened) on first use.
Window1& MainWindow();
bool MainWindowExists();
// Exit, once the main window has closed: every other window of the program
// closes, a transfer under way is cancelled, and the event loop ends.
void QuitProgram();

// Where the program's pictures live ("Plomar Resources" beside the program).
std::filesystem::path ResourcePath(const std::string& name);

}  // namespace plomar::mainwindow
