#pragma once
// "Finalization Steps": the three steps of a finalize run with their marks,
// the log of its BRA transactions and the progress bar of the XML writer.
// The window has no behaviour of its own: the run's keys reach it through
// Handle, and each new window starts from the form's state.
#include <cstdint>
#include <memory>
#include <string>

#include <wx/window.h>

#include "plomar/generation/finalize_progress.h"
#include "plomar/script/script_store_view.h"
#include "plomar/ui/controls.h"
#include "plomar/ui/graphics.h"
#include "plomar/ui/window.h"

namespace plomar::tools {

// The program's step pictures, drawn once and shared.
std::shared_ptr<ui::Picture> OkPicture();
std::shared_ptr<ui::Picture> NotOkPicture();

// The progress window's line for a script the checker marks with an error
// ("E" in column 1 of an operation's row), naming the first such row as the
// event list numbers it; empty when no row is so marked.
std::string CheckerErrorLine(const ListRows& rows);

class Finalize : public ui::Window {
 public:
  static constexpr int kWidth = 522;
  static constexpr int kHeight = 435;

  Finalize();
  // The main frame, which every new window is held in front of (a window
  // made without one, or after it has gone, stands alone).
  static void FloatOn(wxWindow* main);
  // The open window, or a new one in its first state (shown).
  static Finalize& Instance();
  static Finalize* IfOpen();

  // One key of the run; the controls follow at once. The action is the
  // caller's: closing this window or opening the finalized script.
  generation::FinalizeProgress::Action Handle(const std::string& key, const generation::FinalizeValue& value,
                                              int64_t scriptListCount);
  void Tick(int64_t currentEvent);
  // Adds a warning line to the log before the run's own lines. The run goes
  // on, but a window that holds a warning stays open at the end of a run
  // that would close it, so that the warning can be read.
  void Warn(const std::string& line);
  bool HoldsWarning() const { return warned_; }
  const generation::FinalizeProgress& Progress() const { return progress_; }

  ui::Canvas& C_EventList() const { return *marks_[0]; }
  ui::Canvas& C_XMLScript() const { return *marks_[1]; }
  ui::Canvas& C_BRATransactions() const { return *marks_[2]; }
  ui::TextArea& TextAreaProgress() const { return *log_; }
  ui::ProgressBar& ProgressBarXML() const { return *bar_; }

 private:
  void Present(const generation::FinalizeProgress& before);

  generation::FinalizeProgress progress_;
  bool warned_ = false;
  ui::Canvas* marks_[3] = {};
  ui::TextArea* log_ = nullptr;
  ui::ProgressBar* bar_ = nullptr;
};

}  // namespace plomar::tools
