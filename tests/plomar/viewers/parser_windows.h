#pragma once
// Closes what a trace parser test may have left open: the VCD trace viewer,
// the import window and the parser itself, each waited for.
#include "plomar/viewers/ktr_parser.h"
#include "plomar/viewers/vcd_load.h"
#include "plomar/viewers/vcd_view.h"
#include "tests/plomar/ui/gui_env.h"

namespace plomar::test {

inline void CloseParserWindows() {
  using namespace viewers;
  using ui::test::PumpUntil;
  if (VCDViewOpen()) {
    CloseVCDView();
    PumpUntil([] { return !VCDViewOpen(); });
  }
  if (VCDLoadOpen()) {
    CloseVCDLoad();
    PumpUntil([] { return !VCDLoadOpen(); });
  }
  if (KtrParserOpen()) {
    CloseKtrParser();
    PumpUntil([] { return !KtrParserOpen(); });
  }
  ui::test::Pump(20);
}

}  // namespace plomar::test
