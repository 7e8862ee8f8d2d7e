// The trace parser's loading: the load task and its progress, the list
// timer that fills the collapsed list, and the statistics page filled once
// the analysis is done.
#include <algorithm>

#include "platform/base.h"
#include "plomar/trace/load_task.h"
#include "plomar/viewers/ktr_parser.h"

namespace plomar::viewers {

void KtrParser::RefreshStatistics() {
  ui::RowModel& rows = stats_->Rows();
  rows.RemoveAllRows();
  if (!Analysed()) return;
  for (const StatRow& r : StatisticsRows(model_)) {
    const int row = rows.AddRow(r.label);
    if (r.kind == StatRowKind::Section) {
      rows.SetCellBold(row, 0, true);
      rows.SetCellAlignment(row, 0, ui::CellAlign::Left);
    } else if (r.kind == StatRowKind::Item) {
      rows.SetCellAlignment(row, 0, ui::CellAlign::Right);
      rows.SetCell(row, 1, r.value);
    }
  }
}

void KtrParser::Timer1_Action() {
  const size_t before = model_.iFilteredID.size();
  const ListTick tick = ListTimerTick(model_);
  if (tick.examined) {
    progress_import_->SetMaximum(static_cast<int>(tick.importMaximum));
    progress_import_->SetValue(static_cast<int>(tick.importValue));
    progress_refresh_->SetMaximum(static_cast<int>(tick.refreshMaximum));
    progress_refresh_->SetValue(static_cast<int>(tick.refreshValue));
  }
  if (model_.iFilteredID.size() != before && !shows_search_) {
    // The listing only adds rows, until the error rows are merged in.
    if (tick.finished) filtered_->RowsChanged();
    else filtered_->RowsAppended(static_cast<int64_t>(before));
  }
  // Between loads the timer rests: a tick with nothing to list would only
  // wake the program up. It never stops while a load runs: before a new
  // load drops the capture it replaces, a stopped load's frames can be
  // listed to their end, and the new load's frames are still to come.
  const bool loading = task_ && task_->GetState() != ui::Thread::State::NotRunning;
  const bool nothingToList = model_.Frames.empty() || model_.flgFileDecoded != 0;
  if (!loading && (tick.finished || (!tick.examined && nothingToList))) timer1_->SetMode(ui::Timer::Mode::Off);
  if (tick.finished) {
    const int64_t last = model_.Frames.LastIndex();
    scroll_full_->SetRange(0, static_cast<int>(std::max<int64_t>(last, 0)));
    scroll_full_->SetValue(0);
    model_.iFullFrameIndex = scroll_full_->Value();
    ShowFull();
  }
}

void KtrParser::TaskLoadKtr_UpdateUI(const ui::Dictionary& args) {
  for (const auto& [key, value] : args) {
    // Events of a load that was stopped are dropped.
    if (ui::AsInteger(value) != load_generation_) continue;
    if (key == "LoadKtr") {
      if (Hooks().ClearBRAControls) Hooks().ClearBRAControls(*this);
      progress_import_->SetMaximum(6);
      progress_import_->SetValue(0);
      progress_refresh_->SetMaximum(100);
      progress_refresh_->SetValue(0);
      progress_text_->SetText("Load KTR capture...");
      progress_import_->SetVisible(true);
      progress_refresh_->SetVisible(true);
      progress_text_->SetVisible(true);
      data_port_->Rows().RemoveAllRows();
      registers_->Rows().RemoveAllRows();
      stats_->Rows().RemoveAllRows();
      data_bytes_->Rows().RemoveAllRows();
      // The reader has taken the file and empties the filtered rows with
      // the capture next: the list shows them again from the top.
      ShowFiltered(false);
      InitFullList();
    } else if (key == "Update") {
      model_.flgResultsPending = 0;
      // Error frames get their own rows once both the listing and the analysis are done.
      const size_t rowsBefore = model_.iFilteredID.size();
      AddErrorRows(model_);
      if (model_.iFilteredID.size() != rowsBefore && !shows_search_) filtered_->RowsChanged();
      progress_import_->SetValue(3);
      progress_text_->SetText("Update Controls...");
      if (Hooks().RefreshPages) Hooks().RefreshPages(*this);
      if (auto* devices = FindAs<ui::PopupMenu>("PopDeviceAddress"); devices && devices->ListCount() > 0) {
        devices->SetListIndex(0);
      }
      RefreshStatistics();
      lane_select_->DeleteAllRows();
      for (int64_t lane = 0; lane < model_.iNbrOfLanes; ++lane) lane_select_->AddRow(std::to_string(lane));
      RefreshFiltered();
      ShowFull();
    } else if (key == "Finished") {
      progress_import_->SetValue(6);
      progress_text_->SetText("Finished");
      if (lane_select_->ListCount() > 0) lane_select_->SetListIndex(0);
    } else if (key == "Hide") {
      progress_import_->SetVisible(false);
      progress_text_->SetVisible(false);
      progress_refresh_->SetVisible(false);
      progress_import_->SetValue(0);
      progress_text_->SetText("");
    }
  }
}

void KtrParser::StartListing() {
  if (timer1_->GetMode() == ui::Timer::Mode::Off) timer1_->SetMode(ui::Timer::Mode::Multiple);
}

void KtrParser::StopLoad() {
  // An extraction reads the frames and streams that a load replaces.
  if (JoinSampleExtraction()) {
    progress_import_->SetVisible(false);
    progress_text_->SetVisible(false);
  }
  if (!task_ || task_->GetState() == ui::Thread::State::NotRunning) return;
  task_->Kill();
  task_->Join();
}

void KtrParser::StartLoad(const std::filesystem::path& target) {
  StopLoad();
  const int64_t generation = ++load_generation_;
  task_->OnRun = [this, target, generation](ui::Task& task) { RunLoadTask(model_, task, target, generation); };
  task_->Start();
  StartListing();
}

void KtrParser::CloseViewers() {
  if (model_.flgShowDataStream != 0 && Hooks().CloseDataStreamView) Hooks().CloseDataStreamView(*this);
  if (model_.flgShowGPI != 0 && Hooks().CloseGpiView) Hooks().CloseGpiView(*this);
  if (model_.flgShowVCD != 0 && Hooks().CloseVCDView) Hooks().CloseVCDView(*this);
}

std::filesystem::path KtrParser::LastCapturePath() {
  return platform::NativePath("C:\\Qvo\\ZiravOvor\\tmp\\grabdata.ktr");
}

void KtrParser::LoadTarget(const std::filesystem::path& target) {
  CloseViewers();
  // A load in progress is stopped and the new file loaded from its start,
  // so the rows and the frames they name stay together.
  StopLoad();
  // The lists go with the trace once the reader takes the new file (its
  // "LoadKtr"): a file it refuses leaves them as they are.
  StartLoad(target);
}

}  // namespace plomar::viewers
