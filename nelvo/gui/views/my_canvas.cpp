#include "nelvo/gui/views/my_canvas.h"

#include "nelvo/backend/app/default_names.h"
#include "nelvo/backend/core/activity.h"
#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/core/data_profile.h"
#include "nelvo/backend/app/settings_file.h"
#include "nelvo/backend/session/board_capture.h"
#include "nelvo/backend/session/file_thread.h"
#include "nelvo/backend/session/temp_files.h"
#include "nelvo/backend/core/vsf.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/backend/views/frame/top_strip_paint.h"
#include "platform/base.h"
#include "platform/files.h"
#include "platform/services.h"

namespace settings = nelvo::settings;

MyCanvas::MyCanvas(wxWindow* parent, nelvo::gui::ModeStrip* top, nelvo::gui::RecentFilesPanel* right,
                   wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxSUNKEN_BORDER, "test canvas"),
      parent_window_(parent),
      top_labels_(top),
      right_labels_(right) {
  SetMinSize(wxSize(size.x, 1400));
  SetMaxSize(wxSize(size.x, 1400));
  static const bool handlers = [] {
    wxInitAllImageHandlers();
    return true;
  }();
  (void)handlers;
  nelvo::canvas::AnalyzerMode = 0;
  nelvo::CanvasView = current_view_;
  nelvo::SetBoardStatus(nelvo::BoardStatus::kNone);
  // The stored levels start from their defaults; a missing settings file
  // keeps them.
  settings::Settings& stored = settings::Program();
  stored.sb_level_code = 12;
  stored.generator_level_code = 33;
  stored.bus_hold = 0;
  SetCursor(wxCursor(wxCURSOR_ARROW));
  SetBackgroundColour(*wxWHITE);

  backend_ = nelvo::canvas::CreateBackend();
  backend_->Start();

  scroll_bar_ = new wxScrollBar(this, 3000, wxPoint(300, 0), wxDefaultSize, wxSB_VERTICAL,
                                wxDefaultValidator, "scrollBar");
  scroll_bar_->SetScrollbar(0, 10, 100, 10);

  nelvo::SetDefaultNames();
  ReadSettings();
  std::vector<std::filesystem::path> convert;
  {
    // What a killed run left: its recording is kept, its save leftovers go.
    const auto tmp = platform::Folder("tmp");
    const nelvo::temp_files::KeptRecording kept = nelvo::temp_files::RecoverInterruptedRecording(tmp);
    // Kept captures whose conversion a kill, a close or a full disk cut
    // short are converted again; so is the one just kept, unless its trace
    // is whole (a run killed during the decode after its stop).
    convert = nelvo::temp_files::RecoveredToConvertAgain(tmp);
    // The note speaks of the run just ended first; each conversion then says
    // how it went.
    std::string note;
    if (!kept.raw.empty()) {
      note = "interrupted recording kept as " + kept.raw.filename().string();
      platform::DebugLog(note + "\n");
    }
    for (const auto& raw : convert) {
      if (raw == kept.raw) continue;
      const std::string again = "interrupted recording kept as " + raw.filename().string() + ", converting it again";
      platform::DebugLog(again + "\n");
      if (note.empty()) note = again;
    }
    if (!note.empty()) nelvo::SetRecordingNote(note);
    platform::RemoveStaleSaveFiles(tmp);
  }
  ClearTempFiles();
  // The conversions measure their room once the killed run's lists are gone.
  for (const auto& raw : convert) backend_->PostFileJob(nelvo::kFileJobConvertRecovered, raw.string());

  Bind(wxEVT_PAINT, &MyCanvas::OnPaint, this);
  // The canvas itself takes the keys (see OnMouse).
  SetCanFocus(true);
  BindNavigation();
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_RIGHT_DOWN, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DCLICK}) {
    Bind(type, &MyCanvas::OnMouse, this);
  }
}

MyCanvas::~MyCanvas() {
  // The worker threads end before the windows they report to go away.
  backend_->Stop();
  // Closed by the user: a recording not yet decoded is given up, as before.
  nelvo::temp_files::MarkRecordingDecoded(platform::Folder("tmp"));
}

void MyCanvas::ResetCounters() {
  list_start = 0;
  nelvo::views::g_channelSlots.shownDataLane = 0;
}

void MyCanvas::BeginLiveDisplay() {
  if (live_display_active_) return;
  live_display_active_ = true;
  nelvo::canvas::AnalyzerMode = 10;
  if (top_labels_ != nullptr) top_labels_->ApplyMode();
  ShowLiveView();
}

void MyCanvas::EndLiveDisplay() {
  live_display_active_ = false;
  ResetCounters();
  ClearTempFiles();
  nelvo::canvas::AnalyzerMode = 9;
  if (top_labels_ != nullptr) top_labels_->ApplyMode();
  backend_->StartRecording();
  ShowLiveView();
}

void MyCanvas::ShowLiveView() {
  SetView(5);
  if (top_labels_ != nullptr) top_labels_->ShowViewPage5();
  SetBackgroundColour(*wxWHITE);
  RestoreView();
  Refresh(true);
  Update();
}

void MyCanvas::ReadSettings() {
  if (settings::Read(nelvo::ProgramNames().settings_path, settings::Program())) backend_->RequestConfig();
}

bool MyCanvas::WriteSettings() {
  const auto& path = nelvo::ProgramNames().settings_path;
  if (settings::Write(path, settings::Program())) return true;
  // Said where automation keeps running: the earlier file stays as it was.
  nelvo::SetStatusNote("Settings not saved: " + path.filename().string());
  return false;
}

void MyCanvas::AddRecentFile(const std::string& path) {
  if (!settings::AddRecentFile(settings::Program(), path)) return;
  WriteSettings();
  if (right_labels_ != nullptr) right_labels_->RefreshPresetPage();
}

void MyCanvas::ClearTempFiles() {
  backend_->ClearTraceTables();
  nelvo::temp_files::ClearTempFiles(platform::Folder("tmp"));
}

void MyCanvas::ClearScriptFiles() { nelvo::temp_files::ClearScriptFiles(platform::Folder("tmp")); }

void MyCanvas::SaveDeviceTable(const std::string& path) {
  nelvo::data_profile::Save(platform::NativePath(path));
}

void MyCanvas::LoadDeviceTable(const std::string& path) {
  nelvo::data_profile::Load(platform::NativePath(path));
}

void MyCanvas::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  // The scroll bar redrawn on its own (a new range while a list grows)
  // exposes only its own rectangle: building the list again for it would
  // set the bar again, and paint again, frame after frame. The bar keeps
  // the place and range the last list gave it.
  wxRegion exposed = GetUpdateRegion();
  if (scroll_bar_ != nullptr && scroll_bar_->IsShown() && exposed.Subtract(scroll_bar_->GetRect()) &&
      exposed.IsEmpty()) {
    PlaceScrollBars();
    return;
  }
  ++paints_;
  mouse_position = ScreenToClient(wxGetMousePosition());
  if (!nelvo::views::PaintsBackgroundOnly(nelvo::canvas::AnalyzerMode)) {
    ShowPendingStripPage();
    if (current_view_ == 1) DrawCanvasList(dc);
    if (current_view_ == 4) DrawStatistics(dc);
    if (current_view_ == 7 || current_view_ == 8) DrawScriptView(dc);
  }
  PlaceScrollBars();
}

void MyCanvas::OnMouse(wxMouseEvent& event) {
  // A click gives the canvas the keys (its child scroll bar would not take them).
  if (event.ButtonDown() && !HasFocus()) SetFocusIgnoringChildren();
  if (parent_window_ != nullptr) parent_window_->Refresh(true);
  event.Skip();
}
