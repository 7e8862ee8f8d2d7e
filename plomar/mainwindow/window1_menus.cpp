// The main window's menu bar: its making and enabling, the entries that
// open the tool and viewer windows, the event list's own entries and Open
// Recent.
#include "plomar/devices/device_editor.h"
#include "plomar/generation/automator.h"
#include "plomar/mainwindow/event_list_binding.h"
#include "plomar/mainwindow/stream_editor_host.h"
#include "plomar/mainwindow/window1.h"
#include "plomar/tools/about.h"
#include "plomar/tools/automator_window.h"
#include "plomar/tools/check_update.h"
#include "plomar/tools/data_file_generator.h"
#include "plomar/tools/search_panel.h"
#include "plomar/tools/show_script_criterions.h"
#include "plomar/tools/support_files.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/viewers/data_stream_view.h"
#include "plomar/viewers/gpi_view.h"
#include "plomar/viewers/ktr_parser.h"
#include "plomar/workspace/event_list.h"
#include "plomar/workspace/main_menu.h"
#include "plomar/workspace/open_recent.h"
#include "plomar/workspace/xml_settings.h"

namespace plomar::mainwindow {
namespace fs = std::filesystem;
using namespace plomar::ui;

void Window1::CreateMenuBar() {
  menu_ = std::make_unique<ui::MenuBar>(*this, workspace::BuildMainMenuBar());
  BindMenuHandlers();
  menu_->EnableMenuItems = [this] { EnableMenuItems(); };
  // The toolkit's quit item: the window closes as by its close box, and
  // then the program ends.
  menu_->Bind("FileQuit", [this] {
    if (Close()) QuitProgram();
    return true;
  });
  EnableMenuItems();
}

void Window1::EnableMenuItems() {
  workspace::EnableMainMenuItems(menu_->Root());
  for (const auto& name : PendingMenuItems()) {
    // The trace parser is built: its entry follows its own rule.
    if (name == "ToolsKTRCaptureParsing") continue;
    if (MenuItem* item = menu_->Find(name)) item->enabled = false;
  }
  menu_->SetEnabled("FileOpenRecent", menu_->Find("FileOpenRecent")->enabled);
}

void Window1::BindToolWindows() {
  using workspace::OtherWindow;
  using workspace::RegisterOtherWindow;
  BindMenuBody("FileImportRegisterConfiguration", [this] {
    const std::string chosen = ui::GetDialogs().OpenFile("Import Register Configuration",
                                                         {{"Register Configuration", {"csv", "txt"}}}, "");
    if (!chosen.empty()) ImportRegisterConfiguration(chosen);
    return true;
  });
  BindMenuBody("ToolsDataFileGenerator", [] {
    tools::ShowDataFileGenerator();
    RegisterOtherWindow(OtherWindow::DataFileGenerator, [] { tools::CloseDataFileGenerator(); });
    return true;
  });
  BindMenuBody("FileSupportFiles", [] {
    tools::SupportFiles::Instance().Show();
    RegisterOtherWindow(OtherWindow::SupportFiles, [] {
      if (auto* w = tools::SupportFiles::IfOpen()) w->Close();
    });
    return true;
  });
  BindMenuBody("menuHelpAbout", [] {
    tools::About::Instance().Show();
    RegisterOtherWindow(OtherWindow::About, [] {
      if (auto* w = tools::About::IfOpen()) w->Close();
    });
    return true;
  });
  BindMenuBody("EditSearch", [this] {
    tools::SearchPanel::SetEventList(event_list_);
    tools::SearchPanel::RemoteCommandRunning = [] { return MainWindowExists() && MainWindow().RemoteCommandRunning(); };
    tools::SearchPanel& panel = tools::SearchPanel::Instance();
    panel.SetTriangleOpen(true);
    panel.Show();
    panel.Frame()->Raise();
    RegisterOtherWindow(OtherWindow::SearchPanel, [] {
      if (auto* p = tools::SearchPanel::IfOpen()) p->Close();
    });
    return true;
  });
  // The criteria window follows every check of the script while it is open;
  // neither the check nor the closing ever makes one.
  refresh_criterions = [] {
    if (auto* w = tools::ShowScriptCriterions::IfOpen()) w->RefreshCriterions();
  };
  tools::ShowScriptCriterions::redraw_event_list = [] {
    if (MainWindowExists()) MainWindow().event_list_->Invalidate();
  };
  BindMenuBody("EditTestCriterions", [] {
    tools::ShowScriptCriterions& w = tools::ShowScriptCriterions::Instance();
    w.Show();
    return true;
  });
  // The update check stays open when the main window closes.
  BindMenuBody("HelpCheckForUpdate", [] {
    tools::CheckUpdate::Instance().Show();
    return true;
  });
  BindMenuBody("ToolsStreamLibraryEditor", [] { return ShowStreamLibraryEditor(); });
  BindMenuBody("ToolsDeviceLibraryEditor", [] {
    devices::DeviceEditor::remote_command_running = [] {
      return MainWindowExists() && MainWindow().RemoteCommandRunning();
    };
    devices::DeviceEditor::Instance().Show();
    return true;
  });
  BindMenuBody("ToolsAutomator", [this] {
    tools::AutomatorMainWindow main;
    main.props = &props_;
    main.frame = Frame();
    main.load = [this](const fs::path& copy) {
      // A refused copy is reported in the automator's status line, not in a
      // message box that would hold the run; only a whole load takes the
      // copy as the script.
      const int64_t remote = props_.flgRemoteCommandRunning;
      props_.flgRemoteCommandRunning = 1;
      const bool loaded = LoadScript(copy) == 0 && props_.FileToSave && *props_.FileToSave == copy;
      props_.flgRemoteCommandRunning = remote;
      return loaded;
    };
    main.write_xml = [this](const fs::path& xml) {
      generation::GenerationSettings settings;
      settings.flgAckAllFrames = props_.flgAckAllFrames;
      settings.iBootRows = props_.iBootRows;
      settings.iBootCols = props_.iBootCols;
      std::string why;
      const int result = generation::WriteStoreScriptXml(xml, settings, workspace::XmlSettingsOf(props_),
                                                          props_.strScriptVar, &why);
      if (result != 0 && why.empty()) why = "the XML generation stopped (" + std::to_string(result) + ")";
      return result == 0 ? std::string() : why;
    };
    main.end_run = [this] { EventEditor().NewEventList(); };
    main.script_edited = [this] { return props_.flgScriptWasEdited == 1; };
    main.hold_script = [this](bool hold) {
      if (Frame()) Frame()->Enable(!hold);
    };
    tools::AutomatorWindow::Bind(std::move(main));
    tools::ShowAutomator();
    // Closed with the main window: a run stops and is joined first.
    RegisterOtherWindow(OtherWindow::Automator, [] { tools::CloseAutomator(); });
    return true;
  });
  BindMenuBody("ToolsKTRCaptureParsing", [] {
    viewers::InstallGpiViewHooks();
    viewers::InstallDataStreamViewHooks();
    viewers::KtrParserWindow();
    // Closed with the main window, in its place among the other windows.
    workspace::RegisterOtherWindow(workspace::OtherWindow::KtrParser, [] { viewers::CloseKtrParser(); });
    return true;
  });
}

void Window1::BindEventList() {
  event_binding_ = std::make_unique<EventListBinding>(*this, *event_list_);
  event_binding_->Bind();
  for (const auto& name : InsertButtonNames()) {
    if (Control* c = Find(name)) c->SetEnabled(true);
    pending_controls_.erase(name);
  }
  BindMenuBody("FileNewEventList", [this] { return EventEditor().FileNewEventListAction(); });
  BindMenuBody("EditClear", [this] { return EventEditor().EditClearAction(); });
  BindMenuBody("EditClearAllEvents", [this] { return EventEditor().EditClearAllEventsAction(); });
  EnableMenuItems();
}

workspace::EventListEditor& Window1::EventEditor() { return event_binding_->Editor(); }

void Window1::GetOpenRecent() { OpenRecentChanged(workspace::GetOpenRecent()); }

void Window1::OpenRecentChanged(const std::vector<std::string>& captions) {
  // Old items leave through the bar, so it forgets them before they go; an
  // item may be running its own action now (the bar holds a copy of it).
  std::vector<std::string> old;
  if (MenuItem* holder = menu_->Find("FileOpenRecent"))
    for (const auto& child : holder->children) old.push_back(child->name);
  for (const auto& name : old) menu_->Remove(name);
  workspace::FillOpenRecentMenu(menu_->Root(), captions, [this](const std::string& caption) {
    workspace::OpenRecentItemAction(*this, caption);
  });
  // Adding and removing a placeholder makes the bar rebuild its menus.
  menu_->Insert("FileOpenRecent", -1, "OpenRecentRebuild", "-");
  menu_->Remove("OpenRecentRebuild");
  EnableMenuItems();
}

}  // namespace plomar::mainwindow
