#pragma once
// "Finalization Steps": the three steps of a finalize run with their marks,
// the log of its BRA transactions and the progress bar of the XML writer.
// The window has no behaviour of its own: the run's keys reach it through
// Handle, and each new window starts from the form's state.
#include <cstdint>
#include <memory>
#include <string>

#include "plomar/generation/finalize_progress.h"
#include "plomar/ui/controls.h"
#include "plomar/ui/graphics.h"
#include "plomar/ui/window.h"

namespace plomar::tools {

// The program's step pictures, drawn once and shared.
std::shared_ptr<ui::Picture> OkPicture();
std::shared_ptr<ui::Picture> NotOkPicture();

class Finalize : public ui::Window {
 public:
  static constexpr int kWidth = 522;
  static constexpr int kHeight = 435;

  Finalize();
  // The open window, or a new one in its first state (shown).
  static Finalize& Instance();
  static Finalize* IfOpen();

  // One key of the run; the controls follow at once. The action is the
  // caller's: closing this window or opening the finalized script.
  generation::FinalizeProgress::Action Handle(const std::string& key, const generation::FinalizeValue& value,
                                              int64_t scriptListCount);
  void Tick(int64_t currentEvent);
  const generation::FinalizeProgress& Progress() const { return progress_; }

  ui::Canvas& C_EventList() const { return *marks_[0]; }
  ui::Canvas& C_XMLScript() const { return *marks_[1]; }
  ui::Canvas& C_BRATransactions() const { return *marks_[2]; }
  ui::TextArea& TextAreaProgress() const { return *log_; }
  ui::ProgressBar& ProgressBarXML() const { return *bar_; }

 private:
  void Present(const generation::FinalizeProgress& before);

  generation::FinalizeProgress progress_;
  ui::Canvas* marks_[3] = {};
  ui::TextArea* log_ = nullptr;
  ui::ProgressBar* bar_ = nullptr;
};

}  // namespace plomar::tools
