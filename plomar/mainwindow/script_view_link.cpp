#include "plomar/mainwindow/script_view_link.h"

#include <memory>

#include "plomar/generation/finalized_script_rows.h"
#include "plomar/generation/script_view_send.h"
#include "plomar/mainwindow/file_edit_menus.h"
#include "plomar/mainwindow/finalize_host.h"
#include "plomar/mainwindow/window1.h"
#include "plomar/tools/bra_blocks_page.h"
#include "plomar/tools/finalized_script_window.h"
#include "plomar/ui/controls.h"
#include "plomar/workspace/xml_settings.h"

namespace plomar::mainwindow {

namespace {

using generation::ScriptView;

// What the window's saves and sends read and set in the main window.
class MainForScriptView : public generation::ScriptViewMain {
 public:
  explicit MainForScriptView(Window1& window) : w_(window) {}

  bool RemoteCommandRunning() const override { return w_.Props().flgRemoteCommandRunning != 0; }
  std::optional<std::filesystem::path> FileToSave() const override { return w_.Props().FileToSave; }
  scriptfile::ScriptFileHost& ScriptFiles() override { return w_; }
  scriptfile::Date Today() const override { return LocalToday(); }
  void SetCommandFile(const std::filesystem::path& file) override { w_.Props().CmdFolderItem = file; }
  // The menu's send expands with the script variables last stored, not the
  // field's text.
  generation::GenerationSnapshot SendSnapshot() override { return WindowSnapshot(w_, w_.Props().strScriptVar); }
  void StoreXml(const std::vector<std::string>& lines) override { w_.Props().strXML = lines; }
  // The send waits on the UI thread, as code 10 does: about two seconds
  // each for the lock, for an earlier line and for the take.
  generation::AnalyzerPolling HandOverPolling() const override {
    return generation::WindowThreadHandOver(w_.Finalizer().handOver);
  }

 private:
  Window1& w_;
};

std::unique_ptr<MainForScriptView>& Main() {
  static std::unique_ptr<MainForScriptView> main;
  return main;
}

}  // namespace

void BindScriptView(Window1& window) {
  Main() = std::make_unique<MainForScriptView>(window);
  ScriptView::main_props = &window.Props();
  tools::InstallBRABlocksPage();
  FinalizeHost::open_script_view = [&window] {
    // The lines the window shows are the main window's last XML too.
    window.Props().strXML = generation::LastFinalizedScript()->xml;
    ScriptView::Reopen();
  };
  generation::ScriptViewActions& a = ScriptView::actions;
  a.saveScriptFile = [](ScriptView&) { generation::SaveAsScriptFile(*Main()); };
  a.menuSaveScriptFile = [](ScriptView&) { return generation::SaveAsScriptFile(*Main()); };
  a.saveXml = [](ScriptView& view) { generation::SaveXmlScript(*Main(), view.Script().xml); };
  a.menuSaveXml = [](ScriptView& view) { return generation::SaveXmlScript(*Main(), view.Script().xml); };
  a.sendXml = [](ScriptView& view) { generation::SendXmlButton(*Main(), view.Script().xml); };
  a.menuSendXml = [](ScriptView& view) {
    generation::SendXmlMenu(*Main(), [&view] { view.Close(); });
    return true;
  };
  window.on_destroyed.push_back([] {
    ScriptView::main_props = nullptr;
    ScriptView::actions = {};
    FinalizeHost::open_script_view = nullptr;
    Main().reset();
  });
}

}  // namespace plomar::mainwindow
