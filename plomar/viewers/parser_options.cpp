// The "Analyzer Options" dialog of the trace parser.
#include "plomar/viewers/parser_options.h"

#include "plomar/viewers/ktr_parser.h"

namespace plomar::viewers {

ParserOptions::ParserOptions() : ui::Window("Analyzer Options", 600, 124, {.min = {64, 64}}) {
  BeginBuild();
  parity_ = &Add<ui::CheckBox>(
      "CB_ParityCheck", 27, 20, 553, 20,
      "Compute Parity based on captured bit values.  Parity is anyway verified by the hardware itself");
  dyn_sync_ = &Add<ui::CheckBox>("CB_DynSyncCheck", 27, 52, 553, 20,
                                 "Compute Dynamic Sync validity based on control word values.");
  extract_ = &Add<ui::CheckBox>("CB_ExtractCW", 27, 84, 553, 20, "Extract Control Word from frame content.");
  EndBuild();
  const auto flag = [](int64_t TraceModel::*member) -> int64_t* {
    KtrParser* parser = ui::SingleInstance<KtrParser>::Peek();
    return parser != nullptr ? &(parser->Model().*member) : nullptr;
  };
  const auto bind = [flag](ui::CheckBox* box, int64_t TraceModel::*member) {
    box->Action = [box, flag, member] {
      if (int64_t* f = flag(member)) *f = box->Value() ? 1 : 0;
    };
  };
  bind(parity_, &TraceModel::flgCheckParity);
  bind(dyn_sync_, &TraceModel::flgCheckDynSync);
  bind(extract_, &TraceModel::flgExtractCW);
  on_open = [this, flag] {
    BeginBuild();
    if (int64_t* f = flag(&TraceModel::flgCheckParity)) parity_->SetValue(*f == 1);
    if (int64_t* f = flag(&TraceModel::flgCheckDynSync)) dyn_sync_->SetValue(*f == 1);
    if (int64_t* f = flag(&TraceModel::flgExtractCW)) extract_->SetValue(*f == 1);
    EndBuild();
  };
}

ParserOptions& ParserOptionsWindow() { return ui::SingleInstance<ParserOptions>::Get(); }

bool ParserOptionsOpen() { return ui::SingleInstance<ParserOptions>::IsOpen(); }

}  // namespace plomar::viewers
