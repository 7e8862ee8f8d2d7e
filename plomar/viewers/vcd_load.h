#pragma once
// The "Import VCD Trace" window of the trace parser: Browse reads a VCD
// file's declarations and proposes the clock and data lanes, Import runs the
// import on a worker into a capture of its own and, when it is complete,
// hands the capture to the parser and closes.
#include <array>
#include <memory>

#include "plomar/trace/trace_model.h"
#include "plomar/trace/vcd_import.h"
#include "plomar/ui/controls.h"
#include "plomar/ui/core/task.h"
#include "plomar/ui/window.h"

namespace plomar::viewers {

class KtrParser;

class VCDLoad : public ui::Window {
 public:
  VCDLoad();
  ~VCDLoad() override;

  ui::PopupMenu& PopClockTrace() { return *pops_[0]; }
  ui::PopupMenu& PopDataTrace() { return *pops_[1]; }
  // Data lane 1 to 7.
  ui::PopupMenu& PopDataNTrace(int lane) { return *pops_.at(static_cast<size_t>(lane) + 1); }
  ui::BevelButton& B_BrowseVCD() { return *browse_; }
  ui::BevelButton& B_LoadTraces() { return *import_; }
  ui::CheckBox& CB_DrawExtraTraces() { return *extra_; }
  ui::Label& L_VCDFileName() { return *file_name_; }
  ui::Label& L_VCDProgress() { return *progress_text_; }
  ui::ProgressBar& ProgressBarVCD() { return *progress_; }
  ui::Timer& TimerProgress() { return *timer_; }
  const VcdImport& Import() const { return *import_state_; }
  bool Running() const;

  void B_BrowseVCD_Action();
  void B_LoadTraces_Action();
  void TimerProgress_Action();

 private:
  void UpdateButtons();
  // The wire lane i's pop-up shows: -1 for none, the wire count for "None".
  int64_t LaneWire(size_t i) const;
  // A pick in lane i's pop-up: a range row or "All wires" opens its rows.
  void LaneChange(size_t i);
  // Lane i's rows of its current page, with its chosen wire selected.
  void ShowLaneRows(size_t i);
  void Complete(KtrParser& parser);
  void StopWorker();

  std::array<ui::PopupMenu*, 9> pops_{};
  std::array<VcdLaneRows, 9> lane_rows_;
  // Each lane's chosen wire (the wire count for "None", -1 for none).
  std::array<int64_t, 9> chosen_{-1, -1, -1, -1, -1, -1, -1, -1, -1};
  ui::BevelButton* browse_ = nullptr;
  ui::BevelButton* import_ = nullptr;
  ui::CheckBox* extra_ = nullptr;
  ui::Label* file_name_ = nullptr;
  ui::Label* progress_text_ = nullptr;
  ui::ProgressBar* progress_ = nullptr;
  std::unique_ptr<ui::Timer> timer_;
  std::unique_ptr<ui::Task> worker_;
  // A fresh import and capture per run; the parser takes the capture at the end.
  std::unique_ptr<VcdImport> import_state_;
  std::unique_ptr<TraceModel> capture_;
  VcdHeader header_;
  bool header_read_ = false;  // a header was read in this window
  bool closed_ = false;
  int64_t current_stage_ = 0;
};

// The single import window, made (and opened) on first use.
VCDLoad& VCDLoadWindow();
bool VCDLoadOpen();
void CloseVCDLoad();

}  // namespace plomar::viewers
