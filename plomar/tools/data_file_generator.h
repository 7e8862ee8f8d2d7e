#pragma once
// The Data File Generator: one modeless window that shows how a data port's
// blocks fit the bus frames at every keystroke and writes a data file of
// test samples on a worker, with progress and a cancel.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "plomar/generation/data_file.h"
#include "plomar/ui/controls.h"
#include "plomar/ui/core/task.h"
#include "plomar/ui/radio_button.h"
#include "plomar/ui/window.h"

class wxCheckBox;
class wxStaticText;

namespace plomar::tools {

// A check box whose caption wraps onto a second line when one is too short
// for it (the nil-block caption grows with its figure); a click on the
// caption toggles the box as on an ordinary one.
class WrappingCheckBox : public ui::Control {
 public:
  WrappingCheckBox(ui::Window& owner, std::string name, const std::string& caption);
  bool Value() const;
  void SetValue(bool value);
  std::string Caption() const;
  void SetCaption(const std::string& caption);

 private:
  void Arrange();
  std::string caption_;
  wxCheckBox* box_;
  wxStaticText* text_;
};

class DataFileGenerator : public ui::Window {
 public:
  DataFileGenerator();
  ~DataFileGenerator() override;

  // The figures of the last GetValues run.
  const Timing& Figures() const { return timing_; }
  int64_t iNbrOfChannels() const { return timing_.iNbrOfChannels; }
  int64_t iDataMode() const { return timing_.iDataMode; }
  // Complete GetValues runs so far (nested runs that ended at once excluded).
  int64_t GetValuesRuns() const { return runs_; }

  ui::PopupMenu& PopDataMode() const { return *Pop("PopDataMode"); }
  ui::PopupMenu& PopFlowMode() const { return *Pop("PopFlowMode"); }
  ui::PopupMenu& PopRows() const { return *Pop("PopRows"); }
  ui::PopupMenu& PopColumns() const { return *Pop("PopColumns"); }
  ui::PopupMenu& PopChannels() const { return *Pop("PopChannels"); }
  ui::TextField& T_BusFreq() const { return *Field("T_BusFreq"); }
  ui::TextField& T_SampleInterval() const { return *Field("T_SampleInterval"); }
  ui::TextField& T_SampleSize() const { return *Field("T_SampleSize"); }
  ui::TextField& T_SampleRate() const { return *Field("T_SampleRate"); }
  ui::TextField& T_SineFreq() const { return *Field("T_SineFreq"); }
  ui::TextField& T_SineAmpl() const { return *Field("T_SineAmpl"); }
  ui::TextField& T_DCValue() const { return *Field("T_DCValue"); }
  ui::TextField& T_NbBlocks() const { return *Field("T_NbBlocks"); }
  ui::Label& Caption(const std::string& name) const { return *FindAs<ui::Label>(name); }
  WrappingCheckBox& CB_EmptyFrames() const { return *FindAs<WrappingCheckBox>("CB_EmptyFrames"); }
  ui::CheckBox& CB_AddDither() const { return *FindAs<ui::CheckBox>("CB_AddDither"); }
  ui::RadioButton& RB_Source(int index) const { return *source_->Button(index); }
  ui::BevelButton& B_Generate() const { return *FindAs<ui::BevelButton>("B_Generate"); }
  ui::BevelButton& B_Cancel() const { return *FindAs<ui::BevelButton>("B_Cancel"); }
  ui::ProgressBar& Progress() const { return *FindAs<ui::ProgressBar>("ProgressGenerate"); }

  // The handlers, as the controls call them.
  void PopDataMode_Change();
  void PopChannels_Change();
  void Recompute();  // the handlers that only run GetValues
  void B_Generate_Action();
  void B_Cancel_Action();
  void Event_Open();
  // Reads the input controls, computes and writes the figures back.
  void GetValues();

  // A data file is being written.
  bool Writing() const { return writing_; }
  // Result of the last finished run.
  DataFileResult LastResult() const { return last_result_; }

 private:
  ui::PopupMenu* Pop(const std::string& name) const { return FindAs<ui::PopupMenu>(name); }
  ui::TextField* Field(const std::string& name) const { return FindAs<ui::TextField>(name); }
  void CreateControls();
  void StartWriting(const DataFileRun& run, const std::filesystem::path& file);
  void ShowProgress();
  void Finished();
  void StopWriting();

  std::shared_ptr<ui::RadioSet> source_ = std::make_shared<ui::RadioSet>();
  Timing timing_;
  bool in_get_values_ = false;
  int64_t runs_ = 0;

  // The run in progress: the worker writes, the UI thread polls its count.
  std::unique_ptr<ui::Task> task_;
  ui::Timer progress_timer_;
  std::atomic<bool> cancel_{false};
  std::atomic<int64_t> done_{0};
  int64_t total_lines_ = 0;
  bool writing_ = false;
  DataFileResult result_ = DataFileResult::kWritten;  // set by the worker
  DataFileResult last_result_ = DataFileResult::kWritten;
  std::filesystem::path file_;
};

// The single window: the open one, or a new one with the initial values,
// opened (its figures computed) but not shown.
DataFileGenerator& DataFileGeneratorWindow();
// Tools > Data File Generator: the single window, shown and brought forward.
DataFileGenerator& ShowDataFileGenerator();
bool DataFileGeneratorOpen();
// Closes the window if open (a run in progress is cancelled, nothing kept).
void CloseDataFileGenerator();

}  // namespace plomar::tools
