#pragma once
// The top control strip and the right-hand panel as far as the main window,
// its status tick and the canvas use them; their controls come with their
// own windows.
#include <wx/wx.h>

#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/views/canvas_strips.h"

class MyFrame;

class MyTopLabels : public wxPanel, public nelvo::gui::ModeStrip {
 public:
  MyTopLabels(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
  // The frame whose capture commands the strip's buttons run; set once by
  // the frame when it takes the strip over.
  void SetFrame(MyFrame* frame) { frame_ = frame; }
  // The monitor panel the view pages give its width or take it from.
  void SetMonitorPanel(MyMonitorPanel* monitor) { monitor_ = monitor; }

  void ApplyMode() override;
  void ShowViewPage3();
  void ShowViewPage5() override;
  void ShowViewPage8();
  void ShowViewPage9();
  void ShowViewPage10();
  void DisableHardwareButtons();
  void OnHardwareConnected();
  void ShowClockRestart(bool stopped);
  // STOP: ends a running recording or live view.
  void StopRecording();
  // "REC *" while a recording limit is enabled.
  void UpdateRecIndicator();

  wxString info_text() const { return info_->GetLabel(); }
  wxString rec_label() const { return rec_label_; }

 private:
  void HideMonitor();
  MyFrame* frame_ = nullptr;
  MyMonitorPanel* monitor_ = nullptr;
  wxStaticText* info_;
  wxString rec_label_ = "REC";
  int shown_mode_ = -1;
};

class MyRightLabels : public wxPanel, public nelvo::gui::RecentFilesPanel {
 public:
  MyRightLabels(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
  void RefreshPresetPage() override;
};

