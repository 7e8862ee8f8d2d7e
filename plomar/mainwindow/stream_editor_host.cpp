#include "plomar/mainwindow/stream_editor_host.h"

#include "plomar/mainwindow/window1.h"
#include "plomar/model/module1.h"
#include "plomar/script/macro_expansion.h"
#include "plomar/script/script_store.h"
#include "plomar/script/stream_library_upkeep.h"
#include "plomar/tools/stream_library_editor.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/viewers/ktr_parser.h"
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

tools::FrameView& Editor() {
  static MainWindowSide side;
  tools::FrameView::host = &side;
  tools::FrameView& editor = tools::FrameView::Instance();
  workspace::RegisterOtherWindow(workspace::OtherWindow::FrameView, [] { tools::FrameView::CloseIfOpen(); });
  return editor;
}

void NameLibraryFile(tools::FrameView& editor, const std::filesystem::path& file) {
  editor.SetTitle(std::string(tools::FrameView::kWindowTitle) + " - " + file.filename().string());
}

}  // namespace

bool ShowStreamLibraryEditor() {
  Editor();
  return true;
}

void StreamLibraryLoadedInEditor(const std::filesystem::path& file) {
  tools::FrameView& editor = Editor();
  NameLibraryFile(editor, file);
  editor.Editor().LibraryLoaded();
  editor.ShowValues();
}

void StreamLibrarySavedInEditor(const std::filesystem::path& file) {
  tools::FrameView& editor = Editor();
  NameLibraryFile(editor, file);
  editor.Editor().flgLibraryWasEdited = 0;
}

void StreamFiledInEditor(int64_t set, int64_t interval, bool close) {
  if (set < 0 || set > 3) return;
  tools::FrameView& editor = Editor();
  editor.Editor().ShowFiledStream(set, interval);
  editor.ShowValues();
  if (close) editor.Close();
}

void InstallStreamEditorHooks() {
  viewers::ChainHook(viewers::Hooks().ShowStreamLibrary, [](viewers::KtrParser&, int64_t set) {
    if (set < 0 || set > 3 || static_cast<size_t>(set) >= Module1::Streams.size() ||
        !Module1::Streams[static_cast<size_t>(set)])
      return;
    const auto& streams = Module1::Streams[static_cast<size_t>(set)]->DataStream;
    // The stream just filed is the set's last.
    StreamFiledInEditor(set, streams.empty() ? 0 : streams.back().iSampleInterval, false);
  });
}

}  // namespace plomar::mainwindow
