#pragma once
// The end of a trace parser test: the VCD viewer, the import window and the
// parser closed, each waited for; the hooks and the scripted dialogs and
// menus taken away.
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/viewers/ktr_parser.h"
#include "plomar/viewers/vcd_load.h"
#include "plomar/viewers/vcd_view.h"
#include "tests/plomar/ui/gui_env.h"

namespace plomar::test {

inline void CloseParserAndReset() {
  using ui::test::PumpUntil;
  if (viewers::VCDViewOpen()) {
    viewers::CloseVCDView();
    PumpUntil([] { return !viewers::VCDViewOpen(); });
  }
  if (viewers::VCDLoadOpen()) {
    viewers::CloseVCDLoad();
    PumpUntil([] { return !viewers::VCDLoadOpen(); });
  }
  if (viewers::KtrParserOpen()) {
    viewers::CloseKtrParser();
    ui::test::PumpUntil([] { return !viewers::KtrParserOpen(); });
  }
  ui::test::Pump(20);
  viewers::Hooks() = {};
  ui::SetMenuPresenter(nullptr);
  ui::SetDialogs(nullptr);
}

}  // namespace plomar::test
