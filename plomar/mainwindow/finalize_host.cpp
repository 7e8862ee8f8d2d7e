#include "plomar/mainwindow/finalize_host.h"

#include "platform/files.h"
#include "plomar/generation/analyzer_link.h"
#include "plomar/generation/generation_busy.h"
#include "plomar/mainwindow/script_view_link.h"
#include "plomar/mainwindow/window1.h"
#include "plomar/script/script_store.h"
#include "plomar/tools/finalize_window.h"
#include "plomar/ui/controls.h"
#include "plomar/workspace/xml_settings.h"

namespace plomar::mainwindow {

using generation::FinalizeTarget;

namespace {

// What a run may not see change under it: the script, its streams and the
// traffic page's settings.
constexpr const char* kEditedControls[] = {"EventListbox", "StreamListBox", "TabPanel2"};

}  // namespace

generation::GenerationSnapshot WindowSnapshot(Window1& w, const std::string& scriptVar) {
  workspace::MainProperties& p = w.Props();
  generation::GenerationSettings settings;
  settings.flgAckAllFrames = p.flgAckAllFrames;
  settings.iBootRows = p.iBootRows;
  settings.iBootCols = p.iBootCols;
  settings.iInsertPing = p.iInsertPing;
  auto* ping = w.FindAs<ui::CheckBox>("CB_PingInsert");
  generation::GenerationSnapshot snapshot =
      generation::TakeSnapshot(settings, ping != nullptr && ping->Value(), scriptVar);
  snapshot.xml = workspace::XmlSettingsOf(p);
  return snapshot;
}

void FinalizeHost::Bind() {
  auto button = [this](const char* name, FinalizeTarget target) {
    auto* b = w_.FindAs<ui::BevelButton>(name);
    b->Action = [this, target] { Press(target); };
    b->SetEnabled(true);
    w_.pending_controls_.erase(name);
  };
  button("B_Finalize", FinalizeTarget::kFinalizeOnly);
  button("B_SendToTG", FinalizeTarget::kSendToTG);
  button("B_DirectPlay", FinalizeTarget::kDirectPlay);
  // The script variables are read by every run.
  w_.Find("T_ScriptVar")->SetEnabled(true);
  w_.pending_controls_.erase("T_ScriptVar");
  w_.BindMenuBody("FileGenerateXMLScript", [this] {
    Press(FinalizeTarget::kFinalizeOnly);
    return true;
  });
  w_.BindMenuBody("FileSendScripttoTrafficGenerator", [this] {
    Press(FinalizeTarget::kSendToTG);
    return true;
  });
  ui::Task& task = w_.TaskFinalize();
  task.OnRun = [this](ui::Task& t) { RunOnWorker(t); };
  task.OnUpdateUI = [this](const ui::Dictionary& args) { UpdateUI(args); };
  task.OnFinished = [this] { Finished(); };
  task.OnKilled = [this] { Finished(); };
  w_.xml_progress_timer_->SetPeriod(100);
  w_.xml_progress_timer_->Action = [this] { XmlProgressTick(); };
  w_.cmd_timer_->SetPeriod(50);
  w_.cmd_timer_->Action = [this] { CommandTick(); };
  BindScriptView(w_);
  tools::Finalize::FloatOn(w_.Frame());
}

bool FinalizeHost::Press(FinalizeTarget target) {
  // On top of the main window, also when a closed run left it open.
  tools::Finalize::Instance().Show();
  bool started = false;
  if (!running_ && generation::TryBeginGeneration()) {
    workspace::MainProperties& p = w_.Props();
    if (auto* vars = w_.FindAs<ui::TextField>("T_ScriptVar")) p.strScriptVar = vars->Text();
    p.flgGenerationTarget = static_cast<int64_t>(target);
    job_ = std::make_unique<generation::FinalizeJob>();
    job_->target = target;
    job_->snapshot = WindowSnapshot(w_, p.strScriptVar);
    job_->handOver = handOver;
    job_->progress = &p.iCurrentEventList;
    running_ = true;
    started = true;
    // The run does not wait for a mended script, but says what the checker found.
    tools::Finalize::Instance().Warn(tools::CheckerErrorLine(w_.EventRows()));
    LockEdits(true);
    w_.TaskFinalize().Start();
  }
  if (target == FinalizeTarget::kDirectPlay) {
    // Only a DIRECT PLAY hands its line to the analyzer: a press during any
    // other run (or another generation) waits for nothing.
    if (!started && !(running_ && job_ && job_->target == FinalizeTarget::kDirectPlay)) {
      if (auto* comment = w_.FindAs<ui::TextField>("T_EventComment"))
        comment->SetText("A generation is running: DIRECT PLAY was not started. Press it again when the run is over.");
      return false;
    }
    wait_.Press();
    w_.Find("B_DirectPlay")->SetEnabled(false);
    // The DIRECT PLAY already going hands over its own line: wait from the press.
    if (!started) {
      wait_.LineWritten();
      w_.cmd_timer_->SetMode(ui::Timer::Mode::Multiple);
    }
  }
  return started;
}

void FinalizeHost::RunOnWorker(ui::Task& task) {
  generation::FinalizeJob& job = *job_;
  job.sleep = [&task](int ms) { task.Sleep(ms); };
  // The hand-over waits for the analyzer without holding up the windows.
  job.handOver.sleep = job.sleep;
  outcome_ = generation::RunFinalize(job, [&task](const std::string& key, const generation::FinalizeValue& value) {
    ui::Value v = std::holds_alternative<std::string>(value) ? ui::Value(std::get<std::string>(value))
                                                              : ui::Value(std::get<int64_t>(value));
    task.UpdateUI({{key, v}});
    // The progress window moves between the stages.
    task.Yield();
  });
}

void FinalizeHost::UpdateUI(const ui::Dictionary& args) {
  for (const auto& [key, value] : args) {
    generation::FinalizeValue v = std::holds_alternative<std::string>(value)
                                      ? generation::FinalizeValue(std::get<std::string>(value))
                                      : generation::FinalizeValue(ui::AsInteger(value));
    if (key == "TaskOver" && job_ && job_->target == FinalizeTarget::kDirectPlay) {
      // The line is in the command file now: the wait starts here.
      wait_.LineWritten();
      w_.cmd_timer_->SetMode(ui::Timer::Mode::Multiple);
    }
    int64_t count = 0;
    {
      std::lock_guard lock(Messages::StoreLock());
      count = Messages::ScriptListCount;
    }
    // Closing a window the user already closed must not make a new one.
    if (key == "CloseFinalize") {
      if (auto* window = tools::Finalize::IfOpen(); window && !window->HoldsWarning()) window->Close();
      continue;
    }
    // Nor must the finalized script's window bring back the steps window that
    // the run's end has just closed.
    if (key == "OpenScriptView") {
      if (open_script_view) open_script_view();
      continue;
    }
    const auto action = tools::Finalize::Instance().Handle(key, v, count);
    if (auto* window = tools::Finalize::IfOpen()) {
      w_.xml_progress_timer_->SetMode(window->Progress().timer_on ? ui::Timer::Mode::Multiple : ui::Timer::Mode::Off);
    }
    if (action == generation::FinalizeProgress::Action::kCloseWindow) {
      if (auto* window = tools::Finalize::IfOpen()) window->Close();
    }
  }
}

void FinalizeHost::Finished() {
  if (!running_) return;
  running_ = false;
  generation::EndGeneration();
  LockEdits(false);
  // After a failed run no "XMLScriptOK" stops the bar's timer: the end of the
  // task does, so no tick brings back a closed progress window.
  w_.xml_progress_timer_->SetMode(ui::Timer::Mode::Off);
  if (job_ && job_->target == FinalizeTarget::kDirectPlay && !outcome_.completed) {
    wait_.RunFailed();
    w_.cmd_timer_->SetMode(ui::Timer::Mode::Off);
    w_.Find("B_DirectPlay")->SetEnabled(true);
    // The hand-over already waited for the analyzer to take the line.
    if (outcome_.handOver == generation::kLinkNoAnswer) {
      if (auto* comment = w_.FindAs<ui::TextField>("T_EventComment")) comment->SetText(generation::kDirectPlayNoResponse);
    }
  }
}

void FinalizeHost::XmlProgressTick() {
  if (auto* window = tools::Finalize::IfOpen()) window->Tick(w_.Props().iCurrentEventList.load());
}

void FinalizeHost::CommandTick() {
  const auto text = wait_.Tick(platform::Exists(generation::AnalyzerBusyFile()),
                               platform::Exists(generation::AnalyzerCommandFile()), generation::ReadAnalyzerStatus);
  if (text) {
    if (auto* comment = w_.FindAs<ui::TextField>("T_EventComment")) comment->SetText(*text);
  }
  if (!wait_.TimerOn()) {
    w_.cmd_timer_->SetMode(ui::Timer::Mode::Off);
    w_.Find("B_DirectPlay")->SetEnabled(true);
  }
}

void FinalizeHost::LockEdits(bool locked) {
  for (const char* name : kEditedControls) {
    if (ui::Control* c = w_.Find(name)) c->SetEnabled(!locked);
  }
}

}  // namespace plomar::mainwindow
