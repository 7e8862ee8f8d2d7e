#include "nelvo/gui/frame/my_panels.h"

#include "nelvo/backend/app/canvas_backend.h"
#include "nelvo/backend/app/settings_startup.h"
#include "nelvo/gui/frame/my_frame.h"

MyTopLabels::MyTopLabels(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size) {
  SetMinSize(wxSize(size.x, 40));
  info_ = new wxStaticText(this, wxID_ANY, "", wxPoint(10, 12));
}

void MyTopLabels::ApplyMode() {
  int mode = nelvo::canvas::AnalyzerMode.load();
  if (mode == shown_mode_) return;
  shown_mode_ = mode;
  if (monitor_ != nullptr) monitor_->SetShown(false);
  Refresh();
}

void MyTopLabels::HideMonitor() {
  if (monitor_ != nullptr) monitor_->SetShown(false);
  Refresh();
}

void MyTopLabels::ShowViewPage3() { HideMonitor(); }
// Until the strip's list page comes, the lists' page shows the monitor
// panel with its list item.
void MyTopLabels::ShowViewPage5() {
  if (monitor_ != nullptr) {
    monitor_->SetShown(true);
    monitor_->SelectListView();
  }
  Refresh();
}
void MyTopLabels::ShowViewPage8() {
  if (monitor_ != nullptr) {
    monitor_->SetShown(true);
    monitor_->SelectScriptView();
  }
  Refresh();
}
void MyTopLabels::ShowViewPage9() { HideMonitor(); }
void MyTopLabels::ShowViewPage10() { HideMonitor(); }

void MyTopLabels::DisableHardwareButtons() { info_->SetLabel("No capture unit"); }

void MyTopLabels::OnHardwareConnected() { info_->SetLabel("Capture unit connected"); }

void MyTopLabels::ShowClockRestart(bool stopped) {
  info_->SetLabel(stopped ? "Clock stopped" : "Capture unit connected");
}

void MyTopLabels::StopRecording() {
  if (frame_ != nullptr) frame_->StopCapture();
}

void MyTopLabels::UpdateRecIndicator() {
  const auto& limits = nelvo::settings::Limits();
  rec_label_ = (limits.time_limit_on || limits.size_limit_on) ? "REC *" : "REC";
  Refresh();
}

MyRightLabels::MyRightLabels(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size) {}

void MyRightLabels::RefreshPresetPage() { Refresh(); }
