#include "plomar/mainwindow/stream_editor_host.h"

#include "plomar/mainwindow/window1.h"
#include "plomar/model/module1.h"
#include "plomar/script/macro_expansion.h"
#include "plomar/script/script_store.h"
#include "plomar/script/stream_library_upkeep.h"
#include "plomar/tools/stream_library_editor.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/workspace/main_actions.h"

namespace plomar::mainwindow {

namespace {

class MainWindowSide : public streameditor::EditorHost {
 public:
  std::vector<MsgEvent>& Operations() override { return Messages::EventList; }
  std::vector<Content>& GeneratorContents() override { return Messages::ChannelContent; }
  void StreamListRefresh() override {
    if (!MainWindowExists()) return;
    scriptfile::StreamSets sets{};
    for (size_t s = 0; s < sets.size() && s < Module1::Streams.size(); ++s) {
      if (Module1::Streams[s]) sets[s] = *Module1::Streams[s];
    }
    scriptfile::StreamListRefresh(Messages::ChannelContent, sets, MainWindow().StreamRows());
  }
  void UpdateEventList() override {
    if (MainWindowExists()) MainWindow().UpdateEventList();
  }
  void EventListRefresh() override {
    if (MainWindowExists()) MainWindow().EventListRefresh();
  }
  void SetMacroParameters(MsgEvent& operation) override {
    if (MainWindowExists()) plomar::SetMacroParameters(operation, MainWindow().Settings());
  }
  bool ConfirmDeletion(const std::string& question) override {
    return ui::GetDialogs().MessageBox(question, "", ui::MsgButtons::YesNo, ui::MsgIcon::Caution) ==
           ui::MsgResult::Yes;
  }
  void SetFrameViewerOpen(bool open) override {
    if (MainWindowExists()) MainWindow().Props().flgFrameViewerOpen = open ? 1 : 0;
  }
};

}  // namespace

bool ShowStreamLibraryEditor() {
  static MainWindowSide side;
  tools::FrameView::host = &side;
  tools::FrameView::Instance();
  workspace::RegisterOtherWindow(workspace::OtherWindow::FrameView, [] { tools::FrameView::CloseIfOpen(); });
  return true;
}

}  // namespace plomar::mainwindow
