#pragma once
#include "plomar/ui/controls.h"
#include "plomar/ui/window.h"

namespace plomar::viewers {

// The "Analyzer Options" dialog: three check boxes that write the parser's
// option flags the moment they are clicked.
class ParserOptions : public ui::Window {
 public:
  ParserOptions();
  ui::CheckBox& CB_ParityCheck() { return *parity_; }
  ui::CheckBox& CB_DynSyncCheck() { return *dyn_sync_; }
  ui::CheckBox& CB_ExtractCW() { return *extract_; }

 private:
  ui::CheckBox* parity_ = nullptr;
  ui::CheckBox* dyn_sync_ = nullptr;
  ui::CheckBox* extract_ = nullptr;
};
ParserOptions& ParserOptionsWindow();
bool ParserOptionsOpen();

}  // namespace plomar::viewers
