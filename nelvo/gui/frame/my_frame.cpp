#include "nelvo/gui/frame/my_frame.h"

#include "nelvo/backend/core/tmp_names.h"
#include "nelvo/backend/app/default_names.h"
#include "nelvo/backend/app/canvas_backend.h"
#include "nelvo/backend/app/command_program_backend.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/session/current_trace.h"
#include "nelvo/backend/app/settings_file.h"
#include "nelvo/backend/core/vsf.h"
#include "nelvo/gui/dialogs/export_dialogs.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/text/wx_text.h"
#include "nelvo/gui/views/my_canvas.h"
#include "nelvo/gui/frame/file_menu.h"
#include "nelvo/gui/frame/my_panels.h"
#include "nelvo/gui/frame/my_pref_dlg.h"
#include "nelvo/gui/frame/my_release.h"
#include "nelvo/gui/frame/my_scrolled_window.h"
#include "nelvo/gui/frame/my_status_bar.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/frame/user_prompts.h"
#include "platform/base.h"
#include "platform/services.h"

namespace {

constexpr int kUpdateTimeoutMs = 5000;

wxString TitleWith(const std::string& file) {
  return wxString::Format("%s %s - %s", nelvo::settings::kVersionLine, "", nelvo::gui::WxText(file));
}

}  // namespace

// The status tick's requests to the windows.
class MyFrame::TickHost : public StatusBarHost {
 public:
  explicit TickHost(MyFrame& frame) : frame_(frame) {}

  nelvo::tick::TickBackend* tick_backend() override {
    MyCanvas* canvas = frame_.canvas();
    return canvas != nullptr ? &canvas->backend() : nullptr;
  }
  void RefreshViews() override { frame_.RefreshViews(); }
  void RefreshTopStrip() override { frame_.RefreshTopStrip(); }
  void RefreshMonitor() override {
    if (MyMonitorPanel* monitor = frame_.monitor_panel()) monitor->Refresh();
  }
  void UpdateHardwarePage() override {
    if (MyMonitorPanel* monitor = frame_.monitor_panel()) monitor->RefreshHardwareControls();
  }
  void ShowClockRestart(bool stopped) override {
    if (MyTopLabels* top = frame_.top_labels()) top->ShowClockRestart(stopped);
  }
  void OnHardwareConnected() override {
    if (MyTopLabels* top = frame_.top_labels()) top->OnHardwareConnected();
  }
  // Only a running capture: a stop by the limit or after a compile must
  // never clear or abort what the strip holds.
  void StopRecording() override {
    if (MyTopLabels* top = frame_.top_labels()) top->StopRunningCapture();
  }
  void ExecuteCommand() override { frame_.ExecuteCommand(); }
  void Beep(int frequency_hz, int duration_ms) override {
    platform::GetBeeper().Beep(frequency_hz, duration_ms);
  }

 private:
  MyFrame& frame_;
};

// The file thread's calls into the windows, run on the GUI thread.
class MyFrame::FileJobWindows : public nelvo::FileJobHost {
 public:
  explicit FileJobWindows(MyFrame& frame) : frame_(frame) {}
  void EnableControls(bool enable) override {
    frame_.CallAfter([this, enable] {
      if (MyTopLabels* top = frame_.top_labels()) top->EnableControls(enable);
      if (MyRightLabels* right = frame_.right_labels()) right->Enable(enable);
    });
  }
  void JobFinished(int job, int result) override {
    frame_.CallAfter([this, job, result] { frame_.FinishFileJob(job, result); });
  }

 private:
  MyFrame& frame_;
};

MyFrame::MyFrame()
    : wxFrame(nullptr, wxID_ANY, nelvo::settings::kVersionLine, wxPoint(10, 10), wxSize(1000, 700),
              wxDEFAULT_FRAME_STYLE, "frame"),
      tick_host_(std::make_unique<TickHost>(*this)) {
  Maximize(true);

  auto* file = new wxMenu;
  file->Append(kIdReadVsf, "&Read SW VSF", "Read ZiravOvor Vistrel File");
  file->Append(kIdWriteVsf, "&Write SW VSF", "Write ZiravOvor Vistrel File");
  file->AppendSeparator();
  file->Append(kIdOpenTrace, "&Open SW trace", "Open ZiravOvor trace");
  file->Append(kIdSaveTrace, "&Save As SW trace", "Save the currect trace as a <.ktr> file");
  file->AppendSeparator();
  file->Append(kIdImportVcd, "Import &VCD file", "Import VCD file");
  file->Append(kIdImportLa, "Import LA file", "Import LA file");
  file->Append(kIdOpenTraffic, "Open Script file", "Open a XML script");
  file->Append(kIdRunBatch, "Run Batch file", "Open and run a .bat file.");
  file->AppendSeparator();
  file->Append(kIdPreferences, "Preferences", "Preferences");
  file->AppendSeparator();
  file->Append(kIdExportMsg, "&Export Msg", "Export Message protocol");
  file->Append(kIdExportData, "&Export Data", "Export Data channels");
  file->Append(kIdExportStats, "&Export Stats", "Export Statistics");
  file->Append(kIdExit, "E&xit\tAlt-X", "");
  auto* help = new wxMenu;
  help->Append(kIdAbout, "&About...", "");
  auto* bar = new wxMenuBar;
  bar->Append(file, "&File");
  bar->Append(help, "&Help");
  SetMenuBar(bar);

  default_status_bar_ = new wxStatusBar(this, 0, wxSTB_DEFAULT_STYLE, "status_line");
  default_status_bar_->SetFieldsCount(2);
  SetStatusBar(default_status_bar_);
  SetStatusText("Welcome to Kestrix!", 0);

  SetTitle(nelvo::gui::WxText(nelvo::settings::BuildTitle(0, nelvo::settings::Program().web_url)));

  DoCreateStatusBar(1);

  client_ = new MyScrolledWindow(this, host(), wxID_ANY, wxDefaultPosition, wxSize(200, 100));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(client_, 1, wxEXPAND);
  SetSizer(sizer);
  canvas_ = client_->canvas();
  top_labels_ = client_->top_labels();
  right_labels_ = client_->right_labels();
  monitor_panel_ = client_->monitor_panel();
  if (nelvo::BoardThread* thread = canvas_->backend().board_thread()) {
    // The program's back end has the file thread; others answer its jobs
    // as not served.
    auto* program = dynamic_cast<nelvo::ProgramBackend*>(&canvas_->backend());
    if (program != nullptr) {
      file_job_windows_ = std::make_unique<FileJobWindows>(*this);
      program->SetWindowCalls(file_job_windows_.get());
    }
    commands_ = std::make_unique<nelvo::gui::FrameCommands>(
        *thread, program != nullptr ? &program->file_thread() : nullptr, &host(), top_labels_);
    executor_ = std::make_unique<nelvo::CommandExecutor>(*commands_, batch_);
  }
  // The canvas has read the settings file by now, so its update address
  // counts. The check runs in the background; only a newer version changes
  // the title.
  const auto& settings = nelvo::settings::Program();
  update_check_.Start(settings.update_url, kUpdateTimeoutMs, [this](unsigned version) {
    if (version >= 144) CallAfter([this, version] { ApplyVersion(version); });
  });

  RefreshTopStrip();

  file_menu_ = std::make_unique<nelvo::gui::FileMenu>(host(), top_labels_, right_labels_);
  file_menu_->Bind();
  Bind(wxEVT_MENU, &MyFrame::OnRunBatch, this, kIdRunBatch);
  Bind(wxEVT_MENU, &MyFrame::OnPreferences, this, kIdPreferences);
  Bind(wxEVT_MENU, &MyFrame::OnExit, this, kIdExit);
  Bind(wxEVT_MENU, &MyFrame::OnReleaseNotes, this, kIdReleaseNotes);
  Bind(wxEVT_MENU, &MyFrame::OnBlankView, this, kIdBlankView);
  Bind(wxEVT_MENU, &MyFrame::OnExportMsg, this, kIdExportMsg);
  Bind(wxEVT_MENU, &MyFrame::OnExportData, this, kIdExportData);
  Bind(wxEVT_MENU, &MyFrame::OnExportStats, this, kIdExportStats);
  Bind(wxEVT_MENU, &MyFrame::OnExportRaw, this, kIdExportRaw);
  Bind(wxEVT_MENU, &MyFrame::OnDebugLine, this, kIdDebugLine);
  Bind(wxEVT_KEY_DOWN, &MyFrame::OnKeyDown, this);
}

MyFrame::~MyFrame() {
  // No file job reaches the windows from here on.
  if (file_job_windows_ != nullptr && canvas_ != nullptr) {
    if (auto* program = dynamic_cast<nelvo::ProgramBackend*>(&canvas_->backend())) program->SetWindowCalls(nullptr);
  }
  executor_.reset();
  commands_.reset();
  // The status tick must not run into a half-destroyed frame.
  if (custom_status_bar_ != nullptr) custom_status_bar_->timer().Stop();
  SetStatusBar(nullptr);
}

void MyFrame::ApplyVersion(unsigned version) {
  SetTitle(nelvo::gui::WxText(nelvo::settings::BuildTitle(version, nelvo::settings::Program().web_url)));
}

void MyFrame::DoCreateStatusBar(int kind) {
  wxStatusBar* current = GetStatusBar();
  if (current != nullptr) current->Hide();
  wxStatusBar* bar = nullptr;
  switch (kind) {
    case 0:
      break;
    case 1:
      if (custom_status_bar_ == nullptr) custom_status_bar_ = new MyStatusBar(this, *tick_host_);
      bar = custom_status_bar_;
      break;
    default:
      wxFAIL_MSG("unknown stat bar kind");
      return;
  }
  SetStatusBar(bar);
  if (bar != nullptr) {
    std::vector<int> styles(bar->GetFieldsCount(), wxSB_NORMAL);
    bar->SetStatusStyles(static_cast<int>(styles.size()), styles.data());
    bar->Show();
  }
  PositionStatusBar();
  status_bar_kind_ = kind;
}

void MyFrame::RefreshTopStrip() {
  // The tick also calls this after every finished job; the buttons of a
  // unit that is open stay usable.
  const bool open = canvas_ != nullptr && canvas_->backend().BoardIsOpen();
  if (top_labels_ != nullptr && !open) top_labels_->DisableHardwareButtons();
  if (canvas_ != nullptr && canvas_->GetView() == 9) {
    canvas_->SetView(3);
    canvas_->Refresh();
  }
}

void MyFrame::RefreshViews() {
  if (top_labels_ != nullptr) top_labels_->ShowViewPage5();
  if (canvas_ != nullptr) {
    canvas_->ReloadView();
    canvas_->Refresh();
    canvas_->Update();
  }
}

void MyFrame::ExecuteCommand() {
  if (executor_ != nullptr) executor_->Tick();
}

void MyFrame::StartRecording() {
  nelvo::canvas::AnalyzerMode = 6;
  canvas_->ResetCounters();
  top_labels_->ApplyMode();
  canvas_->backend().StartRecording();
  ShowCaptureView();
}

void MyFrame::ShowCaptureView() {
  canvas_->SetView(5);
  top_labels_->ShowViewPage5();
  canvas_->RestoreView();
  canvas_->Refresh();
  Refresh();
  canvas_->Update();
}

void MyFrame::StartLiveView() {
  canvas_->ResetCounters();
  nelvo::canvas::LiveViewRunning = true;
  nelvo::canvas::AnalyzerMode = 6;
  top_labels_->ApplyMode();
  canvas_->backend().StartLiveView();
  ShowCaptureView();
}

void MyFrame::StopCapture() {
  auto& backend = canvas_->backend();
  canvas_->ClearDeviceFlags();
  if (nelvo::canvas::LiveViewRunning) {
    // What the live view kept is the trace that Save As copies.
    const auto kept = platform::Folder("tmp") / nelvo::tmpname::kCaptureTrace;
    nelvo::ProgramNames().current_trace_path = kept.string();
    nelvo::SetCurrentTracePath(kept);
    backend.StopLiveView();
    nelvo::canvas::LiveViewRunning = false;
    nelvo::canvas::AnalyzerMode = 4;
    top_labels_->ApplyMode();
  } else {
    nelvo::canvas::AnalyzerMode = 3;
    top_labels_->ApplyMode();
    int stopped = backend.StopRecording();
    canvas_->ResetCounters();
    nelvo::canvas::AnalyzerMode = 0;
    top_labels_->ApplyMode();
    if (stopped == 1) {
      SetTitle(TitleWith("grabdata.ktr"));
      backend.PostFileJob(4, (platform::Folder("tmp") / nelvo::tmpname::kRawCapture).string());
    }
  }
  Refresh();
  top_labels_->Refresh();
  canvas_->Update();
}

void MyFrame::PlayTraffic() {
  if (commands_ != nullptr) commands_->PlayTrafficFile();
}

void MyFrame::StopGenerator() {
  if (canvas_ == nullptr) return;
  if (nelvo::BoardThread* thread = canvas_->backend().board_thread()) thread->RequestGeneratorStop();
}

void MyFrame::FinishFileJob(int job, int result) {
  MyTopLabels* top = top_labels_;
  MyCanvas* canvas = canvas_.get();
  if (top == nullptr || canvas == nullptr) return;
  top->EnableControls(true);
  if (right_labels_ != nullptr) right_labels_->Enable(true);
  const bool decodes = job == nelvo::kFileJobOpenTrace || job == nelvo::kFileJobConvertRecording ||
                       job == nelvo::kFileJobImportSignalData;
  if (decodes) {
    // The filter goes off and the old search is dropped.
    canvas->ForgetIndexJobs();
    canvas->MarkViewPagePending();
    if (right_labels_ != nullptr) right_labels_->filter_page().SwitchOff();
  }
  if (decodes && result == nelvo::kDecodeAborted) {
    // ABORT emptied the view while the decode still held its files; what it
    // wrote until it stopped goes now. A conversion refused for a running
    // recording leaves everything to that recording.
    if (top->model().abort_requested()) {
      canvas->ClearTempFiles();
      canvas->ResetCounters();
      nelvo::canvas::AnalyzerMode = 0;
      top->ApplyMode();
      top->SetInfoText("CLEAR");
    }
  } else {
    switch (job) {
      case nelvo::kFileJobOpenTrace:
        top->UpdateDataConfig();
        top->SetInfoText("CLEAR");
        canvas->ResetCounters();
        top->ApplyMode();
        break;
      case nelvo::kFileJobCompile:
        canvas->ClearDeviceFlags();
        top->UpdateDataConfig();
        top->ApplyMode();
        top->ShowViewPage8();
        canvas->ResetCounters();
        break;
      case nelvo::kFileJobImportSignalData:
        top->UpdateDataConfig();
        canvas->ResetCounters();
        top->ApplyMode();
        break;
      case nelvo::kFileJobConvertRecording:
        top->UpdateDataConfig();
        canvas->ResetCounters();
        top->ApplyMode();
        top->SetCheckAndEnable(true);
        top->SetInfoText("CLEAR");
        break;
      case nelvo::kFileJobUserDataConfig:
        if (right_labels_ != nullptr) right_labels_->data_config_page().ApplyFinished();
        break;
      default:
        break;
    }
  }
  // Only a new trace opens the lists on its last page; after a compile the
  // shared list start is the script view's and stays.
  if (decodes) canvas->ReloadView();
  else canvas->Refresh();
  if (monitor_panel_ != nullptr) monitor_panel_->Refresh();
  top->Refresh();
  Refresh();
  canvas->Update();
}

void MyFrame::ShowView(int view) {
  canvas_->SetView(view);
  switch (view) {
    case 3:
      top_labels_->ShowViewPage3();
      canvas_->CollectActiveStreams();
      break;
    case 8:
      top_labels_->ShowViewPage8();
      canvas_->CollectActiveStreams();
      break;
    default:
      canvas_->CollectActiveStreams();
      if (view == 5) top_labels_->ShowViewPage5();
      if (view == 9) top_labels_->ShowViewPage9();
      if (view == 10) top_labels_->ShowViewPage10();
      // These pages change the strip's own controls.
      top_labels_->Refresh();
      break;
  }
  canvas_->Refresh();
  Refresh();
  canvas_->Update();
}

void MyFrame::ShowFileTitle(const std::string& file) { SetTitle(TitleWith(file)); }

bool MyFrame::OpenTrace(const std::string& path, const std::string& title) {
  return file_menu_->OpenTrace(path, title);
}

bool MyFrame::OpenTraffic(const std::string& path) { return file_menu_->OpenTraffic(path); }

int MyFrame::ImportViewerFile(const std::string& path) { return file_menu_->ImportViewerFile(path); }

void MyFrame::ShowImported(bool listKind4) { file_menu_->ShowImported(listKind4); }

void MyFrame::RepaintStrip() {
  if (top_labels_ != nullptr) top_labels_->Refresh();
}

void MyFrame::RepaintMonitor() {
  if (monitor_panel_ != nullptr) monitor_panel_->Refresh();
}

void MyFrame::OnRunBatch(wxCommandEvent&) {
  auto& settings = nelvo::settings::Program();
  const std::string path =
      nelvo::gui::Prompts().ChooseFile(this, {"Open Batch file", settings.vmt_path, "", "Batch files (*.bat)|*.bat"});
  if (path.empty()) return;
  settings.vmt_path = std::filesystem::path(path).parent_path().string();
  if (canvas_ != nullptr) canvas_->WriteSettings();
  batch_.Open(path);
}

void MyFrame::OnPreferences(wxCommandEvent&) {
  MyPrefDlg dialog(this);
  if (dialog.ShowModal() == wxID_OK && top_labels_ != nullptr) top_labels_->UpdateRecIndicator();
}

void MyFrame::OnExit(wxCommandEvent&) { Close(true); }

void MyFrame::OnReleaseNotes(wxCommandEvent&) {
  MyRelease dialog(this, "Release Note", wxDefaultPosition, wxDefaultSize, 0);
  dialog.ShowModal();
}

void MyFrame::OnBlankView(wxCommandEvent&) {
  if (canvas_ == nullptr) return;
  canvas_->SetView(0);
  canvas_->SetBackgroundColour(*wxBLACK);
  canvas_->Refresh();
  canvas_->Update();
}

void MyFrame::OnExportMsg(wxCommandEvent&) { nelvo::gui::ReportExport(this, RunExportMsg(this)); }
void MyFrame::OnExportData(wxCommandEvent&) { nelvo::gui::ReportExport(this, RunExportData(this)); }
void MyFrame::OnExportStats(wxCommandEvent&) { nelvo::gui::ReportExport(this, RunExportStats(this)); }

void MyFrame::OnExportRaw(wxCommandEvent&) {
  std::string trace = commands_ != nullptr ? commands_->CurrentTracePath().string()
                                           : nelvo::ProgramNames().current_trace_path;
  RunExportRaw(this, trace);
}

// The keys of the views are the canvas's, whichever window has the focus.
void MyFrame::OnKeyDown(wxKeyEvent& event) {
  if (canvas_ == nullptr || !canvas_->GetEventHandler()->ProcessEvent(event)) event.Skip();
}

void MyFrame::OnDebugLine(wxCommandEvent&) { platform::DebugLog("MyFrame debug command"); }
