#pragma once
// The "BRA Blocks" page of the trace parser: the choice of a data-port-0
// stream, the class choice with its counts, the block scroll bar that steps
// through a class and takes the command list and the frame view along, the
// block's fields and data bytes, the page's reset and the CSV export. The
// cutting, counting and texts come from plomar/trace/bra_blocks; this class
// moves them between the model and the controls. It plugs into the parser
// through its hooks.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "plomar/model/bra_block.h"
#include "plomar/trace/bra_blocks.h"
#include "plomar/ui/controls.h"
#include "plomar/viewers/ktr_parser.h"

namespace plomar::viewers {

class BraPage : public std::enable_shared_from_this<BraPage> {
 public:
  explicit BraPage(KtrParser& parser);

  // Binds the page's controls to this page.
  void Wire();

  // ---- Operations ----
  // One row per stream of every port numbered 0 (a long list as ranges of
  // rows); none chosen afterwards.
  void RefreshDP0List();
  // Before a capture loads: the block display emptied, the choice of class
  // and the scroll bar disabled, and the chosen stream forgotten.
  void ClearBRAControls();
  // After a load or an import: the page reset when a stream was chosen
  // meanwhile, and the stream rows of the new capture.
  void RefreshPages();
  void RefreshBRAStats(int64_t slave, int64_t port, int64_t stream);
  void ShowBRABlock(const BRABlockView& block, uint32_t index);
  // The chosen stream's blocks as CSV: 0, -1 no file, -2 failure.
  int64_t FileSaveBRABlocks(const std::filesystem::path& file);

  // ---- Events ----
  void PopDeviceDP0_Change();
  void PopBRAStats_Change();
  void ScrollBarBlockCnt_ValueChanged();

  KtrParser& Parser() { return parser_; }

 private:
  TraceModel& M() { return parser_.Model(); }
  ui::Label& Label(const char* name) { return *parser_.FindAs<ui::Label>(name); }
  ui::PopupMenu& Popup(const char* name) { return *parser_.FindAs<ui::PopupMenu>(name); }
  ui::ScrollBar& Blocks() { return *parser_.FindAs<ui::ScrollBar>("ScrollBarBlockCnt"); }
  // A load is filling the model: the page neither reads nor changes it.
  bool LoadRunning() const;
  // The block display as after a reset: no block shown.
  void ShowNoBlock();
  // The eight field labels and the data bytes.
  void ShowFields(const BRABlockTexts& t);

  // The pop-up's rows of the stream list.
  void ShowDP0Rows();

  KtrParser& parser_;
  DP0RowPager dp0_rows_;
};

// Wires the page into every trace parser window made from now on (the
// parser's Created, RefreshPages, RefreshDP0List, ClearBRAControls and
// FileSaveBRABlocks hooks).
void InstallBraPage();
// The page of an open parser window; nullptr when it has none.
BraPage* BraPageOf(KtrParser& parser);

}  // namespace plomar::viewers
