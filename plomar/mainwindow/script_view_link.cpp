#include "plomar/mainwindow/script_view_link.h"

#include "plomar/generation/script_view_list.h"
#include "plomar/mainwindow/finalize_host.h"
#include "plomar/mainwindow/window1.h"
#include "plomar/tools/bra_blocks_page.h"
#include "plomar/tools/script_view.h"

namespace plomar::mainwindow {

void BindScriptView(Window1& window) {
  using generation::ScriptView;
  ScriptView::main_props = &window.Props();
  tools::InstallBRABlocksPage();
  FinalizeHost::open_script_view = [&window] {
    // The lines the window shows are the main window's last XML too.
    window.Props().strXML = generation::LastFinalizedScript()->xml;
    ScriptView::Reopen();
  };
  window.on_destroyed.push_back([] {
    ScriptView::main_props = nullptr;
    FinalizeHost::open_script_view = nullptr;
  });
}

}  // namespace plomar::mainwindow
